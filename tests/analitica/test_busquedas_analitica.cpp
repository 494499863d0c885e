// TarvoAnalitica's selection dialogs over the demo: every lookup edit hands its
// search window column formats it reads, each field a column of its query.
#include "tests/analitica/analitica_prueba.h"

#include "analitica/SeleccionDatos_AnaliticaContratosMtoClientes.h"
#include "analitica/SeleccionDatos_AnaliticaContratos_Conceptos.h"
#include "tests/qvlib/formatos_busqueda.h"

#include <QDialog>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

class BusquedasAnalitica : public AnaliticaPrueba {};

TEST_F(BusquedasAnalitica, CadaBusquedaDeLasSeleccionesDaColumnasQueLaVentanaDeBusquedaLee) {
    const std::function<QDialog *()> dialogos[] = {
        [] { return new analitica::TFormSeleccionDatos_AnaliticaContratosMtoClientes(1); },
        [] { return new analitica::TFormSeleccionDatos_AnaliticaContratos_Conceptos(1); },
    };
    int total = 0;
    for (const auto &crear : dialogos) {
        std::unique_ptr<QDialog> d(crear());
        const QList<TCustomQvDBEditLookup *> edits = d->findChildren<TCustomQvDBEditLookup *>();
        EXPECT_FALSE(edits.isEmpty()) << d->objectName().toStdString();
        total += edits.size();
        for (TCustomQvDBEditLookup *e : edits) {
            const QStringList fallos = busquedas::FallosFormatos(e);
            EXPECT_TRUE(fallos.isEmpty()) << d->objectName().toStdString() << "/" << e->objectName().toStdString()
                                          << ": " << fallos.join(QLatin1Char('\n')).toStdString();
        }
    }
    // The two dialogs hold the program's 56 lookups between them.
    EXPECT_GE(total, 40);
}

}  // namespace
