// The photo albums client against a loopback data service: addresses, feeds read back, entries
// and uploads as the service reads them, and failures.
#include "common/TestSupport.h"
#include "PhotoPeerLog.h"
#include "web_service_base/PvAtomEntry.h"
#include "photo_service/clients/PvLkPicasaAlbumApi.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// A complete header line, name included, as callers pass it in AuthLine. The peer logs the value
// under the header's name, so checks compare against GoogleLogin auth=TOK alone.
const QString kAuth = QStringLiteral("Authorization: GoogleLogin auth=TOK");

// The peer lives as long as the suite, while client and log mark are renewed for each test. Tests
// run a call, check status() and the filled result, and then look in requests() for what was
// really sent.
class PicasaAlbum : public ::testing::Test {
protected:
    // PvInetService has to be loaded first: both the client under test and the log reader make
    // their HTTP calls through it.
    static void SetUpTestSuite()
    {
        pvtest::loadInetService();
        peer = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/picasa_peer.py"));
    }
    // Deletes the peer the suite owns and clears the pointer, so nothing is left pointing at it.
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    // Checks the peer before using its address. On failure GoogleTest skips the test body, so the
    // tests themselves needn't check again.
    void SetUp() override
    {
        ASSERT_TRUE(peer->started()) << peer->errorText().toStdString();
        // The service address is passed to the constructor, which is how the client is led to the
        // loopback peer.
        api = pv::makeIntf<TPvLkPicasaAlbumApi>(peer->baseUrl());
        seen = pvtest::peerLog(peer->baseUrl()).size();
    }
    // What the peer saw since the test began.
    QJsonArray requests() const
    {
        const QJsonArray all = pvtest::peerLog(peer->baseUrl());
        QJsonArray out;
        // Starts at the mark set in SetUp, or at a later one: the metadata test moves it for each
        // of its rows.
        for (qsizetype i = seen; i < all.size(); ++i)
            out.append(all[i]);
        return out;
    }
    // Looks a header up without regard to case, as HTTP header names demand. A missing header
    // gives a null string, which compares equal to an empty one.
    static QString header(const QJsonObject& req, const char* name)
    {
        const QJsonObject h = req[QStringLiteral("headers")].toObject();
        for (auto it = h.begin(); it != h.end(); ++it)
            if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                // The peer logs a list of values for each name. Joining them with a bar makes a
                // header sent twice visible: the result is then a|a, and a comparison with the
                // single value fails.
                QStringList values;
                for (const QJsonValue& v : it.value().toArray())
                    values.append(v.toString());
                return values.join(QLatin1Char('|'));
            }
        return {};
    }
    // Asks the shared client for the outcome of its latest call. Tests that create further clients
    // have to query those themselves.
    TPvLkExecutionStatusRec status()
    {
        TPvLkExecutionStatusRec s;
        api->GetExecutionStatus(s);
        return s;
    }

    static pvtest::PythonPeer* peer;
    pv::IntfPtr<TPvLkPicasaAlbumApi> api;
    qsizetype seen = 0;
};
pvtest::PythonPeer* PicasaAlbum::peer = nullptr;

} // namespace

