// The service-neutral mapper through converter and facade to loopback peers of the services.
#include "common/TestSupport.h"
#include "photo_service/clients/PhotoPeerLog.h"
#include "photo_service/manager/PvLkPhotoApiMapper.h"
#include "photo_service/manager/PvPhotoServiceTable.h"
#include "photo_service/clients/PvLkPhotoBucketApi.h"
#include "platform/IniFile.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// Handed to the peer at its start and written into the service table, so both sides hold the same
// value.
const QString kSecret = QStringLiteral("s3cr&t");

// One peer process serves all tests of this fixture, and its request log grows across them. Tests
// therefore look at the last entry or remember the size beforehand; none may rely on the log
// starting empty.
class PhotoApiMapper : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::loadInetService();
        peer = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../clients/flickr_peer.py"), {kSecret});
        // Leaves the table alone when the peer did not start. SetUp then fails each test with the
        // peer's error text, so no test body runs against the default hosts.
        if (!peer->started())
            return;
        // The table points every service at the peer; every key carries the peer's secret.
        TPvPhotoServiceTable t = TPvPhotoServiceTable::Defaults();
        for (TPvPhotoServiceEndpointRec* e : {&t.Flickr, &t.Yupoo, &t.Bababian}) {
            e->Https = false;
            e->Host = QStringLiteral("127.0.0.1");
            e->Port = peer->port();
            e->SharedSecret = kSecret;
        }
        // Three services share one host and port, so the path is what lets the peer tell their
        // calls apart.
        t.Bababian.Path = QStringLiteral("/bababian/xmlrpc");
        t.Yupoo.Path = QStringLiteral("/api/xmlrpc/");
        // Flickr has two key and secret pairs, chosen by host kind. Both secrets are set to the
        // peer's, while the keys keep their defaults, and the tests compare the sent key with
        // those.
        t.FlickrSecretA = t.FlickrSecretB = kSecret;
        TPvPhotoServiceTable::SetCurrent(t);
    }
    static void TearDownTestSuite()
    {
        // The table is shared by the whole program. It is put back before the peer goes away, so
        // tests that run later do not inherit the address of a dead process.
        TPvPhotoServiceTable::SetCurrent(TPvPhotoServiceTable::Defaults());
        delete peer;
        peer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(peer->started()) << peer->errorText().toStdString(); }

    // Creates a new mapper for one service, so no status or cancel carries over from another test.
    // The default host kind 1 selects Flickr's key A, as the facade test checks.
    static pv::IntfPtr<IPvLkPhotoMapperIntf> mapper(std::int32_t service, std::uint8_t hostKind = 1)
    {
        pv::IntfPtr<IPvLkPhotoMapperIntf> m = PvPhotoMapper::Create();
        TPvLkPhotoHostInfoRec host;
        host.ServiceId = service;
        m->SetHostInfo(host);
        m->SetHostKind(hostKind);
        return m;
    }
    static TPvLkExecutionStatusRec status(IPvLkPhotoMapperIntf& m)
    {
        TPvLkExecutionStatusRec s;
        m.GetExecutionStatus(s);
        return s;
    }
    static QJsonArray peerLog() { return pvtest::peerLog(peer->baseUrl()); }
    static pvtest::PythonPeer* peer;
};
pvtest::PythonPeer* PhotoApiMapper::peer = nullptr;

} // namespace

