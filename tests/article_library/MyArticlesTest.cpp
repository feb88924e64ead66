// The My Articles data area, its entry actions and the views that drive it, over a real database.
#include "ArticleFixture.h"

#include "article_library/PvJBlogListActions.h"
#include "article_library/PvQjArticleViewControllers.h"
#include "core/controls/PvQjDragRecordControlObject.h"
#include "article_library/PvQjMyArticles.h"
#include "article_library/dmArticleStatusView.h"
#include "article_library/framArticleTagView.h"
#include "article_library/framCalendar.h"
#include "article_library/PvJGradientPanel.h"
#include "article_library/framMyArticle.h"
#include "article_library/frmPvJDlgChangeCollection.h"
#include "article_library/frmPvJDlgDeleteArticleConfirmation.h"
#include "core/PvQjFileStorage.h"
#include "core/ui/PvJObjThemeManager.h"
#include "core/ui/PvQjThemeInfo.h"
#include "platform/IniFile.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Answers the next modal dialog once it is up.
void answerModal(std::function<void(QWidget*)> answer)
{
    // The timer needs a running event loop, which the dialog brings with it. Arm this before the
    // command that opens the dialog; it arms itself again as long as no modal widget is up.
    QTimer::singleShot(0, [answer] {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
        else
            answerModal(answer);
    });
}

// The year follows the clock because the lists have a date filter that stands on "this year";
// entries with a fixed year would drop out of them in time.
const int kYear = QDate::currentDate().year();
const QDate kDay(kYear, 2, 10);

// Entries of this year: two on kDay (one draft, one locked), one tagged "Work", one in March,
// one shared.
struct MyArticlesFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the tag and status views go before the database
    // fixture they were built after, and the storage goes before the folder that holds its file.
    ArticleFixture f;
    std::unique_ptr<TdmArticleTag> tags = std::make_unique<TdmArticleTag>();
    std::unique_ptr<TdmArticleStatusView> statuses = std::make_unique<TdmArticleStatusView>();
    pvtest::TempFolder home;
    std::unique_ptr<TPvQjFileStorage> storage = std::make_unique<TPvQjFileStorage>(home.file(QStringLiteral("settings")));

    MyArticlesFixture()
    {
        dmArticleTag = tags.get();
        dmArticleStatusView = statuses.get();
        PvQjFileStorage = storage.get();
        // Behind the collection id -2 come the draft flag and the lock flag. So 1 is a draft, 2 is
        // locked and 3 to 5 are neither.
        f.insert({1, QStringLiteral("Morning & tea"), kDay, -2, true});
        f.insert({2, QStringLiteral("Evening"), kDay, -2, false, true});
        f.insert({3, QStringLiteral("Work notes"), kDay.addDays(1)});
        f.insert({4, QStringLiteral("March walk"), QDate(kYear, 3, 5)});
        f.insert({5, QStringLiteral("Shared one"), QDate(kYear, 3, 6), -2, false, false, 1, 0});
        f.db->Execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_LAST_PUB_DATETIME = ? where PQZJAR_ID = 5"), {QDateTime(QDate(kYear, 3, 7), QTime(9, 0))});
        // The name goes into the lookup table, the assignment to entry 3 is made separately.
        // Entries and tag tree are loaded last, once both are in the store.
        f.db->Execute(QStringLiteral("insert into PV_QZJ_TAG_LOOKUP (PQZJTL_NAME) values ('Work')"));
        f.db->Commit();
        f.tag(3, QStringLiteral("Work"));
        f.article->LoadData();
        tags->LoadTagTree();
    }
    ~MyArticlesFixture() override
    {
        // The global pointers do not own these objects. They are cleared here, before the members
        // behind them are destroyed, so no pointer is left to a dead object.
        PvQjFileStorage = nullptr;
        dmArticleStatusView = nullptr;
        dmArticleTag = nullptr;
    }
    // Returns the titles in alphabetical order whatever the list's sorting, so expected lists have
    // to be written in that order too: "Evening" before "Morning & tea". Lists whose rows are tags
    // or months give an empty result.
    static QStringList titles(const TframMyArticle& frame)
    {
        TPvJArticleTitleInfoArray all;
        frame.GetAllTitleInfo(all);
        QStringList out;
        for (const auto& t : all)
            out << t.Title;
        out.sort();
        return out;
    }
    // Takes row numbers of the list as it is shown now. The order depends on the list's sorting,
    // so a test that means one certain entry gets its row from rowOf.
    static void selectRows(TframMyArticle& frame, std::initializer_list<int> rows)
    {
        frame.cxgArticleList->clearSelection();
        for (int row : rows)
            frame.cxgArticleList->selectionModel()->select(frame.cxgArticleList->model()->index(row, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Gives the first row with exactly this title, or -1 when the entry is not listed. It counts
    // on GetAllTitleInfo following the order of the model's rows.
    static int rowOf(TframMyArticle& frame, const QString& title)
    {
        TPvJArticleTitleInfoArray all;
        frame.GetAllTitleInfo(all);
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).Title == title)
                return i;
        return -1;
    }
    QStringList stored(const QString& sql) const { return f.rows(sql); }

    // A tag view driving a frame, its tree shown and expanded.
    struct TagViewOnFrame {
        // Declared before the view, so the frame is destroyed after it: the view's control keeps a
        // plain pointer to the frame.
        TframMyArticle frame;
        TPvQjArticleTagViewController view;
        TagViewOnFrame()
        {
            // Gives the view its frame before InitView, so the frame is in place when the view
            // sets itself up. The cast is unchecked and holds as long as the display's control is
            // a TPvQjFrameControl.
            static_cast<TPvQjFrameControl*>(view.DataDisplay->Control.get())->Frame = &frame;
            view.InitView();
            // The drop and right-click tests need positions of real rows. A tree has no rectangle
            // for a row under a collapsed node, hence the size, the showing and the expanding.
            view.TagFrame->resize(300, 400);
            view.TagFrame->show();
            view.TagFrame->ExpandTree();
        }
        QTreeView* tree() const { return view.TagFrame->Tree(); }
        // Searches all levels from the first top row and stops at the first exact match. Without a
        // match value(0) gives an invalid index, which the tests use to show that a tag is gone.
        QModelIndex node(const QString& name) const
        {
            QAbstractItemModel* model = tree()->model();
            return model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive).value(0);
        }
    };
};

