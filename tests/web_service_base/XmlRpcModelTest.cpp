// The XML-RPC value model, the call writer, the tolerant reply parser and the date texts.
#include "web_service_base/PvRpcCaller.h"
#include "web_service_base/PvRpcRequestBody.h"
#include "web_service_base/PvXmlRpc.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

pv::IntfPtr<IPvRpcResult> parse(const QString& text)
{
    return TPvXmlRpcParser::Parse(text, true);
}

// The value is pasted in as raw XML, so callers escape their own text, and bare text yields a
// value without a type element.
QString response(const QString& value)
{
    return QStringLiteral("<?xml version=\"1.0\"?><methodResponse><params><param><value>%1</value></param></params>"
                          "</methodResponse>")
        .arg(value);
}

// Runs the body with TZ set, then restores it.
template <class F>
void inZone(const char* tz, F body)
{
    const QByteArray old = qgetenv("TZ");
    // qgetenv gives an empty array both for an unset and for an empty TZ, so this flag decides
    // between restoring and removing it.
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", tz);
    // The C library keeps the zone it has read until tzset is called, so a changed TZ needs this
    // call both here and after the restore.
    tzset();
    body();
    if (had)
        qputenv("TZ", old);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace

TEST(XmlRpcWriter, CallDocumentKeepsMemberOrderAndEscapesOnce)
{
    pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
    f->SetMethodName(QStringLiteral("flickr.test"));
    pv::IntfPtr<IPvRpcStruct> s = PvXmlRpc::NewStruct();
    // Added raw, with markup characters in it, and ahead of "n": the checks below show that it is
    // escaped once on writing and that members keep the order in which they were added.
    s->AddItem(QStringLiteral("title"), QStringLiteral("a&b <c>"));
    s->AddItemInteger(QStringLiteral("n"), 7);
    s->AddItemBoolean(QStringLiteral("yes"), true);
    f->AddItemStruct(s.get());
    pv::IntfPtr<IPvRpcArray> a = PvXmlRpc::NewArray();
    a->AddItemString(QStringLiteral("x"));
    a->AddItemFloat(1.5);
    f->AddItemArray(a.get());
    const QString xml = f->GetRequestXML();
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<string>a&amp;b &lt;c&gt;</string>"))) << xml.toStdString();
    EXPECT_LT(xml.indexOf(QStringLiteral("<name>title</name>")), xml.indexOf(QStringLiteral("<name>n</name>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<boolean>1</boolean>")));
    // The expected text runs from one element into the next, so it also fixes that the writer puts
    // no white space between them.
    EXPECT_TRUE(xml.contains(QStringLiteral("<array><data><value><string>x</string></value><value><double>1.5</double>")));
    // Keys are found regardless of case, and the stored text is still unescaped, since escaping
    // happens only in the written document.
    EXPECT_EQ(s->GetKey(QStringLiteral("TITLE"))->GetText(), QStringLiteral("a&b <c>"));

    // The writer's document reads back through the parser.
    f->SetMethodName(QString());
    // The function holds two parameters, the struct and then the array, but the parser returns a
    // single result.
    const pv::IntfPtr<IPvRpcResult> back = parse(f->GetResponseXML());
    EXPECT_EQ(back->GetDataType(), PvRpcKind::Array) << "the last parameter wins";
}

TEST(XmlRpcWriter, ErrorDocumentAndCodePage)
{
    pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
    // With an error set, the response document is a fault. The number comes back as the text "5",
    // and the ampersand survives one round of escaping and unescaping.
    f->SetError(5, QStringLiteral("bad & worse"));
    const pv::IntfPtr<IPvRpcResult> r = parse(f->GetResponseXML());
    ASSERT_TRUE(r->IsFault());
    EXPECT_EQ(r->GetErrorCode(), QStringLiteral("5"));
    EXPECT_EQ(r->GetErrorMessage(), QStringLiteral("bad & worse"));
    // The code page number selects the encoding name in the XML declaration; 47 gives GB2312.
    f->SetCodePage(47);
    EXPECT_TRUE(f->GetRequestXML().contains(QStringLiteral("encoding=\"GB2312\"")));
}

TEST(XmlRpcModel, WrongKindReadsRaiseAndNamesAreChecked)
{
    pv::IntfPtr<IPvRpcResult> v = PvXmlRpc::NewResult();
    v->SetInteger(3);
    // An integer may be read as text. The getters in the table below are strict, and so is
    // GetString itself once the item is a boolean.
    EXPECT_EQ(v->GetString(), QStringLiteral("3"));
    struct Case {
        const char* text;
        // The readers are stored as functions, so one loop can run them all against the same
        // integer item and compare the exact message.
        std::function<void()> read;
    };
    const Case cases[] = {
        {"Item is not a boolean type", [&] { v->GetBoolean(); }},
        {"Item is not a array type", [&] { v->GetArray(); }},
        {"Item is not a struct type", [&] { v->GetStruct(); }},
        {"Item is not a double type", [&] { v->GetFloat(); }},
        {"Item is not a date type", [&] { v->GetDateTime(); }},
        {"Item is not a base64raw type", [&] { v->GetBase64Raw(); }},
        {"Item is not a error type", [&] { v->GetErrorCode(); }},
    };
    for (const Case& c : cases) {
        try {
            c.read();
            // Reached only if the read did not raise, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.text;
        } catch (const EPvXmlRpcError& e) {
            EXPECT_EQ(e.message(), QLatin1String(c.text));
        }
    }
    v->SetBoolean(true);
    EXPECT_THROW(v->GetString(), EPvXmlRpcError);
    pv::IntfPtr<IPvRpcStruct> s = PvXmlRpc::NewStruct();
    try {
        s->GetKey(QStringLiteral("nope"));
        ADD_FAILURE();
    } catch (const EPvXmlRpcError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Key [nope] not found"));
    }
    // The setter takes plain text and encodes it. 100 characters make 136 base64 characters, long
    // enough to be broken by CR LF, and decoding has to skip those breaks.
    v->SetBase64Encoded(QString(100, QLatin1Char('x')));
    EXPECT_TRUE(v->GetBase64Raw().contains(QStringLiteral("\r\n")));
    EXPECT_EQ(v->GetBase64Decoded(), QString(100, QLatin1Char('x')));
    pv::IntfPtr<IPvRpcArray> empty = PvXmlRpc::NewArray();
    v->SetArray(empty.get());
    // Reading an empty array as text does not raise like the boolean above; it answers this fixed
    // text.
    EXPECT_EQ(v->GetString(), QStringLiteral("xml parse error"));
}

TEST(XmlRpcModel, SortKeysOrdersIgnoringCaseAndKeepsValues)
{
    pv::IntfPtr<IPvRpcStruct> s = PvXmlRpc::NewStruct();
    s->AddItem(QStringLiteral("method"), QStringLiteral("M"));
    s->AddItem(QStringLiteral("Auth_token"), QStringLiteral("T"));
    s->AddItem(QStringLiteral("api_key"), QStringLiteral("K"));
    s->SortKeys();
    // In plain code order the capital A of Auth_token would come first; ignoring case, it falls
    // between the other two.
    EXPECT_EQ(s->GetKeyList(), (QStringList{"api_key", "Auth_token", "method"}));
    // The value has moved along with its key: "T" was added second and is found beside Auth_token
    // at index 1.
    EXPECT_EQ(s->GetItem(1)->GetText(), QStringLiteral("T"));
}

// The parser over the reply shapes services send.
TEST(XmlRpcParser, ReplyShapes)
{
    // For integer and struct rows only the kind is compared, so their code and text stay empty.
    struct Case {
        const char* name;
        QString reply;
        std::uint8_t kind;
        QString code;  // error results
        QString text;  // GetText of a string, or the error message
    };
    const QString decl = QStringLiteral("<?xml version=\"1.0\"?>");
    // The rows mark where tolerance ends. A reply cut after the closing params tag still counts,
    // one cut inside a value or a fault gives error 1002, and an empty or blank one gives 1000.
    // Text that is no XML-RPC at all becomes error 1 with the trimmed text as its message.
    // Entities are decoded once: &amp;lt; is read as &lt; and not as an opening bracket.
    const Case cases[] = {
        {"plain string", response("<string>hi</string>"), PvRpcKind::String, {}, "hi"},
        {"untyped value", response("bare"), PvRpcKind::String, {}, "bare"},
        {"escaped text reads as sent", response("<string>&amp;lt;frob&amp;gt; &amp;amp; &lt;x/&gt;</string>"),
         PvRpcKind::String, {}, "&lt;frob&gt; &amp; <x/>"},
        {"non-ASCII", response(QStringLiteral("<string>Caf\u00e9 \u4e0a\u4f20</string>")), PvRpcKind::String, {},
         QStringLiteral("Caf\u00e9 \u4e0a\u4f20")},
        {"CDATA literally", response("<string><![CDATA[<a>&amp;</a>]]></string>"), PvRpcKind::String, {},
         "<a>&amp;</a>"},
        {"garbage before declaration", QStringLiteral("junk ") + response("<string>x</string>"), PvRpcKind::String, {},
         "x"},
        {"no declaration but closed", QStringLiteral("<methodResponse><params><param><value><int>4</int></value></param>"
                                                     "</params></methodResponse>"),
         PvRpcKind::Integer, {}, {}},
        {"struct without params", QStringLiteral("<methodResponse><struct><member><name>a</name><value>1</value>"
                                                 "</member></struct></methodResponse>"),
         PvRpcKind::Struct, {}, {}},
        {"missing closer after whole params", decl + "<methodResponse><params><param><value><string>ok</string>"
                                                     "</value></param></params></methodRes",
         PvRpcKind::String, {}, "ok"},
        {"missing closer right after params", decl + "<methodResponse><params><param><value><string>ok</string>"
                                                     "</value></param></params>",
         PvRpcKind::String, {}, "ok"},
        {"cut inside a value", decl + "<methodResponse><params><param><value><string>par", PvRpcKind::Error, "1002",
         "Invalid xml-rpc document from xml-rpc server"},
        {"cut inside a fault", decl + "<methodResponse><fault><value><struct><member><name>faultCode</name>",
         PvRpcKind::Error, "1002", "Invalid xml-rpc document from xml-rpc server"},
        {"empty", QString(), PvRpcKind::Error, "1000", "The xml-rpc server returned a empty response"},
        {"blank", QStringLiteral("  \r\n "), PvRpcKind::Error, "1000", "The xml-rpc server returned a empty response"},
        {"plain text", QStringLiteral("Service <unavailable>"), PvRpcKind::Error, "1", "Service <unavailable>"},
        {"html page", QStringLiteral("<html><body>502 Bad Gateway</body></html>"), PvRpcKind::Error, "1",
         "<html><body>502 Bad Gateway</body></html>"},
        {"neither params nor fault", decl + "<methodResponse><other/></methodResponse>", PvRpcKind::Error, "1002",
         "Invalid xml-rpc document from xml-rpc server"},
        {"fault", decl + "<methodResponse><fault><value><struct><member><name>faultCode</name><value><int>96</int>"
                         "</value></member><member><name>faultString</name><value><string>Invalid &amp; sig</string>"
                         "</value></member></struct></value></fault></methodResponse>",
         PvRpcKind::Error, "96", "Invalid & sig"},
        {"fault with untyped string", decl + "<methodResponse><fault><value><struct><member><name>FAULTCODE</name>"
                                             "<value><i4>3</i4></value></member><member><name>faultString</name>"
                                             "<value>plain</value></member></struct></value></fault></methodResponse>",
         PvRpcKind::Error, "3", "plain"},
        {"method name first", decl + "<methodResponse><methodName>m</methodName><params><param><value><i4>2</i4>"
                                     "</value></param></params></methodResponse>",
         PvRpcKind::Integer, {}, {}},
        {"nil", response("<ex:nil/>"), PvRpcKind::String, {}, ""},
        {"white space after the document", response("<string>w</string>") + QStringLiteral("\r\n \t\n"), PvRpcKind::String, {}, "w"},
        {"other blanks after the document", response("<string>u</string>") + QStringLiteral("\u00a0\n"), PvRpcKind::String, {}, "u"},
        {"cut after params, white space after", decl + "<methodResponse><params><param><value><string>ok</string>"
                                                       "</value></param></params>\n\n",
         PvRpcKind::String, {}, "ok"},
        {"plain text with blanks", QStringLiteral("  Bad gateway \n"), PvRpcKind::Error, "1", "Bad gateway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pv::IntfPtr<IPvRpcResult> r = parse(c.reply);
        // A wrong kind ends the test here, because the getters below raise when the item is of
        // another kind.
        ASSERT_EQ(r->GetDataType(), c.kind);
        if (c.kind == PvRpcKind::Error) {
            EXPECT_EQ(r->GetErrorCode(), c.code);
            EXPECT_EQ(r->GetErrorMessage(), c.text);
        } else if (c.kind == PvRpcKind::String) {
            EXPECT_EQ(r->GetText(), c.text);
        }
    }
}

TEST(XmlRpcParser, ValueKindsAtEachLevel)
{
    // One member per value type, mixed with flawed ones: an empty value, an unreadable number, an
    // unknown boolean word and an unknown type element. A flaw must not cost the members after it.
    const QString reply = response(QStringLiteral(
        "<struct>"
        "<member><name>s</name><value><string>a&amp;b</string></value></member>"
        "<member><name>empty</name><value></value></member>"
        "<member><name>n</name><value><i4>-12</i4></value></member>"
        "<member><name>bad</name><value><int>x1</int></value></member>"
        "<member><name>f</name><value><double>2.5</double></value></member>"
        "<member><name>yes</name><value><boolean>1</boolean></value></member>"
        "<member><name>word</name><value><boolean>maybe</boolean></value></member>"
        "<member><name>b64</name><value><base64>aGk=</base64></value></member>"
        "<member><name>when</name><value><dateTime.iso8601>20090615T08:30:00</dateTime.iso8601></value></member>"
        "<member><name>list</name><value><array><data>"
        "<value>t1</value><value></value><value><int>5</int></value><value><boolean>maybe</boolean></value>"
        "<value><struct><member><name>k</name><value>v</value></member></struct></value>"
        "</data></array></value></member>"
        "<member><name>odd</name><value><weird>w</weird></value></member>"
        "</struct>"));
    const pv::IntfPtr<IPvRpcResult> r = parse(reply);
    ASSERT_TRUE(r->IsStruct());
    const auto s = r->GetStruct();
    EXPECT_EQ(s->GetKey(QStringLiteral("s"))->GetText(), QStringLiteral("a&b"));
    // Inside a struct an empty value is kept as an empty string item, unlike in the list further
    // down.
    EXPECT_TRUE(s->GetKey(QStringLiteral("empty"))->IsString());
    EXPECT_EQ(s->GetKey(QStringLiteral("n"))->GetInteger(), -12);
    // "x1" is no number and reads as 0 instead of raising.
    EXPECT_EQ(s->GetKey(QStringLiteral("bad"))->GetInteger(), 0);
    EXPECT_DOUBLE_EQ(s->GetKey(QStringLiteral("f"))->GetFloat(), 2.5);
    EXPECT_TRUE(s->GetKey(QStringLiteral("yes"))->GetBoolean());
    // The same word counts as false in a struct and in an array, but as true for a lone parameter,
    // as the end of this test shows.
    EXPECT_FALSE(s->GetKey(QStringLiteral("word"))->GetBoolean());
    // For a base64 item GetString returns the decoded content: aGk= becomes "hi".
    EXPECT_EQ(s->GetKey(QStringLiteral("b64"))->GetString(), QStringLiteral("hi"));
    EXPECT_TRUE(s->GetKey(QStringLiteral("when"))->IsDate());
    // An unknown type element is treated as text.
    EXPECT_EQ(s->GetKey(QStringLiteral("odd"))->GetText(), QStringLiteral("w"));
    const auto list = s->GetKey(QStringLiteral("list"))->GetArray();
    ASSERT_EQ(list->Count(), 4) << "an empty untyped value adds no element";
    EXPECT_EQ(list->GetItem(0)->GetText(), QStringLiteral("t1"));
    // The list holds five value elements, but the empty second one is dropped, so the integer
    // moves up to index 1.
    EXPECT_EQ(list->GetItem(1)->GetInteger(), 5);
    EXPECT_FALSE(list->GetItem(2)->GetBoolean());
    EXPECT_TRUE(list->GetItem(3)->IsStruct());
    // A word other than true or false is True as a parameter.
    EXPECT_TRUE(parse(response("<boolean>maybe</boolean>"))->GetBoolean());
    EXPECT_FALSE(parse(response("<boolean>FALSE</boolean>"))->GetBoolean());
}

// Random damage to a valid reply: the parser answers or raises its own error, nothing else.
TEST(XmlRpcParser, FuzzedRepliesNeverEscapeOtherwise)
{
    const QString base = response(QStringLiteral(
        "<array><data><value><struct><member><name>a</name><value><int>1</int></value></member></struct></value>"
        "<value><string>x&amp;y</string></value></data></array>"));
    // The fixed seed gives the same damage in each run, so a failing text can be produced again.
    QRandomGenerator rng(1234);
    const QString alphabet = QStringLiteral("<>/&;\"' abcxml?!-[]\u00e9");
    for (int i = 0; i < 3000; ++i) {
        QString t = base;
        const int edits = 1 + static_cast<int>(rng.bounded(4));
        for (int e = 0; e < edits; ++e) {
            // The extra one lets an insertion land after the last character, and keeps the bound
            // above zero once a cut has emptied the text.
            const int pos = static_cast<int>(rng.bounded(static_cast<quint32>(t.size() + 1)));
            switch (rng.bounded(3)) {
            case 0:
                // A cut also drops the damage done further right, and later edits then work on the
                // shorter text.
                t = t.left(pos); // cut
                break;
            case 1:
                t.insert(pos, alphabet[static_cast<int>(rng.bounded(static_cast<quint32>(alphabet.size())))]);
                break;
            default:
                t.remove(pos, 1 + static_cast<int>(rng.bounded(5)));
                break;
            }
        }
        try {
            const auto r = TPvXmlRpcParser::Parse(t, true);
            ASSERT_TRUE(r);
            // Reading an array as text goes over the parsed result once more; it may answer or
            // raise EPvXmlRpcError, and both count as a pass.
            if (r->IsArray())
                r->GetString();
        } catch (const EPvXmlRpcError&) {
        } catch (const std::exception& e) {
            // Prints the damaged text, since the edits that led to it are not recorded elsewhere.
            FAIL() << "unexpected " << e.what() << " for " << t.toStdString();
        }
    }
}

TEST(XmlRpcDates, ReadDigitsAndFormats)
{
    int next = 0;
    EXPECT_EQ(TPvXmlRpcCommon::ReadDigits(QStringLiteral("2009-06-15"), 4, 0, next), 2009);
    // The index left by one call is the start of the next. From 4, the dash is skipped and "06" is
    // read as 6, which leaves the index at 7.
    EXPECT_EQ(TPvXmlRpcCommon::ReadDigits(QStringLiteral("2009-06-15"), 2, next, next), 6);
    EXPECT_EQ(next, 7);
    // Without any digit the result is 0. In "7x" reading stops at the letter, so fewer digits than
    // asked for are accepted.
    EXPECT_EQ(TPvXmlRpcCommon::ReadDigits(QStringLiteral("ab"), 2, 0, next), 0);
    EXPECT_EQ(TPvXmlRpcCommon::ReadDigits(QStringLiteral("7x"), 2, 0, next), 7);
}

// Texts with a zone read as that zone; texts without one are local; writing gives UTC.
TEST(XmlRpcDates, ZonesUnderUtcAndAnOffsetZone)
{
    // A row fills just one of the two times; the other stays invalid, and the loop uses that to
    // tell which rule applies.
    struct Case {
        const char* text;
        QDateTime utc;   // when the text names a zone
        QDateTime local; // when it does not
    };
    const QDate d(2009, 6, 15);
    // The offset is subtracted to reach UTC: 10:30 at +02:00 is 08:30, and 03:49:37 at -0500 is
    // 08:49:37.
    const Case cases[] = {
        {"20090615T08:30:00Z", QDateTime(d, QTime(8, 30), Qt::UTC), {}},
        {"2009-06-15T08:30:00Z", QDateTime(d, QTime(8, 30), Qt::UTC), {}},
        {"2009-06-15T08:30:00", {}, QDateTime(d, QTime(8, 30))},
        {"20090615T08:30:00", {}, QDateTime(d, QTime(8, 30))},
        {"2009-06-15T10:30:00+02:00", QDateTime(d, QTime(8, 30), Qt::UTC), {}},
        {"Sun, 06 Nov 1994 08:49:37 GMT", QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC), {}},
        {"Sun, 06 Nov 1994 03:49:37 -0500", QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC), {}},
        {"Sun, 06 Nov 1994 08:49:37", {}, QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37))},
    };
    // One zone without an offset, one ahead of UTC by hours and a half, and one behind it, so that
    // a wrong sign or an offset cut to whole hours shows up.
    for (const char* tz : {"UTC", "Asia/Kolkata", "America/New_York"}) {
        inZone(tz, [&] {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(tz) + " " + c.text);
                const pv::TDateTime v = TPvXmlRpcCommon::ISO8601ToDateTime(QString::fromLatin1(c.text));
                // A text with a zone is expected as local time: 08:30Z is 14:00 in Kolkata.
                const QDateTime expected = c.utc.isValid() ? c.utc.toLocalTime() : c.local;
                // The table was built before the zone was switched, so the expected time is put
                // together again from its date and clock time under the current zone.
                EXPECT_EQ(pv::toQDateTime(v), QDateTime(expected.date(), expected.time()));
            }
            const pv::TDateTime local = pv::fromQDateTime(QDateTime(d, QTime(8, 30)));
            // In Kolkata 08:30 local is 03:00 UTC, so the written text is 20090615T03:00:00Z.
            const QDateTime asUtc = QDateTime(d, QTime(8, 30)).toUTC();
            EXPECT_EQ(TPvXmlRpcCommon::DateTimeToISO8601(local),
                      asUtc.toString(QStringLiteral("yyyyMMdd'T'HH:mm:ss'Z'")));
            // Written and read back, a date-time is the same moment.
            EXPECT_NEAR(TPvXmlRpcCommon::ISO8601ToDateTime(TPvXmlRpcCommon::DateTimeToISO8601(local)), local, 1e-6);
        });
    }
}