TEST(PicasaAddress, BuilderTable)
{
    auto api = pv::makeIntf<TPvLkPicasaAlbumApi>(QStringLiteral("http://h"));
    struct Case {
        // With query set to false the filters are left out while kind and access remain. Target
        // picks the branch of the address: 0 gives feed, 1 entry and 2 media.
        bool query;
        int target;
        TPvLkPAURIInfoRec uri;
        const char* expected;
    };
    // Lets each row set just the members it is about and leaves the rest at their defaults. The
    // parameter is auto because every row passes a lambda, and each lambda has a type of its own.
    auto uri = [](auto fill) {
        TPvLkPAURIInfoRec u;
        fill(u);
        return u;
    };
    // The first row shows that a complete URL wins over all other members: kind and user are set,
    // yet nothing is added to it. In the rows after it, access 2 is written as public and 3 as
    // private, and kinds 1, 2 and 3 as album, photo and comment.
    const Case cases[] = {
        {true, 0, uri([](auto& u) { u.URL = QStringLiteral("http://x/edit/1"); u.Kind = 1; u.User = QStringLiteral("z"); }),
         "http://x/edit/1"},
        {true, 0, uri([](auto& u) { u.User = QStringLiteral("ann"); u.Kind = 1; u.Access = 2; u.Projection = 1; }),
         "http://h/data/feed/api/user/ann?kind=album&access=public"},
        {true, 0, uri([](auto& u) { u.User = QStringLiteral("ann"); u.Level = 1; u.AlbumId = QStringLiteral("7"); u.Kind = 2;
                                    // ImgMax is set here but has no place in the expected address.
                                    // The tag shows the encoding of query values: a&b c becomes
                                    // a%26b%20c, so it can't start a new parameter.
                                    u.ThumbSize = 160; u.ImgMax = 800; u.Tag = QStringLiteral("a&b c"); u.StartIndex = 3; u.MaxResults = 5; }),
         "http://h/data/feed/api/user/ann/albumid/7?kind=photo&thumbsize=160&tag=a%26b%20c&start-index=3&max-results=5"},
        {true, 0, uri([](auto& u) { u.User = QStringLiteral("ann"); u.Level = 2; u.AlbumName = QStringLiteral("Trip"); u.PhotoId = QStringLiteral("9");
                                    // Without an album id the name is used, under album instead of
                                    // albumid. The version follows the photo id as one more
                                    // segment, and for kind 3 neither the thumbnail size nor the
                                    // tag is sent.
                                    u.PhotoVersion = QStringLiteral("4"); u.Kind = 3; u.Projection = 2; u.ThumbSize = 160; u.Tag = QStringLiteral("t"); }),
         "http://h/data/feed/base/user/ann/album/Trip/photoid/9/4?kind=comment"},
        {false, 1, uri([](auto& u) { u.User = QStringLiteral("ann"); u.Level = 1; u.AlbumId = QStringLiteral("7"); u.AlbumVersion = QStringLiteral("2");
                                     // The version of the album is appended after its id, giving
                                     // albumid/7/2. Query text and result limit are dropped
                                     // because query is false.
                                     u.Kind = 2; u.ImgMax = 800; u.Query = QStringLiteral("q"); u.MaxResults = 5; }),
         "http://h/data/entry/api/user/ann/albumid/7/2?kind=photo"},
        {false, 0, uri([](auto& u) { u.User = QStringLiteral("ann"); u.Access = 3; u.Tag = QStringLiteral("t"); }),
         "http://h/data/feed/api/user/ann?access=private"},
        {false, 2, uri([](auto& u) { u.User = QStringLiteral("a/../b"); u.Level = 2; u.AlbumId = QStringLiteral("1"); u.PhotoId = QStringLiteral("2"); }),
         "http://h/data/media/api/user/a%2f..%2fb/albumid/1/photoid/2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(api->BuildURL(c.query, c.target, c.uri).toStdString(), c.expected);
}

TEST(PicasaValues, ReadersTable)
{
    // Blanks around each keyword are removed, and an empty piece between two commas is kept, so
    // positions don't shift. An empty text, however, gives no keywords at all rather than one
    // empty keyword.
    EXPECT_EQ(TPvLkPicasaAlbumApi::ReadKeywords(QStringLiteral("a, b , c")), (TPvLkStringArray{"a", "b", "c"}));
    EXPECT_EQ(TPvLkPicasaAlbumApi::ReadKeywords(QStringLiteral("a,,b")), (TPvLkStringArray{"a", "", "b"}));
    EXPECT_TRUE(TPvLkPicasaAlbumApi::ReadKeywords(QString()).isEmpty());
    EXPECT_EQ(TPvLkPicasaAlbumApi::ReadInt(QStringLiteral(" 12 ")), 12);
    // An empty text counts as 0, so a number missing from a feed does no harm. Text that isn't a
    // number throws instead of being taken as 0.
    EXPECT_EQ(TPvLkPicasaAlbumApi::ReadInt(QString()), 0);
    EXPECT_ANY_THROW(TPvLkPicasaAlbumApi::ReadInt(QStringLiteral("wide")));
    EXPECT_ANY_THROW(TPvLkPicasaAlbumApi::ReadDate(QStringLiteral("yesterday")));
    // A zone in the text is honoured; what is written is UTC and reads back the same.
    const pv::TDateTime zulu = TPvLkPicasaAlbumApi::ReadDate(QStringLiteral("2009-05-01T13:45:10.250Z"));
    // Compared in UTC down to the millisecond, so the result doesn't depend on the time zone of
    // the machine running the test.
    EXPECT_EQ(pv::toQDateTime(zulu).toUTC(), QDateTime(QDate(2009, 5, 1), QTime(13, 45, 10, 250), Qt::UTC));
    // 15:45 at two hours ahead of UTC is 13:45 UTC, the same moment as above.
    const pv::TDateTime plus2 = TPvLkPicasaAlbumApi::ReadDate(QStringLiteral("2009-05-01T15:45:10.250+02:00"));
    EXPECT_EQ(pv::toQDateTime(plus2).toUTC(), QDateTime(QDate(2009, 5, 1), QTime(13, 45, 10, 250), Qt::UTC));
    // The milliseconds are written with three digits and the zone as Z.
    EXPECT_EQ(TPvLkPicasaAlbumApi::WriteDate(zulu), QStringLiteral("2009-05-01T13:45:10.250Z"));
}

TEST(AtomViews, DocumentReadAndWrite)
{
    TPvLkPicasaXML doc;
    // The sample mixes links of the feed with links inside an entry, puts the same title once in
    // CDATA and once in plain text, and adds an empty entry and a link without attributes.
    ASSERT_TRUE(doc.LoadText(QStringLiteral(
        "<feed><link rel='a' href='1'/><entry><link href='x'/><link rel='edit' href='y'/><title><![CDATA[a &amp; b]]></title></entry>"
        "<link rel='b'/><entry><title>a &amp; b</title></entry><entry/><link/><LINK rel='c'/></feed>")));
    ASSERT_EQ(doc.GetEntries().size(), 3);
    // Only direct children count: a, b, the bare link and the one in capitals make four. The two
    // links inside the first entry belong to that entry.
    EXPECT_EQ(doc.GetLinks().size(), 4); // names match without regard to case
    EXPECT_EQ(doc.GetEntries()[0].GetLinks().size(), 2);
    EXPECT_EQ(doc.GetEntries()[0].GetLinks()[0].GetRel(), QString());
    // Inside CDATA nothing is decoded, so the entity stays as five characters. The same text
    // outside CDATA, in the next entry, becomes a plain ampersand.
    EXPECT_EQ(doc.GetEntries()[0].Value(QStringLiteral("title")), QStringLiteral("a &amp; b"));
    EXPECT_EQ(doc.GetEntries()[1].Value(QStringLiteral("title")), QStringLiteral("a & b"));
    // A missing element reads as an empty string, not as an error.
    EXPECT_EQ(doc.GetEntries()[2].Value(QStringLiteral("title")), QString());
    QString error;
    // Text that isn't well formed is reported by the return value and the error text.
    EXPECT_FALSE(doc.LoadText(QStringLiteral("<feed><entry>"), &error));
    EXPECT_FALSE(error.isEmpty());

    // The same object is used again for writing. It is cleared first, so nothing from the loaded
    // feed gets into the new document.
    doc.Clear();
    doc.NewRoot(QStringLiteral("entry"));
    doc.AddRootAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/2005/Atom"));
    doc.NewTitle(QStringLiteral("1 < 2 & \"q\""));
    // SaveRootText starts at the root element, while SaveText puts the XML declaration in front of
    // it.
    EXPECT_TRUE(doc.SaveRootText().startsWith(QLatin1String("<entry xmlns=")));
    // The comparison stops before the quotes, so it demands escapes only for the less-than sign
    // and the ampersand.
    EXPECT_TRUE(doc.SaveRootText().contains(QLatin1String("1 &lt; 2 &amp; ")));
    EXPECT_TRUE(doc.SaveText().startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
}

TEST_F(PicasaAlbum, AlbumListIsReadFromTheFeed)
{
    TPvLkPAPicasaGetAlbumListInfoRec info;
    info.URI.User = QStringLiteral("ann");
    info.URI.ThumbSize = 160;
    TPvLkPAPicasaGetAlbumListResultRec r;
    // There is no AuthLine yet, so this is the public view: the request further down names ann,
    // carries access=public and has no Authorization header.
    api->GetAlbumList(info, r);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_FALSE(r.Reply.isEmpty());
    EXPECT_EQ(r.Title, QStringLiteral("ann & co"));
    EXPECT_EQ(r.Generator, QStringLiteral("Gen"));
    EXPECT_EQ(r.GeneratorURI, QStringLiteral("http://gen.example/"));
    EXPECT_EQ(r.AuthorURI, QStringLiteral("http://u.example/ann"));
    EXPECT_EQ(r.Nickname, QStringLiteral("Ann N"));
    EXPECT_EQ(r.Link, QStringLiteral("http://web.example/ann"));
    ASSERT_EQ(r.Albums.size(), 2);
    const TPvLkPAPicasaAlbumInfoRec& a = r.Albums[0];
    EXPECT_EQ(a.Title, QStringLiteral("Trip <1>"));
    EXPECT_EQ(a.Summary, QStringLiteral("Sea <&> sun"));
    EXPECT_EQ(a.AlbumId, QStringLiteral("100"));
    // The service's words for access become the numbers the address builder uses as well: 3 for
    // private here, and 2 for public in the second album.
    EXPECT_EQ(a.Access, 3);
    EXPECT_EQ(a.NumPhotos, 3);
    EXPECT_FALSE(a.IsBlogger);
    EXPECT_EQ(a.Link, QStringLiteral("http://web.example/a1"));
    EXPECT_EQ(a.EditLink, QStringLiteral("http://h/edit/album/100/7"));
    // The tail is the edit link without scheme, host and the slash after the host. The text here
    // has 17 characters, and its last 16 are edit/album/100/7.
    EXPECT_EQ(a.EditLinkTail, QStringLiteral("/edit/album/100/7").right(16));
    EXPECT_EQ(a.Content.URL, QStringLiteral("http://img/1.jpg"));
    EXPECT_EQ(a.Content.Width, 800);
    EXPECT_EQ(pv::toQDateTime(a.Published).toUTC(), QDateTime(QDate(2009, 4, 30), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(r.Albums[1].Access, 2);
    EXPECT_TRUE(r.Albums[1].IsBlogger);
    EXPECT_EQ(r.Albums[1].NumPhotos, 0);
    // The empty keyword between x and y is kept, just as ReadKeywords does.
    EXPECT_EQ(r.Keywords, (TPvLkStringArray{"a", "b", "c", "x", "", "y"}));

    // Signed in: the feed of "default" without an access parameter, the line sent as given.
    info.AuthLine = kAuth;
    api->GetAlbumList(info, r);
    const QJsonArray seenNow = requests();
    ASSERT_EQ(seenNow.size(), 2);
    EXPECT_EQ(seenNow[0].toObject()[QStringLiteral("path")].toString(),
              QStringLiteral("/data/feed/api/user/ann?kind=album&access=public&thumbsize=160"));
    EXPECT_EQ(header(seenNow[0].toObject(), "Authorization"), QString());
    // An AuthLine changes the request in two ways: the user becomes default although the record
    // still says ann, and access=public disappears.
    EXPECT_EQ(seenNow[1].toObject()[QStringLiteral("path")].toString(),
              QStringLiteral("/data/feed/api/user/default?kind=album&thumbsize=160"));
    EXPECT_EQ(header(seenNow[1].toObject(), "Authorization"), QStringLiteral("GoogleLogin auth=TOK"));
}

TEST_F(PicasaAlbum, PhotoListAndItsFailures)
{
    TPvLkPAPicasaGetPhotoListInfoRec info;
    info.AuthLine = kAuth;
    // No user is set: with an AuthLine the album of the signed-in user is meant.
    info.URI.AlbumId = QStringLiteral("100");
    TPvLkPAPicasaGetPhotoListResultRec r;
    api->GetPhotoList(info, r);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(r.AlbumId, QStringLiteral("100"));
    EXPECT_EQ(r.Access, 1);
    ASSERT_EQ(r.Photos.size(), 2);
    const TPvLkPAPicasaPhotoInfoRec& p = r.Photos[0];
    // Both addresses are the photo's own address with an imgmax parameter. The small one has 144
    // for both photos, while the large one has 1600 for the first and 512 for the second.
    EXPECT_EQ(p.PhotoURL, QStringLiteral("http://img/p1.jpg?imgmax=1600"));
    EXPECT_EQ(p.SmallPhotoURL, QStringLiteral("http://img/p1.jpg?imgmax=144"));
    EXPECT_EQ(p.FStop, QStringLiteral("2.8"));
    EXPECT_TRUE(p.Flash);
    ASSERT_EQ(p.Thumbnails.size(), 2);
    EXPECT_EQ(p.Thumbnails[1].URL, QStringLiteral("http://img/t2.jpg"));
    EXPECT_EQ(p.Thumbnails[1].MimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(r.Photos[1].PhotoURL, QStringLiteral("http://img/p2.jpg?imgmax=512"));
    EXPECT_EQ(r.Photos[1].SmallPhotoURL, QStringLiteral("http://img/p2.jpg?imgmax=144"));

    struct Case {
        const char* album;
        const char* errorClass;
    };
    // A feed that can't be read must be reported with its own error class. For the denied album
    // only the failure itself is checked, which the null pointer stands for.
    const Case failures[] = {{"bad", "EPvFeedError"}, {"denied", nullptr}};
    for (const Case& c : failures) {
        // A client of its own for each album, so the successful call above or the previous failure
        // can't be mistaken for this result.
        auto fresh = pv::makeIntf<TPvLkPicasaAlbumApi>(peer->baseUrl());
        info.URI.AlbumId = QString::fromLatin1(c.album);
        TPvLkPAPicasaGetPhotoListResultRec bad;
        fresh->GetPhotoList(info, bad);
        TPvLkExecutionStatusRec s;
        fresh->GetExecutionStatus(s);
        EXPECT_FALSE(s.Success) << c.album;
        if (c.errorClass)
            EXPECT_EQ(s.ErrorClass, QString::fromLatin1(c.errorClass));
    }
}

TEST_F(PicasaAlbum, AlbumAndTagEntriesAsTheServiceReadsThem)
{
    TPvLkPAPicasaAddAlbumInfoRec info;
    info.AuthLine = kAuth;
    info.URI.Access = 3;
    // A tag filters a list and makes no sense when an album is created. The check of the path
    // below shows that it isn't sent, while the access setting is.
    info.URI.Tag = QStringLiteral("never");
    info.Album.Title = QStringLiteral("Caf\u00e9 & <tea>");
    info.Album.Summary = QStringLiteral("s");
    info.Album.Keywords = QStringLiteral("k1,k2");
    info.Album.Published = pv::fromQDateTime(QDateTime(QDate(2009, 5, 1), QTime(13, 45, 10, 250), Qt::UTC));
    TPvLkPAPicasaAddAlbumResultRec r;
    api->AddAlbum(info, r);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(r.Album.Title, QStringLiteral("created"));
    // The keywords come back as a list, split from the single text in the reply.
    EXPECT_EQ(r.KeywordList, (TPvLkStringArray{"k1", "k2"}));

    TPvLkPAPicasaAddPhotoTagsInfoRec tag;
    tag.AuthLine = kAuth;
    // At level 2 the address reaches down to the photo, so album id and photo id are both needed.
    tag.URI.Level = 2;
    tag.URI.AlbumId = QStringLiteral("1");
    tag.URI.PhotoId = QStringLiteral("2");
    tag.TagName = QStringLiteral("sea & sun");
    TPvLkPAPicasaAddPhotoTagsResultRec tr;
    api->AddPhotoTags(tag, tr);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();

    const QJsonArray seenNow = requests();
    ASSERT_EQ(seenNow.size(), 2);
    const QJsonObject album = seenNow[0].toObject();
    EXPECT_EQ(album[QStringLiteral("path")].toString(), QStringLiteral("/data/feed/api/user/default?access=private"));
    // The album entry is sent with an XML declaration, the tag entry below without one.
    EXPECT_TRUE(album[QStringLiteral("xmldecl")].toBool());
    const QJsonObject e = album[QStringLiteral("entry")].toObject();
    // The peer writes names with their namespace in braces, so this also proves that the entry is
    // in the Atom namespace and not merely called entry.
    EXPECT_EQ(e[QStringLiteral("root")].toString(), QStringLiteral("{http://www.w3.org/2005/Atom}entry"));
    EXPECT_EQ(e[QStringLiteral("title")].toString(), QStringLiteral("Caf\u00e9 & <tea>"));
    EXPECT_EQ(e[QStringLiteral("title@type")].toString(), QStringLiteral("text"));
    EXPECT_EQ(e[QStringLiteral("summary@type")].toString(), QStringLiteral("html"));
    EXPECT_EQ(e[QStringLiteral("gphoto:access")].toString(), QStringLiteral("private"));
    // The switch was never set on the album, and it is sent as false rather than left out.
    EXPECT_EQ(e[QStringLiteral("gphoto:commentingEnabled")].toString(), QStringLiteral("false"));
    EXPECT_EQ(e[QStringLiteral("keywords")].toString(), QStringLiteral("k1,k2"));
    EXPECT_EQ(e[QStringLiteral("published")].toString(), QStringLiteral("2009-05-01T13:45:10.250Z"));
    // Only the end is compared, and whatever stands in front of the first bar is left open.
    EXPECT_TRUE(e[QStringLiteral("generator")].toString().endsWith(QLatin1String("|3.0|Parvane Larkspan")));
    EXPECT_EQ(e[QStringLiteral("category")].toString(),
              QStringLiteral("http://schemas.google.com/photos/2007#album http://schemas.google.com/g/2005#kind"));

    const QJsonObject t = seenNow[1].toObject();
    EXPECT_EQ(t[QStringLiteral("path")].toString(), QStringLiteral("/data/feed/api/user/default/albumid/1/photoid/2"));
    EXPECT_FALSE(t[QStringLiteral("xmldecl")].toBool());
    EXPECT_EQ(t[QStringLiteral("entry")].toObject()[QStringLiteral("title")].toString(), QStringLiteral("sea & sun"));
    // The blank after the word matters: the peer logs the category's term and scheme with a blank
    // between them, so this matches a term that ends in tag.
    EXPECT_TRUE(t[QStringLiteral("entry")].toObject()[QStringLiteral("category")].toString().contains(QLatin1String("#tag ")));
}

TEST_F(PicasaAlbum, UploadsAndDeletes)
{
    // The sample contains a zero byte, hence the explicit length, and also the delimiter of the
    // multipart body, preceded by a line break. It still has to arrive unchanged, which the
    // comparison with photo.toHex() below checks.
    QByteArray photo("\xff\xd8\x00\r\n--END_OF_PART\x01jpeg", 22);
    QBuffer source(&photo);
    source.open(QIODevice::ReadOnly);
    source.seek(5); // read from the start whatever the caller left

    TPvLkPAPicasaUploadPhotoWithMetaInfoRec meta;
    meta.AuthLine = kAuth;
    meta.URI.User = QStringLiteral("ann");
    meta.URI.Level = 1;
    meta.URI.AlbumId = QStringLiteral("100");
    meta.MimeType = QStringLiteral("image/jpeg");
    meta.Stream = &source;
    meta.Title = QStringLiteral("p.jpg");
    meta.Summary = QStringLiteral("at <sea>");
    TPvLkPAPicasaUploadPhotoWithMetaResultRec r;
    api->UploadPhotoWithMeta(meta, r);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(r.Photo.PhotoId, QStringLiteral("777"));
    EXPECT_EQ(r.Photo.EditLink, QStringLiteral("http://h/edit/777/4"));
    EXPECT_EQ(r.Photo.MediaEditLink, QStringLiteral("http://h/media/777/4"));
    EXPECT_EQ(r.Photo.PhotoURL, QStringLiteral("http://img/777.jpg?imgmax=640"));
    EXPECT_EQ(r.Photo.KeywordList, (TPvLkStringArray{"k1", "k2"}));

    TPvLkPAPicasaUploadPhotoInfoRec raw;
    raw.AuthLine = kAuth;
    // The same target as before: user ann, level 1 and album 100. As the call is signed in, ann is
    // again replaced by default in the address.
    raw.URI = meta.URI;
    raw.MimeType = QStringLiteral("image/png");
    raw.Slug = QStringLiteral("raw.png");
    // The stream has already been read by the first upload and isn't rewound here. The second
    // upload has to go back to the start itself, or its body would lack bytes.
    raw.Stream = &source;
    TPvLkPAPicasaGetPhotoResultRec rr;
    api->UploadPhoto(raw, rr);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();

    TPvLkPAPicasaDeletePhotoInfoRec del;
    del.AuthLine = kAuth;
    // Deleting takes the complete address, including the version 4 at its end, and it is used as
    // it stands.
    del.URI.URL = peer->baseUrl() + QStringLiteral("/data/entry/api/user/default/albumid/100/photoid/777/4");
    // This call reports its outcome as a return value, so status() isn't needed.
    EXPECT_TRUE(api->DeletePhoto(del));

    const QJsonArray seenNow = requests();
    ASSERT_EQ(seenNow.size(), 3);
    const QJsonObject m = seenNow[0].toObject();
    EXPECT_EQ(m[QStringLiteral("path")].toString(), QStringLiteral("/data/feed/api/user/default/albumid/100"));
    // The boundary is the text that also occurs in the photo, which makes the sample above a real
    // trial.
    EXPECT_EQ(header(m, "Content-Type"), QStringLiteral("multipart/related; boundary=\"END_OF_PART\""));
    EXPECT_EQ(header(m, "MIME-Version"), QStringLiteral("1.0"));
    // With metadata there is no separate slug, and the title is sent in its place.
    EXPECT_EQ(header(m, "Slug"), QStringLiteral("p.jpg"));
    EXPECT_EQ(header(m, "Authorization"), QStringLiteral("GoogleLogin auth=TOK"));
    // The order is fixed: the entry comes first, then the photo.
    EXPECT_EQ(m[QStringLiteral("parts")].toArray(), (QJsonArray{QStringLiteral("application/atom+xml"), QStringLiteral("image/jpeg")}));
    EXPECT_EQ(m[QStringLiteral("photo")].toString(), QString::fromLatin1(photo.toHex()));
    const QJsonObject me = m[QStringLiteral("entry")].toObject();
    EXPECT_EQ(me[QStringLiteral("summary")].toString(), QStringLiteral("at <sea>"));
    EXPECT_TRUE(me[QStringLiteral("category")].toString().contains(QLatin1String("#photo ")));

    const QJsonObject u = seenNow[1].toObject();
    // A plain upload has no multipart wrapper. The body is the photo alone, so the content type is
    // that of the photo, and the name can only travel in the Slug header.
    EXPECT_EQ(header(u, "Content-Type"), QStringLiteral("image/png"));
    EXPECT_EQ(header(u, "Slug"), QStringLiteral("raw.png"));
    EXPECT_EQ(u[QStringLiteral("bodyhex")].toString(), QString::fromLatin1(photo.toHex()));

    const QJsonObject d = seenNow[2].toObject();
    // The deletion is sent as a POST whose override header names the real method.
    EXPECT_EQ(d[QStringLiteral("method")].toString(), QStringLiteral("POST"));
    EXPECT_EQ(d[QStringLiteral("path")].toString(), QStringLiteral("/data/entry/api/user/default/albumid/100/photoid/777/4"));
    EXPECT_EQ(header(d, "X-HTTP-Method-Override"), QStringLiteral("DELETE"));
}

// The photo metadata entry as the service reads it: optional members only when given, the switch always.
TEST_F(PicasaAlbum, PhotoMetaDataIsPutAsAnEntry)
{
    // Listing absent members separately is necessary: reading a missing member from the JSON gives
    // an empty string, which would look like a member sent empty.
    struct Case {
        const char* what;
        TPvLkPAPicasaUpdatePhotoMetaDataInfoRec info;
        QJsonObject expected; // members the entry must hold
        QStringList absent;   // members it must not hold
    };
    TPvLkPAPicasaUpdatePhotoMetaDataInfoRec full;
    full.Title = QStringLiteral("Caf\u00e9 & <sea>");
    full.Summary = QStringLiteral("a <b>day</b>");
    full.Client = QStringLiteral("Jotara");
    full.Checksum = QStringLiteral("abc");
    full.Rotation = QStringLiteral("90");
    full.Timestamp = QStringLiteral("1241179200000");
    full.CommentingEnabled = true;
    full.Published = pv::fromQDateTime(QDateTime(QDate(2009, 5, 1), QTime(12, 0), Qt::UTC));
    // Left entirely at its defaults, to show which members are sent without being asked for.
    TPvLkPAPicasaUpdatePhotoMetaDataInfoRec bare;
    const Case cases[] = {
        {"full", full,
         QJsonObject{{"title", "Caf\u00e9 & <sea>"}, {"title@type", "text"}, {"gphoto:name", "Caf\u00e9 & <sea>"},
                     {"summary", "a <b>day</b>"}, {"summary@type", "html"}, {"gphoto:client", "Jotara"},
                     {"gphoto:checksum", "abc"}, {"gphoto:rotation", "90"}, {"gphoto:timestamp", "1241179200000"},
                     {"gphoto:commentingEnabled", "true"}, {"published", "2009-05-01T12:00:00.000Z"}},
         {}},
        {"bare", bare, QJsonObject{{"gphoto:commentingEnabled", "false"}},
         {"title", "gphoto:name", "summary", "gphoto:client", "gphoto:checksum", "gphoto:rotation", "gphoto:timestamp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mark moves up for each row, so requests() holds just the one request of this row and
        // the size check below can demand exactly 1.
        seen = pvtest::peerLog(peer->baseUrl()).size();
        // The table is constant, so the row's record is copied before the target and the
        // authorization are added. Both rows share these.
        TPvLkPAPicasaUpdatePhotoMetaDataInfoRec info = c.info;
        info.AuthLine = kAuth;
        info.URI.User = QStringLiteral("ann");
        info.URI.Level = 2;
        info.URI.AlbumId = QStringLiteral("100");
        info.URI.PhotoId = QStringLiteral("777");
        TPvLkPAPicasaGetPhotoResultRec r;
        api->UpdatePhotoMetaData(info, r);
        ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
        EXPECT_EQ(r.Photo.PhotoId, QStringLiteral("777"));
        EXPECT_EQ(r.Photo.Title, QStringLiteral("updated"));
        const QJsonArray sent = requests();
        ASSERT_EQ(sent.size(), 1);
        const QJsonObject put = sent[0].toObject();
        EXPECT_EQ(put[QStringLiteral("method")].toString(), QStringLiteral("PUT"));
        EXPECT_EQ(put[QStringLiteral("path")].toString(), QStringLiteral("/data/entry/api/user/default/albumid/100/photoid/777"));
        EXPECT_EQ(header(put, "Authorization"), QStringLiteral("GoogleLogin auth=TOK"));
        EXPECT_FALSE(put[QStringLiteral("xmldecl")].toBool());
        const QJsonObject e = put[QStringLiteral("entry")].toObject();
        EXPECT_EQ(e[QStringLiteral("root")].toString(), QStringLiteral("{http://www.w3.org/2005/Atom}entry"));
        EXPECT_TRUE(e[QStringLiteral("generator")].toString().endsWith(QLatin1String("|3.0|Parvane Larkspan")));
        EXPECT_TRUE(e[QStringLiteral("category")].toString().contains(QLatin1String("#photo ")));
        // A member missing from the entry reads as an empty string. Since no expected value is
        // empty, it fails here, and the key is printed with the failure.
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(e[it.key()].toString(), it.value().toString()) << it.key().toStdString();
        for (const QString& name : c.absent)
            EXPECT_FALSE(e.contains(name)) << name.toStdString();
    }
}

TEST_F(PicasaAlbum, HeaderValuesWithLineBreaksAreNeverSent)
{
    QByteArray photo("jpeg");
    QBuffer source(&photo);
    source.open(QIODevice::ReadOnly);
    struct Case {
        const char* slug;
        const char* mime;
        const char* auth;
    };
    // The rows cover both characters together, a line feed alone and a carriage return alone, and
    // place them in turn in the slug, the content type and the authorization line. Any of them
    // could end the header early and start another one.
    const Case cases[] = {
        {"a\r\nX-Evil: 1", "image/jpeg", "Authorization: GoogleLogin auth=TOK"},
        {"a\nb", "image/jpeg", "Authorization: GoogleLogin auth=TOK"},
        {"ok.jpg", "image/jpeg\rX: y", "Authorization: GoogleLogin auth=TOK"},
        {"ok.jpg", "image/jpeg", "Authorization: GoogleLogin auth=TOK\r\nX: y"},
    };
    for (const Case& c : cases) {
        auto fresh = pv::makeIntf<TPvLkPicasaAlbumApi>(peer->baseUrl());
        TPvLkPAPicasaUploadPhotoInfoRec raw;
        raw.AuthLine = QString::fromLatin1(c.auth);
        raw.MimeType = QString::fromLatin1(c.mime);
        raw.Slug = QString::fromLatin1(c.slug);
        raw.Stream = &source;
        TPvLkPAPicasaGetPhotoResultRec rr;
        fresh->UploadPhoto(raw, rr);
        TPvLkExecutionStatusRec s;
        fresh->GetExecutionStatus(s);
        EXPECT_FALSE(s.Success) << c.slug;

        TPvLkPAPicasaUploadPhotoWithMetaInfoRec meta;
        meta.AuthLine = raw.AuthLine;
        meta.MimeType = raw.MimeType;
        // The title is tested as well because it becomes the Slug header of this kind of upload.
        meta.Title = raw.Slug;
        meta.Stream = &source;
        // The client is replaced, because the failure that UploadPhoto just left behind would
        // otherwise satisfy the check below.
        fresh = pv::makeIntf<TPvLkPicasaAlbumApi>(peer->baseUrl());
        fresh->UploadPhotoWithMeta(meta, rr);
        fresh->GetExecutionStatus(s);
        EXPECT_FALSE(s.Success) << c.slug;
    }
    // Checked once after the loop: four rows with two uploads each, and none of the eight calls
    // may have reached the peer.
    EXPECT_EQ(requests().size(), 0);
}

TEST_F(PicasaAlbum, CancelledClientSendsNothingAndKeepsTheAbort)
{
    // The cancellation comes before the call, not during it. It has to stay in force for calls
    // made afterwards.
    api->Cancel();
    TPvLkPAPicasaGetAlbumListInfoRec info;
    info.URI.User = QStringLiteral("ann");
    TPvLkPAPicasaGetAlbumListResultRec r;
    api->GetAlbumList(info, r);
    EXPECT_FALSE(status().Success);
    // The code must remain that of the abort, so a caller can tell a cancelled call from one that
    // failed for another reason.
    EXPECT_EQ(status().ErrorCode, 4);
    EXPECT_EQ(requests().size(), 0);
}
