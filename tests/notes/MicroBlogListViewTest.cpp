// The microblog-list view of the notes module on a real database: the accounts' list tree, the
// shared work area with its microblog pages, the notes module opening editors.
#include "NotesModuleFixture.h"

#include "common/TestSupport.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "microblog_ui/framMicroBlogList.h"
#include "notes/PvQjMicroBlogListViewController.h"
#include "notes/frmPvJNoteEditor.h"

#include <QAction>
#include <QTreeView>

namespace mblistview {

// Checks how the microblog-list view ties together the tree of account lists, the shared work area
// and the microblog actions. The fixture creates the list and account modules, then a work area,
// and has the notes module create the view, which gets the area as its data display before it is
// activated. Tests move between nodes with SelectList and read back titles, action states and
// opened editors. Questions are answered through the base fixture's answer, and their texts
// collect in messages. Teardown starts with the view, because it uses the other objects.
const QString kPasskey = QStringLiteral("{5B1E0C3A-7D21-4A55-9F0E-2C6B8A4D9E10}");

class MicroBlogListView : public notestest::NotesModule {
protected:
    // Each module gets its store before the global pointer is set and the data is loaded.
    void SetUp() override
    {
        NotesModule::SetUp();
        list = std::make_unique<TdmMicroBlogList>();
        list->Store = task->MicroBlogAccount();
        dmMicroBlogList = list.get();
        accounts = std::make_unique<TdmMicroBlogAccount>();
        accounts->Store = task->MicroBlogAccount();
        accounts->StorePasskey = kPasskey;
        dmMicroBlogAccount = accounts.get();
        accounts->LoadData();
        list->LoadLists();

        // The area has no parent widget, so the unique_ptr alone decides when it is destroyed.
        area = std::make_unique<TframNoteList>(nullptr, true);
        area->resize(700, 500);
        // CreateViewController returns a general controller. The cast holds because this kind is
        // the one that yields the microblog-list controller.
        view = static_cast<TPvQjMicroBlogListViewController*>(module->ViewList.CreateViewController(PvNoteViewKind::MicroBlogList));
        ASSERT_NE(view, nullptr);
        // The frame is bound before the view becomes active, so activation already has a work area
        // to fill.
        static_cast<TPvQjFrameControl*>(view->DataDisplay->Control.get())->Frame = area.get();
        view->Active = true;
        view->Activate();
    }
    // The view is null when SetUp stopped before creating it, hence the check. It is removed
    // through the module's list, which owns it, while the work area and the modules it uses still
    // exist.
    void TearDown() override
    {
        if (view)
            module->ViewList.RemoveController(view);
        view = nullptr;
        area.reset();
        dmMicroBlogAccount = nullptr;
        accounts.reset();
        dmMicroBlogList = nullptr;
        list.reset();
        NotesModule::TearDown();
    }

    // Returns the id that UpdateAccount writes into the record; the tests use it to address the
    // account's nodes in the tree.
    std::int32_t addAccount(const QString& name)
    {
        TPvLkMicroBlogAccountRec a;
        a.AccountName = name;
        a.Username = name.toLower();
        a.AccountUserId = QStringLiteral("id-") + a.Username;
        a.DisplayName = QStringLiteral("Display ") + name;
        a.Homepage = QStringLiteral("https://example.org/") + a.Username;
        a.HostId = 2;
        a.Password = QStringLiteral("pw");
        QString error;
        EXPECT_TRUE(accounts->UpdateAccount(a, &error)) << error.toStdString();
        return a.AccountId;
    }

    // The shown title and boldness of the account's "Latest" node.
    std::pair<QString, bool> latestNode(std::int32_t accountId)
    {
        // Locating the list makes it the tree's current node, and title and font are then read
        // from that index. The call therefore moves the tree as a side effect.
        TframMicroBlogList* tree = view->ListFrame();
        EXPECT_TRUE(tree->LocateAccountList(accountId, PvMicroBlogListType::Latest));
        const QModelIndex index = tree->Tree()->currentIndex();
        return {index.data().toString(), index.data(Qt::FontRole).value<QFont>().bold()};
    }