TEST_F(PhotoApiMapper, OperationsAServiceLacksAreRefusedWithoutTraffic)
{
    struct Case {
        std::int32_t service;
        bool served;
    };
    // The refusal belongs to the operation, not to the service as a whole: services 3 and 5 are
    // refused here for the frob, yet they serve albums and photos in the tests further down.
    const Case cases[] = {{0, false}, {3, false}, {5, false}, {6, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        auto m = mapper(c.service);
        // The log size is taken before the call. If it is unchanged afterwards, the mapper refused
        // by itself and sent nothing.
        const int before = static_cast<int>(peerLog().size());
        TPvLkPAMGetFrobResultRec frob;
        m->GetFrob(frob);
        EXPECT_EQ(m->Failed(), !c.served);
        if (!c.served) {
            // A refusal has code 128 and a text but no error class. An error sent by a service
            // carries the class EPvServerError, so a caller can tell the two apart.
            const TPvLkExecutionStatusRec s = status(*m);
            EXPECT_EQ(s.ErrorCode, 128);
            EXPECT_EQ(s.ErrorMessage, QStringLiteral("UnSupport this service"));
            EXPECT_TRUE(s.ErrorClass.isEmpty());
            EXPECT_EQ(static_cast<int>(peerLog().size()), before);
        }
    }
    // Bababian has no frob, but its token call is served; the refusal does not stay.
    auto m = mapper(4);
    TPvLkPAMGetFrobResultRec frob;
    m->GetFrob(frob);
    EXPECT_TRUE(m->Failed());
    TPvLkPAMGetTokenResultRec token;
    m->GetToken({QStringLiteral("user"), QStringLiteral("pw"), QString()}, token);
    EXPECT_FALSE(m->Failed()) << status(*m).ErrorMessage.toStdString();
    // The peer answers with the words first and second, so a swap of user id and token would show
    // at once.
    EXPECT_EQ(token.Token, QStringLiteral("second"));
    EXPECT_EQ(token.UserId, QStringLiteral("first"));
    const QJsonObject call = peerLog().last().toObject();
    EXPECT_EQ(call[QStringLiteral("method")].toString(), QStringLiteral("bababian.user.bind"));
    EXPECT_EQ(call[QStringLiteral("params")].toArray().size(), 3) << "the key, then user and password";
}

TEST_F(PhotoApiMapper, FlickrThroughConverterAndFacade)
{
    auto m = mapper(1);
    TPvLkPAMGetFrobResultRec frob;
    m->GetFrob(frob);
    EXPECT_FALSE(m->Failed()) << status(*m).ErrorMessage.toStdString();
    EXPECT_EQ(frob.Frob, QStringLiteral("F-1&2"));
    // Read from the defaults instead of the current table, which is valid because the fixture
    // replaced the secrets and left the keys alone.
    EXPECT_EQ(peerLog().last().toObject()[QStringLiteral("params")].toObject()[QStringLiteral("api_key")].toString(),
              TPvPhotoServiceTable::Defaults().FlickrKeyA);

    TPvLkPAMGetListResultRec list;
    m->GetList({QStringLiteral("u1"), QStringLiteral("T"), QString()}, list);
    EXPECT_FALSE(m->Failed()) << status(*m).ErrorMessage.toStdString();
    ASSERT_EQ(list.Albums.size(), 3);
    EXPECT_EQ(list.Albums[1].Title, QStringLiteral("Caf\u00e9 & <b>"));

    QByteArray photo(1000, 'f');
    // QBuffer works on the array it is given without copying it, and the request holds a plain
    // pointer to the buffer. Both must stay alive, and the buffer open, until UploadPhoto returns.
    QBuffer data(&photo);
    data.open(QIODevice::ReadOnly);
    TPvLkPAMUploadPhotoInfoRec up;
    up.Flags[0] = 1; // contact brings family and friend along
    up.Title = QStringLiteral("t");
    up.Tags = {QStringLiteral("x")};
    up.Data = &data;
    TPvLkPAMUploadPhotoResultRec uploaded;
    m->UploadPhoto(up, uploaded);
    EXPECT_FALSE(m->Failed()) << status(*m).ErrorMessage.toStdString();
    EXPECT_EQ(uploaded.PhotoId, QStringLiteral("P77"));
    // The peer logs an upload's form fields as pairs of name and value, so index 0 is the name and
    // index 1 the value.
    const QJsonArray fields = peerLog().last().toObject()[QStringLiteral("fields")].toArray();
    for (const QJsonValue& f : fields) {
        const QString name = f.toArray()[0].toString();
        if (name == QLatin1String("is_family") || name == QLatin1String("is_friend"))
            EXPECT_EQ(f.toArray()[1].toString(), QStringLiteral("1")) << name.toStdString();
    }

    // The return value is 0 on failure and 1 on success. The second deletion uses the same mapper,
    // so a service error must be cleared when the next operation starts.
    EXPECT_EQ(m->DeletePhoto({QStringLiteral("bad"), QString(), QStringLiteral("T")}), 0);
    EXPECT_TRUE(m->Failed());
    EXPECT_EQ(status(*m).ErrorClass, QStringLiteral("EPvServerError"));
    EXPECT_EQ(m->DeletePhoto({QStringLiteral("ok"), QString(), QStringLiteral("T")}), 1);
    EXPECT_FALSE(m->Failed());
}

TEST_F(PhotoApiMapper, FlickrKeysFollowTheHostKind)
{
    const TPvPhotoServiceTable d = TPvPhotoServiceTable::Defaults();
    struct Case {
        std::uint8_t kind;
        QString key;
    };
    // Kinds 2 and 10 share key A, kind 3 uses key B, and kinds 0 and 11 have no key. Without a key
    // the request is still sent, with an empty api_key, so the log has an entry to check in each
    // row.
    for (const Case& c : {Case{0, QString()}, Case{2, d.FlickrKeyA}, Case{3, d.FlickrKeyB}, Case{10, d.FlickrKeyA},
                          Case{11, QString()}}) {
        SCOPED_TRACE(c.kind);
        auto m = mapper(1, c.kind);
        TPvLkPAMGetFrobResultRec frob;
        m->GetFrob(frob);
        EXPECT_EQ(peerLog().last().toObject()[QStringLiteral("params")].toObject()[QStringLiteral("api_key")].toString(),
                  c.key);
    }
}

TEST_F(PhotoApiMapper, YupooAndBababianListings)
{
    auto y = mapper(2);
    TPvLkPAMGetListResultRec list;
    y->GetList({QStringLiteral("u1"), QStringLiteral("T"), QString()}, list);
    EXPECT_FALSE(y->Failed()) << status(*y).ErrorMessage.toStdString();
    ASSERT_EQ(list.Albums.size(), 3);
    // The last request is the tag list, so the albums must have been asked for before it.
    EXPECT_EQ(peerLog().last().toObject()[QStringLiteral("method")].toString(), QStringLiteral("yupoo.tags.getListUser"));

    auto b = mapper(4);
    TPvLkPAMGetListResultRec sets;
    // Counts from this position on, because the log already holds the calls of the Yupoo half and
    // of earlier tests.
    const int before = static_cast<int>(peerLog().size());
    b->GetList({QStringLiteral("three"), QString(), QString()}, sets);
    const QJsonArray log = peerLog();
    int setCalls = 0;
    // The comparison yields 0 or 1, so the sum is the number of set list calls. Three of them mean
    // the list was fetched in several parts.
    for (int i = before; i < log.size(); ++i)
        setCalls += log[i].toObject()[QStringLiteral("method")].toString() == QLatin1String("bababian.set.getSetList");
    EXPECT_EQ(setCalls, 3);
    // Four albums come back: a default album that is put first, and the sets behind it, with s3 at
    // index 3. They stay in the result although the operation ends as failed below.
    ASSERT_EQ(sets.Albums.size(), 4);
    EXPECT_EQ(sets.Albums[0].AlbumId, QStringLiteral("PV_LK_DEFAULT_ALBUM"));
    EXPECT_EQ(sets.Albums[3].AlbumId, QStringLiteral("s3"));
    EXPECT_TRUE(sets.Albums[3].URL.endsWith(QStringLiteral("/set/3/s3")));
    // The tag call the peer does not know is the failure that ends the operation.
    EXPECT_TRUE(b->Failed());
}

TEST_F(PhotoApiMapper, CancelledMapperStaysAborted)
{
    auto m = mapper(1);
    // The cancel comes before the operation starts. GetFrob must not clear it the way a new
    // operation clears an ordinary failure, and the result record stays empty.
    m->Cancel();
    TPvLkPAMGetFrobResultRec frob;
    m->GetFrob(frob);
    EXPECT_TRUE(m->Failed());
    EXPECT_EQ(status(*m).ErrorCode, 4);
    EXPECT_TRUE(frob.Frob.isEmpty());
}

// The first request asks for one photo to learn the total of 250. At 100 a page that takes three
// more requests, with 100, 100 and 50 photos.
TEST_F(PhotoApiMapper, BababianAlbumIsReadInPagesOfAHundred)
{
    auto m = mapper(4);
    const int before = static_cast<int>(peerLog().size());
    TPvLkPAMGetPhotosResultArray photos;
    m->GetPhotos({QStringLiteral("set9"), QString()}, photos);
    EXPECT_FALSE(m->Failed()) << status(*m).ErrorMessage.toStdString();
    // Checked before indexing 249. Ids d0 and d249 at the two ends show that the pages were joined
    // in order with no gap or overlap at the borders.
    ASSERT_EQ(photos.size(), 250);
    EXPECT_EQ(photos[0].PhotoId, QStringLiteral("d0"));
    EXPECT_EQ(photos[249].PhotoId, QStringLiteral("d249"));
    EXPECT_EQ(photos[0].PhotoURL, QStringLiteral("http://img/0.jpg"));
    EXPECT_EQ(photos[0].ThumbnailURL, QStringLiteral("http://img/0_100.jpg"));
    const QJsonArray log = peerLog();
    QStringList pages;
    for (int i = before; i < log.size(); ++i) {
        // The call's parameters are positional: index 2 is the page number and index 3 the page
        // size, which the next line joins as page/size.
        const QJsonArray p = log[i].toObject()[QStringLiteral("params")].toArray();
        pages.append(p[2].toString() + QLatin1Char('/') + p[3].toString());
    }
    EXPECT_EQ(pages, (QStringList{"1/1", "1/100", "2/100", "3/100"})) << "first the total, then whole pages";
}

// Writes some settings and leaves others out. A name that is present replaces its field alone, so
// the Yupoo key changes while the Yupoo secret beside it keeps its default.
TEST(PhotoServiceTable, SettingsOverrideTheDefaults)
{
    pvtest::TempFolder folder;
    pv::IniFile ini(folder.file(QStringLiteral("settings.ini")));
    ini.WriteString(QStringLiteral("PhotoServices"), QStringLiteral("FlickrHost"), QStringLiteral("api.example"));
    ini.WriteBool(QStringLiteral("PhotoServices"), QStringLiteral("FlickrHttps"), false);
    ini.WriteString(QStringLiteral("PhotoServices"), QStringLiteral("YupooKey"), QStringLiteral("K2"));
    ini.WriteString(QStringLiteral("PhotoServices"), QStringLiteral("PhotobucketSecret"), QStringLiteral("S5"));
    ini.WriteString(QStringLiteral("PhotoServices"), QStringLiteral("PicasaHost"), QStringLiteral("http://127.0.0.1:9"));
    const TPvPhotoServiceTable t = TPvPhotoServiceTable::FromSettings(ini);
    const TPvPhotoServiceTable d = TPvPhotoServiceTable::Defaults();
    EXPECT_EQ(t.Flickr.Host, QStringLiteral("api.example"));
    EXPECT_FALSE(t.Flickr.Https);
    EXPECT_EQ(t.Yupoo.APIKey, QStringLiteral("K2"));
    EXPECT_EQ(t.Yupoo.SharedSecret, d.Yupoo.SharedSecret);
    EXPECT_EQ(t.FlickrKeyB, d.FlickrKeyB);
    EXPECT_TRUE(d.Bababian.Https) << "secure by default";
    EXPECT_EQ(t.Photobucket.ConsumerSecret, QStringLiteral("S5"));
    EXPECT_EQ(t.Photobucket.ConsumerKey, d.Photobucket.ConsumerKey);
    EXPECT_EQ(t.PicasaDataHost, QStringLiteral("http://127.0.0.1:9"));
    EXPECT_TRUE(d.Photobucket.APIHost.startsWith(QStringLiteral("https://"))) << "secure by default";
}

namespace {

// Points the photo bucket entry of the table at a loopback peer while it lives.
struct PhotoBucketPeerTable {
    // Takes a copy of the current table before changing it and puts that copy back at the end.
    // Since the other fields are carried over, this guard can be combined with the one for Picasa,
    // provided they are destroyed in reverse order of creation.
    explicit PhotoBucketPeerTable(const pvtest::PythonPeer& pb) : saved(TPvPhotoServiceTable::Current())
    {
        TPvPhotoServiceTable t = saved;
        t.Photobucket.APIHost = pb.baseUrl();
        t.Photobucket.ConsumerKey = QStringLiteral("peer-key");
        t.Photobucket.ConsumerSecret = QStringLiteral("peer-consumer-secret");
        t.Photobucket.DomainSuffix = QStringLiteral(".pb.example");
        TPvPhotoServiceTable::SetCurrent(t);
        // Logins are remembered beyond the life of a mapper. Without this, a login kept from an
        // earlier peer could be reused, and the login request the tests expect first in the log
        // would be absent.
        TPvLkPhotoBucketApi::ClearLoginCache();
    }
    ~PhotoBucketPeerTable() { TPvPhotoServiceTable::SetCurrent(saved); }
    TPvPhotoServiceTable saved;
};

// Points the data host of the table at a loopback peer while it lives.
struct PicasaPeerTable {
    // Same pattern as the photo bucket guard, for a single field. It starts from the current table
    // and not from the defaults, so a change made by another guard stays in force.
    explicit PicasaPeerTable(const pvtest::PythonPeer& pc) : saved(TPvPhotoServiceTable::Current())
    {
        TPvPhotoServiceTable t = saved;
        t.PicasaDataHost = pc.baseUrl();
        TPvPhotoServiceTable::SetCurrent(t);
    }
    ~PicasaPeerTable() { TPvPhotoServiceTable::SetCurrent(saved); }
    TPvPhotoServiceTable saved;
};

// Sets no account, because the Picasa operations pass their token with each call.
pv::IntfPtr<IPvLkPhotoMapperIntf> serviceMapper(std::int32_t service)
{
    pv::IntfPtr<IPvLkPhotoMapperIntf> m = PvPhotoMapper::Create();
    TPvLkPhotoHostInfoRec host;
    host.ServiceId = service;
    m->SetHostInfo(host);
    return m;
}

// The account goes in with the host record, so the mapper can sign in by itself at the first
// operation. The blank in the name appears as %20 in the request paths, which shows that it is
// encoded.
pv::IntfPtr<IPvLkPhotoMapperIntf> photoBucketMapper(const QString& password)
{
    pv::IntfPtr<IPvLkPhotoMapperIntf> m = PvPhotoMapper::Create();
    TPvLkPhotoHostInfoRec host;
    host.ServiceId = 5;
    host.AccountName = QStringLiteral("ann b");
    host.AccountPassword = password;
    m->SetHostInfo(host);
    return m;
}

// Reduces a log entry to method, host and path, so the order and target of the requests can be
// compared as one list.
QString requestLine(const QJsonValue& v)
{
    const QJsonObject r = v.toObject();
    return r[QStringLiteral("method")].toString() + QLatin1Char(' ') + r[QStringLiteral("host")].toString()
        + QLatin1Char(' ') + r[QStringLiteral("path")].toString();
}

} // namespace

// The photo bucket account of the host record signs in, then each operation goes to the user's API
// host with signatures the service verifies; a login the service refuses stops the operation.
TEST(PhotoApiMapperPhotoBucket, AccountSignsInAndOperationsReachTheService)
{
    pvtest::loadInetService();
    pvtest::PythonPeer pb(pvtest::programPath(PV_TEST_SOURCE_DIR "/../clients/photobucket_peer.py"));
    ASSERT_TRUE(pb.started()) << pb.errorText().toStdString();
    // Has to be in place before the first operation, and it is declared after the peer so that the
    // table is restored before the peer stops.
    PhotoBucketPeerTable table(pb);
    auto make = [](const QString& password) { return photoBucketMapper(password); };
    auto m = make(QStringLiteral("p&w ü=1"));
    TPvLkPAMGetPhotoResultRec photo;
    // The photo id of this service is the full address of the picture. It is encoded into a single
    // path segment, with its slashes as %2F, as the expected list below shows.
    m->GetPhoto({{}, {}, QStringLiteral("http://i42.pb.example/a.jpg"), {}}, photo);
    TPvLkExecutionStatusRec s;
    m->GetExecutionStatus(s);
    ASSERT_TRUE(s.Success) << s.ErrorMessage.toStdString();
    EXPECT_EQ(photo.Title, QStringLiteral("Sea"));
    EXPECT_EQ(photo.PhotoURL, QStringLiteral("http://i42.pb.example/a.jpg"));
    EXPECT_EQ(photo.URL2, QStringLiteral("http://t/a.jpg"));
    EXPECT_EQ(photo.Tags, (TPvLkStringArray{QStringLiteral("sea & sun"), QStringLiteral("<b>")}));
    EXPECT_EQ(m->DeletePhoto({QStringLiteral("m1"), {}, {}}), 1);
    EXPECT_EQ(m->DeleteAlbum({QStringLiteral("ann/old"), {}}), 1);
    EXPECT_FALSE(m->Failed());

    const QJsonArray log = pvtest::peerLog(pb.baseUrl());
    QStringList seen;
    for (const QJsonValue& v : log) {
        const QJsonObject r = v.toObject();
        // The peer checks the signature of each request itself and records the outcome, so one
        // wrongly signed call among several is noticed.
        EXPECT_TRUE(r[QStringLiteral("verified")].toBool());
        seen.append(r[QStringLiteral("method")].toString() + QLatin1Char(' ') + r[QStringLiteral("host")].toString()
                    + QLatin1Char(' ') + r[QStringLiteral("path")].toString());
    }
    // Two loopback addresses stand for the general host and the user's own host, so the log shows
    // which one a call went to. The login and the tag lookup use the first; reading the photo and
    // both deletions use the second.
    EXPECT_EQ(seen, (QStringList{"POST 127.0.0.1 /login/direct/ann%20b", "GET 127.0.0.2 /media/http%3A%2F%2Fi42.pb.example%2Fa.jpg",
                                 "GET 127.0.0.1 /media/http%3A%2F%2Fi42.pb.example%2Fa.jpg/tag",
                                 "DELETE 127.0.0.2 /media/m1", "DELETE 127.0.0.2 /album/ann%2Fold"}))
        << "one login, reused by the later operations";

    // A refused login: the operation fails with the service's message and sends nothing more.
    auto refused = make(QStringLiteral("wrong"));
    // A different password for the same account must not pick up the login kept from the first
    // mapper. The log grows by one entry, the refused login, and the deletion itself is not sent.
    EXPECT_EQ(refused->DeletePhoto({QStringLiteral("m1"), {}, {}}), 0);
    refused->GetExecutionStatus(s);
    EXPECT_FALSE(s.Success);
    EXPECT_EQ(s.ErrorMessage, QStringLiteral("401: Invalid login"));
    EXPECT_EQ(pvtest::peerLog(pb.baseUrl()).size(), log.size() + 1);

    // Operations not built for this service stay refused without traffic.
    TPvLkPAMGetFrobResultRec frob;
    // The code is 128 and not the 401 from before, so an operation the service lacks is refused
    // before any attempt to sign in.
    refused->GetFrob(frob);
    refused->GetExecutionStatus(s);
    EXPECT_EQ(s.ErrorCode, 128);
}

// Picasa photo lists go through the mapper to the data service with the token as credential; a
// refused request fails the operation and leaves the result empty.
TEST(PhotoApiMapperPicasa, PhotosOfAnAlbumReachTheDataService)
{
    pvtest::loadInetService();
    pvtest::PythonPeer pc(pvtest::programPath(PV_TEST_SOURCE_DIR "/../clients/picasa_peer.py"));
    ASSERT_TRUE(pc.started()) << pc.errorText().toStdString();
    PicasaPeerTable table(pc);

    pv::IntfPtr<IPvLkPhotoMapperIntf> m = serviceMapper(3);
    TPvLkPAMGetPhotosResultArray photos;
    m->GetPhotos({QStringLiteral("100"), QStringLiteral("TOK")}, photos);
    TPvLkExecutionStatusRec s;
    m->GetExecutionStatus(s);
    ASSERT_TRUE(s.Success) << s.ErrorMessage.toStdString();
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0].PhotoId, QStringLiteral("501"));
    EXPECT_EQ(photos[0].Title, QStringLiteral("p1"));
    // The first address gets a size parameter appended, and the value behind it is left open here.
    // The second already has one and must come back unchanged.
    EXPECT_TRUE(photos[0].PhotoURL.startsWith(QStringLiteral("http://img/p1.jpg?imgmax=")));
    EXPECT_EQ(photos[1].PhotoURL, QStringLiteral("http://img/p2.jpg?imgmax=512")) << "a sized address stays";
    const QJsonArray log = pvtest::peerLog(pc.baseUrl());
    ASSERT_FALSE(log.isEmpty());
    const QJsonObject last = log.last().toObject();
    EXPECT_TRUE(last[QStringLiteral("path")].toString().contains(QStringLiteral("/albumid/100")));
    // The headers are searched as one piece of JSON text, so the check does not depend on the name
    // under which the credential was sent.
    EXPECT_TRUE(QJsonDocument(last[QStringLiteral("headers")].toObject()).toJson().contains("GoogleLogin auth=TOK"));

    TPvLkPAMGetPhotosResultArray none;
    // The same mapper has just succeeded, so this also shows that an earlier success does not hide
    // a later failure.
    m->GetPhotos({QStringLiteral("denied"), QStringLiteral("TOK")}, none);
    EXPECT_TRUE(m->Failed());
    EXPECT_TRUE(none.isEmpty());
}

