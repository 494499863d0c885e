// Every list and query of the data module shows the working company's records
// only, and of the contracts only those not marked deleted; the check of
// cancellation incongruences alone covers every contract.
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "tests/modulo/datos/contratos_sql.h"
#include "tests/modulo/datos/interior_datoscomunes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// Opens the data module's queries on a small seeded database and compares the set of values in one
// column with the set expected. The base is three contracts: a live and a deleted one of company
// 1, and a live one of company 2, so a row that leaks in shows as an extra value and a lost one as
// a missing value. Several tests are tables of cases run through one loop of close, set
// parameters, open and compare. Tests that change company set the globals first, then hand the
// module a new context, then reopen.
class ListasEmpresa : public ContratosSqlPrueba {
protected:
    // The ids are kept because the tests compare ids. The last argument of contrato is 1 for the
    // deleted contract alone, and both contracts of company 1 share one type, so it is the deleted
    // mark that keeps borrado_ out of the lists.
    void SetUp() override {
        ContratosSqlPrueba::SetUp();
        const int propio = tipo(1, "MANT");
        propio_ = contrato(propio, 2, "PROPIO", 0);
        borrado_ = contrato(propio, 3, "BORRADO", 1);
        otra_ = contrato(tipo(2, "OTRA"), 8, "OTRA", 0);
    }

    // The values of a column over every row of an open dataset.
    static std::set<QString> valores(db::DataSet &d, const char *columna) {
        // A set folds repeated values, so a contract listed once per period or per line still
        // counts as one. An empty dataset gives an empty set. The scan leaves the dataset at its
        // end.
        std::set<QString> r;
        for (d.first(); !d.eof(); d.next()) r.insert(d.fieldByName(QLatin1String(columna)).asString());
        return r;
    }

    int propio_ = 0, borrado_ = 0, otra_ = 0;
};

// One query to open. The pointers refer to datasets that belong to the module; columna also
// decides what is expected, and parametros stays empty for a query that takes none.
struct CasoLista {
    const char *nombre;
    db::DataSet *conjunto;
    const char *columna;  // the contract's id or code
    std::vector<std::pair<const char *, QVariant>> parametros;
};

// The sets have to be equal, so a query passes with the live contract of company 1 and nothing
// else: a deleted contract, one of company 2 or no row at all fails the case.
TEST_F(ListasEmpresa, LasConsultasDeContratosSonDeLaEmpresaYSinBorrados) {
    TDatosComunes &d = *comunes_;
    // Both ends of the date windows get this same midnight, a window of one day. The date-bound
    // queries find the contract only if today lies in one of its periods, so the seeded periods
    // have to follow the calendar.
    const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
    const std::vector<CasoLista> casos = {
        {"qContratosCabecera", &d.qContratosCabecera, "IDCONTRATOSCABECERA", {}},
        {"qContratosAnios", &d.qContratosAnios, "IDCONTRATOSCABECERA", {}},
        {"qListaEnvios", &d.qListaEnvios, "CODIGOCONTRATO", {{"PARFECHADESDE", hoy}, {"PARFECHAHASTA", hoy}}},
        {"qConsultasClientes", &Interior::qConsultasClientes(d), "IDCONTRATOSCABECERA", {}},
        {"qConsultasClientesConceptos", &Interior::qConsultasClientesConceptos(d), "IDCONTRATOSCABECERA", {}},
        {"qConsultasConceptosClientes", &Interior::qConsultasConceptosClientes(d), "IDCONTRATOSCABECERA", {}},
        {"qConsultasVencimientos", &Interior::qConsultasVencimientos(d), "IDCONTRATOSCABECERA", {}},
        {"qConsultasClientesVenci", &Interior::qConsultasClientesVenci(d), "IDCONTRATOSCABECERA", {}},
        {"qVenciPlanningAnual", &Interior::qVenciPlanningAnual(d), "IDCONTRATOSCABECERA", {}},
        {"qConsultasDistribucion",
         &Interior::qConsultasDistribucion(d),
         "IDCONTRATOSCABECERA",
         {{"PARFECHAHASTA", hoy}}},
        {"qConsultasRenovacion",
         &Interior::qConsultasRenovacion(d),
         "IDCONTRATOSCABECERA",
         {{"PARANIOACTUAL", anio() + 1}, {"PARANIOANTERIOR", anio()}}},
        {"qConsultasIncrementoIPC",
         &Interior::qConsultasIncrementoIPC(d),
         "IDCONTRATOSCABECERA",
         {{"PARANIOACUTAL", anio()}, {"PARANIOANTERIOR", anio() - 1}}},
        {"qConsultasGeneracionAlbaranesIPC", &Interior::qConsultasGeneracionAlbaranesIPC(d), "IDCONTRATOSCABECERA", {}},
        {"qGenerarAlbaranesLista", &Interior::qGenerarAlbaranesLista(d), "IDCONTRATOSCABECERA", {}},
        {"qDireccionesRutaOrden",
         &d.qDireccionesRutaOrden,
         "IDCONTRATOSCABECERA",
         {{"FECHAINICIO", hoy}, {"FECHAFIN", hoy}}},
    };
    // valores reads the column as text, so the id is turned into text too. A case on
    // CODIGOCONTRATO expects the code PROPIO, the others expect propio_.
    const auto esperado = [&](const char *columna) {
        return std::set<QString>{QLatin1String(columna) == QLatin1String("CODIGOCONTRATO") ? QStringLiteral("PROPIO")
                                                                                           : QString::number(propio_)};
    };
    for (const CasoLista &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The table holds db::DataSet pointers, and the parameters are reached through db::Query.
        // The assertion ends the test on a dataset that is no query, before the null pointer is
        // used.
        auto *q = dynamic_cast<db::Query *>(c.conjunto);
        ASSERT_NE(q, nullptr);
        q->close();
        for (const auto &[p, v] : c.parametros) q->paramByName(QLatin1String(p)).setValue(v);
        q->open();
        EXPECT_EQ(valores(*q, c.columna), esperado(c.columna));
    }
    // The navigation list of the contract window, and the period list's contract.
    d.CargarContratosCabecera();
    EXPECT_EQ(valores(d.RxContratosCabecera, "IDCONTRATOSCABECERA"), esperado("IDCONTRATOSCABECERA"));
}

