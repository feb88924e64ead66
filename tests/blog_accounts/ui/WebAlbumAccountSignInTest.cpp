// The web album account wizard signing in by each method against the photo-service peers: a new
// account is stored with its albums and its secrets sealed, a stored one is checked again and
// updated, page 11's checks refuse bad input, and service errors lead back to the field to change.
#include "WebAlbumAccountFixture.h"

#include <utility>

namespace webalbumtest {
namespace {

using WebAlbumAccountSignIn = WebAlbumAccountFixture;

// The id under which the default album is stored. The browser and password accounts below are
// expected to have it, the Picasa one is not.
const QString kDefaultAlbum = QStringLiteral("PV_LK_DEFAULT_ALBUM");

// Takes a new account from the choice of service to Finish, once for each sign-in method, then
// compares the result in four places: the pages, the database row, the loaded account list and the
// messages posted.
TEST_F(WebAlbumAccountSignIn, EachSignInMethodStoresTheAccountWithItsAlbumsAndItsSecretsSealed)
{
    struct Case {
        const char* name;
        const char* service;
        int serviceId;
        int method;
        const char* user; // empty: the page asks for no user name and password
        const char* password;
        const char* token; // the token stored, opened (empty: none kept)
        QStringList albums;
    };
    // The markup in the first name, and the & and the space in the secrets, are characters that
    // HTML or a request's encoding would alter. They have to come back unchanged from storage.
    const Case cases[] = {
        {"Browser <b>&</b> photos", "Flickr", kFlickr, 1, "", "", "TOK-F-1&2", {kDefaultAlbum, QStringLiteral("11"), QStringLiteral("12")}},
        {"Google photos", "Picasa Web Albums", kPicasa, 2, "good@example.com", "p&w d", "", {QStringLiteral("100"), QStringLiteral("101")}},
        {"Password photos", "Bababian", kBababian, 3, "me", "pw", "second", {kDefaultAlbum, QStringLiteral("s1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        // An empty user name in the table marks the browser method, whose page must hide the
        // credentials panel.
        const bool credentials = *c.user != 0;
        browser.opened.clear();
        posts.clear();
        // A failed ASSERT inside the script returns early and leaves -1, which can't equal a
        // number of stored albums.
        int listed = -1;
        bool added = false;
        const int result = run(
            0, 0, 0,
            [&](W* w) {
                ASSERT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceType);
                EXPECT_FALSE(w->acBack->isEnabled()) << "a new account starts here";
                chooseService(w, QString::fromLatin1(c.service));
                next(w);
                ASSERT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceInfo);
                // isVisibleTo asks whether the panel would show if the wizard did, so the answer
                // doesn't depend on the window being on screen.
                EXPECT_EQ(w->pnlCredentials->isVisibleTo(w), credentials);
                w->edtAccountName->setText(name);
                w->edtUserName->setText(QString::fromLatin1(c.user));
                w->edtPassword->setText(QString::fromLatin1(c.password));
                next(w);
                // The browser method has two more pages, one before and one after the service's
                // sign-in page is opened. The other two methods go straight from page 11 to the
                // backup question.
                if (c.method == 1) {
                    ASSERT_EQ(w->GetActivePageIndex(), W::pgAuthorization);
                    EXPECT_TRUE(w->lblAuthorization->text().contains(name.toHtmlEscaped())) << "the name is shown as text";
                    next(w);
                    ASSERT_TRUE(reaches(w, W::pgCompleteAuthorize));
                    // the service's sign-in page went to the browser (opened on the main thread)
                    ASSERT_TRUE(pvtest::pumpUntil([&] { return !browser.opened.isEmpty(); }));
                    ASSERT_EQ(browser.opened.size(), 1);
                    EXPECT_TRUE(browser.opened[0].startsWith(flickr->baseUrl())) << browser.opened[0].toStdString();
                    next(w);
                }
                ASSERT_TRUE(reaches(w, W::pgBackupPhotoSkipOrNext)) << askedTexts().join('|').toStdString();
                if (w->GetActivePageIndex() == W::pgBackupPhotoSkipOrNext) {
                    EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Skip"));
                    // On this page the cancel action reads Skip: it passes over the backup and
                    // leads on to the album list, without ending the wizard.
                    w->acCancel->trigger();
                }
                ASSERT_EQ(w->GetActivePageIndex(), W::pgPhotoAlbumList);
                // a new account's list: Finish only
                EXPECT_EQ(w->acNext->text(), QStringLiteral("&Finish"));
                EXPECT_FALSE(w->acCancel->isEnabled());
                EXPECT_FALSE(w->acBack->isEnabled());
                EXPECT_FALSE(w->btnRefresh->isVisibleTo(w));
                // Counted while the wizard is still open, then compared with the database after it
                // has closed.
                listed = w->grdAlbums->model()->rowCount();
                next(w);
            },
            &added);
        EXPECT_EQ(result, kMrOk);
        EXPECT_TRUE(added);
        EXPECT_TRUE(jobErrors.isEmpty()) << jobErrors.join('|').toStdString() << askedTexts().join('|').toStdString();
        // The row comes as one text with its columns parted by bars: id, service, method and user
        // name first, the albums' home last. An empty text would split into a single field, so the
        // size check also catches an account that wasn't stored.
        const QStringList row = accountRow(name).split(QLatin1Char('|'));
        ASSERT_EQ(row.size(), 6) << "stored";
        const int id = row[0].toInt();
        EXPECT_EQ(row[1].toInt(), c.serviceId);
        EXPECT_EQ(row[2].toInt(), c.method);
        if (credentials)
            EXPECT_EQ(row[3], QString::fromLatin1(c.user));
        QStringList albums = c.albums;
        // Both sides have to be in the same order. Sorted as text, digits come before capitals and
        // those before small letters: 11, 12, PV_LK_DEFAULT_ALBUM for the first case, but
        // PV_LK_DEFAULT_ALBUM, s1 for the last.
        albums.sort();
        EXPECT_EQ(albumIds(id), albums);
        EXPECT_EQ(listed, albumIds(id).size()) << "the page lists the stored albums";
        if (c.serviceId == kPicasa)
            EXPECT_EQ(row[5].toStdString(), (picasa->baseUrl() + QStringLiteral("/good@example.com")).toStdString())
                << "the albums' home from the clients' settings";

        // secrets: sealed in the table, opened with the passkey; never in the clear in the list
        const QString token = storedColumn(id, "PQZJWPA_TOKEN");
        const QString password = storedColumn(id, "PQZJWPA_PASSWORD");
        // The Google case expects no token, so there is nothing to open for it.
        if (*c.token) {
            EXPECT_NE(token, QString::fromLatin1(c.token));
            EXPECT_EQ(pv::DBCrypto::decrypt(token, db->Passkey), QString::fromLatin1(c.token));
        }
        if (credentials) {
            // Both checks are needed: the first shows that the password isn't stored as typed, the
            // second that it can still be recovered with the database's passkey.
            EXPECT_NE(password, QString::fromLatin1(c.password));
            EXPECT_EQ(pv::DBCrypto::decrypt(password, db->Passkey), QString::fromLatin1(c.password));
        }
        // Moves the list to the new account, because asString reads the current row. If the row
        // isn't found the test stops here, as the checks below would read another account.
        ASSERT_TRUE(album->cdsPhotoServiceAcc->locate(QStringLiteral("PQZJWPA_ID"), pv::DataValue(id)));
        // (a sealed value is random text: a short secret can turn up in it by chance, so the list's
        // value is checked to be the sealed form of its own secret)
        for (const auto& [column, secret] : {std::pair{"PQZJWPA_TOKEN", c.token}, std::pair{"PQZJWPA_PASSWORD", c.password}}) {
            if (!*secret)
                continue;
            const QString held = album->cdsPhotoServiceAcc->asString(QLatin1String(column));
            EXPECT_NE(held, QString::fromLatin1(secret)) << column;
            EXPECT_EQ(pv::DBCrypto::decrypt(held, db->Passkey), QString::fromLatin1(secret)) << column;
        }
        EXPECT_EQ(album->cdsPhotoServiceAcc->asString(QStringLiteral("PQZJWPA_NAME")), name);
        // the main window reloads its web albums and shows the account
        EXPECT_TRUE(postsOf(W::kMsgRefreshWebAlbums).contains(std::make_tuple(W::kMsgRefreshWebAlbums, std::int64_t(id), std::int64_t(1))));
    }
    // Nothing is removed between the passes, so the three accounts must exist side by side at the
    // end.
    EXPECT_EQ(accountCount(), 3);
}

// Next is not pressed on page 11, so no request goes out. The test sets the state that a sign-in
// would leave in the wizard and then calls the completion handler itself.
TEST_F(WebAlbumAccountSignIn, AnAlbumListWithoutAlbumsStoresTheAccountAndShowsTheEmptyList)
{
    // The peers always list an album; the hub's reply of a service that has none is handed in.
    bool added = false;
    const int result = run(
        0, 0, 0,
        [&](W* w) {
            chooseService(w, QStringLiteral("Bababian"));
            next(w);
            w->edtAccountName->setText(QStringLiteral("Empty"));
            w->edtUserName->setText(QStringLiteral("me"));
            w->edtPassword->setText(QStringLiteral("pw"));
            w->ServiceId = kBababian;
            w->Token = QStringLiteral("T-empty");
            w->TaskKind = W::tkAlbumList;
            // The same number goes into the reply below, so that the reply belongs to the task the
            // wizard is waiting for.
            w->TaskId = 4242;
            // Apart from the task id the reply keeps its defaults, and that is what makes it a
            // list without albums.
            TPvLkQeTaskGetAlbumCompleteRec reply;
            reply.TaskId = 4242;
            w->DoGetAlbumsComplete(reply);
            // nothing to back up: the (empty) list follows at once
            ASSERT_EQ(w->GetActivePageIndex(), W::pgPhotoAlbumList);
            EXPECT_EQ(w->grdAlbums->model()->rowCount(), 0);
            next(w);
        },
        &added);
    EXPECT_EQ(result, kMrOk);
    EXPECT_TRUE(added);
    const QString id = accountRow(QStringLiteral("Empty")).section(QLatin1Char('|'), 0, 0);
    // Stops before an empty text is turned into id 0, for which the album list would be empty as
    // well and the next check would pass for nothing.
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(albumIds(id.toInt()).isEmpty());
    // The token was set on the wizard and not in the reply, so finding it here shows that the
    // account is stored from the wizard's own state.
    EXPECT_EQ(pv::DBCrypto::decrypt(storedColumn(id.toInt(), "PQZJWPA_TOKEN"), db->Passkey), QStringLiteral("T-empty"));
}

// Signing in again must change the password and token of the chosen account and nothing else: no
// second row, and no new album list.
TEST_F(WebAlbumAccountSignIn, AStoredAccountSignsInAgainAndOnlyItsRowIsUpdated)
{
    addAccount(10100, QStringLiteral("Pass"), kBababian, 3, QStringLiteral("me"), QStringLiteral("old"), QStringLiteral("u1"));
    // The id s9 is not among the albums that the Bababian sign-in brings in the test above. If the
    // albums were fetched again, the list would no longer be just s9.
    addWebAlbum(10101, 10100, QStringLiteral("s9"), QStringLiteral("Kept"));
    addAccount(10200, QStringLiteral("Google"), kPicasa, 2, QStringLiteral("good@example.com"), QString(), QString());
    loadPhotoData();
    struct Case {
        const char* name;
        int id;
        const char* password;
        bool verified;
    };
    // Account 10200 is used twice, first with the right password and then with a wrong one, which
    // must lead back to page 11 with a message.
    const Case cases[] = {{"token again", 10100, "pw", true}, {"Google account checked", 10200, "p&w d", true}, {"Google account refused", 10200, "wrong", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        // Mode 2 with kind 3 opens directly on the choices for the given account, so there is no
        // earlier page and Back is off.
        const int result = run(2, c.id, 3, [&](W* w) {
            ASSERT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceConfigureType);
            EXPECT_FALSE(w->acBack->isEnabled());
            w->rbConfigureProperties->setChecked(true);
            next(w);
            ASSERT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceInfo);
            EXPECT_TRUE(w->edtUserName->isReadOnly()) << "a stored account keeps its user name";
            w->edtPassword->setText(QString::fromLatin1(c.password));
            next(w);
            ASSERT_TRUE(reaches(w, c.verified ? W::pgVerifySuccess : W::pgPhotoServiceInfo));
            if (c.verified) {
                EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Close"));
                EXPECT_FALSE(w->acNext->isEnabled());
            }
        });
        // The result is Cancel even after a successful check, because the success page offers
        // nothing but Close. The new values must therefore be stored by the time that page shows,
        // as the checks below confirm.
        EXPECT_EQ(result, kMrCancel);
        if (!c.verified) {
            EXPECT_TRUE(askedTexts().contains(QStringLiteral("Your user info may be incorrect or you may have insufficient user privilege. Please "
                                                             "verify your user info or user privilege and try again.")));
            continue;
        }
        const QString password = storedColumn(c.id, "PQZJWPA_PASSWORD");
        // The password typed for this pass must be the one stored, and it is sealed like that of a
        // new account.
        EXPECT_EQ(pv::DBCrypto::decrypt(password, db->Passkey), QString::fromLatin1(c.password));
    }
    // the token method's new token replaced the old one; the albums stayed as they were
    EXPECT_EQ(pv::DBCrypto::decrypt(storedColumn(10100, "PQZJWPA_TOKEN"), db->Passkey), QStringLiteral("second"));
    EXPECT_EQ(albumIds(10100), QStringList{QStringLiteral("s9")});
    // Still the two accounts added at the start, so signing in again updated rows and inserted
    // none.
    EXPECT_EQ(accountCount(), 2);
}

TEST_F(WebAlbumAccountSignIn, PageElevenRefusesEachBadInputWithItsMessageAndFocus)
{
    // Gives the duplicate checks something to meet: "PICS" and "ME" differ from this account's
    // name and user name in case alone, and both must be refused.
    addAccount(10100, QStringLiteral("Pics"), kBababian, 3, QStringLiteral("me"), QStringLiteral("TOK"));
    loadPhotoData();
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        const char* message;
        int field; // 0 name, 1 user name, 2 password
    };
    // Each entry has a single bad field and valid values in the others, so the message can come
    // from that field alone. Text made of spaces counts as empty.
    const Case cases[] = {
        {"", "me2", "pw", "Please enter a valid Web Album Account Name.", 0},
        {"   ", "me2", "pw", "Please enter a valid Web Album Account Name.", 0},
        {"PICS", "me2", "pw", "This Web Album Account Name has already existed. Please enter a different name.", 0},
        {"New", " ", "pw", "Please enter a valid Username.", 1},
        {"New", "ME", "pw", "This web album account has already been set up.", 1},
        {"New", "me2", " ", "Please enter a valid Password.", 2},
    };
    const int result = run(0, 0, 0, [&](W* w) {
        chooseService(w, QStringLiteral("Bababian"));
        next(w);
        // All entries run in the same wizard, since a refusal must leave the page open. The three
        // fields are set anew in each pass, so nothing carries over from the one before.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            asked.clear();
            w->edtAccountName->setText(QString::fromLatin1(c.name));
            w->edtUserName->setText(QString::fromLatin1(c.user));
            w->edtPassword->setText(QString::fromLatin1(c.password));
            next(w);
            EXPECT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceInfo);
            EXPECT_EQ(askedTexts(), QStringList{QString::fromLatin1(c.message)});
            // The order matches the numbers in Case::field.
            QLineEdit* fields[] = {w->edtAccountName, w->edtUserName, w->edtPassword};
            // focusWidget gives the child that last received focus within the wizard, so this also
            // works when the window isn't the active one.
            EXPECT_EQ(w->focusWidget(), fields[c.field]);
        }
        // Back without an account goes to the services
        w->acBack->trigger();
        EXPECT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceType);
    });
    EXPECT_EQ(result, kMrCancel);
    // The one account is the one inserted at the start of the test.
    EXPECT_EQ(accountCount(), 1) << "nothing stored";

    // the account being configured may keep its own name, in any case
    asked.clear();
    run(2, 10100, 3, [&](W* w) {
        next(w);
        // "PICS" was refused above for a new account. Here the name belongs to the account being
        // configured, so the duplicate check must leave that account out.
        w->edtAccountName->setText(QStringLiteral("pics"));
        w->edtPassword->setText(QStringLiteral("pw"));
        next(w);
        EXPECT_TRUE(reaches(w, W::pgVerifySuccess)) << askedTexts().join('|').toStdString();
    });
    // The new spelling is found under the old id 10100, so the row was renamed and not stored a
    // second time.
    EXPECT_TRUE(accountRow(QStringLiteral("pics")).startsWith(QStringLiteral("10100|")));
}

