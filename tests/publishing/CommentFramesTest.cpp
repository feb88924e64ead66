// The comment frames of the editor's information pane: the visitor-comment choices map each value to
// its radio item and back (the blog's own setting for anything else) and report every change; the
// "My Comment" list takes only filled web addresses, refuses repeats, and edits and removes entries.
#include "core/ui/PvJLibDlg.h"
#include "publishing/dmArticlePingServer.h"
#include "publishing/framMyComment.h"
#include "publishing/framVisitorComment.h"
#include "publishing/frmPvJWizardMyCommentSetup.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Gives a null string when no item is checked, so a comparison with a label fails as an ordinary
// test failure.
QString CheckedText(QButtonGroup* group)
{
    return group->checkedButton() ? group->checkedButton()->text() : QString();
}

TEST(VisitorCommentFrame, EachValueSelectsItsItemAndReadsBack)
{
    TframVisitorComment frame;
    EXPECT_EQ(frame.cxrbgAllowComment->title(), QStringLiteral("Visitor Comment"));
    EXPECT_EQ(frame.cxrbgAllowPing->title(), QStringLiteral("TrackBack Ping"));
    // both start on the blog's own setting
    EXPECT_EQ(frame.GetAllowComments(), -1);
    EXPECT_EQ(frame.GetAllowPings(), -1);
    // The columns are the value set, the label then checked and the value read back. A value
    // without an item of its own, such as 5 or 255, checks the default item and reads back as -1,
    // so the number set is not kept.
    const struct {
        int set;
        const char* item;
        int read;
    } comments[] = {
        {-1, "Default server setting", -1},
        {1, "Allow", 1},
        {2, "Don't allow (Show old comment)", 2},
        {0, "Don't allow (Hide old comment)", 0},
        {5, "Default server setting", -1},
        {255, "Default server setting", -1}, // as the entry keeps "not chosen"
    };
    for (const auto& c : comments) {
        // Moves the group to "Allow" first. Otherwise the rows that expect the default item could
        // pass with a setter that does nothing, because the frame starts on that item.
        frame.SetAllowComments(1);
        frame.SetAllowComments(c.set);
        EXPECT_EQ(CheckedText(frame.AllowCommentItems), QString::fromLatin1(c.item)) << c.set;
        EXPECT_EQ(frame.GetAllowComments(), c.read) << c.set;
    }
    // The same value can mean different things in the two groups: 2 has an item of its own among
    // the comment choices, but falls back to the default here.
    const struct {
        int set;
        const char* item;
        int read;
    } pings[] = {
        {-1, "Default server setting", -1},
        {1, "Allow", 1},
        {0, "Don't allow", 0},
        {2, "Default server setting", -1}, // the ping group has no "show old" item
        {5, "Default server setting", -1},
        {255, "Default server setting", -1},
    };
    for (const auto& c : pings) {
        frame.SetAllowPings(1);
        frame.SetAllowPings(c.set);
        EXPECT_EQ(CheckedText(frame.AllowPingItems), QString::fromLatin1(c.item)) << c.set;
        EXPECT_EQ(frame.GetAllowPings(), c.read) << c.set;
    }
}

TEST(VisitorCommentFrame, HidingOldCommentsReadsAsTheSameNoAsThePingGroup)
{
    TframVisitorComment frame;
    int changes = 0;
    frame.OnSettingsChanged = [&] { ++changes; };
    // Button ids are not the values: id 3 among the comment choices and id 2 among the pings both
    // read back as 0.
    frame.AllowCommentItems->button(3)->click();
    frame.AllowPingItems->button(2)->click();
    EXPECT_EQ(frame.GetAllowComments(), 0);
    EXPECT_EQ(frame.GetAllowPings(), 0);
    // Choosing another radio item changes two buttons, the one switched off and the one switched
    // on. The frame still has to report it once, so two clicks make two reports.
    EXPECT_EQ(changes, 2); // once per change, not per button that changed state
    frame.AllowPingItems->button(2)->click(); // the same item again changes nothing
    EXPECT_EQ(changes, 2);
    // Setting a value from code reports a change just as a click does.
    frame.SetAllowComments(1);
    EXPECT_EQ(changes, 3);
}

// The "My Comment" wizard driven without showing it: the method chosen, its fields filled, Finish
// pressed.
struct Typed {
    // False stands for a trackback, which has an address but no target; target is then not typed
    // in.
    bool pingback = false;
    QString ping;
    QString target;
};

