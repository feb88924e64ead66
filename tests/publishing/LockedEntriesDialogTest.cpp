// "Aritcles Locked" under the offscreen platform on a real database: the view lists the locked entries,
// the "Action" menu edits the rows, OK unlocks every listed entry in the database (also one the menu
// unlocked) and refreshes the main view, Cancel unlocks nothing, and a failed unlock raises.
#include "core/db/DbTestSupport.h"

#include "article_library/dmArticle.h"
#include "platform/Exception.h"
#include "publishing/frmPvJDlgArticleModeNotForPost.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs action on the modal window once it is up (polls the event loop of the modal call).
void whenLockedDialogUp(std::function<void(QWidget*)> action)
{
    // The timer has no parent, so its own callback has to free it. It is stopped before action
    // runs because action may spin the event loop again, and a tick landing there would run action
    // a second time.
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    // Arm this before making the modal call: ticks are delivered only while an event loop runs,
    // and the modal call does not return until its window is closed.
    timer->start();
}

// Objects released with deleteLater stay alive until their DeferredDelete event is handled, and
// outside a running loop a plain processEvents does not do that. The events are therefore sent
// explicitly for all receivers, and then whatever the destructors posted is processed.
void flushClosedForms()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Holds the same three entries twice: as rows in a temporary database and as records in entries.
// Tests hand the dialog a copy, so entries remains the baseline that the result is compared with.
class LockedEntriesDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a database
        // that was not signed in to.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // dmQessikDB and dmArticle are globals that merely point at objects the fixture owns.
        // TearDown sets them back to null before the owning members are destroyed.
        dmQessikDB = db.get();
        pvtest::addUnfiledCollection(file.path());
        dmArticle = article.get();
        // The hook captures this and is registered statically, so it would outlive the test if
        // TearDown did not clear it. Each call adds one to refreshed.
        TfrmPvJDlgArticleModeNotForPost::SetMainViewRefresh([this] { ++refreshed; });
        // 3001 and 3003 locked (3003 also a draft), 3002 neither
        for (const auto& [id, draft, locked] : {std::tuple{3001, false, true}, std::tuple{3002, false, false}, std::tuple{3003, true, true}}) {
            // The GUID is the id padded on the left with zeros to 32 characters, so 3001 becomes
            // 28 zeros followed by 3001 and differs for each row.
            db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, "
                                       "PQZJAR_PQZJAG_ID, PQZJAR_DRAFT, PQZJAR_LOCK) values (?, ?, 0, ?, -2, ?, ?)"),
                        {id, QStringLiteral("Entry %1").arg(id), QString::number(id).rightJustified(32, QLatin1Char('0')),
                         draft ? QStringLiteral("Y") : QStringLiteral("N"), locked ? QStringLiteral("Y") : QStringLiteral("N")});
            db->Commit();
            TPvLkArticleToPostRec a;
            a.ArticleId = id;
            a.Title = QStringLiteral("Entry %1").arg(id);
            a.Draft = draft ? 1 : 0;
            a.Locked = locked ? 1 : 0;
            // Only 3002, which the dialog never lists, gets a value here. Finding 701 in it after
            // Execute shows that records outside the view come back with their other fields
            // intact.
            a.DefaultPingbackBlogList = id == 3002 ? 701 : 0;
            entries.append(a);
        }
    }
    void TearDown() override
    {
        // Closed dialogs still waiting for deletion go first, while the refresh hook and both
        // globals are still in place for their destructors.
        flushClosedForms();
        TfrmPvJDlgArticleModeNotForPost::SetMainViewRefresh(nullptr);
        dmArticle = nullptr;
        dmQessikDB = nullptr;
    }

    // "id:lock" of every entry, as the database holds it.
    QStringList locks() const
    {
        // Rows come back with their columns joined by a bar, such as 3001|N, and the ordering by
        // id lets a test compare the whole list at once.
        return pvtest::queryRows(db->connectionName(), QStringLiteral("select PQZJAR_ID, PQZJAR_LOCK from PV_QZJ_ARTICLE "
                                                                      "where PQZJAR_ID between 3001 and 3003 order by 1"));
    }
    // Reads column 1, ArticleId, from the grid's own model, so an entry that the view filters out
    // is missing from the result even though the dialog still holds its record.
    static QStringList shownIds(TfrmPvJDlgArticleModeNotForPost& dlg)
    {
        QStringList ids;
        QAbstractItemModel* m = dlg.Grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            ids << m->index(r, 1).data().toString();
        return ids;
    }
    // Writes each record as its id, a draft mark and a lock mark, in list order. A record 3003
    // with Draft 1 and Locked 0 gives "3003:D-", and the untouched entries give "3001:-L 3002:--
    // 3003:DL".
    static QString flags(const TPvLkArticleToPostArray& list)
    {
        QStringList out;
        for (const TPvLkArticleToPostRec& a : list)
            out << QStringLiteral("%1:%2%3").arg(a.ArticleId).arg(a.Draft ? QStringLiteral("D") : QStringLiteral("-")).arg(a.Locked ? QStringLiteral("L") : QStringLiteral("-"));
        return out.join(QLatin1Char(' '));
    }
    // Runs the dialog: in the modal loop, steps act on it and the last one closes it.
    int run(const std::function<void(TfrmPvJDlgArticleModeNotForPost&)>& steps, TPvLkArticleToPostArray& list)
    {
        // No delete follows the call; flushClosedForms runs the deferred deletions, either inside
        // the test or in TearDown.
        auto* dlg = new TfrmPvJDlgArticleModeNotForPost();
        // The poll has to be armed before Execute blocks. The steps are captured by value because
        // the callback runs later, from the timer.
        whenLockedDialogUp([steps](QWidget* w) {
            auto* shown = qobject_cast<TfrmPvJDlgArticleModeNotForPost*>(w);
            ASSERT_TRUE(shown);
            steps(*shown);
        });
        return dlg->Execute(list);
    }

    // Members are destroyed in reverse order, so the modules go away before the temporary database
    // they work on.
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    std::unique_ptr<TdmArticle> article = std::make_unique<TdmArticle>();
    TPvLkArticleToPostArray entries;
    int refreshed = 0;
};

