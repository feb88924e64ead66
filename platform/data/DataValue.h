#pragma once
// One cell of an in-memory table: null, a number, a flag, a text, bytes, a child table or an owned object.
#include <QByteArray>
#include <QString>
#include <any>
#include <cstdint>
#include <memory>
#include <variant>

class QVariant;

namespace pv {

class DataTable;

class DataValue {
public:
    enum class Kind : std::uint8_t { Null, Int, Float, Bool, Text, Bytes, Table, Object };

    DataValue() = default;
    DataValue(std::nullptr_t) {}
    DataValue(int v) : m_v(static_cast<qint64>(v)) {}
    DataValue(unsigned v) : m_v(static_cast<qint64>(v)) {}
    DataValue(long v) : m_v(static_cast<qint64>(v)) {}
    DataValue(long long v) : m_v(static_cast<qint64>(v)) {}
    DataValue(double v) : m_v(v) {}
    DataValue(bool v) : m_v(v) {}
    DataValue(const QString& v) : m_v(v) {}
    DataValue(QString&& v) : m_v(std::move(v)) {}
    DataValue(const char* v) : m_v(QString::fromUtf8(v)) {}
    DataValue(const QByteArray& v) : m_v(v) {}
    DataValue(std::shared_ptr<DataTable> v) : m_v(std::move(v)) {}

    // An owned object: freed with the last row or snapshot that holds it.
    template <class T>
    static DataValue fromObject(std::shared_ptr<T> object)
    {
        DataValue v;
        if (object)
            v.m_v = std::any(std::move(object));
        return v;
    }
    // The object when it is of type T, else null.
    template <class T>
    std::shared_ptr<T> object() const
    {
        if (auto a = std::get_if<std::any>(&m_v))
            if (auto p = std::any_cast<std::shared_ptr<T>>(a))
                return *p;
        return nullptr;
    }

    Kind kind() const { return static_cast<Kind>(m_v.index()); }
    bool isNull() const { return m_v.index() == 0; }
    bool isNumeric() const { auto k = kind(); return k == Kind::Int || k == Kind::Float || k == Kind::Bool; }

    qint64 toInt() const;
    double toFloat() const;
    bool toBool() const;
    QString toString() const;
    QByteArray toBytes() const;
    std::shared_ptr<DataTable> toTable() const;

    // Direct reads for hot paths; valid only for the matching kind.
    qint64 intRef() const { return std::get<qint64>(m_v); }
    const QString& textRef() const { return std::get<QString>(m_v); }

    QVariant toVariant() const;
    static DataValue fromVariant(const QVariant& v);

    // Total order used by indexes: null first, numbers numerically, texts by code units.
    static int compare(const DataValue& a, const DataValue& b, bool caseInsensitive = false);
    // Equality as Locate sees it: a partial key matches the start of a text.
    static bool matches(const DataValue& value, const DataValue& key, bool caseInsensitive, bool partial);

    bool operator==(const DataValue& other) const;
    bool operator!=(const DataValue& other) const { return !(*this == other); }

private:
    std::variant<std::monostate, qint64, double, bool, QString, QByteArray, std::shared_ptr<DataTable>, std::any> m_v;
};

} // namespace pv
