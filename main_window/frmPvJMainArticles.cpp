// The My Articles page of the main window: the shared data area, the "Entry" and "Web Jotara"
// navigation groups with the module's views, and the notifications that end in them.
#include "main_window/frmPvJMain.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/PvQjMyArticles.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleTag.h"
#include "article_library/framMyArticle.h"
#include "article_library/framViewPageControl.h"
#include "article_library/framCalendar.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/MessageWindow.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolBox>
#include <QVBoxLayout>

namespace frmPvJMainArticlesLocal {

// View ids of the "Entry" group's view-page control.
constexpr int kTagViewId = 1;
// Ids 3 and 4 both lead to the view of type 3 in GetActiveArticleView. They differ only in the
// calendar mode that SwitchArticleView derives from them, 0 for id 3 and 1 for id 4.
constexpr int kDateViewId = 3;
constexpr int kMonthViewId = 4;

// Moves the frame of the view's navigation display into the host's column layout. The cast is
// unchecked, so the display's control must be a TPvQjFrameControl; a control without a frame
// leaves the host as it is.
void place(TPvQjCustomArticleViewController* view, QWidget* host)
{
    auto* control = static_cast<TPvQjFrameControl*>(view->NavigationDisplay->Control.get());
    if (!control->Frame)
        return;
    PvJColumnLayoutOf(host)->addWidget(control->Frame);
    control->Frame->show();
}

} // namespace frmPvJMainArticlesLocal

namespace mwaLocal = frmPvJMainArticlesLocal;

// The global module wins over the window's own one, which exists only if CreateArticlePage found
// no global module. The result is null when neither is there, so callers that can run before or
// after the page's lifetime test it.
TPvQjMyArticles* TfrmPvJMain::MyArticles() const
{
    return PvQjMyArticles ? PvQjMyArticles : m_ownArticles.get();
}

