#pragma once
// The blog peer (tests/peers/blog-peer, a private WordPress on 127.0.0.1) in a temporary folder,
// stopped and removed with the object.
#include "common/TestSupport.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QString>

namespace pvtest {

class BlogPeer {
public:
    explicit BlogPeer(const QString& tool) : m_tool(tool) {}
    ~BlogPeer()
    {
        if (!m_env.isEmpty())
            QProcess::execute(QStringLiteral("bash"), {m_tool, QStringLiteral("stop"), m_folder.file(QStringLiteral("peer"))});
    }
    BlogPeer(const BlogPeer&) = delete;
    BlogPeer& operator=(const BlogPeer&) = delete;

    // Starts it (a cold start takes some seconds); false when it did not come up. Suites running at
    // once start their peers one after another (several cold starts together could starve each other
    // past their waits), and a start that failed is tried once more.
    bool start()
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (startOnce())
                return true;
            QProcess::execute(QStringLiteral("bash"), {m_tool, QStringLiteral("stop"), m_folder.file(QStringLiteral("peer"))});
        }
        return false;
    }
    QString xmlrpc() const { return m_env.value(QStringLiteral("BLOG_PEER_XMLRPC")); }
    QString user() const { return m_env.value(QStringLiteral("BLOG_PEER_USER")); }
    QString password() const { return m_env.value(QStringLiteral("BLOG_PEER_PASSWORD")); }
    // The second user, of role author; the password holds characters that need escaping.
    QString authorUser() const { return m_env.value(QStringLiteral("BLOG_PEER_AUTHOR_USER")); }
    QString authorPassword() const { return m_env.value(QStringLiteral("BLOG_PEER_AUTHOR_PASSWORD")); }
    QString home() const { return m_env.value(QStringLiteral("BLOG_PEER_URL")); }

private:
    bool startOnce()
    {
        m_env.clear();
        QProcess p;
        // the peer is stopped once this process is gone, also when it is killed mid-test
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BLOG_PEER_OWNER"), QString::number(QCoreApplication::applicationPid()));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("flock"), {QStringLiteral("-o"), QDir::temp().filePath(QStringLiteral("pv-blog-peer-start.lock")), QStringLiteral("bash"), m_tool,
                                          QStringLiteral("start"), m_folder.file(QStringLiteral("peer"))});
        if (!p.waitForFinished(600000) || p.exitCode() != 0)
            return false;
        // KEY='value' lines, shell-quoted: a ' inside is written '\''
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            QString value = line.mid(eq + 1);
            value = value.mid(1, value.size() - 2).replace(QStringLiteral("'\\''"), QStringLiteral("'"));
            m_env.insert(line.left(eq), value);
        }
        return !xmlrpc().isEmpty();
    }

    QString m_tool;
    TempFolder m_folder;
    QMap<QString, QString> m_env;
};

} // namespace pvtest