    // Runs several rounds because handling one event can post another. It does not wait: with
    // nothing pending it returns at once.
    void pump()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<TdmMicroBlogList> list;
    std::unique_ptr<TdmMicroBlogAccount> accounts;
    std::unique_ptr<TframNoteList> area;
    // A plain pointer, since the view is created and removed through module->ViewList.
    TPvQjMicroBlogListViewController* view = nullptr;
};

TEST_F(MicroBlogListView, IsTheModulesThirdViewAndBindsTheListTree)
{
    TPvQjMyNotesSupportedViewArray views;
    module->GetSupportedViews(views);
    ASSERT_EQ(views.size(), 2);
    EXPECT_EQ(views.first().Name, QStringLiteral("MicroBlogAccountView"));
    EXPECT_EQ(views.first().ViewKind, PvNoteViewKind::MicroBlogList);
    EXPECT_FALSE(view->IsNoteView());
    // The tree placed on the navigation side must be the same object that ListFrame returns,
    // because the tests reach the tree through ListFrame.
    EXPECT_EQ(static_cast<TPvQjFrameControl*>(view->NavigationDisplay->Control.get())->Frame.data(), view->ListFrame());
    // Tag 6 is not used; the other twenty are there.
    EXPECT_EQ(view->MicroBlogActions().size(), 21);
    EXPECT_EQ(view->MicroBlogAction(6), nullptr);
}

TEST_F(MicroBlogListView, SelectingLatestTurnsTheUnreadCountIntoTheTotal)
{
    const std::int32_t id = addAccount(QStringLiteral("Alpha"));
    // Called once the account exists, so the tree is built with its nodes.
    view->InitView();
    // Three new messages arrive while another node is shown.
    view->PostNewCounts(id, 3);
    pump();
    auto [title, bold] = latestNode(id);
    // The title gives unread and total: three new messages make "3/3", and a bold node marks that
    // some are unread.
    EXPECT_EQ(title, QStringLiteral("Latest (3/3)"));
    EXPECT_TRUE(bold);

    // Selecting the node counts its messages as seen. The unread number drops from 3 to 0, the
    // total stays 3 and the bold type goes.
    ASSERT_TRUE(view->SelectList(id, PvMicroBlogListType::Latest));
    EXPECT_EQ(view->SelectedList().MicroBlogListType, PvMicroBlogListType::Latest);
    EXPECT_EQ(view->SelectedList().AccountId, id);
    pump();
    std::tie(title, bold) = latestNode(id);
    EXPECT_EQ(title, QStringLiteral("Latest (0/3)"));
    EXPECT_FALSE(bold);
}

// Selects one node type after the other and checks which actions are enabled. The account group,
// remove and refresh belong to the Account node, while follow is off at the root alone.
TEST_F(MicroBlogListView, ActionsFollowTheNodeTypeAndAnEmptyWorkAreaDisablesStatusActions)
{
    const std::int32_t id = addAccount(QStringLiteral("Alpha"));
    view->InitView();
    struct Case {
        int type;
        bool account; // tags 1, 4, 5
        bool remove;  // tag 3
        bool refresh; // tag 2
        bool follow;  // tag 7
    };
    const Case cases[] = {
        {PvMicroBlogListType::Root, false, false, false, false},
        {PvMicroBlogListType::TimeMachine, false, false, false, true},
        {PvMicroBlogListType::Account, true, true, true, true},
        {PvMicroBlogListType::Latest, false, false, false, true},
        {PvMicroBlogListType::Archive, false, false, false, true},
        {PvMicroBlogListType::Connections, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The account id is passed for the Root and TimeMachine nodes too; the check after it
        // looks at the type of the node reached.
        ASSERT_TRUE(view->SelectList(id, c.type));
        EXPECT_EQ(view->SelectedList().MicroBlogListType, c.type);
        // Nothing is listed: no status action, whatever the node.
        for (int tag : {1, 2, 3, 4})
            EXPECT_FALSE(view->Action(tag)->isEnabled()) << "note action " << tag;
        EXPECT_FALSE(view->MicroBlogAction(9)->isEnabled());
        // Action and MicroBlogAction number their tags separately. Tag 2 is a note action in the
        // first and refresh in the second, so a tag means nothing without its set.
        for (int tag : {1, 4, 5})
            EXPECT_EQ(view->MicroBlogAction(tag)->isEnabled(), c.account) << "tag " << tag;
        EXPECT_EQ(view->MicroBlogAction(3)->isEnabled(), c.remove);
        EXPECT_EQ(view->MicroBlogAction(2)->isEnabled(), c.refresh);
        EXPECT_EQ(view->MicroBlogAction(7)->isEnabled(), c.follow);
    }
}

TEST_F(MicroBlogListView, RemovingAnAccountAsksAndAUserListDoesNot)
{
    const std::int32_t id = addAccount(QStringLiteral("Alpha"));
    view->InitView();
    ASSERT_TRUE(view->SelectList(id, PvMicroBlogListType::Account));

    // Action 3 asks before it removes an account. With No, the question is shown but both the
    // account and its node stay.
    answer = kMrNo;
    view->ExecuteMicroBlogAction(3);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("Are you sure you want to remove \"Alpha\" ?"));
    EXPECT_TRUE(accounts->HasAccounts());
    EXPECT_TRUE(view->ListFrame()->LocateAccountList(id, PvMicroBlogListType::Account));

    answer = kMrYes;
    view->ExecuteMicroBlogAction(3);
    // The list of messages was not cleared after the first question, so the second one brings the
    // count to 2.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_FALSE(accounts->HasAccounts());
    EXPECT_FALSE(view->ListFrame()->LocateAccountList(id, PvMicroBlogListType::Account));
    TPvLkMicroBlogAccountRec gone;
    TPvQjExecResultRec r;
    // Asks the store with the same passkey the account was saved with, so a refusal here means
    // that the account is gone.
    EXPECT_FALSE(task->MicroBlogAccount()->GetAccount(id, kPasskey, gone, r));

    // Emptied so that the final check sees nothing but messages raised by removing user lists.
    messages.clear();
    // Goes through each user list type with a record built on the spot. Its id is 5000 plus the
    // type and its parent is the account; only the absence of a question is checked.
    for (int type = PvMicroBlogListType::FirstUserList; type <= PvMicroBlogListType::LastUserList; ++type) {
        TPvLkNoteMicroBlogListInfoRec userList;
        userList.Id = 5000 + type;
        userList.Pid = id;
        userList.MicroBlogListName = QStringLiteral("Friends");
        userList.MicroBlogListType = std::uint8_t(type);
        view->RemoveAccountOrList(userList);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MicroBlogListView, ReplyRetweetAndDirectMessageOpenANewNoteInTheirMode)
{
    // The status is stored and read back, so it carries a real id. The editors opened for it must
    // not take that id over.
    const std::int32_t stored = addNote(QStringLiteral("a downloaded status"));
    TPvLkNoteDataController controller;
    ASSERT_TRUE(module->GetNote(stored, controller));
    const TPvQjNoteInfoRec status = controller.Notes.first();

    // What reaches the module (the editor takes the mode), and the editors it opened.
    QList<QPair<std::int32_t, int>> opened;
    // Keeps a copy of the module's handler. The replacement notes ids and modes and then calls the
    // copy, so the editors really open.
    auto open = module->ViewList.OnOpenNotes;
    module->ViewList.OnOpenNotes = [&](const TPvQjNoteInfoArray& notes, int mode) {
        for (const TPvQjNoteInfoRec& n : notes)
            opened.append({n.Id, mode});
        open(notes, mode);
    };
    // Pairs each callback of the work area with the mode it must produce: 1 for a retweet, 2 for a
    // reply, 3 for a direct message. The pairs hold references, so the work area's own callbacks
    // are called.
    const std::pair<std::function<void(const TPvQjNoteInfoRec&)>&, int> requests[] = {
        {area->OnRetweet, 1}, {area->OnReply, 2}, {area->OnDirectMessage, 3}};
    for (const auto& [request, mode] : requests) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(request);
        request(status);
        ASSERT_FALSE(opened.isEmpty());
        // Id 0 shows that the module was asked for a new note, although the request passed a
        // stored one.
        EXPECT_EQ(opened.takeLast(), (QPair<std::int32_t, int>{0, mode}));
        // Editors of earlier rounds stay open, so after the rounds for modes 1, 2 and 3 there are
        // one, two and three of them. Each must hold the status text under id 0.
        int editors = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* editor = qobject_cast<TfrmPvJNoteEditor*>(w); editor && editor->isVisible()) {
                ++editors;
                EXPECT_FALSE(editor->IsEditingNote(stored));
                EXPECT_EQ(editor->CurrentNote().Id, 0);
                EXPECT_EQ(editor->CurrentNote().Content, status.Content);
            }
        // Never the stored note's editor: a new one each time.
        EXPECT_EQ(editors, mode);
    }
}

TEST_F(MicroBlogListView, FocusingAFriendAddsItToTheFocusList)
{
    const std::int32_t id = addAccount(QStringLiteral("Alpha"));
    TPvLkMicroBlogFriendRec friendRec;
    friendRec.ServerUserId = QStringLiteral("u-77");
    friendRec.Username = QStringLiteral("bob");
    friendRec.DisplayName = QStringLiteral("Bob");
    ASSERT_GT(accounts->AddFriend(id, PvMicroBlogFriendKind::Following, friendRec), 0);
    // AddFriend gets the account as its own argument, but OnFocusFriend receives just the record
    // and a number, so the record has to name the account itself.
    friendRec.AccountId = id;
    ASSERT_TRUE(area->OnFocusFriend);
    area->OnFocusFriend(friendRec, 1);
    ASSERT_EQ(messages.size(), 1);
    // The message names the friend by display name, "Bob", not by the username "bob".
    EXPECT_EQ(messages.first(), QStringLiteral("\"Bob\" has been successfully added to the focus list."));
}

} // namespace mblistview
