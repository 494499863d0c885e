// The expressions of the templates: a small interpreter with no side effects.
//
// An expression reads values (fields of the bound datasets, the page number, the
// date, the company and the user) and computes with them; it cannot reach a
// file, a process, SQL or anything outside the values its scope offers.
//
//   literals     12  3.5  'text' (a quote doubled inside)  "text"  TRUE  FALSE  NULL
//   names        FIELD (of the main dataset)  dataset.FIELD  [a name with blanks]
//                PAGINA/PAGE  PAGINAS/PAGES  FECHA/DATE  HORA/TIME  AHORA/NOW
//                EMPRESA  USUARIO  LINEA/LINE, and any value the caller adds
//   operators    + - * /  DIV  MOD  & (joins texts)  = <> != < > <= >=  AND OR NOT
//                '+' joins when either side is text; a date plus a number adds days;
//                a division by zero gives NULL
//   functions    SI/IF(c, a, b)  TEXTO/STR(x)  FORMATONUMERO/FORMATNUMBER(mask, n)
//                FORMATOFECHA/FORMATDATE(mask, d)  MAYUSCULAS/UPPER  MINUSCULAS/LOWER
//                RECORTAR/TRIM  SUBCADENA/COPY(s, from, count)  IZQUIERDA/LEFT(s, n)
//                DERECHA/RIGHT(s, n)  POSICION/POS(part, s)  LONGITUD/LENGTH
//                ENTERO/INT  FRAC  REDONDEAR/ROUND(n[, decimals])  ABS
//                ESNULO/ISNULL(x)  NVL/COALESCE(x, y)  NUMERO/NUMBER(text)
//                ANIO/YEAR  MES/MONTH  DIA/DAY
//   aggregates   SUMA/SUM(x)  CUENTA/COUNT([x])  MEDIA/AVG(x)  MINIMO/MIN(x)  MAXIMO/MAX(x)
//                reset by the band they stand in (a group footer: its group; the
//                page footer: the page; elsewhere: the whole report), or by a second
//                argument: 'INFORME', 'PAGINA' or a group's name
// Masks are the programs' number and date masks ("#,##0.00", "dd/mm/yyyy").
// Names and functions are read without regard to case.
#pragma once

#include "plataforma/informes/report.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace rpt {

struct Value {
    enum class Type { Null, Number, Text, Date, Bool };
    Type type = Type::Null;
    double number = 0;
    QString text;
    QDateTime date;
    bool boolean = false;

    Value() = default;
    static Value ofNumber(double n) {
        Value v;
        v.type = Type::Number;
        v.number = n;
        return v;
    }
    static Value ofText(const QString &s) {
        Value v;
        v.type = Type::Text;
        v.text = s;
        return v;
    }
    static Value ofDate(const QDateTime &d);
    static Value ofBool(bool b) {
        Value v;
        v.type = Type::Bool;
        v.boolean = b;
        return v;
    }
    static Value fromVariant(const QVariant &v);

    bool isNull() const { return type == Type::Null; }
    // The general text: numbers the Spanish way ("1234,5"), dates dd/mm/yyyy
    // (with the time when it is not midnight), "Verdadero"/"Falso"; NULL: empty.
    QString toText() const;
    double toNumber() const;  // text read the Spanish way; 0 when it is not a number
    bool toBool() const;
};

enum class AggregateKind { Sum, Count, Avg, Min, Max };

class Expression;
class Parser;

// What an expression may read; the engine implements it for a prepared document.
class Scope {
public:
    virtual ~Scope() = default;
    // Compile time: the id of a name (qualifier: the dataset before the dot, or
    // empty), or -1 when the scope does not know it.
    virtual int resolve(const QString &qualifier, const QString &name) = 0;
    // Evaluation: the value of a resolved name.
    virtual Value value(int id) = 0;
    // Compile time: an aggregate over arg (null for COUNT()) reset by resetScope
    // (empty: by the band). Returns its id; raise Error to refuse it.
    virtual int registerAggregate(AggregateKind kind, const Expression *arg, const QString &resetScope);
    virtual Value aggregateValue(int id);
};

// A compiled expression. Compile once, evaluate many times.
class Expression {
public:
    ~Expression();
    Expression(const Expression &) = delete;
    Expression &operator=(const Expression &) = delete;

    // Raises Error(Kind::Expression) with a Spanish message that names the fault.
    static std::unique_ptr<Expression> compile(const QString &text, Scope &scope);
    // Syntax check only (names are not looked up): empty when valid, else the message.
    static QString check(const QString &text);

    Value evaluate(Scope &scope) const;
    const QString &text() const { return text_; }
    // True when it reads the page count (the document then needs two passes).
    bool usesPageCount() const { return usesPages_; }
    // A lone field (dataset.FIELD or FIELD): its id, else -1. A memo insert of a
    // lone field shows the field's display text, as the grids do.
    int loneNameId() const;

    struct Node;

private:
    friend class Parser;
    Expression() = default;
    QString text_;
    std::unique_ptr<Node> root_;
    bool usesPages_ = false;
};

// Splits a memo text into literal parts and {expression} inserts; "{{" and "}}"
// stand for the braces themselves. Raises Error(Expression) for an unclosed brace.
struct MemoPart {
    bool insert = false;
    QString text;
};
std::vector<MemoPart> splitMemo(const QString &text);

}  // namespace rpt
