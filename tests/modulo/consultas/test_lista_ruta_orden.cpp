// The route-ordered distribution list on the demo company's shipping addresses:
// positions that stay unique, the save in one transaction, re-read rows; and
// on many addresses, the renumbering, the move, the route change and the save
// giving row for row what they gave when they searched the list for each row.
#include "modulo/datos/ListaRutaOrden.h"
#include "modulo/datos/DemoContratos.h"
#include "tests/modulo/consultas/direcciones_masa.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {
// The distribution list's filter, which the contract data module keeps.
TFiltroDistribucion &Filtro() { return DatosComunes->FiltroDistribucion; }
}  // namespace

namespace {

// Each test starts with every address numbered in the database and the list loaded for today with
// nothing filtered out. The filter is shared through DatosComunes, so a test that changes it must
// call Contar for the shown rows to follow.
class ListaRutaOrdenTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_GT(CrearContratosDemo(*comunes_), 0);
        // Midnight today serves as both ends of the period, so the list holds the addresses in
        // force today.
        dia_ = QDateTime(QDate::currentDate(), QTime(0, 0));
        // Positions 1..n along the addresses in id order, all of them sent.
        const QVariant n = valor("SELECT COUNT(*) FROM CONTRATOSENVIOS");
        // Numbers the rows in one server-side block. ENVIARSN starts at 1 everywhere, so unmarking
        // a row later is a real change.
        ejecutar(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN "
            "FOR SELECT IDENVIOS FROM CONTRATOSENVIOS ORDER BY IDENVIOS INTO :ID DO BEGIN I = I + 1; "
            "UPDATE CONTRATOSENVIOS SET ORDEN = :I, ENVIARSN = 1 WHERE IDENVIOS = :ID; END END");
        ASSERT_GT(n.toInt(), 0);
        lista_ = std::make_unique<TListaRutaOrden>(*comunes_);
        lista_->Cargar(dia_, dia_);
        // Cleared first so that nothing stays from an earlier test, then opened up flag by flag.
        // Route 0 stands for any route; Contar at the end applies it all.
        Filtro() = {};
        Filtro().TiposDistribucionTodos = true;
        Filtro().ClientesTodos = Filtro().ZonasTodos = Filtro().TiposTodos = true;
        Filtro().CodPostalesTodos = Filtro().ProvinciasTodos = Filtro().ZonasDirTodos = true;
        Filtro().IdRuta = 0;
        lista_->Contar();
    }
    db::DataSet &l() { return comunes_->RxDireccionesRutaOrden; }
    // ORDEN of every shown row, in the list's order.
    std::vector<int> ordenes() {
        // Walks the list's own cursor and leaves it past the last row: a caller that needs a given
        // row has to locate it again.
        std::vector<int> v;
        for (l().first(); !l().eof(); l().next()) v.push_back(l().fieldByName("ORDEN").asInteger());
        return v;
    }
    // Reads in a transaction of its own, begun at the call, so it sees what is committed by then
    // and none of the list's unsaved changes.
    std::map<int, int> ordenesEnBase() {
        std::map<int, int> m;
        fb::Transaction t(&db());
        t.start();
        {
            // The inner block destroys the statement before its transaction is committed.
            fb::Statement s(&db(), &t);
            s.prepare("SELECT IDENVIOS, ORDEN FROM CONTRATOSENVIOS");
            s.open();
            while (s.fetch()) m[s.value(0).toInt()] = s.value(1).toInt();
        }
        t.commit();
        return m;
    }
    int idActual() { return l().fieldByName("IDCONTRATOSENVIOS").asInteger(); }

    QDateTime dia_;
    std::unique_ptr<TListaRutaOrden> lista_;
};

}  // namespace

