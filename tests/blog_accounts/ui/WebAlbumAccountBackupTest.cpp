// The web album account wizard's long steps against the photo-service peers: the thumbnail back-up
// of a new account into My Photos, the album list fetched again, and Cancel or "&Skip" while a
// request is held by a silent peer.
#include "WebAlbumAccountFixture.h"

namespace webalbumtest {
namespace {

using WebAlbumAccountBackup = WebAlbumAccountFixture;

// A new account of the photo facade's peer through the browser, up to the back-up page.
void signInByBrowser(W* w, const QString& name)
{
    // Leaves the wizard on the back-up page with the back-up not yet started, so that the caller
    // can still change the services before pressing Next.
    chooseService(w, QStringLiteral("Flickr"));
    next(w);
    w->edtAccountName->setText(name);
    next(w);
    // This Next sends the first request to the service; with a silent peer the wizard stays on the
    // processing page from here on.
    next(w);
    ASSERT_TRUE(reaches(w, W::pgCompleteAuthorize));
    // Pressed once the sign-in page has been opened in the test browser; the wizard then completes
    // the authorization with the service.
    next(w);
    ASSERT_TRUE(reaches(w, W::pgBackupPhotoSkipOrNext));
}

TEST_F(WebAlbumAccountBackup, TheThumbnailsOfSharedPhotosGoToMyPhotosAndTheAlbumListFollows)
{
    // Copied out while the wizard is open, because run() deletes it before returning.
    QString status;
    const int result = run(0, 0, 0, [&](W* w) {
        signInByBrowser(w, QStringLiteral("Shared"));
        next(w);
        EXPECT_EQ(w->GetActivePageIndex(), W::pgProcessing);
        // During a back-up the button skips the rest instead of cancelling, since the account
        // already exists by then.
        EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Skip"));
        EXPECT_TRUE(w->pbProgress->isVisibleTo(w));
        ASSERT_TRUE(reaches(w, W::pgPhotoAlbumList)) << w->lblStatus->text().toStdString();
        status = w->lblStatus->text();
        next(w);
    });
    EXPECT_EQ(result, kMrOk);
    EXPECT_EQ(status, QStringLiteral("All photo thumbnails have been downloaded successfully."));
    EXPECT_TRUE(jobErrors.isEmpty()) << jobErrors.join('|').toStdString();
    // the default album's photos and album "11"'s: photo 11 is in both and stored once
    const QString id = accountRow(QStringLiteral("Shared")).section(QLatin1Char('|'), 0, 0);
    // Follows each web photo to its stored picture, its service properties and its album, limited
    // to the new account. "distinct" folds the two links of photo 11 into one row, which leaves
    // 10, 11 and 21.
    const QStringList stored = rows(QStringLiteral("select distinct s.PQZJPSP_PHOTO_ID, p.PQZJP_IMAGE_TYPE from PV_QZJ_WEB_PHOTO w "
                                                   "join PV_QZJ_PHOTO p on p.PQZJP_ID = w.PQZJWP_PQZJP_ID "
                                                   "join PV_QZJ_PHOTO_SERVICE_PROP s on s.PQZJPSP_ID = w.PQZJWP_PROP_ID "
                                                   "join PV_QZJ_WEB_PHOTO_ALBUM a on a.PQZJWPAB_ID = w.PQZJWP_ALBUM_ID "
                                                   "where a.PQZJWPAB_PQZJWPA_ID = %1 order by 1")
                                        .arg(id));
    EXPECT_EQ(stored, (QStringList{QStringLiteral("10|2"), QStringLiteral("11|2"), QStringLiteral("21|2")}));
    // My Photos is told of each stored photo
    EXPECT_EQ(postsOf(W::kMsgRefreshMyPhotos).size(), 3);
}

TEST_F(WebAlbumAccountBackup, ARefreshStoresTheNewListAndKeepsTheAlbumsThatStay)
{
    addAccount(10100, QStringLiteral("Pics"), kFlickr, 1, QString(), QStringLiteral("TOK"), QStringLiteral("u1"));
    // The server also has an album "11", under another name, but none called "gone". One row
    // should therefore survive the refresh and the other disappear.
    addWebAlbum(10101, 10100, QStringLiteral("11"), QStringLiteral("Old name"));
    addWebAlbum(10102, 10100, QStringLiteral("gone"), QStringLiteral("Gone"));
    // The rows were written straight to the database file, behind the data modules, which have to
    // load them before the wizard looks for the account.
    loadPhotoData();
    // mode 3: the list at once, then Finish only
    int listed = 0;
    EXPECT_EQ(run(3, 10100, 3,
                  [&](W* w) {
                      ASSERT_TRUE(reaches(w, W::pgPhotoAlbumList)) << askedTexts().join('|').toStdString();
                      EXPECT_FALSE(w->acBack->isEnabled());
                      EXPECT_FALSE(w->acCancel->isEnabled());
                      EXPECT_FALSE(w->btnRefresh->isVisibleTo(w));
                      listed = w->grdAlbums->model()->rowCount();
                      next(w);
                  }),
              kMrOk);
    // "11" stayed, "12" and the default album came from the server, and "gone" was removed.
    EXPECT_EQ(albumIds(10100), (QStringList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("PV_LK_DEFAULT_ALBUM")}));
    EXPECT_EQ(listed, 3);
    // The album keeps its local id 10101, so it was updated in place. Deleting and inserting it
    // again would break whatever refers to that id.
    EXPECT_EQ(rows(QStringLiteral("select PQZJWPAB_ID from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_ALBUM_ID = '11'")), QStringList{QStringLiteral("10101")});
    EXPECT_TRUE(postsOf(W::kMsgRefreshWebAlbums).contains(std::make_tuple(W::kMsgRefreshWebAlbums, std::int64_t(10100), std::int64_t(1))));

