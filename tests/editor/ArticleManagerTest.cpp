// The article manager and its utilities over a real database: new, type, save, close and reopen an
// entry as the rest of the program does; tokens; the shared task used from worker threads.
#include "ArticlePictureFixture.h"
#include "common/ServiceLibraries.h"
#include "ArticleTestSupport.h"
#include "EditorTestSupport.h"
#include "editor/PvImageGridView.h"
#include "editor/PvQjArticleManager.h"
#include "editor/PvQjArticleTask.h"
#include "editor/dmArticleManagerUtils.h"

#include "core/db/FirebirdEmbedded.h"
#include "platform/DateTime.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <thread>
#include "common/ProgramPath.h"

using namespace edtest;

namespace {

// Stands in for the editor's windows so that a test can follow a task from opening to closing. The
// utilities hand each task they open to a callback, which keeps it in a list and counts the close
// and show requests; nothing finishes a task by itself, so a test that plays the window closing
// calls Finish on it. TearDown releases the tasks, then the utilities, and checks that no manager
// remains.
class ArticleManager : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        UseOwnHomeFolders();
        pvtest::loadEditorLibraries();
    }
    void SetUp() override
    {
        AddUnfiledCollection(db.file.path());
        // The opener is held statically and captures this fixture, so TearDown has to take it out
        // again before the fixture goes.
        TdmArticleManagerUtils::SetWindowOpener([this](const pv::IntfPtr<IPvQjArticleTaskUI>& task, const QString&, int) {
            opened.append(task);
            task->SetContainers({{&panel, 1}});
            // A close request is only counted here. The task stays open until the test calls
            // Finish, which is the part a real window would play.
            task->SetOnCloseWindow([this](bool, std::int32_t) { ++closeRequests; });
            task->SetOnShowWindow([this] { ++shown; });
        });
        utils = std::make_unique<TdmArticleManagerUtils>();
        utils->SetAuthenticateToken(db.token);
    }
    void TearDown() override
    {
        EXPECT_EQ(warnings.Count(), 0) << "Qt warned about thread affinity";
        // The task references go before the utilities, and both before the check below that the
        // manager is gone. A task kept alive past this point could still call into the fixture.
        opened.clear();
        utils.reset();
        TdmArticleManagerUtils::SetWindowOpener({});
        // Asking with 0 returns the manager if there is one and null otherwise, while the tests
        // ask with 1 when they need one to work with.
        EXPECT_EQ(TPvQjArticleManager::GetInstance(0), nullptr);
    }

    // Gives the manager with its token set, ready for database work. The pointer is borrowed:
    // callers do not delete it, and it must not be used after the utilities are reset.
    TPvQjArticleManager* Manager()
    {
        auto* manager = TPvQjArticleManager::GetInstance(1);
        manager->SetAuthenticateToken(db.token);
        return manager;
    }

    // Declared first, so it is constructed before the session, the panel and the utilities and
    // destroyed after them. The members below rely on the same order: the panel outlives the tasks
    // that were given its address.
    ThreadWarningCounter warnings;
    DBSession db;
    QWidget panel;
    std::unique_ptr<TdmArticleManagerUtils> utils;
    QList<pv::IntfPtr<IPvQjArticleTaskUI>> opened;
    int closeRequests = 0;
    int shown = 0;
};

// Reads the text through the task's properties and trims it, so line ends the editor may add
// around the text do not affect a comparison.
QString PlainText(IPvQjArticleTaskUI& task)
{
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task.GetProperties(p);
    return p->GetPlainText().trimmed();
}

TEST_F(ArticleManager, NewTypeSaveCloseReopenThroughTheUtilities)
{
    utils->NewArticle();
    ASSERT_EQ(opened.size(), 1);
    auto task = opened.last();
    task->LoadContentIntoEditor(true);
    task->InsertText(QStringLiteral("Dear diary"), false);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    p->SetTitle(QStringLiteral("Monday"));
    ASSERT_TRUE(task->Save());
    // The id is read after Save and must be above 0, since the rest of the test uses it to find
    // the entry again.
    const std::int32_t id = p->GetArticleId();
    ASSERT_GT(id, 0);

    // Opening it again while it is open for editing only brings its window forward.
    utils->OpenArticle(id);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(shown, 1);

    // Closing by id only passes a request to the window's callback, hence one count here and an
    // explicit Finish on the next step.
    utils->CloseArticleTask(id);
    EXPECT_EQ(closeRequests, 1);
    task->Finish(); // the window closes and reports it
    // Drops the references held by the list, the task variable and the properties, so what is read
    // below comes from the newly opened task and not from the old one.
    opened.clear();
    task = {};
    p = {};

    utils->OpenArticle(id);
    ASSERT_EQ(opened.size(), 1);
    task = opened.last();
    task->LoadContentIntoEditor(true);
    task->GetProperties(p);
    EXPECT_EQ(p->GetTitle(), QStringLiteral("Monday"));
    EXPECT_EQ(PlainText(*task), QStringLiteral("Dear diary"));
    QString text;
    // Reading the selection must not count as an edit: the freshly loaded entry still has to
    // report itself unmodified afterwards.
    task->GetSelectedText(text);
    EXPECT_FALSE(task->IsModified());
}

