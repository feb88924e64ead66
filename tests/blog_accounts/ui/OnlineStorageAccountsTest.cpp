// The online storage wizard on stored accounts: configuring one (its name kept or refused, one row,
// the ids of the folders that stay kept), opening one for editing, removing, the choices of the
// set-up page, and the blog server storage page with its "Setup".
#include "OnlineStorageFixture.h"

#include "blog_accounts/dmFTPAccounts.h"
#include "photos/dmImageUploadMethod.h"
#include "publishing/framSelectBlogListTree.h"

#include <QRadioButton>
#include <QTableView>

namespace onlinestoragetest {
namespace {

// Drives the wizard window through its actions and controls against a local FTP server, then
// checks what is left in the database, the recorded main window messages and the shared lists.
// Tests that need an FTP account store it with the wizard's own add path in addFTPAccount, so a
// broken add shows up there first. They then run another wizard, whose drive callback performs the
// steps under test, and read the final rows once runWizard has destroyed it. A failed ASSERT
// inside a callback leaves just that callback, so the checks after runWizard still run.
class OnlineStorageAccounts : public OnlineStorageFixture {
protected:
    // Adds an account through the wizard on the plain server's folder; returns its id.
    int addFTPAccount(const QString& name, const QString& folder, const QString& url = QStringLiteral("http://127.0.0.1:9/a/"))
    {
        // The entry blocks until the wizard closes. If a step in the callback fails, runWizard
        // cancels what is still open and the lookup below finds no row.
        runWizard([](Wizard* w) { return w->AddAccount(); },
                  [&](Wizard* w) {
                      enterServerAndLogin(w, QStringLiteral("127.0.0.1"), peers->plain().port(), name);
                      // An empty folder skips the double click, so the account keeps the folder
                      // that the first listing opened in.
                      if (!folder.isEmpty()) {
                          doubleClickFolder(w, folder);
                          ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                      }
                      ASSERT_TRUE(finishWithWebAddress(w, url));
                  });
        // The id comes from the stored row and not from the wizard, which proves that the save
        // reached the database. The name must match exactly, including its case.
        for (const StoredAccount& a : storedAccounts())
            if (a.name == name)
                return a.id;
        // Ids are positive, so 0 tells the caller that nothing was stored; callers compare with 0
        // before they use the id.
        ADD_FAILURE() << "not stored: " << name.toStdString();
        return 0;
    }
};

TEST_F(OnlineStorageAccounts, ConfiguringKeepsOneRowAndTheIdsOfTheFoldersThatStay)
{
    // The folders must be on the server before the first account is added, because their names are
    // stored from the listing made at that time.
    makeFolders({QStringLiteral("cfg/one"), QStringLiteral("cfg/two")});
    const int first = addFTPAccount(QStringLiteral("First"), QStringLiteral("cfg"));
    const int second = addFTPAccount(QStringLiteral("Second"), QString());
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // The ids are kept to compare after the edit. QMap sorts its keys by character code, so the
    // upper-case PV_LK_DEFAULT_ALBUM comes before "one" and "two" in the expected list.
    const QMap<QString, QPair<int, bool>> before = storedFolders(first);
    ASSERT_EQ(before.keys(), (QStringList{QStringLiteral("PV_LK_DEFAULT_ALBUM"), QStringLiteral("one"), QStringLiteral("two")}));
    // The server changes behind the stored account: "one" stays, "two" goes and "three" is new.
    // The edit therefore has one folder to keep, one to drop and one to add. rmdir works here
    // because "two" is empty.
    QDir(peers->plain().root()).rmdir(QStringLiteral("cfg/two"));
    QDir(peers->plain().root()).mkpath(QStringLiteral("cfg/three"));
    // Both adds have posted their own refresh messages; without this the last check would see them
    // next to the one from the edit.
    posted.clear();

    // From the start page: configure, the first account, its name refused then kept.
    const bool ok = runWizard([](Wizard* w) { return w->Execute(); },
                              [&](Wizard* w) {
                                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgMain);
                                  next(w);
                                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPSetupType);
                                  EXPECT_TRUE(w->rbConfigureFTPAccount->isEnabled());
                                  w->rbConfigureFTPAccount->setChecked(true);
                                  next(w);
                                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPAccounts);
                                  EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Existing FTP Accounts"));
                                  // Column 2 is the one clicked to delete a row in the removing
                                  // test; when configuring it has to stay hidden.
                                  EXPECT_TRUE(w->grdFTPAccounts->isColumnHidden(2));
                                  ASSERT_EQ(w->grdFTPAccounts->model()->rowCount(), 2);
                                  // The grid shows names and hosts, never a password.
                                  for (int r = 0; r < 2; ++r)
                                      for (int c = 0; c < w->grdFTPAccounts->model()->columnCount(); ++c) {
                                          const QString cell = w->grdFTPAccounts->model()->index(r, c).data().toString();
                                          for (const StoredAccount& a : storedAccounts())
                                              EXPECT_NE(cell, a.password);
                                      }
                                  EXPECT_EQ(w->grdFTPAccounts->model()->index(0, 1).data().toString(), QStringLiteral("ftp://127.0.0.1"));
                                  // The row is made current before the signal is sent by hand, as
                                  // a real double click would do. The double click takes the place
                                  // of Next, so the server page follows without a call of next.
                                  w->grdFTPAccounts->setCurrentIndex(w->grdFTPAccounts->model()->index(0, 0));
                                  emit w->grdFTPAccounts->doubleClicked(w->grdFTPAccounts->model()->index(0, 0));
                                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPServerInfo);
                                  EXPECT_EQ(w->edtHostName->text(), QStringLiteral("ftp://127.0.0.1"));
                                  EXPECT_EQ(w->sePort->value(), peers->plain().port());
                                  next(w);
                                  EXPECT_EQ(w->edtAccountName->text(), QStringLiteral("First"));
                                  EXPECT_EQ(w->edtPassword->text(), ftppeers::kPassword) << "opened for this account";
                                  // Empties the recorded questions so that the comparison below
                                  // sees the refusal alone.
                                  asked.clear();
                                  // Differs from the other account's "Second" in case alone, so
                                  // the refusal shows that names are compared without regard to
                                  // case.
                                  w->edtAccountName->setText(QStringLiteral("SECOND"));
                                  next(w);
                                  EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgFTPAccountInfo);
                                  EXPECT_EQ(askedTexts(), QStringList{QStringLiteral(
                                                              "This FTP Account Name has already existed. Please enter a different name.")});
                                  // Equal to the account's own stored "First" when case is
                                  // ignored. It must pass, which means the check leaves out the
                                  // row being edited; otherwise no account could be saved again
                                  // under its own name.
                                  w->edtAccountName->setText(QStringLiteral("first"));
                                  next(w);
                                  // Next on this page starts a listing, so the page is waited for;
                                  // reading the index at once could still see the old page.
                                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                                  // The listing begins above the stored folder, so "cfg" has to be
                                  // opened again. Finishing without this step would save the
                                  // folders of another level.
                                  doubleClickFolder(w, QStringLiteral("cfg"));
                                  ASSERT_TRUE(waitPage(w, Wizard::pgFTPBrowseDir));
                                  next(w);
                                  EXPECT_EQ(w->edtWebURL->text(), QStringLiteral("http://127.0.0.1:9/a/")) << "the stored address stays";
                                  w->edtWebURL->setText(QStringLiteral("http://127.0.0.1:9/b/"));
                                  next(w);
                                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPResult);
                                  next(w);
                              });
    EXPECT_TRUE(ok);
    // The entry's result and the selected flag are separate: a finished edit returns true, yet
    // reports no newly selected account.
    EXPECT_FALSE(lastWizardAccountSelected) << "no new account";
    const QList<StoredAccount> accounts = storedAccounts();
    ASSERT_EQ(accounts.size(), 2) << "the edited account keeps its row";
    // storedAccounts sorts by id, so index 0 is the older account. An edit that deleted and
    // inserted the row would show a new id here.
    EXPECT_EQ(accounts[0].id, first);
    EXPECT_EQ(accounts[0].name, QStringLiteral("first"));
    EXPECT_EQ(accounts[0].url, QStringLiteral("http://127.0.0.1:9/b/"));
    const QMap<QString, QPair<int, bool>> after = storedFolders(first);
    EXPECT_EQ(after.keys(), (QStringList{QStringLiteral("PV_LK_DEFAULT_ALBUM"), QStringLiteral("one"), QStringLiteral("three")}));
    // Photos or settings may refer to a folder by id, so a name found both before and after keeps
    // its number. The maps hold (id, default flag), hence the use of first.
    EXPECT_EQ(after.value(QStringLiteral("PV_LK_DEFAULT_ALBUM")).first, before.value(QStringLiteral("PV_LK_DEFAULT_ALBUM")).first);
    EXPECT_EQ(after.value(QStringLiteral("one")).first, before.value(QStringLiteral("one")).first);
    // One save gives one message, with the account id and the flag 1; the refused name posted
    // nothing. A removal sends the flag 0 instead.
    EXPECT_EQ(refreshMessages(), (QList<QPair<std::int64_t, std::int64_t>>{{first, 1}}));
}

