#include "article_library/dmArticleTag.h"

TdmArticleTag* dmArticleTag = nullptr;
