// "Share Photo" offscreen on the real hub: photos go to an FTP folder, a photo-service album and a
// blog on loopback peers, the stored web copies and the files the peers took are read back, and
// the texts count only the photos that went online everywhere.
#include "SharePhotoFixture.h"

#include "photos/frmPvJWizardUploadPhoto.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>

namespace sharetest {
namespace {

using W = TfrmPvJWizardUploadPhoto;
using Drive = std::function<void(W*)>;

// Runs the "Share Photo" wizard modally from its select page through the options to the progress
// page, then compares what it reported with what was stored and what the peers received. A test
// stores its targets and calls loadTargets so that the modules know them, then passes photo ids
// and a drive function to share. Execute blocks inside share, so drive runs from the whenModal
// callback while the wizard is open. The wizard is gone when share returns; its result, status
// texts and task id are what the tests have left to check.
class UploadPhotoWizard : public ShareFixture {
protected:
    // Runs the wizard on the photos; drive acts once it is up (Cancel until it closes after).
    int share(const QList<std::int64_t>& ids, const Drive& drive, QStringList* statuses = nullptr)
    {
        TPvLkPhotoToUploadArray photos;
        for (const std::int64_t id : ids)
            photos.append({id, 0});
        // Turns null if the wizard is destroyed early, which ends the cancel loop below and makes
        // the later delete harmless.
        QPointer<W> wizard = new W();
        // Has to be set up before Execute, which does not return until the wizard closes.
        uitest::whenModal([drive, wizard](QWidget* w) {
            if (qobject_cast<W*>(w) != wizard)
                return;
            drive(wizard);
            // A failed ASSERT in drive only leaves drive, with the wizard still open and Execute
            // still blocked. Cancelling closes it, and the limit of ten keeps a wizard that will
            // not close from looping here forever.
            for (int i = 0; i < 10 && wizard && wizard->isVisible(); ++i)
                wizard->acCancel->trigger();
        });
        const int result = wizard->Execute(photos);
        // The status texts and the task id belong to the wizard, so they are copied before it is
        // deleted.
        if (statuses)
            *statuses = wizard->Statuses();
        lastTask = wizard->TaskId();
        delete wizard.data();
        uitest::flushDeletes();
        return result;
    }
    // A failed ASSERT here returns from next alone, not from its caller, so callers check the page
    // they need afterwards.
    static void next(W* w)
    {
        ASSERT_TRUE(w->acNext->isEnabled()) << "page " << w->GetActivePageIndex();
        w->acNext->trigger();
    }
    // Shares from the select page on: Next, Share, then waits for the end (a guard, not a measure).
    static void shareAll(W* w)
    {
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), W::OptionsPage);
        EXPECT_EQ(w->acNext->text(), QStringLiteral("&Share"));
        next(w);
        // The upload runs while events are pumped. If the wizard is still up when the wait gives
        // up, this fails and the cancel loop in share closes it.
        EXPECT_TRUE(pvtest::pumpUntil([&] { return !w->isVisible(); }));
    }

    std::int32_t lastTask = 0;
};

