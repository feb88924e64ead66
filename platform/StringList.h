#pragma once
// A Delphi-style string list: Name=Value lines, line-break text, delimited text with quoting, and an
// optional sorted mode. Look-ups ignore letter case unless CaseSensitive is set. Bad indexes raise
// EStringListError "List index out of bounds (<i>)".
#include <QString>
#include <QStringList>

namespace pv {

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    TStringList() = default;
    explicit TStringList(const QStringList& lines) : m_items(lines) {}

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    void Clear() { m_items.clear(); }
    const QString& operator[](int index) const { return Strings(index); }
    const QString& Strings(int index) const;
    // Not allowed on a sorted list.
    void SetStrings(int index, const QString& text);
    const QStringList& ToStringList() const { return m_items; }

    // On a sorted list the line goes to its sorted place and Duplicates decides about an equal line
    // (dupError raises "String list does not allow duplicates"). Returns the line's index.
    int Add(const QString& text);
    int AddPair(const QString& name, const QString& value) { return Add(name + m_nameValueSeparator + value); }
    void AddStrings(const QStringList& lines);
    // Raises "Operation not allowed on sorted list" on a sorted list.
    void Insert(int index, const QString& text);
    void Delete(int index);
    void Move(int from, int to);
    void Exchange(int a, int b);
    int IndexOf(const QString& text) const;
    // A sorted list's binary search: true with the index of the line, or false with the insertion index.
    bool Find(const QString& text, int& index) const;
    void Sort();

    // Name=Value lines. A line without the separator has an empty name and is never found by name.
    int IndexOfName(const QString& name) const;
    QString Names(int index) const;
    QString Values(const QString& name) const;
    // An empty value removes the line; a new name is added at the end.
    void SetValue(const QString& name, const QString& value);
    QString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString& value);

    // Every line followed by CR LF; reading accepts CR LF, LF and CR.
    QString Text() const;
    void SetText(const QString& text);
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates d) { m_duplicates = d; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool on);
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar c) { m_delimiter = c; }
    QChar QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(QChar c) { m_quoteChar = c; }
    bool StrictDelimiter() const { return m_strictDelimiter; }
    void SetStrictDelimiter(bool on) { m_strictDelimiter = on; }
    QChar NameValueSeparator() const { return m_nameValueSeparator; }
    void SetNameValueSeparator(QChar c) { m_nameValueSeparator = c; }

private:
    int compare(const QString& a, const QString& b) const;
    void checkIndex(int index) const;
    QString delimited(QChar delimiter, QChar quote, bool strict) const;
    void setDelimited(const QString& text, QChar delimiter, QChar quote, bool strict);

    QStringList m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    bool m_strictDelimiter = false;
    TDuplicates m_duplicates = TDuplicates::dupIgnore;
    QChar m_delimiter = QLatin1Char(',');
    QChar m_quoteChar = QLatin1Char('"');
    QChar m_nameValueSeparator = QLatin1Char('=');
};

} // namespace pv
