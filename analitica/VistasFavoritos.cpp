/*
 * Stores named layouts of a pivot report in a database table and offers them through menus. A view
 * is one row per pivot field, and its rows share a position, a title and a width; position plus
 * list type finds them again. TVistasFavoritos takes the fields from the pivot to save a view,
 * hands stored rows back to it to load one, and adjusts the menu entries after a save, a rename or
 * a delete. Readers and changing statements share the one qConsulta, so each closes it before
 * setting its own text, and the readers copy their rows into a list before the pivot or the menus
 * are touched.
 */
#include "analitica/VistasFavoritos.h"

#include "analitica/ModuloDatos.h"
#include "modulo/conexion/DialogosBase.h"
#include "modulo/conexion/Mensajes.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/modal.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvServicios.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace analitica {

namespace {

// Dynamic property holding the default mark of an entry. It is kept apart from the check state,
// which Qt flips by itself when a checkable entry is clicked.
const char *kPropiedadPredeterminado = "Predeterminado";
// Marks the entries the views' submenus were given (the rest of a submenu stays).
const char *kPropiedadEntrada = "EntradaVista";

// Menu texts may carry '&' as a mnemonic mark, so titles are compared without it. Each '&' goes,
// doubled ones too: "Ventas && Compras" becomes "Ventas  Compras", with two spaces left. The SQL
// that looks for a title must strip in the same way.
QString SinAmpersand(QString s) { return s.remove(QLatin1Char('&')); }

// Makes a rename or a delete permanent. The retaining commit keeps the transaction active for the
// next use of qConsulta; without a transaction, or with an inactive one, nothing is done.
void Confirmar(TDatos &d) {
    fb::Transaction *t = d.qConsulta.transaction();
    if (t && t->isActive()) t->commitRetaining();
}

// The question of a rename or a delete: OK or Cancel.
bool Confirmado(const QString &texto) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Confirmation;
    r.title = QCoreApplication::applicationName();
    r.text = texto;
    r.buttons = {ui::Answer::OK, ui::Answer::Cancel};
    r.defaultButton = ui::Answer::OK;
    r.icon = ui::DialogIcon::Question;
    // An answer other than OK counts as a refusal, so the callers change nothing.
    return ui::DialogService::instance().show(r).answer == ui::Answer::OK;
}

// A view renamed or deleted by its position and title found neither: another
// user deleted it, or gave it another title, since the menus were filled.
void AvisarVistaCambiada(const QString &Titulo) {
    MostrarErrorAviso(QStringLiteral("Aviso"),
                      QStringLiteral("La vista «%1» ya no está en Favoritos con ese título: otro usuario la ha "
                                     "eliminado o le ha cambiado el título. No se ha cambiado nada.")
                          .arg(Titulo));
}

}  // namespace

TFormGuardarVistaEnFavoritos::TFormGuardarVistaEnFavoritos(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormGuardarVistaEnFavoritos"));
    setWindowTitle(QStringLiteral("  Guardar Vista Actual en Mis Favoritos"));
    auto *capa = new QVBoxLayout(this);
    auto *cabecera = new QLabel(QStringLiteral("Guardar Vista Actual en Mis Favoritos"), this);
    capa->addWidget(cabecera);
    capa->addWidget(new QLabel(QStringLiteral("Nombre Vista"), this));
    qvDBEditNombreVista = new TqvDBEdit(this);
    qvDBEditNombreVista->setObjectName(QStringLiteral("qvDBEditNombreVista"));
    // No more than NOMBREMENU holds: a longer title would be refused when saved.
    qvDBEditNombreVista->setMaxLength(kLongitudNombreVista);
    capa->addWidget(qvDBEditNombreVista);
    // The dot stays until MostrarNombreActual puts the title of the view being renamed here.
    labelNombreActual = new QLabel(QStringLiteral("."), this);
    labelNombreActual->setObjectName(QStringLiteral("labelNombreActual"));
    labelNombreActual->setAlignment(Qt::AlignCenter);
    capa->addWidget(labelNombreActual);
    auto *nota = new QLabel(QStringLiteral("La vista actual del informe se guardará en \"Informes Predefinidos / Mis "
                                           "Favoritos\" para recuperarla cuando se desee."),
                            this);
    nota->setWordWrap(true);
    capa->addWidget(nota);
    TOpcionesAceptarCancelar botones;
    botones.AceptarConEnterAlFoco = true;
    botones.CancelarConEnterAlFoco = true;
    botones.Prefijo = "Boton";
    // Fills BotonAceptar and BotonCancelar, so the two connections below have to come after it.
    BotonesAceptarCancelar(this, capa, BotonAceptar, BotonCancelar, botones);
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    qvDBEditNombreVista->setFocus();
}

