// The customer analysis over the demo contracts: the statement its selection
// builds (bound values, years in order, months defaulted, whole days), the lines
// it reads into the window's grid, the label of what the grid shows, the data
// area never left empty, the settings kept when clicked (a file that cannot
// be written is told, by both analysis windows) and the saved-view submenus
// built again on every load.
#include "tests/analitica/analitica_prueba.h"

#include "analitica/AnaliticaContratosMtoClientes.h"
#include "analitica/AnaliticaContratos_Conceptos.h"
#include "analitica/SeleccionDatos_AnaliticaContratosMtoClientes.h"
#include "plataforma/pivote/export.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/fixture/controles.h"
#include "tests/qvlib/lector_xlsx.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using tarvo::test::Control;

namespace {

using analitica::TOpcionFechaClientes;
using analitica::TSeleccionClientes;

QVariant parametro(const QList<QPair<QString, QVariant>> &p, const QString &n) {
    for (const auto &x : p)
        if (x.first == n) return x.second;
    return {};
}

TEST(SeleccionClientes, LaSentenciaLigaLosValoresYCompruebaAniosMesesYFechas) {
    QList<QPair<QString, QVariant>> p;
    const TSeleccionClientes inicial = TSeleccionClientes::Inicial();
    ASSERT_EQ(inicial.Todos.size(), 10);
    // Everything open: the company and "Activos" only.
    QString sql = analitica::SqlAnaliticaClientes(inicial, 3, p);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(parametro(p, QStringLiteral("EMPRESA")).toInt(), 3);
    EXPECT_TRUE(
        sql.contains(QStringLiteral("AND ( F.CANCELACION_EN_PERIODO = 0 OR F.CANCELACION_EN_PERIODO IS NULL )")));
    EXPECT_TRUE(sql.endsWith(QStringLiteral(" ORDER BY C.CODIGO, CL.CODIGO ASC")));

    // A typed text never enters the statement.
    const QString malicioso = QStringLiteral("X' OR '1'='1");
    TSeleccionClientes s = inicial;
    s.PonerRango(QStringLiteral("Cliente"), malicioso, malicioso);
    sql = analitica::SqlAnaliticaClientes(s, 1, p);
    EXPECT_FALSE(sql.contains(malicioso));
    EXPECT_TRUE(sql.contains(QStringLiteral("AND (CL.CODIGO BETWEEN :CLIENTEDESDE AND :CLIENTEHASTA)")));
    EXPECT_EQ(parametro(p, QStringLiteral("CLIENTEHASTA")).toString(), malicioso);

    // Periods: two years in order, bound as numbers.
    s = inicial;
    s.PonerRango(QStringLiteral("Periodo"), QStringLiteral("2019"), QStringLiteral("2021"));
    sql = analitica::SqlAnaliticaClientes(s, 1, p);
    EXPECT_TRUE(sql.contains(QStringLiteral("AND (F.ANIO BETWEEN :PERIODODESDE AND :PERIODOHASTA)")));
    EXPECT_EQ(parametro(p, QStringLiteral("PERIODODESDE")).toInt(), 2019);
    struct Malo {
        QString desde, hasta;
    };
    for (const Malo &m : {Malo{QStringLiteral("2021"), QStringLiteral("2019")}, Malo{{}, QStringLiteral("2020")},
                          Malo{QStringLiteral("2020 OR 1=1"), QStringLiteral("2020")}}) {
        TSeleccionClientes x = inicial;
        x.PonerRango(QStringLiteral("Periodo"), m.desde, m.hasta);
        EXPECT_THROW(analitica::SqlAnaliticaClientes(x, 1, p), std::invalid_argument) << m.desde.toStdString();
    }

    // By month: one range of years, whatever its width, and a month not chosen leaves its side open.
    s = inicial;
    s.PonerRango(QStringLiteral("Periodo"), QStringLiteral("1990"), QStringLiteral("2090"));
    s.Firma.Opcion = TOpcionFechaClientes::Mes;
    s.Firma.MesDesde = 3;
    sql = analitica::SqlAnaliticaClientes(s, 1, p);
    EXPECT_EQ(sql.count(QStringLiteral("EXTRACT(YEAR FROM C.FECHAFIRMA)")), 1);
    EXPECT_TRUE(sql.contains(
        QStringLiteral("AND (EXTRACT(YEAR FROM C.FECHAFIRMA) BETWEEN :FFIRMAANIODESDE AND :FFIRMAANIOHASTA)")));
    EXPECT_EQ(parametro(p, QStringLiteral("FFIRMAANIOHASTA")).toInt(), 2090);
    EXPECT_EQ(parametro(p, QStringLiteral("FFIRMAMESDESDE")).toInt(), 3);
    EXPECT_EQ(parametro(p, QStringLiteral("FFIRMAMESHASTA")).toInt(), 12);
    s.Firma.MesDesde = 0;
    analitica::SqlAnaliticaClientes(s, 1, p);
    EXPECT_EQ(parametro(p, QStringLiteral("FFIRMAMESDESDE")).toInt(), 1);
    // By month without years, or with the months reversed: a message, no statement.
    TSeleccionClientes sinAnios = inicial;
    sinAnios.Cancelacion.Opcion = TOpcionFechaClientes::Mes;
    EXPECT_THROW(analitica::SqlAnaliticaClientes(sinAnios, 1, p), std::invalid_argument);
    s.Firma.MesDesde = 9;
    s.Firma.MesHasta = 2;
    EXPECT_THROW(analitica::SqlAnaliticaClientes(s, 1, p), std::invalid_argument);

    // By days: from the first day's start to before the day after the last.
    s = inicial;
    s.Cancelacion.Opcion = TOpcionFechaClientes::Fechas;
    s.Cancelacion.Desde = QDate(2024, 2, 1);
    s.Cancelacion.Hasta = QDate(2024, 2, 29);
    sql = analitica::SqlAnaliticaClientes(s, 1, p);
    EXPECT_TRUE(sql.contains(QStringLiteral(
        "AND (C.FECHACANCELACION >= :FCANCELACIONDESDE) AND (C.FECHACANCELACION < :FCANCELACIONHASTA)")));
    EXPECT_EQ(parametro(p, QStringLiteral("FCANCELACIONDESDE")).toDate(), QDate(2024, 2, 1));
    EXPECT_EQ(parametro(p, QStringLiteral("FCANCELACIONHASTA")).toDate(), QDate(2024, 3, 1));
    s.Cancelacion.Hasta = QDate(2024, 1, 31);
    EXPECT_THROW(analitica::SqlAnaliticaClientes(s, 1, p), std::invalid_argument);
}

class AnaliticaClientesTest : public AnaliticaPrueba {
protected:
    // The analysis query of a choice, closed, with its text and parameters set.
    TqvIBQuery &consulta(const TSeleccionClientes &s) {
        QList<QPair<QString, QVariant>> p;
        TqvIBQuery &q = datos_->qAnaliticaContratos;
        q.close();
        q.sql().setText(analitica::SqlAnaliticaClientes(s, 1, p));
        for (const auto &[n, v] : p) q.paramByName(n).setValue(v);
        return q;
    }
    // The initial choice with every state.
    static TSeleccionClientes todos() {
        TSeleccionClientes s = TSeleccionClientes::Inicial();
        s.EstadoTodos = true;
        return s;
    }
    // The lines of a choice as the database counts them.
    int leer(const TSeleccionClientes &s) {
        TqvIBQuery &q = consulta(s);
        q.open();
        int n = 0;
        for (q.first(); !q.eof(); q.next()) ++n;
        q.close();
        return n;
    }
    static const QString &lineas() {
        static const QString t = QStringLiteral(
            "SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN L JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
            "L.IDCONTRATOSFICHA "
            "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
            "JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS "
            "JOIN ARTICULOS AP ON AP.IDARTICULOS = F.IDARTICULOPRINCIPAL "
            "WHERE T.EMPRESA = 1 AND C.BORRADO = 0");
        return t;
    }
    QTemporaryDir carpeta_;
};

TEST_F(AnaliticaClientesTest, LasFechasIncluyenElDiaEnteroYLosMesesVanPorAnios) {
    TSeleccionClientes s = TSeleccionClientes::Inicial();
    s.EstadoTodos = true;
    const int todas = contar(lineas());
    ASSERT_GT(todas, 0);
    EXPECT_EQ(leer(s), todas);
    // One contract's signature day as both bounds finds its lines.
    const QDate firma =
        valor(QStringLiteral("SELECT FIRST 1 C.FECHAFIRMA FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON "
                             "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE T.EMPRESA = 1 AND C.BORRADO = 0 "
                             "AND C.FECHAFIRMA IS NOT NULL ORDER BY C.FECHAFIRMA DESC"))
            .toDate();
    ASSERT_TRUE(firma.isValid());
    const QString ese = lineas() + QStringLiteral(" AND C.FECHAFIRMA = '%1'").arg(firma.toString(Qt::ISODate));
    ASSERT_GT(contar(ese), 0);
    TSeleccionClientes dia = s;
    dia.Firma.Opcion = TOpcionFechaClientes::Fechas;
    dia.Firma.Desde = dia.Firma.Hasta = firma;
    EXPECT_EQ(leer(dia), contar(ese));
    // Its month of its year, with no "Hasta" month chosen: from that month to December
    // (the period's years are also the years of the month option).
    TSeleccionClientes mes = s;
    mes.PonerRango(QStringLiteral("Periodo"), QString::number(firma.year()), QString::number(firma.year()));
    mes.Firma.Opcion = TOpcionFechaClientes::Mes;
    mes.Firma.MesDesde = firma.month();
    const int esperadas =
        contar(lineas() + QStringLiteral(" AND F.ANIO = %1 AND EXTRACT(YEAR FROM C.FECHAFIRMA) = %1 AND "
                                         "EXTRACT(MONTH FROM C.FECHAFIRMA) >= %2")
                              .arg(firma.year())
                              .arg(firma.month()));
    EXPECT_GT(esperadas, 0);
    EXPECT_EQ(leer(mes), esperadas);
}

TEST_F(AnaliticaClientesTest, LaVentanaCargaRotulaYNoDejaVaciaElAreaDeDatos) {
    analitica::TFormAnaliticaContratosMtoClientes w(1, 6040, carpeta_.path());
    ASSERT_EQ(Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->fields().size(), 24u);
    TqvIBQuery &q = consulta(todos());
    Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->CargarDesde(q);
    EXPECT_EQ(Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->factCount(), contar(lineas()));
    // "Todos los Datos" titles every column with a caption, the ones without a pivot field too.
    Control<analitica::TVistasAnalitica>(w, "Grid")->PivotGridDrillDownDataSet.setSynchronized(true);
    Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->setFocusedCell(0, 0);
    const auto &todos = Control<analitica::TVistasAnalitica>(w, "Grid")->PivotGridDrillDownDataSet;
    ASSERT_GT(todos.fieldCount(), 24);
    for (const db::Field *f : todos.fields()) EXPECT_NE(f->displayLabel(), f->fieldName());
    EXPECT_EQ(todos.fieldByName(QStringLiteral("IDARTICULO")).displayLabel(), QStringLiteral("Id. Concepto"));
    w.CambiarLabelOrdenadoPor();
    EXPECT_EQ(Control<QLabel>(w, "LabelFiltradoPor")->text(),
              QStringLiteral("La Cantidad Línea, Importe Línea filtrado por: Nombre Cliente, Periodo"));
    // The grand total of the amount is the lines'.
    const auto r = Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->result();
    const double total =
        valor(QStringLiteral("SELECT SUM(L.IMPORTELINEA) FROM CONTRATOSLINEASALBARAN L JOIN CONTRATOSFICHA F ON "
                             "F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON "
                             "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T ON "
                             "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS JOIN ARTICULOS AP ON AP.IDARTICULOS = "
                             "F.IDARTICULOPRINCIPAL WHERE T.EMPRESA = 1 AND C.BORRADO = 0"))
            .toDouble();
    EXPECT_NEAR(r->value(int(r->rows().lines.size()) - 1, int(r->columns().lines.size()) - 1, 1), total, 0.005);

    // Moving the data fields out one by one: the last one comes back, and the label follows.
    auto *g = Control<analitica::TDBPivotGrid>(w, "DBPivotGrid");
    g->userMoveField(g->field(QStringLiteral("DBPivotGridFieldCantidad")), pivot::Area::Column, 0);
    EXPECT_EQ(Control<QLabel>(w, "LabelFiltradoPor")->text(),
              QStringLiteral("El Importe Línea por Cantidad Línea filtrado por: Nombre Cliente, Periodo"));
    g->userMoveField(g->field(QStringLiteral("DBPivotGridFieldImporte")), pivot::Area::Filter, 0);
    g->userMoveField(g->field(QStringLiteral("DBPivotGridFieldTotal")), pivot::Area::Row, 0);
    ASSERT_EQ(g->field(QStringLiteral("DBPivotGridFieldTotal"))->area(), pivot::Area::Data);
    EXPECT_TRUE(g->field(QStringLiteral("DBPivotGridFieldTotal"))->visible());
}

// A customer's name as TarvoModulo stores it, with the Windows-1252 letters that
// ISO-8859-1 lacks: the analysis reads it, and exports it, as it was written.
TEST_F(AnaliticaClientesTest, UnNombreConEuroRayaYOeSeLeeYSeExportaComoLoEscribioTarvoModulo) {
    const QString nombre = QStringLiteral("Hotel 5€ – Œste");
    const int cliente = contar(QStringLiteral(
        "SELECT FIRST 1 CL.IDCLIENTES FROM CLIENTES CL JOIN CONTRATOSCABECERA C ON C.IDCLIENTE = CL.IDCLIENTES "
        "JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE C.BORRADO = 0 AND T.EMPRESA = 1"));
    ASSERT_GT(cliente, 0);
    ejecutar(QStringLiteral("UPDATE CLIENTES SET NOMBRE = '%1' WHERE IDCLIENTES = %2").arg(nombre).arg(cliente));
    analitica::TFormAnaliticaContratosMtoClientes w(1, 6040, carpeta_.path());
    TqvIBQuery &q = consulta(todos());
    q.open();
    QStringList leidos;
    for (q.first(); !q.eof(); q.next())
        if (q.fieldByName(QStringLiteral("IDCLIENTE")).asInteger() == cliente)
            leidos << q.fieldByName(QStringLiteral("NOMBRECLIENTE")).asString().trimmed();
    ASSERT_FALSE(leidos.isEmpty());
    EXPECT_EQ(leidos.first(), nombre);
    Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->CargarDesde(q);
    const QString pagina = QDir(carpeta_.path()).filePath(QStringLiteral("clientes.html"));
    pivot::exportGrid(*Control<analitica::TDBPivotGrid>(w, "DBPivotGrid"), pivot::ExportFormat::Html, pagina);
    QFile f(pagina);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains(nombre)) << html.left(2000).toStdString();
    for (const char16_t control : {u'\u0080', u'\u0096', u'\u008C'}) EXPECT_FALSE(html.contains(QChar(control)));
}

