// The hub's blog part: binding, the message table, the queries workers send and the small steps the
// completions share.
#include "task_hub/dmQeTaskManagerBlog.h"

#include "core/binder/PvJDLLBinder.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/PvJQeTaskHubWindow.h"
#include "task_hub/dmQeTaskManager.h"

#include <QDebug>
#include <exception>

// The downcast has no run-time check. It holds because the part's constructor is protected, so a
// part exists only as the base of a derived object, which must be the hub.
TdmQeTaskManager& TdmQeTaskManagerBlogPart::hub()
{
    return static_cast<TdmQeTaskManager&>(*this);
}

// With no host set, calls land on one shared object whose default methods do nothing. Callers
// therefore need no null test, and queries come back empty.
IPvJQeTaskBlogHost& TdmQeTaskManagerBlogPart::BlogHost()
{
    static IPvJQeTaskBlogHost none;
    return m_blogHost ? *m_blogHost : none;
}

// The pointer is kept, not owned, so the host has to stay alive while it is set. It is stored
// first because SetArticleManagerValue reads it back through BlogHost().
void TdmQeTaskManagerBlogPart::SetBlogHost(IPvJQeTaskBlogHost* host)
{
    m_blogHost = host;
    SetArticleManagerValue();
}

void TdmQeTaskManagerBlogPart::SetArticleManagerValue()
{
    // the link keeps it for a blog manager bound later (at sign-in)
    if (const pv::IntfPtr<IPvLkBlogArticleSource> source = BlogHost().ArticleSource())
        hub().BlogService().SetArticleSource(source);
}

void TdmQeTaskManagerBlogPart::BindBlogServices()
{
    // a missing blog service stops creation with the binder's message
    pv::bindExport<IPvLkRuleManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetRuleManager"));
    // The part keeps its own reference so that ReleaseBlogServices clears the callbacks on the
    // very object that got them here.
    m_rules = hub().RuleManager();
    if (m_rules)
        subscribeRuleManager(*m_rules);
    // the blog manager is bound at sign-in (it needs the token): each one bound gets the callbacks
    hub().BlogService().SetManagerHooks([this](IPvLkBlogManager& m) { subscribeBlogManager(m); },
                                        [](IPvLkBlogManager& m) { unsubscribeBlogManager(m); });
    // The hooks cover managers bound from now on. One that was already bound before they were set
    // is subscribed here.
    if (const pv::IntfPtr<IPvLkBlogManager> bound = hub().BlogService().Manager())
        subscribeBlogManager(*bound);
}

void TdmQeTaskManagerBlogPart::ReleaseBlogServices()
{
    // The order matters: the manager hears of the shutdown first, then loses its callbacks, and
    // only then is the reference dropped. Callbacks capture this part, so none may stay registered
    // after it. A null reference, from a failed binding or an earlier release, skips the block.
    if (m_rules) {
        m_rules->BeforeDestroy();
        unsubscribeRuleManager(*m_rules);
        m_rules = nullptr;
    }
    // no later manager is subscribed; the bound one is cleared when the link lets it go
    hub().BlogService().SetManagerHooks({}, [](IPvLkBlogManager& m) { unsubscribeBlogManager(m); });
}

namespace blogpart {

// Messages carry a record's address as an integer, and this turns it back. Nothing checks the
// type, so R must be exactly what the sender passed. The reference is good only while the sender
// waits in Send, so a handler that needs the data later must copy it.
template <class R>
const R& rec(qintptr p)
{
    return *reinterpret_cast<const R*>(p);
}

} // namespace blogpart

