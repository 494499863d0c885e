/*
 * Edits one shipping address: the current record of the shared dataset tEnvio, which the card, the
 * holiday window and the enlarged memo all work on. Plain controls reach their columns through
 * dsEnvio, while the three lookups write theirs from callbacks set in Enlazar. Nothing here puts
 * the record into edit, so the caller has to do that before opening the card. BitBtnAceptarClick
 * hands over pending text, copies the results and posts the record; reject cancels the edit, and
 * with it whatever the two inner windows changed.
 */
#include "modulo/consultas/FichaDireccionEnvio.h"

#include "modulo/conexion/DialogosBase.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/BusquedasDistribucion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBEditLookupSrc.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// DatosComunes is dereferenced on every call, so code that may run without it has to test the
// pointer first.
db::DataSet &Envio() { return DatosComunes->tEnvio; }

// The column name also makes the object name: "ORDEN" gives "qvDBEditORDEN", so changing the
// column changes the name by which the control is found. The edit belongs to Padre.
TqvDBEdit *Edicion(QWidget *Padre, const char *Campo) {
    auto *e = new TqvDBEdit(Padre);
    e->setObjectName(QStringLiteral("qvDBEdit") + QLatin1String(Campo));
    e->setDataSource(&DatosComunes->dsEnvio);
    e->setDataField(QLatin1String(Campo));
    return e;
}

// A caption and its control on the next row of a grid.
void Fila(QGridLayout *g, const QString &Texto, QWidget *Control, QWidget *Extra = nullptr) {
    // An empty QGridLayout already reports one row, so the first call fills row 1, the next row 2,
    // and row 0 stays empty without taking space. The caption gets the control's own parent, so
    // that both sit in the same box.
    const int f = g->rowCount();
    g->addWidget(new QLabel(Texto, Control->parentWidget()), f, 0);
    g->addWidget(Control, f, 1);
    if (Extra) g->addWidget(Extra, f, 2);
}

// The pointer is tested first because Envio() would dereference it.
bool Editando() { return DatosComunes && Envio().isEditing(); }

// Writes a column of the record being edited, unless the dataset keeps it to itself.
void Escribir(const char *Campo, const QVariant &Valor) {
    // An absent or read-only column is passed over in silence, so a lookup can still store its id
    // where the name or the code cannot be written.
    db::Field *f = Envio().findField(QLatin1String(Campo));
    if (f && !f->readOnly()) f->setValue(Valor);
}

}  // namespace

// ---------------------------------------------------------------- holiday address