// The check of cancellation incongruences is about the data itself: it lists
// every contract of the database, other companies' and deleted ones included.
TEST_F(ListasEmpresa, LasIncongruenciasDeCancelacionSonDeTodosLosContratos) {
    db::DataSet &q = comunes_->qIncongruenciasCancelacion;
    q.close();
    q.open();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(valores(q, "IDCONTRATOSCABECERA"),
              (std::set<QString>{QString::number(propio_), QString::number(borrado_), QString::number(otra_)}));
    // The deleted contract and the other company's have to give the same year of cancellation as
    // the live one, the year before anio().
    for (q.first(); !q.eof(); q.next()) EXPECT_EQ(q.fieldByName("ANIOCANCELACION").asInteger(), anio() - 1);
}

// The two companies get rows told apart by code and owner, E1 and E2, so a list that ignores its
// owner shows both codes. One table of cases serves two rounds: it states what company 1 sees, and
// the second round derives company 2's values from it.
TEST_F(ListasEmpresa, LasTablasCodificadasSonDeLaEmpresaOElGrupo) {
    TDatosComunes &d = *comunes_;
    ejecutar("INSERT INTO GRUPOEMPRESAS (IDGRUPOEMPRESAS, CODIGO, NOMBRE) VALUES (2, 'G02', 'Otro grupo')");
    for (int empresa : {1, 2}) {
        const QString c = QString("E%1").arg(empresa);
        ejecutar(QString("INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, CODIGO, NOMBRE, "
                         "EMPRESA) VALUES (GEN_ID(GENIDCONTRATOSFORMADISTRIBUCION, 1), '%1', 'Forma %1', %2)")
                     .arg(c)
                     .arg(empresa));
        ejecutar(QString("INSERT INTO CONTRATOSLINEAPRODUCTO (IDCONTRATOSLINEAPRODUCTO, CODIGO, NOMBRE, EMPRESA) "
                         "VALUES (GEN_ID(GENIDCONTRATOSLINEAPRODUCTO, 1), '%1', 'Línea %1', %2)")
                     .arg(c)
                     .arg(empresa));
        // The number goes into table, key and generator alike: with n = 2 the row goes to
        // CONTRATOS_CESTADISTICA2, with key IDCESTADISTICA2 from GEN_CONTRATOS_CESTADISTICA2_ID.
        for (int n : {1, 2})
            ejecutar(QString("INSERT INTO CONTRATOS_CESTADISTICA%3 (IDCESTADISTICA%3, CODIGO, NOMBRE, EMPRESA) "
                             "VALUES (GEN_ID(GEN_CONTRATOS_CESTADISTICA%3_ID, 1), '%1', 'Categoría %1', %2)")
                         .arg(c)
                         .arg(empresa)
                         .arg(n));
        ejecutar(QString("INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, EMPRESA) VALUES "
                         "(GEN_ID(GENIDFORMULARIOS, 1), '%1', %2)")
                     .arg(c)
                     .arg(empresa));
        // LISTADOS belongs to a group and not to a company, so the loop's number serves as the
        // group's id here. PRIVADO is 0 in both rows, which leaves the group to decide who sees
        // them.
        ejecutar(QString("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, PRIVADO, GRUPOEMPRESAS) VALUES "
                         "(GEN_ID(GENIDLISTADOS, 1), '%1', 0, %2)")
                     .arg(c)
                     .arg(empresa));
    }
    struct Caso {
        const char *nombre;
        db::DataSet *conjunto;
        const char *columna;
        std::set<QString> vistos;
    };
    const std::vector<Caso> casos = {
        {"tTiposContratos", &d.tTiposContratos, "CODIGO", {"MANT"}},
        {"qTiposContratos", &d.qTiposContratos, "CODIGO", {"MANT"}},
        {"tFormasDistribucion", &d.tFormasDistribucion, "CODIGO", {"E1"}},
        {"qFormasDistribucion", &d.qFormasDistribucion, "CODIGO", {"E1"}},
        {"tLineasProducto", &d.tLineasProducto, "CODIGO", {"E1"}},
        {"tLineasProductoCat", &d.tLineasProductoCat, "CODIGO", {"E1"}},
        {"tCEstadistica1", &d.tCEstadistica1, "CODIGO", {"E1"}},
        {"tCEstadistica2", &d.tCEstadistica2, "CODIGO", {"E1"}},
        {"tFormularios", &d.tFormularios, "NOMBRE", {"E1"}},
        {"tListados", &d.tListados, "NOMBRE", {"E1"}},
        {"qEmpresas", &d.qEmpresas, "IDEMPRESAS", {"1"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        c.conjunto->close();
        c.conjunto->open();
        EXPECT_EQ(valores(*c.conjunto, c.columna), c.vistos);
    }
    // The other company sees its own.
    EmpresaActiva = 2;
    // The group goes with the company because LISTADOS is filtered by it. Both are set before
    // ContextoDeLaSesion() is called, and the datasets are reopened after the module has its new
    // context; one left open would still hold company 1's rows.
    GrupoEmpresasActivo = 2;
    comunes_->FijarContextoSesion(ContextoDeLaSesion());
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.nombre) + " de la empresa 2");
        c.conjunto->close();
        c.conjunto->open();
        std::set<QString> otros;
        // Turns company 1's values into company 2's: MANT becomes OTRA, 1 becomes 2 and E1 becomes
        // E2.
        for (const QString &v : c.vistos)
            otros.insert(v == "MANT" ? QStringLiteral("OTRA") : v == "1" ? QStringLiteral("2") : QStringLiteral("E2"));
        EXPECT_EQ(valores(*c.conjunto, c.columna), otros);
    }
}

