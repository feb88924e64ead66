#include "core/PvJLibSys.h"
#include "core/ui/HourglassCursor.h"

#include <QDir>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TPvJLibSys::TPvJLibSys(const QString& identity)
{
    if (!identity.isEmpty())
        CheckSingleInstance(identity);
}

TPvJLibSys::~TPvJLibSys()
{
    if (m_server) {
        const QString path = m_server->fullServerName();
        m_server->close();
        QFile::remove(path);
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

QString TPvJLibSys::RuntimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

void TPvJLibSys::CheckSingleInstance(const QString& identity)
{
    pv::HourglassCursor busy;
    const QString base = RuntimeFolder() + QLatin1Char('/') + identity;
    const QString lockPath = base + QStringLiteral("MUTEX.lock");
    const QString socketPath = base + QStringLiteral(".sock");

    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // without a lock file the program runs unprotected, as it would without the check
    // The kernel drops the lock with the process, so a crashed instance leaves nothing that blocks.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        Listen(socketPath);
        return;
    }
    ::close(fd);
    NotifyFirstInstance(socketPath);
    m_secondInstance = true;
}

bool TPvJLibSys::NotifyFirstInstance(const QString& socketPath)
{
    // The first instance may still be on its way to listening: try for a short while.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(250)) {
            socket.write(QByteArray::number(kWakeUpMessage) + '\n');
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(100);
    }
    return false; // the message is lost, as with a stale window handle
}

void TPvJLibSys::Listen(const QString& socketPath)
{
    QFile::remove(socketPath); // left by a crashed instance; we hold the lock now
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath))
        return;
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto drain = [this, socket] {
                while (socket->canReadLine()) {
                    bool ok = false;
                    const int msg = socket->readLine().trimmed().toInt(&ok);
                    // Only the wake-up message is accepted from a peer.
                    if (ok && msg == kWakeUpMessage && m_onWake)
                        m_onWake(msg);
                }
            };
            QObject::connect(socket, &QLocalSocket::readyRead, socket, drain);
            drain();
        }
    });
}
