// The online storage wizard adding FTP accounts against loopback FTP and FTPS servers: the folder
// listing and moves, the web address check and verification, each refused input and failure, the
// cancels, and the photo manager uploading to the saved account.
#include "OnlineStorageFixture.h"

#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>

namespace onlinestoragetest {
namespace {

// Drives the FTP account wizard from its server page onwards and checks both what it shows and
// what it leaves in the database. Each test hands runWizard two functions: one starts AddAccount,
// the other acts on the open wizard, moving with next() or folder double clicks and waiting with
// waitPage() where a server has to answer. Message boxes collect in asked, so the tests that judge
// a box empty it before the step in question. Stored accounts and folders are read after runWizard
// has returned. An ASSERT inside a drive function leaves just that function, so the checks after
// runWizard still run.
class OnlineStorageWizard : public OnlineStorageFixture {};

TEST_F(OnlineStorageWizard, AddsPlainAndSecureAccountsThatThePhotoManagerUploadsTo)
{
    // "www/docs" is a sibling of the chosen "www/photos". It must not turn up among the sub
    // folders, which would mean that the listing came from the wrong level.
    makeFolders({QStringLiteral("www/photos/2009"), QStringLiteral("www/photos/2010"), QStringLiteral("www/docs")});
    // The secure server has a root of its own, so its folders are made there directly.
    QDir(peers->secure().root()).mkpath(QStringLiteral("pics/2011"));
    struct Case {
        const char* name;
        QString host;
        int port;
        QString storedHost;
        QString top;   // the folder entered from the server's top
        // The second folder entered, below top. Empty means that the account stays in top itself.
        QString chosen;
        QStringList subFolders;
        QString root;
    };
    const Case cases[] = {
        {"Plain", QStringLiteral("127.0.0.1"), peers->plain().port(), QStringLiteral("ftp://127.0.0.1"), QStringLiteral("www"),
         QStringLiteral("photos"), {QStringLiteral("2009"), QStringLiteral("2010")}, peers->plain().root()},
        {"Secure", QStringLiteral("ftps://127.0.0.1"), peers->secure().port(), QStringLiteral("ftps://127.0.0.1"), QStringLiteral("pics"),
         QString(), {QStringLiteral("2011")}, peers->secure().root()},
    };
    // Both rounds run on the same database, so the second wizard starts with the first account
    // already stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refresh messages are compared as a whole list further down, so those of the previous
        // round have to go first.
        posted.clear();
        const bool ok = runWizard([](Wizard* w) { return w->AddAccount(); },
                                  [&](Wizard* w) {
                                      enterServerAndLogin(w, c.host, c.port, QString::fromLatin1(c.name));
                                      ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPBrowseDir);
                                      EXPECT_EQ(w->edtHostName->text(), c.storedHost);
                                      // At the server's top there is no parent to go to.
                                      EXPECT_FALSE(w->btnGoUp->isEnabled());
                                      doubleClickFolder(w, c.top);
                                      ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                                      if (!c.chosen.isEmpty()) {
                                          doubleClickFolder(w, c.chosen);
                                          ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                                      }
                                      EXPECT_EQ(shownSubFolders(w), c.subFolders);
                                      // The address is given without a scheme and without a
                                      // closing slash. The stored url checked below shows that
                                      // both were added.
                                      ASSERT_TRUE(finishWithWebAddress(w, QStringLiteral("127.0.0.1:9/pics")));
                                  });
        EXPECT_TRUE(ok);
        EXPECT_TRUE(lastWizardAccountSelected);