// Builds the table from message number to completion or event. Parameters are plain numbers or
// addresses of records owned by the waiting sender. Handlers that dereference an address test it
// first, so a message sent with 0 is ignored.
void TdmQeTaskManagerBlogPart::AddBlogMessages(TPvJQeTaskHubWindow& hubWindow)
{
    // a handler's failure (job not found, bad input) is reported, never left to the window
    struct Guarded {
        TdmQeTaskManagerBlogPart* part;
        TPvJQeTaskHubWindow& w;
        // Wraps the handler in the try block before passing it on. The local object below is
        // called window so that each registration goes through this wrapper and not straight to
        // the hub window.
        void AddHandler(int msg, TPvJQeTaskHubWindow::Handler h)
        {
            // The part's pointer is copied into the lambda because the Guarded object is a local
            // that is gone by the time a message arrives.
            w.AddHandler(msg, [p = part, h = std::move(h)](qintptr wParam, qintptr lParam) {
                try {
                    h(wParam, lParam);
                } catch (const std::exception& e) {
                    p->reportBlogError(QString::fromUtf8(e.what()));
                } catch (...) {
                    p->reportBlogError(QStringLiteral("A blog report could not be handled."));
                }
            });
        }
    } window{this, hubWindow};
    // One message has two forms, told apart by wParam. With 0, lParam is the entry's id itself;
    // with 1, it is the address of a delete-complete record. Reading one form as the other would
    // treat an id as an address.
    window.AddHandler(HUB_ARTICLE_DELETE, [this](qintptr w, qintptr l) {
        if (w == 0)
            BlogHost().DeleteArticle(std::int32_t(l));
        else if (w == 1 && l)
            DoDeletePostComplete(blogpart::rec<TPvLkDeletePostCompleteRec>(l));
    });
    window.AddHandler(HUB_PUBLISH_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            DoPublishPostComplete(blogpart::rec<TPvLkPublishPostCompleteRec>(w));
    });
    // The list is passed on by non-const reference, so what the handler writes lands directly in
    // the array of the worker that sent it.
    window.AddHandler(HUB_PUBLISH_START, [this](qintptr w, qintptr l) {
        if (l)
            DoPublishPostStart(std::int32_t(w), *reinterpret_cast<TPvLkIntegerArray*>(l));
    });
    window.AddHandler(HUB_PING_LIST_QUERY, [this](qintptr w, qintptr l) {
        if (w && l) {
            // The pair is job type and entry id, for example {101, 42} for an edited post of entry
            // 42. Its types must stay the same as those of the query built in
            // onGetPublishPostPingList.
            const auto& q = blogpart::rec<std::pair<std::uint16_t, std::int32_t>>(w);
            getPingList(q.first, q.second, *reinterpret_cast<TPvLkIntegerArray*>(l));
        }
    });
    window.AddHandler(HUB_WEBLOG_PING_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            DoWeblogPingComplete(blogpart::rec<TPvLkPingBlogCompleteRec>(w));
    });
    window.AddHandler(HUB_PING_SERVER_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            DoPingServerComplete(blogpart::rec<TPvLkPingServerCompleteRec>(w));
    });
    window.AddHandler(HUB_EDIT_COMMENT_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            DoEditCommentStatusComplete(blogpart::rec<TPvLkCommentTaskCompleteRec>(w));
    });
    window.AddHandler(HUB_DELETE_COMMENT_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            DoDeleteCommentComplete(blogpart::rec<TPvLkCommentTaskCompleteRec>(w));
    });
    window.AddHandler(HUB_COMMENTS_RECEIVED, [this](qintptr w, qintptr) {
        if (w)
            DoCommentsReceived(blogpart::rec<TPvJPostCommentGroupRec>(w));
    });
    window.AddHandler(HUB_IMPORT_START, [this](qintptr, qintptr) { OnImportStart(); });
    window.AddHandler(HUB_IMPORT_PROGRESS, [this](qintptr w, qintptr) { OnImportProgress(std::int32_t(w)); });
    window.AddHandler(HUB_IMPORT_BLOG_BEGIN, [this](qintptr w, qintptr) { OnImportBlogBegin(std::int32_t(w)); });
    window.AddHandler(HUB_IMPORT_SECTION_BEGIN, [this](qintptr w, qintptr) {
        if (w) {
            const auto& section = blogpart::rec<TPvLkImportSectionRec>(w);
            OnImportSectionBegin(section.BlogListId, section.Kind);
        }
    });
    // There is no null test here because lParam is 0 for a kind other than 0. The completion takes
    // a pointer and has to cope with null.
    window.AddHandler(HUB_POST_PROPERTY_CHANGED, [this](qintptr w, qintptr l) {
        DoPostPropertyChanged(std::uint8_t(w), reinterpret_cast<const TPvQjDBBlogPostRec*>(l));
    });
    window.AddHandler(HUB_IMPORT_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            DoImportComplete(blogpart::rec<TPvLkImportPostCompleteRec>(w));
    });
    // Only failed backups arrive here, since the callback returns early on success.
    window.AddHandler(HUB_BLOG_LIST_BACKUP_FAILED, [this](qintptr w, qintptr) {
        if (w)
            OnBlogListBackupFailed(blogpart::rec<TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec>(w));
    });
    window.AddHandler(HUB_COMMENT_SYNC_COMPLETE, [this](qintptr w, qintptr) {
        if (!w)
            return;
        const auto& done = blogpart::rec<TPvLkCommentSyncCompleteRec>(w);
        OnCommentSyncComplete(done.ArticleId, done.NewComments);
        // planned synchronisations report entry 0: no form waits for them
        if (done.ArticleId != 0)
            broadcast(MSG_BROADCAST_COMMENT_SYNC_DONE, done.ArticleId, done.NewComments);
    });
    window.AddHandler(HUB_WEB_AUTH_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            OnWebAuthComplete(blogpart::rec<TPvJQeTaskBlogAccountWebAuthCompleteInfoRec>(w));
    });
    window.AddHandler(HUB_GET_TOKEN_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            OnGetTokenComplete(blogpart::rec<TPvJQeTaskBlogAccountGetTokenCompleteInfoRec>(w));
    });
    window.AddHandler(HUB_BLOG_TASK_PROGRESS, [this](qintptr w, qintptr l) { OnBlogTaskProgress(std::int32_t(w), std::int32_t(l)); });
    window.AddHandler(HUB_GET_TEMPLATE_COMPLETE, [this](qintptr w, qintptr) {
        if (!w)
            return;
        const auto& done = blogpart::rec<TPvLkGetTemplateCompleteRec>(w);
        TPvLkQeTaskGetTemplateResultRec result;
        // The result's fields are copied only when the status kind is 0. After a failure the
        // subscriber sees the status with the defaults: list 0, empty texts and TestPostDeleted
        // false.
        result.Status = MakeTaskStatusInfo(done.TaskAction.ExecutionStatus);
        if (result.Status.Kind == 0) {
            result.BlogListId = done.BlogListId;
            result.TemplateFile = done.TemplateFile;
            result.Notice = done.Notice;
            // A Flag of 0 gives true and another value gives false.
            result.TestPostDeleted = done.Flag == 0;
        }
        OnGetTemplateComplete(result);
    });
    // This query and the two after it answer in place: lParam points to the sender's own variable,
    // which the worker reads once Send returns.
    window.AddHandler(HUB_BLOG_ACCOUNT_QUERY, [this](qintptr w, qintptr l) {
        if (l)
            GetBlogAccountInfo(std::int32_t(w), *reinterpret_cast<TPvJQeTaskBlogAccountQueryRec*>(l));
    });
    window.AddHandler(HUB_BLOG_LIST_QUERY, [this](qintptr w, qintptr l) {
        if (l)
            GetBlogListInfo(std::int32_t(w), *reinterpret_cast<TPvJQeTaskBlogListQueryRec*>(l));
    });
    window.AddHandler(HUB_BLOG_LIST_NAME_QUERY, [this](qintptr w, qintptr l) {
        if (l)
            *reinterpret_cast<QString*>(l) = GetBlogListName(std::int32_t(w));
    });
}