using MyArticles = MyArticlesFixture;

TEST_F(MyArticles, ShowNodePicksKindListAndEntriesForEachNode)
{
    TframMyArticle frame;
    const double day = dayOf(kDay);
    // The fields kind, id, sub, date and nodeName are handed to ShowNode as they stand; the last
    // three are what the frame must show for them. For kind 9 the id is the year and sub the
    // month: 3 lists March with entries 4 and 5, while -1 lists the months themselves.
    struct Case {
        const char* name;
        int kind, id, sub;
        double date;
        QString nodeName;
        int dataKind;
        TframMyArticle::GridView view;
        QStringList titles;
    };
    const Case cases[] = {
        {"a day", 0, 0, 0, day, {}, 0, TframMyArticle::gvDayList, {QStringLiteral("Evening"), QStringLiteral("Morning & tea")}},
        {"drafts group", 7, 0, 3, 0, {}, 4, TframMyArticle::gvEntryList, {QStringLiteral("Morning & tea")}},
        {"locked group", 7, 0, 4, 0, {}, 4, TframMyArticle::gvEntryList, {QStringLiteral("Evening")}},
        {"shared group", 7, 0, 6, 0, {}, 4, TframMyArticle::gvEntryList, {QStringLiteral("Shared one")}},
        {"a tag in other letter case", 7, 0, 15, 0, QStringLiteral("work"), 6, TframMyArticle::gvEntryList, {QStringLiteral("Work notes")}},
        {"untagged", 7, 0, 12, 0, {}, 6, TframMyArticle::gvEntryList,
         {QStringLiteral("Evening"), QStringLiteral("March walk"), QStringLiteral("Morning & tea"), QStringLiteral("Shared one")}},
        {"tag root", 7, 0, 0, 0, {}, 7, TframMyArticle::gvTagRoot, {}},
        {"months of a year", 9, kYear, -1, 0, {}, 15, TframMyArticle::gvMonthRoot, {}},
        {"a month", 9, kYear, 3, 0, {}, 1, TframMyArticle::gvEntryList, {QStringLiteral("March walk"), QStringLiteral("Shared one")}},
        {"job queue", 3, 0, 2, 0, {}, 10, TframMyArticle::gvNone, {}},
    };
    // One frame runs through all the nodes, so each case also checks that nothing of the node
    // before is left. The tag root, for example, must show no entries right after the four
    // untagged ones.
    for (const Case& c : cases) {
        frame.ShowNode(false, c.kind, c.id, c.sub, c.date, c.nodeName);
        EXPECT_EQ(frame.DataKind, c.dataKind) << c.name;
        EXPECT_EQ(frame.ShownView(), c.view) << c.name;
        EXPECT_EQ(titles(frame), c.titles) << c.name;
        // The first row is focused and selected.
        EXPECT_EQ(frame.GetSelectedCount(), frame.GetRecordCount() > 0 ? 1 : 0) << c.name;
    }
    // The tag root lists the fixed nodes; a tag group the tags.
    frame.ShowNode(false, 7, 0, 14, 0, QString());
    // In a list of tags the name stands in column 0, whereas entry lists carry the title in column
    // 1.
    QStringList tagNames;
    for (int i = 0; i < frame.GetRecordCount(); ++i)
        tagNames << frame.cxgArticleList->model()->index(i, 0).data().toString();
    EXPECT_EQ(tagNames, QStringList{QStringLiteral("Work")});
    // Sharing waits for publishing: the message page says so.
    frame.ShowNode(false, 3, 12, 15, 0, QString());
    EXPECT_EQ(frame.DataKind, 11);
    // The frame is never shown in this test, so isVisible would be false for each of its children.
    // isVisibleTo asks whether the label would show if the frame did.
    EXPECT_TRUE(frame.lblPageMessage->isVisibleTo(&frame));
}

