// The contract window driven end to end through the window script, on a demo
// database made by `kelvo demo` and opened by `kelvo lanzar RUTA ID` on one
// contract: its tabs, one due date billed with its note, the contract data
// dialog, and a statistics category added through the quick add; and its print
// menu: the three listings and the contract form through the print dialogs,
// saved from the preview as PDF and read back with pdftotext; and "Salir" with
// an amount typed in the due-date grid, which asks before it stores or drops it.
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class GuionContratosTest : public tarvo::test::TarvoTest {
protected:
    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    using Resultado = tarvo::test::ResultadoPrograma;

    Resultado kelvo(const QStringList &args, const QStringList &guion = {}, const QStringList &respuestas = {}) {
        return tarvo::test::EjecutarConGuion(QStringLiteral(KELVO_BIN), args, home(), guion, respuestas);
    }

    // The first column of the first row of a query on the demo database.
    QVariant valor(const QString &sql) { return tarvo::test::ValorEnBase(bd(), sql); }
};

}  // namespace

TEST_F(GuionContratosTest, LaVentanaDeContratosFacturaUnVencimientoYLasCategoriasAnadenPorElAltaRapida) {
    const Resultado demo = kelvo({QStringLiteral("demo"), bd()});
    ASSERT_EQ(demo.estado, 0) << demo.errores.toStdString();
    const int id =
        valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'")).toInt();
    ASSERT_GT(id, 0);
    // The first unbilled due date of the contract's latest period: the first row of the tab.
    const QString pendientes =
        QStringLiteral(
            "FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA "
            "WHERE F.IDCONTRATOSCABECERA = %1 AND V.FACTURADO = 0")
            .arg(id);
    const int antes = valor(QStringLiteral("SELECT COUNT(*) ") + pendientes).toInt();
    ASSERT_GT(antes, 0);
    const int albaranes = valor(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA")).toInt();

    const QStringList guion = {
        QStringLiteral("espera FormMantenimientoContratos"), QStringLiteral("valor qvDBEditCodigo"),
        QStringLiteral("pulsa TabSheetForma"), QStringLiteral("pulsa TabSheetDirecciones"),
        QStringLiteral("pulsa TabSheetVencimientos"), QStringLiteral("pulsa wwDBNavegador/Edit"),
        QStringLiteral("fila qvDBGridVencimientosFicha 1"),
        // The bill dialog: generate the note, dated on the due date.
        QStringLiteral("pulsa BotonFacturarVenci"), QStringLiteral("espera FormFacturarVencimiento"),
        QStringLiteral("marca rbMarcaryAlbaranar 1"), QStringLiteral("pulsa BotonAceptar"),
        QStringLiteral("valor BotonFacturarVenci"), QStringLiteral("pulsa wwDBNavegador/Post"),
        // The contract data dialog, closed again.
        QStringLiteral("pulsa BotonVerDatos"), QStringLiteral("espera FormMostrarDatos"),
        QStringLiteral("pulsa FormMostrarDatos/BotonCerrar"),
        // A statistics category through the quick add.
        QStringLiteral("menu Contratos/Categorías Estadisticas"), QStringLiteral("espera FormCategoriasEstadisticas"),
        QStringLiteral("pulsa BotonAnadir"), QStringLiteral("espera FormAltaRapidaCatEstadisticas"),
        QStringLiteral("escribe EditCodigo LP-GUION"), QStringLiteral("escribe EditNombre Línea por guion"),
        QStringLiteral("pulsa BotonInsertar"), QStringLiteral("salir")};
    const Resultado r = kelvo({QStringLiteral("lanzar"), bd(), QString::number(id)}, guion);
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();
    EXPECT_EQ(r.salida, QStringLiteral("qvDBEditCodigo\tDEMO-002\nBotonFacturarVenci\tDesfacturar Vencimiento\n"));

    // One due date less to bill, and its own note dated on it.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) ") + pendientes).toInt(), antes - 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA")).toInt(), albaranes + 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN ALBARANESVENTA A "
                                   "ON A.IDALBARANESVENTA = V.IDALBARAN JOIN CONTRATOSFICHA F "
                                   "ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = %1 "
                                   "AND V.FACTURADO = 1 AND CAST(A.FECHAALBARAN AS DATE) = "
                                   "CAST(V.FECHAVENCIMIENTO AS DATE)")
                        .arg(id))
                  .toInt(),
              1);
    EXPECT_EQ(valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSLINEAPRODUCTO WHERE CODIGO = 'LP-GUION'"))
                  .toString()
                  .trimmed(),
              QStringLiteral("Línea por guion"));
}