TEST_F(ArticleManager, TrackingFindsEditingTasksOnlyAndForgetsFinishedOnes)
{
    auto* manager = Manager();
    pv::IntfPtr<IPvQjArticleTaskUI> a, viewing, found, untracked;
    manager->NewDefaultArticle(0, a);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    a->GetProperties(p);
    // The id is taken before Save, so this relies on a new default article having its id as soon
    // as it is created.
    const std::int32_t id = p->GetArticleId();
    ASSERT_TRUE(a->Save());
    manager->OpenArticleForViewing(id, viewing);
    EXPECT_EQ(manager->TaskCount(), 2);
    manager->FindOpenArticle(id, found);
    EXPECT_EQ(found.get(), a.get());
    // The editing task was added first and sits at index 0, with the viewing task of the same
    // article after it at index 1.
    EXPECT_EQ(manager->FindTaskIndex(id), 0);

    a->Finish();
    // The variable still holds the editing task from the earlier search, so a failed search has to
    // clear it and not leave it as it was.
    manager->FindOpenArticle(id, found);
    EXPECT_FALSE(found); // a viewing task is never found for editing
    // The index search, unlike FindOpenArticle, does count viewing tasks. With the editing task
    // gone, the viewing one has moved from index 1 to index 0.
    EXPECT_EQ(manager->FindTaskIndex(id), 0);
    a->Finish(); // twice: nothing more goes
    EXPECT_EQ(manager->TaskCount(), 1);
    // An untracked task is not in the manager's list, so neither making nor finishing it moves the
    // count away from 1.
    manager->CreateUntrackedTask(untracked);
    untracked->Finish();
    EXPECT_EQ(manager->TaskCount(), 1);
    EXPECT_THROW(TPvQjArticleManager::GetInstance(3), pv::Exception);
}

// A new entry on a day takes that day; "no date" (what the day lists pass) means today, never an
// entry dated before the calendar starts.
TEST_F(ArticleManager, NewEntryOnADayTakesItsDateOrToday)
{
    auto* manager = Manager();
    const struct {
        double date;
        double expected;
    } cases[] = {{45000.0, 45000.0}, {pv::kDateTimeNotSet, pv::Today()}};
    for (const auto& c : cases) {
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        manager->NewArticleOnDate(0, task, c.date);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        EXPECT_EQ(p->GetEntryDate(), c.expected) << c.date;
        // The entry is finished without being saved, so the next case starts with no task left
        // over from this one.
        task->Finish();
    }
}

// Saved entries with the given titles; their ids.
QList<std::int32_t> SaveEntries(TPvQjArticleManager& manager, const QStringList& titles)
{
    QList<std::int32_t> ids;
    for (const QString& title : titles) {
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        // Untracked tasks keep these entries out of the manager's list, so a later request to open
        // one of them finds no task already editing it.
        manager.CreateUntrackedTask(task);
        task->New(2, 0, -2, 0);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        p->SetTitle(title);
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and cannot be
        // used in a function that returns a list.
        EXPECT_TRUE(task->Save());
        ids << p->GetArticleId();
    }
    return ids;
}

