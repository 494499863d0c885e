// TarvoModulo on a demo database made by `kelvo demo`, driven by a window script
// through the two template windows: a listing previewed, every template exported
// at once, the last contract form refused its deletion. The screenshots of the
// windows and the preview stay under build/artefactos/plantillas.
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

class GuionPlantillas : public tarvo::test::TarvoTest {
protected:
    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    int kelvo(const QStringList &args, const QStringList &guion, const QStringList &respuestas, QString *errores) {
        const tarvo::test::ResultadoPrograma r =
            tarvo::test::EjecutarConGuion(QStringLiteral(KELVO_BIN), args, home(), guion, respuestas, {}, 180000);
        if (errores) *errores = r.errores;
        return r.estado;
    }

    int contar(const QString &sql) { return tarvo::test::ValorEnBase(bd(), sql, -1).toInt(); }
};

TEST_F(GuionPlantillas, VerExportarYElUltimoFormulario) {
    QString errores;
    ASSERT_EQ(kelvo({"demo", bd()}, {}, {}, &errores), 0) << errores.toStdString();
    const int listados = contar("SELECT COUNT(*) FROM LISTADOS");
    ASSERT_EQ(listados, 17);
    ASSERT_EQ(contar("SELECT COUNT(*) FROM FORMULARIOS WHERE TIPOFORMULARIO = 6000"), 1);

    const QString art = QStringLiteral(TARVO_ARTEFACTOS) + "/plantillas";
    QDir().mkpath(art);
    const QString carpeta = home() + "/exportacion";
    QDir().mkpath(carpeta);
    const QStringList guion{
        "menu Utilidades/Mantenimiento Listados",
        "espera FormMantenimientoListados",
        "captura " + art + "/MantenimientoListados.png",
        "pulsa TabSheetConsultas",
        "fila RejillaListados 1",
        "valor LabelTipo",
        "pulsa BotonVer",
        "espera QRStandardPreview",
        "captura " + art + "/VistaPreviaListado.png",
        "pulsa QRStandardPreview/BotonCerrar",
        "pulsa BotonExportacionGlobal",
        "espera PanelExportacion",
        "pulsa BotonSeleccionarTodos",
        "captura " + art + "/ExportacionGlobal.png",
        "pulsa BotonAceptarExportacion",
        "menu Utilidades/Mantenimiento Formularios",
        "espera FormMantenimientoFormularios",
        "pulsa TabSheetTiposdeFormularios",
        "captura " + art + "/MantenimientoFormularios.png",
        "pulsa BotonBorrar",
        "salir",
    };
    const QStringList respuestas{"text:" + carpeta, "OK", "OK", "OK"};
    EXPECT_EQ(kelvo({"lanzar", bd()}, guion, respuestas, &errores), 0) << errores.toStdString();
    EXPECT_FALSE(errores.contains("TARVO_UI_SCRIPT")) << errores.toStdString();

    // Every template exported, with its index.
    EXPECT_EQ(QFileInfo(carpeta + "/Listados.QRX").size(), 17 * 464);
    EXPECT_TRUE(QFile::exists(carpeta + "/Listado de contratos.QR2"));
    EXPECT_TRUE(QFile::exists(carpeta + "/Etiquetas de envío 3 x 8.QR2"));
    // The last contract form is still there, and the user was told why.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FORMULARIOS WHERE TIPOFORMULARIO = 6000"), 1);
    QFile log(home() + "/dialogos.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString dialogos = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(dialogos.contains("El Proceso de Exportación se ha realizado correctamente")) << dialogos.toStdString();
    EXPECT_TRUE(dialogos.contains("porque es el último formulario de su tipo.")) << dialogos.toStdString();
    for (const char *f :
         {"MantenimientoListados", "VistaPreviaListado", "ExportacionGlobal", "MantenimientoFormularios"}) {
        const QImage img(art + "/" + QLatin1String(f) + ".png");
        EXPECT_FALSE(img.isNull()) << f;
        EXPECT_GT(img.width(), 400) << f;
    }
}

}  // namespace