// The edit starts from the title without its mnemonic marks, "&Ventas" as "Ventas", while the
// label shows the text as it was given.
void TFormGuardarVistaEnFavoritos::MostrarNombreActual(const QString &Actual) {
    qvDBEditNombreVista->setText(SinAmpersand(Actual));
    labelNombreActual->setText(Actual);
}

QString TFormGuardarVistaEnFavoritos::NombreVista() const { return qvDBEditNombreVista->text(); }

// Ties the edit to the length of the real column, in addition to the fixed limit set in the
// constructor. It needs the database, which the dialog itself does not have, so the owner calls it
// before showing the dialog.
void TFormGuardarVistaEnFavoritos::LimitarNombre(fb::Database *Base, const QString &Columna) {
    qv::LimitarAColumna(qvDBEditNombreVista, Base, Columna);
}

// DISTINCT folds the rows of a view into one: a view of eight fields has eight rows with the same
// title, position and width, and comes back as a single entry. A Favorito above zero reads just
// that position; zero or less reads every view of the list type.
QList<TVistaFavorita> LeerVistasFavoritos(TDatos &Datos, int TipoListado, int Favorito) {
    TqvIBQuery &q = Datos.qConsulta;
    q.close();
    QString texto = QStringLiteral(
        "SELECT DISTINCT NOMBREMENU, POSICION, LONGITUD\nFROM ESTADISTICACLIENTEMESVISTAFAV\n"
        "WHERE (TIPOLISTADO = :TIPOLISTADO)");
    // The parameter exists in the text only under this condition, so the binding below repeats the
    // same test.
    if (Favorito > 0) texto += QStringLiteral(" AND (POSICION = :POSICION)");
    texto += QStringLiteral("\nORDER BY POSICION");
    q.sql().setText(texto);
    q.paramByName(QStringLiteral("TIPOLISTADO")).setAsInteger(TipoListado);
    if (Favorito > 0) q.paramByName(QStringLiteral("POSICION")).setAsInteger(Favorito);
    QList<TVistaFavorita> vistas;
    try {
        q.open();
        for (q.first(); !q.eof(); q.next())
            vistas.append({q.fieldByName(QStringLiteral("NOMBREMENU")).asString(),
                           q.fieldByName(QStringLiteral("POSICION")).asInteger(),
                           q.fieldByName(QStringLiteral("LONGITUD")).asInteger()});
        q.close();
    } catch (...) {
        // The query is shared, so it is closed before the error goes on; otherwise the failed read
        // would leave it open for the next user.
        q.close();
        throw;
    }
    return vistas;
}

