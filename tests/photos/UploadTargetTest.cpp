// The upload targets on a real database: the complete tree from the online-album store, the web
// album tree, upload methods, blog media support, removing a target, and the per-view controllers.
#include "UploadTargetFixture.h"

#include "photos/dmPhotoAlbum.h"

namespace photostest {
namespace {

using UploadTargets = UploadTargetModule;

// In the expected texts Selection is null for the fixed nodes and the accounts and N for the
// targets below them. An account's mark follows its children: Home FTP has one folder that is on
// and gets null, while Old FTP, whose only folder is off, and Picasa, which has no child, get N.
TEST_F(UploadTargets, TheCompleteTreeTakesEveryTargetWithItsKindMarkAndImage)
{
    storeTargets();
    // Name|AlbumType|ConfigAsWebAlbum|Selection|ImageIndex|Pid
    const std::pair<int, const char*> expected[] = {
        {-1, "Jotara|1|-|-|20|0"},
        {-2, "Task List|2|-|-|78|-1"},
        // Accounts with a configured child are neither on nor off.
        {kFlickr, "Flickr Me|3|-|-|140|-1"},
        {kYupoo, "Yupoo Me|3|-|-|141|-1"},
        {kPicasa, "Picasa Me|3|N|-|139|-1"},
        {kBababian, "Bababian Me|3|N|-|138|-1"},
        {kOtherService, "Photobucket Me|3|N|-|86|-1"},
        {kDefaultAlbum, ":: Default ::|4|Y|N|93|20001"},
        {kTrips, "Trips|5|Y|N|93|20001"},
        {kFriendsGroup, "Friends|6|Y|N|156|20002"},
        {kFTP, "Home FTP|7|-|-|85|-1"},
        {kFTPDefault, ":: Default ::|8|Y|N|92|20100"},
        {kFTPPics, "pics|9|N|N|92|20100"},
        {kOtherFTP, "Old FTP|7|N|-|85|-1"},
        {kOtherFTPOld, "old|9|N|N|92|20110"},
        {kMediaBlog, "Media Blog|10|-|-|149|-1"},
        {kRoads, "Roads|11|Y|N|151|20201"},
        {kNotes, "Notes|11|N|N|151|20201"},
        {kEmptyBlog, "Empty Blog|10|N|-|149|-1"},
        // A blog without new media brings neither its account nor its blog lists.
        {kPlainBlog, ""},
        {kPlainText, ""},
    };
    for (const auto& [id, row] : expected)
        EXPECT_EQ(completeRow(id), QString::fromUtf8(row)) << id;
    // Two fixed nodes, five photo accounts, two albums, a group, two FTP accounts, three folders,
    // two blog accounts and two blog lists make 19. The count catches an extra row that the checks
    // by id would miss.
    EXPECT_EQ(uploads->OnlineAlbumCompleteTreeTable->rowCount(), 19);
    // Ordered by kind, then name.
    EXPECT_EQ(ids(*uploads->cdsOnlineAlbumCompleteTree).mid(0, 4), (QList<int>{-1, -2, kBababian, kFlickr}));
}

TEST_F(UploadTargets, LookupsOverTheCompleteTree)
{
    // Asked before anything is stored, so the later true answers must come from the stored targets
    // and not from the fixed nodes.
    EXPECT_FALSE(uploads->HasConfiguredTargets());
    EXPECT_FALSE(uploads->HasPhotoServiceAccount());
    storeTargets();
    EXPECT_TRUE(uploads->HasConfiguredTargets());
    EXPECT_TRUE(uploads->HasPhotoServiceAccount());
    // The configured view holds no fixed node and no target that is off.
    const QList<int> configured = ids(*uploads->cdsConfiguredTargets);
    // Accounts with a null mark are in this view as well as the targets marked Y. Picasa, Old FTP
    // and Notes are marked N and stay out.
    EXPECT_EQ(sorted(configured), (QList<int>{kFlickr, kYupoo, kDefaultAlbum, kTrips, kFriendsGroup, kFTP, kFTPDefault, kMediaBlog, kRoads}));

    struct Case {
        const char* name;
        bool found;
        int id;
    };
    // The whole name is matched without regard to case, and among photo service accounts only:
    // "Home FTP" is an FTP account and "Trips" an album, so both miss.
    const Case cases[] = {{"Yupoo Me", true, kYupoo}, {"yupoo me", true, kYupoo}, {"PHOTOBUCKET ME", true, kOtherService},
                          {"Home FTP", false, 0}, {"Trips", false, 0}, {"", false, 0}};
    // The lookup must not move this shared cursor, so its position is compared after all the
    // cases.
    const int position = uploads->cdsOnlineAlbumCompleteTree->position();
    for (const Case& c : cases) {
        // Starts at a value that is neither a stored id nor 0, which proves that a miss writes 0.
        int id = -5;
        EXPECT_EQ(uploads->FindPhotoAccountNode(QString::fromUtf8(c.name), id), c.found) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    EXPECT_EQ(uploads->cdsOnlineAlbumCompleteTree->position(), position);

    // Service 5 and numbers outside the range have no image of their own and give -1. The tree
    // still shows 86 for the service 5 account.
    const std::pair<int, int> services[] = {{1, 140}, {2, 141}, {3, 139}, {4, 138}, {5, -1}, {0, -1}, {-3, -1}};
    for (const auto& [service, image] : services)
        EXPECT_EQ(TdmImageUploadMethod::GetServiceImageIndex(service), image) << service;
}

// The controller is made before the load so that it can count the notices: one whole load has to
// tell it exactly once. Without accounts the count is 0, and selecting the first one answers 0 in
// place of an id.
TEST_F(UploadTargets, AnEmptyDatabaseGivesTheFixedNodesOnly)
{
    TPvLkOnlineAlbumDataController* controller = uploads->NewController();
    int changes = 0;
    controller->OnChanged = [&] { ++changes; };
    load();
    EXPECT_EQ(sorted(ids(controller->Rows())), (QList<int>{-2, -1}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller->AccountCount(), 0);
    EXPECT_EQ(controller->SelectFirstAccount(), 0);
    EXPECT_EQ(ids(*uploads->cdsWebAlbumTree, QStringLiteral("ID")), (QList<int>{-1, -2}));
    EXPECT_TRUE(uploads->UploadMethodTable->isEmpty());
    uploads->RemoveController(controller);
    // The list is empty again, so the controller above was the only one registered.
    EXPECT_TRUE(uploads->Controllers().empty());
}

// A store that refuses to list, in place of a database that cannot answer.
class RefusingStore final : public pv::InterfacedObject<IPvQjDBTaskOnlineAlbums> {
public:
    // The failure travels in result, and the returned array is empty. A caller that looked at the
    // array alone would take this for a database without targets.
    TPvLkOnlineAlbumDataArray GetOnlineAlbums(TPvQjExecResultRec& result) override
    {
        result.Failed = true;
        result.Message = QStringLiteral("The database is gone.");
        return {};
    }
    // Writing fails in the same way, through the flag in result.
    void SetUseAsWebAlbum(std::int32_t, std::uint8_t, TPvQjExecResultRec& result, bool) override { result.Failed = true; }
};

// The tree is filled from the real store first and then read again through the refusing one. Rows
// and marks must survive, so the old content may not be given up before the read has succeeded.
TEST_F(UploadTargets, AFailedReadKeepsTheTreeAndStillTellsTheViews)
{
    storeTargets();
    TPvLkOnlineAlbumDataController* controller = uploads->NewController();
    int changes = 0;
    controller->OnChanged = [&] { ++changes; };
    const int rows = uploads->OnlineAlbumCompleteTreeTable->rowCount();
    uploads->Store = pv::makeIntf<RefusingStore>();
    uploads->LoadOnlineAlbumTree();
    EXPECT_EQ(uploads->OnlineAlbumCompleteTreeTable->rowCount(), rows);
    EXPECT_EQ(completeRow(kTrips), QStringLiteral("Trips|5|Y|N|93|20001"));
    // The views are told once even though nothing was replaced.
    EXPECT_EQ(changes, 1);
    // A rebuild that ends early must not leave the view's controls disabled, or it would stop
    // following the data.
    EXPECT_FALSE(controller->Rows().controlsDisabled());
}

TEST_F(UploadTargets, TheWebAlbumTreeShowsAccountsWithAVisibleFolderOrBlogList)
{
    storeTargets();
    // Photo accounts show even without a configured child, as Picasa does. FTP and blog accounts
    // need a visible child, so Old FTP and Empty Blog are missing.
    EXPECT_EQ(sorted(ids(*uploads->cdsWebAlbumTree, QStringLiteral("ID"))),
              (QList<int>{-2, -1, kFlickr, kYupoo, kPicasa, kBababian, kOtherService, kDefaultAlbum, kTrips, kFTP, kFTPDefault, kMediaBlog, kRoads}));
    // Name, type and image of the rows that change on the way.
    pv::DataCursor all(uploads->WebAlbumTreeTable);
    // The separate cursor reads the table without the view's filter, so hidden rows are found too
    // and carry N as their NodeVisible mark.
    const std::tuple<int, int, const char*, int, const char*> rows[] = {
        {kDefaultAlbum, 4, ":: Default ::", 93, "Y"}, {kFTPDefault, 8, ":: Default ::", 92, "Y"}, {kFTPPics, 9, "pics", 92, "N"},
        {kOtherFTP, 7, "Old FTP", 85, "N"},         {kNotes, 11, "Notes", 151, "N"},             {kEmptyBlog, 10, "Empty Blog", 149, "N"},
        {kOtherService, 3, "Photobucket Me", 86, "Y"}, {-1, 1, "Jotara", 20, "Y"},               {-2, 2, "Task List", 78, "Y"},
    };
    for (const auto& [id, type, name, image, visible] : rows) {
        ASSERT_TRUE(all.locate(QStringLiteral("ID;MethodType"), {id, type})) << id;
        EXPECT_EQ(all.asString(QStringLiteral("Name")), QString::fromUtf8(name)) << id;
        EXPECT_EQ(all.asInteger(QStringLiteral("ImageIndex")), image) << id;
        EXPECT_EQ(all.asString(QStringLiteral("NodeVisible")), QString::fromUtf8(visible)) << id;
    }
    // The plain blog and its list are not in the table at all, which is more than being hidden.
    EXPECT_FALSE(all.locate(QStringLiteral("ID"), kPlainBlog));
    EXPECT_FALSE(all.locate(QStringLiteral("ID"), kPlainText));
    EXPECT_EQ(all.lookup(QStringLiteral("ID"), {kTrips}, QStringLiteral("ServerId")).toString(), QStringLiteral("srv-20012"));
    EXPECT_EQ(all.lookup(QStringLiteral("ID"), {kRoads}, QStringLiteral("Permalink")).toString(), QStringLiteral("https://blog.example/list/20211"));

    struct Case {
        int id, type;
        const char* name;
    };
    // Id and type must both fit: Trips asked for as type 9 gives no name. The hidden list Notes,
    // the root and an unknown id give none either.
    const Case names[] = {{kTrips, 5, "Trips"}, {kFTPDefault, 8, ":: Default ::"}, {kRoads, 11, "Roads"}, {kTrips, 9, ""},
                          {kNotes, 11, ""}, {-1, 1, ""}, {999, 5, ""}};
    for (const Case& c : names) {
        // Starts non-empty so that a miss has to clear it.
        QString name = QStringLiteral("x");
        uploads->GetUploadMethodName(c.id, c.type, name);
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.id << "/" << c.type;
    }
}

TEST_F(UploadTargets, TheWebAlbumTreeKeepsItsFocusAcrossARebuild)
{
    storeTargets();
    // Focus goes to a row that outlives the first rebuild and is lost in the second.
    ASSERT_TRUE(uploads->cdsWebAlbumTree->locate(QStringLiteral("ID"), kRoads));
    addWebAlbum(20013, kFlickr, QStringLiteral("Beach"));
    uploads->RefreshTrees();
    EXPECT_EQ(uploads->cdsWebAlbumTree->asInteger(QStringLiteral("ID")), kRoads);
    EXPECT_EQ(completeRow(20013), QStringLiteral("Beach|5|Y|N|93|20001"));
    exec(QStringLiteral("delete from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"), {kMediaBlog});
    // Blog data comes from the article library, so the deletion reaches the tree only after the
    // library is loaded again. The album added above needed no such step.
    articles->Load();
    uploads->BuildWebAlbumTree();
    // The focused node is gone, so the focus falls back to the first fixed node.
    EXPECT_EQ(uploads->cdsWebAlbumTree->asInteger(QStringLiteral("ID")), -1);
}

TEST_F(UploadTargets, UploadMethodsListAlbumsFTPAccountsAndBlogListsThatTakeMedia)
{
    storeTargets();
    QStringList rows;
    pv::DataCursor c(uploads->UploadMethodTable);
    // Sorting by type and then id makes the row order certain for the comparison below.
    c.setIndexFieldNames(QStringLiteral("MethodType;Id"));
    for (c.first(); !c.eof(); c.next())
        rows << QStringLiteral("%1 %2 %3").arg(c.asString(QStringLiteral("MethodType")), c.asString(QStringLiteral("Id")), c.asString(QStringLiteral("Name")));
    // The numbers differ from the tree's here: an FTP account is listed as 9, where the tree has
    // 7, and the default album is a 5 under its stored marker name. Notes is listed although it is
    // off as a web album, while the plain blog's list and the photo group are left out.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("5 20011 PV_LK_DEFAULT_ALBUM"), QStringLiteral("5 20012 Trips"), QStringLiteral("9 20100 Home FTP"),
                                 QStringLiteral("9 20110 Old FTP"), QStringLiteral("11 20211 Roads"), QStringLiteral("11 20212 Notes")}));
    EXPECT_EQ(uploads->cdsUIUploadMethod->recordCount(), 6);
}

// The table holds three kinds of row by NodeType: 0 for an account, 1 for a blog list and 2 for a
// placeholder. A placeholder stands below an account that takes no new media, like Plain Blog
// despite its list, and below one without lists, like Empty Blog.
TEST_F(UploadTargets, BlogMediaSupportListsBlogListsAndPlaceholdersAndStoresTheChoice)
{
    storeTargets();
    uploads->LoadBlogMediaSupport();
    pv::DataCursor c(uploads->NewMediaSupportTable);
    QStringList rows;
    QList<int> placeholders;
    for (c.first(); !c.eof(); c.next()) {
        if (c.asInteger(QStringLiteral("NodeType")) == 2) {
            // Placeholder ids are gathered apart and kept out of the row text, so the test does
            // not depend on which account gets which id.
            placeholders << int(c.asInteger(QStringLiteral("Id")));
            rows << QStringLiteral("%1 <- placeholder %2 %3").arg(c.asString(QStringLiteral("PID")), c.asString(QStringLiteral("Name")), cell(c.value(QStringLiteral("ShowIt"))));
        } else {
            rows << QStringLiteral("%1 <- %2 %3 %4 %5")
                        .arg(c.asString(QStringLiteral("PID")), c.asString(QStringLiteral("Id")), c.asString(QStringLiteral("Name")),
                             c.asString(QStringLiteral("NodeType")), cell(c.value(QStringLiteral("ShowIt"))));
        }
    }
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("0 <- 20201 Media Blog 0 -"), QStringLiteral("0 <- 20202 Plain Blog 0 -"),
                                 QStringLiteral("0 <- 20203 Empty Blog 0 -"), QStringLiteral("20201 <- 20211 Roads 1 Y"),
                                 QStringLiteral("20201 <- 20212 Notes 1 N"), QStringLiteral("20202 <- placeholder ::Not Supported:: -"),
                                 QStringLiteral("20203 <- placeholder ::Not Supported:: -")}));
    // The ids run downwards from -100001, clear of the stored ids and of the fixed nodes -1 and
    // -2.
    EXPECT_EQ(sorted(placeholders), (QList<int>{-100002, -100001}));

    int saved = 0;
    uploads->OnSaved = [&] { ++saved; };
    // Changes ShowIt in the table as a user's edit would; nothing reaches the database before
    // SaveBlogMediaSupport. NodeType 1 in the key limits the search to blog lists.
    const auto show = [&](int id, const char* flag) {
        ASSERT_TRUE(c.locate(QStringLiteral("Id;NodeType"), {id, 1}));
        c.edit();
        c.setValue(QStringLiteral("ShowIt"), QString::fromUtf8(flag));
        c.post();
    };
    // Column 7 holds the visibility mark. The row is used without a check, so the id must be in
    // the table, though it may be hidden.
    const auto visible = [&](int id) {
        return uploads->WebAlbumTreeTable->value(*uploads->WebAlbumTreeTable->findRow(QStringLiteral("ID"), {id}), 7).toString();
    };
    show(kRoads, "N");
    show(kNotes, "Y");
    uploads->SaveBlogMediaSupport();
    // Two changed lists are saved by one call and reported once.
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(select(QStringLiteral("select PQZJBL_ID, PQZJBL_AS_WEB_ALBUM from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = ? order by 1"), {kMediaBlog}),
              (QStringList{QStringLiteral("20211 N"), QStringLiteral("20212 Y")}));
    EXPECT_EQ(visible(kRoads), QStringLiteral("N"));
    EXPECT_EQ(visible(kNotes), QStringLiteral("Y"));
    // Roads went off but Notes came on, so the account still has a visible list.
    EXPECT_EQ(visible(kMediaBlog), QStringLiteral("Y"));
    // With every blog list hidden the account is hidden too.
    show(kNotes, "N");
    uploads->SaveBlogMediaSupport();
    EXPECT_EQ(visible(kNotes), QStringLiteral("N"));
    EXPECT_EQ(visible(kMediaBlog), QStringLiteral("N"));
    // The account has left the filtered view as well, not just changed its mark in the table.
    EXPECT_FALSE(uploads->cdsWebAlbumTree->locate(QStringLiteral("ID"), kMediaBlog));
}

TEST_F(UploadTargets, RemovingATargetAsksThenStopsUsingItOrDeletesTheAccount)
{
    struct Case {
        const char* name;
        int id;
        int type;
        int answer;
        bool done;
        // Serves as a flag: any text here means that the stop-using question is expected, with its
        // wording taken from stopUsing.
        const char* question; // empty: no question
        QStringList folders;  // FTP folder marks afterwards
        QStringList blogs;    // blog list marks afterwards
    };
    const QString stopUsing = QStringLiteral("Are you sure that you want to stop using \"%1\" as web album?");
    const QStringList foldersBefore{QStringLiteral("20101 Y"), QStringLiteral("20102 N")};
    const QStringList blogsBefore{QStringLiteral("20211 Y"), QStringLiteral("20212 N")};
    // Removing an account clears the marks of all its folders or lists but keeps the rows. A web
    // album and the root are refused with false and no question, even with the answer set to yes.
    const Case cases[] = {
        {"a folder, yes", kFTPDefault, 8, kMrYes, true, "x", {QStringLiteral("20101 N"), QStringLiteral("20102 N")}, blogsBefore},
        {"a folder, no", kFTPDefault, 8, kMrNo, false, "x", foldersBefore, blogsBefore},
        {"an FTP account, yes", kFTP, 7, kMrYes, true, "x", {QStringLiteral("20101 N"), QStringLiteral("20102 N")}, blogsBefore},
        {"a blog list, yes", kRoads, 11, kMrYes, true, "x", foldersBefore, {QStringLiteral("20211 N"), QStringLiteral("20212 N")}},
        {"a blog account, yes", kMediaBlog, 10, kMrYes, true, "x", foldersBefore, {QStringLiteral("20211 N"), QStringLiteral("20212 N")}},
        {"a blog account, no", kMediaBlog, 10, kMrNo, false, "x", foldersBefore, blogsBefore},
        {"a web album", kTrips, 5, kMrYes, false, "", foldersBefore, blogsBefore},
        {"the root", -1, 1, kMrYes, false, "", foldersBefore, blogsBefore},
    };
    storeTargets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier yes may have switched these two marks off, so each case sets them again and
        // refreshes the trees before it starts.
        exec(QStringLiteral("update PV_QZJ_FTP_DIR set PQZJFD_AS_WEB_ALBUM = 'Y' where PQZJFD_ID = ?"), {kFTPDefault});
        exec(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_AS_WEB_ALBUM = 'Y' where PQZJBL_ID = ?"), {kRoads});
        uploads->RefreshTrees();
        messages.clear();
        answer = c.answer;
        // The name is made up and differs from the stored one, which shows that the question uses
        // the name passed in: id 20101 gives "Name 20101".
        const QString name = QStringLiteral("Name %1").arg(c.id);
        EXPECT_EQ(uploads->RemoveTarget(c.id, name, c.type), c.done);
        EXPECT_EQ(messages, *c.question ? QStringList{stopUsing.arg(name)} : QStringList());
        EXPECT_EQ(select(QStringLiteral("select PQZJFD_ID, PQZJFD_AS_WEB_ALBUM from PV_QZJ_FTP_DIR where PQZJFD_PQZJF_ID = ? order by 1"), {kFTP}),
                  c.folders);
        EXPECT_EQ(select(QStringLiteral("select PQZJBL_ID, PQZJBL_AS_WEB_ALBUM from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = ? order by 1"),
                         {kMediaBlog}),
                  c.blogs);
    }
}

// A photo service account, type 3, gets another question than the other kinds and is really
// deleted. The refusal is tried first, while the row still exists to be counted.
TEST_F(UploadTargets, RemovingAPhotoServiceAccountDeletesItOnYesOnly)
{
    storeTargets();
    const QString question = QStringLiteral("Are you sure you want to remove \"Yupoo Me\" ?");
    answer = kMrNo;
    EXPECT_FALSE(uploads->RemoveTarget(kYupoo, QStringLiteral("Yupoo Me"), 3));
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_EQ(select(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_ACC where PQZJWPA_ID = ?"), {kYupoo}), QStringList{QStringLiteral("1")});
    messages.clear();
    answer = kMrYes;
    EXPECT_TRUE(uploads->RemoveTarget(kYupoo, QStringLiteral("Yupoo Me"), 3));
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_EQ(select(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_ACC where PQZJWPA_ID = ?"), {kYupoo}), QStringList{QStringLiteral("0")});
    // The group stored under the account has to go with it.
    EXPECT_EQ(select(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_GROUP where PQZJWPG_PQZJWPA_ID = ?"), {kYupoo}),
              QStringList{QStringLiteral("0")});
}

TEST_F(UploadTargets, ControllersCountConfiguredAccountsAndUndoTheMarks)
{
    storeTargets();
    TPvLkOnlineAlbumDataController* controller = uploads->NewController();
    // Configured accounts: Flickr, Yupoo, the FTP account with its default folder, the media blog.
    EXPECT_EQ(controller->AccountCount(), 4);
    const int first = controller->SelectFirstAccount();
    EXPECT_EQ(controller->Rows().asInteger(QStringLiteral("Id")), first);
    // The first account by the view's order is a photo service account, since that kind sorts
    // before FTP and blog accounts.
    EXPECT_EQ(controller->Rows().asInteger(QStringLiteral("AlbumType")), 3);
    controller->SelectRoot();
    EXPECT_EQ(controller->Rows().asInteger(QStringLiteral("Id")), -1);
    // A failed search must leave the focus where it was, here on the root.
    EXPECT_FALSE(controller->Locate(424242));
    EXPECT_EQ(controller->Rows().asInteger(QStringLiteral("Id")), -1);

    // Remembers the marks as they are now, so it has to come before the edits that
    // RestoreWebAlbumChoice is to undo.
    controller->SaveWebAlbumChoice();
    ASSERT_TRUE(controller->Locate(kNotes));
    // Editing through a second cursor keeps the controller's own focus on Notes, which is checked
    // at the end.
    pv::DataCursor edit(uploads->OnlineAlbumCompleteTreeTable);
    // One mark goes from off to on and two from on to off, so the undo is tried in both
    // directions.
    for (const auto& [id, on] : {std::pair{kNotes, true}, std::pair{kTrips, false}, std::pair{kFTPDefault, false}}) {
        ASSERT_TRUE(edit.locate(QStringLiteral("Id"), id));
        edit.edit();
        edit.setValue(QStringLiteral("ConfigAsWebAlbum"), on);
        edit.post();
    }
    controller->RestoreWebAlbumChoice();
    EXPECT_EQ(completeRow(kNotes), QStringLiteral("Notes|11|N|N|151|20201"));
    EXPECT_EQ(completeRow(kTrips), QStringLiteral("Trips|5|Y|N|93|20001"));
    EXPECT_EQ(completeRow(kFTPDefault), QStringLiteral(":: Default ::|8|Y|N|92|20100"));
    // Accounts keep their state; the focus stays.
    EXPECT_EQ(completeRow(kFlickr), QStringLiteral("Flickr Me|3|-|-|140|-1"));
    EXPECT_EQ(controller->Rows().asInteger(QStringLiteral("Id")), kNotes);
    uploads->RemoveController(controller);
}

} // namespace
} // namespace photostest
