// Rounding, dates, fixed-width numbers, prices and the field-text routine.
#include "modulo/conexion/Varios.h"
#include "plataforma/datos/memorydataset.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvMemoryTable.h"
#include "qvlib/qvRxMemoryData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// The decimals come first because that is the argument order of Redondear. A negative count rounds
// to the left of the comma: -1 works on tens, so 1235 becomes 1240.
struct CasoRedondeo {
    int decimales;
    double valor;
    double esperado;
};

TEST(Redondear, RedondeaEnDosPasosLejosDelCero) {
    const CasoRedondeo casos[] = {
        {2, 2.675, 2.68},  // held as 2.67499999...: 2.675 first, then 2.68
        {2, -2.675, -2.68},   {0, 0.5, 1},          {0, -0.5, -1},
        {0, 2.5, 3},          {2, 1.005, 1.01},     {2, 2.6749, 2.68},  // the first stage makes it 2.675
        {2, 2.6744, 2.67},    {2, -2.6744, -2.67},  {3, 1234.56789, 1234.568},
        {1, 0.05, 0.1},       {2, 0.0, 0.0},        {2, 1234567.125, 1234567.13},
        {-1, 1234.0, 1230.0}, {-1, 1235.0, 1240.0},
    };
    // Results such as 2.68 have no exact binary form, so the comparison allows a few units in the
    // last place. The message carries both inputs because a failure inside the loop would not tell
    // the row.
    for (const CasoRedondeo &c : casos)
        EXPECT_DOUBLE_EQ(Redondear(c.decimales, c.valor), c.esperado) << c.decimales << " " << c.valor;
}

struct CasoMultiplo {
    double multiplo;
    double valor;
    double esperado;
};

// The value is divided by the multiple, rounded and multiplied back: 1.026 / 0.05 is 20.52, which
// goes to 21 and gives 1.05. A half goes up for positive values, so 12.5 with a multiple of 5 is
// 2.5 steps and gives 15.
TEST(RedondearMultiplo, DaElMultiploMasCercano) {
    const CasoMultiplo casos[] =
        {
            {0, 7.3, 7.3},  // no multiple: the value itself
            {0.05, 1.02, 1.00}, {0.05, 1.03, 1.05}, {0.05, 1.026, 1.05}, {0.05, 1.024, 1.00},
            {5, 12, 10},        {5, 12.5, 15},      {5, 13, 15},         {0.5, 7.74, 7.5},
            {0.5, 7.76, 8.0},   {10, -14, -10},  // negative values go to their nearest multiple too
            {10, -16, -20},     {-5, 12, 10},    // the sign of the multiple does not matter
            {1e-17, 3.3, 3.3},                   // too small for any scale: the value itself
        };
    // The tolerance is absolute because a whole number of steps times 0.05 may differ from the
    // decimal constant in its last bits.
    for (const CasoMultiplo &c : casos)
        EXPECT_NEAR(RedondearMultiplo(c.multiplo, c.valor), c.esperado, 1e-9) << c.multiplo << " " << c.valor;
}

// The two texts differ in more than the separator: the one with slashes drops leading zeros and
// the one with hyphens pads day and month to two digits. A null date gives an empty text in both.
TEST(FechaTexto, SinCerosALaIzquierdaYConGuiones) {
    struct Caso {
        QDate fecha;
        QString texto, guiones;
    };
    const Caso casos[] = {
        {QDate(2024, 3, 5), "5/3/2024", "05-03-2024"},
        {QDate(1999, 12, 31), "31/12/1999", "31-12-1999"},
        {QDate(2026, 10, 1), "1/10/2026", "01-10-2026"},
        {QDate(), "", ""},
    };
    // The null date also goes through the QDateTime overload here, where it makes an invalid date
    // and time that must still give an empty text.
    for (const Caso &c : casos) {
        EXPECT_EQ(FechaTexto(c.fecha), c.texto);
        EXPECT_EQ(FechaTextoGuiones(c.fecha), c.guiones);
        // The time of day plays no part.
        EXPECT_EQ(FechaTexto(QDateTime(c.fecha, QTime(23, 59))), c.texto);
    }
    // SoloFecha keeps the QDateTime type and sets the time to midnight, so its result can be
    // compared with other date and time values.
    EXPECT_EQ(SoloFecha(QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10))), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
}

