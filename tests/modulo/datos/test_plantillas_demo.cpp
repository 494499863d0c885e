// The demo company's templates: each prints something real over the demo
// contracts, through the datasets its listing type offers, and reads back from
// its blob; pdftotext finds their texts.
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/DemoPlantillas.h"
#include "modulo/datos/ImprimirFormulario.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"
#include "plataforma/informes/informes.h"
#include "plataforma/datos/memorydataset.h"
#include "plataforma/informes/textmetrics.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"
#include "tests/modulo/datos/grupos_informe.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QMap>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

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
                Interior::qConsultasDistribucion(d).close();
                Interior::qConsultasDistribucion(d).paramByName("PARFECHAHASTA").setValue(hoy);
                Interior::qConsultasDistribucion(d).open();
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

// The narrowest space left between two texts of one line of a printed page, in mm,
// with the texts where they are drawn (a text cut at its column's end included);
// the pair that has it goes to *Donde.
double HuecoMenor(const rpt::Document &Doc, int Pagina, QString *Donde) {
    std::vector<std::unique_ptr<rpt::TextMetrics>> medidas;
    for (const rpt::Font &f : Doc.fonts) medidas.push_back(std::make_unique<rpt::TextMetrics>(f));
    struct Tramo {
        double y, desde, hasta;
        QString texto;
    };
    std::vector<Tramo> tramos;
    for (const rpt::Item &it : Doc.pages[static_cast<size_t>(Pagina)].items) {
        if (it.kind != rpt::ItemKind::Text || it.text.trimmed().isEmpty() || it.font < 0) continue;
        const double ancho = medidas[static_cast<size_t>(it.font)]->width(it.text);
        tramos.push_back({it.origin.y(), it.origin.x(), it.origin.x() + ancho, it.text});
    }
    std::sort(tramos.begin(), tramos.end(),
              [](const Tramo &a, const Tramo &b) { return a.y != b.y ? a.y < b.y : a.desde < b.desde; });
    double menor = 1e9;
    for (size_t i = 1; i < tramos.size(); ++i) {
        if (std::abs(tramos[i].y - tramos[i - 1].y) > 0.01) continue;
        const double hueco = tramos[i].desde - tramos[i - 1].hasta;
        if (hueco < menor) {
            menor = hueco;
            *Donde = tramos[i - 1].texto + QStringLiteral(" | ") + tramos[i].texto;
        }
    }
    return menor;
}

// Neighbouring columns never read as one text, a cut one included ("…municipal 00004").
TEST_F(PlantillasDemo, LasColumnasVecinasNoSeJuntan) {
    for (const TTipoListado &t : TiposListado()) {
        if (t.Tipo == 0 || t.Tipo == 6120) continue;  // the free sheet and the labels have no columns
        SCOPED_TRACE(t.Tipo);
        abrirPrincipal(t.Tipo);
        ASSERT_TRUE(PrepararDisenadorListado(*comunes_, *informes_, t.Tipo));
        const auto doc = imprimir(t, PlantillaDemoListado(t.Tipo));
        for (int p = 0; p < doc->pageCount(); ++p) {
            QString donde;
            EXPECT_GE(HuecoMenor(*doc, p, &donde), 1.5) << "página " << p + 1 << ": " << donde.toStdString();
        }
    }
}

// The route sheet gives each addressee whole, on more lines when it is long.
TEST_F(PlantillasDemo, LaHojaDeRutaNoCortaElDestinatario) {
    const QString largo = QStringLiteral("Comunidad de Propietarios del Edificio Residencial Las Palmeras, Bloque B");
    TDatosComunes &d = *comunes_;
    d.RxDireccionesRutaOrden.close();
    d.RxDireccionesRutaOrden.open();
    for (int i = 1; i <= 2; ++i) {
        d.RxDireccionesRutaOrden.append();
        d.RxDireccionesRutaOrden.fieldByName("ORDEN").setValue(i);
        d.RxDireccionesRutaOrden.fieldByName("NOMBREDIRECCION").setValue(i == 1 ? largo : QStringLiteral("Bar Ñandú"));
        d.RxDireccionesRutaOrden.fieldByName("ENVIARSN").setValue(1);
        d.RxDireccionesRutaOrden.post();
    }
    ASSERT_TRUE(PrepararDisenadorListado(d, *informes_, 6111));
    const TTipoListado *tipo = nullptr;
    for (const TTipoListado &t : TiposListado())
        if (t.Tipo == 6111) tipo = &t;
    ASSERT_NE(tipo, nullptr);
    const auto doc = imprimir(*tipo, PlantillaDemoListado(6111));
    QString textos = doc->pageTexts(0).join(' ');
    textos.replace(QStringLiteral("  "), QStringLiteral(" "));
    EXPECT_TRUE(textos.contains(largo)) << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Bar Ñandú"))) << textos.toStdString();
}

