// The My Articles page of the real main window after a sign-in on a real database: views, groups,
// the saved-entry notification and the remembered focus.
#include "MainWindowSandbox.h"
#include "core/db/DbTestSupport.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/PvQjMyArticles.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "article_library/dmArticleStatusView.h"
#include "article_library/dmArticleTag.h"
#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmMyArticle.h"
#include "foundation/PvLinkOpener.h"
#include "article_library/framArticleTagView.h"
#include "article_library/framCalendar.h"
#include "article_library/framMyArticle.h"
#include "article_library/framViewPageControl.h"
#include "core/PvQjFileStorage.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/ui/PvJLibDlg.h"
#include "main_window/PvJMainWindowHost.h"
#include "main_window/frmPvJMain.h"
#include "platform/IniFile.h"
#include "platform/MessageWindow.h"
#include "platform/data/DataTable.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include "platform/widgets/CommandBar.h"
#include <QFile>
#include <QImage>
#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QPainter>
#include <QLabel>
#include <QTime>
#include <QToolBox>
#include <gtest/gtest.h>

namespace {

// Turns a date into the day count that the article records carry, with 1899-12-30 as day 0. So
// 1900-01-01 gives 2 and 2001-05-06 gives 37017; the fraction is zero, and earlier dates come out
// negative.
double dayNumber(const QDate& d)
{
    return double(QDate(1899, 12, 30).daysTo(d));
}

// Signs in to a temporary database and sets up the article data modules that the window works
// with. The fixture owns them through its unique_ptr members and publishes them in global
// pointers. The tests count on its four entries: ids 1 to 3 dated today, and id 4 on 2001-05-06
// with the tag "Work".
class MyArticlesPage : public ::testing::Test, protected MainWindowSandbox {
protected:
    void SetUp() override
    {
        setUpSandbox();
        TdmArticle::RegisterVersionSteps();
        ASSERT_EQ(m_db->SignIn(m_file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = m_db.get();
        // Three entries for today and one far away make the expected counts: 3 for today and 1 for
        // 2001-05-06.
        for (int id = 1; id <= 3; ++id)
            entry(id, QStringLiteral("Today %1").arg(id), QDate::currentDate());
        entry(4, QStringLiteral("Long ago"), QDate(2001, 5, 6));
        m_db->Execute(QStringLiteral("insert into PV_QZJ_TAG_LOOKUP (PQZJTL_NAME) values ('Work')"));
        m_db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_TAG (PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) values (4, 'Work')"));
        // The tag rows are committed before LoadTagTree below, so the tree knows "Work" from the
        // start.
        m_db->Commit();
        // Each module is published in its global pointer as soon as it is built. The loads come
        // after all four, so they can reach any of them.
        m_months = std::make_unique<TdmArticleMonthViewMode>();
        dmArticleMonthViewMode = m_months.get();
        m_article = std::make_unique<TdmArticle>();
        dmArticle = m_article.get();
        m_tags = std::make_unique<TdmArticleTag>();
        dmArticleTag = m_tags.get();
        m_statuses = std::make_unique<TdmArticleStatusView>();
        dmArticleStatusView = m_statuses.get();
        m_article->LoadData();
        m_tags->LoadTagTree();
        // Message boxes are recorded and answered instead of shown, so no test waits for a user.
        // The answer is the first button's result, or kMrOk when the request has no buttons. Most
        // tests end by checking that nothing was recorded.
        m_previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            m_messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
    }
    void TearDown() override
    {
        // Deferred deletions run first, while the data modules and the message recorder still
        // exist for the objects that go.
        uitest::flushDeletes();
        pv::setMessageService(m_previous);
        // The globals are cleared before the objects behind them are destroyed, so nothing can
        // reach a dead module through them. The modules then go in the reverse order of their
        // creation.
        dmArticleStatusView = nullptr;
        dmArticleTag = nullptr;
        dmArticle = nullptr;
        dmArticleMonthViewMode = nullptr;
        m_statuses.reset();
        m_tags.reset();
        m_article.reset();
        m_months.reset();
        dmQessikDB = nullptr;
        tearDownSandbox();
    }
    // modified at the start of the day, so that an entry saved during the test is newer whatever the hour
    void entry(int id, const QString& title, const QDate& date)
    {
        // Both the entry date and the modified date are set to the given day. The GUID is the id
        // padded to 32 characters, so id 4 becomes 31 zeros and a 4 and differs for each id.
        // Collection -2 is also the one the tests use for the entries they save.
        m_db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                                     "PQZJAR_ARTICLE_DATE, PQZJAR_DRAFT, PQZJAR_LOCK, PQZJAR_DATE_MODIFIED, PQZJAR_TIME_MODIFIED) "
                                     "values (?, ?, 0, ?, -2, ?, 'N', 'N', ?, ?)"),
                      {id, title, QString::number(id).rightJustified(32, QLatin1Char('0')), date, date, QTime(0, 0)});
        m_db->Commit();
    }
    QString viewsFile() const { return m_storage->FilePath(5); }

