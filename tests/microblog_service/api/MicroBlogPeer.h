#pragma once
// The one loopback peer of the microblog wire formats, started once per test process, and the
// registry settings that point every host kind at it.
#include "common/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

namespace pvtest {

class MicroBlogPeer {
public:
    // Started on first use; fails the calling test when it cannot start.
    static MicroBlogPeer& instance();
    bool started() const { return m_peer && m_peer->started() && !m_ports.isEmpty(); }
    int port(const QString& kind) const { return m_ports.value(kind); }
    QString address(const QString& kind) const { return QStringLiteral("http://127.0.0.1:%1").arg(port(kind)); }

    void reset();
    void credentials(const QJsonObject& consumers, const QJsonObject& tokens);
    // kind, method, path; the rest of the reply's fields in extra (status, type, delay, truncate, repeat, token).
    void reply(const QString& kind, const QString& method, const QString& path, const QString& body,
               const QJsonObject& extra = {});
    // The test's browser follows the sign-in redirect; options "deny" and "plain" (the token alone).
    void browse(const QString& url, const QJsonObject& options = {});
    QJsonArray log();

private:
    MicroBlogPeer();
    QByteArray control(const QByteArray& method, const QByteArray& path, const QByteArray& body);
    std::unique_ptr<PythonPeer> m_peer;
    QMap<QString, int> m_ports;
};

// Writes the host settings of every kind (and the given extra values) into the store file.
void writeMicroBlogSettings(const QString& storeFile, const QMap<QString, QString>& extra = {});
// The test process's user settings (a config folder of its own) point the microblog library at the
// peer; once per process.
void useMicroBlogPeerSettings();

} // namespace pvtest
