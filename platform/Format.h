#pragma once
// Delphi-style Format: "%[index:][-][width][.precision]type" with the types d u x e f g n m p s, '*' for
// an index, width or precision taken from the arguments, and "%%". Numbers always use '.' decimals and
// ',' thousands; %x is upper-case. A specifier that does not fit its argument, an unknown type or a
// missing argument raises EConvertError "Format '<fmt>' invalid or incompatible with argument", as does a
// width, precision or index beyond FormatMaxWidth (or below its negative from '*').
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <string>

namespace pv {

inline constexpr int FormatMaxWidth = 4096;

QString Format(const QString& fmt, const QVariantList& args);

namespace detail {
inline QVariant formatArg(const QVariant& v) { return v; }
inline QVariant formatArg(const QString& v) { return v; }
inline QVariant formatArg(QStringView v) { return v.toString(); }
inline QVariant formatArg(QLatin1String v) { return QString(v); }
inline QVariant formatArg(const char* v) { return QString::fromUtf8(v); }
inline QVariant formatArg(const std::string& v) { return QString::fromStdString(v); }
inline QVariant formatArg(QChar v) { return QVariant::fromValue(v); }
inline QVariant formatArg(const void* v) { return QVariant::fromValue(const_cast<void*>(v)); }
template <class T>
QVariant formatArg(const T& v)
{
    return QVariant::fromValue(v);
}
} // namespace detail

// Format(fmt, 1, "two", 3.0): the arguments in order.
template <class... A>
QString Format(const QString& fmt, const A&... args)
{
    return Format(fmt, QVariantList{detail::formatArg(args)...});
}

} // namespace pv
