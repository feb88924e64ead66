/*
 * Shows the comments on blog posts in a chain of panes: the focused blog node decides the post
 * list, the focused post decides the comments, and the comments become a page written by the data
 * module and shown in an embedded browser. A change high in the chain must reload the lower steps
 * in that order and finish with render. While the lists are refilled, m_quiet keeps their focus
 * signals from starting the same work again. The index m_current is shared by the grid, the page
 * and the navigation commands, and counts rows of the module's comment list. Expanded mode moves
 * about inside one page by script, while list mode writes a new page for the focused comment.
 */
#include "publishing/frmBlogCommentBrowser.h"
#include "publishing/dmBlogCommentBrowser.h"

#include "core/binder/PvJDLLBinder.h"
#include "core/ui/HourglassCursor.h"
#include "platform/DateTime.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Data kept on the blog tree's items: the node id here and its TableType in the next role. Types 2
// and 4 pass the focus down to a child, and types 3 and 5 are the blog lists that receive it.
constexpr int kIdRole = Qt::UserRole;
constexpr int kTypeRole = Qt::UserRole + 1;

// Text as a script string literal.
QString scriptString(const QString& text)
{
    // JSON does the escaping. The text is wrapped in a one-element array and the outer brackets
    // are cut off, so a"b becomes ["a\"b"] and then "a\"b". The result already carries its quotes,
    // so callers must not add their own.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QAction* makeAction(QObject* owner, const char* name, const QString& text, const char* icon)
{
    auto* a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (icon)
        pv::SetCommandIcon(a, QString::fromLatin1(icon));
    return a;
}

// The filled background is also the mark by which ApplyTheme tells these pane titles from ordinary
// labels, so it must stay on for a title to take the theme colours.
QLabel* header(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setContentsMargins(6, 4, 6, 4);
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

TfrmBlogCommentBrowser::TfrmBlogCommentBrowser(QWidget* parent, IPvQjDBTask* task)
    : TfrmTask(parent), m_module(std::make_unique<TdmBlogCommentBrowser>(task))
{
    setObjectName(QStringLiteral("frmBlogCommentBrowser"));
    setWindowTitle(QStringLiteral("Post Comment Browser"));
    resize(980, 640);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Command bar: tab "Home".
    m_bar = new pv::CommandBar(this);
    pv::CommandBarTab* home = m_bar->addTab(QStringLiteral("Home"));
    acExpanded = makeAction(this, "acExpanded", QStringLiteral("Expanded"), "view-list-details");
    acList = makeAction(this, "acList", QStringLiteral("List"), "view-list-text");
    auto* modes = new QActionGroup(this);
    modes->setExclusive(true);
    pv::CommandBarGroup* viewMode = home->addGroup(QStringLiteral("View Mode"));
    for (QAction* a : {acExpanded, acList}) {
        a->setCheckable(true);
        modes->addAction(a);
        viewMode->addCheckButton(a, true);
    }
    // Checked before the actions are connected; the view mode itself is applied at the end of the
    // constructor, once the data is loaded.
    acExpanded->setChecked(true);
    acPriorPost = makeAction(this, "acPriorPost", QStringLiteral("Previous"), "go-previous");
    acNextPost = makeAction(this, "acNextPost", QStringLiteral("Next"), "go-next");
    pv::CommandBarGroup* blogNav = home->addGroup(QStringLiteral("Blog Navigation"));
    blogNav->addLargeButton(acPriorPost);
    blogNav->addLargeButton(acNextPost);
    acPriorComment = makeAction(this, "acPriorComment", QStringLiteral("Previous"), "go-up");
    acNextComment = makeAction(this, "acNextComment", QStringLiteral("Next"), "go-down");
    pv::CommandBarGroup* commentNav = home->addGroup(QStringLiteral("Comment Navigation"));
    commentNav->addLargeButton(acPriorComment);
    commentNav->addLargeButton(acNextComment);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setFixedWidth(120);
    home->addGroup(QStringLiteral("Progress"))->addBox(pbProgress);
    pbProgress->hide();
    m_bar->backstage()->addCommand(acClose);
    acClose->setText(QStringLiteral("Close"));
    root->addWidget(m_bar);

    // Left pane: filter, blog tree, posts.
    auto* split = new QSplitter(Qt::Horizontal, this);
    m_frame = split;
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    leftLayout->addWidget(header(QStringLiteral("Post Comment"), left));
    auto* viewRow = new QHBoxLayout;
    viewRow->setContentsMargins(6, 0, 6, 0);
    viewRow->addWidget(new QLabel(QStringLiteral("View:"), left));
    cbView = new QComboBox(left);
    cbView->setObjectName(QStringLiteral("cbView"));
    cbView->addItems({QStringLiteral("All"), QStringLiteral("Last Updated")});
    viewRow->addWidget(cbView, 1);
    leftLayout->addLayout(viewRow);
    tvBlogs = new QTreeWidget(left);
    tvBlogs->setObjectName(QStringLiteral("tvBlogs"));
    tvBlogs->setHeaderHidden(true);
    tvBlogs->setColumnCount(1);
    leftLayout->addWidget(tvBlogs, 1);
    leftLayout->addWidget(header(QStringLiteral("Blog"), left));
    lvPosts = new QListWidget(left);
    lvPosts->setObjectName(QStringLiteral("lvPosts"));
    leftLayout->addWidget(lvPosts, 1);

    // Right pane: the comment grid over the view.
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    lblViewer = header(QStringLiteral("Viewer"), right);
    lblViewer->setObjectName(QStringLiteral("lblViewer"));
    rightLayout->addWidget(lblViewer);
    splComments = new QSplitter(Qt::Vertical, right);
    gridComments = new QTreeWidget(splComments);
    gridComments->setObjectName(QStringLiteral("gridComments"));
    gridComments->setRootIsDecorated(false);
    gridComments->setColumnCount(4);
    gridComments->setHeaderLabels({QString(), QStringLiteral("Title"), QStringLiteral("Date"), QStringLiteral("Author")});
    gridComments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gridComments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridComments->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    gridComments->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    pnlBrowser = new QWidget(splComments);
    pnlBrowser->setObjectName(QStringLiteral("pnlBrowser"));
    splComments->setStretchFactor(1, 3);
    rightLayout->addWidget(splComments, 1);
    split->setStretchFactor(1, 3);
    split->setSizes({260, 720});
    root->addWidget(split, 1);

    auto* status = new QStatusBar(this);
    stTotal = new QLabel(QStringLiteral("Total: 0"), status);
    stTotal->setObjectName(QStringLiteral("stTotal"));
    stStatus = new QLabel(status);
    stStatus->setObjectName(QStringLiteral("stStatus"));
    status->addWidget(stTotal);
    status->addWidget(new QLabel(status));
    status->addWidget(stStatus, 1);
    root->addWidget(status);

    // The view: the outside browser of the HTML editor library.
    try {
        // A failed bind leaves m_browser empty, so code that uses it has to test it first.
        m_browser = pv::bindExport<IPvLkHTMLBrowser>(QStringLiteral("PvLkHTMLEditor"), QStringLiteral("GetHTMLBrowser"));
    } catch (const std::exception& e) {
        // The lists still work; the status bar says why no page shows.
        stStatus->setText(QString::fromUtf8(e.what()));
    }
    if (m_browser) {
        // The bar shows only while a load is under way: 40 makes it visible, 100 hides it.
        m_browser->SetOnProgress([this](std::int32_t percent) {
            pbProgress->setValue(percent);
            pbProgress->setVisible(percent < 100);
        });
        m_browser->SetOnStatusText([this](const QString& text) { stStatus->setText(text); });
        // Hides the bar as well, so it does not stay up when a document completes without a report
        // of 100 percent.
        m_browser->SetOnDocumentComplete([this] {
            ++m_loads;
            pbProgress->hide();
        });
        m_browser->Embed(pnlBrowser);
    }

    // QAction emits triggered for a user's click but not for setChecked, so ApplyViewMode can
    // check the matching action without calling itself again.
    connect(acExpanded, &QAction::triggered, this, [this] { ApplyViewMode(vmExpanded); });
    connect(acList, &QAction::triggered, this, [this] { ApplyViewMode(vmList); });
    connect(acPriorPost, &QAction::triggered, this, [this] { navigatePost(-1); });
    connect(acNextPost, &QAction::triggered, this, [this] { navigatePost(1); });
    connect(acPriorComment, &QAction::triggered, this, [this] { navigateComment(-1); });
    connect(acNextComment, &QAction::triggered, this, [this] { navigateComment(1); });
    connect(cbView, &QComboBox::currentIndexChanged, this, [this](int index) { SetFilterIndex(index); });
    connect(tvBlogs, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_quiet)
            treeFocusChanged(item);
    });
    connect(lvPosts, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_quiet)
            postFocusChanged(row);
    });
    // Clearing the grid can report a null item, which is ignored. Rows are added in the order of
    // the module's comment list, so the row number serves directly as m_current. Sorting the grid
    // would break that match.
    connect(gridComments, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (m_quiet || !item)
            return;
        m_current = gridComments->indexOfTopLevelItem(item);
        commentFocusChanged();
    });

    // Opening: the tree with its counts, the first blog list of another account (else of the
    // community account), its first post and that post's comments, shown expanded.
    m_module->LoadBlogTree();
    fillTree();
    QTreeWidgetItem* first = nullptr;
    // Two passes over the whole tree, so a node of type 5 wins even when one of type 3 stands
    // above it. With neither present, first stays null and no node is focused.
    for (const int type : {5, 3}) {
        for (QTreeWidgetItemIterator it(tvBlogs); *it && !first; ++it)
            if ((*it)->data(0, kTypeRole).toInt() == type)
                first = *it;
        if (first)
            break;
    }
    // The focus is set silently because the two loads follow explicitly. Otherwise the handler
    // would load and render here, and ApplyViewMode would then render a second time.
    m_quiet = true;
    tvBlogs->setCurrentItem(first);
    m_quiet = false;
    loadPostList();
    loadComments();
    // Ends in render, so it has to come after the post list and comments are loaded.
    ApplyViewMode(vmExpanded);
    InitThemeClient();
}

