/*
 * Brings the program's global objects up in this process, signs them in to a temporary database
 * and fills it with blog accounts whose XML-RPC link leads to a loopback port that accepts and
 * never answers. Rows are written by plain SQL to the database file, behind the backs of the data
 * modules, so a load call has to follow each batch before the modules can see it. The
 * constructor's order carries the rest: home folders and Firebird, libraries and version steps,
 * database, application objects, sign-in, rows. Entries come in either as raw rows or through the
 * editor's task, and both need those globals.
 */
#include "PublishingSession.h"

#include "app/PvJAppStartup.h"
#include "article_library/dmArticle.h"
#include "article_library/dmMyArticle.h"
#include "common/ServiceLibraries.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/PvAmbrel.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleManager.h"
#include "editor/dmArticleManagerUtils.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace pvbench {

// Takes every connection to a free port of 127.0.0.1 and holds it without a word until it goes.
class SilentListener {
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves sin_port at 0, which makes the kernel choose a free port.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        // The order is fixed: getsockname can report the chosen port only after bind has taken
        // one.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(m_fd, 1024) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            qFatal("the silent listener did not start");
        port = ntohs(a.sin_port);
        // Started last, when the socket is listening and port is known, so the thread never sees a
        // half-made object.
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                // The 100 ms limit bounds the shutdown: without a connection the loop still gets
                // back to m_stop, so join waits about that long at most.
                if (::poll(&p, 1, 100) == 1) {
                    const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (peer >= 0)
                        m_held.push_back(peer);
                }
            }
        });
    }
    ~SilentListener()
    {
        m_stop = true;
        // The join comes before any close, since the thread polls m_fd and appends to m_held until
        // it ends.
        m_thread.join();
        for (const int fd : m_held)
            ::close(fd);
        ::close(m_fd);
    }
    int port = 0;

private:
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_held; // the listener thread's only
    std::thread m_thread;
};

namespace {

void exec(const QString& path, const QString& sql, const QVariantList& params = {})
{
    // The helper reports failure as text and an empty string means success; here the text becomes
    // an exception with the first 60 characters of the statement.
    const QString failure = pvtest::executeOnFile(path, sql, params);
    if (!failure.isEmpty())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(sql.left(60), failure).toStdString());
}

// One host, account and its blog lists, as the account wizard leaves them in the store.
void addAccount(const QString& path, std::int32_t hostId, std::int32_t accountId, const QString& name, const QString& user,
                const QString& sealedPassword, const QString& xmlrpc, const QList<std::int32_t>& blogListIds)
{
    // Host, account, then lists: each later row carries the id of the one before it.
    exec(path,
         QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                        "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, ?, '127.0.0.1', '/xmlrpc.php', 1, ?, 'NONE')"),
         {hostId, name + QStringLiteral(" host"), PvBlogApi::WordPress});
    exec(path,
         QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                        "PQZJBA_BLOG_URL, PQZJBA_USERHASH) values (?, ?, ?, ?, ?, ?, '')"),
         {accountId, name, user, sealedPassword, hostId, QStringLiteral("http://127.0.0.1/%1/").arg(accountId)});
    int n = 0;
    // The braces evaluate left to right, so ++n in the name runs before n is used as the list id.
    // Blog list 11 of account 30002 becomes "Account 2 blog 1" with list id "1".
    for (const std::int32_t id : blogListIds) {
        exec(path,
             QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_URL, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, "
                            "PQZJBL_API_LINK, PQZJBL_TYPE) values (?, ?, ?, ?, ?, ?, 1)"),
             {id, QStringLiteral("%1 blog %2").arg(name).arg(++n), QStringLiteral("http://127.0.0.1/%1/%2/").arg(accountId).arg(id),
              QString::number(n), accountId, xmlrpc});
    }
}

} // namespace