// The counterpart of the first contract test, seen from company 2: otra_ is the one contract that
// may appear, in the queries and in the list loaded after the change of company.
TEST_F(ListasEmpresa, LaOtraEmpresaVeSoloSuContrato) {
    TDatosComunes &d = *comunes_;
    EmpresaActiva = 2;
    d.FijarContextoSesion(ContextoDeLaSesion());
    for (TqvIBQuery *q :
         {&d.qContratosCabecera, &Interior::qConsultasClientes(d), &Interior::qConsultasVencimientos(d)}) {
        SCOPED_TRACE(q->name().toStdString());
        q->close();
        q->open();
        EXPECT_EQ(valores(*q, "IDCONTRATOSCABECERA"), (std::set<QString>{QString::number(otra_)}));
    }
    d.CargarContratosCabecera();
    EXPECT_EQ(valores(d.RxContratosCabecera, "IDCONTRATOSCABECERA"), (std::set<QString>{QString::number(otra_)}));
}

// The address lists by date window: the periods that overlap it (the address
// tab, which also takes the day after a period ends), that contain its one day
// (the address query) or that contain it whole (the route list).
TEST_F(ListasEmpresa, DireccionesPorVentanaDeFechas) {
    TDatosComunes &d = *comunes_;
    const int y = anio();
    const auto F = [](int a, int m, int dia) { return QDateTime(QDate(a, m, dia), QTime(0, 0)); };
    struct Caso {
        const char *nombre;
        TqvIBQuery *consulta;
        // A case with an empty hasta leaves d2 unset as well; the loop below looks at the first
        // character of hasta and then sets one parameter only.
        const char *desde, *hasta;  // parameter names (hasta empty: one parameter)
        QDateTime d1, d2;
        std::set<int> anios;  // periods of the contract whose address is listed
    };
    // The contract has a period for year y - 1 and one for y. A window from 1 January of y + 1
    // still gets period y, which ended the day before; from 2 January it gets none. For the route
    // list, 15 December to 15 January touches both periods but lies whole in neither, so nothing
    // is expected.
    const std::vector<Caso> casos = {
        {"qListaEnvios", &d.qListaEnvios, "PARFECHADESDE", "PARFECHAHASTA", F(y + 1, 1, 1), F(y + 1, 1, 5), {y}},
        {"qListaEnvios", &d.qListaEnvios, "PARFECHADESDE", "PARFECHAHASTA", F(y + 1, 1, 2), F(y + 1, 1, 5), {}},
        {"qListaEnvios", &d.qListaEnvios, "PARFECHADESDE", "PARFECHAHASTA", F(y - 1, 6, 1), F(y, 1, 1), {y - 1, y}},
        {"qListaEnvios", &d.qListaEnvios, "PARFECHADESDE", "PARFECHAHASTA", F(y - 1, 1, 1), F(y - 1, 12, 31), {y - 1}},
        {"qListaEnvios", &d.qListaEnvios, "PARFECHADESDE", "PARFECHAHASTA", F(y - 2, 1, 1), F(y - 2, 12, 31), {}},
        {"qConsultasDistribucion", &Interior::qConsultasDistribucion(d), "PARFECHAHASTA", "", F(y, 12, 31), {}, {y}},
        {"qConsultasDistribucion",
         &Interior::qConsultasDistribucion(d),
         "PARFECHAHASTA",
         "",
         F(y - 1, 1, 1),
         {},
         {y - 1}},
        {"qConsultasDistribucion", &Interior::qConsultasDistribucion(d), "PARFECHAHASTA", "", F(y + 1, 1, 1), {}, {}},
        {"qDireccionesRutaOrden", &d.qDireccionesRutaOrden, "FECHAINICIO", "FECHAFIN", F(y, 3, 1), F(y, 3, 31), {y}},
        {"qDireccionesRutaOrden", &d.qDireccionesRutaOrden, "FECHAINICIO", "FECHAFIN", F(y, 1, 1), F(y, 12, 31), {y}},
        {"qDireccionesRutaOrden",
         &d.qDireccionesRutaOrden,
         "FECHAINICIO",
         "FECHAFIN",
         F(y - 1, 12, 15),
         F(y, 1, 15),
         {}},
    };
    // The period label of each address of the contract.
    std::map<int, int> anioDeFicha;
    {
        // Read straight from the table, apart from the queries under test. The map goes from
        // period id to year and holds the periods of propio_ only.
        fb::Transaction t(&db());
        t.start();
        fb::Statement q(&db(), &t);
        q.prepare(
            QString("SELECT IDCONTRATOSFICHA, ANIO FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1").arg(propio_));
        q.open();
        while (q.fetch()) anioDeFicha[q.value(0).toInt()] = q.value(1).toInt();
        q.close();
        t.commit();
    }
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.nombre) + " " + c.d1.toString("dd/MM/yyyy").toStdString());
        c.consulta->close();
        c.consulta->paramByName(QLatin1String(c.desde)).setValue(c.d1);
        if (*c.hasta) c.consulta->paramByName(QLatin1String(c.hasta)).setValue(c.d2);
        c.consulta->open();
        std::set<int> vistos;
        for (c.consulta->first(); !c.consulta->eof(); c.consulta->next()) {
            // Rows of periods outside the map are passed over, so this test judges the date
            // windows alone; company and deleted mark have their own test.
            const auto it = anioDeFicha.find(c.consulta->fieldByName("IDCONTRATOSFICHA").asInteger());
            if (it != anioDeFicha.end()) vistos.insert(it->second);
        }
        EXPECT_EQ(vistos, c.anios);
    }
}

