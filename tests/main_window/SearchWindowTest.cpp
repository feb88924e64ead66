// The search window on a real database: validation, results and their summary line, two windows at
// once, close refused while searching, a store failure shown, and a search cancelled at close.
#include "article_library/EntryTaskFixture.h"

#include "core/PvJSearchManager.h"
#include "core/PvQjFileStorage.h"
#include "core/db/dmOptions.h"
#include "core/ui/PvJLibDlg.h"
#include "editor_window/PvJFormMessages.h"
#include "main_window/framSearch.h"
#include "main_window/frmPvJSearch.h"
#include "notes/PvQjMyNotes.h"
#include "notes/frmPvJNoteEditor.h"
#include "platform/Exception.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QComboBox>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QDeadlineTimer>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace pvtest;

namespace {

// Holds the workers that ask for a database instance until released.
struct Gate {
    // Guards both the flag and the counter, which the workers and the test thread share.
    std::mutex lock;
    std::condition_variable changed;
    // Goes from false to true once and stays there, so workers that arrive after the opening pass
    // straight through.
    bool open = false;
    // Counts arrivals and is not lowered when a worker leaves: two held searches give 2, and a
    // third gives 3.
    int waiting = 0;
    // Called on a worker. It counts itself before it sleeps, so a test that sees the count knows
    // the worker has reached the gate. The wait gives up the mutex, which lets Open() and
    // Waiting() in, and it checks the flag first, so an open gate does not block.
    void Pass()
    {
        std::unique_lock l(lock);
        ++waiting;
        changed.notify_all();
        changed.wait(l, [this] { return open; });
    }
    // The flag is set under the mutex; otherwise a worker could check it, miss the notification
    // and sleep on.
    void Open()
    {
        std::lock_guard l(lock);
        open = true;
        changed.notify_all();
    }
    int Waiting()
    {
        std::lock_guard l(lock);
        return waiting;
    }
};

// Gives each test a signed-in database with three entries, a factory that hands searches their own
// database instance, and a message service that records texts instead of showing boxes. Tests that
// need a search to stay unfinished swap in a factory that passes through the gate, and TearDown()
// opens that gate before it closes the windows.
class SearchWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answers with the first button offered, or OK when there are none, so no message box can
        // block the test.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
        TfrmPvJSearch::SetDBTaskFactory(SessionFactory());
        // The expected counts rest on these texts: "river" is in the title of the first entry and
        // the text of the second, which makes 2, and "roses" is in one entry.
        Add(QStringLiteral("River walk"), QStringLiteral("cold water"));
        Add(QStringLiteral("Market"), QStringLiteral("bread by the river"));
        Add(QStringLiteral("Garden"), QStringLiteral("roses"));
    }
    void TearDown() override
    {
        // Has to come first: closing the windows joins their workers, and a worker still held at
        // the gate would make that wait endless.
        gate.Open();
        TfrmPvJSearch::CloseAll();
        // Objects given to deleteLater() go away when this event is delivered, and processEvents()
        // alone does not deliver it, so it is sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The installed factory may hold a pointer to this fixture, so it is removed before the
        // fixture goes.
        TfrmPvJSearch::SetDBTaskFactory({});
        pv::setMessageService(previous);
    }

    // With a gate, the worker stops before it has a database instance, which keeps its search
    // running for as long as the test wants. Without one the instance is handed over at once.
    TPvJDataSearchThread::DBTaskFactory SessionFactory(Gate* hold = nullptr)
    {
        return [this, hold](QString&) {
            if (hold)
                hold->Pass();
            // Each search gets a new instance, signed in with the fixture's token, rather than
            // sharing the one that fills the database.
            auto task = newDBTask();
            // An ASSERT would need a function that returns nothing, so a failed sign-in is noted
            // here and the search goes on to show it.
            EXPECT_TRUE(task->Authenticate(db.token));
            return task;
        };
    }

    void Add(const QString& title, const QString& text)
    {
        TPvQjDBEntryRec e;
        e.CollectionId = -2;
        e.EntryDate = 45000;
        e.Title = title;
        e.PlainText = text;
        TPvQjExecResultRec r;
        db.dbTask->Article()->SaveEntry(e, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }

    // Searches entries unless told otherwise; the module flags can be joined with | to search in
    // several places.
    static TPvJSearchInfoRec Criteria(const QString& keyword, std::uint8_t modules = kSearchEntries)
    {
        TPvJSearchInfoRec c;
        c.Modules = modules;
        c.Keyword = keyword;
        return c;
    }

    EntryTaskFixture db;
    Gate gate;
    QStringList messages;
    // The service in place before SetUp(), put back at the end of TearDown() so that closing
    // windows still talk to the recording one.
    pv::MessageService previous;
};