TEST_F(UploadPhotoWizard, EachPhotoCountsOnceItsTargetsReportedAndOnlyThosePublishedAreSaidSo)
{
    addGoodFTP();
    loadTargets();
    const std::int64_t a = storePhoto(10);
    const std::int64_t b = storePhoto(20);
    const std::int64_t gone = 999999; // deleted meanwhile: refused, reported failed
    QStringList statuses;
    bool preselected = false;
    // The missing photo stands between the two good ones, so its failure must not keep b from
    // being sent.
    const int result = share({a, gone, b}, [&](W* w) {
        // one folder: it starts ticked
        preselected = ticked(w->framOnlineAlbum, kFTPFolder);
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Select Web Album"));
        shareAll(w);
    }, &statuses);
    EXPECT_TRUE(preselected);
    EXPECT_EQ(result, mrOk);
    ASSERT_GT(lastTask, 0);
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.first(), QStringLiteral("Publishing photos..."));
    EXPECT_EQ(statuses.last(), QStringLiteral("Published 2 of 3 photos."));
    // Four texts are the opening "Publishing photos..." and one for each of the three photos, the
    // failed one included.
    EXPECT_EQ(statuses.size(), 4) << statuses.join('|').toStdString() << " one text per photo";
    EXPECT_FALSE(statuses.contains(QStringLiteral("Published 3 of 3 photos.")));
    // webCopies sorts by photo id, so this order relies on a, stored first, having the smaller id.
    EXPECT_EQ(webCopies(), (QStringList{QStringLiteral("%1|%2").arg(a).arg(kFTPFolder), QStringLiteral("%1|%2").arg(b).arg(kFTPFolder)}));
    EXPECT_EQ(ftpFiles().size(), 2) << ftpFiles().join('|').toStdString();
    EXPECT_EQ(postsOf(W::kPhotoUploadedMessage).size(), 3) << "the main window hears of every report";
    // The hub outlives the wizard, so a handler left behind would call into a deleted window.
    EXPECT_FALSE(hub->OnUploadPhotoComplete) << "the wizard let go of the hub's event";
}

TEST_F(UploadPhotoWizard, AFolderThatRefusesOrDoesNotAnswerPublishesNothing)
{
    struct Case {
        const char* name;
        int port;
        const char* password;
    } cases[] = {{"refused sign-in", ftp->port(), "wrong"}, {"stopped server", closedPort(), "secret"}};
    const std::int64_t a = storePhoto(30);
    const std::int64_t b = storePhoto(40);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder of the case before has to go: shareAll ticks nothing itself and relies on a
        // single folder starting ticked. The folder rows are deleted before the accounts they
        // refer to.
        exec(QStringLiteral("delete from PV_QZJ_FTP_DIR"));
        exec(QStringLiteral("delete from PV_QZJ_FTP"));
        ++n;
        // Adding n gives each table new ids per case: account 30311 with folder 30312 first, then
        // account 30312 with folder 30313.
        addFTP(kRefusedFTP + n, kRefusedFolder + n, c.port, QString::fromLatin1(c.password), QStringLiteral("Bad FTP"));
        loadTargets();
        QStringList statuses;
        // mrOk means that the run came to its end, not that anything was published; the count in
        // the last text tells that.
        EXPECT_EQ(share({a, b}, [&](W* w) { shareAll(w); }, &statuses), mrOk);
        EXPECT_EQ(statuses.value(statuses.size() - 1), QStringLiteral("Published 0 of 2 photos.")) << statuses.join('|').toStdString();
        EXPECT_TRUE(webCopies().isEmpty());
    }
    EXPECT_TRUE(ftpFiles().isEmpty());
}

// Runs one share of a new photo to the targets with the privacy asked for; what the wizard offered.
struct PrivacyCase {
    const char* name;
    // Each is ticked by a click, which toggles, so an id may be listed only once.
    QList<int> targets;
    bool privateOffered;
    bool choosePrivate;
    bool friends;
    const char* isPublic; // what the photo service was sent ("" nothing sent there)
};

