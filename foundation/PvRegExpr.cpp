/*
 * Compiles a Perl-syntax pattern and either picks a group of its first match or rebuilds the text
 * with the matches replaced. The replacing methods share one loop, which copies the text between
 * matches, expands the template from the groups of the match and inserts what the caller's
 * callback returns. They differ only in what else the callback receives. The pattern is compiled
 * anew at each call, and nothing is kept between calls.
 */
#include "foundation/PvRegExpr.h"

#include <QRegularExpression>

namespace {

QRegularExpression compile(const QString& expression)
{
    QRegularExpression re(expression);
    // Checked before any matching, so a bad pattern raises even when the text is empty.
    if (!re.isValid())
        throw pv::ERegExpr(QStringLiteral("Invalid regular expression \"%1\": %2").arg(expression, re.errorString()));
    return re;
}

// "$0" or "$&" is the whole match, "$1" to "$9" (or "${nn}") its groups.
QString substitute(const QRegularExpressionMatch& m, const QString& templ)
{
    QString r;
    r.reserve(templ.size() + 16);
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QChar c = templ.at(i);
        if (c != QLatin1Char('$') || i + 1 >= templ.size()) {
            r += c;
            continue;
        }
        const QChar n = templ.at(i + 1);
        if (n == QLatin1Char('&')) {
            r += m.captured(0);
            ++i;
        } else if (n.isDigit() && n.unicode() <= '9') {
            // Takes a single digit: "$12" is group 1 followed by a literal 2. A group that took no
            // part in the match adds nothing.
            r += m.captured(n.unicode() - '0');
            ++i;
        } else if (n == QLatin1Char('{')) {
            const qsizetype close = templ.indexOf(QLatin1Char('}'), i + 2);
            bool ok = false;
            const int g = close > 0 ? templ.mid(i + 2, close - i - 2).toInt(&ok) : 0;
            // Without a closing brace or a number inside, the dollar sign stays and reading goes
            // on behind it, so "${x}" comes out unchanged.
            if (!ok) {
                r += c;
                continue;
            }
            r += m.captured(g);
            i = close;
        } else {
            r += c;
        }
    }
    return r;
}

template <class Replace>
QString replaceLoop(const QString& text, const QString& expression, Replace&& replace)
{
    const QRegularExpression re = compile(expression);
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    // The end position itself is tried too, so an empty match there counts: "x*" replaced by "-"
    // turns "ab" into "-a-b-".
    while (from <= text.size()) {
        const QRegularExpressionMatch m = re.match(text, from);
        if (!m.hasMatch())
            break;
        // After an empty match the search start runs ahead of the copied end; the character
        // skipped that way is added here.
        out += QStringView(text).mid(copied, m.capturedStart(0) - copied);
        out += replace(m);
        copied = m.capturedEnd(0);
        // An empty match moves on by one character, so the loop always ends.
        from = m.capturedLength(0) > 0 ? copied : copied + 1;
    }
    out += QStringView(text).mid(std::min(copied, text.size()));
    return out;
}

} // namespace

QString TPvRegExpr::GetFirstGroup(const QString& text, const QString& expression)
{
    const QRegularExpressionMatch m = compile(expression).match(text);
    // The result is null both without a match and when group 1 took no part, so callers cannot
    // tell the two apart.
    return m.hasMatch() ? m.captured(1) : QString();
}

QString TPvRegExpr::ReplaceWithCallback(const QString& text, const QString& expression, const QString& templ,
                                        const Callback& callback)
{
    return replaceLoop(text, expression, [&](const QRegularExpressionMatch& m) { return callback(substitute(m, templ)); });
}

QString TPvRegExpr::ReplaceWithData(const QString& text, const QString& expression, const QString& templ,
                                    const DataCallback& callback, const QString& data1, const QString& data2)
{
    return replaceLoop(text, expression,
                       [&](const QRegularExpressionMatch& m) { return callback(substitute(m, templ), data1, data2); });
}

QString TPvRegExpr::ReplaceWithEdges(const QString& text, const QString& expression, const QString& templ,
                                     const EdgeCallback& callback, const QString& data)
{
    return replaceLoop(text, expression, [&](const QRegularExpressionMatch& m) {
        const QString whole = m.captured(0);
        const QString first = whole.left(1);
        // A match that reaches the end of the text passes no last character: with "#\w+ ?" on
        // "#one #two" the callback gets "#" and " ", then "#" and an empty string.
        const QString last = m.capturedEnd(0) >= text.size() ? QString() : whole.right(1);
        return callback(substitute(m, templ), first, last, data);
    });
}

QString TPvRegExpr::DecodeUnicodeEscapes(const QString& text)
{
    return ReplaceWithCallback(text, QStringLiteral("[\\\\]u([0-9a-fA-F]{4})"), QStringLiteral("$1"),
                               [](const QString& hex) { return QString(QChar(static_cast<char16_t>(hex.toUShort(nullptr, 16)))); });
}
