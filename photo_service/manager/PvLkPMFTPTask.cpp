/*
 * Runs one FTP request, such as an upload, a listing, a download or a delete, on a thread of its
 * own and reports through event handlers. A request method copies its record, begin fills the
 * shared action record and starts the thread, and Execute then waits for its turns, gets a client,
 * connects, runs the operation and sends the last status. Uploads can share logged-in connections
 * through a shelf, keyed by server, login and route, and Turn objects let one task wait until
 * another opens them. Cancel comes from other threads, so the action record and the client pointer
 * are guarded by one lock and the cancel flag is atomic. Handlers, shelf and turns have to be set
 * before the request method is called, because they are read without that lock.
 */
#include "photo_service/manager/PvLkPMFTPTask.h"

#include "core/binder/PvJDLLBinder.h"
#include "photo_service/manager/PvPhotoTempCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <mutex>

namespace PvFTPTask {

namespace {

bool cutPrefix(QString& text, QLatin1String prefix)
{
    // The text is changed only on a match, so callers can try one scheme after another on the same
    // string.
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    text.remove(0, prefix.size());
    return true;
}

} // namespace

// Splits what the user entered into host, folder and the FTPS flag. A path after the host becomes
// the folder only when the given folder is just "/": Srv/Pub with folder "/" gives host srv and
// folder /Pub. With another folder the path stays attached to the host and the folder is kept as
// given.
Target ParseTarget(const QString& host, const QString& folder)
{
    Target t;
    // Backslashes are turned round first, because the test against "/" and the search for the
    // first slash below know only the forward form.
    t.Folder = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString rest = QString(host).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (cutPrefix(rest, QLatin1String("ftps://")))
        t.Secure = true;
    else
        cutPrefix(rest, QLatin1String("ftp://"));
    // Only the host name is case-insensitive; a path written after it keeps its case.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString name = (slash < 0 ? rest : rest.left(slash)).toLower();
    const QString path = slash < 0 ? QString() : rest.mid(slash + 1);
    if (slash >= 0 && t.Folder == QLatin1String("/")) {
        t.Host = name;
        t.Folder = QLatin1Char('/') + path;
    } else {
        t.Host = slash < 0 ? name : name + QLatin1Char('/') + path;
    }
    return t;
}

// Builds the web address under which an uploaded file can be seen, from the configured base and
// the file's own name. A base of Web//pics/ and a file "a b#.jpg" give http, then
// Web/pics/a%20b%23.jpg. An empty base gives an empty result, and a base without a scheme gets
// http.
QString PublicAddress(const QString& webAddress, const QString& localFile)
{
    QString base = webAddress.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (base.isEmpty())
        return {};
    const bool secure = cutPrefix(base, QLatin1String("https://"));
    if (!secure)
        cutPrefix(base, QLatin1String("http://"));
    // a name taken from a photo's title may hold blanks or '#'
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(localFile).fileName()));
    base += base.endsWith(QLatin1Char('/')) ? name : QLatin1Char('/') + name;
    // Doubled slashes are folded while the scheme is cut off; done after it is put back, this
    // would also destroy the two slashes behind the colon. The loop repeats because one pass turns
    // four slashes into two.
    while (base.contains(QLatin1String("//")))
        base.replace(QLatin1String("//"), QLatin1String("/"));
    return (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + base;
}

// Marks the record as cancelled, with the same state 12 that Cancel writes and that Execute does
// not overwrite. The callers in this task hold the lock, since the record is the shared one.
void FillAbortStatus(TPvLkTaskActionRec& action)
{
    action.TaskState = 12;
    action.ExecutionStatus.Success = false;
    action.ExecutionStatus.ErrorCode = 4;
    action.ExecutionStatus.ErrorClass = QStringLiteral("EPvAbortException");
    action.ExecutionStatus.ErrorMessage = QStringLiteral("The task was cancelled.");
}

ConnectionShelf::~ConnectionShelf() = default;

