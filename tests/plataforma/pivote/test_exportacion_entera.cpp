// The exports that matter most, written whole or not at all: when the disk is full
// or the file may not grow, the earlier file stays as it was, nothing else is
// left beside it, and the failure is raised with the file and the reason.
#include "plataforma/informes/output.h"
#include "plataforma/pivote/export.h"
#include "tests/fixture/disco_prueba.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using tarvo::test::DiscoPequeno;
using tarvo::test::LimiteTamano;

const QByteArray kAnterior = QByteArray("Exportación anterior, que debe quedar entera.\n").repeated(4);

// A report of two pages full of text lines, far longer than the earlier file.
rpt::Document informe() {
    rpt::Document d;
    d.title = QStringLiteral("Clientes");
    d.fonts.push_back(rpt::Font{});
    for (int p = 0; p < 2; ++p) {
        rpt::DocPage pg;
        for (int i = 0; i < 50; ++i) {
            rpt::Item it;
            it.rect = QRectF(10, 10 + i * 5, 150, 5);
            it.origin = QPointF(10, 14 + i * 5);
            it.text = QStringLiteral("Cliente %1 de la página %2: 1.234,%3 €")
                          .arg(i)
                          .arg(p + 1)
                          .arg(i % 100, 2, 10, QLatin1Char('0'));
            it.font = 0;
            pg.items.push_back(it);
        }
        d.pages.push_back(pg);
    }
    return d;
}

pivot::Sheet hoja() {
    pivot::Sheet s;
    s.rows = 40;
    s.columns = 3;
    s.headerRows = 1;
    s.headerColumns = 1;
    s.widths = {12, 10, 10};
    s.cells.resize(size_t(s.rows * s.columns));
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            pivot::SheetCell &cell = s.at(r, c);
            if (r == 0 || c == 0) {
                cell.kind = r == 0 ? pivot::SheetCell::Kind::ColumnHeader : pivot::SheetCell::Kind::RowHeader;
                cell.text = QStringLiteral("Zona %1-%2").arg(r).arg(c);
            } else {
                cell.kind = pivot::SheetCell::Kind::Value;
                cell.value = r * 10.5 + c;
                cell.text = QString::number(cell.value);
                cell.format = QStringLiteral("#,##0.00");
            }
        }
    return s;
}

// Every export raises its own error type; the message is what counts.
QString mensajeAlExportar(const std::function<void()> &exportar) {
    try {
        exportar();
    } catch (const rpt::Error &e) {
        return QString::fromUtf8(e.what());
    } catch (const pivot::ExportError &e) {
        return e.message();
    }
    return {};
}

struct Exportacion {
    const char *nombre;
    const char *fichero;
    std::function<void(const QString &ruta)> exportar;
};

const Exportacion kExportaciones[] = {
    {"informe_pdf", "informe.pdf", [](const QString &r) { rpt::writePdf(informe(), r); }},
    {"informe_xlsx", "informe.xlsx",
     [](const QString &r) { rpt::exportDocument(informe(), r, rpt::ExportFormat::Spreadsheet); }},
    {"informe_texto", "informe.txt", [](const QString &r) { rpt::writeText(informe(), r); }},
    {"informe_preparado", "informe.qrp", [](const QString &r) { informe().save(r); }},
    {"pivote_xlsx", "pivote.xlsx",
     [](const QString &r) { pivot::writeSheet(hoja(), pivot::ExportFormat::Xlsx, r, QStringLiteral("Ventas")); }},
    {"pivote_html", "pivote.html", [](const QString &r) { pivot::writeSheet(hoja(), pivot::ExportFormat::Html, r); }},
};

// The disk is mounted over the folder and the earlier file made on it before it fills.
std::shared_ptr<void> discoLleno(const QString &carpeta, const QString &ruta, QString *sinSoporte) {
    auto disco = std::make_shared<DiscoPequeno>(carpeta);
    if (!disco->mounted()) {
        *sinSoporte = QStringLiteral("no se puede montar un disco pequeño (hace falta ser root)");
        return nullptr;
    }
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(kAnterior) != kAnterior.size()) return nullptr;
    f.close();
    disco->fill();
    return disco;
}

struct Fallo {
    const char *nombre;
    std::function<std::shared_ptr<void>(const QString &carpeta, const QString &ruta, QString *sinSoporte)> preparar;
    const char *motivo;  // part of the reason the failure gives
};

const Fallo kFallos[] = {
    {"disco_lleno", discoLleno, "no queda espacio"},
    {"limite_de_tamano",
     [](const QString &, const QString &ruta, QString *) -> std::shared_ptr<void> {
         QFile f(ruta);
         if (!f.open(QIODevice::WriteOnly) || f.write(kAnterior) != kAnterior.size()) return nullptr;
         f.close();
         // Room for the earlier file, not for the new one.
         return std::make_shared<LimiteTamano>(rlim_t(kAnterior.size() + 16));
     },
     "tamaño permitido"},
};

class ExportacionEntera : public ::testing::TestWithParam<std::tuple<Exportacion, Fallo>> {};

TEST_P(ExportacionEntera, ElFicheroAnteriorQuedaEnteroYSeDiceElMotivo) {
    const auto &[exportacion, fallo] = GetParam();
    QTemporaryDir dir;
    const QString carpeta = dir.filePath(QStringLiteral("salida"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString ruta = carpeta + QLatin1Char('/') + QLatin1String(exportacion.fichero);
    QString sinSoporte;
    std::shared_ptr<void> condicion = fallo.preparar(carpeta, ruta, &sinSoporte);
    if (!condicion) GTEST_SKIP() << sinSoporte.toStdString();

    const QString mensaje = mensajeAlExportar([&] { exportacion.exportar(ruta); });
    EXPECT_TRUE(mensaje.contains(QLatin1String(exportacion.fichero))) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(QString::fromUtf8(fallo.motivo))) << mensaje.toStdString();

    // Read while the failure stands: a memory disk goes with its files.
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kAnterior);
    EXPECT_EQ(tarvo::test::ficherosEn(carpeta), QStringList{QLatin1String(exportacion.fichero)});
}

INSTANTIATE_TEST_SUITE_P(Casos, ExportacionEntera,
                         ::testing::Combine(::testing::ValuesIn(kExportaciones), ::testing::ValuesIn(kFallos)),
                         [](const auto &i) {
                             return std::string(std::get<0>(i.param).nombre) + "_" + std::get<1>(i.param).nombre;
                         });

// With room on the disk the same exports replace the earlier file.
TEST(ExportacionEntera, ConEspacioSustituyeAlFicheroAnterior) {
    QTemporaryDir dir;
    for (const Exportacion &e : kExportaciones) {
        const QString ruta = dir.filePath(QLatin1String(e.fichero));
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kAnterior);
        f.close();
        EXPECT_TRUE(mensajeAlExportar([&] { e.exportar(ruta); }).isEmpty()) << e.nombre;
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_GT(f.size(), kAnterior.size()) << e.nombre;
        f.close();
    }
    EXPECT_EQ(tarvo::test::ficherosEn(dir.path()).size(), int(std::size(kExportaciones)));
}

}  // namespace