// Saved search filters: public ones and the user's own private ones, of the
// five lists that have them.
TEST_F(ListasEmpresa, FiltrosGuardadosPublicosYPropios) {
    TDatosComunes &d = *comunes_;
    struct Filtro {
        const char *nombre, *lista;
        int privado, usuario;
    };
    // The session's user is 2. Publico, Formas and DeFiltros are user 1's but public, and
    // PrivadoPropio is private and user 2's: these four show. PrivadoAjeno is private and user
    // 1's. OtraLista is public and user 2's, but its list is not one of the five, so it stays out.
    for (const Filtro &f :
         {Filtro{"Publico", "qContratosCabecera", 0, 1}, Filtro{"PrivadoAjeno", "qContratosAnios", 1, 1},
          Filtro{"PrivadoPropio", "qTiposContratos", 1, 2}, Filtro{"OtraLista", "qOtraLista", 0, 2},
          Filtro{"Formas", "qFormasDistribucion", 0, 1}, Filtro{"DeFiltros", "qFiltrosBusquedas", 0, 1}})
        ejecutar(QString("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, PRIVADO, "
                         "FILTRODEFECTO, USUARIOALTA) VALUES (GEN_ID(GENIDFILTROSBUSQUEDAS, 1), '%1', '%2', %3, 0, %4)")
                     .arg(QLatin1String(f.nombre), QLatin1String(f.lista))
                     .arg(f.privado)
                     .arg(f.usuario));
    const std::set<QString> esperados = {"DeFiltros", "Formas", "PrivadoPropio", "Publico"};
    d.ReabrirListaFiltrosBusquedas();
    EXPECT_EQ(valores(d.qFiltrosBusquedas, "NOMBREFILTRO"), esperados);
    d.ReabrirFiltrosBusquedas();
    EXPECT_EQ(valores(d.tFiltrosBusquedas, "NOMBREFILTRO"), esperados);
    // The two checks below read the row found here: the table name is the list's name without its
    // q, and the user's name is that of user 1, who created Publico.
    ASSERT_TRUE(d.qFiltrosBusquedas.locate("NOMBREFILTRO", "Publico"));
    EXPECT_EQ(d.qFiltrosBusquedas.fieldByName("NombreTablaActuacion").asString(), "ContratosCabecera");
    EXPECT_EQ(d.qFiltrosBusquedas.fieldByName("NOMBREUSUARIOALTA").asString(),
              valor("SELECT USUARIO FROM USUARIOS WHERE IDUSUARIOS = 1").toString());
}

}  // namespace