// Returns the stored fields of one view in key order. The keys come from a rising generator, so
// this is the order in which the fields were inserted. An empty list means that no view has that
// position and list type.
QList<TFilaVista> LeerFilasVista(TDatos &Datos, int Posicion, int TipoListado) {
    TqvIBQuery &q = Datos.qConsulta;
    q.close();
    q.sql().setText(QStringLiteral(
        "SELECT NOMBREMENU, AREA, AREAINDEX, VISIBLE, CAMPOFILTRO, LONGITUD\nFROM ESTADISTICACLIENTEMESVISTAFAV\n"
        "WHERE (POSICION = :POSICION) AND (TIPOLISTADO = :TIPOLISTADO)\nORDER BY IDESTADCLIMES"));
    q.paramByName(QStringLiteral("POSICION")).setAsInteger(Posicion);
    q.paramByName(QStringLiteral("TIPOLISTADO")).setAsInteger(TipoListado);
    QList<TFilaVista> filas;
    try {
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            TFilaVista f;
            f.NombreMenu = q.fieldByName(QStringLiteral("NOMBREMENU")).asString();
            f.Area = q.fieldByName(QStringLiteral("AREA")).asInteger();
            f.AreaIndex = q.fieldByName(QStringLiteral("AREAINDEX")).asInteger();
            f.Visible = q.fieldByName(QStringLiteral("VISIBLE")).asInteger();
            f.CampoFiltro = q.fieldByName(QStringLiteral("CAMPOFILTRO")).asString();
            f.Longitud = q.fieldByName(QStringLiteral("LONGITUD")).asInteger();
            filas.append(f);
        }
        q.close();
    } catch (...) {
        q.close();
        throw;
    }
    return filas;
}

// The default PedirTitulo captures this object and opens the title dialog. It returns false on a
// cancel and leaves Titulo untouched then.
TVistasFavoritos::TVistasFavoritos(TDatos &Datos, int TipoListado, IVistaPivote &Pivote)
    : datos_(Datos), tipoListado_(TipoListado), pivote_(Pivote) {
    PedirTitulo = [this](QString &Titulo, const QString &Actual) {
        // Over the window the user works in, as the dialog that saves a view.
        TFormGuardarVistaEnFavoritos dialogo(QApplication::activeWindow());
        // The length limit goes in before the current title is shown, so the text is set on an
        // edit that already has its final limit.
        LimitarTitulo(dialogo);
        dialogo.MostrarNombreActual(Actual);
        if (dialogo.exec() != QDialog::Accepted) return false;
        Titulo = dialogo.NombreVista();
        return true;
    };
}

// A null entry, or one that never had the property, counts as not marked: an unset property reads
// as false.
bool TVistasFavoritos::EsPredeterminado(const QAction *Entrada) {
    return Entrada && Entrada->property(kPropiedadPredeterminado).toBool();
}

// The submenus that hold view entries, leaving out those the window did not provide.
// InformePredeterminado1 is not among them, so its items are never removed or renamed from here.
QList<QMenu *> TVistasFavoritos::Submenus() const {
    QList<QMenu *> r;
    for (QMenu *m : {MisFavoritos1, MisFavoritos2, EliminarDeFavoritos1, ModificarTituloDeFavoritos1})
        if (m) r << m;
    return r;
}

// Removes only the entries marked as a view's; fixed items in the same submenus stay. The loop
// runs over the list that actions() returns by value, so removing from the menu does not disturb
// it.
void TVistasFavoritos::QuitarEntradas() {
    for (QMenu *m : Submenus())
        for (QAction *a : m->actions())
            if (a->property(kPropiedadEntrada).toBool()) {
                m->removeAction(a);
                // Deletion waits for the event loop, since an entry may be removed while its own
                // triggered signal is still being handled.
                a->deleteLater();
            }
}