// The browser's handlers capture this and write to child widgets, so they are emptied before the
// browser is let go. The children, pnlBrowser among them, still exist at this point, because
// QWidget's destructor deletes them after this body has run.
TfrmBlogCommentBrowser::~TfrmBlogCommentBrowser()
{
    if (m_browser) {
        m_browser->SetOnProgress({});
        m_browser->SetOnStatusText({});
        m_browser->SetOnDocumentComplete({});
    }
    m_browser.reset();
}

void TfrmBlogCommentBrowser::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmTask::ApplyTheme(ThemeInfo);
    const QString style = QStringLiteral("background-color: %1; color: %2;")
                              .arg(pv::colorToHtml(ThemeInfo.GroupPanelGradientStart), pv::colorToHtml(ThemeInfo.GroupPanelFontColor));
    // A theme with the same colour for background and text would make the titles unreadable, so
    // they then keep their former look.
    if (ThemeInfo.GroupPanelGradientStart != ThemeInfo.GroupPanelFontColor)
        for (QLabel* label : findChildren<QLabel*>())
            if (label->autoFillBackground())
                label->setStyleSheet(style);
}

// Rebuilds the tree from the module's flat node list. Call it after LoadBlogTree, and load the
// posts afterwards, since the signals are held back here.
void TfrmBlogCommentBrowser::fillTree()
{
    m_quiet = true;
    tvBlogs->clear();
    QHash<int, QTreeWidgetItem*> items;
    const QIcon account = style()->standardIcon(QStyle::SP_DirHomeIcon);
    const QIcon blog = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    for (const TPvLkCommentBlogNodeRec& node : m_module->AllComments()) {
        // A parent must come before its children in the list. A node whose Pid is not yet in the
        // hash is placed at the top level, just like one with Pid -1.
        QTreeWidgetItem* parentItem = node.Pid == -1 ? nullptr : items.value(node.Pid);
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tvBlogs);
        item->setText(0, node.NameWithCount());
        item->setData(0, kIdRole, node.Id);
        item->setData(0, kTypeRole, node.TableType);
        item->setIcon(0, node.TableType == 2 ? account : blog);
        QFont f = item->font(0);
        f.setBold(node.PostCount > 0);
        item->setFont(0, f);
        items.insert(node.Id, item);
    }
    tvBlogs->expandAll();
    m_quiet = false;
}