// Runs the frame with its real wizard but without a dialog waiting for a user. Add() stores the
// input in next and triggers the frame's action, the frame calls EntryEditor, and that fills and
// finishes a wizard from next. The fields below record what happened on the way: the messages, the
// number of reported changes, and the page and Back state the wizard opened with.
class MyCommentFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages are collected and answered with OK at once, so no box waits for a click. The
        // handler uses this fixture, so TearDown has to put the previous one back before the
        // fixture goes away.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        frame.OnCommentsChanged = [this] { ++changes; };
        // Stands in for showing the wizard. The wizard works on the entries it is given, and the
        // returned value tells the frame whether the input was taken.
        frame.EntryEditor = [this](TdmArticlePingServer& entries, bool editing) {
            TfrmPvJWizardMyCommentSetup wizard;
            editing ? wizard.PrepareEdit(entries) : wizard.PrepareAdd(entries);
            // Read right after the preparation, before Next can move on: this is the page the
            // wizard opens on. The numbers follow the entries' own types, 0 for a pingback and 1
            // for a trackback, with -1 for any other page.
            const int page = wizard.GetActivePageIndex();
            seenKind = page == TfrmPvJWizardMyCommentSetup::pgPingback ? 0 : page == TfrmPvJWizardMyCommentSetup::pgTrackBack ? 1 : -1;
            // With Back disabled the user cannot return to the choice of method, so the kind of
            // the entry is fixed.
            kindLocked = !wizard.acBack->isEnabled();
            // Only a new entry chooses its method and goes on with Next. An edit opens on the page
            // of its kind already, so next.pingback has to match the kind of the entry being
            // edited.
            if (!editing) {
                (next.pingback ? wizard.rbPingback : wizard.rbTrackBack)->setChecked(true);
                wizard.acNext->trigger();
            }
            if (next.pingback) {
                wizard.edPingbackURL->setText(next.ping);
                wizard.edTargetURL->setText(next.target);
            } else {
                wizard.edTrackBackURL->setText(next.ping);
            }
            // refused input keeps the wizard open: the user gives up with Cancel
            wizard.acNext->trigger();
            // The result is mrOk only if the input was accepted. After a refusal it is something
            // else, which the frame sees as a cancelled wizard.
            return wizard.ModalResult() == mrOk;
        };
    }
    void TearDown() override { pv::setMessageService(previous); }
    // Returns whether the entry was taken, judged by the change counter and not by the list. The
    // input must be in next before the trigger, because the editor reads it while the trigger
    // runs.
    bool Add(const Typed& typed)
    {
        next = typed;
        const int before = changes;
        frame.acAdd->trigger();
        return changes > before;
    }
    // Puts the kind in column 2 first, then the address from column 0 and the target from column
    // 1. A trackback has no target, so its line ends after the address.
    QStringList Listed() const
    {
        QStringList out;
        for (int i = 0; i < frame.cxgMyComment->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = frame.cxgMyComment->topLevelItem(i);
            out << item->text(2) + QLatin1Char(' ') + item->text(0) + (item->text(1).isEmpty() ? QString() : QLatin1Char(' ') + item->text(1));
        }
        return out;
    }

    TframMyComment frame;
    pv::MessageService previous;
    QStringList messages;
    Typed next;
    int changes = 0;
    int seenKind = -1;
    bool kindLocked = false;
};