TEST_F(SearchWindow, GoValidatesTheBoxesAndTheKeyword)
{
    // A QPointer turns null when the window is deleted, also when the window or CloseAll() does
    // it, so it cannot dangle.
    QPointer<TfrmPvJSearch> w = new TfrmPvJSearch;
    TframSearch* f = w->Frame();
    // The first case has a good keyword and no box ticked, the others a ticked box and no usable
    // keyword. Three spaces count as empty. Exactly one message is expected for each.
    const struct {
        bool entry;
        const char* keyword;
        const char* message;
    } cases[] = {{false, "river", "Please specify if you want to search in Entry, Photo or Web."},
                 {true, "", "Please enter a keyword for your search."},
                 {true, "   ", "Please enter a keyword for your search."}};
    for (const auto& c : cases) {
        messages.clear();
        f->cbEntry->setChecked(c.entry);
        f->edKeyword->setText(QString::fromLatin1(c.keyword));
        f->acStartSearch->trigger();
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)}) << c.keyword;
        EXPECT_FALSE(f->Searching());
    }
    // No search was started, so the title still lacks a keyword.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Search - Parvane Jotara"));
    w->close();
}

TEST_F(SearchWindow, ShowsCountsCaptionsAndTheSummaryLine)
{
    // "RIVER" finds both entries whatever the case of the letters. The second keyword has 22
    // characters, and the title keeps the first 20 followed by three dots.
    const struct {
        const char* keyword;
        int count;
        const char* hint;
        const char* title;
    } cases[] = {
        {"RIVER", 2, "2 records found in Jotara database.", "\"RIVER\" Search Results"},
        {"no such words anywhere", 0, "No record found in Jotara database.", "\"no such words anywhe...\" Search Results"},
        {"50% off_", 0, "No record found in Jotara database.", "\"50% off_\" Search Results"},
    };
    for (const auto& c : cases) {
        QPointer<TfrmPvJSearch> w = TfrmPvJSearch::OpenSearchWithCriteria(Criteria(QString::fromLatin1(c.keyword)));
        TframSearch* f = w->Frame();
        ASSERT_TRUE(WaitFor([&] { return !f->Searching(); }));
        // Waited for separately, because the end of the search does not by itself promise that the
        // summary line is already on show.
        ASSERT_TRUE(WaitFor([&] { return f->HintShown(); }));
        EXPECT_EQ(f->HintText(), QString::fromLatin1(c.hint));
        EXPECT_EQ(w->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(f->ActivePageKind(), kSearchPageEntries);
        EXPECT_EQ(f->PageCaption(kSearchPageEntries), QStringLiteral("Entry (%1)").arg(c.count));
        EXPECT_EQ(f->EmptyPanelShown(), c.count == 0) << c.keyword;
        EXPECT_EQ(w->acEdit->isEnabled(), c.count > 0);
        EXPECT_FALSE(f->PageVisible(kSearchPageNotes));
        EXPECT_TRUE(f->acStartSearch->isEnabled());
        if (c.count)
            EXPECT_EQ(f->SelectedEntryIds().size(), 1); // the first record is selected
        w->close();
    }
}

TEST_F(SearchWindow, TwoWindowsSearchAtOnceAndCloseIsRefusedWhileSearching)
{
    TfrmPvJSearch::SetDBTaskFactory(SessionFactory(&gate));
    QPointer<TfrmPvJSearch> a = TfrmPvJSearch::OpenSearchWithCriteria(Criteria(QStringLiteral("river")));
    QPointer<TfrmPvJSearch> b = TfrmPvJSearch::OpenSearchWithCriteria(Criteria(QStringLiteral("roses")));
    // Both workers are at the gate together, which proves the searches run side by side: if the
    // second had to wait for the first, the count would stay at 1.
    ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 2; }));
    EXPECT_TRUE(a->Frame()->Searching());
    EXPECT_TRUE(b->Frame()->Searching());

    // Go (here Enter in the keyword) in a searching window does nothing; with "Show result in new
    // window" it opens another.
    EXPECT_FALSE(a->Frame()->acStartSearch->isEnabled());
    a->Frame()->edKeyword->setText(QStringLiteral("garden"));
    // Start is disabled during a search, so the signal of the Enter key is sent instead, the way
    // in that does not depend on that button. The unchanged title shows that nothing was started.
    emit a->Frame()->edKeyword->returnPressed();
    EXPECT_EQ(a->windowTitle(), QStringLiteral("\"river\" Search Results"));
    a->Frame()->cbNewWindow->setChecked(true);
    emit a->Frame()->edKeyword->returnPressed();
    // The third arrival is the search of the newly opened window; the first window is still busy
    // with its own.
    ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 3; }));

    // Leaves the list empty, so that the comparison below sees just the text of the refused close.
    messages.clear();
    EXPECT_FALSE(a->close());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Searching...")});
    EXPECT_TRUE(a->isVisible());

    // Releases the workers of all three windows. The test waits for two of them and leaves the
    // third window to TearDown().
    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return !a->Frame()->Searching() && !b->Frame()->Searching(); }));
    // The keyword box was changed to "garden" during the search, but the results must still be
    // those of "river", the keyword it started with.
    EXPECT_EQ(a->Frame()->HintText(), QStringLiteral("2 records found in Jotara database."));
    EXPECT_EQ(b->Frame()->HintText(), QStringLiteral("1 records found in Jotara database."));
    EXPECT_EQ(a->Frame()->EntryResults()->recordCount(), 2);
    EXPECT_EQ(b->Frame()->EntryResults()->recordCount(), 1);
    EXPECT_TRUE(a->close());
}

