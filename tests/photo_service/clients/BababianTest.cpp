// The Bababian parts: the older multipart body, image address and date rules, and the upload page.
#include "common/TestSupport.h"
#include "PhotoPeerLog.h"
#include "photo_service/clients/MsMultiPartFormDataStream.h"
#include "photo_service/clients/PvLkPhotoApi.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// Checks the Bababian client at three levels: the multipart body as bytes in memory, the address
// and date rules as plain function calls, and whole requests against a local Python peer. The peer
// is started once for the suite and logs what it receives, so an upload can be compared byte for
// byte with a body put together here. The multipart stream throws on bad names, whereas the client
// reports failures through GetExecutionStatus, to be read after each call.
QByteArray bodyOf(TMsMultiPartFormDataStream& s)
{
    return s.buffer();
}

} // namespace

TEST(MsMultiPartBody, ByteLayout)
{
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end: 2 control bytes and 4 letters make 6.
    QByteArray file("\x00\x01jpeg", 6);
    QBuffer source(&file);
    source.open(QIODevice::ReadOnly);
    TMsMultiPartFormDataStream s;
    // Taken from the stream, so the expected body does not depend on which boundary it chose.
    const QByteArray b = s.Boundary().toLatin1();
    EXPECT_EQ(s.Boundary().left(27), QString(27, QLatin1Char('-')));
    s.AddFormField(QStringLiteral("file_type"), QStringLiteral("pho"));
    s.AddFormField(QStringLiteral("session_key"), QStringLiteral("K1"));
    s.AddFile(QStringLiteral("photo"), QStringLiteral("C:\\\u00e9t\u00e9.jpg"), true, &source, QStringLiteral("image/jpeg"));
    s.CloseParts();
    // Closing rewinds the stream, so a sender can read it from the start without a seek.
    EXPECT_EQ(s.pos(), 0);
    // The first delimiter stands bare and each later one follows a CRLF, which belongs to the
    // delimiter and not to the value before it. The file name goes out as UTF-8 with its backslash
    // unescaped, and the last delimiter ends in two more hyphens.
    const QByteArray expected = "--" + b + "\r\nContent-Disposition: form-data; name=\"file_type\"\r\n\r\npho"
        + "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"session_key\"\r\n\r\nK1"
        + "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"C:\\" + QString::fromUtf16(u"\u00e9t\u00e9.jpg").toUtf8()
        + "\"\r\nContent-Type: image/jpeg\r\n\r\n" + file + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(bodyOf(s), expected);
    EXPECT_EQ(s.ContentType(), QStringLiteral("multipart/form-data; boundary=") + s.Boundary());

    // A body that starts with a file part starts with CRLF; after closing, a field starts bare again.
    TMsMultiPartFormDataStream f;
    f.AddFile(QStringLiteral("photo"), QStringLiteral("a"), false, nullptr, QStringLiteral("image/jpeg"));
    EXPECT_TRUE(bodyOf(f).startsWith("\r\n--"));
    f.CloseParts();
    // The old size marks where the next part must begin. Finding the hyphens exactly there shows
    // that the field is appended although closing rewound the stream, and that no CRLF comes
    // first.
    const qsizetype closed = bodyOf(f).size();
    f.AddFormField(QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(bodyOf(f).mid(closed, 2), QByteArray("--"));
}

TEST(MsMultiPartBody, NamesThatWouldBreakAHeaderAreRefused)
{
    struct Case {
        QString name, file, type;
    };
    const Case cases[] = {
        {QStringLiteral("a\"b"), QStringLiteral("f"), QStringLiteral("image/jpeg")},
        {QStringLiteral("a\r\nX: y"), QStringLiteral("f"), QStringLiteral("image/jpeg")},
        {QStringLiteral("photo"), QStringLiteral("f\".jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("photo"), QStringLiteral("f\n.jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("photo"), QStringLiteral("f"), QStringLiteral("image/jpeg\r\nX: y")},
    };
    // A quote would end the quoted value early, and a line break would start a header of its own.
    // All three texts are checked before the first byte is written, hence the size of 0.
    for (const Case& c : cases) {
        TMsMultiPartFormDataStream s;
        EXPECT_THROW(s.AddFile(c.name, c.file, true, nullptr, c.type), EPvMsMultiPartError);
        EXPECT_EQ(s.size(), 0) << "nothing written";
    }
    TMsMultiPartFormDataStream s;
    // Form fields follow the same rule, and a lone CR is enough to be refused.
    EXPECT_THROW(s.AddFormField(QStringLiteral("x\ry"), QStringLiteral("v")), EPvMsMultiPartError);
}

TEST(BababianRules, ImageAddressSplit)
{
    struct Case {
        const char* src;
        const char* image;
        const char* thumb;
    };
    const Case cases[] = {
        {"http://i.b/p/abc_240.jpg", "http://i.b/p/abc.jpg", "http://i.b/p/abc_100.jpg"},
        {"http://i.b/p/abc_75.jpg", "http://i.b/p/abc.jpg", "http://i.b/p/abc_100.jpg"},
        {"http://i.b/p/abc.jpg", "http://i.b/p/abc.jpg", "http://i.b/p/abc_100.jpg"},
        {"http://i.b/p/abc.jpeg2", "http://i.b/p/abc.jpeg", "http://i.b/p/abc_100.jpeg"},
        {"noextension", "noextension", "noextension"},
    };
    // A size suffix such as _240 or _75 is dropped for the full image, and _100 goes in before the
    // extension for the thumbnail. A trailing character after .jpeg is cut off, and an address
    // without an extension comes back unchanged for both.
    for (const Case& c : cases) {
        QString image, thumb;
        PvPhotoApi::SplitImageURL(QLatin1String(c.src), image, thumb);
        EXPECT_EQ(image, QLatin1String(c.image)) << c.src;
        EXPECT_EQ(thumb, QLatin1String(c.thumb)) << c.src;
    }
}

TEST(BababianRules, ServiceDates)
{
    const QDateTime expected(QDate(2008, 3, 9), QTime(14, 5, 6));
    for (const char* text : {"2008-03-09 14:05:06", "2008:03:09 14:05:06", "2008-03-09&#32;14:05:06"})
        EXPECT_EQ(pv::toQDateTime(PvPhotoApi::ParseServiceDate(QLatin1String(text))), expected) << text;
    // Empty, non-numeric, out of range (month 13) and too short texts all fall back to the current
    // time.
    for (const char* text : {"", "2008-xx-09 14:05:06", "2008-13-09 14:05:06", "short"}) {
        // Taken before the call, so the fallback cannot be earlier; a date wrongly read as 2008
        // would fall far below it. The small tolerance absorbs rounding.
        const double before = pv::Now();
        const double v = PvPhotoApi::ParseServiceDate(QLatin1String(text));
        EXPECT_GE(v, before - 1e-6) << text;
    }
}

namespace {

class BababianPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::loadInetService();
        // One peer process serves all tests of the suite; the pointer is static and is freed in
        // TearDownTestSuite.
        peer = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/flickr_peer.py"), {QStringLiteral("x")});
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    // Checked before each test, so a peer that did not start fails it with the peer's own error
    // text.
    void SetUp() override { ASSERT_TRUE(peer->started()) << peer->errorText().toStdString(); }
    // Gives a fresh client on each call, so the status of one request cannot be mistaken for that
    // of another. It speaks plain HTTP to the loopback address on the port the peer reports.
    static pv::IntfPtr<IPvLkPhotoApi> api()
    {
        TPvLkPAHostInfoRec h;
        h.EndPoint = QStringLiteral("127.0.0.1/bababian/xmlrpc");
        h.Port = peer->port();
        h.Https = false;
        h.APIKey = QStringLiteral("BKEY");
        pv::IntfPtr<IPvLkPhotoApi> a = PvPhotoApi::Create();
        a->InitConnection(false, TPvJProxyRec{});
        a->SetHostInfo(h);
        return a;
    }
    static QJsonObject lastEntry() { return pvtest::peerLog(peer->baseUrl()).last().toObject(); }
    static pvtest::PythonPeer* peer;
};
pvtest::PythonPeer* BababianPeer::peer = nullptr;

} // namespace

TEST_F(BababianPeer, UploadSendsTheOlderBodyByteForByte)
{
    QByteArray photo(2048, 'b');
    QBuffer data(&photo);
    data.open(QIODevice::ReadOnly);
    TPvLkPABababianUploadPhotoInfoRec info;
    info.FileName = QStringLiteral("holiday.jpg");
    info.UploadKey = QStringLiteral("SESSION1");
    // The record only points to the buffer, which must be open and outlive the call.
    info.PhotoData = &data;
    auto a = api();
    const auto r = a->BababianUploadPhoto(info);
    TPvLkExecutionStatusRec s;
    a->GetExecutionStatus(s);
    ASSERT_TRUE(s.Success) << s.ErrorMessage.toStdString();
    EXPECT_EQ(r.PhotoId, QStringLiteral("ABC123"));
    EXPECT_EQ(r.ImageURL, QStringLiteral("http://img.example/p/ABC123.jpg"));
    EXPECT_TRUE(r.URL.endsWith(QStringLiteral("/phoinfo/ABC123")));
    const QJsonObject e = lastEntry();
    const QString ctype = e[QStringLiteral("ctype")].toString();
    // The boundary comes from the request's Content-Type header, so the comparison also proves
    // that header and body agree on it.
    const QByteArray b = ctype.section(QStringLiteral("boundary="), 1).toLatin1();
    const QByteArray expected = "--" + b + "\r\nContent-Disposition: form-data; name=\"file_type\"\r\n\r\npho"
        + "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"session_key\"\r\n\r\nSESSION1"
        + "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"C:\\holiday.jpg\"\r\n"
        + "Content-Type: image/jpeg\r\n\r\n" + photo + "\r\n--" + b + "--\r\n";
    // The log carries the body as hex, as JSON text cannot hold arbitrary bytes.
    EXPECT_EQ(QByteArray::fromHex(e[QStringLiteral("body_hex")].toString().toLatin1()), expected);

    // The page without the success text is the failure, with the page as its message.
    QBuffer again(&photo);
    again.open(QIODevice::ReadOnly);
    info.UploadKey = QStringLiteral("refuse");
    info.PhotoData = &again;
    auto b2 = api();
    EXPECT_TRUE(b2->BababianUploadPhoto(info).PhotoId.isEmpty());
    b2->GetExecutionStatus(s);
    EXPECT_FALSE(s.Success);
    EXPECT_TRUE(s.ErrorMessage.contains(QStringLiteral("<html>")));
    // A file name that would break the part header is refused before anything is sent.
    info.FileName = QStringLiteral("a\"b.jpg");
    auto c = api();
    c->BababianUploadPhoto(info);
    c->GetExecutionStatus(s);
    EXPECT_FALSE(s.Success);
    // The exception does not leave the client: its class name arrives in the status.
    EXPECT_EQ(s.ErrorClass, QStringLiteral("EPvMsMultiPartError"));
}

TEST_F(BababianPeer, SetListPagesKeepTheFirstFailure)
{
    auto a = api();
    const auto r = a->BababianGetSetList({QStringLiteral("three"), 1, 20});
    TPvLkExecutionStatusRec s;
    a->GetExecutionStatus(s);
    EXPECT_TRUE(s.Success) << s.ErrorMessage.toStdString();
    // One entry stands ahead of S1, so the sets S1 to S3 sit at 1 to 3 and the size is 4.
    ASSERT_EQ(r.Sets.size(), 4);
    EXPECT_EQ(r.Sets[1].Title, QStringLiteral("S1"));
    EXPECT_EQ(r.Sets[3].Title, QStringLiteral("S3"));
    EXPECT_EQ(r.Sets[2].CoverURL, QStringLiteral("http://img/2_240.jpg"));
    EXPECT_EQ(r.Sets[3].PhotoCount, 3);
    // A reply that is not an array is a broken reply, not a success.
    auto b = api();
    b->BababianGetUserTagList(QStringLiteral("u"));
    b->GetExecutionStatus(s);
    EXPECT_FALSE(s.Success);
}