TEST_F(MyArticles, EntryActionsFollowTheKindShown)
{
    TframMyArticle frame;
    struct Case {
        int kind, sub;
        bool change, lock, del;
    };
    // Change collection only where the rows are entries; never on the tag or month roots.
    const Case cases[] = {{0, 0, true, true, true}, {7, 3, true, true, true}, {7, 15, true, true, true},
                          {9, 3, true, true, true}, {7, 0, false, false, false}, {9, -1, false, false, false}};
    // All cases pass the same date and tag name, and just kind 9 gets the year as its id. What
    // differs is the node, so a change in an action's state comes from the kind of list.
    for (const Case& c : cases) {
        frame.ShowNode(false, c.kind, c.kind == 9 ? kYear : 0, c.sub, dayOf(kDay), QStringLiteral("Work"));
        frame.UpdateActions();
        EXPECT_EQ(frame.acChangeArticleCollection->isEnabled(), c.change) << c.kind << "/" << c.sub;
        EXPECT_EQ(frame.acLockArticle->isEnabled(), c.lock) << c.kind << "/" << c.sub;
        EXPECT_EQ(frame.acDeleteArticle->isEnabled(), c.del) << c.kind << "/" << c.sub;
    }
    EXPECT_FALSE(frame.acPublishBlog->isEnabled());
    EXPECT_EQ(frame.acOpenArticles->text(), QStringLiteral("Edit"));
    EXPECT_EQ(frame.acLockArticle->toolTip(), QStringLiteral("Lock entry to prevent from posting"));
}

// Unlocking under the locked group drops the row; under a day it stays, unlocked.
TEST_F(MyArticles, UnlockRemovesTheRowOnlyUnderTheLockedGroup)
{
    // ShowNode selects the first row, so under the locked group the unlock can be triggered
    // without selecting anything.
    TframMyArticle frame;
    frame.ShowNode(false, 7, 0, 4, 0, QString());
    ASSERT_EQ(titles(frame), QStringList{QStringLiteral("Evening")});
    frame.acUnlockArticle->trigger();
    EXPECT_EQ(frame.GetRecordCount(), 0);
    EXPECT_EQ(stored(QStringLiteral("select PQZJAR_LOCK from PV_QZJ_ARTICLE where PQZJAR_ID = 2")), QStringList{QStringLiteral("N")});

    // Entry 2 was unlocked in the first part. It is therefore locked again before the second
    // unlock, which then has something to do and must leave both rows of the day in place.
    frame.ShowNode(false, 0, 0, 0, dayOf(kDay), QString());
    selectRows(frame, {rowOf(frame, QStringLiteral("Evening"))});
    frame.acLockArticle->trigger();
    frame.acUnlockArticle->trigger();
    EXPECT_EQ(frame.GetRecordCount(), 2);
    frame.acToggleDraftArticle->trigger();
    EXPECT_EQ(stored(QStringLiteral("select PQZJAR_DRAFT from PV_QZJ_ARTICLE where PQZJAR_ID = 2")), QStringList{QStringLiteral("Y")});
}

TEST_F(MyArticles, DeleteAsksWithTheTitleAndDeletesOnYesOnly)
{
    TframMyArticle frame;
    // Two calls are expected over the two runs below although one entry is deleted, so the
    // callback must not be read as a count of deleted entries.
    int deletedNotices = 0;
    frame.OnArticlesDeleted = [&] { ++deletedNotices; };
    frame.ShowNode(false, 0, 0, 0, dayOf(kDay), QString());
    selectRows(frame, {rowOf(frame, QStringLiteral("Morning & tea"))});
    struct Case {
        const char* name;
        std::function<void(TfrmPvJDlgDeleteArticleConfirmation&)> answer;
        int left;
    };
    QString asked;
    // The order matters: "no" leaves both entries of the day and keeps the selection, so "yes" can
    // run on the same row and leave one. The other way round there would be nothing left to
    // refuse.
    const Case cases[] = {
        {"no keeps it", [](auto& d) { d.btnNo->click(); }, 2},
        {"yes deletes it", [](auto& d) { d.btnYes->click(); }, 1},
    };
    for (const Case& c : cases) {
        // The lambda holds references to locals of this loop. That works because sendEvent below
        // returns only after the dialog has closed, so the answer has run by then.
        answerModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmPvJDlgDeleteArticleConfirmation*>(modal);
            ASSERT_TRUE(dialog);
            asked = dialog->lblMessage->text();
            c.answer(*dialog);
        });
        // The Delete key of the list runs the same deletion; the title shows its ampersand as written.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(frame.cxgArticleList, &key);
        EXPECT_EQ(asked, QStringLiteral("Do you want to delete \"Morning & tea\"?")) << c.name;
        EXPECT_EQ(frame.GetRecordCount(), c.left) << c.name;
    }
    EXPECT_EQ(deletedNotices, 2);
    EXPECT_TRUE(stored(QStringLiteral("select PQZJAR_ID from PV_QZJ_ARTICLE where PQZJAR_ID = 1")).isEmpty());

    // With the shared-posts choice a shared entry stays (its posts cannot go yet) and says so.
    frame.ShowNode(false, 9, kYear, 3, 0, QString());
    // The day's deletions did not touch March, so rows 0 and 1 are "March walk" and "Shared one".
    selectRows(frame, {0, 1});
    answerModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmPvJDlgDeleteArticleConfirmation*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->lblMessage->text(), QStringLiteral("Are you sure you want to delete these 2 entries?"));
        // Asks for the posts to go as well. This fixture fills no share services, so entry 5
        // cannot be handed to publishing: it stays and is named in one message, while entry 4,
        // which was not shared, is deleted.
        dialog->rbLocalWeb->setChecked(true);
        dialog->btnYes->click();
    });
    f.messages.clear();
    frame.acDeleteArticle->trigger();
    EXPECT_EQ(titles(frame), QStringList{QStringLiteral("Shared one")});
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages.first().contains(QStringLiteral("Shared one")));
}