// Returns 0 when no node is focused, so a caller that must tell this from a real id has to check
// currentItem as well.
int TfrmBlogCommentBrowser::FocusedNodeId() const
{
    const QTreeWidgetItem* item = tvBlogs->currentItem();
    return item ? item->data(0, kIdRole).toInt() : 0;
}

int TfrmBlogCommentBrowser::FocusedPost() const
{
    return lvPosts->currentRow();
}

// Goes through the tree's signal, so a newly focused node loads its posts. True means that the id
// was found, not that it kept the focus: an account may hand it on to one of its blog lists.
bool TfrmBlogCommentBrowser::FocusNode(int id)
{
    for (QTreeWidgetItemIterator it(tvBlogs); *it; ++it)
        if ((*it)->data(0, kIdRole).toInt() == id) {
            tvBlogs->setCurrentItem(*it);
            return true;
        }
    return false;
}

// The row is an index into the module's post list. Moving to another row loads its comments
// through currentRowChanged; naming the current row again reloads nothing.
void TfrmBlogCommentBrowser::FocusPost(int row)
{
    lvPosts->setCurrentRow(row);
}

void TfrmBlogCommentBrowser::treeFocusChanged(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const int type = item->data(0, kTypeRole).toInt();
    // An account passes the focus to its first blog list.
    if (type == 2 || type == 4) {
        // The node with id 1 looks for a child of type 3, other accounts for one of type 5. An
        // account without such a child falls through and is loaded as a node itself.
        const int wanted = item->data(0, kIdRole).toInt() == 1 ? 3 : 5;
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->data(0, kTypeRole).toInt() == wanted) {
                // Comes back into this method through currentItemChanged with the child, which
                // does the loading. Returning afterwards keeps the account from replacing the
                // child's posts.
                tvBlogs->setCurrentItem(item->child(i));
                return;
            }
    }
    loadPostList();
    loadComments();
    render();
}

