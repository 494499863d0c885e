// TarvoAnalitica on a demo database made by `kelvo demo`, driven by a window
// script: the customer analysis loaded through its selection dialog, a hidden
// field added to the columns, the view saved and made the default, then a second
// run that starts on that view, applies it from its menu and exports it to xlsx;
// the concept analysis loaded after reloading its fact table. The screenshots
// stay under build/artefactos/analitica.
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"
#include "tests/qvlib/lector_xlsx.h"

#include "plataforma/sistema/inifile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class GuionAnalitica : public tarvo::test::TarvoTest {
protected:
    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    int ejecutar(const QString &programa, const QStringList &args, const QStringList &guion,
                 const QStringList &respuestas, QString *salida, QString *errores) {
        // A screen of an office desktop, as the windows are laid out for.
        {
            QFile pantalla(home() + "/pantalla.json");
            EXPECT_TRUE(pantalla.open(QIODevice::WriteOnly | QIODevice::Truncate));
            pantalla.write(
                R"({"screens": [{"name": "pantalla", "x": 0, "y": 0, "width": 1280, "height": 1024, "dpi": 96,
                "dpr": 1}]})");
        }
        QProcessEnvironment env;
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + home() + "/pantalla.json");
        const tarvo::test::ResultadoPrograma r =
            tarvo::test::EjecutarConGuion(programa, args, home(), guion, respuestas, env, 180000);
        if (salida) *salida = r.salida;
        if (errores) *errores = r.errores;
        return r.estado;
    }
    int analitica(int codigo, const QStringList &guion, const QStringList &respuestas, QString *salida,
                  QString *errores) {
        return ejecutar(QStringLiteral(TARVO_ANALITICA_BIN),
                        {"1", "1", bd(), "1", QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword),
                         QString::number(codigo)},
                        guion, respuestas, salida, errores);
    }
    QVariant valor(const QString &sql) { return tarvo::test::ValorEnBase(bd(), sql); }
    // The lines `valor` printed: name, tab, text.
    static QString valorDe(const QString &salida, const QString &nombre, int vez = 0) {
        int n = 0;
        for (const QString &l : salida.split('\n'))
            if (l.startsWith(nombre + '\t') && n++ == vez) return l.mid(nombre.size() + 1);
        return QStringLiteral("<sin valor>");
    }
};

