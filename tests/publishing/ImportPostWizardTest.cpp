// "Post Backup" over a real database and the real task hub, offscreen: the options page's number
// fields, the request the options make, the skip-all question, the result page's texts, a cancel
// while the backup runs, and the hub's events after the wizard has gone.
#include "core/db/DbTestSupport.h"
#include "common/ServiceLibraries.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmMyArticle.h"
#include "core/db/PvJPublishRequest.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "publishing/dmImportPostWizard.h"
#include "publishing/framSelectBlogListTree.h"
#include "publishing/frmPvJWizardImportPost.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Drives the backup wizard through its own controls against a temporary database that holds one
// blog account with two blogs. SetUp signs in, stores the rows, loads the article module and
// creates the task hub, and publishes each of them through its global pointer; TearDown undoes
// this with the wizard going first. Open shows a wizard, ToOptions ticks blogs and moves on to the
// options page, and WaitForPage runs the event loop until the hub's events have brought up a page.
// Message boxes and job error boxes are replaced by handlers that append to lists, so the tests
// can read the texts without a dialog to answer.
constexpr int kTravel = 601;
constexpr int kRoads = 701;
constexpr int kRivers = 702;

class ImportPostWizard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pvtest::loadTaskHubLibraries(); }
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        addUnfiledCollection(file.path());
        // The reply is whatever answer holds at that moment, so a test sets answer before the
        // click that raises the question. The former service is kept for TearDown, because this
        // handler captures the fixture.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer;
        });
        // a blog server that refuses every connection: the hub's import ends at once, with failures
        QTcpServer closed;
        // Without a port argument listen picks a free one. Once the socket is closed nothing
        // accepts connections there, so an import fails quickly and needs no network.
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        // The port has to be read before close, as a server that no longer listens reports port 0.
        const QString refused = QStringLiteral("http://127.0.0.1:%1/xmlrpc.php").arg(closed.serverPort());
        closed.close();
        // Matching on the id overwrites a host row 2 that may already be there, where a plain
        // insert would clash with it.
        db->Execute(QStringLiteral("update or insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, "
                                   "PQZJBH_HOST_TYPE, PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (2, 'Host', '127.0.0.1', '/xmlrpc.php', 1, ?, 'NONE') "
                                   "matching (PQZJBH_ID)"),
                    {PvBlogApi::WordPress});
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                   "values (?, 'Travel', 'me', 2, '')"),
                    {kTravel});
        // Both blogs belong to the same account and carry the refused address as their API link,
        // so a backup of either one fails in the same way.
        for (const auto& [id, name] : {std::pair{kRoads, "Roads"}, std::pair{kRivers, "Rivers"}})
            db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, "
                                       "PQZJBL_URL, PQZJBL_API_LINK) values (?, ?, '1', ?, 1, 'https://example.org/', ?)"),
                        {id, QString::fromLatin1(name), kTravel, refused});
        db->Commit();
        // Load must come after the inserts, or the module would not know the new account. The blog
        // page test calls Load again for the same reason after it deletes the rows.
        articles->Load();
        dmMyArticle = articles.get();
        hub = std::make_unique<TdmQeTaskManager>();
        dmQeTaskManager = hub.get();
        // An empty presenter swallows the hub's desktop alerts, so no alert window comes up during
        // a run.
        hub->DesktopAlert().SetPresenter([](const TPvQjAlertInfoRec&) {});
        hub->SetDatabaseToken(db->DBAuthenticateToken, QStringLiteral("passkey"));
        TPvJQeTaskError::SetErrorBoxHandler([this](const QString& text) { errors << text; });
    }
    void TearDown() override
    {
        // The wizard goes first, while the hub and the database it works with still exist. The
        // QPointer is null when a test has already deleted the wizard, and deleting null does
        // nothing.
        delete wizard.data();
        // Objects released with deleteLater are destroyed here; without a running event loop they
        // would outlive the modules that are torn down next.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TPvJQeTaskError::SetErrorBoxHandler({});
        // A test's runner captures its locals by reference, so it must not stay installed after
        // that test.
        PvJBlogAccountWizardRunner() = {};
        hub.reset();
        dmQeTaskManager = nullptr;
        dmMyArticle = nullptr;
        pv::setMessageService(previous);
        dmQessikDB = nullptr;
    }
    TfrmPvJWizardImportPost* Open()
    {
        // The wizard has no parent and is owned by the fixture through the QPointer. It is shown
        // without a modal loop, so the test keeps control and can click and check step by step.
        wizard = new TfrmPvJWizardImportPost();
        wizard->PrepareBlogPage();
        wizard->show();
        return wizard;
    }
    // The options page with the given blog lists ticked.
    void ToOptions(const QList<int>& blogs)
    {
        TPvLkSelectedBlogListInfoArray lists;
        for (int id : blogs) {
            TPvLkSelectedBlogListInfoRec rec;
            rec.Id = id;
            lists.push_back(rec);
        }
        // Clearing the tree first makes the selection exactly the given blogs, whatever the page
        // had ticked on opening.
        wizard->framBlogTree->UncheckAll(0);
        wizard->framBlogTree->SetSelection(lists);
        wizard->btnNext->click();
        ASSERT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgOptions);
    }
    // Turns each model row into one string such as "2|Roads|4|1|3|0", so that a whole table can be
    // compared at once. If the first column has a value under Qt::UserRole, that kind number is
    // used in place of the display text.
    static QStringList Rows(const QAbstractItemModel* model)
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c) {
                const QVariant kind = model->data(model->index(r, c), Qt::UserRole);
                cells << (c == 0 && kind.isValid() ? kind.toString() : model->data(model->index(r, c)).toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    bool WaitForPage(int page)
    {
        // At most 600 waits of 50 ms, about 30 seconds. qWait runs the event loop, which lets the
        // hub's events arrive, and the loop also ends if the wizard is deleted meanwhile.
        for (int i = 0; i < 600 && wizard && wizard->GetActivePageIndex() != page; ++i)
            QTest::qWait(50);
        return wizard && wizard->GetActivePageIndex() == page;
    }

    // Members are destroyed in reverse order of declaration, so the temporary database is declared
    // first to outlast the data modules that use it.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmMyArticle> articles = std::make_unique<TdmMyArticle>();
    std::unique_ptr<TdmQeTaskManager> hub;
    QPointer<TfrmPvJWizardImportPost> wizard;
    pv::MessageService previous;
    QStringList messages;
    QStringList errors; // job errors the error objects showed
    int answer = kMrOk;
};

TEST_F(ImportPostWizard, NumberFieldsTakeDigitsOnlyAndCorrectToTheRange)
{
    Open();
    ToOptions({kRoads});
    struct Row {
        QRadioButton* last;
        QLineEdit* edit;
        QLabel* label;
        QRadioButton* other;
    };
    // The last column is a choice that must switch the number field off again: "all" for posts and
    // pages, "skip" for comments.
    const Row rows[] = {{wizard->rbPostLast, wizard->edtPostCount, wizard->lblPostCount, wizard->rbPostAll},
                        {wizard->rbCommentLast, wizard->edtCommentCount, wizard->lblCommentCount, wizard->rbCommentSkip},
                        {wizard->rbPageLast, wizard->edtPageCount, wizard->lblPageCount, wizard->rbPageAll}};
    struct Typed {
        // The keys are typed into an empty field. "0" lies below the range and becomes 1, while
        // "123456" becomes the upper limit 99999 and is not cut to 12345. "a1b2" loses its letters
        // and leaves 12; "abc" leaves nothing, which is corrected to 1.
        const char* keys;
        const char* shown; // after Return
    } typed[] = {{"0", "1"}, {"123456", "99999"}, {"a1b2", "12"}, {"abc", "1"}, {"99999", "99999"}, {"7", "7"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.edit->objectName().toStdString());
        EXPECT_EQ(row.edit->text(), QStringLiteral("10"));
        // off with its label until its "Only last:" is chosen
        EXPECT_FALSE(row.edit->isEnabled());
        EXPECT_FALSE(row.label->isEnabled());
        row.last->setChecked(true);
        EXPECT_TRUE(row.edit->isEnabled());
        EXPECT_TRUE(row.label->isEnabled());
        for (const Typed& t : typed) {
            SCOPED_TRACE(t.keys);
            row.edit->setFocus();
            row.edit->clear();
            QTest::keyClicks(row.edit, QString::fromLatin1(t.keys));
            // Return ends the entry, and the corrected number is read only after it.
            QTest::keyClick(row.edit, Qt::Key_Return);
            EXPECT_EQ(row.edit->text(), QString::fromLatin1(t.shown));
        }
        // backspace works
        row.edit->setText(QStringLiteral("345"));
        // The filter that drops letters must still let editing keys through. With the cursor
        // behind the 5, backspace turns 345 into 34.
        row.edit->setCursorPosition(3);
        QTest::keyClick(row.edit, Qt::Key_Backspace);
        EXPECT_EQ(row.edit->text(), QStringLiteral("34"));
        row.other->setChecked(true);
        EXPECT_FALSE(row.edit->isEnabled());
        EXPECT_FALSE(row.label->isEnabled());
    }
}

TEST_F(ImportPostWizard, TheRequestCarriesTheChoicesAndCommentsOnlyMakeCommentRows)
{
    Open();
    ToOptions({kRoads, kRivers});
    TPvLkNMImportBlogInputRec request;
    wizard->FillRequest(request);
    EXPECT_EQ(request.CollectionId, -2);
    // These are the values of an untouched options page. Choosing overwrite further down sets the
    // element at index 3 to 1.
    EXPECT_EQ((std::vector<int>(request.Options, request.Options + 5)), (std::vector<int>{0, 0, 1, 0, 0}));
    EXPECT_EQ(request.SixthOption, 1);
    // A choice of 1 means all, 2 the last N and 0 skip. All three kinds start at 1, which agrees
    // with the "last" fields being disabled at first.
    EXPECT_EQ(request.PostChoice, 1);
    EXPECT_EQ(request.CommentChoice, 1);
    EXPECT_EQ(request.PageChoice, 1);
    // in the tree's order: by name
    EXPECT_EQ(request.BlogLists, (QList<QPair<std::int32_t, std::int32_t>>{{kRivers, 0}, {kRoads, 0}}));

    wizard->rbRepeatedOverwrite->setChecked(true);
    wizard->rbPostLast->setChecked(true);
    wizard->edtPostCount->setText(QStringLiteral("25"));
    // The same request object is filled again, so this also checks that values from the earlier
    // call are replaced.
    wizard->FillRequest(request);
    EXPECT_EQ(request.Options[3], 1);
    EXPECT_EQ(request.PostChoice, 2);
    EXPECT_EQ(request.PostNumber, 25);

    // comments only: posts and pages go as choice 0, and the statistics hold comment rows only
    wizard->rbRepeatedSkip->setChecked(true);
    wizard->rbPostSkip->setChecked(true);
    wizard->rbPageSkip->setChecked(true);
    wizard->rbCommentAll->setChecked(true);
    wizard->FillRequest(request);
    EXPECT_EQ(request.PostChoice, 0);
    EXPECT_EQ(request.PageChoice, 0);
    EXPECT_EQ(request.CommentChoice, 1);
    wizard->btnNext->click(); // "Back&up"
    ASSERT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgProgress);
    EXPECT_GT(wizard->TaskId(), 0);
    EXPECT_FALSE(wizard->btnNext->isEnabled());
    EXPECT_FALSE(wizard->btnBack->isEnabled());
    // The hub's own copy of the request is checked too: the skipped kinds must reach the job and
    // not just the record filled above.
    EXPECT_EQ(hub->LastImportRequest().PostChoice, 0);
    EXPECT_EQ(hub->LastImportRequest().PageChoice, 0);
    // Read straight after the click. There is already one row for each ticked blog, of kind 2 for
    // comments, with "Not Supported" and dashes in place of numbers. Rows of kind 0 or 1 would
    // mean that the skipped posts or pages had been included.
    EXPECT_EQ(Rows(wizard->Module()->ResultModel()),
              (QStringList{"2|Rivers|Not Supported|-|-|-", "2|Roads|Not Supported|-|-|-"}));
    // the refused server ends the backup: the result page, Finish only
    ASSERT_TRUE(WaitForPage(TfrmPvJWizardImportPost::pgResult));
    EXPECT_EQ(wizard->acNext->text(), QStringLiteral("&Finish"));
    EXPECT_FALSE(wizard->acBack->isEnabled());
    EXPECT_FALSE(wizard->acCancel->isEnabled());
    for (const QString& row : Rows(wizard->Module()->ResultModel()))
        EXPECT_TRUE(row.startsWith(QLatin1String("2|"))) << row.toStdString();
    // the server that is not there was shown once per blog, the backup went on
    EXPECT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    for (const QString& e : errors)
        EXPECT_TRUE(e.contains(QStringLiteral("unable to connect"))) << e.toStdString();
}

