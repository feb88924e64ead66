#pragma once
// Helpers shared by the test folders: temporary folders and loopback peers run by Debian's python3.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace pvtest {

// The interpreter that sees Debian's python3-* packages.
QString systemPython();

// The process started next by process is killed when this test process ends, however it ends (a
// crash, a kill, a time-out): a test's servers never outlive it. Call before start(), from the thread
// that stays until the server is stopped (the main thread).
void endWithTestProcess(QProcess& process);

// A python3 peer bound to 127.0.0.1. The script must print "PORT <n>" on its first line of
// standard output once it listens; the process is killed when the object goes.
class PythonPeer {
public:
    PythonPeer(const QString& scriptPath, const QStringList& args = {}, int startTimeoutMs = 15000);
    ~PythonPeer();
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    QString baseUrl() const;                 // http://127.0.0.1:<port>
    QString errorText() const { return m_error; }
    QByteArray readAllStdout();              // what the peer printed after the PORT line
private:
    std::unique_ptr<QProcess> m_proc;
    int m_port = 0;
    QString m_error;
};

// A temporary folder removed with the object; fails the test when it cannot be made.
class TempFolder {
public:
    TempFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
private:
    QTemporaryDir m_dir;
};

bool writeFile(const QString& path, const QByteArray& data);
QByteArray readFile(const QString& path);
// Every file and folder below folder, hidden ones too, by relative path with its content ("" for a folder).
QMap<QString, QByteArray> folderContents(const QString& folder);

// Points the embedded database engine's lock and temporary folders at base/lock and base/tmp, unless
// the environment already names them. The engine holds its lock files until the process ends, so base
// must outlive every test of the process.
void useEngineFolders(const QString& base);

// Home and XDG folders of the process's own (made once, kept until the process ends), so that settings
// and caches of the code under test never touch the user's.
void useOwnHomeFolders();

// Runs the event loop until done() holds; the generous guard only keeps a broken build from hanging.
template <class F>
bool pumpUntil(F done)
{
    const QDeadlineTimer guard(60000);
    while (!done() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

} // namespace pvtest
