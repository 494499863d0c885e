// The transfer dialog driven offscreen with scripted answers over a fresh demo database.
#include "modulo/consultas/Traspasos.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "tests/fixture/disco_prueba.h"
#include "tests/fixture/fallos.h"
#include "traspasos_prueba.h"
#include "tests/fixture/controles.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <utility>

using tarvo::test::Control;

namespace {

using ui::Answer;
using ui::DialogService;

// Fixture for the dialog tests: builds the dialog on top of the import's own fixture, puts a
// recorder in place of the call that opens documents, and offers helpers that write the folder's
// files and choose the type. The usual order in a test is files, folder, type, scripted answers
// and then the click on BitBtnAceptar, which comes back when the run is over.
class DialogoTraspasos : public TraspasoPrueba {
protected:
    void SetUp() override {
        TraspasoPrueba::SetUp();
        abiertos_.clear();
        // Notes each document the dialog asks to open and answers whether it could. The contracts'
        // log is the one that can be made to fail, through abrirContratos_; any other path
        // succeeds.
        TFormTraspasos::AbrirDocumento = [this](const QString &ruta) {
            abiertos_.append(ruta);
            return !ruta.endsWith(QLatin1String("ErrorContratos.Log")) || abrirContratos_;
        };
        dialogo_ = std::make_unique<TFormTraspasos>();
        // Shown even offscreen, because tests ask about visibility and focus.
        dialogo_->show();
    }
    void TearDown() override {
        // The dialog goes before the data that the base fixture then takes down.
        dialogo_.reset();
        // The hook is reached through the class and not through a dialog, so it would outlive this
        // fixture while still holding its this pointer.
        TFormTraspasos::AbrirDocumento = nullptr;
        TraspasoPrueba::TearDown();
    }
    void elegirTipo(const QString &codigo) {
        // Looks the code up and confirms it as the user would, without opening the search window.
        // Setting the text alone is not the same: the contracts are then not transferred, as a
        // test below shows.
        Control<TqvDBEditLookup>(dialogo_, "qvDBEditLookupTipoContado")
            ->CargarDataSetResultadoSinVentana(codigo, true, true, false);
    }
    void ficherosBuenos() {
        // contrato() by itself is number 501 and the second one changes field 1 to 502. The due
        // date belongs to 501, so a full run stores two contracts and one due date.
        escribir(QStringLiteral("XCONTRAT.TXT"), {contrato(), contrato({{1, "502"}})});
        escribir(QStringLiteral("XLCONTRA.TXT"), {vencimiento("501", "01/03/2025", "10", "0")});
    }
    // N contracts numbered from Desde, each with a due date, in the folder and for type KV.
    void ficherosNumerados(int Desde, int N) {
        // Each due date carries the number of its contract, so none is left without one:
        // ficherosNumerados(600, 30) covers 600 to 629. It also fills in the folder and the type,
        // which leaves the dialog ready for the click.
        QStringList contratosFichero, vencimientosFichero;
        for (int i = 0; i < N; ++i) {
            const QString numero = QString::number(Desde + i);
            contratosFichero << contrato({{1, numero}});
            vencimientosFichero << vencimiento(numero, "01/03/2025", "10", "0");
        }
        escribir(QStringLiteral("XCONTRAT.TXT"), contratosFichero);
        escribir(QStringLiteral("XLCONTRA.TXT"), vencimientosFichero);
        Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
        elegirTipo(QStringLiteral("KV"));
    }
    QList<ui::ShownDialog> dialogos() const { return DialogService::instance().record(); }
    // Counts the contracts of type 900, where those imported under KV end up. It reads over the
    // test's connection, so it sees what the import has committed and nothing it still has
    // pending.
    int contratos() {
        return contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900"));
    }