// Hands out the newest kept connection with this key and drops those kept for a minute or longer
// on the way. The entry leaves the shelf, so a connection has one user at a time. Null means the
// caller has to log in anew; entryFolder may have been written even then and must not be used.
pv::IntfPtr<IPvFTPClientFunction> ConnectionShelf::Take(const QByteArray& key, QString& entryFolder)
{
    QList<Kept> gone; // let go outside the lock: closing a connection talks to its server
    pv::IntfPtr<IPvFTPClientFunction> client;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto now = std::chrono::steady_clock::now();
        // Walking from the end lets takeAt remove entries without shifting those still to be
        // visited, and it meets the most recently kept connection first.
        for (int i = m_kept.size() - 1; i >= 0; --i) {
            if (now - m_kept[i].Since >= std::chrono::minutes(1)) {
                gone.append(m_kept.takeAt(i));
            } else if (!client && m_kept[i].Key == key) {
                Kept k = m_kept.takeAt(i);
                client = k.Client;
                entryFolder = k.Entry;
            }
        }
    }
    // The connection test runs outside the lock too. A match that has dropped in the meantime is
    // not returned and is released with the local pointer; the search does not go on to an older
    // one.
    return client && client->IsConnected() ? client : pv::IntfPtr<IPvFTPClientFunction>();
}

// Keeps a connection for a later upload and stamps it with the present time, from which Take
// counts the minute. The shelf holds four at most: a fifth pushes out the one kept longest.
void ConnectionShelf::Put(const QByteArray& key, const pv::IntfPtr<IPvFTPClientFunction>& client, const QString& entryFolder)
{
    // Declared before the lock guard, so it is destroyed after it: the dropped connections are
    // released once the lock is free, and other tasks need not wait for them to close.
    QList<Kept> gone;
    std::lock_guard<std::mutex> lock(m_lock);
    m_kept.append({key, entryFolder, client, std::chrono::steady_clock::now()});
    while (m_kept.size() > 4)
        gone.append(m_kept.takeFirst());
}

void ConnectionShelf::Clear()
{
    // The same order of declaration as in Put: the list is emptied under the lock, and its
    // connections are let go after the lock is released.
    QList<Kept> gone;
    std::lock_guard<std::mutex> lock(m_lock);
    gone.swap(m_kept);
}

// Lets through the tasks that wait now and those that come later, since the flag stays set.
void Turn::Open()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
    }
    m_opened.notify_all();
}

// Blocks until the turn is opened or the task is cancelled. The result is true only for an open
// turn without a cancel, so a cancel wins when both have happened.
bool Turn::Wait(const std::atomic<bool>& cancel)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // a cancel sets only its flag, so it is looked at now and then
    while (!m_open && !cancel.load())
        m_opened.wait_for(lock, std::chrono::milliseconds(20));
    return m_open && !cancel.load();
}

namespace {

// These failures would come back the same on another try, so connect gives up on them at once
// instead of using its remaining attempts.
bool endsAttempts(std::uint8_t code)
{
    return code == PvFTPErrorCode::LoginRefused || code == PvFTPErrorCode::HostNotFound || code == PvFTPErrorCode::SecureFailed;
}

// A task serves one request. The request method stores its data and ends in begin, which starts
// the thread; from then on the data fields belong to that thread, while the action record and the
// client are shared with Cancel.
class TPvLkPMFTPTask final : public TPvTaskThread, public IPvLkPMFTPTask {
public:
    PV_FORWARD_IINTERFACE(TPvTaskThread)

    TPvLkPMFTPTask() : TPvTaskThread(true)
    {
        m_proxy = pv::bindExport<IPvLkFTPProxy>(QStringLiteral("PvInetService"), QStringLiteral("GetFTPProxy"));
    }

    void SetOnTaskStatus(const std::function<void(TPvLkTaskActionRec&)>& h) override { m_events.OnTaskStatus = h; }
    void SetOnConnectComplete(const std::function<void(TPvLkPMFTPConnectCompleteRec&)>& h) override { m_events.OnConnectComplete = h; }
    void SetOnUploadPhotoProgress(const std::function<void(TPvLkFTPUploadPhotoProgressRec&, std::int32_t)>& h) override
    {
        m_events.OnUploadPhotoProgress = h;
    }
    void SetOnUploadPhotoComplete(const std::function<void(TPvLkFTPUploadPhotoCompleteRec&)>& h) override
    {
        m_events.OnUploadPhotoComplete = h;
    }
    void SetOnGetDirectoriesComplete(const std::function<void(TPvLkFTPGetDirectoriesCompleteRec&)>& h) override
    {
        m_events.OnGetDirectoriesComplete = h;
    }
    void SetOnGetFileComplete(const std::function<void(TPvLkFTPGetFileCompleteRec&)>& h) override { m_events.OnGetFileComplete = h; }
    void SetOnDownloadFileComplete(const std::function<void(TPvLkFTPDownloadFileCompleteRec&)>& h) override
    {
        m_events.OnDownloadFileComplete = h;
    }
    void SetOnDeleteFileComplete(const std::function<void(TPvLkFTPDeleteFileCompleteRec&)>& h) override
    {
        m_events.OnDeleteFileComplete = h;
    }

