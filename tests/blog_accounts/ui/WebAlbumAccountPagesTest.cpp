// The web album account wizard's pages that work on stored data: removing accounts, link cells,
// and the online storage that serves as web albums (marks saved by Finish, restored otherwise).
#include "WebAlbumAccountFixture.h"

#include <QTreeView>

namespace webalbumtest {
namespace {

using WebAlbumAccountPages = WebAlbumAccountFixture;

// Deletion is tried on Alpha, which has an album, while Beta stays behind. That way the test can
// tell a removal that takes one account and its albums from one that empties the table.
TEST_F(WebAlbumAccountPages, RemovingAnAccountAsksAndTakesItWithItsAlbums)
{
    addAccount(10100, QStringLiteral("Alpha"), kFlickr, 1, QString(), QStringLiteral("TOK"));
    addWebAlbum(10101, 10100, QStringLiteral("11"), QStringLiteral("Trips"));
    addAccount(10200, QStringLiteral("Beta"), kBababian, 3, QStringLiteral("me"), QStringLiteral("TOK"));
    // Comes after the inserts, because the wizard opened below has to find the accounts and the
    // album already loaded.
    loadPhotoData();
    run(1, 0, 0, [&](W* w) {
        w->rbRemoveAccount->setChecked(true);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), W::pgSelectPhotoShareAccount);
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Remove Web Album Account"));
        EXPECT_EQ(w->lblPageDescription->text(), QStringLiteral("Only local accounts will be removed"));
        EXPECT_FALSE(w->acNext->isEnabled());
        EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Close"));
        EXPECT_FALSE(w->grdAccounts->isColumnHidden(3));
        ASSERT_EQ(w->grdAccounts->model()->rowCount(), 2);
        // No comes before Yes because Yes takes away the row that the next pass would look for.
        // Alpha is therefore still listed when the second pass starts.
        for (const int answer : {kMrNo, kMrYes}) {
            SCOPED_TRACE(answer);
            // Without the reset, the second pass would find the first question still recorded: the
            // wait below would end at once and the list compared would hold two texts.
            asked.clear();
            answers = {answer};
            ASSERT_TRUE(focusRow(w->grdAccounts, 1, QStringLiteral("Alpha")));
            // The row number is read back from the focused row, so the test doesn't depend on how
            // the grid sorts the two names.
            clickCell(w->grdAccounts, w->grdAccounts->currentIndex().row(), 3);
            ASSERT_TRUE(pvtest::pumpUntil([&] { return !asked.empty(); }));
            // The wait ends as soon as the question is recorded. What follows from the answer may
            // still be queued, so the events are run once more before the grid is counted.
            QCoreApplication::processEvents();
            EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("Are you sure you want to remove \"Alpha\" ?")});
            EXPECT_EQ(w->GetActivePageIndex(), W::pgSelectPhotoShareAccount);
            // Both rows remain after No; after Yes one is left, without the wizard leaving the
            // page.
            EXPECT_EQ(w->grdAccounts->model()->rowCount(), answer == kMrYes ? 1 : 2);
        }
    });
    // Read from the database after the wizard has ended, so this shows a stored removal and not
    // merely a row gone from the grid.
    EXPECT_EQ(rows(QStringLiteral("select PQZJWPA_NAME from PV_QZJ_WEB_PHOTO_ACC")), QStringList{QStringLiteral("Beta")});
    EXPECT_TRUE(albumIds(10100).isEmpty());
    // The list is compared whole: two clicks on the remove cell give a single refresh message, so
    // the pass answered with No must not add one.
    EXPECT_EQ(postsOf(W::kMsgRefreshWebAlbums), (QList<std::tuple<int, std::int64_t, std::int64_t>>{{W::kMsgRefreshWebAlbums, 0, 1}}));
}

// Three accounts differ in the scheme of their link: https, file and javascript. Clicks on all
// three link cells must open just the https one, and a double click elsewhere in a row must still
// work as navigation.
TEST_F(WebAlbumAccountPages, LinkCellsOpenOnlyWebAddressesAndADoubleClickGoesOn)
{
    addAccount(10100, QStringLiteral("A web"), kFlickr, 1, QString(), QStringLiteral("TOK"), QStringLiteral("u1"),
               QStringLiteral("https://photos.example/me"));
    addAccount(10200, QStringLiteral("B file"), kFlickr, 1, QString(), QStringLiteral("TOK"), QStringLiteral("u2"), QStringLiteral("file:///etc/passwd"));
    addAccount(10300, QStringLiteral("C script"), kFlickr, 1, QString(), QStringLiteral("TOK"), QStringLiteral("u3"),
               QStringLiteral("javascript:alert(1)"));
    loadPhotoData();
    run(1, 0, 0, [&](W* w) {
        w->rbConfigureAccount->setChecked(true);
        next(w);
        ASSERT_EQ(w->grdAccounts->model()->rowCount(), 3);
        for (int row = 0; row < 3; ++row)
            clickCell(w->grdAccounts, row, 2);
        // Comparing the full list proves two things at once: the web address was opened exactly
        // once, and the other two clicks handed nothing to the hook.
        EXPECT_EQ(openedByHook, QStringList{QStringLiteral("https://photos.example/me")});
        EXPECT_EQ(w->GetActivePageIndex(), W::pgSelectPhotoShareAccount) << "a link opens, it does not go on";
        // a double click on a name acts as Next
        ASSERT_TRUE(focusRow(w->grdAccounts, 1, QStringLiteral("B file")));
        // visualRect gives viewport coordinates, which is why the double click is sent to the
        // viewport and not to the grid itself.
        const QRect cell = w->grdAccounts->visualRect(w->grdAccounts->currentIndex());
        QTest::mouseDClick(w->grdAccounts->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceConfigureType);
        w->rbConfigureProperties->setChecked(true);
        next(w);
        // The name field shows which account was carried along. Row B is used because a wizard
        // that simply took the first row would show "A web" here.
        EXPECT_EQ(w->edtAccountName->text(), QStringLiteral("B file"));
    });
}

