// The online-storage store: FTP accounts with their folders and photo-service accounts with their
// albums and groups are saved whole (secrets sealed, kept folders and albums keep their ids, nothing
// half-saved), read back by the photo manager, listed and removed.
#include "PhotoLibraryTestSupport.h"

#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"

#include <functional>

using namespace pvtest;

namespace onlinestoragetest {

// The password mixes a letter outside ASCII with quotes and markup characters, so a step that
// escapes or converts it wrongly changes the text that is read back.
const QString kPasskey = QStringLiteral("passkey-of-this-file");
const QString kPassword = QStringLiteral("Ä & < ' \" pw");

// The secret as text, or as the bytes under a base64 layer (a sealed value is random base64, so a
// short piece of the secret can turn up in it by chance: only the whole secret counts).
bool holdsInTheClear(const QString& stored, const QString& secret)
{
    // Query rows join their columns with "|", so every column is examined by itself. Decoding a
    // joined row as one piece would shift the base64 groups after the first column and could miss
    // a secret there.
    for (const QString& part : stored.split(QLatin1Char('|')))
        if (part.contains(secret) || QByteArray::fromBase64(part.toLatin1()).contains(secret.toUtf8()))
            return true;
    return false;
}

// The FTP tests use this as the name of the default folder, the photo tests as both id and name of
// the default album.
const QString kDefault = QStringLiteral("PV_LK_DEFAULT_ALBUM");

// The id is left unset, as for a folder that was never saved. The store has to recognise a folder
// it already has by its name, and then writes the id into the record.
TPvLkFTPDirectoryInfoRec folder(const QString& name, bool isDefault = false)
{
    TPvLkFTPDirectoryInfoRec f;
    f.Name = name;
    f.IsDefault = isDefault ? 1 : 0;
    return f;
}

// An account on "/photos/" with the default folder and the given sub-folders.
TPvLkSaveFTPAccountRec ftpAccount(const QString& name, const QStringList& subFolders)
{
    // Folders[0] is the default folder, and the given sub-folders follow from index 1 in their
    // order. The tests pick ids by these positions.
    TPvLkSaveFTPAccountRec rec;
    rec.Account.Name = name;
    rec.Account.UserName = QStringLiteral("user");
    rec.Account.Password = kPassword;
    rec.Account.HostName = QStringLiteral("ftps://files.example");
    rec.Account.Port = 2121;
    rec.Account.RemotePath = QStringLiteral("/photos/");
    rec.Account.URL = QStringLiteral("https://www.example/photos/");
    rec.Account.UsePassive = 0;
    rec.Folders << folder(kDefault, true);
    for (const QString& f : subFolders)
        rec.Folders << folder(f);
    return rec;
}

// Description and link are derived from name and id, so two albums never share a value and a
// mix-up between rows shows.
TPvLkPhotoServiceAlbumRec album(const QString& albumId, const QString& name, std::uint8_t type)
{
    TPvLkPhotoServiceAlbumRec a;
    a.AlbumId = albumId;
    a.Name = name;
    a.Description = name + QStringLiteral(" description");
    a.Permalink = QStringLiteral("https://photos.example/") + albumId;
    a.AlbumType = type;
    return a;
}

TPvLkPhotoServiceGroupRec group(const QString& groupId, const QString& name)
{
    TPvLkPhotoServiceGroupRec g;
    g.GroupId = groupId;
    g.Name = name;
    g.Description = name + QStringLiteral(" group");
    return g;
}

// A valid account that tests change in one or two places. Its albums are the default at index 0,
// "a-1" at 1 and "a-2" at 2, and the tests refer to them by these positions.
TPvLkPhotoServiceAccountRec photoAccount()
{
    TPvLkPhotoServiceAccountRec a;
    a.Name = QStringLiteral("My Photos");
    a.Authenticate.AuthKind = 2;
    a.Authenticate.Token = QString(100, QLatin1Char('t')); // the longest token a service issues
    a.Authenticate.UserName = QStringLiteral("me@example");
    a.Authenticate.Password = kPassword;
    a.UserId = QStringLiteral("uid-42");
    a.ServiceId = 3;
    a.HomePage = QStringLiteral("https://photos.example/me");
    a.Albums << album(kDefault, kDefault, 4) << album(QStringLiteral("a-1"), QStringLiteral("Trips"), 5)
             << album(QStringLiteral("a-2"), QStringLiteral("Home"), 5);
    a.Groups << group(QStringLiteral("g-1"), QStringLiteral("Club"));
    return a;
}

// Works on the online-storage store, but often reads the result through the photo manager or with
// plain SQL, so that saving and reading are checked against each other. The small helpers create
// the things that refer to folders and albums: blog lists and uploaded photo copies.
class OnlineStorageAccounts : public PhotoLibraryFixture {
protected:
    void SetUp() override
    {
        // The base class has to be set up first, because the store is obtained from its task.
        PhotoLibraryFixture::SetUp();
        store = PvQjOnlineStorageOf(task);
        ASSERT_TRUE(store);
    }

