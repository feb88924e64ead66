// The category tree frame and the "Add Category" dialog offscreen, over a real database: options,
// ticking by click, adding, deleting by button and key (the question answered), right clicks,
// and the dialog's blank-name check.
#include "core/db/DbTestSupport.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "platform/data/DataCursor.h"
#include "publishing/PvLkCategoryDataController.h"
#include "publishing/dmArticleCategory.h"
#include "publishing/framArticleCategory.h"
#include "publishing/frmPvJDlgAddCategory.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Each test signs in to its own temporary database, points the globals dmQessikDB and
// dmArticleCategory at the fixture's objects, and swaps the message service for a recorder. Every
// message text is added to messages and answered with answer, so a test decides a confirmation by
// setting answer before the click that raises it.
class CategoryFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed sign-in is fatal: SetUp ends here and gtest skips the test body, so no test
        // runs against a closed database.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        dmArticleCategory = &module;
        // The handler captures the fixture itself, so the earlier service is kept and put back in
        // TearDown, before the fixture is destroyed.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer;
        });
        // Without the seeded categories: only these two.
        db->Execute(QStringLiteral("delete from PV_QZJ_ARTICLE_CATEGORY_VIEW"));
        // Walks goes in before Food while the tests expect Food above Walks, so the order they
        // check cannot come from the order of insertion.
        for (const char* name : {"Walks", "Food"})
            db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_CATEGORY_VIEW (PQZJACV_NAME) values (?)"), {QString::fromUtf8(name)});
        db->Commit();
        // Rows written by plain SQL reach the module and its bound frames only through
        // LoadCategories, so it has to follow the inserts. Later tests repeat this call after
        // changing the table, or leave it out to keep the frame out of date.
        module.LoadCategories();
    }
    // gtest calls this before it destroys the fixture's members, so the globals are cleared while
    // the objects behind them still exist.
    void TearDown() override
    {
        pv::setMessageService(previous);
        dmArticleCategory = nullptr;
        dmQessikDB = nullptr;
    }
    // Gives 0 when no user category has the name, which the deletion test uses to see that one is
    // gone.
    int idOf(const QString& name) const { return module.FindUserCategoryId(name); }
    // The names the tree shows, depth first, a tick marked with '*'.
    static QStringList treeRows(TframArticleCategory& frame)
    {
        // Reads the model rather than the view, so collapsed rows are listed as well. Each level
        // adds one dash: Food two levels below the top gives "--Food", and a ticked top row gives
        // "Rain*".
        QStringList out;
        QAbstractItemModel* m = frame.cxdbtlCategoryView()->model();
        // A std::function because the lambda calls itself by name, which a plain auto lambda
        // cannot do.
        std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
            for (int r = 0; r < m->rowCount(parent); ++r) {
                const QModelIndex name = m->index(r, TframArticleCategory::NameColumn, parent);
                const QModelIndex tick = m->index(r, TframArticleCategory::SelectionColumn, parent);
                out << QString(depth, QChar('-')) + name.data().toString()
                           + (tick.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("*") : QString());
                // The name cell is the parent of the next level. Recursing straight after writing
                // the row puts a parent ahead of its children and before its next sibling.
                walk(name, depth + 1);
            }
        };
        walk(QModelIndex(), 0);
        return out;
    }
    // The search runs down column 0, where the names are, and through all child rows. It stops at
    // the first exact match, then moves sideways to the wanted column of that row. An unknown name
    // gives an invalid index.
    static QModelIndex indexOf(TframArticleCategory& frame, const QString& name, int column)
    {
        QAbstractItemModel* m = frame.cxdbtlCategoryView()->model();
        const QModelIndexList found =
            m->match(m->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found[0].siblingAtColumn(column);
    }
    // The assertion inside returns only from this helper, so after a missing row the calling test
    // is marked failed but still runs on.
    static void click(TframArticleCategory& frame, const QString& name, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QTreeView* tree = frame.cxdbtlCategoryView();
        const QModelIndex index = indexOf(frame, name, column);
        ASSERT_TRUE(index.isValid()) << name.toStdString();
        // visualRect is in viewport coordinates, which is why the click goes to the viewport and
        // not to the tree. A row under a collapsed parent or a hidden column has an empty
        // rectangle, so the cell must be on show to be hit.
        const QPoint at = tree->visualRect(index).center();
        QTest::mouseClick(tree->viewport(), button, Qt::NoModifier, at);
    }
    // A frame as the editor sets it up: user categories only, with ticks and delete buttons.
    std::unique_ptr<TframArticleCategory> editorFrame()
    {
        auto frame = std::make_unique<TframArticleCategory>(nullptr, false);
        frame->SetShowSelection(true);
        frame->SetShowTreeLines(false);
        // Without the built-in rows the user categories become the top rows, so treeRows gives
        // their names without dashes.
        frame->SetShowBuiltInCategories(false);
        frame->SetShowHeaders(false);
        frame->SetShowDeleteButtons(true);
        frame->BindDataSource();
        // Sized and shown so that the rows get real rectangles for click to aim at.
        frame->resize(300, 300);
        frame->show();
        return frame;
    }

    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    // Declared after db and so destroyed before it; the module never outlives its database.
    TdmArticleCategory module;
    pv::MessageService previous;
    QStringList messages;
    // Confirmations are accepted unless a test sets another answer.
    int answer = kMrYes;
};