// With zero or less, the submenus are emptied of views and filled again; with a position, that
// view is added to what is there, as after a save.
void TVistasFavoritos::CargarMenusFavoritos(int Favorito) {
    // The read comes before the old entries are removed, so an error in it leaves the menus as
    // they were.
    const QList<TVistaFavorita> vistas = LeerVistasFavoritos(datos_, tipoListado_, Favorito);
    // Built again on every load: a view saved, renamed or deleted elsewhere shows as it stands.
    if (Favorito <= 0) QuitarEntradas();
    if (vistas.isEmpty() || vistas.first().NombreMenu.isEmpty()) return;
    for (const TVistaFavorita &v : vistas) {
        // Every view gets its entries: their names are made here, never from the title.
        const int n = siguienteEntrada_++;
        const int pos = v.Posicion;
        auto entrada = [&](QMenu *m, const char *prefijo) {
            QAction *a = m->addAction(v.NombreMenu);
            a->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(prefijo)).arg(n));
            a->setData(pos);
            a->setProperty(kPropiedadEntrada, true);
            return a;
        };
        if (MisFavoritos1) {
            QAction *a = entrada(MisFavoritos1, "ListadoFavorito");
            // The position is fixed when the entry is made, but the title is read at the click, so
            // an entry renamed meanwhile passes its new title.
            QObject::connect(a, &QAction::triggered, a, [this, pos, a] { CargarVista(pos, a->text()); });
        }
        if (MisFavoritos2) {
            QAction *b = entrada(MisFavoritos2, "ListadoFavoritoPredeterminado");
            b->setCheckable(true);
            // MenuFavorito holds the default view's position as text: "57" marks the entry of
            // position 57. The mark goes both to the check and to the property.
            const bool marcado = QString::number(v.Posicion) == MenuFavorito;
            b->setChecked(marcado);
            b->setProperty(kPropiedadPredeterminado, marcado);
            QObject::connect(b, &QAction::triggered, b, [this, b] { ElegirPredeterminado(b); });
        }
        if (EliminarDeFavoritos1) {
            QAction *c = entrada(EliminarDeFavoritos1, "EliminarFavorito");
            QObject::connect(c, &QAction::triggered, c, [this, pos, c] { EliminarVista(pos, c->text()); });
        }
        if (ModificarTituloDeFavoritos1) {
            QAction *d = entrada(ModificarTituloDeFavoritos1, "ModificarFavorito");
            QObject::connect(d, &QAction::triggered, d, [this, pos, d] { ModificarTituloVista(pos, d->text()); });
        }
    }
}

// Asks for a title and saves the current layout under it. A cancel or a blank title stores
// nothing; the trim serves only that test, so spaces around a real title are kept.
void TVistasFavoritos::GuardarVistaPreguntando(QWidget *Padre) {
    ui::Modal<TFormGuardarVistaEnFavoritos> dialogoModal(Padre);
    TFormGuardarVistaEnFavoritos &dialogo = *dialogoModal;
    LimitarTitulo(dialogo);
    if (dialogoModal.exec() != QDialog::Accepted) return;
    const QString nombre = dialogo.NombreVista();
    if (nombre.trimmed().isEmpty()) return;
    GuardarVistaActualEnFavoritos(nombre);
}

void TVistasFavoritos::LimitarTitulo(TFormGuardarVistaEnFavoritos &Dialogo) const {
    Dialogo.LimitarNombre(datos_.qConsulta.database(), QLatin1String(kColumnaNombreVista));
}

// Checked again outside the dialog, because a title can also arrive as a plain argument or from
// another PedirTitulo.
void TVistasFavoritos::ComprobarTitulo(const QString &Titulo) const {
    qv::ComprobarLongitud(Titulo, datos_.qConsulta.database(), kColumnaNombreVista, QStringLiteral("Nombre Vista"));
}

