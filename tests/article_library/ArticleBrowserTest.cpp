// The article browser and its entry list on real entries: navigation state, the group row, the
// caption, the count, printing, finding and the lists' own rules.
#include "EntryTaskFixture.h"

#include "article_library/dmArticleList.h"
#include "article_library/framArticleList.h"
#include "article_library/frmPvJArticleBrowser.h"
#include "core/PvQjFileStorage.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QDialog>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

using namespace pvtest;

namespace {

// Builds a title record by hand, apart from the database: tests pass ids from SaveEntry when the
// text must load, or an invented one such as 99 when the entry is to be skipped. Format 0 is rich
// text, 1 is HTML. Both dates are fixed, so nothing here depends on the clock through them.
TPvJArticleTitleInfoRec Entry(std::int32_t id, const QString& title, std::uint8_t format = 0)
{
    TPvJArticleTitleInfoRec e;
    e.ArticleId = id;
    e.Title = title;
    e.SourceType = format;
    e.ArticleDateTime = 45000.5;
    e.LastModified = 45001.25;
    return e;
}

// Runs each test with the program's message boxes and printing redirected into string lists, so
// nothing waits for a user. Both hooks reach beyond the fixture and capture it, so TearDown has to
// undo them before it goes.
class ArticleBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records the text and answers with the first button offered, or OK when the request names
        // no buttons. A test that needs another answer must install its own service.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
        // Joins the ids of one print call into one string, so the list holds one item per print
        // job: printing entries 4 and 7 together gives "4,7", not two items.
        TfrmPvJArticleBrowser::SetPrintHandler([this](const TPvJArticleTitleInfoArray& entries, QWidget*) {
            QStringList ids;
            for (const auto& e : entries)
                ids << QString::number(e.ArticleId);
            printed << ids.join(u',');
        });
    }
    void TearDown() override
    {
        TfrmPvJArticleBrowser::SetPrintHandler({});
        pv::setMessageService(previous);
        // The QPointer is null if the test has already deleted the window, and deleting null does
        // nothing. The window goes here, while the database member still exists.
        delete browser.data();
    }

    // Opens a window over a fresh task and remembers it. With firstId 0 it starts at the first
    // entry that can be browsed. An earlier window is not deleted by a second call, so a test that
    // reopens deletes the old one first; otherwise TearDown would reach only the newest.
    TfrmPvJArticleBrowser* Open(const TPvJArticleTitleInfoArray& entries, std::int32_t firstId = 0)
    {
        browser = TfrmPvJArticleBrowser::ShowArticleBrowser(pv::IntfPtr<IPvQjArticleTaskUI>(db.NewTask().get()), entries, firstId);
        return browser.data();
    }

    // The defaulted comparison lets one EXPECT_EQ check all four buttons together, in the order
    // first, previous, next, last.
    struct NavState {
        bool first, previous, next, last;
        bool operator==(const NavState&) const = default;
    };
    NavState State() const
    {
        return {browser->acFirstArticle->isEnabled(), browser->acPreviousArticle->isEnabled(), browser->acNextArticle->isEnabled(),
                browser->acLastArticle->isEnabled()};
    }

    EntryTaskFixture db;
    // Clears itself when the window is destroyed, which lets tests delete the window themselves
    // without leaving TearDown a dangling pointer.
    QPointer<TfrmPvJArticleBrowser> browser;
    QStringList messages;
    QStringList printed;
    // The service found at SetUp, put back at TearDown so later tests get it unchanged.
    pv::MessageService previous;
};

