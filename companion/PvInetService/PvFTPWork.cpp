// The FTP connection test: an FTP session that writes a test file and a web request that reads it.
#include "companion/PvInetService/PvFTPClientIntf.h"
#include "companion/PvInetService/PvFTPWorkIntf.h"
#include "companion/PvInetService/PvHTTPCaller.h"

#include <QRandomGenerator>
#include <QUrl>

#include <atomic>
#include <mutex>
#include <thread>

// Declared here directly rather than through a header. run() asks the object for
// IPvFTPClientFunction and reports LoginFailed when it gets none.
pv::IntfPtr<IInterface> makeFTPClient();

namespace {

// Runs one test at a time on its own thread. m_lock guards the handler, the thread object, the CA
// file and the two references through which Abort() reaches the running transfer; the two flags
// are atomic, so they can be read without it. The network calls in run() are made outside the
// lock, otherwise Abort() would have to wait for them.
class TPvFTPWork final : public pv::InterfacedObject<IPvFTPWork> {
public:
    ~TPvFTPWork() override { stop(); }

    void SetOnTestComplete(const TPvFTPTestCompleteEvent& handler) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_onComplete = handler;
    }

    void TestConnection(const TPvFTPHostInfoRec& host) override
    {
        // Waits until the previous test has ended, including the removal of its file and its
        // completion handler. It also leaves m_thread empty, which the assignment below needs:
        // assigning to a std::thread that is still joinable ends the program.
        stop();
        std::lock_guard<std::mutex> g(m_lock);
        // stop() has just set this flag through Abort(), so it must be cleared after that call and
        // before the thread starts.
        m_abort = false;
        // Set before the thread exists, so IsRunning() is already true when this method returns.
        m_running = true;
        m_thread = std::thread([this, host] {
            TPvFTPTestReturnRec result = run(host);
            // A cancel overrides whatever run() returned, even Passed, and gives every cancelled
            // test the same text.
            if (m_abort.load()) {
                result.ResultCode = PvFTPTestResult::Aborted;
                result.Text = QStringLiteral("The test was cancelled.");
            }
            TPvFTPTestCompleteEvent handler;
            {
                // The handler is copied under the lock but called outside it, so it may call
                // SetOnTestComplete() or Abort() without a deadlock. IsRunning() stays true until
                // the handler has returned.
                std::lock_guard<std::mutex> g(m_lock);
                handler = m_onComplete;
                m_client = nullptr;
                m_web = nullptr;
            }
            if (handler)
                handler(result);
            m_running = false;
        });
    }

    void Abort() override
    {
        // The flag is set before the references are looked at. run() does the reverse: it stores a
        // reference and then checks the flag, so either this method finds the object or run()
        // finds the flag.
        m_abort = true;
        std::lock_guard<std::mutex> g(m_lock);
        if (m_client)
            m_client->Disconnect();
        if (m_web)
            m_web->Disconnect();
    }

    bool IsRunning() override { return m_running.load(); }

    void SetCAFile(const QString& fileName) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_caFile = fileName;
    }