TEST_F(ArticleManager, PrintingGoesThroughTheSetUpUnlessDefaultsAndSaysWhenUnavailable)
{
    TPvJArticleTitleInfoArray queued;
    int setups = 0;
    bool cancel = false, threadUp = true;
    const auto install = [&] {
        // The three services are, in order, the one that fills in default options, the one that
        // lets the user set them up, and the one that queues the titles. They hold references to
        // locals of this test, so they are removed at its end.
        TdmArticleManagerUtils::SetPrintServices(
            {[](TPvJPrintOptionRec& o) { o.Copies = 3; },
             [&](TPvJPrintOptionRec& o, QWidget*) { ++setups; o.Copies = 5; return !cancel; },
             [&](const TPvJArticleTitleInfoArray& titles, const TPvJPrintOptionRec& o) {
                 queued = titles;
                 // PostId is borrowed to carry the number of copies out of the queue call: 3 shows
                 // that the defaults arrived, 5 that the set-up's choice did.
                 queued.first().PostId = o.Copies; // the options reach the queue
                 return threadUp;
             }});
    };
    TdmArticleManagerUtils::SetPrintServices({});
    EXPECT_THROW(utils->PrintArticle(7, QStringLiteral("seven"), true, false), pv::Exception);
    install();
    // A cancelled set-up is no error: nothing is queued and nothing is raised. A print thread that
    // is not running does raise, but only after the titles were handed over, so that case still
    // expects 3 copies.
    struct Case {
        bool useDefaults, cancelled, thread;
        int setups, copies; // copies -1: nothing queued
        bool raises;
    } cases[] = {
        {true, false, true, 0, 3, false},
        {false, false, true, 1, 5, false},
        {false, true, true, 1, -1, false},
        {true, false, false, 0, 3, true},
    };
    for (const auto& c : cases) {
        // All four variables are set afresh for each case, as the installed services read and
        // write them by reference.
        queued.clear();
        setups = 0;
        cancel = c.cancelled;
        threadUp = c.thread;
        if (c.raises)
            EXPECT_THROW(utils->PrintArticle(7, QStringLiteral("seven"), c.useDefaults, true), pv::Exception);
        else
            utils->PrintArticle(7, QStringLiteral("seven"), c.useDefaults, true);
        EXPECT_EQ(setups, c.setups);
        if (c.copies < 0) {
            EXPECT_TRUE(queued.isEmpty());
            continue;
        }
        ASSERT_EQ(queued.size(), 1);
        EXPECT_EQ(queued[0].ArticleId, 7);
        EXPECT_EQ(queued[0].Title, QStringLiteral("seven"));
        EXPECT_EQ(queued[0].PostId, c.copies);
    }
    setups = 0;
    // Passing false would normally bring up the set-up, so a count of 0 shows that an empty list
    // is turned away before that step.
    utils->PrintArticles({}, false);
    EXPECT_EQ(setups, 0) << "an empty list prints nothing";
    TdmArticleManagerUtils::SetPrintServices({});
}

