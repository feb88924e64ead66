/*
 * Keeps one blog manager bound at a time and carries its reports to the main thread. Bind lets the
 * earlier manager go, sets up the new one's token, slots and settings file, and then publishes it
 * in the shared State. The report slots hold weak pointers to that State and queue their work on
 * the application object, so a report that is delivered after the link has gone finds nothing and
 * is dropped. Settings file, article source, hooks and community handlers stay in the State from
 * one binding to the next.
 */
#include "task_hub/PvJBlogServiceLink.h"

#include "task_hub/PvLkPublishBlogComplete.h"

#include "core/binder/PvJDLLBinder.h"

#include <QCoreApplication>
#include <mutex>

struct TPvJBlogServiceLink::State {
    std::mutex lock; // guards manager and source
    TPvJBlogServiceLink::Broadcast broadcast;
    pv::IntfPtr<IPvLkBlogManager> manager;
    pv::IntfPtr<IPvLkBlogArticleSource> source;
    QString settingsFile;
    CommunityEvents community; // main thread only
    ManagerHook subscribe, unsubscribe; // main thread only

    // Detaches the manager from the State, stops it and then clears its slots. With nothing bound
    // it does nothing, so Bind and the destructor call it without asking.
    void release()
    {
        pv::IntfPtr<IPvLkBlogManager> old;
        {
            // The lock covers the hand-over alone. Stopping the manager under it would deadlock if
            // that led back into Manager() or ArticleSource(), as the mutex is not recursive.
            std::lock_guard<std::mutex> g(lock);
            old = std::move(manager);
            manager = nullptr;
        }
        if (!old)
            return;
        // its workers end, or are cut off, before the slots go
        old->BeforeDestroy();
        if (unsubscribe)
            unsubscribe(*old);
        old->SetOnCommentSyncComplete({});
        old->SetOnGetUserInfoComplete({});
        old->SetOnSignUpComplete({});
        old->SetOnCreateBlogComplete({});
        old->SetOnGetBlogListsComplete({});
        old->SetOnAlert({});
        // The manager loses the article source here, but the State keeps it for the next Bind.
        old->SetArticleManagerValue({});
    }
};

namespace {

// Tells the forms on the main thread, later; dropped when the link has gone by then.
void broadcastLater(const std::weak_ptr<TPvJBlogServiceLink::State>& weak, int msg, qintptr wParam, qintptr lParam)
{
    // Without an application object there is no event loop to queue on, so the message is dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // With app as the context the lambda runs on app's thread. The queued connection delays it
    // even when the caller is already there, so no form is called from inside a manager's report.
    QMetaObject::invokeMethod(
        app,
        [weak, msg, wParam, lParam] {
            // The strong reference lasts for the whole call: the State survives even if a form
            // lets the link go meanwhile.
            const auto state = weak.lock();
            if (!state || !state->broadcast)
                return;
            try {
                state->broadcast(msg, wParam, lParam);
            } catch (...) {
                // the forms report their own failures; none may reach the event loop
            }
        },
        Qt::QueuedConnection);
}

// Hands a copy of the record to the link's handler on the main thread, later.
template <class R>
void forwardLater(const std::weak_ptr<TPvJBlogServiceLink::State>& weak,
                  std::function<void(const R&)> TPvJBlogServiceLink::CommunityEvents::*slot, const R& record)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The record is captured by value because the caller's reference need not outlive the report
    // that passed it.
    QMetaObject::invokeMethod(
        app,
        [weak, slot, record] {
            const auto state = weak.lock();
            if (!state)
                return;
            // a copy: the handler may clear its own slot
            const std::function<void(const R&)> handler = state->community.*slot;
            if (!handler)
                return;
            try {
                handler(record);
            } catch (...) {
                // the forms report their own failures; none may reach the event loop
            }
        },
        Qt::QueuedConnection);
}

// The manager's reports that the link carries to the main thread.
void subscribe(const std::weak_ptr<TPvJBlogServiceLink::State>& weak, IPvLkBlogManager& manager)
{
    using Events = TPvJBlogServiceLink::CommunityEvents;
    // A finished synchronisation of entry 12 with 3 new comments is broadcast with WParam 12 and
    // LParam 3.
    manager.SetOnCommentSyncComplete([weak](TPvLkCommentSyncCompleteRec& done) {
        // planned synchronisations report entry 0: no form waits for them
        if (done.ArticleId != 0)
            broadcastLater(weak, MSG_BROADCAST_COMMENT_SYNC_DONE, done.ArticleId, done.NewComments);
    });
    manager.SetOnGetUserInfoComplete([weak](TPvLkGetUserInfoCompleteRec& r) { forwardLater(weak, &Events::UserInfo, r); });
    manager.SetOnSignUpComplete([weak](TPvLkSignUpCompleteRec& r) { forwardLater(weak, &Events::SignUp, r); });
    manager.SetOnCreateBlogComplete([weak](TPvLkCreateBlogCompleteRec& r) { forwardLater(weak, &Events::CreateBlog, r); });
    manager.SetOnGetBlogListsComplete([weak](TPvLkTaskGetBlogListCompleteRec& r) { forwardLater(weak, &Events::BlogLists, r); });
    manager.SetOnAlert([weak](TPvLkAccountAlertRec& r) { forwardLater(weak, &Events::Alert, r); });
}

} // namespace

