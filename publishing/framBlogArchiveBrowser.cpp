/*
 * Shows the posts of a blog chosen in a drop-down tree, newest first, and lets the user open, copy
 * or pick one of them. A choice in the tree goes through nodeChosen to loadFocusedPosts, which
 * reads the posts from the database into m_posts and has fillGrid rebuild the rows. Each row
 * carries only its index into m_posts, so the two must change together; currentPost follows that
 * index back for the link and the title. RefreshPosts switches between this list and the set-up
 * panel, depending on whether an account exists.
 */
#include "publishing/framBlogArchiveBrowser.h"
#include "publishing/framSelectBlogListTree.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmMyArticle.h"
#include "core/controls/PvcxPopupEdit.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "foundation/PvLinkOpener.h"
#include "platform/DateTime.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Holds a row's index into m_posts, which is only valid until the next load replaces that list.
constexpr int kRowRole = Qt::UserRole;

// Date and time are parts of one number: 45000 and 0.25 give 45000.25. A sum of 0 counts as no
// date in the grid.
double publishDateTime(const TPvLkArchivePostRec& p)
{
    return p.PostDate + p.PostTime;
}

// Kinds whose first child SelectDefaultBlog focuses instead of the node itself. Not all of them
// load posts: loadFocusedPosts takes 9 and 14 but ignores 6 to 8.
bool isAccountKind(int kind)
{
    return (kind >= 6 && kind <= 9) || kind == 14;
}

} // namespace

TframBlogArchiveBrowser::TframBlogArchiveBrowser(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framBlogArchiveBrowser"));
    auto* root = new QVBoxLayout(this);
    root->setSpacing(6);
    auto* row = new QHBoxLayout;
    lblBlog = new QLabel(QStringLiteral("Web Jotara:"), this);
    row->addWidget(lblBlog);
    pePicker = new TPvcxPopupEdit(this);
    pePicker->setObjectName(QStringLiteral("pePicker"));
    pePicker->Properties()->SetViewStyle(TPvcxPopupEditProperties::vsHideCursor);
    pePicker->setMinimumWidth(200);
    row->addWidget(pePicker);
    row->addStretch(1);
    root->addLayout(row);

    tvPicker = new TframSelectBlogListTree(this);
    tvPicker->SetShowSelection(false);
    TPvLkSelectBlogListTreeOptions options;
    options.BoldByStatus = false;
    options.ShowHeaders = false;
    options.ShowBorder = false;
    options.ShowRootLines = true;
    options.ToggleOnClick = false;
    options.FocusFirstChildOnClick = true;
    options.AutoSelectSingle = false;
    options.ExpandAfterRefresh = false;
    tvPicker->SetDisplayOptions(options);
    tvPicker->SetViewKind(7);
    tvPicker->resize(200, 220);
    tvPicker->setFixedWidth(200);
    // As a child widget outside any layout, the tree would otherwise appear over the frame when
    // the frame is shown.
    tvPicker->hide();
    pePicker->Properties()->SetPopupControl(tvPicker);
    tvPicker->OnChoose = [this] { nodeChosen(); };

    auto* gridArea = new QGridLayout;
    cxgdbbtblArticleBlogPost = new QTreeWidget(this);
    cxgdbbtblArticleBlogPost->setObjectName(QStringLiteral("cxgdbbtblArticleBlogPost"));
    cxgdbbtblArticleBlogPost->setColumnCount(2);
    cxgdbbtblArticleBlogPost->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Last Shared")});
    cxgdbbtblArticleBlogPost->setRootIsDecorated(false);
    cxgdbbtblArticleBlogPost->setUniformRowHeights(true);
    cxgdbbtblArticleBlogPost->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    cxgdbbtblArticleBlogPost->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    cxgdbbtblArticleBlogPost->setContextMenuPolicy(Qt::CustomContextMenu);
    gridArea->addWidget(cxgdbbtblArticleBlogPost, 0, 0);
    pnlNoAccount = new QFrame(this);
    pnlNoAccount->setObjectName(QStringLiteral("pnlNoAccount"));
    static_cast<QFrame*>(pnlNoAccount)->setFrameShape(QFrame::Box);
    auto* panel = new QVBoxLayout(pnlNoAccount);
    lblNoAccount = new QLabel(QStringLiteral("Set up Web Jotara."), pnlNoAccount);
    btnSetup = new QPushButton(QStringLiteral("Setup"), pnlNoAccount);
    btnSetup->setObjectName(QStringLiteral("btnSetup"));
    panel->addWidget(lblNoAccount, 0, Qt::AlignCenter);
    panel->addWidget(btnSetup, 0, Qt::AlignCenter);
    // Shares cell 0, 0 with the grid, so the panel lies centred over the list; RefreshPosts
    // decides whether it shows.
    gridArea->addWidget(pnlNoAccount, 0, 0, Qt::AlignCenter);
    root->addLayout(gridArea, 1);

    pmPost = new QMenu(this);
    acViewPostPage = pmPost->addAction(QStringLiteral("&View Post Page"));
    acCopyURL = pmPost->addAction(QStringLiteral("&Copy URL to clipboard"));
    connect(acViewPostPage, &QAction::triggered, this, [this] {
        // Addresses come from the blog: only web addresses open.
        const QString link = GetPermalink();
        if (pv::isWebAddress(link))
            pv::openOutsideLink(link.trimmed());
    });
    connect(acCopyURL, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(GetPermalink()); });
    connect(cxgdbbtblArticleBlogPost, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupAt(p); });
    connect(cxgdbbtblArticleBlogPost, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && OnPostChosen)
            OnPostChosen(GetPermalink());
    });
    connect(btnSetup, &QPushButton::clicked, this, [this] { setupClicked(); });
    // The wizard runner is looked at once here, so it has to be set before the frame is built for
    // this to enable the button.
    btnSetup->setEnabled(bool(PvJBlogAccountWizardRunner()));

    // These two come last because they use the tree, the picker, the grid and the panel created
    // above.
    SelectDefaultBlog();
    RefreshPosts();
}

