// "Assign Online Storage" offscreen over upload targets stored in a real database copy: what the
// page offers for each blog list and media kind, OK's availability, the blog server storage box,
// double clicks, the set-up menu and what Execute hands back.
#include "photos/UploadTargetFixture.h"

#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "blog_accounts/ui/frmPvJWizardAssignOnlineStorage.h"
#include "core/ui/PvSkinController.h"
#include "photos/dmOnlineAlbum.h"
#include "photos/framOnlineAlbum.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace photostest {
namespace {

constexpr int kServiceOneAccount = 1;   // the photo account the blog lists of account 1 keep to themselves
constexpr int kServiceOneAlbum = 20050; // an album below it

// Fills just these three fields. A test that later finds a Pid, a ServerAlbumId or a Permalink in
// its target therefore knows that the dialog put it there.
TPvLkSelectedAlbumRec targetOf(int id, int type, const QString& name = {})
{
    TPvLkSelectedAlbumRec t;
    t.Id = id;
    t.Type = std::uint8_t(type);
    t.Name = name;
    return t;
}

// What the open page showed.
struct Seen {
    bool boxShown = false;
    bool boxChecked = false;
    bool treeEnabled = false;
    bool okEnabled = false;
    QString okCaption;
    int focused = 0;
    QString title;
    QString blogName;
    int blogTag = 0;
    QList<int> shown;
};

// Runs the real dialog modally against stored upload targets. A test calls run() with a drive
// callback. The callback works the open page, copies what it wants with look() and ends the
// dialog, after which the test checks the result code and the target.
class AssignStorage : public UploadTargetModule {
protected:
    void SetUp() override
    {
        UploadTargetModule::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the database is used any further.
        if (HasFatalFailure())
            return;
        // The runners are shared by the whole program. They are kept for TearDown and replaced by
        // an empty set, so a test has just the wizards it installs itself.
        // WithoutTheWizardsTheMenuIsOffAndClosingTheWindowCancels relies on that empty set.
        saved = OnlineStorageRunners();
        OnlineStorageRunners() = TPvJOnlineStorageRunners();
        storeTargets();
        // One photo account and one album under it, added to the common targets. The table test
        // expects them for photos of account 1 and expects them to be absent for photos of another
        // account.
        addPhotoAccount(kServiceOneAccount, QStringLiteral("Own Albums"), 1);
        addWebAlbum(kServiceOneAlbum, kServiceOneAccount, QStringLiteral("Own Trips"));
        load();
    }
    void TearDown() override
    {
        OnlineStorageRunners() = saved;
        UploadTargetModule::TearDown();
    }

    // Runs the dialog; drive sees it open and must end it.
    int run(const TPvLkAssignBlogListInfo& info, int mediaKind, TPvLkSelectedAlbumRec& target,
            std::function<void(TfrmPvJWizardAssignOnlineStorage&)> drive)
    {
        // The dialog has no parent, so the guard on the next line is what frees it. The QPointer
        // turns null if the dialog is deleted earlier, and the callback below checks for that
        // before touching it.
        QPointer<TfrmPvJWizardAssignOnlineStorage> dialog = new TfrmPvJWizardAssignOnlineStorage();
        const TPvQjFormGuard<TfrmPvJWizardAssignOnlineStorage> free{dialog};
        // Must be set up before Execute, because Execute does not return until the dialog is
        // closed. The callback holds its own copies of dialog and drive.
        uitest::whenModal([dialog, drive](QWidget* modal) {
            EXPECT_EQ(modal, dialog.data());
            if (!dialog)
                return;
            // Running() names this dialog while it is open and has to be null again once Execute
            // is back, which is checked below for every run.
            EXPECT_EQ(TfrmPvJWizardAssignOnlineStorage::Running(), dialog.data());
            drive(*dialog);
            // A failed ASSERT inside drive leaves only the drive, with the dialog still open.
            // Cancelling here lets Execute return, so the test reports the failure instead of
            // hanging.
            if (dialog && dialog->isVisible())
                dialog->CloseWithCancel(); // a drive that left it open
        });
        const int result = dialog->Execute(info, std::uint8_t(mediaKind), target);
        EXPECT_EQ(TfrmPvJWizardAssignOnlineStorage::Running(), nullptr);
        return result;
    }