// The width counts the sign and the comma: "-001234,50" is one sign, six digits, a comma and two
// decimals, ten in all. Zeros go between the sign and the digits. The sign is decided after
// rounding, which is why -0.001 comes out without one.
TEST(FormatearNumeroAncho, RellenaConCerosYPoneElSigno) {
    struct Caso {
        int ancho, decimales;
        double valor;
        QString esperado;
    };
    const Caso casos[] = {
        {10, 2, 1234.5, "0001234,50"}, {10, 2, -1234.5, "-001234,50"},
        {5, 0, 42, "00042"},           {10, 2, 2.675, "0000002,68"},
        {10, 2, 0.005, "0000000,01"},  {10, 2, -0.001, "0000000,00"},  // shows as zero: no sign
        {5, 2, 12.34, "12,34"},                                        // exactly the width
        {6, 2, -12.34, "-12,34"},      {3, 0, 0, "000"},
    };
    for (const Caso &c : casos) EXPECT_EQ(FormatearNumeroAncho(c.ancho, c.decimales, c.valor), c.esperado) << c.valor;
}

// An amount wider than its place throws ENumeroNoCabe and is never cut. 10000000 with two decimals
// needs eleven places out of ten, and -12.34 needs six out of five. NaN has no digits to show and
// throws as well.
TEST(FormatearNumeroAncho, UnImporteQueNoCabeEsUnError) {
    struct Caso {
        int ancho, decimales;
        double valor;
    };
    const Caso casos[] = {
        {10, 2, 123456789.0},  // "123456789,00": its last ten would be a wrong amount
        {10, 2, 10000000.0},   // one digit too many
        {5, 2, -12.34},        // the sign needs a place of its own
        {3, 0, 1000},         {10, 2, std::nan("")},
    };
    for (const Caso &c : casos)
        EXPECT_THROW(FormatearNumeroAncho(c.ancho, c.decimales, c.valor), ENumeroNoCabe) << c.valor;
}

class FormatearPrecioTest : public ::testing::Test {
protected:
    // DecimalesPrecio is a global that FormatearPrecio reads, so its value is kept here and put
    // back in TearDown, which runs even when a check has failed. Otherwise the last row's decimals
    // would leak into later tests.
    void SetUp() override { guardado_ = DecimalesPrecio; }
    void TearDown() override { DecimalesPrecio = guardado_; }

private:
    int guardado_ = 0;
};

// Numbers and texts take the same path to the mask. A text is read with dots for thousands and a
// comma for decimals, and blanks and the euro sign around it are ignored. What cannot be read as a
// number, such as "1-2" or a null value, shows as zero and raises no error.
TEST_F(FormatearPrecioTest, MascaraPorDecimalesDePrecio) {
    struct Caso {
        int decimales;
        QVariant valor;
        QString esperado;
    };
    const Caso casos[] = {
        {0, 1234.56, "1.235"},  // no decimal separator at all
        {0, 0.4, "0"},
        {2, 1234.5, "1.234,50"},
        {2, -1234.5, "-1.234,50"},
        {3, QStringLiteral("1.234,5678"), "1.234,568"},
        {2, QStringLiteral("  12,5 €"), "12,50"},
        {2, QStringLiteral("abc"), "0,00"},
        {2, QStringLiteral("1-2"), "0,00"},
        {2, QVariant(), "0,00"},
        {4, 1234567.0, "1.234.567,0000"},
        {2, 1e16, "10.000.000.000.000.000,00"},  // not read back from "1E16"
        {2, 0.00001, "0,00"},
    };
    for (const Caso &c : casos) {
        // This must be set before the call, since FormatearPrecio has no argument for the
        // decimals.
        DecimalesPrecio = c.decimales;
        EXPECT_EQ(FormatearPrecio(c.valor), c.esperado) << c.valor.toString().toStdString();
    }
}

// ---------------------------------------------------------------- field text