TEST_F(UploadPhotoWizard, APhotoServiceAlbumTakesThePrivacyChosenAndBlogsAndFoldersArePublic)
{
    const auto check = [this](const PrivacyCase& c, int shade) {
        SCOPED_TRACE(c.name);
        const std::int64_t photo = storePhoto(shade);
        // The peer's log is not emptied between tests or cases, so uploads are counted from here.
        const qsizetype sentBefore = serviceUploads().size();
        const qsizetype copiesBefore = webCopies().size();
        bool offered = false;
        bool publicChosen = false;
        QString info;
        const int result = share({photo}, [&](W* w) {
            // several targets: nothing is ticked, and Next says so
            EXPECT_FALSE(w->framOnlineAlbum->HasSelection());
            // Position of the next message box in the fixture's list. If none appears, value gives
            // an empty text and the comparison below fails.
            const qsizetype asked = messages.size();
            w->acNext->trigger();
            EXPECT_EQ(w->GetActivePageIndex(), W::SelectPage);
            info = messages.value(asked);
            for (const int id : c.targets)
                clickTarget(w->framOnlineAlbum, id);
            next(w);
            offered = w->rbPrivate->isEnabled();
            // Where "Private" is asked for but not offered, neither button is touched, so the
            // wizard itself has to stand on "Public".
            if (c.choosePrivate && offered)
                w->rbPrivate->setChecked(true);
            else if (!c.choosePrivate)
                w->rbPublic->setChecked(true);
            w->cbFriends->setChecked(c.friends);
            EXPECT_EQ(w->cbFriends->isEnabled(), w->rbPrivate->isChecked()) << "friends and family qualify a private share";
            // Read before the share starts, because the wizard no longer exists once share
            // returns.
            publicChosen = w->rbPublic->isChecked();
            next(w);
            EXPECT_TRUE(pvtest::pumpUntil([&] { return !w->isVisible(); }));
        });
        EXPECT_EQ(info, QStringLiteral("Please select at least one web album to share or publish your photo."));
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(offered, c.privateOffered);
        // Private is expected only if it was both offered and chosen: false for the first case,
        // true for the second, and true for the third, where it was chosen but not offered.
        EXPECT_EQ(publicChosen, !c.privateOffered || !c.choosePrivate);
        // One copy is stored per target, so the case with a folder and a blog adds two rows for
        // its one photo.
        EXPECT_EQ(webCopies().size(), copiesBefore + c.targets.size()) << webCopies().join(',').toStdString();
        const QList<QJsonObject> sent = serviceUploads();
        if (QByteArray(c.isPublic).isEmpty()) {
            EXPECT_EQ(sent.size(), sentBefore);
        } else {
            // An ASSERT, because last() below must not be called on an empty list.
            ASSERT_EQ(sent.size(), sentBefore + 1);
            EXPECT_EQ(sent.last().value(QStringLiteral("is_public")).toString(), QLatin1String(c.isPublic));
            EXPECT_EQ(sent.last().value(QStringLiteral("is_friend")).toString(), QLatin1String(c.friends ? "1" : "0"));
            EXPECT_EQ(sent.last().value(QStringLiteral("is_family")).toString(), QStringLiteral("0"));
        }
    };
    // a photo-service album among the targets shown: "Private" is offered
    addGoodFTP();
    addBlog();
    addServiceAccount();
    loadTargets();
    check({"private with friends", {kAlbum}, true, true, true, "0"}, 51);
    check({"public", {kAlbum}, true, false, false, "1"}, 52);
    // The folder was shown in both cases but not ticked, so it must have received nothing.
    EXPECT_TRUE(ftpFiles().isEmpty());

    // only a folder and a blog shown: public, whatever was chosen before
    exec(QStringLiteral("delete from PV_QZJ_WEB_PHOTO"));
    exec(QStringLiteral("delete from PV_QZJ_WEB_PHOTO_ALBUM"));
    exec(QStringLiteral("delete from PV_QZJ_WEB_PHOTO_ACC"));
    // The modules hold the targets they loaded earlier, so the deleted albums would still be shown
    // without this.
    loadTargets();
    check({"folder and blog only", {kFTPFolder, kBlogList}, false, true, false, ""}, 53);
    EXPECT_EQ(blogFiles().size(), 1) << "the blog took the photo";
    EXPECT_EQ(ftpFiles().size(), 1);
}

