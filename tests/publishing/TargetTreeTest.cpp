// The target-blog tree over a real database: two accounts with their blogs, offscreen clicks on
// its check boxes, schedule buttons and homepage links, its view kinds and its no-account panel.
#include "core/db/DbTestSupport.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmMyArticle.h"
#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "core/db/PvQjDataClasses.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "publishing/framSelectBlogListTree.h"
#include "task_hub/frmPvJDlgSetScheduleTime.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// The trees share their rows through one article library module: a check set through one tree can
// be read by another controller. Each test gets its own database and module, and must call load
// after adding rows, because the insert helpers do not.
class TargetTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        dmMyArticle = module.get();
        // Answers kMrOk to each message, so a test looks at messages to learn whether one was
        // shown.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        // Addresses are noted and reported as opened, so no browser starts on the machine that
        // runs the tests.
        previousOpener = pv::setLinkOpener([this](const QString& address) {
            opened << address;
            return true;
        });
    }
    void TearDown() override
    {
        pv::setLinkOpener(previousOpener);
        pv::setMessageService(previous);
        // Both runners are program-wide, and tests fill them with lambdas over their own local
        // variables. They are emptied here so that no later test can call into those.
        TframSelectBlogListTree::SetupAccountRunner() = nullptr;
        OnlineStorageRunners() = TPvJOnlineStorageRunners();
        dmMyArticle = nullptr;
        dmQessikDB = nullptr;
    }
    // Travel (601) with Roads (701) and Rivers (702); Food (602) with Bread (703).
    void addAccounts()
    {
        account(601, "Travel");
        account(602, "Food");
        blog(701, 601, "Roads", "https://roads.example/");
        blog(702, 601, "Rivers", "javascript:alert(1)");
        blog(703, 602, "Bread", "file:///etc/passwd");
    }
    void account(int id, const QString& name)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                   "values (?, ?, 'me', 7, '')"),
                    {id, name});
        db->Commit();
    }
    void blog(int id, int accountId, const QString& name, const QString& url)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, PQZJBL_URL) "
                                   "values (?, ?, 'x', ?, 1, ?)"),
                    {id, name, accountId, url});
        db->Commit();
    }
    void load() { module->Load(); }
    // A flag of any row of the shared tree, read through a controller of its own.
    bool flag(int id, const QString& column)
    {
        TPvLkBlogListDataController* c = module->NewBlogListDataController();
        c->SetViewType(0);
        bool value = false;
        if (c->LocateId(id))
            value = c->ViewCursor().asBoolean(column);
        // A controller taken from the module is handed back to it, not deleted.
        module->FreeBlogListDataController(c);
        return value;
    }
    static std::vector<int> ids(const TPvLkSelectedBlogListInfoArray& lists)
    {
        std::vector<int> out;
        for (const TPvLkSelectedBlogListInfoRec& l : lists)
            out.push_back(l.Id);
        return out;
    }
    // A negative x in offset means the middle of the cell; otherwise offset counts from the cell's
    // top left corner. Scrolling comes before measuring because it moves the cell. A hidden column
    // has an empty rectangle and fails the assertion, which ends this helper but not the test that
    // called it.
    static void click(TframSelectBlogListTree& tree, int id, int column, QPoint offset = {-1, -1})
    {
        const QModelIndex index = tree.IndexOf(id, column);
        ASSERT_TRUE(index.isValid()) << id << " " << column;
        tree.tvBlogList->scrollTo(index);
        const QRect rect = tree.tvBlogList->visualRect(index);
        ASSERT_FALSE(rect.isEmpty()) << id << " " << column;
        const QPoint at = offset.x() < 0 ? rect.center() : rect.topLeft() + offset;
        QTest::mouseClick(tree.tvBlogList->viewport(), Qt::LeftButton, {}, at);
    }
    // The middle of a cell's check box, as the view's style places it.
    static QPoint checkBoxOf(TframSelectBlogListTree& tree, int id, int column)
    {
        const QModelIndex index = tree.IndexOf(id, column);
        QStyleOptionViewItem option;
        option.initFrom(tree.tvBlogList);
        option.rect = tree.tvBlogList->visualRect(index);
        // Without this feature the style sets no room aside for a check box and would give no
        // usable position.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.checkState = Qt::Unchecked;
        option.widget = tree.tvBlogList;
        const QRect box = tree.tvBlogList->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree.tvBlogList);
        return box.center() - option.rect.topLeft();
    }
    // Gives each visible column except the name a fixed width, so that click finds a cell of some
    // size. Columns hidden at this moment are skipped, so choose the columns or the schedule
    // buttons before calling it.
    static void showTree(TframSelectBlogListTree& tree)
    {
        tree.resize(900, 400);
        tree.show();
        for (int c = 0; c < TframSelectBlogListTree::colCount; ++c)
            if (!tree.tvBlogList->isColumnHidden(c) && c != TframSelectBlogListTree::colName)
                tree.tvBlogList->header()->resizeSection(c, c == TframSelectBlogListTree::colHomepage ? 160 : 40);
    }

    // The file is declared before the database module and therefore outlives it, since members are
    // destroyed in reverse order.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmMyArticle> module = std::make_unique<TdmMyArticle>();
    pv::MessageService previous;
    pv::LinkOpener previousOpener;
    QStringList messages;
    QStringList opened;
};

