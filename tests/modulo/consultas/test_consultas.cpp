// The query windows on a fresh demo database with a few contracts of our own:
// each window's selection against the rows it lists, the totals, the
// confirmation of due dates and the planning year.
#include "modulo/consultas/ConsultasVentanas.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvIBQuery.h"
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/DemoPlantillas.h"
#include "plataforma/datos/memorydataset.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"
#include "tests/modulo/datos/grupos_informe.h"
#include "tests/fixture/controles.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using tarvo::test::Control;

namespace {

// Fixture shared by the window tests. Contract Q1 (9001) is the one they should list: period 9101
// of 2024 with due dates 9301 to 9303, period 9102 of 2025 with 9304, and period 9103 of 2025 with
// none. Q2 and Q3 are there to be left out. Tests quote these ids and amounts literally, so a
// change to a row here moves expected lists and totals further down.
class Consultas : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        // Type ZZ1 in the working company and a type of the same code in company 2.
        for (const char *empresa : {"901, 1", "902, 2"})
            ejecutar(QStringLiteral("INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, EMPRESA, CODIGO, NOMBRE, "
                                    "IDSERIEALBARAN, IDARTICULOPRINCIPAL, IDALMACENFICHA) VALUES (%1, 'ZZ1', "
                                    "'Pruebas', 1, 1, 1)")
                         .arg(QLatin1String(empresa)));
        // The code fills two places, because %4 stands twice in the text: "Q1" also gives the name
        // 'Contrato Q1'. The signing date is the same for every contract, and the case that
        // selects by signature relies on it.
        auto cabecera = [&](int id, int tipo, int cliente, const char *codigo, int borrado) {
            ejecutar(QStringLiteral("INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, "
                                    "CODIGO, NOMBRE, FECHAFIRMA, BORRADO) VALUES (%1, %2, %3, '%4', 'Contrato %4', "
                                    "'2024-03-01', %5)")
                         .arg(id)
                         .arg(tipo)
                         .arg(cliente)
                         .arg(QLatin1String(codigo))
                         .arg(borrado));
        };
        // The year is used three times: 2024 gives ANIO 2024 and a period from 2024-01-01 to
        // 2024-12-31. The total is passed in and not worked out from the lines, so the two can
        // differ.
        auto ficha = [&](int id, int cabecera, int anio, double total) {
            ejecutar(QStringLiteral("INSERT INTO CONTRATOSFICHA (IDCONTRATOSFICHA, IDCONTRATOSCABECERA, ANIO, "
                                    "FECHAINICIO, FECHAFIN, IDSERIE, TOTALALBARAN) VALUES (%1, %2, %3, '%3-01-01', "
                                    "'%3-12-31', 1, %4)")
                         .arg(id)
                         .arg(cabecera)
                         .arg(anio)
                         .arg(total));
        };
        // With CANTIDAD at 1, the price serves as the line's amount too, hence %4 twice.
        auto linea = [&](int id, int ficha, int numero, double precio) {
            ejecutar(QStringLiteral("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, "
                                    "IDARTICULO, NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, IMPORTELINEA) VALUES "
                                    "(%1, %2, 1, 'Linea %3', %3, 1, %4, %4)")
                         .arg(id)
                         .arg(ficha)
                         .arg(numero)
                         .arg(precio));
        };
        // The date is text with its time of day, which the tests of the range's ends need.
        // CONFIRMADO is not given a value; the tests below expect no due date at 1 until they
        // confirm some.
        auto vencimiento = [&](int id, int ficha, int anio, const char *fecha, double importe) {
            ejecutar(
                QStringLiteral("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, ANIO, "
                               "FECHAVENCIMIENTO, IMPORTE) VALUES (%1, %2, %3, '%4', %5)")
                    .arg(id)
                    .arg(ficha)
                    .arg(anio)
                    .arg(QLatin1String(fecha))
                    .arg(importe));
        };
        cabecera(9001, 901, 1, "Q1", 0);
        ficha(9101, 9001, 2024, 100);
        for (int n = 1; n <= 3; ++n) linea(9201 + n, 9101, n, 10 * n);
        vencimiento(9301, 9101, 2024, "2024-03-01 00:00:00", 30);
        // Half an hour before midnight on the last day of March, and the next one at the first
        // instant of April: together they pin down where a selection up to 31 March has to stop.
        vencimiento(9302, 9101, 2024, "2024-03-31 23:30:00", 30);
        vencimiento(9303, 9101, 2024, "2024-04-01 00:00:00", 40);
        ficha(9102, 9001, 2025, 50);
        linea(9205, 9102, 1, 50);
        vencimiento(9304, 9102, 2025, "2025-01-15 00:00:00", 50);
        ficha(9103, 9001, 2025, 0);  // a second period of 2025, without due dates
        // Deleted, and of another company: never listed.
        cabecera(9002, 901, 2, "Q2", 1);
        // Its due date falls in March 2024 like those of Q1, so a date range alone would not keep
        // it out.
        ficha(9104, 9002, 2024, 10);
        linea(9206, 9104, 1, 10);
        vencimiento(9305, 9104, 2024, "2024-03-15 00:00:00", 10);
        // Type 902 carries the code ZZ1 as well, so the filter by type code lets this contract
        // through and the company is what must exclude it.
        cabecera(9003, 902, 3, "Q3", 0);
        ficha(9105, 9003, 2024, 20);
        linea(9207, 9105, 1, 20);
        vencimiento(9306, 9105, 2024, "2024-03-10 00:00:00", 20);
    }

    // The window's type group restricted to ZZ1, so that the demo's contracts stay out.
    static void SoloPruebas(TFormConsultaBase::TGrupoCodigos *Tipos) {
        // The lower code is the one bound set here; Hasta is left as the window has it. Tests call
        // this before selecting, otherwise the demo's own contracts would join the expected lists.
        Tipos->Todos->setChecked(false);
        Tipos->Desde->setText(QStringLiteral("ZZ1"));
    }
    // Sets both ends, so a single day is asked for by passing the same date twice.
    static void Fechas(TFormConsultaBase::TGrupoFechas *G, const QDate &Desde, const QDate &Hasta) {
        G->Todas->setChecked(false);
        G->Desde->setDate(Desde);
        G->Hasta->setDate(Hasta);
    }
    // The integer column Campo of every listed row, in order.
    static QList<int> Columna(TFormConsultaBase &V, const char *Campo) {
        // Walks the window's own dataset, so it leaves the cursor at the end and has read the
        // whole list by then. A null comes out as 0. A closed query gives an empty list, just like
        // an open one without rows; a test that must tell them apart checks active() as well.
        QList<int> r;
        db::DataSet &q = V.Consulta();
        if (!q.active()) return r;
        q.first();
        while (!q.eof()) {
            const db::Field &f = q.fieldByName(QLatin1String(Campo));
            r << (f.isNull() ? 0 : f.asInteger());
            q.next();
        }
        return r;
    }
    // Works on a copy, so the caller's list keeps the order in which the window showed it. Used
    // where the test is about which rows are listed and not about their order.
    static QList<int> Ordenada(QList<int> l) {
        std::sort(l.begin(), l.end());
        return l;
    }
    // One "title: text" string for each dialog recorded since the last clearRecord. The record
    // belongs to the service and not to the window, so tests clear it before the step they want to
    // watch.
    QStringList Dialogos() const {
        QStringList r;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record())
            r << d.title + QStringLiteral(": ") + d.text;
        return r;
    }
};