TframBlogArchiveBrowser::~TframBlogArchiveBrowser()
{
    // The drop-down tree may sit in the popup when the frame goes.
    if (pePicker)
        pePicker->Properties()->SetPopupControl(nullptr);
}

// Only moves the focus and loads nothing, so callers follow it with RefreshPosts. An account node
// gives way to its first child.
void TframBlogArchiveBrowser::SelectDefaultBlog()
{
    tvPicker->tvBlogList->expandAll();
    tvPicker->GoFirst();
    TPvLkFocusedBlogList node;
    if (tvPicker->GetFocusedBlogList(node) && isAccountKind(node.ListType))
        tvPicker->FocusFirstChildOf(node.Id);
}

void TframBlogArchiveBrowser::RefreshPosts()
{
    // A missing dmMyArticle counts as having no account.
    const bool enabled = dmMyArticle && dmMyArticle->CommunityAccountExists();
    pePicker->setEnabled(enabled);
    if (enabled) {
        TPvLkFocusedBlogList node;
        tvPicker->GetFocusedBlogList(node);
        pePicker->setText(node.Name);
        cxgdbbtblArticleBlogPost->setStyleSheet(QString());
        loadFocusedPosts();
    } else {
        pePicker->setText(QStringLiteral("(No Web Jotara Account)"));
        cxgdbbtblArticleBlogPost->setStyleSheet(QStringLiteral("QTreeWidget { background-color: palette(window); }"));
    }
    pnlNoAccount->setVisible(!enabled);
}

void TframBlogArchiveBrowser::nodeChosen()
{
    TPvLkFocusedBlogList node;
    tvPicker->GetFocusedBlogList(node);
    pePicker->setText(node.Name);
    pePicker->CloseUp();
    loadFocusedPosts();
}

// Turns the focused node into a query. Kinds 9 and 14 load by account; 10 to 13 and 15 load the
// posts of the node's own id; 16 loads the pages of its parent. With Id 42 and Pid 7, kind 12 asks
// for the posts of 42 and kind 16 for the pages of 7.
void TframBlogArchiveBrowser::loadFocusedPosts()
{
    TPvLkFocusedBlogList node;
    if (!tvPicker->GetFocusedBlogList(node))
        return;
    bool byAccount = false;
    bool pages = false;
    std::int64_t id = node.Id;
    if (node.ListType == 9 || node.ListType == 14) {
        byAccount = true;
    } else if (node.ListType == 16) {
        id = node.Pid;
        pages = true;
    } else if (!((node.ListType >= 10 && node.ListType <= 13) || node.ListType == 15)) {
        return; // other nodes keep the rows
    }
    // Without a connected database the present rows stay as they are.
    IPvQjDBTask* task = dmQessikDB && dmQessikDB->isConnected() ? dmQessikDB->DBTask() : nullptr;
    if (!task)
        return;
    // Lives to the end of the method, so the busy cursor also covers sorting and filling.
    const pv::HourglassCursor busy;
    TPvQjExecResultRec result;
    TPvLkArchivePostArray posts;
    task->BlogPost()->LoadPosts(byAccount, id, pages, posts, result);
    // Later dates come first. Posts with equal dates go by title in descending order, ignoring
    // case, so "Zebra" precedes "apple"; full ties keep the order they were loaded in.
    std::stable_sort(posts.begin(), posts.end(), [](const TPvLkArchivePostRec& a, const TPvLkArchivePostRec& b) {
        const double da = publishDateTime(a), db = publishDateTime(b);
        if (da != db)
            return da > db;
        return a.Title.compare(b.Title, Qt::CaseInsensitive) > 0;
    });
    // Must precede fillGrid, which numbers the rows from m_posts in its sorted order.
    m_posts = std::move(posts);
    fillGrid();
}

