#include "article_library/PvQjMyArticles.h"

#include "editor/dmArticleManagerUtils.h"

TPvQjMyArticles* PvQjMyArticles = nullptr;

void TPvQjMyArticles::NewArticle()
{
    if (dmArticleManagerUtils)
        dmArticleManagerUtils->NewArticle();
}
