#pragma once
// A loopback FTP or FTPS server over a temporary folder (user "user", password "secret"); for
// FTPS a self-signed certificate for 127.0.0.1 made by openssl, trusted through its file only.
// The files it receives go below rootParent when one is given (a folder of their own there).
#include "common/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace pvtest {

class FTPTestPeer {
public:
    explicit FTPTestPeer(bool secure, const QString& script, const QString& rootParent = QString())
    {
        if (!rootParent.isEmpty())
            m_rootFolder = std::make_unique<QTemporaryDir>(rootParent + QStringLiteral("/pvjotara-ftp-XXXXXX"));
        QDir(rootParent.isEmpty() ? m_folder.path() : m_rootFolder->path()).mkpath(QStringLiteral("root"));
        QStringList args{root()};
        if (secure) {
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                           QStringLiteral("-keyout"), m_folder.file(QStringLiteral("key.pem")), QStringLiteral("-out"), caFile(),
                           QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
            if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
                m_error = QString::fromUtf8(openssl.readAllStandardError());
                return;
            }
            args << caFile() << m_folder.file(QStringLiteral("key.pem"));
        }
        m_peer = std::make_unique<PythonPeer>(script, args);
        if (!m_peer->started())
            m_error = m_peer->errorText();
    }

    bool started() const { return m_peer && m_peer->started(); }
    QString errorText() const { return m_error; }
    int port() const { return m_peer ? m_peer->port() : 0; }
    QString root() const { return (m_rootFolder ? QDir(m_rootFolder->path()) : QDir(m_folder.path())).filePath(QStringLiteral("root")); }
    QString caFile() const { return m_folder.file(QStringLiteral("cert.pem")); }
    // What the server printed so far (LOGIN-FAILED, STORED lines).
    QByteArray events()
    {
        if (m_peer)
            m_printed += m_peer->readAllStdout();
        return m_printed;
    }

private:
    TempFolder m_folder;
    std::unique_ptr<QTemporaryDir> m_rootFolder;
    std::unique_ptr<PythonPeer> m_peer;
    QString m_error;
    QByteArray m_printed;
};

} // namespace pvtest
