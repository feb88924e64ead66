// Hostile replies: nesting and size past the reply limits are refused by the reply check, with the
// limit named in the status, and no tree of the reply (or of an earlier one) is left to be read.
#include "ApiTestSupport.h"

#include "foundation/PvInputLimits.h"

using pvtest::TCommonApiClient;

namespace {

class MicroBlogReplyLimits : public ::testing::Test {
protected:
    static constexpr std::int32_t kDepth = 10;
    static constexpr std::int64_t kSize = 4000;

    void SetUp() override
    {
        pv::TPvInputLimits limits;
        limits.ReplyDepth = kDepth;
        limits.ReplySize = kSize;
        pv::SetInputLimits(limits);
    }
    void TearDown() override { pv::ResetInputLimits(); }

    static QByteArray xmlNested(int depth)
    {
        return "<?xml version=\"1.0\"?><statuses>" + QByteArray("<a>").repeated(depth - 1) + "x"
               + QByteArray("</a>").repeated(depth - 1) + "</statuses>";
    }
    static QByteArray jsonNested(int depth)
    {
        return "{\"id\": 1, \"n\": " + QByteArray("[").repeated(depth - 1) + "1" + QByteArray("]").repeated(depth - 1)
               + "}";
    }
    // A reply of exactly size bytes.
    static QByteArray xmlSized(qsizetype size)
    {
        const QByteArray head = "<?xml version=\"1.0\"?><statuses><status><text>";
        const QByteArray tail = "</text></status></statuses>";
        return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
    }
    static QByteArray jsonSized(qsizetype size)
    {
        const QByteArray head = "{\"id\": 1, \"t\": \"";
        return head + QByteArray(size - head.size() - 2, 'x') + "\"}";
    }
};

struct LimitCase {
    int code; // 1: an XML service, 11: a JSON one
    QByteArray reply;
    const char* limit; // nullptr: accepted
};

TEST_F(MicroBlogReplyLimits, NestingAndSizeJustPastTheLimitsAreRefused)
{
    const LimitCase cases[] = {
        {1, xmlNested(kDepth), nullptr},
        {1, xmlNested(kDepth + 1), "\"Reply Depth\" of 10"},
        {1, xmlNested(400), "\"Reply Depth\" of 10"},
        {1, xmlSized(kSize), nullptr},
        {1, xmlSized(kSize + 1), "\"Reply Size\" of 4000"},
        {11, jsonNested(kDepth), nullptr},
        {11, jsonNested(kDepth + 1), "\"Reply Depth\" of 10"},
        {11, jsonNested(400), "\"Reply Depth\" of 10"},
        {11, jsonSized(kSize), nullptr},
        {11, jsonSized(kSize + 1), "\"Reply Size\" of 4000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.left(60).toStdString() + " ... " + std::to_string(c.reply.size()));
        TCommonApiClient api(c.code);
        const bool accepted = api.CheckReply(c.reply);
        EXPECT_EQ(accepted, c.limit == nullptr);
        EXPECT_EQ(api.continuePaging(), accepted);
        const auto st = api.status();
        if (c.limit) {
            EXPECT_FALSE(st.Success);
            EXPECT_EQ(st.ErrorClass, QStringLiteral("EInputLimit"));
            EXPECT_TRUE(st.ErrorMessage.contains(QString::fromLatin1(c.limit))) << st.ErrorMessage.toStdString();
            EXPECT_TRUE(api.xmlDocument().isNull());
            EXPECT_FALSE(api.json().GetRoot());
        } else {
            EXPECT_TRUE(st.Success) << st.ErrorMessage.toStdString();
        }
    }
}

// A refused reply leaves no tree behind, neither its own part read before an error nor the last
// accepted reply's: a reader that goes on after the check would take that for the new reply.
TEST_F(MicroBlogReplyLimits, ARefusedReplyLeavesNoEarlierTree)
{
    const QByteArray doctype = "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaa\">]><statuses>&a;</statuses>";
    const QByteArray malformed = "<?xml version=\"1.0\"?><statuses><status><id>2</id><text>cut";
    for (const QByteArray& refused : {xmlNested(kDepth + 1), doctype, malformed, QByteArray("<html>busy</html>")}) {
        SCOPED_TRACE(refused.left(60).toStdString());
        TCommonApiClient api(1);
        ASSERT_TRUE(api.CheckReply("<?xml version=\"1.0\"?><statuses><status><id>1</id></status></statuses>"));
        EXPECT_FALSE(api.CheckReply(refused));
        EXPECT_TRUE(api.xmlDocument().isNull());
    }
    TCommonApiClient json(11);
    ASSERT_TRUE(json.CheckReply(R"([{"id": 1}])"));
    EXPECT_FALSE(json.CheckReply(jsonNested(kDepth + 1)));
    EXPECT_FALSE(json.json().GetRoot());
}

// The document type is found by the XML reader itself: a status text that quotes one is a text.
TEST_F(MicroBlogReplyLimits, ADocumentTypeQuotedInATextIsNoDocumentType)
{
    TCommonApiClient api(1);
    ASSERT_TRUE(api.CheckReply("<?xml version=\"1.0\"?><status><id>1</id>"
                               "<text><![CDATA[write <!DOCTYPE html> first]]></text></status>"))
        << api.status().ErrorMessage.toStdString();
    TPvMBMicroBlogStatusRec s;
    api.ParseXmlStatus(api.xmlDocument().documentElement(), s);
    EXPECT_EQ(s.Text, QStringLiteral("write <!DOCTYPE html> first"));
}

} // namespace
