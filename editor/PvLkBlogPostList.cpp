/*
 * Keeps an article's posts as reference-counted objects in one list, with a recursive mutex taken
 * by each method. Whole records go in and come out as copies through SetPostProperties and
 * GetPostProperties, while GetItem and the two finders hand out the listed object itself, so a
 * setter called on it changes the post in the list. Both finders share one linear search.
 */
#include "editor/PvLkBlogPostList.h"

#include "platform/DateTime.h"
#include "platform/Exception.h"

TPvLkBlogPostInfo::TPvLkBlogPostInfo(std::int32_t articleId, std::int32_t blogListId)
{
    m_rec.ArticleId = articleId;
    m_rec.BlogListId = blogListId;
    m_rec.PostDateTime = pv::Now();
}

int TPvLkBlogPostList::Add(std::int32_t articleId, std::int32_t blogListId)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_posts.append(pv::IntfPtr<IPvLkBlogPostInfo>(pv::makeIntf<TPvLkBlogPostInfo>(articleId, blogListId).get()));
    // The index is read under the same lock as the append, so it belongs to this post; a later
    // removal in front of it shifts it.
    return m_posts.size() - 1;
}

int TPvLkBlogPostList::AddPostProperty(const TPvQjPostPropertyInfoRec& record)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_posts.append(pv::IntfPtr<IPvLkBlogPostInfo>(pv::makeIntf<TPvLkBlogPostInfo>(record).get()));
    return m_posts.size() - 1;
}

void TPvLkBlogPostList::GetPostProperties(TPvQjPostPropertiesArray& posts)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const auto& post : m_posts) {
        TPvQjPostPropertyInfoRec rec;
        post->GetPostProperty(rec);
        posts.append(rec);
    }
}

void TPvLkBlogPostList::SetPostProperties(const TPvQjPostPropertiesArray& posts)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Clear and AddPostProperty take the lock again, which works because the mutex is recursive;
    // holding it throughout keeps other threads from seeing a half-filled list.
    Clear();
    for (const auto& rec : posts)
        AddPostProperty(rec);
}

void TPvLkBlogPostList::DeleteByBlogList(std::int32_t blogListId)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (int i = 0; i < m_posts.size(); ++i)
        if (m_posts[i]->GetBlogListId() == blogListId) {
            m_posts.removeAt(i);
            // Stops at the first match: with posts for lists 5, 7, 5, deleting 5 leaves 7, 5.
            return;
        }
}

void TPvLkBlogPostList::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_posts.clear();
}

int TPvLkBlogPostList::GetCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_posts.size();
}

void TPvLkBlogPostList::GetItem(int position, pv::IntfPtr<IPvLkBlogPostInfo>& post)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (position < 0 || position >= m_posts.size())
        throw pv::Exception(QStringLiteral("List index out of bounds (%1)").arg(position));
    post = m_posts[position];
}

void TPvLkBlogPostList::FindByPostPropertyId(std::int32_t id, pv::IntfPtr<IPvLkBlogPostInfo>& post)
{
    findFirst([id](IPvLkBlogPostInfo& p) { return p.GetPostPropertyId() == id; }, post);
}

void TPvLkBlogPostList::FindByBlogList(std::int32_t blogListId, pv::IntfPtr<IPvLkBlogPostInfo>& post)
{
    findFirst([blogListId](IPvLkBlogPostInfo& p) { return p.GetBlogListId() == blogListId; }, post);
}

void TPvLkBlogPostList::findFirst(const std::function<bool(IPvLkBlogPostInfo&)>& match, pv::IntfPtr<IPvLkBlogPostInfo>& post)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Reset first, so a search without a match gives null, not the caller's old object.
    post = nullptr;
    for (const auto& p : m_posts)
        if (match(*p)) {
            post = p;
            return;
        }
}