    // The record is passed by reference because a successful save writes the new ids into it, and
    // the tests go on with those ids. The function returns void so that ASSERT_FALSE can be used;
    // a failure there leaves this helper but not the test.
    void saveFTP(TPvLkSaveFTPAccountRec& rec)
    {
        TPvQjExecResultRec r;
        EXPECT_TRUE(store->SaveFTPAccount(rec, kPasskey, r));
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }
    // The flag chooses between saving the account with its albums and groups (Full) and saving the
    // account row alone (AccountOnly).
    void savePhotos(std::uint8_t flag, TPvLkPhotoServiceAccountRec& rec)
    {
        TPvQjExecResultRec r;
        EXPECT_TRUE(store->SavePhotoServiceAccount(flag, rec, kPasskey, r));
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }
    // The folders of an account as "name|id|root|web album", by name.
    QStringList folders(std::int32_t accountId)
    {
        // Sorting by name makes the result independent of the order of saving. Digits come before
        // letters, so "2009" precedes the default folder although the default is sent first.
        return rows(QStringLiteral("select PQZJFD_NAME, PQZJFD_ID, PQZJFD_IS_ROOT, PQZJFD_AS_WEB_ALBUM from PV_QZJ_FTP_DIR "
                                   "where PQZJFD_PQZJF_ID = %1 order by PQZJFD_NAME")
                        .arg(accountId));
    }
    QStringList everyFTPRow()
    {
        // A picture of the FTP tables for comparing before and after a refused save. The left join
        // keeps an account without folders visible, and the sealed password is included so that a
        // replaced secret shows as a change too.
        return rows(QStringLiteral("select f.PQZJF_ID, f.PQZJF_NAME, f.PQZJF_PASSWORD, f.PQZJF_HOSTNAME, d.PQZJFD_ID, d.PQZJFD_NAME, "
                                   "d.PQZJFD_AS_WEB_ALBUM from PV_QZJ_FTP f left join PV_QZJ_FTP_DIR d on d.PQZJFD_PQZJF_ID = f.PQZJF_ID "
                                   "order by f.PQZJF_ID, d.PQZJFD_ID"));
    }
    // A blog list of a new blog account, its other-files storage on an FTP folder.
    void addBlogList(std::int32_t id, std::int32_t folderId)
    {
        // The account gets the given id and its list the next one: 20000 gives list 20001. Calls
        // therefore need ids that are at least two apart.
        exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                            "values (?, ?, 'me', 0, 'H')"),
             {id, QStringLiteral("Blog %1").arg(id)});
        // Storage type 2 goes with an FTP folder here; the photo test below writes type 1 for an
        // album. The storage id is a folder id, not an account id.
        exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, "
                            "PQZJBL_MISC_STORAGE_ID, PQZJBL_MISC_STORAGE_TYPE) values (?, 'Main', '1', ?, ?, 2)"),
             {id + 1, id, folderId});
    }
    // Each blog list's storage of one media kind as "list|storage id" ("none" when unset).
    QStringList blogListStorage(const QString& kind)
    {
        // The kind becomes part of the column name, so it has to be "MISC" or "PHOTO", as the
        // tests pass it. The cast lets coalesce return either the number as text or the word
        // 'none'.
        return rows(QStringLiteral("select PQZJBL_ID, coalesce(cast(PQZJBL_%1_STORAGE_ID as varchar(20)), 'none') from PV_QZJ_BLOG_LIST "
                                   "order by PQZJBL_ID")
                        .arg(kind));
    }
    // An uploaded copy of a new photo in a target.
    void addWebCopy(std::int32_t targetId, int uploadMethod, const QString& hash)
    {
        // One column holds the target for both sorts of storage, and the upload method tells them
        // apart: the tests pass 1 with a folder id and 0 with an album id.
        const std::int64_t photoId = add(newPhoto(hash));
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO (PQZJWP_PQZJP_ID, PQZJWP_ALBUM_ID, PQZJWP_PROP_ID, PQZJWP_UPLOAD_METHOD, "
                            "PQZJWP_PHOTO_URL) values (?, ?, 0, ?, 'https://www.example/photos/p.jpg')"),
             {QVariant::fromValue<qlonglong>(photoId), targetId, uploadMethod});
    }

    // Declared in the derived class, so it is released before the members of the base class, task
    // among them.
    pv::IntfPtr<IPvQjDBTaskOnlineStorage> store;
};