// Kind 0 works on the "Selected" flag and kind 1 on "GetTemplateSelection". The two are
// independent, and the count reported to the owner is the one for kind 0 whichever of them
// changed.
TEST_F(TargetTree, CheckAllWorksOnlyOnAVisibleTreeAndOnlyOnBlogLists)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    QList<int> changes;
    tree.OnSelectionChanged = [&](int count) { changes << count; };

    // The frame itself is not put on screen in this test. What decides is whether the inner view
    // was hidden explicitly, which is why the show call below is enough to make CheckAll work
    // again.
    tree.tvBlogList->hide();
    tree.CheckAll(0);
    EXPECT_EQ(tree.GetSelectedCount(), 0);
    EXPECT_FALSE(tree.HasSelection());
    EXPECT_TRUE(changes.isEmpty());

    tree.tvBlogList->show();
    struct Step {
        int kind;
        bool check;
        int selected;     // kind 0 checks
        bool template701; // kind 1 check of Roads
    };
    // Each step builds on the one before. Checking kind 1 leaves the count at 3, and unchecking
    // kind 0 brings it to 0 while the template flag of 701 stays set until the fourth step. Kind 2
    // changes nothing.
    const Step steps[] = {
        {0, true, 3, false},
        {1, true, 3, true},
        {0, false, 0, true},
        {1, false, 0, false},
        {2, true, 0, false}, // no such flag
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QString("kind %1 check %2").arg(s.kind).arg(s.check).toStdString());
        changes.clear();
        s.check ? tree.CheckAll(s.kind) : tree.UncheckAll(s.kind);
        EXPECT_EQ(tree.GetSelectedCount(), s.selected);
        EXPECT_EQ(tree.HasSelection(), s.selected > 0);
        EXPECT_EQ(flag(701, "GetTemplateSelection"), s.template701);
        // Account nodes are never checked.
        EXPECT_FALSE(flag(601, "Selected"));
        EXPECT_FALSE(flag(602, "GetTemplateSelection"));
        // One call reports once, not once per row, and a kind 1 call reports the unchanged kind 0
        // count: 3 in the second step and 0 in the fourth. The unknown kind stays silent.
        if (s.kind == 0 || s.kind == 1)
            EXPECT_EQ(changes, QList<int>{s.selected});
        else
            EXPECT_TRUE(changes.isEmpty());
    }
}

// Two values are kept apart: the kind stored in the tree, which takes any number given here, and
// the controller's view type, which moves only for kinds that have one.
TEST_F(TargetTree, ViewKindsSetTheControllersViewAndOthersOnlyStoreTheKind)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    TPvLkBlogListDataController* controller = tree.Controller();
    ASSERT_TRUE(controller);
    struct Case {
        int kind;
        int view; // the controller's view type afterwards
    };
    // The order matters for kinds without a view. Kind 5 keeps 16 after kind 15 has set it, but
    // keeps 8 after kind 7, so the earlier view is what remains and not a fixed default.
    const Case cases[] = {
        {1, 1}, {2, 3}, {3, 2}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 14}, {12, 12}, {13, 13}, {14, 15}, {15, 16},
        // Kinds without a view keep the view set last.
        {5, 16}, {4, 16}, {6, 16}, {0, 16}, {7, 8}, {5, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        tree.SetViewKind(c.kind);
        EXPECT_EQ(tree.ViewKind(), c.kind);
        EXPECT_EQ(controller->ViewType(), c.view);
    }
    // The focus stays on its node when the new view shows it.
    ASSERT_TRUE(tree.LocateBlogList(701));
    tree.SetViewKind(9);
    EXPECT_EQ(tree.GetFocusedId(), 701);
    // Kind 12 shows only the checked blog lists and their accounts.
    tree.SetViewKind(7);
    // The check is made under kind 7, where 703 is shown, before kind 12 narrows the tree to what
    // is checked.
    tree.SetSelection({TPvLkSelectedBlogListInfoRec{703}});
    tree.SetViewKind(12);
    // Locating fails for a row that the view does not show, though the blog still exists. Travel
    // drops out with its blogs because neither of them is checked.
    EXPECT_FALSE(tree.LocateBlogList(701));
    EXPECT_TRUE(tree.LocateBlogList(703));
    EXPECT_TRUE(tree.LocateBlogList(602));
    EXPECT_FALSE(tree.LocateBlogList(601));
}