// Returns the position given to the new view, or 0 when the title is blank and nothing was stored.
int TVistasFavoritos::GuardarVistaActualEnFavoritos(const QString &NombreMenu) {
    if (NombreMenu.trimmed().isEmpty()) return 0;
    const QString &titulo = NombreMenu;
    ComprobarTitulo(titulo);
    TqvIBQuery &q = datos_.qConsulta;
    fb::Transaction *t = q.transaction();
    fb::Database *base = q.database();
    if (!t || !base) throw std::runtime_error("No hay conexión con la base de datos.");
    // The generator read below is handed this transaction, so it has to be started first.
    t->ensureStarted();
    // The position comes from the rows' own key generator: two users saving at once never
    // share one, and it is above every position given before (each view holds a row key
    // at least as high). All the rows go in one commit, or none.
    const int p = int(fb::generatorValue(*base, *t, QStringLiteral("GENIDESTADISCLIMESVF")));
    // Taken once, so that each row carries the same width. Differing widths would defeat the
    // DISTINCT in LeerVistasFavoritos and show the view several times in the menus.
    const int ancho = pivote_.AnchoTotalFilas();
    q.close();
    q.sql().setText(QStringLiteral(
        "INSERT INTO ESTADISTICACLIENTEMESVISTAFAV (IDESTADCLIMES, NOMBREMENU, CAMPOFILTRO, AREA, AREAINDEX, VISIBLE,\n"
        "  POSICION, LONGITUD, TIPOLISTADO)\nVALUES (GEN_ID(GENIDESTADISCLIMESVF, 1), :NOMBREMENU, :CAMPOFILTRO, "
        ":AREA,\n"
        "  :AREAINDEX, :VISIBLE, :POSICION, :LONGITUD, :TIPOLISTADO)"));
    try {
        for (const TCampoVista &c : pivote_.CamposVista()) {
            q.paramByName(QStringLiteral("NOMBREMENU")).setAsString(titulo);
            q.paramByName(QStringLiteral("CAMPOFILTRO")).setAsString(c.Nombre);
            q.paramByName(QStringLiteral("AREA")).setAsInteger(c.Area);
            q.paramByName(QStringLiteral("AREAINDEX")).setAsInteger(c.AreaIndex);
            q.paramByName(QStringLiteral("VISIBLE")).setAsInteger(c.Visible ? 1 : 0);
            q.paramByName(QStringLiteral("POSICION")).setAsInteger(p);
            q.paramByName(QStringLiteral("LONGITUD")).setAsInteger(ancho);
            q.paramByName(QStringLiteral("TIPOLISTADO")).setAsInteger(tipoListado_);
            q.execSQL();
        }
        // Commit and rollback act on the whole transaction of qConsulta, so other work pending in
        // it shares the outcome of the save.
        t->commitRetaining();
    } catch (...) {
        try {
            if (t->isActive()) t->rollbackRetaining();
        } catch (...) {
            // The save's own error goes on below; the view is not stored either way.
        }
        throw;
    }
    // Only the new view is read and added; the existing entries stay in place.
    CargarMenusFavoritos(p);
    return p;
}

// Hands stored rows to the pivot between ComenzarCambios and TerminarCambios. Filas must not be
// empty, since its last row is read at the end; both callers check that first.
void TVistasFavoritos::AplicarFilas(const QList<TFilaVista> &Filas, bool OcultarDatos) {
    // All the rows at once: each field takes the index stored, whatever the order of the rows.
    pivote_.ComenzarCambios();
    try {
        for (const TFilaVista &f : Filas) {
            // A stored area outside the range from AreaColumna to AreaFila is passed on as 0
            // instead of reaching the pivot as it is.
            const int area = f.Area >= AreaColumna && f.Area <= AreaFila ? f.Area : 0;
            pivote_.AplicarCampo(f.CampoFiltro, area, f.AreaIndex, f.Visible == 1, OcultarDatos);
        }
    } catch (...) {
        // The change block is closed on an error too, so each ComenzarCambios has its
        // TerminarCambios.
        pivote_.TerminarCambios();
        throw;
    }
    pivote_.TerminarCambios();
    // A save writes the same width on each row of a view, so the last one serves as well as
    // another. It is applied once the fields are in place.
    pivote_.EstablecerAnchoTotalFilas(Filas.last().Longitud);
}

void TVistasFavoritos::CargarVista(int Posicion, const QString &Caption) {
    const QList<TFilaVista> filas = LeerFilasVista(datos_, Posicion, tipoListado_);
    if (!filas.isEmpty() && !filas.first().NombreMenu.isEmpty()) AplicarFilas(filas, true);
    // From here on this is the current view, the one that ModificarTituloFavoritos and
    // EliminarDeFavoritos act on.
    PosicionListadoActual = Posicion;
    NombreListadoActual = Caption;
    pivote_.MostrarTitulo(QStringLiteral("   ") + SinAmpersand(Caption));
}