// Saves two accounts and follows the password through the places where it can be seen: opened for
// an upload, sealed in the table and in the list, and opened again for the one account being
// edited.
TEST_F(OnlineStorageAccounts, FTPAccountReadsBackThroughThePhotoManagerWithItsPasswordSealed)
{
    TPvLkSaveFTPAccountRec rec = ftpAccount(QStringLiteral("Site"), {QStringLiteral("2009"), QStringLiteral("2010")});
    saveFTP(rec);
    ASSERT_GT(rec.Account.Id, 0);
    ASSERT_EQ(rec.Folders.size(), 3);
    // The save fills in the ids of the caller's own folder entries, in place and in the order
    // sent; the following checks match row and entry by index.
    for (const TPvLkFTPDirectoryInfoRec& f : rec.Folders)
        EXPECT_GT(f.Id, 0) << f.Name.toStdString();
    EXPECT_EQ(folders(rec.Account.Id),
              (QStringList{QStringLiteral("2009|%1|N|N").arg(rec.Folders[1].Id), QStringLiteral("2010|%1|N|N").arg(rec.Folders[2].Id),
                           QStringLiteral("PV_LK_DEFAULT_ALBUM|%1|Y|N").arg(rec.Folders[0].Id)}));

    // What the photo manager uploads with: the default folder is the account's path itself.
    TPvQjExecResultRec r;
    TPvLkFTPServiceInfoRec target;
    // The target is looked up by folder id, and the account's data comes along with it. For the
    // default folder the Folder field stays empty, since the root path already leads there; for
    // Folders[2] it is "2010".
    ASSERT_TRUE(task->PhotoManager()->GetFTPTarget(rec.Folders[0].Id, kPasskey, target, r)) << r.Message.toStdString();
    EXPECT_EQ(target.AccountId, rec.Account.Id);
    EXPECT_EQ(target.Name, QStringLiteral("Site"));
    EXPECT_EQ(target.Folder, QString());
    EXPECT_EQ(target.Host, QStringLiteral("ftps://files.example"));
    EXPECT_EQ(target.Port, 2121);
    EXPECT_EQ(target.UserName, QStringLiteral("user"));
    EXPECT_EQ(target.Password, kPassword);
    EXPECT_EQ(target.RootFolder, QStringLiteral("/photos/"));
    EXPECT_EQ(target.WebAddress, QStringLiteral("https://www.example/photos/"));
    EXPECT_FALSE(target.Passive);
    ASSERT_TRUE(task->PhotoManager()->GetFTPTarget(rec.Folders[2].Id, kPasskey, target, r));
    EXPECT_EQ(target.Folder, QStringLiteral("2010"));

    // The table and the list hold the sealed value only.
    const QString stored = one(QStringLiteral("select PQZJF_PASSWORD from PV_QZJ_FTP"));
    // Being different from the password is not enough, as a mere base64 copy would pass that
    // check; the next line looks under that layer too.
    EXPECT_NE(stored, kPassword);
    EXPECT_FALSE(holdsInTheClear(stored, kPassword));
    // The name is chosen to test the sorting: "alpha" is saved second, and by character code "S"
    // would come before "a". It is listed first only if the order goes by name without regard to
    // case.
    TPvLkFTPInfoRec second = ftpAccount(QStringLiteral("alpha"), {}).Account;
    TPvLkSaveFTPAccountRec secondRec{0, second, {folder(kDefault, true)}};
    saveFTP(secondRec);
    const TPvLkFTPInfoArray listed = store->GetFTPAccounts(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].Name, QStringLiteral("alpha")); // by name, letter case aside
    EXPECT_EQ(listed[1].Id, rec.Account.Id);
    // The list passes on the sealed text as it is stored. A screen that shows the accounts gets no
    // readable password and needs no passkey.
    EXPECT_EQ(listed[1].Password, stored);
    EXPECT_EQ(listed[1].HostName, QStringLiteral("ftps://files.example"));
    EXPECT_EQ(listed[1].Port, 2121);
    EXPECT_EQ(listed[1].RemotePath, QStringLiteral("/photos/"));
    EXPECT_EQ(listed[1].URL, QStringLiteral("https://www.example/photos/"));
    EXPECT_EQ(listed[1].UsePassive, 0);
    EXPECT_EQ(listed[0].UsePassive, 0);

    // Only the account being edited gets its password opened.
    QString password;
    // The return value tells whether the account exists, not whether the password could be opened.
    // With another passkey the call still returns true and hands back an empty password; an
    // unknown id returns false without setting Failed.
    EXPECT_TRUE(store->GetFTPAccountPassword(rec.Account.Id, kPasskey, password, r));
    EXPECT_EQ(password, kPassword);
    EXPECT_TRUE(store->GetFTPAccountPassword(rec.Account.Id, QStringLiteral("another passkey"), password, r));
    EXPECT_TRUE(password.isEmpty());
    EXPECT_FALSE(store->GetFTPAccountPassword(rec.Account.Id + 1000, kPasskey, password, r));
    EXPECT_FALSE(r.Failed);
}

