#pragma once
// Single-instance guard: the first instance holds a lock file and listens on a per-user local
// socket; a later instance finds the lock taken, sends the wake-up message and ends.
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

inline constexpr int kWakeUpMessage = 6579;
inline const QString kPvJotaraInstanceIdentity =
    QStringLiteral("PARVANE_JOTARA-{2CC9AD14-D9D5-4E38-917A-FC6A448F3102}");

class TPvJLibSys {
public:
    // An empty identity skips the check. Otherwise the check runs at once: see IsSecondInstance.
    explicit TPvJLibSys(const QString& identity);
    ~TPvJLibSys();
    TPvJLibSys(const TPvJLibSys&) = delete;
    TPvJLibSys& operator=(const TPvJLibSys&) = delete;

    // True when another instance runs: it has been sent the wake-up message and this process
    // must end with exit code 0 before it creates anything else.
    bool IsSecondInstance() const { return m_secondInstance; }
    // True when this process holds the instance lock.
    bool IsFirstInstance() const { return m_lockFd >= 0; }

    // Called on the main thread with the message number when a later instance wakes this one.
    void SetWakeUpHandler(std::function<void(int)> handler) { m_onWake = std::move(handler); }

    // Where the lock file and the socket live: the user's runtime folder.
    static QString RuntimeFolder();

private:
    void CheckSingleInstance(const QString& identity);
    bool NotifyFirstInstance(const QString& socketPath);
    void Listen(const QString& socketPath);

    int m_lockFd = -1;
    bool m_secondInstance = false;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void(int)> m_onWake;
};