// Applies a default view by its position and ticks the entries bearing its title. The list type is
// the caller's, not the member's, and unlike CargarVista it does not record the view as the
// current one.
void TVistasFavoritos::CargarMenuFavorito(int Favorito, int TipoListado) {
    const QList<TFilaVista> filas = LeerFilasVista(datos_, Favorito, TipoListado);
    if (filas.isEmpty() || filas.first().NombreMenu.isEmpty()) return;
    const QString titulo = filas.first().NombreMenu;
    for (QMenu *m : {InformePredeterminado1, MisFavoritos2}) {
        if (!m) continue;
        for (QAction *a : m->actions())
            if (!a->menu() && a->text() == titulo) {
                a->setCheckable(true);
                a->setChecked(true);
            }
    }
    AplicarFilas(filas, false);
    pivote_.MostrarTitulo(QStringLiteral("   ") + SinAmpersand(titulo));
}

// Unticks the other plain items of both default menus, then flips the mark of the chosen one.
// Items that open a submenu are left alone.
void TVistasFavoritos::ElegirPredeterminado(QAction *Entrada) {
    if (!Entrada) return;
    for (QMenu *m : {InformePredeterminado1, MisFavoritos2}) {
        if (!m) continue;
        for (QAction *a : m->actions())
            if (!a->menu() && a != Entrada) a->setChecked(false);
    }
    // Decided from the property and not from isChecked: Qt has already toggled a checkable entry
    // when triggered arrives, so its check state no longer tells what it was before the click.
    const bool marca = !EsPredeterminado(Entrada);
    Entrada->setProperty(kPropiedadPredeterminado, marca);
    Entrada->setChecked(marca);
    // Only a view's entry names a default view; the other items keep their own mark.
    const bool vista = Entrada->property(kPropiedadEntrada).toBool();
    if (vista) MenuFavorito = QString::number(Entrada->data().toInt());
    // The handler is optional; its argument tells whether the chosen entry is a view's or another
    // item of the menu.
    if (AlElegirPredeterminado) AlElegirPredeterminado(vista);
}

// Renames the current view. An empty PedirTitulo, a cancel or a blank title ends it with nothing
// changed.
void TVistasFavoritos::ModificarTituloFavoritos() {
    QString nuevo;
    if (!PedirTitulo || !PedirTitulo(nuevo, NombreListadoActual)) return;
    if (nuevo.trimmed().isEmpty()) return;
    CambiarTitulo(PosicionListadoActual, NombreListadoActual, nuevo, {MisFavoritos1});
}

// Renames the view of a clicked entry: first the confirmation, then the new title, and only then
// the database. The new title goes to the entries of every submenu that holds views.
void TVistasFavoritos::ModificarTituloVista(int Posicion, const QString &Titulo) {
    const QString nombre = SinAmpersand(Titulo);
    if (!Confirmado(QStringLiteral("¿ Modificar el Título [") + nombre + QStringLiteral("] de Favoritos ?"))) return;
    QString nuevo;
    if (!PedirTitulo || !PedirTitulo(nuevo, nombre)) return;
    if (nuevo.trimmed().isEmpty()) return;
    CambiarTitulo(Posicion, nombre, nuevo, Submenus());
}