        // The account is stored with its password sealed, its folders and the main window told.
        const QList<StoredAccount> accounts = storedAccounts();
        ASSERT_FALSE(accounts.isEmpty());
        // The account just added is taken to be the last in the list; in the second round the
        // "Plain" one stands before it.
        const StoredAccount& a = accounts.last();
        EXPECT_EQ(a.name, QString::fromLatin1(c.name));
        EXPECT_EQ(a.host, c.storedHost);
        // Gives "/www/photos/" for the plain case and "/pics/" for the secure one. The slash at
        // both ends is part of the stored form, and the file paths below rely on it.
        const QString path = QLatin1Char('/') + c.top + (c.chosen.isEmpty() ? QString() : QLatin1Char('/') + c.chosen) + QLatin1Char('/');
        EXPECT_EQ(a.remotePath, path);
        EXPECT_EQ(a.url, QStringLiteral("http://127.0.0.1:9/pics/"));
        EXPECT_FALSE(a.password.isEmpty());
        EXPECT_FALSE(a.password.contains(ftppeers::kPassword)) << "stored sealed";
        QString opened;
        TPvQjExecResultRec r;
        // Opening the sealed password with the database's Passkey has to give back what was typed.
        // Together with the check above this shows that the stored text is neither the plain
        // password nor something that can't be recovered.
        ASSERT_TRUE(PvQjOnlineStorageOf(pv::IntfPtr<IPvQjDBTask>(db->DBTask()))->GetFTPAccountPassword(a.id, db->Passkey, opened, r));
        EXPECT_EQ(opened, ftppeers::kPassword);
        // Folder name to a pair: the folder's id, used below as the upload target, and whether it
        // is the account's default.
        const QMap<QString, QPair<int, bool>> folders = storedFolders(a.id);
        // The chosen folder itself is stored under the fixed name of the default album, beside its
        // sub folders. QMap returns its keys in ascending order, hence the sort: "2009", "2010",
        // "PV_LK_DEFAULT_ALBUM" in the plain case.
        QStringList want = QStringList{QStringLiteral("PV_LK_DEFAULT_ALBUM")} + c.subFolders;
        want.sort();
        EXPECT_EQ(folders.keys(), want);
        EXPECT_TRUE(folders.value(QStringLiteral("PV_LK_DEFAULT_ALBUM")).second);
        for (const QString& s : c.subFolders)
            EXPECT_FALSE(folders.value(s).second);
        // Exactly one refresh is expected, carrying the new account's id; a second one would make
        // the lists differ.
        EXPECT_EQ(refreshMessages(), (QList<QPair<std::int64_t, std::int64_t>>{{a.id, 1}}));

        // The photo manager uploads a photo to the account's default folder.
        const QByteArray bytes(4096, 'z');
        // The picture is stored under the upper-case hex SHA-1 of its bytes. Both rounds use the
        // same bytes and so the same key, and each needs just a positive id back.
        const QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
        const std::int32_t photo = std::int32_t(db->DBTask()->Photo()->StorePicture(key, QStringLiteral("jpg"), "T", bytes, r));
        ASSERT_GT(photo, 0);
        QList<TPvJQeTaskUploadPhotoCompleteInfoRec> uploads;
        // Set before the upload starts, so that the completion can't be missed. It holds a
        // reference to the local list and is therefore taken off again once the upload has been
        // reported.
        hub->OnUploadPhotoComplete = [&](const TPvJQeTaskUploadPhotoCompleteInfoRec& u) { uploads << u; };
        TPvLkPMUploadPhotoRec upload;
        upload.PhotoIds = {photo};
        // The target is the id of the default folder, so the file has to land in the chosen folder
        // and not in one of its sub folders.
        upload.Targets = {TPvLkSelectedAlbumRec{folders.value(QStringLiteral("PV_LK_DEFAULT_ALBUM")).first, QString(), 7}};
        ASSERT_GT(hub->UploadPhotos(upload), 0);
        ASSERT_TRUE(pvtest::pumpUntil([&] { return !uploads.isEmpty(); }));
        hub->OnUploadPhotoComplete = nullptr;
        EXPECT_TRUE(uploads[0].Uploaded);
        // path begins with a slash, so it can be appended to the root as it is. QDir::Files leaves
        // out the sub folders, and the name under which the photo landed is not prescribed: one
        // file with the right bytes is enough.
        const QStringList landed = QDir(c.root + path).entryList(QDir::Files);
        ASSERT_EQ(landed.size(), 1) << (c.root + path).toStdString();
        EXPECT_EQ(pvtest::readFile(c.root + path + landed.first()), bytes);
    }
}