TEST_F(ImportPostWizard, ANewBlogAccountFromTheActionsKeepsTheWizardListening)
{
    Open();
    QList<int> modes;
    // Stands in for the account wizard and records the mode it is called with. It reports that
    // nothing was saved, so the backup wizard has to take its events back even when no account was
    // created.
    PvJBlogAccountWizardRunner() = [&](QWidget*, int mode, int, const QString&, bool& saved) {
        modes << mode;
        // the account wizard takes the import events while it runs and clears them when it closes
        hub->OnImportComplete = [](const TPvLkImportPostCompleteRec&) {};
        hub->OnImportComplete = nullptr;
        hub->OnImportSectionBegin = nullptr;
        saved = false;
        return 2;
    };
    wizard->acNewBlogAccount->trigger();
    EXPECT_EQ(modes, QList<int>{1});
    // The runner left both of these events empty, so a handler found here was attached again by
    // the backup wizard after the runner returned.
    EXPECT_TRUE(bool(hub->OnImportComplete));
    EXPECT_TRUE(bool(hub->OnImportSectionBegin));
    EXPECT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgBlogs);
}

TEST_F(ImportPostWizard, SkippingEverythingAsksWhetherToAbort)
{
    Open();
    ToOptions({kRoads});
    wizard->rbPostSkip->setChecked(true);
    wizard->rbPageSkip->setChecked(true);
    wizard->rbCommentSkip->setChecked(true);
    // "No" declines to abort: the wizard stays on the options page and the task id remains 0, so
    // no job was started. "Yes", tried next, closes the wizard with mrCancel, again without a job.
    answer = kMrNo;
    wizard->btnNext->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.last(), QStringLiteral("You have selected to skip the back up for posts, pages and comments. Do you want to abort current "
                                              "backup operation?"));
    EXPECT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgOptions);
    EXPECT_EQ(wizard->TaskId(), 0);
    answer = kMrYes;
    wizard->btnNext->click();
    EXPECT_EQ(wizard->ModalResult(), mrCancel);
    EXPECT_EQ(wizard->TaskId(), 0);
}

