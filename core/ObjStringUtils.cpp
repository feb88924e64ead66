/*
 * Splits stored keyword text into items, turns a display name into an absolute path and escapes
 * text for XML. Keyword splitting tries one separator after another through splitBy, and
 * finishItem cleans each piece before it joins the list. The functions keep no state between
 * calls.
 */
#include "core/ObjStringUtils.h"

#include <QFileInfo>

namespace {

void finishItem(QString item, QStringList& items)
{
    // An item that ends up empty is dropped, so "a,,b" gives two items.
    item = item.trimmed();
    if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
        item = item.mid(1, item.size() - 2);
    if (!item.isEmpty())
        items << item;
}

QStringList splitBy(const QString& text, QChar separator)
{
    const QChar quote = QLatin1Char('"');
    QString t = text.trimmed();
    t.replace(QLatin1Char('\''), quote);
    QStringList items;
    QString buffer;
    const int n = t.size();
    int i = 0;
    while (i < n) {
        const QChar c = t.at(i);
        if (c == quote && (i == 0 || t.at(i - 1) == separator)) {
            int close = -1;
            // A closing quote counts only before a separator or at the end of the text. With no
            // such quote, the opening one is kept as an ordinary character.
            for (int j = i + 1; j < n; ++j)
                if (t.at(j) == quote && (j == n - 1 || t.at(j + 1) == separator)) {
                    close = j;
                    break;
                }
            if (close >= 0) {
                finishItem(buffer, items);
                buffer.clear();
                finishItem(t.mid(i + 1, close - i - 1), items);
                // Steps over the closing quote and the separator behind it: in "a,b",c the quote
                // closes at 4 and reading resumes at 6.
                i = close + 2;
                continue;
            }
            buffer += c;
        } else if (c == separator) {
            finishItem(buffer, items);
            buffer.clear();
        } else {
            buffer += c;
        }
        if (i == n - 1) {
            finishItem(buffer, items);
            buffer.clear();
        }
        ++i;
    }
    return items;
}

} // namespace

void TObjStringUtils::ShellDisplayNameToPath(const QString& displayName, QString& path)
{
    path.clear();
    const QFileInfo info(displayName);
    if (!displayName.isEmpty() && info.exists())
        path = info.absoluteFilePath();
}

void TObjStringUtils::SplitKeywords(const QString& text, QStringList& items)
{
    items = splitBy(text, QLatin1Char(','));
    // A single item means the separator did not split the text, so "red; blue" falls through to
    // the semicolon and gives two. Empty text gives no items and stops here.
    if (items.size() == 1) {
        items = splitBy(text, QLatin1Char(';'));
        if (items.size() == 1)
            items = splitBy(text, QLatin1Char(' '));
    }
}

void XMLEscape(const QString& text, QString& result)
{
    // The result is emptied before the text is read, so the two must not be the same string.
    result.clear();
    result.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"':
            result += QStringLiteral("&quot;");
            break;
        case '&':
            result += QStringLiteral("&amp;");
            break;
        case '\'':
            result += QStringLiteral("&apos;");
            break;
        case '<':
            result += QStringLiteral("&lt;");
            break;
        case '>':
            result += QStringLiteral("&gt;");
            break;
        default:
            result += c;
        }
    }
}