// A text of words as real names have, as long as n characters, told apart by its start.
QString TextoLargo(const QString &Inicio, int n) {
    static const QStringList palabras = {"GESTORÍA",   "MARTÍNEZ",  "Y",           "ASOCIADOS,",    "S.L.",
                                         "INDUSTRIAS", "METÁLICAS", "NERVIÓN",     "SUPERMERCADOS", "GIRALDA,",
                                         "COMUNIDAD",  "DE",        "PROPIETARIOS"};
    QString t = Inicio;
    for (int i = 0; t.size() < n; ++i) t += QLatin1Char(' ') + palabras[i % palabras.size()];
    t = t.left(n);
    while (t.endsWith(QLatin1Char(' '))) t[t.size() - 1] = QLatin1Char('W');
    return t;
}

// A memory table of the fields of Origen, with Filas rows whose texts are as
// long as their columns hold (Nombres gives the first ones of a text column
// instead), and numbers and dates as wide as they come.
void LlenarAlMaximo(db::DataSet &Origen, db::MemoryDataSet &Tabla, int Filas,
                    const QMap<QString, QStringList> &Nombres = {}) {
    // Every field the templates may name, the calculated ones as plain data.
    for (db::Field *f : Origen.fields()) Tabla.addFieldDef(f->fieldName(), f->dataType(), f->size(), false, f->scale());
    Tabla.open();
    for (int fila = 0; fila < Filas; ++fila) {
        Tabla.append();
        for (db::Field *f : Tabla.fields()) {
            switch (f->dataType()) {
                case db::FieldType::String: {
                    const QStringList &nombres = Nombres.value(f->fieldName());
                    const int largo = f->size() > 0 ? f->size() : 40;
                    f->setValue(fila < nombres.size()
                                    ? nombres[fila]
                                    : TextoLargo(QStringLiteral("%1%2").arg(QChar('A' + fila % 26)).arg(fila), largo));
                    break;
                }
                case db::FieldType::SmallInt:
                    f->setValue(fila % 2);
                    break;
                case db::FieldType::Integer:
                case db::FieldType::LargeInt:
                    f->setValue(fila % 2 ? 1 : 2147483);
                    break;
                case db::FieldType::Float:
                case db::FieldType::Currency:
                case db::FieldType::BCD:
                    f->setValue(98765432.19 + fila);
                    break;
                case db::FieldType::Date:
                case db::FieldType::DateTime:
                    f->setValue(QDateTime(QDate(2026, 12, 28), QTime(0, 0)));
                    break;
                default:
                    break;
            }
        }
        Tabla.post();
    }
}

// The texts of a document, without their blanks, in the order they are placed.
QString TextosSinBlancos(const rpt::Document &Doc) {
    QString todo;
    for (int p = 0; p < Doc.pageCount(); ++p) todo += Doc.pageTexts(p).join(QString());
    return todo.remove(QLatin1Char(' '));
}