TEST_F(SearchWindow, AStoreFailureIsShownAndEndsTheSearch)
{
    // An instance that never signed in: the store refuses every call.
    TfrmPvJSearch::SetDBTaskFactory([](QString&) { return newDBTask(); });
    QPointer<TfrmPvJSearch> w = TfrmPvJSearch::OpenSearchWithCriteria(Criteria(QStringLiteral("river")));
    ASSERT_TRUE(WaitFor([&] { return !w->Frame()->Searching(); }));
    // Only the beginning is compared, as the rest is the store's own text.
    EXPECT_TRUE(w->Frame()->HintText().startsWith(QStringLiteral("The search failed: "))) << w->Frame()->HintText().toStdString();
    // A failed search must not look like one that found nothing.
    EXPECT_NE(w->Frame()->HintText(), QStringLiteral("No record found in Jotara database."));
    EXPECT_TRUE(w->Frame()->acStartSearch->isEnabled());

    // No instance at all ends the same way.
    TfrmPvJSearch::SetDBTaskFactory([](QString& error) {
        // The text set here must appear behind the fixed beginning of the summary line.
        error = QStringLiteral("No database is open.");
        return pv::IntfPtr<IPvQjDBTask>();
    });
    QPointer<TfrmPvJSearch> v = TfrmPvJSearch::OpenSearchWithCriteria(Criteria(QStringLiteral("river")));
    ASSERT_TRUE(WaitFor([&] { return !v->Frame()->Searching(); }));
    EXPECT_EQ(v->Frame()->HintText(), QStringLiteral("The search failed: No database is open."));
}