class TextoCampoTest : public ::testing::Test {
protected:
    // The fields have to be defined before the table opens. The single record is posted, so a test
    // starts in browse state and must call edit() before it changes a value.
    void SetUp() override {
        t_.setName(QStringLiteral("tPrueba"));
        t_.addFieldDef(QStringLiteral("IMPORTE"), db::FieldType::Float);
        t_.addFieldDef(QStringLiteral("FECHA"), db::FieldType::DateTime);
        t_.addFieldDef(QStringLiteral("NOMBRE"), db::FieldType::String, 40);
        t_.open();
        t_.append();
        t_.fieldByName(QStringLiteral("IMPORTE")).setAsFloat(1234.5);
        t_.fieldByName(QStringLiteral("FECHA")).setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(13, 45, 10)));
        t_.fieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("Ribera"));
        t_.post();
    }
    // The lookup function is global, and one test installs a lambda that holds the address of a
    // field of t_. It has to go before the table does, or a later call would compare against a
    // field that no longer exists.
    void TearDown() override { EstablecerBuscadorRegistroCampo(nullptr); }

    db::Field &campo(const char *nombre) { return t_.fieldByName(QString::fromLatin1(nombre)); }
    // GetText is on because TextoCampo formats nothing without it. The access level and the
    // currency rate keep their defaults, and the tests change them on a copy when needed.
    static TRegistroVisualizacion registro(int tipo, const QString &mascara = {}) {
        TRegistroVisualizacion r;
        r.Tipo = tipo;
        r.GetText = true;
        r.MascaraVisualizacion = mascara;
        r.Decimales = 2;
        return r;
    }
    // TextoCampo writes its result into the text it receives, so the text is taken by value and
    // returned. When the routine leaves it alone, the caller gets the initial text back.
    QString texto(const TRegistroVisualizacion &r, const char *nombre, QString inicial = {}) {
        TextoCampo(r, campo(nombre), inicial, true);
        return inicial;
    }

    db::MemoryDataSet t_;
};

TEST_F(TextoCampoTest, FormateaPorTipo) {
    struct Caso {
        const char *nombre;
        const char *campo;
        TRegistroVisualizacion registro;
        QString esperado;
    };
    // A rate of 2 divides the amount: 1234.5 / 2 is shown as 617,25.
    TRegistroVisualizacion cambio = registro(1, "#,##0.00");
    cambio.CambioMoneda = 2;
    TRegistroVisualizacion fijos = registro(1, "#,##0.00");
    fijos.TextoFijoAnterior = "Total: ";
    fijos.TextoFijoPosterior = " €";
    // With GetText off the fixed texts are dropped along with the mask, so the result is the bare
    // "1234,5".
    TRegistroVisualizacion sinGetText = fijos;
    sinGetText.GetText = false;
    // When access is denied the replacement text stands alone: "***" appears without "Total: " or
    // the euro sign.
    TRegistroVisualizacion oculto = fijos;
    oculto.AccesoVisualizacion = -1;
    oculto.TextoNoAccesoVisualizacion = "***";
    TRegistroVisualizacion textoFijo = registro(0);
    textoFijo.TextoFijoAnterior = "<";
    textoFijo.TextoFijoPosterior = ">";
    // Kind 5 is not handled, so the value contributes nothing and the two fixed texts meet as
    // "<>".
    TRegistroVisualizacion desconocido = textoFijo;
    desconocido.Tipo = 5;

    const Caso casos[] = {
        {"importe con cambio 0", "IMPORTE", registro(1, "#,##0.00"), "1.234,50"},
        {"importe con cambio 2", "IMPORTE", cambio, "617,25"},
        {"textos fijos", "IMPORTE", fijos, "Total: 1.234,50 €"},
        {"sin GetText: texto llano", "IMPORTE", sinGetText, "1234,5"},
        {"nivel por debajo del usuario", "IMPORTE", oculto, "***"},
        {"cantidad", "IMPORTE", registro(2, "#,##0.000"), "1.234,500"},
        {"porcentaje", "IMPORTE", registro(3, "#0.0"), "1234,5"},
        {"texto llano con fijos", "NOMBRE", textoFijo, "<Ribera>"},
        {"fecha", "FECHA", registro(6), "05/03/2024"},
        {"fecha y hora", "FECHA", registro(8), "05/03/24 13:45"},
        {"hora", "FECHA", registro(9), "13:45"},
        {"tipo desconocido", "NOMBRE", desconocido, "<>"},
    };
    for (const Caso &c : casos) EXPECT_EQ(texto(c.registro, c.campo), c.esperado) << c.nombre;
    // TextoCampo also leaves the date format on the field. The value expected here comes from the
    // last row that used FECHA, the one of kind 9, so reordering the date rows changes it. In this
    // format nn stands for minutes.
    EXPECT_EQ(campo("FECHA").displayFormat(), "hh:nn");
}

// A null date yields no date text, but the fixed texts are still placed around it and the display
// format is still set on the field.
TEST_F(TextoCampoTest, FechaVaciaQuedaVacia) {
    t_.edit();
    campo("FECHA").clear();
    t_.post();
    TRegistroVisualizacion r = registro(6);
    r.TextoFijoAnterior = "[";
    r.TextoFijoPosterior = "]";
    EXPECT_EQ(texto(r, "FECHA"), "[]");
    EXPECT_EQ(campo("FECHA").displayFormat(), "dd/mm/yyyy");
}