    // Declared before m_db on purpose of order: members are destroyed in reverse, so the data
    // module goes before its temporary database file.
    pvtest::TempDatabase m_file;
    std::unique_ptr<TdmQessikDB> m_db = pvtest::newDataModule();
    std::unique_ptr<TdmArticleMonthViewMode> m_months;
    std::unique_ptr<TdmArticle> m_article;
    std::unique_ptr<TdmArticleTag> m_tags;
    std::unique_ptr<TdmArticleStatusView> m_statuses;
    pv::MessageService m_previous;
    QStringList m_messages;
};

// Sign-in without "MyArticlesViews.ini": the date view shows today in the data area and the total.
TEST_F(MyArticlesPage, SignInShowsTodaysEntriesAndTheTotal)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    w.ShowModule(kModuleArticle, false);
    ASSERT_TRUE(w.framMyArticle);
    TPvQjCustomArticleViewController* active = w.GetActiveArticleView();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->ViewType, 3);
    EXPECT_TRUE(active->Active);
    EXPECT_EQ(w.DateView()->CalendarFrame->GetNavigatorDate(), QDate::currentDate());
    EXPECT_EQ(w.framMyArticle->DataKind, PvMyArticleData::Day);
    // Entry 4 is dated 2001, so only three of the four stored entries belong to today.
    EXPECT_EQ(w.framMyArticle->GetRecordCount(), 3);
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("Total: 3"));
    EXPECT_EQ(w.dxnbMyArticleNav->itemText(0), QStringLiteral("Entry"));
    EXPECT_EQ(w.dxnbMyArticleNav->itemText(1), QStringLiteral("Web Jotara"));
    // Checked while the window is alive, because the views write this file only when the window
    // goes.
    EXPECT_FALSE(QFile::exists(viewsFile()));
}

// Switching the view page and the group moves the active view; the data area follows.
TEST_F(MyArticlesPage, ViewPageAndGroupSwitchTheActiveView)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    QComboBox* selector = w.framArticleViewPage->cximgcbViewItem;
    struct Case {
        int viewId;
        int viewType;
        int dataKind;
    };
    // The view id and the view type are different numbers: ids 4 and 3 both lead to view type 3,
    // the date view, and only the data kind tells month from day. The last case leaves the date
    // view active for the checks after the loop.
    const Case cases[] = {{1, 2, PvMyArticleData::TagRoot}, {4, 3, PvMyArticleData::Month}, {3, 3, PvMyArticleData::Day}};
    for (const Case& c : cases) {
        // The selector takes a position, so the id is translated into an index first; -1 means the
        // page does not offer that view and ends the test.
        int index = -1;
        for (int i = 0; i < w.framArticleViewPage->ViewItems().size(); ++i)
            if (w.framArticleViewPage->ViewItems().at(i).Id == c.viewId)
                index = i;
        ASSERT_GE(index, 0) << c.viewId;
        selector->setCurrentIndex(index);
        ASSERT_TRUE(w.GetActiveArticleView()) << c.viewId;
        EXPECT_EQ(w.GetActiveArticleView()->ViewType, c.viewType) << c.viewId;
        EXPECT_EQ(w.framMyArticle->DataKind, c.dataKind) << c.viewId;
        // Counting over the whole list also catches a previous view that stayed active next to the
        // new one.
        int activeCount = 0;
        for (int i = 0; i < w.MyArticles()->ViewList.Count(); ++i)
            activeCount += w.MyArticles()->ViewList.Item(i)->Active ? 1 : 0;
        EXPECT_EQ(activeCount, 1) << c.viewId;
    }
    EXPECT_TRUE(w.framMyArticle->acDeleteArticle->isVisible());
    w.dxnbMyArticleNav->setCurrentIndex(1);
    EXPECT_EQ(w.GetActiveArticleView()->ViewType, 4);
    EXPECT_FALSE(w.DateView()->Active);
    // The blog list has posts, not entries: no entry deletion there.
    EXPECT_FALSE(w.framMyArticle->acDeleteArticle->isVisible());
    // Going back to the entries must bring the deletion command back. The switch after it makes
    // the date view inactive again for the last check.
    w.dxnbMyArticleNav->setCurrentIndex(0);
    EXPECT_TRUE(w.framMyArticle->acDeleteArticle->isVisible());
    w.dxnbMyArticleNav->setCurrentIndex(1);
    // A focus change in an inactive view leaves the data area alone.
    const int kind = w.framMyArticle->DataKind;
    w.DateView()->CalendarFrame->SetNavigatorDate(QDate(2001, 5, 6));
    // If the inactive date view got through, the kind would turn to Day here.
    EXPECT_EQ(w.framMyArticle->DataKind, kind);
}

