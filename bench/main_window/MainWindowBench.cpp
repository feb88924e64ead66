// Figures of the main window offscreen: set-up after sign-in until shown, switching modules, and on
// 10,000 and 100,000 entries the sign-in until the active article view is filled and the switches
// between its views. Each figure is the median of ten runs; one line per figure.
#include "../DbBenchSupport.h"
#include "../EntryFillSupport.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "article_library/dmArticleStatusView.h"
#include "article_library/dmArticleTag.h"
#include "article_library/framCalendar.h"
#include "article_library/framMyArticle.h"
#include "article_library/framViewPageControl.h"
#include "core/PvQjFileStorage.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"
#include "main_window/frmPvJMain.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolBox>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times the main window with one harness: figure runs an untimed preparation and a timed action
// ten times. main first measures a window without entries and its module switches, then calls
// entryFigures for each database size. That fills a database, signs in, measures building the data
// modules and the window, and goes on to time view switches on the window left by the last run.
// The database, storage and article modules are reached through global pointers, so they are set
// before a window is made and cleared only after it is deleted.
void figure(const char* what, const std::function<void()>& prepare, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < 10; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        // Work that the action only posted to the event loop, such as repaints, is handled inside
        // the timed stretch.
        QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With ten sorted times the median is the mean of the fifth and sixth, at indexes 4 and 5.
    std::printf("%-40s %8.2f ms (median of 10)\n", what, (times[4] + times[5]) / 2);
    // Flushed at once so that figures already printed survive a later qFatal, which aborts the
    // program.
    std::fflush(stdout);
}

// The article data of a signed-in database, as the start-up sequence makes and loads it.
struct ArticleModules {
    TdmArticleMonthViewMode months;
    TdmArticle article;
    TdmArticleTag tags;
    TdmArticleStatusView statuses;
    ArticleModules()
    {
        // All four globals are set before any data loads, so code reached from LoadData or
        // LoadTagTree finds each module in place.
        dmArticleMonthViewMode = &months;
        dmArticle = &article;
        dmArticleTag = &tags;
        dmArticleStatusView = &statuses;
        article.LoadData();
        tags.LoadTagTree();
    }
    ~ArticleModules()
    {
        // The destructor body runs before the members are destroyed, so no global is left pointing
        // at a module that is being torn down.
        dmArticleStatusView = nullptr;
        dmArticleTag = nullptr;
        dmArticle = nullptr;
        dmArticleMonthViewMode = nullptr;
    }
};

void selectArticleView(TfrmPvJMain& window, int id)
{
    // The combo box is set by position, not by id, so the id is looked up in ViewItems first. An
    // id that is not listed leaves the view as it is.
    const auto& items = window.framArticleViewPage->ViewItems();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).Id == id)
            window.framArticleViewPage->cximgcbViewItem->setCurrentIndex(i);
}

void entryFigures(const QTemporaryDir& dir, TPvQjFileStorage& storage, int entries)
{
    const QString path = dir.filePath(QStringLiteral("bench-%1.PVQJ").arg(entries));
    TdmQessikDB db(pvbench::newTask());
    if (!TPvQjSchemaEngine::RunSchemaScript(db, path, 0).Success)
        qFatal("create failed");
    pvbench::fillEntries(db.connectionName(), entries);
    db.CloseDatabase();
    // Signing in to the closed file again opens the filled database by the same route as a user's
    // sign-in.
    if (db.SignIn(path, kNoPasswordMarker, false) != 0)
        qFatal("sign-in failed");
    dmQessikDB = &db;
    // The date view opens on a day that holds entries.
    {
        pv::IniFile views(storage.FilePath(5));
        // The date is stored as days since 30 December 1899, which makes 5 May 2016 the number
        // 42495. It is written before any window exists to read it.
        views.WriteInteger(QStringLiteral("DateView"), QStringLiteral("LastFocusedDate"), int(QDate(1899, 12, 30).daysTo(QDate(2016, 5, 5))));
    }
    const QByteArray label = QByteArray::number(entries);
    std::unique_ptr<ArticleModules> modules;
    TfrmPvJMain* window = nullptr;
    figure(
        (label + " entries: sign-in to view filled").constData(),
        [&] {
            // The window goes before the modules it shows. On the first run both are still null
            // and this does nothing.
            delete window;
            window = nullptr;
            modules.reset();
        },
        [&] {
            modules = std::make_unique<ArticleModules>();
            window = new TfrmPvJMain();
            window->InitializeAfterSignIn();
            window->ShowModule(kModuleArticle, false);
            window->show();
            // Stops the bench rather than report a fast time for a view that was never filled.
            if (window->framMyArticle->GetRecordCount() == 0)
                qFatal("the active view shows no entries");
        });
    struct Step {
        const char* what;
        std::function<void()> before, run;
    };
    // Each preparation first moves to another view or page, because setting a combo box to the
    // index it already has signals no change and the timed switch would then measure nothing.
    const Step steps[] = {
        {"day to month", [&] { selectArticleView(*window, 3); }, [&] { selectArticleView(*window, 4); }},
        {"to Tag", [&] { selectArticleView(*window, 3); }, [&] { selectArticleView(*window, 1); }},
        {"to Web Jotara", [&] { window->dxnbMyArticleNav->setCurrentIndex(0); selectArticleView(*window, 3); },
         [&] { window->dxnbMyArticleNav->setCurrentIndex(1); }},
    };
    // The same year as the stored date.
    window->DateView()->CalendarFrame->SetYear(2016);
    for (const Step& s : steps)
        figure((label + " entries: " + s.what).constData(), s.before, s.run);
    delete window;
    // Released after the window and while dmQessikDB is still set, the reverse of the order in
    // which they were made.
    modules.reset();
    dmQessikDB = nullptr;
    db.CloseDatabase();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TPvQjFileStorage storage(dir.filePath(QStringLiteral("settings")));
    PvQjFileStorage = &storage;
    TfrmPvJMain* window = nullptr;
    figure(
        "sign-in to window shown (no entries)", [&] { delete window; window = nullptr; },
        [&] {
            window = new TfrmPvJMain();
            window->InitializeAfterSignIn();
            window->show();
        });
    struct Switch {
        const char* what;
        int from, to;
    };
    // The three switches form a ring, but each preparation still shows the starting module, since
    // all ten runs must begin there.
    for (const Switch& s : {Switch{"My Organizer to My Jotara", kModuleOrganizer, kModuleArticle},
                            Switch{"My Jotara to My Album", kModuleArticle, kModulePhoto},
                            Switch{"My Album to My Organizer", kModulePhoto, kModuleOrganizer}})
        figure(s.what, [&] { window->ShowModule(s.from, false); }, [&] { window->ShowModule(s.to, false); });
    delete window;
    pvbench::useEngineFolders(dir);
    // Done before entryFigures creates its databases through the schema engine.
    TdmArticle::RegisterVersionSteps();
    for (const int entries : {10000, 100000})
        if (entries == 10000 || !qEnvironmentVariableIsSet("PV_BENCH_SMALL"))
            entryFigures(dir, storage, entries);
    PvQjFileStorage = nullptr;
    return 0;
}
