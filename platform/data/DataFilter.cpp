/*
 * Turns a filter text into a tree of Node objects and runs that tree against rows. Parser splits
 * the whole text into tokens in its constructor, then descends from parseOr to parseOperand, one
 * method per level of binding, resolving field names to indexes and fitting constants to field
 * types on the way. evalBool and evalValue walk the finished tree for a row and call each other
 * where a condition is used as a value. Syntax and conversion errors therefore surface in compile,
 * before a row is read. Field nodes keep plain indexes, so a filter fits only the field layout it
 * was compiled against.
 */
#include "platform/data/DataFilter.h"

#include <QDate>
#include <QDateTime>

namespace pv {

// The type decides which members count: Const uses value, Field uses field, Not and IsNull use a,
// Compare uses op, a and b, In uses a and list, And and Or use terms. negate turns IsNull into "is
// not Null" and In into "not in".
struct DataFilter::Node {
    enum Type { Const, Field, Compare, And, Or, Not, IsNull, In } type;
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    DataValue value;
    int field = -1;
    bool negate = false;
    std::unique_ptr<Node> a, b;
    std::vector<std::unique_ptr<Node>> terms; // And, Or: evaluated in a loop, however long the chain
    std::vector<DataValue> list;

    explicit Node(Type t) : type(t) {}
};

namespace {

using Node = DataFilter::Node;

struct Token {
    enum Kind { End, Ident, Keyword, Text, Number, Op, LParen, RParen, Comma, Minus } kind = End;
    QString text; // identifier, keyword (lower case), literal text, operator
    DataValue number;
    // Zero-based offset in the filter text; the error messages add 1 to it.
    int pos = 0;
};

// Lives for one compile call. m_tokens does not change after the constructor, so the Token
// references that peek and take hand out stay valid through the whole parse.
class Parser {
public:
    Parser(const QString& text, const DataTable& table) : m_text(text), m_table(table) { tokenize(); }

    // Text left over after a complete expression is an error: in "A = 1 B" parseOr stops at B, and
    // the check for End refuses it.
    std::unique_ptr<Node> parse()
    {
        auto root = parseOr();
        if (peek().kind != Token::End)
            unexpected(peek());
        return root;
    }

private:
    [[noreturn]] void fail(const QString& reason) const
    {
        throw EDatabaseError(QStringLiteral("Invalid filter \"%1\": %2").arg(m_text, reason));
    }
    [[noreturn]] void unexpected(const Token& t) const
    {
        if (t.kind == Token::End)
            fail(QStringLiteral("unexpected end of text"));
        // Quotes the source and not t.text, because keywords were lowered in the token. The
        // literal '' has an empty token text, hence the minimum of one character.
        fail(QStringLiteral("unexpected '%1' at position %2").arg(m_text.mid(t.pos, std::max(1, static_cast<int>(t.text.size()))), QString::number(t.pos + 1)));
    }