TEST_F(AnaliticaClientesTest, LasMarcasDeConfiguracionSeGuardanAlPulsarlas) {
    analitica::TFormAnaliticaContratosMtoClientes w(1, 6040, carpeta_.path());
    const QString fichero = w.FicheroConfiguracion();
    const QString s = QStringLiteral("CONFIGURACION");
    {
        sys::IniFile ini(fichero);
        ini.writeBool(s, QStringLiteral("ExportarFiltrosDeLinea"), true);
        ini.writeString(s, QStringLiteral("FAVORITOS"), QStringLiteral("5"));
    }
    // Clicked before any load (the file not read yet): only that key is written.
    w.ExportarOpcionesdeFiltros1->trigger();
    {
        sys::IniFile ini(fichero);
        EXPECT_TRUE(ini.readBool(s, QStringLiteral("ExportarOpcionesDeFiltros")));
        EXPECT_TRUE(ini.readBool(s, QStringLiteral("ExportarFiltrosDeLinea")));
        EXPECT_EQ(ini.readString(s, QStringLiteral("FAVORITOS")), QStringLiteral("5"));
    }
    w.CargarDatosConfiguracion();
    EXPECT_TRUE(w.ExportarOpcionesdeFiltros1->isChecked());
    EXPECT_TRUE(w.ExportarFiltrosdeLinea1->isChecked());
    EXPECT_EQ(w.MenuFavorito(), QStringLiteral("5"));
    w.ExportarFiltrosdeLinea1->trigger();
    w.DatosDesplegados1->trigger();
    EXPECT_FALSE(sys::IniFile(fichero).readBool(s, QStringLiteral("ExportarFiltrosDeLinea")));
    // The next load reads them back instead of losing them.
    w.CargarDatosConfiguracion();
    EXPECT_TRUE(w.DatosDesplegados1->isChecked());
    EXPECT_FALSE(w.ExportarFiltrosdeLinea1->isChecked());
    // A default-report item: its mark alone; the default view stays.
    w.PorClienteAnio2->trigger();
    EXPECT_TRUE(w.PorClienteAnio2->isChecked());
    EXPECT_EQ(w.MenuFavorito(), QStringLiteral("5"));
    EXPECT_TRUE(sys::IniFile(fichero).readBool(s, QStringLiteral("TOTALPORCOLUMNA_PorClienteAnio2")));
    EXPECT_EQ(sys::IniFile(fichero).readString(s, QStringLiteral("FAVORITOS")), QStringLiteral("5"));
    // A position that is not a number is no default view.
    sys::IniFile(fichero).writeString(s, QStringLiteral("FAVORITOS"), QStringLiteral("siete"));
    w.CargarDatosConfiguracion();
    EXPECT_TRUE(w.MenuFavorito().isEmpty());
}