// Each case sets up a new window over the same rows and presses select. Selecting changes no row,
// so the cases do not depend on their order.
TEST_F(Consultas, VencimientosSeleccionesYFilas) {
    // elegir adjusts the window after the type filter is in place; ids must be written in
    // ascending order because the listed ones are sorted before comparing; dialogos holds the
    // expected messages in the order shown.
    struct Caso {
        const char *nombre;
        std::function<void(TFormConsultasVencimientosClientes &)> elegir;
        QList<int> ids;
        QStringList dialogos;
    };
    using V = TFormConsultasVencimientosClientes;
    const QList<Caso> casos = {
        {"todo", [](V &) {}, {9301, 9302, 9303, 9304}, {}},
        // Both end days included, whatever the time of day the due date holds.
        {"fecha de vencimiento",
         [](V &v) {
             // Of the three due dates of 2024, 9302 at 23:30 on the 31st is in and 9303 at
             // midnight on 1 April is out.
             Fechas(v.Vencimiento, {2024, 3, 1}, {2024, 3, 31});
         },
         {9301, 9302},
         {}},
        {"firma desde su día",
         [](V &v) {
             // The four due dates hang from Q1, signed on 2024-03-01, so a range of that single
             // day brings them all.
             Fechas(v.Firma, {2024, 3, 1}, {2024, 3, 1});
         },
         {9301, 9302, 9303, 9304},
         {}},
        {"fecha fin",
         [](V &v) {
             // Periods 9102 and 9103 both end that day, but 9103 has no due dates, which leaves
             // 9304.
             Fechas(v.Fin, {2025, 12, 31}, {2025, 12, 31});
         },
         {9304},
         {}},
        {"importes con coma",
         [](V &v) {
             // The decimal comma has to be read whole: a bound cut to 30 would also let in 9301
             // and 9302, whose amount is exactly 30. What remains is 40 and 50.
             v.Importes->Todos->setChecked(false);
             v.Importes->Desde->setText(QStringLiteral("30,5"));
         },
         {9303, 9304},
         {}},
        {"periodo",
         [](V &v) {
             v.Periodos->Todos->setChecked(false);
             v.Periodos->Desde->setText(QStringLiteral("2025"));
         },
         {9304},
         {}},
        // Ticking and unticking empties the edits: each empty bound is told
        // and left out, the rest of the selection runs.
        {"periodo e importes vaciados",
         [](V &v) {
             // From ticked, three clicks untick, tick and untick again, so the group ends up
             // restricted with both bounds empty. click() is used because setChecked would not
             // emit clicked, the signal of a user's own click.
             for (TFormConsultaBase::TGrupoNumeros *g : {v.Periodos, v.Importes}) {
                 g->Todos->click();
                 g->Todos->click();
                 g->Todos->click();
             }
         },
         {9301, 9302, 9303, 9304},
         {QStringLiteral("Campo Erroneo: El campo Periodo Desde es incorrecto"),
          QStringLiteral("Campo Erroneo: El campo Periodo Hasta es incorrecto"),
          QStringLiteral("Campo Erroneo: El campo Importe Desde es incorrecto"),
          QStringLiteral("Campo Erroneo: El campo Importe Hasta es incorrecto")}},
        {"periodo erróneo",
         [](V &v) {
             // The wrong lower bound is dropped but the upper one still counts: 9304, of 2025, is
             // missing from the result.
             v.Periodos->Todos->setChecked(false);
             v.Periodos->Desde->setText(QStringLiteral("20x5"));
             v.Periodos->Hasta->setText(QStringLiteral("2024"));
         },
         {9301, 9302, 9303},
         {QStringLiteral("Campo Erroneo: El campo Periodo Desde es incorrecto")}},
        // A number its column cannot hold is refused as letters are (it used to wrap: 67560 became 2024).
        {"periodo que no cabe",
         [](V &v) {
             // 67560 - 65536 = 2024. A bound that wrapped would leave out 9304, so finding all
             // four rows shows that it was not applied.
             v.Periodos->Todos->setChecked(false);
             v.Periodos->Hasta->setText(QStringLiteral("67560"));
         },
         {9301, 9302, 9303, 9304},
         {QStringLiteral("Campo Erroneo: El campo Periodo Hasta es incorrecto")}},
        {"contrato y confirmados",
         [](V &v) {
             // No choice is made within Confirmados, so the one in force at the start must let
             // unconfirmed due dates through: none of the four has been confirmed.
             v.Contratos->Todos->setChecked(false);
             v.Contratos->Desde->setText(QStringLiteral("Q1"));
             v.Confirmados->Todos->setChecked(false);
         },
         {9301, 9302, 9303, 9304},
         {}},
        {"facturados",
         [](V &v) {
             // SetUp marks no due date as invoiced, so this choice has to give an empty list, and
             // without any message.
             v.Facturados->Todos->setChecked(false);
             v.Facturados->Primero->setChecked(true);
         },
         {},
         {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Cleared before the window is built, so that a dialog raised by its construction would
        // also show up in the comparison.
        ui::DialogService::instance().clearRecord();
        TFormConsultasVencimientosClientes v;
        SoloPruebas(v.Tipos);
        c.elegir(v);
        v.SpeedButtonSeleccionConsultaClick();
        EXPECT_EQ(Ordenada(Columna(v, "IDCONTRATOSVENCIMIENTOS")), c.ids);
        EXPECT_EQ(Dialogos(), c.dialogos);
    }
}

// The choice of periods whose due dates are still to be generated, where the rows come from the
// period and have no due date behind them.
TEST_F(Consultas, VencimientosSinGenerarTraenElPeriodoUnaVez) {
    TFormConsultasVencimientosClientes v;
    SoloPruebas(v.Tipos);
    v.Generados[1]->setChecked(true);
    v.SpeedButtonSeleccionConsultaClick();
    // Of Q1's three periods, 9103 is the one without due dates, and it must come once.
    EXPECT_EQ(Columna(v, "IDCONTRATOSFICHA"), QList<int>{9103});
    // The 0 is Columna's reading of a null: the row has no due date to identify.
    EXPECT_EQ(Columna(v, "IDCONTRATOSVENCIMIENTOS"), QList<int>{0});
    // Looking a field up by name would not reveal a second column of the same name, so the fields
    // are counted. The comparison ignores case because the names may differ in that alone.
    int columnas = 0;
    for (const db::Field *f : v.Consulta().fields())
        if (f->fieldName().compare(QLatin1String("IDCONTRATOSFICHA"), Qt::CaseInsensitive) == 0) ++columnas;
    EXPECT_EQ(columnas, 1);
    EXPECT_TRUE(Dialogos().isEmpty());
    EXPECT_TRUE(Control<QToolButton>(v, "SpeedButtonListadoConsulta")->isEnabled());
}

// Goes through three situations on one window: a row held by someone else, the same list with
// every row free, and no list at all. The order matters, since the last part checks that the
// confirmations of the second one survive.
TEST_F(Consultas, ConfirmarTodosEnUnaTransaccionONinguno) {
    TFormConsultasVencimientosClientes v;
    SoloPruebas(v.Tipos);
    v.SpeedButtonSeleccionConsultaClick();
    // Counting the rows walks the list to its end, so here Confirmar works on a list already read
    // in full. A partly read one has its own test below.
    ASSERT_EQ(Columna(v, "IDCONTRATOSVENCIMIENTOS").size(), 4);

    // Another user holds one of the rows: nothing changes.
    {
        // An update left uncommitted holds row 9303. The other three are free, so an
        // implementation that saved row by row would leave some of them confirmed.
        fb::Transaction otro(&db());
        otro.start();
        db().executeImmediate(QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = 41 WHERE "
                                             "IDCONTRATOSVENCIMIENTOS = 9303"),
                              otro);
        ui::DialogService::instance().clearRecord();
        TFormConfirmarVencimientos d(&v);
        d.Confirmar(1);
        // Rolled back before the first ASSERT, which could leave the test: this frees the row and
        // keeps its amount at 40.
        otro.rollback();
        const QStringList dialogos = Dialogos();
        ASSERT_EQ(dialogos.size(), 1);
        // In Spanish: the engine's own words go to the log.
        EXPECT_EQ(dialogos[0].toStdString(),
                  "Error en Confirmar: Otro usuario tiene en uso alguno de los vencimientos de la lista: no se ha "
                  "cambiado ninguno. Inténtelo de nuevo cuando termine.");
        // Asked of the database and not of the window's list, because a partial change might have
        // been saved without being displayed.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE CONFIRMADO = 1")), 0);
    }

    // The same list, not selected again: a failed attempt must leave it fit for another one.
    ui::DialogService::instance().clearRecord();
    TFormConfirmarVencimientos d(&v);
    d.Confirmar(1);
    EXPECT_EQ(Dialogos(), QStringList{QStringLiteral("Proceso Terminado: Proceso Terminado")});
    // Two counts, for what must change and for what must not: the second covers the demo's due
    // dates and those of Q2 and Q3.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE CONFIRMADO = 1 AND "
                                    "IDCONTRATOSVENCIMIENTOS BETWEEN 9301 AND 9304")),
              4);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE CONFIRMADO = 1 AND "
                                    "IDCONTRATOSVENCIMIENTOS NOT BETWEEN 9301 AND 9304")),
              0);
    // The list shows the new values.
    EXPECT_EQ(Columna(v, "CONFIRMADO"), (QList<int>{1, 1, 1, 1}));

    // Unconfirming before any selection changes nothing, and says so.
    Interior::qConsultasVencimientos(*DatosComunes).close();
    ui::DialogService::instance().clearRecord();
    TFormConfirmarVencimientos sinLista(&v);
    // A value of 0 would take the confirmation away from the four rows, so the count of 4 at the
    // end proves that nothing was touched.
    sinLista.Confirmar(0);
    EXPECT_EQ(Dialogos(),
              QStringList{QStringLiteral("Proceso Terminado: No hay vencimientos en la lista: no se ha "
                                         "cambiado ninguno. Haga antes la selección de los vencimientos.")});
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE CONFIRMADO = 1")), 4);
}