// The schedule time belongs to the blog's row, and clearing it returns the marker kNoScheduleTime.
// Clearing a row that already holds the marker shows a message instead.
TEST_F(TargetTree, ClearTimeTwiceSaysTheScheduleIsAlreadyCancelled)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    tree.SetShowSchedule(true);
    showTree(tree);
    ASSERT_FALSE(tree.tvBlogList->isColumnHidden(TframSelectBlogListTree::colClearTime));
    EXPECT_EQ(tree.IndexOf(701, TframSelectBlogListTree::colClearTime).data(Qt::ToolTipRole).toString(), "Clear time to publish");
    EXPECT_EQ(tree.IndexOf(701, TframSelectBlogListTree::colSetTime).data(Qt::ToolTipRole).toString(), "Set time to publish");
    // Accounts have no schedule buttons.
    EXPECT_TRUE(tree.IndexOf(601, TframSelectBlogListTree::colClearTime).data(Qt::DecorationRole).isNull());
    ASSERT_TRUE(tree.LocateBlogList(701));
    // The controller works on the focused row, so 701 had to be located first. The focus then
    // moves to 702, and the click must bring it back to 701.
    tree.Controller()->SetScheduleTime(46000.5);
    EXPECT_NE(tree.IndexOf(701, TframSelectBlogListTree::colScheduleDate).data().toString(), "Publish Now");
    ASSERT_TRUE(tree.LocateBlogList(702)); // the button works on the row it is clicked in

    // The first clear succeeds silently; the second click on the same cell finds nothing left to
    // clear and brings the one message.
    click(tree, 701, TframSelectBlogListTree::colClearTime);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(tree.GetFocusedId(), 701);
    TPvLkSelectedBlogListInfoRec info;
    tree.GetBlogListInfo(701, info);
    EXPECT_EQ(info.ScheduleTime, TPvLkBlogListDataController::kNoScheduleTime);
    EXPECT_EQ(tree.IndexOf(701, TframSelectBlogListTree::colScheduleDate).data().toString(), "Publish Now");

    click(tree, 701, TframSelectBlogListTree::colClearTime);
    EXPECT_EQ(messages, QStringList{"Schedule for this blog has already been cancelled."});
    // A click on an account's empty button cell does nothing.
    click(tree, 601, TframSelectBlogListTree::colClearTime);
    EXPECT_EQ(messages.size(), 1);
}

// Uses an empty database, so load finds no accounts. The panel replaces the tree here, while in
// FilterByAccountShowsTheSignUpPanelWhenNothingRemains the tree stays beside it.
TEST_F(TargetTree, WithoutAccountsThePanelAsksToSetUpAndNothingIsFocused)
{
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    showTree(tree);
    EXPECT_TRUE(tree.IsNoAccountPanelShown());
    // a refresh (as the wizard's target page does) keeps the empty groups away
    tree.RefreshTree();
    EXPECT_TRUE(tree.IsNoAccountPanelShown());
    EXPECT_TRUE(tree.tvBlogList->isHidden());
    EXPECT_FALSE(tree.pnlNoAccount->isHidden());
    EXPECT_EQ(tree.lblNoAccount->text(), "Set up Web Jotara.");
    EXPECT_EQ(tree.btnSetup->text(), "&Setup");
    TPvLkFocusedBlogList node;
    // The record is filled with old values first, to show that a lookup with no focused node
    // clears the caller's record as well as returning false.
    node.Id = 5;
    node.Name = QStringLiteral("stale");
    EXPECT_FALSE(tree.GetFocusedBlogList(node));
    EXPECT_EQ(node.Id, 0);
    EXPECT_EQ(node.Pid, 0);
    EXPECT_TRUE(node.Name.isEmpty());
    EXPECT_EQ(node.ListType, 0);
    // CheckAll on the hidden tree does nothing.
    tree.CheckAll(0);
    EXPECT_EQ(tree.GetSelectedCount(), 0);

    // With nothing to run the set-up, the button is off and says why.
    tree.UpdateNoAccountPanel();
    EXPECT_FALSE(tree.btnSetup->isEnabled());
    EXPECT_FALSE(tree.btnSetup->toolTip().isEmpty());
    // The program-wide runner, else the owner's event, gets the panel's kind.
    QList<int> ran, raised;
    TframSelectBlogListTree::SetupAccountRunner() = [&](QWidget*, int kind) { ran << kind; };
    // The button does not notice a new runner by itself; the panel has to be updated before it is
    // enabled.
    tree.UpdateNoAccountPanel();
    ASSERT_TRUE(tree.btnSetup->isEnabled());
    QTest::mouseClick(tree.btnSetup, Qt::LeftButton);
    // With both in place, the click goes to the event alone: raised gets its entry and ran still
    // holds just the one from the first click.
    tree.OnSetupAccount = [&](int kind) { raised << kind; };
    QTest::mouseClick(tree.btnSetup, Qt::LeftButton);
    EXPECT_EQ(ran, QList<int>{0});
    EXPECT_EQ(raised, QList<int>{0});

    // An account set up meanwhile brings the tree back.
    addAccounts();
    // Reloading the module is enough to bring the tree back; the test does not refresh the tree
    // itself.
    load();
    EXPECT_FALSE(tree.IsNoAccountPanelShown());
    EXPECT_FALSE(tree.tvBlogList->isHidden());
    EXPECT_TRUE(tree.pnlNoAccount->isHidden());
    ASSERT_TRUE(tree.LocateBlogList(702));
    EXPECT_TRUE(tree.GetFocusedBlogList(node));
    EXPECT_EQ(node.Id, 702);
}

// A filter that leaves no rows passes kind 1 to the set-up handler, where an empty program passes
// 0, and the texts differ too. This lets the owner tell a sign-up from a first set-up.
TEST_F(TargetTree, FilterByAccountShowsTheSignUpPanelWhenNothingRemains)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    EXPECT_FALSE(tree.IsNoAccountPanelShown());
    tree.FilterByAccount(601);
    EXPECT_FALSE(tree.IsNoAccountPanelShown());
    // Locating also moves the focus, so the lookup of the focused node below finds 702.
    EXPECT_TRUE(tree.LocateBlogList(702));
    EXPECT_FALSE(tree.LocateBlogList(703));
    // Blogs without their account are still focused nodes.
    TPvLkFocusedBlogList node;
    EXPECT_TRUE(tree.GetFocusedBlogList(node));
    EXPECT_EQ(node.Id, 702);
    QList<int> raised;
    // Set before the filter is applied. No program-wide runner exists in this test, so this event
    // is what makes the button usable.
    tree.OnSetupAccount = [&](int kind) { raised << kind; };
    tree.FilterByAccount(999);
    EXPECT_TRUE(tree.IsNoAccountPanelShown());
    EXPECT_FALSE(tree.tvBlogList->isHidden()); // the tree stays
    EXPECT_EQ(tree.lblNoAccount->text(), "Sign up new web jotara.");
    EXPECT_EQ(tree.btnSetup->text(), "&Sign Up");
    EXPECT_TRUE(tree.btnSetup->isEnabled());
    tree.btnSetup->click();
    EXPECT_EQ(raised, QList<int>{1});
}