// The configuration file is a folder, so no write can replace it: every way a
// window keeps its settings says that it could not, naming the file.
TEST_F(AnaliticaClientesTest, LaConfiguracionQueNoSePuedeEscribirSeAvisa) {
    struct Caso {
        const char *nombre;
        const char *fichero;
        std::function<void(const QString &carpeta)> guardar;
    };
    const Caso casos[] = {
        {"la marca pulsada", "ConfigKelvo_Estadisticas.ini",
         [](const QString &c) {
             analitica::TFormAnaliticaContratosMtoClientes w(1, 6040, c);
             ui::DialogService::instance().clearRecord();
             w.ExportarOpcionesdeFiltros1->trigger();
         }},
        {"la ventana de clientes al cerrarse", "ConfigKelvo_Estadisticas.ini",
         [](const QString &c) {
             analitica::TFormAnaliticaContratosMtoClientes w(1, 6040, c);
             w.CargarDatosConfiguracion();
             ui::DialogService::instance().clearRecord();
         }},
        {"la ventana de conceptos al cerrarse", "ConfigTarvoAnalitica.ini",
         [](const QString &c) {
             analitica::TFormAnaliticaContratos_Conceptos w(1, c);
             ui::DialogService::instance().clearRecord();
         }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QTemporaryDir carpeta;
        ASSERT_TRUE(QDir(carpeta.path()).mkdir(QLatin1String(caso.fichero)));
        caso.guardar(carpeta.path());
        const auto &vistos = ui::DialogService::instance().record();
        EXPECT_EQ(vistos.size(), 1);
        if (vistos.isEmpty()) continue;
        EXPECT_EQ(vistos[0].kind, ui::DialogKind::Error);
        EXPECT_TRUE(vistos[0].text.contains(QLatin1String(caso.fichero))) << vistos[0].text.toStdString();
    }
}

TEST_F(AnaliticaClientesTest, LosSubmenusDeVistasSeRehacenYTodasLasVistasTienenEntrada) {
    // Titles that begin with a digit or repeat another once cleaned, and a view of the other analysis.
    int id = 900;
    for (const auto &[titulo, posicion, tipo] : {std::tuple{"2024 Ventas", 71, 6040}, std::tuple{"Ventas", 72, 6040},
                                                 std::tuple{"Ventas!", 73, 6040}, std::tuple{"Otra", 74, 6041}})
        ejecutar(
            QStringLiteral("INSERT INTO ESTADISTICACLIENTEMESVISTAFAV (IDESTADCLIMES, NOMBREMENU, CAMPOFILTRO, AREA, "
                           "AREAINDEX, VISIBLE, POSICION, LONGITUD, TIPOLISTADO) VALUES (%1, '%2', "
                           "'DBPivotGridFieldPeriodo', 1, 0, 1, %3, 300, %4)")
                .arg(++id)
                .arg(QString::fromUtf8(titulo))
                .arg(posicion)
                .arg(tipo));
    analitica::TFormAnaliticaContratosMtoClientes w(1, 6040, carpeta_.path());
    auto textos = [](QMenu *m) {
        QStringList t;
        for (QAction *a : m->actions())
            if (!a->isSeparator() && !a->menu()) t << a->text();
        return t;
    };
    const QStringList tres = {QStringLiteral("2024 Ventas"), QStringLiteral("Ventas"), QStringLiteral("Ventas!")};
    // Built at creation and again at every load: each view once in each of the four submenus.
    w.CargarMenusFavoritos(0);
    w.CargarMenusFavoritos(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QMenu *m : {Control<QMenu>(w, "MisFavoritos1"), Control<QMenu>(w, "MisFavoritos2"),
                     Control<QMenu>(w, "EliminardeFavoritos1"), Control<QMenu>(w, "ModificarTitulodeFavoritos1")})
        EXPECT_EQ(textos(m), tres) << m->objectName().toStdString();
    // "Totales Generales" and the sales items stay where they are.
    EXPECT_EQ(textos(Control<QMenu>(w, "InformePredeterminado1")).size(), 4);

    // Applying the view that begins with a digit: the period goes to the columns.
    Control<QMenu>(w, "MisFavoritos1")->actions()[0]->trigger();
    EXPECT_EQ(
        Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->field(QStringLiteral("DBPivotGridFieldPeriodo"))->area(),
        pivot::Area::Column);
    EXPECT_EQ(Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->rowGrandTotalWidth(), 300);

    // Renaming through its entry, then deleting through its entry, after the confirmation.
    w.Vistas->PedirTitulo = [](QString &t, const QString &) {
        t = QStringLiteral("Ventas 2024");
        return true;
    };
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    Control<QMenu>(w, "ModificarTitulodeFavoritos1")->actions()[0]->trigger();
    EXPECT_EQ(
        valor(QStringLiteral("SELECT NOMBREMENU FROM ESTADISTICACLIENTEMESVISTAFAV WHERE POSICION = 71")).toString(),
        QStringLiteral("Ventas 2024"));
    for (QMenu *m : {Control<QMenu>(w, "MisFavoritos1"), Control<QMenu>(w, "MisFavoritos2"),
                     Control<QMenu>(w, "EliminardeFavoritos1"), Control<QMenu>(w, "ModificarTitulodeFavoritos1")})
        EXPECT_EQ(textos(m).value(0), QStringLiteral("Ventas 2024"));
    Control<QMenu>(w, "EliminardeFavoritos1")->actions()[1]->trigger();
    ASSERT_EQ(ui::DialogService::instance().record().size(), 2);
    EXPECT_EQ(ui::DialogService::instance().record()[1].text, QStringLiteral("¿ Eliminar Ventas de Favoritos ?"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE POSICION = 72")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ESTADISTICACLIENTEMESVISTAFAV WHERE POSICION = 74")), 1);
    for (QMenu *m : {Control<QMenu>(w, "MisFavoritos1"), Control<QMenu>(w, "MisFavoritos2"),
                     Control<QMenu>(w, "EliminardeFavoritos1"), Control<QMenu>(w, "ModificarTitulodeFavoritos1")})
        EXPECT_EQ(textos(m), (QStringList{QStringLiteral("Ventas 2024"), QStringLiteral("Ventas!")}));
}