PublishingSession::PublishingSession()
{
    pvtest::useOwnHomeFolders();
    pvtest::prepareFirebird();
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    // boxes are answered with their default and noted
    pv::setMessageService([this](TPvJMessageRequest& r) {
        // A non-zero default wins, then the first button's result, and 1 when the box has no
        // buttons. No box can therefore stop an unattended run.
        messages << r.Text;
        return r.DefaultResult ? r.DefaultResult : (r.Buttons.isEmpty() ? 1 : r.Buttons.first().Result);
    });
    // the program loads the picture library first, for its splash
    LoadServiceLibrary(QStringLiteral("PvLkImageRes"));
    PreloadServiceLibraries();
    OverrideUIResourceStrings();
    // the template is built with the program's data steps, before the program's database module
    // exists (building it makes and frees a module of its own)
    RegisterVersionSteps();
    m_file = std::make_unique<pvtest::TempDatabase>();
    CreateApplicationObjects(pvtest::programPath(PV_BIN_DIR) + QStringLiteral("/PvJotara"));
    m_silent = std::make_unique<SilentListener>();
    pvtest::addUnfiledCollection(m_file->path());
    if (dmQessikDB->SignIn(m_file->path(), kNoPasswordMarker, false) != 0)
        qFatal("sign-in failed");

    // Sealed once and shared by all accounts, with the passkey of the signed-in module.
    const QString sealed = pv::DBCrypto::encrypt(QStringLiteral("secret"), dmQessikDB->Passkey, pv::DBCrypto::kRandomKeyIterations);
    const QString silent = QStringLiteral("http://127.0.0.1:%1/xmlrpc.php").arg(m_silent->port);
    for (int a = 0; a < kAccounts; ++a) {
        QList<std::int32_t> lists;
        // Account 0 gets lists 1 to 10, account 19 gets 191 to 200.
        for (int b = 1; b <= kBlogsPerAccount; ++b)
            lists << a * kBlogsPerAccount + b;
        addAccount(m_file->path(), kFirstHostId + a, kFirstAccountId + a, QStringLiteral("Account %1").arg(a + 1), QStringLiteral("me"),
                   sealed, silent, lists);
    }
    if (PvAmbrel)
        PvAmbrel->DatabaseOpened = true;
    // Comes after the rows are stored, so that the session starts with the accounts in place.
    LoadSessionData();
}

PublishingSession::~PublishingSession()
{
    // The program's objects go first, while the message handler, the listener and the database
    // file still exist. The handler captures this, so it is taken out before the session ends.
    FreeApplicationObjects();
    pv::setMessageService({});
    m_silent.reset();
}

QString PublishingSession::databasePath() const
{
    return m_file->path();
}

std::vector<std::int32_t> PublishingSession::addStoredEntries(int count)
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < count; ++i) {
        // Ids run on across calls from 100001, and the GUID is the id padded with zeros to 32
        // characters, so neither repeats within a session.
        const std::int32_t id = m_nextEntryId++;
        exec(m_file->path(),
             QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                            "PQZJAR_ARTICLE_DATE, PQZJAR_DRAFT, PQZJAR_LOCK, PQZJAR_PUBLISH_STATUS, PQZJAR_DATE_MODIFIED, "
                            "PQZJAR_TIME_MODIFIED) values (?, ?, 0, ?, -2, current_date, 'N', 'N', 0, current_date, current_time)"),
             {id, QStringLiteral("Entry %1").arg(id), QString::number(id).rightJustified(32, QLatin1Char('0'))});
        ids.push_back(id);
    }
    // One reload after the loop covers the whole batch; with a count of 0 it still runs and the
    // result is empty.
    dmArticle->LoadData();
    return ids;
}

std::int32_t PublishingSession::writeEntry(const QString& title, const QString& text)
{
    if (!dmArticleManagerUtils)
        throw std::runtime_error("the entries are not open");
    // the utilities make their manager (token, default font) on first use, as the editor's New does
    dmArticleManagerUtils->GetDefaultEditor();
    pv::IntfPtr<IPvQjArticleManager> manager;
    dmArticleManagerUtils->GetArticleManager(manager);
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    manager->NewDefaultArticle(0, task);
    task->LoadContentIntoEditor(true);
    task->InsertText(text, false);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    p->SetTitle(title);
    if (!task->Save())
        throw std::runtime_error("the entry was not saved");
    // Read between Save and Finish, while the task is still open and the entry is stored.
    const std::int32_t id = p->GetArticleId();
    task->Finish();
    return id;
}

std::int32_t PublishingSession::addPeerBlog(const QString& xmlrpc, const QString& user, const QString& password)
{
    // Outside the seeded lists 1 to 200; the host 20100 and account 30100 below likewise lie past
    // the seeded 20001 to 20020 and 30001 to 30020.
    constexpr std::int32_t kPeerBlog = 900;
    const QString sealed = pv::DBCrypto::encrypt(password, dmQessikDB->Passkey, pv::DBCrypto::kRandomKeyIterations);
    addAccount(m_file->path(), kFirstHostId + 99, kFirstAccountId + 99, QStringLiteral("Peer"), user, sealed, xmlrpc, {kPeerBlog});
    dmMyArticle->LoadBlogLists();
    return kPeerBlog;
}

} // namespace pvbench