    void GetDirectories(const TPvLkFTPGetDirectoriesInfoRec& r) override
    {
        m_list = r;
        begin(2, r.TaskAction, r.HostInfo, r.RemoteFolder, r.RemoteFolder);
    }
    void GetFile(const TPvLkFTPGetFileInfoRec& r) override
    {
        m_list = r;
        begin(3, r.TaskAction, r.HostInfo, r.RemoteFolder, r.RemoteFolder);
    }
    // The progress and completion records are filled here, before the thread starts, so that the
    // completion can name the photo and its target even if no connection is ever made.
    void UploadPhoto(const TPvLkPMFTPUploadPhotoRec& r) override
    {
        m_upload = r;
        const TPvLkFTPHostInfoRec host{r.Host, r.Port, r.UserName, r.Password, r.Passive, r.CAFile};
        m_uploadProgress = {};
        m_uploadProgress.FileName = r.LocalFile;
        m_uploadProgress.Value1 = r.Value1;
        m_uploadProgress.OriginalSize = r.OriginalSize;
        m_uploadProgress.Value2 = r.Value2;
        m_uploadComplete = {};
        m_uploadComplete.LocalFile = r.LocalFile;
        m_uploadComplete.RemoteFolder = r.RemoteFolder;
        // Worked out in advance on the assumption of success; upload clears it again when the file
        // did not arrive.
        m_uploadComplete.PublicAddress = PublicAddress(r.WebAddress, r.LocalFile);
        m_uploadComplete.OriginalSize = r.OriginalSize;
        m_uploadComplete.Kind = 9;
        m_uploadComplete.Value1 = r.Value1;
        m_uploadComplete.Value2 = r.Value2;
        m_uploadComplete.PhotoHash = r.PhotoHash;
        m_uploadComplete.PhotoId = r.PhotoId;
        m_uploadComplete.PhotoUpload = r.PhotoUpload;
        m_uploadComplete.FTPTargetId = r.FTPTargetId;
        begin(1, r.TaskAction, host, r.RemoteFolder, r.LocalFile);
    }
    void DownloadFile(const TPvLkFTPDownloadFileInfoRec& r) override
    {
        m_download = r;
        begin(4, r.TaskAction, r.HostInfo, r.RemoteFolder, r.RemoteFolder);
    }
    void DeleteFile(const TPvLkFTPDeleteFileInfoRec& r) override
    {
        m_delete = r;
        begin(5, r.TaskAction, r.HostInfo, r.RemoteFolder, r.RemoteFolder);
    }

    // May be called from any thread while the task runs. It sets the flag that the loops and the
    // wait for a turn look at, reports state 12 at once, and breaks the connection so that a
    // blocked transfer returns. The task's thread still sends its own completion and final status
    // afterwards.
    bool Cancel() override
    {
        TPvLkTaskActionRec copy;
        pv::IntfPtr<IPvFTPClientFunction> client;
        {
            // under the lock, so that a connection is either broken here or back on the shelf
            std::lock_guard<std::mutex> lock(m_lock);
            m_cancel.store(true);
            m_action.Description = QStringLiteral("Terminate Task: %1").arg(QStringLiteral("Upload Photo From FTP"));
            m_action.TaskState = 12;
            m_action.TaskIntf = nullptr;
            copy = m_action;
            // The local pointer keeps the client alive for the call below. It is null before a
            // client was taken and after an upload has returned it to the shelf, so a connection
            // that another task may use by then is not broken.
            client = m_client;
        }
        // Done after the lock is released, because the task's thread needs the same lock for its
        // progress and status while the transfer winds down.
        if (client)
            client->Disconnect(); // breaks a running transfer
        Terminate();
        if (m_events.OnTaskStatus)
            m_events.OnTaskStatus(copy);
        return true;
    }

