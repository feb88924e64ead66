// "Backup Photo" offscreen on the real hub: the photos of web albums of the photo facade's peer come
// into the photo store (thumbnails only, or with their pictures), the statuses follow the albums,
// the photo tags are rebuilt after it, a failure stays on screen and Cancel stops on every page.
#include "SharePhotoFixture.h"

#include "photos/frmPvJWizardImportPhoto.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>

#include <atomic>

namespace sharetest {
namespace {

using W = TfrmPvJWizardImportPhoto;
using Drive = std::function<void(W*)>;

// Each test hands backup() a lambda that plays the user. Execute() holds the test until the wizard
// closes, so the lambda does its clicking and checking in the meantime, and the result, statuses
// and stored rows are compared afterwards.
class BackupPhotoWizard : public ShareFixture {
protected:
    void SetUp() override
    {
        ShareFixture::SetUp();
        // The setting is static and outlives a wizard, so TearDown has to put 1000 back for
        // whatever runs next in the process.
        W::FinishPauseMs() = 0;
    }
    void TearDown() override
    {
        W::FinishPauseMs() = 1000;
        ShareFixture::TearDown();
    }

    // Runs the wizard; drive acts once it is up (Cancel until it closes after).
    int backup(const Drive& drive, QStringList* statuses = nullptr)
    {
        // QPointer turns null if the wizard is destroyed, which lets the loop below test it before
        // touching it.
        QPointer<W> wizard = new W();
        // Registered before Execute(), which does not return while the wizard is up. The cast
        // compares against this wizard, so another modal widget is left alone.
        uitest::whenModal([drive, wizard](QWidget* w) {
            if (qobject_cast<W*>(w) != wizard)
                return;
            drive(wizard);
            // A failed ASSERT in drive leaves just the lambda, with the wizard still open.
            // Cancelling here lets Execute() return, and the limit of ten keeps a wizard that
            // refuses to close from looping forever.
            for (int i = 0; i < 10 && wizard && wizard->isVisible(); ++i)
                wizard->acCancel->trigger();
        });
        const int result = wizard->Execute();
        if (statuses)
            *statuses = wizard->Statuses();
        // Statuses and task id are read while the wizard still exists; the delete follows.
        lastTask = wizard->TaskId();
        delete wizard.data();
        uitest::flushDeletes();
        return result;
    }
    static void next(W* w)
    {
        // The ASSERT returns from next() alone, so callers carry on and check the page themselves.
        ASSERT_TRUE(w->acNext->isEnabled()) << "page " << w->GetActivePageIndex();
        w->acNext->trigger();
    }
    // The stored web photos: "service photo id|image type", once each.
    QStringList storedPhotos()
    {
        // A photo stored with two image types would give two rows despite the distinct, and the
        // comparison with the expected list would then fail.
        return rows(QStringLiteral("select distinct s.PQZJPSP_PHOTO_ID, p.PQZJP_IMAGE_TYPE from PV_QZJ_WEB_PHOTO w "
                                   "join PV_QZJ_PHOTO p on p.PQZJP_ID = w.PQZJWP_PQZJP_ID "
                                   "join PV_QZJ_PHOTO_SERVICE_PROP s on s.PQZJPSP_ID = w.PQZJWP_PROP_ID order by 1"));
    }