// Refills the posts for the focused node and selects the first one silently. The caller must
// follow with loadComments, or the grid would still show the comments of a post from the former
// list.
void TfrmBlogCommentBrowser::loadPostList()
{
    const pv::HourglassCursor busy;
    m_quiet = true;
    lvPosts->clear();
    const int at = m_module->NodeIndexOf(FocusedNodeId());
    // The current item is tested as well because FocusedNodeId answers 0 for no focus, which could
    // otherwise be looked up like an id. With no usable node an empty record is passed.
    if (at >= 0 && tvBlogs->currentItem())
        m_module->LoadPostList(m_module->AllComments()[at]);
    else
        m_module->LoadPostList({});
    const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    for (const TPvLkSimpleCommentPostListRec& post : m_module->PostList())
        new QListWidgetItem(icon, TdmBlogCommentBrowser::TitleWithCount(post), lvPosts);
    if (lvPosts->count() > 0)
        lvPosts->setCurrentRow(0);
    m_quiet = false;
}

// The row argument is not needed, as loadComments reads the current row from the list itself.
void TfrmBlogCommentBrowser::postFocusChanged(int)
{
    loadComments();
    render();
}

// Fills the grid for the focused post and resets m_current, without drawing the page; the caller
// does that with render or ApplyViewMode. Sets m_quiet to false on leaving rather than restoring
// it, so a caller that still needs silence must set it again.
void TfrmBlogCommentBrowser::loadComments()
{
    m_quiet = true;
    gridComments->clear();
    const int row = lvPosts->currentRow();
    // With no post focused the module's comments are cleared too, so the grid, the total and the
    // page do not go on using those of the former post.
    if (row >= 0 && row < m_module->PostList().size())
        m_module->LoadComments(m_module->PostList()[row].Id);
    else
        m_module->ClearComments();
    const QIcon read = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon unread = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    QList<QTreeWidgetItem*> items;
    items.reserve(m_module->CommentList().size());
    for (const TPvLkBrowserCommentRec& c : m_module->CommentList()) {
        // The first column carries only the read or unread icon. A date of 0.0 counts as no date
        // and is left blank instead of being formatted.
        auto* item = new QTreeWidgetItem({QString(), c.Title,
                                          c.Date != 0.0 ? pv::DateTimeToStr(c.Date) : QString(), c.Author});
        item->setIcon(0, c.IsRead ? read : unread);
        items.append(item);
    }
    gridComments->addTopLevelItems(items);
    // Must be set before focusGridRow, which reads it. -1 stands for an empty list, and users of
    // m_current as a list index have to rule it out.
    m_current = m_module->CommentList().isEmpty() ? -1 : 0;
    focusGridRow();
    m_quiet = false;
    stTotal->setText(QStringLiteral("Total: %1").arg(m_module->CommentList().size()));
}

