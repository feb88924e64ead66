// The RSS reader: dates, RSS 2.0 and RSS 1.0 feeds, missing and damaged parts.
#include "photo_service/clients/PvRSSParser.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

// Each row goes through ParseRSSDate and is compared exactly with a plain day, so a result
// carrying a time of day would fail. The rows fix the token order by example: 05/01/2009 is month
// first and gives 1 May, 2009-05-01 is year first, and 1 May 2009 is day first.
TEST(RssReader, DatesAreReadFromTheirTokens)
{
    struct Case {
        const char* text;
        int year, month, day;
    };
    // The row with 23:59:59 +0200 still expects 1 May, so neither the time nor the zone may move
    // the day. A leading weekday, stray separators and a lower-case month name must not disturb
    // the reading either.
    const Case cases[] = {
        {"Tue, 10 Jun 2003 04:00:00 GMT", 2003, 6, 10},
        {"2009-05-01", 2009, 5, 1},
        {"05/01/2009", 2009, 5, 1},
        {"1 May 2009", 2009, 5, 1},
        {"Fri, 1 May 2009 23:59:59 +0200", 2009, 5, 1},
        {"  , 25 december 2010", 2010, 12, 25},
        {"2010|12|3", 2010, 12, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRSSDate(QString::fromUtf8(c.text)), pv::EncodeDate(c.year, c.month, c.day));
    }
    // Text without a single token is not an error: both the null string and a string made of
    // separators alone give the fixed value 1.0.
    EXPECT_EQ(ParseRSSDate(QString()), 1.0);
    EXPECT_EQ(ParseRSSDate(QStringLiteral(" ,-./\\_|")), 1.0);
    // Once there are tokens, a day that does not exist or a missing part throws instead of falling
    // back to 1.0. A caller therefore has to expect both outcomes.
    for (const char* impossible : {"31 Feb 2009", "May 2009", "10 Jun", "not a date"}) {
        SCOPED_TRACE(impossible);
        EXPECT_THROW(ParseRSSDate(QString::fromUtf8(impossible)), pv::EConvertError);
    }
}

TEST(RssReader, Rss20FeedsAreReadThroughTheChannel)
{
    // The feed and its items reuse the same element names (title, link, pubDate) at different
    // depths, so a reader that searched too deep or too shallow would return the wrong text. The
    // channel's TTL is upper case on purpose.
    const QString feed = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<channel><title>Trips &amp; more</title><link>http://feed.example/me</link>"
        "<description><![CDATA[<b>Photos</b> of \u00e9t\u00e9]]></description>"
        "<pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate><generator>gen</generator><language>en</language><TTL>60</TTL>"
        "<item><title>One</title><link>http://album.example/1</link><dc:creator>me</dc:creator>"
        "<pubDate>1 May 2009</pubDate>"
        "<media:content url=\"http://i1.example/one.jpg\"><media:description>First &lt;one&gt;</media:description>"
        "<media:thumbnail url=\"http://t.example/one.jpg\"/></media:content></item>"
        "<item><title>Two</title></item>"
        "</channel></rss>");
    TPvRSSParser parser;
    ASSERT_TRUE(parser.Parse(feed));
    ASSERT_TRUE(parser.IsRSS20());
    const TPvRSS20Parser& rss = parser.GetRSS20();
    // Entities are decoded once, so the escaped ampersand comes back as a bare one, while markup
    // inside CDATA stays as literal text.
    EXPECT_EQ(rss.GetTitle()->GetValue(), "Trips & more");
    EXPECT_EQ(rss.GetDescription()->GetValue(), QStringLiteral("<b>Photos</b> of \u00e9t\u00e9"));
    EXPECT_EQ(rss.GetLink()->GetValue(), "http://feed.example/me");
    EXPECT_EQ(ParseRSSDate(rss.GetPubDate()->GetValue()), pv::EncodeDate(2003, 6, 10));
    EXPECT_EQ(rss.GetTTL()->GetValue(), "60"); // names match without regard to case
    // This has to be an ASSERT, because the lines below index items 0 and 1.
    ASSERT_EQ(rss.GetItems().size(), 2u);
    const TPvRSSItem& one = *rss.GetItems()[0];
    EXPECT_EQ(one.GetTitle()->GetValue(), "One");
    EXPECT_EQ(one.GetChild("dc:creator")->GetValue(), "me");
    // The media view reads its address from the url attribute and finds its description and
    // thumbnail as children of that same element.
    const auto media = one.GetMediaContent();
    EXPECT_EQ(media->GetURL(), "http://i1.example/one.jpg");
    EXPECT_EQ(media->GetDescription()->GetValue(), "First <one>");
    EXPECT_EQ(media->GetThumbnail()->GetURL(), "http://t.example/one.jpg");

    // An item without media: detached views all the way down, every value empty.
    const auto none = rss.GetItems()[1]->GetMediaContent();
    EXPECT_FALSE(none->Attached());
    EXPECT_EQ(none->GetURL(), QString());
    EXPECT_FALSE(none->GetThumbnail()->Attached());
    EXPECT_EQ(none->GetThumbnail()->GetURL(), QString());
    EXPECT_EQ(none->GetDescription()->GetValue(), QString());
    EXPECT_EQ(rss.GetItems()[1]->GetLink()->GetValue(), QString());

    // The node view writes its element.
    auto title = rss.GetItems()[1]->GetTitle();
    // The new text holds a raw ampersand and is read back through a freshly fetched view. That
    // shows the write reached the element and not just the view that made it.
    title->SetValue("Renamed & kept");
    EXPECT_EQ(rss.GetItems()[1]->GetTitle()->GetValue(), "Renamed & kept");
}