TEST_F(TargetTree, SetSelectionChecksExactlyTheListAndAnEmptyListKeepsTheChecks)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    QList<int> changes;
    tree.OnSelectionChanged = [&](int count) { changes << count; };
    // The list holds two blogs and an account. The account is passed over, so one report comes
    // with a count of 2, not 3.
    tree.SetSelection({TPvLkSelectedBlogListInfoRec{701}, TPvLkSelectedBlogListInfoRec{703}, TPvLkSelectedBlogListInfoRec{601}});
    EXPECT_EQ(changes, QList<int>{2});
    TPvLkSelectedBlogListInfoArray selected{TPvLkSelectedBlogListInfoRec{999}}; // replaced, not appended to
    tree.GetSelectedBlogLists(selected);
    // In the tree's order: Bread, then Roads.
    EXPECT_EQ(ids(selected), (std::vector<int>{703, 701}));
    // Stops the test before the elements are read if the list is shorter than expected.
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].Name, "Bread");
    EXPECT_EQ(selected[1].Pid, 601);
    EXPECT_EQ(selected[1].Permalink, "https://roads.example/");

    changes.clear();
    // An empty list is not a way to clear the checks: nothing changes and nothing is reported.
    // UncheckAll with kind 0 clears them.
    tree.SetSelection({});
    EXPECT_TRUE(changes.isEmpty());
    tree.GetSelectedBlogLists(selected);
    EXPECT_EQ(ids(selected), (std::vector<int>{703, 701}));

    // A list that is not empty replaces the earlier checks: 701 and 703 are dropped and 702 alone
    // remains.
    tree.SetSelection({TPvLkSelectedBlogListInfoRec{702}});
    tree.GetSelectedBlogLists(selected);
    EXPECT_EQ(ids(selected), std::vector<int>{702});
    EXPECT_EQ(tree.GetSelectedCount(), 1);
    // The template flags are their own.
    tree.GetSelectedTemplateBlogLists(selected);
    EXPECT_TRUE(selected.empty());
}

TEST_F(TargetTree, ClickingACheckBoxTogglesItAndReportsTheCount)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    tree.SetShowSchedule(true);
    showTree(tree);
    QList<int> changes;
    tree.OnSelectionChanged = [&](int count) { changes << count; };
    const int selected = TframSelectBlogListTree::colSelected;
    // Accounts have no check box.
    EXPECT_TRUE(tree.IndexOf(601, selected).data(Qt::CheckStateRole).isNull());
    EXPECT_EQ(tree.IndexOf(701, selected).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // The click is aimed at the box itself. It moves the focus as well as the check, so the
    // controller's calls on the focused row apply to 701 from here on.
    click(tree, 701, selected, checkBoxOf(tree, 701, selected));
    EXPECT_EQ(changes, QList<int>{1});
    EXPECT_TRUE(flag(701, "Selected"));
    EXPECT_EQ(tree.GetFocusedId(), 701);
    EXPECT_EQ(tree.IndexOf(701, selected).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    click(tree, 703, selected, checkBoxOf(tree, 703, selected));
    EXPECT_EQ(changes, (QList<int>{1, 2}));
    // The spot where an account's box would be does nothing: no further report comes and the flag
    // stays off.
    click(tree, 601, selected, checkBoxOf(tree, 601, selected));
    EXPECT_EQ(changes, (QList<int>{1, 2}));
    EXPECT_FALSE(flag(601, "Selected"));

    // Unchecking a target drops its schedule time.
    ASSERT_TRUE(tree.LocateBlogList(701));
    tree.Controller()->SetScheduleTime(46000.5);
    click(tree, 701, selected, checkBoxOf(tree, 701, selected));
    EXPECT_EQ(changes, (QList<int>{1, 2, 1}));
    EXPECT_FALSE(flag(701, "Selected"));
    EXPECT_FALSE(tree.Controller()->HasScheduleTime());

    // Beside the box the cell toggles only with toggle-on-click; a name click never does.
    const QRect cell = tree.tvBlogList->visualRect(tree.IndexOf(702, selected));
    // Two pixels inside the right edge, at half the height: still in the cell, but away from the
    // box.
    const QPoint beside(cell.width() - 2, cell.height() / 2);
    // Guards the test itself. A box about 14 pixels wide around the computed centre must not reach
    // the chosen point, or the clicks below would prove nothing about the area beside it.
    ASSERT_FALSE(QRect(cell.topLeft() + checkBoxOf(tree, 702, selected) - QPoint(7, 7), QSize(14, 14)).contains(cell.topLeft() + beside));
    click(tree, 702, selected, beside);
    click(tree, 702, TframSelectBlogListTree::colName);
    EXPECT_FALSE(flag(702, "Selected"));
    TPvLkSelectBlogListTreeOptions options;
    options.ToggleOnClick = true;
    tree.SetDisplayOptions(options);
    click(tree, 702, selected, beside);
    EXPECT_TRUE(flag(702, "Selected"));
    // Blogs 703 and 702 are checked now and 701 was unchecked earlier, so the last count is 2.
    // Just the last report is compared here.
    EXPECT_EQ(changes.value(changes.size() - 1), 2);
}

TEST_F(TargetTree, HomepagesOpenOnlyAsWebAddresses)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    // The homepage column is asked for explicitly, and before showTree, which gives widths to
    // visible columns only.
    tree.SetVisibleColumns(TframSelectBlogListTree::vcName | TframSelectBlogListTree::vcHomepage | TframSelectBlogListTree::vcSelected);
    showTree(tree);
    EXPECT_EQ(tree.tvBlogList->model()->headerData(TframSelectBlogListTree::colHomepage, Qt::Horizontal).toString(), "Homepage");
    EXPECT_EQ(tree.tvBlogList->model()->headerData(TframSelectBlogListTree::colName, Qt::Horizontal).toString(), "Web Jotara");
    // Three clicks lead to one opened address. The javascript and file addresses are dropped
    // without reaching the opener.
    for (const int id : {701, 702, 703})
        click(tree, id, TframSelectBlogListTree::colHomepage);
    EXPECT_EQ(opened, QStringList{"https://roads.example/"});
}