    // A task with another number is left alone and the answer is still true, so the result does
    // not tell whether this task was cancelled.
    bool CancelByTaskID(std::int32_t taskId, bool all) override
    {
        if (!all && taskId != GetTaskID())
            return true;
        return Cancel();
    }

protected:
    void* queryExtraInterface(const QUuid& id) override
    {
        if (id == IPvLkPMFTPTask::iid())
            return static_cast<IPvLkPMFTPTask*>(this);
        return TPvTaskThread::queryExtraInterface(id);
    }

    void Execute() override
    {
        SetThreadName(QStringLiteral("PMFTPTask"));
        // The turns are awaited one after another, which amounts to waiting for all of them. A
        // cancel ends the wait, and the steps below then run through without a client to the
        // aborted completion.
        for (const std::shared_ptr<PvFTPTask::Turn>& turn : m_waitFor)
            if (!turn->Wait(m_cancel))
                break;
        takeClient();
        // Every operation ends with its completion, also when the connection failed.
        m_connected = m_client && connect();
        // Asked right after a new login, before any change of folder. The answer goes to the shelf
        // with the connection, and a later upload resolves its relative folder from it. A reused
        // connection brings its entry folder along and may by now stand elsewhere.
        if (m_connected && !m_reused)
            m_client->CurrentFolder(m_entry);
        runOperation();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_action.TaskState != 12)
                m_action.TaskState = 6;
        }
        // A connection that went back to the shelf has left m_client null and stays open. Whatever
        // is still held here is closed, such as that of a listing or a failed upload.
        if (m_client && m_client->IsConnected())
            m_client->Disconnect();
        TPvLkTaskActionRec copy;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The task hands out a reference to itself only in the copy. Left in the member, it
            // would be an object holding itself, and its reference count could not reach zero.
            m_action.TaskIntf = pv::IntfPtr<IInterface>(static_cast<IPvLkPMFTPTask*>(this));
            copy = m_action;
            m_action.TaskIntf = nullptr;
        }
        if (m_events.OnTaskStatus)
            m_events.OnTaskStatus(copy);
    }

