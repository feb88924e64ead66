#pragma once
// The blog service's view of the entries, over the program's article tasks: an entry's publish HTML
// split at the read-more mark, its pictures as files, a post read from a blog saved as an entry.
// Called on the blog service's threads.
#include "companion/PvBlogService/PvBlogServiceIntf.h"

class TPvJBlogArticleSource final : public pv::InterfacedObject<IPvLkBlogArticleSource> {
public:
    bool GetPostContent(std::int32_t articleId, std::int32_t blogListId, TPvLkBlogPostContentRec& content,
                        QString& reason) override;
    bool SaveImportedPost(const TPvLkImportedPostRec& post, std::int32_t& articleId, QString& reason) override;
};
