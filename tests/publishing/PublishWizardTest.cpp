// The "Publish Post" wizard over a real database: its target tree and primary blog, the questions
// it asks (no blog, pictures without storage, many browser windows), the draft box, the signature
// and what Execute hands back, driven offscreen with the boxes answered through the message service.
#include "core/db/DbTestSupport.h"
#include "core/ui/UiTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "core/PvJOptionPages.h"
#include "core/PvQjFileStorage.h"
#include "core/db/dmOptions.h"
#include "core/frmPvQjOptions.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/framPictureUploadOptions.h"
#include "publishing/framSelectBlogListTree.h"
#include "publishing/frmPvJWizardUploadBlog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pvtest;

// Readable lists in failures (found through the list's own namespace).
static void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral("} {")).toStdString() << '}';
}

namespace {

using Drive = std::function<void(TfrmPvJWizardUploadBlog*)>;

// A new fixture object is built for each test, so the database, the settings folder, the recorded
// questions and the queued answers start empty. The program finds its data modules through global
// pointers; SetUp points them at these members and TearDown clears them before the members are
// destroyed.
class PublishWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed sign-in ends SetUp here, and the test framework then skips the test body, so no
        // wizard runs over a closed database.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        // The options are built on the signed-in database and loaded before the global pointer is
        // set, so whatever reads dmOptions finds them filled.
        options = std::make_unique<TdmOptions>(*db);
        options->LoadOptions();
        dmOptions = options.get();
        dmPhotoAlbum = &album;
        // The settings tree keeps the signature choice (the application options file).
        PvQjFileStorage = storage.get();
        // The program's Options dialog, as the program attaches it.
        TfrmPvJWizardUploadBlog::OptionsDialog() = [](QWidget* parent, int pageId, int flag) {
            QPointer<TfrmPvQjOptions> dialog = new TfrmPvQjOptions(parent);
            dialog->ShowOptionsPage(pageId, flag);
        };
        // The page registry is searched at the moment of the question, so a test turns a page on
        // just by registering it. An entry without a Create function does not count as available.
        TfrmPvJWizardUploadBlog::OptionPageAvailable() = [](int pageId) {
            for (const TPvJOptionPageDef& def : PvJOptionPages())
                if (def.PageId == pageId && def.Create)
                    return true;
            return false;
        };
        // The text is noted before the reply is chosen, so a question that no test expected still
        // appears in asked. Replies are taken from the front of answers; with none left, the box's
        // own default is used, or kMrOk if it has none, and the run goes on without waiting for a
        // user.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            asked << r.Text;
            if (!answers.isEmpty())
                return answers.takeFirst();
            return r.DefaultResult ? r.DefaultResult : kMrOk;
        });
    }
    void TearDown() override
    {
        // Widgets waiting for deletion go first, while the globals below still point at live
        // modules that their destructors may reach.
        uitest::flushDeletes();
        TfrmPvJWizardUploadBlog::OptionsDialog() = {};
        TfrmPvJWizardUploadBlog::OptionPageAvailable() = {};
        // The registry is shared by the whole program. A page left in it would reach later tests,
        // and PublishOptionsNeedTheirPage starts by expecting its page to be absent.
        PvJClearOptionPages();
        // The service set in SetUp captures this fixture, so it has to be replaced before the
        // fixture is destroyed.
        pv::setMessageService(previous);
        dmMyArticle = nullptr;
        PvQjFileStorage = nullptr;
        dmPhotoAlbum = nullptr;
        dmOptions = nullptr;
        dmQessikDB = nullptr;
    }
    // One account with the given blogs (ids from 701), loaded into the article library.
    void blogs(int count)
    {
        // The account row is inserted here and nowhere else, so a test calls this once and adds
        // later blogs with addBlog. With a count of 0 just the account is written, and the commit
        // and the load come with the first addBlog.
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                   "values (601, 'Travel', 'me', 7, '')"));
        for (int i = 0; i < count; ++i)
            addBlog(701 + i);
        dmMyArticle = module.get();
    }
    // Needs account 601 to exist. The name is built from the id, as in "Blog 701", and the tests
    // compare against that text. The row is committed and the article library loaded again, so
    // that a tree opened afterwards shows the blog.
    void addBlog(int id)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                   "values (?, ?, 'x', 601, 1)"),
                    {id, QStringLiteral("Blog %1").arg(id)});
        db->Commit();
        module->Load();
    }
    // The blog keeps its pictures on its own server (or, with false, has no storage).
    void ownStorage(int id, bool set)
    {
        // Both columns change together: ownStorage(701, true) stores id 701 with type 11, and
        // false writes null to both. The reload passes the change on to the trees.
        db->Execute(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_PHOTO_STORAGE_ID = ?, PQZJBL_PHOTO_STORAGE_TYPE = ? where PQZJBL_ID = ?"),
                    {set ? QVariant(id) : QVariant(), set ? QVariant(11) : QVariant(), id});
        db->Commit();
        module->Load();
    }
    // Fills in the id alone and keeps the given order. Tests pass {702, 701} on purpose, to see
    // the wizard return the targets in tree order with their names.
    static TPvJPublishTargetInfoArray targets(std::initializer_list<int> ids)
    {
        TPvJPublishTargetInfoArray out;
        for (int id : ids) {
            TPvJPublishTargetInfoRec t;
            t.TargetId = id;
            out << t;
        }
        return out;
    }
    // Runs the wizard on args; drive acts on it once it is up and must end it (else Cancel does).
    bool run(TPvJPublishWizardArgs& args, const Drive& drive)
    {
        auto* wizard = new TfrmPvJWizardUploadBlog();
        // This has to be set up before Execute, which does not return until the wizard has ended;
        // drive runs while Execute is still waiting.
        uitest::whenModal([&](QWidget* w) {
            auto* shown = qobject_cast<TfrmPvJWizardUploadBlog*>(w);
            EXPECT_EQ(shown, wizard);
            if (!shown)
                return;
            drive(shown);
            // A failed ASSERT inside drive leaves just that lambda, with the wizard still open.
            // Cancelling it here lets Execute return, so the test fails instead of hanging.
            if (shown->isVisible())
                shown->acCancel->trigger();
        });
        // The result is kept before the deletions are flushed. The wizard object no longer exists
        // once run returns, so tests copy what they need from it inside drive.
        const bool ok = wizard->Execute(args);
        // The closed wizard goes now, with its trees, and not while the next one runs.
        uitest::flushDeletes();
        return ok;
    }
    // The next Options dialog, once up: picks storage on the picture page (empty: none) and ends
    // with OK, or Cancel when cancel is set.
    static void answerOptions(TfrmPvJWizardUploadBlog* owner, const QString& storage, bool cancel, int* pageShown)
    {
        // The values are captured by copy because this method returns before the dialog opens. For
        // the same reason pageShown must point to a variable that lives until the dialog has
        // closed.
        uitest::whenModal(
            [=](QWidget* w) {
                auto* dialog = qobject_cast<TfrmPvQjOptions*>(w);
                ASSERT_TRUE(dialog);
                *pageShown = dialog->PageId;
                // The storage question opens the dialog with flag 1, while the wizard's own
                // options button opens it with 0, as PublishOptionsNeedTheirPage checks.
                EXPECT_EQ(dialog->PageFlag, 1);
                auto* frame = qobject_cast<TframPictureUploadOptions*>(dialog->PageFrame(8));
                // The choice is made even when Cancel follows, so the cancelled case shows that a
                // picked but unconfirmed storage does not count.
                if (frame && !storage.isEmpty())
                    frame->cxcbDefaultStorage->setCurrentText(storage);
                if (cancel)
                    dialog->acCancel->trigger();
                else
                    dialog->acOk->trigger();
                // A dialog that stayed open after OK or Cancel is rejected, otherwise the wizard
                // below it would wait for ever.
                if (dialog->isVisible())
                    dialog->reject();
            },
            owner);
    }

    // Members are destroyed in reverse order of declaration, so the database module goes before
    // its file, and the settings storage before its folder. Keep that order when adding members.
    TempDatabase file;
    TempFolder settings;
    std::unique_ptr<TPvQjFileStorage> storage = std::make_unique<TPvQjFileStorage>(settings.path());
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    // Left empty here because it is built on a signed-in database, which exists only once SetUp
    // has run.
    std::unique_ptr<TdmOptions> options;
    std::unique_ptr<TdmMyArticle> module = std::make_unique<TdmMyArticle>();
    TdmPhotoAlbum album;
    pv::MessageService previous;
    // Message texts in the order they came up. Tests that loop over cases clear this list and
    // answers at the start of each case, so that nothing carries over.
    QStringList asked;
    QList<int> answers;
};

