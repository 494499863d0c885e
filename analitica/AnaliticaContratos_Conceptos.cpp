/*
 * Runs the pivot analysis of contract concepts on top of the template form, under code 6041. Each
 * show resets the remembered selection, applies the default view stored in the settings file and
 * starts a one-shot timer that opens the modal selection dialog. The dialog hands its data to the
 * grid through a callback, and part of what it held is kept in Seleccion for the next time the
 * user opens it. The destructor writes the position of the default view back when the saved views
 * exist.
 */
#include "analitica/AnaliticaContratos_Conceptos.h"

#include "analitica/ConfiguracionPivotes.h"
#include "analitica/ModuloDatos.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace analitica {

TFormAnaliticaContratos_Conceptos *FormAnaliticaContratos_Conceptos = nullptr;

namespace {
const char *kSeccion = "CONFIGURACION_ANALITICACONTRATOS_CONCEPTOS";
}

TFormAnaliticaContratos_Conceptos::TFormAnaliticaContratos_Conceptos(int Empresa, const QString &Carpeta,
                                                                     QWidget *parent)
    : TFormPlantillaAnalitica(6041, parent), empresa_(Empresa), carpeta_(Carpeta) {
    setObjectName(QStringLiteral("FormAnaliticaContratos_Conceptos"));
    fcLabelTitulo->setText(QStringLiteral("  ANALITICA OLAP CONTRATOS"));
    fcLabelTituloListado->setText(QStringLiteral("   Facturación Conceptos"));
    ConfigurarPivoteConceptos(*DBPivotGrid);
    DBPivotGrid->engine().showRowTotals = true;
    // Setting the option above is a plain assignment, so the engine has to be told that it
    // changed.
    DBPivotGrid->engine().optionsChanged();
    // These captions must follow the order of NombresHechosConceptos, because
    // qvBotonAplicarHechosClick pairs checks and fields by index.
    JvCheckedComboBoxHechos->setItems(CaptionsHechosConceptos());
    // The facts' column headers are right-aligned like their values.
    QStringList hechos;
    for (const QString &n : NombresHechosConceptos())
        if (const pivot::Field *f = DBPivotGrid->field(n)) hechos << f->caption();
    // The header is recognised by its text, so captions are compared and not field names. The list
    // is captured as a copy, and a caption changed later would not be found in it.
    DBPivotGrid->onCustomDrawColumnHeader = [hechos](pivot::HeaderDraw &h) {
        if (hechos.contains(h.text)) h.alignment = Qt::AlignRight | Qt::AlignVCenter;
    };
    TimerCargarSeleccion.setInterval(500);
    TimerCargarSeleccion.setSingleShot(true);
    connect(&TimerCargarSeleccion, &QTimer::timeout, this, [this] { ui::guard([&] { TimerCargarSeleccionTimer(); }); });
    Seleccion = TSeleccionConceptos::Inicial();
}

TFormAnaliticaContratos_Conceptos::~TFormAnaliticaContratos_Conceptos() {
    try {
        GuardarDatosConfiguracion();
    } catch (...) {
        // The window is going: what it could not keep is told now or never.
        ui::reportException(std::current_exception());
    }
    if (FormAnaliticaContratos_Conceptos == this) FormAnaliticaContratos_Conceptos = nullptr;
}

QString TFormAnaliticaContratos_Conceptos::FicheroConfiguracion() const {
    if (carpeta_.isEmpty()) return sys::installFile(QStringLiteral("ConfigTarvoAnalitica.ini"));
    return QDir(carpeta_).filePath(QStringLiteral("ConfigTarvoAnalitica.ini"));
}

void TFormAnaliticaContratos_Conceptos::FormShow() {
    TFormPlantillaAnalitica::FormShow();
    Seleccion = TSeleccionConceptos::Inicial();
    CantidadHechos = 2;
    // A default view that cannot be read leaves the rest of the show to run.
    ui::guard([&] { CargarDatosConfiguracion(); });
    // Outside the guard above, so the selection still opens when the default view fails.
    TimerCargarSeleccion.start();
}

void TFormAnaliticaContratos_Conceptos::PlegarDatos() {
    DBPivotGrid->hideCustomization();
    qvBotonPlegarClick();
}