// Builds the page once; a second call stops at the frame check. The order matters: the data area
// first, because each view's data display points at it, then the views, then the commands that
// look views up, and last the loading and the first selection.
void TfrmPvJMain::CreateArticlePage()
{
    if (framMyArticle)
        return;
    if (!PvQjMyArticles && !m_ownArticles)
        m_ownArticles = std::make_unique<TPvQjMyArticles>();
    TPvQjMyArticles* module = MyArticles();

    framMyArticle = new TframMyArticle(lmdpnfMyArticleDataDisplayContainer);
    PvJColumnLayoutOf(lmdpnfMyArticleDataDisplayContainer)->addWidget(framMyArticle);
    framMyArticle->OnRecordCountChanged = [this](int count) { UpdateTotal(count); };
    framMyArticle->OnBlogSummaryOpen = [this](int id) {
        if (TPvQjBlogListViewController* view = BlogListView())
            view->SelectBlogList(id);
    };
    framMyArticle->OnMonthOpen = [this](int month) {
        // The date travels as a count of days from 30 December 1899, taken for the first of the
        // month in the calendar's year: January 2024 gives 45292. An invalid QDate would make
        // daysTo return 0, so the month is held to 1..12 and a 13 becomes December.
        if (TPvQjArticleDateViewController* view = DateView())
            view->SetMonthViewDate(double(QDate(1899, 12, 30).daysTo(QDate(view->CalendarFrame->GetYear(), qBound(1, month, 12), 1))));
    };
    framMyArticle->OnOpenCategory = [](std::int64_t id) { HiddenWindow().send(kMsgFocusCategory, qintptr(id)); };
    // The id is widened to qintptr for the message, and the kMsgFocusTag case in
    // HandleArticleMessage turns it back into an int before FocusItem.
    framMyArticle->OnOpenTag = [](std::int64_t id) { HiddenWindow().send(kMsgFocusTag, qintptr(id)); };
    framMyArticle->OnArticlesDeleted = [] { HiddenWindow().send(kMsgArticlesDeleted); };
    // A saved entry reaches the active view through the hidden window, with its row as the payload.
    if (dmArticle)
        dmArticle->OnRefreshView = [](const TPvQjDBArticleRowRec& row) { HiddenWindow().send(kMsgArticleSaved, 0, 0, row); };

    // The "Entry" group holds the view-page control; "Web Jotara" the blog-list view.
    QWidget* entryGroup = dxnbMyArticleNav->widget(0);
    // The page positions are fixed: 0 is the entry group and 1 the blog group.
    // GetActiveArticleView, ActivateArticleNavGroup and ShowWebJotaraGroup use the same numbers,
    // so a page inserted before them would break all three.
    QWidget* blogGroup = dxnbMyArticleNav->widget(1);
    framArticleViewPage = new TframViewPageControl(entryGroup);
    PvJColumnLayoutOf(entryGroup)->addWidget(framArticleViewPage);
    TPvQjMyArticleSupportedViewArray views;
    module->GetSupportedViews(views);
    for (const TPvQjMyArticleSupportedViewRec& rec : views) {
        TPvQjCustomArticleViewController* view = module->ViewList.CreateViewController(rec.ViewType);
        if (!view)
            continue;
        auto* data = static_cast<TPvQjFrameControl*>(view->DataDisplay->Control.get());
        // The views share one data frame. Switching views therefore changes what the frame shows,
        // not the frame itself, and SwitchArticleView has to keep a single view active.
        data->Frame = framMyArticle;
        view->OnSelectionChanged = [this](int total) { UpdateTotal(total); };
        // Stays null for a view type without a case below; such a view is created and wired, but
        // its navigation frame is not placed anywhere.
        QWidget* sheet = nullptr;
        switch (rec.ViewType) {
        case 2:
            framArticleViewPage->AddViewItem(mwaLocal::kTagViewId, rec.ViewCaption, -1, 32, &sheet);
            if (auto* tags = static_cast<TPvQjArticleTagViewController*>(view)) {
                tags->acNewTag->setToolTip(QStringLiteral("New Tag"));
                tags->acDeleteTag->setToolTip(QStringLiteral("Delete tag"));
            }
            break;
        case 3: {
            const int page = framArticleViewPage->AddViewItem(mwaLocal::kDateViewId, QStringLiteral("Date"), -1, 183, &sheet);
            // Month is added to the page that adding Date returned and asks for no sheet of its
            // own, so the one calendar frame serves both items.
            framArticleViewPage->AddViewItem(mwaLocal::kMonthViewId, QStringLiteral("Month"), page, 183);
            break;
        }
        case 4: {
            sheet = blogGroup;
            // The blog view's actions are addressed by position, here and for the toolbar below.
            // If their order in ViewActions changes, the tips and buttons land on other commands.
            view->ViewActions.at(4)->setToolTip(QStringLiteral("View Web Jotara Page"));
            view->ViewActions.at(5)->setToolTip(QStringLiteral("Copy URL to clipboard"));
            // The group's toolbar above the tree: the focused blog's page and address (the account
            // commands stay in the tree's menu).
            auto* toolbar = new QToolBar(blogGroup);
            toolbar->setObjectName(QStringLiteral("tbBlogList"));
            toolbar->setIconSize(QSize(16, 16));
            toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
            toolbar->addAction(view->ViewActions.at(4));
            toolbar->addAction(view->ViewActions.at(5));
            // The toolbar enters the layout before place() adds the tree's frame after the switch,
            // which is what puts it on top.
            PvJColumnLayoutOf(blogGroup)->addWidget(toolbar);
            break;
        }
        default:
            break;
        }
        if (sheet)
            mwaLocal::place(view, sheet);
    }
    // Hooked up only after the loop, so adding items and pages cannot start a view switch while
    // the list is still half built.
    framArticleViewPage->OnViewChanged = [this](int newId, int previousId) { ArticleViewPageChanged(newId, previousId); };
    connect(dxnbMyArticleNav, &QToolBox::currentChanged, this, [this](int group) { ArticleGroupChanged(group); });

    // BindArticleCommands assigns the frame's OnActionsUpdated and CreateCommentCommands wraps
    // what it finds there. In the reverse order the comment update would be overwritten.
    BindArticleCommands();
    CreateCommentCommands();

    // A failed load is reported and the page still opens, since the selection below runs either
    // way.
    try {
        module->ReloadViews();
        module->ExpandViews();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    TPvQjFileDataUtilsAppOptions* options = PvAmbrel ? PvAmbrel->AppOptions() : nullptr;
    framArticleViewPage->SelectView(options ? options->GetMyArticleArticleViewMode() : mwaLocal::kDateViewId);
    dxnbMyArticleNav->setCurrentIndex(0);
    // QToolBox signals currentChanged only on a real change, so with group 0 already current the
    // line above triggers nothing. The direct call makes sure that a view becomes active.
    ArticleGroupChanged(0);
}

void TfrmPvJMain::FreeArticlePage()
{
    TPvQjMyArticles* module = MyArticles();
    if (!framMyArticle || !module)
        return;
    // The save callback is taken off before the views go, so a later save is no longer announced
    // from here.
    if (dmArticle)
        dmArticle->OnRefreshView = nullptr;
    // The views save their focus and free their frames; the data area goes with the window.
    while (module->ViewList.Count() > 0)
        module->ViewList.RemoveController(module->ViewList.Item(module->ViewList.Count() - 1));
    // Comes after the list is emptied, because the local module pointer may refer to this object.
    // With a global module in use there is nothing to reset.
    m_ownArticles.reset();
}

// Stores the view-page id (1, 3 or 4) that CreateArticlePage later hands to SelectView, so
// renumbering the ids changes the meaning of stored settings. Until LayoutReady is set nothing is
// written.
void TfrmPvJMain::StoreArticleViewMode()
{
    TPvQjFileDataUtilsAppOptions* options = PvAmbrel ? PvAmbrel->AppOptions() : nullptr;
    if (LayoutReady && framArticleViewPage && options)
        options->SetMyArticleArticleViewMode(framArticleViewPage->GetViewId());
}

// Derives the view from the navigation, not from the Active flags. The blog group wins whatever
// the entry group's control shows; otherwise id 1 maps to type 2, and 3 or 4 to type 3. The result
// can be null.
TPvQjCustomArticleViewController* TfrmPvJMain::GetActiveArticleView() const
{
    TPvQjMyArticles* module = MyArticles();
    if (!module || !framArticleViewPage)
        return nullptr;
    if (dxnbMyArticleNav->currentIndex() == 1)
        return module->ViewOfType(4);
    switch (framArticleViewPage->GetViewId()) {
    case mwaLocal::kTagViewId: return module->ViewOfType(2);
    case mwaLocal::kDateViewId:
    case mwaLocal::kMonthViewId: return module->ViewOfType(3);
    default: return module->ViewOfType(0);
    }
}

// This lookup and the two after it cast without a check: type 3 must be the date controller, 2 the
// tag controller and 4 the blog list. A view that was not created comes back as null.
TPvQjArticleDateViewController* TfrmPvJMain::DateView() const
{
    TPvQjMyArticles* module = MyArticles();
    return module ? static_cast<TPvQjArticleDateViewController*>(module->ViewOfType(3)) : nullptr;
}

TPvQjArticleTagViewController* TfrmPvJMain::TagView() const
{
    TPvQjMyArticles* module = MyArticles();
    return module ? static_cast<TPvQjArticleTagViewController*>(module->ViewOfType(2)) : nullptr;
}

TPvQjBlogListViewController* TfrmPvJMain::BlogListView() const
{
    TPvQjMyArticles* module = MyArticles();
    return module ? static_cast<TPvQjBlogListViewController*>(module->ViewOfType(4)) : nullptr;
}

void TfrmPvJMain::SwitchArticleView(TPvQjCustomArticleViewController* view)
{
    TPvQjMyArticles* module = MyArticles();
    if (!module)
        return;
    // Runs before the null check below, so passing null deactivates every view.
    for (int i = 0; i < module->ViewList.Count(); ++i)
        module->ViewList.Item(i)->Active = module->ViewList.Item(i) == view;
    if (!view || !framMyArticle)
        return;
    // Entries are deleted from the entry views; the blog list has posts, not entries.
    framMyArticle->acDeleteArticle->setVisible(view->ViewType != 4);
    try {
        // The date view's page follows the selected view item: 3 the day calendar, 4 the months.
        const int id = framArticleViewPage->GetViewId();
        // Selecting Month (id 4) sets mode 1 and Date (id 3) mode 0; in this branch Refresh is not
        // called from here.
        if (view->ViewType == 3 && (id == mwaLocal::kDateViewId || id == mwaLocal::kMonthViewId))
            static_cast<TPvQjArticleDateViewController*>(view)->SetCalendarMode(id == mwaLocal::kMonthViewId ? 1 : 0);
        else
            view->Refresh();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    // Also reached after a caught error, so the total matches what the frame holds then.
    UpdateTotal(framMyArticle->GetRecordCount());
}

// The index is ignored, as are the ids in ArticleViewPageChanged: both work out the active view
// afresh from the current navigation.
void TfrmPvJMain::ArticleGroupChanged(int)
{
    SwitchArticleView(GetActiveArticleView());
}

void TfrmPvJMain::ArticleViewPageChanged(int, int)
{
    SwitchArticleView(GetActiveArticleView());
}

// The kind is a view type: 4 opens the blog group, anything else the entry group. The switch
// itself follows from the currentChanged signal, so nothing happens if the group is already open.
void TfrmPvJMain::ActivateArticleNavGroup(int kind)
{
    dxnbMyArticleNav->setCurrentIndex(kind == 4 ? 1 : 0);
}

void TfrmPvJMain::ShowBlogListItem(int id)
{
    OpenWebJotaraGroup();
    if (TPvQjBlogListViewController* view = BlogListView())
        view->SelectBlogList(id);
}

// With the show flag set, id 0 means the root of the list; any other id resets the profile before
// the blog is selected.
void TfrmPvJMain::BlogListChanged(int id, bool show)
{
    TPvQjBlogListViewController* view = BlogListView();
    // Without the show flag the sender only reports; the navigation stays where the user left it.
    if (!view || !show)
        return;
    ActivateArticleNavGroup(4);
    if (id != 0) {
        view->ResetProfile();
        view->SelectBlogList(id);
    } else {
        view->SelectRoot();
    }
}

// Messages that arrive before the page is built or after its module is gone are dropped here, so
// the cases can use both without a test.
void TfrmPvJMain::HandleArticleMessage(const pv::Message& m)
{
    TPvQjMyArticles* module = MyArticles();
    if (!framMyArticle || !module)
        return;
    switch (m.msg) {
    case kMsgBlogListChanged:
        // Only the low byte of lParam carries the show flag: 0x101 counts as set, 0x100 does not.
        BlogListChanged(int(m.wParam), (m.lParam & 0xFF) != 0);
        break;
    case kMsgShowBlogListItem:
        ShowBlogListItem(int(m.wParam));
        break;
    case kMsgArticleSaved:
        // The entry's tags may be new to the tag tree (added in the editor).
        if (dmArticleTag)
            dmArticleTag->AddStoredTags();
        // With a row as payload the active view takes over just that entry; a message without one
        // costs a full refresh.
        if (TPvQjCustomArticleViewController* view = module->GetActiveController()) {
            if (const auto* info = m.payloadAs<TPvQjDBArticleRowRec>())
                view->ArticleChanged(*info);
            else
                view->Refresh();
            UpdateTotal(framMyArticle->GetRecordCount());
        }
        break;
    case kMsgCalendarBoldDays:
        if (TPvQjArticleDateViewController* view = DateView()) {
            view->SetBoldDays(m.wParam == 1);
            view->RefreshNavigator();
        }
        break;
    case kMsgPublishCompleted:
        module->RefreshActiveViews();
        break;
    case kMsgFocusTag:
        if (TPvQjArticleTagViewController* view = TagView())
            view->FocusItem(int(m.wParam));
        break;
    case kMsgArticlesDeleted:
        // Only the total is renewed; no view is refreshed for a deletion here.
        UpdateTotal(framMyArticle->GetRecordCount());
        break;
    default:
        break;
    }
}
