// TqvRxMemoryData: zeroes after the new-record event, delete on an empty
// table, before-open errors, and the XML data packet of the qv datasets.
#include "entorno.h"

#include "qvlib/qvIBQuery.h"
#include "qvlib/qvRxMemoryData.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

using qvtest::QvTest;

using Memoria = QvTest;

namespace {

// Gives the table one field for each type the zeroing treats differently, plus a calculated one.
// It has to run before open(), and PRECIO comes first, so field(0) refers to it.
void definir(TqvRxMemoryData &m) {
    m.addField("PRECIO", db::FieldType::Float);
    m.addField("UNIDADES", db::FieldType::SmallInt);
    m.addField("IMPORTE", db::FieldType::Currency);
    m.addField("NUMERO", db::FieldType::Integer);
    m.addField("NOMBRE", db::FieldType::String, db::FieldKind::Data, 20);
    m.addField("CALCULO", db::FieldType::Float, db::FieldKind::Calculated);
}

}  // namespace

// Runs the same steps under both profiles, because they differ in what happens to calculated
// fields.
TEST_F(Memoria, CerosDespuesDelEventoDeNuevoRegistro) {
    for (const auto perfil : {qv::PerfilPrograma::Modulo, qv::PerfilPrograma::Analitica}) {
        qv::EstablecerPerfilPrograma(perfil);
        const bool analitica = perfil == qv::PerfilPrograma::Analitica;
        TqvRxMemoryData m;
        definir(m);
        // Starts as a non-null value, so finding it null afterwards proves both that the event ran
        // and that the field was still empty at that moment.
        QVariant precioEnEvento = 1;
        // Gives a value other than zero to every data field, so any zero seen later was written
        // after the event. CALCULO is not touched.
        m.onNewRecord = [&](db::DataSet &d) {
            precioEnEvento = d.fieldByName("PRECIO").value();
            d.fieldByName("PRECIO").setValue(5.0);
            d.fieldByName("UNIDADES").setValue(3);
            d.fieldByName("IMPORTE").setValue(7.5);
            d.fieldByName("NUMERO").setValue(8);
            d.fieldByName("NOMBRE").setValue("Texto");
        };
        m.open();
        m.append();
        // The event ran on empty fields and its float and small-integer values
        // were replaced; the other types keep what it gave.
        EXPECT_TRUE(precioEnEvento.isNull());
        EXPECT_EQ(m.fieldByName("PRECIO").value(), QVariant(0.0));
        EXPECT_EQ(m.fieldByName("UNIDADES").asInteger(), 0);
        // Rules out a null that merely reads as 0: the zero is really stored.
        EXPECT_FALSE(m.fieldByName("UNIDADES").isNull());
        EXPECT_DOUBLE_EQ(m.fieldByName("IMPORTE").asFloat(), 7.5);
        EXPECT_EQ(m.fieldByName("NUMERO").asInteger(), 8);
        EXPECT_EQ(m.fieldByName("NOMBRE").asString(), "Texto");
        // Calculated fields: zero in TarvoAnalitica, left alone in TarvoModulo.
        EXPECT_EQ(m.fieldByName("CALCULO").isNull(), !analitica);
        if (analitica) {
            EXPECT_EQ(m.fieldByName("CALCULO").asFloat(), 0.0);
        }
        m.post();
        EXPECT_EQ(m.recordCount(), 1);
    }
}

// The editable dataset keeps the 5.0 set by the event, while the memory table overwrites it with
// 0.0. A form that sets a float default in this event therefore gets it on one kind of dataset and
// loses it on the other.
TEST_F(Memoria, ElEditableCeroAntesYLaMemoriaDespues) {
    // The same form event on both kinds of dataset.
    auto evento = [](db::DataSet &d) { d.fieldByName("PRECIO").setValue(5.0); };
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.onNewRecord = evento;
    ds.open();
    ds.append();
    TqvRxMemoryData m;
    m.addField("PRECIO", db::FieldType::Float);
    m.onNewRecord = evento;
    m.open();
    m.append();
    EXPECT_DOUBLE_EQ(ds.fieldByName("PRECIO").asFloat(), 5.0);
    EXPECT_DOUBLE_EQ(m.fieldByName("PRECIO").asFloat(), 0.0);
    // Both appended rows are still pending; cancelling drops them, so the test posts nothing.
    ds.cancel();
    m.cancel();
}

TEST_F(Memoria, BorrarEnTablaVaciaNoDisparaElEvento) {
    TqvRxMemoryData m;
    definir(m);
    int antesDeBorrar = 0;
    m.beforeDelete = [&](db::DataSet &) { ++antesDeBorrar; };
    m.open();
    // The error comes before beforeDelete is called, so a handler can count on there being a
    // record to delete.
    EXPECT_THROW(m.remove(), db::Error);
    EXPECT_EQ(antesDeBorrar, 0);

    m.append();
    m.fieldByName("NOMBRE").setValue("Uno");
    m.post();
    m.edit();
    m.fieldByName("NOMBRE").setValue("Cambiado");
    m.remove();  // the pending edit is cancelled first
    // Cancelling the pending edit does not stop the delete, and the event fires once for it.
    EXPECT_EQ(antesDeBorrar, 1);
    EXPECT_TRUE(m.isEmpty());
}

TEST_F(Memoria, ErrorAntesDeAbrirSeMuestraYLaTablaAbre) {
    // The message is answered from a script, so no user is needed to close it.
    ui::DialogService::instance().setScript({ui::Answer::OK});
    TqvRxMemoryData m;
    definir(m);
    // The exception does not leave open(): it is caught there, shown with the prefix "Error en
    // DoBeforeOpen: ", and the table goes on to open.
    m.beforeOpen = [](db::DataSet &) { throw db::Error("sin datos"); };
    m.open();
    EXPECT_TRUE(m.active());
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(rec[0].text, "Error en DoBeforeOpen: sin datos");
    // The error path must also give the normal cursor back.
    EXPECT_FALSE(cursorDeEspera());
}

