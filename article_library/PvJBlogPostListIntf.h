#pragma once
// A blog's posts or pages as My Articles lists them. Publishing makes the lists (it lies above this
// library); the program gives the frame a factory for them.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace pv {
class DataCursor;
}

class IPvJBlogPostList {
public:
    virtual ~IPvJBlogPostList() = default;
    // Kind 0 posts (published ones), 1 pages (published or not); periods 0 today to 7 all.
    virtual void LoadPosts(int BlogListId, int Kind, int Period) = 0;
    virtual pv::DataCursor& Cursor() const = 0;
    virtual QString GetFocusedArticleTitle() const = 0;
    // The blog host of the listed blog (0 when unknown).
    virtual std::int32_t GetHostId() const = 0;
    virtual void RemovePostRow(std::int64_t PostPropertyId) = 0;
};

using TPvJBlogPostListFactory = std::function<std::unique_ptr<IPvJBlogPostList>()>;
