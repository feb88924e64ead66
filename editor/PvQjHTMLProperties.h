#pragma once
// The HTML attributes of one tag as ordered name/value pairs; names compare exactly and the first
// pair of a name wins.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"

class TPvQjHTMLProperties {
public:
    TPvQjHTMLPropertiesArray Properties;

    QString GetValue(const QString& Name) const;
    // 0 when missing or not a decimal number.
    int GetIntValue(const QString& Name) const;
    // Replaces the first pair's value (an empty value stays as a pair); appends a missing pair.
    void SetValue(const QString& Name, const QString& Value);
    void SetIntValue(const QString& Name, int Value) { SetValue(Name, QString::number(Value)); }
    // Removes every pair of the name.
    void Remove(const QString& Name);
    // Appends the pairs with a value, in order; Attributes is not emptied first.
    void AppendNonEmpty(TPvQjHTMLPropertiesArray& Attributes) const;
    // 3 e-mail ("mailto:" or any "@"), 2 bookmark ("#"), 1 file ("file:/" or an existing file), else 0.
    static std::uint8_t GetLinkKind(const QString& Target);
};
