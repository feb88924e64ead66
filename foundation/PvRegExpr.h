/*
 * Offers static text helpers without state: some extract or decode, the others rewrite the matches
 * of a pattern through a callback whose result goes into the output as it is, without being
 * searched again.
 */
#pragma once
// Regular-expression text transformations of the service parsers (Perl syntax, UTF-16 texts).
#include "platform/Exception.h"

#include <QString>
#include <functional>

namespace pv {
PV_DECLARE_EXCEPTION(ERegExpr, Exception)
}

class TPvRegExpr {
public:
    using Callback = std::function<QString(const QString& substituted)>;
    using DataCallback = std::function<QString(const QString& substituted, const QString& data1, const QString& data2)>;
    using EdgeCallback = std::function<QString(const QString& substituted, const QString& firstChar,
                                               const QString& lastChar, const QString& data)>;

    // An invalid expression raises pv::ERegExpr.
    static QString GetFirstGroup(const QString& text, const QString& expression);
    // The template accepts "$0", "$&", "$1" to "$9" and "${nn}"; text outside the matches is kept.
    static QString ReplaceWithCallback(const QString& text, const QString& expression, const QString& templ,
                                       const Callback& callback);
    static QString ReplaceWithData(const QString& text, const QString& expression, const QString& templ,
                                   const DataCallback& callback, const QString& data1, const QString& data2);
    // lastChar is empty when the match reaches the end of the text.
    static QString ReplaceWithEdges(const QString& text, const QString& expression, const QString& templ,
                                    const EdgeCallback& callback, const QString& data);
    static QString DecodeUnicodeEscapes(const QString& text);
};