const QString kNoBlog = "Please select a web jotara to share your post.";
const QString kMediaQuestion =
    "The entry(s) that you are about to publish contain some photos that need to be uploaded too, but you have not yet set "
    "up a default picture upload storage. Do you want to set up a default picture upload storage now?\n\n"
    "Click \"Yes\" to set up a default picture upload storage.\nClick \"No\" to cancel publishing blogs.";

// n is the number of entries times the number of checked blogs, so 3 entries for 4 blogs ask about
// 12 windows. The whole text is compared, line breaks included.
QString windowsQuestion(int n)
{
    return QStringLiteral("Jotara will launch %1 web browser windows to show the published posts upon success. Are you sure "
                          "that you want so many web browser windows to be opened?\n\n"
                          "Click \"Yes\" if you want Jotara to launch the browser windows upon success.\n"
                          "Click \"No\" if you don't want Jotara to launch the browser windows.\n"
                          "Click \"Cancel\" to cancel this action.")
        .arg(n);
}

TEST_F(PublishWizard, ALoneBlogIsCheckedAtOpenAndNextHasTheFocus)
{
    struct Case {
        int blogs;
        int checked;
        bool nextFocused;
    };
    const Case cases[] = {{1, 1, true}, {2, 0, false}};
    // The account comes first without blogs, and each pass then adds one. The field blogs is
    // therefore a running total, and the cases must stay in rising order: the first pass adds 701,
    // the second adds 702.
    blogs(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blogs);
        addBlog(700 + c.blogs);
        TPvJPublishWizardArgs args;
        args.Count = 1;
        run(args, [&](TfrmPvJWizardUploadBlog* w) {
            EXPECT_EQ(w->windowTitle(), "Share To Web Jotara");
            EXPECT_EQ(w->GetActivePageIndex(), 0);
            EXPECT_EQ(w->lblPageMainTitle->text(), "Select Web Jotara");
            EXPECT_EQ(w->acNext->text(), "&Share");
            EXPECT_FALSE(w->acBack->isEnabled());
            // The first pass checks blog 701 by itself. The second expects a count of 0, so that
            // check must not survive into the next wizard.
            EXPECT_EQ(w->framTargetTree->GetSelectedCount(), c.checked);
            EXPECT_EQ(w->focusWidget() == w->btnNext, c.nextFocused);
        });
    }
}