TEST_F(MyCommentFrame, TakesOnlyFilledWebAddressesAndRefusesRepeats)
{
    // The frame is never shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() tells whether the label would appear together with the frame.
    EXPECT_TRUE(frame.lmdpnfNoMyComment->isVisibleTo(&frame));
    EXPECT_EQ(frame.lblNoMyComment->text(), QStringLiteral("No comment yet."));
    EXPECT_FALSE(frame.acEditComment->isEnabled());
    const struct {
        Typed typed;
        const char* message; // "" when taken
    } cases[] = {
        {{false, QStringLiteral("  http://tb.example.org/trackback/7  ")}, ""},
        {{false, QStringLiteral("HTTP://")}, "Please enter your TrackBack URL."},
        {{false, QStringLiteral("   ")}, "Please enter your TrackBack URL."},
        {{false, QStringLiteral("ftp://files.example.org/tb")}, "Please enter your TrackBack URL."},
        {{false, QStringLiteral("javascript:alert(1)")}, "Please enter your TrackBack URL."},
        {{false, QStringLiteral("tb.example.org/trackback/7")}, "Please enter your TrackBack URL."},
        {{false, QStringLiteral("http://tb.example.org/trackback/7")}, "The link has already been added."},
        {{true, QStringLiteral("http://"), QStringLiteral("http://other.example/post")}, "Please enter your Pingback URL."},
        {{true, QStringLiteral("https://other.example/xmlrpc.php"), QStringLiteral("http://")}, "Please enter your Target Blog Article URL."},
        {{true, QStringLiteral("https://other.example/xmlrpc.php"), QStringLiteral("https://other.example/2024/ünïcode-post/")}, ""},
        // the same service about another post is another pingback; about the same post a repeat
        {{true, QStringLiteral("https://other.example/xmlrpc.php"), QStringLiteral("https://other.example/2024/second/")}, ""},
        {{true, QStringLiteral("https://other.example/xmlrpc.php"), QStringLiteral("https://other.example/2024/second/")}, "The link has already been added."},
        // an address a trackback holds is taken by no pingback, and the other way round
        {{true, QStringLiteral("http://tb.example.org/trackback/7"), QStringLiteral("https://other.example/2024/third/")}, "The link has already been added."},
        {{false, QStringLiteral("https://other.example/xmlrpc.php")}, "The link has already been added."},
    };
    for (const auto& c : cases) {
        messages.clear();
        const bool taken = Add(c.typed);
        // An empty message text marks a row that should be taken.
        EXPECT_EQ(taken, *c.message == 0) << c.typed.ping.toStdString();
        // Compares the whole list, so a refusal must give exactly one message and an accepted
        // entry none.
        EXPECT_EQ(messages, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{}) << c.typed.ping.toStdString();
    }
    EXPECT_EQ(Listed(), (QStringList{"TrackBack http://tb.example.org/trackback/7",
                                     QString::fromUtf8("Pingback https://other.example/xmlrpc.php https://other.example/2024/ünïcode-post/"),
                                     "Pingback https://other.example/xmlrpc.php https://other.example/2024/second/"}));
    EXPECT_FALSE(frame.lmdpnfNoMyComment->isVisibleTo(&frame));
    EXPECT_TRUE(frame.acEditComment->isEnabled());
}

TEST_F(MyCommentFrame, ConfiguresTheCurrentEntryInItsKindAndRemovesIt)
{
    // The values are the id, the address, the target post and the type, so 701 is a trackback and
    // 702 a pingback. Binding an article loads its entries without counting as a change.
    frame.BindArticle(41, {{701, QStringLiteral("http://a.example/tb/1"), QString(), 1},
                           {702, QStringLiteral("http://b.example/xmlrpc"), QStringLiteral("http://b.example/p/2"), 0}});
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(frame.Entries().Modified);
    // Configure and Remove work on the current row, so the pingback is made current first.
    frame.cxgMyComment->setCurrentItem(frame.cxgMyComment->topLevelItem(1));
    // Only the target differs from the stored entry. The address is still its own, which must not
    // count as a repeat.
    next = {true, QStringLiteral("http://b.example/xmlrpc"), QStringLiteral("http://b.example/p/3")};
    frame.acEditComment->trigger();
    EXPECT_EQ(seenKind, 0);
    EXPECT_TRUE(kindLocked);
    EXPECT_EQ(changes, 1);
    // a change that would repeat the other entry is refused and the entry stays
    next = {true, QStringLiteral("http://a.example/tb/1"), QStringLiteral("http://b.example/p/3")};
    frame.acEditComment->trigger();
    // The messages were not cleared in between, so this also shows that the first edit raised
    // none. The refusal comes from the address, which trackback 701 holds; against a trackback the
    // target makes no difference.
    EXPECT_EQ(messages, QStringList{"The link has already been added."});
    EXPECT_EQ(changes, 1);
    const TPvLkArticlePingServerInfoArray entries = frame.GetPingServers();
    ASSERT_EQ(entries.size(), 2);
    // An edit keeps the id of the entry and its place in the list; the target is the one from the
    // accepted edit.
    EXPECT_EQ(entries[1].Id, 702);
    EXPECT_EQ(entries[1].BlogPermalink, QStringLiteral("http://b.example/p/3"));
    EXPECT_EQ(entries[0].Id, 701);
    EXPECT_EQ(entries[0].Type, 1);

    // The second call needs no new selection, because the remaining row becomes current after the
    // first removal. One edit and two removals make three changes.
    frame.acRemove->trigger();
    frame.acRemove->trigger();
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(frame.GetPingServers().isEmpty());
    EXPECT_TRUE(frame.lmdpnfNoMyComment->isVisibleTo(&frame));
    EXPECT_FALSE(frame.acRemove->isEnabled());
    EXPECT_EQ(frame.btnAdd->text(), QStringLiteral("Add"));
    // a double click on the grid's empty area adds
    next = {false, QStringLiteral("http://d.example/tb")};
    // The size leaves room for the point (20, 200) inside the grid. The list is empty by now, so
    // no row lies under it.
    frame.resize(400, 300);
    QTest::mouseDClick(frame.cxgMyComment->viewport(), Qt::LeftButton, {}, QPoint(20, 200));
    EXPECT_EQ(frame.GetPingServers().size(), 1);
    EXPECT_EQ(changes, 4);
}