    static Seen look(TfrmPvJWizardAssignOnlineStorage& d)
    {
        Seen s;
        s.boxShown = d.cxchkUseDefaultStorage->isVisible();
        s.boxChecked = d.cxchkUseDefaultStorage->isChecked();
        s.treeEnabled = d.framOnlineAlbum->IsTreeEnabled();
        s.okEnabled = d.acNext->isEnabled();
        s.okCaption = d.acNext->text();
        TPvLkSelectedAlbumRec focused;
        d.framOnlineAlbum->GetFocusedAlbum(focused);
        s.focused = focused.Id;
        s.title = d.lblPageMainTitle->text();
        s.blogName = d.edBlogListName->text();
        // The edit shows the blog list's name and carries its id as the widget tag. The table test
        // compares the two with BlogListName and BlogListId.
        s.blogTag = pv::widgetTag(d.edBlogListName);
        s.shown = ids(d.framOnlineAlbum->Data().GetDataSource());
        return s;
    }

    // An ASSERT in this helper returns to the caller, not out of the test. If the node is missing,
    // no click is sent and the dialog stays open for the drive to cancel.
    static void doubleClick(TfrmPvJWizardAssignOnlineStorage& d, int id)
    {
        QTreeView* tree = d.framOnlineAlbum->Tree();
        const QModelIndex index = d.framOnlineAlbum->IndexOf(id);
        ASSERT_TRUE(index.isValid()) << id;
        // visualRect gives viewport coordinates, and a row scrolled out of sight would put the
        // point outside the visible area. So the row is scrolled into view first and the clicks go
        // to the viewport, not to the tree itself.
        tree->scrollTo(index);
        const QPoint at = tree->visualRect(index).center();
        // As a user's double click comes: a press and release, then the double click.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // The runners found at SetUp, put back by TearDown so that functions capturing a test's locals
    // do not outlive that test.
    TPvJOnlineStorageRunners saved;
};

// Opens the dialog once per row, takes a snapshot and cancels. Besides the page's state, each row
// thus proves that Cancel hands the target back with its id and type unchanged.
TEST_F(AssignStorage, ThePageOffersWhatTheBlogListAndMediaKindAllow)
{
    // Used in both directions: all of these must be present for photos of account 1, and all must
    // be absent when the media kind is all files.
    const QList<int> photoNodes{kServiceOneAccount, kServiceOneAlbum, kFlickr, kYupoo, kDefaultAlbum, kTrips, kFriendsGroup};
    // The rows are filled by position, so the order of the members matters. present and absent are
    // samples, not the full tree: a node named in neither list is not checked by them.
    struct Case {
        const char* name;
        TPvLkAssignBlogListInfo info;
        int mediaKind;
        TPvLkSelectedAlbumRec target;
        bool boxShown, boxChecked, treeEnabled, okEnabled;
        int focused;
        QString title;
        QList<int> present, absent;
    };
    const QString photos = QStringLiteral("Online Storage for Photos");
    const QString allFiles = QStringLiteral("Online Storage for All Files");
    // The last value in info decides the box: with 1 it is shown, with 0 it is not. It starts
    // ticked when the target has type 11 and the id of this very blog list. Target kRoads for list
    // kRoads ticks it and turns the tree off, while target kNotes for list kRoads leaves it
    // unticked. A target that is not in the tree moves the focus to the first node, kBababian for
    // photos and kFTP for all files, and as both are accounts OK is then off.
    const Case cases[] = {
        {"no own storage: no box, the album focused", {kMediaBlog, kNotes, QStringLiteral("Notes"), 0}, 0, targetOf(kTrips, 5),
         false, false, true, true, kTrips, photos, {kTrips, kFTPPics, kRoads}, {-1, -2, kServiceOneAccount, kServiceOneAlbum}},
        {"own storage current and supported: box ticked, tree off", {kMediaBlog, kRoads, QStringLiteral("Roads"), 1}, 0,
         targetOf(kRoads, 11), true, true, false, true, kRoads, photos, {kRoads}, {}},
        {"kind 11 of another blog list: box unticked", {kMediaBlog, kRoads, QStringLiteral("Roads"), 1}, 0, targetOf(kNotes, 11),
         true, false, true, true, kNotes, photos, {kNotes}, {}},
        {"nothing stored yet with own storage: box unticked", {kMediaBlog, kRoads, QStringLiteral("Roads"), 1}, 0, TPvLkSelectedAlbumRec{},
         true, false, true, false, kBababian, photos, {}, {}},
        {"photos of account 1 see node 1 and its albums", {1, 7001, QStringLiteral("Own"), 0}, 0, targetOf(kServiceOneAlbum, 5),
         false, false, true, true, kServiceOneAlbum, photos, photoNodes, {-1, -2}},
        {"photos of another account do not", {kMediaBlog, kNotes, QStringLiteral("Notes"), 0}, 0, targetOf(kServiceOneAlbum, 5),
         false, false, true, false, kBababian, photos, {kFlickr, kTrips}, {kServiceOneAccount, kServiceOneAlbum}},
        {"all files: no photo services", {kMediaBlog, kNotes, QStringLiteral("Notes"), 0}, 3, targetOf(kFTPPics, 9),
         false, false, true, true, kFTPPics, allFiles, {kFTP, kFTPDefault, kFTPPics, kOtherFTP, kMediaBlog, kRoads},
         photoNodes + QList<int>{-1, -2, kPicasa, kOtherService}},
        {"all files of account 1 see no photo service either", {1, 7001, QStringLiteral("Own"), 0}, 3, targetOf(kServiceOneAlbum, 5),
         false, false, true, false, kFTP, allFiles, {kFTP}, photoNodes},
        {"an account focused: OK off", {kMediaBlog, kNotes, QStringLiteral("Notes"), 0}, 0, targetOf(kFTP, 7), false, false, true,
         false, kFTP, photos, {}, {}},
        {"a gone target focuses the first node", {kMediaBlog, kNotes, QStringLiteral("Notes"), 0}, 0, targetOf(99999, 5), false,
         false, true, false, kBababian, photos, {}, {}},
        {"music keeps every node and has no title", {kMediaBlog, kNotes, QStringLiteral("Notes"), 0}, 1, targetOf(kTrips, 5), false,
         false, true, true, kTrips, QString(), {-1, -2, kServiceOneAccount, kTrips, kFTP}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvLkSelectedAlbumRec target = c.target;
        // run() takes the target by reference, so a copy is needed to compare with after the
        // cancel.
        const TPvLkSelectedAlbumRec before = target;
        Seen seen;
        const int result = run(c.info, c.mediaKind, target, [&](TfrmPvJWizardAssignOnlineStorage& d) {
            seen = look(d);
            d.acCancel->trigger();
        });
        EXPECT_EQ(result, kMrCancel);
        EXPECT_EQ(target.Id, before.Id);
        EXPECT_EQ(target.Type, before.Type);
        EXPECT_EQ(seen.boxShown, c.boxShown);
        EXPECT_EQ(seen.boxChecked, c.boxChecked);
        EXPECT_EQ(seen.treeEnabled, c.treeEnabled);
        EXPECT_EQ(seen.okEnabled, c.okEnabled);
        EXPECT_EQ(seen.okCaption, QStringLiteral("&OK"));
        EXPECT_EQ(seen.focused, c.focused);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.blogName, c.info.BlogListName);
        EXPECT_EQ(seen.blogTag, c.info.BlogListId);
        for (const int id : c.present)
            EXPECT_TRUE(seen.shown.contains(id)) << id;
        for (const int id : c.absent)
            EXPECT_FALSE(seen.shown.contains(id)) << id;
        // Here every shown node is looked at, not just the ids listed in absent, so a photo
        // service that slips into the all-files tree is caught in each row of kind 3.
        if (c.mediaKind == 3)
            for (const int id : seen.shown)
                EXPECT_FALSE(QList<int>({kFlickr, kYupoo, kPicasa, kBababian, kOtherService}).contains(id)) << id;
    }
}

// The target already names this blog list with type 11, so the box starts ticked and OK is on
// without any input. The name must come from the blog list: "old name" goes in and "Roads" comes
// out.
TEST_F(AssignStorage, OkAtOnceOnTheBlogServerStorageHandsBackTheBlogList)
{
    TPvLkSelectedAlbumRec target = targetOf(kRoads, 11, QStringLiteral("old name"));
    const int result = run({kMediaBlog, kRoads, QStringLiteral("Roads"), 1}, 0, target,
                           [](TfrmPvJWizardAssignOnlineStorage& d) { d.acNext->trigger(); });
    EXPECT_EQ(result, kMrOk);
    EXPECT_EQ(target.Id, kRoads);
    EXPECT_EQ(target.Name, QStringLiteral("Roads"));
    EXPECT_EQ(target.Type, 11);
}

// Takes three snapshots around ticking and unticking the box. OK goes off, on, off and the tree
// on, off, on, while the focus stays on kFTP. The last tick followed by OK must hand back the blog
// list and not the FTP account that still has the focus.
TEST_F(AssignStorage, TheBoxSwitchesTheTreeAndKeepsItsFocusedNode)
{
    TPvLkSelectedAlbumRec target = targetOf(kTrips, 5);
    QList<Seen> steps;
    const int result = run({kMediaBlog, kRoads, QStringLiteral("Roads"), 1}, 0, target, [&](TfrmPvJWizardAssignOnlineStorage& d) {
        ASSERT_TRUE(d.framOnlineAlbum->Locate(kFTP)); // an account: OK off until the box is ticked
        // Brings OK into line with the node just located, so that the first snapshot shows the
        // state for an account.
        d.UpdateNext();
        steps << look(d);
        d.cxchkUseDefaultStorage->setChecked(true);
        steps << look(d);
        d.cxchkUseDefaultStorage->setChecked(false);
        steps << look(d);
        d.cxchkUseDefaultStorage->setChecked(true);
        d.acNext->trigger();
    });
    // Guards the indexing below: if Locate failed in the drive, the list is empty and the test has
    // to stop here.
    ASSERT_EQ(steps.size(), 3);
    EXPECT_FALSE(steps[0].okEnabled);
    EXPECT_TRUE(steps[0].treeEnabled);
    EXPECT_TRUE(steps[1].okEnabled);
    EXPECT_FALSE(steps[1].treeEnabled);
    EXPECT_EQ(steps[1].focused, kFTP);
    EXPECT_FALSE(steps[2].okEnabled);
    EXPECT_TRUE(steps[2].treeEnabled);
    EXPECT_EQ(steps[2].focused, kFTP);
    EXPECT_EQ(result, kMrOk);
    EXPECT_EQ(target.Id, kRoads);
    EXPECT_EQ(target.Name, QStringLiteral("Roads"));
    EXPECT_EQ(target.Type, 11);
}

// The target goes in with no more than an id, a type and an empty name. The parent, the server's
// album id and the permalink checked below can only come from the node focused when OK is
// triggered.
TEST_F(AssignStorage, OkHandsBackTheFocusedNodeWhole)
{
    TPvLkSelectedAlbumRec target = targetOf(kTrips, 5);
    const int result = run({kMediaBlog, kRoads, QStringLiteral("Roads"), 1}, 0, target, [&](TfrmPvJWizardAssignOnlineStorage& d) {
        ASSERT_TRUE(d.framOnlineAlbum->Locate(kDefaultAlbum));
        d.UpdateNext();
        d.acNext->trigger();
    });
    EXPECT_EQ(result, kMrOk);
    EXPECT_EQ(target.Id, kDefaultAlbum);
    EXPECT_EQ(target.Pid, kFlickr);
    EXPECT_EQ(target.Type, 4);
    EXPECT_EQ(target.Name, QStringLiteral(":: Default ::"));
    EXPECT_EQ(target.ServerAlbumId, QStringLiteral("srv-20011"));
    EXPECT_EQ(target.Permalink, QStringLiteral("https://photos.example/album/20011"));
}

// Accounts merely hold targets, so a double click on one must leave the page open. A double click
// on an album, group, folder or blog list acts like OK.
TEST_F(AssignStorage, DoubleClickChoosesAlbumsAndFoldersOnly)
{
    struct Case {
        const char* name;
        int node;
        bool closes;
    };
    // closes decides all three checks. For kTrips the dialog is gone, the result is kMrOk and the
    // target is kTrips. For kFlickr it stays open, the drive cancels it and the target is still
    // kDefaultAlbum.
    const Case cases[] = {
        {"photo account", kFlickr, false}, {"FTP account", kFTP, false},   {"blog account", kMediaBlog, false},
        {"album", kTrips, true},           {"group", kFriendsGroup, true}, {"FTP folder", kFTPPics, true},
        {"blog list", kRoads, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvLkSelectedAlbumRec target = targetOf(kDefaultAlbum, 4);
        bool openAfter = false;
        const int result = run({kMediaBlog, kNotes, QStringLiteral("Notes"), 0}, 0, target, [&](TfrmPvJWizardAssignOnlineStorage& d) {
            doubleClick(d, c.node);
            // Pending events are handled before visibility is read, so a close that was merely
            // queued counts as well.
            QCoreApplication::processEvents();
            openAfter = d.isVisible();
            if (openAfter)
                d.acCancel->trigger();
        });
        EXPECT_EQ(openAfter, !c.closes);
        EXPECT_EQ(result, c.closes ? kMrOk : kMrCancel);
        EXPECT_EQ(target.Id, c.closes ? c.node : kDefaultAlbum);
    }
}

// Replaces both wizards with functions that note their owner's class. The photo one reports no
// account, while the FTP one stores an account with a folder and reports success. Neither may
// close the page, and cancelling afterwards still leaves the target at kTrips although the tree
// has grown.
TEST_F(AssignStorage, SetupMenuRunsTheWizardsAndTheNewAccountShowsInTheOpenTree)
{
    QStringList photoOwners, ftpOwners;
    const auto ownerOf = [](QWidget* owner) { return owner ? QString::fromLatin1(owner->metaObject()->className()) : QString(); };
    // Captures the test's local lists by reference. This is sound because run() returns before
    // they go out of scope and TearDown replaces the runners.
    OnlineStorageRunners().RunPhotoSharingSetup = [&](QWidget* owner) {
        photoOwners << ownerOf(owner);
        return false;
    };
    OnlineStorageRunners().RunFTPAccountSetup = [&](QWidget* owner) {
        ftpOwners << ownerOf(owner);
        // What the wizard and the program do on a saved account.
        addFTP(20120, QStringLiteral("New FTP"));
        addFolder(20121, 20120, QStringLiteral("PV_LK_DEFAULT_ALBUM"), false);
        // Comes after both inserts, because the reload is what brings the stored rows to the open
        // tree. The snapshot below looks for 20120 and 20121.
        uploads->Refresh();
        return true;
    };
    TPvLkSelectedAlbumRec target = targetOf(kTrips, 5);
    Seen after;
    bool stillOpen = false;
    QString photoCaption, ftpCaption, buttonCaption;
    const int result = run({kMediaBlog, kNotes, QStringLiteral("Notes"), 0}, 0, target, [&](TfrmPvJWizardAssignOnlineStorage& d) {
        // The captions are copied here because the dialog no longer exists once run() has
        // returned.
        buttonCaption = d.cxbtnCreateAccount->text();
        photoCaption = d.miPhotoSharing->text();
        ftpCaption = d.miFTPAccount->text();
        d.miPhotoSharing->trigger();
        d.miFTPAccount->trigger();
        QCoreApplication::processEvents();
        after = look(d);
        stillOpen = d.isVisible();
        d.acCancel->trigger();
    });
    EXPECT_EQ(buttonCaption, QStringLiteral("&Setup"));
    EXPECT_EQ(photoCaption, QStringLiteral("&Photo Sharing Account..."));
    EXPECT_EQ(ftpCaption, QStringLiteral("&FTP Account..."));
    // Comparing with a list of one entry checks two things: the wizard ran exactly once, and the
    // dialog itself was its owner.
    EXPECT_EQ(photoOwners, QStringList{"TfrmPvJWizardAssignOnlineStorage"});
    EXPECT_EQ(ftpOwners, QStringList{"TfrmPvJWizardAssignOnlineStorage"});
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(after.shown.contains(20120));
    EXPECT_TRUE(after.shown.contains(20121));
    EXPECT_EQ(result, kMrCancel);
    EXPECT_EQ(target.Id, kTrips);
}

// SetUp left the runners empty, so neither menu item has anything to start and both must be
// disabled. The window's own close must count as Cancel, just like the Cancel action in the other
// tests.
TEST_F(AssignStorage, WithoutTheWizardsTheMenuIsOffAndClosingTheWindowCancels)
{
    TPvLkSelectedAlbumRec target = targetOf(kTrips, 5);
    // Both start as true, so the test also fails if the drive did not run at all.
    bool photoOn = true, ftpOn = true;
    const int result = run({kMediaBlog, kNotes, QStringLiteral("Notes"), 0}, 0, target, [&](TfrmPvJWizardAssignOnlineStorage& d) {
        photoOn = d.miPhotoSharing->isEnabled();
        ftpOn = d.miFTPAccount->isEnabled();
        d.close();
    });
    EXPECT_FALSE(photoOn);
    EXPECT_FALSE(ftpOn);
    EXPECT_EQ(result, kMrCancel);
    EXPECT_EQ(target.Id, kTrips);
}

} // namespace
} // namespace photostest
