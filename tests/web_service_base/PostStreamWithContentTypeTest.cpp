// A body posted with the caller's own Content-Type (multipart uploads of the microblog library).
#include "WebClientFixture.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

class ContentTypePost : public ::testing::Test {
protected:
    void SetUp() override
    {
        pvtest::loadInetService();
        server = std::make_unique<pvtest::PythonPeer>(pvtest::serverScript());
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
    }
    QString url(const QString& path) const { return server->baseUrl() + path; }
    static QJsonObject json(const QByteArray& raw) { return QJsonDocument::fromJson(raw).object(); }

    std::unique_ptr<pvtest::PythonPeer> server;
    // Declared after server, so it is destroyed first, while the peer object still exists.
    TPvJIndyCaller http;
};

TEST_F(ContentTypePost, BodyAndTypeArriveAsGivenAlsoAfterARedirect)
{
    QByteArray body("--xyz\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\nhello\r\n--xyz--\r\n");
    QBuffer source(&body);
    source.open(QIODevice::ReadOnly);
    // Starting at the end makes the body check below fail if the call sends from the current
    // position, since nothing would be left to read.
    source.seek(body.size()); // the call rewinds it
    const QString type = QStringLiteral("multipart/form-data; boundary=xyz");
    for (int requestType : {0, 1}) {
        http.SetRequestType(requestType); // the request type does not choose the content type here
        // The target's ? and = are percent-encoded so that they stay inside the "to" value;
        // decoded, it is /echo?at=moved. The address is set again on each pass because following
        // the redirect changes http.URL().
        http.SetURL(url(QStringLiteral("/redirect?to=/echo%3Fat%3Dmoved")));
        // Old content shows that the reply replaces the buffer: leftover bytes before the JSON
        // would make it unparsable.
        QByteArray response("old");
        http.PostStreamWithContentType(&source, type, response);
        const QJsonObject e = json(response);
        EXPECT_EQ(e[QStringLiteral("method")].toString(), QStringLiteral("POST"));
        EXPECT_EQ(e[QStringLiteral("headers")].toObject()[QStringLiteral("content-type")].toString(), type);
        // The echo reports the body as hex, so the CRLFs and boundary lines are compared byte for
        // byte.
        EXPECT_EQ(QByteArray::fromHex(e[QStringLiteral("body_hex")].toString().toLatin1()), body);
        EXPECT_EQ(http.URL(), url(QStringLiteral("/echo?at=moved")));
    }
}

TEST_F(ContentTypePost, FailureReachesTheStatusAndTheCaller)
{
    QByteArray body("x=1");
    QBuffer source(&body);
    source.open(QIODevice::ReadOnly);
    http.SetURL(url(QStringLiteral("/status/500")));
    QByteArray response("old");
    // The failure has to show twice: as an exception here, and in the status record, which is
    // still readable after the throw.
    EXPECT_ANY_THROW(http.PostStreamWithContentType(&source, QStringLiteral("text/plain"), response));
    TPvLkExecutionStatusRec st;
    http.GetExecutionStatus(st);
    EXPECT_FALSE(st.Success);
}

} // namespace