TEST_F(PublishWizard, NextWithoutACheckedBlogSaysSoAndStays)
{
    blogs(2);
    TPvJPublishWizardArgs args;
    args.Count = 1;
    // Starts at a value that is no page, so a drive that never ran cannot pass for one that stayed
    // on page 0.
    int page = -1;
    EXPECT_FALSE(run(args, [&](TfrmPvJWizardUploadBlog* w) {
        w->acNext->trigger();
        page = w->GetActivePageIndex();
    }));
    EXPECT_EQ(asked, QStringList{kNoBlog});
    EXPECT_EQ(page, 0);
}

TEST_F(PublishWizard, PicturesWithoutStorageAskForADefaultStorage)
{
    struct Case {
        const char* name;
        int photoStorageOf;  // a blog with its own storage
        bool defaultBefore;  // a default storage set before
        int answer;          // to the question
        QString pick;        // on the options page; empty: left as it is
        bool cancelOptions;
        bool asked;
        int page;            // where the wizard is afterwards
    };
    // With no default and no storage on the blog, the question comes up. "Yes" opens page 8, and
    // just a storage confirmed with OK lets the wizard go on to page 2. The last two cases each
    // provide one of the two sources beforehand, and either one is enough to skip the question.
    const Case cases[] = {
        {"No stays", 0, false, kMrNo, "", false, true, 0},
        {"Yes, options left without storage", 0, false, kMrYes, "", false, true, 0},
        {"Yes, options cancelled", 0, false, kMrYes, "Blog server storage", true, true, 0},
        {"Yes, storage chosen", 0, false, kMrYes, "Blog server storage", false, true, 2},
        {"default storage set", 0, true, 0, "", false, false, 2},
        {"blog has its own storage", 701, false, 0, "", false, false, 2},
    };
    // Without this registration the wizard's availability hook would answer false for the picture
    // page, and the "Yes" cases would have no page to open.
    PvJRegisterOptionPage(TframPictureUploadOptions::OptionPage());
    blogs(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        answers.clear();
        // Both storage sources are set again for each case, on or off. A default chosen in "Yes,
        // storage chosen" could otherwise satisfy the cases after it.
        ownStorage(701, c.photoStorageOf == 701);
        album.SetDefaultUploadAlbum(c.defaultBefore ? TPvLkSelectedAlbumRec{11, "Blog server storage", 11} : TPvLkSelectedAlbumRec{});
        TPvJPublishWizardArgs args;
        args.Count = 1;
        args.MediaFlag = 1;
        // Cases that expect no question queue no answer. Should one come up anyway, it gets its
        // default reply and the check of asked fails.
        if (c.answer)
            answers << c.answer;
        int page = -1;
        int optionsPage = -1;
        run(args, [&](TfrmPvJWizardUploadBlog* w) {
            // The reply to the dialog is prepared before Next, because that one trigger runs the
            // question and the dialog to their end before it returns.
            if (c.answer == kMrYes)
                answerOptions(w, c.pick, c.cancelOptions, &optionsPage);
            w->acNext->trigger();
            page = w->GetActivePageIndex();
        });
        EXPECT_EQ(asked, c.asked ? QStringList{kMediaQuestion} : QStringList{});
        // A value of -1 means that no Options dialog was opened.
        EXPECT_EQ(optionsPage, c.answer == kMrYes ? 8 : -1);
        EXPECT_EQ(page, c.page);
    }
}