namespace {

using tarvo::test::TextoPdf;

// A demo listing and the demo contract form, previewed from the template
// windows and saved from the preview as PDF; the designer opened on the listing
// and left unchanged. pdftotext reads the PDFs back.
TEST_F(GuionPlantillas, ListadoYContratoDeLaDemoEnPdf) {
    QString errores;
    ASSERT_EQ(kelvo({"demo", bd()}, {}, {}, &errores), 0) << errores.toStdString();
    const QString art = QStringLiteral(TARVO_ARTEFACTOS) + "/plantillas";
    QDir().mkpath(art);
    const QString listado = home() + "/Listado de contratos.pdf";
    const QString contrato = home() + "/Contrato.pdf";
    const QStringList guion{
        "menu Utilidades/Mantenimiento Listados",
        "espera FormMantenimientoListados",
        "fila RejillaTipos1 1",
        "fila RejillaListados 1",
        "valor RejillaListados",
        "pulsa BotonVer",
        "espera QRStandardPreview",
        "pulsa QRStandardPreview/BotonGuardar",
        "pulsa QRStandardPreview/BotonCerrar",
        "pulsa BotonEditar",
        "espera EditorInformes",
        "captura " + art + "/DisenadorListado.png",
        "tecla EditorInformes Escape",
        "menu Utilidades/Mantenimiento Formularios",
        "espera FormMantenimientoFormularios",
        "pulsa TabSheetTiposdeFormularios",
        "pulsa BotonVer",
        "espera QRStandardPreview",
        "captura " + art + "/VistaPreviaContrato.png",
        "pulsa QRStandardPreview/BotonGuardar",
        "pulsa QRStandardPreview/BotonCerrar",
        // The due dates to bill, through the billing window's "Listado".
        "lateral Facturar",
        "espera FormMantenimientoGenerarAlbaranes",
        "marca CheckBoxFechasVenciTodas 1",
        "pulsa SpeedButtonSeleccionConsulta",
        "pulsa SpeedButtonListadoConsulta",
        "espera FormImprimirListado",
        "captura " + art + "/ImprimirListado.png",
        "marca RadioPantalla 1",
        "pulsa BitBtnAceptar",
        "espera QRStandardPreview",
        "pulsa QRStandardPreview/BotonGuardar",
        "pulsa QRStandardPreview/BotonCerrar",
        "salir",
    };
    const QString facturar = home() + "/Vencimientos.pdf";
    const QStringList respuestas{"text:" + listado, "text:" + contrato, "text:" + facturar};
    EXPECT_EQ(kelvo({"lanzar", bd()}, guion, respuestas, &errores), 0) << errores.toStdString();
    EXPECT_FALSE(errores.contains("TARVO_UI_SCRIPT")) << errores.toStdString();

    const QString textoListado = TextoPdf(listado);
    for (const char *t :
         {"Mantenimientos Levante", "Contratos", "DEMO-001", "Mantenimiento de ascensores", "Clínica Dental Turia",
          "Tipo MANT - Mantenimiento de instalaciones", "Seguridad y protección", "Página 1 de 1",
          "Total registros: 24"})  // the demo's first company: 8 contracts plus 16 of its history
        EXPECT_TRUE(textoListado.contains(QString::fromUtf8(t))) << t << "\n" << textoListado.toStdString();

    const QString textoContrato = TextoPdf(contrato);
    // No contract is loaded outside the contract window: the form shows the company's heading.
    for (const char *t :
         {"MANTENIMIENTOS LEVANTE, S.L.", "CONTRATO DE SERVICIO", "Av. de Aragón, 30, 4º", "Página 1 de 1"})
        EXPECT_TRUE(textoContrato.contains(QString::fromUtf8(t))) << t << "\n" << textoContrato.toStdString();

    const QString textoFacturar = TextoPdf(facturar);
    for (const char *t : {"Lista de vencimientos a facturar", "DEMO-001", "Total registros: ", " €"})
        EXPECT_TRUE(textoFacturar.contains(QString::fromUtf8(t))) << t << "\n" << textoFacturar.toStdString();
    EXPECT_FALSE(textoFacturar.contains("Total registros: 0")) << textoFacturar.toStdString();

    for (const char *f : {"DisenadorListado", "VistaPreviaContrato", "ImprimirListado"}) {
        const QImage img(art + "/" + QLatin1String(f) + ".png");
        EXPECT_FALSE(img.isNull()) << f;
        EXPECT_GT(img.width(), 400) << f;
    }
    // The designer closed unchanged: the template is still the demo one.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM LISTADOS WHERE GENERADOR = 2"), 17);
}

}  // namespace