// Blog lists and uploaded photos point to folders by id. Saving an account again must therefore
// update the folders that stay, not delete and insert them, or these references would be lost
// although the folder is still there.
TEST_F(OnlineStorageAccounts, ResavedFTPAccountKeepsTheFoldersThatStayWithWhatRefersToThem)
{
    TPvLkSaveFTPAccountRec rec = ftpAccount(QStringLiteral("Site"), {QStringLiteral("2009"), QStringLiteral("2010")});
    saveFTP(rec);
    const std::int32_t accountId = rec.Account.Id;
    // Positions in the first save: default folder, "2009", which stays, and "2010", which will be
    // missing from the next save.
    const std::int32_t defaultId = rec.Folders[0].Id;
    const std::int32_t keptId = rec.Folders[1].Id;
    const std::int32_t goneId = rec.Folders[2].Id;
    // Set directly in the table because the folder helper does not fill this flag. The row
    // "2009|...|N|Y" expected later shows that saving again leaves it alone.
    exec(QStringLiteral("update PV_QZJ_FTP_DIR set PQZJFD_AS_WEB_ALBUM = 'Y' where PQZJFD_ID = ?"), {keptId});
    addBlogList(20000, keptId);
    addBlogList(20010, goneId);
    addWebCopy(keptId, 1, QStringLiteral("aaa111"));

    // The configure path: another default folder, one sub-folder gone, one new, the password unknown.
    TPvLkSaveFTPAccountRec again = ftpAccount(QStringLiteral("Site renamed"), {QStringLiteral("2011"), QStringLiteral("2009")});
    // The account id is the one id the new record carries; its folders have none, so they can be
    // matched by name only.
    again.Account.Id = accountId;
    again.Account.Password.clear();
    again.Account.RemotePath = QStringLiteral("/pictures/");
    saveFTP(again);
    EXPECT_EQ(again.Account.Id, accountId);
    ASSERT_EQ(again.Folders.size(), 3);
    // The new record lists the default folder, "2011" and "2009". The first and third get their
    // old ids back although "2009" moved from index 1 to 2, and "2011" gets a new one.
    EXPECT_EQ(again.Folders[0].Id, defaultId);
    EXPECT_EQ(again.Folders[2].Id, keptId);
    const std::int32_t newId = again.Folders[1].Id;
    EXPECT_GT(newId, 0);
    // The new folder must not take over the id of the removed one, or something still holding that
    // id would point to the wrong folder.
    EXPECT_NE(newId, goneId);
    EXPECT_EQ(folders(accountId), (QStringList{QStringLiteral("2009|%1|N|Y").arg(keptId), QStringLiteral("2011|%1|N|N").arg(newId),
                                               QStringLiteral("PV_LK_DEFAULT_ALBUM|%1|Y|N").arg(defaultId)}));

    EXPECT_EQ(rows(QStringLiteral("select PQZJF_NAME, PQZJF_REMOTE_PATH from PV_QZJ_FTP")),
              QStringList{QStringLiteral("Site renamed|/pictures/")});
    QString password;
    TPvQjExecResultRec r;
    ASSERT_TRUE(store->GetFTPAccountPassword(accountId, kPasskey, password, r));
    EXPECT_EQ(password, kPassword); // an empty password keeps the stored one

    // The blog list on the kept folder keeps its storage; the one on the removed folder loses it.
    EXPECT_EQ(blogListStorage(QStringLiteral("MISC")), (QStringList{QStringLiteral("20001|%1").arg(keptId), QStringLiteral("20011|none")}));
    // The uploaded copy is tied to the folder by id alone, so it survives because "2009" kept its
    // row.
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO where PQZJWP_ALBUM_ID = %1").arg(keptId)), QStringLiteral("1"));

    // A new password replaces the stored one.
    again.Account.Password = QStringLiteral("new secret");
    // By now the record carries the folder ids from the first time it was saved, so this save also
    // covers folders sent with ids. The count of 3 at the end shows that none were doubled.
    saveFTP(again);
    ASSERT_TRUE(store->GetFTPAccountPassword(accountId, kPasskey, password, r));
    EXPECT_EQ(password, QStringLiteral("new secret"));
    EXPECT_EQ(folders(accountId).size(), 3);
}