// Blogs stored with their account: an account's change shows its blog only when asked to, an alert
// brings My Articles to the item, and the group's toolbar opens the focused blog's page.
TEST_F(MyArticlesPage, BlogListMessagesAndToolbarReachTheBlogs)
{
    // One account, 601, with two blogs: 701 has a page address and 702 has none. That difference
    // decides which blog the toolbar check can use.
    m_db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                 "PQZJBA_SUPPORT_PAGE, PQZJBA_USERHASH) values (601, 'Travel', 'me', 7, 'N', '')"));
    m_db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, PQZJBL_URL) "
                                 "values (701, 'Roads', 'r', 601, 1, 'https://roads.example.org/')"));
    m_db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                 "values (702, 'Rivers', 'v', 601, 1)"));
    m_db->Commit();
    auto blogs = std::make_unique<TdmMyArticle>();
    // This module is not part of the fixture, so the test publishes it itself, loads it after the
    // commit and clears the pointer at the end.
    dmMyArticle = blogs.get();
    blogs->Load();
    QStringList opened;
    // Records the address instead of opening a browser, and reports success to the caller.
    auto previousOpener = pv::setLinkOpener([&](const QString& address) {
        opened << address;
        return true;
    });
    {
        // The window lives in an inner block so that it is gone before the link opener is put back
        // and dmMyArticle is cleared.
        TfrmPvJMain w;
        w.InitializeAfterSignIn();
        w.ShowModule(kModuleArticle, false);
        TPvQjBlogListViewController* view = w.BlogListView();
        ASSERT_TRUE(view);
        // Asks the view again on each call, so every check below sees the focus of that moment.
        const auto focused = [view] {
            TPvLkBlogListViewItemInfoRec item;
            view->GetFocusedItem(item);
            return item.Name;
        };
        ASSERT_EQ(w.dxnbMyArticleNav->currentIndex(), 0);
        const pv::MessageTarget hidden = TfrmPvJMain::HiddenWindow();
        hidden.send(kMsgBlogListChanged, 701, 0);
        EXPECT_EQ(w.dxnbMyArticleNav->currentIndex(), 0) << "a report without the show flag moves nothing";
        hidden.send(kMsgBlogListChanged, 701, 1);
        EXPECT_EQ(w.dxnbMyArticleNav->currentIndex(), 1);
        EXPECT_EQ(focused(), QStringLiteral("Roads"));
        // With no blog id but the show flag set, the focus goes to the "Web Jotara" item.
        hidden.send(kMsgBlogListChanged, 0, 1);
        EXPECT_EQ(focused(), QStringLiteral("Web Jotara"));

        // Both the group and the module are moved away first, so the alert has to change both to
        // bring the blog into view.
        w.dxnbMyArticleNav->setCurrentIndex(0);
        w.ShowModule(kModuleOrganizer, false);
        hidden.send(kMsgShowBlogListItem, 702, PvBlogListKind::Blog);
        EXPECT_EQ(w.GetRibbonModule(), kModuleArticle);
        EXPECT_EQ(w.dxnbMyArticleNav->currentIndex(), 1);
        EXPECT_EQ(focused(), QStringLiteral("Rivers"));

        // The focus goes back to 701, because the button opens the page of the focused blog and
        // 702 has no address.
        hidden.send(kMsgBlogListChanged, 701, 1);
        QToolButton* viewPage = nullptr;
        // The button is found by the action it carries, so the check does not depend on its place
        // or caption in the toolbar.
        for (QToolButton* b : w.dxnbMyArticleNav->widget(1)->findChildren<QToolButton*>())
            if (b->defaultAction() == view->ViewActions.at(4))
                viewPage = b;
        ASSERT_TRUE(viewPage);
        ASSERT_TRUE(viewPage->isEnabled());
        viewPage->click();
        EXPECT_EQ(opened, QStringList{QStringLiteral("https://roads.example.org/")});
    }
    // The replacement opener refers to the local "opened", so it must be taken out before that
    // list goes out of scope.
    pv::setLinkOpener(previousOpener);
    dmMyArticle = nullptr;
}

