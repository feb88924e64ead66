/*
 * Builds the view controllers of My Articles by kind number, keeps them in one list and passes
 * commands on to them. CreateViewController is the entry point: it makes a view and appends it,
 * and the other methods then walk that list in order to find a view by kind or by its active
 * state, or to expand, reload or refresh views. Starting a new entry does not touch the views; it
 * goes to dmArticleManagerUtils.
 */
#include "article_library/PvQjMyArticles.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "editor/dmArticleManagerUtils.h"

TPvQjMyArticles* PvQjMyArticles = nullptr;

TPvQjCustomArticleViewController* TPvQjMyArticleViewList::CreateViewController(int ViewType)
{
    TPvQjCustomArticleViewController* view = nullptr;
    switch (ViewType) {
    case 1: view = new TPvQjArticleStatusViewController(); break;
    case 2: view = new TPvQjArticleTagViewController(); break;
    case 3: view = new TPvQjArticleDateViewController(); break;
    case 4: view = new TPvQjBlogListViewController(); break;
    // An unknown kind leaves before AddController, so the list gets no null entry from here.
    default: return nullptr;
    }
    AddController(view);
    return view;
}

TPvQjCustomArticleViewController* TPvQjMyArticleViewList::ArticleView(int Index) const
{
    // The cast relies on the list holding article views, as CreateViewController adds them.
    return static_cast<TPvQjCustomArticleViewController*>(Item(Index));
}

TPvQjMyArticles::TPvQjMyArticles()
{
    // The numbers are the kinds CreateViewController takes; the status view (1) can be made but is
    // not offered here.
    SupportedViews = {{QStringLiteral("DateView"), 3, QStringLiteral("Calendar"), 0, false},
                      {QStringLiteral("TagView"), 2, QStringLiteral("Tag"), 0, false},
                      {QStringLiteral("BlogListView"), 4, QStringLiteral("Web Jotara"), 0, false}};
}

TPvQjMyArticles::~TPvQjMyArticles()
{
    // The main window removes the views it placed; what is left goes with the module.
    while (ViewList.Count() > 0)
        ViewList.RemoveController(ViewList.Item(ViewList.Count() - 1));
}

TPvQjCustomArticleViewController* TPvQjMyArticles::GetActiveController() const
{
    for (int i = 0; i < ViewList.Count(); ++i)
        if (ViewList.Item(i)->Active)
            return ViewList.ArticleView(i);
    return nullptr;
}

TPvQjCustomArticleViewController* TPvQjMyArticles::ViewOfType(int ViewType) const
{
    for (int i = 0; i < ViewList.Count(); ++i)
        if (ViewList.ArticleView(i)->ViewType == ViewType)
            return ViewList.ArticleView(i);
    return nullptr;
}

void TPvQjMyArticles::ExpandViews()
{
    for (int i = 0; i < ViewList.Count(); ++i)
        if (ViewList.ArticleView(i)->ViewType != 4)
            ViewList.Item(i)->ExpandAll();
}

void TPvQjMyArticles::ReloadViews()
{
    // InitView runs on inactive views too, unlike Refresh in RefreshActiveViews.
    for (int i = 0; i < ViewList.Count(); ++i)
        ViewList.Item(i)->InitView();
}

void TPvQjMyArticles::RefreshActiveViews()
{
    for (int i = 0; i < ViewList.Count(); ++i)
        if (ViewList.Item(i)->Active)
            ViewList.Item(i)->Refresh();
}

void TPvQjMyArticles::NewArticle()
{
    if (dmArticleManagerUtils)
        dmArticleManagerUtils->NewArticle();
}
