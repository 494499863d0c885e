// Address labels: the vacation rules at their edges, then both builders over
// the demo contracts' shipping addresses and a route-ordered list.
#include "modulo/conexion/Varios.h"
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/stallmeter.h"
#include "tests/modulo/consultas/direcciones_masa.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"
#include "tests/fixture/respuesta.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {
// The distribution list's filter, which the contract data module keeps.
TFiltroDistribucion &Filtro() { return DatosComunes->FiltroDistribucion; }
}  // namespace

namespace {

// A fixed day is enough here because both rules take the days they compare as arguments. The tests
// over the database use hoy_ instead.
const QDate D(2027, 6, 15);

// One set of arguments for the distribution rule and the answer expected from it. The label range
// runs from desde to hasta, both days included.
struct CasoVentana {
    const char *nombre;
    // These are variants so that a case can pass a null mark or a null date, as a record with
    // empty columns would.
    QVariant aplicar, inicio, fin;
    QDate desde, hasta;
    bool vacaciones;
};

// Wraps a day as a timestamp at midnight. It serves for the vacation columns and for the query's
// date parameter.
QVariant Dia(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

TEST(VacacionesEnEtiquetasDistribucion, BordesDeLaVentana) {
    // The rule these rows pin down: the mark is set, the start is not after hasta, and the end is
    // no earlier than the day before desde. With the range 10 to 20 June, an end on the 9th still
    // counts and one on the 8th does not, while a start on the 20th counts and one on the 21st
    // does not. The time of day is ignored. A missing end means no vacation, but a missing start
    // does not prevent one.
    const CasoVentana casos[] = {
        {"empiezan el mismo dia", 1, Dia(D), Dia(D.addDays(10)), D, D, true},
        {"acaban el mismo dia", 1, Dia(D.addDays(-10)), Dia(D), D, D, true},
        {"acabaron el dia anterior", 1, Dia(D.addDays(-10)), Dia(D.addDays(-1)), D, D, true},
        {"acabaron dos dias antes", 1, Dia(D.addDays(-10)), Dia(D.addDays(-2)), D, D, false},
        {"empiezan al dia siguiente", 1, Dia(D.addDays(1)), Dia(D.addDays(10)), D, D, false},
        {"sin marcar", 0, Dia(D.addDays(-10)), Dia(D.addDays(10)), D, D, false},
        {"marca nula", QVariant(), Dia(D.addDays(-10)), Dia(D.addDays(10)), D, D, false},
        {"empiezan el ultimo dia del rango", 1, Dia(D.addDays(5)), Dia(D.addDays(20)), D.addDays(-5), D.addDays(5),
         true},
        {"empiezan tras el rango", 1, Dia(D.addDays(6)), Dia(D.addDays(20)), D.addDays(-5), D.addDays(5), false},
        {"acaban la vispera del rango", 1, Dia(D.addDays(-20)), Dia(D.addDays(-6)), D.addDays(-5), D.addDays(5), true},
        {"acaban antes de la vispera", 1, Dia(D.addDays(-20)), Dia(D.addDays(-7)), D.addDays(-5), D.addDays(5), false},
        {"con hora en las fechas", 1, QDateTime(D, QTime(18, 30)), QDateTime(D.addDays(3), QTime(9, 0)), D, D, true},
        {"sin fecha de fin", 1, Dia(D.addDays(-3)), QVariant(), D, D, false},
        {"sin fecha de inicio", 1, QVariant(), Dia(D.addDays(3)), D, D, true},
    };
    for (const CasoVentana &c : casos)
        EXPECT_EQ(VacacionesEnEtiquetasDistribucion(c.aplicar, c.inicio, c.fin, c.desde, c.hasta), c.vacaciones)
            << c.nombre;
}

// One case of the route rule, which compares the vacation with a single day instead of a range.
struct CasoRuta {
    const char *nombre;
    QVariant aplicar, inicio, fin;
    bool vacaciones;
};

TEST(VacacionesEnEtiquetasRuta, AmbosDiasIncluidos) {
    // Unlike the distribution rule there is no extra day at the end: a vacation that finished
    // yesterday is over. A mark of 2 counts as set, so the mark is not compared with exactly 1.
    const CasoRuta casos[] = {
        {"de ayer a manana", 1, Dia(D.addDays(-1)), Dia(D.addDays(1)), true},
        {"empiezan hoy", 1, Dia(D), Dia(D.addDays(5)), true},
        {"acaban hoy", 1, Dia(D.addDays(-5)), Dia(D), true},
        {"acabaron ayer", 1, Dia(D.addDays(-5)), Dia(D.addDays(-1)), false},
        {"empiezan manana", 1, Dia(D.addDays(1)), Dia(D.addDays(5)), false},
        {"sin marcar", 0, Dia(D.addDays(-1)), Dia(D.addDays(1)), false},
        {"marca distinta de uno", 2, Dia(D.addDays(-1)), Dia(D.addDays(1)), true},
        {"sin fecha de fin", 1, Dia(D.addDays(-1)), QVariant(), false},
    };
    for (const CasoRuta &c : casos)
        EXPECT_EQ(VacacionesEnEtiquetasRuta(c.aplicar, c.inicio, c.fin, D), c.vacaciones) << c.nombre;
}

// ---------------------------------------------------------------- the builders

class EtiquetasTest : public DatosComunesPrueba {
protected:
    // The base fixture must be up before the demo contracts can be made through comunes_. The
    // number of contracts is asserted because the tests below count on their addresses, for
    // instance the 11 of the distribution query.
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_EQ(CrearContratosDemo(*comunes_), 8);
        // Read once so that the vacation dates, the query's day and the builder's range in one
        // test all start from the same day.
        hoy_ = QDate::currentDate();
    }

    // Opens the distribution query for a day, as its window does.
    void abrirDistribucion(const QDate &dia) {
        TqvIBQuery &q = Interior::qConsultasDistribucion(*comunes_);
        // Closed first so that the query runs again with the new day and also picks up rows
        // changed by SQL since the last opening.
        q.close();
        q.paramByName("PARFECHAHASTA").setValue(Dia(dia));
        q.open();
    }
    // The addresses in the order the query gives them, which is the order expected of the labels.
    // The walk leaves the cursor at the end, and the builder is still expected to cover the whole
    // query afterwards.
    std::vector<int> idsDistribucion() {
        std::vector<int> ids;
        TqvIBQuery &q = Interior::qConsultasDistribucion(*comunes_);
        for (q.first(); !q.eof(); q.next()) ids.push_back(q.fieldByName("IDENVIOS").asInteger());
        return ids;
    }
    // One id per label, so copies show up as repeated ids and both their number and their position
    // can be compared.
    std::vector<int> idsEtiquetas() {
        std::vector<int> ids;
        db::DataSet &e = comunes_->RxEtiquetas;
        for (e.first(); !e.eof(); e.next()) ids.push_back(e.fieldByName("IDENVIOS").asInteger());
        return ids;
    }
    // The first shipping address of a demo contract.
    int envio(const char *codigo) {
        // MIN picks one address where a contract has several, so a change made through this id
        // leaves the contract's other addresses alone. An unknown code gives 0.
        return valor(QString("SELECT MIN(E.IDENVIOS) FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON "
                             "F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON "
                             "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = '%1'")
                         .arg(codigo))
            .toInt();
    }
    // Puts an address on vacation between two days. A null QString stores NULL and an empty one
    // stores '', two different values in the database. EMAILNORMAL is written as well, so a test
    // can tell which of the two sets of columns a label was filled from.
    void vacaciones(int idEnvio, const QDate &inicio, const QDate &fin, const QString &direccion) {
        ejecutar(QString("UPDATE CONTRATOSENVIOS SET APLICARVACACIONESSN = 1, FECHAINICIOVACACIONES = '%1', "
                         "FECHAFINVACACIONES = '%2', DIRECCIONVACACIONES = %3, LOCALIDADVACACIONES = 'DENIA', "
                         "PROVINCIAVACACIONES = 'ALICANTE', PAISVACACIONES = 'ESPAÑA', TELEFONOVACACIONES = "
                         "'965 000 111', CODIGOPOSTALVACACIONES = '03700', EMAILVACACIONES = 'playa@ejemplo.es', "
                         "EMAILNORMAL = 'oficina@ejemplo.es' WHERE IDENVIOS = %4")
                     .arg(inicio.toString("yyyy-MM-dd"), fin.toString("yyyy-MM-dd"),
                          direccion.isNull() ? QString("NULL") : "'" + direccion + "'")
                     .arg(idEnvio));
    }
    // Moves the label list to a label of this address, ready for etiqueta(). False means the
    // address got no label, which some tests expect.
    bool irA(int idEnvio) { return comunes_->RxEtiquetas.locate("IDENVIOS", idEnvio); }
    // Reads from the label the cursor is on, so irA() has to succeed first.
    QString etiqueta(const char *campo) { return comunes_->RxEtiquetas.fieldByName(campo).asString(); }

    QDate hoy_;
};

TEST_F(EtiquetasTest, DistribucionCopiasSeguidasEnElOrdenDeLaConsulta) {
    abrirDistribucion(hoy_);
    const std::vector<int> fuente = idsDistribucion();
    ASSERT_EQ(fuente.size(), 11u);  // three demo contracts deliver to a second site
    // Each run replaces the labels of the one before: 3 copies give 33 labels, not 33 on top of
    // the earlier 11. Zero and negative copies give an open, empty list. The round with -2 comes
    // last and leaves nothing to read, so the list is built again before the fields are checked.
    for (int copias : {0, 1, 3, -2}) {
        SCOPED_TRACE(copias);
        comunes_->GenerarEtiquetasDistribucion(copias, hoy_, hoy_);
        EXPECT_TRUE(comunes_->RxEtiquetas.active());
        std::vector<int> esperado;
        for (int id : fuente)
            for (int c = 0; c < copias; ++c) esperado.push_back(id);
        EXPECT_EQ(idsEtiquetas(), esperado);
    }
    // Every label field that has a column of its name in the query comes from it.
    comunes_->GenerarEtiquetasDistribucion(1, hoy_, hoy_);
    const int id = envio("DEMO-001");
    ASSERT_TRUE(irA(id));
    TqvIBQuery &q = Interior::qConsultasDistribucion(*comunes_);
    // Both datasets have to stand on the same address, since the loop below compares their current
    // records.
    ASSERT_TRUE(q.locate("IDENVIOS", id));
    for (const char *n : {"ANIO", "CODIGOFORMADISTRIBUCION", "ORDEN", "NOMBREDIRECCION", "NIFDIRECCION",
                          "PERSONACONTACTO", "CODIGOCLIENTE", "NOMBRECLIENTE", "OBSERVACIONES", "USUARIOALTA",
                          "FECHAFIRMA", "FECHAINICIO", "FECHAFIN", "CODIGOCONTRATO", "NOMBRECONTRATO", "IDCLIENTE",
                          "IDCONTRATOSFICHA", "IDCONTRATOSTIPOS", "IDCONTRATOSCABECERA"})
        EXPECT_EQ(etiqueta(n), q.fieldByName(n).asString()) << n;
    EXPECT_EQ(etiqueta("CODIGOCONTRATO"), "DEMO-001");
    // The address and the postal code have other names in the query, where the ordinary and the
    // vacation values are separate columns.
    EXPECT_EQ(etiqueta("DIRECCION"), q.fieldByName("DIRECCIONNORMAL").asString());
    EXPECT_EQ(etiqueta("CODIGOPOSTAL"), q.fieldByName("CODIGOPOSTALNORMAL").asString());
    // Without this, two empty values would pass the comparison above.
    EXPECT_FALSE(etiqueta("DIRECCION").isEmpty());
}

TEST_F(EtiquetasTest, DistribucionUsaLaDireccionDeVacacionesSoloDentroDeLaVentana) {
    const int enVentana = envio("DEMO-002");
    const int acabaLaVispera = envio("DEMO-004");
    const int acabaronAntes = envio("DEMO-006");
    const int sinDireccion = envio("DEMO-007");
    const int vacia = envio("DEMO-008");
    // The range is today alone, so these dates sit at the edges: a vacation starting today and one
    // that ended yesterday are in force, and one that ended two days ago is not. The last two are
    // in force without an address, one NULL and one empty.
    vacaciones(enVentana, hoy_, hoy_.addDays(20), "Playa del Arenal, 3");
    vacaciones(acabaLaVispera, hoy_.addDays(-9), hoy_.addDays(-1), "Playa del Arenal, 4");
    vacaciones(acabaronAntes, hoy_.addDays(-9), hoy_.addDays(-2), "Playa del Arenal, 5");
    vacaciones(sinDireccion, hoy_.addDays(-1), hoy_.addDays(1), QString());
    vacaciones(vacia, hoy_.addDays(-1), hoy_.addDays(1), "");
    // Opened only after the updates, because the builder works from the rows this query has read.
    abrirDistribucion(hoy_);
    comunes_->GenerarEtiquetasDistribucion(2, hoy_, hoy_);

    for (int id : {enVentana, acabaLaVispera}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(irA(id));
        EXPECT_TRUE(etiqueta("DIRECCION").startsWith("Playa del Arenal"));
        EXPECT_EQ(etiqueta("LOCALIDAD"), "DENIA");
        EXPECT_EQ(etiqueta("PROVINCIA"), "ALICANTE");
        EXPECT_EQ(etiqueta("PAIS"), QString::fromUtf8("ESPAÑA"));
        EXPECT_EQ(etiqueta("TELEFONO"), "965 000 111");
        EXPECT_EQ(etiqueta("CODIGOPOSTAL"), "03700");
        EXPECT_EQ(etiqueta("EMAIL"), "playa@ejemplo.es");
    }
    // This vacation ended one day too early, so the ordinary columns are used although the
    // vacation ones are filled in.
    ASSERT_TRUE(irA(acabaronAntes));
    EXPECT_EQ(etiqueta("EMAIL"), "oficina@ejemplo.es");
    EXPECT_NE(etiqueta("CODIGOPOSTAL"), "03700");
    EXPECT_FALSE(etiqueta("DIRECCION").startsWith("Playa"));
    // On vacation with nowhere to send: no label at all.
    EXPECT_FALSE(irA(sinDireccion));
    EXPECT_FALSE(irA(vacia));
    // Two copies of the 11 addresses less the two without a vacation address: 18. What is left out
    // is the address, not the contract, so a second site of the same contract would keep its
    // labels.
    EXPECT_EQ(comunes_->RxEtiquetas.recordCount(), 2 * (11 - 2));
}

TEST_F(EtiquetasTest, ConLaFuenteVaciaQuedaAbiertaYVacia) {
    // No demo period covers a day thirty years back, so the query opens without rows.
    abrirDistribucion(hoy_.addYears(-30));
    comunes_->GenerarEtiquetasDistribucion(3, hoy_.addYears(-30), hoy_.addYears(-30));
    EXPECT_TRUE(comunes_->RxEtiquetas.active());
    EXPECT_EQ(comunes_->RxEtiquetas.recordCount(), 0);
    db::DataSet &r = comunes_->RxDireccionesRutaOrden;
    // Closed on purpose: the route builder is expected to open its own source when it finds it
    // closed.
    r.close();
    comunes_->GenerarEtiquetasRutaOrden(3);
    EXPECT_TRUE(r.active());
    EXPECT_TRUE(comunes_->RxEtiquetas.active());
    EXPECT_EQ(comunes_->RxEtiquetas.recordCount(), 0);
}

// The labels' designer and exports show each field by its caption; the ids
// and the logo keep their names.
TEST_F(EtiquetasTest, LosCamposTienenSusTitulos) {
    // Run to have the label list open with its fields, whatever labels it holds.
    comunes_->GenerarEtiquetasRutaOrden(1);
    const db::DataSet &e = comunes_->RxEtiquetas;
    const std::pair<const char *, const char *> titulos[] = {{"ANIO", "Periodo"},
                                                             {"CODIGOFORMADISTRIBUCION", "Cod Distri"},
                                                             {"CODIGOPOSTAL", "C.P"},
                                                             {"TELEFONO", "Teléfono"},
                                                             {"CODIGOCLIENTE", "Cod. Cliente"},
                                                             {"FECHAMODIFICACION", "Fecha Modificación"},
                                                             {"FECHAINICIO", "Inicio Periodo"},
                                                             {"NOMBRECONTRATO", "Noimbre Contrato"},
                                                             {"NOMBREFORMADISTRIBUCION", "Cod Env"},
                                                             {"IDENVIOS", "IDENVIOS"},
                                                             {"LOGOTIPOENVIO", "LOGOTIPOENVIO"}};
    for (const auto &[campo, titulo] : titulos)
        EXPECT_EQ(e.fieldByName(QLatin1String(campo)).displayLabel(), QString::fromUtf8(titulo)) << campo;
    // Counts the fields whose caption is just their name. A new field without a caption, or one
    // that loses its caption, changes the total even if it is not in the list above.
    int sinTitulo = 0;
    for (const db::Field *f : e.fields())
        if (f->displayLabel() == f->fieldName()) ++sinTitulo;
    EXPECT_EQ(sinTitulo, 7);
}

// The parts of a route row that the tests vary; llenar() fills in the rest. The vacation days are
// offsets, so -3 and -1 mean from three days ago until yesterday.
struct FilaRuta {
    int id;
    int enviar;
    int aplicar;
    int desdeHoy, hastaHoy;  // vacation days from today
    int ruta;
    // A null pointer stores a null address, while the other vacation columns are still filled.
    const char *direccionVacaciones;
};

// Fills the route list by hand instead of from the database, so each test decides the marks, dates
// and routes of its rows.
class EtiquetasRutaTest : public EtiquetasTest {
protected:
    // Writes a full record for each row. The ordinary and the vacation values differ except for
    // the country, so a label shows which set it took. Several values derive from the id: row 3
    // gets "Calle Mayor, 3", period id 503 and contract id 903, so a label filled from the wrong
    // row or column is noticed.
    void llenar(const std::vector<FilaRuta> &filas) {
        db::DataSet &r = comunes_->RxDireccionesRutaOrden;
        r.close();
        r.open();
        int orden = 0;
        for (const FilaRuta &f : filas) {
            r.append();
            auto p = [&](const char *n, const QVariant &v) { r.fieldByName(n).setValue(v); };
            p("IDCONTRATOSENVIOS", f.id);
            p("ENVIARSN", f.enviar);
            // Reaches the label as ANIO. In the same way IDCONTRATOSENVIOS becomes IDENVIOS and
            // CODPOSTAL becomes CODIGOPOSTAL, so these are checked apart from the fields that
            // share a name.
            p("PERIODO", 2031);
            p("IDCONTRATOSFICHA", 500 + f.id);
            p("IDFORMADISTRIBUCION", 7);
            p("CODIGOFORMADISTRIBUCION", "MENS");
            p("NOMBREFORMADISTRIBUCION", "Mensajero");
            p("ORDEN", ++orden);
            p("NOMBREDIRECCION", QString("Destino %1").arg(f.id));
            p("NIFDIRECCION", "B12345678");
            p("PERSONACONTACTO", "Ana");
            p("DIRECCION", QString("Calle Mayor, %1").arg(f.id));
            p("LOCALIDAD", "VALENCIA");
            p("PROVINCIA", "VALENCIA");
            p("PAIS", QString::fromUtf8("ESPAÑA"));
            p("TELEFONO", "963 000 000");
            p("CODPOSTAL", "46001");
            p("EMAIL", "mayor@ejemplo.es");
            p("DIRECCIONVACACIONES", f.direccionVacaciones ? QVariant(f.direccionVacaciones) : QVariant());
            p("LOCALIDADVACACIONES", "JAVEA");
            p("PROVINCIAVACACIONES", "ALICANTE");
            p("PAISVACACIONES", QString::fromUtf8("ESPAÑA"));
            p("TELEFONOVACACIONES", "965 111 222");
            p("CODIGOPOSTALVACACIONES", "03730");
            p("EMAILVACACIONES", "javea@ejemplo.es");
            p("IDCLIENTE", 3);
            p("CODIGOCLIENTE", "C0003");
            p("NOMBRECLIENTE", "Cliente tres");
            p("OBSERVACIONES", "Timbre 2");
            p("IDCONTRATOSCABECERA", 900 + f.id);
            p("CODIGOCONTRATO", "R-1");
            p("NOMBRECONTRATO", "Ruta uno");
            p("IDCONTRATOSTIPOS", 4);
            p("IDRUTA", f.ruta);
            p("USUARIOALTA", 2);
            p("FECHAALTA", Dia(hoy_.addDays(-100)));
            // Binary data that starts with a byte outside ASCII. It is compared as bytes later,
            // because a conversion to text could alter it.
            p("LOGOTIPOENVIO", QByteArray("\x89PNG\r\n\x1a\n", 8));
            p("APLICARVACACIONESSN", f.aplicar);
            // The dates are stored even in rows without the mark. Offsets 0 and 0 give a vacation
            // covering today, so in those rows only APLICARVACACIONESSN keeps the ordinary
            // address.
            p("FECHAINICIOVACACIONES", Dia(hoy_.addDays(f.desdeHoy)));
            p("FECHAFINVACACIONES", Dia(hoy_.addDays(f.hastaHoy)));
            p("FECHAINICIO", Dia(hoy_.addDays(-10)));
            p("FECHAFIN", Dia(hoy_.addDays(355)));
            p("FECHAFIRMA", Dia(hoy_.addDays(-400)));
            p("CODIGOTIPOCONTRATO", "MANT");
            r.post();
        }
        // Appending leaves the cursor on the last row.
        r.first();
    }
};

TEST_F(EtiquetasRutaTest, SoloLasMarcadasParaEnviarConSusCopias) {
    // Rows 2 and 4 are not marked for sending. Row 4 also has a vacation in force with an address,
    // which does not earn it a label.
    llenar({{1, 1, 0, 0, 0, 1, nullptr},
            {2, 0, 0, 0, 0, 1, nullptr},
            {3, 1, 0, 0, 0, 2, nullptr},
            {4, 0, 1, -1, 1, 1, "Playa, 1"}});
    for (int copias : {0, 1, 3}) {
        SCOPED_TRACE(copias);
        comunes_->GenerarEtiquetasRutaOrden(copias);
        std::vector<int> esperado;
        for (int id : {1, 3})
            for (int c = 0; c < copias; ++c) esperado.push_back(id);
        EXPECT_EQ(idsEtiquetas(), esperado);
    }
    comunes_->GenerarEtiquetasRutaOrden(1);
    ASSERT_TRUE(irA(3));
    EXPECT_EQ(comunes_->RxEtiquetas.fieldByName("ANIO").asInteger(), 2031);
    EXPECT_EQ(etiqueta("CODIGOPOSTAL"), "46001");
    EXPECT_EQ(etiqueta("DIRECCION"), "Calle Mayor, 3");
    for (const char *n : {"CODIGOFORMADISTRIBUCION",
                          "ORDEN",
                          "NOMBREDIRECCION",
                          "NIFDIRECCION",
                          "PERSONACONTACTO",
                          "CODIGOCLIENTE",
                          "NOMBRECLIENTE",
                          "OBSERVACIONES",
                          "USUARIOALTA",
                          "FECHAALTA",
                          "FECHAFIRMA",
                          "FECHAINICIO",
                          "FECHAFIN",
                          "CODIGOCONTRATO",
                          "NOMBRECONTRATO",
                          "NOMBREFORMADISTRIBUCION",
                          "IDCLIENTE",
                          "IDFORMADISTRIBUCION",
                          "IDCONTRATOSFICHA",
                          "IDCONTRATOSTIPOS",
                          "IDCONTRATOSCABECERA"}) {
        // The label is on address 3, so the source has to be there too before the two are
        // compared.
        ASSERT_TRUE(comunes_->RxDireccionesRutaOrden.locate("IDCONTRATOSENVIOS", 3));
        EXPECT_EQ(etiqueta(n), comunes_->RxDireccionesRutaOrden.fieldByName(n).asString()) << n;
    }
    EXPECT_EQ(comunes_->RxEtiquetas.fieldByName("LOGOTIPOENVIO").asBytes(), QByteArray("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(EtiquetasRutaTest, LaDireccionDeVacacionesIncluyeSusDosDias) {
    // Seen from today, rows 1 to 3 are on vacation, the last two of them on its first and last
    // day. Row 4 ended yesterday, which the distribution labels would still accept. Row 5 starts
    // tomorrow, row 6 lacks the mark, and row 7 is on vacation without an address.
    llenar({{1, 1, 1, -1, 1, 1, "Playa, 1"},
            {2, 1, 1, 0, 3, 1, "Playa, 2"},
            {3, 1, 1, -3, 0, 1, "Playa, 3"},
            {4, 1, 1, -3, -1, 1, "Playa, 4"},
            {5, 1, 1, 1, 3, 1, "Playa, 5"},
            {6, 1, 0, -1, 1, 1, "Playa, 6"},
            {7, 1, 1, -1, 1, 1, nullptr}});
    comunes_->GenerarEtiquetasRutaOrden(1);
    struct Esperado {
        int id;
        bool vacaciones;
    };
    for (const Esperado &e : {Esperado{1, true}, Esperado{2, true}, Esperado{3, true}, Esperado{4, false},
                              Esperado{5, false}, Esperado{6, false}, Esperado{7, true}}) {
        SCOPED_TRACE(e.id);
        ASSERT_TRUE(irA(e.id));
        // The street is not compared in this branch because row 7 has none; rows 1 and 7 are
        // checked for it after the loop.
        if (e.vacaciones) {
            EXPECT_EQ(etiqueta("LOCALIDAD"), "JAVEA");
            EXPECT_EQ(etiqueta("CODIGOPOSTAL"), "03730");
            EXPECT_EQ(etiqueta("EMAIL"), "javea@ejemplo.es");
            EXPECT_EQ(etiqueta("TELEFONO"), "965 111 222");
            EXPECT_EQ(etiqueta("PROVINCIA"), "ALICANTE");
        } else {
            EXPECT_EQ(etiqueta("LOCALIDAD"), "VALENCIA");
            EXPECT_EQ(etiqueta("CODIGOPOSTAL"), "46001");
            EXPECT_EQ(etiqueta("DIRECCION"), QString("Calle Mayor, %1").arg(e.id));
        }
    }
    // On vacation without a vacation address the route label still goes, empty.
    ASSERT_TRUE(irA(7));
    // Nor does it fall back on "Calle Mayor, 7". The distribution builder leaves such an address
    // out instead.
    EXPECT_EQ(etiqueta("DIRECCION"), QString());
    ASSERT_TRUE(irA(1));
    EXPECT_EQ(etiqueta("DIRECCION"), "Playa, 1");
}

TEST_F(EtiquetasRutaTest, RespetaElFiltroDeLaLista) {
    llenar({{1, 1, 0, 0, 0, 1, nullptr}, {2, 1, 0, 0, 0, 2, nullptr}, {3, 1, 0, 0, 0, 1, nullptr}});
    Filtro() = {};
    // With all of these set, the route is the only condition left to restrict the list.
    Filtro().ClientesTodos = Filtro().ZonasTodos = Filtro().TiposTodos = Filtro().CodPostalesTodos =
        Filtro().ProvinciasTodos = Filtro().ZonasDirTodos = Filtro().TiposDistribucionTodos = true;
    Filtro().IdRuta = 1;
    // Switched on once the conditions are complete. Rows 1 and 3 are on route 1, so two copies
    // give 1, 1, 3, 3.
    comunes_->RxDireccionesRutaOrden.setFiltered(true);
    comunes_->GenerarEtiquetasRutaOrden(2);
    EXPECT_EQ(idsEtiquetas(), (std::vector<int>{1, 1, 3, 3}));
    // The conditions belong to the data module and not to this test, so they are cleared along
    // with the switch.
    comunes_->RxDireccionesRutaOrden.setFiltered(false);
    Filtro() = {};
}

// Thousands of labels, from the address query and from the route list: the
// window goes on repainting (and its busy bar moving) while they are built.
TEST_F(EtiquetasRutaTest, MilesDeEtiquetasNoDetienenLaVentana) {
    tarvo::test::CrearDireccionesEnMasa(db(), 900);
    abrirDistribucion(hoy_);
    const size_t direcciones = idsDistribucion().size();
    // With only a few addresses the builder would finish too soon for the measurement to prove
    // anything.
    ASSERT_GT(direcciones, 9000u);
    std::vector<FilaRuta> ruta;
    // Every seventh row is on vacation and every fourteenth also has a vacation address. Of the
    // 10000 rows, 1428 are on vacation and 714 of those have an address. Row 14 therefore shows
    // "Playa, 1", and row 15 its ordinary street.
    for (int i = 1; i <= 10000; ++i) ruta.push_back({i, 1, i % 7 == 0, -1, 1, 1, i % 14 == 0 ? "Playa, 1" : nullptr});
    llenar(ruta);
    // Created after the bulk addresses and the route rows are in place, so preparing them does not
    // count as time the window was held up.
    tarvo::test::MedidaRespuesta medida;
    comunes_->GenerarEtiquetasDistribucion(1, hoy_, hoy_);
    EXPECT_TRUE(medida.tomar()) << "consulta de direcciones";
    EXPECT_EQ(idsEtiquetas().size(), direcciones);
    comunes_->GenerarEtiquetasRutaOrden(1);
    EXPECT_TRUE(medida.tomar()) << "lista por ruta";
    // Equal to the number of rows, which includes those on vacation without an address: they get a
    // label with an empty street.
    EXPECT_EQ(idsEtiquetas().size(), ruta.size());
    ASSERT_TRUE(irA(14));
    EXPECT_EQ(etiqueta("DIRECCION"), "Playa, 1");
    ASSERT_TRUE(irA(15));
    EXPECT_EQ(etiqueta("DIRECCION"), "Calle Mayor, 15");
}

}  // namespace

namespace {

TEST_F(EtiquetasTest, LaConsultaDeDistribucionAbreConElTextoQueLePoneSuVentana) {
    // The distribution window writes its own column list: without IDRUTA
    // and the other address columns that the design's E.* brings.
    TqvIBQuery &q = Interior::qConsultasDistribucion(*comunes_);
    q.close();
    // Kept so that the query can be given its own text again at the end.
    const QString diseno = q.sql().text();
    // This text keeps the :EMPRESA and :PARFECHAHASTA parameters, so abrirDistribucion() works on
    // it unchanged. It has no CODIGOPOSTAL column: that field is calculated from
    // CODIGOPOSTALNORMAL, which therefore has to be in the list.
    q.sql().setText(
        "SELECT E.IDENVIOS, E.NOMBREDIRECCION, E.CODIGOPOSTALNORMAL, E.DIRECCIONNORMAL, CL.CODIGO AS CODIGOCLIENTE,\n"
        "  C.CODIGO AS CodigoContrato, F.FECHAINICIO, C.IDCONTRATOSCABECERA\n"
        "FROM CONTRATOSENVIOS E\n"
        "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = E.IDCLIENTE\n"
        "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA\n"
        "  LEFT JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
        "  LEFT JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
        "WHERE T.EMPRESA = :EMPRESA AND C.BORRADO = 0 AND CAST(F.FECHAINICIO AS DATE) <= :PARFECHAHASTA\n"
        "  AND :PARFECHAHASTA <= CAST(F.FECHAFIN AS DATE)\n"
        "ORDER BY C.CODIGO, E.IDENVIOS");
    abrirDistribucion(hoy_);
    ASSERT_TRUE(q.active());
    EXPECT_EQ(q.recordCount(), 11);
    // findField() gives null for a missing column, so the absence can be tested directly.
    EXPECT_EQ(q.findField("IDRUTA"), nullptr);
    // The ORDER BY on the contract code puts DEMO-001 first.
    q.first();
    EXPECT_EQ(q.fieldByName("CODIGOCONTRATO").asString(), "DEMO-001");
    // The calculated postal code still follows its column.
    EXPECT_EQ(q.fieldByName("CODIGOPOSTAL").asString(), "#" + q.fieldByName("CODIGOPOSTALNORMAL").asString());
    // Back to the design's text, every column of the design is there again.
    q.close();
    // The text is replaced while the query is closed, and the next opening builds the columns from
    // it.
    q.sql().setText(diseno);
    abrirDistribucion(hoy_);
    EXPECT_NE(q.findField("IDRUTA"), nullptr);
    EXPECT_EQ(idsDistribucion().size(), 11u);
}

}  // namespace
