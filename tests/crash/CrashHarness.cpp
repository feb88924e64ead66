/*
 * Lets a test stop a child program at a known point of a network exchange. HoldingRelay forwards
 * each incoming connection to a local peer, but can stall one chosen request, or its answer, at a
 * set stage; ChildRun starts the child, collects its output and kills it or waits for its end. The
 * test calls hold() before the request is sent, waits for the hold, then kills the child or calls
 * release(). Relay and output collection work through signal handlers, so a waiting test has to
 * keep the event loop running, as waitFor() does.
 */
#include "CrashHarness.h"

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>
#include <gtest/gtest.h>

namespace crashtest {

HoldingRelay::HoldingRelay(quint16 peerPort) : m_peerPort(peerPort)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0)) << m_server.errorString().toStdString();
}

HoldingRelay::~HoldingRelay()
{
    // abort() can emit disconnected at once, and those handlers use the relay's members, so the
    // links are closed here while the members still exist.
    for (const auto& link : m_links) {
        if (link->caller)
            link->caller->abort();
        if (link->peer)
            link->peer->abort();
    }
}

// Arms a hold for a request containing marker, after letting skip matching ones through: with skip
// 2 the third is held. An empty marker holds nothing.
void HoldingRelay::hold(Mode mode, const QByteArray& marker, int skip)
{
    m_mode = mode;
    m_marker = marker;
    m_skip = skip;
    for (const auto& link : m_links)
        link->counted = true; // requests before the hold are not skipped

    m_holding = false;
    m_held.reset();
}

void HoldingRelay::release()
{
    m_mode = PassThrough;
    if (m_held) {
        const auto link = m_held;
        m_held.reset();
        link->held = false;
        // peerClosed() leaves a held caller connected, so the buffered answer is written and the
        // connection closed here. A caller killed meanwhile gets nothing.
        if (link->caller && link->caller->state() == QAbstractSocket::ConnectedState && !link->answer.isEmpty()) {
            link->caller->write(link->answer);
            link->caller->disconnectFromHost();
        }
        link->answer.clear();
    }
    m_holding = false;
}

// Counts requests containing text, not occurrences. peerClosed() clears peerConnected as it
// records a request, so none is counted both as finished and as open.
int HoldingRelay::forwarded(const QByteArray& text) const
{
    int n = 0;
    for (const QByteArray& request : m_forwarded)
        n += request.contains(text) ? 1 : 0;
    // still open: the peer has the request, its answer is on the way
    for (const auto& link : m_links)
        if (link->peerConnected && !link->cut && link->request.contains(text))
            ++n;
    return n;
}

void HoldingRelay::accept()
{
    while (QTcpSocket* caller = m_server.nextPendingConnection()) {
        auto link = std::make_shared<Link>();
        link->caller = caller;
        caller->setParent(this);
        link->peer = new QTcpSocket(this);
        m_links.append(link);
        QObject::connect(caller, &QTcpSocket::readyRead, this, [this, link] { fromCaller(link); });
        QObject::connect(caller, &QTcpSocket::disconnected, this, [this, link] {
            // a caller cut while sending: the peer's connection ends mid-request, and the request never
            // counts as reached
            if (link->cut) {
                link->peerConnected = false;
                if (link->peer)
                    link->peer->abort();
                return;
            }
            // a caller that went away (killed) leaves the peer to finish what it was sent
            if (!link->held && link->peer && link->peerConnected && link->answer.isEmpty())
                link->peer->disconnectFromHost();
        });
        // Bytes that came before the peer connection stood were kept in toPeer and go out now. For
        // a cut request the hold is reported only after the flush.
        QObject::connect(link->peer, &QTcpSocket::connected, this, [this, link] {
            link->peerConnected = true;
            if (!link->toPeer.isEmpty()) {
                link->peer->write(link->toPeer);
                link->toPeer.clear();
                link->peer->flush();
                if (link->cut)
                    m_holding = true;
            }
        });
        QObject::connect(link->peer, &QTcpSocket::readyRead, this, [this, link] { fromPeer(link); });
        QObject::connect(link->peer, &QTcpSocket::disconnected, this, [this, link] { peerClosed(link); });
        link->peer->connectToHost(QHostAddress::LocalHost, m_peerPort);
    }
}

