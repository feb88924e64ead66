// A folder of 2,000 sub-folders on a loopback FTP server: listed through the hub and the photo
// library and shown in the online storage wizard's folder tree, against python3's ftplib listing
// the same folder in the same run (login, change of folder and listing in both).
#include "bench/BenchFigure.h"
#include "blog_accounts/ui/dmOnlineStorageWizard.h"
#include "blog_accounts/ui/frmPvJWizardOnlineStorage.h"
#include "common/ProgramPath.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/FTPTestPeer.h"
#include "core/binder/PvJDLLBinder.h"
#include "task_hub/dmQeTaskManager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTreeView>
#include <cstdio>

#ifndef PV_BIN_DIR
// Must stay a string literal: it is joined to other literals at compile time to form the paths
// below.
#define PV_BIN_DIR "."
#endif

namespace {

constexpr int kFolders = 2000;

// ftplib's login, folder change and listing, timed inside python (its start is not counted).
const char kFtplibScript[] = R"(
import ftplib, sys, time
port = int(sys.argv[1])
start = time.perf_counter()
f = ftplib.FTP()
f.connect("127.0.0.1", port)
f.login("user", "secret")
f.cwd("/big")
lines = []
f.retrlines("LIST", lines.append)
f.quit()
elapsed = time.perf_counter() - start
print("%d %.6f" % (len(lines), elapsed * 1000.0))
)";

// The zero defaults double as the failure value, since a count of 0 can never equal kFolders.
struct FtplibRun {
    int lines = 0;
    double ms = 0;
};

// Runs the script in a new python process and parses its single output line: "2000 12.500000"
// splits at the space into 2000 lines and 12.5 ms. Any other number of parts, such as the empty
// output of a script that raised an error, gives the zero result. The wait ends after 120 seconds
// at the latest.
FtplibRun runFtplib(int port)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kFtplibScript), QString::number(port)});
    p.waitForFinished(120000);
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 2)
        return {};
    return {parts[0].toInt(), parts[1].toDouble()};
}

} // namespace

int main(int argc, char** argv)
{
    // Only a default, so a platform set by the caller is kept and the wizard can be watched on a
    // real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pvtest::useOwnHomeFolders();

    QString script = qEnvironmentVariable("PV_FTP_PEER");
    if (script.isEmpty())
        script = pvtest::programPath(PV_BIN_DIR "/../../tests/companion/PvInetService/ftp_test_server.py");
    if (!QFileInfo::exists(script)) {
        std::fprintf(stderr, "The FTP peer script is not at %s (set PV_FTP_PEER).\n", qPrintable(script));
        return 1;
    }
    pvtest::FTPTestPeer peer(false, script);
    if (!peer.started()) {
        std::fprintf(stderr, "The FTP peer did not start: %s\n", qPrintable(peer.errorText()));
        return 1;
    }
    for (int i = 0; i < kFolders; ++i)
        QDir(peer.root()).mkpath(QStringLiteral("big/folder %1").arg(i, 4, 10, QLatin1Char('0')));

    // The folder is set first because the libraries below are then loaded by bare name.
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    for (const char* name : {"PvQjDBTask", "PvSystemService", "PvInetService", "PvLkPhotoEditorTask", "PvBlogService",
                             "PvMicroBlogService", "PvPhotoService"})
        LoadServiceLibrary(QString::fromLatin1(name));
    auto hub = std::make_unique<TdmQeTaskManager>();
    dmQeTaskManager = hub.get();
    {
        // The wizard lives in its own block so that it is destroyed before the hub pointer is
        // cleared and the hub itself is freed.
        TfrmPvJWizardOnlineStorage wizard;
        wizard.show();
        TdmOnlineStorageWizard& d = *wizard.Data();
        d.SetHost(QStringLiteral("ftp://127.0.0.1"), peer.port(), true);
        d.SetLogin(QStringLiteral("Bench"), QStringLiteral("user"), QStringLiteral("secret"));
        int shown = 0;
        bool failed = false;
        // Setting the flag is what ends the wait in listOnce, as the folder page never comes up
        // after a failure. The flag is not reset, so later waits end at once too. An empty text is
        // replaced by the error's own message when there is an error object.
        d.OnResult = [&](std::uint8_t, const QString& text, const pv::IntfPtr<IPvJQeTaskError>& error) {
            failed = true;
            std::fprintf(stderr, "The listing failed: %s\n", qPrintable(text.isEmpty() && error ? error->GetMessageText() : text));
        };
        // One full round: request the listing, handle events until the folder page is up, paint
        // the tree, count its rows and go back to the account page. The path is set again each
        // time, so every round asks for the same folder.
        auto listOnce = [&] {
            d.Account.RemotePath = QStringLiteral("/big/");
            d.RequestFolderList();
            pvtest::pumpUntil([&] { return failed || wizard.IsActivePage(TfrmPvJWizardOnlineStorage::pgFTPBrowseDir); });
            // Shown: the tree has laid out and painted its rows.
            wizard.tlFolders->repaint();
            // The sub-folders are children of the first top-level row, so the rows are counted
            // below that row and not at the root of the model.
            shown = wizard.tlFolders->model()->rowCount(wizard.tlFolders->model()->index(0, 0));
            // Going back makes the wait's condition false again; otherwise the next round would
            // find the folder page still active and stop before its listing had arrived.
            wizard.ShowWizardPage(TfrmPvJWizardOnlineStorage::pgFTPAccountInfo);
        };
        listOnce(); // warm: the libraries' first connection
        if (failed || shown != kFolders) {
            std::fprintf(stderr, "The wizard showed %d folders of %d.\n", shown, kFolders);
            return 1;
        }
        std::printf("A folder of %d sub-folders on a loopback FTP server\n", kFolders);
        PvBenchPrintFigure("listed through the hub and shown in the wizard", [&](int) { listOnce(); });
    }
    dmQeTaskManager = nullptr;
    hub.reset();

    std::vector<double> runs;
    // Eleven runs with the first dropped leave ten values, at indexes 0 to 9.
    for (int i = 0; i < 11; ++i) {
        const FtplibRun r = runFtplib(peer.port());
        // This also catches a run that failed or printed something else, as it reports 0 lines.
        if (r.lines != kFolders) {
            std::fprintf(stderr, "ftplib listed %d lines of %d.\n", r.lines, kFolders);
            return 1;
        }
        if (i > 0) // the first warms the server
            runs.push_back(r.ms);
    }
    std::sort(runs.begin(), runs.end());
    // With ten sorted values the median is the mean of the two in the middle, indexes 4 and 5.
    // Changing the number of runs means changing these indexes.
    std::printf("%-52s median %8.2f ms  (min %8.2f, max %8.2f)\n", "python3 ftplib login and LIST", (runs[4] + runs[5]) / 2, runs.front(),
                runs.back());
    return 0;
}