TEST_F(SearchWindow, ClosingByTheProgramCancelsTheSearchAndDropsItsResult)
{
    TfrmPvJSearch::SetDBTaskFactory(SessionFactory(&gate));
    QPointer<TfrmPvJSearch> w = TfrmPvJSearch::OpenSearchWithCriteria(Criteria(QStringLiteral("river")));
    int done = 0;
    // Set while the worker cannot get past the gate, so the search cannot finish before the
    // counter is connected.
    w->Frame()->OnSearchDone = [&](const TPvJSearchSummaryRec&) { ++done; };
    ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 1; }));
    // Opened before CloseAll(), which waits for the worker and would hang on a closed gate. The
    // worker may finish its search by then, and its result must still be dropped.
    gate.Open();
    TfrmPvJSearch::CloseAll(); // joins the worker
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Gives a result that is still queued the chance to arrive, so that a zero count means it was
    // dropped and not merely late.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(done, 0);
}

TEST_F(SearchWindow, WebPagesOpenBesideOrInsteadOfTheLocalSearch)
{
    QStringList asked;
    // A plain widget takes the place of the web page, so no browser is needed. The list records
    // the keyword and engine of each request.
    TframSearch::SetWebPageFactory([&](QWidget* parent, const QString& keyword, std::int16_t engine) -> QWidget* {
        asked << QStringLiteral("%1|%2").arg(keyword).arg(engine);
        return new QWidget(parent);
    });
    // Web alone: the page is active and no search runs.
    QPointer<TfrmPvJSearch> w = TfrmPvJSearch::OpenSearchWithCriteria(Criteria(QStringLiteral("a keyword of many letters"), kSearchWeb));
    EXPECT_FALSE(w->Frame()->Searching());
    EXPECT_EQ(w->Frame()->ActivePageKind(), kSearchPageWeb);
    // Tab captions are cut shorter than window titles: 17 characters remain here before the dots.
    // The factory still gets the whole keyword, as the last comparison shows.
    EXPECT_EQ(w->Frame()->pcResults->tabText(4), QStringLiteral("a keyword of many..."));
    // Entries and web: the entries page is active, the web page only added.
    TPvJSearchInfoRec both = Criteria(QStringLiteral("river"), kSearchEntries | kSearchWeb);
    // Must reach the factory as the 1 in "river|1"; the first search left the engine at 0.
    both.Engine = 1;
    QPointer<TfrmPvJSearch> v = TfrmPvJSearch::OpenSearchWithCriteria(both);
    EXPECT_EQ(v->Frame()->ActivePageKind(), kSearchPageEntries);
    EXPECT_EQ(v->Frame()->pcResults->tabText(4), QStringLiteral("river"));
    ASSERT_TRUE(WaitFor([&] { return !v->Frame()->Searching(); }));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("a keyword of many letters|0"), QStringLiteral("river|1")}));
    // The factory writes to a local list and has to be removed before that list goes.
    TframSearch::SetWebPageFactory({});
}

