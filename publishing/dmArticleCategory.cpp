#include "publishing/dmArticleCategory.h"

TdmArticleCategory* dmArticleCategory = nullptr;