// The dialog's rows read back as the choice the statement is built from.
TEST(SeleccionClientes, LosControlesDeLaVentanaSeLeenComoLaEleccion) {
    analitica::TFormSeleccionDatos_AnaliticaContratosMtoClientes d(1);
    const TSeleccionClientes inicial = TSeleccionClientes::Inicial();
    EsperarMismaSeleccion(d.Seleccion(), inicial);
    const auto indice = [](const char *nombre) {
        const auto &f = analitica::FiltrosClientes();
        for (size_t i = 0; i < f.size(); ++i)
            if (f[i].Nombre == QLatin1String(nombre)) return int(i);
        throw std::logic_error(nombre);
    };
    const analitica::TFilaSeleccion contrato = d.Filas[indice("Contrato")], periodo = d.Filas[indice("Periodo")];
    // A lookup's "Desde" is its "Hasta" too; a plain "Desde" fills an empty "Hasta" when left.
    contrato.Todos->setChecked(false);
    contrato.Desde->setText(QStringLiteral("DEMO-001"));
    periodo.Todos->setChecked(false);
    periodo.Desde->setText(QStringLiteral("2020"));
    emit periodo.Desde->editingFinished();
    Control<QRadioButton>(d, "RadioButtonSoloCancelados")->setChecked(true);
    TSeleccionClientes esperada = inicial;
    esperada.PonerRango(QStringLiteral("Contrato"), QStringLiteral("DEMO-001"), QStringLiteral("DEMO-001"));
    esperada.PonerRango(QStringLiteral("Periodo"), QStringLiteral("2020"), QStringLiteral("2020"));
    esperada.SoloCancelados = true;
    EsperarMismaSeleccion(d.Seleccion(), esperada);
    // Ticked again: the range is open and its edits empty.
    contrato.Todos->setChecked(true);
    const TSeleccionClientes s = d.Seleccion();
    EXPECT_TRUE(s.Todos[indice("Contrato")]);
    EXPECT_TRUE(s.Textos[2 * indice("Contrato")].isEmpty());
    EXPECT_TRUE(s.Textos[2 * indice("Contrato") + 1].isEmpty());
    EXPECT_EQ(s.Textos[2 * indice("Periodo") + 1], QStringLiteral("2020"));
}

}  // namespace

