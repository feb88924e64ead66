// The photo bucket client against a loopback service that verifies every OAuth signature over the
// API host address, on the API host and on a user's API host (a second loopback address).
#include "common/TestSupport.h"
#include "PhotoPeerLog.h"
#include "photo_service/clients/PvLkPhotoBucketApi.h"
#include "platform/DateTime.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// Fixture with one peer process for the whole suite, but a fresh client and a fresh log mark for
// each test. Tests therefore count only their own requests, and the client's status and clock
// offset start anew each time.
class PhotoBucket : public ::testing::Test {
protected:
    // The library is loaded before anything else because peerLog binds its HTTP caller from
    // PvInetService, and SetUp already reads the log. A peer that fails to start isn't noticed
    // here but by the assertion in SetUp.
    static void SetUpTestSuite()
    {
        pvtest::loadInetService();
        peer = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/photobucket_peer.py"));
    }
    // The suite owns the peer. Setting the pointer back to null keeps it from dangling should the
    // suite be set up again in the same process.
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    // The assertion comes first because the later steps need a running peer. A fatal failure in
    // SetUp also makes GoogleTest skip the test body, so no test runs against a dead service.
    void SetUp() override
    {
        ASSERT_TRUE(peer->started()) << peer->errorText().toStdString();
        // Direct logins are cached across client objects, not per client. Without this call, a
        // login from an earlier test would be answered from the cache, no login request would be
        // logged, and every test that expects the login as entry 0 would be off by one.
        TPvLkPhotoBucketApi::ClearLoginCache();
        api = pv::makeIntf<TPvLkPhotoBucketApi>(settings());
        // The peer's log grows over the whole suite, so the length at the start marks where this
        // test's entries begin. It is taken last in SetUp.
        seen = pvtest::peerLog(peer->baseUrl()).size();
    }
    static TPvLkPBSettingsRec settings()
    {
        TPvLkPBSettingsRec s;
        s.APIHost = peer->baseUrl();
        s.DomainSuffix = QStringLiteral(".pb.example");
        s.ConsumerKey = QStringLiteral("peer-key");
        s.ConsumerSecret = QStringLiteral("peer-consumer-secret");
        s.SiloHost = QStringLiteral("127.0.0.%1:") + QString::number(peer->port());
        return s;
    }
    // Copies the log entries from the mark onward, so index 0 is the first request of the test.
    // Reading the log adds no entry to it, so a test may call this as often as it likes. A log
    // that can't be parsed reads as an empty array, and the size checks then fail.
    QJsonArray requests() const
    {
        const QJsonArray all = pvtest::peerLog(peer->baseUrl());
        QJsonArray out;
        for (qsizetype i = seen; i < all.size(); ++i)
            out.append(all[i]);
        return out;
    }
    // Returns the outcome of the latest call on api, so it has to be read before the next call
    // replaces it. Reading doesn't clear it: the three-legged test reads it twice in a row after
    // one failure.
    TPvLkExecutionStatusRec status()
    {
        TPvLkExecutionStatusRec s;
        api->GetExecutionStatus(s);
        return s;
    }
    // Signs in and repacks the result as the user record that user calls take. It checks nothing
    // itself: after a failed login the later calls fail instead. Since SetUp emptied the cache,
    // the first login of a test costs one request, which the expected counts below include.
    TPvLkPBApiUserRec login()
    {
        TPvLkPBApiDirectLoginResultRec r;
        api->DirectLogin({QStringLiteral("ann b"), QStringLiteral("p&w ü=1")}, r);
        return {r.Token, r.TokenSecret, r.Subdomain};
    }

    static pvtest::PythonPeer* peer;
    pv::IntfPtr<TPvLkPhotoBucketApi> api;
    // Index into the peer's log, not a count of this test's requests.
    qsizetype seen = 0;
};
// A static data member that isn't inline needs one definition outside the class. It starts as null
// and is filled by SetUpTestSuite.
pvtest::PythonPeer* PhotoBucket::peer = nullptr;

} // namespace