TEST_F(OnlineStorageAccounts, EditAccountOpensOnTheServerPage)
{
    const int id = addFTPAccount(QStringLiteral("Edited"), QString());
    ASSERT_GT(id, 0);
    runWizard([id](Wizard* w) { return w->EditAccount(id); },
              [&](Wizard* w) {
                  EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgFTPServerInfo);
                  // The wizard was entered at this page, so there is no earlier page to return to.
                  EXPECT_FALSE(w->acBack->isEnabled());
                  EXPECT_EQ(w->Data()->SetupMode, TdmOnlineStorageWizard::smEdit);
                  EXPECT_EQ(w->Data()->Account.Id, id);
                  EXPECT_EQ(w->edtHostName->text(), QStringLiteral("ftp://127.0.0.1"));
                  // The password field is already filled although its page has not been opened
                  // yet: the account is loaded into the controls at the start.
                  EXPECT_EQ(w->edtPassword->text(), ftppeers::kPassword);
              });
    // An account that is not there: an error, no wizard.
    asked.clear();
    // The id belongs to no stored row. The entry must return false after its message, and the
    // empty callback has nothing to drive.
    EXPECT_FALSE(runWizard([](Wizard* w) { return w->EditAccount(987654); }, [](Wizard*) {}));
    EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("The FTP account could not be found.")});
}