// A wall-clock date is written as given, without a zone, in any zone; an item set again as an instant
// is written in UTC once more.
TEST(XmlRpcDates, WallClockDatesAreWrittenWithoutAZone)
{
    const pv::TDateTime wall = pv::ComposeDateTime(pv::fromQDate(QDate(2009, 3, 29)), pv::fromQTime(QTime(2, 30, 5)));
    for (const char* tz : {"UTC", "Asia/Kolkata", "Europe/Berlin"}) {
        inZone(tz, [&] {
            SCOPED_TRACE(tz);
            pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
            f->SetMethodName(QStringLiteral("metaWeblog.newPost"));
            pv::IntfPtr<IPvRpcStruct> s = PvXmlRpc::NewStruct();
            s->NewItem(QStringLiteral("dateCreated"))->SetWallClockDateTime(wall);
            // Both setters are called on this item, the instant last, to show that the last one
            // decides how it is written.
            IPvRpcItem* again = s->NewItem(QStringLiteral("again"));
            again->SetWallClockDateTime(wall);
            again->SetDateTime(wall);
            f->AddItemStruct(s.get());
            const QString xml = f->GetRequestXML();
            // 02:30 on that day does not exist in Berlin: the wall clock is still written as given
            EXPECT_TRUE(xml.contains(QStringLiteral("<name>dateCreated</name><value><dateTime.iso8601>20090329T02:30:05</dateTime.iso8601>")))
                << xml.toStdString();
            // The expected text comes from the converter under the same zone, so it shifts with
            // the loop, while the wall-clock text above stays the same.
            EXPECT_TRUE(xml.contains(QStringLiteral("<name>again</name><value><dateTime.iso8601>")
                                     + TPvXmlRpcCommon::DateTimeToISO8601(wall)))
                << xml.toStdString();
        });
    }
}

