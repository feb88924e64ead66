#pragma once
// The attributes and script events of one tag for the property editor, built from the tag's
// description in the system resource library. Attributes that other dialogs edit are left out.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TPvJHTMLPropertyRow {
    QString Name;
    QString Value;
};

class TdmHTMLProperty {
public:
    // 0 "a", 1 "img", 2 "table"; empty for another kind.
    static QString TagName(std::uint8_t kind);
    // Rebuilds both tables from the tag's description and fills in the values of attributes (names
    // without regard to case; pairs of neither kind are dropped). False with the library's reason when
    // there is no description: the tables stay as they were.
    bool Load(std::uint8_t kind, const TPvQjHTMLPropertiesArray& attributes, QString& errorText);
    // The attribute rows with a value, in table order, then the event rows with a value.
    TPvQjHTMLPropertiesArray Collect() const;
    // The drop-down of an attribute with allowed values: an empty entry, then the values sorted;
    // empty for a free-text attribute.
    QStringList ValueList(const QString& attribute) const { return m_valueLists.value(attribute); }

    std::uint8_t Kind() const { return m_kind; }
    QList<TPvJHTMLPropertyRow> Attributes;
    QList<TPvJHTMLPropertyRow> Events;

private:
    std::uint8_t m_kind = 0;
    QHash<QString, QStringList> m_valueLists;
};
