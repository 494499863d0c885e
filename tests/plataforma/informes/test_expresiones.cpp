// The expression interpreter: values, operators, functions, faults.
#include "plataforma/informes/expression.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace rpt;

namespace {

// Names from a table; dataset-qualified names are "ds.NAME".
class TableScope : public Scope {
public:
    // Keys are written in capitals, because resolve() puts the name asked for in capitals before
    // looking it up; [importe] finds IMPORTE this way.
    QMap<QString, Value> values;
    // Gives -1 for an unknown name. A known one is appended to keys and its index is the id, so a
    // name resolved twice gets two ids that read the same value.
    int resolve(const QString &qualifier, const QString &name) override {
        const QString key = (qualifier.isEmpty() ? name : qualifier + "." + name).toUpper();
        if (!values.contains(key)) return -1;
        keys.push_back(key);
        return static_cast<int>(keys.size()) - 1;
    }
    // The id has to come from resolve() on this same scope. The value is read at evaluation, not
    // kept from compilation.
    Value value(int id) override { return values.value(keys[static_cast<size_t>(id)]); }
    std::vector<QString> keys;
};

// Compiles and evaluates against one scope, since the ids taken while compiling index that scope's
// keys.
QString eval(const QString &text) {
    TableScope s;
    s.values["IMPORTE"] = Value::ofNumber(1234.5);
    s.values["Q.NOMBRE"] = Value::ofText("Ñandú");
    // A leap day, so that adding 1 has to cross into March: 01/03/2024.
    s.values["Q.FECHA"] = Value::ofDate(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // A known name with a null value: it compiles, equals NULL and makes NVL take its second
    // argument. An unknown name is refused when compiling.
    s.values["NADA"] = Value();
    s.values["PAGINA"] = Value::ofNumber(2);
    s.values["PAGINAS"] = Value::ofNumber(5);
    auto e = Expression::compile(text, s);
    return e->evaluate(s).toText();
}

// Both texts are UTF-8. The expected one is what toText() gives: decimal comma, and Verdadero for
// a true comparison.
struct Case {
    const char *expr;
    const char *expected;
};

}  // namespace

class ExpressionValues : public ::testing::TestWithParam<Case> {};

TEST_P(ExpressionValues, Evaluate) {
    EXPECT_EQ(eval(QString::fromUtf8(GetParam().expr)), QString::fromUtf8(GetParam().expected)) << GetParam().expr;
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, ExpressionValues,
    ::testing::Values(Case{"1 + 2 * 3", "7"}, Case{"(1 + 2) * 3", "9"}, Case{"7 / 2", "3,5"}, Case{"7 DIV 2", "3"},
                      Case{"7 MOD 3", "1"}, Case{"-IMPORTE + 0.5", "-1234"}, Case{"1 / 0", ""},
                      Case{"'Página ' + PAGINA + ' de ' + PAGINAS", "Página 2 de 5"}, Case{"'a''b' & \"c\"", "a'bc"},
                      Case{"Q.NOMBRE + ' €'", "Ñandú €"}, Case{"IMPORTE > 1000", "Verdadero"},
                      Case{"IMPORTE = 1234.5 AND NOT (1 > 2)", "Verdadero"}, Case{"'abc' < 'abd'", "Verdadero"},
                      Case{"NADA = NULL", "Verdadero"}, Case{"NADA <> 1", "Verdadero"}, Case{"NADA + 1", ""},
                      Case{"SI(IMPORTE > 2000, 'caro', 'barato')", "barato"}, Case{"IF(1, 'x', 1 / 0)", "x"},
                      Case{"FORMATONUMERO('#,##0.00', IMPORTE)", "1.234,50"},
                      Case{"FORMATNUMBER('#,##0.00 €', 1234567.891)", "1.234.567,89 €"},
                      Case{"FORMATOFECHA('dd/mm/yyyy', Q.FECHA)", "29/02/2024"},
                      Case{"FORMATOFECHA('dddd d \"de\" mmmm', Q.FECHA)", "jueves 29 de febrero"},
                      Case{"Q.FECHA + 1", "01/03/2024"}, Case{"ANIO(Q.FECHA) * 100 + MES(Q.FECHA)", "202402"},
                      Case{"MAYUSCULAS(Q.NOMBRE)", "ÑANDÚ"}, Case{"SUBCADENA('contrato', 4, 3)", "tra"},
                      Case{"LONGITUD(Q.NOMBRE)", "5"}, Case{"REDONDEAR(2.675, 2)", "2,68"},
                      Case{"REDONDEAR(-0.5)", "-1"}, Case{"ENTERO(-3.7)", "-3"}, Case{"NVL(NADA, 'vacío')", "vacío"},
                      Case{"NUMERO('1.234,5') * 2", "2469"}, Case{"ESNULO(NADA)", "Verdadero"},
                      Case{"DERECHA('12345', 2) + IZQUIERDA('abc', 1)", "45a"}, Case{"POSICION('nd', Q.NOMBRE)", "3"},
                      Case{"[importe] * 2", "2469"}));

TEST(Expressions, FaultsNameTheirCause) {
    struct Bad {
        const char *expr;
        const char *part;
    };
    // Nothing here is evaluated: each fault has to come out of compile(). The second text is a
    // fragment of the message, so the wording around it may change.
    const Bad cases[] = {
        {"1 +", "acaba antes de tiempo"},
        {"(1 + 2", "paréntesis"},
        {"'sin cerrar", "texto sin cerrar"},
        {"DESCONOCIDO + 1", "no se conoce el nombre «DESCONOCIDO»"},
        {"Q.NADA", "no se conoce el campo «Q.NADA»"},
        {"BORRAR('x')", "no existe la función «BORRAR»"},
        {"SI(1, 2)", "no admite 2 argumentos"},
        {"1 2", "sobra texto"},
        {"1 ; DROP", "sobra texto"},
        {"IMPORTE $ 2", "carácter no permitido"},
        {"SUMA(IMPORTE)", "totales no se pueden usar"},
    };
    for (const Bad &b : cases) {
        TableScope s;
        // The one name known here; DESCONOCIDO and Q.NADA must fail as names, the latter as a
        // field because it is qualified.
        s.values["IMPORTE"] = Value::ofNumber(1);
        try {
            Expression::compile(QString::fromUtf8(b.expr), s);
            ADD_FAILURE() << "se aceptó " << b.expr;
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), Error::Kind::Expression);
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(b.part))) << b.expr << ": " << e.message().toStdString();
        }
    }
}

