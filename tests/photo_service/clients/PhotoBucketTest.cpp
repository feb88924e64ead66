// The photo bucket client against a loopback service that verifies every OAuth signature over the
// API host address, on the API host and on a user's API host (a second loopback address).
#include "common/TestSupport.h"
#include "PhotoPeerLog.h"
#include "photo_service/clients/PvLkPhotoBucketApi.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

class PhotoBucket : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::loadInetService();
        peer = new pvtest::PythonPeer(QStringLiteral(PV_TEST_SOURCE_DIR "/photobucket_peer.py"));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(peer->started()) << peer->errorText().toStdString();
        TPvLkPhotoBucketApi::ClearLoginCache();
        api = pv::makeIntf<TPvLkPhotoBucketApi>(settings());
        seen = pvtest::peerLog(peer->baseUrl()).size();
    }
    static TPvLkPBSettingsRec settings()
    {
        TPvLkPBSettingsRec s;
        s.APIHost = peer->baseUrl();
        s.DomainSuffix = QStringLiteral(".pb.example");
        s.ConsumerKey = QStringLiteral("peer-key");
        s.ConsumerSecret = QStringLiteral("peer-consumer-secret");
        return s;
    }
    QJsonArray requests() const
    {
        const QJsonArray all = pvtest::peerLog(peer->baseUrl());
        QJsonArray out;
        for (qsizetype i = seen; i < all.size(); ++i)
            out.append(all[i]);
        return out;
    }
    TPvLkExecutionStatusRec status()
    {
        TPvLkExecutionStatusRec s;
        api->GetExecutionStatus(s);
        return s;
    }
    TPvLkPBApiUserRec login()
    {
        TPvLkPBApiDirectLoginResultRec r;
        api->DirectLogin({QStringLiteral("ann b"), QStringLiteral("p&w ü=1")}, r);
        return {r.Token, r.TokenSecret, r.Subdomain};
    }

    static pvtest::PythonPeer* peer;
    pv::IntfPtr<TPvLkPhotoBucketApi> api;
    qsizetype seen = 0;
};
pvtest::PythonPeer* PhotoBucket::peer = nullptr;

} // namespace

TEST(PhotoBucketAlbumPath, NamesAndParts)
{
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
    EXPECT_EQ(r.Subdomain, QStringLiteral("127.0.0.2:%1").arg(peer->port()));
    EXPECT_EQ(r.HomeURL, QStringLiteral("http://h/ann"));
    EXPECT_NEAR(api->TimeOffset(), 100, 2);
    QJsonArray seenNow = requests();
    ASSERT_EQ(seenNow.size(), 1);
    const QJsonObject req = seenNow[0].toObject();
    EXPECT_TRUE(req[QStringLiteral("verified")].toBool());
    EXPECT_EQ(req[QStringLiteral("raw")].toString(), QStringLiteral("/login/direct/ann%20b"));

    // A second client within five minutes sends nothing.
    auto other = pv::makeIntf<TPvLkPhotoBucketApi>(settings());
    TPvLkPBApiDirectLoginResultRec again;
    other->DirectLogin({QStringLiteral("ann b"), QStringLiteral("p&w ü=1")}, again);
    TPvLkExecutionStatusRec s;
    other->GetExecutionStatus(s);
    EXPECT_TRUE(s.Success);
    EXPECT_EQ(again.Token, QStringLiteral("tok-ann"));
    EXPECT_EQ(requests().size(), 1);

    // Another password is another entry: the service refuses it.
    TPvLkPBApiDirectLoginResultRec wrong;
    other->DirectLogin({QStringLiteral("ann b"), QStringLiteral("other")}, wrong);
    other->GetExecutionStatus(s);
    EXPECT_FALSE(s.Success);
    EXPECT_EQ(s.ErrorMessage, QStringLiteral("401: Invalid login"));
    EXPECT_TRUE(wrong.Token.isEmpty());
}