TEST_F(ImportPostWizard, TheBlogPageWantsABlogAndTheActionsTickThemAll)
{
    Open();
    EXPECT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgBlogs);
    EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Select Web Jotara"));
    EXPECT_FALSE(wizard->acBack->isEnabled());
    wizard->acUnselectAll->trigger();
    wizard->btnNext->click();
    EXPECT_EQ(messages, QStringList{"Please select at least one blog."});
    EXPECT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgBlogs);
    wizard->acSelectAll->trigger();
    EXPECT_EQ(wizard->framBlogTree->GetSelectedCount(), 2);
    wizard->btnNext->click();
    EXPECT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgOptions);
    EXPECT_EQ(wizard->acNext->text(), QStringLiteral("Back&up"));
    wizard->btnBack->click();
    EXPECT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgBlogs);

    // without any blog account the tree is empty: the user is told how to make one
    db->Execute(QStringLiteral("delete from PV_QZJ_BLOG_LIST"));
    db->Execute(QStringLiteral("delete from PV_QZJ_BLOG_ACCOUNT"));
    db->Commit();
    articles->Load();
    // Open overwrites the pointer to the wizard, so the first one must be deleted before a second
    // is made.
    delete wizard.data();
    messages.clear();
    Open();
    wizard->btnNext->click();
    EXPECT_EQ(messages, QStringList{"Please create at least one blog account.\r\nYou may click on the button \"Action\", then click 'New "
                                    "Blog Account...' to create a new blog account."});
}

