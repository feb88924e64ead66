#pragma once
// The JSON reader of the microblog replies. Numbers keep the digits the service sent (ids longer
// than a double holds stay exact); \u escapes are decoded by the parser itself.
#include "platform/Exception.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

namespace pv {
PV_DECLARE_EXCEPTION(EJsonParseError, Exception)
}

struct TPvJJSONValue;
using TPvJJSONRef = std::shared_ptr<const TPvJJSONValue>;

struct TPvJJSONValue {
    enum class Kind { Null, Boolean, Number, String, Object, List };
    Kind kind = Kind::Null;
    QString text; // a string's value, a number's literal, "true" or "false"
    QList<QPair<QString, TPvJJSONRef>> members;
    QList<TPvJJSONRef> items;
    // The first member of each name, for an object with many members: a reply's lookups by name
    // (a user per status) stay linear in its size.
    QHash<QString, qsizetype> memberIndex;

    bool isObject() const { return kind == Kind::Object; }
    bool isList() const { return kind == Kind::List; }
    // The first member of that name, exact letter case; empty when absent.
    TPvJJSONRef member(const QString& name) const;
};

class TPvJJSONClass {
public:
    // Raises pv::EJsonParseError for a text that is not JSON and pv::EInputLimit for one nested or
    // sized past the reply limits; the current tree then stays.
    bool Parse(const QString& text);
    TPvJJSONRef GetRoot() const { return m_root; }
    static TPvJJSONRef GetField(const TPvJJSONRef& element, const QString& name);
    static TPvJJSONRef GetListField(const TPvJJSONRef& element, const QString& name);
    // A string unchanged, a number as sent, booleans "True"/"False", null "null"; empty when absent.
    static QString GetFieldText(const TPvJJSONRef& element, const QString& name);
    static QString ValueText(const TPvJJSONRef& value);

private:
    TPvJJSONRef m_root;
};