TEST(XmlRpcDates, UnreadableTextsReadAsNow)
{
    for (const char* text : {"", "garbage", "2009-13-45T99:99:99", "Sun, xx Nov 1994 08:49:37 GMT"}) {
        SCOPED_TRACE(text);
        // Now is taken on both sides of the call because the clock moves on meanwhile. A TDateTime
        // counts days, so the margin of 1e-6 is under a tenth of a second.
        const pv::TDateTime before = pv::Now();
        const pv::TDateTime v = TPvXmlRpcCommon::ISO8601ToDateTime(QString::fromLatin1(text));
        EXPECT_GE(v, before - 1e-6);
        EXPECT_LE(v, pv::Now() + 1e-6);
    }
}

TEST(XmlRpcWriter, AFilesBase64IsWrittenInPiecesAsTheWholeTextWouldBe)
{
    // sizes around the piece boundary (48 KB) and its base64 padding
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 49152 is divisible by 3, so a full piece encodes to 65536 characters without padding and
    // pieces can be joined. One byte less ends in one equals sign, one byte more in two. 300001
    // bytes span seven pieces.
    for (const qint64 size : {qint64(0), qint64(1), qint64(2), qint64(3), qint64(49151), qint64(49152), qint64(49153), qint64(300001)}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, '\0');
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(QRandomGenerator::global()->bounded(256));
        const QString file = dir.filePath(QStringLiteral("p%1.bin").arg(size));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closing writes out what is still buffered; the calls below open the file by its name and
        // must find all of it.
        out.close();

        pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
        f->SetMethodName(QStringLiteral("wp.uploadFile"));
        // Accented letters take two bytes in UTF-8 and the markup grows when escaped, so a size
        // counted in characters of the source text would come out wrong.
        f->AddItemString(QStringLiteral("Ünï & <1>"));
        pv::IntfPtr<IPvRpcStruct> media = PvXmlRpc::NewStruct();
        media->AddItem(QStringLiteral("name"), QStringLiteral("p.bin"));
        // The same file is used twice, as a struct member and as a parameter of its own, so both
        // paths into the document are written.
        media->AddItemBase64FromFile(QStringLiteral("bits"), file);
        f->AddItemStruct(media.get());
        f->AddItemBase64FromFile(file);
        QBuffer streamed;
        streamed.open(QIODevice::WriteOnly);
        f->WriteRequest(streamed);
        const QByteArray whole = f->GetRequestXML().toUtf8();
        EXPECT_EQ(streamed.data(), whole);
        // the file's whole base64, in both places
        const QString base64 = QString::fromLatin1(bytes.toBase64());
        EXPECT_EQ(QString::fromUtf8(streamed.data()).count(QStringLiteral("<base64>") + base64 + QStringLiteral("</base64>")), 2);

        // as the transport reads it: its size told first, then in reads of any length, and again
        // from the start (a resent request)
        TPvRpcRequestBody body(*f);
        // The size is told before anything is read, and it must be the exact byte count of the
        // UTF-8 text.
        EXPECT_EQ(body.size(), whole.size());
        // The lengths run from single bytes, through 65536, the encoded length of one full piece,
        // to a megabyte that takes in the whole body at once.
        for (const qint64 chunk : {qint64(1), qint64(7), qint64(16384), qint64(65536), qint64(1) << 20}) {
            SCOPED_TRACE(chunk);
            // The same body serves all lengths, so each round also proves that it can be read
            // again after a rewind.
            ASSERT_TRUE(body.seek(0));
            QByteArray read;
            while (!body.atEnd()) {
                const QByteArray piece = body.read(chunk);
                // An empty read before the end would keep this loop running for ever, so it stops
                // the test.
                ASSERT_FALSE(piece.isEmpty());
                read += piece;
            }
            EXPECT_EQ(read, whole);
        }
        // a seek into the middle of a file's base64 reads on from there
        const qint64 middle = whole.indexOf("<base64>") + 8 + base64.size() / 2;
        ASSERT_TRUE(body.seek(middle));
        EXPECT_EQ(body.readAll(), whole.mid(middle));
    }
    // a file that cannot be read fails where it is named
    pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
    EXPECT_THROW(f->AddItemBase64FromFile(dir.filePath(QStringLiteral("missing.bin"))), EPvXmlRpcError);
}