// Albums, photos, uploads and new albums of a photo bucket account through the mapper; a tag the
// service refuses does not undo the uploaded photo.
TEST(PhotoApiMapperPhotoBucket, ListsUploadsAndNewAlbums)
{
    pvtest::loadInetService();
    pvtest::PythonPeer pb(pvtest::programPath(PV_TEST_SOURCE_DIR "/../clients/photobucket_peer.py"));
    ASSERT_TRUE(pb.started()) << pb.errorText().toStdString();
    PhotoBucketPeerTable table(pb);
    auto m = photoBucketMapper(QStringLiteral("p&w ü=1"));
    TPvLkExecutionStatusRec s;

    TPvLkPAMGetListResultRec list;
    // The request is empty; whose albums are listed follows from the account in the host record.
    m->GetList({}, list);
    m->GetExecutionStatus(s);
    ASSERT_TRUE(s.Success) << s.ErrorMessage.toStdString();
    ASSERT_EQ(list.Albums.size(), 4);
    EXPECT_EQ(list.Albums[0].AlbumId, QStringLiteral("me"));
    EXPECT_EQ(list.Albums[0].PhotoCount, 3);
    // The album with owner me/trips lies below another one but appears in the same flat list, so a
    // caller finds its parent through Owner and not through nesting.
    EXPECT_EQ(list.Albums[2].Owner, QStringLiteral("me/trips"));
    EXPECT_EQ(list.Albums[2].Title, QStringLiteral("2009"));
    ASSERT_EQ(list.Albums[0].Photos.size(), 3);
    EXPECT_EQ(list.Albums[0].Photos[0].PhotoId, QStringLiteral("http://i42.pb.example/a.jpg"));
    EXPECT_EQ(list.Albums[0].Photos[0].Description, QStringLiteral("Caf\u00e9 <1>"));
    EXPECT_TRUE(list.Tags.isEmpty());

    TPvLkPAMGetPhotosResultArray photos;
    m->GetPhotos({QStringLiteral("me/trips"), {}}, photos);
    EXPECT_FALSE(m->Failed());
    ASSERT_EQ(photos.size(), 3) << "the photos of the first album returned";
    EXPECT_EQ(photos[1].Title, QStringLiteral("Sun"));

    QByteArray bytes(3000, 'p');
    QBuffer data(&bytes);
    data.open(QIODevice::ReadOnly);
    TPvLkPAMUploadPhotoInfoRec up;
    up.AlbumId = QStringLiteral("me");
    up.Title = QStringLiteral("Up");
    // The tag the peer refuses stands in the middle. Three tag requests in the log below prove
    // that the loop goes on to the last tag after a refusal, and the status still reports success.
    up.Tags = {QStringLiteral("a"), QStringLiteral("refused"), QStringLiteral("b")};
    up.Data = &data;
    up.Source = QStringLiteral("up.jpg");
    TPvLkPAMUploadPhotoResultRec uploaded;
    m->UploadPhoto(up, uploaded);
    m->GetExecutionStatus(s);
    EXPECT_TRUE(s.Success) << s.ErrorMessage.toStdString();
    EXPECT_EQ(uploaded.PhotoId, QStringLiteral("http://i42.pb.example/a.jpg"));
    EXPECT_EQ(uploaded.PhotoURL, QStringLiteral("http://i42.pb.example/a.jpg"));

    TPvLkPAMAddAlbumInfoRec album;
    album.Title = QStringLiteral("Trip 2");
    TPvLkPAMAddAlbumResultRec added;
    m->AddAlbum(album, added);
    EXPECT_FALSE(m->Failed());
    // With no parent given, the new album goes under the account's own: account name, slash,
    // title. Its web address is not in that answer but is fetched by a further request, the last
    // one in the log.
    EXPECT_EQ(added.AlbumId, QStringLiteral("ann b/Trip 2"));
    EXPECT_EQ(added.URL, QStringLiteral("http://s1.pb.example/albums/ann/ann%20b%2FTrip%202"));

    const QJsonArray log = pvtest::peerLog(pb.baseUrl());
    QStringList seen;
    for (const QJsonValue& v : log) {
        EXPECT_TRUE(v.toObject()[QStringLiteral("verified")].toBool()) << requestLine(v).toStdString();
        seen.append(requestLine(v));
    }
    // Each listing takes two requests, first the album's address and then its content. The login
    // is done once for the whole sequence of eleven requests, and lookups go to the general host
    // while changes go to the user's.
    EXPECT_EQ(seen, (QStringList{"POST 127.0.0.1 /login/direct/ann%20b", "GET 127.0.0.1 /album/ann%20b/url",
                                 "GET 127.0.0.1 /album/ann%20b", "GET 127.0.0.1 /album/me%2Ftrips/url",
                                 "GET 127.0.0.1 /album/me%2Ftrips", "POST 127.0.0.2 /album/me/upload",
                                 "POST 127.0.0.2 /media/http%3A%2F%2Fi42.pb.example%2Fa.jpg/tag",
                                 "POST 127.0.0.2 /media/http%3A%2F%2Fi42.pb.example%2Fa.jpg/tag",
                                 "POST 127.0.0.2 /media/http%3A%2F%2Fi42.pb.example%2Fa.jpg/tag",
                                 "POST 127.0.0.2 /album/ann%20b", "GET 127.0.0.1 /album/ann%20b%2FTrip%202/url"}));
    // Index 5 is the upload in the list above. The peer logs the received bytes as hexadecimal, so
    // the whole content is compared and not just its length.
    EXPECT_EQ(log[5].toObject()[QStringLiteral("upload")].toObject()[QStringLiteral("bytes")].toString().toLatin1(),
              bytes.toHex());
}

