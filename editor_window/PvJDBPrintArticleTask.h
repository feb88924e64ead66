#pragma once
// The print thread's article task: loads entries through a database task used only by the print
// thread (so with its own connection) and prints them with an editor on the main thread.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "editor_window/PvJThreadPrint.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "companion/PvLkHTMLEditor/IPvQjEditor.h"

class QWidget;

class TPvJDBPrintArticleTask final : public IPvJPrintArticleTask {
public:
    // openTask gives a signed-in database task; it is called on the print thread at the first load, so
    // that the task's connection belongs to that thread. editor: main thread only.
    using OpenTask = std::function<pv::IntfPtr<IPvQjDBTask>()>;
    TPvJDBPrintArticleTask(OpenTask openTask, pv::IntfPtr<IPvQjEditor> editor);
    ~TPvJDBPrintArticleTask() override;

    void Load(std::int32_t articleId) override;
    std::int32_t PrintArticle(const TPvJPrintOptionRec& options) override;
    // Closes the connection on the thread that opened it.
    void ThreadEnding() override;

    // Main thread: the task for the database signed in now (its session token), with an engine editor of
    // the editors' default fonts; null when no database is open.
    static std::shared_ptr<TPvJDBPrintArticleTask> ForSession();
    // The session token it was made for (empty for other tasks).
    const TPvQjDBAuthenticateToken& SessionToken() const { return m_token; }

private:
    OpenTask m_open;
    pv::IntfPtr<IPvQjDBTask> m_db; // print thread only
    pv::IntfPtr<IPvQjEditor> m_editor;
    std::unique_ptr<QWidget> m_host; // the hidden window of an editor made here
    TPvQjDBAuthenticateToken m_token;
    std::mutex m_lock;
    std::optional<TPvQjDBEntryRec> m_loaded;
};
