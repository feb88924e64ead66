/*
 * Installs a factory that gives each caller a new TdmBlogPost, owned through a unique_ptr to its
 * interface.
 */
#include "app/PvJAppBlogPosts.h"

#include "article_library/framMyArticle.h"
#include "publishing/dmBlogPost.h"

void PvJConnectBlogPosts()
{
    TframMyArticle::PostListFactory() = [] { return std::unique_ptr<IPvJBlogPostList>(std::make_unique<TdmBlogPost>()); };
}

void PvJDisconnectBlogPosts()
{
    TframMyArticle::PostListFactory() = {};
}
