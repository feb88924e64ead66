/*
 * Runs a Python script as a loopback HTTP server for the tests and writes registry settings that
 * lead the library to it. The constructor starts the script and reads its port announcements.
 * After that, the scripting methods turn their arguments into JSON and pass through control() to
 * exchange(), which opens one connection per call to the script's control port. The settings
 * writers go through instance(), so the ports are known before an address is written. Tests share
 * the single peer and the state it holds, so a test has to reset it before scripting replies or
 * counting requests.
 */
#include "MicroBlogPeer.h"

#include "microblog_service/api/PvMicroBlogApiSettings.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "common/ProgramPath.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>

// Other test folders that talk to the peer name the folder of its script.
#ifndef PV_MICROBLOG_PEER_DIR
#define PV_MICROBLOG_PEER_DIR PV_TEST_SOURCE_DIR
#endif

namespace pvtest {

namespace {

// Pairs a peer kind with the registry value that holds its host. Kinds without a row, such as
// jiwai or digu, are reached through URLs the tests build from address().
const char* const kKindSettings[][2] = {
    {"twitter", "TwitterApiHost"}, {"twitterupload", "TwitterUploadHost"}, {"fanfouweb", "FanfouWebHost"},
    {"fanfou", "FanfouApiHost"},   {"sina", "SinaApiHost"},               {"tencent", "TencentOpenHost"},
    {"netease", "NetEaseApiHost"}, {"sohu", "SohuApiHost"},               {"plurk", "PlurkHost"},
};

// One blocking HTTP/1.0 exchange with the peer's control port; the reply's body.
QByteArray exchange(int port, const QByteArray& method, const QByteArray& path, const QByteArray& body)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return {};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    QByteArray data;
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // HTTP/1.0 without keep-alive lets the server mark the end of the reply by closing the
        // connection, which is what ends the receive loop below.
        const QByteArray request = method + ' ' + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                   + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
        // SIGPIPE that would end the test process. A partial send counts as failure and leaves
        // data empty.
        if (::send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == ssize_t(request.size())) {
            char buf[65536];
            ssize_t n;
            while ((n = ::recv(s, buf, sizeof buf, 0)) > 0)
                data.append(buf, n);
        }
    }
    ::close(s);
    // The status line is not looked at, so an error reply's body is returned like any other.
    // Without a blank line after the headers the result is empty.
    const qsizetype end = data.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : data.mid(end + 4);
}

} // namespace

MicroBlogPeer& MicroBlogPeer::instance()
{
    static MicroBlogPeer peer;
    // Checked on each call, so each test that needs a peer that did not start reports it. EXPECT
    // does not return, so the caller still gets the object.
    EXPECT_TRUE(peer.started()) << (peer.m_peer ? peer.m_peer->errorText().toStdString() : std::string());
    return peer;
}

MicroBlogPeer::MicroBlogPeer()
    : m_peer(std::make_unique<PythonPeer>(pvtest::programPath(PV_MICROBLOG_PEER_DIR "/microblog_peer.py")))
{
    if (!m_peer->started())
        return;
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    // Reading stops once READY has arrived, so the script has to print its KIND lines before it.
    // After 15 seconds the lines received so far are parsed.
    while (!out.contains("READY") && timer.elapsed() < 15000)
        out += m_peer->readAllStdout();
    // "KIND sina 40001" stores port 40001 under "sina"; lines without exactly three words are
    // skipped.
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 3 && parts[0] == "KIND")
            m_ports.insert(QString::fromLatin1(parts[1]), parts[2].toInt());
    }
}

QByteArray MicroBlogPeer::control(const QByteArray& method, const QByteArray& path, const QByteArray& body)
{
    return exchange(m_peer->port(), method, path, body);
}

void MicroBlogPeer::reset()
{
    control("POST", "/_control/reset", "{}");
}

void MicroBlogPeer::credentials(const QJsonObject& consumers, const QJsonObject& tokens)
{
    control("POST", "/_control/credentials",
            QJsonDocument(QJsonObject{{"consumers", consumers}, {"tokens", tokens}}).toJson(QJsonDocument::Compact));
}

void MicroBlogPeer::reply(const QString& kind, const QString& method, const QString& path, const QString& body,
                          const QJsonObject& extra)
{
    // Starting from extra and then setting the four named fields makes the arguments win over
    // equal keys in extra.
    QJsonObject o = extra;
    o["kind"] = kind;
    o["method"] = method;
    o["path"] = path;
    o["body"] = body;
    control("POST", "/_control/reply", QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void MicroBlogPeer::browse(const QString& url, const QJsonObject& options)
{
    QJsonObject body = options;
    body["url"] = url;
    control("POST", "/_control/browse", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A failed exchange gives an empty array, just like a log without requests.
QJsonArray MicroBlogPeer::log()
{
    return QJsonDocument::fromJson(control("GET", "/_control/log", {})).array();
}

void writeMicroBlogSettings(const QString& storeFile, const QMap<QString, QString>& extra)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    QMap<QString, QString> values;
    for (const auto& row : kKindSettings)
        values.insert(QString::fromLatin1(row[1]), peer.address(QString::fromLatin1(row[0])));
    values.insert(QStringLiteral("RequestPause"), QStringLiteral("0"));
    // Inserted last, so a caller's value replaces a host or the pause of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        values.insert(it.key(), it.value());
    QByteArray ini = "[HKEY_CURRENT_USER\\" + TPvMicroBlogApiSettings::keyPath().toUtf8() + "]\n";
    for (auto it = values.begin(); it != values.end(); ++it)
        ini += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    ASSERT_TRUE(writeFile(storeFile, ini));
}

void useMicroBlogPeerSettings()
{
    // Static, so the folder outlives this call and the library can read its settings until the
    // process ends.
    static TempFolder config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QDir().mkpath(config.path() + QStringLiteral("/Parvane"));
    writeMicroBlogSettings(config.path() + QStringLiteral("/Parvane/Registry.ini"),
                           {{QStringLiteral("JiwaiApiHost"), MicroBlogPeer::instance().address(QStringLiteral("jiwai"))}});
}

} // namespace pvtest