// Picasa albums, uploads with tags, photos and deletions through the mapper to the data service.
TEST(PhotoApiMapperPicasa, AlbumsUploadsPhotosAndDeletions)
{
    pvtest::loadInetService();
    pvtest::PythonPeer pc(pvtest::programPath(PV_TEST_SOURCE_DIR "/../clients/picasa_peer.py"));
    ASSERT_TRUE(pc.started()) << pc.errorText().toStdString();
    PicasaPeerTable table(pc);
    pv::IntfPtr<IPvLkPhotoMapperIntf> m = serviceMapper(3);
    // Fetches the log anew on each call. A copy taken earlier, such as seen, does not grow and has
    // to be read again after further operations.
    auto log = [&] { return pvtest::peerLog(pc.baseUrl()); };
    auto entryOf = [](const QJsonValue& v) { return v.toObject()[QStringLiteral("entry")].toObject(); };

    TPvLkPAMGetListResultRec list;
    m->GetList({{}, QStringLiteral("TOK"), {}}, list);
    ASSERT_FALSE(m->Failed());
    ASSERT_EQ(list.Albums.size(), 2);
    EXPECT_EQ(list.Albums[0].AlbumId, QStringLiteral("100"));
    EXPECT_EQ(list.Albums[0].Description, QStringLiteral("Sea <&> sun"));
    EXPECT_EQ(list.Albums[0].PhotoCount, 3);
    EXPECT_EQ(list.Albums[0].URL, QStringLiteral("http://web.example/a1"));
    EXPECT_EQ(list.Albums[0].Flag, 0);
    EXPECT_EQ(list.Albums[1].Flag, 1) << "a Blogger album";
    // The tags of the albums are joined in order, and an empty one between x and y is kept.
    // Uploads treat this differently and skip empty tags.
    EXPECT_EQ(list.Tags, (TPvLkStringArray{"a", "b", "c", "x", "", "y"}));

    // An account without albums gets one made for it.
    TPvLkPAMGetListResultRec made;
    // This token makes the peer answer as an account that has no albums. The mapper then creates
    // one and returns it, so listing is not a purely reading call.
    m->GetList({{}, QStringLiteral("EMPTY"), {}}, made);
    ASSERT_FALSE(m->Failed());
    ASSERT_EQ(made.Albums.size(), 1);
    EXPECT_EQ(made.Albums[0].AlbumId, QStringLiteral("777"));
    const QJsonObject created = entryOf(log().last());
    EXPECT_EQ(created[QStringLiteral("title")].toString(), QStringLiteral("Larkspan's Album"));
    EXPECT_EQ(created[QStringLiteral("keywords")].toString(), QStringLiteral("Larkspan"));
    EXPECT_EQ(created[QStringLiteral("gphoto:commentingEnabled")].toString(), QStringLiteral("false"));

    QByteArray bytes(2000, 'j');
    QBuffer data(&bytes);
    data.open(QIODevice::ReadOnly);
    TPvLkPAMUploadPhotoInfoRec up;
    up.AlbumId = QStringLiteral("100");
    up.Title = QStringLiteral("T");
    // The empty tag sits between two real ones. The upload and two tags make three requests, so
    // index before + 2 is t2, not the empty tag.
    up.Tags = {QStringLiteral("t1"), QString(), QStringLiteral("t2")};
    up.Token = QStringLiteral("TOK");
    up.Data = &data;
    TPvLkPAMUploadPhotoResultRec uploaded;
    qsizetype before = log().size();
    m->UploadPhoto(up, uploaded);
    ASSERT_FALSE(m->Failed());
    EXPECT_EQ(uploaded.PhotoId, QStringLiteral("777"));
    EXPECT_EQ(uploaded.PhotoURL, QStringLiteral("http://img/777.jpg?imgmax=640"));
    QJsonArray seen = log();
    ASSERT_EQ(seen.size() - before, 3) << "the upload, then one entry per tag that is not empty";
    EXPECT_EQ(seen[before].toObject()[QStringLiteral("photo")].toString().toLatin1(), bytes.toHex());
    EXPECT_EQ(entryOf(seen[before])[QStringLiteral("summary")].toString(), QStringLiteral("T")) << "the title stands in";
    EXPECT_EQ(entryOf(seen[before + 2])[QStringLiteral("title")].toString(), QStringLiteral("t2"));
    // The tag is posted below photo 777, the id taken from the upload's answer. The photo
    // therefore has to be stored before its tags can be sent.
    EXPECT_TRUE(seen[before + 2].toObject()[QStringLiteral("path")].toString().contains(
        QStringLiteral("/albumid/100/photoid/777")));

    TPvLkPAMGetPhotoResultRec photo;
    m->GetPhoto({{}, QStringLiteral("100"), QStringLiteral("777"), QStringLiteral("TOK")}, photo);
    ASSERT_FALSE(m->Failed());
    EXPECT_EQ(photo.Title, QStringLiteral("one"));
    EXPECT_EQ(photo.URL2, QStringLiteral("http://img/777.jpg?imgmax=144"));
    EXPECT_EQ(photo.Tags, (TPvLkStringArray{"k1", "k2"}));
    ASSERT_EQ(photo.Sizes.size(), 3);
    // A size code of 0 marks a size outside the known ones. The entry is kept in the list instead
    // of being dropped.
    EXPECT_EQ(photo.Sizes[0].SizeCode, 1);
    EXPECT_EQ(photo.Sizes[1].SizeCode, 7);
    EXPECT_EQ(photo.Sizes[2].SizeCode, 0) << "160 pixels has no code";

    before = log().size();
    // Deleting takes two steps: the entry is read to learn its current version, here 4, and the
    // deletion is then sent to the path that ends in that version.
    EXPECT_EQ(m->DeletePhoto({QStringLiteral("777"), QStringLiteral("100"), QStringLiteral("TOK")}), 1);
    seen = log();
    ASSERT_EQ(seen.size() - before, 2);
    EXPECT_EQ(seen[before + 1].toObject()[QStringLiteral("path")].toString(),
              QStringLiteral("/data/entry/api/user/default/albumid/100/photoid/777/4")) << "the version from the entry";

    TPvLkPAMAddAlbumInfoRec album;
    album.Token = QStringLiteral("TOK");
    album.Title = QStringLiteral("New");
    album.CommentingEnabled = true;
    TPvLkPAMAddAlbumResultRec added;
    m->AddAlbum(album, added);
    ASSERT_FALSE(m->Failed());
    EXPECT_EQ(added.AlbumId, QStringLiteral("777"));
    EXPECT_EQ(entryOf(log().last())[QStringLiteral("title")].toString(), QStringLiteral("New"));

    EXPECT_EQ(m->DeleteAlbum({QStringLiteral("here"), QStringLiteral("TOK")}), 1);
    EXPECT_FALSE(m->Failed());
    // The address of the deletion comes from the looked-up entry. It lies on the data host, so the
    // token may be sent there.
    EXPECT_EQ(log().last().toObject()[QStringLiteral("path")].toString(), QStringLiteral("/data/entry/api/edit/here"));

    // The credential never follows an edit address to another host; a refused lookup deletes nothing.
    struct Case {
        const char* album;
        // Lambdas without captures convert to plain function pointers, so one table can hold album
        // and photo deletions. The id in the row is the album's in each case; the photo row adds
        // its own fixed photo id.
        std::uint8_t (*run)(IPvLkPhotoMapperIntf&, const QString&);
    } cases[] = {
        {"away", [](IPvLkPhotoMapperIntf& mm, const QString& id) { return mm.DeleteAlbum({id, QStringLiteral("TOK")}); }},
        {"denied", [](IPvLkPhotoMapperIntf& mm, const QString& id) { return mm.DeleteAlbum({id, QStringLiteral("TOK")}); }},
        {"denied", [](IPvLkPhotoMapperIntf& mm, const QString& id) {
             return mm.DeletePhoto({QStringLiteral("777"), id, QStringLiteral("TOK")});
         }},
    };
    for (const Case& c : cases) {
        // Taken again for each row, as the log keeps growing. A difference of exactly 1 means that
        // the lookup was sent and no deletion followed it.
        before = log().size();
        EXPECT_EQ(c.run(*m, QString::fromLatin1(c.album)), 0) << c.album;
        EXPECT_TRUE(m->Failed()) << c.album;
        EXPECT_EQ(log().size() - before, 1) << c.album << ": only the lookup";
    }
}

