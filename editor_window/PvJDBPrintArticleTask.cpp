/*
 * Prints a stored entry in two steps: Load fetches it from the database and PrintArticle puts it
 * into the editor and prints it. The steps run on different threads and share only m_loaded, which
 * m_lock guards, so a successful Load must come before each new entry is printed. Failures in
 * either step are thrown as pv::Exception.
 */
#include "editor_window/PvJDBPrintArticleTask.h"

#include "core/binder/PvJBinders.h"
#include "core/db/dmQessikDB.h"
#include "editor/PvQjRVEditor.h"
#include "editor/dmArticleManagerUtils.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QWidget>

TPvJDBPrintArticleTask::TPvJDBPrintArticleTask(OpenTask openTask, pv::IntfPtr<IPvQjEditor> editor)
    : m_open(std::move(openTask)), m_editor(std::move(editor))
{
}

// Members are destroyed in reverse order of declaration, so m_host would go before m_editor; the
// reference is therefore dropped here, while the host still exists.
TPvJDBPrintArticleTask::~TPvJDBPrintArticleTask()
{
    // The editor's control lives in the host window.
    m_editor = {};
}

std::shared_ptr<TPvJDBPrintArticleTask> TPvJDBPrintArticleTask::ForSession()
{
    if (!dmQessikDB || !dmQessikDB->isConnected())
        return {};
    const TPvQjDBAuthenticateToken token = dmQessikDB->DBAuthenticateToken;
    TPvQjDefaultFontRec fonts;
    if (dmArticleManagerUtils)
        fonts = dmArticleManagerUtils->DefaultFont();
    auto host = std::make_unique<QWidget>();
    auto editor = pv::makeIntf<TPvQjRVEditor>();
    TPvQjCreateInfoRec info;
    info.Fonts = &fonts;
    editor->Initialize(info);
    editor->SetHostWindow(host.get());
    // The lambda captures the token by value because it runs later, at the first Load, when this
    // function has already returned.
    auto task = std::make_shared<TPvJDBPrintArticleTask>(
        [token]() -> pv::IntfPtr<IPvQjDBTask> {
            pv::IntfPtr<IPvQjDBTask> db;
            BindDBTask(db);
            if (!db || !db->Authenticate(token))
                throw pv::Exception(QStringLiteral("The database session is not valid."));
            return db;
        },
        editor);
    task->m_host = std::move(host);
    task->m_token = token;
    return task;
}

void TPvJDBPrintArticleTask::Load(std::int32_t articleId)
{
    // Opened once and kept for later loads, until ThreadEnding drops it.
    if (!m_db && m_open)
        m_db = m_open();
    if (!m_db)
        throw pv::Exception(QStringLiteral("The database cannot be opened for printing."));
    TPvQjDBEntryRec entry;
    TPvQjExecResultRec result;
    const bool found = m_db->Article()->LoadEntry(articleId, entry, result);
    // Locked only after the database read, so a slow query does not hold up PrintArticle.
    std::lock_guard<std::mutex> guard(m_lock);
    // Cleared before the checks, so that after a failed load PrintArticle throws instead of
    // printing the previous entry again.
    m_loaded.reset();
    // Tested before the found flag, so a database error is reported with its own message and not
    // as a missing entry.
    if (result.Failed)
        throw pv::Exception(result.Message);
    if (!found)
        throw pv::Exception(QStringLiteral("The entry no longer exists."));
    m_loaded = std::move(entry);
}

std::int32_t TPvJDBPrintArticleTask::PrintArticle(const TPvJPrintOptionRec& options)
{
    TPvQjDBEntryRec entry;
    {
        // The entry is copied under the lock and printed from the copy, so the lock is not held
        // during the printing.
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_loaded)
            throw pv::Exception(QStringLiteral("No entry is loaded for printing."));
        entry = *m_loaded;
    }
    m_editor->Clear();
    const bool html = entry.ArticleType == 1 || entry.ArticleType == 51;
    // Without content the plain text is printed, whatever the article type.
    if (entry.Content.isEmpty()) {
        m_editor->InsertText(entry.PlainText, false);
    } else if (html) {
        if (!m_editor->LoadHTML(QString::fromUtf8(entry.Content)))
            throw pv::Exception(QStringLiteral("The entry's HTML cannot be read."));
    } else {
        QBuffer buffer(&entry.Content);
        buffer.open(QIODevice::ReadOnly);
        // Loaded as editable: the engine greys out read-only text, which must not reach paper.
        m_editor->LoadContent(&buffer, true);
    }
    // The entry's own title and date (with its time when it has one) head its pages.
    TPvJPrintOptionRec own = options;
    own.Title = entry.Title;
    own.DateTime = pv::isDateTimeSet(entry.EntryTime) ? entry.EntryDate + entry.EntryTime : entry.EntryDate;
    return m_editor->Print(own, false);
}

void TPvJDBPrintArticleTask::ThreadEnding()
{
    m_db = nullptr;
}
