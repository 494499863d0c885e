// The bank-remittance generator behind the billing list's "Generar Remesa":
// from the marked due dates of DatosComunes->RxVencimientosFacturar it makes
// one remittance (REMESAS), one receivable document (DOCUMENTOSCOBRO) and a
// note per due date, and the remittance disk file.
//
// All or nothing: the remittance, its documents, its total and the notes are
// written on one transaction of DatosSesion (IBTransCabecera) that is
// committed only once the disk file is in place; any failure rolls it all
// back and leaves no file.
#pragma once

#include <QDateTime>
#include <QString>

class TqvRemesas;

// What the parameters dialog hands back (its public fields and controls).
struct TDatosPresentadorRemesa {
    int Formato = 1;      // 0 "Remesa al Descuento (58)", 1 "Remesa al Ingreso (19)"
    int TipoFormato = 0;  // 0 "Estandar", 1 "BBV"
    int IdBancoSeleccionado = 0;
    int IdCarteraSeleccionada = 0;
    int IdIvaSeleccionado = 0;
    double PorcentajeIva = 0;
    bool AplicarImporteFijo = false;
    double ImporteFijo = 0;
    QDateTime FechaSoporte;
    QDateTime FechaCargo;
    QString CodigoIne;
    QString Sufijo;
    QString Fichero;
};

// 0 CSB 58 standard, 1 CSB 58 BBV, 2 CSB 19.
int NormaRemesaDe(const TDatosPresentadorRemesa &Datos);

// The subscription profile: a company tax id that turns it on (none by
// default) and the host procedure it asks for the first issue.
extern QString NifPerfilSuscripcion;
extern QString ProcedimientoPerfilSuscripcion;

// The whole generation after the parameters dialog, with its answers; true
// when the remittance and its file were made.
bool GenerarRemesaConDatos(const TDatosPresentadorRemesa &Datos);

// The remittance row through PRINSERTARREMESAS; its id, or 0 after a failure
// (shown). Runs on the generation's transaction, which it leaves uncommitted.
int InsertarRemesa(int IdBanco, int IdCartera);
// One document per marked due date and their notes; the remittance total.
// A failing document is shown and raises ERemesaInterrumpida.
double GenerarDocumentosCobro(int IdRemesa, bool AplicarImporteFijo, double PorcentajeIva, double ImporteFijo);
// The next document number of the active company; -1 when it cannot be had.
int SiguienteNumeroDocumentoCobro();
int ContarDocumentosRemesa(int IdRemesa);
// One individual record of the writer per document; the sum of their amounts.
double EscribirIndividualesRemesa(int NormaRemesa, int IdRemesa, TqvRemesas &Remesa);

// A generation ended after its failure has been shown.
struct ERemesaInterrumpida {};
