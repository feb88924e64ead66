/*
 * Exercises the rules the microblog clients share, without any network traffic: judging a reply,
 * filling URL templates, reading values from XML and JSON, and keeping the execution status.
 * TCommonApiClient gives the tests access to these steps, and the service code it is built with
 * selects the variant under test. CheckReply comes first wherever values are read, as it parses
 * the text into the document or tree the readers then use. Failures stick to a client, so tables
 * build a fresh one for each row.
 */
#include "ApiTestSupport.h"

#include "foundation/PvErrorAnalyse.h"

#include <QDateTime>

using pvtest::TCommonApiClient;

namespace {

TEST(MicroBlogCommonApi, ServiceCodeChoosesCodePageAndReplyFormat)
{
    struct Case {
        int code;
        std::uint8_t charset;
        std::uint8_t format;
    };
    const Case cases[] = {{1, 0, 1}, {2, 3, 1}, {10, 3, 1}, {11, 3, 2}, {14, 3, 2}, {15, 3, 1}, {0, 7, 0}, {16, 7, 0}};
    for (const auto& c : cases) {
        // Starting from code 0 and charset 7 shows what SetMicroBlogType changes: codes 0 and 16
        // lie outside the known services and leave the 7 alone, with format 0.
        TCommonApiClient api(0);
        api.SetCharset(7);
        api.SetMicroBlogType(c.code);
        EXPECT_EQ(api.GetCharset(), c.charset) << c.code;
        EXPECT_EQ(api.replyFormat(), c.format) << c.code;
    }
}

struct ReplyCase {
    int code;
    const char* reply;
    bool accepted;
    const char* message; // the recorded message when refused; nullptr: not checked
};

// Each service reports errors in its own shape. Code 8 joins error code and text ("400
// 40025:repeated"), and code 15 labels both parts. For code 10 a ret other than 0 refuses the
// reply: a msg with text is taken over, an empty one is replaced by a fixed message for that ret.
// A null error member does not count as an error. Truncated XML or JSON is refused, and so is a
// document that declares its own entities.
TEST(MicroBlogCommonApi, CheckReplyRecognisesEachServicesErrorReplies)
{
    const ReplyCase cases[] = {
        {1, "<?xml version=\"1.0\"?><status><id>1</id></status>", true, nullptr},
        {1, "<?xml version=\"1.0\"?><hash><request>/x</request><error>Not found</error></hash>", false, "Not found"},
        {8, "<?xml version=\"1.0\"?><hash><error_code>400</error_code><error>40025:repeated</error></hash>", false,
         "400 40025:repeated"},
        {1, "<html><body>Bad gateway</body></html>", false, "<html><body>Bad gateway</body></html>"},
        {1, "", false, ""},
        {10, "<root><ret>0</ret><msg>have no tweet</msg></root>", true, nullptr},
        {10, "<root><ret>3</ret><msg></msg></root>", false, "鉴权失败, 请再尝试一下！"},
        {10, "<root><ret>2</ret><msg></msg></root>", false, "频率受限"},
        {10, "<root><ret>0</ret><msg>ok</msg></root>", true, nullptr},
        {10, "<root><ret>4</ret><msg>bad words</msg></root>", false, "bad words"},
        {12, R"({"error": "40005: no"})", false, "40005: no"},
        {15, "<?xml version=\"1.0\"?><users_getInfo_response/>", true, nullptr},
        {15, "<?xml version=\"1.0\"?><error_response><error_code>202</error_code><error_msg>denied</error_msg></error_response>",
         false, "error_code: 202; error_msg: denied"},
        {11, R"({"id": 1})", true, nullptr},
        {11, R"({"error": "Rate limit exceeded"})", false, "Rate limit exceeded"},
        {13, R"({"error": null})", true, nullptr},
        {13, R"({"content": "say \u0022hi\u0022"})", true, nullptr},
        {14, R"({"id": 1})", false, nullptr},
        {11, R"({"id": )", false, nullptr},
        {1, "<?xml version=\"1.0\"?><status><id>1</id>", false, nullptr},
        {1, "<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><s>&b;</s>", false,
         nullptr},
    };
    for (const auto& c : cases) {
        // A new client per row, because one refused reply would mark the rows after it as failed.
        TCommonApiClient api(c.code);
        EXPECT_EQ(api.CheckReply(QByteArray(c.reply)), c.accepted) << c.code << " " << c.reply;
        const auto s = api.status();
        // Code 14 has no reply rules: its replies are refused without a message of their own.
        if (c.code != 14) {
            EXPECT_EQ(s.Success, c.accepted) << c.reply;
        }
        // Holds for code 14 as well: its refusal stops paging although the status is not compared.
        EXPECT_EQ(api.continuePaging(), c.accepted) << c.reply;
        if (!c.accepted && c.message) {
            EXPECT_EQ(s.ErrorMessage, QString::fromUtf8(c.message)) << c.reply;
        }
    }
}

// The return value judges the reply at hand, while the status keeps the first failure. The third
// reply is therefore accepted, yet the message stays "first" with code 97 and paging remains off,
// so a good later page cannot hide an earlier error.
TEST(MicroBlogCommonApi, FirstFailureWinsAndPagingStaysStopped)
{
    TCommonApiClient api(11);
    EXPECT_FALSE(api.CheckReply(R"({"error": "first"})"));
    EXPECT_FALSE(api.CheckReply(R"({"error": "second"})"));
    EXPECT_TRUE(api.CheckReply(R"({"id": 2})"));
    EXPECT_EQ(api.status().ErrorMessage, QStringLiteral("first"));
    EXPECT_EQ(api.status().ErrorCode, 97);
    EXPECT_FALSE(api.continuePaging());
}

// A cancelled client still refuses an error reply, but its status keeps the abort code, so the
// user's cancellation is not reported as a service error.
TEST(MicroBlogCommonApi, AbortIsNeverOverwritten)
{
    TCommonApiClient api(11);
    api.Cancel();
    EXPECT_FALSE(api.CheckReply(R"({"error": "late"})"));
    EXPECT_EQ(api.status().ErrorCode, PvErrorCode::Aborted);
    EXPECT_TRUE(api.GetCancelled());
}

// The calls return normally and leave result records behind; the refusal shows only in the
// execution status, which callers have to ask for.
TEST(MicroBlogCommonApi, OperationsNotOfferedAnswerUnsupported)
{
    pv::IntfPtr<IPvJMicroBlogCommonApi> api(new TCommonApiClient(1));
    TPvMBMicroBlogGetCommentsResultRec comments;
    api->GetComments({}, comments);
    TPvLkExecutionStatusRec s;
    api->GetExecutionStatus(s);
    EXPECT_FALSE(s.Success);
    EXPECT_EQ(s.ErrorCode, 128);
    EXPECT_EQ(s.ErrorClass, QStringLiteral("PvUnSupportedMethod"));
    EXPECT_EQ(s.ErrorMessage, QStringLiteral("just supported it later, thank you!"));
    TPvJMicroBlogPrepareLoginResultRec login;
    api->PrepareLogin(login);
    api->GetExecutionStatus(s);
    EXPECT_EQ(s.ErrorCode, 128);
}

// The page number replaces %d in either letter case, while %s is left for another step. A template
// without a marker stands for a single page: page 1 returns it unchanged, page 2 returns false and
// leaves the output as it was, which ends a paging loop.
TEST(MicroBlogCommonApi, PageTemplates)
{
    struct Case {
        int code;
        const char* templ;
        int page;
        bool filled;
        const char* out;
    };
    const Case cases[] = {
        {1, "http://h/x?page=%d", 3, true, "http://h/x?page=3"},
        {3, "http://h/x?p=%D&q=%s", 2, true, "http://h/x?p=2&q=%s"},
        {1, "http://h/x", 1, true, "http://h/x"},
        {1, "http://h/x", 2, false, "untouched"},
    };
    for (const auto& c : cases) {
        TCommonApiClient api(c.code);
        QString out = QStringLiteral("untouched");
        EXPECT_EQ(api.FillPageTemplate(QString::fromLatin1(c.templ), c.page, out), c.filled) << c.templ;
        EXPECT_EQ(out, QString::fromLatin1(c.out)) << c.templ;
    }
    TCommonApiClient tencent(10);
    QString out;
    // Here the marker is a flag and not the page number: page 5 does not show up in the result.
    // Without a page time both values become 0; with "1290" the flag is 1 and the time is passed
    // on.
    EXPECT_TRUE(tencent.FillPageTemplateEx(QStringLiteral("/t?pageflag=%d&pagetime=%s"), 5, out, QString()));
    EXPECT_EQ(out, QStringLiteral("/t?pageflag=0&pagetime=0"));
    EXPECT_TRUE(tencent.FillPageTemplateEx(QStringLiteral("/t?pageflag=%d&pagetime=%s"), 5, out, QStringLiteral("1290")));
    EXPECT_EQ(out, QStringLiteral("/t?pageflag=1&pagetime=1290"));
}

// Names arrive percent-encoded in the templates: their escapes are never read as markers.
TEST(MicroBlogCommonApi, OnlyTheTemplatesOwnMarkersAreFilled)
{
    // Holds %d0, %25d and %25s, which a plain search for %d or %s could take for markers or turn
    // into them by decoding.
    const QString name = QStringLiteral("%E4%B8%AD%d0%b4%25d%25s");
    struct Case {
        int code;
        const char* templ; // "{name}" stands for the encoded name
        int page;
        const char* out;
    };
    const Case pages[] = {
        {1, "http://h/{name}/x.xml?page=%d", 3, "http://h/{name}/x.xml?page=3"},
        {8, "http://h/x.xml?screen_name={name}&count=20&page=%d", 2, "http://h/x.xml?screen_name={name}&count=20&page=2"},
        {3, "http://h/x.xml?id={name}&page=%d", 4, "http://h/x.xml?id={name}&page=4"},
        {1, "http://h/x.xml?id={name}", 1, "http://h/x.xml?id={name}"},
    };
    for (const auto& c : pages) {
        TCommonApiClient api(c.code);
        QString out;
        // The name goes into the template before the fill, so its escapes are present while the
        // markers are searched.
        const QString templ = QString::fromLatin1(c.templ).replace(QStringLiteral("{name}"), name);
        EXPECT_TRUE(api.FillPageTemplate(templ, c.page, out)) << c.templ;
        EXPECT_EQ(out.toStdString(), QString::fromLatin1(c.out).replace(QStringLiteral("{name}"), name).toStdString());
    }
    QString out;
    // The name's escapes do not count as a page marker, so this is a single-page template and page
    // 2 is refused.
    EXPECT_FALSE(TCommonApiClient(1).FillPageTemplate(QStringLiteral("http://h/x.xml?id=") + name, 2, out));
    EXPECT_TRUE(TPvJMicroBlogCommonApi::FillTemplateIfSet(QStringLiteral("/f.xml?screen_name=") + name + QStringLiteral("&cursor=%s"), QStringLiteral("-1"), out));
    EXPECT_EQ(out, QStringLiteral("/f.xml?screen_name=") + name + QStringLiteral("&cursor=-1"));
    EXPECT_TRUE(TPvJMicroBlogCommonApi::FillTemplateUnlessZero(QStringLiteral("/f.xml?id=") + name + QStringLiteral("&cursor=%s"), QStringLiteral("7"), out));
    EXPECT_EQ(out, QStringLiteral("/f.xml?id=") + name + QStringLiteral("&cursor=7"));
    TCommonApiClient tencent(10);
    EXPECT_TRUE(tencent.FillPageTemplateEx(QStringLiteral("/t?name=") + name + QStringLiteral("&pageflag=%d&pagetime=%s"), 2, out, QStringLiteral("99")));
    EXPECT_EQ(out, QStringLiteral("/t?name=") + name + QStringLiteral("&pageflag=1&pagetime=99"));
    // Markers beyond the values stay for a later fill.
    EXPECT_EQ(TPvJMicroBlogCommonApi::FillMarkers(QStringLiteral("/a/%s?p=%d&c=%s"), {QStringLiteral("x")}),
              QStringLiteral("/a/x?p=%d&c=%s"));
}

// The result depends on service, operation and id together. Code 8 refuses "0" but fills an empty
// id, code 1 refuses the empty one. Code 11 keeps the template's own marker and appends a
// parameter instead: cursor for operation 12, since_id for 18 and 4, with the space turned into +
// only for 4. Its "-1" returns false but still writes the template to the output. Code 3 returns
// the template unfilled.
TEST(MicroBlogCommonApi, SinceIdTemplates)
{
    struct Case {
        int code;
        int operation;
        const char* sinceId;
        bool filled;
        const char* out;
    };
    const Case cases[] = {
        {8, 4, "0", false, "untouched"},
        {8, 4, "", true, "/x?since_id="},
        {8, 4, "77", true, "/x?since_id=77"},
        {1, 4, "", false, "untouched"},
        {12, 4, "5", true, "/x?since_id=5"},
        {11, 11, "-1", false, "/x?since_id=%s"},
        {11, 11, "", true, "/x?since_id=%s"},
        {11, 12, "c1", true, "/x?since_id=%s&cursor=c1"},
        {11, 18, "a b", true, "/x?since_id=%s&since_id=a b"},
        {11, 4, "a b", true, "/x?since_id=%s&since_id=a+b"},
        {3, 4, "9", true, "/x?since_id=%s"},
    };
    for (const auto& c : cases) {
        TCommonApiClient api(c.code);
        api.setOperation(std::uint8_t(c.operation));
        QString out = QStringLiteral("untouched");
        EXPECT_EQ(api.FillSinceIdTemplate(QStringLiteral("/x?since_id=%s"), QString::fromLatin1(c.sinceId), out), c.filled)
            << c.code << " " << c.sinceId;
        EXPECT_EQ(out, QString::fromLatin1(c.out)) << c.code << " " << c.sinceId;
    }
}

// The bar slows down as pages go on, since the total is unknown. The expected values fit 5 points
// a page from 15 at page 1 to 60 at page 10, then 3 a page to 90 at page 20, then single points;
// page 30 gives 99, so 100 is not reached by paging.
TEST(MicroBlogCommonApi, PageProgress)
{
    TCommonApiClient api(1);
    QList<int> seen;
    api.SetOnProgress([&](int& p) { seen.append(p); });
    for (int page : {1, 10, 11, 20, 21, 30})
        api.ReportPageProgress(page);
    EXPECT_EQ(seen, (QList<int>{15, 60, 63, 90, 91, 99}));
}

// The time zone in the text is ignored: +0800 and -0500 both give 08:36:36. An unknown month name
// becomes January, whereas an impossible day such as February 31 falls back to the current time,
// as do empty and unreadable texts.
TEST(MicroBlogCommonApi, ReplyDates)
{
    struct Case {
        int code;
        const char* text;
        const char* expected; // nullptr: the current time
    };
    const Case cases[] = {
        {1, "Tue Nov 02 08:36:36 +0800 2010", "2010-11-02T08:36:36"},
        {8, "Tue Nov 02 08:36:36 -0500 2010", "2010-11-02T08:36:36"},
        {1, "Tue Xyz 02 08:36:36 +0800 2010", "2010-01-02T08:36:36"},
        {13, "Fri, 05 Jun 2009 23:07:13 GMT", "2009-06-05T23:07:13"},
        {15, "2010-11-02 08:36:36", "2010-11-02T08:36:36"},
        {1, "", nullptr},
        {1, "Tue Feb 31 08:36:36 +0800 2010", nullptr},
        {15, "yesterday", nullptr},
    };
    for (const auto& c : cases) {
        TCommonApiClient api(c.code);
        // One second of slack, so that precision lost in the conversion to TDateTime and back does
        // not fail the comparison below.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QDateTime got = pv::toQDateTime(api.ParseReplyDate(QString::fromLatin1(c.text)));
        if (c.expected)
            EXPECT_EQ(got.toString(Qt::ISODate), QString::fromLatin1(c.expected)) << c.text;
        else
            EXPECT_GE(got, before) << c.text;
    }
}

// Code 15 takes "1" and refuses "TRUE"; code 1 does the opposite. Code 13 also accepts the Chinese
// word for yes.
TEST(MicroBlogCommonApi, FlagsAndCounts)
{
    struct Case {
        int code;
        const char* text;
        bool value;
    };
    const Case cases[] = {{1, "TRUE", true}, {15, "TRUE", false}, {15, "1", true}, {1, "1", false},
                          {13, "是", true},  {13, "false", false}, {8, "", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TCommonApiClient(c.code).ParseBoolText(QString::fromUtf8(c.text)), c.value) << c.code << c.text;
    // -1 marks text that is not wholly a number: "12a" is not read as 12. Other negative numbers
    // come through as they are.
    EXPECT_EQ(TPvJMicroBlogCommonApi::ParseIntText(QString()), -1);
    EXPECT_EQ(TPvJMicroBlogCommonApi::ParseIntText(QStringLiteral("12a")), -1);
    EXPECT_EQ(TPvJMicroBlogCommonApi::ParseIntText(QStringLiteral("-12")), -12);
}

// An empty user name gives no header at all, while an empty password still gives one: "u:" encodes
// to dTo=. Names are turned into UTF-8 before Base64. The line carries its own CRLF, so it can be
// joined to other header lines directly.
TEST(MicroBlogCommonApi, BasicAuthorizationAndRequestDate)
{
    EXPECT_EQ(TPvJMicroBlogCommonApi::GetBasicAuthHeader(QString(), QStringLiteral("p")), QString());
    EXPECT_EQ(TPvJMicroBlogCommonApi::GetBasicAuthHeader(QStringLiteral("u"), QStringLiteral("p")),
              QStringLiteral("Authorization: Basic dTpw\r\n"));
    EXPECT_EQ(TPvJMicroBlogCommonApi::GetBasicAuthHeader(QStringLiteral("u"), QString()),
              QStringLiteral("Authorization: Basic dTo=\r\n"));
    EXPECT_EQ(TPvJMicroBlogCommonApi::GetBasicAuthHeader(QStringLiteral("张"), QStringLiteral("é")),
              QStringLiteral("Authorization: Basic ") + QString::fromLatin1(QByteArray("张:é").toBase64())
                  + QStringLiteral("\r\n"));
    const pv::TDateTime t = pv::ComposeDateTime(pv::EncodeDate(2011, 3, 7), pv::EncodeTime(9, 5, 2, 0));
    // Month and day have no leading zero, hours, minutes and seconds do.
    EXPECT_EQ(TPvJMicroBlogCommonApi::FormatRequestDate(t), QStringLiteral("2011-3-7T09:05:02"));
}

// Text is decoded twice: the XML parser turns &amp;amp; into &amp;, then the reader turns that
// into &. Outer spaces are trimmed and CDATA keeps its tags. The name element sits two levels
// down, so it is found only when the search is told to go deep; otherwise the text is empty and
// the node list stays as it was.
TEST(MicroBlogCommonApi, XmlValueReading)
{
    TCommonApiClient twitter(1);
    ASSERT_TRUE(twitter.CheckReply(
        "<?xml version=\"1.0\"?><status><text>  a &amp;amp; b &lt;i&gt; </text><c><![CDATA[<b>x</b>]]></c>"
        "<user a=\"v\"><deep><name>n</name></deep></user><e/></status>"));
    const QDomElement root = twitter.xmlDocument().documentElement();
    EXPECT_EQ(twitter.ReadXmlText(root, QStringLiteral("text")), QStringLiteral("a & b <i>"));
    EXPECT_EQ(twitter.ReadXmlText(root, QStringLiteral("c")), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(twitter.ReadXmlText(root, QStringLiteral("name")), QString());
    EXPECT_EQ(twitter.ReadXmlText(root, QStringLiteral("name"), true), QStringLiteral("n"));
    EXPECT_EQ(twitter.ReadXmlText(root, QStringLiteral("missing")), QString());
    EXPECT_EQ(TPvJMicroBlogCommonApi::ReadXmlAttribute(TPvJMicroBlogCommonApi::XmlChildByName(root, QStringLiteral("user")),
                                                       QStringLiteral("a")),
              QStringLiteral("v"));
    // The element e exists but has no children, so this checks the null result on an empty parent.
    EXPECT_TRUE(TPvJMicroBlogCommonApi::XmlChildByName(TPvJMicroBlogCommonApi::XmlChildByName(root, QStringLiteral("e")),
                                                       QStringLiteral("x"))
                    .isNull());
    QList<QDomElement> nodes;
    TPvJMicroBlogCommonApi::FindXmlNodes(root, QStringLiteral("name"), false, nodes);
    EXPECT_TRUE(nodes.isEmpty());
    TPvJMicroBlogCommonApi::FindXmlNodes(root, QStringLiteral("name"), true, nodes);
    EXPECT_EQ(nodes.size(), 1);
}

// The 20-digit id exceeds 64 bits and has to stay text. Unlike the plain JSON reader, this one
// gives empty text for the word "null" and decodes HTML entities. An object asked for as a list
// gives an empty list, and a null reference gives empty text.
TEST(MicroBlogCommonApi, JsonValueReading)
{
    TCommonApiClient netease(11);
    ASSERT_TRUE(netease.CheckReply(R"({"id": 98765432109876543210, "n": "null", "t": "a &amp; b", "l": {"x": 1}})"));
    const auto root = netease.json().GetRoot();
    EXPECT_EQ(netease.ReadJsonText(root, QStringLiteral("id")), QStringLiteral("98765432109876543210"));
    EXPECT_EQ(netease.ReadJsonText(root, QStringLiteral("n")), QString());
    EXPECT_EQ(netease.ReadJsonText(root, QStringLiteral("t")), QStringLiteral("a & b"));
    EXPECT_TRUE(TPvJMicroBlogCommonApi::JsonListByName(root, QStringLiteral("l")).isEmpty());
    EXPECT_EQ(netease.ReadJsonText(TPvJJSONRef{}, QStringLiteral("id")), QString());
}

// Some services know the account by its login and others by its shown name, so three distinct
// values in the record tell which one was picked. Code 13 has neither and answers with an empty
// name.
TEST(MicroBlogCommonApi, OwnNameFollowsTheService)
{
    const TPvJMicroBlogUserInfoRec info{QStringLiteral("42"), QStringLiteral("login"), QStringLiteral("Shown")};
    for (int code : {1, 2, 4, 7, 10}) {
        TCommonApiClient api(code);
        api.SetUserInfo(info);
        EXPECT_EQ(api.ownName(), QStringLiteral("login")) << code;
    }
    for (int code : {3, 5, 6, 8, 9, 11, 12}) {
        TCommonApiClient api(code);
        api.SetUserInfo(info);
        EXPECT_EQ(api.ownName(), QStringLiteral("Shown")) << code;
    }
    TCommonApiClient plurk(13);
    plurk.SetUserInfo(info);
    EXPECT_EQ(plurk.ownName(), QString());
}

// Ids compare with case, as "Ab1" and "ab1" can be two different entries. An empty list contains
// nothing.
TEST(MicroBlogCommonApi, ListsContainIdExactly)
{
    TPvMBMicroBlogStatusArray statuses(1);
    statuses[0].Id = QStringLiteral("Ab1");
    EXPECT_TRUE(TPvJMicroBlogCommonApi::StatusListContainsId(QStringLiteral("Ab1"), statuses));
    EXPECT_FALSE(TPvJMicroBlogCommonApi::StatusListContainsId(QStringLiteral("ab1"), statuses));
    TPvMBMicroBlogBasicUserProfileArray users(1);
    users[0].User.Id = QStringLiteral("7");
    EXPECT_TRUE(TPvJMicroBlogCommonApi::UserListContainsId(QStringLiteral("7"), users));
    EXPECT_FALSE(TPvJMicroBlogCommonApi::MessageListContainsId(QStringLiteral("7"), {}));
}

} // namespace