TEST_F(MyArticles, ChangeCollectionMovesTheSelectedEntriesAndTheirRows)
{
    // The dialog can offer a collection only after it is loaded, hence the commit and the new load
    // before the frame is used.
    f.db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_PID, PQZJAG_TYPE) values (20, 'Garden', -1, 2)"));
    f.db->Commit();
    f.article->LoadData();
    TframMyArticle frame;
    frame.ShowNode(false, 0, 0, 0, dayOf(kDay), QString());
    // Both rows of the day are selected, so the move must reach entries 1 and 2 and not just the
    // focused one.
    selectRows(frame, {0, 1});
    answerModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmPvJDlgChangeCollection*>(modal);
        ASSERT_TRUE(dialog);
        QTreeView* tree = dialog->cxdbtlSelectFolder;
        const QModelIndex garden =
            tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Garden"), 1, Qt::MatchRecursive).value(0);
        ASSERT_TRUE(garden.isValid());
        // The dialog takes the current node of its tree as the target, so the node has to be set
        // before accepting.
        tree->setCurrentIndex(garden);
        dialog->accept();
    });
    frame.acChangeArticleCollection->trigger();
    EXPECT_EQ(stored(QStringLiteral("select PQZJAR_ID from PV_QZJ_ARTICLE where PQZJAR_PQZJAG_ID = 20 order by PQZJAR_ID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Pins the position of the collection column before a cell is read from it. If the columns
    // were moved, the test would stop at the next line and not compare some other cell with
    // "Garden".
    const int collection = frame.cxgArticleList->model()->headerData(2, Qt::Horizontal).toString() == QLatin1String("Collection") ? 2 : -1;
    ASSERT_EQ(collection, 2);
    EXPECT_EQ(frame.cxgArticleList->model()->index(0, collection).data().toString(), QStringLiteral("Garden"));

    // On the tag root the rows are tags: the command is off and moves nothing.
    frame.ShowNode(false, 7, 0, 0, 0, QString());
    // No answer is armed for a dialog here. If the command did open one, the test would wait in
    // it; so this line also checks that nothing is asked.
    frame.acChangeArticleCollection->trigger();
    EXPECT_EQ(stored(QStringLiteral("select count(*) from PV_QZJ_ARTICLE where PQZJAR_PQZJAG_ID = 20")), QStringList{QStringLiteral("2")});
}

TEST_F(MyArticles, SelectEntriesOnDateSelectsTheDayAndSaysSo)
{
    TframMyArticle frame;
    frame.ShowNode(false, 9, kYear, 2, 0, QString());
    // February lists three entries, two on the 10th and "Work notes" on the 11th. The call must
    // select the first two and return their number.
    EXPECT_EQ(frame.SelectEntriesOnDate(dayOf(kDay)), 2);
    EXPECT_EQ(frame.GetSelectedCount(), 2);
    EXPECT_TRUE(frame.FilterPanel->HintText().startsWith(QStringLiteral("2 entries found on ")));
    // No entry lies on the 15th. The result is 0, and the hint of the search before must be gone
    // as well.
    EXPECT_EQ(frame.SelectEntriesOnDate(dayOf(kDay.addDays(5))), 0);
    EXPECT_TRUE(frame.FilterPanel->HintText().isEmpty());
}

// Views: which saved entries stay in the focused node.
TEST_F(MyArticles, TagViewKeepsOrDropsASavedEntryByTheFocusedNode)
{
    TframMyArticle frame;
    TPvQjArticleTagViewController view;
    static_cast<TPvQjFrameControl*>(view.DataDisplay->Control.get())->Frame = &frame;
    view.InitView();
    view.Active = true;
    // Type and name choose the focused node, and tags are what the saved entry is said to carry.
    // An entry with "WORK" stays under "Work", since letter case does not count, and the same
    // entry without tags has to leave.
    struct Case {
        int type;
        const char* node;
        int articleId;
        QStringList tags;
        bool kept;
    };
    const Case cases[] = {
        {15, "Work", 3, {QStringLiteral("WORK")}, true}, {15, "Work", 3, {}, false},     {5, "Private", 4, {}, true},
        {6, "Shared", 4, {}, false},                     {9, "All Entries", 1, {}, true},
    };
    for (const Case& c : cases) {
        const QString node = QString::fromLatin1(c.node);
        // Replaces the lookup of an entry's tags, so a case can claim tags that differ from the
        // store. In the second case the store still has entry 3 under "Work", the frame lists it,
        // and ArticleChanged has to take it out.
        view.TagsOfArticle = [&c](std::int64_t) { return c.tags; };
        view.TagFrame->FocusTag(c.type, node);
        // Checked before going on, because the focused node is what decides whether the entry
        // stays. If the focus had not moved, the case would test the node of the case before.
        ASSERT_EQ(view.TagFrame->GetFocusedType(), c.type) << c.node;
        frame.ShowNode(false, 7, 0, c.type, 0, node);
        // The row describes an entry as just saved. It is handed to the view directly and not
        // written to the store, so what the list shows afterwards is the work of ArticleChanged.
        TPvQjDBArticleRowRec info;
        info.ArticleId = c.articleId;
        info.Title = QStringLiteral("saved");
        info.ArticleDate = dayOf(kDay);
        info.CollectionId = -2;
        view.ArticleChanged(info);
        TPvJArticleTitleInfoArray all;
        frame.GetAllTitleInfo(all);
        bool listed = false;
        for (const auto& t : all)
            listed = listed || t.ArticleId == c.articleId;
        EXPECT_EQ(listed, c.kept) << c.node << " " << c.articleId;
    }
}

// A drop of a listed entry on a tag tags it in the store.
TEST_F(MyArticles, DropOnATagAssignsTheTag)
{
    TagViewOnFrame tags;
    TPvQjArticleTagViewController& view = tags.view;
    QTreeView* tree = tags.tree();
    const QModelIndex work = tags.node(QStringLiteral("Work"));
    ASSERT_TRUE(work.isValid()) << "tags must show beside the fixed nodes";
    // Brings the row into the visible part of the tree, so that the middle of its rectangle is a
    // point a drop can hit.
    tree->scrollTo(work);
    TPvQjArticleTagDragRecordControlObject data(nullptr);
    // The key is the id of the dragged entry. Entry 4 has no tag to begin with, so the one row
    // found below must come from the drop.
    data.Keys = {4};
    EXPECT_TRUE(view.TagFrame->DropAt(&data, tree->visualRect(work).center()));
    EXPECT_EQ(stored(QStringLiteral("select PQZJAT_TAG_NAME from PV_QZJ_ARTICLE_TAG where PQZJAT_PQZJAR_ID = 4")), QStringList{QStringLiteral("Work")});
}

TEST_F(MyArticles, ViewsRememberTheirFocusOnlyOnceRestored)
{
    const QString file = TPvQjCustomArticleViewController::ViewsFile();
    {
        // Built and destroyed at once without InitView. Such a view has restored nothing, so its
        // end must not write a file that would replace a remembered focus with defaults.
        TPvQjArticleDateViewController never;
    }
    EXPECT_FALSE(QFile::exists(file));
    {
        // Without the file: today, day mode.
        TPvQjArticleDateViewController date;
        date.InitView();
        EXPECT_EQ(date.CalendarFrame->GetNavigatorDate(), QDate::currentDate());
        EXPECT_EQ(date.GetCalendarMode(), 0);
        // The date is written when the view goes away, so the closing brace below is part of the
        // test: the file is read only after it.
        date.CalendarFrame->SetNavigatorDate(kDay);
    }
    pv::IniFile ini(file, pv::IniFile::Mode::Memory);
    // The date is stored as the whole number of its day, so the expected value is dayOf(kDay) cut
    // to an int.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DateView"), QStringLiteral("LastFocusedDate"), 0), int(dayOf(kDay)));
    {
        TPvQjArticleDateViewController date;
        date.InitView();
        EXPECT_EQ(date.CalendarFrame->GetNavigatorDate(), kDay);
    }
    // A broken file gives the defaults.
    QFile broken(file);
    // Opening for writing empties the file, so the date saved before is gone and cannot hide a
    // failure to handle the broken text.
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Broken in three ways: bytes that are not valid UTF-8, a section without its closing bracket,
    // and a date that is not a number. The view must still come up with today's date.
    broken.write("\xff\xfe[DateView\nLastFocusedDate=abc\n");
    broken.close();
    TPvQjArticleDateViewController date;
    date.InitView();
    EXPECT_EQ(date.CalendarFrame->GetNavigatorDate(), QDate::currentDate());
}

TEST_F(MyArticles, RightClickMenuOfTheEntryListRunsItsCommandsOnTheClickedEntry)
{
    TframMyArticle frame;
    // Size and showing give the cells real positions, which a click at a cell needs.
    frame.resize(900, 400);
    frame.show();
    frame.ShowNode(false, 0, 0, 0, dayOf(kDay), QString());
    QTreeView* grid = frame.cxgArticleList;
    // Looks up the row at each call, because a command may have changed the list in between.
    // Column 1 holds the title.
    const auto clickOn = [&](const QString& title) { return rightClick(grid, grid->model()->index(rowOf(frame, title), 1)); };

    QMenu* menu = clickOn(QStringLiteral("Evening"));
    ASSERT_EQ(menu, frame.pmenuArticleRecord);
    // The click itself has to select its row: nothing in this test selects "Evening", and the
    // commands below work on the selection.
    ASSERT_EQ(frame.GetSelectedCount(), 1);
    EXPECT_EQ(frame.GetSelectedArticleId(0), 2);
    QStringList items;
    // Separators are left out, but actions() also returns actions that are hidden, so the expected
    // list holds the whole menu in its order and not just what a user would see at the moment.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items, (QStringList{"Edit", "Browse", "New", "Delete", "&Change Collection...", "&Lock", "&Unlock", "&Toggle Lock", "&Set Draft",
                                  "&Unset Draft", "T&oggle Draft", "Share", "Print Selected", "Print All", "Show Preview"}));
    EXPECT_EQ(menuItem(menu, QStringLiteral("Delete"))->shortcut(), QKeySequence(QKeySequence::Delete));
    EXPECT_FALSE(menuItem(menu, QStringLiteral("Share"))->isEnabled());

    // Toggle Draft and Unlock from the menu change the clicked entry in the store.
    ASSERT_TRUE(menuItem(menu, QStringLiteral("T&oggle Draft"))->isEnabled());
    menuItem(menu, QStringLiteral("T&oggle Draft"))->trigger();
    // The click is repeated so that "Evening" is the selected entry again, whatever the first
    // command did to the selection. The menu object is the frame's own, so the pointer taken above
    // can be used further.
    clickOn(QStringLiteral("Evening"));
    menuItem(menu, QStringLiteral("&Unlock"))->trigger();
    // Draft and lock are read as one text. Entry 2 starts as "NY" and must end as "YN", with the
    // draft set and the lock taken off.
    EXPECT_EQ(stored(QStringLiteral("select PQZJAR_DRAFT || PQZJAR_LOCK from PV_QZJ_ARTICLE where PQZJAR_ID = 2")), QStringList{QStringLiteral("YN")});
    // Entry 1 was a draft without a lock from the start. Finding "YN" unchanged shows that the two
    // commands left the entry beside the clicked one alone.
    EXPECT_EQ(stored(QStringLiteral("select PQZJAR_DRAFT || PQZJAR_LOCK from PV_QZJ_ARTICLE where PQZJAR_ID = 1")), QStringList{QStringLiteral("YN")});

    // Delete from the menu asks for the clicked entry and removes it from the store and the list.
    clickOn(QStringLiteral("Morning & tea"));
    answerModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmPvJDlgDeleteArticleConfirmation*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->lblMessage->text(), QStringLiteral("Do you want to delete \"Morning & tea\"?"));
        dialog->btnYes->click();
    });
    menuItem(menu, QStringLiteral("Delete"))->trigger();
    EXPECT_EQ(titles(frame), QStringList{QStringLiteral("Evening")});
    EXPECT_TRUE(stored(QStringLiteral("select PQZJAR_ID from PV_QZJ_ARTICLE where PQZJAR_ID = 1")).isEmpty());

    // Lists of tags, months and statuses have no menu.
    frame.ShowNode(false, 7, 0, 14, 0, QString());
    // The same grid shows other kinds of rows here, so the menu depends on the node and must be
    // taken away again when the list changes.
    EXPECT_EQ(frame.GridMenu(), nullptr);
    EXPECT_EQ(rightClick(grid, grid->model()->index(0, 0)), nullptr);
}

