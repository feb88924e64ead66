#pragma once
// Filter texts compiled once into a predicate over rows.
//   comparison : operand (= | <> | < | <= | > | >=) operand | operand is [not] Null
//                | operand [not] in (value, ...)
//   operand    : field | [field name] | 'text' ('' for a quote) | number | True | False | Null | ( expression )
//   expression : not, and, or (in rising order of binding: or, and, not, comparison)
// A comparison with a null side is false, except <> against a value, which is true.
// Parentheses and "not"s nest at most MaxNesting levels deep; and/or chains may be of any length.
#include "platform/data/DataTable.h"

#include <memory>

namespace pv {

class DataFilter {
public:
    static constexpr int MaxNesting = 256;

    // Raises EDatabaseError "Invalid filter "<text>": <reason>".
    static std::shared_ptr<const DataFilter> compile(const QString& text, const DataTable& table,
                                                     bool caseInsensitive = false);
    ~DataFilter();
    bool matches(const DataRecord& record) const;
    const QString& text() const { return m_text; }

    struct Node;

private:
    DataFilter() = default;
    QString m_text;
    bool m_caseInsensitive = false;
    std::unique_ptr<Node> m_root;
};

} // namespace pv
