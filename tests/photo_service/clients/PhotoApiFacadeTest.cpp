// The photo facade against a loopback peer that checks signatures, member order and bodies the
// way the service does.
#include "common/TestSupport.h"
#include "PhotoPeerLog.h"
#include "photo_service/clients/PvLkPhotoApi.h"
#include "web_service_base/PvRpcCaller.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <thread>
#include "common/ProgramPath.h"

namespace {

// Calls the facade's Flickr and Yupoo methods and compares both their results and what went over
// the wire. host() builds the address and keys, api() makes a facade ready to call, status() reads
// how its last call ended, and peerLog() and lastEntry() show the requests the peer received. The
// peer is started with the same secret as the facade, so it can work out signatures itself and
// report sig_ok. One peer and one log serve the whole suite, so tests read the last entry or count
// from an earlier size. The address rules of TPvRpcCaller are tested without a peer.
const QString kSecret = QStringLiteral("s3cr&t");
const QString kKey = QStringLiteral("KEY1");

class PhotoApiFacade : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::loadInetService();
        peer = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/flickr_peer.py"), {kSecret});
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(peer->started()) << peer->errorText().toStdString(); }

    // The end point holds host and path in one string, while the port travels separately. The path
    // picks what the peer plays: XML-RPC by default, the REST service, or a canned broken reply.
    static TPvLkPAHostInfoRec host(const QString& path = QStringLiteral("/services/xmlrpc/"))
    {
        TPvLkPAHostInfoRec h;
        h.EndPoint = QStringLiteral("127.0.0.1") + path;
        h.Port = peer->port();
        h.Https = false;
        h.APIKey = kKey;
        h.SharedSecret = kSecret;
        h.ImageHost = QStringLiteral("http://img%1.test");
        return h;
    }
    // The default argument is evaluated at each call, not once, so the port is read while the peer
    // is running.
    static pv::IntfPtr<IPvLkPhotoApi> api(const TPvLkPAHostInfoRec& h = host())
    {
        pv::IntfPtr<IPvLkPhotoApi> a = PvPhotoApi::Create();
        a->InitConnection(false, TPvJProxyRec{});
        a->SetHostInfo(h);
        return a;
    }
    static TPvLkExecutionStatusRec status(IPvLkPhotoApi& a)
    {
        TPvLkExecutionStatusRec s;
        a.GetExecutionStatus(s);
        return s;
    }
    // What the peer saw, oldest first.
    static QJsonArray peerLog() { return pvtest::peerLog(peer->baseUrl()); }
    // last() needs a log that is not empty, so call this only after a request has reached the
    // peer, and before the next one takes its place.
    static QJsonObject lastEntry() { return peerLog().last().toObject(); }

    static pvtest::PythonPeer* peer;
};
pvtest::PythonPeer* PhotoApiFacade::peer = nullptr;

// A value that is not an array gives an empty list, so a missing log member fails the comparison
// instead of crashing.
QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out.append(x.toString());
    return out;
}

} // namespace

TEST_F(PhotoApiFacade, LoginCallsAreSignedInNameOrderWithSignatureLast)
{
    auto a = api();
    EXPECT_EQ(a->FlickrGetFrob(), QStringLiteral("F-1&2"));
    EXPECT_TRUE(status(*a).Success) << status(*a).ErrorMessage.toStdString();
    // The members go in alphabetical order, and the signature follows them outside that order.
    EXPECT_EQ(strings(lastEntry()[QStringLiteral("order")]), (QStringList{"api_key", "method", "api_sig"}));

    a->SetHostInfo(host());
    EXPECT_EQ(a->FlickrGetToken(QStringLiteral("F-1")), QStringLiteral("TOK-F-1"));
    // This call sends no method member, unlike the calls before and after it.
    EXPECT_EQ(strings(lastEntry()[QStringLiteral("order")]), (QStringList{"api_key", "frob", "api_sig"}));

    struct Case {
        const char* token;
        int level;
    };
    for (const Case& c : {Case{"del", 2}, Case{"odd", 0}, Case{"plain", 0}}) {
        a->SetHostInfo(host());
        // The token is passed in and out: "del" goes in and the call replaces it with "NEW-del".
        QString token = QString::fromLatin1(c.token);
        EXPECT_EQ(a->FlickrCheckToken(token), c.level) << c.token;
        EXPECT_EQ(token, QStringLiteral("NEW-") + QLatin1String(c.token));
    }
    // Reads the log after the loop, so it checks the request of the last case only.
    EXPECT_EQ(strings(lastEntry()[QStringLiteral("order")]),
              (QStringList{"api_key", "auth_token", "method", "api_sig"}));
}