// The user name decides which error the service gives. Whatever the error, the wizard must return
// to page 11 with nothing stored; the focus goes to the user name for the first two and to the
// account name for the last.
TEST_F(WebAlbumAccountSignIn, ServiceErrorsReturnToTheFieldToChangeAndStoreNothing)
{
    struct Case {
        const char* user;
        bool userNameFocused; // errors 109 and 136
    };
    const Case cases[] = {{"bad@example.com", true}, {"other@example.com", true}, {"unverified@example.com", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Needed for the count of exactly one error after each pass.
        jobErrors.clear();
        run(0, 0, 0, [&](W* w) {
            chooseService(w, QStringLiteral("Picasa Web Albums"));
            next(w);
            w->edtAccountName->setText(QStringLiteral("Google"));
            w->edtUserName->setText(QString::fromLatin1(c.user));
            w->edtPassword->setText(QStringLiteral("s3cret-pw"));
            next(w);
            // Next was pressed on page 11, the same page the wizard returns to. The error is
            // awaited first because the page alone wouldn't tell an answered request from one that
            // hasn't started.
            ASSERT_TRUE(pvtest::pumpUntil([&] { return !jobErrors.isEmpty(); }));
            ASSERT_TRUE(reaches(w, W::pgPhotoServiceInfo));
            EXPECT_EQ(w->focusWidget(), c.userNameFocused ? w->edtUserName : w->edtAccountName);
        });
        ASSERT_EQ(jobErrors.size(), 1);
        // The password is an unusual text, so finding it in the message could not be a
        // coincidence.
        EXPECT_FALSE(jobErrors[0].contains(QStringLiteral("s3cret-pw"))) << "no password in an error";
        EXPECT_EQ(accountCount(), 0);
    }
}

// Goes through the modes given to run: first mode 1 without an account, then with one, then
// combinations that fall back to the start page, and last the FTP accounts, which another wizard
// edits.
TEST_F(WebAlbumAccountSignIn, ModesOpenTheirPages)
{
    // without accounts only adding is offered
    run(1, 0, 0, [&](W* w) {
        ASSERT_EQ(w->GetActivePageIndex(), W::pgSelectPhotoSharingSetup);
        EXPECT_FALSE(w->acBack->isEnabled());
        EXPECT_FALSE(w->rbConfigureAccount->isEnabled());
        EXPECT_FALSE(w->rbRemoveAccount->isEnabled());
        // Adding is preselected, which is why Next leads to the services without a choice being
        // made.
        EXPECT_TRUE(w->rbAddAccount->isChecked());
        next(w);
        EXPECT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceType);
        // The services page has a page before it here, so Back is on; in mode 0 it is the first
        // page and Back is off.
        EXPECT_TRUE(w->acBack->isEnabled());
        // a browser service asks for no user name and password
        chooseService(w, QStringLiteral("Flickr"));
        next(w);
        EXPECT_FALSE(w->pnlCredentials->isVisibleTo(w));
    });

    addAccount(10100, QStringLiteral("Pics"), kBababian, 3, QStringLiteral("me"), QStringLiteral("TOK"));
    // The password is sealed with the database's passkey, in the form the wizard has to open
    // later, and it is written before the data is loaded.
    pvtest::execOn(file.path(), QStringLiteral("update PV_QZJ_WEB_PHOTO_ACC set PQZJWPA_PASSWORD = ? where PQZJWPA_ID = 10100"),
                   {pv::DBCrypto::encrypt(QStringLiteral("pw 1"), db->Passkey, pv::DBCrypto::kRandomKeyIterations)});
    loadPhotoData();
    run(1, 0, 0, [&](W* w) {
        EXPECT_TRUE(w->rbConfigureAccount->isEnabled());
        w->rbConfigureAccount->setChecked(true);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), W::pgSelectPhotoShareAccount);
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Existing Web Album Accounts"));
        // The same page serves configuring and removing. The remove cells in column 3 are hidden
        // here and shown when accounts are to be removed.
        EXPECT_TRUE(w->grdAccounts->isColumnHidden(3));
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceConfigureType);
        EXPECT_TRUE(w->acBack->isEnabled());
        w->rbConfigureProperties->setChecked(true);
        next(w);
        // the stored account's password is opened for this account
        EXPECT_EQ(w->edtAccountName->text(), QStringLiteral("Pics"));
        // The stored value is sealed, so the plain text in the field shows that it was opened with
        // the passkey.
        EXPECT_EQ(w->edtPassword->text(), QStringLiteral("pw 1"));
        w->acBack->trigger();
        EXPECT_EQ(w->GetActivePageIndex(), W::pgPhotoServiceConfigureType) << "Back with an account leads to its choices";
    });

    // other combinations, and accounts that are not stored, open the start page
    for (const auto& [mode, id, kind] : {std::tuple{2, 10100, 5}, std::tuple{3, 10100, 7}, std::tuple{2, 424242, 3}, std::tuple{9, 0, 0}}) {
        // Joins mode and kind into one number that differs for each entry: 2005, 3007, 2003 and
        // 9000.
        SCOPED_TRACE(mode * 1000 + kind);
        run(mode, id, kind, [&](W* w) {
            EXPECT_EQ(w->GetActivePageIndex(), W::pgMain);
            EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Close"));
        });
    }

    // an FTP account is edited by the online storage wizard, whose result is the wizard's
    QList<int> edited;
    for (const bool ok : {true, false}) {
        // Refers to the loop's ok, so it is set again in each pass and is valid only until that
        // pass ends.
        OnlineStorageRunners().EditFTPAccount = [&](QWidget*, int accountId) {
            edited << accountId;
            return ok;
        };
        // Execute is called directly, with no script for the pages: the answer of the hook alone
        // decides the result.
        W w;
        EXPECT_EQ(w.Execute(2, 77, 7), ok ? kMrOk : kMrCancel);
    }
    // One call for each Execute, with the id passed on as given. No account 77 is stored in this
    // test, so the wizard must not look for it among its own.
    EXPECT_EQ(edited, (QList<int>{77, 77}));
    // The hook still refers to a variable of the finished loop, so it has to go before another
    // wizard is run. The check below also needs it gone: without an editor the same call ends as
    // cancelled.
    OnlineStorageRunners().EditFTPAccount = nullptr;
    W without;
    EXPECT_EQ(without.Execute(2, 77, 7), kMrCancel);
}

} // namespace
} // namespace webalbumtest

// The test browser's meta-object.
#include "moc_WebAlbumAccountFixture.cpp"