// Every demo listing and the labels print whole the longest value each text
// column of their data can hold: the text goes on in more lines, or the label
// writes it smaller; nothing is cut ("…").
TEST_F(PlantillasDemo, CadaTextoCabeEnteroAunqueLleneSuColumna) {
    for (const TTipoListado &t : TiposListado()) {
        if (t.Tipo == 0) continue;
        SCOPED_TRACE(t.Tipo);
        abrirPrincipal(t.Tipo);
        ASSERT_TRUE(PrepararDisenadorListado(*comunes_, *informes_, t.Tipo));
        ASSERT_NE(informes_->DataSetListado, nullptr);
        db::MemoryDataSet tabla;
        LlenarAlMaximo(*informes_->DataSetListado, tabla, 4);
        const rpt::Report r = PlantillaDemoListado(t.Tipo);
        rpt::Bindings b;
        for (const QString &n : informes_->GeneradorListados.AvailableDatasetNames)
            b.add(n, n == t.DataSetPrincipal ? &tabla : DataSetPorNombre(*comunes_, n));
        b.setMain(t.DataSetPrincipal, &tabla);
        const auto doc = rpt::prepare(r, b, {});
        for (int p = 0; p < doc->pageCount(); ++p)
            for (const QString &texto : doc->pageTexts(p))
                EXPECT_FALSE(texto.endsWith(QString::fromUtf8("…")))
                    << "página " << p + 1 << ": " << texto.toStdString();
        // Each text field of the rows whole, on as many lines as it takes.
        const QString todo = TextosSinBlancos(*doc);
        const rpt::Band *detalle = r.band(rpt::BandKind::Detail);
        ASSERT_NE(detalle, nullptr);
        int vistos = 0;
        for (const rpt::Element &e : detalle->elements) {
            if (e.kind != rpt::ElementKind::Field) continue;
            db::Field *f = tabla.findField(e.field);
            ASSERT_NE(f, nullptr) << e.field.toStdString();
            if (f->dataType() != db::FieldType::String) continue;
            for (tabla.first(); !tabla.eof(); tabla.next()) {
                const QString valor = f->asString().remove(QLatin1Char(' '));
                EXPECT_TRUE(todo.contains(valor)) << e.field.toStdString() << ": " << f->asString().toStdString();
                ++vistos;
            }
        }
        EXPECT_GT(vistos, 0);
    }
}

// The 3 x 8 labels, read back from their PDF label by label: each addressee
// whole, the usual long names and one as long as its column holds.
TEST_F(PlantillasDemo, LasEtiquetasDicenEnteroElDestinatario) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "sin pdftotext";
    abrirPrincipal(6120);
    ASSERT_TRUE(PrepararDisenadorListado(*comunes_, *informes_, 6120));
    const QStringList nombres = {
        QStringLiteral("GESTORÍA MARTÍNEZ Y ASOCIADOS, S.L."), QStringLiteral("INDUSTRIAS METÁLICAS NERVIÓN, S.A."),
        QStringLiteral("SUPERMERCADOS GIRALDA, S.L."), QStringLiteral("COMUNIDAD DE PROPIETARIOS AV. DEL PUERTO 45"),
        TextoLargo(QStringLiteral("LARGO"), 128)};
    QStringList destinatarios;
    for (int i = 0; i < 24; ++i) destinatarios << nombres[i % nombres.size()];
    db::MemoryDataSet tabla;
    LlenarAlMaximo(comunes_->RxEtiquetas, tabla, 24, {{QStringLiteral("NOMBREDIRECCION"), destinatarios}});
    rpt::Bindings b;
    b.add(QStringLiteral("qEmpresas"), DataSetPorNombre(*comunes_, QStringLiteral("qEmpresas")));
    b.setMain(QStringLiteral("RxEtiquetas"), &tabla);
    const auto doc = rpt::prepare(PlantillaDemoListado(6120), b, {});
    ASSERT_EQ(doc->pageCount(), 1);
    const QString pdf = QDir(home()).filePath("etiquetas.pdf");
    rpt::writePdf(*doc, pdf);
    // Label i: column i % 3 of 70 mm, row i / 3 of 37 mm under the half millimetre of margin; in points.
    auto puntos = [](double mm) { return QString::number(qRound(mm * 72 / 25.4)); };
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        QProcess p;
        p.start("pdftotext", {"-r", "72", "-x", puntos(70 * (i % 3)), "-y", puntos(0.5 + 37 * (i / 3)), "-W",
                              puntos(70), "-H", puntos(37), pdf, "-"});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString leido = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        EXPECT_TRUE(leido.contains(destinatarios[i])) << destinatarios[i].toStdString() << "\n" << leido.toStdString();
        EXPECT_FALSE(leido.contains(QString::fromUtf8("…"))) << leido.toStdString();
    }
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