// Adds one FTP account with two folders, one marked as a web album and one not, next to a
// photo-service account. The marks can then be compared in two places, the database and the upload
// targets' memory, in the same "Y N" form.
class WebAlbumAccountStorage : public WebAlbumAccountFixture {
protected:
    // The ids are fixed so that tests can find tree rows and table rows by them. Rows added later
    // by a test need other ids, such as 20400 and 20401 below.
    enum : int { kFTP = 20100, kFTPDefault = 20101, kFTPPics = 20102, kPhotoAccount = 20300 };
    void SetUp() override
    {
        WebAlbumAccountFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the inserts would go on against a half-built fixture.
        if (HasFatalFailure())
            return;
        addAccount(kPhotoAccount, QStringLiteral("Photos"), kFlickr, 1, QString(), QStringLiteral("TOK"));
        addFTP(kFTP, QStringLiteral("Home FTP"));
        addFolder(kFTPDefault, kFTP, QStringLiteral("PV_LK_DEFAULT_ALBUM"), true);
        addFolder(kFTPPics, kFTP, QStringLiteral("pics"), false);
        loadPhotoData();
    }
    // Writes straight to the database file, so tables already in memory don't show the account
    // until they are loaded or refreshed.
    void addFTP(int id, const QString& name)
    {
        pvtest::execOn(file.path(),
                       QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_HOSTNAME, PQZJF_REMOTE_PATH, "
                                      "PQZJF_URL_LINK) values (?, ?, 21, 'user', 'ftp://127.0.0.1', '/www', 'http://pics.example/www/')"),
                       {id, name});
    }
    // The root flag follows from the name: PV_LK_DEFAULT_ALBUM is stored with Y, another name such
    // as "pics" with N. The account row has to be given by its id in ftp.
    void addFolder(int id, int ftp, const QString& name, bool webAlbum)
    {
        pvtest::execOn(file.path(),
                       QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT, PQZJFD_AS_WEB_ALBUM) "
                                      "values (?, ?, ?, ?, ?)"),
                       {id, ftp, name, name == QLatin1String("PV_LK_DEFAULT_ALBUM") ? QStringLiteral("Y") : QStringLiteral("N"),
                        webAlbum ? QStringLiteral("Y") : QStringLiteral("N")});
    }
    // The stored marks of the two folders, "default pics".
    QString storedMarks()
    {
        // Ordering by id puts 20101 before 20102, so the default folder's mark comes first; after
        // SetUp the result is "Y N".
        return rows(QStringLiteral("select PQZJFD_AS_WEB_ALBUM from PV_QZJ_FTP_DIR where PQZJFD_ID in (%1, %2) order by PQZJFD_ID")
                        .arg(kFTPDefault)
                        .arg(kFTPPics))
            .join(QLatin1Char(' '));
    }
    // The marks the upload targets hold in memory.
    QString heldMarks()
    {
        const pv::DataTable& t = *uploads->OnlineAlbumCompleteTreeTable;
        QStringList out;
        for (const int id : {int(kFTPDefault), int(kFTPPics)}) {
            // A folder missing from the table becomes "-", so a comparison fails with a readable
            // text such as "- N" instead of an exception.
            const std::optional<pv::RowId> row = t.findRow(QStringLiteral("Id"), {pv::DataValue(id)});
            if (!row) {
                out << QStringLiteral("-");
                continue;
            }
            out << (t.value(*row, t.fieldIndexOrThrow(QStringLiteral("ConfigAsWebAlbum"))).toBool() ? QStringLiteral("Y") : QStringLiteral("N"));
        }
        return out.join(QLatin1Char(' '));
    }
    // Clicks the mark's cell as a user would. A failed ASSERT leaves just this helper, and the
    // caller runs on.
    static void toggleMark(W* w, int id)
    {
        QTreeView* tree = w->framOnlineAlbum->Tree();
        const QModelIndex index = w->framOnlineAlbum->IndexOf(id, TframOnlineAlbum::colWebAlbumMark);
        ASSERT_TRUE(index.isValid()) << id;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    }
    // Expects a wizard that opened on the start page, which the tests here get by running it with
    // mode 9.
    static void openStoragePage(W* w)
    {
        ASSERT_EQ(w->GetActivePageIndex(), W::pgMain);
        w->rbOnlineStorageAsWebAlbum->setChecked(true);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), W::pgOnlineStorageOption);
    }
};