TEST_F(Memoria, CerrarVaciaYGetqvCampoSinAbrir) {
    TqvRxMemoryData m;
    definir(m);
    // The field definition exists before open(), but its qv counterpart does not, so callers have
    // to be ready for null until the table is open.
    EXPECT_EQ(m.GetqvCampo(m.field(0)), nullptr);
    m.open();
    m.append();
    m.post();
    // Closing discards the posted row, and reopening starts from an empty table with the same
    // fields.
    m.close();
    m.open();
    EXPECT_TRUE(m.isEmpty());
    EXPECT_NE(m.GetqvCampo(m.field(0)), nullptr);
}

namespace {

// Reads a saved packet as UTF-16 little endian and checks that it carries no byte order mark. The
// checks are EXPECT and not ASSERT because a fatal check cannot be used in a function that returns
// a value.
QString leerUtf16(const QString &fichero) {
    QFile f(fichero);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    EXPECT_FALSE(b.startsWith("\xFF\xFE"));
    QStringDecoder dec(QStringDecoder::Utf16LE);
    return dec.decode(b);
}

}  // namespace

// Saves three packets: a table without rows, for the metadata; two rows full of awkward
// characters; and a query, whose writer follows other rules for the same characters.
TEST_F(Memoria, PaqueteXML) {
    QTemporaryDir dir;
    TqvRxMemoryData m;
    // The length and the required flag come out in the packet as WIDTH="30" and required="true".
    m.addField("NOMBRE", db::FieldType::String, db::FieldKind::Data, 30)->setRequired(true);
    m.addField("MOMENTO", db::FieldType::DateTime);
    m.addField("IMPORTE", db::FieldType::Currency);
    m.open();
    const QString vacio = dir.filePath("vacio.xml");
    m.GuardarXML(vacio);
    // Compared whole, so attribute order and the lack of line breaks are fixed as well. A Currency
    // field is written as "r8" with the subtype Money, and with no rows ROWDATA is still written,
    // empty.
    EXPECT_EQ(leerUtf16(vacio),
              "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
              "<FIELD attrname=\"NOMBRE\" fieldtype=\"string\" WIDTH=\"30\" required=\"true\"><PARAM Name=\"ORIGIN\" "
              "Value=\"\" "
              "Roundtrip=\"True\"/></FIELD>"
              "<FIELD attrname=\"MOMENTO\" fieldtype=\"datetime\"><PARAM Name=\"ORIGIN\" Value=\"\" "
              "Roundtrip=\"True\"/></FIELD>"
              "<FIELD attrname=\"IMPORTE\" fieldtype=\"r8\" SUBTYPE=\"Money\"><PARAM "
              "Name=\"ORIGIN\" Value=\"\" Roundtrip=\"True\"/></FIELD>"
              "</FIELDS><PARAMS PRIMARY_KEY=\"1\"><PARAM Name=\"NO_RESET_CALL\" Value=\"TRUE\" "
              "Type=\"boolean\"/></PARAMS></METADATA><ROWDATA></ROWDATA></DATAPACKET>");

    const QDate dia(2024, 3, 5);
    m.append();
    // In this writer ñ loses its tilde, «» stay, ª and Ç become numeric entities, and the carriage
    // return and line feed become one space each.
    m.fieldByName("NOMBRE").setValue(QString::fromUtf8("Peña «1ª» Ça\r\nfin"));
    // A time of midnight is left out, giving just "20240305".
    m.fieldByName("MOMENTO").setValue(QDateTime(dia, QTime(0, 0)));
    m.post();
    m.append();
    m.fieldByName("NOMBRE").setValue(QString::fromUtf8("Acción y \"más\" <ü>"));
    // With a time, the milliseconds follow the seconds with no separator and three digits: 3 s and
    // 20 ms give "03020".
    m.fieldByName("MOMENTO").setValue(QDateTime(dia, QTime(10, 5, 3, 20)));
    m.post();
    // Saving has to visit every row, so the cursor is put on the first one here and must still be
    // there afterwards.
    m.first();
    const QString lleno = dir.filePath("lleno.xml");
    m.GuardarXML(lleno);
    const QString x = leerUtf16(lleno);
    // IMPORTE was not set in either row, and the null is written as an empty attribute.
    EXPECT_TRUE(x.contains("<ROW NOMBRE=\"Pena «1&#170;» &#199;a  fin\" MOMENTO=\"20240305\" IMPORTE=\"\"/>"))
        << x.toStdString();
    EXPECT_TRUE(x.contains("<ROW NOMBRE=\"Accion y &quot;mas&quot; &lt;u&gt;\" MOMENTO=\"20240305T10:05:03020\""))
        << x.toStdString();
    EXPECT_EQ(m.recNo(), 1);

    // The query's writer turns those characters into plain letters.
    TqvIBQuery q;
    q.setDatabase(&db());
    // RDB$DATABASE is Firebird's one-row system table, so the query returns exactly this text.
    q.sql().setText(QString::fromUtf8("SELECT 'Ça 1ª \"x\"' AS TEXTO FROM RDB$DATABASE"));
    q.open();
    const QString consulta = dir.filePath("consulta.xml");
    q.GuardarXML(consulta);
    // Here Ç becomes C, ª becomes a, and the double quotes turn into single ones instead of
    // entities.
    EXPECT_TRUE(leerUtf16(consulta).contains("<ROW TEXTO=\"Ca 1a 'x'\"/>")) << leerUtf16(consulta).toStdString();
}