TEST_F(ImportPostWizard, TheResultPageShowsCountsAndWhyItemsWereLeft)
{
    Open();
    ToOptions({kRoads});
    TPvLkImportPostCompleteRec done;
    // The completion is handed straight to the wizard, with no job running. It has to carry the
    // wizard's own task id, since a completion with another id is ignored, as the cancel test
    // shows.
    done.TaskAction.TaskID = wizard->TaskId();
    TPvLkBlogImportPostCompleteRec posts;
    posts.BlogListId = kRoads;
    posts.Kind = 0;
    posts.Total = 5;
    posts.Saved = 1;
    posts.Failed = 1;
    posts.Skipped = 3;
    // The fourth value of an item is its reason code. Here 6 stands for a known synchronization id
    // and 7 for an item that already exists, while the item with code 500 is explained by its own
    // message.
    posts.FailedItems = {{"p6", "Synced", 45000.5, 6, {}}, {"p7", "Present", pv::kDateTimeNotSet, 7, {}}, {"p0", "Broken", 45000, 500, "Boom."}};
    TPvLkBlogImportPostCompleteRec pages;
    pages.BlogListId = kRoads;
    pages.Kind = 1;
    pages.Total = -1; // the blog cannot tell
    pages.FailedItems = {{"g7", "A page", 45000, 7, {}}, {"g6", "Old page", 45000, 6, {}}};
    TPvLkBlogImportPostCompleteRec comments;
    comments.BlogListId = kRoads;
    comments.Kind = 2;
    comments.Total = 4;
    comments.Saved = 1;
    comments.Skipped = 3;
    // For comments, 8 means that the post is not there and 9 that the comment already exists. Code
    // 6 has no text for this kind.
    comments.FailedItems = {{"c8", "Anna", 45000, 8, {}}, {"c9", "Ben", 45000, 9, {}}, {"c6", "Cleo", 45000, 6, {}}};
    done.Results = {posts, pages, comments};
    wizard->DoImportComplete(done);
    ASSERT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgResult);
    EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Import Result"));
    // After the blog name come total, saved, skipped and failed, so the posts read 5, 1, 3, 1. The
    // pages' total of -1 becomes "Not Supported", with dashes for their other counts.
    EXPECT_EQ(Rows(wizard->Module()->ResultModel()),
              (QStringList{"0|Roads|5|1|3|1", "1|Roads|Not Supported|-|-|-", "2|Roads|4|1|3|0"}));
    const QAbstractItemModel* failed = wizard->Module()->FailedModel();
    // The items of all results follow one another in the order given: 3 posts, 2 pages and 3
    // comments make 8 rows. The pages list code 7 before code 6, so their two texts come in the
    // opposite order to those of the posts.
    ASSERT_EQ(failed->rowCount(), 8);
    auto reason = [&](int row) { return failed->data(failed->index(row, 3)).toString(); };
    const QString present = QStringLiteral("This %1 is skipped because it has already existed in the database.");
    const QString synced = QStringLiteral("This %1 is skipped because the synchronization ID has already existed in the database.");
    EXPECT_EQ(reason(0), synced.arg("post"));
    EXPECT_EQ(reason(1), present.arg("post"));
    EXPECT_EQ(reason(2), QStringLiteral("Boom."));
    EXPECT_EQ(reason(3), present.arg("page"));
    EXPECT_EQ(reason(4), synced.arg("page"));
    EXPECT_EQ(reason(5), QStringLiteral("The post for this comment does not exist."));
    EXPECT_EQ(reason(6), present.arg("comment"));
    EXPECT_EQ(reason(7), QString()); // a comment is never skipped for a synchronization id
    EXPECT_EQ(failed->data(failed->index(0, 0)).toString(), QStringLiteral("Synced"));
    EXPECT_EQ(failed->data(failed->index(0, 1)).toString(), QStringLiteral("Roads"));
    EXPECT_TRUE(wizard->grdFailed->isColumnHidden(2));
    wizard->btnNext->click(); // "&Finish"
    EXPECT_EQ(wizard->ModalResult(), mrOk);
}