TEST(RssReader, RdfFeedsAreReadFromTheRoot)
{
    // The channel here has its own title, Inner, beside the root's title, Outer. Expecting Outer
    // proves that this format is read from the direct children of the root.
    const QString feed = QStringLiteral(
        "<?xml version=\"1.0\"?>"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\">"
        "<channel rdf:about=\"x\"><title>Inner</title></channel>"
        "<title>Outer</title><link>http://feed.example/rdf</link><description>All</description>"
        "<item rdf:about=\"1\"><title>A</title><link>http://i.example/a.jpg</link><description>first</description></item>"
        "<item rdf:about=\"2\"><title>B</title><link>http://i.example/b.jpg</link></item>"
        "</rdf:RDF>");
    TPvRSSParser parser;
    ASSERT_TRUE(parser.Parse(feed));
    EXPECT_FALSE(parser.IsRSS20());
    const TPvRSS10Parser& rdf = parser.GetRSS10();
    EXPECT_EQ(rdf.GetTitle()->GetValue(), "Outer");
    EXPECT_EQ(rdf.GetLink()->GetValue(), "http://feed.example/rdf");
    EXPECT_EQ(rdf.GetDescription()->GetValue(), "All");
    ASSERT_EQ(rdf.GetItems().size(), 2u);
    EXPECT_EQ(rdf.GetItems()[0]->GetDescription()->GetValue(), "first");
    EXPECT_EQ(rdf.GetItems()[1]->GetLink()->GetValue(), "http://i.example/b.jpg");
    EXPECT_EQ(rdf.GetItems()[1]->GetDescription()->GetValue(), QString());
    // The reader of the other format stays detached, so IsRSS20 tells a caller which of the two to
    // use.
    EXPECT_FALSE(parser.GetRSS20().Attached());
}

TEST(RssReader, FeedsWithoutChannelOrNotXmlLeaveDetachedReaders)
{
    struct Case {
        const char* what;
        const char* text;
        // True means just that the text was well-formed XML. The first two rows parse and still
        // leave both readers detached, so success of Parse does not promise a feed.
        bool parsed;
    };
    const Case cases[] = {
        {"no channel", "<rss><item><title>x</title></item></rss>", true},
        {"html page", "<html><body>Service unavailable</body></html>", true},
        {"cut", "<rss><channel><title>x</ti", false},
        {"empty", "", false},
        {"plain text", "Service unavailable", false},
    };
    // One parser serves all rows, so each Parse must drop what the row before it left behind,
    // including when the new text fails to parse.
    TPvRSSParser parser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parser.Parse(QString::fromUtf8(c.text)), c.parsed);
        EXPECT_TRUE(parser.IsRSS20());
        EXPECT_FALSE(parser.GetRSS20().Attached());
        EXPECT_TRUE(parser.GetRSS20().GetItems().empty());
        EXPECT_EQ(parser.GetRSS20().GetTitle()->GetValue(), QString());
        EXPECT_FALSE(parser.GetRSS10().Attached());
    }
    // A channel found below other elements, depth first.
    ASSERT_TRUE(parser.Parse("<feed><wrap><channel><title>deep</title><item/></channel></wrap><channel/></feed>"));
    // The document holds two channels. A search by level would meet the empty one directly under
    // the root first and give no title and no items; depth first reaches the one inside wrap.
    EXPECT_EQ(parser.GetRSS20().GetTitle()->GetValue(), "deep");
    EXPECT_EQ(parser.GetRSS20().GetItems().size(), 1u);
    parser.Clear();
    EXPECT_FALSE(parser.GetRSS20().Attached());
}

} // namespace