TEST_F(TargetTree, NodeEventsCarryTheFocusedNode)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    showTree(tree);
    QList<int> clicked, focused, doubled, rightClicked;
    tree.OnNodeClick = [&](const TPvLkFocusedBlogList& n) { clicked << n.Id; };
    tree.OnFocusedChanged = [&](const TPvLkFocusedBlogList& n) { focused << n.Id; };
    tree.OnNodeDblClick = [&](int id, const QString& name, int type) {
        doubled << id;
        EXPECT_EQ(name, "Bread");
        // A blog is reported with type 15, the same value the focused node gives further down.
        EXPECT_EQ(type, 15);
    };
    tree.OnNodeRightClick = [&](const TPvLkFocusedBlogList& n, int, int) { rightClicked << n.Id; };
    click(tree, 702, TframSelectBlogListTree::colName);
    EXPECT_EQ(clicked, QList<int>{702});
    // Only the last entry is compared, as the focus may already have been reported for other rows.
    EXPECT_EQ(focused.value(focused.size() - 1), 702);
    TPvLkFocusedBlogList node;
    ASSERT_TRUE(tree.GetFocusedBlogList(node));
    EXPECT_EQ(node.Id, 702);
    EXPECT_EQ(node.Pid, 601);
    EXPECT_EQ(node.Name, "Rivers");
    EXPECT_EQ(node.ListType, 15);
    // Focus-first-child-on-click moves from an account to its first blog.
    TPvLkSelectBlogListTreeOptions options;
    options.FocusFirstChildOnClick = true;
    tree.SetDisplayOptions(options);
    click(tree, 601, TframSelectBlogListTree::colName);
    // The click lands on Travel, but the event carries 702, because the focus has moved on by
    // then. Rivers comes before Roads in the tree, so it is the first child although it was
    // inserted second.
    EXPECT_EQ(clicked.value(clicked.size() - 1), 702);
    const QRect bread = tree.tvBlogList->visualRect(tree.IndexOf(703));
    // A double click reaches a widget as press, release, double click, release.
    QTest::mouseClick(tree.tvBlogList->viewport(), Qt::LeftButton, {}, bread.center());
    QTest::mouseDClick(tree.tvBlogList->viewport(), Qt::LeftButton, {}, bread.center());
    QTest::mouseRelease(tree.tvBlogList->viewport(), Qt::LeftButton, {}, bread.center());
    // The plain click before the double click must not count as one, so there is exactly one
    // entry.
    EXPECT_EQ(doubled, QList<int>{703});
    const QRect roads = tree.tvBlogList->visualRect(tree.IndexOf(701));
    QTest::mouseClick(tree.tvBlogList->viewport(), Qt::RightButton, {}, roads.center());
    // A right click moves the focus before it raises the event, so a menu opened from it works on
    // the row under the mouse.
    EXPECT_EQ(rightClicked, QList<int>{701});
    EXPECT_EQ(tree.GetFocusedId(), 701);
}

TEST_F(TargetTree, ClosingTheTreeResetsChecksAndTimesAndCancelChangesUndoesEdits)
{
    addAccounts();
    load();
    {
        // The inner block destroys the tree at its end, and that is the event the checks after it
        // are about.
        TframSelectBlogListTree tree;
        tree.SetViewKind(7);
        // Marks the state that CancelChanges returns to. The check on 701 and its storage are both
        // set after this call, so both are undone.
        tree.BeginChanges();
        tree.SetSelection({TPvLkSelectedBlogListInfoRec{701}});
        ASSERT_TRUE(tree.LocateBlogList(701));
        tree.Controller()->SetStorage(0, {5, QStringLiteral("Album"), 2});
        // One blog is checked and it has a storage, so the answer is yes. RemoveTarget then acts
        // on the focused row, the same blog, and the answer turns to no.
        EXPECT_TRUE(tree.AllSelectedHaveUploadTarget());
        tree.RemoveTarget();
        EXPECT_FALSE(tree.AllSelectedHaveUploadTarget());
        tree.CancelChanges();
        EXPECT_EQ(tree.GetSelectedCount(), 0);
        TPvLkSelectedBlogListInfoRec info;
        tree.GetBlogListInfo(701, info);
        EXPECT_EQ(info.UploadTargetId, 0);

        // These edits come after the cancel and are not undone by a call, so what clears them is
        // the end of the tree.
        tree.SetSelection({TPvLkSelectedBlogListInfoRec{701}, TPvLkSelectedBlogListInfoRec{702}});
        tree.CheckAll(1);
        ASSERT_TRUE(tree.LocateBlogList(702));
        tree.Controller()->SetScheduleTime(46000.5);
    }
    // Read through a new controller over the shared rows. The flags would still be on if closing
    // the tree had left them, and the next tree would open with old checks.
    for (const int id : {701, 702, 703}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(flag(id, "Selected"));
        EXPECT_FALSE(flag(id, "GetTemplateSelection"));
    }
    TframSelectBlogListTree again;
    again.SetViewKind(7);
    // The schedule time can be asked for only on the focused row, so the blog is located in the
    // new tree first.
    ASSERT_TRUE(again.LocateBlogList(702));
    EXPECT_FALSE(again.Controller()->HasScheduleTime());
}

