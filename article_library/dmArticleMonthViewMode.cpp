#include "article_library/dmArticleMonthViewMode.h"

TdmArticleMonthViewMode* dmArticleMonthViewMode = nullptr;
