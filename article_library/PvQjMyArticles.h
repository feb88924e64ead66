#pragma once
// The articles module object (My Articles): the views it offers the main window and their list.
// Created by the start-up sequence.
#include "core/ui/PvQjViewController.h"

#include <QList>
#include <QString>
#include <cstdint>

class TPvQjCustomArticleViewController;

struct TPvQjMyArticleSupportedViewRec {
    QString ViewName;
    std::uint8_t ViewType = 0;
    QString ViewCaption;
    std::int32_t Reserved = 0;
    bool IsDefault = false;
};
using TPvQjMyArticleSupportedViewArray = QList<TPvQjMyArticleSupportedViewRec>;

class TPvQjMyArticleViewList : public TPvQjViewListController {
public:
    // 1 status, 2 tag, 3 date, 4 blog list: the new view is appended; others make nothing. Category
    // views (0) come with publishing.
    TPvQjCustomArticleViewController* CreateViewController(int ViewType);
    TPvQjCustomArticleViewController* ArticleView(int Index) const;
};

class TPvQjMyArticles {
public:
    TPvQjMyArticles();
    ~TPvQjMyArticles();
    TPvQjMyArticles(const TPvQjMyArticles&) = delete;
    TPvQjMyArticles& operator=(const TPvQjMyArticles&) = delete;

    TPvQjMyArticleViewList ViewList;
    TPvQjMyArticleSupportedViewArray SupportedViews;

    void GetSupportedViews(TPvQjMyArticleSupportedViewArray& Views) const { Views = SupportedViews; }
    TPvQjCustomArticleViewController* GetActiveController() const;
    // The first view of the kind, or none.
    TPvQjCustomArticleViewController* ViewOfType(int ViewType) const;
    void ExpandViews();
    void ReloadViews();
    void RefreshActiveViews();
    // Opens a new entry in an editor window (start-up mode 1).
    void NewArticle();
};

// Set while the object exists.
extern TPvQjMyArticles* PvQjMyArticles;