TEST_F(PublishWizard, ManyBrowserWindowsAreAskedFor)
{
    struct Case {
        int entries;
        std::uint8_t browse;
        int answer; // 0: no question expected
        bool ok;
        std::uint8_t browseOut;
    };
    // With four blogs checked, 3 entries make 12 windows and 2 entries make 8, so the limit lies
    // between those two. "No" still publishes and returns a BrowseFlag of 0. "Cancel" ends neither
    // the page nor the wizard; run then cancels it and the flag stays 1.
    const Case cases[] = {
        {3, 1, kMrNo, true, 0},      // 12 windows, "No": published without windows
        {3, 1, kMrYes, true, 1},     // "Yes": with them
        {3, 1, kMrCancel, false, 1}, // "Cancel" stays on the page; the wizard is then cancelled
        {2, 1, 0, true, 1},          // 8 windows: no question
        {3, 0, 0, true, 0},          // browsing off: no question
    };
    blogs(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, answer " << c.answer);
        asked.clear();
        answers.clear();
        if (c.answer)
            answers << c.answer;
        TPvJPublishWizardArgs args;
        args.Count = c.entries;
        args.BrowseFlag = c.browse;
        args.Targets = targets({701, 702, 703, 704});
        int pageAfterShare = -1;
        const bool ok = run(args, [&](TfrmPvJWizardUploadBlog* w) {
            // The targets in args arrive already checked, so the first Next goes straight to the
            // options page. The second one shares, and that is where the question belongs.
            w->acNext->trigger();
            ASSERT_EQ(w->GetActivePageIndex(), 2);
            w->acNext->trigger();
            // The wizard may be closed by now, but its object lives until run flushes the
            // deletions, so the page can still be read.
            pageAfterShare = w->GetActivePageIndex();
        });
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(asked, c.answer ? QStringList{windowsQuestion(c.entries * 4)} : QStringList{});
        EXPECT_EQ(args.BrowseFlag, c.browseOut);
        if (!c.ok)
            EXPECT_EQ(pageAfterShare, 2);
        else
            EXPECT_EQ(args.Targets.size(), 4);
    }
}