// The filter row decides whether a saved entry falls outside the list, not whether the panel
// happens to show (it is hidden with the page while another module is in front).
TEST_F(MyArticles, ASavedEntryOutsideTheDateFilterStaysOutWhetherOrNotThePageShows)
{
    for (const bool shown : {false, true}) {
        TframMyArticle frame;
        if (shown) {
            frame.resize(600, 300);
            frame.show();
        }
        frame.ShowNode(false, 7, 0, 3, 0, QString());
        // The test depends on this filter. If another one were the default, an entry of two years
        // ago might rightly be listed and the checks below would mean nothing.
        ASSERT_EQ(frame.FilterPanel->GetFilterIndex(), 5) << "this year";
        ASSERT_EQ(titles(frame), QStringList{QStringLiteral("Morning & tea")});
        TPvQjDBArticleRowRec info;
        info.ArticleId = 4;
        info.Title = QStringLiteral("March walk");
        info.ArticleDate = dayOf(QDate(kYear - 2, 3, 5));
        // As a draft the entry belongs to the drafts group by its flag. Its date, two years back,
        // is then the one reason left to keep it out.
        info.Draft = true;
        info.CollectionId = -2;
        EXPECT_FALSE(frame.UpdateArticle(info)) << shown;
        EXPECT_EQ(titles(frame), QStringList{QStringLiteral("Morning & tea")}) << shown;
    }
}