// Changes the title in the database first and in the menus afterwards, so an error in the
// statement leaves the entries with the old text. Menus says which submenus are retitled.
void TVistasFavoritos::CambiarTitulo(int Posicion, const QString &Viejo, QString nuevo, const QList<QMenu *> &Menus) {
    ComprobarTitulo(nuevo);
    TqvIBQuery &q = datos_.qConsulta;
    q.close();
    const QString viejo = SinAmpersand(Viejo);  // Viejo may be NombreListadoActual itself
    // Without a view loaded there is nothing to rename.
    if (viejo.isEmpty()) return;
    // The old title is part of the condition, so a view that another user has renamed meanwhile is
    // not overwritten. Both sides are compared without '&': a stored "&Ventas" matches "Ventas".
    // The update reaches each row of the view, one per field.
    q.sql().setText(QStringLiteral(
        "UPDATE ESTADISTICACLIENTEMESVISTAFAV SET NOMBREMENU = :NOMBREMENU\n"
        "WHERE (POSICION = :POSICION) AND (TIPOLISTADO = :TIPOLISTADO) AND (REPLACE(NOMBREMENU, '&', '') = :VIEJO)"));
    q.paramByName(QStringLiteral("NOMBREMENU")).setAsString(nuevo);
    q.paramByName(QStringLiteral("POSICION")).setAsInteger(Posicion);
    q.paramByName(QStringLiteral("TIPOLISTADO")).setAsInteger(tipoListado_);
    q.paramByName(QStringLiteral("VIEJO")).setAsString(viejo);
    q.execSQL();
    Confirmar(datos_);
    if (q.rowsAffected() <= 0) {
        AvisarVistaCambiada(viejo);
        return;
    }
    // The current view follows its new title: a second rename or a delete finds its entries.
    if (!NombreListadoActual.isEmpty() && Posicion == PosicionListadoActual) {
        NombreListadoActual = nuevo;
        pivote_.MostrarTitulo(QStringLiteral("   ") + SinAmpersand(nuevo));
    }
    for (QMenu *m : Menus)
        if (m)
            for (QAction *a : m->actions())
                if (SinAmpersand(a->text()) == viejo) a->setText(nuevo);
}

void TVistasFavoritos::EliminarDeFavoritos() {
    // An empty name means that no view has been loaded, so there is no position to delete.
    if (NombreListadoActual.isEmpty()) {
        MostrarErrorAviso(QStringLiteral("Aviso"),
                          QStringLiteral("Tienes que indicar primero que Listado de Favoritos quieres eliminar."));
        return;
    }
    EliminarFilas(PosicionListadoActual, NombreListadoActual, {MisFavoritos1});
}

// The result is false only when the user declines the confirmation.
bool TVistasFavoritos::EliminarVista(int Posicion, const QString &Titulo) {
    return EliminarFilas(Posicion, Titulo, Submenus());
}

// Asks, deletes the view's rows by position, list type and title, commits, and then drops the
// matching entries from Menus. It returns true once the statement has run, even if it matched no
// row.
bool TVistasFavoritos::EliminarFilas(int Posicion, const QString &Titulo, const QList<QMenu *> &Menus) {
    const QString titulo = SinAmpersand(Titulo);
    if (!Confirmado(QStringLiteral("¿ Eliminar ") + titulo + QStringLiteral(" de Favoritos ?"))) return false;
    TqvIBQuery &q = datos_.qConsulta;
    q.close();
    q.sql().setText(QStringLiteral(
        "DELETE FROM ESTADISTICACLIENTEMESVISTAFAV\nWHERE (POSICION = :POSICION) AND (TIPOLISTADO = :TIPOLISTADO)\n"
        "  AND (REPLACE(NOMBREMENU, '&', '') = :TITULO)"));
    q.paramByName(QStringLiteral("POSICION")).setAsInteger(Posicion);
    q.paramByName(QStringLiteral("TIPOLISTADO")).setAsInteger(tipoListado_);
    q.paramByName(QStringLiteral("TITULO")).setAsString(titulo);
    q.execSQL();
    Confirmar(datos_);
    // Its entries go either way: what they name is no longer there.
    if (q.rowsAffected() <= 0) AvisarVistaCambiada(titulo);
    for (QMenu *m : Menus)
        if (m)
            for (QAction *a : m->actions())
                if (SinAmpersand(a->text()) == titulo) {
                    m->removeAction(a);
                    // The entry being removed may be the very one whose click led here, so it must
                    // outlive this call.
                    a->deleteLater();
                }
    return true;
}

// Turns a failed write of the settings into an exception carrying the ini file's own message, so
// the caller cannot miss it.
void GrabarConfiguracionAnalitica(sys::IniFile &Ini) {
    if (!Ini.updateFile()) throw std::runtime_error(Ini.lastError().toStdString());
}

}  // namespace analitica
