// TarvoModulo on a demo database made by `kelvo demo`, driven by a window
// script through the distribution windows: route R01 chosen, its last address
// moved to the first place and saved, the window opened again on the new order,
// the route sheet and the labels of route R02 (one address on holiday) and of
// the address query saved from the preview as PDF and read back with pdftotext.
// Each window and dialog leaves its screenshot under build/artefactos/distribucion.
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class GuionDistribucion : public tarvo::test::TarvoTest {
protected:
    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    int kelvo(const QStringList &args, const QStringList &guion, const QStringList &respuestas, QString *salida,
              QString *errores) {
        const tarvo::test::ResultadoPrograma r =
            tarvo::test::EjecutarConGuion(QStringLiteral(KELVO_BIN), args, home(), guion, respuestas, {}, 240000);
        if (salida) *salida = r.salida;
        if (errores) *errores = r.errores;
        return r.estado;
    }

    // ORDEN of the first shipping address of the contract's latest period.
    int orden(const char *contrato) {
        return valorBd(
                   QStringLiteral("SELECT FIRST 1 E.ORDEN FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON "
                                  "F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON "
                                  "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = '%1' AND E.IDRUTA "
                                  "IS NOT NULL ORDER BY F.ANIO DESC")
                       .arg(QLatin1String(contrato)))
            .toInt();
    }
    QVariant valorBd(const QString &sql) { return tarvo::test::ValorEnBase(bd(), sql, -1); }
};

using tarvo::test::TextoPdf;

// The route window's selection of form FURG and route R on a day that the
// latest period of every contract of R01 holds (those of the history start on
// 1 April at the latest, the demo's own ones today).
QStringList ElegirRuta(const QString &Ruta) {
    const QDate hoy = QDate::currentDate();
    const QDate dia = std::max(hoy, QDate(hoy.year(), 4, 1));
    return {"espera FormSeleccionDireccionRutaOrden",
            "escribe DateTimePickerDiaImpresion " + dia.toString("dd/MM/yyyy"),
            "escribe qvDBEditLookupTipoDistribucion FURG",
            "pulsa btnRenovar",
            "escribe qvDBEditLookupRuta " + Ruta,
            "valor qvDBEditTotalIncIPC"};
}

// From the print dialog to a PDF saved from the preview.
const QStringList kAPdf{"espera FormImprimirListado",
                        "marca RadioPantalla 1",
                        "pulsa BitBtnAceptar",
                        "espera QRStandardPreview",
                        "pulsa QRStandardPreview/BotonGuardar",
                        "pulsa QRStandardPreview/BotonCerrar"};