// AlbumPath is a static function, so this test needs neither the fixture nor the peer.
TEST(PhotoBucketAlbumPath, NamesAndParts)
{
    // A name that is given wins and the parts are ignored. Otherwise the parts are joined with
    // slashes, and the joined path is encoded as a whole, so me/trips becomes me%2Ftrips, a single
    // URL segment. The edge cases are a blank part between two names, which leaves no second
    // separator, and an empty first part, which does leave a leading slash.
    struct Case {
        QString name;
        TPvLkStringArray parts;
        const char* expected;
    } cases[] = {
        {QStringLiteral("me/trips/2009"), {}, "me%2Ftrips%2F2009"},
        {{}, {QStringLiteral("me"), QStringLiteral(" "), QStringLiteral("trips")}, "me%2Ftrips"},
        {{}, {QString(), QStringLiteral("x y")}, "%2Fx%20y"},
        {QStringLiteral("a&b?c"), {QStringLiteral("ignored")}, "a%26b%3Fc"},
        {{}, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TPvLkPhotoBucketApi::AlbumPath(c.name, c.parts).toStdString(), c.expected) << c.name.toStdString();
}

TEST_F(PhotoBucket, DirectLoginSignsOnServiceClockKeepsPasswordOutOfAddressAndCaches)
{
    TPvLkPBApiDirectLoginResultRec r;
    api->DirectLogin({QStringLiteral("ann b"), QStringLiteral("p&w ü=1")}, r);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(r.Token, QStringLiteral("tok-ann"));
    EXPECT_EQ(r.TokenSecret, QStringLiteral("sec-ann"));
    // The user's host comes back with its port, so it can be used as it stands for the later user
    // calls.
    EXPECT_EQ(r.Subdomain, QStringLiteral("127.0.0.2:%1").arg(peer->port()));
    EXPECT_EQ(r.HomeURL, QStringLiteral("http://h/ann"));
    // The client must have taken over the clock difference the peer reports. Results from 98 to
    // 102 pass, which leaves room for the time that elapses while the call runs.
    EXPECT_NEAR(api->TimeOffset(), 100, 2);
    QJsonArray seenNow = requests();
    ASSERT_EQ(seenNow.size(), 1);
    const QJsonObject req = seenNow[0].toObject();
    EXPECT_TRUE(req[QStringLiteral("verified")].toBool());
    // The raw address is compared as a whole, not by its beginning. That is what proves the
    // password is absent: there is no query string after the encoded user name at all.
    EXPECT_EQ(req[QStringLiteral("raw")].toString(), QStringLiteral("/login/direct/ann%20b"));

    // A second client within five minutes sends nothing.
    auto other = pv::makeIntf<TPvLkPhotoBucketApi>(settings());
    TPvLkPBApiDirectLoginResultRec again;
    // Same credentials on a different object: the result has to be filled from the shared cache,
    // so the token must be there although the log still holds one request.
    other->DirectLogin({QStringLiteral("ann b"), QStringLiteral("p&w ü=1")}, again);
    TPvLkExecutionStatusRec s;
    other->GetExecutionStatus(s);
    EXPECT_TRUE(s.Success);
    EXPECT_EQ(again.Token, QStringLiteral("tok-ann"));
    EXPECT_EQ(requests().size(), 1);

    // Another password is another entry: the service refuses it.
    TPvLkPBApiDirectLoginResultRec wrong;
    // The password is part of the cache key. If only the user name were, this call would succeed
    // with ann's cached token.
    other->DirectLogin({QStringLiteral("ann b"), QStringLiteral("other")}, wrong);
    other->GetExecutionStatus(s);
    EXPECT_FALSE(s.Success);
    EXPECT_EQ(s.ErrorMessage, QStringLiteral("401: Invalid login"));
    // A refused login must leave the token empty, so a caller that overlooks the status can't go
    // on with the token of the earlier login.
    EXPECT_TRUE(wrong.Token.isEmpty());
}

TEST_F(PhotoBucket, UserCallsGoToUserHostSignedForApiHost)
{
    const TPvLkPBApiUserRec user = login();
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();

    TPvLkPBApiGetPhotoDetailResultRec detail;
    // The media id is a whole address with a space in it, which makes it the hard case for path
    // encoding. The raw form is checked further down.
    api->GetPhotoDetail({user, QStringLiteral("http://i42.pb.example/a b.jpg")}, detail);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(detail.Photo.Title, QStringLiteral("Sea"));
    EXPECT_EQ(detail.Photo.Description, QStringLiteral("Café <1>"));
    // The address is the one from the reply, a.jpg, and not the a b.jpg that was asked for.
    EXPECT_EQ(detail.Photo.URL, QStringLiteral("http://i42.pb.example/a.jpg"));
    EXPECT_EQ(detail.Photo.ThumbURL, QStringLiteral("http://t/a.jpg"));
    EXPECT_EQ(detail.Photo.Public, 1); // "x" is no number
    EXPECT_TRUE(detail.Photo.IsSponsored);

    TPvLkPBApiAddPhotoTagResultRec added;
    // The tag contains characters that are special in both URLs and XML. It is checked twice: here
    // as read back from the reply, and below as the parameter the service received.
    api->AddPhotoTag({user, QStringLiteral("m1"), QStringLiteral("sea & <sun>")}, added);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(added.Tag.TagId, QStringLiteral("7"));
    EXPECT_EQ(added.Tag.Tag, QStringLiteral("sea & <sun>"));

    TPvLkPBApiDeletePhotoResultRec deleted;
    api->DeletePhoto({user, QStringLiteral("m1")}, deleted);
    EXPECT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    // The result has its own success flag besides the call's status, and both must be set.
    EXPECT_TRUE(deleted.Success);

    const QJsonArray seenNow = requests();
    // One login plus three calls. The check is fatal because the loop indexes four entries.
    ASSERT_EQ(seenNow.size(), 4);
    const char* paths[] = {"/login/direct/ann b", "/media/http://i42.pb.example/a b.jpg", "/media/m1/tag", "/media/m1"};
    const char* hosts[] = {"127.0.0.1", "127.0.0.2", "127.0.0.2", "127.0.0.2"};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject req = seenNow[i].toObject();
        EXPECT_TRUE(req[QStringLiteral("verified")].toBool()) << i;
        EXPECT_EQ(req[QStringLiteral("host")].toString().toStdString(), hosts[i]) << i;
        // The logged path is still percent-encoded and has no query, so it is decoded to compare
        // it with the readable table above.
        EXPECT_EQ(QUrl::fromPercentEncoding(req[QStringLiteral("path")].toString().toUtf8()).toStdString(), paths[i]);
    }
    // Decoding hides whether the slashes were encoded, so the raw form is checked as well. With
    // the colon and slashes sent as %3A and %2F, the media address stays one path segment, and the
    // question mark shows where the query begins.
    EXPECT_TRUE(seenNow[1].toObject()[QStringLiteral("raw")].toString().startsWith(
        QStringLiteral("/media/http%3A%2F%2Fi42.pb.example%2Fa%20b.jpg?")));
    EXPECT_EQ(seenNow[2].toObject()[QStringLiteral("params")].toObject()[QStringLiteral("tag")].toString(),
              QStringLiteral("sea & <sun>"));
    EXPECT_EQ(seenNow[3].toObject()[QStringLiteral("method")].toString(), QStringLiteral("DELETE"));
}