private:
    static QString nameOf(int kind)
    {
        switch (kind) {
        case 1: return QStringLiteral("Ftp Upload Photo");
        case 2: return QStringLiteral("GetDirectories");
        case 3: return QStringLiteral("GetFile");
        default: return QStringLiteral("DownloadFile");
        }
    }

    // Common end of the request methods: the fields the thread will read are set first, the
    // starting status is reported on the caller's thread, and only then does the thread start. So
    // the handler hears of state 5 before anything the thread reports.
    void begin(int kind, const TPvLkTaskActionRec& action, const TPvLkFTPHostInfoRec& host, const QString& folder,
               const QString& subject)
    {
        // Indexed by kind, which runs from 1 to 5; the first entry only fills place 0. An upload,
        // kind 1, gets 57, the code onProgress checks for.
        static const std::uint8_t codes[] = {0, 57, 61, 62, 63, 64};
        m_kind = kind;
        const PvFTPTask::Target target = ParseTarget(host.Host, folder);
        m_folder = target.Folder;
        TPvLkTaskActionRec copy;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_action = action;
            m_action.ThreadID = ThreadID();
            m_action.TaskState = 5;
            m_action.ExecutionStatus = {};
            m_action.ActionCode = codes[kind];
            m_action.Description = QStringLiteral("%1: %2").arg(nameOf(kind), subject);
            m_action.TaskIntf = nullptr;
            copy = m_action;
        }
        SetTaskID(action.TaskID);
        m_target = target;
        m_host = host;
        if (m_proxy)
            m_proxy->GetFTPProxy(m_proxyUse);
        // Only uploads use the shelf, so other kinds need no key. It is made once here and serves
        // both for taking a connection and for putting it back.
        if (kind == 1 && m_shelf)
            m_shelfKey = shelfKey(target, host, m_proxyUse);
        if (m_events.OnTaskStatus)
            m_events.OnTaskStatus(copy);
        Start();
    }

    // On the task's thread, when its turn has come: an upload takes a kept connection to the same
    // server, login and route when there is one; else a new client is set up.
    void takeClient()
    {
        // Leaves m_client null, so Execute does not connect and the operation goes straight to its
        // aborted completion.
        if (m_cancel.load())
            return;
        if (m_kind == 1 && m_shelf) {
            QString entry;
            if (pv::IntfPtr<IPvFTPClientFunction> kept = m_shelf->Take(m_shelfKey, entry)) {
                std::lock_guard<std::mutex> lock(m_lock);
                m_client = kept;
                m_entry = entry;
                m_reused = true;
                return;
            }
        }
        pv::IntfPtr<IPvFTPClientFunction> client =
            pv::bindExport<IPvFTPClientFunction>(QStringLiteral("PvInetService"), QStringLiteral("GetFTPClientFunction"));
        if (!client) {
            // Without a client no attempt is made and recordFailure is not reached, so the reason
            // is written here for the completion to carry.
            std::lock_guard<std::mutex> lock(m_lock);
            m_action.ExecutionStatus.Success = false;
            m_action.ExecutionStatus.ErrorCode = 0;
            m_action.ExecutionStatus.ErrorClass = QStringLiteral("EPvException");
            m_action.ExecutionStatus.ErrorMessage =
                QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("GetFTPClientFunction"));
            return;
        }
        // The client is set up before it is stored under the lock, so Cancel cannot meet one that
        // is half configured. A cancel that came just before is caught by the flag test in
        // connect.
        configure(*client, m_target, m_host, m_proxyUse);
        std::lock_guard<std::mutex> lock(m_lock);
        m_client = client;
    }

    static void configure(IPvFTPClientFunction& client, const PvFTPTask::Target& target, const TPvLkFTPHostInfoRec& host,
                          const TPvLkUseProxyRec& proxy)
    {
        client.SetHost(target.Host);
        client.SetPort(host.Port);
        client.SetPassive(host.Passive != 0);
        client.SetPassword(host.Password);
        client.SetUserName(host.UserName);
        client.SetFTPS(target.Secure);
        client.SetCAFile(host.CAFile);
        client.SetUseProxy(proxy.UseProxy);
        if (proxy.UseProxy) {
            client.SetProxyHost(proxy.Proxy.Host);
            client.SetProxyPort(proxy.Proxy.Port);
            client.SetProxyUserName(proxy.Proxy.Authentication.UserName);
            client.SetProxyPassword(proxy.Proxy.Authentication.Password);
            client.SetProxyKind(proxy.ProxyKind);
        } else {
            client.SetProxyHost(QString());
        }
    }

    // What a kept connection must match: the server, the login and how it is reached.
    static QByteArray shelfKey(const PvFTPTask::Target& target, const TPvLkFTPHostInfoRec& host, const TPvLkUseProxyRec& proxy)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // The zero byte ends each part, so that neighbours cannot run together: user "ab" with
        // password "c" would otherwise hash like user "a" with password "bc".
        const auto add = [&hash](const QString& text) {
            hash.addData(text.toUtf8());
            hash.addData(QByteArrayView("\0", 1));
        };
        add(target.Host);
        add(QString::number(host.Port));
        add(host.UserName);
        add(host.Password);
        add(QString::number(host.Passive));
        add(target.Secure ? QStringLiteral("s") : QString());
        add(host.CAFile);
        add(QString::number(proxy.UseProxy));
        // Proxy details count only while the proxy is in use; otherwise a change in unused
        // settings would keep an upload from finding a fitting connection.
        if (proxy.UseProxy) {
            add(proxy.Proxy.Host);
            add(QString::number(proxy.Proxy.Port));
            add(proxy.Proxy.Authentication.UserName);
            add(proxy.Proxy.Authentication.Password);
            add(QString::number(proxy.ProxyKind));
        }
        return hash.result();
    }

    // The client's reason for the last failure becomes the task's status.
    void recordFailure()
    {
        TPvLkExecutionStatusRec status;
        m_client->GetExecutionStatus(status);
        // The operation has failed even if the client has recorded no error, so a general one is
        // put in; otherwise the completion would report success.
        if (status.Success) {
            status.Success = false;
            status.ErrorCode = 0;
            status.ErrorClass = QStringLiteral("EPvFTPError");
            status.ErrorMessage = QStringLiteral("The FTP operation failed.");
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_action.ExecutionStatus = status;
    }

    // Wipes the error that an earlier attempt left, so that a success at the second or third try
    // is reported without it.
    void recordSuccess()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_action.ExecutionStatus = {};
    }

    std::uint8_t lastCode()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_action.ExecutionStatus.Success ? 0 : m_action.ExecutionStatus.ErrorCode;
    }

    // Tries up to three times. The code of the previous failure is read before each try, so a
    // refused login at the first stops the loop before the second. A connection from the shelf
    // that is still up passes without a new login.
    bool connect()
    {
        bool connected = false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (m_cancel.load() || endsAttempts(lastCode()))
                break;
            if (m_client->IsConnected() || m_client->Connect()) {
                connected = true;
                break;
            }
            recordFailure();
        }
        // Looked at even when the login worked, since a cancel may arrive during it. The
        // completion event is then not raised and the caller sees no connection.
        if (m_cancel.load()) {
            std::lock_guard<std::mutex> lock(m_lock);
            FillAbortStatus(m_action);
            return false;
        }
        if (connected) {
            recordSuccess();
            TPvLkPMFTPConnectCompleteRec complete;
            complete.TaskAction = actionCopy();
            if (m_events.OnConnectComplete)
                m_events.OnConnectComplete(complete);
        }
        return connected;
    }

    TPvLkTaskActionRec actionCopy()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_action;
    }

    // Brings the connection to the request's folder and returns the folder reached in current. An
    // empty folder or "/" means the one the login began in.
    bool enterFolder(QString& current)
    {
        if (m_reused) {
            // a kept connection stands in the folder of the upload before; the target is found from
            // the folder its login began in, as for a new login
            const QString target = m_folder.isEmpty() || m_folder == QLatin1String("/") ? m_entry
                                   : m_folder.startsWith(QLatin1Char('/'))            ? m_folder
                                                                                       : m_entry + QLatin1Char('/') + m_folder;
            // Both sides are cleaned before comparing, so /pics/ and /pics count as the same
            // folder and the change is skipped.
            if (m_client->CurrentFolder(current) && QDir::cleanPath(current) == QDir::cleanPath(target))
                return true;
            return m_client->ChangeFolder(QDir::cleanPath(target), current);
        }
        return m_folder != QLatin1String("/") && !m_folder.isEmpty() ? m_client->ChangeFolder(m_folder, current)
                                                                      : m_client->CurrentFolder(current);
    }

    // Up to three attempts while not cancelled; each enters the folder first.
    template <class Attempt>
    void attempts(Attempt&& attempt)
    {
        for (int i = 0; i < 3 && m_connected && !m_cancel.load(); ++i) {
            QString current;
            if (enterFolder(current) && attempt(current)) {
                recordSuccess();
                return;
            }
            recordFailure();
        }
    }

    // The action record for a completion: aborted when cancelled.
    TPvLkTaskActionRec finalAction()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_cancel.load())
            FillAbortStatus(m_action);
        return m_action;
    }

    void runOperation()
    {
        switch (m_kind) {
        case 1: upload(); break;
        case 2:
        case 3: list(); break;
        case 4: download(); break;
        case 5: remove(); break;
        default: break;
        }
    }

    // Has its own loop in place of attempts, because it keeps the folder between tries, can log in
    // anew after a broken transfer, and returns the connection to the shelf at the end.
    void upload()
    {
        bool uploaded = false;
        bool entered = false;
        QString current;
        for (int i = 0; i < 3 && m_connected && !m_cancel.load(); ++i) {
            // Entered once per login: after a failure that leaves the session intact, the next try
            // sends the file again from the same folder.
            if (!entered)
                entered = enterFolder(current);
            if (entered) {
                m_client->SetProgressHandler([this](const TPvFTPProgressRec& p) { onProgress(p); });
                // Bytes held in the request are handed over when there are any; a null pointer
                // leaves the client with the file name alone.
                uploaded = m_client->UploadFile(m_upload.LocalFile, m_upload.Data.isEmpty() ? nullptr : &m_upload.Data, 0);
                // The handler captures this task. It has to go before the client reaches the
                // shelf, where it can outlive the task.
                m_client->SetProgressHandler({});
            }
            if (uploaded) {
                recordSuccess();
                break;
            }
            recordFailure();
            // A transfer that broke, or that the server kept only part of, leaves its session in
            // doubt: the next attempt logs in anew.
            if (entered && lastCode() == PvFTPErrorCode::Transfer && i < 2 && !m_cancel.load()) {
                // A break at the first try means a new login and a second try. After the third, i
                // is 2 and no try follows, so no login is made. The reuse flag is cleared because
                // the new session starts in its own entry folder, which is read again below. If
                // the login fails, m_connected ends the loop.
                m_client->Disconnect();
                m_reused = false;
                entered = false;
                m_connected = connect();
                if (m_connected)
                    m_client->CurrentFolder(m_entry);
            }
        }
        if (!uploaded)
            m_uploadComplete.PublicAddress.clear();
        // sent or given up: the bytes go now, so that their buffer can take a later photo's
        const bool fromMemory = !m_upload.Data.isEmpty();
        m_upload.Data = QByteArray();
        m_uploadComplete.Uploaded = uploaded ? 1 : 0;
        m_uploadComplete.TaskAction = finalAction();
        // The connection goes back before the completion, so that the upload started on hearing of
        // it finds the connection there.
        if (uploaded && m_shelf) {
            pv::IntfPtr<IPvFTPClientFunction> client;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // The flag and the pointer are handled under the lock that Cancel takes: either
                // Cancel was first and the connection is not shelved, or the pointer is already
                // gone when Cancel looks.
                if (!m_cancel.load() && m_client->IsConnected()) {
                    client = std::move(m_client);
                    m_client = nullptr;
                }
            }
            if (client)
                m_shelf->Put(m_shelfKey, client, m_entry);
        }
        if (m_events.OnUploadPhotoComplete)
            m_events.OnUploadPhotoComplete(m_uploadComplete);
        // The copy goes after the report, so that the next upload does not wait for it.
        if (!fromMemory && QFileInfo::exists(m_upload.LocalFile))
            PvPhotoTempCopy::Remove(m_upload.LocalFile);
    }

    void onProgress(const TPvFTPProgressRec& p)
    {
        if (!p.Valid || !m_events.OnUploadPhotoProgress)
            return;
        m_uploadProgress.TaskAction = actionCopy();
        // Progress is passed on only while the record still carries the upload's code.
        if (m_uploadProgress.TaskAction.ActionCode != 57)
            return;
        m_uploadProgress.Percent = p.Percent;
        m_events.OnUploadPhotoProgress(m_uploadProgress, p.Percent);
    }

    // Serves both listings: kind 2 asks the client for directories, kind 3 for files, and the kind
    // also picks the handler. Done is set only after a listing succeeded, while the completion is
    // sent in either case.
    void list()
    {
        TPvLkFTPGetDirectoriesCompleteRec complete;
        attempts([&](const QString& current) {
            complete.CurrentFolder = current;
            if (!m_client->List(m_kind == 2, 0, complete.Entries))
                return false;
            complete.Done = 1;
            return true;
        });
        complete.TaskAction = finalAction();
        auto& handler = m_kind == 2 ? m_events.OnGetDirectoriesComplete : m_events.OnGetFileComplete;
        if (handler)
            handler(complete);
    }

    void download()
    {
        TPvLkFTPDownloadFileCompleteRec complete;
        attempts([&](const QString&) {
            // Zero counts as success; after three failures the last code remains. Without a
            // connection this never runs, so Result keeps its initial value and the reason is
            // found in TaskAction.
            complete.Result = m_client->DownloadFile(m_download.RemoteFile, m_download.LocalFile, 0);
            return complete.Result == 0;
        });
        complete.TaskAction = finalAction();
        if (m_events.OnDownloadFileComplete)
            m_events.OnDownloadFileComplete(complete);
    }

    void remove()
    {
        TPvLkFTPDeleteFileCompleteRec complete;
        attempts([&](const QString&) {
            complete.Result = m_client->DeleteFile(m_delete.RemoteFile, 0);
            return complete.Result == 0;
        });
        complete.TaskAction = finalAction();
        if (m_events.OnDeleteFileComplete)
            m_events.OnDeleteFileComplete(complete);
    }

