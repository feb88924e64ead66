/*
 * Lets the blog categories ask the article list for an account's icon index, with -1 when that
 * list is not there.
 */
#include "app/PvJAppBlogCategories.h"

#include "article_library/dmMyArticle.h"
#include "publishing/dmBlogListCategory.h"

void PvJConnectBlogCategories()
{
    TdmBlogListCategory::AccountIconIndex() = [](int id) { return dmMyArticle ? dmMyArticle->GetBlogListIconIndex(id) : -1; };
}

void PvJDisconnectBlogCategories()
{
    TdmBlogListCategory::AccountIconIndex() = {};
}
