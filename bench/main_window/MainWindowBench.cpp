// Figures of the main window offscreen: set-up after sign-in until shown, and switching modules.
// Each figure is the median of ten runs; one line per figure.
#include "core/PvQjFileStorage.h"
#include "main_window/frmPvJMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void figure(const char* what, const std::function<void()>& prepare, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < 10; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-40s %8.2f ms (median of 10)\n", what, (times[4] + times[5]) / 2);
    std::fflush(stdout);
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
    for (const Switch& s : {Switch{"My Organizer to My Jotara", kModuleOrganizer, kModuleArticle},
                            Switch{"My Jotara to My Album", kModuleArticle, kModulePhoto},
                            Switch{"My Album to My Organizer", kModulePhoto, kModuleOrganizer}})
        figure(s.what, [&] { window->ShowModule(s.from, false); }, [&] { window->ShowModule(s.to, false); });
    delete window;
    PvQjFileStorage = nullptr;
    return 0;
}