// One bound frame is taken step by step from everything shown to almost nothing. Each step builds
// on the options left by the one before, so the order of the calls matters.
TEST_F(CategoryFrame, OptionsDecideRowsColumnsAndLines)
{
    TframArticleCategory frame(nullptr, true);
    // The frame's own defaults: everything shown.
    EXPECT_TRUE(frame.ShowBuiltInCategories() && frame.ShowSelection() && frame.ShowTreeLines() && frame.ShowHeaders()
                && frame.ShowDeleteButtons());
    frame.BindDataSource();
    EXPECT_EQ(treeRows(frame), (QStringList{"Jotara", "-Uncategorized", "-All Categories", "--Food", "--Walks"}));
    QTreeView* tree = frame.cxdbtlCategoryView();
    EXPECT_FALSE(tree->isHeaderHidden());
    EXPECT_FALSE(tree->isColumnHidden(TframArticleCategory::SelectionColumn));
    EXPECT_FALSE(tree->isColumnHidden(TframArticleCategory::DeleteColumn));
    // These columns stay hidden even with every option switched on.
    for (int hidden : {TframArticleCategory::DeleteHiddenColumn, TframArticleCategory::TypeColumn, TframArticleCategory::IdColumn})
        EXPECT_TRUE(tree->isColumnHidden(hidden)) << hidden;
    EXPECT_EQ(tree->model()->headerData(TframArticleCategory::SelectionColumn, Qt::Horizontal).toString(), " ");
    EXPECT_EQ(indexOf(frame, "Food", TframArticleCategory::DeleteColumn).data(Qt::ToolTipRole).toString(), "Delete Category");

    // Without lines the root goes; its children become the top rows.
    frame.SetShowTreeLines(false);
    // Every remaining row moves up one level: "--Food" becomes "-Food".
    EXPECT_EQ(treeRows(frame), (QStringList{"Uncategorized", "All Categories", "-Food", "-Walks"}));
    EXPECT_FALSE(tree->rootIsDecorated());

    frame.SetShowBuiltInCategories(false);
    EXPECT_EQ(treeRows(frame), (QStringList{"Food", "Walks"}));
    // Lines follow only while the built-in rows are shown.
    frame.SetShowTreeLines(true);
    // The getter says false right after a request for true, so it reports the state in force and
    // not the value last passed in.
    EXPECT_FALSE(frame.ShowTreeLines());
    EXPECT_FALSE(tree->rootIsDecorated());
    EXPECT_EQ(treeRows(frame), (QStringList{"Food", "Walks"}));

    frame.SetShowSelection(false);
    frame.SetShowDeleteButtons(false);
    frame.SetShowHeaders(false);
    EXPECT_TRUE(tree->isColumnHidden(TframArticleCategory::SelectionColumn));
    EXPECT_TRUE(tree->isColumnHidden(TframArticleCategory::DeleteColumn));
    EXPECT_TRUE(tree->isHeaderHidden());
}

