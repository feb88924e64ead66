// The microblog-list view's account commands run the account wizard as the program does: the real
// hub on the real microblog service, which talks to the microblog peer.
#include "../microblog_ui/MicroBlogWizardFixture.h"

#include "main_window/frmPvJMain.h"
#include "microblog_ui/PvJMicroblogStatusManagementThread.h"
#include "microblog_ui/framMicroBlogList.h"
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"
#include "notes/PvQjMicroBlogListViewController.h"
#include "notes/PvQjMyNotes.h"
#include "notes/dmNotes.h"
#include "notes/framNoteList.h"

#include <QAction>
#include <QJsonObject>
#include <QPointer>
#include <future>

namespace mblistwizard {

using pvtest::MicroBlogPeer;

// One id fills every %1 place because arg() replaces all markers of the lowest number: "f1" gives
// id f1, screen name userf1 and name "N f1".
QString userXml(const QString& id)
{
    return QStringLiteral("<user><id>%1</id><screen_name>user%1</screen_name><name>N %1</name><followers_count>1</followers_count>"
                          "<profile_image_url></profile_image_url></user>")
        .arg(id);
}

class MicroBlogListViewWizard : public mbwizard::MicroBlogWizardFixture {
protected:
    // Scripts the peer for one list of users. The page with one user is queued before the
    // repeating empty page, so a reader that keeps asking for more gets an empty list and can
    // stop.
    void users(const QString& path, const QString& id)
    {
        const QString jiwai = QStringLiteral("jiwai");
        MicroBlogPeer::instance().reply(jiwai, QStringLiteral("GET"), path, QStringLiteral("<?xml version=\"1.0\"?><users>%1</users>").arg(userXml(id)));
        MicroBlogPeer::instance().reply(jiwai, QStringLiteral("GET"), path, QStringLiteral("<?xml version=\"1.0\"?><users></users>"),
                                        QJsonObject{{"repeat", true}});
        // The user can be looked up by id or by screen name, for "f1" both /users/show/f1.xml and
        // /users/show/userf1.xml.
        for (const QString& key : {id, QStringLiteral("user") + id})
            MicroBlogPeer::instance().reply(jiwai, QStringLiteral("GET"), QStringLiteral("/users/show/%1.xml").arg(key),
                                            QStringLiteral("<?xml version=\"1.0\"?>") + userXml(id), QJsonObject{{"repeat", true}});
    }
    // Flattens the peer's request log to "METHOD path" strings, so a test can look for a request
    // with contains() whatever else was asked.
    static QStringList peerPaths()
    {
        QStringList paths;
        for (const QJsonValue v : MicroBlogPeer::instance().log())
            paths << v.toObject().value(QStringLiteral("method")).toString() + u' ' + v.toObject().value(QStringLiteral("path")).toString();
        return paths;
    }
};

TEST_F(MicroBlogListViewWizard, RefreshingBothListsOnAnAccountRunsTheWizardInModeThreeForIt)
{
    // A second account is stored first, so the id check below fails if the wizard merely takes the
    // first account.
    storeAccount(QStringLiteral("Other"), QStringLiteral("other"));
    const std::int32_t id = storeAccount(QStringLiteral("My Jiwai"), QStringLiteral("me"));
    users(QStringLiteral("/statuses/friends.xml"), QStringLiteral("f1"));
    users(QStringLiteral("/statuses/followers.xml"), QStringLiteral("f2"));

    TPvQjMicroBlogListViewController view;
    view.Active = true;
    ASSERT_TRUE(view.SelectList(id, PvMicroBlogListType::Account));
    EXPECT_TRUE(view.MicroBlogAction(2)->isEnabled());

    // Neither start value can pass the checks at the end, so a wizard that never appears shows up
    // as a failure.
    int mode = -1;
    std::int32_t account = 0;
    bool looked = false;
    // Armed before trigger(), since a modal window may hold that call until it closes.
    uitest::whenModal([&](QWidget* modal) {
        looked = true;
        if (auto* wizard = qobject_cast<TfrmPvJWizardMicroBlogAccount*>(modal)) {
            // Mode and account are copied before events are pumped, because the wizard may be
            // deleted while the chain runs. After that only the guarded pointer is used.
            mode = wizard->RunMode;
            account = wizard->Account.AccountId;
            // The chain runs and closes the window; one that hangs is closed here.
            QPointer<QWidget> open = modal;
            if (!pvtest::pumpUntil([&] { return !open || !open->isVisible(); }) && open)
                open->close();
        } else if (modal) {
            modal->close();
        }
    });
    view.MicroBlogAction(2)->trigger();
    ASSERT_TRUE(pvtest::pumpUntil([&] { return looked; }));
    // Carries out pending deletes, so the search of the top-level windows at the end does not find
    // a wizard that is already on its way out.
    uitest::flushDeletes();
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(account, id);
    const QStringList paths = peerPaths();
    EXPECT_TRUE(paths.contains(QStringLiteral("GET /statuses/friends.xml"))) << paths.join(u',').toStdString();
    EXPECT_TRUE(paths.contains(QStringLiteral("GET /statuses/followers.xml"))) << paths.join(u',').toStdString();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmPvJWizardMicroBlogAccount*>(top), nullptr);
}

