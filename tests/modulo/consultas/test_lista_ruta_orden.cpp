// The route-ordered distribution list on the demo company's shipping addresses:
// positions that stay unique, the save in one transaction, re-read rows.
#include "modulo/consultas/ListaRutaOrden.h"
#include "modulo/datos/DemoContratos.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

class ListaRutaOrdenTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_GT(CrearContratosDemo(*comunes_), 0);
        dia_ = QDateTime(QDate::currentDate(), QTime(0, 0));
        // Positions 1..n along the addresses in id order, all of them sent.
        const QVariant n = valor("SELECT COUNT(*) FROM CONTRATOSENVIOS");
        ejecutar("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN "
                 "FOR SELECT IDENVIOS FROM CONTRATOSENVIOS ORDER BY IDENVIOS INTO :ID DO BEGIN I = I + 1; "
                 "UPDATE CONTRATOSENVIOS SET ORDEN = :I, ENVIARSN = 1 WHERE IDENVIOS = :ID; END END");
        ASSERT_GT(n.toInt(), 0);
        lista_ = std::make_unique<TListaRutaOrden>(*comunes_);
        lista_->Cargar(dia_, dia_);
        ReiniciarSeleccionDistribucion();
        DistribucionTiposDistribucionTodos = true;
        DistribucionClientesTodos = DistribucionZonasTodos = DistribucionTiposTodos = true;
        DistribucionCodPostalesTodos = DistribucionProvinciasTodos = DistribucionZonasDirTodos = true;
        DistribucionIdRuta = 0;
        lista_->Contar();
    }
    db::DataSet &l() { return comunes_->RxDireccionesRutaOrden; }
    // ORDEN of every shown row, in the list's order.
    std::vector<int> ordenes() {
        std::vector<int> v;
        for (l().first(); !l().eof(); l().next()) v.push_back(l().fieldByName("ORDEN").asInteger());
        return v;
    }
    std::map<int, int> ordenesEnBase() {
        std::map<int, int> m;
        fb::Transaction t(&db());
        t.start();
        {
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
    ASSERT_GE(n, 8) << "la demostración tiene pocas direcciones vigentes hoy";
    std::vector<int> esperado(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) esperado[static_cast<size_t>(i)] = i + 1;
    ASSERT_EQ(ordenes(), esperado);
    // The eighth row to position 3: the old 3..7 become 4..8, the rest stay.
    ASSERT_TRUE(l().locate("ORDEN", 8));
    const int movida = idActual();
    std::map<int, int> antes;
    for (l().first(); !l().eof(); l().next()) antes[idActual()] = l().fieldByName("ORDEN").asInteger();
    ASSERT_TRUE(l().locate("ORDEN", 8));
    lista_->MoverAPosicion(3);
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
    lista_->MoverAPosicion(n + 20);
    EXPECT_EQ(l().fieldByName("ORDEN").asInteger(), n);
    EXPECT_EQ(ordenes(), esperado);
}

TEST_F(ListaRutaOrdenTest, PosicionesEscritasQueNoSonNumeros) {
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
    const int ruta = valor("SELECT MIN(IDRUTAS) FROM RUTAS").toInt();
    if (ruta == 0) ejecutar("INSERT INTO RUTAS (IDRUTAS, CODIGO, NOMBRE) VALUES (900, 'R1', 'Ruta norte')");
    const int idRuta = ruta ? ruta : 900;
    // Three rows on the route, far apart.
    std::vector<int> ids;
    for (l().first(); !l().eof() && ids.size() < 3; l().next()) ids.push_back(idActual());
    for (int id : ids)
        ejecutar(QString("UPDATE CONTRATOSENVIOS SET IDRUTA = %1, ORDEN = ORDEN * 10 WHERE IDENVIOS = %2").arg(idRuta).arg(id));
    lista_->Cargar(dia_, dia_);
    DistribucionIdRuta = idRuta;
    ASSERT_EQ(lista_->Contar(), 3);
    lista_->Renumerar();
    EXPECT_EQ(ordenes(), (std::vector<int>{1, 2, 3}));
    DistribucionIdRuta = 0;
    lista_->Contar();
    // The others kept their numbers.
    for (l().first(); !l().eof(); l().next()) {
        if (std::find(ids.begin(), ids.end(), idActual()) == ids.end()) {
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
    ejecutar("CREATE TRIGGER T_NO_ORDEN FOR CONTRATOSENVIOS BEFORE UPDATE AS BEGIN "
             "IF (NEW.ORDEN = 4) THEN EXCEPTION E_NO_ORDEN; END");
    ASSERT_TRUE(l().locate("ORDEN", 1));
    lista_->MoverAPosicion(100);  // every row shifts by one
    l().setFiltered(true);
    EXPECT_THROW(lista_->Guardar(), std::exception);
    EXPECT_EQ(ordenesEnBase(), antes);  // none written
    EXPECT_TRUE(l().filtered());
    EXPECT_TRUE(lista_->Modificada());
    // Without the trigger it goes through, and writes only what changed.
    ejecutar("DROP TRIGGER T_NO_ORDEN");
    const int n = lista_->Contar();
    EXPECT_EQ(lista_->Guardar(), n);
    EXPECT_FALSE(lista_->Modificada());
    const std::map<int, int> despues = ordenesEnBase();
    for (l().first(); !l().eof(); l().next())
        EXPECT_EQ(despues.at(idActual()), l().fieldByName("ORDEN").asInteger());
    EXPECT_EQ(lista_->Guardar(), 0);
}

TEST_F(ListaRutaOrdenTest, FormaYRutaCeroSeGuardanVacias) {
    int forma = valor("SELECT MIN(IDCONTRATOSFORMADISTRIBUCION) FROM CONTRATOSFORMADISTRIBUCION").toInt();
    if (forma == 0) {
        ejecutar("INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, NOMBRE, CODIGO, EMPRESA) "
                 "VALUES (900, 'Mensajero', 'MENS', 1)");
        forma = 900;
    }
    l().first();
    const int id = idActual();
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
    EXPECT_TRUE(valor(QString("SELECT IDFORMADISTRIBUCION FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).isNull());
    EXPECT_TRUE(valor(QString("SELECT IDRUTA FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).isNull());
}

TEST_F(ListaRutaOrdenTest, LoQueEscribeLaFichaNoLoPisaElGuardado) {
    l().first();
    const int id = idActual();
    // The address card writes the position and the remarks at once.
    ejecutar(QString("UPDATE CONTRATOSENVIOS SET ORDEN = 77, OBSERVACIONES = 'Llamar antes', "
                     "NOMBREDIRECCION = 'Nuevo nombre' WHERE IDENVIOS = %1").arg(id));
    lista_->Releer({id});
    ASSERT_EQ(idActual(), id);
    EXPECT_EQ(l().fieldByName("ORDEN").asInteger(), 77);
    EXPECT_EQ(l().fieldByName("OBSERVACIONES").asString(), "Llamar antes");
    EXPECT_EQ(l().fieldByName("NOMBREDIRECCION").asString(), "Nuevo nombre");
    // Another row changed by the user: the save writes that one only.
    l().next();
    lista_->MarcarEnviar(false);
    EXPECT_TRUE(lista_->Modificada());
    EXPECT_EQ(lista_->Guardar(), 1);
    EXPECT_EQ(valor(QString("SELECT ORDEN FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).toInt(), 77);
    EXPECT_EQ(valor(QString("SELECT OBSERVACIONES FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).toString(),
              "Llamar antes");
}

TEST_F(ListaRutaOrdenTest, AnadirSinRutaConservaLaDeCadaDireccion) {
    ejecutar("INSERT INTO RUTAS (IDRUTAS, CODIGO, NOMBRE) VALUES (901, 'R9', 'Ruta sur')");
    ejecutar("INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, NOMBRE, CODIGO, EMPRESA) "
             "VALUES (901, 'Correo', 'CORR', 1)");
    l().first();
    const int a = idActual();
    l().next();
    const int b = idActual();
    ejecutar(QString("UPDATE CONTRATOSENVIOS SET IDRUTA = 901 WHERE IDENVIOS = %1").arg(a));
    lista_->Cargar(dia_, dia_);
    EXPECT_FALSE(lista_->Modificada());
    EXPECT_EQ(lista_->AsignarFormaYRuta({a, b}, 901, 0), 2);
    EXPECT_TRUE(lista_->Modificada());  // leaving asks before these are lost
    EXPECT_EQ(lista_->Guardar(), 2);
    EXPECT_EQ(valor(QString("SELECT IDRUTA FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(a)).toInt(), 901);
    EXPECT_TRUE(valor(QString("SELECT IDRUTA FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(b)).isNull());
    EXPECT_EQ(valor(QString("SELECT IDFORMADISTRIBUCION FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(b)).toInt(), 901);
}