// The list was selected; meanwhile another user deleted a due date of it, moved
// its contract to another company, or deleted the contract. "Confirmar" changes
// only what is still this company's, and says how many it left.
TEST_F(Consultas, ConfirmarDejaLoQueOtroUsuarioBorroOPasoAOtraEmpresaYLoCuenta) {
    // valor is what Confirmar is asked to set, and apartados the number of listed rows it must
    // report as left alone. deshacer is null when the next case needs nothing put back.
    struct Caso {
        const char *nombre;
        const char *otro;  // what the other user did after the selection
        int valor;
        QList<int> confirmados;  // the due dates 9301-9304 with CONFIRMADO = 1 after it
        int apartados;
        const char *deshacer;  // what puts the contract back for the next case
    };
    // The cases run in this order over the same rows. The first confirms 9301 to 9303 and loses
    // 9304 for good, so the next two list three rows. They ask for 0, and the rows still being at
    // 1 afterwards is the proof that they were skipped.
    const Caso casos[] = {
        {"un vencimiento borrado",
         "DELETE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = 9304",
         1,
         {9301, 9302, 9303},
         1,
         nullptr},
        {"el contrato en otra empresa",
         "UPDATE CONTRATOSCABECERA SET IDCONTRATOSTIPOS = 902 WHERE "
         "IDCONTRATOSCABECERA = 9001",
         0,
         {9301, 9302, 9303},
         3,
         "UPDATE CONTRATOSCABECERA SET IDCONTRATOSTIPOS = 901 WHERE IDCONTRATOSCABECERA = 9001"},
        {"el contrato borrado",
         "UPDATE CONTRATOSCABECERA SET BORRADO = 1 WHERE IDCONTRATOSCABECERA = 9001",
         0,
         {9301, 9302, 9303},
         3,
         nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        TFormConsultasVencimientosClientes v;
        SoloPruebas(v.Tipos);
        v.SpeedButtonSeleccionConsultaClick();
        ASSERT_FALSE(Columna(v, "IDCONTRATOSVENCIMIENTOS").isEmpty());
        // Runs after the selection and before Confirmar, so the window's list is out of date by
        // then. Done any earlier, the selection itself would leave those rows out and there would
        // be nothing to report.
        ejecutar(QString::fromLatin1(c.otro));
        ui::DialogService::instance().clearRecord();
        TFormConfirmarVencimientos d(&v);
        d.Confirmar(c.valor);
        // Read from the table and not from the window, whose list may still contain rows that are
        // no longer this company's.
        QList<int> confirmados;
        for (const QVector<QVariant> &f : consultar(
                 QStringLiteral("SELECT IDCONTRATOSVENCIMIENTOS FROM CONTRATOSVENCIMIENTOS WHERE CONFIRMADO = 1 AND "
                                "IDCONTRATOSVENCIMIENTOS BETWEEN 9301 AND 9304 ORDER BY 1")))
            confirmados << f.value(0).toInt();
        EXPECT_EQ(confirmados, c.confirmados);
        // Comparing the whole list of dialogs also requires that there is exactly one, with the
        // count of rows left alone inside it.
        EXPECT_EQ(Dialogos(),
                  QStringList{
                      QStringLiteral("Proceso Terminado: Proceso Terminado\n%1 vencimiento(s) de la lista no se han "
                                     "cambiado: otro usuario los ha borrado, o ha borrado su contrato o lo ha pasado a "
                                     "otra empresa, desde que se hizo la selección.")
                          .arg(c.apartados)});
        if (c.deshacer) ejecutar(QString::fromLatin1(c.deshacer));
    }
}

// The session's attachment ended from outside, as a server that goes would:
// "Confirmar" says so in Spanish (the engine's words go to the log) and what
// it left, and nothing changed.
TEST_F(Consultas, ConfirmarSinConexionLoDiceYNoCambiaNada) {
    TFormConsultasVencimientosClientes v;
    SoloPruebas(v.Tipos);
    v.SpeedButtonSeleccionConsultaClick();
    ASSERT_EQ(Columna(v, "IDCONTRATOSVENCIMIENTOS").size(), 4);
    // The id has to be asked for while the session's attachment is still alive.
    const qlonglong id = tarvo::test::IdConexion(DatosSesion->BaseDatosKelvo);
    // With an id of 0 the DELETE would match no attachment and Confirmar would simply succeed.
    ASSERT_NE(id, 0);
    // In Firebird, deleting a row of MON$ATTACHMENTS ends that attachment. The order goes through
    // the test's own connection, which stays open and can still count at the end.
    ejecutar(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id));

    ui::DialogService::instance().clearRecord();
    TFormConfirmarVencimientos d(&v);
    d.Confirmar(1);
    // The dialogs are joined into one text, so a second message would break the comparison as
    // well.
    EXPECT_EQ(
        Dialogos().join(QLatin1Char('\n')).toStdString(),
        "Error en Confirmar: Se ha perdido la conexión con la base de datos: no se ha cambiado ningún vencimiento.");
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE CONFIRMADO = 1")), 0);
}

