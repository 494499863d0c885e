/*
 * Turns the text of a report formula into a tree and works out its value against a Scope. The
 * Lexer hands the Parser one token at a time, and the Parser builds the nodes while it asks the
 * scope to resolve names and register totals, so the finished tree holds ids instead of names.
 * evalNode then walks that tree and asks the scope for the value behind each id, which means the
 * ids must mean the same to the scope used for evaluating as to the one used for compiling. Syntax
 * errors travel as std::runtime_error up to compile or check, which turn them into an Error or a
 * message. splitMemo stands apart: it cuts a text into literal pieces and the formulas written
 * between braces.
 */
#include "plataforma/informes/expression.h"

#include "plataforma/sistema/format.h"

#include <QHash>

#include <cmath>

namespace rpt {

namespace {

// Counted in UTF-16 units and tested before any parsing. Chains such as 1+1+1 are built by loops
// that do not raise the depth count, so this limit is what bounds how deep their left-leaning tree
// can grow.
constexpr int kMaxLength = 4000;
// Counts guarded parser calls, not parentheses. orExpr, notExpr and unary each take one, so every
// pair of parentheses costs three: 20 nested pairs around a number reach 63 and pass, while 21
// would need 66.
constexpr int kMaxDepth = 64;

// Both strings go into a single arg call, so a %1 or %2 that happens to be in the formula is not
// taken for a placeholder.
Error fault(const QString &text, const QString &why) {
    return Error(QStringLiteral("Expresión no válida: %1\n%2").arg(text, why), Error::Kind::Expression);
}

enum class Func {
    If,
    Str,
    FormatNumber,
    FormatDate,
    Upper,
    Lower,
    Trim,
    Copy,
    Left,
    Right,
    Pos,
    Length,
    Int,
    Frac,
    Round,
    Abs,
    IsNull,
    Coalesce,
    Number,
    Year,
    Month,
    Day
};

// The argument limits are enforced by Parser::call at parse time, which is why callFunction can
// index its arguments without checking how many there are.
struct FuncInfo {
    Func func;
    int minArgs, maxArgs;
};

// Keys must be in upper case, because call() looks up the name after toUpper(). Spanish and
// English spellings lead to the same Func, so a new alias needs only another string here. The
// table is built on the first call and then shared.
const QHash<QString, FuncInfo> &functions() {
    static const QHash<QString, FuncInfo> table = [] {
        QHash<QString, FuncInfo> t;
        auto add = [&t](std::initializer_list<const char *> names, Func f, int mn, int mx) {
            for (const char *n : names) t.insert(QString::fromUtf8(n), FuncInfo{f, mn, mx});
        };
        add({"SI", "IF"}, Func::If, 3, 3);
        add({"TEXTO", "STR"}, Func::Str, 1, 1);
        add({"FORMATONUMERO", "FORMATNUMBER", "FORMATFLOAT"}, Func::FormatNumber, 2, 2);
        add({"FORMATOFECHA", "FORMATDATE", "FORMATDATETIME"}, Func::FormatDate, 2, 2);
        add({"MAYUSCULAS", "UPPER"}, Func::Upper, 1, 1);
        add({"MINUSCULAS", "LOWER"}, Func::Lower, 1, 1);
        add({"RECORTAR", "TRIM"}, Func::Trim, 1, 1);
        add({"SUBCADENA", "COPY", "SUBSTR"}, Func::Copy, 2, 3);
        add({"IZQUIERDA", "LEFT"}, Func::Left, 2, 2);
        add({"DERECHA", "RIGHT"}, Func::Right, 2, 2);
        add({"POSICION", "POS"}, Func::Pos, 2, 2);
        add({"LONGITUD", "LENGTH"}, Func::Length, 1, 1);
        add({"ENTERO", "INT"}, Func::Int, 1, 1);
        add({"FRAC"}, Func::Frac, 1, 1);
        add({"REDONDEAR", "ROUND"}, Func::Round, 1, 2);
        add({"ABS"}, Func::Abs, 1, 1);
        add({"ESNULO", "ISNULL"}, Func::IsNull, 1, 1);
        add({"NVL", "COALESCE"}, Func::Coalesce, 2, 2);
        add({"NUMERO", "NUMBER"}, Func::Number, 1, 1);
        add({"ANIO", "AÑO", "YEAR"}, Func::Year, 1, 1);
        add({"MES", "MONTH"}, Func::Month, 1, 1);
        add({"DIA", "DÍA", "DAY"}, Func::Day, 1, 1);
        return t;
    }();
    return table;
}

// Kept apart from functions() because a total is registered with the scope and not computed from
// evaluated arguments. call() looks here first, so a name added to both tables would be taken as a
// total.
const QHash<QString, AggregateKind> &aggregates() {
    static const QHash<QString, AggregateKind> table = {
        {QStringLiteral("SUMA"), AggregateKind::Sum},     {QStringLiteral("SUM"), AggregateKind::Sum},
        {QStringLiteral("CUENTA"), AggregateKind::Count}, {QStringLiteral("COUNT"), AggregateKind::Count},
        {QStringLiteral("MEDIA"), AggregateKind::Avg},    {QStringLiteral("PROMEDIO"), AggregateKind::Avg},
        {QStringLiteral("AVG"), AggregateKind::Avg},      {QStringLiteral("MINIMO"), AggregateKind::Min},
        {QStringLiteral("MÍNIMO"), AggregateKind::Min},   {QStringLiteral("MIN"), AggregateKind::Min},
        {QStringLiteral("MAXIMO"), AggregateKind::Max},   {QStringLiteral("MÁXIMO"), AggregateKind::Max},
        {QStringLiteral("MAX"), AggregateKind::Max},
    };
    return table;
}

// Expects a name already in upper case; the comparison is exact.
bool isPageCountName(const QString &upper) {
    return upper == QLatin1String("PAGINAS") || upper == QLatin1String("PÁGINAS") || upper == QLatin1String("PAGES");
}

// ---------------------------------------------------------------- tokens

struct Token {
    // End is the default, so a token returned untouched at the end of the text already says that
    // nothing is left.
    enum Kind { End, Number, Text, Name, Op, LParen, RParen, Comma, Dot } kind = End;
    QString text;  // names as written, operators, text literals unquoted
    double number = 0;
    // Set for names written as [name]. It keeps them from being read as a keyword, a constant or a
    // function, so a field called And can be written [And].
    bool bracketed = false;
    // Zero-based index into the source text; the messages add 1. aggregate() also uses it to cut
    // out the text of an argument.
    int pos = 0;
};

// Reads the text once from left to right and keeps only a reference to it, so the string must
// outlive the lexer.
class Lexer {
public:
    explicit Lexer(const QString &s) : s_(s) {}