    // Both albums of the account, with the option chosen; the statuses shown.
    void backUpTwoAlbums(bool thumbnailsOnly, const char* imageType)
    {
        addServiceAccount();
        loadTargets();
        tags->RefreshTags();
        // Baseline for the check at the end: the tag is unknown now, so an id above 0 later must
        // come from the backup.
        ASSERT_EQ(tags->FindUserTagId(QStringLiteral("a")), 0);
        QStringList statuses;
        QString info;
        const int result = backup([&](W* w) {
            EXPECT_FALSE(w->framOnlineAlbum->HasSelection()) << "two albums: none is ticked at first";
            // The count before the click is the index of the message the click adds. If none is
            // added, value() gives an empty text and the comparison below fails without reading
            // out of range.
            const qsizetype asked = messages.size();
            // Next is triggered with nothing ticked: it has to raise the message and leave the
            // wizard on the select page.
            w->acNext->trigger();
            info = messages.value(asked);
            ASSERT_EQ(w->GetActivePageIndex(), W::SelectPage);
            clickTarget(w->framOnlineAlbum, kAlbum);
            clickTarget(w->framOnlineAlbum, kDefaultAlbum);
            next(w);
            ASSERT_EQ(w->GetActivePageIndex(), W::OptionsPage);
            EXPECT_EQ(w->acNext->text(), QStringLiteral("Back&up"));
            (thumbnailsOnly ? w->rbThumbnailOnly : w->rbOriginal)->setChecked(true);
            next(w);
            EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Processing"));
            // Waits until the wizard closes by itself. Returning earlier would let the loop in
            // backup() cancel the running task, and the result would not be mrOk.
            EXPECT_TRUE(pvtest::pumpUntil([&] { return !w->isVisible(); }));
        }, &statuses);
        EXPECT_EQ(info, QStringLiteral("Please select at least one web album to backup your photo."));
        EXPECT_EQ(result, mrOk);
        // Guards the fixed indexes 0 to 3 and the closing status read below.
        ASSERT_GE(statuses.size(), 5) << statuses.join('|').toStdString();
        EXPECT_EQ(statuses.at(0), QStringLiteral("Initializing..."));
        EXPECT_EQ(statuses.at(1), QStringLiteral("Account: Pics\nTotal Album: 2"));
        EXPECT_TRUE(statuses.at(2).startsWith(QStringLiteral("Account: Pics\nWeb Album (1 of 2):\n"))) << statuses.at(2).toStdString();
        EXPECT_TRUE(statuses.at(3).startsWith(QStringLiteral("Account: Pics\nWeb Album (2 of 2):\n"))) << statuses.at(3).toStdString();
        // The order of the two albums is left open, so "Trips" may be first or second.
        EXPECT_TRUE(statuses.at(2).endsWith(QStringLiteral("Trips")) || statuses.at(3).endsWith(QStringLiteral("Trips")));
        EXPECT_EQ(statuses.last(), QStringLiteral("Finish imported all photos"));
        const QString type = QString::fromLatin1(imageType);
        // With thumbnails only the type passed in is "2", so the rows must be "10|2", "11|2" and
        // "21|2"; with the pictures they end in "|0".
        EXPECT_EQ(storedPhotos(), (QStringList{QStringLiteral("10|") + type, QStringLiteral("11|") + type, QStringLiteral("21|") + type}));
        EXPECT_GE(postsOf(W::kPhotoBackedUpMessage).size(), 3) << "the main window hears of each stored photo";
        EXPECT_GT(tags->FindUserTagId(QStringLiteral("a")), 0) << "the photo tags were rebuilt";
        // An empty event converts to false. A handler left behind would still refer to the wizard
        // that backup() has deleted.
        for (auto* e : {&hub->OnBackupAccountBegin, &hub->OnBackupAccountEnd})
            EXPECT_FALSE(*e) << "the wizard let go of the hub's events";
        EXPECT_FALSE(hub->OnBackupPhotoComplete);
    }

