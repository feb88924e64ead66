#pragma once
// The blog peer (tests/peers/blog-peer, a private WordPress on 127.0.0.1) in a temporary folder,
// stopped and removed with the object.
#include "common/TestSupport.h"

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

    // Starts it (a cold start takes some seconds); false when it did not come up.
    bool start()
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {m_tool, QStringLiteral("start"), m_folder.file(QStringLiteral("peer"))});
        if (!p.waitForFinished(300000) || p.exitCode() != 0)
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
    QString xmlrpc() const { return m_env.value(QStringLiteral("BLOG_PEER_XMLRPC")); }
    QString user() const { return m_env.value(QStringLiteral("BLOG_PEER_USER")); }
    QString password() const { return m_env.value(QStringLiteral("BLOG_PEER_PASSWORD")); }

private:
    QString m_tool;
    TempFolder m_folder;
    QMap<QString, QString> m_env;
};

} // namespace pvtest