// Follows the ticks through the callback, the tree and GetSelectedCategories. The new state is
// written as 1 or 0: ticking Food, ticking Walks and clicking Food again must report Food with 1,
// Walks with 1 and Food with 0.
TEST_F(CategoryFrame, ClicksTickUserCategoriesAndReportTheRow)
{
    auto frame = editorFrame();
    QStringList reported;
    frame->OnSelectionChanged = [&](int id, const QString& name, bool selected) {
        reported << QStringLiteral("%1:%2:%3").arg(id).arg(name).arg(selected);
    };
    QStringList focused;
    frame->OnFocusedCategoryChanged = [&](int, const QString& name) { focused << name; };
    // A click on the name switches the tick just as a click in the tick column does.
    click(*frame, "Food", TframArticleCategory::NameColumn);
    click(*frame, "Walks", TframArticleCategory::SelectionColumn);
    click(*frame, "Food", TframArticleCategory::NameColumn);
    EXPECT_EQ(reported, (QStringList{QStringLiteral("%1:Food:1").arg(idOf("Food")), QStringLiteral("%1:Walks:1").arg(idOf("Walks")),
                                     QStringLiteral("%1:Food:0").arg(idOf("Food"))}));
    // Only asks that Walks was among the reports, leaving open how many focus changes the three
    // clicks cause.
    EXPECT_TRUE(focused.contains("Walks"));
    EXPECT_EQ(treeRows(*frame), (QStringList{"Food", "Walks*"}));
    TPvQjArticleCategoryInfoArray ticked;
    frame->GetSelectedCategories(ticked);
    ASSERT_EQ(ticked.size(), 1);
    EXPECT_EQ(ticked[0].Id, idOf("Walks"));

    // Built-in rows in a full tree take no tick.
    TframArticleCategory full(nullptr, false);
    full.BindDataSource();
    full.show();
    click(full, "Uncategorized", TframArticleCategory::NameColumn);
    click(full, "All Categories", TframArticleCategory::NameColumn);
    // Ticks are shown by default, so the missing stars mean the built-in rows refused the clicks.
    EXPECT_EQ(treeRows(full), (QStringList{"Jotara", "-Uncategorized", "-All Categories", "--Food", "--Walks"}));
    // The editor frame's ticks are its own.
    EXPECT_EQ(treeRows(*frame), (QStringList{"Food", "Walks*"}));
}

// AddCategory trims the name, returns its id, and ticks and focuses the row in the frame it was
// called on. A name already known, whatever its case, gives back the existing id without a second
// row.
TEST_F(CategoryFrame, AddingExpandsTicksAndFocusesAndReachesOtherFrames)
{
    auto frame = editorFrame();
    TframArticleCategory other(nullptr, true);
    other.BindDataSource();
    // The surrounding blanks must be gone from the stored name, as the focused name below is
    // compared with "Rain".
    const int rain = frame->AddCategory(QStringLiteral(" Rain "));
    ASSERT_GT(rain, 0);
    EXPECT_EQ(frame->GetFocusedCategoryId(), rain);
    EXPECT_EQ(frame->GetFocusedCategoryName(), "Rain");
    EXPECT_FALSE(frame->IsFocusedCategoryReadOnly());
    EXPECT_EQ(treeRows(*frame), (QStringList{"Food", "Rain*", "Walks"}));
    // The other frame was bound before the adding and gets the row without a reload call here, but
    // unticked: "--Rain" has no star.
    EXPECT_EQ(treeRows(other), (QStringList{"Jotara", "-Uncategorized", "-All Categories", "--Food", "--Rain", "--Walks"}));
    EXPECT_TRUE(other.cxdbtlCategoryView()->isExpanded(indexOf(other, "All Categories", 0)));
    // "travel" beside "Travel": the known one, ticked.
    const int travel = frame->AddCategory(QStringLiteral("Travel"));
    // Clears every tick first, so the star on Travel below can only come from adding the known
    // name again.
    frame->SetSelectedCategories({});
    EXPECT_EQ(frame->AddCategory(QStringLiteral("travel")), travel);
    EXPECT_EQ(treeRows(*frame), (QStringList{"Food", "Rain", "Travel*", "Walks"}));
    // Neither the new names nor the known one raise a message.
    EXPECT_TRUE(messages.isEmpty());

    frame->FocusCategory(idOf("Food"));
    EXPECT_EQ(frame->cxdbtlCategoryView()->currentIndex().data().toString(), "Food");
    // An unknown id focuses "Uncategorized" where the frame shows it.
    other.FocusCategory(123456);
    // The frame's focused category and the tree's current row are read separately, since one could
    // move without the other.
    EXPECT_EQ(other.GetFocusedCategoryType(), PvCategoryKind::Uncategorized);
    EXPECT_EQ(other.cxdbtlCategoryView()->currentIndex().data().toString(), "Uncategorized");
    EXPECT_TRUE(other.IsFocusedCategoryReadOnly());
}

