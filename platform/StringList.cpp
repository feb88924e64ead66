/*
 * Keeps lines in one QStringList and layers name and value look-up, line-break text and delimited
 * text over it. Every equality or order test goes through compare, so the case setting reaches
 * searching, sorting and names alike. In sorted mode Add uses Find for the insertion place, and
 * the parsers SetText and setDelimited feed each item through Add, so sorting and the duplicate
 * rule hold there too. Whoever changes the order rule while the list is sorted has to sort again,
 * because Find relies on it.
 */
#include "platform/StringList.h"

#include "platform/Exception.h"

#include <algorithm>

namespace pv {

// Compares by code unit, not by the rules of a language, so the order is the same under every
// locale.
int TStringList::compare(const QString& a, const QString& b) const
{
    return QString::compare(a, b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::checkIndex(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

const QString& TStringList::Strings(int index) const
{
    checkIndex(index);
    return m_items[index];
}

void TStringList::SetStrings(int index, const QString& text)
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    checkIndex(index);
    m_items[index] = text;
}

int TStringList::Add(const QString& text)
{
    // An unsorted list takes equal lines whatever Duplicates says; the setting is read in sorted
    // mode only.
    if (!m_sorted) {
        m_items.append(text);
        return int(m_items.size()) - 1;
    }
    int index;
    if (Find(text, index)) {
        // The stored line wins: adding "ABC" to a list holding "abc" without case sensitivity
        // returns the index of "abc" and keeps its spelling.
        if (m_duplicates == TDuplicates::dupIgnore)
            return index;
        if (m_duplicates == TDuplicates::dupError)
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
    }
    // An accepted duplicate goes in front of the lines equal to it, since Find gives the first of
    // them.
    m_items.insert(index, text);
    return index;
}

void TStringList::AddStrings(const QStringList& lines)
{
    for (const QString& s : lines)
        Add(s);
}

void TStringList::Insert(int index, const QString& text)
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > m_items.size())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_items.insert(index, text);
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    m_items.removeAt(index);
}

void TStringList::Move(int from, int to)
{
    checkIndex(from);
    checkIndex(to);
    m_items.move(from, to);
}

void TStringList::Exchange(int a, int b)
{
    checkIndex(a);
    checkIndex(b);
    m_items.swapItemsAt(a, b);
}

bool TStringList::Find(const QString& text, int& index) const
{
    // Binary search for the first equal line (a sorted list may hold accepted duplicates).
    int lo = 0;
    int hi = int(m_items.size());
    // Lines before lo are less than text and lines from hi on are not. For "b" in a, b, b, c the
    // range goes 0..4, 0..2, 0..1, 1..1, and the result is 1, the first "b".
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compare(m_items[mid], text) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Set on failure as well, because Add needs the insertion place.
    index = lo;
    return lo < m_items.size() && compare(m_items[lo], text) == 0;
}

int TStringList::IndexOf(const QString& text) const
{
    if (m_sorted) {
        int index;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < m_items.size(); ++i)
        if (compare(m_items[i], text) == 0)
            return i;
    return -1;
}

void TStringList::Sort()
{
    // A stable sort keeps lines that differ only in ignored case in their former order.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const QString& a, const QString& b) { return compare(a, b) < 0; });
}

void TStringList::SetSorted(bool sorted)
{
    // The lines are put in order before the flag is set, as Find expects. Switching the mode off
    // leaves them as they lie.
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool on)
{
    if (on == m_caseSensitive)
        return;
    m_caseSensitive = on;
    // The new case rule can order the lines differently, and binary search would miss lines in the
    // old order.
    if (m_sorted)
        Sort();
}

// Scans from the start even in sorted mode, because whole lines are sorted, not names. The first
// matching name wins.
int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const QString& s = m_items[i];
        const int p = s.indexOf(m_nameValueSeparator);
        if (p >= 0 && compare(s.left(p), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Names(int index) const
{
    const QString& s = Strings(index);
    const int p = s.indexOf(m_nameValueSeparator);
    return p >= 0 ? s.left(p) : QString();
}

QString TStringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStringList::SetValue(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    // Returns without adding anything when the name is unknown too.
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + m_nameValueSeparator + value;
    if (i < 0)
        Add(line);
    else if (m_sorted) {
        // The new text may belong elsewhere in the order, so the line is taken out and added
        // again.
        m_items.removeAt(i);
        Add(line);
    } else
        m_items[i] = line;
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString& s = Strings(index);
    const int p = s.indexOf(m_nameValueSeparator);
    // Splits at the first separator: "a=b=c" gives the value "b=c".
    return p >= 0 ? s.mid(p + 1) : QString();
}

void TStringList::SetValueFromIndex(int index, const QString& value)
{
    checkIndex(index);
    // Deleting the line moves all later lines down by one index.
    if (value.isEmpty()) {
        Delete(index);
        return;
    }
    const QString& s = m_items[index];
    const int p = s.indexOf(m_nameValueSeparator);
    // A line without a separator has no name to keep: "abc" set to "x" becomes "=x".
    const QString name = p >= 0 ? s.left(p) : QString();
    m_items[index] = name + m_nameValueSeparator + value;
}

QString TStringList::Text() const
{
    QString out;
    for (const QString& s : m_items) {
        out += s;
        out += QLatin1String("\r\n");
    }
    return out;
}

void TStringList::SetText(const QString& text)
{
    m_items.clear();
    const int n = text.size();
    int start = 0;
    int k = 0;
    while (k < n) {
        const QChar c = text[k];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            Add(text.mid(start, k - start));
            // CR LF counts as one break. In "a\r\nb" the CR at 1 ends "a", the LF is skipped and
            // the next line starts at 3.
            if (c == QLatin1Char('\r') && k + 1 < n && text[k + 1] == QLatin1Char('\n'))
                ++k;
            start = k + 1;
        }
        ++k;
    }
    // Text that ends with a break adds no empty line after it.
    if (start < n)
        Add(text.mid(start));
}

QString TStringList::delimited(QChar delimiter, QChar quote, bool strict) const
{
    // Without the quotes a single empty line would read back as an empty list.
    if (m_items.size() == 1 && m_items[0].isEmpty())
        return QString(2, quote);
    QString out;
    for (int i = 0; i < m_items.size(); ++i) {
        const QString& s = m_items[i];
        bool needsQuote = false;
        for (QChar c : s) {
            if (c == quote || c == delimiter || c.unicode() == 0 || (!strict && c.unicode() <= ' ')) {
                needsQuote = true;
                break;
            }
        }
        if (i > 0)
            out += delimiter;
        if (needsQuote) {
            QString q = s;
            // A quote inside the item is doubled, so a"b is written as "a""b".
            q.replace(quote, QString(2, quote));
            out += quote + q + quote;
        } else {
            out += s;
        }
    }
    return out;
}

void TStringList::setDelimited(const QString& text, QChar delimiter, QChar quote, bool strict)
{
    m_items.clear();
    const int n = text.size();
    int k = 0;
    auto isBlank = [&](int i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= ' '; };
    if (!strict)
        while (isBlank(k))
            ++k;
    while (k < n) {
        QString item;
        if (text[k] == quote) {
            // A quoted item: a doubled quote is one quote; an unclosed quote runs to the end.
            ++k;
            while (k < n) {
                if (text[k] == quote) {
                    if (k + 1 < n && text[k + 1] == quote) {
                        item += quote;
                        k += 2;
                        continue;
                    }
                    ++k;
                    break;
                }
                item += text[k++];
            }
        } else {
            const int start = k;
            // Unless strict, a blank ends an unquoted item just as the delimiter does: "a b" gives
            // two items.
            while (k < n && text[k] != delimiter && (strict || text[k].unicode() > ' '))
                ++k;
            item = text.mid(start, k - start);
        }
        Add(item);
        if (!strict)
            while (isBlank(k))
                ++k;
        if (k < n && text[k] == delimiter) {
            // A delimiter at the very end stands for one more, empty item: "a," gives "a" and "".
            if (k + 1 == n)
                Add(QString());
            do
                ++k;
            while (!strict && isBlank(k));
        }
    }
}

QString TStringList::CommaText() const
{
    return delimited(QLatin1Char(','), QLatin1Char('"'), false);
}

void TStringList::SetCommaText(const QString& text)
{
    setDelimited(text, QLatin1Char(','), QLatin1Char('"'), false);
}

QString TStringList::DelimitedText() const
{
    return delimited(m_delimiter, m_quoteChar, m_strictDelimiter);
}

void TStringList::SetDelimitedText(const QString& text)
{
    setDelimited(text, m_delimiter, m_quoteChar, m_strictDelimiter);
}

} // namespace pv