TEST(XmlRpcWriter, ARequestBodyWhoseFileShrankOrWentFailsItsReadInsteadOfSendingLess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("p.bin"));
    // Creates the file or cuts it down to the new size. A failed ASSERT leaves only this lambda,
    // not the test around it.
    auto write = [&](qint64 size) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray(size, 'x'));
    };
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed);
        write(200000);
        pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
        f->SetMethodName(QStringLiteral("wp.uploadFile"));
        f->AddItemBase64FromFile(file);
        TPvRpcRequestBody body(*f);
        // Taken while the file still has 200000 bytes, about 266668 characters of base64. The file
        // changes only afterwards, so the body has promised more than it can deliver.
        const qint64 announced = body.size();
        if (removed)
            QFile::remove(file);
        else
            write(1000);
        char buffer[4096];
        qint64 total = 0;
        qint64 n = 0;
        // The loop stops both at 0 and at -1, and the last value is kept: -1 means a failed read,
        // whereas 0 would pass for a normal end of a body that is too short.
        while ((n = body.read(buffer, sizeof buffer)) > 0)
            total += n;
        EXPECT_EQ(n, -1);
        EXPECT_LT(total, announced);
        // The error text names the file, so the user can tell which upload failed.
        EXPECT_TRUE(body.errorString().contains(file)) << body.errorString().toStdString();
    }
    // a file gone before the body is made fails there, as the writer does
    write(10);
    pv::IntfPtr<IPvRpcFunction> f = PvXmlRpc::NewFunction();
    // Adding works because the file is still there; the loss shows only when the body is made.
    f->AddItemBase64FromFile(file);
    QFile::remove(file);
    EXPECT_THROW(TPvRpcRequestBody body(*f), EPvXmlRpcError);
}