TEST_F(PhotoApiFacade, LoginURLCarriesEncodedValuesAndThePlainSignature)
{
    auto a = api();
    // The ampersand and the space in the frob would split or damage the query if they were not
    // encoded.
    const QUrl url(a->FlickrGetLoginURL(1, QStringLiteral("f&r o")));
    EXPECT_EQ(url.path(), QStringLiteral("/services/auth/"));
    const QUrlQuery q(url);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("perms")), QStringLiteral("write"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("frob"), QUrl::FullyDecoded), QStringLiteral("f&r o"));
    // The signature is the MD5 of the secret followed by each name and value in name order, with
    // no separators and before any encoding: here the text is "s3cr&tapi_keyKEY1frobf&r
    // opermswrite".
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash((kSecret + "api_key" + kKey + "frob" + "f&r o" + "perms" + "write").toUtf8(),
                                 QCryptographicHash::Md5)
            .toHex());
    EXPECT_EQ(q.queryItemValue(QStringLiteral("api_sig")), expected);
    // Level 1 gave "write"; 7 names no permission. An absent and an empty item both read as empty
    // here.
    EXPECT_TRUE(QUrlQuery(QUrl(a->FlickrGetLoginURL(7, QStringLiteral("f")))).queryItemValue(QStringLiteral("perms")).isEmpty());
}

TEST_F(PhotoApiFacade, AlbumListReadsEscapedAndNonAsciiTitles)
{
    auto a = api();
    const auto list = a->FlickrGetAlbumList({QStringLiteral("u1"), QStringLiteral("T")});
    ASSERT_TRUE(status(*a).Success) << status(*a).ErrorMessage.toStdString();
    ASSERT_EQ(list.size(), 3);
    // The default album comes first, ahead of the two sets, and its address is the user's photo
    // page without a set number.
    EXPECT_EQ(list[0].AlbumId, QStringLiteral("PV_LK_DEFAULT_ALBUM"));
    EXPECT_TRUE(list[0].URL.endsWith(QStringLiteral("/photos/u1/")));
    EXPECT_EQ(list[1].Title, QStringLiteral("Caf\u00e9 & <b>"));
    EXPECT_EQ(list[1].PhotoCount, 4);
    EXPECT_TRUE(list[2].URL.endsWith(QStringLiteral("/photos/u1/sets/12/")));

    a->SetHostInfo(host());
    const auto empty = a->FlickrGetAlbumList({QStringLiteral("empty"), QStringLiteral("T")});
    // A user without sets still gets the default album, so a list of one is a success.
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty[0].Title, QStringLiteral("PV_LK_DEFAULT_ALBUM"));

    a->SetHostInfo(host());
    // A broken reply drops even the default album. An empty list therefore means failure, and the
    // status tells why.
    EXPECT_TRUE(a->FlickrGetAlbumList({QStringLiteral("badcount"), QStringLiteral("T")}).isEmpty());
    EXPECT_FALSE(status(*a).Success) << "a non-numeric photo count is a broken reply";
}