    // Skips blanks, then returns one token and leaves i_ just after it. At the end of the text it
    // returns End however often it is called.
    Token next() {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
        Token t;
        t.pos = i_;
        if (i_ >= s_.size()) return t;
        const QChar c = s_[i_];
        if (c.isDigit()) {
            int j = i_;
            while (j < s_.size() && s_[j].isDigit()) ++j;
            // A point belongs to the number only if a digit follows, so 3.14 is one token while 3.
            // gives a number and a Dot. The comma is never a decimal sign here: REDONDEAR(1,5) has
            // two arguments, 1 and 5.
            if (j + 1 < s_.size() && s_[j] == QLatin1Char('.') && s_[j + 1].isDigit()) {
                ++j;
                while (j < s_.size() && s_[j].isDigit()) ++j;
            }
            t.kind = Token::Number;
            t.number = s_.mid(i_, j - i_).toDouble();
            i_ = j;
            return t;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString out;
            int j = i_ + 1;
            for (;;) {
                if (j >= s_.size()) throw std::runtime_error("texto sin cerrar");
                if (s_[j] == c) {
                    // A doubled quote stands for one quote inside the text: 'a''b' gives a'b. Only
                    // the quote that opened the text needs doubling; the other kind is an ordinary
                    // character.
                    if (j + 1 < s_.size() && s_[j + 1] == c) {
                        out += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                out += s_[j++];
            }
            t.kind = Token::Text;
            t.text = out;
            i_ = j + 1;
            return t;
        }
        if (c == QLatin1Char('[')) {
            // Everything up to the next ] is the name, so it may hold blanks, points or operators,
            // but not a ] itself. Blanks at both ends are dropped.
            const int close = s_.indexOf(QLatin1Char(']'), i_ + 1);
            if (close < 0) throw std::runtime_error("nombre entre corchetes sin cerrar");
            t.kind = Token::Name;
            t.text = s_.mid(i_ + 1, close - i_ - 1).trimmed();
            t.bracketed = true;
            if (t.text.isEmpty()) throw std::runtime_error("nombre vacío entre corchetes");
            i_ = close + 1;
            return t;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i_;
            while (j < s_.size() && (s_[j].isLetterOrNumber() || s_[j] == QLatin1Char('_'))) ++j;
            t.kind = Token::Name;
            t.text = s_.mid(i_, j - i_);
            i_ = j;
            return t;
        }
        // Step past the character first, so that the two-character operators below find their
        // second character at i_.
        ++i_;
        switch (c.unicode()) {
            case '(':
                t.kind = Token::LParen;
                return t;
            case ')':
                t.kind = Token::RParen;
                return t;
            case ',':
            // A semicolon separates arguments just as a comma does.
            case ';':
                t.kind = Token::Comma;
                return t;
            case '.':
                t.kind = Token::Dot;
                return t;
            case '+':
            case '-':
            case '*':
            case '/':
            case '=':
            case '&':
                t.kind = Token::Op;
                t.text = c;
                return t;
            case '<':
                t.kind = Token::Op;
                if (i_ < s_.size() && (s_[i_] == QLatin1Char('>') || s_[i_] == QLatin1Char('=')))
                    t.text = QString(c) + s_[i_++];
                else
                    t.text = c;
                return t;
            case '>':
                t.kind = Token::Op;
                if (i_ < s_.size() && s_[i_] == QLatin1Char('='))
                    t.text = QStringLiteral(">="), ++i_;
                else
                    t.text = c;
                return t;
            case '!':
                if (i_ < s_.size() && s_[i_] == QLatin1Char('=')) {
                    ++i_;
                    t.kind = Token::Op;
                    // Stored under the other spelling, so the parser has just one form of "not
                    // equal" to look for. A ! without = falls through to the error below.
                    t.text = QStringLiteral("<>");
                    return t;
                }
                break;
            default:
                break;
        }
        throw std::runtime_error(QStringLiteral("carácter no permitido «%1»").arg(c).toStdString());
    }

private:
    const QString &s_;
    int i_ = 0;
};

// In binary, 1.005 * 100 is 100.49999999999999, which would round down to 100. Written with 15
// significant digits it becomes 100.5, std::round gives 101, and the division returns 1.01. Halves
// go away from zero, so -2.5 with no decimals gives -3.
double roundHalfAway(double v, int decimals) {
    const double f = std::pow(10.0, decimals);
    const double x = v * f;
    // The shortest decimal form first, so that 1.005 rounds to 1.01.
    const double r = std::round(QString::number(x, 'g', 15).toDouble());
    return r / f;
}

// Returns a negative number, zero or a positive one. evalNode deals with nulls before it calls
// this.
int compareValues(const Value &a, const Value &b) {
    using T = Value::Type;
    if (a.type == T::Number && b.type == T::Number) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.type == T::Date && b.type == T::Date) return a.date < b.date ? -1 : (a.date > b.date ? 1 : 0);
    if (a.type == T::Bool && b.type == T::Bool) return int(a.boolean) - int(b.boolean);
    // A mix of number and boolean is compared as numbers, so TRUE equals 1.
    if ((a.type == T::Number && b.type == T::Bool) || (a.type == T::Bool && b.type == T::Number)) {
        const double x = a.toNumber(), y = b.toNumber();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Any other pair is compared as displayed text, including a number against a text. The order
    // is then by character code and case matters: 9 sorts after '10', and 'a' after 'B'.
    return QString::compare(a.toText(), b.toText());
}

}  // namespace

// ---------------------------------------------------------------- values

Value Value::ofDate(const QDateTime &d) {
    Value v;
    // An invalid date becomes a null value, so code that receives a Date made here need not test
    // it again.
    if (!d.isValid()) return v;
    v.type = Type::Date;
    v.date = d;
    return v;
}

Value Value::fromVariant(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
        case QMetaType::Bool:
            return ofBool(v.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            // 64-bit integers go through double as well, so they stay exact only up to 2^53.
            return ofNumber(v.toDouble());
        case QMetaType::QDate:
            // Midnight stands for "no time of day"; toText relies on it to print the date alone.
            return ofDate(QDateTime(v.toDate(), QTime(0, 0)));
        case QMetaType::QDateTime:
            return ofDate(v.toDateTime());
        case QMetaType::QTime:
            return ofText(v.toTime().toString(QStringLiteral("HH:mm:ss")));
        case QMetaType::QByteArray:
            return ofText(QString::fromUtf8(v.toByteArray()));
        default:
            // A type that QVariant cannot turn into a string ends up as empty text, not as null.
            return ofText(v.toString());
    }
}

QString Value::toText() const {
    switch (type) {
        case Type::Null:
            return {};
        case Type::Number:
            return sys::formatFloat(QString(), number);
        case Type::Text:
            return text;
        case Type::Date:
            // A moment at exactly midnight cannot be told from a plain date and is printed without
            // its time.
            return date.time() == QTime(0, 0) ? sys::formatDate(date.date()) : sys::formatDateTime(date);
        case Type::Bool:
            return boolean ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
    }
    return {};
}

// Never fails: null and text that does not parse as a number count as 0. Callers that need to tell
// null from 0 must test for it first, as arithmetic does.
double Value::toNumber() const {
    switch (type) {
        case Type::Number:
            return number;
        case Type::Bool:
            return boolean ? 1 : 0;
        case Type::Text:
            return sys::parseSpanishNumber(text).value_or(0);
        case Type::Date:
            // Whole days since 30 December 1899, with the time of day dropped: 1 January 1900
            // gives 2.
            return static_cast<double>(QDate(1899, 12, 30).daysTo(date.date()));
        case Type::Null:
            return 0;
    }
    return 0;
}

// Any text that is not empty counts as true, even '0' or 'Falso', and so does every date. Null
// counts as false.
bool Value::toBool() const {
    switch (type) {
        case Type::Bool:
            return boolean;
        case Type::Number:
            return number != 0;
        case Type::Text:
            return !text.isEmpty();
        case Type::Date:
            return true;
        case Type::Null:
            return false;
    }
    return false;
}

// The base version refuses totals, so a scope that does not replace it rejects a formula such as
// SUMA(x) while it is being compiled. compile passes this Error on unchanged.
int Scope::registerAggregate(AggregateKind, const Expression *, const QString &) {
    throw Error(QStringLiteral("Las funciones de totales no se pueden usar aquí."), Error::Kind::Expression);
}

Value Scope::aggregateValue(int) { return {}; }

// ---------------------------------------------------------------- the tree

struct Expression::Node {
    enum Op {
        Const,
        Name,
        Neg,
        Not,
        Add,
        Sub,
        Mul,
        Div,
        IntDiv,
        Mod,
        Concat,
        Eq,
        Ne,
        Lt,
        Gt,
        Le,
        Ge,
        And,
        Or,
        Call,
        Aggregate
    } op = Const;
    Value constant;
    // For Name, the id given by Scope::resolve; for Aggregate, the one given by registerAggregate.
    // It stays -1 when the text was parsed without a scope.
    int id = -1;
    // Has a meaning only when op is Call; the initial If is just a filler.
    Func func = Func::If;
    // Operands from left to right, or the arguments of a call in written order. evalNode indexes
    // them without a check, so the parser must supply as many as the op needs.
    std::vector<std::unique_ptr<Node>> kids;
    std::unique_ptr<Expression> arg;  // the aggregate's argument
};

namespace {

using Node = Expression::Node;
using NodePtr = std::unique_ptr<Node>;

NodePtr makeNode(Node::Op op) {
    auto n = std::make_unique<Node>();
    n->op = op;
    return n;
}

}  // namespace

// Recursive descent with one token of lookahead and one method for each level of precedence. From
// loosest to tightest these are OR, AND, NOT, the comparisons, + - &, then * / DIV MOD, and last
// the sign. Each method starts with tok_ on its first token and leaves it on the first one it does
// not use.
class Parser {
public:
    // scope null: syntax check only.
    Parser(const QString &text, Scope *scope, bool &usesPages)
        : text_(text), lex_(text), scope_(scope), usesPages_(usesPages) {
        // Loads the first token, so even the constructor can throw on bad text and has to be
        // called inside the try block.
        advance();
    }