// Moves the grid's focus to m_current without the handler answering with a script call or a new
// page. For -1 there is no item and nothing moves.
void TfrmBlogCommentBrowser::focusGridRow()
{
    // The former state is put back instead of false, because loadComments calls this while its own
    // silence is still in force.
    const bool quiet = m_quiet;
    m_quiet = true;
    if (QTreeWidgetItem* item = gridComments->topLevelItem(m_current)) {
        gridComments->setCurrentItem(item);
        gridComments->scrollToItem(item);
    }
    m_quiet = quiet;
}

// Does not touch m_current itself: the grid's currentItemChanged handler sets it and then updates
// the page. An index outside the list is ignored.
void TfrmBlogCommentBrowser::SetCurrentComment(int index)
{
    if (index < 0 || index >= m_module->CommentList().size())
        return;
    gridComments->setCurrentItem(gridComments->topLevelItem(index));
}

// Expanded mode keeps the page and asks its script to show the element whose id is the comment's
// ServerIdHash. List mode has to write the page anew for the chosen row.
void TfrmBlogCommentBrowser::commentFocusChanged()
{
    if (m_mode == vmExpanded) {
        if (m_current >= 0)
            RunScript(QStringLiteral("showThisElement(document.getElementById(%1));")
                          .arg(scriptString(m_module->CommentList()[m_current].ServerIdHash)));
    } else {
        render();
    }
}

// Returns an empty string when there is no browser, so callers need no check of their own.
QString TfrmBlogCommentBrowser::RunScript(const QString& script)
{
    QString result;
    if (m_browser)
        m_browser->ExecuteScript(script, result);
    return result;
}