// A saved entry reaches the active view through the hidden window; message 2335 focuses a tag.
TEST_F(MyArticlesPage, SavedEntryAndTagMessagesLandInTheViews)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    // Entry 9 exists only in this record and has no row in the database. The count can rise from 3
    // to 4 only because the view takes the entry from the notification.
    TPvQjDBArticleRowRec row;
    row.ArticleId = 9;
    row.Title = QStringLiteral("Just saved");
    row.ArticleDate = dayNumber(QDate::currentDate());
    row.CollectionId = -2;
    m_article->ArticleSaved(row);
    EXPECT_EQ(w.framMyArticle->GetRecordCount(), 4);
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("Total: 4"));
    // Saved on another day, it leaves today's list.
    row.ArticleId = 2;
    // Entry 2 was one of today's three, so moving it to another day brings the count from 4 back
    // to 3.
    row.ArticleDate = dayNumber(QDate(2001, 1, 1));
    m_article->ArticleSaved(row);
    EXPECT_EQ(w.framMyArticle->GetRecordCount(), 3);
    // Without a record the view is shown again; a category message finds no view and does nothing.
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgArticleSaved).handled());
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgFocusCategory, 5).handled());
    // FindTagId gives 0 for a name the tree does not know, so a positive id proves that "Work" was
    // loaded.
    const int workId = m_tags->FindTagId(QStringLiteral("Work"));
    ASSERT_GT(workId, 0);
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgFocusTag, workId).handled());
    EXPECT_EQ(w.TagView()->TagFrame->GetFocusedName(), QStringLiteral("Work"));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
}

// An entry saved through the store reaches the day calendar: its day turns bold in the shown month
// and the shown cells repaint; a day of another month is bold once that month is shown; the active
// view need not be the date view.
TEST_F(MyArticlesPage, SavedEntryTurnsItsDayBold)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    TPvJArticleCalendar* calendar = w.DateView()->CalendarFrame->DayCalendar;
    const QDate today = QDate::currentDate();
    const QDate elsewhere(2001, 5, 20);
    // Today is bold already because of the fixture's entries, so the change from plain to bold has
    // to be tested on other days.
    ASSERT_TRUE(calendar->IsBoldDay(today));
    w.ShowModule(kModuleArticle, false);
    w.show();
    // Paint events are counted below, and they arrive only once the window is really exposed on
    // the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Counts the paint events of the watched widget. The comparison adds 1 or 0, and returning
    // false lets every event go on to the widget, so the calendar still paints as usual.
    struct PaintCount : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } painted;
    // This is the object name Qt gives the table inside a QCalendarWidget. An item view paints on
    // its viewport, so the filter is installed there and not on the view itself.
    auto* cells = calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(cells, nullptr);
    cells->viewport()->installEventFilter(&painted);
    // Saves as the editor does: first to the store, then as a notification with the same data.
    // SaveEntry must come first, since the row takes the id it put into the record. A fatal check
    // in here leaves only the lambda, not the test.
    const auto save = [&](const QString& title, const QDate& day) {
        TPvQjDBEntryRec e;
        e.CollectionId = -2;
        e.EntryDate = dayNumber(day);
        e.Title = title;
        TPvQjExecResultRec r;
        m_db->DBTask()->Article()->SaveEntry(e, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        TPvQjDBArticleRowRec row;
        row.ArticleId = e.Id;
        row.Title = title;
        row.ArticleDate = e.EntryDate;
        row.CollectionId = -2;
        m_article->ArticleSaved(row);
    };
    // Two free days of this month: one saved under the date view, one under the tag view.
    QList<QDate> free;
    // Takes the first two days of the month other than today: on the 1st these are 2 and 3, on the
    // 2nd they are 1 and 3, later 1 and 2. Even the shortest month has enough days.
    for (int d = 1; d <= today.daysInMonth() && free.size() < 2; ++d)
        if (d != today.day())
            free << QDate(today.year(), today.month(), d);
    const struct {
        const char* view;
        int viewId;
        QDate day;
    } views[] = {{"date", 3, free.value(0)}, {"tag", 1, free.value(1)}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        const QDate day = v.day;
        w.framArticleViewPage->SelectView(v.viewId);
        EXPECT_FALSE(calendar->IsBoldDay(day));
        // Handles the paints left over from switching the view before the counter is cleared;
        // otherwise they would be counted as the effect of saving.
        QApplication::processEvents();
        painted.count = 0;
        save(QStringLiteral("Saved on %1").arg(v.view), day);
        // A repaint request is only queued, so the events have to run before the counter says
        // anything.
        QApplication::processEvents();
        // Under the date view the shown calendar repaints its cells at once.
        if (v.viewId == 3) {
            EXPECT_TRUE(calendar->isVisible());
            EXPECT_GT(painted.count, 0);
        }
        // In the tag case this returns to the date view, and the day must have been marked
        // although that view was inactive during the save.
        w.framArticleViewPage->SelectView(3);
        EXPECT_TRUE(calendar->IsBoldDay(day));
        // Painted with the marked days' background (the default "DATEBACKCOLOR").
        QImage image(40, 30, QImage::Format_RGB32);
        QPainter painter(&image);
        calendar->PaintDay(&painter, image.rect(), day);
        // The painter has to finish before the image is read. The image starts with undefined
        // pixels, so the colour tested at (1, 1) has to come from PaintDay.
        painter.end();
        EXPECT_EQ(image.pixelColor(1, 1), QColor(241, 233, 252));
    }
    save(QStringLiteral("Long ago too"), elsewhere);
    // Only the shown month has its days marked: May 2001 is not on screen yet, so the saved day
    // counts as plain until the page is set.
    EXPECT_FALSE(calendar->IsBoldDay(elsewhere));
    calendar->setCurrentPage(2001, 5);
    EXPECT_TRUE(calendar->IsBoldDay(elsewhere));
    // The fixture's own entry of 2001-05-06 is in the same month and must be marked along with the
    // new one.
    EXPECT_TRUE(calendar->IsBoldDay(QDate(2001, 5, 6)));
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
}