// Asking for the text can change the data: while the record is being edited, the rounded amount is
// written back to the field, so 2.675 is shown as 2,68 and stored as 2.68.
TEST_F(TextoCampoTest, ImporteSeRedondeaAlEditarSiNoEsDeSoloLectura) {
    const TRegistroVisualizacion r = registro(1, "#,##0.00");
    t_.edit();
    campo("IMPORTE").setAsFloat(2.675);
    EXPECT_EQ(texto(r, "IMPORTE"), "2,68");
    EXPECT_DOUBLE_EQ(campo("IMPORTE").asFloat(), 2.68);

    campo("IMPORTE").setAsFloat(3.14159);
    // Read-only is set after the value, because it is the condition that must stop the write-back
    // while the record is still in edit state.
    campo("IMPORTE").setReadOnly(true);
    texto(r, "IMPORTE");
    EXPECT_DOUBLE_EQ(campo("IMPORTE").asFloat(), 3.14159);
    campo("IMPORTE").setReadOnly(false);
    t_.post();

    // Browsing shows the value without touching it.
    texto(r, "IMPORTE");
    EXPECT_DOUBLE_EQ(campo("IMPORTE").asFloat(), 3.14159);
}

TEST_F(TextoCampoTest, BuscaElRegistroDelCampoEnSuConjunto) {
    // No display record: the text stays as it came.
    QString t = "sin tocar";
    TextoCampo(campo("IMPORTE"), t, true);
    EXPECT_EQ(t, "sin tocar");

    const db::Field *conRegistro = &campo("IMPORTE");
    // The lookup recognises the field by its address, not by its name, and answers nullopt for any
    // other. TextoCampo takes nullopt as having no display record and leaves the text as it was.
    EstablecerBuscadorRegistroCampo([conRegistro](const db::Field &f) -> std::optional<TRegistroVisualizacion> {
        if (&f != conRegistro) return std::nullopt;
        return registro(1, "#,##0.00");
    });
    TextoCampo(campo("IMPORTE"), t, true);
    EXPECT_EQ(t, "1.234,50");
    t = "nombre";
    TextoCampo(campo("NOMBRE"), t, true);
    EXPECT_EQ(t, "nombre");

    // As the field's own get-text event.
    campo("IMPORTE").onGetText = [](db::Field &f, QString &s, bool d) { TextoCampo(f, s, d); };
    EXPECT_EQ(campo("IMPORTE").displayText(), "1.234,50");
}

// No lookup function is installed here: the three-argument TextoCampo finds the record that the
// dataset itself keeps for the field through SetqvCampo.
TEST(TextoCampoQv, UsaElRegistroQueGuardaElConjuntoQv) {
    TqvRxMemoryData m;
    db::Field *importe = m.addField("IMPORTE", db::FieldType::Float);
    db::Field *nombre = m.addField("NOMBRE", db::FieldType::String, db::FieldKind::Data, 20);
    importe->onGetText = [](db::Field &f, QString &s, bool d) { TextoCampo(f, s, d); };
    nombre->onGetText = [](db::Field &f, QString &s, bool d) { TextoCampo(f, s, d); };
    m.open();
    ASSERT_NE(m.GetqvCampo(importe), nullptr);
    // The first number is the kind of display, here 1 for an amount, and the euro text is the one
    // placed after the value.
    m.SetqvCampo(importe, 1, -1, "*", 1, 2, true, "", " €", true);
    m.append();
    importe->setAsFloat(1234.567);
    nombre->setAsString("Giralda");
    // Kind 1 while inserting: shown with its mask and rounded to two decimals.
    EXPECT_EQ(importe->displayText(), "1.234,57 €");
    // This check must follow the one on displayText(), because asking for the text is what rounds
    // 1234.567 to 1234.57 in the field.
    EXPECT_DOUBLE_EQ(importe->asFloat(), 1234.57);
    m.post();
    // A record with GetText off shows the plain text.
    EXPECT_EQ(nombre->displayText(), "Giralda");

    // The same lookup has to work for the other qv dataset class. Kind 6 shows the date alone, so
    // the 9:30 of the value does not appear.
    TqvMemoryTable tabla;
    db::Field *fecha = tabla.addField("FECHA", db::FieldType::DateTime);
    fecha->onGetText = [](db::Field &f, QString &s, bool d) { TextoCampo(f, s, d); };
    tabla.open();
    tabla.SetqvCampo(fecha, 6, -1, "*", 1, 0, true, "Alta: ", "", true);
    tabla.append();
    fecha->setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    tabla.post();
    EXPECT_EQ(fecha->displayText(), "Alta: 05/03/2024");
}

}  // namespace
