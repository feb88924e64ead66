#pragma once
// The crash tests' parts: a relay between the hub and a peer that can hold a request or the peer's
// answer, and a run of the crash child that the test kills (SIGKILL) at a mark.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

namespace crashtest {

// A TCP relay on 127.0.0.1 to a peer's port. Connections pass through, but the first one whose request
// holds the marker text (after skipping as many such requests as asked) is held as the mode says: its
// request never reaches the peer, only a part of it does (the caller is cut while sending; when the
// caller goes away the peer's connection is closed mid-request, as a direct one would be), or the
// peer's whole answer is kept from the caller. A held connection's peer side is left to finish on its own.
class HoldingRelay : public QObject {
public:
    enum Mode { PassThrough, HoldRequest, HoldRequestPart, HoldAnswer };

    explicit HoldingRelay(quint16 peerPort);
    ~HoldingRelay() override;
    quint16 port() const { return m_server.serverPort(); }

    // A new hold for the next request that carries marker, after skip such requests passed.
    void hold(Mode mode, const QByteArray& marker, int skip = 0);
    // The held request was seen (HoldRequest), its part reached the peer (HoldRequestPart), or the
    // peer's whole answer to it is kept (HoldAnswer).
    bool holding() const { return m_holding; }
    // Lets what was held go to the caller (it may be gone) and passes everything from now on.
    void release();
    // How many requests carrying text reached the peer whole.
    int forwarded(const QByteArray& text) const;

private:
    struct Link {
        QPointer<QTcpSocket> caller;
        QPointer<QTcpSocket> peer;
        QByteArray request;   // everything the caller sent
        QByteArray toPeer;    // waiting for the peer's connection
        QByteArray answer;    // held answer
        bool held = false;
        bool counted = false; // seen by the marker's skip count
        bool cut = false;     // only a part of the request goes to the peer
        bool peerConnected = false;
    };
    void toPeer(const std::shared_ptr<Link>& link, const QByteArray& data);
    void accept();
    void fromCaller(const std::shared_ptr<Link>& link);
    void fromPeer(const std::shared_ptr<Link>& link);
    void peerClosed(const std::shared_ptr<Link>& link);

    QTcpServer m_server;
    quint16 m_peerPort;
    Mode m_mode = PassThrough;
    QByteArray m_marker;
    int m_skip = 0;
    bool m_holding = false;
    std::shared_ptr<Link> m_held;
    QList<QByteArray> m_forwarded;
    QList<std::shared_ptr<Link>> m_links;
};

// One run of the crash child (tests' program folder): its lines of standard output as they come.
class ChildRun {
public:
    ChildRun(const QStringList& args, const QProcessEnvironment& env);
    ~ChildRun();
    // Pumps the event loop until a line starting with prefix came or the child ended; that line or "".
    QString waitLine(const QString& prefix);
    // Pumps the event loop until done() or the child ended (guard against a hang only).
    bool waitFor(const std::function<bool()>& done);
    // SIGKILL, then waits for the end.
    void kill();
    // Waits for a normal end; its exit code, or -1 when it crashed or hung.
    int finish();
    QStringList lines() const { return m_lines; }
    QString errors() const { return QString::fromLocal8Bit(m_errors); }

private:
    void read();
    std::unique_ptr<QProcess> m_proc;
    QByteArray m_partial;
    QByteArray m_errors;
    QStringList m_lines;
    qsizetype m_seen = 0;
};

QString childProgram();
// Runs the event loop for a short while.
void idle();

} // namespace crashtest