TEST_F(TargetTree, LookupsAnswerForShownAndMissingIds)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    EXPECT_EQ(tree.GetBlogListName(703), "Bread");
    EXPECT_EQ(tree.GetBlogListName(999), "");
    TPvLkSelectedBlogListInfoRec info;
    // Unlike the focused-node lookup, which clears its record, this one leaves the caller's record
    // alone when the id is not found.
    info.Name = QStringLiteral("kept");
    tree.GetBlogListInfo(999, info);
    EXPECT_EQ(info.Name, "kept");
    // No template flag is set, and -1 says so.
    EXPECT_EQ(tree.FirstTemplateBlogList(), -1);
    EXPECT_FALSE(tree.IsEmpty());
    EXPECT_FALSE(tree.IsBlogList(601));
    EXPECT_FALSE(tree.IsBlogList(999));
    // A single blog is checked by itself when the options ask for it.
    tree.FilterByAccount(602);
    TPvLkSelectBlogListTreeOptions options;
    options.AutoSelectSingle = true;
    tree.SetDisplayOptions(options);
    EXPECT_EQ(tree.GetSelectedCount(), 1);
    EXPECT_TRUE(flag(703, "Selected"));
}

TEST_F(TargetTree, SetTimeStoresTheDialogsTimeOnTheBlogsItNames)
{
    addAccounts();
    load();
    // A year ahead, so the chosen time lies in the future whenever the test runs.
    const QDate day = QDate::currentDate().addYears(1);
    struct Case {
        const char* name;
        bool ok;
        bool all;
        bool skipScheduled;
        std::vector<int> timed; // blogs with a time afterwards (Bread has one already)
    };
    // Bread has a time before each case. "Current only" adds 701, the row that was clicked. With
    // all blogs and skipping, 701 and 702 get the new time and 703 keeps its old one; without
    // skipping, 703 is overwritten too.
    const Case cases[] = {
        {"cancel", false, false, false, {703}},
        {"current only", true, false, false, {701, 703}},
        {"all but scheduled", true, true, true, {701, 702, 703}},
        {"all", true, true, false, {701, 702, 703}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, because closing one resets the times it set. The cases
        // therefore do not influence each other.
        TframSelectBlogListTree tree;
        tree.SetViewKind(7);
        tree.SetShowSchedule(true);
        showTree(tree);
        ASSERT_TRUE(tree.LocateBlogList(703));
        tree.Controller()->SetScheduleTime(46000.5);
        bool shown = false;
        // Queued before the click, which opens a modal dialog and returns after it has closed. The
        // timer fires inside the dialog's own event loop and fills it in there.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TfrmPvJDlgSetScheduleTime*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            dialog->deDate->setDate(day);
            dialog->teTime->setTime(QTime(10, 30));
            (c.all ? dialog->rbApplyAll : dialog->rbCurrentOnly)->setChecked(true);
            dialog->cbSkipScheduled->setChecked(c.skipScheduled);
            (c.ok ? dialog->btnOk : dialog->btnCancel)->click();
        });
        click(tree, 701, TframSelectBlogListTree::colSetTime);
        // Without this check, a dialog that never opened could pass for the cancelled case, whose
        // times stay as they were.
        EXPECT_TRUE(shown);
        for (const int id : {701, 702, 703}) {
            SCOPED_TRACE(id);
            TPvLkSelectedBlogListInfoRec info;
            tree.GetBlogListInfo(id, info);
            const bool timed = std::find(c.timed.begin(), c.timed.end(), id) != c.timed.end();
            EXPECT_EQ(info.ScheduleTime != TPvLkBlogListDataController::kNoScheduleTime, timed);
            // Bread's old time survives a cancel, a change to the current blog alone, or skipping.
            // It is replaced just in the last case, where the new date and time are expected
            // instead.
            const bool keptOld = id == 703 && (!c.ok || !c.all || c.skipScheduled);
            if (timed && !keptOld)
                EXPECT_EQ(pv::toQDateTime(info.ScheduleTime), QDateTime(day, QTime(10, 30)));
            if (keptOld)
                EXPECT_EQ(info.ScheduleTime, 46000.5);
        }
        // Deferred deletions are not carried out by ordinary event handling at this level, so they
        // are sent by hand to keep a finished dialog from living on into the next case.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(TargetTree, TargetButtonsRemoveTheMediaKindsStorageAndAssignSaysWhyItIsOff)
{
    addAccounts();
    load();
    // The tree of music targets.
    TframSelectBlogListTree tree(nullptr, 1);
    tree.SetViewKind(7);
    tree.SetVisibleColumns(TframSelectBlogListTree::vcName | TframSelectBlogListTree::vcAssignTarget | TframSelectBlogListTree::vcRemoveTarget
                           | TframSelectBlogListTree::vcAlbumName);
    showTree(tree);
    EXPECT_EQ(tree.tvBlogList->model()->headerData(TframSelectBlogListTree::colAlbumName, Qt::Horizontal).toString(), "File Upload Storage");
    ASSERT_TRUE(tree.LocateBlogList(701));
    // The two kinds get different records, so that removing one can be told from removing both.
    // The name column shows "Album", the record of kind 0, even though the tree is of kind 1.
    tree.Controller()->SetStorage(0, {5, QStringLiteral("Album"), 2});
    tree.Controller()->SetStorage(1, {6, QStringLiteral("Songs"), 3});
    // Only an empty storage name warns, and only on blogs.
    EXPECT_EQ(tree.IndexOf(701, TframSelectBlogListTree::colAlbumName).data().toString(), "Album");
    EXPECT_TRUE(tree.IndexOf(701, TframSelectBlogListTree::colAlbumName).data(Qt::DecorationRole).isNull());
    EXPECT_FALSE(tree.IndexOf(702, TframSelectBlogListTree::colAlbumName).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(tree.IndexOf(601, TframSelectBlogListTree::colAlbumName).data(Qt::DecorationRole).isNull());
    // No runner is set for the storage dialog, so the tree gives a reason. The button's tool tip
    // repeats it, and clicking the button does nothing and shows no message.
    EXPECT_FALSE(tree.AssignTargetUnavailableReason().isEmpty());
    EXPECT_EQ(tree.IndexOf(701, TframSelectBlogListTree::colAssignTarget).data(Qt::ToolTipRole).toString(),
              tree.AssignTargetUnavailableReason());
    click(tree, 701, TframSelectBlogListTree::colAssignTarget);
    EXPECT_TRUE(messages.isEmpty());

    // Acts on kind 1 of the clicked row: the music record is emptied and the photo record keeps
    // its id 5.
    click(tree, 701, TframSelectBlogListTree::colRemoveTarget);
    TPvLkSelectedAlbumRec photo, music;
    tree.Controller()->GetFocusedPhotoStorage(photo);
    tree.Controller()->GetFocusedMusicStorage(music);
    EXPECT_EQ(photo.Id, 5);
    EXPECT_EQ(music.Id, 0);
    EXPECT_TRUE(music.Name.isEmpty());
}

TEST_F(TargetTree, AssignOpensTheDialogForTheFocusedBlogListAndStoresWhatItChose)
{
    addAccounts();
    load();
    // The tree of all-files targets.
    TframSelectBlogListTree tree(nullptr, 3);
    tree.SetViewKind(7);
    tree.SetVisibleColumns(TframSelectBlogListTree::vcName | TframSelectBlogListTree::vcAssignTarget | TframSelectBlogListTree::vcAlbumName);
    showTree(tree);
    ASSERT_TRUE(tree.LocateBlogList(701));
    tree.Controller()->SetStorage(3, {5, QStringLiteral("Old"), 9});
    tree.Controller()->SetStorage(0, {6, QStringLiteral("Photos"), 5});

    // Keeps copies of what each call received, so it can be compared after the runner has
    // overwritten its target record.
    struct Call {
        TPvLkAssignBlogListInfo info;
        int mediaKind;
        TPvLkSelectedAlbumRec current;
        QWidget* owner;
    };
    QList<Call> calls;
    // Read by the runner through a reference, so changing it later changes how the next dialog
    // ends.
    int answer = kMrCancel;
    OnlineStorageRunners().AssignOnlineStorage = [&](QWidget* owner, const TPvLkAssignBlogListInfo& info, std::uint8_t kind,
                                                     TPvLkSelectedAlbumRec& target) {
        // The record arrives holding the blog's current storage, so it is noted before the runner
        // writes to it.
        calls << Call{info, kind, target, owner};
        // A dialog that was not confirmed hands nothing back, whatever the record holds.
        target = answer == kMrOk ? TPvLkSelectedAlbumRec{20102, QStringLiteral("pics"), 9, 20100, {}, {}}
                                 : TPvLkSelectedAlbumRec{999, QStringLiteral("junk"), 4, 0, {}, {}};
        return answer;
    };
    EXPECT_TRUE(tree.AssignTargetUnavailableReason().isEmpty());
    EXPECT_EQ(tree.IndexOf(701, TframSelectBlogListTree::colAssignTarget).data(Qt::ToolTipRole).toString(), "Assign Online Storage");

    // This first call is cancelled and leaves the junk record behind. The tree has to look at the
    // result and keep "Old".
    click(tree, 701, TframSelectBlogListTree::colAssignTarget);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].info.AccountId, 601);
    EXPECT_EQ(calls[0].info.BlogListId, 701);
    EXPECT_EQ(calls[0].info.BlogListName, "Roads");
    EXPECT_EQ(calls[0].info.SupportNewMedia, 0);
    EXPECT_EQ(calls[0].mediaKind, 3);
    EXPECT_EQ(calls[0].current.Id, 5);
    EXPECT_EQ(calls[0].current.Name, "Old");
    EXPECT_EQ(calls[0].current.Type, 9);
    EXPECT_EQ(calls[0].owner, tree.window());
    TPvLkSelectedAlbumRec misc;
    tree.Controller()->GetFocusedMiscStorage(misc);
    EXPECT_EQ(misc.Id, 5);
    EXPECT_EQ(misc.Name, "Old");

    // Confirmed this time, and on 702, which has no storage yet. The dialog therefore receives an
    // id of 0, and the chosen record is stored on the clicked row.
    answer = kMrOk;
    click(tree, 702, TframSelectBlogListTree::colAssignTarget);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].info.BlogListId, 702);
    EXPECT_EQ(calls[1].current.Id, 0);
    tree.Controller()->GetFocusedMiscStorage(misc);
    EXPECT_EQ(misc.Id, 20102);
    EXPECT_EQ(misc.Name, "pics");
    EXPECT_EQ(misc.Type, 9);
    // Only the tree's media kind changes; the other blog list keeps its own.
    TPvLkSelectedAlbumRec photo;
    // Back to the first blog, to see that the new storage on 702 did not reach it and that its
    // photo record from kind 0 is unchanged.
    ASSERT_TRUE(tree.LocateBlogList(701));
    tree.Controller()->GetFocusedMiscStorage(misc);
    tree.Controller()->GetFocusedPhotoStorage(photo);
    EXPECT_EQ(misc.Id, 5);
    EXPECT_EQ(photo.Id, 6);

    // A double click on a blog list opens it too; an account has no button and opens nothing.
    const QRect bread = tree.tvBlogList->visualRect(tree.IndexOf(703));
    QTest::mouseClick(tree.tvBlogList->viewport(), Qt::LeftButton, {}, bread.center());
    // The plain click before it opens nothing, so the double click accounts for the single new
    // call.
    QTest::mouseDClick(tree.tvBlogList->viewport(), Qt::LeftButton, {}, bread.center());
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[2].info.BlogListId, 703);
    EXPECT_EQ(calls[2].info.AccountId, 602);
    const QRect food = tree.tvBlogList->visualRect(tree.IndexOf(602));
    QTest::mouseClick(tree.tvBlogList->viewport(), Qt::LeftButton, {}, food.center());
    QTest::mouseDClick(tree.tvBlogList->viewport(), Qt::LeftButton, {}, food.center());
    EXPECT_EQ(calls.size(), 3);

    // Stored with the other targets when the caller saves them.
    tree.SaveUploadTargets();
    const QVariantList stored =
        db->Select(QStringLiteral("select PQZJBL_MISC_STORAGE_ID, PQZJBL_MISC_STORAGE_TYPE from PV_QZJ_BLOG_LIST where PQZJBL_ID = 702")).value(0);
    // A query without rows gives an empty list here, and the test stops before reading its
    // elements.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toInt(), 20102);
    EXPECT_EQ(stored[1].toInt(), 9);
    db->Commit();
}

