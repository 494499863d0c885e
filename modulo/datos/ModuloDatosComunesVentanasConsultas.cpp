// The query windows' data work: each window's query with the data source its
// grid shows, and the confirmation of the due dates that one of them lists.
#include "modulo/datos/ModuloDatosComunes.h"

#include "modulo/conexion/ModuloSesion.h"
#include "plataforma/datos/query.h"
#include "plataforma/fb/fb.h"

TConsultaVentana TDatosComunes::ConsultaVentana(TVentanaConsulta Ventana) {
    switch (Ventana) {
        case TVentanaConsulta::ClientesGeneral:
            return {qConsultasClientes, dsConsultasClientesQuery};
        case TVentanaConsulta::ClientesConceptos:
            return {qConsultasClientesConceptos, dsConsultasClientesConceptos};
        case TVentanaConsulta::ConceptosClientes:
            return {qConsultasConceptosClientes, dsConsultasConceptosClientes};
        case TVentanaConsulta::VencimientosClientes:
            return {qConsultasVencimientos, dsConsultaVencimientos};
        case TVentanaConsulta::ClientesVencimientos:
            return {qConsultasClientesVenci, dsConsultasClientesVenci};
        case TVentanaConsulta::VencimientosPlanning:
            return {qVenciPlanningAnual, dsVenciPlanningAnual};
        case TVentanaConsulta::Distribucion:
            return {qConsultasDistribucion, dsConsultasDistribucion};
        case TVentanaConsulta::Renovacion:
            return {qConsultasRenovacion, dsConsultasRenovacion};
        case TVentanaConsulta::IncrementoIPC:
            return {qConsultasIncrementoIPC, dsRxConsultasIncrementoIPC};
        case TVentanaConsulta::GeneracionAlbaranesIPC:
            return {qConsultasGeneracionAlbaranesIPC, dsRxConsultasGeneracionAlbaranesIPC};
    }
    throw std::logic_error("Ventana de consulta desconocida");
}

int TDatosComunes::ConfirmarVencimientos(const std::vector<int> &Ids, int Valor, bool &Confirmando) {
    Confirmando = false;
    int apartados = 0;  // listed, and no longer there to change
    fb::TransactionParams p;
    p.isolation = fb::Isolation::ReadCommitted;
    p.recVersion = true;
    p.wait = false;
    fb::Transaction tr(&DatosSesion->BaseDatosKelvo, p);
    tr.start();
    try {
        fb::Statement s(&DatosSesion->BaseDatosKelvo, &tr);
        // Only a due date whose contract is still this company's and not
        // deleted: another user may have changed that since the selection.
        s.prepare(
            QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS\n SET CONFIRMADO = :PARTIPO \n"
                           "WHERE IDCONTRATOSVENCIMIENTOS = :PARIDCONTRATOSVENCIMIENTOS\n"
                           "  AND EXISTS (SELECT 1 FROM CONTRATOSFICHA F\n"
                           "    JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                           "    JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                           "    WHERE F.IDCONTRATOSFICHA = CONTRATOSVENCIMIENTOS.IDCONTRATOSFICHA\n"
                           "      AND C.BORRADO = 0 AND T.EMPRESA = :PAREMPRESA)"));
        s.setParam(QStringLiteral("PARTIPO"), Valor);
        s.setParam(QStringLiteral("PAREMPRESA"), contexto_.Empresa);
        // One of the updates may have to write out changed pages first: the
        // window waits on none.
        db::runLongCall([&] {
            for (int id : Ids) {
                // A row of a period without due dates has nothing to change.
                if (id <= 0) continue;
                s.setParam(QStringLiteral("PARIDCONTRATOSVENCIMIENTOS"), id);
                s.execute();
                if (s.rowsAffected() <= 0) ++apartados;
            }
        });
        // Writing many changed pages to disk: in the background too.
        Confirmando = true;
        db::runLongCall([&] { tr.commit(); });
    } catch (...) {
        try {
            if (tr.isActive()) tr.rollback();
        } catch (...) {
            // The first error is the one told; a lost connection takes the transaction with it.
        }
        throw;
    }
    return apartados;
}