void TFormAnaliticaContratos_Conceptos::CargarDatosConfiguracion() {
    PlegarDatos();
    sys::IniFile ini(FicheroConfiguracion());
    QString favorito = ini.readString(QLatin1String(kSeccion), QStringLiteral("FAVORITOS")).trimmed();
    // A position that is not a whole number is taken as no default view.
    bool ok = false;
    favorito.toInt(&ok);
    if (!ok) favorito.clear();
    // The grid has already been folded by now; without saved views there is nothing more to apply.
    if (!Vistas) return;
    // Noted before the view is applied, so the destructor writes the same position back even if
    // applying it fails.
    Vistas->MenuFavorito = favorito;
    if (!favorito.isEmpty()) Vistas->CargarMenuFavorito(favorito.toInt(), 6041);
}

void TFormAnaliticaContratos_Conceptos::GuardarDatosConfiguracion() {
    // Returning here leaves the stored position untouched instead of overwriting it with an empty
    // one.
    if (!Vistas) return;
    sys::IniFile ini(FicheroConfiguracion(), sys::IniFile::Mode::Buffered);
    ini.writeString(QLatin1String(kSeccion), QStringLiteral("FAVORITOS"), Vistas->MenuFavorito);
    GrabarConfiguracionAnalitica(ini);
}

// The timer passes false and gets the dialog as it starts; the button passes true and gets the
// last selection back.
void TFormAnaliticaContratos_Conceptos::AbrirSeleccion(bool Recordada) {
    ui::Modal<TFormSeleccionDatos_AnaliticaContratos_Conceptos> dialogoModal(empresa_, this);
    TFormSeleccionDatos_AnaliticaContratos_Conceptos &dialogo = *dialogoModal;
    if (Recordada) dialogo.PonerSeleccion(Seleccion);
    dialogo.AlCargarHechos = [this](std::shared_ptr<pivot::ColumnStore> hechos) {
        DBPivotGrid->setStore(std::move(hechos));
    };
    dialogoModal.exec();
    // What the dialog held is remembered however it ended (the state filter excepted).
    const TSeleccionConceptos s = dialogo.Seleccion();
    Seleccion.Textos = s.Textos;
    Seleccion.Todos = s.Todos;
    // Counts what the grid holds now, so if nothing was loaded the earlier total is shown again.
    LabelTotalRegistros->setText(QStringLiteral("Total Registros:  ") + QString::number(DBPivotGrid->factCount()));
}

void TFormAnaliticaContratos_Conceptos::TimerCargarSeleccionTimer() {
    TimerCargarSeleccion.stop();
    AbrirSeleccion(false);
}

void TFormAnaliticaContratos_Conceptos::qvBotonSeleccionClick() { AbrirSeleccion(true); }

void TFormAnaliticaContratos_Conceptos::qvBotonAplicarHechosClick() {
    CantidadHechos = JvCheckedComboBoxHechos->checkedCount();
    const QStringList nombres = NombresHechosConceptos();
    // Groups the changes of visibility and width up to endUpdate, so the two calls must stay
    // paired.
    DBPivotGrid->engine().beginUpdate();
    for (int i = 0; i < nombres.size(); ++i) {
        pivot::Field *f = DBPivotGrid->field(nombres[i]);
        if (!f) continue;
        const bool marcado = JvCheckedComboBoxHechos->checked(i);
        // Only fields whose state differs from their check are touched. A fact taken off is also
        // hidden from the customization panel, so the check list remains the way to bring it back.
        if (marcado && !f->visible()) {
            f->setHiddenFromCustomization(false);
            f->setVisible(true);
        } else if (!marcado && f->visible()) {
            f->setVisible(false);
            f->setHiddenFromCustomization(true);
        }
    }
    if (CantidadHechos == 1)
        if (pivot::Field *f = DBPivotGrid->field(QStringLiteral("HECHO_IMPCONCEPTO"))) f->setWidth(100);
    DBPivotGrid->engine().endUpdate();
    JvCheckedComboBoxHechos->setText(QStringLiteral("    HECHOS - MEDIDAS"));
    // The base handler runs last, once CantidadHechos and the visible facts are up to date.
    TFormPlantillaAnalitica::qvBotonAplicarHechosClick();
}

void TFormAnaliticaContratos_Conceptos::qvBotonMasCamposClick() {
    const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect r = pantalla ? pantalla->geometry() : QRect(0, 0, 1280, 1024);
    // On a screen 1920 wide starting at 0, x is 1919 - 310 = 1609, which leaves 11 pixels to the
    // right of the 300 of the panel.
    DBPivotGrid->showCustomization(QRect(r.right() - 310, r.top() + 200, 300, 600));
}

}  // namespace analitica