void TframBlogArchiveBrowser::fillGrid()
{
    QTreeWidget* grid = cxgdbbtblArticleBlogPost;
    // Holds back repainting until the rows are complete.
    grid->setUpdatesEnabled(false);
    grid->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(m_posts.size());
    for (int i = 0; i < m_posts.size(); ++i) {
        const TPvLkArchivePostRec& p = m_posts[i];
        const double when = publishDateTime(p);
        auto* item = new QTreeWidgetItem({p.Title, when != 0.0 ? pv::DateTimeToStr(when) : QString()});
        item->setData(0, kRowRole, i);
        items.append(item);
    }
    grid->addTopLevelItems(items);
    // Makes the newest post current, so GetPermalink and GetTitle have an answer before any click.
    if (!items.isEmpty())
        grid->setCurrentItem(items.first());
    grid->setUpdatesEnabled(true);
}

// Null when no row is current or its index is out of range. The pointer leads into m_posts, so
// don't keep it across a load.
const TPvLkArchivePostRec* TframBlogArchiveBrowser::currentPost() const
{
    const QTreeWidgetItem* item = cxgdbbtblArticleBlogPost->currentItem();
    if (!item)
        return nullptr;
    const int row = item->data(0, kRowRole).toInt();
    return row >= 0 && row < m_posts.size() ? &m_posts[row] : nullptr;
}

QString TframBlogArchiveBrowser::GetPermalink() const
{
    const TPvLkArchivePostRec* p = currentPost();
    return p ? p->Permalink : QString();
}

QString TframBlogArchiveBrowser::GetTitle() const
{
    const TPvLkArchivePostRec* p = currentPost();
    return p ? p->Title : QString();
}

// The parameter order differs from Qt's: SetMargins(1, 2, 3, 4) becomes setContentsMargins(4, 1,
// 3, 2).
void TframBlogArchiveBrowser::SetMargins(int top, int bottom, int right, int left)
{
    layout()->setContentsMargins(left, top, right, bottom);
}

void TframBlogArchiveBrowser::SetSkinName(const QString& name)
{
    pePicker->setProperty("skinName", name);
}

void TframBlogArchiveBrowser::SetPanelBorderColor(const QColor& color)
{
    // Selecting by object name keeps the border off the label and button inside the panel. The
    // colour's name has the form #rrggbb, so alpha is dropped.
    pnlNoAccount->setStyleSheet(QStringLiteral("QFrame#pnlNoAccount { border: 1px solid %1; }").arg(color.name()));
}

// Takes viewport coordinates. The row under the point becomes current first, because the menu
// actions work on the current row. Returns false over empty space, leaving the current row alone;
// with exec false it selects without showing the menu.
bool TframBlogArchiveBrowser::PopupAt(const QPoint& viewportPos, bool exec)
{
    QTreeWidgetItem* item = cxgdbbtblArticleBlogPost->itemAt(viewportPos);
    if (!item)
        return false;
    cxgdbbtblArticleBlogPost->setCurrentItem(item);
    if (exec)
        pmPost->popup(cxgdbbtblArticleBlogPost->viewport()->mapToGlobal(viewportPos));
    return true;
}

void TframBlogArchiveBrowser::setupClicked()
{
    if (!PvJBlogAccountWizardRunner())
        return;
    // Starts false, so a wizard that doesn't set it changes nothing here.
    bool saved = false;
    PvJBlogAccountWizardRunner()(window(), 6, 0, QString(), saved);
    if (saved) {
        // The tree has to be reloaded before the default is chosen, and the default chosen before
        // RefreshPosts loads the focused node.
        tvPicker->RefreshData();
        SelectDefaultBlog();
        RefreshPosts();
    }
}