TEST_F(OnlineStorageWizard, FolderMovesGoUpAndOnlyPlainNamesAreListed)
{
    // Four folders are made below "a", but the listing checked further down holds just "b" and
    // "d": the names with a backslash and with a tab are left out.
    makeFolders({QStringLiteral("a/b/c"), QStringLiteral("a/d"), QStringLiteral("a/back\\slash"), QStringLiteral("a/tab\tname")});
    // The result is not looked at, since this drive goes back to the login page and doesn't finish
    // the account.
    runWizard([](Wizard* w) { return w->AddAccount(); },
              [&](Wizard* w) {
                  enterServerAndLogin(w, QStringLiteral("127.0.0.1"), peers->plain().port(), QStringLiteral("Moves"));
                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPBrowseDir);
                  EXPECT_EQ(w->edtCurrentFolder->text(), QStringLiteral("ftp://127.0.0.1/"));
                  EXPECT_FALSE(w->btnGoUp->isEnabled()) << "at the top";
                  // The top node of the tree stands for the current folder, and a double click on
                  // it asks for the parent. At "/" no listing starts, so the page is checked at
                  // once without waiting.
                  doubleClickFolder(w, QStringLiteral(":: Default ::"));
                  EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgFTPBrowseDir) << "the top's parent is itself: nothing happens";

                  doubleClickFolder(w, QStringLiteral("a"));
                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                  EXPECT_EQ(w->edtCurrentFolder->text(), QStringLiteral("ftp://127.0.0.1/a/"));
                  EXPECT_EQ(shownSubFolders(w), (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
                  EXPECT_TRUE(w->btnGoUp->isEnabled());

                  doubleClickFolder(w, QStringLiteral("b"));
                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                  // RemotePath is the path without the host. It grows by one name and a slash with
                  // each move down and loses them again with each move up.
                  EXPECT_EQ(w->Data()->Account.RemotePath, QStringLiteral("/a/b/"));
                  EXPECT_EQ(shownSubFolders(w), QStringList{QStringLiteral("c")});

                  // "Go Up" and a double click on the top node both go to the parent.
                  w->btnGoUp->click();
                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                  EXPECT_EQ(w->Data()->Account.RemotePath, QStringLiteral("/a/"));
                  // The same node that did nothing at the top now leads from "/a/" to "/", after
                  // which Go Up is disabled again.
                  doubleClickFolder(w, QStringLiteral(":: Default ::"));
                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                  EXPECT_EQ(w->Data()->Account.RemotePath, QStringLiteral("/"));
                  EXPECT_FALSE(w->btnGoUp->isEnabled());

                  // Back from the folders to the login, Next lists the top again.
                  w->acBack->trigger();
                  EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgFTPAccountInfo);
              });
}