TEST_F(LockedEntriesDialog, ItListsTheLockedEntriesWithItsTextsColumnsAndMenu)
{
    TPvLkArticleToPostArray list = entries;
    const int result = run(
        [&](TfrmPvJDlgArticleModeNotForPost& dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Aritcles Locked"));
            EXPECT_EQ(dlg.TextLabel()->text(), QStringLiteral("Articles below have already been set with \"Publish Lock\". If you proceed "
                                                              "with the publication, all of them will be unlocked."));
            EXPECT_EQ(dlg.HintLabel()->text(),
                      QStringLiteral("Click 'OK' to unlock the articles and continue publishing, or click 'Cancel' to abort publishing."));
            QStringList headers;
            for (int c = 0; c < dlg.Grid()->model()->columnCount(); ++c)
                headers << dlg.Grid()->model()->headerData(c, Qt::Horizontal).toString();
            // The column order matters beyond the captions: shownIds reads column 1, and the draft
            // checks below read column 2.
            EXPECT_EQ(headers, (QStringList{"Title", "ArticleId", "DraftMode", "LockMode", "Unlock?"}));
            // 3002 is in the list handed over but is not locked, so the view leaves it out.
            EXPECT_EQ(shownIds(dlg), (QStringList{"3001", "3003"}));
            EXPECT_EQ(dlg.ActionMenu()->title(), QStringLiteral("&Action"));
            QStringList items;
            // actions() also returns the separators, which have no place in the expected captions.
            for (QAction* a : dlg.ActionMenu()->actions())
                if (!a->isSeparator())
                    items << a->text();
            EXPECT_EQ(items, (QStringList{"Unset && Unlock &All", "Set Draft && Lock All", "Unset &Draft for Selected Article",
                                          "Set Draft for Selected Article", "Un&lock Selected Article", "Lock Selected Article"}));

            // the selected row: draft off and on, then unlocked it leaves the view
            dlg.Grid()->setCurrentIndex(dlg.Grid()->model()->index(1, 0));
            // Row 1 is 3003, which starts as a draft. Switching it off first gives the later
            // switch on something to change.
            dlg.acUnsetDraft->trigger();
            EXPECT_EQ(dlg.Grid()->model()->index(1, 2).data().toInt(), 0);
            dlg.acSetDraft->trigger();
            EXPECT_EQ(dlg.Grid()->model()->index(1, 2).data().toInt(), 1);
            dlg.acUnsetDraft->trigger();
            dlg.acLock->trigger(); // already locked: it stays
            EXPECT_EQ(shownIds(dlg), (QStringList{"3001", "3003"}));
            dlg.acUnlock->trigger();
            EXPECT_EQ(shownIds(dlg), QStringList{"3001"});
            // With 3003 out of the view, 3001 is the single row left and has moved to no other
            // index than 0. It starts without the draft mark, so the change shows up in the
            // records.
            dlg.Grid()->setCurrentIndex(dlg.Grid()->model()->index(0, 0));
            dlg.acSetDraft->trigger();
            TPvLkArticleToPostArray now;
            // The records cover all three entries, including those not in the view. 3001 still
            // carries its L because OK has not run yet.
            dlg.GetPostableArticles(now);
            EXPECT_EQ(flags(now), QStringLiteral("3001:DL 3002:-- 3003:--"));
            dlg.acOk->trigger();
        },
        list);
    EXPECT_EQ(result, 1);
    // both listed entries are unlocked, the one the menu unlocked too; the drafts as the menu left them
    EXPECT_EQ(locks(), (QStringList{"3001|N", "3002|N", "3003|N"}));
    // Compared with the records read before OK, just the L of 3001 is gone; the draft mark set
    // from the menu stays.
    EXPECT_EQ(flags(list), QStringLiteral("3001:D- 3002:-- 3003:--"));
    EXPECT_EQ(list[1].DefaultPingbackBlogList, 701);
    EXPECT_EQ(list[2].Title, QStringLiteral("Entry 3003"));
    // One refresh for the whole run, although two entries were unlocked.
    EXPECT_EQ(refreshed, 1);
}

