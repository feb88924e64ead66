/*
 * Turns reply text into a tree of shared, read-only values and reads fields from it by name. Parse
 * checks the size limit, then a recursive-descent parser walks the text with a single position
 * that each reading step leaves just past what it took. Errors leave as exceptions, so the class
 * takes over a tree only after the whole text was accepted. The static lookups accept empty
 * references, which lets callers chain them without a check in between.
 */
#include "microblog_service/api/PvJJSONClass.h"

#include "foundation/PvInputLimits.h"

namespace {

// Keeps a reference to the text, so the string must outlive the parser. The position is not reset,
// so one instance serves one document.
class Parser {
public:
    Parser(const QString& text, std::int32_t maxDepth) : m_s(text), m_maxDepth(maxDepth) {}

    TPvJJSONRef parseDocument()
    {
        skipSpace();
        TPvJJSONRef v = parseValue();
        skipSpace();
        // Text after the first complete value, as in "{} x", makes the whole document invalid.
        if (m_pos != m_s.size())
            fail(QStringLiteral("unexpected text after the value"));
        return v;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        // The offset counts UTF-16 units from 0 and is where reading stopped, which may be just
        // past the bad character: for "\q" in quotes at the start it is 3.
        throw pv::EJsonParseError(QStringLiteral("Invalid JSON at offset %1: %2").arg(m_pos).arg(what));
    }
    void skipSpace()
    {
        while (m_pos < m_s.size()) {
            const QChar c = m_s[m_pos];
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                break;
            ++m_pos;
        }
    }
    bool consume(QChar c)
    {
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool consumeWord(const char* word)
    {
        // Near the end of the text the slice is shorter than the word and does not match. In
        // "trueish" the word matches, and the caller then fails on the rest.
        const QString w = QString::fromLatin1(word);
        if (QStringView(m_s).mid(m_pos, w.size()) == w) {
            m_pos += w.size();
            return true;
        }
        return false;
    }

    // Recursive per object and list: the depth guard refuses a reply nested past the limit before
    // the stack is at risk.
    TPvJJSONRef parseValue()
    {
        // The first character selects the kind, so callers must have skipped white space. On
        // return the position is just past the value.
        if (m_pos >= m_s.size())
            fail(QStringLiteral("unexpected end"));
        auto v = std::make_shared<TPvJJSONValue>();
        const QChar c = m_s[m_pos];
        if (c == u'{') {
            // The guard lives until this branch is left, so it counts containers open at the same
            // time: "[[1],[2]]" reaches depth 2, not 3.
            const pv::TPvDepthGuard guard(m_depth, m_maxDepth, QStringLiteral("Reply Depth"));
            ++m_pos;
            v->kind = TPvJJSONValue::Kind::Object;
            skipSpace();
            // The empty object is accepted only here. After a comma the loop insists on a name, so
            // {"a":1,} is refused.
            if (consume(u'}'))
                return v;
            for (;;) {
                skipSpace();
                if (m_pos >= m_s.size() || m_s[m_pos] != u'"')
                    fail(QStringLiteral("member name expected"));
                const QString name = parseString();
                skipSpace();
                if (!consume(u':'))
                    fail(QStringLiteral("':' expected"));
                skipSpace();
                // Repeated names are all kept in document order; member() then answers with the
                // first.
                v->members.append({name, parseValue()});
                skipSpace();
                if (consume(u'}')) {
                    // Indexed once the list is complete, because the index stores positions in it.
                    indexMembers(*v);
                    return v;
                }
                if (!consume(u','))
                    fail(QStringLiteral("',' or '}' expected"));
            }
        }
        if (c == u'[') {
            const pv::TPvDepthGuard guard(m_depth, m_maxDepth, QStringLiteral("Reply Depth"));
            ++m_pos;
            v->kind = TPvJJSONValue::Kind::List;
            skipSpace();
            if (consume(u']'))
                return v;
            for (;;) {
                skipSpace();
                // After a comma another value is required: "[1,]" brings parseValue to the
                // bracket, where it fails.
                v->items.append(parseValue());
                skipSpace();
                if (consume(u']'))
                    return v;
                if (!consume(u','))
                    fail(QStringLiteral("',' or ']' expected"));
            }
        }
        if (c == u'"') {
            v->kind = TPvJJSONValue::Kind::String;
            v->text = parseString();
            return v;
        }
        for (const char* word : {"true", "false"}) {
            if (consumeWord(word)) {
                v->kind = TPvJJSONValue::Kind::Boolean;
                v->text = QString::fromLatin1(word);
                return v;
            }
        }
        // A new value starts with the Null kind, so nothing is left to set.
        if (consumeWord("null"))
            return v;
        // isDigit also accepts digits of other scripts; parseNumber takes ASCII digits only and
        // refuses those.
        if (c == u'-' || c.isDigit()) {
            v->kind = TPvJJSONValue::Kind::Number;
            v->text = parseNumber();
            return v;
        }
        fail(QStringLiteral("value expected"));
    }

    static void indexMembers(TPvJJSONValue& object)
    {
        // With 15 members lookups scan the list; from 16 on they use the hash, which then pays for
        // its cost.
        constexpr qsizetype kIndexFrom = 16;
        if (object.members.size() < kIndexFrom)
            return;
        object.memberIndex.reserve(object.members.size());
        for (qsizetype i = 0; i < object.members.size(); ++i)
            if (!object.memberIndex.contains(object.members[i].first))
                object.memberIndex.insert(object.members[i].first, i);
    }

    // The ASCII digits at the position; at least one is required.
    void digits()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_s.size() && m_s[m_pos].unicode() >= '0' && m_s[m_pos].unicode() <= '9')
            ++m_pos;
        if (m_pos == start)
            fail(QStringLiteral("digit expected"));
    }