TEST_F(OnlineStorageWizard, RefusedInputStaysOnItsPageWithTheMessage)
{
    // One stored account whose name is taken.
    runWizard([](Wizard* w) { return w->AddAccount(); },
              [&](Wizard* w) {
                  // This account stays at the server's top; all that matters later is its name,
                  // which a login case below tries to use again.
                  enterServerAndLogin(w, QStringLiteral("127.0.0.1"), peers->plain().port(), QStringLiteral("Taken"));
                  ASSERT_TRUE(finishWithWebAddress(w, peers->webAddress()));
              });
    ASSERT_EQ(storedAccounts().size(), 1);
    // Starts the second wizard with an empty record of message boxes.
    asked.clear();

    runWizard([](Wizard* w) { return w->AddAccount(); },
              [&](Wizard* w) {
                  struct HostCase {
                      QString text;
                      QString message;
                  };
                  // An empty host gets the message asking for one. A scheme with nothing behind it
                  // and a scheme that isn't FTP get the message asking for a valid one.
                  for (const HostCase& c : {HostCase{QString(), QStringLiteral("Please enter your FTP Server Host Name.")},
                                            HostCase{QStringLiteral("ftp://"), QStringLiteral("Please enter a valid FTP Server Host Name.")},
                                            HostCase{QStringLiteral("http://127.0.0.1"), QStringLiteral("Please enter a valid FTP Server Host Name.")}}) {
                      SCOPED_TRACE(c.text.toStdString());
                      asked.clear();
                      w->edtHostName->setText(c.text);
                      next(w);
                      // Refusals are decided on the page without asking the server, so nothing is
                      // waited for here.
                      EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgFTPServerInfo);
                      ASSERT_EQ(askedTexts(), QStringList{c.message});
                      EXPECT_EQ(asked.front().icon, TPvJMessageIcon::Information);
                      // The focus returns to the field to correct, so that the user can type at
                      // once.
                      EXPECT_EQ(w->focusWidget(), w->edtHostName);
                  }
                  w->edtHostName->setText(QStringLiteral("127.0.0.1"));
                  w->sePort->setValue(peers->plain().port());
                  next(w);
                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPAccountInfo);

                  struct LoginCase {
                      QString name, user, password, message;
                      QLineEdit* focus;
                  };
                  // Each case has one bad field and good values in the others, so its message can
                  // come from that field's check alone. Blanks count as empty for the account name
                  // and the user name, and " tAKEN " clashes with "Taken" because neither the
                  // blanks around it nor the letter case make it different.
                  for (const LoginCase& c : {
                           LoginCase{QStringLiteral("  "), QStringLiteral("user"), QStringLiteral("secret"),
                                     QStringLiteral("Please enter a valid FTP Account Name."), w->edtAccountName},
                           LoginCase{QStringLiteral(" tAKEN "), QStringLiteral("user"), QStringLiteral("secret"),
                                     QStringLiteral("This FTP Account Name has already existed. Please enter a different name."), w->edtAccountName},
                           LoginCase{QStringLiteral("New"), QStringLiteral(" "), QStringLiteral("secret"),
                                     QStringLiteral("Please enter a valid Username."), w->edtUserName},
                           LoginCase{QStringLiteral("New"), QStringLiteral("user"), QString(), QStringLiteral("Please enter a valid Password."),
                                     w->edtPassword}}) {
                      SCOPED_TRACE(c.message.toStdString());
                      asked.clear();
                      w->edtAccountName->setText(c.name);
                      w->edtUserName->setText(c.user);
                      w->edtPassword->setText(c.password);
                      next(w);
                      EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgFTPAccountInfo);
                      EXPECT_EQ(askedTexts(), QStringList{c.message});
                      EXPECT_EQ(w->focusWidget(), c.focus);
                  }
                  EXPECT_EQ(w->edtAccountName->text(), QStringLiteral("New")) << "trimmed in place";

                  // The name and user name of the last case are still in their fields, so the
                  // password is all that is missing for the login.
                  w->edtPassword->setText(ftppeers::kPassword);
                  next(w);
                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                  // Next without entering a folder takes the server's top as the account's folder,
                  // which the FTP path on the following page shows.
                  next(w);
                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPAdvancedInfo);
                  EXPECT_EQ(w->edtFTPPath->text(), QStringLiteral("ftp://127.0.0.1/"));
                  EXPECT_EQ(w->edtWebURL->text(), QStringLiteral("http://"));
                  // The list's type is written out because nested braces alone give the loop
                  // nothing to deduce it from.
                  for (const auto& [text, message] : std::initializer_list<std::pair<QString, QString>>{
                           {QString(), QStringLiteral("Please enter your Web URL.")},
                           {QStringLiteral("http://"), QStringLiteral("Please enter a valid Web URL.")},
                           {QStringLiteral("ftp://127.0.0.1/"), QStringLiteral("Please enter a valid Web URL.")}}) {
                      SCOPED_TRACE(text.toStdString());
                      asked.clear();
                      w->edtWebURL->setText(text);
                      next(w);
                      EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgFTPAdvancedInfo);
                      EXPECT_EQ(askedTexts(), QStringList{message});
                  }
                  // Without a scheme: "http://" in front and "/" at the end.
                  w->edtWebURL->setText(QStringLiteral("127.0.0.1:9/new"));
                  next(w);
                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPResult);
                  EXPECT_EQ(w->edtWebURL->text(), QStringLiteral("http://127.0.0.1:9/new/"));
              });
    // "Taken" and "New": the refused attempts left no account behind.
    ASSERT_EQ(storedAccounts().size(), 2);
    EXPECT_EQ(storedAccounts().last().url, QStringLiteral("http://127.0.0.1:9/new/"));
}

