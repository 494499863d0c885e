// The demo company's templates: each prints something real over the demo
// contracts, through the datasets its listing type offers, and reads back from
// its blob; pdftotext finds their texts.
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/DemoPlantillas.h"
#include "modulo/datos/ImprimirFormulario.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"
#include "plataforma/informes/informes.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"
#include "tests/modulo/datos/grupos_informe.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

class PlantillasDemo : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_GT(CrearContratosDemo(*comunes_), 0);
        crearInformes();
    }
    // Opens the type's main dataset as its window would.
    void abrirPrincipal(int tipo) {
        TDatosComunes &d = *comunes_;
        const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
        switch (tipo) {
        case 6020:
            d.qListaEnvios.close();
            d.qListaEnvios.paramByName("PARFECHADESDE").setValue(hoy.addYears(-5));
            d.qListaEnvios.paramByName("PARFECHAHASTA").setValue(hoy.addYears(5));
            d.qListaEnvios.open();
            break;
        case 6110:
            d.qConsultasDistribucion.close();
            d.qConsultasDistribucion.paramByName("PARFECHAHASTA").setValue(hoy);
            d.qConsultasDistribucion.open();
            break;
        case 6111:
            d.RxDireccionesRutaOrden.close();
            d.RxDireccionesRutaOrden.open();
            d.RxDireccionesRutaOrden.append();
            d.RxDireccionesRutaOrden.fieldByName("ORDEN").setValue(1);
            d.RxDireccionesRutaOrden.fieldByName("NOMBREDIRECCION").setValue("Bar Ñandú");
            d.RxDireccionesRutaOrden.fieldByName("ENVIARSN").setValue(1);
            d.RxDireccionesRutaOrden.post();
            break;
        case 6120:
            d.GenerarEtiquetasDistribucion(2, QDate::currentDate(), QDate::currentDate());
            break;
        default:
            break;
        }
    }
    // The type's demo listing prepared over its datasets as the print dialog binds them.
    std::shared_ptr<rpt::Document> imprimir(const TTipoListado &t, const rpt::Report &r) {
        rpt::Bindings b;
        for (const QString &n : informes_->GeneradorListados.AvailableDatasetNames)
            b.add(n, DataSetPorNombre(*comunes_, n));
        if (informes_->DataSetListado) b.setMain(t.DataSetPrincipal, informes_->DataSetListado);
        rpt::PrintContext c;
        c.company = QStringLiteral("Mantenimientos Levante");
        return rpt::prepare(r, b, c);
    }
};

TEST_F(PlantillasDemo, CadaTipoImprimeSobreSusDatos) {
    for (const TTipoListado &t : TiposListado()) {
        SCOPED_TRACE(t.Tipo);
        abrirPrincipal(t.Tipo);
        ASSERT_TRUE(PrepararDisenadorListado(*comunes_, *informes_, t.Tipo));
        const rpt::Report r = rpt::loadReport(rpt::saveReport(PlantillaDemoListado(t.Tipo)));
        std::shared_ptr<rpt::Document> doc;
        ASSERT_NO_THROW(doc = imprimir(t, r));
        ASSERT_GE(doc->pageCount(), 1);
        const QString texto = doc->pageLines(0).join('\n');
        const QString ultima = doc->pageLines(doc->pageCount() - 1).join('\n');
        if (t.Tipo != 0 && t.Tipo != 6120) {
            EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 de %1").arg(doc->pageCount()))) << texto.toStdString();
            // The column titles head the first page.
            const rpt::Band *titulos = r.band(rpt::BandKind::ColumnHeader);
            ASSERT_NE(titulos, nullptr);
            EXPECT_FALSE(titulos->elements.empty());
            for (const rpt::Element &e : titulos->elements)
                EXPECT_TRUE(texto.contains(e.text)) << e.text.toStdString() << "\n" << texto.toStdString();
            EXPECT_TRUE(ultima.contains("Total registros:")) << ultima.toStdString();
        }
        if (informes_->DataSetListado && informes_->DataSetListado->recordCount() > 0 && t.Tipo != 6120) {
            EXPECT_FALSE(ultima.contains("Total registros: 0")) << ultima.toStdString();
        }
    }
}

// A demo listing groups on a key its rows come sorted by: one group for each of
// its values. The due dates by customer (6050, 6060) are ordered by their query
// window, and are printed in the query tests.
TEST_F(PlantillasDemo, CadaGrupoSaleUnaVezPorValor) {
    int agrupados = 0;
    for (const TTipoListado &t : TiposListado()) {
        const rpt::Report r = PlantillaDemoListado(t.Tipo);
        if (r.groups.empty() || t.Tipo == 6050 || t.Tipo == 6060) continue;
        SCOPED_TRACE(t.Tipo);
        abrirPrincipal(t.Tipo);
        ASSERT_TRUE(PrepararDisenadorListado(*comunes_, *informes_, t.Tipo));
        ASSERT_NE(informes_->DataSetListado, nullptr);
        if (informes_->DataSetListado->recordCount() == 0) continue;  // nothing of that kind in the demo
        const int valores = ValoresDeClave(*informes_->DataSetListado, r.groups.front().key);
        EXPECT_EQ(PiesDeGrupo(*imprimir(t, r)), valores);
        ++agrupados;
    }
    EXPECT_GT(agrupados, 5);
}

TEST_F(PlantillasDemo, SeGuardanUnaVezPorTipoYElFormularioImprime) {
    const int hechas = CrearPlantillasDemo(*comunes_);
    EXPECT_EQ(hechas, int(TiposListado().size()) + 1);
    EXPECT_EQ(CrearPlantillasDemo(*comunes_), 0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM LISTADOS WHERE GRUPOEMPRESAS = 1 AND GENERADOR = 2"),
              int(TiposListado().size()));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FORMULARIOS WHERE EMPRESA = 1 AND TIPOFORMULARIO = 6000"), 1);

    // The contract form over the contract the module stands on, to a PDF a reader can read.
    TDatosComunes &d = *comunes_;
    d.ReabrirContratos();
    ASSERT_FALSE(d.tContratosCabecera.isEmpty());
    ASSERT_TRUE(PrepararDisenadorFormulario(d, *informes_, 6000));
    if (!d.tContratosFicha.active()) d.tContratosFicha.open();
    rpt::Bindings b;
    for (const QString &n : informes_->GeneradorFormularios.AvailableDatasetNames) b.add(n, DataSetPorNombre(d, n));
    b.setMain("tContratosFicha", &d.tContratosFicha);
    b.setMainRows(rpt::Bindings::MainRows::Current);
    const auto doc = rpt::prepare(PlantillaDemoFormulario(), b, {});
    ASSERT_EQ(doc->pageCount(), 1);
    const QString codigo = d.tContratosCabecera.fieldByName("CODIGO").asString();
    const QString pdf = QDir(home()).filePath("contrato.pdf");
    rpt::writePdf(*doc, pdf);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "sin pdftotext";
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString leido = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(leido.contains("CONTRATO DE SERVICIO")) << leido.toStdString();
    EXPECT_TRUE(leido.contains("Nº " + codigo)) << leido.toStdString();
    EXPECT_TRUE(leido.contains("€")) << leido.toStdString();
    EXPECT_TRUE(leido.contains("Página 1 de 1")) << leido.toStdString();
}

}  // namespace
