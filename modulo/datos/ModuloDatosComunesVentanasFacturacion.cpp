// The billing windows' data work: the billing run's list of due dates to bill
// and the names the remittance generator runs its procedures by.
#include "modulo/datos/ModuloDatosComunes.h"

#include "plataforma/datos/query.h"

QStringList TDatosComunes::SeleccionarVencimientosAFacturar(const TSeleccionVencimientos &Seleccion) {
    const TConsultaVencimientos c = ConsultaVencimientos(Seleccion);
    TqvIBQuery &q = qGenerarAlbaranesLista;
    q.close();
    q.sql().setLines(c.Lineas);
    for (const auto &[nombre, valor] : c.Parametros) q.paramByName(nombre).setValue(valor);
    return c.Errores;
}

int TDatosComunes::AbrirVencimientosAFacturar() {
    TqvIBQuery &q = qGenerarAlbaranesLista;
    q.open();
    db::ControlsDisabled quieta(q);
    db::fetchRemainingRows(q);
    const int filas = q.recordCount();
    q.first();
    return filas;
}

bool TDatosComunes::VencimientosAFacturarAbiertos() const { return qGenerarAlbaranesLista.active(); }

void TDatosComunes::CerrarVencimientosAFacturar() {
    qGenerarAlbaranesLista.close();
    qFechaUltFacturado.close();
    qFechaVencimientos.close();
}

TDatosComunes::TProcedimientosRemesa TDatosComunes::ProcedimientosRemesa() const {
    return {sInsertarRemesa.StoredProcName(), sInsertarDocumentoCobro.StoredProcName(),
            sObtenerNumeroDocumentoCobro.StoredProcName()};
}
