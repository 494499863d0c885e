/*
 * Lets the user pick the template to copy from. The constructor lays out the lookup and writes its
 * SQL with the markers :Tipo and :Id still open; showing the dialog binds them from TipoPlantilla
 * and IdPlantilla, so the caller must set both before it is shown. From then on IdPlantilla
 * carries the answer, written by the lookup's callback and read by the caller after the dialog
 * closes. The two derived dialogs differ only in what they pass to the shared constructor.
 */
#include "modulo/datos/CopiarPlantilla.h"

#include "modulo/conexion/DialogosBase.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEditLookupSrc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormCopiarPlantillaBase::TFormCopiarPlantillaBase(QWidget *parent, const QString &Tabla, const QString &Clave,
                                                   const QString &Titulo, bool PorGrupo, const QString &NombreLookup)
    : QDialog(parent), clave_(Clave), porGrupo_(PorGrupo) {
    setWindowTitle(QStringLiteral("Copiar Plantilla"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(16, 16, 16, 12);
    raiz->setSpacing(12);

    auto *fila = new QHBoxLayout;
    LabelNuevaPlantilla = new QLabel(QStringLiteral("Nueva Plantilla"), this);
    LabelNuevaPlantilla->setObjectName(QStringLiteral("LabelNuevaPlantilla"));
    fila->addWidget(LabelNuevaPlantilla);
    lookup_ = new TqvDBEditLookup(this);
    lookup_->setObjectName(NombreLookup);
    // The type column depends on the table: a Tabla other than FORMULARIOS is treated as LISTADOS.
    const QString tipo =
        Tabla == QLatin1String("FORMULARIOS") ? QStringLiteral("TIPOFORMULARIO") : QStringLiteral("TIPOLISTADO");
    // The name is the code the lookup shows and searches; the id follows it.
    lookup_->SetSQL(
        {QStringLiteral("SELECT P.NOMBRE,"), QStringLiteral("P.%1").arg(Clave), QStringLiteral("FROM %1 P").arg(Tabla),
         QStringLiteral("WHERE P.%1 = :Tipo AND P.%2 <> :Id").arg(tipo, Clave), QStringLiteral("ORDER BY P.NOMBRE")});
    lookup_->SetFormatoCampos({QStringLiteral("NOMBRE@35@") + Titulo});
    lookup_->Caption_Ventana = QStringLiteral("Copiar Plantilla");
    lookup_->setMinimumWidth(300);
    if (DatosSesion) lookup_->SetDataBase(&DatosSesion->BaseDatosKelvo);
    // The key is looked up by clave_, so one callback serves both tables. A result without that
    // column, or with a null in it, counts as no choice and gives 0.
    lookup_->OnConfirmarCambios = [this](QObject *) {
        db::Field *id = lookup_->DataSetResultado().findField(clave_);
        IdPlantilla = id && !id->isNull() ? id->asInteger() : 0;
    };
    fila->addWidget(lookup_, 1);
    raiz->addLayout(fila);

    // This must come before the connects, which use the two button pointers it is given to fill.
    BotonesAceptarCancelar(this, raiz, BitBtnAceptar, BitBtnCancelar, false);
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtnAceptarClick(); }); });
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormCopiarPlantillaBase::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The copy is offered within the working company (forms) or company group (listings).
    TConjuntoOpciones o = lookup_->OpcionesBusqueda();
    o.incluir(porGrupo_ ? Filtrar_por_Grupo_de_Empresas : Filtrar_por_Empresa);
    lookup_->SetOpcionesBusqueda(o);
    // Despite its name, this field receives the company id when the filter is by company.
    lookup_->ValorGrupoEmpresas = porGrupo_ ? GrupoEmpresasActivo : EmpresaActiva;
    lookup_->ParametrosSQL().paramByName(QStringLiteral("Tipo")).setValue(TipoPlantilla);
    // Bound before the reset below: entering with IdPlantilla 7 binds :Id = 7 and then leaves 0.
    // With the order swapped, the current template would appear in its own list.
    lookup_->ParametrosSQL().paramByName(QStringLiteral("Id")).setValue(IdPlantilla);
    // The current template is not a choice: until a row is chosen there is none.
    IdPlantilla = 0;
}

// Both answers close the dialog. Accepting does not require a chosen row, so the caller has to
// treat IdPlantilla 0 as nothing to copy.
void TFormCopiarPlantillaBase::BitBtnAceptarClick() {
    if (ConfirmarProceso(QStringLiteral("Aviso"), QStringLiteral("\n\n¿ Confirma los cambios ?")))
        accept();
    else
        reject();
}

TFormCopiarPlantilla::TFormCopiarPlantilla(QWidget *parent)
    : TFormCopiarPlantillaBase(parent, QStringLiteral("FORMULARIOS"), QStringLiteral("IDFORMULARIOS"),
                               QStringLiteral("Formulario"), false, QStringLiteral("qvDBEditLookupFormularios")) {
    setObjectName(QStringLiteral("FormCopiarPlantilla"));
}

// PorGrupo is true here, so the list is filtered by GrupoEmpresasActivo and not by EmpresaActiva.
TFormCopiarPlantillaListado::TFormCopiarPlantillaListado(QWidget *parent)
    : TFormCopiarPlantillaBase(parent, QStringLiteral("LISTADOS"), QStringLiteral("IDLISTADOS"),
                               QStringLiteral("Listado"), true, QStringLiteral("qvDBEditLookupListados")) {
    setObjectName(QStringLiteral("FormCopiarPlantillaListado"));
}