// The five lists that saved filters act on keep the list-query convention: the
// filter's lines go between the line with WHERE and the last one (ORDER BY), so
// the list's own condition is that one line. A condition over two lines lost
// its second one when a filter was taken off ("Token unknown ... ORDER").
TEST_F(ListasEmpresa, LasListasFiltrablesTienenSuCondicionEnUnaLinea) {
    TDatosComunes &d = *comunes_;
    for (auto [nombre, lista] :
         {std::pair{"qContratosCabecera", &d.qContratosCabecera}, std::pair{"qContratosAnios", &d.qContratosAnios},
          std::pair{"qTiposContratos", &d.qTiposContratos}, std::pair{"qFormasDistribucion", &d.qFormasDistribucion},
          std::pair{"qFiltrosBusquedas", &d.qFiltrosBusquedas}}) {
        SCOPED_TRACE(nombre);
        const QStringList lineas = lista->sql().lines();
        // QuitarLineasFiltro edits the list it is given, so it gets a copy. A list without a
        // filter has to come back unchanged, line for line.
        QStringList sinFiltro = lineas;
        ASSERT_TRUE(QuitarLineasFiltro(sinFiltro));
        EXPECT_EQ(sinFiltro.join(QLatin1Char('\n')).toStdString(), lineas.join(QLatin1Char('\n')).toStdString());
        EXPECT_TRUE(lineas.last().startsWith(QLatin1String("ORDER BY"))) << lineas.last().toStdString();
    }
}