TEST_F(ImportPostWizard, CancelWhileRunningWaitsForTheEndAndShowsTheResult)
{
    Open();
    ToOptions({kRoads, kRivers});
    wizard->btnNext->click();
    ASSERT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgProgress);
    // a completion of another job changes nothing
    TPvLkImportPostCompleteRec other;
    other.TaskAction.TaskID = wizard->TaskId() + 1000;
    // Calling an event returns true when a handler is attached. That proves the wizard received
    // this completion and turned it down because of the id.
    ASSERT_TRUE(hub->OnImportComplete(other));
    EXPECT_EQ(wizard->GetActivePageIndex(), TfrmPvJWizardImportPost::pgProgress);
    // closing the window cancels instead
    EXPECT_FALSE(wizard->close());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(wizard->lblMainText->text(), QStringLiteral("Canceling task..."));
    EXPECT_FALSE(wizard->lblBlogText->isVisibleTo(wizard));
    EXPECT_FALSE(wizard->pbBlog->isVisibleTo(wizard));
    EXPECT_FALSE(wizard->pbItem->isVisibleTo(wizard));
    EXPECT_EQ(wizard->lblMainText->y(), 137);
    // Escape too
    QTest::keyClick(wizard, Qt::Key_Escape);
    EXPECT_TRUE(wizard->isVisible());
    ASSERT_TRUE(WaitForPage(TfrmPvJWizardImportPost::pgResult));
    EXPECT_EQ(wizard->acNext->text(), QStringLiteral("&Finish"));
    EXPECT_FALSE(wizard->acCancel->isEnabled());
}