// The exports of the customer analysis from its "Exportar" menu, as a clerk
// takes them: the menu in Spanish; the workbook with the period, the customer
// and the concept each in a column of its own (not one column indented with
// blanks), the years as numbers, the amounts under their own heading and the
// sheet named after the analysis; the page with its title.
TEST_F(AnaliticaClientesTest, LasExportacionesDelMenuSeLeenComoLaRejilla) {
    analitica::TFormAnaliticaContratosMtoClientes w(1, 6040, carpeta_.path());
    TqvIBQuery &q = consulta(todos());
    Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->CargarDesde(q);
    w.BotonDesplegarClick();
    auto *menu = Control<QMenuBar>(w, "mmMain")->findChild<QMenu *>(QStringLiteral("Exportar1"));
    ASSERT_NE(menu, nullptr);
    QStringList entradas;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) entradas << a->text();
    EXPECT_TRUE(entradas.contains(QStringLiteral("Texto"))) << entradas.join(", ").toStdString();
    EXPECT_FALSE(entradas.contains(QStringLiteral("Text"))) << entradas.join(", ").toStdString();
    auto exportar = [&](int tag, const QString &nombre) {
        const QString ruta = QDir(carpeta_.path()).filePath(nombre);
        ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(ruta)});
        for (QAction *a : menu->actions())
            if (a->data().toInt() == tag) a->trigger();
        return ruta;
    };
    const xlsxtest::Libro x(exportar(5, QStringLiteral("clientes.xlsx")));
    ASSERT_TRUE(x.valido());
    EXPECT_EQ(x.nombreHoja().toStdString(),
              QStringLiteral("Analítica Contratos de Mantenimiento Clientes").left(31).toStdString());
    // A year in A, a customer in B under it, a concept in C under that; no text begins with blanks.
    const int anio = contar(QStringLiteral("SELECT FIRST 1 F.ANIO FROM CONTRATOSFICHA F ORDER BY F.ANIO"));
    bool vistoAnio = false, vistoCliente = false, vistoConcepto = false;
    for (int fila = 1; fila <= x.filas(); ++fila) {
        for (const QString &ref : x.fila(fila)) {
            const QString t = x.texto(ref);
            EXPECT_FALSE(x.esCadena(ref) && t.startsWith(QLatin1Char(' ')) && !t.trimmed().isEmpty())
                << ref.toStdString() << " \"" << t.toStdString() << "\"";
        }
        const QString a = QStringLiteral("A%1").arg(fila), b = QStringLiteral("B%1").arg(fila),
                      c = QStringLiteral("C%1").arg(fila);
        if (x.existe(a) && !x.esCadena(a) && x.tieneValor(a) && int(x.numero(a)) >= anio && int(x.numero(a)) < 3000)
            vistoAnio = true;
        if (vistoAnio && x.esCadena(b) && !x.texto(b).contains(QStringLiteral("Totales"))) vistoCliente = true;
        if (vistoCliente && x.esCadena(c) && x.texto(c).contains(QStringLiteral(" - "))) vistoConcepto = true;
        EXPECT_FALSE(x.esCadena(a) && x.texto(a).trimmed() == QString::number(anio))
            << "el año es texto en " << a.toStdString();
    }
    EXPECT_TRUE(vistoAnio && vistoCliente && vistoConcepto) << vistoAnio << vistoCliente << vistoConcepto;

    QFile html(exportar(3, QStringLiteral("clientes.html")));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString pagina = QString::fromUtf8(html.readAll());
    EXPECT_TRUE(pagina.contains(QStringLiteral("<title>Analítica Contratos de Mantenimiento Clientes</title>")))
        << pagina.left(400).toStdString();
}