void HoldingRelay::fromCaller(const std::shared_ptr<Link>& link)
{
    const QByteArray data = link->caller->readAll();
    // Collected over all reads, so a marker split between two pieces of data is still found.
    link->request += data;
    if (m_mode != PassThrough && !m_held && !link->counted && !m_marker.isEmpty() && link->request.contains(m_marker)) {
        link->counted = true;
        if (m_skip > 0) {
            --m_skip;
        } else {
            m_held = link;
            link->held = true;
            if (m_mode == HoldRequest) {
                // never reaches the peer
                m_holding = true;
                link->toPeer.clear();
                if (link->peer) {
                    // Cleared before abort(), so that peerClosed() returns early and the request
                    // is not counted as forwarded.
                    link->peerConnected = false;
                    link->peer->abort();
                }
                return;
            }
            if (m_mode == HoldRequestPart) {
                // what came before passes; of this piece, the first half
                link->cut = true;
                // Of a 101-byte piece the first 50 go on; the rest and whatever follows on this
                // link are dropped.
                toPeer(link, data.left(data.size() / 2));
                return;
            }
        }
    }
    if (link->cut || (link->held && m_mode == HoldRequest))
        return;
    toPeer(link, data);
}

void HoldingRelay::toPeer(const std::shared_ptr<Link>& link, const QByteArray& data)
{
    if (!link->peerConnected) {
        link->toPeer += data;
        return;
    }
    link->peer->write(data);
    if (link->cut) {
        link->peer->flush();
        m_holding = true;
    }
}

void HoldingRelay::fromPeer(const std::shared_ptr<Link>& link)
{
    const QByteArray data = link->peer->readAll();
    if (link->held)
        link->answer += data;
    else if (link->caller)
        link->caller->write(data);
}

void HoldingRelay::peerClosed(const std::shared_ptr<Link>& link)
{
    if (!link->peerConnected || link->cut)
        return;
    m_forwarded.append(link->request);
    link->peerConnected = false;
    // the blog peer ends every answer by closing
    if (link->held) {
        // The peer has closed, so the answer is complete in link->answer before the hold is
        // reported.
        m_holding = true;
        return;
    }
    if (link->caller)
        link->caller->disconnectFromHost();
}

void idle()
{
    // events as they come, and a look at done() at least every 20 ms, without spinning
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

QString childProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/pv_crash_child"); }

ChildRun::ChildRun(const QStringList& args, const QProcessEnvironment& env) : m_proc(std::make_unique<QProcess>())
{
    m_proc->setProcessEnvironment(env);
    m_proc->setProgram(childProgram());
    m_proc->setArguments(args);
    QObject::connect(m_proc.get(), &QProcess::readyReadStandardOutput, [this] { read(); });
    QObject::connect(m_proc.get(), &QProcess::readyReadStandardError, [this] { m_errors += m_proc->readAllStandardError(); });
    m_proc->start();
    EXPECT_TRUE(m_proc->waitForStarted()) << m_proc->errorString().toStdString();
}

ChildRun::~ChildRun()
{
    if (m_proc->state() != QProcess::NotRunning) {
        m_proc->kill();
        m_proc->waitForFinished();
    }
}

void ChildRun::read()
{
    m_partial += m_proc->readAllStandardOutput();
    qsizetype nl;
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(nl)));
        m_partial.remove(0, nl + 1);
    }
}

// m_seen moves past each line looked at, matching or not. With lines a1, b1, a2, waiting for b
// gives b1, and waiting for a then gives a2, not a1. The result is empty if the child ends or the
// guard runs out first.
QString ChildRun::waitLine(const QString& prefix)
{
    QString found;
    waitFor([&] {
        for (; m_seen < m_lines.size(); ++m_seen)
            if (m_lines[m_seen].startsWith(prefix)) {
                found = m_lines[m_seen++];
                return true;
            }
        return false;
    });
    return found;
}

// done() is called repeatedly and must allow it. Once the child has ended, leftover output is read
// and done() asked a last time, since the awaited line may come with the exit.
bool ChildRun::waitFor(const std::function<bool()>& done)
{
    // a guard against a hang, not a measure
    const QDeadlineTimer guard(180000);
    while (!done()) {
        if (m_proc->state() == QProcess::NotRunning || guard.hasExpired()) {
            read();
            return done();
        }
        idle();
    }
    return true;
}

void ChildRun::kill()
{
    m_proc->kill(); // SIGKILL
    m_proc->waitForFinished();
    read();
}

// Gives the exit code, or -1 if the child crashed or had to be killed after the three-minute
// guard.
int ChildRun::finish()
{
    waitFor([this] { return m_proc->state() == QProcess::NotRunning; });
    if (m_proc->state() != QProcess::NotRunning) {
        kill();
        return -1;
    }
    read();
    m_errors += m_proc->readAllStandardError();
    return m_proc->exitStatus() == QProcess::NormalExit ? m_proc->exitCode() : -1;
}

} // namespace crashtest
