// The query windows' queries as the contract data module hands them out: each
// window asks for its own by name (TDatosComunes::ConsultaVentana) and gets the
// query, whose text it writes for its selection, and the data source its grid
// shows. No one else reaches them.
#pragma once

class TqvIBQuery;
namespace db {
class DataSource;
}

enum class TVentanaConsulta {
    ClientesGeneral,        // "Consultas Clientes con Contrato"
    ClientesConceptos,      // "Consultas Clientes Conceptos"
    ConceptosClientes,      // "Consultas Conceptos Clientes"
    VencimientosClientes,   // the due dates, with their confirmation
    ClientesVencimientos,   // the due dates by customer
    VencimientosPlanning,   // the contract periods of one year
    Distribucion,           // "Consultas Direcciones Envio"
    Renovacion,             // "Contratos NO Renovados"
    IncrementoIPC,          // the CPI proposal (its grid shows its memory list)
    GeneracionAlbaranesIPC  // the owed CPI to bill (its grid shows its memory list)
};

struct TConsultaVentana {
    TqvIBQuery &Consulta;
    db::DataSource &Fuente;
};