TEST_F(PhotoBucket, UserCallsGoToUserHostSignedForApiHost)
{
    const TPvLkPBApiUserRec user = login();
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();

    TPvLkPBApiGetPhotoDetailResultRec detail;
    api->GetPhotoDetail({user, QStringLiteral("http://i42.pb.example/a b.jpg")}, detail);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(detail.Photo.Title, QStringLiteral("Sea"));
    EXPECT_EQ(detail.Photo.Description, QStringLiteral("Café <1>"));
    EXPECT_EQ(detail.Photo.URL, QStringLiteral("http://i42.pb.example/a.jpg"));
    EXPECT_EQ(detail.Photo.ThumbURL, QStringLiteral("http://t/a.jpg"));
    EXPECT_EQ(detail.Photo.Public, 1); // "x" is no number
    EXPECT_TRUE(detail.Photo.IsSponsored);

    TPvLkPBApiAddPhotoTagResultRec added;
    api->AddPhotoTag({user, QStringLiteral("m1"), QStringLiteral("sea & <sun>")}, added);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(added.Tag.TagId, QStringLiteral("7"));
    EXPECT_EQ(added.Tag.Tag, QStringLiteral("sea & <sun>"));

    TPvLkPBApiDeletePhotoResultRec deleted;
    api->DeletePhoto({user, QStringLiteral("m1")}, deleted);
    EXPECT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_TRUE(deleted.Success);

    const QJsonArray seenNow = requests();
    ASSERT_EQ(seenNow.size(), 4);
    const char* paths[] = {"/login/direct/ann b", "/media/http://i42.pb.example/a b.jpg", "/media/m1/tag", "/media/m1"};
    const char* hosts[] = {"127.0.0.1", "127.0.0.2", "127.0.0.2", "127.0.0.2"};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject req = seenNow[i].toObject();
        EXPECT_TRUE(req[QStringLiteral("verified")].toBool()) << i;
        EXPECT_EQ(req[QStringLiteral("host")].toString().toStdString(), hosts[i]) << i;
        EXPECT_EQ(QUrl::fromPercentEncoding(req[QStringLiteral("path")].toString().toUtf8()).toStdString(), paths[i]);
    }
    EXPECT_TRUE(seenNow[1].toObject()[QStringLiteral("raw")].toString().startsWith(
        QStringLiteral("/media/http%3A%2F%2Fi42.pb.example%2Fa%20b.jpg?")));
    EXPECT_EQ(seenNow[2].toObject()[QStringLiteral("params")].toObject()[QStringLiteral("tag")].toString(),
              QStringLiteral("sea & <sun>"));
    EXPECT_EQ(seenNow[3].toObject()[QStringLiteral("method")].toString(), QStringLiteral("DELETE"));
}

TEST_F(PhotoBucket, ConsumerCallsReadAlbumAddressAndTags)
{
    TPvLkPBApiGetAlbumURLResultRec url;
    api->GetAlbumURL({{}, {QStringLiteral("ann"), QStringLiteral("trips")}}, url);
    ASSERT_TRUE(status().Success) << status().ErrorMessage.toStdString();
    EXPECT_EQ(url.Path, QStringLiteral("albums/ann/ann%2Ftrips"));
    EXPECT_EQ(url.AlbumHost, QStringLiteral("s1.pb.example"));
    EXPECT_EQ(url.FeedHost, QStringLiteral("feed1.pb.example"));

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
    EXPECT_EQ(seenNow[0].toObject()[QStringLiteral("raw")].toString().section(QLatin1Char('?'), 0, 0),
              QStringLiteral("/album/ann%2Ftrips/url"));
    EXPECT_EQ(seenNow[2].toObject()[QStringLiteral("path")].toString(), QStringLiteral("/media/m1/tag/2"));
    for (const QJsonValue& v : seenNow)
        EXPECT_TRUE(v.toObject()[QStringLiteral("verified")].toBool());
}

TEST_F(PhotoBucket, FailuresAreReportedNotRead)
{
    struct Case {
        const char* what;
        std::function<void(TPvLkPhotoBucketApi&)> run;
        const char* message; // contained in the status message
    } cases[] = {
        {"wrong secret signs badly",
         [](TPvLkPhotoBucketApi& a) {
             TPvLkPBApiGetPhotoDetailResultRec r;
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
             a.GetPhotoDetail({{QStringLiteral("tok-ann"), QStringLiteral("sec-ann"), QStringLiteral("evil.example/x?")},
                               QStringLiteral("m")}, r);
         },
         "is not a host name"},
    };
    for (const Case& c : cases) {
        auto a = pv::makeIntf<TPvLkPhotoBucketApi>(settings());
        c.run(*a);
        TPvLkExecutionStatusRec s;
        a->GetExecutionStatus(s);
        EXPECT_FALSE(s.Success) << c.what;
        EXPECT_TRUE(s.ErrorMessage.contains(QLatin1String(c.message))) << c.what << ": " << s.ErrorMessage.toStdString();
    }

    // An HTML error page is no reply: its text is the message.
    TPvLkPBSettingsRec broken = settings();
    broken.APIHost = peer->baseUrl() + QStringLiteral("/html");
    auto a = pv::makeIntf<TPvLkPhotoBucketApi>(broken);
    TPvLkPBApiGetAlbumURLResultRec r;
    a->GetAlbumURL({QStringLiteral("x"), {}}, r);
    TPvLkExecutionStatusRec s;
    a->GetExecutionStatus(s);
    EXPECT_FALSE(s.Success);
    EXPECT_TRUE(r.Path.isEmpty());
}