// Apples sorts ahead of Food, so Walks moves from the second to the third row under its parent. A
// highlight kept by row number would end up on Food.
TEST_F(CategoryFrame, AReloadKeepsTheHighlightedRowOnTheFocusedCategory)
{
    TframArticleCategory frame(nullptr, true);
    frame.BindDataSource();
    frame.show();
    frame.FocusCategory(idOf("Walks"));
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_CATEGORY_VIEW (PQZJACV_NAME) values ('Apples')"));
    db->Commit();
    module.LoadCategories();
    EXPECT_EQ(treeRows(frame), (QStringList{"Jotara", "-Uncategorized", "-All Categories", "--Apples", "--Food", "--Walks"}));
    EXPECT_EQ(frame.GetFocusedCategoryName(), "Walks");
    EXPECT_EQ(frame.cxdbtlCategoryView()->currentIndex().data().toString(), "Walks");
    // The focused one gone: both move to the first row.
    db->Execute(QStringLiteral("delete from PV_QZJ_ARTICLE_CATEGORY_VIEW where PQZJACV_NAME = 'Walks'"));
    db->Commit();
    module.LoadCategories();
    // With the built-in rows and lines shown, the first row is the root.
    EXPECT_EQ(frame.GetFocusedCategoryName(), "Jotara");
    EXPECT_EQ(frame.cxdbtlCategoryView()->currentIndex().data().toString(), "Jotara");
}

// Runs through a refused question, an accepted one, a deletion the store turns down and a key
// press on a built-in row. The second frame shows that a deletion reaches every frame bound to the
// module.
TEST_F(CategoryFrame, DeletingAsksFirstByButtonAndKey)
{
    auto frame = editorFrame();
    TframArticleCategory other(nullptr, false);
    other.SetShowBuiltInCategories(false);
    other.BindDataSource();

    // The handler reads answer when the question comes up, so it must be set before the click.
    answer = kMrNo;
    click(*frame, "Walks", TframArticleCategory::DeleteColumn);
    EXPECT_EQ(messages, QStringList{"Are you sure you want to remove \"Walks\" ?"});
    EXPECT_EQ(treeRows(*frame), (QStringList{"Food", "Walks"}));

    answer = kMrYes;
    messages.clear();
    click(*frame, "Walks", TframArticleCategory::DeleteColumn);
    EXPECT_EQ(messages, QStringList{"Are you sure you want to remove \"Walks\" ?"});
    EXPECT_EQ(treeRows(*frame), QStringList{"Food"});
    EXPECT_EQ(treeRows(other), QStringList{"Food"});
    EXPECT_EQ(idOf("Walks"), 0);
    // Looks in the table too, since the checks above would pass if only the loaded list had
    // changed.
    EXPECT_TRUE(db->Select(QStringLiteral("select 1 from PV_QZJ_ARTICLE_CATEGORY_VIEW where PQZJACV_NAME = 'Walks'")).isEmpty());

    // Refused by the store (gone meanwhile): its message, and the row stays.
    db->Execute(QStringLiteral("delete from PV_QZJ_ARTICLE_CATEGORY_VIEW"));
    db->Commit();
    messages.clear();
    // The Delete key works on the focused category. The module was not reloaded, so Food is still
    // in the tree although its row has left the table.
    frame->FocusCategory(idOf("Food"));
    frame->cxdbtlCategoryView()->setFocus();
    QTest::keyClick(frame->cxdbtlCategoryView(), Qt::Key_Delete);
    // Fatal because the next lines index the list. The answer is still yes, so the question is
    // followed by the store's refusal.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Are you sure you want to remove \"Food\" ?");
    EXPECT_TRUE(messages[1].contains("does not exist")) << messages[1].toStdString();
    EXPECT_EQ(treeRows(*frame), QStringList{"Food"});

    // The Delete key on a built-in row asks nothing.
    TframArticleCategory full(nullptr, true);
    full.BindDataSource();
    full.FocusCategory(PvCategoryKind::UncategorizedId);
    messages.clear();
    QTest::keyClick(full.cxdbtlCategoryView(), Qt::Key_Delete);
    EXPECT_TRUE(messages.isEmpty());
}

