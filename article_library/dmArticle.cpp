#include "article_library/dmArticle.h"

TdmArticle* dmArticle = nullptr;