// Every case must fail with its own message and leave the tables and the caller's record as they
// were. Some are refused by checks on the input, the last by the database in the middle of the
// save, which tests the rollback.
TEST_F(OnlineStorageAccounts, RefusedFTPSavesChangeNothing)
{
    TPvLkSaveFTPAccountRec first = ftpAccount(QStringLiteral("Site"), {QStringLiteral("2009")});
    saveFTP(first);
    TPvLkSaveFTPAccountRec other = ftpAccount(QStringLiteral("Other"), {});
    saveFTP(other);
    // A folder the database refuses half-way through the save.
    exec(QStringLiteral("alter table PV_QZJ_FTP_DIR add constraint CK_TEST_NO_BOOM check (PQZJFD_NAME <> 'boom')"));
    // Taken after both accounts and the constraint are in place, so that every case can be
    // compared with the same state.
    const QStringList before = everyFTPRow();

    // The change function turns a valid record into the one to be refused. Most cases leave out
    // withPasskey and get its default, true.
    struct Case {
        const char* what;
        std::function<void(TPvLkSaveFTPAccountRec&)> change;
        const char* message; // the whole text, or the name of the refusing constraint
        bool withPasskey = true;
    };
    const std::int32_t firstId = first.Account.Id;
    // Each case starts from the valid account "Third" with the folder "2010". The first shows that
    // blanks around a name and letter case do not make it a different name: " sITE " collides with
    // "Site".
    const Case cases[] = {
        {"new account, a used name in other letter case", [](TPvLkSaveFTPAccountRec& r) { r.Account.Name = QStringLiteral(" sITE "); },
         "This FTP Account Name has already existed. Please enter a different name."},
        {"edited account takes another's name",
         [firstId](TPvLkSaveFTPAccountRec& r) {
             r.Account.Id = firstId;
             r.Account.Name = QStringLiteral("other");
         },
         "This FTP Account Name has already existed. Please enter a different name."},
        {"empty name", [](TPvLkSaveFTPAccountRec& r) { r.Account.Name = QStringLiteral("  "); }, "Please enter a valid FTP Account Name."},
        {"name too long", [](TPvLkSaveFTPAccountRec& r) { r.Account.Name = QString(51, QLatin1Char('n')); },
         "FTP account names cannot exceed 50 characters."},
        {"folder name that is a path",
         [firstId](TPvLkSaveFTPAccountRec& r) {
             r.Account.Id = firstId;
             r.Folders << folder(QStringLiteral("../etc"));
         },
         "\"../etc\" cannot be stored as an FTP folder name."},
        {"parent folder", [](TPvLkSaveFTPAccountRec& r) { r.Folders << folder(QStringLiteral("..")); },
         "\"..\" cannot be stored as an FTP folder name."},
        {"no passkey for the password", [](TPvLkSaveFTPAccountRec&) {}, "No database is open.", false},
        {"account no longer stored", [firstId](TPvLkSaveFTPAccountRec& r) { r.Account.Id = firstId + 1000; },
         "The FTP account is no longer stored."},
        {"database refuses a folder after the account was written",
         [firstId](TPvLkSaveFTPAccountRec& r) {
             // The account row is written first, with a new name and password, and then "boom"
             // breaks the constraint. The folder "2009" is missing from the list as well, so
             // without a rollback the name, the password or that folder would differ from the
             // earlier state.
             r.Account.Id = firstId;
             r.Account.Password = QStringLiteral("changed");
             r.Folders = {folder(kDefault, true), folder(QStringLiteral("boom"))};
         },
         "CK_TEST_NO_BOOM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPvLkSaveFTPAccountRec rec = ftpAccount(QStringLiteral("Third"), {QStringLiteral("2010")});
        c.change(rec);
        // Kept for comparison, because the account id in the record is not always 0: cases that
        // edit an account set it, and it has to stay as it was sent.
        const TPvLkSaveFTPAccountRec sent = rec;
        TPvQjExecResultRec r;
        EXPECT_FALSE(store->SaveFTPAccount(rec, c.withPasskey ? kPasskey : QString(), r));
        EXPECT_TRUE(r.Failed);
        EXPECT_TRUE(r.Message.contains(QString::fromUtf8(c.message))) << r.Message.toStdString();
        // Error texts are shown to users and may be logged, so the password must not appear in
        // them.
        EXPECT_FALSE(r.Message.contains(kPassword));
        EXPECT_EQ(everyFTPRow(), before);
        // the caller's record gains no ids
        EXPECT_EQ(rec.Account.Id, sent.Account.Id);
        // The ids must stay 0 even when the failure comes late. A caller that corrects its record
        // and saves again would otherwise send ids of rows that were rolled back.
        for (int i = 0; i < rec.Folders.size(); ++i)
            EXPECT_EQ(rec.Folders[i].Id, 0);
    }

    // The edited account may keep its name, in any letter case.
    TPvLkSaveFTPAccountRec same = ftpAccount(QStringLiteral("SITE"), {QStringLiteral("2009")});
    // The check for used names has to leave out the account being saved, or no account could be
    // saved under its own name. The folder keeps its id, and the count of 2 confirms that no
    // "Third" was left behind.
    same.Account.Id = firstId;
    saveFTP(same);
    EXPECT_EQ(same.Folders[1].Id, first.Folders[1].Id);
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_FTP")), QStringLiteral("2"));
}

// Both accounts have a folder called "2009", so a delete that went by folder name instead of by
// account would also damage the other one.
TEST_F(OnlineStorageAccounts, DeletedFTPAccountTakesItsFoldersAndFreesItsBlogLists)
{
    TPvLkSaveFTPAccountRec rec = ftpAccount(QStringLiteral("Site"), {QStringLiteral("2009")});
    saveFTP(rec);
    TPvLkSaveFTPAccountRec other = ftpAccount(QStringLiteral("Other"), {QStringLiteral("2009")});
    saveFTP(other);
    addBlogList(20000, rec.Folders[1].Id);

    TPvQjExecResultRec r;
    EXPECT_TRUE(store->DeleteFTPAccount(rec.Account.Id, r));
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select PQZJF_NAME from PV_QZJ_FTP")), QStringList{QStringLiteral("Other")});
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_FTP_DIR where PQZJFD_PQZJF_ID = %1").arg(rec.Account.Id)), QStringLiteral("0"));
    // The default folder and "2009" of the other account are still there.
    EXPECT_EQ(folders(other.Account.Id).size(), 2);
    // The blog list itself stays; just its storage is unset, so it does not point to a folder that
    // is gone.
    EXPECT_EQ(blogListStorage(QStringLiteral("MISC")), QStringList{QStringLiteral("20001|none")});

    // Nothing left to remove.
    EXPECT_FALSE(store->DeleteFTPAccount(rec.Account.Id, r));
    // Deleting an account that does not exist returns false but is not an error.
    EXPECT_FALSE(r.Failed);
}

// Saves a complete account and reads it back through the photo manager, which is separate from the
// store that wrote it. The groups are checked with SQL, and so are the stored forms of token and
// password.
TEST_F(OnlineStorageAccounts, PhotoServiceAccountReadsBackThroughThePhotoManagerWithItsSecretsSealed)
{
    TPvLkPhotoServiceAccountRec rec = photoAccount();
    savePhotos(PvPhotoAccountSave::Full, rec);
    ASSERT_GT(rec.AccountId, 0);
    // The save writes into every album both its own id and the id of the account it now belongs
    // to.
    for (const TPvLkPhotoServiceAlbumRec& a : rec.Albums) {
        EXPECT_GT(a.Id, 0);
        EXPECT_EQ(a.AccountId, rec.AccountId);
    }
    ASSERT_GT(rec.Groups.value(0).Id, 0);

    TPvQjExecResultRec r;
    TPvLkPhotoServiceAccountRec back;
    ASSERT_TRUE(task->PhotoManager()->GetServiceAccount(rec.AccountId, kPasskey, back, r)) << r.Message.toStdString();
    EXPECT_EQ(back.Name, QStringLiteral("My Photos"));
    EXPECT_EQ(back.Authenticate.AuthKind, 2);
    EXPECT_EQ(back.Authenticate.Token, rec.Authenticate.Token);
    EXPECT_EQ(back.Authenticate.UserName, QStringLiteral("me@example"));
    EXPECT_EQ(back.Authenticate.Password, kPassword);
    EXPECT_EQ(back.UserId, QStringLiteral("uid-42"));
    EXPECT_EQ(back.ServiceId, 3);
    EXPECT_EQ(back.HomePage, QStringLiteral("https://photos.example/me"));
    ASSERT_EQ(back.Albums.size(), 3);
    // Comparing by index also checks that the albums come back in the order in which they were
    // saved.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.Albums[i].Id, rec.Albums[i].Id);
        EXPECT_EQ(back.Albums[i].AlbumId, rec.Albums[i].AlbumId);
        EXPECT_EQ(back.Albums[i].Name, rec.Albums[i].Name);
        EXPECT_EQ(back.Albums[i].Description, rec.Albums[i].Description);
        EXPECT_EQ(back.Albums[i].Permalink, rec.Albums[i].Permalink);
        EXPECT_EQ(back.Albums[i].AlbumType, rec.Albums[i].AlbumType);
    }
    EXPECT_EQ(rows(QStringLiteral("select PQZJWPG_ID, PQZJWPG_GROUP_ID, PQZJWPG_NAME, PQZJWPG_DESCRIPTION, PQZJWPG_PQZJWPA_ID "
                                  "from PV_QZJ_WEB_PHOTO_GROUP")),
              QStringList{QStringLiteral("%1|g-1|Club|Club group|%2").arg(rec.Groups[0].Id).arg(rec.AccountId)});
    // Both secrets arrive as one row joined with "|", which holdsInTheClear takes apart again.
    const QStringList secrets = rows(QStringLiteral("select PQZJWPA_TOKEN, PQZJWPA_PASSWORD from PV_QZJ_WEB_PHOTO_ACC"));
    ASSERT_EQ(secrets.size(), 1);
    EXPECT_FALSE(holdsInTheClear(secrets[0], rec.Authenticate.Token));
    EXPECT_FALSE(holdsInTheClear(secrets[0], kPassword));

    // Without the passkey nothing opens; a token too long for its column is refused.
    ASSERT_TRUE(task->PhotoManager()->GetServiceAccount(rec.AccountId, QStringLiteral("another passkey"), back, r));
    // The account is still found with the wrong passkey, and the call returns true; the secrets
    // alone come back empty. A caller has to look at them to notice that they could not be opened.
    EXPECT_TRUE(back.Authenticate.Token.isEmpty());
    EXPECT_TRUE(back.Authenticate.Password.isEmpty());
    TPvLkPhotoServiceAccountRec tooLong = photoAccount();
    // Another name, so that the length of the token is what stands out as the reason. The 100
    // characters above fit and 400 do not; the count of 1 afterwards shows that nothing of the
    // second account was stored.
    tooLong.Name = QStringLiteral("Other");
    tooLong.Authenticate.Token = QString(400, QLatin1Char('t'));
    EXPECT_FALSE(store->SavePhotoServiceAccount(PvPhotoAccountSave::Full, tooLong, kPasskey, r));
    EXPECT_EQ(r.Message, QStringLiteral("The access token is too long to be stored."));
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_ACC")), QStringLiteral("1"));
}