    // Held by pointer so that a test can put a second dialog in its place.
    std::unique_ptr<TFormTraspasos> dialogo_;
    QStringList abiertos_;
    // Set to false to make the opening of ErrorContratos.Log fail.
    bool abrirContratos_ = true;
};

TEST_F(DialogoTraspasos, EstadoInicial) {
    EXPECT_EQ(dialogo_->windowTitle(), QStringLiteral("Traspos de Contratos desde Kelvo MS-DOS"));
    EXPECT_TRUE(Control<QRadioButton>(dialogo_, "RadioButtonInsertarFinal")->isChecked());
    EXPECT_FALSE(Control<QWidget>(dialogo_, "PanelTraspasando")->isVisible());
    EXPECT_EQ(Control<QLabel>(dialogo_, "LabelNombreTipoContado")->text(), QStringLiteral("Nombre Tipo"));
    // Zero means that no type has been chosen yet.
    EXPECT_EQ(dialogo_->IdTipoContado, 0);
}

// The confirmed code has to leave three traces: the id the import will use, the name beside the
// edit and the code in it.
TEST_F(DialogoTraspasos, ElTipoConfirmadoSeRecuerda) {
    elegirTipo(QStringLiteral("KV"));
    EXPECT_EQ(dialogo_->IdTipoContado, kTipo);
    EXPECT_EQ(Control<QLabel>(dialogo_, "LabelNombreTipoContado")->text(), QStringLiteral("Contado Kelvo"));
    EXPECT_EQ(Control<TqvDBEditLookup>(dialogo_, "qvDBEditLookupTipoContado")->text(), QStringLiteral("KV"));
}

// The four flags say what the user has provided before pressing the button. foco is the object
// name of the control that must have the focus after the notice.
struct CasoComprobacion {
    const char *nombre;
    bool carpeta, contratos, vencimientos, tipo;
    const char *titulo;
    const char *texto;
    const char *foco;
};

class ComprobacionesDialogo : public DialogoTraspasos, public ::testing::WithParamInterface<CasoComprobacion> {};

// Whatever is missing, the dialog has to give one notice, stay open, and send the focus to the
// control that needs attention, without importing anything.
TEST_P(ComprobacionesDialogo, AvisaYNoTraspasaNada) {
    const CasoComprobacion &c = GetParam();
    if (c.contratos) escribir(QStringLiteral("XCONTRAT.TXT"), {contrato()});
    if (c.vencimientos) escribir(QStringLiteral("XLCONTRA.TXT"), {vencimiento("501", "01/03/2025", "10", "0")});
    if (c.carpeta) Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
    if (c.tipo) elegirTipo(QStringLiteral("KV"));
    DialogService::instance().setScript({Answer::OK});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();

    ASSERT_EQ(dialogos().size(), 1);
    EXPECT_EQ(dialogos()[0].title, QString::fromUtf8(c.titulo));
    EXPECT_EQ(dialogos()[0].text, QString::fromUtf8(c.texto));
    // A result of 0 is also what QDialog::Rejected is worth, so the visibility is what tells a
    // dialog still waiting from one that was cancelled.
    EXPECT_EQ(dialogo_->result(), 0);
    EXPECT_TRUE(dialogo_->isVisible());
    EXPECT_FALSE(Control<QWidget>(dialogo_, "PanelTraspasando")->isVisible());
    // Checked first because the next line goes through the pointer.
    ASSERT_TRUE(dialogo_->focusWidget());
    EXPECT_EQ(dialogo_->focusWidget()->objectName(), QString::fromLatin1(c.foco));
    EXPECT_EQ(contratos(), 0);
}

// Each case lacks exactly one thing, so the notice can only be about that one. The case names
// become part of the test's name, where GoogleTest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, ComprobacionesDialogo,
    ::testing::Values(
        CasoComprobacion{"sin_carpeta", false, true, true, true, "Seleccione un directorio",
                         "Debe de seleccionar un directorio", "DirectoryEditEnlace"},
        CasoComprobacion{"sin_contratos", true, false, true, true, "Seleccione un directorio correcto",
                         "En el directorio seleccionado no existe el fichero \"XCONTRAT.TXT\", seleccione un "
                         "directorio correcto",
                         "DirectoryEditEnlace"},
        CasoComprobacion{"sin_vencimientos", true, true, false, true, "Seleccione un directorio correcto",
                         "En el directorio seleccionado no existe el fichero \"XLCONTRA.TXT\", seleccione un "
                         "directorio correcto",
                         "DirectoryEditEnlace"},
        CasoComprobacion{"sin_tipo", true, true, true, false, "Seleccione un tipo correcto",
                         "Seleccione un Tipo de Contrato para los contratos de tipo \"Contado\"",
                         "qvDBEditLookupTipoContado"}),
    [](const ::testing::TestParamInfo<CasoComprobacion> &i) { return std::string(i.param.nombre); });

TEST_F(DialogoTraspasos, TraspasoCorrectoQuedaConfirmadoYSeAnuncia) {
    ficherosBuenos();
    // A final separator still finds both files.
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path() + QLatin1Char('/'));
    // The type comes after the files and the folder; with all three in place none of the notices
    // above may appear.
    elegirTipo(QStringLiteral("KV"));
    // The final notice is answered with Cancel on purpose: the result must still be Accepted,
    // because by then the import is done.
    DialogService::instance().setScript({Answer::Cancel});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();

    ASSERT_EQ(dialogos().size(), 1);
    EXPECT_EQ(dialogos()[0].title, QStringLiteral("Terminado"));
    EXPECT_EQ(dialogos()[0].text, QStringLiteral("El Traspaso a Terminado Correctamente"));
    EXPECT_EQ(dialogo_->result(), int(QDialog::Accepted));
    EXPECT_EQ(Control<QLabel>(dialogo_, "LabelTablaTraspaso")->text(), QStringLiteral("¡ TRASPASO COMPLETADO !"));
    // By now the closed dialog hides whatever is in it and isVisible() would be false in any case.
    // isVisibleTo asks whether the panel itself has been hidden.
    EXPECT_FALSE(Control<QWidget>(dialogo_, "PanelBarra")->isVisibleTo(dialogo_.get()));
    // The import's transaction must have ended with the run and not be left open behind the closed
    // dialog.
    EXPECT_FALSE(traspasos_->IBTransaccionTraspasos.isActive());
    // Seen from another attachment: committed.
    EXPECT_EQ(contratos(), 2);
    // One, since of the two contracts just 501 has a due date in the file.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = "
                                    "'Traspasado desde Kelvo'")),
              1);
    EXPECT_TRUE(abiertos_.isEmpty());
}

TEST_F(DialogoTraspasos, SobreescribirSeleccionadoRepiteElTraspaso) {
    ficherosBuenos();
    // A first import without the dialog, so that the run below finds both contracts already
    // stored.
    traspasar();
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
    elegirTipo(QStringLiteral("KV"));
    Control<QRadioButton>(dialogo_, "RadioButtonSobreescribir")->setChecked(true);
    DialogService::instance().setScript({Answer::OK});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();
    // Shows that the radio button's choice reached the import.
    EXPECT_TRUE(traspasos_->Sobreescribir);
    // Still two: the second run did not add another pair beside the first.
    EXPECT_EQ(contratos(), 2);
}

TEST_F(DialogoTraspasos, ConErroresOfreceAbrirLosLogsEnOrden) {
    // Contract 502 is spoilt through field 3, and the due date is for 777, a contract that is in
    // neither the file nor the fixture's records. That gives one error for each of the two logs.
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato(), contrato({{1, "502"}, {3, "99999"}})});
    escribir(QStringLiteral("XLCONTRA.TXT"), {vencimiento("777", "01/03/2025", "10", "0")});
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
    elegirTipo(QStringLiteral("KV"));
    abrirContratos_ = false;
    // The first answer accepts seeing the errors and the second closes the notice about the log
    // that could not be opened.
    DialogService::instance().setScript({Answer::OK, Answer::OK});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();

    ASSERT_EQ(dialogos().size(), 2);
    EXPECT_EQ(dialogos()[0].title, QStringLiteral("Visualizar errores"));
    EXPECT_EQ(dialogos()[0].text,
              QStringLiteral("Se produjeros errrores durante el traspaso de contratos ¿Desea ver el "
                             "fichero \".txt\" de errores?"));
    const QString logContratos = carpeta_.filePath(QStringLiteral("ErrorContratos.Log"));
    // The due dates' log is opened before that of the contracts, and the one that fails has been
    // tried too.
    EXPECT_EQ(abiertos_, (QStringList{carpeta_.filePath(QStringLiteral("ErrorVtos.Log")), logContratos}));
    // The log the desktop could not open is reported with its path.
    EXPECT_EQ(dialogos()[1].text, QStringLiteral("Error al abrir el archivo"));
    EXPECT_TRUE(
        dialogos()[1].details.startsWith(QStringLiteral("No se pudo abrir el archivo: ") + logContratos + "\r\n"))
        << dialogos()[1].details.toStdString();
    // Errors in some records do not undo the rest: 501 is kept and the run ends as accepted.
    EXPECT_EQ(contratos(), 1);
    EXPECT_EQ(dialogo_->result(), int(QDialog::Accepted));
}

// Contracts without errors do not silence the question when the due dates have one, and the log of
// the contracts is then not opened.
TEST_F(DialogoTraspasos, SoloElLogDeVencimientosTambienSePregunta) {
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato()});
    escribir(QStringLiteral("XLCONTRA.TXT"), {vencimiento("777", "01/03/2025", "10", "0")});
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
    elegirTipo(QStringLiteral("KV"));
    DialogService::instance().setScript({Answer::OK});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();
    ASSERT_EQ(dialogos().size(), 1);
    EXPECT_EQ(dialogos()[0].title, QStringLiteral("Visualizar errores"));
    EXPECT_EQ(abiertos_, QStringList{carpeta_.filePath(QStringLiteral("ErrorVtos.Log"))});
}

// A contract file saved by another program as UTF-8 imports clean, and says so.
TEST_F(DialogoTraspasos, FicherosEnUtf8TerminanCorrectamente) {
    // Written here byte by byte instead of through escribir, so that what is on disk is certainly
    // UTF-8.
    for (const auto &[nombre, registros] :
         {std::pair{QStringLiteral("XCONTRAT.TXT"), QStringList{contrato({{4, QStringLiteral("Peña Ibáñez")}})}},
          std::pair{QStringLiteral("XLCONTRA.TXT"), QStringList{vencimiento("501", "01/03/2025", "10", "0")}}}) {
        QFile f(carpeta_.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(registros.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
    elegirTipo(QStringLiteral("KV"));
    DialogService::instance().setScript({Answer::OK});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();
    ASSERT_EQ(dialogos().size(), 1);
    EXPECT_EQ(dialogos()[0].text, QStringLiteral("El Traspaso a Terminado Correctamente"));
    // Read as Windows-1252, the two bytes of the ñ would become two characters and the stored name
    // would differ.
    EXPECT_EQ(valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900")).toString(),
              QStringLiteral("Peña Ibáñez / 00001.1 / 501"));
}

// Runs that cannot be trusted keep nothing and say why: a good record and a bad
// one, in a folder where the bad one's log cannot be written, or with a file
// that is refused whole.
class TraspasoNoRealizado;

// The fixture is declared ahead because each refers to the other: preparar takes the fixture, and
// the fixture takes this case as its parameter.
struct CasoNoRealizado {
    const char *nombre;
    // Prepares the folder; false with the reason when this machine cannot.
    std::function<bool(TraspasoNoRealizado &, const QString &carpeta, QString *sinSoporte)> preparar;
    const char *motivo;  // in the details of the error shown
};

// The members are public because the cases' preparar functions, which live outside the class,
// write files and build records through them.
class TraspasoNoRealizado : public DialogoTraspasos, public ::testing::WithParamInterface<CasoNoRealizado> {
public:
    // Stores the bytes as they come, so that each case decides the encoding of its files.
    void escribirEn(const QString &carpeta, const QString &nombre, const QByteArray &bytes) {
        QFile f(QDir(carpeta).filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QString contratoDe(const std::map<int, QString> &Cambios = {}) { return contrato(Cambios); }
    static QString vencimientoDe(const QString &Numero) { return vencimiento(Numero, "01/03/2025", "10", "0"); }
    // Belongs to the fixture so that the disk prepared by a case is still mounted while the import
    // runs; a local of preparar would be gone before the click.
    std::unique_ptr<tarvo::test::DiscoPequeno> disco_;
};

// The records are joined by CR LF and the last one is closed with it as well.
QByteArray enWindows1252(const QStringList &registros) { return sys::toWindows1252(registros.join("\r\n") + "\r\n"); }

// Number 501 is good and 502 is bad. With a log that can be written, the good one would be kept,
// as the test of the logs shows, so finding none stored is due to the refusal.
QByteArray contratosBuenoYMalo() {
    return enWindows1252(
        {TraspasoNoRealizado::contratoDe(), TraspasoNoRealizado::contratoDe({{1, "502"}, {3, "99999"}})});
}

TEST_P(TraspasoNoRealizado, NoSeGuardaNadaYSeDiceElMotivo) {
    // A subfolder of its own, so that a case can mount over it or spoil it without affecting the
    // rest of the test's folder.
    const QString carpeta = carpeta_.filePath(QStringLiteral("enlace"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    QString sinSoporte;
    // A machine without the means for a case, such as mounting a disk, skips it with the reason
    // given and does not count it as a failure.
    if (!GetParam().preparar(*this, carpeta, &sinSoporte)) GTEST_SKIP() << sinSoporte.toStdString();
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta);
    elegirTipo(QStringLiteral("KV"));
    // One answer more than the single dialog expected, so that a second one would be recorded and
    // caught by the count.
    DialogService::instance().setScript({Answer::OK, Answer::OK});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();

    ASSERT_EQ(dialogos().size(), 1);
    EXPECT_EQ(dialogos()[0].text, QStringLiteral("El traspaso no se ha realizado."));
    EXPECT_TRUE(dialogos()[0].details.contains(QString::fromUtf8(GetParam().motivo)))
        << dialogos()[0].details.toStdString();
    // The user must be told the cause and also that nothing was stored; they are checked apart
    // because the cause changes from case to case.
    EXPECT_TRUE(dialogos()[0].details.contains(QStringLiteral("No se ha traspasado ningún contrato ni vencimiento")));
    EXPECT_EQ(contratos(), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = "
                                    "'Traspasado desde Kelvo'")),
              0);
    EXPECT_FALSE(traspasos_->IBTransaccionTraspasos.isActive());
    // The run stops before leaving a log of due dates.
    EXPECT_FALSE(QFileInfo(QDir(carpeta).filePath(QStringLiteral("ErrorVtos.Log"))).isFile());
    EXPECT_TRUE(abiertos_.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TraspasoNoRealizado,
    ::testing::Values(CasoNoRealizado{"carpeta_de_solo_lectura",
                                      [](TraspasoNoRealizado &p, const QString &c, QString *s) {
                                          // The order matters: the disk is mounted on the folder,
                                          // the files are written, and just then it becomes
                                          // read-only. Made read-only any sooner, it would not
                                          // take the files.
                                          p.disco_ = std::make_unique<tarvo::test::DiscoPequeno>(c);
                                          if (!p.disco_->mounted()) {
                                              *s = QStringLiteral(
                                                  "no se puede montar un disco pequeño (hace falta ser root)");
                                              return false;
                                          }
                                          p.escribirEn(c, QStringLiteral("XCONTRAT.TXT"), contratosBuenoYMalo());
                                          // An empty file is enough to satisfy the check that it
                                          // exists, and it has no due dates that could bring
                                          // errors of their own.
                                          p.escribirEn(c, QStringLiteral("XLCONTRA.TXT"), {});
                                          if (!p.disco_->makeReadOnly()) {
                                              *s = QStringLiteral("no se puede volver a montar de solo lectura");
                                              return false;
                                          }
                                          return true;
                                      },
                                      "ErrorContratos.Log: el disco es de solo lectura"},
                      CasoNoRealizado{"log_anterior_que_no_se_borra",
                                      [](TraspasoNoRealizado &p, const QString &c, QString *) {
                                          p.escribirEn(c, QStringLiteral("XCONTRAT.TXT"), contratosBuenoYMalo());
                                          p.escribirEn(c, QStringLiteral("XLCONTRA.TXT"), {});
                                          // A folder with the log's name cannot be removed as a
                                          // file, so the old log cannot be cleared away. What
                                          // mkdir returns serves as the result of the preparation.
                                          return QDir(c).mkdir(QStringLiteral("ErrorContratos.Log"));
                                      },
                                      "No se puede borrar el fichero de errores"},
                      CasoNoRealizado{"vencimientos_en_utf16",
                                      [](TraspasoNoRealizado &p, const QString &c, QString *) {
                                          p.escribirEn(c, QStringLiteral("XCONTRAT.TXT"),
                                                       enWindows1252({TraspasoNoRealizado::contratoDe()}));
                                          // Kept in a variable because utf16() points into its
                                          // data. Each code unit takes two bytes, hence size() *
                                          // 2, and the mark FF FE before them announces
                                          // little-endian text.
                                          const QString v = TraspasoNoRealizado::vencimientoDe("501") + "\r\n";
                                          p.escribirEn(
                                              c, QStringLiteral("XLCONTRA.TXT"),
                                              QByteArray("\xff\xfe", 2) +
                                                  QByteArray(reinterpret_cast<const char *>(v.utf16()), v.size() * 2));
                                          return true;
                                      },
                                      "El fichero XLCONTRA.TXT está en UTF-16"}),
    [](const ::testing::TestParamInfo<CasoNoRealizado> &i) { return std::string(i.param.nombre); });

TEST_F(DialogoTraspasos, TipoEscritoSinConfirmarNoTraspasaContratos) {
    ficherosBuenos();
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
    // The code is in the edit but has not been confirmed, unlike what elegirTipo does.
    Control<TqvDBEditLookup>(dialogo_, "qvDBEditLookupTipoContado")->setText(QStringLiteral("KV"));
    DialogService::instance().setScript({Answer::Cancel});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();
    ASSERT_EQ(dialogos().size(), 1);
    EXPECT_EQ(dialogos()[0].title, QStringLiteral("Visualizar errores"));
    // Both contracts are refused and, with 501 not stored, its due date has nothing to belong to
    // and is logged too.
    EXPECT_EQ(log(QStringLiteral("ErrorContratos.Log")).size(), 2);
    EXPECT_EQ(log(QStringLiteral("ErrorVtos.Log")).size(), 1);
    // Searched by name and not with contratos(), which would miss a contract stored under some
    // other type.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE NOMBRE LIKE 'Hotel Las Arenas / %'")),
              0);
    // The question was answered with Cancel, so neither log is opened.
    EXPECT_TRUE(abiertos_.isEmpty());
}

TEST_F(DialogoTraspasos, IntroEsIniciarTraspasoSalvoSobreCancelar) {
    ficherosBuenos();
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
    elegirTipo(QStringLiteral("KV"));
    // A single answer, for the closing notice of the complete import that Enter is about to start.
    DialogService::instance().setScript({Answer::OK});
    // Enter typed in the folder edit: the default button.
    QTest::keyClick(Control<QLineEdit>(dialogo_, "DirectoryEditEnlace"), Qt::Key_Return);
    ASSERT_EQ(dialogos().size(), 1);
    EXPECT_EQ(dialogos()[0].title, QStringLiteral("Terminado"));
    EXPECT_EQ(dialogo_->result(), int(QDialog::Accepted));
    EXPECT_EQ(contratos(), 2);

    // A new dialog: Enter on the keypad too, and Enter on "Cancelar" cancels.
    dialogo_ = std::make_unique<TFormTraspasos>();
    dialogo_->show();
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
    // The notices of the first dialog are dropped so that the counts below are for the second one
    // alone.
    DialogService::instance().clearRecord();
    DialogService::instance().setScript({Answer::OK});
    // No type is chosen in this dialog. The notice about the type is therefore the sign that Enter
    // pressed the start button, with no import behind it.
    QTest::keyClick(Control<QRadioButton>(dialogo_, "RadioButtonSobreescribir"), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(dialogos().size(), 1);
    EXPECT_EQ(dialogos()[0].title, QStringLiteral("Seleccione un tipo correcto"));
    QTest::keyClick(Control<QPushButton>(dialogo_, "BitBtnCancelar"), Qt::Key_Return);
    EXPECT_EQ(dialogo_->result(), int(QDialog::Rejected));
    // The count has not moved: cancelling gave no notice and did not try to start the transfer
    // again.
    EXPECT_EQ(dialogos().size(), 1);
}

TEST_F(DialogoTraspasos, CancelarCierraSinTraspasar) {
    // Everything needed for an import is in place, so the empty table at the end is owed to the
    // cancelling and not to something missing.
    ficherosBuenos();
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
    elegirTipo(QStringLiteral("KV"));
    Control<QPushButton>(dialogo_, "BitBtnCancelar")->click();
    EXPECT_EQ(dialogo_->result(), int(QDialog::Rejected));
    EXPECT_FALSE(dialogo_->isVisible());
    EXPECT_TRUE(dialogos().isEmpty());
    EXPECT_EQ(contratos(), 0);
}

}  // namespace

namespace {

// Closing the dialog while the import runs (Escape, the title bar) is refused.
class ImportadorQueCierra : public DialogoTraspasos {};

TEST_F(ImportadorQueCierra, NoSeCierraMientrasTraspasa) {
    ficherosBuenos();
    Control<QLineEdit>(dialogo_, "DirectoryEditEnlace")->setText(carpeta_.path());
    elegirTipo(QStringLiteral("KV"));
    bool rechazado = false;
    // Listens for the signal itself, because a dialog closed halfway and accepted at the end would
    // still finish with the result Accepted.
    QObject::connect(dialogo_.get(), &QDialog::rejected, [&] { rechazado = true; });
    // The import pumps events: a queued close arrives in the middle of it.
    QMetaObject::invokeMethod(
        dialogo_.get(), [this] { dialogo_->reject(); }, Qt::QueuedConnection);
    // The close was queued before the click since Click() does not return until the import ends;
    // it waits in the queue until the import lets events run.
    DialogService::instance().setScript({Answer::OK});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();
    EXPECT_FALSE(rechazado);
    // The refused close must not prevent the normal ending: the import is complete and the dialog
    // is accepted.
    EXPECT_EQ(dialogo_->result(), int(QDialog::Accepted));
    EXPECT_EQ(contratos(), 2);
}

}  // namespace

namespace {

// The connection to the database ended by the engine in the middle of a run:
// while the contracts are being stored, or once everything is stored and only
// the commit is left. Either way the run stops at once with one message that
// says what was stored, no record is logged as failed, and nothing is kept.
struct CasoConexionPerdida {
    // A case is a moment for the cut, given as a condition on what is stored so far, and the three
    // texts the dialog must show for it.
    const char *nombre;
    // Whether the connection goes now, from what the import has stored so far.
    bool (*cortarCon)(int contratos, int vencimientos);
    const char *texto;   // of the one dialog
    const char *motivo;  // in its details: why it stopped,
    const char *queda;   // and what was stored
};

// GoogleTest finds this function by itself and prints the case by its name instead of dumping the
// bytes of the structure.
void PrintTo(const CasoConexionPerdida &c, std::ostream *os) { *os << c.nombre; }

// Adds a way to look into the import while it runs and the id of the attachment to cut.
class ConexionPerdida : public DialogoTraspasos, public ::testing::WithParamInterface<CasoConexionPerdida> {
protected:
    // The case that cuts at the commit waits for this same number of due dates, so both have to
    // change together.
    static constexpr int kRegistros = 30;

    // The count of a query on the import's own transaction, which sees what the run stored.
    int contarEnElTraspaso(const QString &sql) {
        // On another transaction the count would stay at 0 until the commit. The statement is
        // closed before returning, so that it does not remain open on a transaction that belongs
        // to the import.
        fb::Statement s(&sesion_->BaseDatosKelvo, &traspasos_->IBTransaccionTraspasos);
        s.prepare(sql);
        s.open();
        s.fetch();
        const int n = s.value(0).toInt();
        s.close();
        return n;
    }
    int idConexionSesion() { return static_cast<int>(tarvo::test::IdConexion(sesion_->BaseDatosKelvo)); }
};

TEST_P(ConexionPerdida, ElTraspasoSeDetieneConUnMensajeYNoQuedaNada) {
    ficherosNumerados(600, kRegistros);

    // The import lets pending events run between its records: a timer of no
    // interval looks at what it stored each time and ends the session's
    // attachment from another one when the case says so.
    const int sesion = idConexionSesion();
    bool cortada = false;
    QTimer vigia;
    vigia.setInterval(0);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        // After the cut there is no connection left to query, and outside the import its
        // transaction is not active and the counts could not run.
        if (cortada || !traspasos_->IBTransaccionTraspasos.isActive()) return;
        const int c =
            contarEnElTraspaso(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900"));
        const int v = contarEnElTraspaso(QStringLiteral(
            "SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = 'Traspasado desde Kelvo'"));
        if (!GetParam().cortarCon(c, v)) return;
        // Sent from the test's own attachment, so the session finds out the next time it goes to
        // the server.
        ejecutar(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(sesion));
        cortada = true;
    });
    vigia.start();
    // Three answers for the one dialog expected: if the loss were reported more than once, the
    // extra dialogs would be recorded and counted.
    DialogService::instance().setScript({Answer::OK, Answer::OK, Answer::OK});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();
    vigia.stop();
    // If the condition never came true, the import would have ended normally and the checks below
    // would speak of something else.
    ASSERT_TRUE(cortada) << "la conexión no se ha cortado durante el traspaso";

    ASSERT_EQ(dialogos().size(), 1) << dialogos().last().text.toStdString();
    const ui::ShownDialog &d = dialogos()[0];
    EXPECT_EQ(d.text, QString::fromUtf8(GetParam().texto));
    EXPECT_TRUE(d.details.contains(QString::fromUtf8(GetParam().motivo))) << d.details.toStdString();
    EXPECT_TRUE(d.details.contains(QString::fromUtf8(GetParam().queda))) << d.details.toStdString();
    // The engine's own words stay in the log.
    EXPECT_FALSE(d.details.contains(QStringLiteral("shutdown"), Qt::CaseInsensitive)) << d.details.toStdString();
    EXPECT_FALSE(existe(QStringLiteral("ErrorContratos.Log")));
    EXPECT_FALSE(existe(QStringLiteral("ErrorVtos.Log")));
    EXPECT_TRUE(abiertos_.isEmpty());
    EXPECT_FALSE(traspasos_->IBTransaccionTraspasos.isActive());
    // Accepted means here that the run is over, not that it stored anything: what happened is told
    // by the dialog's text.
    EXPECT_EQ(dialogo_->result(), int(QDialog::Accepted));
    // Seen by another user: nothing of the run.
    EXPECT_EQ(contratos(), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = "
                                    "'Traspasado desde Kelvo'")),
              0);
}

// The fault table's import: each fault at its first contract written; the
// engine's words reach no dialog, and a lost server or a full disk is said
// once.
class FallosTraspaso : public tarvo::test::ConFallos<DialogoTraspasos> {};

TEST_P(FallosTraspaso, AlTraspasarLosContratos) {
    ficherosNumerados(700, 10);
    // The fault is prepared on the contracts' table before the click, and its handle is kept until
    // terminar has ended it, ahead of the final checks.
    auto fallo = provocar(QStringLiteral("CONTRATOSCABECERA"));
    DialogService::instance().setScript({Answer::Cancel, Answer::Cancel, Answer::Cancel});
    Control<TqvBoton>(dialogo_, "BitBtnAceptar")->Click();
    terminar(*fallo);
    comprobar(0);
}

TARVO_CASOS_FALLOS(FallosTraspaso);

// The first case uses >= because the timer looks between records and could find more than 5
// contracts already. The second waits for the 30th due date, the last write before the commit; a
// commit cut short leaves the program unable to know the outcome, and its message says so. The
// first motivo stops before the line number, which depends on the moment of the cut.
INSTANTIATE_TEST_SUITE_P(
    Casos, ConexionPerdida,
    ::testing::Values(
        CasoConexionPerdida{"con_los_contratos", [](int c, int) { return c >= 5; }, "El traspaso no se ha realizado.",
                            "Se ha perdido la conexión con la base de datos: el traspaso se ha detenido en la línea ",
                            "No se ha traspasado ningún contrato ni vencimiento"},
        CasoConexionPerdida{"al_confirmar", [](int, int v) { return v == 30; }, "Error al confirmar el traspaso",
                            "Se ha perdido la conexión con la base de datos al confirmar el traspaso",
                            "no se puede saber si los contratos traspasados han quedado guardados"}),
    [](const ::testing::TestParamInfo<CasoConexionPerdida> &i) { return std::string(i.param.nombre); });

}  // namespace