TEST_F(PublishWizard, TheDraftBoxGovernsThePrimaryBlogSelector)
{
    blogs(2);
    TPvJPublishWizardArgs args;
    args.Count = 1;
    args.DraftMode = 1;
    args.Targets = targets({702, 701});
    QStringList seen;
    run(args, [&](TfrmPvJWizardUploadBlog* w) {
        w->acNext->trigger();
        ASSERT_EQ(w->GetActivePageIndex(), 2);
        EXPECT_EQ(w->lblPageMainTitle->text(), "Post Options");
        EXPECT_TRUE(w->acBack->isVisible());
        // Records the selector's text with 1 for enabled or 0 for disabled, so each entry in seen
        // covers both at once, such as "Blog 701 1".
        auto state = [&] { seen << QStringLiteral("%1 %2").arg(w->cxpePrimaryBlog->text()).arg(w->cxpePrimaryBlog->isEnabled()); };
        state();
        // The click goes 8 pixels from the left edge, onto the box itself. The widget can be wider
        // than its box and label, and a click in its middle could then miss both.
        QTest::mouseClick(w->cbDraft, Qt::LeftButton, {}, QPoint(8, w->cbDraft->height() / 2));
        state();
        QTest::mouseClick(w->cbDraft, Qt::LeftButton, {}, QPoint(8, w->cbDraft->height() / 2));
        state();
        // Back and no blog checked: nothing to choose from.
        w->acBack->trigger();
        EXPECT_EQ(w->GetActivePageIndex(), 0);
        w->acUnselectAll->trigger();
        // The page is shown directly because Next refuses to leave page 0 with no blog checked, so
        // the empty selector could not be reached that way.
        w->ShowOptionsPage();
        state();
    });
    // The first checked blog in tree order is the primary one.
    EXPECT_EQ(seen, QStringList({"Blog 701 1", "(Publish as Draft) 0", "Blog 701 1", "(No Primary Blog) 0"}));
}

TEST_F(PublishWizard, ThePrimaryBlogIsPickedAmongTheCheckedBlogs)
{
    blogs(3);
    TPvJPublishWizardArgs args;
    args.Count = 1;
    args.DraftMode = 1;
    args.Targets = targets({701, 702});
    bool uncheckedShown = true;
    bool popupClosed = false;
    QString text;
    ASSERT_TRUE(run(args, [&](TfrmPvJWizardUploadBlog* w) {
        w->acNext->trigger();
        ASSERT_EQ(w->GetActivePageIndex(), 2);
        w->cxpePrimaryBlog->click();
        ASSERT_TRUE(w->pnlPrimaryBlogPopup->isVisible());
        // Only the checked blogs are offered.
        uncheckedShown = w->framPrimaryTree->IndexOf(703).isValid();
        const QModelIndex blog = w->framPrimaryTree->IndexOf(702);
        ASSERT_TRUE(blog.isValid());
        QTreeView* view = w->framPrimaryTree->tvBlogList;
        // The row is scrolled into view first, because its rectangle is what the click is aimed
        // with. The click goes to the viewport, the widget in which an item view receives its
        // mouse events.
        view->scrollTo(blog);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(blog).center());
        popupClosed = !w->pnlPrimaryBlogPopup->isVisible();
        text = w->cxpePrimaryBlog->text();
        w->acNext->trigger();
    }));
    EXPECT_FALSE(uncheckedShown);
    EXPECT_TRUE(popupClosed);
    EXPECT_EQ(text, "Blog 702");
    EXPECT_EQ(args.PrimaryBlog.BlogListId, 702);
    // The index counts from zero among the checked blogs in tree order: 701 is 0 and 702 is 1.
    EXPECT_EQ(args.PrimaryBlog.Index, 1);
}

TEST_F(PublishWizard, ExecuteReturnsTheDraftBoxAndThePrimaryBlog)
{
    struct Case {
        const char* name;
        std::uint8_t draftIn;
        int clicks; // on the draft box
        int primaryIn;
        std::uint8_t draftOut;
        int primaryOut;
        int primaryIndex;
    };
    // The targets come in tree order (701, 702); the selector takes the first checked blog on the
    // options page unless the box is checked by then.
    const Case cases[] = {
        {"mixed kept", 2, 0, 0, 2, 701, 0},
        {"not drafts, then checked", 1, 1, 0, 0, 701, 0},
        {"drafts, then unchecked", 0, 1, 0, 1, 0, -1}, // the selector was never set
        {"drafts kept", 0, 0, 703, 0, 703, -1},        // a primary blog not among the checked ones
        {"not drafts kept", 1, 0, 703, 1, 701, 0},
    };
    blogs(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvJPublishWizardArgs args;
        args.Count = 1;
        args.DraftMode = c.draftIn;
        args.PrimaryBlog.BlogListId = c.primaryIn;
        // Given in reverse so that the order checked below can come from the tree alone.
        args.Targets = targets({702, 701});
        const bool ok = run(args, [&](TfrmPvJWizardUploadBlog* w) {
            EXPECT_EQ(w->cbDraft->checkState(), c.draftIn == 0 ? Qt::Checked : c.draftIn == 1 ? Qt::Unchecked : Qt::PartiallyChecked);
            w->acNext->trigger();
            for (int i = 0; i < c.clicks; ++i)
                QTest::mouseClick(w->cbDraft, Qt::LeftButton, {}, QPoint(8, w->cbDraft->height() / 2));
            w->acNext->trigger();
        });
        ASSERT_TRUE(ok);
        EXPECT_EQ(args.DraftMode, c.draftOut);
        EXPECT_EQ(args.PrimaryBlog.BlogListId, c.primaryOut);
        EXPECT_EQ(args.PrimaryBlog.Index, c.primaryIndex);
        // Targets in tree order, nothing scheduled, no blog-list infos, no interval.
        ASSERT_EQ(args.Targets.size(), 2);
        EXPECT_EQ(args.Targets[0].TargetId, 701);
        EXPECT_EQ(args.Targets[0].TargetName, "Blog 701");
        EXPECT_EQ(args.Targets[1].TargetId, 702);
        EXPECT_EQ(args.Targets[0].ScheduleTime, pv::kDateTimeNotSet);
        EXPECT_TRUE(args.BlogListInfos.isEmpty());
        EXPECT_EQ(args.IntervalMinutes, 0);
    }
}