    // The grammar stops at the first token it cannot use, so without this End test the rest would
    // be silently ignored: "1 2" would give 1 instead of an error at position 3.
    NodePtr parseAll() {
        NodePtr n = orExpr();
        if (tok_.kind != Token::End) fail(QStringLiteral("sobra texto a partir de la posición %1").arg(tok_.pos + 1));
        return n;
    }

private:
    // Carries just the reason, as UTF-8. compile adds the text of the formula; check returns the
    // reason as it is.
    [[noreturn]] void fail(const QString &why) { throw std::runtime_error(why.toStdString()); }

    void advance() { tok_ = lex_.next(); }
    bool isOp(const char *op) const { return tok_.kind == Token::Op && tok_.text == QLatin1String(op); }
    bool isWord(const char *w) const {
        return tok_.kind == Token::Name && !tok_.bracketed &&
               tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    struct Depth {
        // Throwing here means that the destructor does not run and depth_ stays one too high. That
        // has no effect, since the parser is abandoned at the first error.
        explicit Depth(Parser &p) : p_(p) {
            if (++p_.depth_ > kMaxDepth) p_.fail(QStringLiteral("demasiado anidada"));
        }
        ~Depth() { --p_.depth_; }
        Parser &p_;
    };

    NodePtr binary(Node::Op op, NodePtr a, NodePtr b) {
        NodePtr n = makeNode(op);
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return n;
    }

    NodePtr orExpr() {
        Depth d(*this);
        NodePtr a = andExpr();
        // The loop groups to the left: a OR b OR c becomes (a OR b) OR c.
        while (isWord("OR")) {
            advance();
            a = binary(Node::Or, std::move(a), andExpr());
        }
        return a;
    }

    NodePtr andExpr() {
        NodePtr a = notExpr();
        while (isWord("AND")) {
            advance();
            a = binary(Node::And, std::move(a), notExpr());
        }
        return a;
    }

    // NOT takes in a whole comparison, so NOT a = b means NOT (a = b). It calls itself to allow
    // NOT NOT a, and the depth guard bounds such a run.
    NodePtr notExpr() {
        Depth d(*this);
        if (isWord("NOT")) {
            advance();
            NodePtr n = makeNode(Node::Not);
            n->kids.push_back(notExpr());
            return n;
        }
        return comparison();
    }

    // Accepts at most one comparison. In 1 < 2 < 3 it stops after 1 < 2, and parseAll reports the
    // second < as leftover text at position 7.
    NodePtr comparison() {
        NodePtr a = additive();
        static const struct {
            const char *op;
            Node::Op node;
        } ops[] = {{"=", Node::Eq}, {"<>", Node::Ne}, {"<", Node::Lt},
                   {">", Node::Gt}, {"<=", Node::Le}, {">=", Node::Ge}};
        for (const auto &o : ops) {
            if (isOp(o.op)) {
                advance();
                return binary(o.node, std::move(a), additive());
            }
        }
        return a;
    }

    // The & has the same rank as + and -, and all three group to the left. 'N' & 1 + 2 is
    // therefore ('N' & 1) + 2, and since the left side is text the + joins as well.
    NodePtr additive() {
        NodePtr a = multiplicative();
        for (;;) {
            if (isOp("+")) {
                advance();
                a = binary(Node::Add, std::move(a), multiplicative());
            } else if (isOp("-")) {
                advance();
                a = binary(Node::Sub, std::move(a), multiplicative());
            } else if (isOp("&")) {
                advance();
                a = binary(Node::Concat, std::move(a), multiplicative());
            } else
                return a;
        }
    }

    NodePtr multiplicative() {
        NodePtr a = unary();
        for (;;) {
            if (isOp("*")) {
                advance();
                a = binary(Node::Mul, std::move(a), unary());
            } else if (isOp("/")) {
                advance();
                a = binary(Node::Div, std::move(a), unary());
            } else if (isWord("DIV")) {
                advance();
                a = binary(Node::IntDiv, std::move(a), unary());
            } else if (isWord("MOD")) {
                advance();
                a = binary(Node::Mod, std::move(a), unary());
            } else
                return a;
        }
    }

    // The sign binds tighter than the operators, so -2 * 3 is (-2) * 3. A leading + leaves no node
    // behind and does not turn its operand into a number.
    NodePtr unary() {
        Depth d(*this);
        if (isOp("-")) {
            advance();
            NodePtr n = makeNode(Node::Neg);
            n->kids.push_back(unary());
            return n;
        }
        if (isOp("+")) {
            advance();
            return unary();
        }
        return primary();
    }

    NodePtr constant(Value v) {
        NodePtr n = makeNode(Node::Const);
        n->constant = std::move(v);
        return n;
    }

    NodePtr primary() {
        switch (tok_.kind) {
            case Token::Number: {
                // Copied before advance(), which overwrites tok_.
                const double v = tok_.number;
                advance();
                return constant(Value::ofNumber(v));
            }
            case Token::Text: {
                const QString s = tok_.text;
                advance();
                return constant(Value::ofText(s));
            }
            case Token::LParen: {
                advance();
                // Parentheses start again at the loosest level and leave no node of their own; the
                // grouping lives in the shape of the tree.
                NodePtr n = orExpr();
                if (tok_.kind != Token::RParen) fail(QStringLiteral("falta un paréntesis de cierre"));
                advance();
                return n;
            }
            case Token::Name:
                return nameOrCall();
            case Token::End:
                fail(QStringLiteral("la expresión acaba antes de tiempo"));
            default:
                fail(QStringLiteral("se esperaba un valor en la posición %1").arg(tok_.pos + 1));
        }
    }

    NodePtr nameOrCall() {
        // A copy, because the next advance() replaces tok_ while the name is still needed.
        const Token first = tok_;
        const QString upper = first.text.toUpper();
        advance();
        // The constants are tested before anything else, so a field called Null can only be
        // reached as [Null].
        if (!first.bracketed) {
            if (upper == QLatin1String("TRUE") || upper == QLatin1String("VERDADERO"))
                return constant(Value::ofBool(true));
            if (upper == QLatin1String("FALSE") || upper == QLatin1String("FALSO"))
                return constant(Value::ofBool(false));
            if (upper == QLatin1String("NULL") || upper == QLatin1String("NULO")) return constant(Value());
        }
        if (tok_.kind == Token::LParen && !first.bracketed) return call(first, upper);
        // Takes a single qualifier, as in table.field, and either part may be in brackets. The
        // word after the point is used as it stands, even if it is a keyword.
        if (tok_.kind == Token::Dot) {
            advance();
            if (tok_.kind != Token::Name) fail(QStringLiteral("falta el nombre del campo tras «%1.»").arg(first.text));
            const QString field = tok_.text;
            advance();
            return name(first.text, field);
        }
        return name(QString(), first.text);
    }

    NodePtr name(const QString &qualifier, const QString &n) {
        // Only an unqualified name counts as the page total; table.PAGINAS is an ordinary field.
        // The parser has a single flag, so a use inside the argument of a total also marks the
        // outer expression.
        if (qualifier.isEmpty() && isPageCountName(n.toUpper())) usesPages_ = true;
        NodePtr node = makeNode(Node::Name);
        // Without a scope any name passes and the id stays -1. With one, a negative id means that
        // the name is unknown.
        if (scope_) {
            node->id = scope_->resolve(qualifier, n);
            if (node->id < 0) {
                if (qualifier.isEmpty()) fail(QStringLiteral("no se conoce el nombre «%1»").arg(n));
                fail(QStringLiteral("no se conoce el campo «%1.%2»").arg(qualifier, n));
            }
        }
        return node;
    }

    // Entered with tok_ on the opening parenthesis and left with it just past the closing one.
    // After a comma another expression is required, so F(1,) is an error.
    std::vector<NodePtr> arguments() {
        std::vector<NodePtr> args;
        advance();  // (
        if (tok_.kind == Token::RParen) {
            advance();
            return args;
        }
        for (;;) {
            args.push_back(orExpr());
            if (tok_.kind == Token::Comma) {
                advance();
                continue;
            }
            if (tok_.kind != Token::RParen) fail(QStringLiteral("falta un paréntesis de cierre"));
            advance();
            return args;
        }
    }

    NodePtr call(const Token &nameTok, const QString &upper) {
        const auto agg = aggregates().constFind(upper);
        if (agg != aggregates().constEnd()) return aggregate(nameTok, agg.value());
        const auto fn = functions().constFind(upper);
        if (fn == functions().constEnd()) {
            // FECHA(), PAGINA() and the like: a name written as a call.
            std::vector<NodePtr> args = arguments();
            // Empty parentheses are dropped and the word is resolved as a name. With arguments it
            // can only have been meant as a function, and none has that name.
            if (!args.empty()) fail(QStringLiteral("no existe la función «%1»").arg(nameTok.text));
            return name(QString(), nameTok.text);
        }
        std::vector<NodePtr> args = arguments();
        const int n = static_cast<int>(args.size());
        if (n < fn->minArgs || n > fn->maxArgs)
            fail(QStringLiteral("la función «%1» no admite %2 argumentos").arg(nameTok.text).arg(n));
        NodePtr node = makeNode(Node::Call);
        node->func = fn->func;
        node->kids = std::move(args);
        return node;
    }

    // Builds the argument as a separate Expression with its own text and root, and registers it
    // with the scope. The second argument is optional and names a reset scope, either quoted or as
    // a plain word; it is passed on as written, and is empty if left out.
    NodePtr aggregate(const Token &nameTok, AggregateKind kind) {
        // The argument is an expression of its own, that the engine evaluates on every row.
        advance();  // (
        // Stays null for a count with empty parentheses, and is then passed to registerAggregate
        // as null.
        std::unique_ptr<Expression> arg;
        QString resetScope;
        if (tok_.kind != Token::RParen) {
            const int start = tok_.pos;
            NodePtr argNode = orExpr();
            // tok_ is now on the token after the argument, so the two positions enclose its
            // source. In SUMA(Precio * 2, 'PAGINA') they are 5 and 15, which gives "Precio * 2";
            // the trim removes blanks before the comma.
            const int end = tok_.pos;
            arg.reset(new Expression);
            arg->text_ = text_.mid(start, end - start).trimmed();
            arg->root_ = std::move(argNode);
            if (tok_.kind == Token::Comma) {
                advance();
                if (tok_.kind != Token::Text && tok_.kind != Token::Name)
                    fail(QStringLiteral("el segundo argumento de «%1» es el ámbito: 'INFORME', 'PAGINA' o un grupo")
                             .arg(nameTok.text));
                resetScope = tok_.text;
                advance();
            }
        } else if (kind != AggregateKind::Count) {
            fail(QStringLiteral("la función «%1» necesita un argumento").arg(nameTok.text));
        }
        if (tok_.kind != Token::RParen) fail(QStringLiteral("falta un paréntesis de cierre"));
        advance();
        NodePtr node = makeNode(Node::Aggregate);
        // The scope gets a plain pointer to an object that the tree owns. Moving arg into the node
        // afterwards does not change its address, but the pointer is good only as long as the node
        // lives. In nested totals the inner one is registered first.
        if (scope_) node->id = scope_->registerAggregate(kind, arg.get(), resetScope);
        node->arg = std::move(arg);
        return node;
    }

    // A reference, as in the lexer: the caller's string must live as long as the parser.
    const QString &text_;
    Lexer lex_;
    // The lookahead: already read from the lexer, but not yet used by the grammar.
    Token tok_;
    Scope *scope_;
    // Refers to a flag of the caller, which is written while parsing.
    bool &usesPages_;
    int depth_ = 0;
};

namespace {

Value arithmetic(Node::Op op, const Value &a, const Value &b) {
    using T = Value::Type;
    // Joining treats null as empty text, so the result is text even if both sides are null.
    if (op == Node::Concat) return Value::ofText(a.toText() + b.toText());
    // Must come before the null test: 'a' + NULL gives 'a', while 1 + NULL gives null. One text
    // operand is enough, so '2' + 3 joins and does not add.
    if (op == Node::Add && (a.type == T::Text || b.type == T::Text)) return Value::ofText(a.toText() + b.toText());
    if (a.isNull() || b.isNull()) return {};
    // A number next to a date counts as days and may have a fraction: 0.5 moves the date by 43200
    // seconds. The result is rounded to whole seconds.
    if (a.type == T::Date && b.type != T::Date && (op == Node::Add || op == Node::Sub)) {
        const double days = op == Node::Add ? b.toNumber() : -b.toNumber();
        return Value::ofDate(a.date.addSecs(static_cast<qint64>(std::llround(days * 86400))));
    }
    // secsTo(b) runs from a to b, the opposite of a - b, and the negative divisor turns the sign
    // round. Noon on the 2nd minus midnight on the 1st is -129600 / -86400, or 1.5 days.
    if (a.type == T::Date && b.type == T::Date && op == Node::Sub)
        return Value::ofNumber(static_cast<double>(a.date.secsTo(b.date)) / -86400.0);
    const double x = a.toNumber(), y = b.toNumber();
    switch (op) {
        case Node::Add:
            return Value::ofNumber(x + y);
        case Node::Sub:
            return Value::ofNumber(x - y);
        case Node::Mul:
            return Value::ofNumber(x * y);
        case Node::Div:
            // Dividing by zero gives null, not an error or an infinity, so the report shows an
            // empty value.
            return y == 0 ? Value() : Value::ofNumber(x / y);
        case Node::IntDiv:
            // Both sides lose their decimals before dividing: 7.9 DIV 2.9 is 7 DIV 2, which gives
            // 3. A divisor such as 0.5 becomes 0, so the test has to be made on the truncated
            // value. Results go towards zero: -7 DIV 2 is -3.
            return std::trunc(y) == 0 ? Value() : Value::ofNumber(std::trunc(std::trunc(x) / std::trunc(y)));
        case Node::Mod:
            // The result takes the sign of the left side: -7 MOD 3 is -1.
            return std::trunc(y) == 0 ? Value() : Value::ofNumber(std::fmod(std::trunc(x), std::trunc(y)));
        default:
            return {};
    }
}

// Accepts a date or a text that parses as one. Anything else, numbers included, gives an invalid
// QDateTime, which the callers test for.
QDateTime dateOf(const Value &v) {
    if (v.type == Value::Type::Date) return v.date;
    if (v.type == Value::Type::Text) {
        if (auto d = sys::parseSpanishDateTime(v.text)) return *d;
    }
    return {};
}

// Receives its arguments already evaluated and in a number that the parser has checked. Unless a
// case handles null itself, toText turns it into empty text and toNumber into 0.
Value callFunction(Func f, const std::vector<Value> &a) {
    switch (f) {
        case Func::If:
            return {};  // evaluated lazily by the caller
        case Func::Str:
            return Value::ofText(a[0].toText());
        case Func::FormatNumber:
            // A null number is shown as empty text; without this test toNumber would make it print
            // as 0.
            if (a[1].isNull()) return Value::ofText(QString());
            return Value::ofText(sys::formatFloat(a[0].toText(), a[1].toNumber()));
        case Func::FormatDate: {
            const QDateTime d = dateOf(a[1]);
            return Value::ofText(d.isValid() ? sys::formatDateTime(a[0].toText(), d) : QString());
        }
        case Func::Upper:
            return Value::ofText(a[0].toText().toUpper());
        case Func::Lower:
            return Value::ofText(a[0].toText().toLower());
        case Func::Trim:
            return Value::ofText(a[0].toText().trimmed());
        case Func::Copy: {
            const QString s = a[0].toText();
            // Positions start at 1, and a lower start is raised to 1. SUBCADENA('informe', 3, 2)
            // becomes mid(2, 2) and gives "fo". Without a count the full length is used, which is
            // enough to reach the end.
            const int from = std::max(1, static_cast<int>(a[1].toNumber()));
            const int count =
                a.size() > 2 ? std::max(0, static_cast<int>(a[2].toNumber())) : static_cast<int>(s.size());
            return Value::ofText(s.mid(from - 1, count));
        }
        case Func::Left:
            // The clamp matters because QString::left returns the whole string for a negative
            // length; right does the same.
            return Value::ofText(a[0].toText().left(std::max(0, static_cast<int>(a[1].toNumber()))));
        case Func::Right:
            return Value::ofText(a[0].toText().right(std::max(0, static_cast<int>(a[1].toNumber()))));
        case Func::Pos:
            // The text to look for comes first. indexOf gives -1 when it is missing, so adding 1
            // yields 0 for "not found" and positions from 1 otherwise.
            return Value::ofNumber(a[1].toText().indexOf(a[0].toText()) + 1);
        case Func::Length:
            return Value::ofNumber(a[0].toText().size());
        case Func::Int:
            // Cuts towards zero: -2.7 gives -2. Frac below keeps the matching remainder, so the
            // two parts add up to the number again, sign included.
            return a[0].isNull() ? Value() : Value::ofNumber(std::trunc(a[0].toNumber()));
        case Func::Frac:
            return a[0].isNull() ? Value() : Value::ofNumber(a[0].toNumber() - std::trunc(a[0].toNumber()));
        case Func::Round:
            if (a[0].isNull()) return {};
            // Decimals are held between 0 and 10 and default to 0, so a negative count rounds to a
            // whole number.
            return Value::ofNumber(roundHalfAway(
                a[0].toNumber(), a.size() > 1 ? std::clamp(static_cast<int>(a[1].toNumber()), 0, 10) : 0));
        case Func::Abs:
            return a[0].isNull() ? Value() : Value::ofNumber(std::fabs(a[0].toNumber()));
        case Func::IsNull:
            // Empty text counts as null here but not in Coalesce below: ESNULO('') is true, while
            // NVL('', 'x') still returns the empty text.
            return Value::ofBool(a[0].isNull() || (a[0].type == Value::Type::Text && a[0].text.isEmpty()));
        case Func::Coalesce:
            return a[0].isNull() ? a[1] : a[0];
        case Func::Number: {
            if (a[0].type == Value::Type::Number) return a[0];
            const auto n = sys::parseSpanishNumber(a[0].toText());
            // Text that cannot be read gives null, unlike toNumber, which would give 0 and hide
            // the difference.
            return n ? Value::ofNumber(*n) : Value();
        }
        case Func::Year:
        case Func::Month:
        case Func::Day: {
            const QDateTime d = dateOf(a[0]);
            if (!d.isValid()) return {};
            const QDate dd = d.date();
            return Value::ofNumber(f == Func::Year ? dd.year() : (f == Func::Month ? dd.month() : dd.day()));
        }
    }
    return {};
}

// Calls itself for each operand and changes nothing in the tree, so one compiled expression can be
// evaluated again and again. The values of names and totals come from the scope at that moment.
Value evalNode(const Node &n, Scope &scope) {
    switch (n.op) {
        case Node::Const:
            return n.constant;
        case Node::Name:
            return scope.value(n.id);
        case Node::Aggregate:
            return scope.aggregateValue(n.id);
        case Node::Neg: {
            const Value v = evalNode(*n.kids[0], scope);
            return v.isNull() ? Value() : Value::ofNumber(-v.toNumber());
        }
        case Node::Not:
            // Null counts as false, so NOT NULL is true. The logical operators give a boolean,
            // never null.
            return Value::ofBool(!evalNode(*n.kids[0], scope).toBool());
        case Node::And:
            // The right side is not evaluated when the left one already decides; the same goes for
            // OR.
            return Value::ofBool(evalNode(*n.kids[0], scope).toBool() && evalNode(*n.kids[1], scope).toBool());
        case Node::Or:
            return Value::ofBool(evalNode(*n.kids[0], scope).toBool() || evalNode(*n.kids[1], scope).toBool());
        case Node::Eq:
        case Node::Ne:
        case Node::Lt:
        case Node::Gt:
        case Node::Le:
        case Node::Ge: {
            const Value a = evalNode(*n.kids[0], scope), b = evalNode(*n.kids[1], scope);
            // Null equals only null: NULL = NULL is true and NULL <> 1 is true. The ordering
            // operators give false as soon as one side is null, so even NULL <= NULL is false.
            if (a.isNull() || b.isNull()) {
                const bool both = a.isNull() && b.isNull();
                if (n.op == Node::Eq) return Value::ofBool(both);
                if (n.op == Node::Ne) return Value::ofBool(!both);
                return Value::ofBool(false);
            }
            const int c = compareValues(a, b);
            switch (n.op) {
                case Node::Eq:
                    return Value::ofBool(c == 0);
                case Node::Ne:
                    return Value::ofBool(c != 0);
                case Node::Lt:
                    return Value::ofBool(c < 0);
                case Node::Gt:
                    return Value::ofBool(c > 0);
                case Node::Le:
                    return Value::ofBool(c <= 0);
                default:
                    return Value::ofBool(c >= 0);
            }
        }
        case Node::Call: {
            // Handled before the arguments are evaluated, so the scope is asked only for the
            // condition and the chosen branch.
            if (n.func == Func::If)
                return evalNode(*n.kids[0], scope).toBool() ? evalNode(*n.kids[1], scope) : evalNode(*n.kids[2], scope);
            std::vector<Value> args;
            args.reserve(n.kids.size());
            for (const NodePtr &k : n.kids) args.push_back(evalNode(*k, scope));
            return callFunction(n.func, args);
        }
        default:
            // The arithmetic operators and Concat end up here. C++ does not fix which operand is
            // evaluated first, so the scope must not depend on the order in which it is asked.
            return arithmetic(n.op, evalNode(*n.kids[0], scope), evalNode(*n.kids[1], scope));
    }
}

}  // namespace

// Defined here because the unique_ptr to Node can only be destroyed where Node is a complete type.
Expression::~Expression() = default;

// Returns a tree bound to the ids of this scope or throws an Error; it does not return null. The
// length is tested first, and that message quotes just the first 80 characters.
std::unique_ptr<Expression> Expression::compile(const QString &text, Scope &scope) {
    if (text.size() > kMaxLength)
        throw fault(text.left(80) + QStringLiteral("…"), QStringLiteral("es demasiado larga"));
    if (text.trimmed().isEmpty()) throw fault(text, QStringLiteral("está vacía"));
    std::unique_ptr<Expression> e(new Expression);
    e->text_ = text;
    try {
        Parser p(text, &scope, e->usesPages_);
        e->root_ = p.parseAll();
    } catch (const Error &) {
        // An Error raised by the scope already has its own wording, so it must not reach the
        // handler below, which would wrap it again.
        throw;
    } catch (const std::exception &ex) {
        throw fault(text, QString::fromStdString(ex.what()));
    }
    return e;
}

// Returns an empty string when the syntax is right. Functions and their argument counts are
// checked, but names are not resolved and totals are not registered, so a text accepted here can
// still fail in compile.
QString Expression::check(const QString &text) {
    if (text.size() > kMaxLength) return QStringLiteral("La expresión es demasiado larga.");
    if (text.trimmed().isEmpty()) return QStringLiteral("La expresión está vacía.");
    bool pages = false;
    try {
        Parser p(text, nullptr, pages);
        p.parseAll();
    } catch (const std::exception &ex) {
        return QString::fromStdString(ex.what());
    }
    return {};
}

Value Expression::evaluate(Scope &scope) const { return root_ ? evalNode(*root_, scope) : Value(); }

// Gives the id when the whole formula is one name, and -1 otherwise. Parentheses and a leading +
// leave no node, so (Total) counts as a lone name too.
int Expression::loneNameId() const { return root_ && root_->op == Node::Name ? root_->id : -1; }

// Splits "Total: {Importe} {{x}}" into the literal "Total: ", the expression "Importe" and the
// literal " {x}". Doubled braces stand for one brace, and a single } outside an expression stays
// as it is. Empty literals are left out, so an empty text gives no parts.
std::vector<MemoPart> splitMemo(const QString &text) {
    std::vector<MemoPart> parts;
    QString literal;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) {
                literal += c;
                ++i;
                continue;
            }
            // The expression ends at the first }, even inside quotes, so a formula cannot contain
            // one. {} yields an expression part with empty text, which compile refuses.
            const int close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                throw Error(QStringLiteral("Falta cerrar la llave abierta en la posición %1 del texto.").arg(i + 1),
                            Error::Kind::Expression);
            if (!literal.isEmpty()) parts.push_back({false, literal});
            literal.clear();
            parts.push_back({true, text.mid(i + 1, close - i - 1)});
            // Leaves i on the closing brace; the loop then steps past it.
            i = close;
        } else if (c == QLatin1Char('}') && i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
            literal += c;
            ++i;
        } else {
            literal += c;
        }
    }
    if (!literal.isEmpty()) parts.push_back({false, literal});
    return parts;
}

}  // namespace rpt
