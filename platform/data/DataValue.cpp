/*
 * Converts a table cell from its stored kind to other types and back from QVariant, and puts cells
 * in order. The conversions switch on kind() and report no error: a kind with no sensible reading
 * gives zero, false, an empty value or null. compare() is the base for equality too, but its two
 * callers differ: matches() accepts a number against a text or a text prefix, while operator==
 * first demands the same kind. A cell can therefore match a key and still be unequal to it.
 */
#include "platform/data/DataValue.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>
#include <cmath>

namespace pv {

// A float loses its fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. A text must be a whole
// number once trimmed: " 12 " gives 12, but "12.5" and "abc" give 0.
qint64 DataValue::toInt() const
{
    switch (kind()) {
    case Kind::Int: return std::get<qint64>(m_v);
    case Kind::Float: return static_cast<qint64>(std::get<double>(m_v));
    case Kind::Bool: return std::get<bool>(m_v) ? 1 : 0;
    case Kind::Text: return std::get<QString>(m_v).trimmed().toLongLong();
    default: return 0;
    }
}

double DataValue::toFloat() const
{
    switch (kind()) {
    case Kind::Int: return static_cast<double>(std::get<qint64>(m_v));
    case Kind::Float: return std::get<double>(m_v);
    case Kind::Bool: return std::get<bool>(m_v) ? 1.0 : 0.0;
    case Kind::Text: return std::get<QString>(m_v).trimmed().toDouble();
    default: return 0.0;
    }
}

// Texts are read more strictly than numbers: "true" in any case counts, but "Y" and "1" must match
// exactly with no spaces. So text "2" is false while the number 2 is true.
bool DataValue::toBool() const
{
    switch (kind()) {
    case Kind::Int: return std::get<qint64>(m_v) != 0;
    case Kind::Float: return std::get<double>(m_v) != 0.0;
    case Kind::Bool: return std::get<bool>(m_v);
    case Kind::Text: {
        const QString& s = std::get<QString>(m_v);
        return s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || s == QLatin1String("Y")
            || s == QLatin1String("1");
    }
    default: return false;
    }
}

QString DataValue::toString() const
{
    switch (kind()) {
    case Kind::Int: return QString::number(std::get<qint64>(m_v));
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 becomes "0.3". The text may
    // thus not read back to the identical double.
    case Kind::Float: return QString::number(std::get<double>(m_v), 'g', 15);
    case Kind::Bool: return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Text: return std::get<QString>(m_v);
    case Kind::Bytes: return QString::fromUtf8(std::get<QByteArray>(m_v));
    default: return QString();
    }
}

QByteArray DataValue::toBytes() const
{
    switch (kind()) {
    case Kind::Bytes: return std::get<QByteArray>(m_v);
    case Kind::Null: return QByteArray();
    default: return toString().toUtf8();
    }
}

// The returned pointer shares ownership, so changes made through it are seen by other holders of
// the same table.
std::shared_ptr<DataTable> DataValue::toTable() const
{
    if (auto p = std::get_if<std::shared_ptr<DataTable>>(&m_v))
        return *p;
    return nullptr;
}

QVariant DataValue::toVariant() const
{
    switch (kind()) {
    case Kind::Int: return QVariant(std::get<qint64>(m_v));
    case Kind::Float: return QVariant(std::get<double>(m_v));
    case Kind::Bool: return QVariant(std::get<bool>(m_v));
    case Kind::Text: return QVariant(std::get<QString>(m_v));
    case Kind::Bytes: return QVariant(std::get<QByteArray>(m_v));
    default: return QVariant();
    }
}

// Integer types of different widths all become Int, and types not listed are stored as their text.
DataValue DataValue::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return DataValue();
    switch (v.typeId()) {
    case QMetaType::Bool: return DataValue(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return DataValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return DataValue(v.toDouble());
    case QMetaType::QByteArray: return DataValue(v.toByteArray());
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        // As the date-time double: whole days since 1899-12-30, the fraction the time of day.
        static const QDate epoch(1899, 12, 30);
        const QDateTime dt = v.typeId() == QMetaType::QTime ? QDateTime(epoch, v.toTime()) : v.toDateTime();
        const double days = static_cast<double>(epoch.daysTo(dt.date()));
        const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
        // Before the epoch the day count is negative, so the time is subtracted to keep it in the
        // fraction's size: 06:00 on the day before the epoch is -1 - 0.25 = -1.25. Noon two days
        // after it is 2.5.
        return DataValue(days >= 0 ? days + frac : days - frac);
    }
    default: return DataValue(v.toString());
    }
}

namespace {
// Int, Float and Bool share a rank so that they compare by value, not by kind. compare() tests for
// the literal ranks 1 and 2, so renumbering here means changing it as well.
int rank(DataValue::Kind k)
{
    switch (k) {
    case DataValue::Kind::Null: return 0;
    case DataValue::Kind::Int:
    case DataValue::Kind::Float:
    case DataValue::Kind::Bool: return 1;
    case DataValue::Kind::Text: return 2;
    case DataValue::Kind::Bytes: return 3;
    default: return 4;
    }
}

int sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}
} // namespace

int DataValue::compare(const DataValue& a, const DataValue& b, bool caseInsensitive)
{
    const Kind ka = a.kind(), kb = b.kind();
    // Two integers are compared directly, since a double can't tell neighbours above 2^53 apart.
    if (ka == Kind::Int && kb == Kind::Int) {
        const qint64 x = std::get<qint64>(a.m_v), y = std::get<qint64>(b.m_v);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ka == Kind::Text && kb == Kind::Text) {
        const int c = std::get<QString>(a.m_v).compare(std::get<QString>(b.m_v),
                                                       caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const int ra = rank(ka), rb = rank(kb);
    if (ra == 1 && rb == 1)
        return sign(a.toFloat() - b.toFloat());
    // A text against a number: numerically when the text is a number.
    if ((ra == 1 && rb == 2) || (ra == 2 && rb == 1)) {
        bool ok = false;
        const double t = (ra == 2 ? a : b).toString().trimmed().toDouble(&ok);
        if (ok) {
            const double n = (ra == 1 ? a : b).toFloat();
            return ra == 1 ? sign(n - t) : sign(t - n);
        }
        // The text isn't a number, so both sides are compared as texts: 5 against "abc" becomes
        // "5" against "abc" and gives -1. Both are Text now, so the call doesn't recurse again.
        return compare(DataValue(a.toString()), DataValue(b.toString()), caseInsensitive);
    }
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ka == Kind::Bytes) {
        const int c = std::get<QByteArray>(a.m_v).compare(std::get<QByteArray>(b.m_v));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return 0;
}

// Null matches null and nothing else. The partial flag affects Text values alone; the key is
// turned into text first, so the number 12 is a partial match for "123". Other kinds fall back to
// full comparison.
bool DataValue::matches(const DataValue& value, const DataValue& key, bool caseInsensitive, bool partial)
{
    if (key.isNull() || value.isNull())
        return key.isNull() && value.isNull();
    if (partial && value.kind() == Kind::Text)
        return std::get<QString>(value.m_v).startsWith(key.toString(),
                                                        caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return compare(value, key, caseInsensitive) == 0;
}

// Kinds must agree, so Int 1 differs from Float 1.0 although compare() returns 0 for them. Tables
// are equal when they are the same instance, and an object is unequal even to its own copy.
bool DataValue::operator==(const DataValue& other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::Table: return toTable() == other.toTable();
    case Kind::Object: return false;
    default: return compare(*this, other) == 0;
    }
}

} // namespace pv
