/*
 * Runs Python helper servers as child processes and gives tests their files, folders and
 * environment. A PythonPeer starts its script, waits for a line with the port on standard output
 * and ends the process when destroyed; a failed start is kept as an error text for the test to
 * check. The folder functions change the environment of the whole process, so they belong before
 * the code that reads those variables.
 */
#include "common/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace pvtest {

QString systemPython()
{
    return QStringLiteral(PV_PYTHON);
}

// Has to be called before start(), as the modifier runs in the child between fork and exec. Linux
// sends the signal when the thread that forked ends, so the process should be started from a
// thread that lasts.
void endWithTestProcess(QProcess& process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // the test process may have ended between the fork and the line above
        if (::getppid() != parent)
            ::_exit(1);
    });
}

PythonPeer::PythonPeer(const QString& scriptPath, const QStringList& args, int startTimeoutMs)
    : m_proc(std::make_unique<QProcess>())
{
    m_proc->setProcessChannelMode(QProcess::SeparateChannels);
    m_proc->setReadChannel(QProcess::StandardOutput);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Output to a pipe is otherwise buffered, and the port line could stay in the script until the
    // deadline.
    env.insert("PYTHONUNBUFFERED", "1");
    env.remove("PYTHONHOME");
    env.remove("PYTHONPATH");
    m_proc->setProcessEnvironment(env);
    endWithTestProcess(*m_proc);
    m_proc->start(systemPython(), QStringList{"-u", scriptPath} + args);
    if (!m_proc->waitForStarted(startTimeoutMs)) {
        m_error = "cannot start " + systemPython() + ": " + m_proc->errorString();
        return;
    }
    // A new time limit that begins after the start, so the constructor can take up to twice
    // startTimeoutMs.
    QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired()) {
        if (m_proc->canReadLine()) {
            // "PORT 8080" gives 8080. Other lines before it are dropped; output after it stays
            // buffered for readAllStdout().
            const QByteArray line = m_proc->readLine().trimmed();
            if (line.startsWith("PORT ")) {
                m_port = line.mid(5).toInt();
                return;
            }
            continue;
        }
        // Asked only when no full line is buffered, so a port printed just before the exit is
        // still read. The short wait below lets an exit be noticed early.
        if (m_proc->state() != QProcess::Running)
            break;
        m_proc->waitForReadyRead(100);
    }
    m_error = "peer did not report its port: " + QString::fromUtf8(m_proc->readAllStandardError());
}

PythonPeer::~PythonPeer()
{
    if (m_proc && m_proc->state() != QProcess::NotRunning) {
        m_proc->terminate();
        if (!m_proc->waitForFinished(3000)) {
            m_proc->kill();
            m_proc->waitForFinished(3000);
        }
    }
}

QString PythonPeer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QByteArray PythonPeer::readAllStdout()
{
    // Lets QProcess fetch from the pipe without an event loop. The result may be empty or end in
    // the middle of a line, so callers gather it.
    m_proc->waitForReadyRead(50);
    return m_proc->readAllStandardOutput();
}

TempFolder::TempFolder()
{
    EXPECT_TRUE(m_dir.isValid()) << "cannot make a temporary folder";
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(data) == data.size();
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders are entered with empty contents, so an empty folder shows up too; relative names
        // let two trees be compared.
        files.insert(QDir(folder).relativeFilePath(path), it.fileInfo().isDir() ? QByteArray() : readFile(path));
    }
    return files;
}

void useEngineFolders(const QString& base)
{
    // If the lock folder is already set, FIREBIRD_TMP is left alone as well.
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    QDir().mkpath(base + QStringLiteral("/lock"));
    QDir().mkpath(base + QStringLiteral("/tmp"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(base + QStringLiteral("/lock")));
    qputenv("FIREBIRD_TMP", QFile::encodeName(base + QStringLiteral("/tmp")));
}

void useOwnHomeFolders()
{
    // Static, because the variables point into it until the program ends; later calls use the same
    // folder again.
    static TempFolder home;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = home.path() + u'/' + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        qputenv(name, folder.toLocal8Bit());
    }
}

} // namespace pvtest