// Print, Edit and Copy follow the active page; Print Selected prints the selected rows, Print All all.
TEST_F(SearchWindow, ResultCommandsFollowThePageAndPrintTheRows)
{
    QStringList printed;
    // Adds one string for each print command, with the titles joined by commas, so the number of
    // commas tells how many rows were printed.
    TfrmPvJSearch::SetPrintHandler([&](const TPvJArticleTitleInfoArray& entries, QWidget*) {
        QStringList titles;
        for (const TPvJArticleTitleInfoRec& e : entries)
            titles << e.Title;
        printed << titles.join(u',');
    });
    QPointer<TfrmPvJSearch> w = new TfrmPvJSearch;
    struct State {
        bool edit, print, copy;
        bool operator==(const State&) const = default;
    };
    // Reads the actions anew at each call, so one helper serves before the search, after it and
    // after an empty one.
    const auto state = [&] { return State{w->acEdit->isEnabled(), w->acPrint->isEnabled(), w->acCopy->isEnabled()}; };
    EXPECT_EQ(state(), (State{false, false, false})); // the tips page

    w->ShowSearch(Criteria(QStringLiteral("river")));
    ASSERT_TRUE(WaitFor([&] { return !w->Frame()->Searching(); }));
    // Copy stays off on the entries page even with a record selected; it belongs to the web popup.
    EXPECT_EQ(state(), (State{true, true, false}));
    // The title column can be read; every column has room.
    auto* grid = w->Frame()->findChild<QTableView*>(QStringLiteral("grdEntryResult"));
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(grid->columnWidth(0), 200);
    for (int col = 1; col < grid->model()->columnCount(); ++col)
        EXPECT_GE(grid->columnWidth(col), 40) << col;
    EXPECT_TRUE(w->acPrintAll->isEnabled());
    // The search has selected the first record by itself, so exactly one title without a comma is
    // expected.
    w->acPrintSelected->trigger();
    w->acPrintAll->trigger();
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[0].count(u','), 0);
    // Both entries carry the same date, and either order is accepted.
    EXPECT_TRUE(printed[1] == QStringLiteral("River walk,Market") || printed[1] == QStringLiteral("Market,River walk")) << printed[1].toStdString();
    // The record popup carries Edit and Print; the web popup Copy.
    EXPECT_EQ(w->pmRecord->actions(), (QList<QAction*>{w->acEdit, w->acPrint}));
    EXPECT_EQ(w->pmWeb->actions(), QList<QAction*>{w->acCopy});

    // A search that finds nothing leaves nothing to print.
    w->Frame()->edKeyword->setText(QStringLiteral("nothing like this"));
    // Searches again in the same window, so rows or a selection left over from "river" would keep
    // the commands enabled.
    w->Frame()->acStartSearch->trigger();
    ASSERT_TRUE(WaitFor([&] { return !w->Frame()->Searching(); }));
    EXPECT_EQ(state(), (State{false, false, false}));
    // Asking for the browser of a page that is not a web page fails plainly.
    EXPECT_THROW(w->Frame()->ActiveWebPage(), pv::Exception);
    TfrmPvJSearch::SetPrintHandler({});
}

// "Default Search Service" stores the engine and tells every window; the frame's combo stores it quietly.
TEST_F(SearchWindow, DefaultSearchServiceIsStoredAndBroadcast)
{
    // A second sign-in to the fixture's database file, from which the options are loaded. This
    // comes before the windows are made, since a new window reads the stored engine.
    auto data = newDataModule();
    ASSERT_EQ(data->SignIn(db.file.path(), kNoPasswordMarker, false), 0);
    TdmOptions options(*data);
    options.LoadOptions();

    QPointer<TfrmPvJSearch> a = new TfrmPvJSearch;
    QPointer<TfrmPvJSearch> b = new TfrmPvJSearch;
    EXPECT_TRUE(a->acDefaultEngine[0]->isChecked());
    int heard = -1;
    // Notes the engine number and then passes the message on. Without the forwarding the second
    // window would not hear of the change.
    PvJSetFormBroadcaster([&](int msg, qintptr, qintptr lParam) {
        if (msg == MSG_BROADCAST_DEFAULT_SEARCH_SERVICE)
            heard = int(lParam);
        PvJSendToEveryForm(msg, 0, lParam);
    });
    a->acDefaultEngine[1]->trigger();
    EXPECT_EQ(heard, 1);
    // Read through a new search manager, so the value comes from the stored options and not from a
    // window.
    EXPECT_EQ(TPvJSearchManager().GetDefaultSearchEngine(), 1);
    for (TfrmPvJSearch* w : {a.data(), b.data()}) {
        // Both windows are checked, although the command ran in the first alone; the second can
        // know it only from the broadcast.
        EXPECT_TRUE(w->acDefaultEngine[1]->isChecked());
        EXPECT_FALSE(w->acDefaultEngine[0]->isChecked());
    }
    // A new window starts on the stored engine; its combo changes the default without a broadcast.
    QPointer<TfrmPvJSearch> c = new TfrmPvJSearch;
    EXPECT_EQ(c->Frame()->cbSearchEngine->currentIndex(), 1);
    // Reset to a value that is no engine number, so that a broadcast from the combo would show.
    heard = -1;
    c->Frame()->cbSearchEngine->setCurrentIndex(0);
    EXPECT_EQ(TPvJSearchManager().GetDefaultSearchEngine(), 0);
    EXPECT_EQ(heard, -1);
    PvJSetFormBroadcaster({});
    // Deleted here, while the options and data module still exist; TearDown() would run after
    // these locals are gone.
    for (TfrmPvJSearch* w : {a.data(), b.data(), c.data()})
        delete w;
}