TEST_F(GuionAnalitica, ClientesVistaGuardadaRecargadaYExportadaYConceptos) {
    QString salida, errores;
    ASSERT_EQ(ejecutar(QStringLiteral(KELVO_BIN), {"demo", bd()}, {}, {}, nullptr, &errores), 0)
        << errores.toStdString();
    const QString art = QStringLiteral(TARVO_ARTEFACTOS) + "/analitica";
    QDir().mkpath(art);

    // ---- first run: load, add a field to the columns, save the view and make it the default.
    const QStringList guion1{
        "espera FormSeleccionDatos_AnaliticaContratosMtoClientes 20",
        "marca CheckBoxCanceladoTodos 1",
        "captura " + art + "/SeleccionClientes.png",
        "pulsa BotonConfirmar",
        "espera FormAnaliticaContratosMtoClientes",
        "valor LabelFiltradoPor",
        "pulsa qvBotonMasCampos",
        "espera ListaCampos",
        "fila ListaCamposOcultos 3",
        "valor ListaCamposOcultos",
        "escribe ComboAreaCampo Columnas",
        "pulsa BotonAnadirCampo",
        "valor LabelFiltradoPor",
        "pulsa BotonGuardarVista",
        "escribe qvDBEditNombreVista Por localidad",
        "pulsa BotonAceptar",
        "menu Configuración/Informe Predeterminado/Mis Favoritos/Por localidad",
        "captura " + art + "/AnaliticaClientes.png",
        "salir",
    };
    ASSERT_EQ(analitica(6040, guion1, {}, &salida, &errores), 0) << errores.toStdString();
    EXPECT_FALSE(errores.contains("TARVO_UI_SCRIPT")) << errores.toStdString();
    EXPECT_EQ(valorDe(salida, "LabelFiltradoPor", 0),
              QStringLiteral("La Cantidad Línea, Importe Línea filtrado por: Nombre Cliente, Periodo"));
    EXPECT_EQ(valorDe(salida, "ListaCamposOcultos"), QStringLiteral("Localidad Cliente"));
    EXPECT_EQ(
        valorDe(salida, "LabelFiltradoPor", 1),
        QStringLiteral("La Cantidad Línea, Importe Línea por Localidad Cliente filtrado por: Nombre Cliente, Periodo"));
    // The view's rows, one per field, and the default kept in the settings file at the click.
    const int posicion = valor(
                             "SELECT MAX(POSICION) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE NOMBREMENU = 'Por "
                             "localidad' AND TIPOLISTADO = 6040")
                             .toInt();
    ASSERT_GT(posicion, 0);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE POSICION = %1").arg(posicion))
            .toInt(),
        24);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT AREA FROM ESTADISTICACLIENTEMESVISTAFAV WHERE POSICION = %1 AND CAMPOFILTRO = "
                             "'DBPivotGridFieldLocalidadCliente'")
                  .arg(posicion))
            .toInt(),
        1);
    EXPECT_EQ(sys::IniFile(home() + "/ConfigKelvo_Estadisticas.ini")
                  .readString(QStringLiteral("CONFIGURACION"), QStringLiteral("FAVORITOS")),
              QString::number(posicion));

    // ---- second run: the default view at the first load, applied again from its menu, exported.
    const QString libro = home() + "/clientes.xlsx";
    const QStringList guion2{
        "espera FormSeleccionDatos_AnaliticaContratosMtoClientes 20",
        "marca CheckBoxCanceladoTodos 1",
        "pulsa BotonConfirmar",
        "espera FormAnaliticaContratosMtoClientes",
        "valor LabelFiltradoPor",
        "menu Informes Predefinidos/Mis Favoritos/Por localidad",
        "valor LabelFiltradoPor",
        "menu Exportar/Excel",
        // The entry for the older format says what it writes; a name typed as
        // ".xls" is written as ".xlsx".
        "menu Exportar/Excel 97-2003 (se guarda como .xlsx)",
        "captura " + art + "/AnaliticaClientesVista.png",
        "salir",
    };
    ASSERT_EQ(analitica(6040, guion2, {"text:" + home() + "/clientes", "text:" + home() + "/clientes97.xls"}, &salida,
                        &errores),
              0)
        << errores.toStdString();
    EXPECT_TRUE(xlsxtest::Libro(home() + "/clientes97.xlsx").valido());
    EXPECT_FALSE(QFile::exists(home() + "/clientes97.xls.xlsx"));
    EXPECT_FALSE(QFile::exists(home() + "/clientes97.xls"));
    EXPECT_FALSE(errores.contains("TARVO_UI_SCRIPT")) << errores.toStdString();
    const QString conLocalidad =
        QStringLiteral("La Cantidad Línea, Importe Línea por Localidad Cliente filtrado por: Nombre Cliente, Periodo");
    EXPECT_EQ(valorDe(salida, "LabelFiltradoPor", 0), conLocalidad);
    EXPECT_EQ(valorDe(salida, "LabelFiltradoPor", 1), conLocalidad);
    // The workbook: named .xlsx, the localities as column headers, a customer of the demo, the totals.
    const xlsxtest::Libro x(libro);
    ASSERT_TRUE(x.valido()) << libro.toStdString();
    const QString localidad =
        valor(
            "SELECT FIRST 1 CL.LOCALIDAD FROM CLIENTES CL JOIN CONTRATOSCABECERA C ON C.IDCLIENTE = "
            "CL.IDCLIENTES WHERE C.BORRADO = 0 AND CL.LOCALIDAD > ''")
            .toString()
            .trimmed();
    const QString cliente = valor(
                                "SELECT FIRST 1 CL.NOMBRE FROM CLIENTES CL JOIN CONTRATOSCABECERA C ON C.IDCLIENTE = "
                                "CL.IDCLIENTES JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE "
                                "C.BORRADO = 0 AND T.EMPRESA = 1")
                                .toString()
                                .trimmed();
    ASSERT_FALSE(localidad.isEmpty());
    const QStringList &cadenas = x.cadenas();
    auto tiene = [&cadenas](const QString &t) {
        for (const QString &c : cadenas)
            if (c.trimmed() == t) return true;
        return false;
    };
    EXPECT_TRUE(tiene(localidad)) << localidad.toStdString() << "\n" << cadenas.join('|').toStdString();
    EXPECT_TRUE(tiene(cliente)) << cliente.toStdString();
    EXPECT_TRUE(tiene(QStringLiteral("Totales Generales"))) << cadenas.join('|').toStdString();
    // The settings' export checks are clear: no filter area in the file.
    EXPECT_FALSE(tiene(QStringLiteral("Agente"))) << cadenas.join('|').toStdString();

    // ---- the concept analysis: the fact table reloaded from the dialog, then read.
    const QStringList guion3{
        "espera FormSeleccionDatos_AnaliticaContratos_Conceptos 20",
        "marca CheckBoxActualizarDatosTablaIntermedia 1",
        "marca CheckBoxCanceladoTodos 1",
        "captura " + art + "/SeleccionConceptos.png",
        "pulsa BotonConfirmar",
        "espera FormAnaliticaContratos_Conceptos",
        "valor LabelTotalRegistros",
        "captura " + art + "/AnaliticaConceptos.png",
        "salir",
    };
    ASSERT_EQ(analitica(6041, guion3, {}, &salida, &errores), 0) << errores.toStdString();
    EXPECT_FALSE(errores.contains("TARVO_UI_SCRIPT")) << errores.toStdString();
    const int hechos = valor("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE CONTRATO_IDEMPRESA = 1").toInt();
    ASSERT_GT(hechos, 0);
    EXPECT_EQ(valorDe(salida, "LabelTotalRegistros"), QStringLiteral("Total Registros:  %1").arg(hechos));

    for (const char *f : {"SeleccionClientes", "AnaliticaClientes", "AnaliticaClientesVista", "SeleccionConceptos",
                          "AnaliticaConceptos"}) {
        const QImage img(art + "/" + QLatin1String(f) + ".png");
        EXPECT_FALSE(img.isNull()) << f;
        EXPECT_GT(img.width(), 400) << f;
    }
}