TEST_F(MyArticles, CommandsOfLaterPartsShowDisabledWithTheirReasonAndAllHavePictures)
{
    TframMyArticle frame;
    // The frame and its blog actions share a single Share action, so either of them may change its
    // text, state and tip, and the checks can use the frame's pointer for both.
    TPvJBlogListActions& blog = *frame.BlogListActions;
    EXPECT_EQ(blog.acPublishBlog, frame.acPublishBlog) << "one Share command";
    const QString publishing = TPvJBlogListActions::kPublishingReason;
    // The columns postsShown and jobsShown say which groups of commands are visible at a node.
    // Posts commands show at a blog or an account, job commands at the job queue; entry lists have
    // neither.
    const struct {
        const char* node;
        int kind, sub;
        bool postsShown, jobsShown;
        const char* share;
        QString reason;
    } cases[] = {
        {"a day", 0, 0, false, false, "Share", publishing},
        {"a blog", 3, 15, true, false, "Share", publishing},
        {"an account", 3, 14, true, false, "Share", publishing},
        {"the job queue", 3, 2, false, true, "Resume All", TPvJBlogListActions::kJobListReason},
    };
    for (const auto& c : cases) {
        // All nodes get the id 12 and the same date, so kind and sub alone make the difference.
        // The job queue comes last and turns the shared action into "Resume All" with a reason of
        // its own.
        frame.ShowNode(false, c.kind, 12, c.sub, dayOf(kDay), QString());
        EXPECT_EQ(blog.acDeleteBlog->isVisible(), c.postsShown) << c.node;
        EXPECT_EQ(blog.acBrowseBlog->isVisible(), c.postsShown) << c.node;
        EXPECT_EQ(blog.acCancelAllTask->isVisible(), c.jobsShown) << c.node;
        EXPECT_EQ(frame.acPublishBlog->text(), QString::fromLatin1(c.share)) << c.node;
        EXPECT_FALSE(frame.acPublishBlog->isEnabled()) << c.node;
        EXPECT_EQ(frame.acPublishBlog->statusTip(), c.reason) << c.node;
    }
    // These carry the publishing reason even though the job queue is the node shown last, so their
    // tip does not follow the node as that of the Share action does.
    for (QAction* waiting : {frame.acRemoveArticleCategory, frame.acOpenCategory, blog.acDeleteBlog}) {
        EXPECT_FALSE(waiting->isEnabled()) << waiting->objectName().toStdString();
        EXPECT_EQ(waiting->statusTip(), publishing) << waiting->objectName().toStdString();
    }
    // Commands with nothing to act on are off and say why.
    for (QAction* idle : {frame.acDateViewArticleClearSort, frame.acCollectionViewClearSort, frame.acShowHideBlogCalendar}) {
        EXPECT_FALSE(idle->isEnabled()) << idle->objectName().toStdString();
        EXPECT_FALSE(idle->statusTip().isEmpty()) << idle->objectName().toStdString();
    }
    QList<QAction*> all = frame.Actions();
    // Actions() covers the frame's own commands; these of the blog list are added by hand so that
    // their pictures are checked too.
    all << blog.acOpenBlog << blog.acBrowseBlog << blog.acCopyPostPermalink << blog.acCancelAllTask << blog.acResumeSelectedTask;
    for (QAction* a : all)
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
}