// The wizard is changed before it is cancelled, and the arguments hold values that differ from
// what it would return, so any write to them on the way out would show.
TEST_F(PublishWizard, CancelOnEitherPageLeavesTheArgumentsAsTheyWere)
{
    blogs(3);
    for (int page : {0, 2}) {
        SCOPED_TRACE(page);
        TPvJPublishWizardArgs args;
        args.Count = 2;
        args.DraftMode = 0;
        args.BrowseFlag = 1;
        args.IntervalMinutes = 9;
        args.PrimaryBlog = {702, 1};
        args.Targets = targets({702});
        // Differs from the stored name "Blog 702", so a name filled in from the tree would be
        // noticed.
        args.Targets[0].TargetName = "given";
        TPvJPublishBlogListInfoRec info;
        info.BlogId = 702;
        args.BlogListInfos << info;
        args.Signature.Id = 5;
        const bool ok = run(args, [&](TfrmPvJWizardUploadBlog* w) {
            w->acSelectAll->trigger();
            QTest::mouseClick(w->cbDraft, Qt::LeftButton, {}, QPoint(8, w->cbDraft->height() / 2));
            if (page == 2) {
                w->acNext->trigger();
                ASSERT_EQ(w->GetActivePageIndex(), 2);
            }
            w->acCancel->trigger();
        });
        EXPECT_FALSE(ok);
        ASSERT_EQ(args.Targets.size(), 1);
        EXPECT_EQ(args.Targets[0].TargetName, "given");
        EXPECT_EQ(args.BlogListInfos.size(), 1);
        EXPECT_EQ(args.DraftMode, 0);
        EXPECT_EQ(args.BrowseFlag, 1);
        EXPECT_EQ(args.IntervalMinutes, 9);
        EXPECT_EQ(args.PrimaryBlog.BlogListId, 702);
        EXPECT_EQ(args.PrimaryBlog.Index, 1);
        EXPECT_EQ(args.Signature.Id, 5);
    }
}

TEST_F(PublishWizard, SelectAllUnselectAllAndTheHiddenMenuItems)
{
    blogs(3);
    TPvJPublishWizardArgs args;
    args.Count = 1;
    run(args, [&](TfrmPvJWizardUploadBlog* w) {
        QStringList shown;
        for (QAction* a : w->pmAction->actions())
            if (a->isVisible())
                shown << a->text();
        EXPECT_EQ(shown, QStringList({"&Select All", "&Unselect All"}));
        EXPECT_FALSE(w->btnActivation->isVisible());
        w->acSelectAll->trigger();
        EXPECT_EQ(w->framTargetTree->GetSelectedCount(), 3);
        w->acUnselectAll->trigger();
        EXPECT_EQ(w->framTargetTree->GetSelectedCount(), 0);
    });
}

