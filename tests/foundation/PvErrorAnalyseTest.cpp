/*
 * Pins down how error texts become numeric codes and how the regular expression helpers extract,
 * replace and decode. The code lookup is fed texts that could fit several rules, which fixes the
 * rule that wins and the cases where the caller's default comes back. The replace helpers expand a
 * template for each match and pass the expanded text through a callback, whose return value lands
 * in the result.
 */
#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvRegExpr.h"

#include <gtest/gtest.h>

namespace {

struct CodeCase {
    QString text;
    int code;
};

TEST(ErrorAnalyse, FirstMatchingRuleDecides)
{
    // "Invalid Login" could fit both 109 and 110 and must give 109, so the login rules come before
    // the one for "Invalid". Case does not matter, as "Bad USERNAME" shows. The last row is 993 +
    // 8 = 1001 characters long and gets the default 98 although it contains "password".
    const CodeCase cases[] = {
        {QString::fromUtf16(u"欢迎新用户"), 1},
        {QStringLiteral("Invalid Login"), 109},
        {QStringLiteral("Bad USERNAME"), 109},
        {QStringLiteral("wrong password"), 109},
        {QStringLiteral("Access Denied"), 109},
        {QString::fromUtf16(u"密码错误"), 109},
        {QStringLiteral("Invalid frob"), 110},
        {QStringLiteral("Empty response from server"), 106},
        {QStringLiteral("Read time out."), 7},
        {QStringLiteral("Internal error"), 98},
        {QString(1001 - 8, QLatin1Char('x')) + QStringLiteral("password"), 98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        EXPECT_EQ(TPvErrorAnalyse::GetErrorCode(c.text, 98), c.code);
    }
    EXPECT_EQ(TPvErrorAnalyse::GetErrorCode(QStringLiteral("odd"), 97), 97);
    // The exception class takes part in the choice: an empty response gives 94 for EXmlRpcFault
    // but 106 for EIO.
    EXPECT_EQ(TPvErrorAnalyse::GetXMLRPCErrorCode(QStringLiteral("EXmlRpcFault"), QStringLiteral("empty response"), 0), 94);
    EXPECT_EQ(TPvErrorAnalyse::GetXMLRPCErrorCode(QStringLiteral("EIO"), QStringLiteral("Empty Response"), 0), 106);
    EXPECT_EQ(TPvErrorAnalyse::GetXMLRPCErrorCode(QStringLiteral("EIO"), QStringLiteral("other"), 5), 5);
}

TEST(RegExpr, ReplacementsAndGroups)
{
    EXPECT_EQ(TPvRegExpr::GetFirstGroup(QStringLiteral("id=42;id=7"), QStringLiteral("id=(\\d+)")), QStringLiteral("42"));
    EXPECT_EQ(TPvRegExpr::GetFirstGroup(QStringLiteral("none"), QStringLiteral("id=(\\d+)")), QString());

    auto link = [](const QString& s) { return QStringLiteral("<a>") + s + QStringLiteral("</a>"); };
    // $1 expands to "bob" first and the callback wraps that; the @ belongs to the match and is
    // dropped.
    EXPECT_EQ(TPvRegExpr::ReplaceWithCallback(QStringLiteral("hi @bob and @amy!"), QStringLiteral("@(\\w+)"),
                                              QStringLiteral("$1"), link),
              QStringLiteral("hi <a>bob</a> and <a>amy</a>!"));
    EXPECT_EQ(TPvRegExpr::ReplaceWithCallback(QStringLiteral("no match"), QStringLiteral("@(\\w+)"), QStringLiteral("$1"), link),
              QStringLiteral("no match"));
    // An empty match must not loop forever.
    EXPECT_EQ(TPvRegExpr::ReplaceWithCallback(QStringLiteral("ab"), QStringLiteral("x*"), QStringLiteral("-"),
                                              [](const QString& s) { return s; }),
              QStringLiteral("-a-b-"));

    const QString data = TPvRegExpr::ReplaceWithData(
        QStringLiteral("#tag#"), QStringLiteral("#(\\w+)#"), QStringLiteral("[$1]"),
        [](const QString& s, const QString& d1, const QString& d2) { return s + d1 + d2; }, QStringLiteral("1"),
        QStringLiteral("2"));
    EXPECT_EQ(data, QStringLiteral("[tag]12"));

    QStringList edges;
    TPvRegExpr::ReplaceWithEdges(QStringLiteral("ab cd"), QStringLiteral("\\w+"), QStringLiteral("$0"),
                                 [&](const QString& s, const QString& first, const QString& last, const QString&) {
                                     edges << first + QLatin1Char('|') + last;
                                     return s;
                                 },
                                 QString());
    // For "cd", which ends the text, the second edge arrives empty.
    EXPECT_EQ(edges, (QStringList{QStringLiteral("a|b"), QStringLiteral("c|")}));

    EXPECT_THROW(TPvRegExpr::GetFirstGroup(QStringLiteral("x"), QStringLiteral("(")), pv::ERegExpr);
}

TEST(RegExpr, DecodeUnicodeEscapes)
{
    // The b after the escape is a hex digit too, so this shows that exactly four digits are taken.
    EXPECT_EQ(TPvRegExpr::DecodeUnicodeEscapes(QStringLiteral("a\\u4E2Db")), QString::fromUtf16(u"a中b"));
    // Three digits are too few for an escape, so the text comes back unchanged.
    EXPECT_EQ(TPvRegExpr::DecodeUnicodeEscapes(QStringLiteral("\\u4e2")), QStringLiteral("\\u4e2"));
}

} // namespace