TEST_F(ArticleManager, ArticleBrowserOpensFlaggedEntriesAndViewsTheRest)
{
    const auto ids = SaveEntries(*Manager(), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    TPvJBrowseArticleArray titles;
    for (int i = 0; i < ids.size(); ++i) {
        TPvJBrowseArticleRec e;
        e.Title.ArticleId = ids[i];
        // Only the first entry is flagged for editing; the second and third are left for the
        // browser.
        e.Open = i == 0;
        titles << e;
    }
    // Without a browser it says so, and nothing opens.
    TdmArticleManagerUtils::SetArticleBrowserShower({});
    EXPECT_THROW(utils->ShowArticleBrowser(titles, ids[0], QString()), pv::Exception);
    // The missing browser is noticed before the flagged entry is opened, so the failed call leaves
    // no window behind.
    EXPECT_TRUE(opened.isEmpty());

    QList<std::int32_t> listed;
    // The starting values -1 and 9 differ from the expected results 0 and 1, so a callback that
    // never ran cannot pass for a correct one.
    std::int32_t shownId = -1, viewed = 0;
    std::uint8_t mode = 9;
    int shows = 0;
    TdmArticleManagerUtils::SetArticleBrowserShower([&](const TPvJArticleTitleInfoArray& list, std::int32_t id, const QString&,
                                                        const pv::IntfPtr<IPvQjArticleTaskUI>& task) {
        ++shows;
        listed.clear();
        for (const auto& e : list)
            listed << e.ArticleId;
        shownId = id;
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        viewed = p->GetArticleId();
        mode = p->GetTaskMode();
    });
    // The asked-for entry was flagged for editing: the first remaining one is viewed instead.
    utils->ShowArticleBrowser(titles, ids[0], QStringLiteral("find me"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(listed, (QList<std::int32_t>{ids[1], ids[2]}));
    // The asked-for entry is not in the browser's list, so the id passed on is 0, while the task
    // itself holds the second entry.
    EXPECT_EQ(shownId, 0);
    EXPECT_EQ(viewed, ids[1]);
    EXPECT_EQ(mode, 1);
    utils->ShowArticleBrowser(titles, ids[2], QString());
    EXPECT_EQ(viewed, ids[2]);
    EXPECT_EQ(shownId, ids[2]);
    EXPECT_EQ(opened.size(), 1) << "an entry open for editing gets no second window";

    // Every entry flagged and nothing else asked for: nothing to view, no browser.
    for (auto& e : titles)
        e.Open = true;
    shows = 0;
    utils->ShowArticleBrowser(titles, 0, QString());
    EXPECT_EQ(shows, 0);
    // The first entry already had its window, so the last call adds just two, for the second and
    // third entries.
    EXPECT_EQ(opened.size(), 3);
    TdmArticleManagerUtils::SetArticleBrowserShower({});
}

TEST_F(ArticleManager, EmoticonPickerPicturesComeFromTheSets)
{
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    Manager()->CreateUntrackedTask(task);
    TPvQjEmoticonInfoArray first;
    Manager()->GetEmoticons(0, first);
    ASSERT_FALSE(first.isEmpty());
    QFile::remove(first[0]->GetPictureFile()); // written again when asked for

    TPvIGVImagesArray images;
    task->GetEmoticonImages(0, images);
    ASSERT_EQ(images.size(), first.size());
    for (int i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].Info.Id, first[i]->GetId());
        EXPECT_EQ(images[i].Info.Caption, first[i]->GetNames().value(0));
        EXPECT_EQ(images[i].Info.HintText, first[i]->GetShortcut());
        // An ASSERT, since the next line reads through this pointer. The streams belong to the
        // caller, which deletes each one after reading it.
        ASSERT_NE(images[i].Stream, nullptr);
        EXPECT_FALSE(QImage::fromData(images[i].Stream->readAll()).isNull()) << i;
        delete images[i].Stream;
    }
    TPvIGVImagesArray untouched{TPvIGVImagesRec{}};
    task->GetEmoticonImages(2, untouched);
    EXPECT_EQ(untouched.size(), 1) << "another set leaves the caller's list as it was";
}

TEST_F(ArticleManager, SharedPickersAreMadeOnceThroughTheRegisteredFactory)
{
    EXPECT_EQ(utils->EmoticonGrid(0), nullptr) << "no factory, no picker";
    // The missing picker is not remembered as a result: the same call gives a widget further down,
    // once a factory is registered.
    EXPECT_EQ(utils->Symbols(), nullptr);

    QList<std::pair<std::uint8_t, TPvIGVImagesArray>> made;
    QList<QByteArray> pictures;
    int symbols = 0;
    TdmArticleManagerUtils::SetPickerFactory({[&](std::uint8_t set, const TPvIGVImagesArray& images) -> QWidget* {
                                                  made.append({set, images});
                                                  for (const auto& rec : images)
                                                      pictures.append(rec.Stream ? rec.Stream->readAll() : QByteArray());
                                                  return new QWidget();
                                              },
                                              [&]() -> QWidget* {
                                                  ++symbols;
                                                  return new QWidget();
                                              }});
    QWidget* grid1 = utils->EmoticonGrid(1);
    ASSERT_NE(grid1, nullptr);
    EXPECT_EQ(utils->EmoticonGrid(1), grid1) << "one shared picker per set";
    EXPECT_EQ(utils->EmoticonGrid(2), nullptr);
    EXPECT_NE(utils->Symbols(), nullptr);
    EXPECT_EQ(utils->Symbols(), utils->Symbols());
    EXPECT_EQ(symbols, 1);

    TPvQjEmoticonInfoArray second;
    Manager()->GetEmoticons(1, second);
    // One entry for two requests of set 1 shows that the second was answered from the shared
    // picker, and that set 2 never reached the factory.
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].first, 1);
    ASSERT_EQ(made[0].second.size(), second.size());
    for (int i = 0; i < second.size(); ++i) {
        EXPECT_EQ(made[0].second[i].Info.Id, second[i]->GetId());
        // Picker captions have underscores turned into spaces, so a name like big_smile is shown
        // as "big smile". The task's own picture list above keeps the names unchanged.
        EXPECT_EQ(made[0].second[i].Info.Caption, second[i]->GetNames().value(0).replace(QLatin1Char('_'), QLatin1Char(' ')));
        EXPECT_EQ(made[0].second[i].Info.HintText, second[i]->GetShortcut());
        EXPECT_FALSE(QImage::fromData(pictures[i]).isNull()) << i;
    }
    TdmArticleManagerUtils::SetPickerFactory({});
    EXPECT_TRUE(utils->WindowIcon(3).isEmpty());
}