    // Task id of the latest wizard, copied by backup() before the delete. It stays 0 when the
    // wizard closed before starting a backup.
    std::int32_t lastTask = 0;
};

TEST_F(BackupPhotoWizard, TwoAlbumsOfThumbnailsOnlyComeInAlbumByAlbum)
{
    backUpTwoAlbums(true, "2");
}

TEST_F(BackupPhotoWizard, TwoAlbumsWithTheirPicturesComeInAlbumByAlbum)
{
    backUpTwoAlbums(false, "0");
}

TEST_F(BackupPhotoWizard, FaultyPicturesAreNotCountedAndTheWizardStaysToSaySo)
{
    addServiceAccount(kAccount, kAlbum, 0, QStringLiteral("Pics"), QStringLiteral("13"));
    loadTargets();
    QString photoText;
    bool stays = false;
    QString closeCaption;
    // The single album is already ticked, so two Next steps lead through selection and options
    // with the default choice.
    const int result = backup([&](W* w) {
        EXPECT_TRUE(ticked(w->framOnlineAlbum, kAlbum)) << "one album: ticked at once";
        next(w);
        next(w);
        // A run with errors does not close the wizard, so the wait is for the error state, and the
        // labels are read before the closing click.
        EXPECT_TRUE(pvtest::pumpUntil([&] { return w->EndedWithErrors(); }));
        photoText = w->lblPhoto->text();
        stays = w->isVisible();
        closeCaption = w->acCancel->text();
        w->acCancel->trigger();
    });
    // The same action that cancels elsewhere ends with mrOk here, because the run is already over.
    EXPECT_EQ(result, mrOk) << "what was stored stays";
    EXPECT_TRUE(stays);
    EXPECT_EQ(closeCaption, QStringLiteral("&Close"));
    EXPECT_EQ(photoText, QStringLiteral("Imported 0 of 3 photo(s)"));
    EXPECT_TRUE(storedPhotos().isEmpty());
}

TEST_F(BackupPhotoWizard, CancelOnEveryPageClosesAndOnTheProgressPageStopsTheBackup)
{
    addServiceAccount(kAccount, kAlbum, 0, QStringLiteral("Pics"), QStringLiteral("14"));
    loadTargets();
    for (const int page : {int(W::SelectPage), int(W::OptionsPage)}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(backup([&](W* w) {
            if (page == W::OptionsPage)
                next(w);
            ASSERT_EQ(w->GetActivePageIndex(), page);
            w->acCancel->trigger();
            // Checked inside the lambda, since the repeated Cancel in backup() would hide a first
            // one that failed to close the wizard.
            EXPECT_FALSE(w->isVisible());
        }), mrCancel);
        EXPECT_EQ(lastTask, 0) << "the hub was asked nothing";
    }
    // photo "hold" waits at the picture server: Cancel while the album comes in
    QStringList statuses;
    EXPECT_EQ(backup([&](W* w) {
        next(w);
        next(w);
        EXPECT_TRUE(pvtest::pumpUntil([&] { return w->Statuses().last().contains(QStringLiteral("Web Album (1 of 1)")); }));
        // cancelled while the picture is on its way, so the backup can end only once it comes back
        EXPECT_TRUE(pvtest::pumpUntil([&] { return pictureHeld(*pictures); }));
        w->acCancel->trigger();
        EXPECT_FALSE(w->isVisible());
    }, &statuses), mrCancel);
    EXPECT_GT(lastTask, 0);
    EXPECT_NE(statuses.last(), QStringLiteral("Finish imported all photos"));
    // the stopped backup ends once the held picture comes back, without storing it
    std::atomic<int> ended{0};
    // The id is copied so the handler counts the end of this task and ignores others.
    const std::int32_t task = lastTask;
    // Set after the wizard has let go of the event and before the picture is released, so the end
    // cannot slip by unnoticed.
    hub->OnBackupAccountEnd = [&ended, task](std::int32_t id, std::int32_t) {
        if (id == task)
            ++ended;
    };
    releaseHeldPicture(*pictures);
    EXPECT_TRUE(pvtest::pumpUntil([&] { return ended.load() > 0; }));
    // The handler refers to the local counter, so it must be gone before the test returns.
    hub->OnBackupAccountEnd = nullptr;
    // Other photos of the album may have been stored before the Cancel; just the held one is ruled
    // out.
    for (const QString& row : storedPhotos())
        EXPECT_FALSE(row.startsWith(QStringLiteral("hold|"))) << row.toStdString();
}

} // namespace
} // namespace sharetest
