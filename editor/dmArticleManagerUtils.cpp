#include "editor/dmArticleManagerUtils.h"

TdmArticleManagerUtils* dmArticleManagerUtils = nullptr;
