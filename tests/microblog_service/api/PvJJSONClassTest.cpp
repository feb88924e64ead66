/*
 * Pins down how the JSON reader turns reply text into a tree and how its static lookups read that
 * tree. Most tests parse a literal, take the root and compare member texts; the failure tests
 * first parse a known object, so they can show that a refused text leaves it in place. The limits
 * test changes settings outside the reader object and has to put them back at its end.
 */
#include "microblog_service/api/PvJJSONClass.h"

#include "foundation/PvInputLimits.h"

#include <gtest/gtest.h>

namespace {

struct FieldCase {
    const char* json;
    const char* member;
    const char* text;
};

// Numbers come back as written, so a 23-digit id loses nothing to a 64-bit integer or a double.
// Booleans read as "True" and "False", null as "null", while an object or a missing member gives
// empty text. Member names are case-sensitive.
TEST(JsonReader, MemberTextsKeepWhatTheServiceSent)
{
    const FieldCase cases[] = {
        {R"({"id": 12345678901234567890123})", "id", "12345678901234567890123"},
        {R"({"id": -3.50e+2})", "id", "-3.50e+2"},
        {R"({"t": "say \u0022hi\u0022 \u4e2d"})", "t", "say \"hi\" 中"},
        {R"({"t": "a\/b\\c\nd"})", "t", "a/b\\c\nd"},
        {R"({"t": "\ud83d\ude00"})", "t", "\xF0\x9F\x98\x80"},
        {R"({"f": true})", "f", "True"},
        {R"({"f": false})", "f", "False"},
        {R"({"n": null})", "n", "null"},
        {R"({"o": {"x": 1}})", "o", ""},
        {R"({"a": 1})", "missing", ""},
        {R"({"A": 1})", "a", ""},
    };
    for (const auto& c : cases) {
        TPvJJSONClass json;
        ASSERT_TRUE(json.Parse(QString::fromUtf8(c.json))) << c.json;
        EXPECT_EQ(TPvJJSONClass::GetFieldText(json.GetRoot(), QString::fromLatin1(c.member)), QString::fromUtf8(c.text))
            << c.json;
    }
}

// A member of another type and an absent one both give a null list, and a lookup on a null
// reference gives null too, so callers can chain lookups.
TEST(JsonReader, ListFieldOnlyForLists)
{
    TPvJJSONClass json;
    json.Parse(QStringLiteral(R"({"l": [1, {"id": "x"}], "o": {"k": []}})"));
    const auto list = TPvJJSONClass::GetListField(json.GetRoot(), QStringLiteral("l"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->items.size(), 2);
    EXPECT_EQ(TPvJJSONClass::GetFieldText(list->items[1], QStringLiteral("id")), QStringLiteral("x"));
    EXPECT_FALSE(TPvJJSONClass::GetListField(json.GetRoot(), QStringLiteral("o")));
    EXPECT_FALSE(TPvJJSONClass::GetListField(json.GetRoot(), QStringLiteral("none")));
    EXPECT_FALSE(TPvJJSONClass::GetField(TPvJJSONRef{}, QStringLiteral("l")));
}

TEST(JsonReader, MalformedTextRaisesAndKeepsTheLastTree)
{
    TPvJJSONClass json;
    json.Parse(QStringLiteral(R"({"keep": "me"})"));
    const char* bad[] = {"", "{", R"({"a": })", R"({"a": 1,})", R"({"a": "x)", "[1 2]", R"({"a": 1} x)",
                         R"("\x")", "01a", "-", R"({"a": "\u12"})"};
    // The table covers cut-off texts, a trailing comma, a missing comma, text after the root,
    // unknown or short escapes and malformed numbers.
    for (const char* text : bad)
        EXPECT_THROW(json.Parse(QString::fromLatin1(text)), pv::EJsonParseError) << text;
    EXPECT_EQ(TPvJJSONClass::GetFieldText(json.GetRoot(), QStringLiteral("keep")), QStringLiteral("me"));
}

// Nesting is bounded by the reply depth (objects and lists alike), size by the reply size.
TEST(JsonReader, NestingAndSizePastTheReplyLimitsAreRefused)
{
    pv::TPvInputLimits limits;
    limits.ReplyDepth = 5;
    limits.ReplySize = 300000;
    pv::SetInputLimits(limits);
    // nested(2, "[", "]") gives "[[1]]": the depth counts the containers, not the innermost
    // number.
    const auto nested = [](int depth, const char* open, const char* close) {
        return QString::fromLatin1(QByteArray(open).repeated(depth) + "1" + QByteArray(close).repeated(depth));
    };
    struct Case {
        QString text;
        bool accepted;
    };
    // The limits are inclusive. Five levels pass and six fail; 299998 letters plus two quotes make
    // exactly 300000 characters, one more letter makes 300001. The text with 100000 levels has
    // 200001 characters, so its depth refuses it, not its size.
    const Case cases[] = {
        {nested(5, "[", "]"), true},
        {nested(6, "[", "]"), false},
        {nested(5, "{\"a\":", "}"), true},
        {nested(6, "{\"a\":", "}"), false},
        {nested(100000, "[", "]"), false},
        {QStringLiteral("\"%1\"").arg(QString(299998, u'x')), true},
        {QStringLiteral("\"%1\"").arg(QString(299999, u'x')), false},
    };
    TPvJJSONClass json;
    json.Parse(QStringLiteral(R"({"keep": "me"})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        if (c.accepted) {
            EXPECT_TRUE(json.Parse(c.text));
        } else {
            EXPECT_THROW(json.Parse(c.text), pv::EInputLimit);
            // Puts the known tree back, as an accepted case may have replaced it; the check after
            // the loop relies on it.
            json.Parse(QStringLiteral(R"({"keep": "me"})"));
        }
    }
    EXPECT_THROW(json.Parse(nested(6, "[", "]")), pv::EInputLimit);
    EXPECT_EQ(TPvJJSONClass::GetFieldText(json.GetRoot(), QStringLiteral("keep")), QStringLiteral("me"));
    // Later tests in this process would otherwise parse under the small limits.
    pv::ResetInputLimits();
}

// Objects with many members are looked up by an index; the first member of a name still wins.
TEST(JsonReader, LookupsInLargeObjectsFindTheFirstMember)
{
    QStringList members;
    for (int i = 0; i < 1000; ++i)
        members << QStringLiteral("\"k%1\": %1").arg(i);
    // A second k7 at the far end: the lookup has to return 7 and not "later".
    members << QStringLiteral("\"k7\": \"later\"");
    TPvJJSONClass json;
    ASSERT_TRUE(json.Parse(u'{' + members.join(u',') + u'}'));
    EXPECT_EQ(TPvJJSONClass::GetFieldText(json.GetRoot(), QStringLiteral("k7")), QStringLiteral("7"));
    EXPECT_EQ(TPvJJSONClass::GetFieldText(json.GetRoot(), QStringLiteral("k999")), QStringLiteral("999"));
    EXPECT_FALSE(TPvJJSONClass::GetField(json.GetRoot(), QStringLiteral("k1000")));
}

} // namespace