TEST_F(OnlineStorageWizard, ServerFailuresLeadToThePageToCorrect)
{
    // A second FTPS server beside the fixture's own. The wizard has to refuse this one's
    // certificate, while the first test adds an account on peers->secure() without trouble. It has
    // to live until the last case has run.
    pvtest::FTPTestPeer untrusted(true, ftppeers::kFTPScript);
    ASSERT_TRUE(untrusted.started()) << untrusted.errorText().toStdString();
    struct Case {
        const char* name;
        QString host;
        int port;
        QString password;
        QString message; // empty: the certificate's reason
        // Where the user can correct the cause: a refused login leads to the account page,
        // everything that goes wrong before the login to the server page.
        int page;
    };
    // The cases fail at successive stages of a connection. Names under ".invalid" are reserved and
    // don't resolve; the closed port has a valid address but takes no connection; the untrusted
    // server fails in the TLS handshake; the wrong password gets as far as the login.
    const Case cases[] = {
        {"login failed", QStringLiteral("127.0.0.1"), peers->plain().port(), QStringLiteral("wrong"),
         QStringLiteral("Login failed. Please check your username and password."), Wizard::pgFTPAccountInfo},
        {"closed port", QStringLiteral("127.0.0.1"), peers->closedPort(), ftppeers::kPassword,
         QStringLiteral("Connection to the FTP server failed. This may be due to no Internet connection, wrong FTP server host name or FTP "
                        "port number."),
         Wizard::pgFTPServerInfo},
        {"unknown host", QStringLiteral("pvjotara-test.invalid"), 21, ftppeers::kPassword,
         QStringLiteral("The FTP server specified could not be reached. Please check the FTP server host name."), Wizard::pgFTPServerInfo},
        {"untrusted certificate", QStringLiteral("ftps://127.0.0.1"), untrusted.port(), ftppeers::kPassword, QString(),
         Wizard::pgFTPServerInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        runWizard([](Wizard* w) { return w->AddAccount(); },
                  [&](Wizard* w) {
                      // The page is read straight afterwards, so the helper has to have waited
                      // until the progress page was left.
                      enterServerAndLogin(w, c.host, c.port, QStringLiteral("Failing"), c.password);
                      EXPECT_EQ(w->GetActivePageIndex(), c.page);
                      // One failure, one box: a second message for the same cause would be counted
                      // here.
                      ASSERT_EQ(asked.size(), 1u);
                      EXPECT_EQ(asked.front().icon, TPvJMessageIcon::Error);
                      // The certificate's reason is not compared word for word. It has to mention
                      // the certificate and must not be passed off as a failed login.
                      if (c.message.isEmpty()) {
                          EXPECT_NE(asked.front().text, QStringLiteral("Login failed. Please check your username and password."));
                          EXPECT_TRUE(asked.front().text.contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
                              << asked.front().text.toStdString();
                      } else {
                          EXPECT_EQ(asked.front().text, c.message);
                      }
                      // The message must not give away the password that was used, "wrong" in the
                      // first case and the fixture's in the others.
                      EXPECT_FALSE(asked.front().text.contains(c.password == ftppeers::kPassword ? QStringLiteral("secret") : c.password));
                      // The focus follows the page: the user name after a failed login, the host
                      // name after the other failures.
                      EXPECT_EQ(w->focusWidget(), c.page == Wizard::pgFTPAccountInfo ? static_cast<QWidget*>(w->edtUserName)
                                                                                      : static_cast<QWidget*>(w->edtHostName));
                  });
    }
    EXPECT_TRUE(storedAccounts().isEmpty()) << "nothing half-saved";
}

TEST_F(OnlineStorageWizard, TheWebAddressIsVerifiedAgainstTheFolder)
{
    // "site/pics" becomes the account's folder; "other" is a folder on the same server that an
    // address can point to by mistake.
    makeFolders({QStringLiteral("site/pics"), QStringLiteral("other")});
    runWizard([](Wizard* w) { return w->AddAccount(); },
              [&](Wizard* w) {
                  enterServerAndLogin(w, QStringLiteral("127.0.0.1"), peers->plain().port(), QStringLiteral("Verified"));
                  doubleClickFolder(w, QStringLiteral("site"));
                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                  doubleClickFolder(w, QStringLiteral("pics"));
                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                  next(w);
                  struct Case {
                      QString url;
                      QString message;
                  };
                  // The check puts a probe file into the account's folder and looks for it through
                  // the web address. The address of "other" exists but doesn't show the file, so
                  // it fails; the address of "site/pics" passes.
                  for (const Case& c : {Case{peers->webAddress(QStringLiteral("other")), QStringLiteral("Verification failed. Please check your web URL.")},
                                        Case{peers->webAddress(QStringLiteral("site/pics")), QStringLiteral("Web URL verification passed.")}}) {
                      SCOPED_TRACE(c.url.toStdString());
                      asked.clear();
                      w->edtWebURL->setText(c.url);
                      w->btnVerifyWebURL->click();
                      ASSERT_TRUE(waitPage(w, Wizard::pgFTPAdvancedInfo));
                      ASSERT_EQ(askedTexts(), QStringList{c.message});
                      // The address keeps the focus after either outcome, ready for another try.
                      EXPECT_EQ(w->focusWidget(), w->edtWebURL);
                  }
                  // the probe file went again
                  EXPECT_TRUE(QDir(peers->plain().root() + QStringLiteral("/site/pics")).entryList(QDir::Files).isEmpty());
              });
}

TEST_F(OnlineStorageWizard, CancelWhileListingShowsTheLoginAndWhileVerifyingTheWebAddress)
{
    runWizard([](Wizard* w) { return w->AddAccount(); },
              [&](Wizard* w) {
                  // The fields are filled by hand because enterServerAndLogin waits for the
                  // listing to end, and this test has to act while it is still running.
                  w->edtHostName->setText(QStringLiteral("127.0.0.1"));
                  w->sePort->setValue(peers->plain().port());
                  next(w);
                  w->edtAccountName->setText(QStringLiteral("Cancelled"));
                  w->edtUserName->setText(ftppeers::kUser);
                  w->edtPassword->setText(ftppeers::kPassword);
                  next(w);
                  // Read right after Next, before the server's answer has been waited for, so the
                  // listing is still under way when Cancel is pressed.
                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgProgress);
                  ASSERT_EQ(w->Data()->WorkState, TdmOnlineStorageWizard::wsListing);
                  // During a listing Cancel takes effect at once: the wizard is idle and back on
                  // the login page without any waiting, and it stays open.
                  w->acCancel->trigger();
                  EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgFTPAccountInfo);
                  EXPECT_EQ(w->Data()->WorkState, TdmOnlineStorageWizard::wsIdle);
                  EXPECT_TRUE(w->isVisible());

                  // A new listing goes through; the cancelled one's late answer does not move the page.
                  next(w);
                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                  next(w);
                  w->edtWebURL->setText(peers->webAddress());
                  asked.clear();
                  w->btnVerifyWebURL->click();
                  ASSERT_EQ(w->Data()->WorkState, TdmOnlineStorageWizard::wsVerifying);
                  // Cancelling a verification is different: the wizard first shows that it is
                  // cancelling and keeps Next and Cancel disabled until the work has really ended.
                  // The page therefore has to be waited for.
                  w->acCancel->trigger();
                  EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Canceling Web URL verification..."));
                  EXPECT_FALSE(w->acNext->isEnabled());
                  EXPECT_FALSE(w->acCancel->isEnabled());
                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPAdvancedInfo));
                  EXPECT_TRUE(asked.empty()) << "no box after a cancelled verification";
                  EXPECT_TRUE(w->acNext->isEnabled());
                  EXPECT_TRUE(w->isVisible());
              });
    EXPECT_TRUE(storedAccounts().isEmpty());
}