TEST_F(ArticleBrowser, StepsThroughEntriesWithTheButtonsFollowingThePosition)
{
    const int a = db.SaveEntry(QStringLiteral("Monday"), QStringLiteral("rain all day"));
    const int b = db.SaveEntry(QStringLiteral("Tuesday"), QStringLiteral("sun at last"));
    const int c = db.SaveEntry(QStringLiteral("Wednesday"), QStringLiteral("wind"));
    // An HTML entry is not browsed and not counted.
    ASSERT_NE(Open({Entry(a, "Monday"), Entry(b, "Tuesday"), Entry(99, "Markup", 1), Entry(c, "Wednesday")}), nullptr);

    EXPECT_EQ(browser->StatusText(), QStringLiteral("Total: 3"));
    EXPECT_EQ(browser->TitleText(), QStringLiteral("Monday"));
    EXPECT_EQ(browser->CurrentPage(), TfrmPvJArticleBrowser::PageRVEditor);
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Monday - Parvane Jotara"));
    // On the first of three entries there is nothing before it, so only the two forward commands
    // are enabled.
    EXPECT_EQ(State(), (NavState{false, false, true, true}));

    struct Step {
        QAction* action;
        const char* title;
        NavState state;
    };
    // The rows depend on their order, as each starts where the one before ended: Monday, Tuesday,
    // Wednesday, back to Tuesday, then Monday. Tuesday is reached from both sides and must give
    // the same state each time.
    const Step steps[] = {
        {browser->acNextArticle, "Tuesday", {true, true, true, true}},
        {browser->acLastArticle, "Wednesday", {true, true, false, false}},
        {browser->acPreviousArticle, "Tuesday", {true, true, true, true}},
        {browser->acFirstArticle, "Monday", {false, false, true, true}},
    };
    for (const Step& s : steps) {
        // Triggering a disabled action does nothing in Qt, so a wrong state after one step also
        // makes the next step miss its title.
        s.action->trigger();
        EXPECT_EQ(browser->TitleText(), QString::fromLatin1(s.title)) << s.action->text().toStdString();
        EXPECT_EQ(State(), s.state) << s.action->text().toStdString();
    }

    // Print prints the shown entry, Print All every entry handed over.
    browser->acNextArticle->trigger();
    browser->acPrintDefault->trigger();
    browser->acPrintAll->trigger();
    // The HTML entry 99 is left out of the total yet is part of Print All. With ids 1, 2 and 3 the
    // list would be "2" from the first command and "1,2,99,3" from the second.
    EXPECT_EQ(printed, (QStringList{QString::number(b), QStringLiteral("%1,%2,99,%3").arg(a).arg(b).arg(c)}));
}

TEST_F(ArticleBrowser, OneEntryDisablesNavigationAndStartsAtTheGivenEntry)
{
    const int a = db.SaveEntry(QStringLiteral("Only one"), QStringLiteral("text"));
    ASSERT_NE(Open({Entry(a, "Only one")}, a), nullptr);
    EXPECT_EQ(browser->StatusText(), QStringLiteral("Total: 1"));
    // A single entry is both first and last, so neither direction has anywhere to go.
    EXPECT_EQ(State(), (NavState{false, false, false, false}));
    EXPECT_EQ(browser->TitleText(), QStringLiteral("Only one"));
}

TEST_F(ArticleBrowser, GroupRowShowsTheFlatListWithoutNavigation)
{
    const int a = db.SaveEntry(QStringLiteral("First"), QStringLiteral("one"));
    const int b = db.SaveEntry(QStringLiteral("Second"), QStringLiteral("two"));
    // Opening at the second entry matters for the steps below: two moves up are needed to get from
    // it to the group row.
    ASSERT_NE(Open({Entry(a, "First"), Entry(b, "Second")}, b), nullptr);
    EXPECT_TRUE(browser->NavigationPanelShown());

    browser->NavigationList->Navigate(1); // from the first entry up to the group row
    // The call before went from Second to First; this one goes from First to the group row above
    // it.
    browser->NavigationList->Navigate(1);
    EXPECT_TRUE(browser->NavigationList->IsGroupRowFocused());
    EXPECT_EQ(browser->CurrentPage(), TfrmPvJArticleBrowser::PageArticleListRoot);
    EXPECT_FALSE(browser->NavigationPanelShown());
    // On the group row the caption takes the group's own title in place of an entry's.
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("Entries - Parvane Jotara"));

    // The flat list holds no group row; opening its row shows that entry.
    EXPECT_EQ(browser->FlatList->tlArticleList->topLevelItemCount(), 2);
    browser->FlatList->tlArticleList->setCurrentItem(browser->FlatList->tlArticleList->topLevelItem(1));
    // Calls the handler directly, as the list does when a row is opened. Kind 1 marks a rich text
    // row, which is format 0 in the title record; kind 2 matches format 1.
    browser->FlatList->OnOpenArticle(b, 1);
    EXPECT_EQ(browser->TitleText(), QStringLiteral("Second"));
    EXPECT_TRUE(browser->NavigationPanelShown());
}