TFormMostrarEnviosVacaciones2::TFormMostrarEnviosVacaciones2(QWidget *parent) : QDialog(parent) {
    // The edits work on the record the card is editing. Nothing here posts or cancels, so what is
    // typed is saved or dropped later, with the card itself.
    setObjectName(QStringLiteral("FormMostrarEnviosVacaciones2"));
    setWindowTitle(QStringLiteral("Datos  Vacaciones"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto *raiz = new QVBoxLayout(this);
    auto *caja = new QGroupBox(QStringLiteral("  Direccion de Vacaciones  "), this);
    auto *g = new QGridLayout(caja);
    const struct {
        const char *texto, *campo;
    } filas[] = {{"Dirección:", "DIRECCIONVACACIONES"},
                 {"Localidad: ", "LOCALIDADVACACIONES"},
                 {"Codigo Postal:", "CODIGOPOSTALVACACIONES"},
                 {"Provincia:", "PROVINCIAVACACIONES"},
                 {"Pais:", "PAISVACACIONES"},
                 {"Telefono:", "TELEFONOVACACIONES"},
                 {"Email:", "EMAILVACACIONES"}};
    for (const auto &f : filas) {
        TqvDBEdit *e = Edicion(caja, f.campo);
        e->setMinimumWidth(320);
        // The captions hold accented letters as UTF-8, where "ó" takes two bytes, so they need
        // fromUtf8; the column names are plain ASCII and QLatin1String is enough for them.
        Fila(g, QString::fromUtf8(f.texto), e);
    }
    auto *memo = new ui::DBMemo(caja);
    memo->setObjectName(QStringLiteral("MemoObservacionesVacaciones"));
    memo->setDataSource(&DatosComunes->dsEnvio);
    memo->setDataField(QStringLiteral("OBSERVACIONESVACACIONES"));
    memo->setMaximumHeight(80);
    Fila(g, QStringLiteral("Observaciones:"), memo);
    raiz->addWidget(caja);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    BitBtnCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtnCerrar->setObjectName(QStringLiteral("BitBtnCerrar"));
    h->addWidget(BitBtnCerrar);
    raiz->addLayout(h);
    connect(BitBtnCerrar, &QPushButton::clicked, this, &QDialog::accept);
}

// ---------------------------------------------------------------- the card

TFormFichaDireccionEnvio::TFormFichaDireccionEnvio(QWidget *parent) : QDialog(parent) {
    // The controls have to be created before EnlazarDatos, which uses their pointers, and before
    // the connections.
    setObjectName(QStringLiteral("FormFichaDireccionEnvio"));
    setWindowTitle(QStringLiteral("  Ficha Dirección Envío"));
    setModal(true);
    ConstruirDisposicion();
    EnlazarDatos();
    connect(BotonCambiarVaca, &QPushButton::clicked, this, [this] { ui::guard([this] { BotonCambiarVacaClick(); }); });
    connect(BitBtnAceptar, &QPushButton::clicked, this, [this] { ui::guard([this] { BitBtnAceptarClick(); }); });
    // This goes to the card's own reject, not straight to QDialog::reject, so that the record's
    // edit is cancelled too.
    connect(BitBtnCancelar, &QPushButton::clicked, this, &TFormFichaDireccionEnvio::reject);
}

// The calls run from top to bottom of the window, and by default the creation order is also the
// order of the Tab key.
void TFormFichaDireccionEnvio::ConstruirDisposicion() {
    auto *raiz = new QVBoxLayout(this);
    CrearDireccionNormal(raiz);
    CrearDistribucion(raiz);
    CrearVacaciones(raiz);
    CrearObservaciones(raiz);
    BotonesAceptarCancelar(this, raiz, BitBtnAceptar, BitBtnCancelar, false);
}

// The name, the contact and the usual address: edits of their columns with no handlers of their own.
void TFormFichaDireccionEnvio::CrearDireccionNormal(QVBoxLayout *raiz) {
    auto *g = new QGridLayout;
    raiz->addLayout(g);
    Fila(g, QStringLiteral("Nombre Dirección:"), Edicion(this, "NOMBREDIRECCION"));
    Fila(g, QStringLiteral("Nif Dirección:"), Edicion(this, "NIFDIRECCION"));
    Fila(g, QStringLiteral("Persona de Contacto:"), Edicion(this, "PERSONACONTACTO"));

    auto *normal = new QGroupBox(QStringLiteral("  Direccion de envio normal  "), this);
    auto *gn = new QGridLayout(normal);
    const struct {
        const char *texto, *campo;
    } filas[] = {{"Dirección:", "DIRECCIONNORMAL"},
                 {"Localidad: ", "LOCALIDADNORMAL"},
                 {"Codigo Postal:", "CODIGOPOSTALNORMAL"},
                 {"Provincia:", "PROVINCIANORMAL"},
                 {"Pais:", "PAISNORMAL"},
                 {"Telefono:", "TELEFONONORMAL"}};
    for (const auto &f : filas) {
        TqvDBEdit *e = Edicion(normal, f.campo);
        e->setMinimumWidth(320);
        Fila(gn, QString::fromUtf8(f.texto), e);
    }
    raiz->addWidget(normal);
}

// The email, the order and the form, route and zone, each with its name beside it.
void TFormFichaDireccionEnvio::CrearDistribucion(QVBoxLayout *raiz) {
    auto *g2 = new QGridLayout;
    raiz->addLayout(g2);
    Fila(g2, QStringLiteral("Email Dirección:"), Edicion(this, "EMAILNORMAL"));
    Fila(g2, QStringLiteral("Orden:"), Edicion(this, "ORDEN"));
    // The label is returned through a reference to the member pointer. Each lookup therefore has
    // to be made before the Fila call that places its label, which would otherwise receive a null
    // pointer and leave the label out of the grid.
    const auto busqueda = [this](const char *nombre, TBusquedaDistribucion tipo, const char *caption, QLabel *&etiqueta,
                                 const char *nombreEtiqueta) {
        TqvDBEditLookup *e = NuevaBusquedaDistribucion(this, QLatin1String(nombre), tipo, QString::fromUtf8(caption));
        e->setMaximumWidth(120);
        etiqueta = new QLabel(this);
        etiqueta->setObjectName(QLatin1String(nombreEtiqueta));
        etiqueta->setMinimumWidth(240);
        return e;
    };
    qvDBEditLookupEnvioDistribucion =
        busqueda("qvDBEditLookupEnvioDistribucion", TBusquedaDistribucion::FormasDistribucion,
                 "Seleccinar Tipo Distribución", LabelNombreDistribucion, "LabelNombreDistribucion");
    qvDBEditLookupEnvioRuta = busqueda("qvDBEditLookupEnvioRuta", TBusquedaDistribucion::Rutas, "Seleccinar Ruta",
                                       LabelNombreRuta, "LabelNombreRuta");
    qvDBEditLookupEnvioRuta->SetOpcionesBusqueda({});  // every route, as the design searches them
    qvDBEditLookupEnvioZona = busqueda("qvDBEditLookupEnvioZona", TBusquedaDistribucion::Zonas, "Seleccinar Zona",
                                       LabelNombreZona, "LabelNombreZona");
    // The zone search is opened up like the route's; the distribution search keeps the options it
    // was created with.
    qvDBEditLookupEnvioZona->SetOpcionesBusqueda({});
    Fila(g2, QStringLiteral("Distribución:"), qvDBEditLookupEnvioDistribucion, LabelNombreDistribucion);
    Fila(g2, QStringLiteral("Ruta:"), qvDBEditLookupEnvioRuta, LabelNombreRuta);
    Fila(g2, QStringLiteral("Zona:"), qvDBEditLookupEnvioZona, LabelNombreZona);
}

void TFormFichaDireccionEnvio::CrearVacaciones(QVBoxLayout *raiz) {
    auto *vacaciones = new QHBoxLayout;
    CheckBoxVacaciones = new ui::DBCheckBox(QStringLiteral("  Vacaciones "), this);
    CheckBoxVacaciones->setObjectName(QStringLiteral("CheckBoxVacaciones"));
    CheckBoxVacaciones->setToolTip(QStringLiteral("Aplicar periodo de vacaciones"));
    vacaciones->addWidget(CheckBoxVacaciones);
    // The pickers are only created here; EnlazarDatos ties them to their date columns.
    const auto fecha = [this](const char *nombre) {
        auto *d = new TqvDBDateTimePicker(this);
        d->setObjectName(QLatin1String(nombre));
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    DateTimePickerInicioVacaciones = fecha("DateTimePickerInicioVacaciones");
    DateTimePickerFinVacaciones = fecha("DateTimePickerFinVacaciones");
    vacaciones->addWidget(new QLabel(QStringLiteral("Inicio: "), this));
    vacaciones->addWidget(DateTimePickerInicioVacaciones);
    vacaciones->addWidget(new QLabel(QStringLiteral("Fin: "), this));
    vacaciones->addWidget(DateTimePickerFinVacaciones);
    // A plain label, not bound to the dataset: MostrarVacaciones has to fill it again whenever the
    // holiday address may have changed.
    LabelDireccionVacaciones = new QLabel(this);
    LabelDireccionVacaciones->setObjectName(QStringLiteral("LabelDireccionVacaciones"));
    LabelDireccionVacaciones->setMinimumWidth(200);
    vacaciones->addWidget(LabelDireccionVacaciones, 1);
    BotonCambiarVaca = new QPushButton(QStringLiteral("Dirección"), this);
    BotonCambiarVaca->setObjectName(QStringLiteral("BotonCambiarVaca"));
    BotonCambiarVaca->setToolTip(QStringLiteral("Datos de Vacaciones"));
    // Push buttons in a dialog are auto-default, so without this the Enter key could open the
    // holiday window.
    BotonCambiarVaca->setAutoDefault(false);
    vacaciones->addWidget(BotonCambiarVaca);
    raiz->addLayout(vacaciones);
}

void TFormFichaDireccionEnvio::CrearObservaciones(QVBoxLayout *raiz) {
    const auto memo = [this](const char *nombre) {
        auto *m = new ui::DBMemo(this);
        m->setObjectName(QLatin1String(nombre));
        m->setMaximumHeight(70);
        return m;
    };
    MemoTextoDirObsNormales = memo("MemoTextoDirObsNormales");
    MemoTextoDirObsEtiqueta = memo("MemoTextoDirObsEtiqueta");
    raiz->addWidget(new QLabel(QStringLiteral("Observaciones Internas:"), this));
    raiz->addWidget(MemoTextoDirObsNormales);
    raiz->addWidget(new QLabel(QStringLiteral("Observaciones Etiqueta:"), this));
    raiz->addWidget(MemoTextoDirObsEtiqueta);
    // F3 opens the memo's column in a larger one.
    MemoTextoDirObsNormales->installEventFilter(this);
    MemoTextoDirObsEtiqueta->installEventFilter(this);
}

void TFormFichaDireccionEnvio::EnlazarDatos() {
    // The columns of the controls created without one; the edits made by Edicion already carry
    // theirs.
    const std::pair<ui::DataControl *, const char *> enlaces[] = {
        {CheckBoxVacaciones, "APLICARVACACIONESSN"},         {DateTimePickerInicioVacaciones, "FECHAINICIOVACACIONES"},
        {DateTimePickerFinVacaciones, "FECHAFINVACACIONES"}, {MemoTextoDirObsNormales, "OBSERVACIONES"},
        {MemoTextoDirObsEtiqueta, "OBSERVACIONESETIQUETA"},
    };
    for (const auto &[c, campo] : enlaces) {
        c->setDataSource(&DatosComunes->dsEnvio);
        c->setDataField(QLatin1String(campo));
    }
    // Each list gives the edit, its name label, the record's id, name and code columns, and last
    // the id column of the search. For the route, choosing a row with IDRUTAS 7 stores 7 in IDRUTA
    // and that row's NOMBRE and CODIGO in NOMBRERUTA and CODIGORUTA.
    Enlazar({qvDBEditLookupEnvioDistribucion, LabelNombreDistribucion, "IDFORMADISTRIBUCION", "NOMBREFORMADISTRIBUCION",
             "CODIGOFORMADISTRIBUCION", "IDCONTRATOSFORMADISTRIBUCION"});
    Enlazar({qvDBEditLookupEnvioRuta, LabelNombreRuta, "IDRUTA", "NOMBRERUTA", "CODIGORUTA", "IDRUTAS"});
    Enlazar({qvDBEditLookupEnvioZona, LabelNombreZona, "IDZONA", "NOMBREZONA", "CODIGOZONA", "IDZONAS"});
    MostrarVacaciones();
}

TFormFichaDireccionEnvio::~TFormFichaDireccionEnvio() = default;

void TFormFichaDireccionEnvio::Enlazar(const TEnlace &E) {
    // The record's code and name, as it was opened.
    if (DatosComunes && Envio().active()) {
        E.Edit->setText(Envio().fieldByName(QLatin1String(E.Codigo)).asString());
        E.Nombre->setText(Envio().fieldByName(QLatin1String(E.NombreCampo)).asString());
    }
    // E refers to a temporary that ends with the call, while the callbacks run much later, so they
    // each capture a copy of the link.
    const TEnlace e = E;
    E.Edit->OnConfirmarCambios = [e](QObject *) {
        // Without a chosen row, or with the record not in edit, nothing changes. The id is read
        // before the edit's text is replaced below.
        const QVariant id = CampoElegido(e.Edit, e.IdBusqueda);
        if (!Editando() || id.isNull()) return;
        Escribir(e.Id, id);
        Escribir(e.NombreCampo, CampoElegido(e.Edit, "NOMBRE"));
        Escribir(e.Codigo, CampoElegido(e.Edit, "CODIGO"));
        // The edit and the label are filled from the search, not from the record, so they show the
        // choice even where Escribir passed a column over.
        e.Edit->setText(CampoElegido(e.Edit, "CODIGO").toString());
        e.Nombre->setText(CampoElegido(e.Edit, "NOMBRE").toString());
    };
    // Leaving it empty empties the three columns.
    E.Edit->OnExit = [e](QObject *) {
        // A text still in the edit is left to OnConfirmarCambios. The three columns are emptied
        // together so that no name or code outlives its id.
        if (!Editando() || !e.Edit->text().trimmed().isEmpty()) return;
        Escribir(e.Id, QVariant());
        Escribir(e.NombreCampo, QVariant());
        Escribir(e.Codigo, QVariant());
        e.Nombre->clear();
    };
    E.Edit->OnDblClick = [e](QObject *) { e.Edit->AbrirScan(0); };
}

// Runs once when the card is bound and again after the holiday window closes.
void TFormFichaDireccionEnvio::MostrarVacaciones() {
    if (DatosComunes && Envio().active())
        LabelDireccionVacaciones->setText(Envio().fieldByName(QStringLiteral("DIRECCIONVACACIONES")).asString());
}

void TFormFichaDireccionEnvio::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    ui::guard([this] { PrepararBusquedas(this); });
}

bool TFormFichaDireccionEnvio::eventFilter(QObject *o, QEvent *e) {
    // The event type is tested before the cast, which is valid only for key events. Returning true
    // keeps F3 from the memo itself; other keys and events go on to the base class.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        if (o == MemoTextoDirObsNormales) {
            ui::guard([this] { AbrirMemo(QStringLiteral("Observaciones Internas"), QStringLiteral("OBSERVACIONES")); });
            return true;
        }
        if (o == MemoTextoDirObsEtiqueta) {
            ui::guard([this] {
                AbrirMemo(QStringLiteral("Observaciones Etiqueta"), QStringLiteral("OBSERVACIONESETIQUETA"));
            });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFormFichaDireccionEnvio::AbrirMemo(const QString &Titulo, const QString &Campo) {
    // What the small memo holds goes to the record first, and back from it after.
    for (ui::DBMemo *m : {MemoTextoDirObsNormales, MemoTextoDirObsEtiqueta}) m->commit();
    ui::Modal<QDialog> dModal(this);
    QDialog &d = *dModal;
    d.setObjectName(QStringLiteral("FormMemoDireccion"));
    d.setWindowTitle(Titulo);
    d.resize(560, 360);
    auto *v = new QVBoxLayout(&d);
    auto *memo = new ui::DBMemo(&d);
    memo->setObjectName(QStringLiteral("MemoTexto"));
    memo->setDataSource(&DatosComunes->dsEnvio);
    memo->setDataField(Campo);
    v->addWidget(memo, 1);
    auto *cerrar = new QPushButton(QStringLiteral("&Cerrar"), &d);
    cerrar->setObjectName(QStringLiteral("BitBtnCerrar"));
    v->addWidget(cerrar, 0, Qt::AlignRight);
    // The button commits before the window closes. The commit after exec runs however the window
    // was closed, so text left by pressing Esc is kept as well: this window offers no way to
    // discard it. The memo is still alive at that point because dModal holds its window until the
    // method returns.
    connect(cerrar, &QPushButton::clicked, &d, [&d, memo] {
        memo->commit();
        d.accept();
    });
    dModal.exec();
    memo->commit();
}

// The result of exec is not looked at, since the holiday window writes straight to the shared
// record and the label is refreshed in either case.
void TFormFichaDireccionEnvio::BotonCambiarVacaClick() {
    ui::Modal<TFormMostrarEnviosVacaciones2> dModal(this);
    dModal.exec();
    MostrarVacaciones();
}

void TFormFichaDireccionEnvio::BitBtnAceptarClick() {
    // An edit still holding the focus hands its text to the record first.
    if (QWidget *w = focusWidget()) {
        // Pressing Enter can trigger a button without moving the focus, so the edit would not have
        // been left yet. A lookup gets DoExit instead of commit because its columns are written by
        // the callbacks from Enlazar.
        if (auto *l = qobject_cast<ui::DBLineEdit *>(w))
            l->commit();
        else if (auto *m = qobject_cast<ui::DBMemo *>(w))
            m->commit();
        else if (auto *b = qobject_cast<TqvDBEditLookup *>(w))
            b->DoExit();
    }
    db::DataSet &d = Envio();
    auto texto = [&](const char *n) { return d.fieldByName(QLatin1String(n)).asString(); };
    auto entero = [&](const char *n) {
        // A null id is returned as 0: an address without a route gives IdRuta 0.
        const db::Field &f = d.fieldByName(QLatin1String(n));
        return f.isNull() ? 0 : f.asInteger();
    };
    // The values are copied after the pending text has reached the record and before the post,
    // while the record is still the one being edited.
    TResultados r;
    r.NombreDireccion = texto("NOMBREDIRECCION");
    r.Direccion = texto("DIRECCIONNORMAL");
    r.Localidad = texto("LOCALIDADNORMAL");
    r.CodigoPostal = texto("CODIGOPOSTALNORMAL");
    r.Provincia = texto("PROVINCIANORMAL");
    r.NombreZona = texto("NOMBREZONA");
    r.IdFormaDistribucion = entero("IDFORMADISTRIBUCION");
    r.IdRuta = entero("IDRUTA");
    r.IdZona = entero("IDZONA");
    // A failed post leaves the record in edit: nothing typed is lost.
    if (!IntentarOAvisar(QStringLiteral("Ficha Dirección Envío"),
                         QStringLiteral("No se ha podido guardar la dirección. Error: "), 3, [&] {
                             // A record that is not in edit has nothing to post, and the card then
                             // simply closes with the values read.
                             if (d.isEditing()) d.post();
                         }))
        return;
    // The results are stored only once the post has succeeded; after a failure FResultados keeps
    // what it had and the card stays open.
    FResultados = r;
    accept();
}

// QDialog also comes here for Esc and for the window's close button, so each of these ways out
// drops the edit. After a successful post the record is no longer in edit and there is nothing to
// cancel. The base call stands outside the guard and closes the card in its turn.
void TFormFichaDireccionEnvio::reject() {
    ui::guard([] {
        if (DatosComunes && Envio().isEditing()) Envio().cancel();
    });
    QDialog::reject();
}
