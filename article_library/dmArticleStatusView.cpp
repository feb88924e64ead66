#include "article_library/dmArticleStatusView.h"

TdmArticleStatusView* dmArticleStatusView = nullptr;