// Tests both sides of the limit: 30 characters stay whole, while 31 are cut to the first 30 and
// followed by three dots.
TEST_F(ArticleBrowser, CaptionCutsTitlesLongerThanThirty)
{
    const QString thirty = QStringLiteral("A").repeated(30);
    const QString thirtyOne = QStringLiteral("B").repeated(31);
    const int a = db.SaveEntry(thirty, QStringLiteral("x"));
    const int b = db.SaveEntry(thirtyOne, QStringLiteral("y"));
    ASSERT_NE(Open({Entry(a, thirty), Entry(b, thirtyOne)}), nullptr);
    EXPECT_EQ(browser->windowTitle(), thirty + QStringLiteral(" - Parvane Jotara"));
    browser->acNextArticle->trigger();
    EXPECT_EQ(browser->windowTitle(), QStringLiteral("B").repeated(30) + QStringLiteral("... - Parvane Jotara"));
}

TEST_F(ArticleBrowser, NoRichTextEntryClosesTheWindowAtOnce)
{
    // Two ways to have nothing to browse: no entries at all, and a list whose one entry is HTML
    // and so is filtered out.
    for (const TPvJArticleTitleInfoArray& entries : {TPvJArticleTitleInfoArray{}, TPvJArticleTitleInfoArray{Entry(5, "Markup", 1)}}) {
        EXPECT_EQ(Open(entries), nullptr);
        // Delivers pending deferred deletions by hand, since the test body runs no event loop that
        // would do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(browser.isNull());
    }
}

TEST_F(ArticleBrowser, FindSelectsTheMatchAndSaysWhenThereIsNone)
{
    const int a = db.SaveEntry(QStringLiteral("Walk"), QStringLiteral("We walked along the river to the old mill."));
    ASSERT_NE(Open({Entry(a, "Walk")}), nullptr);
    // Nothing is selected in a freshly opened entry, so there is nothing to copy until a search
    // selects its match.
    EXPECT_FALSE(browser->acCopyContent->isEnabled());
    browser->FindText(QStringLiteral("river"), true, false, false);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(browser->CopyEnabled());
    EXPECT_TRUE(browser->acCopyContent->isEnabled());
    browser->FindText(QStringLiteral("mountain"), true, false, false);
    // Compares the whole list, so it also proves that the failed search reported once and the
    // successful one not at all.
    EXPECT_EQ(messages, QStringList{QStringLiteral("The text \"mountain\" was not found.")});
}

// A browsed entry reads as written: the view is read-only but keeps the entry's own look (not the
// grey, struck-out look of an entry that may not be edited), and the stored entry is untouched.
TEST_F(ArticleBrowser, ShownEntryIsReadOnlyInItsOwnLook)
{
    const int a = db.SaveEntry(QStringLiteral("Plain"), QStringLiteral("readable words"));
    ASSERT_NE(Open({Entry(a, "Plain")}), nullptr);
    QWidget* pane = browser->findChild<QWidget*>(QStringLiteral("pnEditor"));
    ASSERT_NE(pane, nullptr);
    auto* view = pane->findChild<QTextEdit*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isReadOnly());
    QTextCursor c(view->document());
    // A cursor's character format is that of the character before it, so it has to step past the
    // first character to read the entry's real look.
    c.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat f = c.charFormat();
    EXPECT_FALSE(f.fontStrikeOut());
    EXPECT_FALSE(f.fontUnderline());
    EXPECT_NE(f.foreground().color(), QColor(0x8B, 0x8B, 0x8B));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("readable words")));
}