TEST_F(MyArticles, ShowPreviewPutsTheStartOfEachEntryUnderItsTitle)
{
    // The text is 333 characters long, and the two line breaks in it must come out as one space.
    // It is written after the fixture loaded the entries and is not loaded again here, so the
    // preview cannot rest on what was loaded then.
    f.db->Execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TEXT = ? where PQZJAR_ID = 1"),
                  {QStringLiteral("Tea in the garden,\n\nthen a walk. ") + QString(300, QLatin1Char('x'))});
    f.db->Commit();
    TframMyArticle frame;
    frame.ShowNode(false, 0, 0, 0, dayOf(kDay), QString());
    // Searches by the plain title from GetAllTitleInfo but reads the cell, which may hold more. So
    // the row is still found while a preview is appended to the cell's text.
    const auto titleCell = [&](const QString& title) { return frame.cxgArticleList->model()->index(rowOf(frame, title), 1).data().toString(); };
    EXPECT_EQ(titleCell(QStringLiteral("Morning & tea")), QStringLiteral("Morning & tea"));
    frame.acDateViewShowPreview->trigger();
    const QString shown = titleCell(QStringLiteral("Morning & tea"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Morning & tea\nTea in the garden, then a walk. xxx"))) << shown.toStdString();
    // Title and whole text would come to well over 300 characters, so staying under 200 proves
    // that the preview is cut.
    EXPECT_LT(shown.size(), 200);
    EXPECT_EQ(titleCell(QStringLiteral("Evening")), QStringLiteral("Evening")) << "no text, no preview line";
    // It stays on for the next list and goes off again.
    frame.ShowNode(false, 7, 0, 3, 0, QString());
    // Entry 1 is a draft and so appears in this list too, which makes it fit to show that the
    // setting survives a change of node.
    EXPECT_TRUE(titleCell(QStringLiteral("Morning & tea")).contains(QStringLiteral("Tea in the garden")));
    frame.acDateViewShowPreview->trigger();
    EXPECT_EQ(titleCell(QStringLiteral("Morning & tea")), QStringLiteral("Morning & tea"));
}

// The frame hands each theme change to its filter panel.
TEST_F(MyArticles, ThemeChangesReachTheFilterRow)
{
    TframMyArticle frame;
    auto* filterRow = frame.FilterPanel->findChild<TPvJGradientPanel*>(QStringLiteral("pnlFilter"));
    ASSERT_TRUE(filterRow);
    // A copy of the current theme with a single field changed, so the new start colour can be
    // traced to this broadcast.
    TPvQjThemeInfoRec other = GetThemeManager()->ThemeInfo();
    other.ThemeGradientStart = 0x00224466;
    GetThemeManager()->Broadcast(other);
    // Theme colours keep red in the lowest byte, the reverse of the usual RGB notation: 0x00224466
    // is red 0x66, green 0x44 and blue 0x22.
    EXPECT_EQ(filterRow->StartColor(), QColor(0x66, 0x44, 0x22));
    GetThemeManager()->Broadcast(GetThemeManager()->ThemeInfo());
}

TEST_F(MyArticles, TagTreeMenuDeletesTheClickedTag)
{
    TagViewOnFrame tags;
    TPvQjArticleTagViewController& view = tags.view;
    QTreeView* tree = tags.tree();
    // Searches the tree anew at each call. An index from before a deletion must not be used
    // afterwards, as the model may have changed under it.
    const auto nodeOf = [&tags](const QString& name) { return tags.node(name); };
    // On a fixed node only New Tag applies.
    QMenu* menu = rightClick(tree, nodeOf(QStringLiteral("All Entries")));
    ASSERT_EQ(menu, view.pmenuTag);
    // The right click moves the focus to the clicked node and the actions follow it, so their
    // state can be read once the menu is back.
    EXPECT_TRUE(view.acNewTag->isEnabled());
    EXPECT_FALSE(view.acDeleteTag->isEnabled());
    EXPECT_FALSE(view.acNewTag->icon().isNull());

    const QModelIndex work = nodeOf(QStringLiteral("Work"));
    ASSERT_TRUE(work.isValid());
    tree->scrollTo(work);
    EXPECT_EQ(rightClick(tree, work), view.pmenuTag);
    ASSERT_TRUE(view.acDeleteTag->isEnabled());
    // No dialog answer is armed, so the tag is expected to go without a question; a modal dialog
    // would hold the test here.
    view.acDeleteTag->trigger();
    EXPECT_TRUE(stored(QStringLiteral("select PQZJTL_NAME from PV_QZJ_TAG_LOOKUP where PQZJTL_NAME = 'Work'")).isEmpty());
    EXPECT_FALSE(nodeOf(QStringLiteral("Work")).isValid());
}

TEST_F(MyArticles, ModuleOffersThreeViewsAndCreatesOnlyKnownKinds)
{
    TPvQjMyArticles module;
    TPvQjMyArticleSupportedViewArray views;
    module.GetSupportedViews(views);
    // The checks below read positions 0 to 2 directly, so the test has to stop here if the number
    // of views differs.
    ASSERT_EQ(views.size(), 3);
    EXPECT_EQ(views.at(0).ViewName, QStringLiteral("DateView"));
    EXPECT_EQ(views.at(1).ViewCaption, QStringLiteral("Tag"));
    EXPECT_EQ(views.at(2).ViewCaption, QStringLiteral("Web Jotara"));
    // An unknown kind must give a null pointer and leave the list as it was, without an empty
    // place in it: the count stays 0.
    EXPECT_EQ(module.ViewList.CreateViewController(5), nullptr);
    EXPECT_EQ(module.ViewList.Count(), 0);
    auto* tag = module.ViewList.CreateViewController(2);
    ASSERT_TRUE(tag);
    EXPECT_EQ(module.ViewList.Count(), 1);
    // Creating a view does not make it the active one. The module finds its active controller by
    // the Active flag, so there is none until the flag is set below.
    EXPECT_EQ(module.GetActiveController(), nullptr);
    tag->Active = true;
    EXPECT_EQ(module.GetActiveController(), tag);
}

} // namespace