TEST(Expressions, DeepNestingAndLengthAreRefused) {
    TableScope s;
    EXPECT_THROW(Expression::compile(QString(200, '(') + "1" + QString(200, ')'), s), Error);
    EXPECT_THROW(Expression::compile(QString(5000, '1'), s), Error);
    // check() returns the reason as text, where compile() throws.
    EXPECT_FALSE(Expression::check(QString(70, '(') + "1" + QString(70, ')')).isEmpty());
    // Without a scope check() cannot judge names, so x passes; it also lets SUMA through, which
    // compile() refuses with a TableScope.
    EXPECT_TRUE(Expression::check("SUMA(x) + PAGINAS").isEmpty());
}

TEST(Expressions, PageCountAndLoneFieldAreKnown) {
    TableScope s;
    s.values["PAGINAS"] = Value::ofNumber(3);
    s.values["Q.NOMBRE"] = Value::ofText("x");
    EXPECT_TRUE(Expression::compile("'de ' + PAGINAS", s)->usesPageCount());
    EXPECT_FALSE(Expression::compile("Q.NOMBRE", s)->usesPageCount());
    // A field standing alone gives the id from resolve(), 0 or more; as part of a larger
    // expression it gives -1.
    EXPECT_GE(Expression::compile("Q.NOMBRE", s)->loneNameId(), 0);
    EXPECT_EQ(Expression::compile("Q.NOMBRE + ''", s)->loneNameId(), -1);
}

TEST(Expressions, MemoInsertsSplit) {
    // Doubled braces are literal ones and do not split the text: {{nada}} stays inside the third
    // part as {nada}, hence five parts and not seven.
    const auto parts = splitMemo("Sr. {q.NOMBRE}, debe {{nada}} {FORMATONUMERO('0.00', q.IMPORTE)} €");
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].text, "Sr. ");
    EXPECT_TRUE(parts[1].insert);
    EXPECT_EQ(parts[1].text, "q.NOMBRE");
    EXPECT_EQ(parts[2].text, ", debe {nada} ");
    EXPECT_TRUE(parts[3].insert);
    EXPECT_EQ(parts[4].text, " €");
    EXPECT_THROW(splitMemo("abierta {q.NOMBRE"), Error);
}