// A list longer than what it has read (a chunk of one row here): "Confirmar"
// changes every due date of it, the rows it had not read included, and the
// list shows them all afterwards, in the same order, also when the change
// fails and nothing changes.
TEST_F(Consultas, ConfirmarUnaListaQueNoSeHaLeidoEntera) {
    // Set on the shared query before the selection opens it, so that opening it does not bring in
    // all four rows.
    Interior::qConsultasVencimientos(*DatosComunes).setBufferChunks(1);
    TFormConsultasVencimientosClientes v;
    SoloPruebas(v.Tipos);
    v.SpeedButtonSeleccionConsultaClick();
    // Kept in the order shown, as the reference for the comparisons after each attempt. Taking it
    // reads the list to its end, so the list has to be selected anew before Confirmar is tried.
    const QList<int> lista = Columna(v, "IDCONTRATOSVENCIMIENTOS");
    ASSERT_EQ(Ordenada(lista), (QList<int>{9301, 9302, 9303, 9304}));
    // Selects again and makes sure that part of the list is still unread; without that check the
    // test could pass on a complete list and prove nothing.
    const auto seleccion = [&] {
        v.SpeedButtonSeleccionConsultaClick();
        ASSERT_FALSE(Interior::qConsultasVencimientos(*DatosComunes).allRowsFetched());
    };

    seleccion();
    {
        // The row held is the last of the list, which has not been read yet. Confirmar can meet
        // the conflict only if it goes beyond the rows already fetched.
        fb::Transaction otro(&db());
        otro.start();
        db().executeImmediate(QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = 41 WHERE "
                                             "IDCONTRATOSVENCIMIENTOS = %1")
                                  .arg(lista.last()),
                              otro);
        ui::DialogService::instance().clearRecord();
        TFormConfirmarVencimientos d(&v);
        d.Confirmar(1);
        otro.rollback();
        ASSERT_EQ(Dialogos().size(), 1);
        EXPECT_TRUE(Dialogos()[0].startsWith(QStringLiteral("Error en Confirmar: Otro usuario tiene en uso")));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE CONFIRMADO = 1")), 0);
        // The failed attempt must not have lost the unread rows or moved the others.
        EXPECT_EQ(Columna(v, "IDCONTRATOSVENCIMIENTOS"), lista);
    }

    // The comparison above read the list through, so it is selected once more to be incomplete
    // again.
    seleccion();
    ui::DialogService::instance().clearRecord();
    TFormConfirmarVencimientos d(&v);
    d.Confirmar(1);
    EXPECT_EQ(Dialogos(), QStringList{QStringLiteral("Proceso Terminado: Proceso Terminado")});
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE CONFIRMADO = 1 AND "
                                    "IDCONTRATOSVENCIMIENTOS BETWEEN 9301 AND 9304")),
              4);
    // Compared without sorting, because the order is part of what has to survive.
    EXPECT_EQ(Columna(v, "IDCONTRATOSVENCIMIENTOS"), lista);
    EXPECT_EQ(Columna(v, "CONFIRMADO"), (QList<int>{1, 1, 1, 1}));
}

