/*
 * Looks up, edits and filters a tag's ordered name/value pairs by scanning from the front, and
 * sorts link targets into numbered kinds.
 */
#include "editor/PvQjHTMLProperties.h"

#include <QFileInfo>

QString TPvQjHTMLProperties::GetValue(const QString& Name) const
{
    for (const auto& p : Properties)
        if (p.Name == Name)
            return p.Value;
    return QString();
}

int TPvQjHTMLProperties::GetIntValue(const QString& Name) const
{
    bool ok = false;
    // toInt also fails on trailing text and on overflow, so "100%" gives 0 while " 12 " gives 12.
    const int v = GetValue(Name).trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

void TPvQjHTMLProperties::SetValue(const QString& Name, const QString& Value)
{
    for (auto& p : Properties)
        if (p.Name == Name) {
            p.Value = Value;
            return;
        }
    Properties.append({Name, Value});
}

void TPvQjHTMLProperties::Remove(const QString& Name)
{
    Properties.removeIf([&](const TPvQjHTMLPropertiesRec& p) { return p.Name == Name; });
}

void TPvQjHTMLProperties::AppendNonEmpty(TPvQjHTMLPropertiesArray& Attributes) const
{
    for (const auto& p : Properties)
        if (!p.Value.isEmpty())
            Attributes.append(p);
}

std::uint8_t TPvQjHTMLProperties::GetLinkKind(const QString& Target)
{
    if (Target.startsWith(QLatin1String("mailto:")))
        return 3;
    if (Target.startsWith(QLatin1Char('#')))
        return 2;
    if (Target.startsWith(QLatin1String("file:/")) || (!Target.isEmpty() && QFileInfo(Target).isFile()))
        return 1;
    if (Target.contains(QLatin1Char('@')))
        return 3;
    return 0;
}