public:
    std::shared_ptr<ConnectionShelf> m_shelf; // set before the operation starts
    QList<std::shared_ptr<Turn>> m_waitFor;    // the same

private:
    // Written by the task's own thread (and by begin before it starts) under m_lock, which Cancel
    // reads it under; null once an upload has put it back on the shelf.
    pv::IntfPtr<IPvFTPClientFunction> m_client;
    QByteArray m_shelfKey;
    PvFTPTask::Target m_target; // what a new client is set up for
    TPvLkFTPHostInfoRec m_host;
    TPvLkUseProxyRec m_proxyUse;
    QString m_entry;     // the folder the login began in
    // Set when the client came from the shelf. It makes enterFolder resolve the folder itself and
    // keeps Execute from overwriting m_entry.
    bool m_reused = false;
    pv::IntfPtr<IPvLkFTPProxy> m_proxy;
    TPvLkPMFTPTaskEventRec m_events;
    int m_kind = 0;
    QString m_folder;
    bool m_connected = false;
    std::atomic<bool> m_cancel{false};
    std::mutex m_lock; // guards the action record, which Cancel writes from another thread
    TPvLkTaskActionRec m_action;
    TPvLkFTPGetDirectoriesInfoRec m_list;
    TPvLkPMFTPUploadPhotoRec m_upload;
    TPvLkFTPDownloadFileInfoRec m_download;
    TPvLkFTPDeleteFileInfoRec m_delete;
    TPvLkFTPUploadPhotoProgressRec m_uploadProgress;
    TPvLkFTPUploadPhotoCompleteRec m_uploadComplete;
};

} // namespace

