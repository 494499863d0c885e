/*
 * Shows a dialog that adds a row to the template dataset of its parent window and has that window
 * make the report for it. The constructor reopens the templates and binds the two edits, the first
 * showing inserts the row, and CrearClick checks the name and hands over to EjecutarAccion. The
 * row lives in the window's dataset, which both share, and the dialog itself neither posts nor
 * cancels it.
 */
#include "modulo/consultas/NuevoFormularioListado.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/consultas/MantenimientoPlantillas.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEdit.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Ventana must not be null: it is read at once for the wording and the type text, and later
// supplies the dataset and runs the action. As the Qt parent it also owns the dialog.
TFormNuevo::TFormNuevo(TFormMantenimientoPlantillas *Ventana, int Tipo)
    : QDialog(Ventana), ventana_(Ventana), tipo_(Tipo) {
    const bool listados = Ventana->Clase().Listados;
    setObjectName(listados ? QStringLiteral("FormNuevoListado") : QStringLiteral("FormNuevoFormulario"));
    setWindowTitle(listados ? QStringLiteral("Nuevo Listado") : QStringLiteral("Nuevo Formulario"));
    // The templates dataset is read afresh, so that the new row goes after the others.
    if (DatosComunes) {
        if (listados)
            DatosComunes->ReabrirListados();
        else
            DatosComunes->ReabrirFormularios();
    }
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(16, 16, 16, 12);
    auto *forma = new QFormLayout;
    LabelTipo =
        new QLabel(listados ? QStringLiteral("Listados de tipo:") : QStringLiteral("Formularios de tipo:"), this);
    TextoTipo = new QLabel(Ventana->TextoDelTipo(Tipo), this);
    TextoTipo->setObjectName(QStringLiteral("TextoTipo"));
    QFont f = TextoTipo->font();
    f.setBold(true);
    TextoTipo->setFont(f);
    forma->addRow(LabelTipo, TextoTipo);
    qvDBEditNombre = new TqvDBEdit(this);
    qvDBEditNombre->setObjectName(QStringLiteral("qvDBEditNombre"));
    qvDBEditNombre->setMinimumWidth(320);
    qvDBEditObservaciones = new TqvDBEdit(this);
    qvDBEditObservaciones->setObjectName(QStringLiteral("qvDBEditObservaciones"));
    // Without the shared data module the edits stay unbound, and the dialog can still be built.
    if (DatosComunes) {
        for (auto [e, campo] :
             {std::pair{qvDBEditNombre, "NOMBRE"}, std::pair{qvDBEditObservaciones, "OBSERVACIONES"}}) {
            e->setDataSource(&Ventana->FuentePlantillas());
            e->setDataField(QLatin1String(campo));
        }
    }
    forma->addRow(QStringLiteral("Nombre"), qvDBEditNombre);
    forma->addRow(QStringLiteral("Observaciones"), qvDBEditObservaciones);
    raiz->addLayout(forma);
    auto *botones = new QHBoxLayout;
    BotonCopiar = new QPushButton(QStringLiteral("Copiar desde otro "), this);
    BotonCopiar->setObjectName(QStringLiteral("BotonCopiar"));
    BotonCrear = new QPushButton(QStringLiteral("Crear desde fichero externo"), this);
    BotonCrear->setObjectName(QStringLiteral("BotonCrear"));
    BotonCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    BotonCerrar->setObjectName(QStringLiteral("BotonCerrar"));
    for (QPushButton *b : {BotonCopiar, BotonCrear, BotonCerrar}) {
        // Otherwise Enter in an edit could press one of these buttons, while the message in
        // CrearClick tells the user to end the name with that key.
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    raiz->addLayout(botones);
    // The click runs inside ui::guard because an exception must not escape from a slot into Qt's
    // event loop.
    connect(BotonCopiar, &QPushButton::clicked, this,
            [this] { ui::guard([this] { CrearClick(TFormMantenimientoPlantillas::Copiar); }); });
    connect(BotonCrear, &QPushButton::clicked, this,
            [this] { ui::guard([this] { CrearClick(TFormMantenimientoPlantillas::Crear); }); });
    connect(BotonCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormNuevo::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // A dialog gets a show event each time it is shown again after being hidden; only the first
    // may insert a row.
    if (insertado_) return;
    // Set before the work, so a failed insert is not tried again at the next showing. CrearClick
    // then finds no row being edited and does nothing.
    insertado_ = true;
    ui::guard([this] {
        TqvIBDataSet &t = ventana_->Plantillas();
        if (!t.active()) t.open();
        t.insert();
        // The type can only be written once insert has opened the new row; CrearClick reads it
        // back from there.
        t.fieldByName(ventana_->Clase().CampoTipo).setValue(tipo_);
        qvDBEditNombre->setFocus();
    });
}

void TFormNuevo::CrearClick(int Accion) {
    TqvIBDataSet &t = ventana_->Plantillas();
    if (!t.isEditing()) return;
    // A name in either place is enough: text just typed may not have reached the field yet, and
    // the field may hold a name that the edit does not show. Blanks alone do not count as a name.
    if (qvDBEditNombre->text().trimmed().isEmpty() &&
        t.fieldByName(QStringLiteral("NOMBRE")).asString().trimmed().isEmpty()) {
        MostrarMensaje(QStringLiteral("Este valor no puede ser nulo"),
                       QStringLiteral("Teclee un nombre para el %1 y pulse INTRO").arg(ventana_->Clase().Singular));
        qvDBEditNombre->setFocus();
        return;
    }
    // The typed name reaches the row before the report is made.
    t.updateRecord();
    // Taken from the row and not from tipo_, so the action follows the type the row really holds.
    const int tipo = t.fieldByName(ventana_->Clase().CampoTipo).asInteger();
    if (Accion == TFormMantenimientoPlantillas::Crear && ventana_->Clase().Listados) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            ventana_->EjecutarAccion(Accion, tipo);
        } catch (...) {
            // Qt stacks override cursors, so the one set above must be removed on the failing path
            // too, or the wait cursor would stay for the whole program.
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    } else {
        ventana_->EjecutarAccion(Accion, tipo);
    }
    // Reached only when the action has not raised; after an exception the dialog stays open with
    // its row.
    accept();
}
