// "Assign Online Storage"'s "&Setup" menu running the real online storage wizard against the FTP
// peer: the account it saves shows in the dialog's open tree, ready to be chosen.
#include "OnlineStorageFixture.h"

#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "blog_accounts/ui/frmPvJWizardAssignOnlineStorage.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmOnlineAlbum.h"
#include "photos/framOnlineAlbum.h"

namespace onlinestoragetest {
namespace {

class AssignSetup : public OnlineStorageFixture {
protected:
    void SetUp() override
    {
        OnlineStorageFixture::SetUp();
        if (HasFatalFailure())
            return;
        savedRunners = OnlineStorageRunners();
        uploads = std::make_unique<TdmImageUploadMethod>();
        dmImageUploadMethod = uploads.get();
        uploads->Refresh();
        // As the program fills it: the wizard on its new account page; a saved account reloads the
        // shared upload targets.
        OnlineStorageRunners() = TPvJOnlineStorageRunners();
        OnlineStorageRunners().RunFTPAccountSetup = [this](QWidget* owner) {
            QPointer<Wizard> wizard = new Wizard(owner);
            const TPvQjFormGuard<Wizard> free{wizard};
            const bool ok = wizard->AddAccount();
            if (ok || (wizard && wizard->IsAccountSelected()))
                uploads->Refresh();
            return ok;
        };
    }
    void TearDown() override
    {
        uitest::flushDeletes();
        OnlineStorageRunners() = savedRunners;
        dmImageUploadMethod = nullptr;
        uploads.reset();
        OnlineStorageFixture::TearDown();
    }

    // The (id, kind) of the dialog tree's row with that name; (0, 0) when none.
    static QPair<int, int> rowNamed(TfrmPvJWizardAssignOnlineStorage& d, const QString& name)
    {
        const pv::DataCursor& c = d.framOnlineAlbum->Data().GetDataSource();
        for (const pv::RowId row : c.viewRows()) {
            const pv::DataRecord r = c.table().record(row);
            if (r.asString(QStringLiteral("Name")) == name)
                return {int(r.asInteger(QStringLiteral("Id"))), int(r.asInteger(QStringLiteral("AlbumType")))};
        }
        return {0, 0};
    }

    TPvJOnlineStorageRunners savedRunners;
    std::unique_ptr<TdmImageUploadMethod> uploads;
};

TEST_F(AssignSetup, AnFtpAccountSetUpFromTheMenuShowsInTheOpenTreeAndCanBeChosen)
{
    makeFolders({QStringLiteral("www")});
    QPair<int, int> before{-1, -1}, account, folder;
    bool stillOpen = false;
    TPvLkSelectedAlbumRec target;
    QPointer<TfrmPvJWizardAssignOnlineStorage> dialog = new TfrmPvJWizardAssignOnlineStorage();
    const TPvQjFormGuard<TfrmPvJWizardAssignOnlineStorage> free{dialog};
    uitest::whenModal([&](QWidget* modal) {
        auto* d = qobject_cast<TfrmPvJWizardAssignOnlineStorage*>(modal);
        ASSERT_NE(d, nullptr);
        before = rowNamed(*d, QStringLiteral("Assigned FTP"));
        // The wizard, once it is up over the dialog: a new account on the plain server's top folder.
        uitest::whenModal(
            [&](QWidget* shown) {
                auto* w = qobject_cast<Wizard*>(shown);
                ASSERT_NE(w, nullptr);
                enterServerAndLogin(w, QStringLiteral("127.0.0.1"), peers->plain().port(), QStringLiteral("Assigned FTP"));
                ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPBrowseDir);
                ASSERT_TRUE(finishWithWebAddress(w, QStringLiteral("127.0.0.1:9/pics")));
            },
            d);
        d->miFTPAccount->trigger();
        QCoreApplication::processEvents();
        stillOpen = d->isVisible();
        account = rowNamed(*d, QStringLiteral("Assigned FTP"));
        // Its default folder is offered below it and can be chosen.
        ASSERT_TRUE(d->framOnlineAlbum->Locate(account.first));
        d->framOnlineAlbum->Data().FocusFirstChild();
        TPvLkSelectedAlbumRec child;
        d->framOnlineAlbum->GetFocusedAlbum(child);
        folder = {child.Id, child.Type};
        ASSERT_TRUE(d->framOnlineAlbum->Locate(child.Id));
        d->UpdateNext();
        d->acNext->trigger();
    });
    const int result = dialog->Execute({7, 701, QStringLiteral("Roads"), 0}, 3, target);
    EXPECT_EQ(before, (QPair<int, int>{0, 0}));
    EXPECT_TRUE(stillOpen);
    EXPECT_GT(account.first, 0);
    EXPECT_EQ(account.second, 7);
    EXPECT_EQ(folder.second, 8);
    EXPECT_EQ(result, kMrOk);
    EXPECT_EQ(target.Id, folder.first);
    EXPECT_EQ(target.Pid, account.first);
    EXPECT_EQ(target.Type, 8);
}

} // namespace
} // namespace onlinestoragetest
