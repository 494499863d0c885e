// The XML data packet that the qv datasets can write (GuardarXML).
#pragma once

#include <QString>

namespace db {
class DataSet;
}

namespace qv {

// The query writes a few characters differently from the editable and memory
// datasets (see ValorXML).
enum class VarianteXML { Consulta, Edicion };

// Writes the dataset's fields and rows to the file (replaced when it exists) as
// UTF-16 text without byte-order mark. The dataset's position is kept.
void EscribirPaqueteXML(db::DataSet &ds, const QString &fichero, VarianteXML variante);

// The packet text itself.
QString PaqueteXML(db::DataSet &ds, VarianteXML variante);

}  // namespace qv