// The record is reset first, so leftovers of an earlier use cannot pass for an answer. If the host
// writes nothing, Found stays false and ImageIndex stays -1.
void TdmQeTaskManagerBlogPart::GetBlogAccountInfo(std::int32_t accountKey, TPvJQeTaskBlogAccountQueryRec& info)
{
    info = TPvJQeTaskBlogAccountQueryRec{};
    BlogHost().GetBlogAccountInfo(accountKey, info);
}

void TdmQeTaskManagerBlogPart::GetBlogListInfo(std::int32_t blogListId, TPvJQeTaskBlogListQueryRec& info)
{
    info = TPvJQeTaskBlogListQueryRec{};
    BlogHost().GetBlogListInfo(blogListId, info);
    // A host may fill some fields and still leave Found false. Clearing again keeps the rule that
    // a list not found comes back empty.
    if (!info.Found)
        info = TPvJQeTaskBlogListQueryRec{};
}

QString TdmQeTaskManagerBlogPart::GetBlogListName(std::int32_t blogListId)
{
    return BlogHost().GetBlogListName(blogListId);
}

void TdmQeTaskManagerBlogPart::broadcast(int msg, qintptr wParam, qintptr lParam)
{
    // the program's broadcaster when it set one, else the host's
    if (hub().BroadcastFormMessage)
        hub().BroadcastFormMessage(msg, wParam, lParam);
    else
        hub().Host().BroadcastFormMessage(msg, wParam, lParam);
}

void TdmQeTaskManagerBlogPart::showAlert(const TPvQjAlertInfoRec& alert)
{
    hub().DesktopAlert().ShowAlert(alert);
}

// Logs before raising the event, so the text is in the log whatever the subscribers do. It runs on
// the main thread for failed handlers and on a worker through reportBlogErrorOnWorker, so
// subscribers cannot assume a thread.
void TdmQeTaskManagerBlogPart::reportBlogError(const QString& text)
{
    qWarning().noquote() << "Blog service:" << text;
    OnBlogManagerError(TdmQeTaskManager::MakeTaskErrorFromText(text));
}
