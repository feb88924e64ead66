// The multipart post and the address check exports against the loopback test server.
#include "InetServiceFixture.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

class InetPostAndCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/http_test_server.py"));
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->started()) << server->errorText().toStdString(); }
    static QString url(const QString& path) { return server->baseUrl() + path; }
    static pvtest::PythonPeer* server;
};
pvtest::PythonPeer* InetPostAndCheck::server = nullptr;

} // namespace

TEST_F(InetPostAndCheck, PostSendsTheBodyWithItsContentType)
{
    auto post = pvtest::bindInetExport<IPvHTTPPostFile>("HTTPPost");
    ASSERT_TRUE(post);
    QByteArray bytes("--b\r\nabc\r\n--b--\r\n");
    QBuffer body(&bytes);
    body.open(QIODevice::ReadOnly);
    body.seek(5); // the whole body goes, wherever the stream stands
    QByteArray reply;
    TPvLkExecutionStatusRec status;
    TPvHTTPPostFileInfoRec info;
    info.URL = url(QStringLiteral("/echo"));
    info.ContentType = QStringLiteral("multipart/form-data; boundary=b");
    ASSERT_TRUE(post->PostFile(info, &body, reply, status)) << status.ErrorMessage.toStdString();
    const QJsonObject echo = QJsonDocument::fromJson(reply).object();
    EXPECT_EQ(echo[QStringLiteral("method")].toString(), QStringLiteral("POST"));
    EXPECT_EQ(QByteArray::fromHex(echo[QStringLiteral("body_hex")].toString().toLatin1()), bytes);
    EXPECT_EQ(echo[QStringLiteral("headers")].toObject()[QStringLiteral("content-type")].toString(), info.ContentType);

    info.URL = url(QStringLiteral("/status/500"));
    EXPECT_FALSE(post->PostFile(info, &body, reply, status));
    EXPECT_FALSE(status.Success);
    EXPECT_EQ(reply, QByteArray("status 500")) << "the server's answer stays readable";

    // Aborted before it starts: nothing is sent and the status says so.
    post->Abort();
    info.URL = url(QStringLiteral("/echo"));
    EXPECT_FALSE(post->PostFile(info, &body, reply, status));
    EXPECT_EQ(status.ErrorCode, 4);
}

TEST_F(InetPostAndCheck, AddressCheck)
{
    struct Case {
        QString path;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("/status/200"), true},
        {QStringLiteral("/status/404"), false},
        {QStringLiteral("/redirect?to=/status/200"), true},
        {QStringLiteral("/nothing"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto check = pvtest::bindInetExport<IPvURLValidCheck>("CheckURLValid");
        ASSERT_TRUE(check);
        TPvCheckCompleteRec complete;
        EXPECT_EQ(check->CheckURL(url(c.path), complete), c.valid);
        EXPECT_EQ(complete.Valid, c.valid);
        EXPECT_EQ(complete.Action.ExecutionStatus.Success, c.valid);
        EXPECT_EQ(complete.Text2.isEmpty(), c.valid);
    }
}