TEST_F(ArticleManager, ImportWizardRunsOnANewImportTaskOrSaysItIsMissing)
{
    EXPECT_THROW(utils->ShowImportWizard(0), pv::Exception);
    int runs = 0;
    TdmArticleManagerUtils::SetImportWizardShower([&](const pv::IntfPtr<IPvQjArticleTaskUI>& task, int mode) {
        // Counted before the checks, because a failing ASSERT in here leaves only the callback and
        // not the test.
        ++runs;
        ASSERT_TRUE(task);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetTaskMode(), 3) << "an import task";
        EXPECT_EQ(mode, 1);
        task->Finish();
    });
    utils->ShowImportWizard(1);
    TdmArticleManagerUtils::SetImportWizardShower({});
    EXPECT_EQ(runs, 1);
}

TEST_F(ArticleManager, TokenChangesWhenEitherTextChanges)
{
    auto* manager = TPvQjArticleManager::GetInstance(1);
    manager->SetAuthenticateToken(db.token);
    TPvQjDBAuthenticateToken other = db.token;
    // Only the second text differs, so a manager that compared just the first would take this for
    // the token it already has.
    other.Value2 += QStringLiteral("x");
    // Same first text, another secret: checked, and refused.
    EXPECT_THROW(manager->SetAuthenticateToken(other), pv::Exception);
    manager->SetAuthenticateToken(db.token);
}

TEST_F(ArticleManager, PictureSourcesNormalise)
{
    // A file address loses its prefix whether it has one slash or three. "file:/" names no file
    // after the prefix and stays as it is, as do web addresses and plain paths.
    const QList<QPair<QString, QString>> cases = {
        {"file:///home/a/b.png", "/home/a/b.png"},
        {"file:/x.png", "/x.png"},
        {"file:/", "file:/"},
        {"http://example.org/p.png", "http://example.org/p.png"},
        {"/plain/c.png", "/plain/c.png"},
    };
    for (const auto& c : cases) {
        bool web = false;
        EXPECT_EQ(TPvQjArticleManager::NormalizePictureSource(c.first, web), c.second) << c.first.toStdString();
    }
}

TEST_F(ArticleManager, SharedTaskServesWorkersOneAtATime)
{
    auto* manager = Manager();
    QList<std::int32_t> ids;
    for (const char* text : {"first shared", "second shared"}) {
        pv::IntfPtr<IPvQjArticleTaskUI> t;
        manager->NewDefaultArticle(0, t);
        t->LoadContentIntoEditor(true);
        t->InsertText(QString::fromLatin1(text), false);
        ASSERT_TRUE(t->Save());
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        t->GetProperties(p);
        ids << p->GetArticleId();
    }
    pv::IntfPtr<IPvQjArticleTaskLite> k2, a, b;
    // The second argument decides whether a shared task is given at all: 2 gives none, while 0 and
    // 50 give the same object, even for different articles.
    manager->GetSharedTask(ids[0], 2, k2);
    EXPECT_FALSE(k2);
    manager->GetSharedTask(ids[0], 0, a);
    manager->GetSharedTask(ids[1], 50, b);
    EXPECT_EQ(a.get(), b.get());
    // The test lets go of the shared task here, so that it holds no reference of its own while the
    // workers use it.
    a = b = {};

    pvtest::TempFolder dir;
    std::atomic<int> done{0};
    QStringList failures;
    std::mutex lock;
    auto worker = [&](std::int32_t id, const QString& file) {
        // An exception leaving a thread's function would end the whole program, so it is caught
        // here and reported as text on the main thread.
        try {
            // Several rounds in each thread make the two compete for the one shared task while
            // asking for different articles.
            for (int round = 0; round < 3; ++round) {
                TPvJSaveContentToImageResultRec r;
                manager->OpenArticleInSharedTask(id, 0, file, false, r);
                if (r.Code != 0 || QImage(file).isNull())
                    throw pv::Exception(QStringLiteral("no picture: ") + r.Text);
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> g(lock);
            failures << QString::fromUtf8(e.what());
        }
        // Reached after a failure too. Otherwise the wait below would run on for a worker that had
        // already given up.
        ++done;
    };
    std::thread w1(worker, ids[0], dir.file(QStringLiteral("1.png")));
    std::thread w2(worker, ids[1], dir.file(QStringLiteral("2.png")));
    // The main thread keeps handling events while it waits, so work that a worker passes to it can
    // run. Going straight to join would block that.
    const bool finished = ProcessEventsUntil([&] { return done.load() == 2; });
    // Both threads are joined even if the wait gave up, as destroying a joinable std::thread ends
    // the program. After this the failure list can be read without the lock.
    w1.join();
    w2.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace
