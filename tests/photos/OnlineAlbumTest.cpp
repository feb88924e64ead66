// One view's targets (TdmOnlineAlbum) and the web album tree frame on targets stored by the test:
// filters, focus, ticks, web album marks, and the frame offscreen.
#include "UploadTargetFixture.h"

#include "photos/PvJPhotoHooks.h"
#include "photos/dmOnlineAlbum.h"
#include "photos/framOnlineAlbum.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace photostest {
namespace {

using OnlineAlbums = UploadTargetModule;

// Exercises one view's working copy of the upload targets, first through TdmOnlineAlbum alone and
// then through the tree frame that shows it. Most tests store a fixed set of accounts, albums,
// folders and blog lists, then filter, focus, tick or click, and compare ids or whole rows.
// Filters decide what is visible, while ticks and web album marks can be read back through
// completeRow even for rows that are filtered out. Opening an object after the targets are stored
// is the usual order; the tests that store more while a frame is open check that it follows.
TEST_F(OnlineAlbums, FiltersShowTheirNodes)
{
    storeTargets();
    TdmOnlineAlbum data;
    const QList<int> all{-2, -1, kFlickr, kYupoo, kPicasa, kBababian, kOtherService, kDefaultAlbum, kTrips, kFriendsGroup,
                         kFTP, kFTPDefault, kFTPPics, kOtherFTP, kOtherFTPOld, kMediaBlog, kRoads, kNotes, kEmptyBlog};
    // Leaves out targets that are not set up and also unmarked entries of those that are: "pics"
    // and "Notes" are missing although their parents are in the list.
    const QList<int> configured{kFlickr, kYupoo, kDefaultAlbum, kTrips, kFriendsGroup, kFTP, kFTPDefault, kMediaBlog, kRoads};
    // Derived from the full list by taking out the two fixed nodes, -1 and -2, so a target added
    // to the full list is expected here too.
    QList<int> real = all;
    real.removeAll(-1);
    real.removeAll(-2);
    struct Case {
        const char* name;
        // The functions capture data by reference and run on the same object one after another, so
        // each filter must fully replace the one before it.
        std::function<void()> apply;
        QList<int> shown;
    };
    // IncludeTaskList stays set between cases. Each case whose result depends on it therefore sets
    // it first, and only then applies the filter, which decides whether -2 is shown beside or
    // under the root.
    const Case cases[] = {
        {"none", [&] { data.ClearFilter(); }, all},
        {"configured", [&] { data.FilterConfigured(); }, configured},
        {"configured with roots", [&] { data.IncludeTaskList = false; data.FilterConfiguredWithRoots(); }, QList<int>{-1} + configured},
        {"configured with roots and task list", [&] { data.IncludeTaskList = true; data.FilterConfiguredWithRoots(); }, QList<int>{-2, -1} + configured},
        {"real nodes", [&] { data.FilterRealNodes(true); }, real},
        {"photo-service nodes", [&] { data.FilterPhotoServiceNodes(); },
         {kFlickr, kYupoo, kPicasa, kBababian, kOtherService, kDefaultAlbum, kTrips, kFriendsGroup}},
        {"FTP and blog nodes", [&] { data.FilterNonPhotoServiceNodes(); }, {kFTP, kFTPDefault, kFTPPics, kOtherFTP, kOtherFTPOld, kMediaBlog, kRoads, kNotes, kEmptyBlog}},
        {"children", [&] { data.IncludeTaskList = false; data.FilterChildren(kFTP, false); }, {kFTPDefault, kFTPPics}},
        {"configured children", [&] { data.FilterChildren(kFTP, true); }, {kFTPDefault}},
        {"children of the root without the task list", [&] { data.IncludeTaskList = false; data.FilterChildren(-1, false); },
         {kFlickr, kYupoo, kPicasa, kBababian, kOtherService, kFTP, kOtherFTP, kMediaBlog, kEmptyBlog}},
        {"children of the root with the task list", [&] { data.IncludeTaskList = true; data.FilterChildren(-1, false); },
         {-2, kFlickr, kYupoo, kPicasa, kBababian, kOtherService, kFTP, kOtherFTP, kMediaBlog, kEmptyBlog}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply();
        // Both sides are sorted, because this test is about which nodes are shown and not about
        // their order.
        EXPECT_EQ(sorted(ids(data.GetDataSource())), sorted(c.shown));
    }
}

TEST_F(OnlineAlbums, ExcludedAlbumsHideOnlyTheRowOfThatIdAndKind)
{
    storeTargets();
    TdmOnlineAlbum data;
    data.FilterPhotoServiceNodes();
    TPvLkSelectedAlbumRec trips;
    trips.Id = kTrips;
    // An exclusion has to match id and kind together. Album kTrips really is kind 5, so this entry
    // hides it; the next entry has a correct id but the wrong kind and hides nothing.
    trips.Type = 5;
    TPvLkSelectedAlbumRec wrongKind;
    wrongKind.Id = kFriendsGroup;
    wrongKind.Type = 5; // the group is kind 6: it stays
    data.ExcludeAlbums({trips, wrongKind});
    EXPECT_EQ(sorted(ids(data.GetDataSource())), sorted({kFlickr, kYupoo, kPicasa, kBababian, kOtherService, kDefaultAlbum, kFriendsGroup}));
    // A new filter starts without the exclusions.
    data.FilterPhotoServiceNodes();
    EXPECT_TRUE(ids(data.GetDataSource()).contains(kTrips));
}

TEST_F(OnlineAlbums, TheDefaultAccountIsTheOnlyConfiguredOneElseTheRoot)
{
    struct Case {
        const char* name;
        // The steps add up: the third case keeps the account of the second and adds another. The
        // expected focus therefore goes from the root to the single account and back to the root
        // once there are two to choose from.
        std::function<void()> store;
        int focused;
    };
    const Case cases[] = {
        {"none", [] {}, -1},
        {"one photo account with an album", [&] { addPhotoAccount(kFlickr, QStringLiteral("Flickr Me"), 1); addWebAlbum(kTrips, kFlickr, QStringLiteral("Trips")); }, kFlickr},
        {"two", [&] { addPhotoAccount(kYupoo, QStringLiteral("Yupoo Me"), 2); addWebAlbum(20013, kYupoo, QStringLiteral("Beach")); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.store();
        // The accounts were just written to the database, so the trees are loaded before a new
        // TdmOnlineAlbum looks at them.
        load();
        TdmOnlineAlbum data;
        data.SelectDefaultAccount();
        EXPECT_EQ(data.GetFocusedId(), c.focused);
    }
}

TEST_F(OnlineAlbums, FocusAndReading)
{
    storeTargets();
    TdmOnlineAlbum data;
    // Locate moves the focus and reports whether the row was found. ASSERT stops the test here, as
    // the reads below would otherwise describe another row.
    ASSERT_TRUE(data.Locate(kTrips));
    TPvLkSelectedAlbumRec album;
    data.GetFocusedAlbum(album);
    EXPECT_EQ(album.Id, kTrips);
    EXPECT_EQ(album.Pid, kFlickr);
    EXPECT_EQ(album.Name, QStringLiteral("Trips"));
    EXPECT_EQ(album.Type, 5);
    EXPECT_EQ(album.ServerAlbumId, QStringLiteral("srv-20012"));
    EXPECT_EQ(album.Permalink, QStringLiteral("https://photos.example/album/20012"));
    QString name;
    data.GetNodeName(kRoads, name);
    EXPECT_EQ(name, QStringLiteral("Roads"));
    // The variable still holds "Roads" from the call before, so an empty result shows that an
    // unknown id clears it.
    data.GetNodeName(99, name);
    EXPECT_EQ(name, QString());
    // Looking up names by id must not move the focus, which is still where Locate put it.
    EXPECT_EQ(data.GetFocusedId(), kTrips);

    ASSERT_TRUE(data.Locate(kFTP));
    data.FocusFirstChild();
    EXPECT_EQ(data.GetFocusedId(), kFTPDefault); // ":: Default ::" (kind 8) comes before "pics" (9)
    TPvLkSelectedAlbumRec gone;
    gone.Id = 777;
    data.FocusAlbum(gone);
    EXPECT_EQ(data.GetDataSource().position(), 0); // not found: the first row

    EXPECT_TRUE(data.HasWebAlbum());
    EXPECT_TRUE(data.HasAccount());
    // Both questions are answered from the visible rows. With only FTP and blog nodes shown there
    // is no web album, and with only the folders of one account shown there is no account either.
    data.FilterNonPhotoServiceNodes();
    EXPECT_FALSE(data.HasWebAlbum());
    data.FilterChildren(kFTP, false);
    EXPECT_FALSE(data.HasAccount());
}

TEST_F(OnlineAlbums, TicksGoOnlyOnAlbumsFoldersAndBlogLists)
{
    storeTargets();
    // Held by pointer so that the test can destroy it before the end and look at what is left
    // behind.
    auto data = std::make_unique<TdmOnlineAlbum>();
    // Toggling a node without a tick changes nothing.
    for (const int id : {-1, -2, int(kFlickr), int(kFTP), int(kMediaBlog)}) {
        ASSERT_TRUE(data->Locate(id));
        data->ToggleSelection();
        data->ToggleConfigAsWebAlbum();
        EXPECT_FALSE(data->HasSelection()) << id;
    }
    // completeRow gives the fields with bars between them: name, kind, web album mark, tick, a
    // number and the parent's id. A dash means the node has no such box, which is different from
    // N, an empty box.
    EXPECT_EQ(completeRow(kFlickr), QStringLiteral("Flickr Me|3|-|-|140|-1"));
    // Ticked in another order than the one expected below, so the result shows row order and not
    // the order of ticking.
    for (const int id : {kRoads, kFTPPics, kTrips}) {
        ASSERT_TRUE(data->Locate(id));
        data->ToggleSelection();
    }
    ASSERT_TRUE(data->Locate(kFTPPics));
    data->ToggleConfigAsWebAlbum();
    // The first Y comes from the toggle just above and the second from the tick in the loop, so
    // neither toggle disturbed the other.
    EXPECT_EQ(completeRow(kFTPPics), QStringLiteral("pics|9|Y|Y|92|20100"));
    TPvLkSelectedAlbumArray selected;
    data->GetSelectedAlbums(selected);
    QList<int> selectedIds;
    for (const auto& a : selected)
        selectedIds << a.Id;
    EXPECT_EQ(selectedIds, (QList<int>{kTrips, kFTPPics, kRoads})); // row order: kind, then name
    TPvLkPhotoAccountAlbumArray accounts;
    data->GetSelectedAccountAlbums(accounts);
    // One entry for each account that has a ticked album. One album was ticked under each of three
    // accounts, hence three entries.
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts[0].AccountId, kFlickr);
    ASSERT_EQ(accounts[0].Albums.size(), 1);
    EXPECT_EQ(accounts[0].Albums[0].ServerAlbumId, QStringLiteral("srv-20012"));
    EXPECT_EQ(accounts[1].AccountId, kFTP);
    EXPECT_EQ(accounts[2].AccountId, kMediaBlog);

    // Selecting everything never ticks an account or a fixed node.
    data->SetAllSelection(true);
    // Emptied first so that the count below covers only the second read.
    selected.clear();
    data->GetSelectedAlbums(selected);
    EXPECT_EQ(selected.size(), 9);
    for (const auto& a : selected)
        EXPECT_NE(a.Type, 3);
    EXPECT_EQ(completeRow(kFlickr), QStringLiteral("Flickr Me|3|-|-|140|-1"));
    // Going away clears the ticks and gives the controller back.
    data.reset();
    // The object registers itself with the upload module while it lives, and destroying it must
    // take that entry out again.
    EXPECT_TRUE(uploads->Controllers().empty());
    // The tick is back to N while the web album mark is still Y: a tick belongs to the view that
    // made it, the mark belongs to the target.
    EXPECT_EQ(completeRow(kRoads), QStringLiteral("Roads|11|Y|N|151|20201"));
}

TEST_F(OnlineAlbums, TwoRowsAreTickedTogetherOrTheLastAlone)
{
    storeTargets();
    TdmOnlineAlbum data;
    data.FilterChildren(kFTP, false); // ":: Default ::" and "pics"
    data.SelectLastIfTwoRows();
    // section counts from 0, so 3 to 3 picks the fourth field, the tick. In "pics|9|N|Y|92|20100"
    // that is the Y after the web album mark.
    EXPECT_EQ(completeRow(kFTPPics).section(QLatin1Char('|'), 3, 3), QStringLiteral("Y"));
    EXPECT_EQ(completeRow(kFTPDefault).section(QLatin1Char('|'), 3, 3), QStringLiteral("N"));
    data.SelectAllIfTwoRows();
    EXPECT_EQ(completeRow(kFTPDefault).section(QLatin1Char('|'), 3, 3), QStringLiteral("Y"));
    // Cleared while the FTP folders are still the visible rows, since those are the two that were
    // ticked.
    data.SetAllSelection(false);
    data.FilterChildren(kFlickr, false);
    // Hiding one album leaves a single row, which takes the view out of the two-row case.
    data.ExcludeAlbums({TPvLkSelectedAlbumRec{kTrips, {}, 5}});
    data.SelectAllIfTwoRows(); // one row: nothing
    EXPECT_FALSE(data.HasSelection());
}

TEST_F(OnlineAlbums, TheWebAlbumChoiceIsStoredForFoldersAndBlogListsOnly)
{
    storeTargets();
    TdmOnlineAlbum data;
    // Must come before the first toggle: it keeps the marks that RestoreWebAlbumChoice later puts
    // back.
    data.RememberWebAlbumChoice();
    for (const int id : {kFTPDefault, kFTPPics, kRoads, kNotes, kTrips}) {
        ASSERT_TRUE(data.Locate(id));
        data.ToggleConfigAsWebAlbum();
    }
    // Cancel puts the marks back.
    data.RestoreWebAlbumChoice();
    // Folder "pics" was N and the album Y before the toggles. Checking one of each shows that the
    // marks return to their own old values and are not simply all cleared.
    EXPECT_EQ(completeRow(kFTPPics).section(QLatin1Char('|'), 2, 2), QStringLiteral("N"));
    EXPECT_EQ(completeRow(kTrips).section(QLatin1Char('|'), 2, 2), QStringLiteral("Y"));
    // The same toggles again, now starting from the restored marks, so each target ends up with
    // the opposite of its stored mark.
    for (const int id : {kFTPDefault, kFTPPics, kRoads, kNotes, kTrips}) {
        ASSERT_TRUE(data.Locate(id));
        data.ToggleConfigAsWebAlbum();
    }
    data.SaveWebAlbumChoice();
    // Both accounts show one mark going each way: 20101 and 20211 turn from Y to N, 20102 and
    // 20212 from N to Y.
    EXPECT_EQ(select(QStringLiteral("select PQZJFD_ID, PQZJFD_AS_WEB_ALBUM from PV_QZJ_FTP_DIR where PQZJFD_PQZJF_ID = ? order by 1"), {kFTP}),
              (QStringList{QStringLiteral("20101 N"), QStringLiteral("20102 Y")}));
    EXPECT_EQ(select(QStringLiteral("select PQZJBL_ID, PQZJBL_AS_WEB_ALBUM from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = ? order by 1"), {kMediaBlog}),
              (QStringList{QStringLiteral("20211 N"), QStringLiteral("20212 Y")}));
    // The album was toggled as well, but no choice is stored for it; its row must simply still be
    // there.
    EXPECT_EQ(select(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_ID = ?"), {kTrips}), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// ---- the frame

class OnlineAlbumFrame : public UploadTargetModule {
protected:
    // The set-up hook installed below captures locals of its test, so it is removed before the
    // next test can reach it.
    void TearDown() override
    {
        PhotoHooks().RunSetup = nullptr;
        UploadTargetModule::TearDown();
    }
    // Clicks the middle of a node's cell through the viewport, as a user would. A node that is not
    // shown fails here, and the return leaves only this helper, so the checks of the calling test
    // still run.
    static void click(TframOnlineAlbum& frame, int id, Qt::MouseButton button = Qt::LeftButton, int column = TframOnlineAlbum::colName)
    {
        const QModelIndex index = frame.IndexOf(id, column);
        ASSERT_TRUE(index.isValid()) << id;
        QTest::mouseClick(frame.Tree()->viewport(), button, {}, frame.Tree()->visualRect(index).center());
    }
};

TEST_F(OnlineAlbumFrame, WithoutANodeTheSetUpPanelShowsTheModesText)
{
    const std::pair<int, const char*> modes[] = {{0, "Set up Web Album."}, {1, "Set up Web Album."}, {2, "Set up Online Storage."}};
    for (const auto& [mode, text] : modes) {
        SCOPED_TRACE(mode);
        // No targets are stored yet, so every frame starts with the panel over its tree, and the
        // mode decides the wording.
        TframOnlineAlbum frame(nullptr, mode);
        frame.show();
        EXPECT_TRUE(frame.IsCovered());
        EXPECT_EQ(frame.CoverLabel()->text(), QString::fromUtf8(text));
        EXPECT_EQ(frame.SetupButton()->text(), QStringLiteral("&Setup"));
        // Set-up is offered only when its hook is installed; until then the button is off and its
        // tooltip says why.
        EXPECT_FALSE(frame.SetupButton()->isEnabled());
        EXPECT_EQ(frame.SetupButton()->toolTip(), kAccountWizardReason);
    }
    // With the set-up hook the button runs the mode's set-up, which here stores an account.
    QList<int> ran;
    // Installed before the next frame is made, which is what lets that frame start with its button
    // enabled.
    PhotoHooks().RunSetup = [&](int mode) {
        ran << mode;
        addPhotoAccount(kFlickr, QStringLiteral("Flickr Me"), 1);
        addWebAlbum(kTrips, kFlickr, QStringLiteral("Trips"));
        // Brings the new account into the shared trees. Nothing below refreshes the frame, so it
        // has to notice the load by itself and drop the panel.
        load();
    };
    TframOnlineAlbum frame(nullptr, 2);
    frame.SetFilterKind(2);
    frame.show();
    ASSERT_TRUE(frame.IsCovered());
    ASSERT_TRUE(frame.SetupButton()->isEnabled());
    QTest::mouseClick(frame.SetupButton(), Qt::LeftButton);
    EXPECT_EQ(ran, QList<int>{2});
    EXPECT_FALSE(frame.IsCovered());
    EXPECT_TRUE(frame.Tree()->isVisibleTo(&frame));
    EXPECT_TRUE(frame.IndexOf(kTrips).isValid());
}

TEST_F(OnlineAlbumFrame, MarkColumnsAreOnAlbumsFoldersAndBlogListsOnly)
{
    storeTargets();
    TframOnlineAlbum frame(nullptr, 0);
    frame.show();
    EXPECT_FALSE(frame.IsCovered());
    // Both box columns start hidden and have to be switched on before a user can click them.
    EXPECT_TRUE(frame.Tree()->isColumnHidden(TframOnlineAlbum::colWebAlbumMark));
    EXPECT_TRUE(frame.Tree()->isColumnHidden(TframOnlineAlbum::colSelection));
    frame.SetShowWebAlbumMark(true);
    frame.SetShowSelection(true);
    // A cursor of its own over the complete tree, so walking it does not move the frame's focus.
    pv::DataCursor all(uploads->OnlineAlbumCompleteTreeTable);
    int checked = 0;
    for (all.first(); !all.eof(); all.next()) {
        const int id = int(all.asInteger(QStringLiteral("Id")));
        const int type = int(all.asInteger(QStringLiteral("AlbumType")));
        // The kinds that carry boxes. Accounts, such as kinds 3, 7 and 10, and the fixed nodes do
        // not.
        const bool marks = type == 4 || type == 5 || type == 6 || type == 8 || type == 9 || type == 11;
        for (const int column : {int(TframOnlineAlbum::colWebAlbumMark), int(TframOnlineAlbum::colSelection)}) {
            // An invalid value means the cell has no box at all, while Unchecked is a valid value.
            // isValid therefore tells the two apart.
            const QVariant state = frame.IndexOf(id, column).data(Qt::CheckStateRole);
            EXPECT_EQ(state.isValid(), marks) << id << "/" << column;
            // The condition adds 1 for each checked box in either column. No tick has been set
            // yet, so what is counted are the web album marks.
            checked += state.isValid() && state.toInt() == Qt::Checked;
        }
        // Every node shows expanded under its account.
        EXPECT_TRUE(frame.Tree()->isVisibleTo(&frame));
        if (type > 3 && type != 7 && type != 10)
            EXPECT_TRUE(frame.Tree()->isExpanded(frame.IndexOf(int(all.asInteger(QStringLiteral("Pid")))))) << id;
    }
    EXPECT_EQ(checked, 5); // the configured albums, group, folder and blog list
    // A click on a box ticks it.
    click(frame, kNotes, Qt::LeftButton, TframOnlineAlbum::colSelection);
    EXPECT_EQ(frame.IndexOf(kNotes, TframOnlineAlbum::colSelection).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(frame.HasSelection());
}

TEST_F(OnlineAlbumFrame, ClicksKeysAndDoubleClicksReportTheFocusedNode)
{
    storeTargets();
    TframOnlineAlbum frame(nullptr, 0);
    // Large enough for the nodes to lie inside the viewport, as the mouse events are sent to
    // positions in it.
    frame.resize(400, 600);
    frame.show();
    // All callbacks write into one list, so the checks cover the order of the reports as well as
    // their content.
    QStringList heard;
    const auto rec = [](const TPvLkSelectedAlbumRec& a) { return QStringLiteral("%1:%2:%3").arg(a.Id).arg(a.Type).arg(a.Name); };
    frame.OnAlbumClick = [&](const TPvLkSelectedAlbumRec& a) { heard << QStringLiteral("click ") + rec(a); };
    frame.OnNodeClick = [&](const TPvLkSelectedAlbumRec& a) { heard << QStringLiteral("node ") + rec(a); };
    frame.OnAlbumDblClick = [&](const TPvLkSelectedAlbumRec& a) { heard << QStringLiteral("double ") + rec(a); };
    frame.OnDeleteKey = [&](const TPvLkSelectedAlbumRec& a) { heard << QStringLiteral("delete ") + rec(a); };
    frame.OnContextMenu = [&](int type, int, int) { heard << QStringLiteral("menu %1").arg(type); };
    frame.OnFocusedAlbumChanged = [&](int id, int type) { heard << QStringLiteral("focus %1:%2").arg(id).arg(type); };

    click(frame, kTrips);
    // The focus change comes first, then the album click, then the node click, so a listener
    // already sees the new focus when the click arrives.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("focus 20012:5"), QStringLiteral("click 20012:5:Trips"), QStringLiteral("node 20012:5:Trips")}));
    heard.clear();
    QTest::keyClick(frame.Tree(), Qt::Key_Return);
    // Enter reports the same two clicks but no focus change, because the node already has the
    // focus.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("click 20012:5:Trips"), QStringLiteral("node 20012:5:Trips")}));
    heard.clear();
    // Delete counts only without a modifier: with Shift held nothing is reported.
    QTest::keyClick(frame.Tree(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(heard.isEmpty());
    QTest::keyClick(frame.Tree(), Qt::Key_Delete);
    EXPECT_EQ(heard, QStringList{QStringLiteral("delete 20012:5:Trips")});
    heard.clear();
    const QPoint at = frame.Tree()->visualRect(frame.IndexOf(kRoads)).center();
    QTest::mouseDClick(frame.Tree()->viewport(), Qt::LeftButton, {}, at);
    // Only looks for the entry, because a double click also brings the reports of an ordinary
    // click on a new node.
    EXPECT_TRUE(heard.contains(QStringLiteral("double 20211:11:Roads"))) << heard.join(QLatin1Char('|')).toStdString();
    heard.clear();
    click(frame, kFTP, Qt::RightButton);
    EXPECT_EQ(heard.last(), QStringLiteral("menu 7"));

    // Opening the first child: a click on an account reports its first album.
    frame.SetOpenFirstChild(true);
    heard.clear();
    click(frame, kFTP);
    // The text is id, kind and name joined by colons, and the name itself is ":: Default ::",
    // which explains the run of colons. The click was on the account, but its first folder is what
    // gets focused and reported.
    EXPECT_EQ(heard.last(), QStringLiteral("node 20101:8::: Default ::"));
    TPvLkSelectedAlbumRec focused;
    frame.GetFocusedAlbum(focused);
    EXPECT_EQ(focused.Id, kFTPDefault);

    // Click toggling ticks the visible columns of the clicked node.
    frame.SetShowSelection(true);
    frame.SetClickToggles(true);
    click(frame, kNotes);
    // Only the tick column is shown in this frame, so the click sets the tick to Y and leaves the
    // hidden web album mark at N.
    EXPECT_EQ(completeRow(kNotes), QStringLiteral("Notes|11|N|Y|151|20201"));
    click(frame, kMediaBlog); // an account: nothing to tick, its first child is reported
    EXPECT_EQ(completeRow(kMediaBlog), QStringLiteral("Media Blog|10|-|-|149|-1"));
}

TEST_F(OnlineAlbumFrame, FilterKindsLocateAndARefreshShowInTheOpenFrame)
{
    storeTargets();
    TframOnlineAlbum frame(nullptr, 0);
    frame.show();
    // Kind 7 shows the FTP and blog side, and kind 6 below the photo services, here without one
    // album. HasPhotoServiceAlbum changes its answer along with them.
    frame.SetFilterKind(7);
    EXPECT_FALSE(frame.IndexOf(kTrips).isValid());
    EXPECT_TRUE(frame.IndexOf(kRoads).isValid());
    EXPECT_FALSE(frame.HasPhotoServiceAlbum());
    frame.SetFilterKind(6, {TPvLkSelectedAlbumRec{kTrips, {}, 5}});
    EXPECT_FALSE(frame.IndexOf(kTrips).isValid());
    EXPECT_TRUE(frame.IndexOf(kDefaultAlbum).isValid());
    EXPECT_TRUE(frame.HasPhotoServiceAlbum());
    frame.SetFilterKind(0);
    TPvLkSelectedAlbumRec roads;
    // Only the id is filled in, which is enough for the frame to find the node.
    roads.Id = kRoads;
    frame.LocateAlbum(roads);
    EXPECT_EQ(frame.GetFocusedAlbumType(), 11);
    EXPECT_EQ(frame.Tree()->currentIndex(), frame.IndexOf(kRoads));
    // Closes every account first, so the focused node is really hidden and MakeFocusedNodeVisible
    // has a parent to open.
    frame.Tree()->collapseAll();
    frame.MakeFocusedNodeVisible();
    EXPECT_TRUE(frame.Tree()->isExpanded(frame.IndexOf(kMediaBlog)));

    addWebAlbum(20013, kFlickr, QStringLiteral("Beach"));
    // Stored while the frame is open: the refresh must reach it, add the new album and open its
    // account, which collapseAll had closed.
    uploads->RefreshTrees();
    EXPECT_TRUE(frame.IndexOf(20013).isValid());
    EXPECT_TRUE(frame.Tree()->isExpanded(frame.IndexOf(kFlickr)));

    frame.SetEnabledLook(false);
    EXPECT_FALSE(frame.isEnabled());
    frame.SetEnabledLook(true);
    EXPECT_TRUE(frame.isEnabled());
}

} // namespace
} // namespace photostest