TEST_F(TargetTree, KeysAreReportedAndEnterChooses)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    showTree(tree);
    QList<int> keys;
    int chosen = 0;
    // Keys are reported when they are released, and the sender is the inner view, not the frame
    // around it.
    tree.OnTreeKeyUp = [&](QObject* sender, int key, Qt::KeyboardModifiers) {
        EXPECT_EQ(sender, tree.tvBlogList);
        keys << key;
    };
    tree.OnChoose = [&] { ++chosen; };
    ASSERT_TRUE(tree.LocateBlogList(702));
    // Down moves from Rivers to Roads, the next row in the tree's order, and not to the next id.
    QTest::keyClick(tree.tvBlogList, Qt::Key_Down);
    EXPECT_EQ(tree.GetFocusedId(), 701);
    QTest::keyClick(tree.tvBlogList, Qt::Key_Return);
    // Return is reported like any other key and also raises OnChoose; Down does not, so the count
    // stays at 1.
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Down, Qt::Key_Return}));
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(tree.GetPriorNodeId(), 702);
    // Roads is the last row, and 0 stands for no neighbour. The row before it is Rivers, 702.
    EXPECT_EQ(tree.GetNextNodeId(), 0);
}

TEST_F(TargetTree, ProfilesAndTheBuiltInFilterNarrowTheTree)
{
    addAccounts();
    load();
    TframSelectBlogListTree tree;
    tree.SetViewKind(7);
    // The profile names a blog alone, yet its account 602 stays visible above it. Travel
    // disappears together with both of its blogs.
    tree.ApplyProfile({703}, true);
    struct Shown {
        int id;
        bool shown;
    };
    const Shown profile[] = {{602, true}, {703, true}, {601, false}, {701, false}, {702, false}};
    // The same rows are checked twice, the second time after a refresh, because the profile has to
    // outlast a rebuild of the tree and not be a one-time narrowing.
    for (const bool refreshed : {false, true}) {
        if (refreshed)
            tree.RefreshTree();
        for (const Shown& s : profile) {
            SCOPED_TRACE(QString("%1 refreshed %2").arg(s.id).arg(refreshed).toStdString());
            EXPECT_EQ(tree.IndexOf(s.id).isValid(), s.shown);
        }
    }
    EXPECT_FALSE(tree.IsNoAccountPanelShown());
    // Only the community groups with members: none here.
    tree.FilterBuiltInNodes();
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_FALSE(tree.LocateBlogList(703));
}

} // namespace
