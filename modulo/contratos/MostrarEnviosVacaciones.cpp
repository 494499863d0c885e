/*
 * Builds the dialog for the vacation address held in the current shipping record, and can fill it
 * from another address of the same customer. The copy button opens the search of a hidden lookup,
 * and confirming a row there copies it into tEnvios. The fields are bound straight to dsEnvios, so
 * typed and copied values alike wait in that dataset, and closing the dialog does not post them.
 */
#include "modulo/contratos/MostrarEnviosVacaciones.h"

#include "modulo/contratos/ContratosComun.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvGroupBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormMostrarEnviosVacaciones::TFormMostrarEnviosVacaciones(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormMostrarEnviosVacaciones"));
    setWindowTitle(QStringLiteral("Datos  Vacaciones"));
    resize(620, 470);
    // Without the data module the edits are built with no source.
    db::DataSource *e = DatosComunes ? &DatosComunes->dsEnvios : nullptr;
    auto *raiz = new QVBoxLayout(this);
    auto *grupo = new TqvGroupBox(QStringLiteral("  Direccion de Vacaciones  "), this);
    auto *g = new QGridLayout(grupo);
    // The last argument is the span: long texts take 3 columns, while short ones such as postal
    // code and province share a row, starting at columns 0 and 2.
    CampoEnRejilla(g, QStringLiteral("Dirección:"), 0, 0, e, QStringLiteral("DIRECCIONVACACIONES"), false, 3);
    CampoEnRejilla(g, QStringLiteral("Localidad: "), 1, 0, e, QStringLiteral("LOCALIDADVACACIONES"), false, 3);
    CampoEnRejilla(g, QStringLiteral("Codigo Postal:"), 2, 0, e, QStringLiteral("CODIGOPOSTALVACACIONES"), false);
    CampoEnRejilla(g, QStringLiteral("Provincia:"), 2, 2, e, QStringLiteral("PROVINCIAVACACIONES"), false);
    CampoEnRejilla(g, QStringLiteral("Email:"), 3, 0, e, QStringLiteral("EMAILVACACIONES"), false, 3);
    CampoEnRejilla(g, QStringLiteral("Pais:"), 4, 0, e, QStringLiteral("PAISVACACIONES"), false);
    CampoEnRejilla(g, QStringLiteral("Telefono:"), 4, 2, e, QStringLiteral("TELEFONOVACACIONES"), false);
    Etiqueta(g, QStringLiteral("Observaciones:"), 5, 0);
    auto *memo = new ui::DBMemo(grupo);
    memo->setObjectName(QStringLiteral("MemoObservacionesVacaciones"));
    memo->setDataSource(e);
    memo->setDataField(QStringLiteral("OBSERVACIONESVACACIONES"));
    memo->setMaximumHeight(80);
    g->addWidget(memo, 5, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    BotonCopiarDireccion = new QPushButton(QStringLiteral("Copiar Dirección Envio"), grupo);
    BotonCopiarDireccion->setObjectName(QStringLiteral("BotonCopiarDireccion"));
    BotonCopiarDireccion->setToolTip(QStringLiteral("Copiar desde Kelvo SQL Estandar"));
    g->addWidget(BotonCopiarDireccion, 6, 1, Qt::AlignLeft);
    raiz->addWidget(grupo);
    // Fixed explanatory text, not bound to any field, about addresses whose first field is left
    // blank.
    auto *nota = new QPlainTextEdit(this);
    nota->setObjectName(QStringLiteral("MemoNota"));
    nota->setReadOnly(true);
    nota->setPlainText(
        QStringLiteral("  Nota: Todos las direcciones de Vacaciones cuyo campo \n"
                       "  \"Dirección\" esté vacio no se tendrán en cuenta a la hora\n"
                       "  de imprimir las etiquetas y durante el periodo de \n"
                       "  vacaciones esta dirección no se imprimirá en \"Etiquetas\""));
    nota->setMaximumHeight(90);
    raiz->addWidget(nota);
    qvDBEditLookupDireccionVacaciones =
        CrearBusqueda(this, QStringLiteral("qvDBEditLookupDireccionVacaciones"),
                      busquedas::SqlDireccionesEnvioCliente(), busquedas::ColumnasDireccionesEnvioCliente(),
                      QStringLiteral("Seleccionar la dirección de envio a copiar"), {}, true);
    // The lookup is never placed in a layout; only its search window is used, so the edit itself
    // stays out of sight.
    qvDBEditLookupDireccionVacaciones->hide();
    qvDBEditLookupDireccionVacaciones->OnConfirmarCambios = [this](QObject *) {
        qvDBEditLookupDireccionVacacionesConfirmarCambios();
    };
    auto *fila = new QHBoxLayout;
    fila->addStretch();
    BotonCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    fila->addWidget(BotonCerrar);
    raiz->addLayout(fila);
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::accept);
    // Opening the search only starts the copy; the data arrives later, through OnConfirmarCambios.
    connect(BotonCopiarDireccion, &QPushButton::clicked, this,
            [this] { ui::guard([&] { BotonCopiarDireccionClick(); }); });
}

// Starts the copy. While the shipping record is only being browsed the button does nothing, so the
// search never opens for a result that could not be stored.
void TFormMostrarEnviosVacaciones::BotonCopiarDireccionClick() {
    db::DataSet &e = DatosComunes->tEnvios;
    if (!EnEdicionOInsercion(e)) return;
    // The customer comes from the shipping record itself and must be set before AbrirScan, which
    // runs the query with it.
    if (db::Param *p = qvDBEditLookupDireccionVacaciones->ParamByName(QStringLiteral("PARCLIENTE")))
        p->setValue(e.fieldByName(QStringLiteral("IDCLIENTE")).value());
    qvDBEditLookupDireccionVacaciones->AbrirScan(0);
}

// Runs when a row is confirmed in the search. VACACIONES is the ending shared by the fields bound
// in the constructor, such as LOCALIDADVACACIONES, and directs the copy to the vacation address
// rather than to the main one. The edit state was checked in BotonCopiarDireccionClick.
void TFormMostrarEnviosVacaciones::qvDBEditLookupDireccionVacacionesConfirmarCambios() {
    CopiarDireccionCliente(qvDBEditLookupDireccionVacaciones, DatosComunes->tEnvios, QStringLiteral("VACACIONES"));
}