// Tags the editor adds (to the store, alone or with a saved entry) reach the tag tree with the
// saved-entry notification, once each and without reloading the tree.
TEST_F(MyArticlesPage, TagsAddedInTheEditorReachTheTagTree)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    // Remembered so that the end of the test can prove the tags were added to the existing tree
    // and not by loading it again.
    const int loads = m_tags->LoadCount;
    const pv::IntfPtr<IPvQjDBTaskArticle> store = m_db->DBTask()->Article();
    TPvQjExecResultRec r;
    // "Ideas" goes to the store alone, without an entry and without a notification.
    store->AddTag(QStringLiteral("Ideas"), r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    TPvQjDBEntryRec e;
    e.CollectionId = -2;
    e.EntryDate = dayNumber(QDate::currentDate());
    e.Title = QStringLiteral("Tagged");
    // Three different cases: "Travel" is new, "Ideas" is already in the store but not in the tree,
    // and "work" differs from the known "Work" only in case.
    e.Tags = QStringList{QStringLiteral("Travel"), QStringLiteral("Ideas"), QStringLiteral("work")};
    store->SaveEntry(e, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Saving to the store alone leaves the tree as it was; only the notification below brings the
    // new tags in.
    EXPECT_EQ(m_tags->FindTagId(QStringLiteral("Travel")), 0);
    TPvQjDBArticleRowRec row;
    row.ArticleId = e.Id;
    row.Title = e.Title;
    row.ArticleDate = e.EntryDate;
    row.CollectionId = -2;
    const int before = m_tags->cdsArticleTagTable->rowCount();
    // The same notification is sent twice. The first round adds two rows, the second must add
    // none, so both rounds expect the starting count plus 2.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m_article->ArticleSaved(row);
        for (const char* name : {"Travel", "Ideas", "Work"}) {
            EXPECT_GT(m_tags->FindTagId(QString::fromLatin1(name)), 0) << name;
            w.TagView()->TagFrame->FocusTag(15, QString::fromLatin1(name));
            // Case is ignored, as the tree may keep either spelling of a tag it already knows.
            EXPECT_EQ(w.TagView()->TagFrame->GetFocusedName().compare(QString::fromLatin1(name), Qt::CaseInsensitive), 0) << name;
        }
        // "work" is the known "Work": only the two new tags are added, and only once.
        EXPECT_EQ(m_tags->cdsArticleTagTable->rowCount(), before + 2);
    }
    EXPECT_EQ(m_tags->LoadCount, loads);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
}

