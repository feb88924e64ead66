// Figures of saving and setting up accounts on the benchmark database (50 accounts, 1,000 blogs), medians:
// - save_account_ms: TdmCreateBlogAccount::SaveAccount of a new account with 100 blogs of 50 categories
//   each; goal 500;
// - wizard_painted_ms: the account wizard made, run on its first page and painted offscreen; goal 300.
#include "BlogAccountsBenchSession.h"

#include "article_library/dmMyArticle.h"
#include "common/ServiceLibraries.h"
#include "blog_accounts/dmCreateBlogAccount.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "core/PvQjFileStorage.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace pvbench;

// Makes 100 blogs with 50 categories each, 5,000 categories per account. The account number is
// part of each list id and address, so no two runs save the same blog: blog 7 of account 3 is 3-7.
TPvJAddAccountBlogListInfoArray blogsWithCategories(int account)
{
    TPvJAddAccountBlogListInfoArray blogs;
    for (int i = 0; i < 100; ++i) {
        TPvJAddAccountBlogListInfoRec b;
        b.Blog.ListId = QStringLiteral("%1-%2").arg(account).arg(i);
        b.Blog.Name = QStringLiteral("Blog %1 of %2").arg(i).arg(account);
        b.Blog.Url = QStringLiteral("https://b%1-%2.example/").arg(account).arg(i);
        b.Blog.Kind = 1;
        for (int k = 0; k < 50; ++k)
            b.Blog.Categories << QStringLiteral("Category %1").arg(k);
        blogs.push_back(b);
    }
    return blogs;
}

// Saves one new account per run and times the save alone; the records are built before the clock
// starts. The accounts stay in the shared database, which grows by 100 blogs with each run.
void BM_SaveAccount(benchmark::State& state)
{
    BenchSession& s = benchSession();
    TdmCreateBlogAccount writer;
    std::vector<double> times;
    int account = 0;
    for (auto _ : state) {
        ++account;
        TPvQjBlogAccountInfoRec a;
        a.Name = QStringLiteral("Saved account %1").arg(account);
        a.UserName = QStringLiteral("writer%1").arg(account);
        // Has a letter outside ASCII, markup characters and both kinds of quotes, so the save also
        // has to cope with text that needs care.
        a.Password = QStringLiteral("Ä & < ' \"");
        // A host that fill has written, so the account refers to an existing row.
        a.HostId = s.firstHost;
        a.Enabled = 1;
        const TPvJAddAccountBlogListInfoArray blogs = blogsWithCategories(account);
        bool categories = false, tags = false, storage = false;
        TPvLkBlogAccountCompleteInfoRec complete;
        QString error;
        QElapsedTimer timer;
        timer.start();
        const bool saved = writer.SaveAccount(true, a, blogs, categories, tags, storage, complete, error);
        times.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(times.back() / 1e3);
        // Checked after the clock is read, so it costs the figure nothing. A failure leaves at
        // once, without a median of the runs before it.
        if (!saved || complete.BlogLists.size() != 100) {
            state.SkipWithError(qPrintable(QStringLiteral("the account was not saved: ") + error));
            return;
        }
    }
    state.counters["save_account_ms"] = Median(times);
    std::printf("save_account_ms median: %.1f (goal under 500); runs: %s; 100 blogs x 50 categories\n", Median(times),
                qPrintable(Figures(times)));
    std::fflush(stdout);
}

// What the wizard reads around itself: the program's paths and options, the community accounts and
// the article library's blog tree.
struct WizardWorld {
    // The first member and so the last to go: the file storage below works in this folder, which
    // keeps the run away from a user's own settings.
    QTemporaryDir settings;
    std::unique_ptr<TdmMyArticle> module;

    // The order counts: the path given to PvAmbrel comes from PvQjFileStorage, and the module is
    // made and loaded once the global objects are there.
    WizardWorld()
    {
        pvtest::loadTaskHubLibraries();
        pvtest::loadServiceLibraries({"PvLkHTMLTask", "PvLkImageRes", "PvLkSystemRes"});
        PvJAppPathController = new TPvJAppPathController(pvtest::programPath(PV_BIN_DIR) + QStringLiteral("/PvJotara"));
        PvQjFileStorage = new TPvQjFileStorage(settings.path());
        PvAmbrel = new TPvAmbrel(PvQjFileStorage->FilePath(1));
        module = std::make_unique<TdmMyArticle>();
        dmMyArticle = module.get();
        module->Load();
    }
    // Objects waiting for deleteLater are destroyed first, while the globals they may use still
    // exist. The rest goes in reverse order of creation, and each exchange clears the global
    // before its object's destructor runs.
    ~WizardWorld()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dmMyArticle = nullptr;
        module.reset();
        delete std::exchange(PvAmbrel, nullptr);
        delete std::exchange(PvQjFileStorage, nullptr);
        delete std::exchange(PvJAppPathController, nullptr);
    }
};

// Execute holds this function until the wizard closes, so the measuring is done by a timer
// callback queued beforehand. It waits for the window, paints it, takes the time and closes it
// again.
void BM_WizardPainted(benchmark::State& state)
{
    // Called for its effect: it sets the global database and blog data pointers, outside the
    // timing.
    benchSession();
    WizardWorld world;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Stays negative if the callback never got as far as painting, which the check after
        // Execute reports.
        double painted = -1;
        QPointer<TfrmPvJWizardBlogAccount> wizard = new TfrmPvJWizardBlogAccount();
        // Queues itself again until the wizard is the active modal window, since the first call
        // can come too early. It captures by reference, which works because Execute returns before
        // these locals go.
        std::function<void()> whenShown = [&] {
            if (QApplication::activeModalWidget() != wizard) {
                QTimer::singleShot(0, whenShown);
                return;
            }
            // Paints at once instead of posting an event, so the time read next includes the
            // painting.
            wizard->repaint();
            painted = timer.nsecsElapsed() / 1e6;
            // Ends the modal loop, which lets Execute return; closing is not part of the figure.
            wizard->reject();
        };
        QTimer::singleShot(0, whenShown);
        wizard->Execute(1, 0, QString());
        // Destroys what this run marked for deleteLater, so leftovers do not weigh on the next
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (painted < 0) {
            state.SkipWithError("the wizard did not show");
            return;
        }
        times.push_back(painted);
        state.SetIterationTime(painted / 1e3);
    }
    state.counters["wizard_painted_ms"] = Median(times);
    std::printf("wizard_painted_ms median: %.1f (goal under 300); runs: %s\n", Median(times), qPrintable(Figures(times)));
    std::fflush(stdout);
}

} // namespace

// Runs before the wizard benchmark on the same session, so with the default seven runs the wizard
// meets 700 blogs more than fill wrote.
BENCHMARK(BM_SaveAccount)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(7));
BENCHMARK(BM_WizardPainted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Runs(7));
