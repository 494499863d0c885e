// Settings of the qv windows in an installation folder that cannot be written:
// each one tells, under the "Aviso" notice, which setting it could not keep, the
// file and why, and goes on as it would have.
#include "busquedas_comun.h"

#include "plataforma/datos/memorydataset.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/ui/dbgrid.h"
#include "qvlib/qvGuardadoRejillas.h"
#include "qvlib/qvScanArticulos.h"
#include "qvlib/wwFiltrosRejilla.h"
#include "qvlib/wwRichEditForm.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

using namespace busquedas;

namespace {

// The statement is kept as a list of lines because both the window and the edit take it in that
// form. CODIGO and NOMBRE are the columns that the cases below sort by or search in.
const QStringList kArticulos{"SELECT A.CODIGO,",
                             "A.NOMBRE, A.FAMILIA_NOMBRE",
                             "FROM ARTICULOS A",
                             "LEFT JOIN FAMILIASARTICULOS FA ON FA.IDFAMILIASARTICULOS = A.FAMILIA",
                             "LEFT JOIN ACTIVIDADESARTICULOS AC ON AC.IDACTIVIDADESARTICULOS = FA.ACTIVIDAD",
                             "LEFT JOIN GRUPOSFAMILIAS GRF ON GRF.IDGRUPOSFAMILIAS = FA.GRUPOFAMILIA"};

class ConfiguracionTest : public BusquedasTest {
protected:
    // Opens the article window on the test database without a modal loop, so the caller can go on
    // driving it.
    void abrirArticulos(TqvScanArticulo &s) {
        // A local copy is handed over, so the shared constant stays as it is for the other cases.
        QStringList t = kArticulos;
        qvscan::Inicio i;
        i.FormatoCampos = {"CODIGO@15@Código", "NOMBRE@40@Nombre"};
        i.CaptionVentana = QStringLiteral("Artículos");
        i.DataBase = &db();
        s.Inicializar(i, t);
        s.show();
        // Lets the pending show and layout events run before the test acts on the window.
        QCoreApplication::processEvents();
    }
};

}  // namespace

// Each case runs its action with TARVO_HOME pointing to a folder that cannot exist, checks inside
// the action that the window still did its work, and then checks the notice that was recorded.
TEST_F(ConfiguracionTest, LaConfiguracionQueNoSePuedeEscribirSeAvisaYLaVentanaSigue) {
    // The file name is looked for in the path shown by the notice, and the setting text is put
    // into its first sentence, so both must match the program's wording exactly.
    struct Caso {
        const char *nombre;
        const char *fichero;
        const char *ajuste;
        // Keeps the setting; then checks that the window went on as without the failure.
        std::function<void()> guardar;
    };
    const Caso casos[] = {
        {"filtro de la rejilla", "IniFilters.ini", "los filtros de la rejilla",
         [] {
             // Only this case needs the Analitica profile; it sets Modulo again at its end so that
             // the following cases do not inherit it.
             qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Analitica);
             db::MemoryDataSet t;
             t.addFieldDef(QStringLiteral("CODIGO"), db::FieldType::String, 10);
             t.open();
             for (const char *c : {"A1", "B1"}) {
                 t.append();
                 t.fieldByName(QStringLiteral("CODIGO")).setAsString(QLatin1String(c));
                 t.post();
             }
             db::DataSource fuente(&t);
             ui::DBGrid rejilla;
             rejilla.setToolTip(QStringLiteral("RejillaPrueba"));
             rejilla.setDataSource(&fuente);
             TwwFormGridFilterTypes filtros(&rejilla);
             TwwFiltroCampo f;
             f.FieldName = QStringLiteral("CODIGO");
             f.MatchType = TwwFiltroCampo::Inicio;
             f.FilterValue = QStringLiteral("B");
             filtros.PonerFiltro(f);
             // Of the rows A1 and B1 only B1 begins with "B", so one row left shows that the
             // filter was applied although it could not be kept.
             EXPECT_EQ(t.recordCount(), 1);
             qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
         }},
        {"letra por defecto del editor", "EscritorioKLSQL.ini", "la letra por defecto del editor de textos",
         [] {
             TwwRichEditForm f;
             f.Preparar();
             f.FontNameCombo->setCurrentText(QStringLiteral("Courier New"));
             f.BotonGuardarDefecto->click();
             EXPECT_EQ(f.FontNameComboDefecto->currentText(), QStringLiteral("Courier New"));
         }},
        {"orden de la ventana de artículos", "KL_BUSQUEDAS_SCAN.ini", "el tamaño y el orden de la ventana de artículos",
         [this] {
             TqvScanArticulo s;
             abrirArticulos(s);
             // The changed order gives the window something to keep when it closes; the result
             // must still be the Rejected passed to done.
             s.OrdenarConsulta("NOMBRE", " DESC");
             s.done(QDialog::Rejected);
             EXPECT_EQ(s.result(), QDialog::Rejected);
         }},
        {"tamaño de la búsqueda de artículos del edit", "KL_BUSQUEDAS_SCAN.ini", "el tamaño de la ventana de artículos",
         [this] {
             edit_->SetSQL(kArticulos);
             edit_->SetFormatoCampos({"CODIGO@15@Código", "NOMBRE@40@Nombre"});
             edit_->SuperBusqueda_Articulos = true;
             // This function takes the place of the modal run: it shows the window, changes its
             // size, moves to the row HOSTING, presses Return in the grid and hands back the
             // dialog's result.
             InstalarEjecutorScan([](QDialog &d) {
                 // The cast to a reference throws if the edit opens another kind of dialog, so a
                 // wrong window cannot pass unnoticed.
                 auto &s = dynamic_cast<TqvScanArticulo &>(d);
                 s.show();
                 QCoreApplication::processEvents();
                 s.resize(1000, 650);
                 s.qvQueryScan.locate("CODIGO", "HOSTING");
                 QTest::keyClick(s.qvDBGridScan, Qt::Key_Return);
                 const int r = s.result();
                 s.hide();
                 return r;
             });
             edit_->AbrirScan(0);
             // The chosen code reaches the edit only if the window was accepted despite the failed
             // write.
             EXPECT_EQ(edit_->text(), "HOSTING");
         }},
    };
    // The former value is kept so that each pass can put it back before its checks.
    const QByteArray casa = qgetenv("TARVO_HOME");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The installation folder lies under a plain file: no write there succeeds, not even as root.
        QTemporaryDir tmp;
        QFile fichero(tmp.filePath(QStringLiteral("fichero")));
        ASSERT_TRUE(fichero.open(QIODevice::WriteOnly));
        fichero.close();
        // The path goes through "fichero", which is a plain file, so "instalacion" cannot be
        // created below it.
        qputenv("TARVO_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("fichero/instalacion"))));
        // Dialogs from the previous case are dropped, otherwise the counts below would include
        // them.
        ui::DialogService::instance().clearRecord();
        c.guardar();
        // Waiting has to come before TARVO_HOME is put back and the record is read: a layout write
        // still pending could otherwise go to the real folder, or its notice could come too late
        // to be counted.
        TGuardadoRejillas::Instancia().Esperar();
        qputenv("TARVO_HOME", casa);
        // The windows with a list keep its layout in "Rejillas.ini" too, told the same way.
        QList<ui::ShownDialog> vistos = ui::DialogService::instance().record();
        const bool conRejilla = QString::fromUtf8(c.fichero) == QLatin1String("KL_BUSQUEDAS_SCAN.ini");
        const QString rejilla = QStringLiteral("No se ha podido guardar la disposición de las columnas de la lista.");
        if (conRejilla) {
            // The list layout notice is taken out and must have been there exactly once. For the
            // two article window cases two recorded dialogs thus become one, and the checks below
            // are the same for every case.
            const qsizetype antes = vistos.size();
            vistos.removeIf([&](const ui::ShownDialog &d) {
                return d.title == QLatin1String("Aviso") && d.text.startsWith(rejilla) &&
                       d.text.contains(QStringLiteral("fichero/instalacion/Rejillas.ini"));
            });
            EXPECT_EQ(antes - vistos.size(), 1);
        }
        EXPECT_EQ(vistos.size(), 1);
        // The count check above does not stop the test, so an empty list is skipped here before
        // its first element is read, and the remaining cases still run.
        if (vistos.isEmpty()) continue;
        EXPECT_EQ(vistos[0].kind, ui::DialogKind::Notice);
        EXPECT_EQ(vistos[0].title, QStringLiteral("Aviso"));
        const QString &t = vistos[0].text;
        EXPECT_TRUE(t.startsWith(QStringLiteral("No se ha podido guardar %1.").arg(QString::fromUtf8(c.ajuste))))
            << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("fichero/instalacion/") + QLatin1String(c.fichero))) << t.toStdString();
        // The reason must name the real obstacle, a file standing where the path needs a folder,
        // and not just say that the write failed.
        EXPECT_TRUE(t.contains(QStringLiteral("una parte de la ruta no es una carpeta"))) << t.toStdString();
    }
}