TEST_F(GuionAnalitica, UnaDemoNuevaMuestraLosConceptosSinRecargarLosHechos) {
    QString salida, errores;
    ASSERT_EQ(ejecutar(QStringLiteral(KELVO_BIN), {"demo", bd()}, {}, {}, &salida, &errores), 0)
        << errores.toStdString();
    // The demo leaves the analytics schema in place, its marker and the facts of its contracts.
    const int hechos = valor("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE CONTRATO_IDEMPRESA = 1").toInt();
    ASSERT_GT(hechos, 0);
    EXPECT_TRUE(salida.contains(QStringLiteral("Hechos de las analíticas: "))) << salida.toStdString();
    EXPECT_GT(valor("SELECT COUNT(*) FROM BDKL WHERE NAME = 'Mod. Tarvo_Anal. V18.6.3.3' AND OBJID > 0").toInt(), 0);
    const QStringList guion{
        "espera FormSeleccionDatos_AnaliticaContratos_Conceptos 20",
        "marca CheckBoxCanceladoTodos 1",
        "pulsa BotonConfirmar",
        "espera FormAnaliticaContratos_Conceptos",
        "valor LabelTotalRegistros",
        "salir",
    };
    ASSERT_EQ(analitica(6041, guion, {}, &salida, &errores), 0) << errores.toStdString();
    EXPECT_EQ(valorDe(salida, "LabelTotalRegistros"), QStringLiteral("Total Registros:  %1").arg(hechos));
}

// The view's title edit takes no more than NOMBREMENU holds: what is typed past
// it never reaches the edit (the script says what was left), and nothing is
// stored cut.
TEST_F(GuionAnalitica, ElNombreDeUnaVistaNoAdmiteMasDeLoQueCabeEnSuColumna) {
    QString salida, errores;
    ASSERT_EQ(ejecutar(QStringLiteral(KELVO_BIN), {"demo", bd()}, {}, {}, nullptr, &errores), 0)
        << errores.toStdString();
    const QString largo = QStringLiteral("Ventas por cliente y concepto del segundo semestre");
    const QStringList guion{
        "espera FormSeleccionDatos_AnaliticaContratosMtoClientes 20",
        "pulsa BotonConfirmar",
        "espera FormAnaliticaContratosMtoClientes",
        "pulsa BotonGuardarVista",
        "escribe qvDBEditNombreVista " + largo,
        "pulsa BotonAceptar",
        "salir",
    };
    EXPECT_NE(analitica(6040, guion, {}, &salida, &errores), 0);
    EXPECT_TRUE(errores.contains(
        QStringLiteral("line 5: qvDBEditNombreVista no admite «%1» (queda «%2»)").arg(largo, largo.left(35))))
        << errores.toStdString();
    EXPECT_EQ(
        valor("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE NOMBREMENU STARTING WITH 'Ventas por'").toInt(),
        0);
}

// A view title the database's code page cannot hold, in the program itself: the
// notice names the character and no row of the view is stored.
TEST_F(GuionAnalitica, UnaVistaConUnCaracterQueLaBaseNoAdmiteSeRechazaConSuNombre) {
    QString salida, errores;
    ASSERT_EQ(ejecutar(QStringLiteral(KELVO_BIN), {"demo", bd()}, {}, {}, nullptr, &errores), 0)
        << errores.toStdString();
    // The dialogs of this run alone, not those of the demo's making.
    QFile::remove(home() + QStringLiteral("/dialogos.log"));
    const QStringList guion{
        "espera FormSeleccionDatos_AnaliticaContratosMtoClientes 20",
        "pulsa BotonConfirmar",
        "espera FormAnaliticaContratosMtoClientes",
        "pulsa BotonGuardarVista",
        "escribe qvDBEditNombreVista Vista Ω",
        "pulsa BotonAceptar",
        "salir",
    };
    ASSERT_EQ(analitica(6040, guion, {"OK"}, &salida, &errores), 0) << errores.toStdString();
    EXPECT_FALSE(errores.contains("TARVO_UI_SCRIPT")) << errores.toStdString();
    QFile log(home() + "/dialogos.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString dialogos = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(
        dialogos.startsWith(QStringLiteral("notice\tAviso\tValor no admitido en el parámetro NOMBREMENU: el "
                                           "carácter «Ω» (U+03A9) no existe")))
        << dialogos.toStdString();
    EXPECT_EQ(
        valor("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE NOMBREMENU STARTING WITH 'Vista'").toInt(), 0);
}

}  // namespace