TEST_F(OnlineStorageAccounts, RemovingAsksAndRemovesTheRow)
{
    const int keep = addFTPAccount(QStringLiteral("Keep"), QString());
    const int gone = addFTPAccount(QStringLiteral("Gone"), QString());
    // Drops the messages of the two adds, leaving room for the removal's message alone.
    posted.clear();
    runWizard([](Wizard* w) { return w->Execute(); },
              [&](Wizard* w) {
                  next(w);
                  w->rbRemoveFTPAccount->setChecked(true);
                  next(w);
                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPAccounts);
                  EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Remove FTP Accounts"));
                  // The removal page is an end point: rows are deleted in place, so there is
                  // nothing to go on to and Cancel reads as Close.
                  EXPECT_FALSE(w->acNext->isEnabled());
                  EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Close"));
                  QTableView* grid = w->grdFTPAccounts;
                  EXPECT_FALSE(grid->isColumnHidden(2));
                  // Looks the row up by name at each call, because row numbers shift once a row is
                  // removed; -1 means the name is not listed.
                  const auto rowOf = [grid](const QString& name) {
                      for (int r = 0; r < grid->model()->rowCount(); ++r)
                          if (grid->model()->index(r, 0).data().toString() == name)
                              return r;
                      return -1;
                  };
                  // Sends a real mouse click to the middle of the cell in column 2, so the grid's
                  // own click handling is tested. The position comes from visualRect, which needs
                  // the grid laid out, and the click goes to the viewport because the cells are
                  // drawn there.
                  const auto clickDelete = [&](int row) {
                      grid->show();
                      const QRect cell = grid->visualRect(grid->model()->index(row, 2));
                      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                      uitest::flushDeletes();
                  };
                  // No keeps it.
                  answers.push_back(7);
                  asked.clear();
                  // The answer has to be queued before the click, since the question is asked
                  // while the click is being handled.
                  clickDelete(rowOf(QStringLiteral("Gone")));
                  EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("Are you sure you want to remove \"Gone\" ?")});
                  EXPECT_EQ(grid->model()->rowCount(), 2);
                  // Yes removes it.
                  answers.push_back(kMrYes);
                  clickDelete(rowOf(QStringLiteral("Gone")));
                  // The row count is waited for while events run, as the grid need not be up to
                  // date when the click returns.
                  ASSERT_TRUE(pvtest::pumpUntil([&] { return grid->model()->rowCount() == 1; }));
                  EXPECT_EQ(rowOf(QStringLiteral("Keep")), 0);
                  // Going back works out the choices again. With "Keep" left, removing is still
                  // offered; with no account it would be disabled, as the next test shows.
                  w->acBack->trigger();
                  EXPECT_TRUE(w->rbRemoveFTPAccount->isEnabled()) << "one account is left";
              });
    const QList<StoredAccount> accounts = storedAccounts();
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].id, keep);
    // The account's folder rows must go with it, or they would stay behind under an id that no
    // longer exists.
    EXPECT_TRUE(storedFolders(gone).isEmpty());
    // Two clicks but one message: the click answered with No posts nothing.
    EXPECT_EQ(refreshMessages(), (QList<QPair<std::int64_t, std::int64_t>>{{gone, 0}}));
}