void TfrmBlogCommentBrowser::ApplyViewMode(int mode)
{
    // A value other than vmList counts as expanded, so m_mode holds just these two values.
    m_mode = mode == vmList ? vmList : vmExpanded;
    (m_mode == vmList ? acList : acExpanded)->setChecked(true);
    if (m_mode == vmExpanded) {
        if (m_current >= 0)
            RunScript(QStringLiteral("showThisElement(document.getElementById(%1));")
                          .arg(scriptString(m_module->CommentList()[m_current].ServerIdHash)));
    } else if (!m_module->CommentList().isEmpty()) {
        // The page is asked which comment is selected so that the list opens on the same one. This
        // must happen before render below, which navigates away from the page that holds the
        // selection.
        const QString answer = RunScript(QStringLiteral("getSelectedComment()"));
        if (answer == QLatin1String(TdmBlogCommentBrowser::kNoSelectedComment)) {
            m_current = 0;
        } else {
            // A hash that is not in the loaded list leaves m_current where it was.
            const int found = m_module->FindCommentByHash(answer);
            if (found >= 0)
                m_current = found;
        }
        // Silent, so the new row does not cause a page of its own before the render that ends this
        // method.
        focusGridRow();
    }
    lblViewer->setText(m_mode == vmExpanded ? QStringLiteral("Expanded View") : QStringLiteral("List View"));
    gridComments->setVisible(m_mode == vmList);
    render();
}

// Writes the page for the current mode and loads it. Without a template nothing is written and the
// page shown so far stays. The file is written even when no browser is bound.
void TfrmBlogCommentBrowser::render()
{
    if (!m_module->HasTemplate())
        return;
    // Expanded mode passes -1 in place of a row. List mode passes the focused row, which is also
    // -1 when the post has no comments.
    m_shownPage = m_module->WritePage(m_mode == vmList ? m_current : -1);
    if (m_browser)
        m_browser->Navigate(m_shownPage);
}

void TfrmBlogCommentBrowser::SetFilterIndex(int index)
{
    // Keeps the box and the filter in step and does the work once. With the box at 0, a call with
    // 1 only moves the box; its signal calls this again with 1, and the indexes now match. A call
    // with the index already shown goes straight on and reloads.
    if (cbView->currentIndex() != index) {
        cbView->setCurrentIndex(index); // comes back here through the box
        return;
    }
    const pv::HourglassCursor busy;
    m_module->SetFilterIndex(index);
    // The rows keep their places: only their texts and weights change.
    for (QTreeWidgetItemIterator it(tvBlogs); *it; ++it) {
        // Nodes are found by id, since an item's place in the tree is not its index in the
        // module's flat list. An item whose id is no longer known keeps its old text.
        const int at = m_module->NodeIndexOf((*it)->data(0, kIdRole).toInt());
        if (at < 0)
            continue;
        const TPvLkCommentBlogNodeRec& node = m_module->AllComments()[at];
        (*it)->setText(0, node.NameWithCount());
        QFont f = (*it)->font(0);
        f.setBold(node.PostCount > 0);
        (*it)->setFont(0, f);
    }
    // The focused node stays the same, but its posts have to be read again under the new filter,
    // and the first post becomes current.
    loadPostList();
    loadComments();
    render();
}

// Stops at both ends without wrapping. With no post focused the row is -1, so a step of 1 reaches
// the first post and a step of -1 gives -2, which is refused. The list's signal then loads the
// comments.
void TfrmBlogCommentBrowser::navigatePost(int step)
{
    const int row = lvPosts->currentRow() + step;
    if (row >= 0 && row < lvPosts->count())
        lvPosts->setCurrentRow(row);
}

void TfrmBlogCommentBrowser::navigateComment(int step)
{
    // The page's own script does the stepping here, so m_current does not follow. ApplyViewMode
    // asks the page for its selection when the user changes to the list.
    if (m_mode == vmExpanded) {
        RunScript(step < 0 ? QStringLiteral("showPrevious();") : QStringLiteral("showNext();"));
        return;
    }
    // With five comments and m_current at 4, a step of 1 gives 5 and is dropped. An accepted index
    // goes through SetCurrentComment, so the grid and the page move together.
    const int index = m_current + step;
    if (index >= 0 && index < m_module->CommentList().size())
        SetCurrentComment(index);
}