TEST_F(OnlineStorageWizard, UploadProgressIsLeftToThePhotoUploads)
{
    std::vector<std::int32_t> seen;
    // Stands for the handler of the photo uploads and is set before the wizard opens, so a wizard
    // that put its own in its place would be noticed.
    hub->OnFTPUploadProgress = [&](std::int32_t, std::int32_t position) { seen.push_back(position); };
    runWizard([](Wizard* w) { return w->AddAccount(); },
              [&](Wizard* w) {
                  w->edtHostName->setText(QStringLiteral("127.0.0.1"));
                  w->sePort->setValue(peers->plain().port());
                  next(w);
                  w->edtAccountName->setText(QStringLiteral("Progress"));
                  w->edtUserName->setText(ftppeers::kUser);
                  w->edtPassword->setText(ftppeers::kPassword);
                  next(w);
                  // The call that follows has to arrive while the wizard is busy, since that is
                  // when it could mistake the progress for its own.
                  ASSERT_EQ(w->Data()->WorkState, TdmOnlineStorageWizard::wsListing);
                  // A photo upload's progress meanwhile: the uploads' handler gets it, the wizard does not.
                  hub->OnFTPUploadProgress(0, 40);
                  EXPECT_EQ(w->Data()->WorkState, TdmOnlineStorageWizard::wsListing);
                  EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Connecting to FTP server..."));
                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
              });
    // A single 40: the handler survived the wizard, and the listing itself reported no progress
    // through it.
    EXPECT_EQ(seen, std::vector<std::int32_t>{40});
    // The handler refers to the local vector and must not outlive it.
    hub->OnFTPUploadProgress = nullptr;
}

} // namespace
} // namespace onlinestoragetest