// The counterpart of the FTP test for saving again: albums are matched by the id the service gave
// them, and their database ids must stay because blog lists and photo copies refer to them. It
// then compares a full save with one of the account row alone.
TEST_F(OnlineStorageAccounts, ResavedPhotoServiceAccountKeepsTheAlbumsAndGroupsThatStay)
{
    TPvLkPhotoServiceAccountRec rec = photoAccount();
    savePhotos(PvPhotoAccountSave::Full, rec);
    const std::int32_t defaultId = rec.Albums[0].Id;
    const std::int32_t goneId = rec.Albums[1].Id;
    const std::int32_t keptId = rec.Albums[2].Id;
    exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                        "values (20000, 'Blog', 'me', 0, 'H')"));
    // List 20001 stores its photos in "a-2", which stays, and list 20002 in "a-1", which is about
    // to go. Afterwards the first must keep its album id and the second must have none.
    for (const auto& [listId, albumId] : {std::pair{20001, keptId}, std::pair{20002, goneId}})
        exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_PHOTO_STORAGE_ID, "
                            "PQZJBL_PHOTO_STORAGE_TYPE) values (?, 'Main', ?, 20000, ?, 1)"),
             {listId, QString::number(listId), albumId});
    addWebCopy(keptId, 0, QStringLiteral("bbb222"));

    // The refreshed list: "a-1" gone, "a-2" renamed and retyped, "a-3" new; the groups changed.
    TPvLkPhotoServiceAccountRec again = photoAccount();
    again.AccountId = rec.AccountId;
    // The order, the name and the type all change, so the service's album id is the one thing left
    // to match by: "a-2" moves from name "Home" and type 5 to "Home again" and type 6 and still
    // keeps its row.
    again.Albums = {album(QStringLiteral("a-3"), QStringLiteral("New"), 5), album(kDefault, kDefault, 4),
                    album(QStringLiteral("a-2"), QStringLiteral("Home again"), 6)};
    again.Groups = {group(QStringLiteral("g-2"), QStringLiteral("Friends"))};
    savePhotos(PvPhotoAccountSave::Full, again);
    EXPECT_EQ(again.Albums[1].Id, defaultId);
    EXPECT_EQ(again.Albums[2].Id, keptId);
    // As with folders, a new album must not get the id of a removed one.
    EXPECT_NE(again.Albums[0].Id, goneId);
    EXPECT_EQ(rows(QStringLiteral("select PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_TYPE from PV_QZJ_WEB_PHOTO_ALBUM "
                                  "order by PQZJWPAB_ALBUM_ID")),
              (QStringList{QStringLiteral("%1|PV_LK_DEFAULT_ALBUM|PV_LK_DEFAULT_ALBUM|4").arg(defaultId),
                           QStringLiteral("%1|a-2|Home again|6").arg(keptId), QStringLiteral("%1|a-3|New|5").arg(again.Albums[0].Id)}));
    // "g-1" was not sent any more and is gone; "g-2" takes its place as a new row.
    EXPECT_EQ(rows(QStringLiteral("select PQZJWPG_ID, PQZJWPG_GROUP_ID from PV_QZJ_WEB_PHOTO_GROUP")),
              QStringList{QStringLiteral("%1|g-2").arg(again.Groups[0].Id)});
    EXPECT_EQ(blogListStorage(QStringLiteral("PHOTO")), (QStringList{QStringLiteral("20001|%1").arg(keptId), QStringLiteral("20002|none")}));
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO where PQZJWP_ALBUM_ID = %1").arg(keptId)), QStringLiteral("1"));

    // The account row alone: a new name, secrets not sent are kept, albums and groups untouched.
    TPvLkPhotoServiceAccountRec renamed;
    // Token, password, albums and groups are left empty on purpose. With AccountOnly this means
    // "not sent", so the two secrets stay stored, and the three albums and the one group are still
    // there afterwards.
    renamed.AccountId = rec.AccountId;
    renamed.Name = QStringLiteral("Renamed");
    renamed.Authenticate.AuthKind = 2;
    renamed.ServiceId = 3;
    savePhotos(PvPhotoAccountSave::AccountOnly, renamed);
    TPvQjExecResultRec r;
    TPvLkPhotoServiceAccountRec back;
    ASSERT_TRUE(task->PhotoManager()->GetServiceAccount(rec.AccountId, kPasskey, back, r));
    EXPECT_EQ(back.Name, QStringLiteral("Renamed"));
    EXPECT_EQ(back.Authenticate.Token, rec.Authenticate.Token);
    EXPECT_EQ(back.Authenticate.Password, kPassword);
    EXPECT_EQ(back.Albums.size(), 3);
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_GROUP")), QStringLiteral("1"));

    // A whole save after a sign-in by token drops the password it no longer uses.
    again.Authenticate.AuthKind = 1;
    // The same empty password was kept a moment ago with kind 2 and AccountOnly. In a full save
    // with kind 1 it removes the stored one, while the token, which is sent again, stays.
    again.Authenticate.Password.clear();
    savePhotos(PvPhotoAccountSave::Full, again);
    ASSERT_TRUE(task->PhotoManager()->GetServiceAccount(rec.AccountId, kPasskey, back, r));
    EXPECT_EQ(back.Authenticate.AuthKind, 1);
    EXPECT_TRUE(back.Authenticate.Password.isEmpty());
    EXPECT_EQ(back.Authenticate.Token, rec.Authenticate.Token);
}