namespace {

using tarvo::test::TextoPdf;

// The print steps of one item of the print menu: the dialog's screen output,
// the preview saved (the dialog script names the file) and closed.
QStringList Imprimir(const QString &Item, const QString &Dialogo) {
    return {QStringLiteral("pulsa BotonImprimir"),
            QStringLiteral("menu ") + Item,
            QStringLiteral("espera ") + Dialogo,
            QStringLiteral("marca RadioPantalla 1"),
            QStringLiteral("pulsa BitBtnAceptar"),
            QStringLiteral("espera QRStandardPreview"),
            QStringLiteral("pulsa QRStandardPreview/BotonGuardar"),
            QStringLiteral("pulsa QRStandardPreview/BotonCerrar")};
}

}  // namespace

TEST_F(GuionContratosTest, ElMenuImprimirSacaLosListadosDeLaListaYLosEnviosYElContratoMostrado) {
    const Resultado demo = kelvo({QStringLiteral("demo"), bd()});
    ASSERT_EQ(demo.estado, 0) << demo.errores.toStdString();
    const int id =
        valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-003'")).toInt();
    ASSERT_GT(id, 0);
    const QString contratos = home() + QStringLiteral("/Contratos.pdf"),
                  periodos = home() + QStringLiteral("/Periodos.pdf"), envios = home() + QStringLiteral("/Envios.pdf"),
                  contrato = home() + QStringLiteral("/Contrato.pdf");
    QStringList guion = {QStringLiteral("espera FormMantenimientoContratos"),
                         // Before the tab " Envios" has built its list there is nothing to print.
                         QStringLiteral("pulsa BotonImprimir"), QStringLiteral("menu Imprimir Envios")};
    guion << Imprimir(QStringLiteral("Imprimir Contrato"), QStringLiteral("FormImprimirFormulario"));
    guion << QStringLiteral("pulsa TabSheetLista");
    guion << Imprimir(QStringLiteral("Imprimir Listado"), QStringLiteral("FormImprimirListado"));
    guion << QStringLiteral("marca RadioTodosLosAnios 1");
    guion << Imprimir(QStringLiteral("Imprimir Listado"), QStringLiteral("FormImprimirListado"));
    guion << QStringLiteral("pulsa TabSheetEnvios");
    guion << Imprimir(QStringLiteral("Imprimir Envios"), QStringLiteral("FormImprimirListado"));
    guion << QStringLiteral("salir");
    const QStringList respuestas = {QStringLiteral("OK"), QStringLiteral("text:") + contrato,
                                    QStringLiteral("text:") + contratos, QStringLiteral("text:") + periodos,
                                    QStringLiteral("text:") + envios};
    const Resultado r = kelvo({QStringLiteral("lanzar"), bd(), QString::number(id)}, guion, respuestas);
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();

    QFile log(home() + QStringLiteral("/dialogos.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll()).contains(QStringLiteral("primero debe decrearla en la pestaña Envios")));

    // The form: the contract and period the window shows.
    const QString textoContrato = TextoPdf(contrato);
    for (const char *t : {"CONTRATO DE SERVICIO", "Nº DEMO-003", "Página 1 de 1"})
        EXPECT_TRUE(textoContrato.contains(QString::fromUtf8(t))) << t << "\n" << textoContrato.toStdString();
    // The contract list (type 6000) and the list of every period (6010).
    const QString textoContratos = TextoPdf(contratos);
    for (const char *t : {"Contratos", "DEMO-001", "DEMO-008", "Total registros: 24"})
        EXPECT_TRUE(textoContratos.contains(QString::fromUtf8(t))) << t << "\n" << textoContratos.toStdString();
    const int anios =
        valor(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C "
                             "ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T "
                             "ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE T.EMPRESA = 1 AND C.BORRADO = 0"))
            .toInt();
    const QString textoPeriodos = TextoPdf(periodos);
    for (const QString &t : {QStringLiteral("Contratos y periodos"), QStringLiteral("DEMO-001"),
                             QStringLiteral("Total registros: %1").arg(anios)})
        EXPECT_TRUE(textoPeriodos.contains(t)) << t.toStdString() << "\n" << textoPeriodos.toStdString();
    // The shipping addresses of the tab " Envios" (type 6020).
    const QString textoEnvios = TextoPdf(envios);
    for (const char *t : {"Envíos de los contratos", "DEMO-003", "Total registros: "})
        EXPECT_TRUE(textoEnvios.contains(QString::fromUtf8(t))) << t << "\n" << textoEnvios.toStdString();
    EXPECT_FALSE(textoEnvios.contains(QStringLiteral("Total registros: 0"))) << textoEnvios.toStdString();
}

// `salir` with a dialog of an embedded window open: the dialog is closed first,
// as a user would close it, and the program ends cleanly.
TEST_F(GuionContratosTest, SalirConUnDialogoAbiertoLoCierraYTerminaLimpio) {
    const Resultado demo = kelvo({QStringLiteral("demo"), bd()});
    ASSERT_EQ(demo.estado, 0) << demo.errores.toStdString();
    const int id =
        valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'")).toInt();
    ASSERT_GT(id, 0);
    const QStringList guion = {QStringLiteral("espera FormMantenimientoContratos"),
                               QStringLiteral("pulsa BotonVerDatos"), QStringLiteral("espera FormMostrarDatos"),
                               QStringLiteral("salir")};
    const Resultado r = kelvo({QStringLiteral("lanzar"), bd(), QString::number(id)}, guion);
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();
    EXPECT_FALSE(r.errores.contains(QStringLiteral("free"))) << r.errores.toStdString();
}

// Saves that fail in TarvoModulo itself, driven by the window script: an empty
// new contract, a name the database's code page cannot hold, the side bar's
// "Contratos" with the contract in edit, and the help that is not installed.
TEST_F(GuionContratosTest, LasGrabacionesQueFallanLoDicenYLaAyudaQueFaltaTambien) {
    const Resultado demo = kelvo({QStringLiteral("demo"), bd()});
    ASSERT_EQ(demo.estado, 0) << demo.errores.toStdString();
    const int id =
        valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'")).toInt();
    const QString nombre =
        valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'")).toString();
    // The dialogs of this run alone, not those of the demo's making.
    QFile::remove(home() + QStringLiteral("/dialogos.log"));
    const int contratos = valor(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA")).toInt();
    const QStringList guion = {QStringLiteral("espera FormMantenimientoContratos"),
                               QStringLiteral("pulsa wwDBNavegador/Insert"),
                               QStringLiteral("pulsa wwDBNavegador/Post"),
                               QStringLiteral("pulsa wwDBNavegador/Cancel"),
                               QStringLiteral("valor qvDBEditCodigo"),
                               QStringLiteral("pulsa wwDBNavegador/Edit"),
                               QStringLiteral("escribe qvDBEditNombreContrato Prueba 漢字 Ω"),
                               QStringLiteral("pulsa wwDBNavegador/Post"),
                               QStringLiteral("valor qvDBEditNombreContrato"),
                               QStringLiteral("lateral Contratos"),
                               QStringLiteral("valor qvDBEditNombreContrato"),
                               QStringLiteral("lateral Contratos"),
                               QStringLiteral("valor qvDBEditNombreContrato"),
                               QStringLiteral("menu Ver/Ayuda"),
                               QStringLiteral("salir")};
    const Resultado r = kelvo({QStringLiteral("lanzar"), bd(), QString::number(id)}, guion,
                              {QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("Cancel"),
                               QStringLiteral("No"), QStringLiteral("OK")});
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();
    // Back on the contract after the empty one; the refused name kept in edit, also
    // after "Cancelar"; "No" drops it.
    EXPECT_EQ(r.salida, QStringLiteral("qvDBEditCodigo\tDEMO-002\nqvDBEditNombreContrato\tPrueba 漢字 Ω\n"
                                       "qvDBEditNombreContrato\tPrueba 漢字 Ω\nqvDBEditNombreContrato\t") +
                            nombre + QStringLiteral("\n"));
    QFile log(home() + QStringLiteral("/dialogos.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList dialogos = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(dialogos.size(), 5) << dialogos.join('\n').toStdString();
    EXPECT_TRUE(dialogos[0].contains(QStringLiteral("Falta el valor de «Tipo»: es obligatorio.")))
        << dialogos[0].toStdString();
    EXPECT_TRUE(
        dialogos[1].contains(QStringLiteral("Valor no admitido en el parámetro NOMBRE: el carácter «漢» (U+6F22)")))
        << dialogos[1].toStdString();
    for (int i : {2, 3})
        EXPECT_TRUE(dialogos[i].contains(QStringLiteral("cambios sin grabar"))) << dialogos[i].toStdString();
    EXPECT_TRUE(dialogos[4].contains(QStringLiteral("No se encuentra el fichero de Ayuda ") + home() +
                                     QStringLiteral("/Manuales/M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf")))
        << dialogos[4].toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'")).toString(),
              nombre);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA")).toInt(), contratos);
}

// "Salir" with an amount typed in the due-date grid of a contract being edited
// asks first: "Sí" stores it with the contract, "No" leaves what is stored.
TEST_F(GuionContratosTest, SalirConUnImporteTecleadoPreguntaAntesDeGrabarloODescartarlo) {
    const Resultado demo = kelvo({QStringLiteral("demo"), bd()});
    ASSERT_EQ(demo.estado, 0) << demo.errores.toStdString();
    const int id =
        valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'")).toInt();
    ASSERT_GT(id, 0);
    struct Caso {
        const char *respuesta;
        const char *tecleado;
        double guardado;  // "No" leaves what the first run stored
    } casos[] = {{"Yes", "333", 333.0}, {"No", "444", 333.0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.respuesta);
        QFile::remove(home() + QStringLiteral("/dialogos.log"));
        const QStringList guion = {
            QStringLiteral("espera FormMantenimientoContratos"),
            QStringLiteral("pulsa TabSheetVencimientos"),
            QStringLiteral("pulsa wwDBNavegador/Edit"),
            QStringLiteral("valor qvDBGridVencimientosFicha 2 FECHAVENCIMIENTO"),
            QStringLiteral("celda qvDBGridVencimientosFicha 2 IMPORTE ") + QLatin1String(c.tecleado),
            QStringLiteral("salir")};
        const Resultado r =
            kelvo({QStringLiteral("lanzar"), bd(), QString::number(id)}, guion, {QLatin1String(c.respuesta)});
        EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
        EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();
        const QStringList salida = r.salida.trimmed().split(QLatin1Char('\t'));
        ASSERT_EQ(salida.size(), 2) << r.salida.toStdString();
        const QDate fecha = QDate::fromString(salida[1], QStringLiteral("dd/MM/yyyy"));
        ASSERT_TRUE(fecha.isValid()) << r.salida.toStdString();

        QFile log(home() + QStringLiteral("/dialogos.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QStringList dialogos = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(dialogos.size(), 1) << dialogos.join('\n').toStdString();
        EXPECT_TRUE(dialogos[0].contains(QStringLiteral("Hay cambios sin grabar en \"Mantenimiento de Contratos\"")))
            << dialogos[0].toStdString();
        const double importe =
            valor(QStringLiteral("SELECT V.IMPORTE FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F "
                                 "ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = %1 "
                                 "AND V.FECHAVENCIMIENTO = '%2'")
                      .arg(id)
                      .arg(fecha.toString(QStringLiteral("yyyy-MM-dd"))))
                .toDouble();
        EXPECT_DOUBLE_EQ(importe, c.guardado);
    }
}
