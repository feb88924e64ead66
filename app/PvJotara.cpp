// The entry routine of the program: one instance, splash while the libraries load and the long-lived
// objects are created, sign-in, the message loop, and the release of everything in reverse order.
#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "core/binder/PvJBinders.h"
#include "core/PvAmbrel.h"
#include "app/PvJAppStartup.h"
#include "app/PvJSplashHandover.h"
#include "core/PvJLibSys.h"
#include "core/ui/PvJLibDlg.h"
#include "core/frmLoadDatabase.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/frmPvJSplash.h"
#include "main_window/dmApplicationMain.h"
#include "main_window/frmPvJMain.h"

#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QPixmap>
#include <QSocketNotifier>

#include <ibase.h>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kApplicationTitle = QStringLiteral("Parvane Jotara");

int g_signalPipe[2] = {-1, -1};

void onTerminateSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// A request to end the session (SIGTERM, SIGINT, SIGHUP) is always accepted: the program exits as if
// asked to, and still frees everything.
void installTerminateHandler()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        if (PvAmbrel)
            PvAmbrel->ExitApplication(false);
        else
            ApplicationTerminate();
    });
    struct sigaction action {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void setWindowIconFromImageRes()
{
    pv::IntfPtr<IPvLkImageResIntf> images;
    BindImageRes(images);
    if (!images)
        return;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    QPixmap icon;
    if (images->CopyImage(0, &stream) && icon.loadFromData(stream.data(), "PNG"))
        QApplication::setWindowIcon(QIcon(icon));
}

void onWakeUp(int message)
{
    pv::startupTrace(QStringLiteral("wake %1").arg(message));
    if (PvAmbrel && PvAmbrel->SessionOpen && dmApplicationMain)
        dmApplicationMain->ShowMainWindow();
}

} // namespace

int main(int argc, char** argv)
{
    // The GL context the web views share is made when the HTML library first comes in (PrepareWebEngine).
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    auto guard = std::make_unique<TPvJLibSys>(kPvJotaraInstanceIdentity);
    if (guard->IsSecondInstance())
        return 0;
    guard->SetWakeUpHandler(onWakeUp);

    QString failure;
    try {
        QApplication::setApplicationName(kApplicationTitle);
        QApplication::setApplicationVersion(QStringLiteral(PV_PROGRAM_VERSION));
        QApplication::setApplicationDisplayName(kApplicationTitle);
        installTerminateHandler();
        TfrmPvJMain::OnClosedAndFreed = [] { CloseApplicationMainForm(); };

        // The splash picture comes from the image library, so it is loaded before the splash exists.
        LoadServiceLibrary(QStringLiteral("PvLkImageRes"));
        pv::startupTrace(QStringLiteral("library PvLkImageRes"));
        pv::watchMainWindowShown();
        (new TfrmPvJSplash())->ShowSplash();
        pv::startupTiming("SPLASH_SHOWN");
        // Only the windows to come carry the icon: it waits until the splash is seen.
        setWindowIconFromImageRes();
        {
            // Signing in and loading the session's data run while the splash shows; the splash goes
            // when the next window (sign-in form, message, main window) comes.
            TPvJSplashHandover handover;
            try {
                PreloadServiceLibraries();
                OverrideUIResourceStrings();
                ShowSplashProgress(QStringLiteral("resources"));
                ShowSplashProgress(QStringLiteral("application"));
                CreateApplicationObjects(QCoreApplication::applicationFilePath());
                if (!ApplicationTerminated() && ShowLoadDatabaseForm(LoadSessionData) != 1)
                    ApplicationTerminate();
            } catch (...) {
                if (frmPvJSplash)
                    frmPvJSplash->CloseSplash();
                throw;
            }
            if (frmPvJSplash)
                frmPvJSplash->CloseSplash();
        }
        if (!ApplicationTerminated())
            QApplication::exec();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Unknown failure at start-up.");
    }

    FreeApplicationObjects();
    // The embedded database engine stops its own threads before the process ends; left to the exit
    // handlers it may still run while its module is unloaded.
    fb_shutdown(10000, fb_shutrsn_app_stopped);
    guard.reset();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
        ShowErrorMessage(failure);
    }
    FreeServiceLibraries();
    return failure.isEmpty() ? 0 : 1;
}