    // from the account's choices: its list with Refresh, which fetches it again
    run(2, 10100, 3, [&](W* w) {
        w->rbRefreshAccount->setChecked(true);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), W::pgPhotoAlbumList);
        EXPECT_EQ(w->grdAlbums->model()->rowCount(), 3) << "only this account's albums";
        EXPECT_TRUE(w->btnRefresh->isVisibleTo(w));
        EXPECT_TRUE(w->acBack->isEnabled());
        EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Cancel"));
        QTest::mouseClick(w->btnRefresh, Qt::LeftButton);
        EXPECT_EQ(w->GetActivePageIndex(), W::pgProcessing);
        ASSERT_TRUE(reaches(w, W::pgPhotoAlbumList));
        w->acBack->trigger();
        EXPECT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceConfigureType);
    });
    EXPECT_TRUE(jobErrors.isEmpty()) << jobErrors.join('|').toStdString();
}

TEST_F(WebAlbumAccountBackup, CancelWhileARequestIsHeldStopsItAndLeadsBackWithoutAnError)
{
    addAccount(10100, QStringLiteral("Pics"), kFlickr, 1, QString(), QStringLiteral("TOK"), QStringLiteral("u1"));
    addWebAlbum(10101, 10100, QStringLiteral("11"), QStringLiteral("Kept"));
    loadPhotoData();
    // From here on the services' requests go to a peer that accepts them but doesn't answer, so
    // each case stays on the processing page until Cancel.
    holdServices();
    struct Case {
        const char* name;
        int mode;
        WDrive toRequest; // up to the held request
        int after;        // the page after Cancel; -1: the wizard closed
    };
    const Case cases[] = {
        {"browser sign-in", 0,
         [](W* w) {
             chooseService(w, QStringLiteral("Flickr"));
             next(w);
             w->edtAccountName->setText(QStringLiteral("Held"));
             next(w);
             next(w);
         },
         W::pgPhotoServiceInfo},
        {"password sign-in", 0,
         [](W* w) {
             chooseService(w, QStringLiteral("Bababian"));
             next(w);
             w->edtAccountName->setText(QStringLiteral("Held"));
             w->edtUserName->setText(QStringLiteral("me"));
             w->edtPassword->setText(QStringLiteral("pw"));
             next(w);
         },
         W::pgPhotoServiceInfo},
        {"refresh from the list", 2,
         [](W* w) {
             w->rbRefreshAccount->setChecked(true);
             next(w);
             QTest::mouseClick(w->btnRefresh, Qt::LeftButton);
         },
         W::pgPhotoAlbumList},
        {"refresh of mode 3", 3, [](W*) {}, -1},
    };
    // The cases share one database, so the counts at the end cover all of them together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        // No case expects -2, so a drive that never ran or stopped early fails the comparison
        // below.
        int after = -2;
        const int result = run(c.mode, 10100, 3, [&](W* w) {
            c.toRequest(w);
            ASSERT_EQ(w->GetActivePageIndex(), W::pgProcessing);
            EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Cancel"));
            w->acCancel->trigger();
            // Read directly after Cancel: the wizard must not wait for the silent peer before it
            // moves.
            after = w->isVisible() ? w->GetActivePageIndex() : -1;
        });
        EXPECT_EQ(after, c.after);
        if (c.after == -1)
            EXPECT_EQ(result, kMrCancel);
        EXPECT_TRUE(asked.empty()) << askedTexts().join('|').toStdString();
    }
    EXPECT_TRUE(jobErrors.isEmpty()) << jobErrors.join('|').toStdString();
    // Neither "Held" sign-in left an account, and the cancelled refreshes did not touch the stored
    // album list.
    EXPECT_EQ(accountCount(), 1);
    EXPECT_EQ(albumIds(10100), QStringList{QStringLiteral("11")});
}

TEST_F(WebAlbumAccountBackup, SkipEndsAHeldBackupAndShowsTheAlbumList)
{
    const int result = run(0, 0, 0, [&](W* w) {
        signInByBrowser(w, QStringLiteral("Skipped"));
        // Switched to the silent peer at this point because the sign-in needs real answers; the
        // back-up that starts next is the first to be held.
        holdServices();
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), W::pgProcessing);
        EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Retriving lists of photo thumbnails to be downloaded..."));
        w->acCancel->trigger(); // "&Skip"
        ASSERT_EQ(w->GetActivePageIndex(), W::pgPhotoAlbumList);
        // Skipping the back-up doesn't undo the account: Next on the album list still ends the
        // wizard with kMrOk.
        next(w);
    });
    EXPECT_EQ(result, kMrOk);
    EXPECT_TRUE(jobErrors.isEmpty()) << jobErrors.join('|').toStdString();
    EXPECT_TRUE(asked.empty()) << askedTexts().join('|').toStdString();
    // The back-up was stopped while fetching its lists, so no photo was stored and My Photos had
    // nothing to be told.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO")), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(postsOf(W::kMsgRefreshMyPhotos).isEmpty());
}

} // namespace
} // namespace webalbumtest