private:
    void stop()
    {
        Abort();
        std::thread running;
        {
            // The thread is moved out under the lock and joined without it, because the finishing
            // thread takes the same lock to clear its references.
            std::lock_guard<std::mutex> g(m_lock);
            running = std::move(m_thread);
        }
        if (running.joinable())
            running.join();
    }

    static TPvFTPTestReturnRec fail(std::uint8_t code, const QString& text) { return {code, text}; }

    // Maps the client's codes to the test's own. Everything without a counterpart becomes
    // LoginFailed, for example SecureFailed (43) or NotConnected (21).
    static std::uint8_t connectFailure(std::uint8_t clientCode)
    {
        if (clientCode == PvFTPErrorCode::Aborted)
            return PvFTPTestResult::Aborted;
        if (clientCode == PvFTPErrorCode::HostNotFound)
            return PvFTPTestResult::HostNotFound;
        if (clientCode == PvFTPErrorCode::BadName)
            return PvFTPTestResult::Invalid;
        return PvFTPTestResult::LoginFailed;
    }

    TPvFTPTestReturnRec run(const TPvFTPHostInfoRec& host)
    {
        QString address = host.Host.trimmed();
        bool secure = false;
        if (address.startsWith(QLatin1String("ftps://"), Qt::CaseInsensitive)) {
            secure = true;
            address.remove(0, 7);
        } else if (address.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) {
            address.remove(0, 6);
        }
        address = address.section(QLatin1Char('/'), 0, 0);
        const QUrl web(host.URL.trimmed());
        const QString scheme = web.scheme().toLower();
        if (address.isEmpty())
            return fail(PvFTPTestResult::Invalid, QStringLiteral("The FTP server's address is empty."));
        if (!web.isValid() || web.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return fail(PvFTPTestResult::Invalid, QStringLiteral("The web address must be an http or https address."));

        pv::IntfPtr<IPvFTPClientFunction> client = pv::queryInterface<IPvFTPClientFunction>(makeFTPClient());
        if (!client)
            return fail(PvFTPTestResult::LoginFailed, QStringLiteral("The FTP client is not available."));
        client->SetHost(address);
        client->SetPort(host.Port);
        client->SetUserName(host.UserName);
        client->SetPassword(host.Password);
        client->SetPassive(host.Passive);
        client->SetFTPS(secure);
        {
            std::lock_guard<std::mutex> g(m_lock);
            client->SetCAFile(m_caFile);
            m_client = client;
        }
        if (m_abort.load())
            return fail(PvFTPTestResult::Aborted, QString());
        TPvLkExecutionStatusRec status;
        if (!client->Connect()) {
            client->GetExecutionStatus(status);
            return fail(connectFailure(status.ErrorCode), status.ErrorMessage);
        }
        // Ends the session on every return below. It is declared before Remove, so it is destroyed
        // after it, and the file is deleted while the session is still open.
        struct Session {
            IPvFTPClientFunction& c;
            ~Session() { c.Disconnect(); }
        } session{*client};
        QString current;
        const QString folder = host.RemoteFolder.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!folder.isEmpty() && !client->ChangeFolder(folder, current)) {
            client->GetExecutionStatus(status);
            return fail(status.ErrorCode == PvFTPErrorCode::Aborted ? PvFTPTestResult::Aborted : PvFTPTestResult::FolderRefused,
                        QStringLiteral("The folder \"%1\" cannot be entered.").arg(folder));
        }
        // A name and content of its own: a file that happens to be there never passes the test.
        const QString token = QString::number(QRandomGenerator::system()->generate64(), 16);
        const QString name = QStringLiteral("pvjotara-test-%1.txt").arg(token);
        QByteArray content = "PvJotara web address test " + token.toLatin1();
        // The test file goes in every case, even after a cancel ended the session meanwhile.
        struct Remove {
            IPvFTPClientFunction& c;
            QString folder;
            QString name;
            ~Remove()
            {
                // When the first try fails, for instance because a cancel closed the session, it
                // logs in again and returns to the folder, since a new session does not start
                // there. If that fails too, the file stays and the result is unchanged.
                if (c.DeleteFile(name, 0) == 0)
                    return;
                QString at;
                if (c.Connect() && (folder.isEmpty() || c.ChangeFolder(folder, at)))
                    c.DeleteFile(name, 0);
            }
        } remove{*client, folder, name};
        // With content passed as data nothing is read from disk; the first argument only gives the
        // name on the server.
        if (!client->UploadFile(name, &content, 0)) {
            client->GetExecutionStatus(status);
            return fail(status.ErrorCode == PvFTPErrorCode::Aborted ? PvFTPTestResult::Aborted : PvFTPTestResult::UploadRefused,
                        QStringLiteral("The test file cannot be written into the folder."));
        }
        {
            // a cancel from here on stops the web request; the session stays to remove the file
            std::lock_guard<std::mutex> g(m_lock);
            m_client = nullptr;
        }

        QString page = web.toString();
        if (!page.endsWith(QLatin1Char('/')))
            page += QLatin1Char('/');
        page += name;
        pv::IntfPtr<IPvHTTPCaller> caller(new TPvHTTPCaller);
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_web = caller;
        }
        if (m_abort.load())
            return fail(PvFTPTestResult::Aborted, QString());
        caller->SetTimeouts(15000, 30000);
        QByteArray body;
        // Get() does not follow redirects and accepts any 2xx code, while the test wants exactly
        // 200. A 301 therefore ends as WebUnreachable with the HTTP status as detail, and a 204,
        // which leaves no error message, shows its number.
        if (!caller->Get(page, body) || caller->GetResponseCode() != 200) {
            TPvLkExecutionStatusRec webStatus;
            caller->GetErrorStatus(webStatus);
            if (webStatus.ErrorCode == 4)
                return fail(PvFTPTestResult::Aborted, QString());
            return fail(PvFTPTestResult::WebUnreachable, QStringLiteral("The test file could not be read at %1 (%2).")
                                                            .arg(page, webStatus.ErrorMessage.isEmpty()
                                                                           ? QString::number(caller->GetResponseCode())
                                                                           : webStatus.ErrorMessage));
        }
        // Whitespace around the page is ignored. The content itself starts and ends with visible
        // characters, so trimming cannot hide a difference in it.
        if (body.trimmed() != content)
            return fail(PvFTPTestResult::WebMismatch, QStringLiteral("The web address does not show the FTP folder."));
        return {PvFTPTestResult::Passed, QString()};
    }

    std::mutex m_lock;
    TPvFTPTestCompleteEvent m_onComplete;
    std::thread m_thread;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_running{false};
    pv::IntfPtr<IPvFTPClientFunction> m_client;
    pv::IntfPtr<IPvHTTPCaller> m_web;
    QString m_caFile;
};

} // namespace

pv::IntfPtr<IInterface> makeFTPWork()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvFTPWork));
}