TPvJBlogServiceLink::TPvJBlogServiceLink(Broadcast broadcast) : m_state(std::make_shared<State>())
{
    m_state->broadcast = std::move(broadcast);
}

TPvJBlogServiceLink::~TPvJBlogServiceLink()
{
    m_state->release();
}

void TPvJBlogServiceLink::Bind(const pv::IntfPtr<IPvLkBlogManager>& manager, const TPvQjDBAuthenticateToken& token,
                               const QString& passkey)
{
    // The release comes before the new subscriptions. If the same manager is bound again,
    // releasing it later would clear the slots just set.
    m_state->release();
    if (!manager)
        return;
    manager->SetDatabaseToken(token, passkey);
    subscribe(m_state, *manager);
    if (m_state->subscribe)
        m_state->subscribe(*manager);
    manager->SetSettingsFile(m_state->settingsFile);
    pv::IntfPtr<IPvLkBlogArticleSource> source;
    {
        // Storing the manager and reading the source form one locked step, the mirror of
        // SetArticleSource. Whichever of the two runs second sees what the first stored, so the
        // manager gets its source in either order.
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->manager = manager;
        source = m_state->source;
    }
    if (source)
        manager->SetArticleManagerValue(source);
}

pv::IntfPtr<IPvLkBlogManager> TPvJBlogServiceLink::Manager() const
{
    std::lock_guard<std::mutex> g(m_state->lock);
    return m_state->manager;
}

pv::IntfPtr<IPvLkBlogManager> TPvJBlogServiceLink::EnsureManager()
{
    if (pv::IntfPtr<IPvLkBlogManager> bound = Manager())
        return bound;
    pv::IntfPtr<IPvLkBlogManager> manager;
    // A library or export that cannot be bound gives an empty pointer instead of an exception;
    // callers must test the result.
    try {
        manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
    } catch (...) {
        return {};
    }
    // without a database: its workers sign in to none
    Bind(manager, TPvQjDBAuthenticateToken{}, QString());
    return manager;
}

void TPvJBlogServiceLink::SetManagerHooks(ManagerHook subscribe, ManagerHook unsubscribe)
{
    // The pair is only stored. A manager that is already bound does not get the new subscribe
    // hook, yet release() will call the new unsubscribe on it, so set the hooks before binding.
    m_state->subscribe = std::move(subscribe);
    m_state->unsubscribe = std::move(unsubscribe);
}

void TPvJBlogServiceLink::SetSettingsFile(const QString& fileName)
{
    m_state->settingsFile = fileName;
    if (const pv::IntfPtr<IPvLkBlogManager> manager = Manager())
        manager->SetSettingsFile(fileName);
}

void TPvJBlogServiceLink::SetCommunityEvents(const CommunityEvents& events)
{
    // No new subscription is needed: forwardLater reads the handler at delivery, so reports
    // already queued reach the new handlers too.
    m_state->community = events;
}

void TPvJBlogServiceLink::SetArticleSource(const pv::IntfPtr<IPvLkBlogArticleSource>& source)
{
    pv::IntfPtr<IPvLkBlogManager> manager;
    {
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->source = source;
        manager = m_state->manager;
    }
    if (manager)
        manager->SetArticleManagerValue(source);
}

pv::IntfPtr<IPvLkBlogArticleSource> TPvJBlogServiceLink::ArticleSource() const
{
    std::lock_guard<std::mutex> g(m_state->lock);
    return m_state->source;
}

// True means that the request was taken, not that the comments have arrived. The reason is written
// on failure and left alone on success.
bool TPvJBlogServiceLink::SyncComments(std::int32_t articleId, QString& reason)
{
    const pv::IntfPtr<IPvLkBlogManager> manager = Manager();
    if (!manager) {
        reason = QStringLiteral("Comments cannot be synchronised: no blog service is available.");
        return false;
    }
    TPvLkGetCommentRec request;
    request.ArticleId = articleId;
    if (manager->GetComments(request) == 0) {
        reason = QStringLiteral("The blog service takes no more requests.");
        return false;
    }
    return true;
}