// The list itself: the duplicate rule per type, ids, the current row.
TEST(ArticlePingServer, DuplicateRuleByType)
{
    TdmArticlePingServer list;
    std::int32_t nextId = 900;
    // Rows added with id 0 get their id from this hook, so the first becomes 901 and the second
    // 902. The expected results below name these ids.
    list.NewId = [&] { return ++nextId; };
    ASSERT_TRUE(list.AddOrUpdateEntry({0, QStringLiteral("http://x.example/ping"), QStringLiteral("http://x.example/a"), 0}));
    ASSERT_TRUE(list.AddOrUpdateEntry({0, QStringLiteral("http://y.example/tb"), QString(), 1}));
    EXPECT_EQ(list.Rows()[0].Id, 901);
    EXPECT_TRUE(list.Modified);
    // duplicateOf is the id of the row that holds the repeat, or 0 if there is none. Two pingbacks
    // repeat each other when address and target are both equal. Between a pingback and a
    // trackback, or between two trackbacks, an equal address is enough.
    const struct {
        const char* url;
        const char* permalink;
        int type;
        std::int32_t duplicateOf;
    } cases[] = {
        {"http://x.example/ping", "http://x.example/a", 0, 901},  // same address and post
        {"http://x.example/ping", "http://x.example/b", 0, 0},    // another post
        {"http://X.example/ping", "http://x.example/a", 0, 0},    // texts compare exactly
        {"http://x.example/ping", "", 1, 901},                    // a trackback to a pingback's address
        {"http://y.example/tb", "http://y.example/post", 0, 902}, // a pingback to a trackback's address
        {"http://y.example/tb", "", 1, 902},
        {"http://y.example/tb", "", 7, 0}, // other types never repeat
    };
    // The third argument is the id of a row to leave out of the search; 0 matches neither 901 nor
    // 902. The search adds nothing, so these rows do not affect each other.
    for (const auto& c : cases)
        EXPECT_EQ(list.FindDuplicate(QString::fromLatin1(c.url), QString::fromLatin1(c.permalink), 0, c.type), c.duplicateOf) << c.url << " " << c.type;
    // a row is no repeat of itself
    EXPECT_EQ(list.FindDuplicate(QStringLiteral("http://y.example/tb"), QString(), 902, 1), 0);
    // The address is already held by trackback 902, but type 7 takes no part in the rule, so the
    // row is added. It has no description either.
    EXPECT_TRUE(list.AddOrUpdateEntry({0, QStringLiteral("http://y.example/tb"), QString(), 7}));
    EXPECT_EQ(list.Rows().last().TypeDescription(), QString());
    EXPECT_EQ(list.Rows()[0].TypeDescription(), QStringLiteral("Pingback"));
    EXPECT_EQ(list.Rows()[1].TypeDescription(), QStringLiteral("TrackBack"));
}

TEST(ArticlePingServer, LoadKeepsStoredIdsAndGetEntriesAppends)
{
    TdmArticlePingServer list;
    // The array starts with an entry of its own, which shows that GetEntries appends to what the
    // caller passes and does not replace it.
    TPvLkArticlePingServerInfoArray out{{5, QStringLiteral("http://kept.example/"), QString(), 1}};
    list.GetEntries(out);
    EXPECT_EQ(out.size(), 1); // an empty list adds nothing
    // The ids run backwards on purpose: 31 stays before 30, so the rows keep the order they were
    // given in and the ids they were stored with. No NewId hook is set here.
    list.LoadEntries(12, {{31, QStringLiteral("http://a.example/"), QString(), 1}, {30, QStringLiteral("http://b.example/"), QStringLiteral("http://c.example/"), 0}});
    EXPECT_EQ(list.ArticleId, 12);
    EXPECT_FALSE(list.Modified);
    list.GetEntries(out);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[1].Id, 31);
    EXPECT_EQ(out[2].Id, 30);
    EXPECT_EQ(out[2].BlogPermalink, QStringLiteral("http://c.example/"));
    // another entry bound: only its rows
    list.LoadEntries(13, {});
    EXPECT_FALSE(list.HasEntries());
    EXPECT_EQ(list.GetEntryCount(), 0);
    TPvLkArticlePingServerInfoRec current;
    // With no rows there is no current entry. The false result is the sign of that, so callers
    // have to check it before using the record.
    EXPECT_FALSE(list.GetCurrentEntry(current));
    list.DeleteCurrentEntry(); // nothing to delete
}

} // namespace
