// TarvoAnalitica's data module: the datasets the analysis windows share (the two
// analysis queries bound to the pivot grids, the saved-view table, a spare
// query, the company record of the caption) and the reload of the fact table.
#pragma once

#include "plataforma/datos/datasource.h"
#include "qvlib/qvIBDataSet.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvIBStoredProc.h"

#include <QString>

#include <stdexcept>

namespace analitica {

// Another user is reloading the facts: the message says so, for the user to wait.
class TRecargaEnCurso : public std::runtime_error {
public:
    TRecargaEnCurso();
};

class TDatosSesion;

class TDatos {
public:
    // All datasets on the session's database and default transaction.
    explicit TDatos(TDatosSesion &Sesion);
    ~TDatos();
    TDatos(const TDatos &) = delete;
    TDatos &operator=(const TDatos &) = delete;

    TqvIBQuery qAnaliticaContratos;
    db::DataSource dsAnaliticaContratos;
    TqvIBQuery qAnaliticaContratos_Conceptos;
    db::DataSource dsAnaliticaContratos_ConceptosQuery;
    TqvIBDataSet tVistaFavoritos;
    TqvIBQuery qConsulta;
    TqvIBQuery qEmpresas;
    TqvIBStoredProc sPR_CARGOLAP_CONTRATOS_CONCEPTOS;

    // Reloads the fact table for the years AnioDesde..AnioHasta; errors reach the caller.
    void PrepararDatosTablaEstadistica(int AnioDesde, int AnioHasta);
    // The same reload on another attachment's transaction (a worker's), left to the caller to commit.
    // A reload that meets another user's reload of the same facts raises
    // TRecargaEnCurso, which says so.
    static void CargarHechos(fb::Database &Base, fb::Transaction &Transaccion, int AnioDesde, int AnioHasta);

    // The design text of the concept analysis query (the selection dialog replaces it).
    static QString TextoAnaliticaConceptos();
    // The design text of the customer analysis query, company bound as EMPRESA.
    static QString TextoAnaliticaClientes();

private:
    TDatosSesion &sesion_;
};

extern TDatos *Datos;

}  // namespace analitica