TEST_F(ListaRutaOrdenTest, MoverAPosicionDejaLasPosicionesUnicas) {
    const int n = lista_->Contar();
    // The test moves the row in position 8, so it needs at least that many.
    ASSERT_GE(n, 8) << "la demostración tiene pocas direcciones vigentes hoy";
    std::vector<int> esperado(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) esperado[static_cast<size_t>(i)] = i + 1;
    ASSERT_EQ(ordenes(), esperado);
    // The eighth row to position 3: the old 3..7 become 4..8, the rest stay.
    ASSERT_TRUE(l().locate("ORDEN", 8));
    const int movida = idActual();
    std::map<int, int> antes;
    // Old positions are kept by address id, because the rows change place in the list after the
    // move. The walk loses the current row, hence the second locate.
    for (l().first(); !l().eof(); l().next()) antes[idActual()] = l().fieldByName("ORDEN").asInteger();
    ASSERT_TRUE(l().locate("ORDEN", 8));
    lista_->MoverAPosicion(3);
    // The moved row stays current although the list has been sorted again under it.
    EXPECT_EQ(idActual(), movida);
    EXPECT_EQ(ordenes(), esperado);  // 1..n, each once
    for (l().first(); !l().eof(); l().next()) {
        const int id = idActual(), viejo = antes[id], nuevo = l().fieldByName("ORDEN").asInteger();
        const int debe = id == movida ? 3 : (viejo >= 3 && viejo < 8 ? viejo + 1 : viejo);
        EXPECT_EQ(nuevo, debe) << "envío " << id << " estaba en " << viejo;
    }
    EXPECT_TRUE(lista_->Modificada());
    // Downwards too, and a position past the end stops at the last.
    ASSERT_TRUE(l().locate("ORDEN", 2));
    // Moving down closes the gap behind the row: old 3..n become 2..n-1 and the row takes n, so
    // the numbers are again 1..n without a hole.
    lista_->MoverAPosicion(n + 20);
    EXPECT_EQ(l().fieldByName("ORDEN").asInteger(), n);
    EXPECT_EQ(ordenes(), esperado);
}

TEST_F(ListaRutaOrdenTest, PosicionesEscritasQueNoSonNumeros) {
    // Surrounding blanks are accepted. Everything else that is not a whole number from 1 up is
    // refused with the same message, "3a" included, where a lenient parser would read 3.
    EXPECT_EQ(TListaRutaOrden::LeerPosicion(" 12 "), 12);
    for (const char *t : {"", "abc", "3a", "0", "-2", "1,5"}) {
        try {
            TListaRutaOrden::LeerPosicion(QString::fromUtf8(t));
            ADD_FAILURE() << "aceptó «" << t << "»";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("no es una posición válida"), std::string::npos);
        }
    }
}

TEST_F(ListaRutaOrdenTest, RenumerarSoloLasFilasDeLaRuta) {
    // MIN over an empty table is null and reads as 0, in which case the test creates route 900 for
    // itself.
    const int ruta = valor("SELECT MIN(IDRUTAS) FROM RUTAS").toInt();
    if (ruta == 0) ejecutar("INSERT INTO RUTAS (IDRUTAS, CODIGO, NOMBRE) VALUES (900, 'R1', 'Ruta norte')");
    const int idRuta = ruta ? ruta : 900;
    // Three rows on the route, far apart.
    std::vector<int> ids;
    for (l().first(); !l().eof() && ids.size() < 3; l().next()) ids.push_back(idActual());
    // Positions 1, 2 and 3 become 10, 20 and 30 straight in the database, so the list has to be
    // loaded again before it knows of them.
    for (int id : ids)
        ejecutar(QString("UPDATE CONTRATOSENVIOS SET IDRUTA = %1, ORDEN = ORDEN * 10 WHERE IDENVIOS = %2")
                     .arg(idRuta)
                     .arg(id));
    lista_->Cargar(dia_, dia_);
    Filtro().IdRuta = idRuta;
    ASSERT_EQ(lista_->Contar(), 3);
    lista_->Renumerar();
    EXPECT_EQ(ordenes(), (std::vector<int>{1, 2, 3}));
    Filtro().IdRuta = 0;
    lista_->Contar();
    // The others kept their numbers.
    for (l().first(); !l().eof(); l().next()) {
        if (std::find(ids.begin(), ids.end(), idActual()) == ids.end()) {
            // The three route rows held 1 to 3 at the start, so any other row was at 4 or later
            // and must still be there.
            EXPECT_GT(l().fieldByName("ORDEN").asInteger(), 3);
        }
    }
}

TEST_F(ListaRutaOrdenTest, GuardarEnUnaTransaccionYConElFiltroComoEstaba) {
    // Nothing changed: nothing written.
    EXPECT_EQ(lista_->Guardar(), 0);
    const std::map<int, int> antes = ordenesEnBase();
    // Every shown row changes, and the database refuses one of them.
    ejecutar("CREATE EXCEPTION E_NO_ORDEN 'Posición rechazada'");
    // Moving the first row to the end takes old 5 to 4, so the refusal hits one row in the middle
    // of the save, after or before others that would be accepted.
    ejecutar(
        "CREATE TRIGGER T_NO_ORDEN FOR CONTRATOSENVIOS BEFORE UPDATE AS BEGIN "
        "IF (NEW.ORDEN = 4) THEN EXCEPTION E_NO_ORDEN; END");
    ASSERT_TRUE(l().locate("ORDEN", 1));
    lista_->MoverAPosicion(100);  // every row shifts by one
    // Set on purpose, so the check after the failed save shows that Guardar leaves the filter on
    // even when it throws.
    l().setFiltered(true);
    EXPECT_THROW(lista_->Guardar(), std::exception);
    EXPECT_EQ(ordenesEnBase(), antes);  // none written
    EXPECT_TRUE(l().filtered());
    // The changes stay pending after a failure, which lets the same save be tried again once the
    // cause is gone.
    EXPECT_TRUE(lista_->Modificada());
    // Without the trigger it goes through, and writes only what changed.
    ejecutar("DROP TRIGGER T_NO_ORDEN");
    const int n = lista_->Contar();
    // The first row went to n and each other one moved up by one, so all n differ from the
    // database. The save after it writes none, as the list now matches.
    EXPECT_EQ(lista_->Guardar(), n);
    EXPECT_FALSE(lista_->Modificada());
    const std::map<int, int> despues = ordenesEnBase();
    for (l().first(); !l().eof(); l().next()) EXPECT_EQ(despues.at(idActual()), l().fieldByName("ORDEN").asInteger());
    EXPECT_EQ(lista_->Guardar(), 0);
}

