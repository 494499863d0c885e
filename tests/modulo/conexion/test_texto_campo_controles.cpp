// The qv datasets' fields show their display-record text in the data-aware
// controls and the grid cells once the shared routines are installed.
#include "modulo/conexion/Mensajes.h"
#include "plataforma/datos/datasource.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvRxMemoryData.h"
#include "qvlib/qvServicios.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TextoCampoEnControles : public ::testing::Test {
protected:
    void SetUp() override {
        InstalarDialogos();
        importe = ds.addField("IMPORTE", db::FieldType::Float);
        fecha = ds.addField("FECHA", db::FieldType::DateTime);
        nombre = ds.addField("NOMBRE", db::FieldType::String, db::FieldKind::Data, 20);
        ds.open();
        ds.SetqvCampo(importe, 1, -1, "*", 1, 2, true, "", "", true);
        ds.SetqvCampo(fecha, 6, -1, "*", 1, 0, true, "", "", true);
        ds.append();
        importe->setAsFloat(12000);
        fecha->setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        nombre->setAsString("Giralda");
        ds.post();
    }
    void TearDown() override {
        qv::InstalarTextoCampo({});
        qv::RestablecerServicios();
    }

    QString celda(TqvDBGrid &g, const char *campo, int rol = Qt::DisplayRole) {
        QAbstractItemModel *m = g.model();
        return m->data(m->index(0, g.columnOf(campo)), rol).toString();
    }

    TqvRxMemoryData ds;
    db::DataSource src{&ds};
    db::Field *importe = nullptr;
    db::Field *fecha = nullptr;
    db::Field *nombre = nullptr;
};

TEST_F(TextoCampoEnControles, EditYCeldaMuestranElTextoDelRegistro) {
    struct Caso {
        const char *campo;
        const char *texto;
    };
    const Caso casos[] = {{"IMPORTE", "12.000,00"}, {"FECHA", "05/03/2024"}, {"NOMBRE", "Giralda"}};
    TqvDBGrid g;
    g.GuardarColumnas = false;
    g.setDataSource(&src);
    g.setSelected({"IMPORTE\t12\tImporte\tF", "FECHA\t10\tFecha\tF", "NOMBRE\t20\tNombre\tF"});
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.campo);
        TqvDBEdit e;
        e.setDataSource(&src);
        e.setDataField(c.campo);
        EXPECT_EQ(e.text(), QString(c.texto));
        EXPECT_EQ(celda(g, c.campo), QString(c.texto));
    }
}

TEST_F(TextoCampoEnControles, ElRegistroCambiadoSeVeYSinRutinaQuedaElTextoPropio) {
    TqvDBEdit e;
    e.setDataSource(&src);
    e.setDataField("IMPORTE");
    // A record asked for later (three decimals and a fixed text) is what the field shows next.
    ds.SetqvCampo(importe, 1, -1, "*", 1, 3, true, "", " €", true);
    e.showField();
    EXPECT_EQ(e.text(), "12.000,000 €");
    // A record with GetText off shows the plain text.
    ds.SetqvCampo(importe, 1, -1, "*", 1, 2, true, "", "", false);
    e.showField();
    EXPECT_EQ(e.text(), importe->defaultText(true));
    // Without the shared routine, the field's own text.
    ds.SetqvCampo(importe, 1, -1, "*", 1, 2, true, "", "", true);
    qv::InstalarTextoCampo({});
    e.showField();
    EXPECT_EQ(e.text(), importe->defaultText(true));
}

TEST_F(TextoCampoEnControles, AlEditarElImporteSeEscribeDeVueltaSinPerderElValor) {
    TqvDBEdit e;
    e.setDataSource(&src);
    e.setDataField("IMPORTE");
    ds.edit();
    importe->setAsFloat(12000.456);
    e.showField();
    // While editing the amount is rounded to its decimals, as the record asks.
    EXPECT_DOUBLE_EQ(importe->asFloat(), 12000.46);
    EXPECT_EQ(e.text(), "12.000,46");
    // The cell editor starts from the same text.
    TqvDBGrid g;
    g.GuardarColumnas = false;
    g.setDataSource(&src);
    g.setSelected({"IMPORTE\t12\tImporte\tF"});
    QAbstractItemModel *m = g.model();
    EXPECT_EQ(m->data(m->index(0, 0), Qt::EditRole).toString(), "12.000,46");
    // What the user types over it is read back as its value.
    e.selectAll();
    QTest::keyClicks(&e, "13500,25");
    ASSERT_TRUE(e.commit());
    EXPECT_DOUBLE_EQ(importe->asFloat(), 13500.25);
    ds.post();
    EXPECT_EQ(e.text(), "13.500,25");
}

}  // namespace
