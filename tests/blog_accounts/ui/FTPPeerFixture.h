#pragma once
// FTP peers for the online storage tests, started once per suite: a plain FTP server and an FTPS
// server with a self-signed certificate (user "user", password "secret"), python's http.server
// serving the plain server's folder as its web address, and a port that nobody listens on.
// The photo manager trusts the FTPS certificate through its CA-file setting (TrustSecurePeer).
#include "common/ProgramPath.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/FTPTestPeer.h"

#include <QFile>
#include <QString>
#include <QTcpServer>
#include <memory>

namespace ftppeers {

inline const QString kFTPScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../../companion/PvInetService/ftp_test_server.py");
inline const QString kUser = QStringLiteral("user");
inline const QString kPassword = QStringLiteral("secret");

// http.server over one folder, on a free loopback port, printing "PORT n" when ready.
inline const char kWebServerScript[] = R"(#!/usr/bin/python3
import functools, http.server, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=sys.argv[1]))
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
)";

class FTPPeerSet {
public:
    FTPPeerSet()
    {
        m_plain = std::make_unique<pvtest::FTPTestPeer>(false, kFTPScript);
        m_secure = std::make_unique<pvtest::FTPTestPeer>(true, kFTPScript);
        const QString script = m_folder.file(QStringLiteral("web_server.py"));
        pvtest::writeFile(script, QByteArray(kWebServerScript));
        if (m_plain->started())
            m_web = std::make_unique<pvtest::PythonPeer>(script, QStringList{m_plain->root()});
        // A port that was free a moment ago: nothing answers there.
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0))
            m_closedPort = probe.serverPort();
        probe.close();
    }

    bool started() const { return m_plain->started() && m_secure->started() && m_web && m_web->started() && m_closedPort > 0; }
    QString errorText() const
    {
        return m_plain->errorText() + m_secure->errorText() + (m_web ? m_web->errorText() : QStringLiteral("no web server"));
    }
    pvtest::FTPTestPeer& plain() { return *m_plain; }
    pvtest::FTPTestPeer& secure() { return *m_secure; }
    // The web address of a folder of the plain server ("" the top), ending in "/".
    QString webAddress(const QString& folder = {}) const
    {
        QString address = QStringLiteral("http://127.0.0.1:%1/").arg(m_web->port());
        if (!folder.isEmpty())
            address += folder + QLatin1Char('/');
        return address;
    }
    int closedPort() const { return m_closedPort; }

private:
    pvtest::TempFolder m_folder;
    std::unique_ptr<pvtest::FTPTestPeer> m_plain;
    std::unique_ptr<pvtest::FTPTestPeer> m_secure;
    std::unique_ptr<pvtest::PythonPeer> m_web;
    int m_closedPort = 0;
};

// For a suite: StartPeers in SetUpTestSuite, StopPeers in TearDownTestSuite.
struct FTPPeerSuite {
    static void StartPeers()
    {
        if (!peers)
            peers = new FTPPeerSet();
    }
    static void StopPeers()
    {
        delete peers;
        peers = nullptr;
    }
    static inline FTPPeerSet* peers = nullptr;
};

} // namespace ftppeers
