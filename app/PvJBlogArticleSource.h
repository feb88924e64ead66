#pragma once
// The blog service's view of the entries, over the program's article tasks: an entry's publish HTML
// split at the read-more mark, its pictures as files, the post's categories, keywords, trackbacks and
// pingbacks, and a post read from a blog saved as an entry. Called on the blog service's threads; the
// work runs on the main thread, where the article tasks and their database connections live.
#include "companion/PvBlogService/PvBlogServiceIntf.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class TPvJBlogServiceLink;
namespace pv {
class MessageWindow;
class MessageTarget;
} // namespace pv

class TPvJBlogArticleSource final : public pv::InterfacedObject<IPvLkBlogArticleSource> {
public:
    // Made on the main thread.
    TPvJBlogArticleSource();
    ~TPvJBlogArticleSource() override;

    bool GetPostContent(std::int32_t articleId, std::int32_t blogListId, TPvLkBlogPostContentRec& content,
                        QString& reason) override;
    bool SaveImportedPost(const TPvLkImportedPostRec& post, std::int32_t& articleId, QString& reason) override;

    // On the main thread at shut-down, before the entries go: calls waiting for the main thread and
    // every later call answer false with a reason.
    void Close();

private:
    // Runs fn on the main thread and waits; false with the reason when the source is closed.
    bool OnMain(const std::function<void()>& fn, QString& reason);

    std::mutex m_lock; // guards m_window and m_target
    QThread* m_home = nullptr;
    std::unique_ptr<pv::MessageWindow> m_window;
    std::unique_ptr<pv::MessageTarget> m_target;
};

// The hub link's article-source slot at start-up: the program's entries.
void PvJConnectBlogArticleSource(TPvJBlogServiceLink& link);
// At shut-down, before the entries go: the source is closed and the slot emptied.
void PvJDisconnectBlogArticleSource(TPvJBlogServiceLink& link);