// The conditions pane and the ribbon: their commands and the layout the next window opens with.
TEST_F(SearchWindow, PaneAndRibbonStateIsStoredForTheNextWindow)
{
    QTemporaryDir settings;
    TPvQjFileStorage storage(settings.path());
    // The global points to a local object, so it is cleared at the end, after the last window has
    // been deleted.
    PvQjFileStorage = &storage;
    QPointer<TfrmPvJSearch> w = new TfrmPvJSearch;
    EXPECT_TRUE(w->Frame()->InfoPaneShown());
    EXPECT_EQ(w->acInfoBar->toolTip(), QStringLiteral("Hide Information Pane"));
    w->acInfoBar->trigger();
    EXPECT_FALSE(w->Frame()->InfoPaneShown());
    EXPECT_EQ(w->Frame()->acShowHideInfoBar->text(), QStringLiteral("Show Information Pane"));
    EXPECT_EQ(w->acInfoBar->toolTip(), QStringLiteral("Show Information Pane"));
    w->acShowHideRibbon->trigger();
    EXPECT_EQ(w->acShowHideRibbon->text(), QStringLiteral("Maximize the Ribbon"));
    // The first window is gone before the next is made, so the state found there can only come
    // from the storage.
    delete w.data();

    w = new TfrmPvJSearch;
    EXPECT_FALSE(w->Frame()->InfoPaneShown());
    // The text offers the opposite of the current state, so "Maximize" means the ribbon came back
    // minimised.
    EXPECT_EQ(w->acShowHideRibbon->text(), QStringLiteral("Maximize the Ribbon"));
    // Ctrl+F brings the collapsed conditions back with the keyword focused.
    w->show();
    QApplication::setActiveWindow(w.data());
    // Shortcuts reach the active window, so without this wait the Ctrl+F below could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.data()));
    QTest::keyClick(w.data(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w->Frame()->InfoPaneShown());
    EXPECT_TRUE(w->Frame()->edKeyword->hasFocus());
    for (QAction* action : {w->acEdit, w->acPrint, w->acInfoBar, w->acShowHideRibbon, w->Frame()->acStartSearch, w->Frame()->acOptions})
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    delete w.data();
    PvQjFileStorage = nullptr;
}

// Notes are found by a keyword taken as plain text; a found note opens in its editor, once.
TEST_F(SearchWindow, NotesAreFoundByKeywordAndAFoundNoteOpens)
{
    const auto addNote = [this](const QString& text) {
        TPvQjNoteInfoRec note;
        note.Content = text;
        TPvQjExecResultRec r;
        const std::int32_t id = db.dbTask->Note()->AddNote(note, r);
        EXPECT_GT(id, 0) << r.Message.toStdString();
        return id;
    };
    addNote(QStringLiteral("Bread by the River"));
    // Holds the characters that mean something in SQL: the wildcards % and _ and the quote mark.
    const std::int32_t sale = addNote(QStringLiteral("50% off_ shoes, 'quoted'"));
    addNote(QStringLiteral("roses"));
    // The "%" case is the telling one: as a wildcard it would match all three notes, as plain text
    // it matches the one with a percent sign. In the first case two entries and one note add up to
    // 3.
    const struct {
        const char* keyword;
        std::uint8_t modules;
        int entries, notes;
        const char* hint;
    } cases[] = {
        {"river", kSearchEntries | kSearchNotes, 2, 1, "3 records found in Jotara database."},
        {"50% off_", kSearchNotes, 0, 1, "1 records found in Jotara database."},
        {"'quoted'", kSearchNotes, 0, 1, "1 records found in Jotara database."},
        {"%", kSearchNotes, 0, 1, "1 records found in Jotara database."},
        {"tulips", kSearchNotes, 0, 0, "No record found in Jotara database."},
    };
    for (const auto& c : cases) {
        QPointer<TfrmPvJSearch> w = TfrmPvJSearch::OpenSearchWithCriteria(Criteria(QString::fromLatin1(c.keyword), c.modules));
        TframSearch* f = w->Frame();
        ASSERT_TRUE(WaitFor([&] { return !f->Searching() && f->HintShown(); })) << c.keyword;
        EXPECT_EQ(f->HintText(), QString::fromLatin1(c.hint)) << c.keyword;
        EXPECT_TRUE(f->PageVisible(kSearchPageNotes));
        EXPECT_EQ(f->PageCaption(kSearchPageNotes), QStringLiteral("Note (%1)").arg(c.notes)) << c.keyword;
        if (c.modules & kSearchEntries)
            EXPECT_EQ(f->PageCaption(kSearchPageEntries), QStringLiteral("Entry (%1)").arg(c.entries)) << c.keyword;
        // The grid's parent is the page itself. Bringing it to the front makes the checks below
        // speak of the notes, also in the case that searched entries too.
        f->pcResults->setCurrentWidget(f->NoteGrid()->parentWidget());
        EXPECT_EQ(f->ActivePageKind(), kSearchPageNotes);
        EXPECT_EQ(f->EmptyPanelShown(), c.notes == 0) << c.keyword;
        EXPECT_EQ(w->acEdit->isEnabled(), c.notes > 0) << c.keyword;
        EXPECT_EQ(w->acEdit->toolTip(), QStringLiteral("Edit Note"));
        EXPECT_EQ(f->SelectedNoteIds().size(), c.notes > 0 ? 1 : 0) << c.keyword;
        w->close();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // Opening: a double-click on the found note, then "Edit" on it again: one editor.
    TPvQjMyNotes notes;
    // The store is set before the object is published through the global pointer, so the window
    // cannot find it without one.
    notes.NoteStore = db.dbTask->Note();
    PvQjMyNotes = &notes;
    QPointer<TfrmPvJSearch> w = TfrmPvJSearch::OpenSearchWithCriteria(Criteria(QStringLiteral("shoes"), kSearchNotes));
    TframSearch* f = w->Frame();
    ASSERT_TRUE(WaitFor([&] { return !f->Searching() && f->HintShown(); }));
    QTableView* grid = f->NoteGrid();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("50% off_ shoes, 'quoted'"));
    // The rectangle is in viewport coordinates, which is why the clicks go to the viewport and not
    // to the grid.
    const QPoint cell = grid->visualRect(grid->model()->index(0, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    // The editor is already open for this note, so this must bring up the same one and not a
    // second.
    w->acEdit->trigger();
    QList<TfrmPvJNoteEditor*> editors;
    // Editors are top-level windows of their own; hidden ones are passed over.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TfrmPvJNoteEditor*>(top); e && e->isVisible())
            editors << e;
    ASSERT_EQ(editors.size(), 1);
    EXPECT_EQ(editors.first()->CurrentNote().Id, sale);
    EXPECT_EQ(editors.first()->CurrentNote().Content, QStringLiteral("50% off_ shoes, 'quoted'"));
    // Deleted before the pointer is cleared and the local notes object goes, so the editor does
    // not outlive them.
    delete editors.first();
    w->close();
    PvQjMyNotes = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

} // namespace
