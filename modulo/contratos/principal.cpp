/*
 * Builds the main window's frame, reads the command line, opens the database connection and puts
 * the company and user in the caption. FormCreate runs after construction and before the window is
 * shown; it stops the program only for missing or unreadable parameters. A failure to connect or
 * to find the company gives a warning and the program goes on. The connection lives in g_conexion
 * until the window is destroyed, and the background picture is loaded at the first show.
 */
#include "modulo/contratos/principal.h"

#include "plataforma/fb/fb.h"
#include "plataforma/sistema/version.h"
#include "plataforma/ui/dialogservice.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

// A position beyond the end of the list reads as an empty text, so a missing number fails like an
// empty one unless vacioEsCero is set. Surrounding spaces are accepted; "12a" is not. The message
// counts from 1: index 0 is reported as parameter 1.
int LeerEntero(const QStringList &p, int indice, bool vacioEsCero) {
    const QString texto = p.value(indice).trimmed();
    if (texto.isEmpty() && vacioEsCero) return 0;
    bool ok = false;
    const int v = texto.toInt(&ok);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("El parámetro %1 ('%2') no es un número entero.").arg(indice + 1).arg(texto).toStdString());
    return v;
}

void Avisar(const QString &titulo, const QString &texto, ui::DialogIcon icono) {
    ui::DialogRequest r;
    r.kind = icono == ui::DialogIcon::Error ? ui::DialogKind::Error : ui::DialogKind::Notice;
    r.title = titulo;
    r.text = texto;
    r.icon = icono;
    ui::DialogService::instance().show(r);
}

// The connection of this run; the session data module takes it over.
std::unique_ptr<fb::Database> g_conexion;

}  // namespace

// The texts are taken as they come, and missing ones stay empty; only the numbers can throw. With
// several bad numbers, the first one read is the one reported.
ParametrosArranque LeerParametros(const QStringList &p) {
    ParametrosArranque a;
    // Order of reading: 1, 2, 3, 5, 4, 6, 8, 9; the seventh is reserved.
    a.empresaActiva = LeerEntero(p, 0, false);
    a.grupoEmpresasActivo = LeerEntero(p, 1, false);
    a.rutaBaseDatos = p.value(2);
    a.nombreUsuario = p.value(4);
    a.usuarioActivo = LeerEntero(p, 3, false);
    a.password = p.value(5);
    // The last two are optional: with fewer parameters the defaults of the structure remain, 0 and
    // an empty text.
    if (p.size() >= 8) a.contratoInicial = LeerEntero(p, 7, true);
    if (p.size() >= 9) a.passwordSYSDBA = p.value(8);
    return a;
}

TFormPrincipalFacturacion::TFormPrincipalFacturacion(QWidget *parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tarvo"));
    auto *central = new QWidget(this);
    auto *fila = new QHBoxLayout(central);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    panelLateral_ = new QWidget(central);
    panelLateral_->setObjectName(QStringLiteral("PanelLateral"));
    panelLateral_->setMinimumWidth(180);
    contenedor_ = new QWidget(central);
    contenedor_->setObjectName(QStringLiteral("qvFormContainer"));
    // A plain child widget does not paint its palette's window colour unless this is on.
    contenedor_->setAutoFillBackground(true);
    QPalette pal = contenedor_->palette();
    pal.setColor(QPalette::Window, QColor(44, 150, 200));
    contenedor_->setPalette(pal);
    // The label is in no layout, so CargarFondo has to give it its size; the picture is scaled to
    // fill it.
    fondo_ = new QLabel(contenedor_);
    fondo_->setScaledContents(true);
    fila->addWidget(panelLateral_);
    fila->addWidget(contenedor_, 1);
    setCentralWidget(central);
    // The first call creates the status bar.
    statusBar();
}

TFormPrincipalFacturacion::~TFormPrincipalFacturacion() {
    if (g_conexion) {
        // An exception leaving a destructor would end the program, so a failed detach is dropped
        // and the connection object is still released.
        try {
            g_conexion->detach();
        } catch (...) {
        }
        g_conexion.reset();
    }
}

bool TFormPrincipalFacturacion::FormCreate(const QStringList &parametros) {
    if (parametros.isEmpty()) {
        Avisar(QStringLiteral("No se puede ejecutar"),
               QStringLiteral("Esta aplicación sólo puede ejecutarse desde Kelvo SQL."), ui::DialogIcon::Error);
        return false;
    }
    ParametrosArranque a;
    try {
        a = LeerParametros(parametros);
    } catch (const std::invalid_argument &e) {
        Avisar(QStringLiteral("No se puede ejecutar"), QString::fromStdString(e.what()), ui::DialogIcon::Error);
        return false;
    }
    try {
        // The object is stored before attaching, so after a failed attach g_conexion is not null
        // although there is no connection.
        g_conexion = std::make_unique<fb::Database>();
        g_conexion->setPath(a.rutaBaseDatos);
        g_conexion->attach(a.nombreUsuario, a.password);
        fb::Transaction tr(g_conexion.get());
        fb::Statement q(g_conexion.get(), &tr);
        q.prepare(QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :EMPRESA"));
        q.setParam(QStringLiteral("EMPRESA"), a.empresaActiva);
        q.open();
        // A missing company takes the same path as a failed connection: the warning below, with
        // the caption left as "Tarvo".
        if (!q.fetch()) throw fb::Error(QStringLiteral("No existe la empresa %1.").arg(a.empresaActiva));
        // The name is copied out before the query is closed.
        const QString empresa = q.value(0).toString();
        q.close();
        tr.commit();
        const sys::VersionInfo &v = sys::versionInfo();
        setWindowTitle(QStringLiteral("  Tarvo   ") + empresa + QStringLiteral("    Usuario: ") + a.nombreUsuario +
                       QStringLiteral("    Versión: ") + v.fileVersion + QStringLiteral(" - ") + v.comments);
    } catch (const std::exception &e) {
        // Database errors carry their text as a QString; other exceptions only offer what().
        const fb::Error *fe = dynamic_cast<const fb::Error *>(&e);
        Avisar(QStringLiteral("Aviso"),
               QStringLiteral("Error al Abrir las Tablas y cargar el Almacen por defecto:\r\n") +
                   (fe ? fe->message() : QString::fromStdString(e.what())),
               ui::DialogIcon::Warning);
    }
    return true;
}

void TFormPrincipalFacturacion::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    // Show events also arrive when the window is restored, and the picture is to be loaded just
    // once.
    if (mostrada_) return;
    mostrada_ = true;
    CargarFondo();
}

void TFormPrincipalFacturacion::CargarFondo() {
    // An optional picture: nothing is said when it is missing or unreadable.
    QPixmap imagen(QCoreApplication::applicationDirPath() + QStringLiteral("/Tarvo.jpg"));
    if (imagen.isNull()) return;
    fondo_->setPixmap(imagen);
    // Uses the container's size at this moment, the first show.
    fondo_->resize(contenedor_->size());
}