// A cancelled mapper uploads nothing to Picasa or the photo bucket and keeps the abort (code 4).
TEST(PhotoApiMapperCancel, CancelledUploadsStayAborted)
{
    pvtest::loadInetService();
    pvtest::PythonPeer pb(pvtest::programPath(PV_TEST_SOURCE_DIR "/../clients/photobucket_peer.py"));
    pvtest::PythonPeer pc(pvtest::programPath(PV_TEST_SOURCE_DIR "/../clients/picasa_peer.py"));
    ASSERT_TRUE(pb.started() && pc.started());
    // Both guards are alive together. The second saves a table that already holds the first one's
    // change, and destruction in reverse order brings back the original step by step.
    PhotoBucketPeerTable bucketTable(pb);
    PicasaPeerTable picasaTable(pc);
    for (const std::int32_t service : {3, 5}) {
        SCOPED_TRACE(service);
        pv::IntfPtr<IPvLkPhotoMapperIntf> m = service == 5 ? photoBucketMapper(QStringLiteral("p&w ü=1"))
                                                           : serviceMapper(service);
        QByteArray bytes(100, 'c');
        QBuffer data(&bytes);
        data.open(QIODevice::ReadOnly);
        // The same request serves both services: Picasa takes its credential from the token, while
        // the photo bucket mapper has its account in the host record.
        TPvLkPAMUploadPhotoInfoRec up;
        up.AlbumId = QStringLiteral("100");
        up.Tags = {QStringLiteral("t")};
        up.Token = QStringLiteral("TOK");
        up.Data = &data;
        m->Cancel();
        TPvLkPAMUploadPhotoResultRec uploaded;
        m->UploadPhoto(up, uploaded);
        TPvLkExecutionStatusRec s;
        m->GetExecutionStatus(s);
        EXPECT_EQ(s.ErrorCode, 4);
        EXPECT_TRUE(uploaded.PhotoId.isEmpty());
        // The operation must also have ended properly: a mapper left active after an abort would
        // look busy to its caller.
        EXPECT_FALSE(m->IsActive());
    }
    // For the photo bucket an empty log means that not even the login was sent, so the cancel is
    // noticed before signing in.
    EXPECT_TRUE(pvtest::peerLog(pb.baseUrl()).isEmpty());
    EXPECT_TRUE(pvtest::peerLog(pc.baseUrl()).isEmpty());
}