TEST_F(WebAlbumAccountStorage, MarksAreSavedByFinishAndRestoredWhenTheWizardEndsOtherwise)
{
    ASSERT_EQ(storedMarks(), QStringLiteral("Y N"));
    struct Case {
        const char* name;
        std::function<void(W*)> end;
        int result;
        const char* marks; // stored and held after
    };
    // The finish case has to be last: it stores "N Y", while the two before it must begin from,
    // and return to, "Y N".
    const Case cases[] = {
        {"cancel", [](W* w) { w->acCancel->trigger(); }, kMrCancel, "Y N"},
        {"back, then close", [](W* w) {
             w->acBack->trigger();
             EXPECT_EQ(w->GetActivePageIndex(), W::pgMain);
             w->acCancel->trigger();
         },
         kMrCancel, "Y N"},
        {"finish", [](W* w) { next(w); }, kMrOk, "N Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posts.clear();
        const int result = run(9, 0, 0, [&](W* w) {
            openStoragePage(w);
            EXPECT_EQ(w->acNext->text(), QStringLiteral("&Finish"));
            // FTP folders are shown with their marks; photo-service albums are not
            EXPECT_FALSE(w->framOnlineAlbum->IndexOf(kPhotoAccount).isValid());
            EXPECT_FALSE(w->framOnlineAlbum->Tree()->isColumnHidden(TframOnlineAlbum::colWebAlbumMark));
            toggleMark(w, kFTPDefault);
            toggleMark(w, kFTPPics);
            // The clicks change the marks in memory at once, before the wizard ends. That is why
            // cancelling has to restore them and can't just skip the saving.
            EXPECT_EQ(heldMarks(), QStringLiteral("N Y"));
            c.end(w);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(storedMarks(), QString::fromLatin1(c.marks));
        EXPECT_EQ(heldMarks(), QString::fromLatin1(c.marks));
        EXPECT_EQ(postsOf(W::kMsgRefreshWebAlbums).size(), c.result == kMrOk ? 1 : 0);
    }
    // The posts were cleared at the start of each pass, so what is left comes from the finish
    // case. value(0) gives a default tuple on an empty list, which fails the comparison without
    // reading out of range.
    EXPECT_EQ(postsOf(W::kMsgRefreshWebAlbums).value(0), std::make_tuple(W::kMsgRefreshWebAlbums, std::int64_t(0), std::int64_t(1)));
}

TEST_F(WebAlbumAccountStorage, ANewOnlineStorageAccountShowsInTheTreeExpanded)
{
    int ran = 0;
    // Plays the online storage wizard: it inserts an account with a folder and refreshes the
    // upload targets before it reports success, so the new rows can be found when the page updates
    // its tree. It refers to the local counter, so it must be replaced before the test returns.
    OnlineStorageRunners().RunOnlineStorageSetup = [&](QWidget*) {
        ++ran;
        addFTP(20400, QStringLiteral("New FTP"));
        addFolder(20401, 20400, QStringLiteral("shared"), false);
        uploads->Refresh();
        return true;
    };
    run(9, 0, 0, [&](W* w) {
        openStoragePage(w);
        // Shows that the folder found after the click was brought in by the click.
        EXPECT_FALSE(w->framOnlineAlbum->IndexOf(20401).isValid());
        ASSERT_TRUE(w->btnNewOnlineStorage->isEnabled());
        QTest::mouseClick(w->btnNewOnlineStorage, Qt::LeftButton);
        EXPECT_EQ(ran, 1);
        // Looked up after the click, since a model index must not be kept across a change of the
        // tree.
        const QModelIndex folder = w->framOnlineAlbum->IndexOf(20401);
        ASSERT_TRUE(folder.isValid());
        EXPECT_TRUE(w->framOnlineAlbum->Tree()->isExpanded(folder.parent()));
    });
    // without the online storage wizard the button says why it is off
    OnlineStorageRunners().RunOnlineStorageSetup = nullptr;
    // A second wizard is opened because the runner has been taken away since the first one ran.
    run(9, 0, 0, [&](W* w) {
        openStoragePage(w);
        EXPECT_FALSE(w->btnNewOnlineStorage->isEnabled());
        EXPECT_FALSE(w->btnNewOnlineStorage->toolTip().isEmpty());
    });
}

} // namespace
} // namespace webalbumtest
