// The blog account wizard's storage page opens "Assign Online Storage" from its blog tree's assign
// button, stores the choice on the blog list and saves it when the page is left with OK.
#include "WizardFixture.h"

#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "blog_accounts/ui/frmPvJWizardAssignOnlineStorage.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/framOnlineAlbum.h"
#include "publishing/framSelectBlogListTree.h"

#include <QTest>
#include <QTreeView>

namespace wizardtest {
namespace {

// The folder belongs to the FTP server row, and the blog is the one whose storage is assigned. Its
// fixture name, "Blog 80101", is what the runner later records.
constexpr int kAccount = 801;
constexpr int kBlog = 80101;
constexpr int kFTP = 20100;
constexpr int kFolder = 20102;

// Joins the real wizard to the real storage dialog through the runner the program would install,
// and notes on the way which blog list was opened and from which window.
class AssignFromWizard : public WizardFixture {
protected:
    void SetUp() override
    {
        WizardFixture::SetUp();
        if (HasFatalFailure())
            return;
        saved = OnlineStorageRunners();
        // As the program fills it: the dialog created, run and freed.
        OnlineStorageRunners() = TPvJOnlineStorageRunners();
        // The function captures this fixture, so it must not stay installed after the test.
        // TearDown puts the saved runners back.
        OnlineStorageRunners().AssignOnlineStorage = [this](QWidget* owner, const TPvLkAssignBlogListInfo& info, std::uint8_t kind,
                                                            TPvLkSelectedAlbumRec& target) {
            QPointer<TfrmPvJWizardAssignOnlineStorage> dialog = new TfrmPvJWizardAssignOnlineStorage(owner);
            const TPvQjFormGuard<TfrmPvJWizardAssignOnlineStorage> free{dialog};
            opened << info.BlogListName;
            // The owner may be a widget inside the wizard, so its top-level window is recorded.
            // The test expects the wizard's class there.
            owners << (owner ? QString::fromLatin1(owner->window()->metaObject()->className()) : QString());
            return dialog->Execute(info, kind, target);
        };
        // The server row goes in before the folder row that refers to it, and both before
        // uploads->Refresh() at the end, which would otherwise load without them.
        pvtest::execOn(file.path(),
                       QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_HOSTNAME, "
                                      "PQZJF_REMOTE_PATH, PQZJF_URL_LINK) values (?, 'Home FTP', 21, 'user', 'ftp://127.0.0.1', '/www', "
                                      "'http://pics.example/www')"),
                       {kFTP});
        pvtest::execOn(file.path(),
                       QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT, "
                                      "PQZJFD_AS_WEB_ALBUM) values (?, ?, 'pics', 'N', 'N')"),
                       {kFolder, kFTP});
        addAccount(kAccount, QStringLiteral("Media"), 2);
        uploads = std::make_unique<TdmImageUploadMethod>();
        // The program reaches the upload targets through this global. The fixture owns the object,
        // so TearDown has to clear the pointer before it frees the object.
        dmImageUploadMethod = uploads.get();
        uploads->Refresh();
    }
    void TearDown() override
    {
        // Widgets waiting for deletion go first, while the upload module they may refer to still
        // exists. After that the global is cleared and the module freed.
        uitest::flushDeletes();
        dmImageUploadMethod = nullptr;
        uploads.reset();
        OnlineStorageRunners() = saved;
        WizardFixture::TearDown();
    }

    TPvJOnlineStorageRunners saved;
    std::unique_ptr<TdmImageUploadMethod> uploads;
    QStringList opened;
    QStringList owners;
};

// Follows one assignment from end to end: a click on the assign cell opens the dialog, a double
// click on the folder chooses it, the tree shows the folder's name, and the page's OK writes its
// id and type to the blog list's row.
TEST_F(AssignFromWizard, TheStoragePageAssignsAnFtpFolderToTheBlog)
{
    bool assignShown = false;
    QString albumCell;
    QString focusedInDialog;
    const int result = run(4, kAccount, QString::number(kBlog), [&](TfrmPvJWizardBlogAccount* w) {
        ASSERT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogAccount::pgStorage);
        TframSelectBlogListTree* tree = w->framTree;
        ASSERT_NE(tree, nullptr);
        assignShown = !tree->tvBlogList->isColumnHidden(TframSelectBlogListTree::colAssignTarget);
        // The cell is asked for by blog id and column, then scrolled into view so that its
        // rectangle is not empty and can be clicked.
        const QModelIndex cell = tree->IndexOf(kBlog, TframSelectBlogListTree::colAssignTarget);
        ASSERT_TRUE(cell.isValid());
        tree->tvBlogList->scrollTo(cell);
        const QRect rect = tree->tvBlogList->visualRect(cell);
        ASSERT_FALSE(rect.isEmpty());
        // The dialog: the FTP folder double-clicked.
        uitest::whenModal(
            [&](QWidget* modal) {
                // The cast gives null for a window of another class, so this also checks that the
                // click opened the storage dialog and not some message box.
                auto* dialog = qobject_cast<TfrmPvJWizardAssignOnlineStorage*>(modal);
                ASSERT_NE(dialog, nullptr);
                QTreeView* targets = dialog->framOnlineAlbum->Tree();
                const QModelIndex folder = dialog->framOnlineAlbum->IndexOf(kFolder);
                ASSERT_TRUE(folder.isValid());
                targets->scrollTo(folder);
                const QPoint at = targets->visualRect(folder).center();
                QTest::mouseClick(targets->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(targets->viewport(), Qt::LeftButton, {}, at);
                // Reached with the dialog still open only if the double click did not choose the
                // folder. Closing it lets the click that opened it return, and the checks below
                // then fail.
                if (dialog->isVisible())
                    dialog->CloseWithCancel();
            },
            w);
        // The dialog runs inside this click, which is why its callback is registered beforehand.
        // When the click returns, the choice has been made and the next line can read the album
        // cell.
        QTest::mouseClick(tree->tvBlogList->viewport(), Qt::LeftButton, {}, rect.center());
        albumCell = tree->IndexOf(kBlog, TframSelectBlogListTree::colAlbumName).data().toString();
        w->acNext->trigger(); // the page's OK saves the targets
    });
    EXPECT_TRUE(assignShown);
    EXPECT_EQ(opened, QStringList{QStringLiteral("Blog 80101")});
    EXPECT_EQ(owners, QStringList{"TfrmPvJWizardBlogAccount"});
    EXPECT_EQ(albumCell, QStringLiteral("pics"));
    EXPECT_EQ(result, kMrOk);
    // Read after the wizard has closed, so this checks the stored row and not the tree's copy.
    // Folder 20102 is expected with type 9.
    const QList<QVariantList> rows = db->Select(
        QStringLiteral("select PQZJBL_PHOTO_STORAGE_ID, PQZJBL_PHOTO_STORAGE_TYPE from PV_QZJ_BLOG_LIST where PQZJBL_ID = ?"), {kBlog});
    db->Commit();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toInt(), kFolder);
    EXPECT_EQ(rows[0].value(1).toInt(), 9);
}

} // namespace
} // namespace wizardtest
