// "Assign Online Storage" over 5,000 upload targets (50 FTP accounts of 99 folders each and their
// default folders): the dialog created, executed (shown, painted once) with the last folder as the
// current storage, so the tree focuses and expands to it, then closed and freed.
#include "bench/BenchFigure.h"
#include "core/db/DbTestSupport.h"

#include "blog_accounts/ui/frmPvJWizardAssignOnlineStorage.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/framOnlineAlbum.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <memory>

namespace {

constexpr int kAccounts = 50;
constexpr int kFoldersPerAccount = 99; // and the default folder: 100 nodes an account

} // namespace

// The order matters: sign-in opens the temporary database, the module pointers are set, the rows
// are inserted and committed, and only then does Refresh build the tree that the measured dialog
// shows. The figure is printed before the focus check, so a failure shows only in the exit code
// and on stderr.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    dmQessikDB = db.get();
    TdmOptions options(*db);
    options.LoadOptions();
    dmOptions = &options;

    // Ids are taken by pre-increment, so the first folder is 30001 and the last is 30000 + 50 x
    // 100 = 35000, the one the dialog has to find.
    int folderId = 30000;
    int lastFolder = 0;
    for (int a = 0; a < kAccounts; ++a) {
        const int account = 20000 + a;
        db->Execute(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_HOSTNAME, "
                                   "PQZJF_REMOTE_PATH, PQZJF_URL_LINK) values (?, ?, 21, 'user', 'ftp://127.0.0.1', '/www', "
                                   "'http://pics.example/www')"),
                    {account, QStringLiteral("FTP %1").arg(a)});
        // The bound is inclusive: f = 0 stores the account's default folder and 1 to 99 the named
        // ones, 100 rows an account.
        for (int f = 0; f <= kFoldersPerAccount; ++f) {
            lastFolder = ++folderId;
            db->Execute(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT, "
                                       "PQZJFD_AS_WEB_ALBUM) values (?, ?, ?, 'N', 'N')"),
                        {lastFolder, account, f == 0 ? QStringLiteral("PV_LK_DEFAULT_ALBUM") : QStringLiteral("folder %1").arg(f)});
        }
    }
    db->Commit();
    TdmImageUploadMethod uploads;
    dmImageUploadMethod = &uploads;
    uploads.Refresh();
    std::printf("upload targets: %d\n", uploads.OnlineAlbumCompleteTreeTable->rowCount());

    TPvLkAssignBlogListInfo info;
    info.AccountId = 7;
    info.BlogListId = 701;
    info.BlogListName = QStringLiteral("Roads");
    int focused = 0;
    // A new dialog is built and deleted in every run, so the figure includes construction and
    // destruction, and no run finds a tree that is already expanded.
    PvBenchPrintFigure("assign dialog over 5,000 targets, shown and focused", [&](int) {
        TPvLkSelectedAlbumRec target;
        target.Id = lastFolder;
        target.Type = 9;
        auto* dialog = new TfrmPvJWizardAssignOnlineStorage();
        // Queued before Execute because Execute returns only once the dialog is closed; the zero
        // timer fires when its event loop starts turning. The dialog is also the timer's context,
        // so the call is dropped if the dialog goes first.
        QTimer::singleShot(0, dialog, [dialog, &focused] {
            dialog->repaint();
            TPvLkSelectedAlbumRec now;
            // Reads the focus back from the tree itself, while the dialog is still open.
            dialog->framOnlineAlbum->GetFocusedAlbum(now);
            focused = now.Id;
            dialog->CloseWithCancel();
        });
        dialog->Execute(info, 3, target);
        delete dialog;
    });
    // Holds the value of the last run; 0 would mean that no album was focused or that the timer
    // never ran.
    if (focused != lastFolder) {
        std::fprintf(stderr, "the current storage was not focused (%d)\n", focused);
        return 1;
    }
    // The pointers refer to objects owned by this function, so they are cleared before those are
    // destroyed on return.
    dmImageUploadMethod = nullptr;
    dmOptions = nullptr;
    dmQessikDB = nullptr;
    return 0;
}