TEST_F(UploadPhotoWizard, DoubleClickGoesOnTickedAndTheActionMenuTicksEveryTarget)
{
    addServiceAccount();
    addGoodFTP();
    loadTargets();
    const std::int64_t photo = storePhoto(60);
    EXPECT_EQ(share({photo}, [&](W* w) {
        QTreeView* tree = w->framOnlineAlbum->Tree();
        const QModelIndex folder = w->framOnlineAlbum->IndexOf(kFTPFolder);
        ASSERT_TRUE(folder.isValid());
        // Several targets are shown, so the folder starts unticked. A click toggles the tick, and
        // the two clicks of the pair must not cancel each other out.
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(folder).center());
        EXPECT_EQ(w->GetActivePageIndex(), W::OptionsPage) << "a double click acts as Next";
        EXPECT_TRUE(ticked(w->framOnlineAlbum, kFTPFolder)) << "with the target it was on";
        w->acBack->trigger();
        ASSERT_EQ(w->GetActivePageIndex(), W::SelectPage);
        w->acSelectAll->trigger();
        for (const int id : {kAlbum, kDefaultAlbum, kFTPFolder})
            EXPECT_TRUE(ticked(w->framOnlineAlbum, id)) << id;
        w->acUnselectAll->trigger();
        EXPECT_FALSE(w->framOnlineAlbum->HasSelection());
        EXPECT_EQ(w->btnAction->menu()->actions().size(), 2);
        w->acCancel->trigger();
    }), mrCancel);
    // No task id means that no upload was handed to the hub, although the options page had been
    // reached.
    EXPECT_EQ(lastTask, 0);
}

TEST_F(UploadPhotoWizard, CancelBeforeTheStartSendsNothingAndOnTheProgressPageStopsTheUpload)
{
    addGoodFTP();
    addFTP(kSilentFTP, kSilentFolder, silent.port, QStringLiteral("secret"), QStringLiteral("Silent FTP"));
    loadTargets();
    const std::int64_t photo = storePhoto(70);
    for (const int page : {int(W::SelectPage), int(W::OptionsPage)}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(share({photo}, [&](W* w) {
            // With two folders stored nothing starts ticked, so this click ticks the folder rather
            // than clearing it.
            clickTarget(w->framOnlineAlbum, kFTPFolder);
            if (page == W::OptionsPage)
                next(w);
            ASSERT_EQ(w->GetActivePageIndex(), page);
            w->acCancel->trigger();
            // Before the start Cancel closes the wizard at once. On the progress page it has to
            // wait for the upload to stop, which is why the last part pumps events instead.
            EXPECT_FALSE(w->isVisible());
        }), mrCancel);
        EXPECT_EQ(lastTask, 0);
    }
    EXPECT_TRUE(ftpFiles().isEmpty());
    EXPECT_TRUE(webCopies().isEmpty());

    // The silent server holds the transfer until the hub stops it; the wizard ends with the abort.
    QStringList statuses;
    EXPECT_EQ(share({photo}, [&](W* w) {
        clickTarget(w->framOnlineAlbum, kSilentFolder);
        next(w);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), W::ProgressPage);
        EXPECT_FALSE(w->acBack->isEnabled());
        EXPECT_FALSE(w->acNext->isEnabled());
        // The connection has reached the silent server, so Cancel below stops a transfer under way
        // and not one still waiting to begin.
        EXPECT_TRUE(silent.accepted());
        w->acCancel->trigger();
        EXPECT_TRUE(pvtest::pumpUntil([&] { return !w->isVisible(); }));
    }, &statuses), mrCancel);
    // Unlike the two early cancels, a task was started here, and the result is still mrCancel.
    EXPECT_GT(lastTask, 0);
    EXPECT_EQ(statuses.value(statuses.size() - 1), QStringLiteral("Stop uploading photos..."));
    EXPECT_TRUE(webCopies().isEmpty());
}

TEST_F(UploadPhotoWizard, WithoutPhotosNothingIsShown)
{
    loadTargets();
    W wizard;
    // No whenModal callback is set up here: Execute has to return by itself for an empty list, and
    // a wizard shown anyway would have nothing to close it.
    EXPECT_EQ(wizard.Execute({}), mrCancel);
    EXPECT_FALSE(wizard.isVisible());
}

} // namespace
} // namespace sharetest