// None of these calls gets a user record and there is no login, so entry 0 of the log is already
// the album address request.
TEST_F(PhotoBucket, ConsumerCallsReadAlbumAddressAndTags)
{
    TPvLkPBApiGetAlbumURLResultRec url;
    api->GetAlbumURL({{}, {QStringLiteral("ann"), QStringLiteral("trips")}}, url);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(url.Path, QStringLiteral("albums/ann/ann%2Ftrips"));
    EXPECT_EQ(url.AlbumHost, QStringLiteral("s1.pb.example"));
    EXPECT_EQ(url.FeedHost, QStringLiteral("feed1.pb.example"));

    // An empty tag id asks for all tags of the photo and 2 for a single one. The peer answers both
    // with the same two tags, so only the path in the log tells the calls apart: the second one
    // ends in /tag/2.
    for (const QString& tagId : {QString(), QStringLiteral("2")}) {
        TPvLkPBApiGetPhotoTagResultRec tags;
        api->GetPhotoTag({QStringLiteral("m1"), tagId}, tags);
        ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
        ASSERT_EQ(tags.Tags.size(), 2);
        EXPECT_EQ(tags.Tags[0].Tag, QStringLiteral("sea & sun"));
        EXPECT_EQ(tags.Tags[0].TopLeftX, 0.25);
        EXPECT_EQ(tags.Tags[0].TopLeftY, 0.0);
        EXPECT_EQ(tags.Tags[1].Tag, QStringLiteral("<b>"));
    }
    const QJsonArray seenNow = requests();
    ASSERT_EQ(seenNow.size(), 3);
    // Everything from the question mark on is cut off, because the signed query changes with each
    // request and can't be compared with fixed text.
    EXPECT_EQ(seenNow[0].toObject()[QStringLiteral("raw")].toString().section(QLatin1Char('?'), 0, 0),
              QStringLiteral("/album/ann%2Ftrips/url"));
    EXPECT_EQ(seenNow[2].toObject()[QStringLiteral("path")].toString(), QStringLiteral("/media/m1/tag/2"));
    for (const QJsonValue& v : seenNow)
        EXPECT_TRUE(v.toObject()[QStringLiteral("verified")].toBool());
}