TEST_F(PhotoApiFacade, SearchFollowsPagesAndStopsOnBrokenPaging)
{
    struct Case {
        const char* tags;
        int requests;
        int photos;
    };
    // Each full page holds two photos, so "three" gives 3 requests and 6 photos. In "hole" the
    // second page brings nothing, so the search ends after 2 requests, keeps the first page's 2
    // photos and still counts as a success.
    const Case cases[] = {{"one", 1, 2}, {"three", 3, 6}, {"zero", 1, 2}, {"hole", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        const int before = static_cast<int>(peerLog().size());
        auto a = api();
        TPvLkPAFlickrSearchPhotoInfoRec info;
        info.Token = QStringLiteral("T");
        info.Tags = QString::fromLatin1(c.tags);
        const auto found = a->FlickrSearchPhoto(info);
        EXPECT_TRUE(status(*a).Success) << status(*a).ErrorMessage.toStdString();
        const QJsonArray log = peerLog();
        // Stops the test on a wrong count, since the loop below indexes the log by it.
        ASSERT_EQ(static_cast<int>(log.size()) - before, c.requests);
        for (int i = 0; i < c.requests; ++i)
            EXPECT_EQ(log[before + i].toObject()[QStringLiteral("params")].toObject()[QStringLiteral("page")].toString(),
                      QString::number(i + 1));
        ASSERT_EQ(found.size(), c.photos);
        EXPECT_EQ(found[0].Title, QStringLiteral("p1-0"));
        // The last title comes from the last page that had photos: "p3-1" for "three", but "p1-1"
        // for "hole", whose second request added none.
        EXPECT_EQ(found.last().Title, QStringLiteral("p%1-1").arg(c.requests == 2 ? 1 : c.requests));
        EXPECT_EQ(found[0].ThumbnailURL, QStringLiteral("http://img3.test/7/10_s10_t.jpg"));
    }
}

TEST_F(PhotoApiFacade, PhotoInfoNeverSendsTheSecret)
{
    auto a = api();
    const auto orig = a->FlickrGetPhotoInfo({QStringLiteral("T"), QStringLiteral("orig")});
    ASSERT_TRUE(status(*a).Success) << status(*a).ErrorMessage.toStdString();
    EXPECT_FALSE(lastEntry()[QStringLiteral("order")].toArray().contains(QStringLiteral("secret")));
    // The original has its own key and ending in its name, "os" with _o, while the thumbnail of
    // the same photo is built from "sec" with _t.
    EXPECT_EQ(orig.ImageURL, QStringLiteral("http://img2.test/9/orig_os_o.png"));
    EXPECT_EQ(orig.ThumbnailURL, QStringLiteral("http://img2.test/9/orig_sec_t.png"));
    EXPECT_EQ(orig.Tags, (QStringList{"a", "b"}));
    EXPECT_EQ(orig.IsPublic, 1);
    EXPECT_EQ(orig.IsFriend, 0);
    a->SetHostInfo(host());
    const auto plain = a->FlickrGetPhotoInfo({QStringLiteral("T"), QStringLiteral("p")});
    // Without an original the image address falls back to "sec" with no size suffix and a jpg
    // ending.
    EXPECT_EQ(plain.ImageURL, QStringLiteral("http://img2.test/9/p_sec.jpg"));
}

TEST_F(PhotoApiFacade, FaultsAndBrokenRepliesBecomeTheStatus)
{
    auto a = api();
    // A fault from the server gives false, and its text becomes the status message unchanged.
    EXPECT_FALSE(a->FlickrDeletePhoto({QStringLiteral("bad"), QStringLiteral("T")}));
    TPvLkExecutionStatusRec s = status(*a);
    EXPECT_FALSE(s.Success);
    EXPECT_EQ(s.ErrorClass, QStringLiteral("EPvServerError"));
    EXPECT_EQ(s.ErrorMessage, QStringLiteral("Photo \"bad\" not found"));

    a->SetHostInfo(host());
    EXPECT_TRUE(a->FlickrDeletePhoto({QStringLiteral("good"), QStringLiteral("T")}));
    // The success replaces the failure left by the call before, so the status describes the latest
    // call.
    EXPECT_TRUE(status(*a).Success);

    // Each path makes the peer send one kind of damaged reply. The message is matched as a part,
    // so the status may say more around it.
    struct Case {
        const char* path;
        const char* message; // part of the status message
    };
    const Case cases[] = {
        {"/canned/html", "<html><body>Service unavailable</body></html>"},
        {"/canned/cut", "read time out"},
        {"/canned/empty", "empty response"},
        {"/canned/http500", "HTTP 500"},
        {"/canned/deep", "\"Reply Depth\" of 100"},
        {"/canned/entities", "document type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto b = api(host(QString::fromLatin1(c.path)));
        EXPECT_FALSE(b->FlickrDeleteAlbum({QStringLiteral("1"), QStringLiteral("T")}));
        s = status(*b);
        EXPECT_FALSE(s.Success);
        EXPECT_TRUE(s.ErrorMessage.contains(QLatin1String(c.message))) << s.ErrorMessage.toStdString();
    }
    // A reply cut inside its last closing tag, after whole params, still reads.
    auto c = api(host(QStringLiteral("/canned/nocloser")));
    EXPECT_TRUE(c->FlickrDeleteAlbum({QStringLiteral("1"), QStringLiteral("T")}));
    // Nobody listening.
    TPvLkPAHostInfoRec dead = host();
    dead.Port = 1;
    auto d = api(dead);
    // A call that returns a string reports failure as an empty one, so the status has to be read
    // to learn the cause.
    EXPECT_TRUE(d->FlickrGetFrob().isEmpty());
    EXPECT_FALSE(status(*d).Success);
}

TEST_F(PhotoApiFacade, UploadIsASignedMultipartWithThePhotoBytes)
{
    QByteArray photo(300 * 1024, '\0');
    // Since 7 is odd, i * 7 runs through all 256 byte values in every 256 steps (0, 7, 14 and on).
    // Zero bytes and line ends are among them, so a body treated as text would fail the MD5 check.
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = static_cast<char>((i * 7) & 0xff);
    struct Case {
        std::uint8_t contentType;
        QStringList fields;
    };
    // Content type 0 leaves the content_type field out, and 1 puts it in its alphabetical place.
    // The signature comes after the sorted fields and the photo after the signature.
    const Case cases[] = {
        {0, {"api_key", "auth_token", "description", "is_family", "is_friend", "is_public", "tags", "title", "api_sig",
             "photo"}},
        {1, {"api_key", "auth_token", "content_type", "description", "is_family", "is_friend", "is_public", "tags",
             "title", "api_sig", "photo"}},
    };
    for (const Case& c : cases) {
        // A new buffer for each case starts reading at position 0. The facade only gets a pointer
        // to it, so it must stay alive and open during the upload.
        QBuffer data(&photo);
        data.open(QIODevice::ReadOnly);
        TPvLkPAFlickrUploadPhotoInfoRec info;
        info.IsPublic = 1;
        info.Title = QStringLiteral("Gr\u00fc\u00dfe & mehr");
        // The line break inside the value must not be taken for one of the multipart body's own.
        info.Description = QStringLiteral("line1\r\nline2");
        info.Tags = {QStringLiteral("a b"), QStringLiteral("c")};
        info.Token = QStringLiteral("T");
        info.PhotoData = &data;
        info.ContentType = c.contentType;
        auto a = api();
        EXPECT_EQ(a->FlickrUploadPhoto(info), QStringLiteral("P77"));
        EXPECT_TRUE(status(*a).Success) << status(*a).ErrorMessage.toStdString();
        const QJsonObject e = lastEntry();
        EXPECT_TRUE(e[QStringLiteral("sig_ok")].toBool());
        QStringList names;
        // Each logged field is a pair of name and value, so index 0 is the name and index 1 the
        // value.
        for (const QJsonValue& f : e[QStringLiteral("fields")].toArray())
            names.append(f.toArray()[0].toString());
        EXPECT_EQ(names, c.fields);
        EXPECT_EQ(e[QStringLiteral("photo_size")].toInt(), photo.size());
        EXPECT_EQ(e[QStringLiteral("photo_md5")].toString(),
                  QString::fromLatin1(QCryptographicHash::hash(photo, QCryptographicHash::Md5).toHex()));
        // The tags are joined with a comma and not quoted, so "a b" keeps its space: "a b,c".
        for (const QJsonValue& f : e[QStringLiteral("fields")].toArray())
            if (f.toArray()[0].toString() == QLatin1String("tags"))
                EXPECT_EQ(f.toArray()[1].toString(), QStringLiteral("a b,c"));
    }
    // The service's refusal is the failure, with its reply as the message.
    QBuffer data(&photo);
    data.open(QIODevice::ReadOnly);
    TPvLkPAFlickrUploadPhotoInfoRec info;
    // This title makes the peer turn the upload down; the call then returns an empty id.
    info.Title = QStringLiteral("refuse");
    info.PhotoData = &data;
    auto a = api();
    EXPECT_TRUE(a->FlickrUploadPhoto(info).isEmpty());
    EXPECT_FALSE(status(*a).Success);
    EXPECT_TRUE(status(*a).ErrorMessage.contains(QStringLiteral("Filetype was not recognised")));
}

// Uploads one after another, each through its own client, go out on one kept-alive connection
// (a new connection per photo made every upload wait for the server's set-up), and every body
// still arrives whole.
TEST_F(PhotoApiFacade, UploadsOneAfterAnotherShareTheConnection)
{
    QList<int> ports;
    for (int i = 0; i < 3; ++i) {
        // Size and letter differ in each pass (204800 bytes of 'a', 204801 of 'b', 204802 of 'c'),
        // so bytes mixed up between uploads on the shared connection would show.
        QByteArray photo(200 * 1024 + i, static_cast<char>('a' + i));
        QBuffer data(&photo);
        data.open(QIODevice::ReadOnly);
        TPvLkPAFlickrUploadPhotoInfoRec info;
        info.Title = QStringLiteral("photo %1").arg(i);
        info.Token = QStringLiteral("T");
        info.PhotoData = &data;
        auto a = api();
        EXPECT_EQ(a->FlickrUploadPhoto(info), QStringLiteral("P77"));
        EXPECT_TRUE(status(*a).Success) << status(*a).ErrorMessage.toStdString();
        const QJsonObject e = lastEntry();
        EXPECT_EQ(e[QStringLiteral("photo_size")].toInt(), photo.size());
        EXPECT_EQ(e[QStringLiteral("photo_md5")].toString(),
                  QString::fromLatin1(QCryptographicHash::hash(photo, QCryptographicHash::Md5).toHex()));
        // The peer logs the client's port. The same port in later uploads means the same TCP
        // connection.
        ports.append(e[QStringLiteral("client_port")].toInt());
    }
    ASSERT_EQ(ports.size(), 3);
    // A missing port would read as 0 in all three entries and they would compare equal, so 0 is
    // ruled out first.
    EXPECT_NE(ports[0], 0);
    EXPECT_EQ(ports[1], ports[0]);
    EXPECT_EQ(ports[2], ports[0]);
}

TEST_F(PhotoApiFacade, CancelDuringAnUploadKeepsTheAbort)
{
    QByteArray photo(64 * 1024, 'x');
    QBuffer data(&photo);
    data.open(QIODevice::ReadOnly);
    TPvLkPAFlickrUploadPhotoInfoRec info;
    info.Title = QStringLiteral("hold");
    info.PhotoData = &data;
    auto a = api();
    // Starts with text so that an empty id afterwards proves the cancelled call returned one.
    QString id = QStringLiteral("unset");
    std::thread worker([&] { id = a->FlickrUploadPhoto(info); });
    // The peer reports once it holds the request.
    bool holding = false;
    // Waits for at least 30 seconds (600 times 50 ms) before giving up. Cancelling before the peer
    // holds the request would not test a running upload.
    for (int i = 0; i < 600 && !holding; ++i) {
        for (const QJsonValue& v : peerLog())
            holding = holding || v.toObject()[QStringLiteral("holding")].toBool();
        if (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(holding);
    a->Cancel();
    worker.join();
    // Comes after the join: if the peer let go earlier, the upload could finish normally instead
    // of being aborted.
    pvtest::peerGet(peer->baseUrl() + QStringLiteral("/release"));
    EXPECT_TRUE(id.isEmpty());
    TPvLkExecutionStatusRec s = status(*a);
    EXPECT_EQ(s.ErrorCode, 4);
    EXPECT_EQ(s.ErrorClass, QStringLiteral("EPvAbortException"));
    // Later calls on the cancelled facade leave it as it is.
    a->SetHostInfo(host());
    a->FlickrGetFrob();
    // A cancel is lasting: neither new host data nor another call clears the abort from the
    // status.
    EXPECT_EQ(status(*a).ErrorCode, 4);
}

TEST(RpcCallerAddress, PortAndSchemeRules)
{
    struct Case {
        bool https;
        int port;
        const char* url;
    };
    // Port 80 is the default for http and is left out, while 8080 is written. With https no port
    // is written, even for 8443.
    for (const Case& c : {Case{false, 80, "http://h/p"}, Case{false, 8080, "http://h:8080/p"}, Case{true, 8443, "https://h/p"}}) {
        TPvRpcCaller caller;
        caller.Host = QStringLiteral("h");
        caller.Path = QStringLiteral("/p");
        caller.Https = c.https;
        caller.Port = c.port;
        EXPECT_EQ(caller.BuildURL(), QLatin1String(c.url));
    }
}

TEST_F(PhotoApiFacade, YupooCallsAreSignedOverDecodedValues)
{
    auto a = api(host(QStringLiteral("/api/rest/")));
    EXPECT_EQ(a->YupooGetFrob(), QStringLiteral("YF&1"));
    EXPECT_TRUE(status(*a).Success) << status(*a).ErrorMessage.toStdString();
    QJsonObject e = lastEntry();
    // Reading calls go as GET, while the tag change below goes as POST; the signature must hold
    // for both.
    EXPECT_EQ(e[QStringLiteral("verb")].toString(), QStringLiteral("GET"));
    EXPECT_TRUE(e[QStringLiteral("sig_ok")].toBool());

    // Values that need encoding arrive whole, and the signature is over them as they are.
    TPvLkPAFlickrSetPhotoTagsInfoRec tags;
    // Ampersand, equals sign, space and plus all have a meaning in an encoded form, so each would
    // arrive changed if it were sent raw.
    tags.PhotoId = QStringLiteral("p&1=2");
    tags.Token = QStringLiteral("t o+k");
    tags.Tags = {QStringLiteral("New York"), QStringLiteral("say \"hi there\""), QStringLiteral("\u6771\u4eac")};
    EXPECT_TRUE(a->YupooAddPhotoTags(tags)) << status(*a).ErrorMessage.toStdString();
    e = lastEntry();
    EXPECT_EQ(e[QStringLiteral("verb")].toString(), QStringLiteral("POST"));
    EXPECT_TRUE(e[QStringLiteral("sig_ok")].toBool());
    const QJsonObject params = e[QStringLiteral("params")].toObject();
    EXPECT_EQ(params[QStringLiteral("photo_id")].toString(), QStringLiteral("p&1=2"));
    EXPECT_EQ(params[QStringLiteral("auth_token")].toString(), QStringLiteral("t o+k"));
    // Tags are joined with spaces here, so a tag that contains a space is put in quotes. One that
    // already has quotes is sent as it is, and a single word needs none.
    EXPECT_EQ(params[QStringLiteral("tags")].toString(),
              QStringLiteral("\"New York\" say \"hi there\" \u6771\u4eac"));

    // Permission groups go as digits public, contact, friend, family.
    TPvLkPAFlickrSetPhotoPermssInfoRec perms;
    perms.PhotoId = QStringLiteral("p1");
    perms.IsPublic = 1;
    // The two flags set the second and fourth digits, contact and family, giving "0101". The view
    // group shows IsPublic as "1000", and a group with nothing set still goes out as "0000".
    perms.PermComment.Flags[0] = 1;
    perms.PermComment.Flags[1] = 1;
    EXPECT_TRUE(a->YupooSetPhotoPerms(perms)) << status(*a).ErrorMessage.toStdString();
    const QJsonObject sent = lastEntry()[QStringLiteral("params")].toObject();
    EXPECT_EQ(sent[QStringLiteral("view")].toString(), QStringLiteral("1000"));
    EXPECT_EQ(sent[QStringLiteral("comment")].toString(), QStringLiteral("0101"));
    EXPECT_EQ(sent[QStringLiteral("addmeta")].toString(), QStringLiteral("0000"));
}

TEST_F(PhotoApiFacade, YupooRepliesAndFailures)
{
    auto a = api(host(QStringLiteral("/api/rest/")));
    const auto albums = a->YupooGetAlbumList({QStringLiteral("u1"), QStringLiteral("T")});
    ASSERT_EQ(albums.size(), 3);
    EXPECT_EQ(albums[0].AlbumId, QStringLiteral("PV_LK_DEFAULT_ALBUM"));
    // The default album's address carries owner2, the name also found in the last album's address,
    // and not the first album's owner.
    EXPECT_TRUE(albums[0].URL.endsWith(QStringLiteral("/photos/owner2")));
    EXPECT_TRUE(albums[1].URL.endsWith(QStringLiteral("/photos/owner/albums/77/")));
    EXPECT_TRUE(albums[2].URL.endsWith(QStringLiteral("/photos/owner2/albums/88/"))) << "an id without a dash is used whole";
    EXPECT_EQ(albums[1].Title, QStringLiteral("A & B"));
    EXPECT_EQ(albums[2].PhotoCount, 0);

    const auto none = a->YupooGetAlbumList({QStringLiteral("none"), QStringLiteral("T")});
    ASSERT_EQ(none.size(), 1);
    EXPECT_TRUE(none[0].URL.endsWith(QStringLiteral("/photos/checked"))) << "the token check names the user";

    EXPECT_TRUE(a->YupooDeletePhoto({QStringLiteral("good"), QStringLiteral("T")}));
    // The deletion is marked by an override value that the peer logs. It is read before the next
    // call adds a newer entry.
    EXPECT_EQ(lastEntry()[QStringLiteral("override")].toString(), QStringLiteral("DELETE"));
    EXPECT_FALSE(a->YupooDeletePhoto({QStringLiteral("bad"), QStringLiteral("T")}));
    // The message joins the service's error number and its text with a colon.
    EXPECT_EQ(status(*a).ErrorMessage, QStringLiteral("1: Photo not found"));
    EXPECT_EQ(status(*a).ErrorClass, QStringLiteral("EPvServerError"));

    TPvLkPAFlickrSearchPhotoInfoRec search;
    search.Tags = QStringLiteral("none");
    const int before = static_cast<int>(peerLog().size());
    EXPECT_TRUE(a->YupooSearchPhoto(search).isEmpty());
    // A search without hits ends after its first request and does not ask for further pages.
    EXPECT_EQ(static_cast<int>(peerLog().size()) - before, 1);
    search.Tags = QStringLiteral("some");
    const auto found = a->YupooSearchPhoto(search);
    ASSERT_EQ(found.size(), 4);
    // The title "t2-1" at index 3 shows that the second page's photos follow those of the first.
    EXPECT_EQ(found[3].Title, QStringLiteral("t2-1"));
    EXPECT_TRUE(found[0].ThumbnailURL.endsWith(QStringLiteral("/d/f10/thumb.jpg")));
}

TEST_F(PhotoApiFacade, YupooUploadIsSignedInFieldOrder)
{
    QByteArray photo(5000, 'y');
    QBuffer data(&photo);
    data.open(QIODevice::ReadOnly);
    TPvLkPAYupooUploadPhotoInfoRec info;
    info.IsPublic = 1;
    info.Title = QStringLiteral("Title & more");
    // The album id is sent with the upload itself, as the album_id field checked below.
    info.AlbumId = QStringLiteral("u-77");
    info.Tags = {QStringLiteral("a b")};
    info.PhotoData = &data;
    auto a = api(host(QStringLiteral("/api/rest/")));
    EXPECT_EQ(a->YupooUploadPhoto(info), QStringLiteral("Y55"));
    const QJsonObject e = lastEntry();
    EXPECT_TRUE(e[QStringLiteral("sig_ok")].toBool());
    QStringList names;
    for (const QJsonValue& f : e[QStringLiteral("fields")].toArray())
        names.append(f.toArray()[0].toString());
    // Token and description were never set, yet both fields are sent, so the list of names does
    // not depend on which values are filled. The order is alphabetical up to title, then the
    // signature, then the photo.
    EXPECT_EQ(names, (QStringList{"album_id", "api_key", "auth_token", "description", "is_contact", "is_family",
                                  "is_friend", "is_public", "tags", "title", "api_sig", "photo"}));
    EXPECT_EQ(e[QStringLiteral("photo_size")].toInt(), photo.size());
}