    static bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    void tokenize()
    {
        static const QStringList keywords = {QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"),
                                             QStringLiteral("in"), QStringLiteral("is"), QStringLiteral("null"),
                                             QStringLiteral("true"), QStringLiteral("false")};
        const int n = static_cast<int>(m_text.size());
        int i = 0;
        while (i < n) {
            const QChar c = m_text[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (isIdentStart(c)) {
                int j = i + 1;
                while (j < n && isIdentPart(m_text[j]))
                    ++j;
                t.text = m_text.mid(i, j - i);
                const QString lower = t.text.toLower();
                if (keywords.contains(lower)) {
                    t.kind = Token::Keyword;
                    t.text = lower;
                } else {
                    t.kind = Token::Ident;
                }
                i = j;
            } else if (c == QLatin1Char('[')) {
                // The first ']' ends the name, and the keyword list is not consulted, so [Order
                // Date] and [not] can both name fields.
                const int j = m_text.indexOf(QLatin1Char(']'), i + 1);
                if (j < 0)
                    fail(QStringLiteral("missing ']' after position %1").arg(i + 1));
                t.kind = Token::Ident;
                t.text = m_text.mid(i + 1, j - i - 1).trimmed();
                if (t.text.isEmpty())
                    fail(QStringLiteral("empty field name at position %1").arg(i + 1));
                i = j + 1;
            } else if (c == QLatin1Char('\'')) {
                QString s;
                int j = i + 1;
                bool closed = false;
                while (j < n) {
                    if (m_text[j] == QLatin1Char('\'')) {
                        // A doubled quote adds one quote and the scan goes on: 'it''s' gives it's.
                        // A single quote closes the text.
                        if (j + 1 < n && m_text[j + 1] == QLatin1Char('\'')) {
                            s += QLatin1Char('\'');
                            j += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    s += m_text[j++];
                }
                if (!closed)
                    fail(QStringLiteral("unterminated text starting at position %1").arg(i + 1));
                t.kind = Token::Text;
                t.text = s;
                i = j + 1;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && m_text[i + 1].isDigit())) {
                int j = i;
                bool isFloat = false;
                while (j < n && m_text[j].isDigit())
                    ++j;
                if (j < n && m_text[j] == QLatin1Char('.')) {
                    isFloat = true;
                    ++j;
                    while (j < n && m_text[j].isDigit())
                        ++j;
                }
                if (j < n && (m_text[j] == QLatin1Char('e') || m_text[j] == QLatin1Char('E'))) {
                    // The e belongs to the number only if a digit follows it, after an optional
                    // sign. "1e-3" is one number; for "12e" j stays on the e, and the identifier
                    // check below refuses the text.
                    int k = j + 1;
                    if (k < n && (m_text[k] == QLatin1Char('+') || m_text[k] == QLatin1Char('-')))
                        ++k;
                    if (k < n && m_text[k].isDigit()) {
                        isFloat = true;
                        j = k;
                        while (j < n && m_text[j].isDigit())
                            ++j;
                    }
                }
                if (j < n && isIdentPart(m_text[j]))
                    fail(QStringLiteral("bad number at position %1").arg(i + 1));
                t.kind = Token::Number;
                t.text = m_text.mid(i, j - i);
                bool ok = false;
                if (isFloat) {
                    t.number = DataValue(t.text.toDouble(&ok));
                } else {
                    t.number = DataValue(t.text.toLongLong(&ok));
                    // A whole number too large for 64 bits becomes a double: 9223372036854775807
                    // stays an integer, 9223372036854775808 does not.
                    if (!ok)
                        t.number = DataValue(t.text.toDouble(&ok));
                }
                if (!ok)
                    fail(QStringLiteral("bad number at position %1").arg(i + 1));
                i = j;
            } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=')) {
                t.kind = Token::Op;
                // The two-character operators are tried first, otherwise "<=" would split into "<"
                // and "=".
                if (c == QLatin1Char('<') && i + 1 < n && (m_text[i + 1] == QLatin1Char('>') || m_text[i + 1] == QLatin1Char('='))) {
                    t.text = m_text.mid(i, 2);
                } else if (c == QLatin1Char('>') && i + 1 < n && m_text[i + 1] == QLatin1Char('=')) {
                    t.text = m_text.mid(i, 2);
                } else {
                    t.text = QString(c);
                }
                i += static_cast<int>(t.text.size());
            } else if (c == QLatin1Char('(')) {
                t.kind = Token::LParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char(')')) {
                t.kind = Token::RParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char(',')) {
                t.kind = Token::Comma;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char('-')) {
                // The sign is a token of its own, which parseConstant joins to the number after
                // it. The grammar has no subtraction, so "A - 1" is refused at the minus.
                t.kind = Token::Minus;
                t.text = c;
                ++i;
            } else {
                fail(QStringLiteral("unexpected '%1' at position %2").arg(QString(c), QString::number(i + 1)));
            }
            m_tokens.push_back(std::move(t));
        }
        // The closing End token keeps m_tokens from being empty, which the "size() - 1" in peek
        // and take depends on.
        Token end;
        end.pos = n;
        m_tokens.push_back(end);
    }

    const Token& peek(int ahead = 0) const
    {
        // Looking past the end yields the End token again, so callers need no bounds check.
        const size_t i = std::min(m_at + static_cast<size_t>(ahead), m_tokens.size() - 1);
        return m_tokens[i];
    }
    // Does not step beyond End: once there, it returns End however often it is called.
    const Token& take() { return m_tokens[m_at < m_tokens.size() - 1 ? m_at++ : m_at]; }
    bool isKeyword(const Token& t, const char* kw) const
    {
        return t.kind == Token::Keyword && t.text == QLatin1String(kw);
    }

    // A chain "x or y or ..." (and likewise "and") becomes one node holding every term.
    using Step = std::unique_ptr<Node> (Parser::*)();
    // A lone term is returned as it is, without a wrapping node. Since parseOr asks parseAnd for
    // its terms, "a or b and c" becomes an Or of a and an And holding b and c.
    std::unique_ptr<Node> parseChain(Node::Type type, const char* keyword, Step next)
    {
        auto first = (this->*next)();
        if (!isKeyword(peek(), keyword))
            return first;
        auto n = std::make_unique<Node>(type);
        n->terms.push_back(std::move(first));
        while (isKeyword(peek(), keyword)) {
            take();
            n->terms.push_back((this->*next)());
        }
        return n;
    }

    std::unique_ptr<Node> parseOr() { return parseChain(Node::Or, "or", &Parser::parseAnd); }
    std::unique_ptr<Node> parseAnd() { return parseChain(Node::And, "and", &Parser::parseNot); }

    // Every parenthesis and "not" opens a level; bounding them bounds the recursion of parsing,
    // filtering and freeing the tree.
    void enterLevel()
    {
        // Counts the levels open at the moment, not all those in the text: "(A) and (B)" reaches
        // 1, "((A))" reaches 2. The 256th open level is accepted, the 257th fails.
        if (++m_depth > DataFilter::MaxNesting)
            fail(QStringLiteral("nested more than %1 levels deep").arg(DataFilter::MaxNesting));
    }

    // The operand of "not" is a whole comparison, so "not A = 1" negates "A = 1". A repeated "not"
    // recurses, which is why each one opens a level.
    std::unique_ptr<Node> parseNot()
    {
        if (isKeyword(peek(), "not")) {
            take();
            enterLevel();
            auto n = std::make_unique<Node>(Node::Not);
            n->a = parseNot();
            --m_depth;
            return n;
        }
        return parseComparison();
    }

    // Accepts at most one comparison after the operand: "A = B = C" stops at the second "=" and is
    // refused by parse. Without a comparison the operand itself is the condition, and evalBool
    // reads it as a boolean.
    std::unique_ptr<Node> parseComparison()
    {
        auto left = parseOperand();
        const Token& t = peek();
        if (t.kind == Token::Op) {
            const Token& opTok = take();
            auto n = std::make_unique<Node>(Node::Compare);
            const QString& o = opTok.text;
            n->op = o == QLatin1String("=")    ? Node::Eq
                  : o == QLatin1String("<>") ? Node::Ne
                  : o == QLatin1String("<")  ? Node::Lt
                  : o == QLatin1String("<=") ? Node::Le
                  : o == QLatin1String(">")  ? Node::Gt
                                             : Node::Ge;
            n->a = std::move(left);
            n->b = parseOperand();
            // "= Null" and "<> Null" read as "is Null" and "is not Null".
            if ((n->op == Node::Eq || n->op == Node::Ne) && n->b->type == Node::Const && n->b->value.isNull()) {
                auto isNull = std::make_unique<Node>(Node::IsNull);
                isNull->negate = n->op == Node::Ne;
                isNull->a = std::move(n->a);
                return isNull;
            }
            // Run both ways because the constant may stand on either side, as in "5 < Id". Two
            // fields or two constants are left alone.
            coerceConstants(n->a.get(), n->b.get());
            coerceConstants(n->b.get(), n->a.get());
            return n;
        }
        if (isKeyword(t, "is")) {
            take();
            auto n = std::make_unique<Node>(Node::IsNull);
            if (isKeyword(peek(), "not")) {
                take();
                n->negate = true;
            }
            if (!isKeyword(peek(), "null"))
                unexpected(peek());
            take();
            n->a = std::move(left);
            return n;
        }
        // "not" belongs to this comparison only if "in" follows it, hence the look at the second
        // token. Nothing is consumed until that is known.
        if (isKeyword(t, "in") || (isKeyword(t, "not") && isKeyword(peek(1), "in"))) {
            auto n = std::make_unique<Node>(Node::In);
            if (isKeyword(t, "not")) {
                take();
                n->negate = true;
            }
            take(); // in
            if (peek().kind != Token::LParen)
                unexpected(peek());
            take();
            for (;;) {
                // The list holds constants only and needs at least one: for "()" parseConstant
                // meets the closing parenthesis and fails.
                n->list.push_back(parseConstant());
                if (peek().kind == Token::Comma) {
                    take();
                    continue;
                }
                if (peek().kind == Token::RParen) {
                    take();
                    break;
                }
                unexpected(peek());
            }
            // Converted once here instead of for every row. The operand must be a plain field,
            // since other expressions have no field type to convert to.
            if (left->type == Node::Field)
                for (DataValue& v : n->list)
                    v = coerceTo(left->field, v);
            n->a = std::move(left);
            return n;
        }
        return left;
    }

    // Consumes its token before looking at it, so the message for a wrong token names the one just
    // taken.
    DataValue parseConstant()
    {
        const Token& t = take();
        switch (t.kind) {
        case Token::Number: return t.number;
        case Token::Text: return DataValue(t.text);
        case Token::Minus: {
            const Token& num = take();
            if (num.kind != Token::Number)
                unexpected(num);
            // Negation keeps the kind, so -5 remains an integer and -2.5 a float.
            return num.number.kind() == DataValue::Kind::Int ? DataValue(-num.number.toInt())
                                                             : DataValue(-num.number.toFloat());
        }
        case Token::Keyword:
            if (t.text == QLatin1String("true"))
                return DataValue(true);
            if (t.text == QLatin1String("false"))
                return DataValue(false);
            if (t.text == QLatin1String("null"))
                return DataValue();
            break;
        default: break;
        }
        unexpected(t);
    }

    std::unique_ptr<Node> parseOperand()
    {
        const Token& t = peek();
        if (t.kind == Token::LParen) {
            take();
            enterLevel();
            // Parentheses leave no node of their own: "(5)" yields the same Const node as "5" and
            // is still fitted to the field it is compared with.
            auto inner = parseOr();
            if (peek().kind != Token::RParen)
                unexpected(peek());
            take();
            --m_depth;
            return inner;
        }
        if (t.kind == Token::Ident) {
            const Token& id = take();
            const int f = m_table.fieldIndex(id.text);
            if (f < 0)
                fail(QStringLiteral("field '%1' not found").arg(id.text));
            const FieldType ft = m_table.field(f).type;
            if (ft == FieldType::DataSet || ft == FieldType::Object)
                fail(QStringLiteral("field '%1' cannot be compared").arg(id.text));
            auto n = std::make_unique<Node>(Node::Field);
            n->field = f;
            return n;
        }
        auto n = std::make_unique<Node>(Node::Const);
        n->value = parseConstant();
        return n;
    }

    // Gives a constant the form the field's values have, so that evaluation compares like with
    // like. Beside a text field 5 becomes "5"; beside an Integer field the text '12' becomes 12,
    // while '2.5' is refused because coerce reads whole numbers only from text. Null and constants
    // for Blob fields pass unchanged.
    DataValue coerceTo(int field, const DataValue& v) const
    {
        if (v.isNull())
            return v;
        const DataField& f = m_table.field(field);
        if (f.isText())
            return DataValue(v.toString());
        if (f.type == FieldType::Blob)
            return v;
        if (f.isNumeric() && v.isNumeric())
            return v; // compared as numbers: "Id > 2.5" keeps its fraction
        try {
            return m_table.coerce(field, v);
        } catch (const Exception&) {
            // Rethrown through fail so that a value that does not fit is reported as an error of
            // the filter text.
            fail(QStringLiteral("'%1' does not fit field '%2'").arg(v.toString(), f.name));
        }
    }

    void coerceConstants(Node* fieldSide, Node* constSide) const
    {
        if (fieldSide->type == Node::Field && constSide->type == Node::Const)
            constSide->value = coerceTo(fieldSide->field, constSide->value);
    }

    QString m_text;
    const DataTable& m_table;
    std::vector<Token> m_tokens;
    size_t m_at = 0;
    int m_depth = 0;
};

DataValue evalValue(const Node& n, const DataRecord& r, bool ci);

// Evaluates a node as a condition. And and Or stop at the first term that settles the result, so
// later terms, and the calculated fields they read, are not evaluated.
bool evalBool(const Node& n, const DataRecord& r, bool ci)
{
    switch (n.type) {
    case Node::And:
        for (const auto& term : n.terms)
            if (!evalBool(*term, r, ci))
                return false;
        return true;
    case Node::Or:
        for (const auto& term : n.terms)
            if (evalBool(*term, r, ci))
                return true;
        return false;
    case Node::Not: return !evalBool(*n.a, r, ci);
    case Node::IsNull: return evalValue(*n.a, r, ci).isNull() != n.negate;
    case Node::In: {
        const DataValue v = evalValue(*n.a, r, ci);
        // A null operand is in no list, so "in" gives false and "not in" gives true, even if the
        // list contains Null; null items are skipped below.
        if (v.isNull())
            return n.negate;
        bool found = false;
        for (const DataValue& item : n.list)
            if (!item.isNull() && DataValue::compare(v, item, ci) == 0) {
                found = true;
                break;
            }
        return found != n.negate;
    }
    case Node::Compare: {
        const DataValue a = evalValue(*n.a, r, ci);
        const DataValue b = evalValue(*n.b, r, ci);
        // With A null and B holding 5, "A <> B" is true and the other five operators give false.
        // With both null, all six give false.
        if (a.isNull() || b.isNull())
            return n.op == Node::Ne && a.isNull() != b.isNull();
        const int c = DataValue::compare(a, b, ci);
        switch (n.op) {
        case Node::Eq: return c == 0;
        case Node::Ne: return c != 0;
        case Node::Lt: return c < 0;
        case Node::Le: return c <= 0;
        case Node::Gt: return c > 0;
        case Node::Ge: return c >= 0;
        }
        return false;
    }
    case Node::Const:
    case Node::Field: return evalValue(n, r, ci).toBool();
    }
    return false;
}

// Evaluates a node as a value. A nested condition yields its boolean result, so "(A > 1) = True"
// compares two booleans.
DataValue evalValue(const Node& n, const DataRecord& r, bool ci)
{
    switch (n.type) {
    case Node::Const: return n.value;
    case Node::Field: return r.value(n.field);
    default: return DataValue(evalBool(n, r, ci));
    }
}

} // namespace

// Defined here because deleting m_root needs the complete Node, which the header only declares.
DataFilter::~DataFilter() = default;

// The table is needed only during this call, as the finished tree keeps indexes and converted
// constants. Field names are matched through fieldIndex, so their case does not matter.
std::shared_ptr<const DataFilter> DataFilter::compile(const QString& text, const DataTable& table, bool caseInsensitive)
{
    // Uses new directly because std::make_shared cannot reach the private constructor.
    std::shared_ptr<DataFilter> f(new DataFilter);
    f->m_text = text;
    f->m_caseInsensitive = caseInsensitive;
    // A blank text leaves m_root empty, and matches then accepts every record.
    if (text.trimmed().isEmpty())
        return f;
    Parser p(text, table);
    f->m_root = p.parse();
    return f;
}

bool DataFilter::matches(const DataRecord& record) const
{
    return !m_root || evalBool(*m_root, record, m_caseInsensitive);
}

} // namespace pv