TEST_F(PhotoBucket, FailuresAreReportedNotRead)
{
    // Each row is a label for failure output, a call to run on a client, and a piece of text the
    // status message must contain.
    struct Case {
        const char* what;
        std::function<void(TPvLkPhotoBucketApi&)> run;
        const char* message; // contained in the status message
    } cases[] = {
        {"wrong secret signs badly",
         [](TPvLkPhotoBucketApi& a) {
             TPvLkPBApiGetPhotoDetailResultRec r;
             // The user host is left empty in this row and the next, so it is the token or its
             // secret that makes them fail.
             a.GetPhotoDetail({{QStringLiteral("tok-ann"), QStringLiteral("wrong"), {}}, QStringLiteral("m")}, r);
         },
         "401: Invalid signature"},
        {"unknown token",
         [](TPvLkPhotoBucketApi& a) {
             TPvLkPBApiAddPhotoTagResultRec r;
             a.AddPhotoTag({{QStringLiteral("nope"), QStringLiteral("x"), {}}, QStringLiteral("m"), QStringLiteral("t")}, r);
         },
         "401: Invalid token"},
        {"user host that is no host",
         [](TPvLkPhotoBucketApi& a) {
             TPvLkPBApiGetPhotoDetailResultRec r;
             // The host comes from the user record, so it must be checked before an address is
             // built from it. Put in front of a path, this text would turn the rest of the address
             // into a query string.
             a.GetPhotoDetail({{QStringLiteral("tok-ann"), QStringLiteral("sec-ann"), QStringLiteral("evil.example/x?")},
                               QStringLiteral("m")}, r);
         },
         "is not a host name"},
    };
    for (const Case& c : cases) {
        // A new client for each row, so a status left by one row can't pass for the result of the
        // next.
        auto a = pv::makeIntf<TPvLkPhotoBucketApi>(settings());
        c.run(*a);
        TPvLkExecutionStatusRec s;
        a->GetExecutionStatus(s);
        EXPECT_FALSE(s.Success) << c.what;
        EXPECT_TRUE(s.ErrorMessage.contains(QLatin1String(c.message))) << c.what << ": " << s.ErrorMessage.toStdString();
    }

    // An HTML error page is no reply: its text is the message.
    TPvLkPBSettingsRec broken = settings();
    // With /html appended to the API host, the request reaches a part of the peer that answers
    // with a web page. The call must fail and leave the result's path empty.
    broken.APIHost = peer->baseUrl() + QStringLiteral("/html");
    auto a = pv::makeIntf<TPvLkPhotoBucketApi>(broken);
    TPvLkPBApiGetAlbumURLResultRec r;
    a->GetAlbumURL({QStringLiteral("x"), {}}, r);
    TPvLkExecutionStatusRec s;
    a->GetExecutionStatus(s);
    EXPECT_FALSE(s.Success);
    EXPECT_TRUE(r.Path.isEmpty());
}