    QString parseNumber()
    {
        // Validates the form but converts nothing: "-12.50e+3" is returned character for
        // character, so no digits are lost to rounding.
        const qsizetype start = m_pos;
        consume(u'-');
        digits();
        if (consume(u'.'))
            digits();
        if (consume(u'e') || consume(u'E')) {
            // One sign at most: the minus is tried only when no plus was taken.
            if (!consume(u'+'))
                consume(u'-');
            digits();
        }
        return m_s.mid(start, m_pos - start);
    }

    int hex4()
    {
        // The length is checked first because mid() would return a shorter piece without
        // complaint. "00e9" gives 233, and the position moves on only after a successful
        // conversion.
        if (m_pos + 4 > m_s.size())
            fail(QStringLiteral("truncated escape"));
        bool ok = false;
        const int v = m_s.mid(m_pos, 4).toInt(&ok, 16);
        if (!ok)
            fail(QStringLiteral("bad escape"));
        m_pos += 4;
        return v;
    }

    QString parseString()
    {
        // The caller must have seen the quote at the position, as it is skipped unchecked. The
        // closing quote is consumed as well.
        ++m_pos; // the opening quote
        QString out;
        for (;;) {
            if (m_pos >= m_s.size())
                fail(QStringLiteral("unterminated string"));
            const QChar c = m_s[m_pos++];
            if (c == u'"')
                return out;
            if (c != u'\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_s.size())
                fail(QStringLiteral("unterminated string"));
            const QChar e = m_s[m_pos++];
            switch (e.unicode()) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': out += QChar(static_cast<char16_t>(hex4())); break; // surrogate halves join in UTF-16
            default: fail(QStringLiteral("bad escape"));
            }
        }
    }

    const QString& m_s;
    const std::int32_t m_maxDepth;
    std::int32_t m_depth = 0;
    qsizetype m_pos = 0;
};

} // namespace

TPvJJSONRef TPvJJSONValue::member(const QString& name) const
{
    // A filled index covers each name of the object, so a miss means the member is absent and no
    // scan is needed.
    if (!memberIndex.isEmpty()) {
        const auto at = memberIndex.constFind(name);
        return at == memberIndex.cend() ? TPvJJSONRef{} : members[*at].second;
    }
    for (const auto& m : members)
        if (m.first == name)
            return m.second;
    return {};
}

bool TPvJJSONClass::Parse(const QString& text)
{
    const pv::TPvInputLimits limits = pv::InputLimits();
    // Counted as UTF-16 code units, as the XML replies are.
    if (text.size() > limits.ReplySize)
        pv::RefuseInput(QStringLiteral("The size of the JSON text"), QStringLiteral("Reply Size"), limits.ReplySize);
    Parser parser(text, limits.ReplyDepth);
    // Assigned only after the parser has returned, so an exception leaves m_root untouched.
    m_root = parser.parseDocument();
    return true;
}

TPvJJSONRef TPvJJSONClass::GetField(const TPvJJSONRef& element, const QString& name)
{
    return element ? element->member(name) : TPvJJSONRef{};
}

TPvJJSONRef TPvJJSONClass::GetListField(const TPvJJSONRef& element, const QString& name)
{
    TPvJJSONRef v = GetField(element, name);
    // A field of another kind is treated like a missing one.
    return v && v->isList() ? v : TPvJJSONRef{};
}

QString TPvJJSONClass::ValueText(const TPvJJSONRef& value)
{
    if (!value)
        return {};
    switch (value->kind) {
    case TPvJJSONValue::Kind::Null: return QStringLiteral("null");
    case TPvJJSONValue::Kind::Boolean: return value->text == u"true" ? QStringLiteral("True") : QStringLiteral("False");
    case TPvJJSONValue::Kind::Number:
    case TPvJJSONValue::Kind::String: return value->text;
    // Objects and lists have no text of their own and give the same empty string as an absent
    // value.
    default: return {};
    }
}

QString TPvJJSONClass::GetFieldText(const TPvJJSONRef& element, const QString& name)
{
    return ValueText(GetField(element, name));
}