// The entry's view fills its pane and the lists show their columns: a window a user can read.
TEST_F(ArticleBrowser, EntryViewFillsItsPaneAndListColumnsHaveWidth)
{
    const int a = db.SaveEntry(QStringLiteral("Sized"), QStringLiteral("a paragraph of text"));
    const int b = db.SaveEntry(QStringLiteral("Second"), QStringLiteral("more"));
    ASSERT_NE(Open({Entry(a, "Sized"), Entry(b, "Second")}), nullptr);
    browser->resize(1000, 700);
    // Lets the layout react to the new size before anything is measured.
    QCoreApplication::processEvents();

    QWidget* pane = browser->findChild<QWidget*>(QStringLiteral("pnEditor"));
    ASSERT_NE(pane, nullptr);
    QWidget* view = nullptr;
    // Looks at direct children only, because the view must fill the pane itself, not some
    // container inside it. Hidden children are passed over; if several were visible, the last
    // would be measured.
    for (QWidget* w : pane->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            view = w;
    ASSERT_NE(view, nullptr);
    EXPECT_GT(pane->width(), 400);
    EXPECT_GT(pane->height(), 300);
    EXPECT_EQ(view->size(), pane->size());
    // A later resize reaches the view too.
    browser->resize(1200, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->size(), pane->size());

    // A list with the least width its title column must have.
    struct ListCase {
        TframArticleList* list;
        int minTitle;
    };
    browser->NavigationList->Navigate(1); // group row: the flat list shows
    // The window opened at the first entry, so the call before already reached the group row. This
    // one finds nothing above and leaves the focus there.
    browser->NavigationList->Navigate(1);
    // The flat list has only now come into view, so its columns are measured after the pending
    // layout events.
    QCoreApplication::processEvents();
    // The navigation list shares the window with the entry and may be narrow; the flat list has to
    // give its titles at least 250 pixels.
    for (const ListCase& c : {ListCase{browser->NavigationList, 100}, ListCase{browser->FlatList, 250}}) {
        QTreeWidget* tree = c.list->tlArticleList;
        EXPECT_GE(tree->columnWidth(TframArticleList::colTitle), c.minTitle) << c.list->objectName().toStdString();
        for (int col = 0; col < TframArticleList::colCount; ++col)
            if (!tree->isColumnHidden(col))
                EXPECT_GE(tree->columnWidth(col), 20) << col;
        // The visible columns fit the list without a horizontal scroll.
        int total = 0;
        // Adds up visible columns only, since a hidden one takes no room in the view.
        for (int col = 0; col < TframArticleList::colCount; ++col)
            if (!tree->isColumnHidden(col))
                total += tree->columnWidth(col);
        // One pixel of excess is tolerated: a viewport of 600 accepts columns totalling 601.
        EXPECT_LE(total, tree->viewport()->width() + 1);
    }
}

// Share: nothing goes out before the checks; the shown entry goes to the publish controller.
TEST_F(ArticleBrowser, ShareChecksTheAccountAndTheLockBeforePublishing)
{
    const int open = db.SaveEntry(QStringLiteral("Open entry"), QStringLiteral("text"));
    const int locked = db.SaveEntry(QStringLiteral("Locked entry"), QStringLiteral("text"));
    {
        // Locks the entry in its stored row, over a connection of its own. The records handed to
        // the browser are built alike for both entries and say nothing of a lock, so the refusal
        // has to come from the database.
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("lock"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, db.file.path(), &error));
        // The query is a temporary that ends with this statement, so it no longer uses the
        // connection when that is closed. Passing false only looks the connection up, as it is
        // open already.
        QSqlQuery(QSqlDatabase::database(c, false))
            .exec(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_LOCK = 'Y' where PQZJAR_ID = %1").arg(locked));
        pv::fb::closeConnection(c);
    }
    // Without a publish controller the command stays off and says why.
    ASSERT_NE(Open({Entry(open, "Open entry")}), nullptr);
    EXPECT_FALSE(browser->acPublish->isEnabled());
    EXPECT_FALSE(browser->acPublish->toolTip().isEmpty());
    // The window made without a publish controller is dropped here; the cases below open new ones
    // once the services are set.
    delete browser.data();

    QStringList published;
    int asked = 0;
    bool hasAccount = false;
    // A reference to state shared by all browser windows, not a copy. The functions put into it
    // refer to this test's locals, which is why it is emptied at the end.
    TPvJArticleBrowserServices& services = TfrmPvJArticleBrowser::Services();
    // Reads the flag at the time of the call, so each case can change it without installing the
    // service again.
    services.CommunityAccountExists = [&] { return hasAccount; };
    services.AskSetUpCommunityAccount = [&](QWidget*) { ++asked; };
    services.PublishArticle = [&](QWidget*, std::int32_t id, const QString& title, bool html, bool publish) {
        // Booleans are written as 0 or 1, so "5 Open entry 0 1" means entry 5, not HTML, to be
        // published.
        published << QStringLiteral("%1 %2 %3 %4").arg(id).arg(title).arg(html).arg(publish);
    };
    // One press of Share: the entry shown, whether an account exists, and the prompts, messages
    // and publish calls expected from it.
    struct Case {
        int id;
        bool account;
        int asked;
        QStringList messages, published;
    };
    const QString lockedText = QStringLiteral("This entry has already been locked. In order to post it, you have to unlock it first.");
    // Each case ends in exactly one outcome: without an account the user is asked to set one up, a
    // locked entry gives the message, and an unlocked one with an account is published.
    const Case cases[] = {
        {open, false, 1, {}, {}},
        {locked, true, 0, {lockedText}, {}},
        {open, true, 0, {}, {QStringLiteral("%1 Open entry 0 1").arg(open)}},
    };
    for (const Case& c : cases) {
        hasAccount = c.account;
        asked = 0;
        messages.clear();
        published.clear();
        ASSERT_NE(Open({Entry(open, "Open entry"), Entry(locked, "Locked entry")}, c.id), nullptr);
        // The command is enabled even for a missing account or a locked entry, because those
        // checks run when it is triggered.
        EXPECT_TRUE(browser->acPublish->isEnabled());
        browser->acPublish->trigger();
        EXPECT_EQ(asked, c.asked) << c.id;
        EXPECT_EQ(messages, c.messages) << c.id;
        EXPECT_EQ(published, c.published) << c.id;
        delete browser.data();
    }
    // Drops the functions before the locals they refer to go out of scope.
    services = {};
}

// The panes and the ribbon: their commands switch them, and the next window opens as this one closed.
TEST_F(ArticleBrowser, PaneAndRibbonStateCommandsAndTheirStoredLayout)
{
    QTemporaryDir settings;
    TPvQjFileStorage storage(settings.path());
    // Points the program's storage at a temporary folder, so the layout neither comes from nor
    // reaches the user's settings. It stays set across both windows, since the second has to find
    // what the first left.
    PvQjFileStorage = &storage;
    const int a = db.SaveEntry(QStringLiteral("Layout"), QStringLiteral("text"));
    ASSERT_NE(Open({Entry(a, "Layout")}), nullptr);
    EXPECT_TRUE(browser->InfoPaneShown());
    EXPECT_TRUE(browser->WebGroupShown());
    EXPECT_EQ(browser->acShowHideInfoBar->text(), QStringLiteral("Hide Information Pane"));
    browser->acShowHideInfoBar->trigger();
    EXPECT_FALSE(browser->InfoPaneShown());
    // The caption names what the next trigger will do, so it turns to "Show" as soon as the pane
    // is hidden.
    EXPECT_EQ(browser->acShowHideInfoBar->text(), QStringLiteral("Show Information Pane"));
    EXPECT_EQ(browser->acShowHideRibbon->text(), QStringLiteral("Minimize the Ribbon"));
    browser->acShowHideRibbon->trigger();
    EXPECT_EQ(browser->acShowHideRibbon->text(), QStringLiteral("Maximize the Ribbon"));
    delete browser.data();

    ASSERT_NE(Open({Entry(a, "Layout")}), nullptr);
    EXPECT_FALSE(browser->InfoPaneShown());
    EXPECT_EQ(browser->acShowHideInfoBar->text(), QStringLiteral("Show Information Pane"));
    EXPECT_EQ(browser->acShowHideRibbon->text(), QStringLiteral("Maximize the Ribbon"));
    // Deletes the window here instead of leaving it to TearDown, which runs after the local
    // storage object is gone.
    delete browser.data();
    PvQjFileStorage = nullptr;
}

// Every command shows a picture; the usual keys reach their commands.
TEST_F(ArticleBrowser, CommandsCarryPicturesAndKeys)
{
    const int a = db.SaveEntry(QStringLiteral("Keys"), QStringLiteral("text"));
    const int b = db.SaveEntry(QStringLiteral("Second"), QStringLiteral("text"));
    ASSERT_NE(Open({Entry(a, "Keys"), Entry(b, "Second")}), nullptr);
    // The list is written out by hand, so a new command is checked only once it is added here.
    for (QAction* action : {browser->acFind, browser->acEditArticle, browser->acCopyContent, browser->acPrintDefault,
                            browser->acPublish, browser->acOptions, browser->acShowHideInfoBar, browser->acShowHideRibbon,
                            browser->acFirstArticle, browser->acNextArticle, browser->acHelp, browser->acContactUs})
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    EXPECT_EQ(browser->acFind->shortcut(), QKeySequence(QKeySequence::Find));
    EXPECT_EQ(browser->acPrintDefault->shortcut(), QKeySequence(QKeySequence::Print));
    browser->show();
    QApplication::setActiveWindow(browser.data());
    // Qt delivers shortcuts to the active window only, so the keys below would be lost if sent
    // before activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.data()));
    QTest::keyClick(browser.data(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(browser->TitleText(), QStringLiteral("Second"));
    QTest::keyClick(browser.data(), Qt::Key_P, Qt::ControlModifier);
    // Alt+Right has moved to the second entry, so Ctrl+P prints that one and not the entry the
    // window opened with.
    EXPECT_EQ(printed, QStringList{QString::number(b)});

    // Options opens the program options, owned by no one but shown over the browser, and frees them.
    QString shown;
    // Must be queued before the trigger, which does not return while the dialog is open. The timer
    // fires inside the dialog's own event loop, notes its class and closes it. If no dialog came
    // up, the name stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    browser->acOptions->trigger();
    EXPECT_EQ(shown, QStringLiteral("TfrmPvQjOptions"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With deferred deletions delivered, a dialog still found here would be one left behind by the
    // command, and each use of Options would add another.
    EXPECT_EQ(browser->findChildren<QDialog*>().size(), 0);
}

// Find opens the program's find dialog once per window; its searches reach the shown entry.
TEST_F(ArticleBrowser, FindOpensOneDialogWhoseSearchesReachTheEntry)
{
    int made = 0;
    // Keeps the search function the browser hands to its dialog, so the test can search exactly as
    // the dialog would.
    TfrmPvJArticleBrowser::FindHandler handler;
    TfrmPvJArticleBrowser::SetFindDialogFactory([&](QWidget* owner, TfrmPvJArticleBrowser::FindHandler h) -> QWidget* {
        ++made;
        handler = std::move(h);
        // Made a child of the browser, so it is found by name below and is destroyed along with
        // the window.
        auto* dialog = new QWidget(owner, Qt::Tool);
        dialog->setObjectName(QStringLiteral("findDialog"));
        return dialog;
    });
    const int a = db.SaveEntry(QStringLiteral("Walk"), QStringLiteral("We walked along the river to the old mill."));
    ASSERT_NE(Open({Entry(a, "Walk")}), nullptr);
    browser->acFind->trigger();
    // The second trigger must reuse the dialog; the factory's counter stays at 1.
    browser->acFind->trigger();
    EXPECT_EQ(made, 1);
    auto* dialog = browser->findChild<QWidget*>(QStringLiteral("findDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(handler);
    handler(QStringLiteral("river"), true, false, false);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(browser->acCopyContent->isEnabled()); // the match is selected
    handler(QStringLiteral("mountain"), true, true, false);
    EXPECT_EQ(messages, QStringList{QStringLiteral("The text \"mountain\" was not found.")});
    // The factory is shared by all browser windows and refers to this test's counter and handler,
    // so it is removed before they go.
    TfrmPvJArticleBrowser::SetFindDialogFactory({});
}

// The list frame alone, on a hand-made list: a group with three entries.
class ArticleListFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        table = pv::DataTable::create(TdmArticleList::ListFields());
        // The group row has id -1, and the entries below name that as their parent. Its kind is 0,
        // which sets it apart from entries of kind 1 or 2.
        table->appendRow({-1, 0, QStringLiteral("Entries"), 0, 4, false, false, 1.0, 1.0, nullptr, 0});
        // Values follow the column order of ListFields. The two booleans are read back as draft
        // and locked, the null as a last shared date that is not set, and 3.5 as the entry's date.
        table->appendRow({11, -1, QStringLiteral("a"), 1, 117, true, false, 2.0, nullptr, 3.5, 4});
        table->appendRow({12, -1, QStringLiteral("b"), 2, 117, false, true, 2.0, 7.25, 3.5, 0});
        table->appendRow({13, -1, QStringLiteral("c"), 1, 117, false, false, 2.0, nullptr, 3.5, 0});
        cursor = std::make_unique<pv::DataCursor>(table);
    }
    std::shared_ptr<pv::DataTable> table;
    // Declared after the table, so it is destroyed before it.
    std::unique_ptr<pv::DataCursor> cursor;
};

TEST_F(ArticleListFrame, GroupedPositionsAndEventsFollowNavigation)
{
    TframArticleList list;
    list.SetViewMode(0);
    list.SetArticles(*cursor);
    QList<QPair<int, int>> events;
    // Attached only after the list is filled, so the count below starts at zero whatever filling
    // it may report.
    list.OnFocusedArticleChanged = [&](std::int32_t id, std::uint8_t kind) { events.append({id, kind}); };

    // Direction 0 goes to the first entry, 1 up, 2 down and 3 to the last. The group row is
    // reported as id 0 and kind 0, not with its table id of -1.
    struct Case {
        int direction, id, kind, position;
    };
    const Case cases[] = {{0, 11, 1, kListPositionFirstChild}, {2, 12, 2, kListPositionMiddle}, {3, 13, 1, kListPositionLastRow},
                          {2, 13, 1, kListPositionLastRow}, // nothing after the last row: focus kept, no event
                          {0, 11, 1, kListPositionFirstChild}, {1, 0, 0, kListPositionFirstRow},
                          {1, 0, 0, kListPositionFirstRow}}; // nothing above the group row
    int expectedEvents = 0;
    for (const Case& c : cases) {
        // Worked out before navigating, as it reads the last event so far. If that already names
        // the expected row, the focus should stay and no event may come. Over the seven cases the
        // expected count runs 1, 2, 3, 3, 4, 5, 5.
        const bool moves = !(events.size() && events.last() == QPair<int, int>(c.id, c.kind));
        list.Navigate(c.direction);
        if (moves)
            ++expectedEvents;
        EXPECT_EQ(events.size(), expectedEvents) << c.direction;
        EXPECT_EQ(events.last(), (QPair<int, int>(c.id, c.kind))) << c.direction;
        EXPECT_EQ(list.Position(), c.position) << c.direction;
    }
    EXPECT_TRUE(list.IsGroupRowFocused());
}

TEST_F(ArticleListFrame, FocusedRecordCarriesFormatFlagsAndUnsetDates)
{
    TframArticleList list;
    list.SetViewMode(0);
    list.SetArticles(*cursor);
    // Entry 11 has no last shared date and must come back as -70000, while 12 keeps its 7.25. The
    // flags are opposite in the two rows, so swapping draft and locked would show.
    const struct {
        int id;
        std::uint8_t format;
        bool draft, locked;
        double lastShared;
    } cases[] = {{11, 0, true, false, -70000.0}, {12, 1, false, true, 7.25}};
    for (const auto& c : cases) {
        list.FocusArticle(c.id);
        TPvJArticleTitleInfoRec info;
        list.GetFocusedArticle(info);
        EXPECT_EQ(info.ArticleId, c.id);
        EXPECT_EQ(info.SourceType, c.format) << c.id;
        EXPECT_EQ(info.Draft, c.draft) << c.id;
        EXPECT_EQ(info.Locked, c.locked) << c.id;
        EXPECT_EQ(info.LastShared, c.lastShared) << c.id;
        EXPECT_EQ(info.ArticleDateTime, 3.5) << c.id;
    }
}

TEST_F(ArticleListFrame, FlatModeHidesGroupRowsAndOpensWithEnter)
{
    TframArticleList list;
    list.SetViewMode(1);
    list.SetArticles(*cursor);
    // Three of the table's four rows remain, as the group row is left out and its entries become
    // top-level items.
    ASSERT_EQ(list.tlArticleList->topLevelItemCount(), 3);
    EXPECT_EQ(list.tlArticleList->topLevelItem(0)->text(TframArticleList::colTitle), QStringLiteral("a"));
    // Grouped-mode navigation finds no group to enter in a list without groups.
    list.Navigate(0);
    EXPECT_EQ(list.tlArticleList->currentItem(), nullptr);

    QList<QPair<int, int>> opened;
    list.OnOpenArticle = [&](std::int32_t id, std::uint8_t kind) { opened.append({id, kind}); };
    list.FocusArticle(12);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QCoreApplication::sendEvent(list.tlArticleList, &enter);
    QKeyEvent shiftEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    QCoreApplication::sendEvent(list.tlArticleList, &shiftEnter);
    // Holds a single item, so plain Enter opened entry 12 with its kind 2, and Shift+Enter opened
    // nothing.
    EXPECT_EQ(opened, (QList<QPair<int, int>>{{12, 2}}));
}

} // namespace
