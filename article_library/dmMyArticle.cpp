#include "article_library/dmMyArticle.h"

TdmMyArticle* dmMyArticle = nullptr;