// The three-legged login: a request token and the address where the user allows it, then the access
// token; a request token the service does not know gives no token (code 107).
TEST_F(PhotoBucket, ThreeLeggedLoginGivesTheAccessToken)
{
    TPvLkPBApiPrepareLoginResultRec prepared;
    api->PrepareLogin(prepared);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(prepared.RequestToken, QStringLiteral("req-ann"));
    EXPECT_EQ(prepared.RequestTokenSecret, QStringLiteral("req-sec"));
    EXPECT_EQ(prepared.NextStep, QStringLiteral("http://pb.example/auth?a=1&b=2"));
    EXPECT_EQ(prepared.LoginURL, QStringLiteral("http://pb.example/auth?a=1&b=2?oauth_token=req-ann"));

    TPvLkPBApiLoginResultRec login;
    // The second leg is signed with the request token and its secret from the first, so
    // PrepareLogin has to succeed before this call means anything. That is why its status check is
    // fatal.
    api->Login({prepared.RequestToken, prepared.RequestTokenSecret}, login);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(login.Token, QStringLiteral("tok-ann"));
    EXPECT_EQ(login.TokenSecret, QStringLiteral("sec-ann"));
    EXPECT_EQ(login.Subdomain, QStringLiteral("127.0.0.2:%1").arg(peer->port()));
    // The home address contains an equals sign and an ampersand of its own and must come back
    // whole.
    EXPECT_EQ(login.HomeURL, QStringLiteral("http://h/ann?x=1&y"));

    TPvLkPBApiLoginResultRec refused;
    // The token is known but the secret is wrong, so the signature doesn't match. The service
    // answers with code 107, and no access token may be filled in.
    api->Login({QStringLiteral("req-ann"), QStringLiteral("wrong secret")}, refused);
    EXPECT_FALSE(status().Success);
    EXPECT_EQ(status().ErrorCode, 107);
    EXPECT_TRUE(refused.Token.isEmpty());

    const QJsonArray seenNow = requests();
    ASSERT_EQ(seenNow.size(), 3);
    EXPECT_TRUE(seenNow[0].toObject()[QStringLiteral("verified")].toBool());
    EXPECT_TRUE(seenNow[1].toObject()[QStringLiteral("verified")].toBool());
    EXPECT_EQ(seenNow[1].toObject()[QStringLiteral("params")].toObject()[QStringLiteral("oauth_token")].toString(),
              QStringLiteral("req-ann"));
    // The refused login did reach the service. It is logged like the others, but marked as not
    // verified.
    EXPECT_FALSE(seenNow[2].toObject()[QStringLiteral("verified")].toBool());
}

// The album tree: the album's address first, then the nested list read depth first with counts.
TEST_F(PhotoBucket, AlbumListIsReadDepthFirstWithItsMedia)
{
    const TPvLkPBApiUserRec user = login();
    TPvLkPBApiGetAlbumListResultRec list;
    api->GetAlbumList({user, QStringLiteral("me"), {}}, list);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    ASSERT_EQ(list.Albums.size(), 4);
    // Depth first means that me/trips is followed by its own child 2009 before its sibling
    // me/misc.
    const char* names[] = {"me", "me/trips", "me/trips/2009", "me/misc"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.Albums[i].FullName.toStdString(), names[i]);
    const TPvLkPBApiAlbumInfoRec& top = list.Albums[0];
    EXPECT_EQ(top.AlbumURL, QStringLiteral("http://s1.pb.example/albums/ann/me"));
    // The photo list is as long as the count the service states, not as the number of photos it
    // sent. The count is 3 and two photos arrive, so index 2 exists but is empty.
    EXPECT_EQ(top.PhotoCount, 3);
    ASSERT_EQ(top.Photos.size(), 3);
    EXPECT_EQ(top.Photos[0].Title, QStringLiteral("Sea"));
    EXPECT_EQ(top.Photos[1].Title, QStringLiteral("Sun"));
    EXPECT_TRUE(top.Photos[2].URL.isEmpty()) << "counted but not sent: an empty entry";
    ASSERT_EQ(top.Videos.size(), 1);
    EXPECT_EQ(top.Videos[0].Title, QStringLiteral("Sea"));
    EXPECT_EQ(list.Albums[1].PhotoCount, 0) << "a count that is no number";
    EXPECT_EQ(list.Albums[2].Name, QStringLiteral("2009"));
    // Name, parent path and address of a nested album all fit its full name: me/trips/2009 splits
    // into me/trips and 2009.
    EXPECT_EQ(list.Albums[2].ParentPath, QStringLiteral("me/trips"));
    EXPECT_EQ(list.Albums[2].AlbumURL, QStringLiteral("http://s1.pb.example/albums/ann/me/trips/2009"));

    const QJsonArray seenNow = requests();
    // The login, the request for the album's address, and the list itself. The list is therefore
    // entry 2.
    ASSERT_EQ(seenNow.size(), 3);
    const QJsonObject albums = seenNow[2].toObject();
    EXPECT_TRUE(albums[QStringLiteral("verified")].toBool());
    EXPECT_EQ(albums[QStringLiteral("params")].toObject()[QStringLiteral("recurse")].toString(), QStringLiteral("true"));
    EXPECT_EQ(albums[QStringLiteral("params")].toObject()[QStringLiteral("oauth_token")].toString(), QStringLiteral("tok-ann"));

    TPvLkPBApiAddAlbumResultRec added;
    // The new album's path is the parent's name, a slash and the new name. The address carries the
    // same path encoded as one segment, me%2Fnew%20one.
    api->AddAlbum({user, QStringLiteral("me"), {}, QStringLiteral("new one")}, added);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_TRUE(added.Success);
    EXPECT_EQ(added.AlbumPath, QStringLiteral("me/new one"));
    EXPECT_EQ(added.AlbumURL, QStringLiteral("http://s1.pb.example/albums/ann/me%2Fnew%20one"));
    TPvLkPBApiAddAlbumResultRec refused;
    api->AddAlbum({user, QStringLiteral("me"), {}, QStringLiteral("refused")}, refused);
    EXPECT_FALSE(refused.Success);
    EXPECT_EQ(status().ErrorMessage, QStringLiteral("409: Album exists"));
}