TEST_F(LockedEntriesDialog, OkUnlocksEveryListedEntryWhateverTheMenuDid)
{
    // The menu step must leave the dialog open, since the loop below triggers OK itself. The
    // records text is what flags gives for the list after Execute.
    struct Case {
        const char* name;
        std::function<void(TfrmPvJDlgArticleModeNotForPost&)> menu;
        const char* records;
    };
    const Case cases[] = {
        {"no action", [](TfrmPvJDlgArticleModeNotForPost&) {}, "3001:-- 3002:-- 3003:D-"},
        {"Unset && Unlock All: the view empties",
         [](TfrmPvJDlgArticleModeNotForPost& dlg) {
             dlg.acUnsetUnlockAll->trigger();
             EXPECT_TRUE(shownIds(dlg).isEmpty());
         },
         "3001:-- 3002:-- 3003:--"},
        {"Set Draft && Lock All",
         [](TfrmPvJDlgArticleModeNotForPost& dlg) {
             // Both listed entries are locked already, so the view keeps its two rows. 3002 gets
             // no draft mark, which shows that "All" means the listed entries.
             dlg.acSetDraftLockAll->trigger();
             EXPECT_EQ(shownIds(dlg), (QStringList{"3001", "3003"}));
         },
         "3001:D- 3002:-- 3003:D-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left both rows at N. Without locking them again, the check of locks()
        // would hold even if OK wrote nothing.
        db->Execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_LOCK = 'Y' where PQZJAR_ID in (3001, 3003)"));
        db->Commit();
        refreshed = 0;
        TPvLkArticleToPostArray list = entries;
        const int result = run(
            [&](TfrmPvJDlgArticleModeNotForPost& dlg) {
                c.menu(dlg);
                dlg.acOk->trigger();
            },
            list);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(locks(), (QStringList{"3001|N", "3002|N", "3003|N"}));
        EXPECT_EQ(flags(list), QString::fromLatin1(c.records));
        EXPECT_EQ(refreshed, 1);
        // Each case opens a new dialog, so the closed one is disposed of before the next poll
        // looks for a modal window.
        flushClosedForms();
    }
}

TEST_F(LockedEntriesDialog, CancelUnlocksNothingAndLeavesTheRecords)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "Cancel");
        TPvLkArticleToPostArray list = entries;
        const int result = run(
            [byKey](TfrmPvJDlgArticleModeNotForPost& dlg) {
                // Editing the records first gives Cancel something to discard. Without an edit, a
                // dialog that copied its records back would pass as well.
                dlg.acUnsetUnlockAll->trigger();
                if (byKey)
                    dlg.close();
                else
                    dlg.acCancel->trigger();
            },
            list);
        EXPECT_EQ(result, 2);
        EXPECT_EQ(locks(), (QStringList{"3001|Y", "3002|N", "3003|Y"}));
        EXPECT_EQ(flags(list), flags(entries));
        EXPECT_EQ(refreshed, 0);
        flushClosedForms();
    }
}

TEST_F(LockedEntriesDialog, AFailedUnlockRaisesAndTheEntriesUnlockedBeforeItStayUnlocked)
{
    // The trigger names this exception, so the exception has to exist before the trigger is
    // created.
    pvtest::execOn(file.path(), QStringLiteral("create exception PV_TEST_HELD 'The entry is held by another task'"));
    // Raises just when the lock of 3003 is being set to N. Unlocking 3001 passes, so the run fails
    // partway through, at the second listed entry.
    pvtest::execOn(file.path(), QStringLiteral("create trigger PV_TEST_HOLD for PV_QZJ_ARTICLE active before update position 0 as begin "
                                               "if (new.PQZJAR_ID = 3003 and new.PQZJAR_LOCK = 'N') then exception PV_TEST_HELD; end"));
    TPvLkArticleToPostArray list = entries;
    try {
        // The exception has to travel out of Execute and through run to reach the handler below; a
        // normal return is reported as a failure.
        run([](TfrmPvJDlgArticleModeNotForPost& dlg) { dlg.acOk->trigger(); }, list);
        ADD_FAILURE() << "no exception";
    } catch (const pv::Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("held by another task"))) << e.message().toStdString();
    }
    // 3001 was unlocked before the trigger stopped 3003, and that change is kept, not rolled back
    // with the failed one.
    EXPECT_EQ(locks(), (QStringList{"3001|N", "3002|N", "3003|Y"}));
    // the records are not handed back as unlocked; the view still hears of the entry that was
    EXPECT_EQ(flags(list), flags(entries));
    EXPECT_EQ(refreshed, 1);
}

} // namespace