TEST_F(ImportPostWizard, EventsAfterTheWizardClosedReachNothing)
{
    // Open is not used here, because ShowFromBlogPage shows the wizard itself and blocks until it
    // closes. The constructor alone already attaches the events, as the check before the call
    // shows.
    QPointer<TfrmPvJWizardImportPost> run = new TfrmPvJWizardImportPost();
    wizard = run;
    EXPECT_TRUE(bool(hub->OnImportComplete));
    // Queued before the blocking call, so it fires inside that call's event loop. The lambda holds
    // its own QPointer and does nothing if the wizard has gone.
    QTimer::singleShot(0, [run] {
        if (run)
            run->btnClose->click();
    });
    EXPECT_EQ(run->ShowFromBlogPage(), mrCancel);
    // The wizard object still exists at this point, so the events are released when it closes and
    // do not depend on its destructor.
    for (bool set : {bool(hub->OnImportStart), bool(hub->OnImportProgress), bool(hub->OnImportBlogBegin), bool(hub->OnImportItemDone),
                     bool(hub->OnImportSectionBegin), bool(hub->OnImportComplete), bool(hub->OnBlogListBackupFailed),
                     bool(hub->OnRepublishStart), bool(hub->OnRepublishItemDone)})
        EXPECT_FALSE(set);
    delete run.data();
    TPvLkImportPostCompleteRec late;
    // An event without a handler can still be called and returns false, so a job that ends late
    // has nothing to reach.
    EXPECT_FALSE(hub->OnImportComplete(late));
    EXPECT_FALSE(hub->OnImportSectionBegin(kRoads, 0));
    EXPECT_FALSE(hub->OnRepublishStart(3));
}

} // namespace