TEST_F(MicroBlogListViewWizard, ClosingWhileAnArchiveIsPurgedIsRefused)
{
    const std::int32_t id = storeAccount(QStringLiteral("My Jiwai"), QStringLiteral("me"));
    // The program's notes module on the test's database.
    TPvQjMyNotes notes;
    notes.NoteStore = db->Note();
    notes.Notes()->NoteStore = db->Note();
    PvQjMyNotes = &notes;
    // Declared after notes and before the window: the window is destroyed first, then the global
    // is cleared, then the notes module goes. It also runs when an ASSERT leaves the test early.
    struct Reset {
        ~Reset() { PvQjMyNotes = nullptr; }
    } reset;
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    ASSERT_TRUE(w.framNoteList);
    TframNoteList& area = *w.framNoteList;
    area.DatabaseToken = token;
    TPvLkNoteMicroBlogListInfoRec archive;
    archive.Id = 1005;
    archive.Pid = id;
    archive.AccountId = id;
    archive.MicroBlogListType = PvMicroBlogListType::Archive;
    area.ShowList(archive, TPvLkMicroBlogFocusFriendFilterInfoRec(), false, 0);
    // A first purge makes the thread; the second is held on it until the test lets it go.
    area.PurgeArchive(1);
    ASSERT_NE(area.StatusThread(), nullptr);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !area.IsStatusThreadBusy(); }));
    // The promise is declared after the window. If an ASSERT returns early, it is destroyed first,
    // which makes the future ready and frees the waiting thread before the window is torn down.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Set while the thread is idle. The lambda holds its own copy of the shared future, and once
    // the promise is fulfilled later commands pass through without waiting.
    area.StatusThread()->OnCommandRunning = [released](const TPvJMicroblogStatusRequestRec&) { released.wait(); };
    area.PurgeArchive(1);
    ASSERT_TRUE(pvtest::pumpUntil([&] { return area.IsStatusThreadBusy(); }));

    const QString purging =
        QStringLiteral("Jotara is purging microblog archive now, please wait for a short moment to complete the purging process.");
    asked.clear();
    EXPECT_FALSE(w.CanExitApplication());
    ASSERT_EQ(askedTexts(), QStringList{purging});
    EXPECT_EQ(asked.front().icon, TPvJMessageIcon::Information);
    // The window's own close is refused the same way and the window stays.
    w.show();
    w.CloseFromApplication();
    EXPECT_FALSE(w.ClosingAccepted);
    EXPECT_TRUE(w.isVisible());
    // The list was not cleared in between: one message comes from CanExitApplication, the second
    // from the refused close.
    EXPECT_EQ(askedTexts().count(purging), 2);

    release.set_value();
    ASSERT_TRUE(pvtest::pumpUntil([&] { return !area.IsStatusThreadBusy(); }));
    asked.clear();
    // The result is left unchecked, as this step is just about the purge message no longer being
    // shown.
    w.CanExitApplication();
    EXPECT_FALSE(askedTexts().contains(purging));
    w.hide();
}

} // namespace mblistwizard