TEST_F(GuionDistribucion, OrdenarRutaGuardarEImprimir) {
    QString salida, errores;
    ASSERT_EQ(kelvo({"demo", bd()}, {}, {}, nullptr, &errores), 0) << errores.toStdString();
    ASSERT_EQ(orden("H1-003"), 1);
    ASSERT_EQ(orden("DEMO-001"), 4);

    const QString art = QStringLiteral(TARVO_ARTEFACTOS) + "/distribucion";
    QDir().mkpath(art);
    const QString hoja = home() + "/Hoja de ruta.pdf";
    const QString etiquetas = home() + "/Etiquetas R02.pdf";
    const QString consulta = home() + "/Etiquetas consulta.pdf";
    QStringList guion{"lateral Distribución", "espera FormConsultasDistribucionOrden",
                      "espera FormSeleccionDireccionRutaOrden", "captura " + art + "/SeleccionDireccionRutaOrden.png"};
    guion << ElegirRuta("R01");
    guion << QStringList{"captura " + art + "/ConsultasDistribucionOrden.png",
                         // The small dialogs, each seen and left without a change.
                         "pulsa BitBtn1", "espera FormSeleccionarDireccionEnvio",
                         "captura " + art + "/SeleccionarDireccionEnvio.png", "pulsa BitBtnCancelar",
                         "fila qvDBGridConsulta 1", "pulsa Button2", "espera FormFichaDireccionEnvio",
                         "captura " + art + "/FichaDireccionEnvio.png", "pulsa BitBtnCancelar", "pulsa Button1",
                         "espera FormFichaCliente", "captura " + art + "/FichaCliente.png", "pulsa BitBtnCancelar",
                         // The last address of the route to the first place, and saved.
                         "fila qvDBGridConsulta 4", "pulsa Button3", "espera FormVentanaMoverLineaaPosicion",
                         "escribe EditNumeroLinea 1", "captura " + art + "/VentanaMoverLineaaPosicion.png",
                         "pulsa BitBtnAceptar", "pulsa Button5", "pulsa SpeedButtonCerrar",
                         // Opened again: the new order, its route sheet, then the labels of R02.
                         "lateral Distribución", "espera FormConsultasDistribucionOrden"};
    guion << ElegirRuta("R01");
    guion << QStringList{"valor qvDBGridConsulta 1 ORDEN", "valor qvDBGridConsulta 1 NOMBRECLIENTE",
                         "pulsa SpeedButtonListadoConsulta"};
    guion << kAPdf;
    guion << QStringList{"escribe qvDBEditLookupRuta R02", "pulsa SpeedButton7"};
    guion << kAPdf;
    guion << QStringList{"pulsa SpeedButtonCerrar",
                         // The address query and its labels for tomorrow.
                         "menu Consultas/Direcciones Envio", "espera FormConsultasDistribucion",
                         "pulsa SpeedButtonSeleccionConsulta", "captura " + art + "/ConsultasDistribucion.png",
                         "pulsa SpeedButtonListadoConsulta"};
    guion << kAPdf;
    guion << "salir";
    const QStringList respuestas{"OK", "OK", "text:" + hoja, "text:" + etiquetas, "text:" + consulta};
    EXPECT_EQ(kelvo({"lanzar", bd()}, guion, respuestas, &salida, &errores), 0) << errores.toStdString();
    EXPECT_FALSE(errores.contains("TARVO_UI_SCRIPT")) << errores.toStdString();

    // Four addresses on R01, the moved one first, positions still unique.
    EXPECT_EQ(salida.count(QStringLiteral("qvDBEditTotalIncIPC\t4")), 2) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("qvDBGridConsulta\t1\n"))) << salida.toStdString();
    const QString cliente = valorBd(
                                "SELECT CL.NOMBRE FROM CONTRATOSCABECERA C JOIN CLIENTES CL ON CL.IDCLIENTES = "
                                "C.IDCLIENTE WHERE C.CODIGO = 'DEMO-001'")
                                .toString();
    EXPECT_TRUE(salida.contains(QStringLiteral("qvDBGridConsulta\t") + cliente)) << salida.toStdString();
    EXPECT_EQ(orden("DEMO-001"), 1);
    EXPECT_EQ(orden("H1-003"), 2);
    EXPECT_EQ(orden("H1-001"), 3);
    EXPECT_EQ(orden("H1-002"), 4);
    QFile log(home() + "/dialogos.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString dialogos = QString::fromUtf8(log.readAll());
    EXPECT_EQ(dialogos.count(QStringLiteral("¿Desea Guardar las modificaciones?")), 1) << dialogos.toStdString();
    EXPECT_TRUE(dialogos.contains(QStringLiteral("Datos Actualizados"))) << dialogos.toStdString();

    const QString textoHoja = TextoPdf(hoja);
    const int a = textoHoja.indexOf("DEMO-001"), b = textoHoja.indexOf("H1-003"), c = textoHoja.indexOf("H1-002");
    EXPECT_TRUE(a >= 0 && a < b && b < c) << textoHoja.toStdString();
    EXPECT_TRUE(textoHoja.contains("Hoja de ruta de distribución")) << textoHoja.toStdString();

    // The agency on holiday: its label goes to the holiday address, not to its own.
    const QString textoEtiquetas = TextoPdf(etiquetas);
    for (const char *t : {"C/ Mar, 5, 2º", "DÉNIA", "Contrato H1-014", "Contrato H1-004"})
        EXPECT_TRUE(textoEtiquetas.contains(QString::fromUtf8(t))) << t << "\n" << textoEtiquetas.toStdString();
    EXPECT_FALSE(textoEtiquetas.contains("Av. al Vedat, 64")) << textoEtiquetas.toStdString();
    EXPECT_FALSE(textoEtiquetas.contains("Contrato H1-003")) << textoEtiquetas.toStdString();
    const QString textoConsulta = TextoPdf(consulta);
    for (const char *t : {"C/ Mar, 5, 2º", "Contrato H1-014", "Contrato DEMO-001"})
        EXPECT_TRUE(textoConsulta.contains(QString::fromUtf8(t))) << t << "\n" << textoConsulta.toStdString();

    for (const char *f :
         {"SeleccionDireccionRutaOrden", "ConsultasDistribucionOrden", "SeleccionarDireccionEnvio",
          "FichaDireccionEnvio", "FichaCliente", "VentanaMoverLineaaPosicion", "ConsultasDistribucion"}) {
        const QImage img(art + "/" + QLatin1String(f) + ".png");
        EXPECT_FALSE(img.isNull()) << f;
        EXPECT_GT(img.width(), 200) << f;
    }
}

}  // namespace