TEST_F(OnlineStorageAccounts, WithoutAccountsOnlyAddingIsOffered)
{
    runWizard([](Wizard* w) { return w->Execute(); },
              [&](Wizard* w) {
                  w->rbConfigureFTPAccount->setChecked(true); // left from an earlier visit
                  next(w);
                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgFTPSetupType);
                  // The choice set beforehand is no longer possible, so the page falls back to
                  // adding. Without that, Next would lead to an empty account list.
                  EXPECT_TRUE(w->rbAddFTPAccount->isChecked());
                  EXPECT_FALSE(w->rbConfigureFTPAccount->isEnabled());
                  EXPECT_FALSE(w->rbRemoveFTPAccount->isEnabled());
                  next(w);
                  EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgFTPServerInfo);
                  // A new account starts from defaults: no host, port 21 and passive mode on.
                  EXPECT_EQ(w->edtHostName->text(), QString());
                  EXPECT_EQ(w->sePort->value(), 21);
                  EXPECT_TRUE(w->chkPassive->isChecked());
                  w->acBack->trigger();
                  EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgFTPSetupType);
                  w->acBack->trigger();
                  EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgMain);
                  // Closes the wizard from inside the callback; runWizard then finds it hidden and
                  // presses nothing more.
                  w->acCancel->trigger();
              });
}

TEST_F(OnlineStorageAccounts, BlogServerStorageListsTheBlogAccountsInBothViews)
{
    // No blog account: the panel with "Setup"; the blog account wizard is closed by the user.
    runWizard([](Wizard* w) { return w->Execute(); },
              [&](Wizard* w) {
                  w->rbBlogServerStorage->setChecked(true);
                  next(w);
                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgBlogServerList);
                  EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Blog Server Storage"));
                  EXPECT_TRUE(w->pnlNoBlogAccount->isVisible());
                  EXPECT_FALSE(w->framBlogTree->isEnabled());
                  // The keyboard focus goes to "Setup", the one useful step while the tree is
                  // disabled.
                  EXPECT_EQ(w->focusWidget(), w->btnSetup);
                  bool blogWizardShown = false;
                  // Must be registered before the click, which does not return until the blog
                  // account wizard has closed. The callback notes the type of the window and
                  // rejects it; left open, it would hold up the test.
                  uitest::whenModal(
                      [&](QWidget* shown) {
                          blogWizardShown = qobject_cast<TfrmPvJWizardBlogAccount*>(shown) != nullptr;
                          if (shown)
                              static_cast<QDialog*>(shown)->reject();
                      },
                      w);
                  w->btnSetup->click();
                  EXPECT_TRUE(blogWizardShown);
                  EXPECT_TRUE(w->pnlNoBlogAccount->isVisible()) << "closed without an account";
                  w->acBack->trigger();
                  EXPECT_EQ(w->GetActivePageIndex(), Wizard::pgMain);
              });

    // Blog accounts: the tree in view kind 7, kind 9 without the tick.
    addAccount(501, QStringLiteral("My Blogs"), 2);
    // A fresh wizard is needed to see the account that was just stored, since the first one was
    // closed before it existed.
    runWizard([](Wizard* w) { return w->Execute(); },
              [&](Wizard* w) {
                  w->rbBlogServerStorage->setChecked(true);
                  next(w);
                  ASSERT_EQ(w->GetActivePageIndex(), Wizard::pgBlogServerList);
                  EXPECT_FALSE(w->pnlNoBlogAccount->isVisible());
                  EXPECT_TRUE(w->framBlogTree->isEnabled());
                  EXPECT_TRUE(w->chkShowAllBlogs->isChecked());
                  EXPECT_EQ(w->framBlogTree->ViewKind(), 7);
                  EXPECT_FALSE(w->framBlogTree->IsSelectionVisible());
                  EXPECT_TRUE(w->framBlogTree->VisibleColumns() & TframSelectBlogListTree::vcSupportNewMedia);
                  // The account 501 holds the blog 50101; finding its name shows that the tree was
                  // filled from the stored accounts.
                  EXPECT_EQ(w->framBlogTree->GetBlogListName(50101), QStringLiteral("Blog 50101"));
                  // The tick switches the view in both directions at once, without leaving the
                  // page.
                  w->chkShowAllBlogs->setChecked(false);
                  EXPECT_EQ(w->framBlogTree->ViewKind(), 9);
                  w->chkShowAllBlogs->setChecked(true);
                  EXPECT_EQ(w->framBlogTree->ViewKind(), 7);
                  // As with removing, the page is an end point: no Next, and Cancel reads as
                  // Close.
                  EXPECT_FALSE(w->acNext->isEnabled());
                  EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Close"));
              });
}