TEST_F(PublishWizard, TheIntervalBoxTakesDigitsOnly)
{
    blogs(1);
    auto* wizard = new TfrmPvJWizardUploadBlog();
    wizard->cbSetInterval->setChecked(true);
    QSpinBox* box = wizard->cxsedIntervalInMin;
    box->setFocus();
    // Selecting the current text makes the typed digits replace it. The letters, the minus and the
    // dot are refused one by one, which leaves "12" from "1a2-b.".
    box->selectAll();
    QTest::keyClicks(box, "1a2-b.");
    EXPECT_EQ(box->text(), "12");
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "1");
    // Beyond the range the value is held at the maximum.
    box->selectAll();
    QTest::keyClicks(box, "99999");
    // Makes the spin box turn its text into a value now, without waiting for Enter or for the
    // focus to leave.
    box->interpretText();
    EXPECT_LE(box->value(), box->maximum());
    wizard->close();
    uitest::flushDeletes();
}

TEST_F(PublishWizard, TheSignatureChoiceIsSavedOnShareAndOfferedNextTime)
{
    blogs(1);
    // Row 1 comes first, then row 0. The second pass has to overwrite a saved choice, so row 0
    // cannot pass merely by being where a new list starts.
    for (const int row : {1, 0}) {
        SCOPED_TRACE(row);
        int chosenId = 0;
        TPvJPublishWizardArgs args;
        args.Count = 1;
        ASSERT_TRUE(run(args, [&](TfrmPvJWizardUploadBlog* w) {
            w->acNext->trigger();
            ASSERT_GT(w->cxcbSignature->count(), row);
            w->cxcbSignature->setCurrentIndex(row);
            // The size list is set one row further than the signature, giving 2 and then 1, so
            // mixing up the two saved values would fail.
            w->cxcbIconSize->setCurrentIndex(row + 1);
            chosenId = w->GetChosenSignature().Id;
            w->acNext->trigger();
        }));
        EXPECT_NE(chosenId, 0);
        EXPECT_EQ(args.Signature.Id, chosenId);
        EXPECT_EQ(args.Signature.Size, row + 1);
        // The next wizard starts with that choice.
        auto* next = new TfrmPvJWizardUploadBlog();
        // This wizard is built but never executed, so the saved choice must already be in place
        // after construction.
        EXPECT_EQ(next->cxcbSignature->currentIndex(), row);
        EXPECT_EQ(next->cxcbIconSize->currentIndex(), row + 1);
        EXPECT_EQ(next->GetChosenSignature().Id, chosenId);
        next->close();
        uitest::flushDeletes();
    uitest::flushDeletes();
    }
}

// The button needs both the registered page 6 and an attached Options dialog. A new wizard is
// built for each combination: neither page nor button, page without dialog, then both.
TEST_F(PublishWizard, PublishOptionsNeedTheirPage)
{
    blogs(1);
    auto* without = new TfrmPvJWizardUploadBlog();
    EXPECT_FALSE(without->btnPublishOptions->isEnabled());
    EXPECT_FALSE(without->btnPublishOptions->toolTip().isEmpty());
    without->close();
    uitest::flushDeletes();

    TPvJOptionPageDef page;
    page.PageId = 6;
    // An empty widget will do, because the availability hook looks only for a page that has a
    // Create function.
    page.Create = [](TfrmPvQjOptions&, QWidget* parent) -> QWidget* { return new QWidget(parent); };
    PvJRegisterOptionPage(page);
    // A program that attached no Options dialog does not offer it either.
    const auto attached = TfrmPvJWizardUploadBlog::OptionsDialog();
    TfrmPvJWizardUploadBlog::OptionsDialog() = {};
    auto* detached = new TfrmPvJWizardUploadBlog();
    EXPECT_FALSE(detached->btnPublishOptions->isEnabled());
    detached->close();
    uitest::flushDeletes();
    TfrmPvJWizardUploadBlog::OptionsDialog() = attached;
    TPvJPublishWizardArgs args;
    args.Count = 1;
    int shownPage = -1;
    int flag = -1;
    run(args, [&](TfrmPvJWizardUploadBlog* w) {
        EXPECT_TRUE(w->btnPublishOptions->isEnabled());
        w->acNext->trigger();
        // Set up before the click, which returns only after the dialog has closed. That is also
        // why capturing by reference works here.
        uitest::whenModal(
            [&](QWidget* m) {
                auto* dialog = qobject_cast<TfrmPvQjOptions*>(m);
                ASSERT_TRUE(dialog);
                shownPage = dialog->PageId;
                flag = dialog->PageFlag;
                dialog->acCancel->trigger();
            },
            w);
        w->btnPublishOptions->click();
    });
    EXPECT_EQ(shownPage, 6);
    EXPECT_EQ(flag, 0);
}

} // namespace