// The upload is one multipart body: the signed pairs as fields, then the photo as "uploadfile";
// the service verifies the signature over the fields.
TEST_F(PhotoBucket, UploadSendsSignedFieldsAndThePhoto)
{
    const TPvLkPBApiUserRec user = login();
    // The length is given explicitly because the data contains a zero byte, at which a plain C
    // string would end. The line break and the byte above 127 would reveal any treatment of the
    // photo as text.
    QByteArray bytes("\x89PNG\r\n\x00\x01", 8);
    // QBuffer works on the array it is given rather than on a copy, so bytes must outlive it. The
    // upload record only holds a pointer to the buffer.
    QBuffer photo(&bytes);
    photo.open(QIODevice::ReadOnly);
    TPvLkPBApiUploadPhotoInfoRec up;
    up.User = user;
    up.AlbumName = QStringLiteral("me/trips");
    up.Stream = &photo;
    up.Title = QStringLiteral("Tea & <cake>");
    up.Description = QStringLiteral("caf\u00e9");
    // The folder doesn't exist, which shows that the name is only a label: the content comes from
    // the stream. Only the last part, pic.png, may be sent.
    up.FileName = QStringLiteral("/no/such/dir/pic.png");
    TPvLkPBApiUploadPhotoResultRec r;
    api->UploadPhoto(up, r);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(r.Photo.Title, QStringLiteral("Tea & <cake>"));
    // The upload is the latest request, so it is taken from the end of the log.
    const QJsonObject req = requests().last().toObject();
    EXPECT_TRUE(req[QStringLiteral("verified")].toBool());
    EXPECT_EQ(req[QStringLiteral("host")].toString(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(req[QStringLiteral("path")].toString(), QStringLiteral("/album/me%2Ftrips/upload"));
    EXPECT_EQ(req[QStringLiteral("params")].toObject()[QStringLiteral("description")].toString(),
              QStringLiteral("caf\u00e9"));
    const QJsonObject file = req[QStringLiteral("upload")].toObject();
    EXPECT_EQ(file[QStringLiteral("filename")].toString(), QStringLiteral("pic.png")) << "no local folder leaves";
    EXPECT_EQ(file[QStringLiteral("type")].toString(), QStringLiteral("image/png"));
    // The peer logs the file as hex digits, since a JSON string can't hold arbitrary bytes.
    EXPECT_EQ(file[QStringLiteral("bytes")].toString().toLatin1(), bytes.toHex());

    // A file name that would break the part's header is refused before anything is sent.
    const qsizetype before = requests().size();
    up.FileName = QStringLiteral("a\"b.jpg");
    TPvLkPBApiUploadPhotoResultRec refused;
    api->UploadPhoto(up, refused);
    EXPECT_FALSE(status().Success);
    EXPECT_EQ(requests().size(), before);
}

// Search, tags, comments, meta and links against the service: each signed as the table says and
// sent to the host it names; the search term and media ids stay one path segment each.
TEST_F(PhotoBucket, MediaOperationsReachTheirHosts)
{
    const TPvLkPBApiUserRec user = login();
    TPvLkPBApiSearchPhotoResultRec found;
    // The slashes must be encoded, or the two dots would act as a step up in the path. Sent as
    // sea%2F..%2Fx%20y, the term remains one segment between /search/ and /image.
    api->SearchPhoto({QStringLiteral("sea/../x y")}, found);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    ASSERT_EQ(found.Photos.size(), 2) << "the primary results only";
    EXPECT_EQ(found.Photos[1].Title, QStringLiteral("Sky"));

    TPvLkPBApiAddPhotoTagResultRec updated;
    api->UpdatePhotoTag({user, QStringLiteral("m1"), QStringLiteral("7"), QStringLiteral("new")}, updated);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(updated.Tag.TagId, QStringLiteral("7"));
    EXPECT_EQ(updated.Tag.Tag, QStringLiteral("new"));
    TPvLkPBApiDeletePhotoResultRec deleted;
    api->DeletePhotoTag({user, QStringLiteral("m1"), QStringLiteral("7")}, deleted);
    EXPECT_TRUE(deleted.Success);

    TPvLkPBApiGetPhotoCommentResultRec comments;
    api->GetPhotoComment({QStringLiteral("http://i42.pb.example/a.jpg")}, comments);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    ASSERT_EQ(comments.Comments.size(), 2);
    EXPECT_EQ(comments.Comments[0].Content, QStringLiteral("Nice & warm"));
    EXPECT_EQ(comments.Comments[0].UserName, QStringLiteral("bob"));
    EXPECT_EQ(comments.Comments[0].AlbumURL, QStringLiteral("http://i42.pb.example/albums/bob"));
    TPvLkPBApiAddPhotoCommentResultRec commented;
    // The host follows from the photo's address: the 2 of i2 goes into the %1 of SiloHost and
    // gives 127.0.0.2.
    api->AddPhotoComment({user, QStringLiteral("http://i2.pb.example/a.jpg"), QStringLiteral("hi & <b>")}, commented);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(commented.Comment.Content, QStringLiteral("hi & <b>"));

    TPvLkPBApiGetPhotoMetaResultRec meta;
    api->GetPhotoMeta({user, QStringLiteral("m1")}, meta);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(meta.Width, 640);
    EXPECT_EQ(meta.Height, 480);
    EXPECT_EQ(meta.Exif.Resolution, QStringLiteral("72 dpi"));
    TPvLkPBApiGetPhotoLinksResultRec links;
    api->GetPhotoLinks({user, QStringLiteral("m1")}, links);
    EXPECT_EQ(links.FullSizeURL, QStringLiteral("http://l/f"));
    EXPECT_EQ(links.TagEmbedTag, QStringLiteral("e"));

    const QJsonArray seenNow = requests();
    // One login plus seven calls, in the order of the table below.
    ASSERT_EQ(seenNow.size(), 8);
    const char* expected[] = {"POST 127.0.0.1 /login/direct/ann%20b", "GET 127.0.0.1 /search/sea%2F..%2Fx%20y/image",
                              "PUT 127.0.0.2 /media/m1/tag/7", "DELETE 127.0.0.2 /media/m1/tag/7",
                              "GET 127.0.0.1 /media/http%3A%2F%2Fi42.pb.example%2Fa.jpg/comment",
                              "POST 127.0.0.2 /media/http%3A%2F%2Fi2.pb.example%2Fa.jpg/comment",
                              "GET 127.0.0.2 /media/m1/meta", "GET 127.0.0.2 /media/m1/link"};
    for (int i = 0; i < 8; ++i) {
        const QJsonObject r = seenNow[i].toObject();
        EXPECT_TRUE(r[QStringLiteral("verified")].toBool()) << i;
        EXPECT_EQ((r[QStringLiteral("method")].toString() + QLatin1Char(' ') + r[QStringLiteral("host")].toString()
                   + QLatin1Char(' ') + r[QStringLiteral("path")].toString())
                      .toStdString(),
                  expected[i]);
    }

    // Bad input: a height that is no number, a media address that names no image host.
    TPvLkPBApiGetPhotoMetaResultRec bad;
    // The peer answers this id with a height that can't be read. Here that fails the whole call,
    // whereas an unreadable photo count in the album list merely becomes 0.
    api->GetPhotoMeta({user, QStringLiteral("bad")}, bad);
    EXPECT_FALSE(status().Success);
    TPvLkPBApiAddPhotoCommentResultRec nowhere;
    // The name starts with an i like a real image host, but in a URL the part before the @ is user
    // information and the host would be x.
    api->AddPhotoComment({user, QStringLiteral("http://ievil.example@x/a.jpg"), QStringLiteral("c")}, nowhere);
    EXPECT_FALSE(status().Success);
    // Eight requests from before plus the one for the bad id.
    EXPECT_EQ(requests().size(), 9) << "the refused comment sends nothing";
}

// Recent photos follow the service's pages and stop at the last, at a page number that does not
// advance, and at an account without pages.
TEST_F(PhotoBucket, RecentPhotosPageUntilTheLastPage)
{
    const TPvLkPBApiUserRec user = login();
    struct Case {
        const char* user;
        // Expected number of requests for the account, and of photos and videos collected over all
        // its pages.
        int requests, photos, videos;
    } cases[] = {{"pages3", 3, 3, 3}, {"repeat", 2, 2, 2}, {"none", 1, 0, 0}};
    // pages3 must stay the first row: the page check after the loop takes entries 1 to 3 of the
    // log as its requests, with entry 0 being the login.
    for (const Case& c : cases) {
        // Taken anew for each row, since the log keeps growing and only the difference belongs to
        // this row.
        const qsizetype before = requests().size();
        TPvLkPBApiGetRecentPhotosResultRec r;
        api->GetRecentPhotos({user, QString::fromLatin1(c.user)}, r);
        EXPECT_TRUE(status().Success) << c.user << ": " << status().ErrorMessage.toStdString();
        EXPECT_EQ(requests().size() - before, c.requests) << c.user;
        EXPECT_EQ(r.Photos.size(), c.photos) << c.user;
        EXPECT_EQ(r.Videos.size(), c.videos) << c.user;
    }
    const QJsonArray seenNow = requests();
    QStringList pages;
    for (int i = 1; i <= 3; ++i)
        pages.append(seenNow[i].toObject()[QStringLiteral("params")].toObject()[QStringLiteral("page")].toString());
    // Paging starts at 1, not 0, and goes up by one with each request.
    EXPECT_EQ(pages, (QStringList{"1", "2", "3"}));
}

// Album feeds: RSS 2.0 with its media, and the older RDF form.
TEST_F(PhotoBucket, AlbumFeedsInBothForms)
{
    TPvLkPBApiGetAlbumPhotoResultRec rss;
    // The feed's address is given directly and the album name and parts stay empty.
    api->GetAlbumPhoto({{}, {}, peer->baseUrl() + QStringLiteral("/feed/me.rss")}, rss);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(rss.Title, QStringLiteral("Ann & trips"));
    EXPECT_EQ(rss.TTL, 60);
    EXPECT_EQ(rss.Language, QStringLiteral("en"));
    ASSERT_EQ(rss.Photos.size(), 2);
    EXPECT_EQ(rss.Photos[0].Name, QStringLiteral("one.jpg"));
    EXPECT_EQ(rss.Photos[0].ThumbURL, QStringLiteral("http://t/one.jpg"));
    EXPECT_EQ(rss.Photos[0].Description, QStringLiteral("First"));
    EXPECT_EQ(rss.Photos[0].UserName, QStringLiteral("ann"));
    // Only the day is compared, not the time of day.
    EXPECT_EQ(pv::toQDateTime(rss.Photos[0].UploadDate).date(), QDate(2009, 5, 1));

    TPvLkPBApiGetAlbumPhotoResultRec rdf;
    api->GetAlbumPhoto({{}, {}, peer->baseUrl() + QStringLiteral("/feed/old.rdf")}, rdf);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(rdf.Title, QStringLiteral("Old"));
    ASSERT_EQ(rdf.Photos.size(), 1);
    EXPECT_EQ(rdf.Photos[0].ImageURL, QStringLiteral("http://i1.pb.example/r1.jpg"));
}
