#include "task_hub/PvJBlogServiceLink.h"

#include "task_hub/PvLkPublishBlogComplete.h"

#include <QCoreApplication>
#include <mutex>

struct TPvJBlogServiceLink::State {
    std::mutex lock; // guards manager and source
    TPvJBlogServiceLink::Broadcast broadcast;
    pv::IntfPtr<IPvLkBlogManager> manager;
    pv::IntfPtr<IPvLkBlogArticleSource> source;

    void release()
    {
        pv::IntfPtr<IPvLkBlogManager> old;
        {
            std::lock_guard<std::mutex> g(lock);
            old = std::move(manager);
            manager = nullptr;
        }
        if (!old)
            return;
        // its workers end, or are cut off, before the slots go
        old->BeforeDestroy();
        old->SetOnCommentSyncComplete({});
        old->SetArticleManagerValue({});
    }
};

namespace {

// Tells the forms on the main thread, later; dropped when the link has gone by then.
void broadcastLater(const std::weak_ptr<TPvJBlogServiceLink::State>& weak, int msg, qintptr wParam, qintptr lParam)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [weak, msg, wParam, lParam] {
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
    m_state->release();
    if (!manager)
        return;
    const std::weak_ptr<State> weak = m_state;
    manager->SetDatabaseToken(token, passkey);
    manager->SetOnCommentSyncComplete([weak](TPvLkCommentSyncCompleteRec& done) {
        // planned synchronisations report entry 0: no form waits for them
        if (done.ArticleId != 0)
            broadcastLater(weak, MSG_BROADCAST_COMMENT_SYNC_DONE, done.ArticleId, done.NewComments);
    });
    pv::IntfPtr<IPvLkBlogArticleSource> source;
    {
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