// The callback gets the kind of the row hit, or 0 where there is no row. Its other two arguments
// are not checked.
TEST_F(CategoryFrame, RightClicksReportTheKindUnderTheMouse)
{
    TframArticleCategory frame(nullptr, true);
    frame.BindDataSource();
    frame.resize(300, 400);
    frame.show();
    QList<int> kinds;
    frame.OnCategoryRightClick = [&](int kind, int, int) { kinds << kind; };
    click(frame, "Food", TframArticleCategory::NameColumn, Qt::RightButton);
    click(frame, "Uncategorized", TframArticleCategory::NameColumn, Qt::RightButton);
    QWidget* viewport = frame.cxdbtlCategoryView()->viewport();
    // Three pixels above the lower edge of a 400 pixel high frame, well below the five rows, so
    // the click hits empty space.
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, QPoint(5, viewport->height() - 3));
    EXPECT_EQ(kinds, (QList<int>{PvCategoryKind::User, PvCategoryKind::Uncategorized, 0}));
    // A right click also moves the focus to its row, while the last one, on empty space, leaves it
    // where it was.
    EXPECT_EQ(frame.GetFocusedCategoryName(), "Uncategorized");
}

TEST_F(CategoryFrame, AddDialogAsksForANameAndGivesItAsTyped)
{
    // Each case gives the text typed, whether OK is pressed, then the expected result of Execute,
    // the name handed back and the number of blank-name messages.
    const struct {
        const char* typed;
        bool pressOk;
        bool result;
        const char* name;
        int blankMessages;
    } cases[] = {
        {"  ", true, false, "", 1}, // stays open, then cancelled
        {" Food & Wine ", true, true, " Food & Wine ", 0},
        {"Straße", true, true, "Straße", 0},
        {"Dropped", false, false, "", 0},
    };
    for (const auto& c : cases) {
        messages.clear();
        auto* dialog = new TfrmPvJDlgAddCategory();
        EXPECT_EQ(dialog->windowTitle(), "Add Category");
        EXPECT_EQ(dialog->lblCategoryName->text(), "Category Name:");
        EXPECT_EQ(dialog->cxedCategoryName->maxLength(), 50);
        EXPECT_EQ(dialog->btnOk->text(), "&OK");
        EXPECT_EQ(dialog->btnCancel->text(), "&Cancel");
        bool stayedOpen = false;
        // Execute does not return until the dialog closes, so the input has to be queued
        // beforehand; the zero timer fires once the dialog's event loop runs.
        QTimer::singleShot(0, [&, dialog] {
            dialog->cxedCategoryName->setText(QString::fromUtf8(c.typed));
            if (c.pressOk) {
                dialog->btnOk->click();
                // Still visible after OK means the name was refused.
                stayedOpen = dialog->isVisible();
            }
            // Closes the dialog after a refused OK as well as in the case that only cancels.
            // Without it Execute would never return and the test would hang.
            if (dialog->isVisible())
                dialog->btnCancel->click();
        });
        QString name;
        const bool ok = dialog->Execute(name);
        EXPECT_EQ(ok, c.result) << c.typed;
        // " Food & Wine " comes back with its blanks, as trimming is left to AddCategory. A
        // cancelled dialog leaves the name empty, even with "Dropped" typed.
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.typed;
        EXPECT_EQ(messages.size(), c.blankMessages) << c.typed;
        if (c.blankMessages)
            EXPECT_EQ(messages[0], "Please enter your Category Name.");
        EXPECT_EQ(stayedOpen, c.blankMessages > 0) << c.typed;
        // No event loop runs between the cases, so a pending deleteLater would otherwise wait;
        // this carries it out before the next dialog is made.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Fifty characters at most.
    TfrmPvJDlgAddCategory* dialog = new TfrmPvJDlgAddCategory();
    QTimer::singleShot(0, [dialog] {
        // Sixty keys are typed against a limit of fifty, so the last ten are dropped and the name
        // comes back fifty long.
        QTest::keyClicks(dialog->cxedCategoryName, QString(60, QChar('a')));
        dialog->btnOk->click();
    });
    QString name;
    EXPECT_TRUE(dialog->Execute(name));
    EXPECT_EQ(name.size(), 50);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