TEST(XmlRpcRequest, CallsThatMakeSomethingAreTheOnesSentOnlyOnce)
{
    // The part after the dot decides, and only by how it begins: "wp.renewToken" contains "new"
    // but does not count, while a bare "newPost" without a dot does. Editing, deleting and
    // publishing do not count, nor does an empty name.
    const struct {
        const char* method;
        bool creates;
    } cases[] = {
        {"metaWeblog.newPost", true},   {"wp.newPage", true},          {"wp.uploadFile", true},
        {"metaWeblog.newMediaObject", true}, {"blogger.newPost", true}, {"wp.newCategory", true},
        {"metaWeblog.editPost", false}, {"blogger.deletePost", false}, {"wp.getUsersBlogs", false},
        {"metaWeblog.getRecentPosts", false}, {"mt.publishPost", false}, {"weblogUpdates.ping", false},
        {"wp.renewToken", false},       {"newPost", true}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TPvRpcCaller::CreatesSomething(QString::fromLatin1(c.method)), c.creates) << c.method;
}

TEST(XmlRpcRequest, AOnceBodyIsReadOnceAndRestartsOnlyWhenAsked)
{
    QByteArray text("<methodCall>once</methodCall>");
    // QBuffer works on the array it is given and does not copy it, so text has to outlive the
    // buffer and the body.
    QBuffer source(&text);
    source.open(QIODevice::ReadOnly);
    TPvOnceBody body(source);
    // A sequential device tells its reader that it cannot seek, although the buffer underneath
    // could.
    EXPECT_TRUE(body.isSequential());
    EXPECT_EQ(body.bytesAvailable(), text.size());
    EXPECT_EQ(body.readAll(), text);
    // Once read through, the body stays empty however often it is asked; it does not start again
    // by itself.
    EXPECT_EQ(body.bytesAvailable(), 0);
    EXPECT_TRUE(body.read(8).isEmpty());
    // The one way back to the beginning is this explicit call, after which the full text is
    // delivered again.
    ASSERT_TRUE(body.restart());
    EXPECT_EQ(body.readAll(), text);
}