TEST_F(OnlineStorageAccounts, TheSharedListsFollowASaveAndARemoval)
{
    // The lists are local objects published through global pointers, where the wizard's save and
    // removal can reach them. Both are loaded while no account exists, so later entries can only
    // come from the wizard.
    TdmImageUploadMethod targets;
    dmImageUploadMethod = &targets;
    targets.Refresh();
    TdmFTPAccounts accounts;
    dmFTPAccounts = &accounts;
    accounts.Reload();
    // Reads the records by number, so the list's current record is not moved by looking at it.
    const auto listed = [&accounts] {
        QStringList out;
        pv::DataCursor& c = *accounts.cdsFTPAccount;
        for (int i = 0; i < c.recordCount(); ++i)
            out << c.valueAt(i, c.fieldIndex(QStringLiteral("PQZJF_NAME"))).toString();
        return out;
    };
    // The tree mixes several kinds of target; the nodes with AlbumType 7 are the FTP accounts.
    const auto ftpNodes = [&targets] {
        QStringList out;
        pv::DataCursor& c = *targets.cdsOnlineAlbumCompleteTree;
        for (int i = 0; i < c.recordCount(); ++i)
            if (c.valueAt(i, c.fieldIndex(QStringLiteral("AlbumType"))).toInt() == 7)
                out << c.valueAt(i, c.fieldIndex(QStringLiteral("Name"))).toString();
        return out;
    };
    EXPECT_TRUE(ftpNodes().isEmpty());
    const int id = addFTPAccount(QStringLiteral("Target"), QString());
    EXPECT_EQ(ftpNodes(), QStringList{QStringLiteral("Target")}) << "shown without another refresh";
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Target")});
    runWizard([](Wizard* w) { return w->Execute(); },
              [&](Wizard* w) {
                  next(w);
                  w->rbRemoveFTPAccount->setChecked(true);
                  next(w);
                  // Selects by id in the data module in place of a click in the grid, then calls
                  // the removal directly. The Yes is queued first, because the question comes up
                  // inside that call.
                  ASSERT_TRUE(w->Data()->SelectAccount(id));
                  answers.push_back(kMrYes);
                  w->RemoveFocusedAccount();
                  ASSERT_TRUE(pvtest::pumpUntil([&] { return w->grdFTPAccounts->model()->rowCount() == 0; }));
              });
    EXPECT_TRUE(ftpNodes().isEmpty());
    EXPECT_TRUE(listed().isEmpty());
    // The objects end with this scope, so the pointers are cleared first; a later test would
    // otherwise reach destroyed lists.
    dmFTPAccounts = nullptr;
    dmImageUploadMethod = nullptr;
}

} // namespace
} // namespace onlinestoragetest