// The views write their focus when the window goes, and read it at the next sign-in.
TEST_F(MyArticlesPage, FocusRoundTripsThroughTheViewsFile)
{
    {
        // The first window is closed by the end of this block, and that is what writes the file
        // read below.
        TfrmPvJMain w;
        w.InitializeAfterSignIn();
        w.DateView()->CalendarFrame->SetNavigatorDate(QDate(2001, 5, 6));
        // 15 is the tag type that goes with a tag name here; the same number is expected back from
        // the file.
        w.TagView()->TagFrame->FocusTag(15, QStringLiteral("Work"));
    }
    ASSERT_TRUE(QFile::exists(viewsFile()));
    pv::IniFile ini(viewsFile(), pv::IniFile::Mode::Memory);
    EXPECT_EQ(ini.ReadString(QStringLiteral("TagView"), QStringLiteral("LastFocusedTagName"), QString()), QStringLiteral("Work"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TagView"), QStringLiteral("LastFocusedTagType"), 0), 15);
    // A second window over the same data plays the next sign-in and has to take its focus from the
    // file.
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    EXPECT_EQ(w.DateView()->CalendarFrame->GetNavigatorDate(), QDate(2001, 5, 6));
    // One entry, the one of 2001-05-06, shows that the data area follows the restored date; today
    // would give 3.
    EXPECT_EQ(w.framMyArticle->GetRecordCount(), 1);
    EXPECT_EQ(w.TagView()->TagFrame->GetFocusedName(), QStringLiteral("Work"));
}

// "acPrint" runs nothing; it follows the module and, on My Jotara, the selection.
TEST_F(MyArticlesPage, PrintCommandFollowsModuleAndSelection)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    QSignalSpy ran(w.acPrint, &QAction::triggered);
    w.ShowModule(kModuleArticle, false);
    EXPECT_TRUE(w.acPrint->isEnabled());
    EXPECT_EQ(w.acPrint->toolTip(), QStringLiteral("Print Selected"));
    // On My Jotara the command needs a selected entry, so clearing the list's selection must
    // disable it.
    w.framMyArticle->cxgArticleList->clearSelection();
    EXPECT_FALSE(w.acPrint->isEnabled());
    // The entry list still has no selection, yet the organizer enables the command: there it does
    // not depend on the entries.
    w.ShowModule(kModuleOrganizer, false);
    EXPECT_TRUE(w.acPrint->isEnabled());
    EXPECT_EQ(w.acPrint->text(), QStringLiteral("Print"));
    EXPECT_EQ(w.acPrint->toolTip(), QStringLiteral("Print Calendar"));
    w.acPrint->trigger();
    // The action fires once and no message was recorded.
    EXPECT_EQ(ran.count(), 1);
    EXPECT_TRUE(m_messages.isEmpty());
}

// "File" refills "My Recent Entries" from the recent list; the new-entry commands read "New Entry".
TEST_F(MyArticlesPage, FileShowsRecentEntriesAndTheNewEntryCommand)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    // Opening "File" fills the list, so the count taken next is the state before the notification.
    w.dxribMain->fileButton()->click();
    const int before = w.lstRecentEntries->count();
    TPvQjDBArticleRowRec row;
    row.ArticleId = 3;
    row.Title = QStringLiteral("Renamed today");
    row.ArticleDate = dayNumber(QDate::currentDate());
    m_article->ArticleSaved(row);
    // The backstage is closed and opened again because the list is refilled on opening.
    w.dxribMain->hideBackstage();
    w.dxribMain->fileButton()->click();
    // Entry 3 must not be listed twice: a list that already held 3 items stays at 3, while an
    // empty one grows to 1.
    ASSERT_EQ(w.lstRecentEntries->count(), qMax(before, 1));
    // The notified entry comes first, with its new title, and carries its id as the item's user
    // data.
    EXPECT_EQ(w.lstRecentEntries->item(0)->text(), QStringLiteral("Renamed today"));
    EXPECT_EQ(w.lstRecentEntries->item(0)->data(Qt::UserRole).toInt(), 3);
    EXPECT_EQ(w.acNewArticle->text(), QStringLiteral("New Entry"));
    EXPECT_EQ(w.acNewArticle->iconText(), QStringLiteral("New"));
    EXPECT_EQ(w.lblNewArticle1->text(), QStringLiteral("Entry"));
    // The link in the backstage has to run the same command as the ribbon, so the spy watches the
    // action and not the link.
    QSignalSpy created(w.acNewArticle, &QAction::triggered);
    w.lblNewArticle1->click();
    EXPECT_EQ(created.count(), 1);
}

} // namespace