// The same promise as for FTP accounts: a refused save changes neither the tables nor the ids in
// the caller's record, whether the input check or the database turns it down.
TEST_F(OnlineStorageAccounts, RefusedPhotoServiceSavesChangeNothing)
{
    TPvLkPhotoServiceAccountRec rec = photoAccount();
    savePhotos(PvPhotoAccountSave::Full, rec);
    // An album the database refuses after the account row was written.
    exec(QStringLiteral("alter table PV_QZJ_WEB_PHOTO_ALBUM add constraint CK_TEST_NO_BOOM check (PQZJWPAB_NAME <> 'boom')"));
    // Joins the account with its albums and appends the groups, so that one comparison covers all
    // three tables. The sealed token is part of it, which would reveal an account row that was
    // written again.
    const auto snapshot = [this] {
        return rows(QStringLiteral("select a.PQZJWPA_NAME, a.PQZJWPA_TOKEN, b.PQZJWPAB_ID, b.PQZJWPAB_NAME from PV_QZJ_WEB_PHOTO_ACC a "
                                   "left join PV_QZJ_WEB_PHOTO_ALBUM b on b.PQZJWPAB_PQZJWPA_ID = a.PQZJWPA_ID order by b.PQZJWPAB_ID"))
               + rows(QStringLiteral("select PQZJWPG_ID, PQZJWPG_NAME from PV_QZJ_WEB_PHOTO_GROUP"));
    };
    const QStringList before = snapshot();

    struct Case {
        const char* what;
        std::function<void(TPvLkPhotoServiceAccountRec&)> change;
        const char* message;
    };
    // The functions capture rec by reference and read its id when they are called, so rec has to
    // outlive the loop. Albums[1] is "Trips", the name that the second message quotes.
    const Case cases[] = {
        {"empty name", [](TPvLkPhotoServiceAccountRec& a) { a.Name.clear(); }, "Please enter a valid account name."},
        {"album without id", [](TPvLkPhotoServiceAccountRec& a) { a.Albums[1].AlbumId.clear(); }, "The album \"Trips\" has no id that can be stored."},
        {"account no longer stored", [&rec](TPvLkPhotoServiceAccountRec& a) { a.AccountId = rec.AccountId + 1000; },
         "The photo service account is no longer stored."},
        {"database refuses an album",
         [&rec](TPvLkPhotoServiceAccountRec& a) {
             // An existing account gets a new name and one album too many. The three albums before
             // "a-9" are acceptable, so the refusal comes after other writes, and those have to be
             // undone as well.
             a.AccountId = rec.AccountId;
             a.Name = QStringLiteral("Changed");
             a.Albums << album(QStringLiteral("a-9"), QStringLiteral("boom"), 5);
         },
         "CK_TEST_NO_BOOM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPvLkPhotoServiceAccountRec a = photoAccount();
        c.change(a);
        TPvQjExecResultRec r;
        EXPECT_FALSE(store->SavePhotoServiceAccount(PvPhotoAccountSave::Full, a, kPasskey, r));
        EXPECT_TRUE(r.Failed);
        EXPECT_TRUE(r.Message.contains(QString::fromUtf8(c.message))) << r.Message.toStdString();
        EXPECT_EQ(snapshot(), before);
        // In the last case the default album was already stored under an id before the save
        // failed. That the entry still has 0 shows that ids are handed to the caller after success
        // only.
        EXPECT_EQ(a.Albums[0].Id, 0);
    }
}

} // namespace onlinestoragetest