// Gives an idle task: the caller sets the handlers and then calls a request method. It has no
// shelf, so an upload made this way logs in for itself and closes its connection at the end.
pv::IntfPtr<IPvLkPMFTPTask> Create()
{
    pv::IntfPtr<TPvLkPMFTPTask> task(new TPvLkPMFTPTask);
    return pv::IntfPtr<IPvLkPMFTPTask>(static_cast<IPvLkPMFTPTask*>(task.get()));
}

// Creates a task and starts it in one call. The request must point to the record type that belongs
// to the kind, as the cast cannot check it. It is copied before the call returns, so the caller
// need not keep it. The first status event is raised inside this call. An unknown kind gives a
// task that was not started.
pv::IntfPtr<IPvLkPMFTPTask> Start(int kind, const void* request, const TPvLkPMFTPTaskEventRec& events,
                                  const std::shared_ptr<ConnectionShelf>& shelf, const QList<std::shared_ptr<Turn>>& waitFor)
{
    pv::IntfPtr<TPvLkPMFTPTask> concrete(new TPvLkPMFTPTask);
    // Set before the request method, since begin looks at the shelf to make the key and the thread
    // reads both without a lock.
    concrete->m_shelf = shelf;
    concrete->m_waitFor = waitFor;
    pv::IntfPtr<IPvLkPMFTPTask> task(static_cast<IPvLkPMFTPTask*>(concrete.get()));
    task->SetOnTaskStatus(events.OnTaskStatus);
    task->SetOnConnectComplete(events.OnConnectComplete);
    switch (kind) {
    case 1:
        task->SetOnUploadPhotoProgress(events.OnUploadPhotoProgress);
        task->SetOnUploadPhotoComplete(events.OnUploadPhotoComplete);
        task->UploadPhoto(*static_cast<const TPvLkPMFTPUploadPhotoRec*>(request));
        break;
    case 2:
        task->SetOnGetDirectoriesComplete(events.OnGetDirectoriesComplete);
        task->GetDirectories(*static_cast<const TPvLkFTPGetDirectoriesInfoRec*>(request));
        break;
    case 3:
        task->SetOnGetFileComplete(events.OnGetFileComplete);
        task->GetFile(*static_cast<const TPvLkFTPGetFileInfoRec*>(request));
        break;
    case 4:
        task->SetOnDownloadFileComplete(events.OnDownloadFileComplete);
        task->DownloadFile(*static_cast<const TPvLkFTPDownloadFileInfoRec*>(request));
        break;
    case 5:
        task->SetOnDeleteFileComplete(events.OnDeleteFileComplete);
        task->DeleteFile(*static_cast<const TPvLkFTPDeleteFileInfoRec*>(request));
        break;
    default: break;
    }
    return task;
}

} // namespace PvFTPTask
