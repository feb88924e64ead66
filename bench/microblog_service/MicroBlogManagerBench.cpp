// 1,000 publish requests queued at once against a loopback peer that answers in 20 ms: how long
// the requests take to return, how long until every completion came, the most requests the peer
// saw at once, and threads and memory before and after.
#include "core/binder/PvJDLLBinder.h"
#include "microblog_service/api/PvMicroBlogApiSettings.h"
#include "microblog_service/runtime/PvLkMicroBlogManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

// Requests run on one thread each, so both counters change under the lock: "now" counts the POSTs
// inside their 20 ms sleep and "max" keeps the peak. A GET only reports the peak and leaves it
// unchanged. Port 0 lets the system pick a free port, and the flush is needed because stdout is a
// pipe here: buffered, the port would never reach main().
const char* const kPeerScript = R"PY(
import http.server, threading, time, sys
lock = threading.Lock(); state = {"now": 0, "max": 0}
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        body = str(state["max"]).encode()
        self.send_response(200); self.send_header("Content-Length", str(len(body))); self.end_headers(); self.wfile.write(body)
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with lock:
            state["now"] += 1; state["max"] = max(state["max"], state["now"])
        time.sleep(0.02)
        with lock:
            state["now"] -= 1
        body = b'<?xml version="1.0"?><status><id>1</id><text>t</text><user><id>u</id><screen_name>n</screen_name></user></status>'
        self.send_response(200); self.send_header("Content-Type", "text/xml"); self.send_header("Content-Length", str(len(body))); self.end_headers(); self.wfile.write(body)
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

// The kernel keeps one folder per thread under /proc/self/task. Where that path does not exist the
// list is empty and the count is 0.
long threadCount() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

// Resident memory in kB, or 0 when the file or its VmRSS line is missing.
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:   5120 kB" loses its six-character label, then the padding, and the
    // first word left is 5120. The file is read whole because /proc files report a size of 0.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The transport, as the program loads it.
    pv::setServiceLibraryFolder(QCoreApplication::applicationDirPath());
    LoadServiceLibrary(QStringLiteral("PvInetService"));
    QProcess peer;
    peer.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kPeerScript)});
    // The first output is the port line, so its arrival also means that the peer's socket is
    // bound.
    if (!peer.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the loopback peer did not start\n");
        return 1;
    }
    const QString host = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(peer.readLine().trimmed());
    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("Registry.ini"));
    QFile ini(store);
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[HKEY_CURRENT_USER\\" + TPvMicroBlogApiSettings::keyPath().toUtf8() + "]\nJiwaiApiHost=" + host.toUtf8() +
              "\nRequestPause=0\n");
    // Closing flushes the buffered text, so the settings find the whole file when they read it.
    ini.close();
    TPvMicroBlogApiSettings::SetStoreFile(store);

    constexpr int kRequests = 1000;
    // Taken before the manager exists, so that its threads and memory fall into the difference.
    // The peer is a process of its own and does not count.
    const long threadsBefore = threadCount();
    const long rssBefore = rssKb();
    // Guards the two counters and firstFailure. These stand outside the manager's block because
    // the completion handler holds references to them.
    std::mutex lock;
    std::condition_variable done;
    int completed = 0, failed = 0;
    QString firstFailure;
    QElapsedTimer total;
    qint64 queued = 0, finished = 0;
    {
        auto manager = NewMicroBlogManager();
        // Set before the first request, so that no completion can go uncounted.
        manager->SetOnPublishStatusComplete([&](TPvLkMicroBlogPublishStatusCompleteRec& rec) {
            std::lock_guard l(lock);
            ++completed;
            // A failed request still counts as completed, so failures cannot keep the wait below
            // from ending.
            failed += rec.TaskAction.ExecutionStatus.Success ? 0 : 1;
            if (!rec.TaskAction.ExecutionStatus.Success && firstFailure.isEmpty())
                firstFailure = rec.TaskAction.ExecutionStatus.ErrorMessage;
            done.notify_all();
        });
        total.start();
        for (int i = 0; i < kRequests; ++i) {
            TPvLkMicroBlogPublishStatusRec r;
            r.TaskAction.TaskID = i + 1;
            r.Mode = 1;
            r.HostID = 2;
            r.Account.AccountID = 1;
            r.Account.UserNames.UserName = QStringLiteral("bench");
            r.Account.Password = QStringLiteral("pw");
            r.Text = QStringLiteral("status %1").arg(i);
            manager->PublishStatus(r);
        }
        queued = total.elapsed();
        std::unique_lock l(lock);
        // The predicate is tested before sleeping, so completions that came during the queueing
        // loop are not missed. One at a time, 1,000 requests of 20 ms would need at least 20 s;
        // 120 s leaves room for that and still ends a run in which a completion is lost.
        done.wait_for(l, std::chrono::seconds(120), [&] { return completed >= kRequests; });
        finished = total.elapsed();
    }
    QProcess probe;
    // Has to run while the peer still lives, since the peak is held only in its memory.
    probe.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import urllib.request;print(urllib.request.urlopen('%1/').read().decode())").arg(host)});
    probe.waitForFinished(10000);
    std::printf("requests returned after: %lld ms\n", static_cast<long long>(queued));
    std::printf("completions: %d of %d (%d failed) after %lld ms\n", completed, kRequests, failed,
                static_cast<long long>(finished));
    if (!firstFailure.isEmpty())
        std::printf("first failure: %s\n", qPrintable(firstFailure));
    std::printf("most requests at the peer at once: %s\n", probe.readAll().trimmed().constData());
    // Counted after the manager's block has ended, so "after" shows what stays behind, not the
    // load at its height.
    std::printf("threads: %ld before, %ld after\n", threadsBefore, threadCount());
    std::printf("resident memory: %ld kB before, %ld kB after\n", rssBefore, rssKb());
    // The script serves forever and has to be killed; the wait then collects the process.
    peer.kill();
    peer.waitForFinished();
    // The exit code tells whether every completion came, not whether the requests succeeded.
    return completed == kRequests ? 0 : 1;
}