// Runs the windows over the same contract, each with its own kind of row. The expected total is
// 100 + 50 + 0 from the three periods.
TEST_F(Consultas, VentanasConTotalYFilas) {
    // crear hands over a new window with its selection already prepared. An empty total stands for
    // a window that has no box for it.
    struct Caso {
        const char *nombre;
        std::function<TFormConsultaBase *()> crear;
        const char *columna;
        QList<int> filas;
        QString total;
    };
    const QList<Caso> casos = {
        {"clientes y vencimientos",
         [] {
             auto *v = new TFormConsultasClientesVencimientos;
             SoloPruebas(v->Tipos);
             return v;
         },
         "IDCONTRATOSVENCIMIENTOS",
         {9301, 9302, 9303, 9304},
         QStringLiteral("150 €")},
        {"clientes general",
         [] {
             // One row for each period, so contract 9001 appears three times, the period without
             // due dates included.
             auto *v = new TFormConsultasClientesGeneral;
             SoloPruebas(v->Tipos);
             return v;
         },
         "IDCONTRATOSCABECERA",
         {9001, 9001, 9001},
         QStringLiteral("150 €")},
        // A period's total counts once, however many of its lines are listed.
        {"clientes y conceptos",
         [] {
             // Period 9101 is listed on three lines. Adding its total on every one would give 350
             // (3 * 100 + 50) instead of 150. Period 9103 has no lines and does not appear.
             auto *v = new TFormConsultasClientesConceptos;
             SoloPruebas(v->Tipos);
             return v;
         },
         "IDCONTRATOSLINEASALBARAN",
         {9202, 9203, 9204, 9205},
         QStringLiteral("150 €")},
        {"conceptos",
         [] {
             auto *v = new TFormConsultasConceptosClientes;
             SoloPruebas(v->Tipos);
             return v;
         },
         "IDCONTRATOSLINEASALBARAN",
         {9202, 9203, 9204, 9205},
         QString()},
        {"clientes general con periodo",
         [] {
             // The upper bound leaves period 9101 alone, so both the rows and the total shrink:
             // one row and 100.
             auto *v = new TFormConsultasClientesGeneral;
             SoloPruebas(v->Tipos);
             v->Periodos->Todos->setChecked(false);
             v->Periodos->Hasta->setText(QStringLiteral("2024"));
             return v;
         },
         "IDCONTRATOSCABECERA",
         {9001},
         QStringLiteral("100 €")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().clearRecord();
        // Takes ownership of the window crear made, which is destroyed before the next case builds
        // its own.
        std::unique_ptr<TFormConsultaBase> v(c.crear());
        v->SpeedButtonSeleccionConsultaClick();
        EXPECT_EQ(Ordenada(Columna(*v, c.columna)), c.filas);
        // Only the windows with a total have its box.
        const auto *total = v->findChild<QLineEdit *>(QStringLiteral("EditTotalImportes"));
        EXPECT_EQ(total ? total->text() : QString(), c.total);
        EXPECT_TRUE(Dialogos().isEmpty()) << Dialogos().join('\n').toStdString();
    }
    // No decimals are added to a whole amount, and there is no separator of thousands. 0.125 is
    // exact in binary, so it lies halfway between 0.12 and 0.13, and the lower one is expected.
    EXPECT_EQ(TextoTotalImportes(0), QStringLiteral("0 €"));
    EXPECT_EQ(TextoTotalImportes(1234.5), QStringLiteral("1234,5 €"));
    EXPECT_EQ(TextoTotalImportes(0.125), QStringLiteral("0,12 €"));
}

// The demo listings of the due dates by customer group as the window orders its
// rows, by either choice of " Ordenar ": one group for each contract listed.
TEST_F(Consultas, LosListadosDeVencimientosPorClienteAgrupanComoOrdenaLaVentana) {
    // The demo's contracts are wanted here, so the type filter is not applied: grouping needs
    // several contracts with rows to put in order.
    ASSERT_GT(CrearContratosDemo(*comunes_), 0);
    for (const bool porAnio : {false, true}) {
        SCOPED_TRACE(porAnio ? "por año" : "por periodo");
        TFormConsultasClientesVencimientos v;
        (porAnio ? v.RadioButtonOrdenarAnio : v.RadioButtonOrdenarPeriodo)->setChecked(true);
        v.SpeedButtonSeleccionConsultaClick();
        TqvIBQuery &q = v.Consulta();
        // With a single row any order would group correctly.
        ASSERT_GT(q.recordCount(), 1);
        const rpt::Report r = PlantillaDemoListado(porAnio ? 6060 : 6050);
        // The key of the group is taken with front() below, so there has to be one.
        ASSERT_EQ(r.groups.size(), 1u);
        rpt::Bindings b;
        b.add(QStringLiteral("qEmpresas"), &comunes_->qEmpresas);
        b.add(QStringLiteral("qConsultasClientesVenci"), &q);
        b.setMain(QStringLiteral("qConsultasClientesVenci"), &q);
        // A group ends when its key changes. If the rows of a contract were not together, its
        // group would close and open again, and the report would have more footers than contracts.
        const int contratos = ValoresDeClave(q, r.groups.front().key);
        EXPECT_GT(contratos, 1);
        EXPECT_EQ(PiesDeGrupo(*rpt::prepare(r, b, {})), contratos);
    }
}

// No select button is pressed in this test: a change of year alone has to refresh the rows.
TEST_F(Consultas, PlanningPorAnio) {
    TFormConsultasVencimientosPlanning v;
    SoloPruebas(v.Tipos);
    ui::DialogService::instance().clearRecord();
    Control<QSpinBox>(v, "RxSpinAnioActual")->setValue(2025);
    // Two periods of the year: the contract is listed twice.
    EXPECT_EQ(Columna(v, "IDCONTRATOSCABECERA"), (QList<int>{9001, 9001}));
    // Q1 has one period in 2024, so the contract comes once.
    Control<QSpinBox>(v, "RxSpinAnioActual")->setValue(2024);
    EXPECT_EQ(Columna(v, "IDCONTRATOSCABECERA"), QList<int>{9001});
    // The user empties the year's text.
    Control<QSpinBox>(v, "RxSpinAnioActual")->setFocus();
    // The text is deleted with the keyboard as a user would do it, since setValue cannot leave the
    // box without text.
    Control<QSpinBox>(v, "RxSpinAnioActual")->selectAll();
    QTest::keyClick(Control<QSpinBox>(v, "RxSpinAnioActual"), Qt::Key_Delete);
    ASSERT_TRUE(Control<QSpinBox>(v, "RxSpinAnioActual")->cleanText().isEmpty());
    // An empty list could also mean a closed query, so the query is first checked to be open.
    EXPECT_TRUE(v.Consulta().active());
    EXPECT_TRUE(Columna(v, "IDCONTRATOSCABECERA").isEmpty());
    EXPECT_TRUE(Dialogos().isEmpty()) << Dialogos().join('\n').toStdString();
    // A year the period column cannot hold: a field in error, and nothing listed.
    Control<QSpinBox>(v, "RxSpinAnioActual")->setValue(67560);
    // Wrapped to 16 bits, 67560 would be 2024 and list contract 9001.
    EXPECT_TRUE(Columna(v, "IDCONTRATOSCABECERA").isEmpty());
    // The single message is the one for this year: emptying the box before it was no error.
    EXPECT_EQ(Dialogos(), QStringList{QStringLiteral("Campo Erroneo: El campo Año es incorrecto")});
}

TEST_F(Consultas, UnCodigoNoPasaDeLaLongitudDeSuColumna) {
    TFormConsultasVencimientosClientes v;
    SoloPruebas(v.Tipos);
    // CONTRATOSCABECERA.CODIGO holds 10 characters: the 16 typed stop at 10.
    v.Contratos->Todos->setChecked(false);
    v.Contratos->Desde->setFocus();
    // Typed key by key so that the edit's own limit does the cutting. "Q1" and eight of the
    // fourteen X's fit.
    QTest::keyClicks(v.Contratos->Desde, QStringLiteral("Q1XXXXXXXXXXXXXX"));
    EXPECT_EQ(v.Contratos->Desde->text(), QStringLiteral("Q1XXXXXXXX"));
    EXPECT_EQ(v.Contratos->Hasta->maxLength(), 10);
    EXPECT_EQ(v.Tipos->Desde->maxLength(), 10);
    ui::DialogService::instance().clearRecord();
    // A code cut to the column's width must get through the query. Other messages are not excluded
    // here, just the one of a failed query.
    v.SpeedButtonSeleccionConsultaClick();
    EXPECT_TRUE(v.Consulta().active());
    for (const QString &d : Dialogos())
        EXPECT_FALSE(d.startsWith(QStringLiteral("Error en la consulta"))) << d.toStdString();
    // Were the edit to let it through, the query says why in one line, without its SQL.
    v.Contratos->Desde->setMaxLength(32767);
    // setText also cuts to maxLength, so the limit had to be raised first for the 16 characters to
    // reach the query.
    v.Contratos->Desde->setText(QStringLiteral("Q1XXXXXXXXXXXXXX"));
    ui::DialogService::instance().clearRecord();
    v.SpeedButtonSeleccionConsultaClick();
    // The message must name the parameter at fault and the length that fits, while the absence of
    // SELECT and of the table name shows that the statement was not copied into it.
    const QStringList d = Dialogos();
    ASSERT_EQ(d.size(), 1);
    EXPECT_TRUE(d[0].startsWith(QStringLiteral("Error en la consulta"))) << d[0].toStdString();
    EXPECT_TRUE(d[0].contains(QStringLiteral("PARCONTRATODESDE"))) << d[0].toStdString();
    EXPECT_TRUE(d[0].contains(QStringLiteral("caben 10"))) << d[0].toStdString();
    EXPECT_FALSE(d[0].contains(QStringLiteral("SELECT")) || d[0].contains(QStringLiteral("CONTRATOSFICHA")))
        << d[0].toStdString();
}

// EnCadaFila is reached through a window of the base; the walk itself needs none.
struct ConsultaExpuesta : TFormConsultaBase {
    using TFormConsultaBase::EnCadaFila;
};

// Every row shown is reached once, also when a row's post reorders the list
// under the walk (the next row is then no longer the one after).
TEST(EnCadaFila, CadaFilaMostradaUnaVezAunqueElOrdenCambie) {
    // reordenar sorts the list after each post, and filtrar leaves half of the rows out of sight.
    struct TCaso {
        const char *nombre;
        bool reordenar;
        bool filtrar;
    };
    for (const TCaso &caso : {TCaso{"en su orden", false, false}, TCaso{"reordenada al guardar", true, false},
                              TCaso{"filtrada y reordenada", true, true}}) {
        SCOPED_TRACE(caso.nombre);
        db::MemoryDataSet l;
        l.addFieldDef(QStringLiteral("ID"), db::FieldType::Integer);
        l.addFieldDef(QStringLiteral("ORDEN"), db::FieldType::Integer);
        l.addFieldDef(QStringLiteral("VISTAS"), db::FieldType::Integer);
        l.open();
        // Eight rows whose ORDEN matches their ID. VISTAS starts at 0 and counts how often the
        // walk reaches each one.
        for (int i = 1; i <= 8; ++i) {
            l.append();
            l.fieldByName(QStringLiteral("ID")).setValue(i);
            l.fieldByName(QStringLiteral("ORDEN")).setValue(i);
            l.fieldByName(QStringLiteral("VISTAS")).setValue(0);
            l.post();
        }
        if (caso.filtrar) {
            // Lets the even IDs through, so the walk should reach 2, 4, 6 and 8.
            l.onFilterRecord = [](db::DataSet &d, bool &acepta) {
                acepta = d.fieldByName(QStringLiteral("ID")).asInteger() % 2 == 0;
            };
            l.setFiltered(true);
        }
        // Keeps a post made in the course of sorting from starting another sort.
        bool ordenando = false;
        if (caso.reordenar)
            l.afterPost = [&](db::DataSet &) {
                if (ordenando) return;
                ordenando = true;
                l.sortOnFields(QStringLiteral("ORDEN"));
                ordenando = false;
            };
        // Each row goes to the end of the order as it is reached.
        int siguiente = 100;
        // Row 1 gets ORDEN 101 and moves behind row 8 once posted; a plain next() from there would
        // end the walk with seven rows unseen. The callback just sets the fields, and the editing
        // and posting are left to EnCadaFila.
        ConsultaExpuesta::EnCadaFila(l, [&](db::DataSet &d) {
            d.fieldByName(QStringLiteral("VISTAS")).setValue(d.fieldByName(QStringLiteral("VISTAS")).asInteger() + 1);
            d.fieldByName(QStringLiteral("ORDEN")).setValue(++siguiente);
        });
        // The handler and the filter are taken off before checking, so the loop below sees all
        // eight rows and can tell that the hidden ones were not reached.
        l.afterPost = nullptr;
        l.setFiltered(false);
        for (l.first(); !l.eof(); l.next()) {
            const int id = l.fieldByName(QStringLiteral("ID")).asInteger();
            // Row 3 must have 0 visits when the filter is on and 1 when it is off. A 2 would mean
            // that reordering made the walk return to a row.
            EXPECT_EQ(l.fieldByName(QStringLiteral("VISTAS")).asInteger(), !caso.filtrar || id % 2 == 0 ? 1 : 0)
                << "fila " << id;
        }
    }
}

}  // namespace