TEST_F(ListaRutaOrdenTest, FormaYRutaCeroSeGuardanVacias) {
    // Takes a form that exists, or creates 900 when the table is empty.
    int forma = valor("SELECT MIN(IDCONTRATOSFORMADISTRIBUCION) FROM CONTRATOSFORMADISTRIBUCION").toInt();
    if (forma == 0) {
        ejecutar(
            "INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, NOMBRE, CODIGO, EMPRESA) "
            "VALUES (900, 'Mensajero', 'MENS', 1)");
        forma = 900;
    }
    l().first();
    const int id = idActual();
    // The row gets a form in the database first, so that setting it to 0 in the list is a change
    // and not the value it already had.
    ejecutar(QString("UPDATE CONTRATOSENVIOS SET IDFORMADISTRIBUCION = %1 WHERE IDENVIOS = %2").arg(forma).arg(id));
    lista_->Cargar(dia_, dia_);
    lista_->Contar();
    ASSERT_TRUE(l().locate("IDCONTRATOSENVIOS", id));
    EXPECT_EQ(l().fieldByName("IDFORMADISTRIBUCION").asInteger(), forma);
    l().edit();
    l().fieldByName("IDFORMADISTRIBUCION").setValue(0);
    l().fieldByName("IDRUTA").setValue(0);
    l().post();
    EXPECT_EQ(lista_->Guardar(), 1);
    // In the list 0 means "none"; the save has to turn it into NULL, not write a 0.
    EXPECT_TRUE(valor(QString("SELECT IDFORMADISTRIBUCION FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).isNull());
    EXPECT_TRUE(valor(QString("SELECT IDRUTA FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).isNull());
}

TEST_F(ListaRutaOrdenTest, LoQueEscribeLaFichaNoLoPisaElGuardado) {
    l().first();
    const int id = idActual();
    // The address card writes the position and the remarks at once.
    ejecutar(QString("UPDATE CONTRATOSENVIOS SET ORDEN = 77, OBSERVACIONES = 'Llamar antes', "
                     "NOMBREDIRECCION = 'Nuevo nombre' WHERE IDENVIOS = %1")
                 .arg(id));
    // Brings the row up to date from the database and leaves it current. What is re-read must not
    // count as a change of this user's.
    lista_->Releer({id});
    ASSERT_EQ(idActual(), id);
    EXPECT_EQ(l().fieldByName("ORDEN").asInteger(), 77);
    EXPECT_EQ(l().fieldByName("OBSERVACIONES").asString(), "Llamar antes");
    EXPECT_EQ(l().fieldByName("NOMBREDIRECCION").asString(), "Nuevo nombre");
    // Another row changed by the user: the save writes that one only.
    l().next();
    lista_->MarcarEnviar(false);
    EXPECT_TRUE(lista_->Modificada());
    // One row, the one just unmarked. If the re-read row were still pending the count would be 2,
    // and its old values could overwrite what the card wrote.
    EXPECT_EQ(lista_->Guardar(), 1);
    EXPECT_EQ(valor(QString("SELECT ORDEN FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).toInt(), 77);
    EXPECT_EQ(valor(QString("SELECT OBSERVACIONES FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).toString(),
              "Llamar antes");
}

TEST_F(ListaRutaOrdenTest, AnadirSinRutaConservaLaDeCadaDireccion) {
    ejecutar("INSERT INTO RUTAS (IDRUTAS, CODIGO, NOMBRE) VALUES (901, 'R9', 'Ruta sur')");
    ejecutar(
        "INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, NOMBRE, CODIGO, EMPRESA) "
        "VALUES (901, 'Correo', 'CORR', 1)");
    l().first();
    const int a = idActual();
    l().next();
    const int b = idActual();
    // Only the first address gets a route, so the pair covers both cases: a route to keep and an
    // empty one to leave empty.
    ejecutar(QString("UPDATE CONTRATOSENVIOS SET IDRUTA = 901 WHERE IDENVIOS = %1").arg(a));
    lista_->Cargar(dia_, dia_);
    EXPECT_FALSE(lista_->Modificada());
    // Form 901 is assigned to both; route 0 means "leave each address its own", not "remove it".
    EXPECT_EQ(lista_->AsignarFormaYRuta({a, b}, 901, 0), 2);
    EXPECT_TRUE(lista_->Modificada());  // leaving asks before these are lost
    EXPECT_EQ(lista_->Guardar(), 2);
    EXPECT_EQ(valor(QString("SELECT IDRUTA FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(a)).toInt(), 901);
    EXPECT_TRUE(valor(QString("SELECT IDRUTA FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(b)).isNull());
    EXPECT_EQ(valor(QString("SELECT IDFORMADISTRIBUCION FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(b)).toInt(),
              901);
}

// The customer's name as long as its column holds it reaches the list whole.
TEST_F(ListaRutaOrdenTest, ElNombreLargoDelClienteLlegaEnteroALaLista) {
    l().first();
    const int id = idActual();
    const int cliente = l().fieldByName("IDCLIENTE").asInteger();
    // Fills the name to 128 characters: a narrower field in the list would cut it, and the
    // comparison below would fail.
    const QString nombre(128, QLatin1Char('N'));
    ejecutar(QString("UPDATE CLIENTES SET NOMBRE = '%1' WHERE IDCLIENTES = %2").arg(nombre).arg(cliente));
    lista_->Cargar(dia_, dia_);
    ASSERT_TRUE(l().locate("IDCONTRATOSENVIOS", id));
    EXPECT_EQ(l().fieldByName("NOMBRECLIENTE").asString(), nombre);
}

// ---------------------------------------------------------------- at scale

namespace {

// A row as the operations leave it: the address, its position, route and form.
struct TFila {
    int Id = 0;
    // A QVariant, so that an empty position stays apart from 0.
    QVariant Orden;
    int Ruta = 0, Forma = 0;
    // toInt() gives 0 for a null, so the isNull comparison is what tells an empty position from a
    // real 0.
    bool operator==(const TFila &o) const {
        return Id == o.Id && Orden.isNull() == o.Orden.isNull() && Orden.toInt() == o.Orden.toInt() && Ruta == o.Ruta &&
               Forma == o.Forma;
    }
};
void PrintTo(const TFila &f, std::ostream *os) {
    *os << "{" << f.Id << ", " << (f.Orden.isNull() ? std::string("nulo") : std::to_string(f.Orden.toInt()))
        << ", ruta " << f.Ruta << ", forma " << f.Forma << "}";
}

// The list's operations as they were written before they walked it once (a
// search for each row, each change told to the grid): what they gave, the
// faster ones must give.
void RenumerarComoAntes(TqvRxMemoryData &l) {
    // The ids are taken down before any edit, so the numbers follow the order at the start even if
    // a post moves rows. A number is used up only by a row that locate finds.
    l.sortOnFields(QStringLiteral("ORDEN"), true);
    QList<int> ids;
    for (l.first(); !l.eof(); l.next()) ids << l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    int n = 0;
    for (int id : ids) {
        if (!l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id)) continue;
        l.edit();
        l.fieldByName(QStringLiteral("ORDEN")).setValue(++n);
        l.post();
    }
    l.sortOnFields(QStringLiteral("ORDEN"), true);
    l.first();
}

// Works out all the new positions in a map by id and writes them afterwards, so no shift is
// computed from a number already changed.
void MoverComoAntes(TqvRxMemoryData &l, int Posicion) {
    const int id = l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    l.sortOnFields(QStringLiteral("ORDEN"), true);
    QHash<int, int> nuevo;
    int ultimo = 0;
    for (l.first(); !l.eof(); l.next()) {
        const int orden = l.fieldByName(QStringLiteral("ORDEN")).asInteger();
        nuevo.insert(l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger(), orden);
        ultimo = std::max(ultimo, orden);
    }
    if (!nuevo.contains(id)) return;
    // A target past the end becomes the highest number in use: 5000 with a last position of 140
    // gives 140. With all positions empty it is 1.
    Posicion = std::min(Posicion, std::max(ultimo, 1));
    const int viejo = nuevo.value(id);
    // Only the rows between the two places shift. From 50 to 3, rows 3..49 go up by one; from 2 to
    // 120, rows 3..120 go down by one. Another row with the same old number as the moved one keeps
    // it.
    for (auto it = nuevo.begin(); it != nuevo.end(); ++it) {
        if (it.key() == id)
            it.value() = Posicion;
        else if (Posicion < viejo && it.value() >= Posicion && it.value() < viejo)
            ++it.value();
        else if (Posicion > viejo && it.value() > viejo && it.value() <= Posicion)
            --it.value();
    }
    for (l.first(); !l.eof(); l.next()) {
        const int n = nuevo.value(l.fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger());
        // A row is skipped only if it has a number and it is the right one; an empty position is
        // written even when its new value is 0.
        if (l.fieldByName(QStringLiteral("ORDEN")).asInteger() == n && !l.fieldByName(QStringLiteral("ORDEN")).isNull())
            continue;
        l.edit();
        l.fieldByName(QStringLiteral("ORDEN")).setValue(n);
        l.post();
    }
    l.sortOnFields(QStringLiteral("ORDEN"), true);
    l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id);
}

// The demo's current addresses copied sixty times, over two forms (and none)
// and two routes (and none), with repeated and empty positions.
class ListaRutaOrdenMasa : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_GT(CrearContratosDemo(*comunes_), 0);
        // Commits what the session's transaction still holds, since uncommitted rows are invisible
        // to any other transaction.
        DatosSesion->IBTransaccion.commitRetaining();
        ejecutar("INSERT INTO RUTAS (IDRUTAS, CODIGO, NOMBRE) VALUES (901, 'RN', 'Ruta norte')");
        ejecutar("INSERT INTO RUTAS (IDRUTAS, CODIGO, NOMBRE) VALUES (902, 'RS', 'Ruta sur')");
        for (int f : {901, 902})
            ejecutar(QString("INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, CODIGO, NOMBRE, "
                             "EMPRESA) VALUES (%1, 'F%1', 'Forma %1', 1)")
                         .arg(f));
        tarvo::test::CrearDireccionesEnMasa(db(), 60);
        // Remainders by 5 and by 7 are independent, so every mix of form and route turns up. Id 12
        // gives 2 and 5: form 901, route 901. Id 15 gives 0 and 1: no form, route 902. In 35
        // consecutive ids, 21 have form 901.
        ejecutar(
            "UPDATE CONTRATOSENVIOS SET IDFORMADISTRIBUCION = DECODE(MOD(IDENVIOS, 5), 0, NULL, 1, 902, 901), "
            "IDRUTA = DECODE(MOD(IDENVIOS, 7), 0, NULL, 1, 902, 2, 902, 901), ENVIARSN = MOD(IDENVIOS, 2)");
        dia_ = QDateTime(QDate::currentDate(), QTime(0, 0));
        Filtro() = {};
        Filtro().ClientesTodos = Filtro().ZonasTodos = Filtro().TiposTodos = true;
        Filtro().CodPostalesTodos = Filtro().ProvinciasTodos = Filtro().ZonasDirTodos = true;
        // Only form 901 is shown, so the list always has hidden rows, and the tests can tell
        // whether an operation touches them.
        Filtro().TiposDistribucionTodos = false;
        Filtro().IdFormaDistribucion = 901;
        Filtro().IdRuta = 0;
        lista_ = std::make_unique<TListaRutaOrden>(*comunes_);
        Recargar();
        // Lower bounds that keep the comparisons meaningful: many rows in all, and enough shown
        // ones for the places and positions the tests use.
        ASSERT_GT(Filas(true).size(), 600u);
        ASSERT_GT(Filas().size(), 150u);
    }
    TqvRxMemoryData &l() { return comunes_->RxDireccionesRutaOrden; }
    // Loads from the database, which drops whatever was changed in the list and not saved, then
    // applies the filter.
    void Recargar() {
        lista_->Cargar(dia_, dia_);
        lista_->Contar();
    }
    TFila Actual() {
        return {l().fieldByName("IDCONTRATOSENVIOS").asInteger(), l().fieldByName("ORDEN").value(),
                l().fieldByName("IDRUTA").asInteger(), l().fieldByName("IDFORMADISTRIBUCION").asInteger()};
    }
    // The rows in the list's order: those shown, or every one (the filter off
    // meanwhile); the list is left on its first row.
    std::vector<TFila> Filas(bool Todas = false) {
        const bool filtrada = l().filtered();
        if (Todas) l().setFiltered(false);
        std::vector<TFila> v;
        for (l().first(); !l().eof(); l().next()) v.push_back(Actual());
        // The filter goes back before first(), so the current row is the first of those shown.
        if (Todas) l().setFiltered(filtrada);
        l().first();
        return v;
    }
    // What an operation leaves, done the old way and the new way on the same
    // loaded list.
    void Comparar(const char *Que, const std::function<void()> &Antes, const std::function<void()> &Ahora) {
        SCOPED_TRACE(Que);
        Recargar();
        // Both ways have to start from the same rows. The second load is checked against this
        // copy, so a difference at the end can only come from the operation.
        const std::vector<TFila> cargada = Filas(true);
        Antes();
        const std::vector<TFila> mostradas = Filas(), todas = Filas(true);
        Recargar();
        ASSERT_EQ(Filas(true), cargada);
        Ahora();
        EXPECT_EQ(Filas(), mostradas);
        EXPECT_EQ(Filas(true), todas);
        // Guards against an empty comparison: two operations that both did nothing would agree
        // too.
        EXPECT_NE(todas, cargada);
    }
    // The row at a place among those shown (from 1).
    void IrA(int Fila) {
        l().first();
        for (int i = 1; i < Fila; ++i) l().next();
    }

    QDateTime dia_;
    std::unique_ptr<TListaRutaOrden> lista_;
};

}  // namespace

TEST_F(ListaRutaOrdenMasa, RenumerarDaLoMismoQueAntes) {
    Comparar(
        "forma 901", [&] { RenumerarComoAntes(l()); }, [&] { lista_->Renumerar(); });
    Filtro().IdRuta = 902;
    Comparar(
        "forma 901, ruta 902", [&] { RenumerarComoAntes(l()); }, [&] { lista_->Renumerar(); });
    // The numbers are 1..n along the old order, hidden rows untouched.
    Recargar();
    const std::vector<TFila> antes = Filas(true);
    lista_->Renumerar();
    const std::vector<TFila> mostradas = Filas();
    for (size_t i = 0; i < mostradas.size(); ++i) EXPECT_EQ(mostradas[i].Orden.toInt(), int(i) + 1);
    for (const TFila &f : Filas(true)) {
        // Looks for an identical row anywhere in the earlier copy, not at the same index, because
        // the new numbers can change where hidden rows fall in the list.
        if (f.Forma != 901 || f.Ruta != 902) {
            EXPECT_TRUE(std::find(antes.begin(), antes.end(), f) != antes.end()) << f.Id;
        }
    }
}

TEST_F(ListaRutaOrdenMasa, MoverDaLoMismoQueAntes) {
    struct Caso {
        int Fila, Posicion;
    };
    // One move up, one down, one past the last position and one to the very first.
    for (const Caso c : {Caso{50, 3}, Caso{2, 120}, Caso{30, 5000}, Caso{7, 1}}) {
        const std::string que = "fila " + std::to_string(c.Fila) + " a " + std::to_string(c.Posicion);
        Comparar(
            que.c_str(),
            [&] {
                // Comparar loads the list again before each way, which loses the current row, so
                // each goes to its row itself.
                IrA(c.Fila);
                MoverComoAntes(l(), c.Posicion);
            },
            [&] {
                IrA(c.Fila);
                lista_->MoverAPosicion(c.Posicion);
            });
    }
}

TEST_F(ListaRutaOrdenMasa, CambiarDeRutaMuestraLasMismasFilas) {
    for (int ruta : {901, 902, 0}) {
        SCOPED_TRACE(ruta);
        Filtro().IdRuta = ruta;
        const int n = lista_->Contar();
        EXPECT_EQ(n, Filtro().TotalDirecciones);
        // As the old count walked them: each row of the list that the selection takes.
        std::vector<TFila> esperadas;
        // The expected rows are picked by hand from the unfiltered list, so the filter is not used
        // to check itself. Route 0 takes every route.
        for (const TFila &f : Filas(true))
            if (f.Forma == 901 && (ruta == 0 || f.Ruta == ruta)) esperadas.push_back(f);
        EXPECT_EQ(Filas(), esperadas);
        EXPECT_EQ(n, int(esperadas.size()));
        EXPECT_EQ(Actual(), esperadas.front());  // on the first row
    }
}

TEST_F(ListaRutaOrdenMasa, GuardarEscribeCadaFilaComoLaLista) {
    // Addresses the database has and the list does not. The count must be the same after the save,
    // so no row was added or removed.
    const int ajena = valor("SELECT COUNT(*) FROM CONTRATOSENVIOS").toInt() - int(Filas(true).size());
    // One string with id, position and route of each address outside the list. COALESCE is needed
    // because joining a NULL gives NULL and the address would drop out of it; -1 keeps an empty
    // position apart from 0.
    const QString sinTocar =
        "SELECT LIST(IDENVIOS || ':' || COALESCE(ORDEN, -1) || ':' || COALESCE(IDRUTA, 0), ',') "
        "FROM (SELECT IDENVIOS, ORDEN, IDRUTA FROM CONTRATOSENVIOS WHERE IDENVIOS NOT IN (%1) "
        "ORDER BY IDENVIOS)";
    QStringList cargadas;
    for (const TFila &f : Filas(true)) cargadas << QString::number(f.Id);
    const QVariant otras = valor(sinTocar.arg(cargadas.join(',')));
    // Every kind of change: numbers, a move, other routes and forms, shown rows and hidden ones.
    lista_->Renumerar();
    IrA(10);
    lista_->MoverAPosicion(2);
    QList<int> elegidas;
    // Every address whose id is a multiple of 3, hidden ones included: the assignment goes by id
    // and not by what is shown.
    for (const TFila &f : Filas(true))
        if (f.Id % 3 == 0) elegidas << f.Id;
    EXPECT_EQ(lista_->AsignarFormaYRuta(elegidas, 902, 901), elegidas.size());
    // Narrows the view to route 901 after the reassignment, so the second renumbering works on a
    // different set of rows than the first.
    Filtro().IdRuta = 901;
    lista_->Contar();
    lista_->Renumerar();
    EXPECT_GT(lista_->Guardar(), 100);
    EXPECT_FALSE(lista_->Modificada());
    // Row for row, what the list holds is what the database holds (an empty
    // position is 0 once the row is written: the two are taken as one here).
    const auto sinVacio = [](TFila f) {
        f.Orden = f.Orden.toInt();
        return f;
    };
    std::map<int, TFila> enBase;
    {
        fb::Transaction t(&db());
        t.start();
        fb::Statement s(&db(), &t);
        s.prepare("SELECT IDENVIOS, ORDEN, IDRUTA, IDFORMADISTRIBUCION FROM CONTRATOSENVIOS");
        s.open();
        while (s.fetch()) {
            const int id = s.value(0).toInt();
            enBase[id] = {id, s.value(1), s.value(2).toInt(), s.value(3).toInt()};
        }
        // Closed by hand because here the statement is still alive when its transaction commits.
        s.close();
        t.commit();
    }
    const std::vector<TFila> todas = Filas(true);
    for (const TFila &f : todas) EXPECT_EQ(sinVacio(enBase.at(f.Id)), sinVacio(f));
    EXPECT_EQ(int(enBase.size() - todas.size()), ajena);
    EXPECT_EQ(valor(sinTocar.arg(cargadas.join(','))), otras);
    // Saved: nothing left to write.
    EXPECT_EQ(lista_->Guardar(), 0);
}

// ------------------------------------------------------- two users, one route

namespace {

// What the other user does between this list's load and its save.
struct TCasoOtroUsuario {
    // Shown by SCOPED_TRACE to tell which case failed, as all of them run in one test.
    const char *Nombre;
    // Given the route's five rows (ids by position 1..5) and the other route's
    // rows, writes through the other attachment.
    std::function<void(const std::vector<int> &, const std::vector<int> &)> Hace;
    // True when Guardar must throw TRutaCambiada and write nothing; false when the other user's
    // change does not affect this route's order.
    bool Rechaza;
    bool EnEsteMomento;  // the other's save still open when this one runs
};

}  // namespace

TEST_F(ListaRutaOrdenTest, ElOrdenQueOtroGuardoEnLaMismaRutaNoSeMezclaConElPropio) {
    const auto orden = [](int id, int pos) {
        return QString("UPDATE CONTRATOSENVIOS SET ORDEN = %1 WHERE IDENVIOS = %2").arg(pos).arg(id);
    };
    // This user's move gives the route's first three addresses 3, 1 and 2 and leaves the last two
    // at 4 and 5. A case is refused when the other user changed the order or the members of route
    // 901, and goes through when only route 902 or the remarks changed.
    const std::vector<TCasoOtroUsuario> casos = {
        {"mueve la quinta a la primera posición",
         [&](const std::vector<int> &r, const std::vector<int> &) {
             // Saved on top of this, the two orders would mix: the fifth address and the second
             // would both be in position 1.
             ejecutar(orden(r[4], 1));
             for (int i = 0; i < 4; ++i) ejecutar(orden(r[i], i + 2));
         },
         true, false},
        {"intercambia la cuarta y la quinta, que esta lista no toca",
         [&](const std::vector<int> &r, const std::vector<int> &) {
             // Neither row is among the three this user's save writes, so checking only those
             // would miss the change: the whole route has to be compared.
             ejecutar(orden(r[3], 5));
             ejecutar(orden(r[4], 4));
         },
         true, false},
        {"pasa a esta ruta una dirección de la otra",
         [&](const std::vector<int> &, const std::vector<int> &o) {
             // Position 6 collides with nothing, but the route now has an address this user has
             // not seen, and that is enough to refuse.
             ejecutar(QString("UPDATE CONTRATOSENVIOS SET IDRUTA = 901, ORDEN = 6 WHERE IDENVIOS = %1").arg(o[0]));
         },
         true, false},
        {"está guardando la ruta y aún no ha terminado", nullptr, true, true},
        {"ordena la otra ruta",
         [&](const std::vector<int> &, const std::vector<int> &o) {
             ejecutar(orden(o[0], 8));
             ejecutar(orden(o[2], 6));
         },
         false, false},
        {"cambia las observaciones de una dirección de la ruta",
         [&](const std::vector<int> &r, const std::vector<int> &) {
             ejecutar(
                 QString("UPDATE CONTRATOSENVIOS SET OBSERVACIONES = 'Timbre roto' WHERE IDENVIOS = %1").arg(r[4]));
         },
         false, false},
    };
    ejecutar("INSERT INTO RUTAS (IDRUTAS, CODIGO, NOMBRE) VALUES (901, 'R1', 'Ruta norte')");
    ejecutar("INSERT INTO RUTAS (IDRUTAS, CODIGO, NOMBRE) VALUES (902, 'R2', 'Ruta sur')");
    std::vector<int> todas;
    for (l().first(); !l().eof(); l().next()) todas.push_back(idActual());
    ASSERT_GE(todas.size(), 8u);
    // The first five addresses make up route 901 and the next three route 902; any others stay off
    // both.
    const std::vector<int> ruta(todas.begin(), todas.begin() + 5), otra(todas.begin() + 5, todas.begin() + 8);
    for (const TCasoOtroUsuario &caso : casos) {
        SCOPED_TRACE(caso.Nombre);
        // Both users start from route 901 at 1..5 and route 902 at 6..8.
        for (int i = 0; i < 5; ++i)
            ejecutar(QString("UPDATE CONTRATOSENVIOS SET IDRUTA = 901, ORDEN = %1, OBSERVACIONES = NULL "
                             "WHERE IDENVIOS = %2")
                         .arg(i + 1)
                         .arg(ruta[i]));
        for (int i = 0; i < 3; ++i)
            ejecutar(QString("UPDATE CONTRATOSENVIOS SET IDRUTA = 902, ORDEN = %1 WHERE IDENVIOS = %2")
                         .arg(i + 6)
                         .arg(otra[i]));
        lista_->Cargar(dia_, dia_);
        Filtro().IdRuta = 901;
        ASSERT_EQ(lista_->Contar(), 5);
        // This user moves the first to the third place.
        ASSERT_TRUE(l().locate("IDCONTRATOSENVIOS", ruta[0]));
        lista_->MoverAPosicion(3);
        std::unique_ptr<fb::Transaction> abierta;
        if (caso.EnEsteMomento) {
            // Keeps an uncommitted update on the fifth address, which this user's save has no new
            // position for. Guardar has to notice it all the same and say that the route is being
            // saved right now.
            abierta = std::make_unique<fb::Transaction>(&db());
            abierta->start();
            fb::Statement s(&db(), abierta.get());
            s.prepare(orden(ruta[4], 1));
            s.execute();
        } else {
            caso.Hace(ruta, otra);
        }
        // Taken after the other user's write, as the state a refused save must leave intact. An
        // update still open does not show in it.
        const std::map<int, int> suyo = ordenesEnBase();
        if (caso.Rechaza) {
            try {
                lista_->Guardar();
                ADD_FAILURE() << "guardó sobre el orden del otro usuario";
            } catch (const TListaRutaOrden::TRutaCambiada &e) {
                EXPECT_NE(std::string(e.what()).find(caso.EnEsteMomento ? "en este momento" : "ha cambiado el orden"),
                          std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(ordenesEnBase(), suyo);  // nothing of this user's written
            EXPECT_TRUE(lista_->Modificada());
        } else {
            // Three rows: the one moved and the two that made room for it.
            EXPECT_EQ(lista_->Guardar(), 3);
            const std::map<int, int> ahora = ordenesEnBase();
            EXPECT_EQ(ahora.at(ruta[0]), 3);
            EXPECT_EQ(ahora.at(ruta[1]), 1);
            EXPECT_EQ(ahora.at(ruta[2]), 2);
        }
        // Releases the row before the next case updates it again.
        if (abierta) abierta->rollback();
        // Whatever happened, the route's positions are each held once.
        std::set<int> posiciones;
        for (const auto &[id, pos] : ordenesEnBase()) {
            const bool enRuta =
                valor(QString("SELECT COALESCE(IDRUTA, 0) FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).toInt() ==
                901;
            if (enRuta) {
                // insert reports false for a position already in the set, which is how a repeated
                // one is caught.
                EXPECT_TRUE(posiciones.insert(pos).second) << "posición " << pos << " repetida";
            }
        }
        Filtro().IdRuta = 0;
    }
}
