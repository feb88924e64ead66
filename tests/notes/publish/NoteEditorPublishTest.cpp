// The note editor publishing through the real hub on the real microblog service (the loopback peer):
// one job per target account, the hub's broadcasts and the job list both followed with each job
// counted once, replies and direct messages as the service's own operations, the length questions,
// the publishing key, and the texts a reply or retweet starts with.
#include "microblog_ui/MicroBlogWizardFixture.h"

#include "core/PvQjFileDataUtils.h"
#include "editor_window/PvJFormMessages.h"
#include "notes/frmPvJNoteEditor.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/CommandBar.h"
#include "task_hub/PvJQeTaskHubMessages.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

using namespace mbwizard;
using pvtest::MicroBlogPeer;
using pvtest::pumpUntil;

namespace {

// Chromium refuses to start as root with its sandbox on; only the tests turn it off.
const bool kSandboxOff = [] {
    // This runs while the program's globals are initialised, ahead of main. The attribute has to
    // be set before the application object is constructed, so SetUp would be too late for it.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// The hub's broadcasts go to every form, as the program's host sends them.
class EditorHubHost : public RecordingHubHost {
public:
    // The message is recorded before it is passed on, so the list already holds it while the forms
    // are handling it.
    void BroadcastFormMessage(int msg, qintptr w, qintptr l) override
    {
        broadcasts.append({msg, w, l});
        PvJBroadcastFormMessage(msg, w, l);
    }
    // One entry per broadcast, in order of arrival: the message number at index 0, then its two
    // parameters. For the publishing messages the first parameter is the note's id.
    QList<QList<qintptr>> broadcasts;
};

// Both values go into the XML as they are, without escaping, so callers must pass text that has no
// markup characters. The two-argument form of arg fills both places in one pass, so a percent sign
// in the id is not taken for a placeholder.
QString statusXml(const QString& id, const QString& text)
{
    return QStringLiteral("<?xml version=\"1.0\"?><status><id>%1</id><text>%2</text><user><id>id-me</id><screen_name>me</screen_name>"
                          "<name>Me</name></user></status>")
        .arg(id, text);
}

// Connects the hub to the open editors through a host that really delivers its broadcasts, and
// keeps track of the editors a test creates, so that those still open at the end are destroyed.
class NoteEditorPublish : public MicroBlogWizardFixture {
protected:
    void SetUp() override
    {
        MicroBlogWizardFixture::SetUp();
        hub->SetHost(&editorHost);
        pvtest::loadServiceLibraries({"PvLkHTMLEditor"});
    }
    void TearDown() override
    {
        // An editor that the test has already deleted is null here. The rest go before the base
        // tears down, because their save callback uses its database.
        for (const QPointer<TfrmPvJNoteEditor>& e : editors)
            delete e.data();
        MicroBlogWizardFixture::TearDown();
    }

    TfrmPvJNoteEditor* newEditor()
    {
        auto* editor = new TfrmPvJNoteEditor;
        editors << editor;
        // Stands in for the notes module's save. Id 0 means the note is not stored yet, so it is
        // added, and success is a new id above 0; any other id is updated. The id is recorded
        // after the store call, so that a new note's own id is kept and not the 0 it came with.
        editor->SetOnSaveNote([this](TPvQjNoteInfoRec& note, bool& ok, QString& error) {
            TPvQjExecResultRec r;
            ok = note.Id == 0 ? db->Note()->AddNote(note, r) > 0 : db->Note()->UpdateNote(note, r);
            error = r.Message;
            lastSaved = note.Id;
        });
        return editor;
    }

    // The service's limit as the provider table gives it (the table holds only the services the
    // hub's service library lists).
    void setLimit(std::int32_t hostId, int limit, int countType, bool image)
    {
        // Starts from what the account module already knows of the service and changes only the
        // limits, so that a newly added provider keeps its other values. An existing row is edited
        // in place instead.
        TPvLkMicroBlogServerInfoRec info;
        accounts->GetServerInfo(hostId, info);
        info.ServiceCode = hostId;
        info.Name = QStringLiteral("Service %1").arg(hostId);
        info.AdditionalInfo.ContentLimit = limit;
        info.AdditionalInfo.LengthCountType = std::uint8_t(countType);
        info.AdditionalInfo.PictureSupported = image ? 1 : 0;
        pv::DataCursor& c = *accounts->cdsMicroBlogServiceProviderProcess;
        if (c.locate(QStringLiteral("ProviderId"), pv::DataValue(int(hostId)))) {
            c.edit();
            c.setValue(QStringLiteral("ContentMaxLength"), limit);
            c.setValue(QStringLiteral("LengthCountType"), countType);
            c.setValue(QStringLiteral("SupportImage"), image);
            c.post();
        } else {
            accounts->AddProvider(info);
        }
        TPvLkMicroBlogServerInfoRec back;
        accounts->GetServerInfo(hostId, back);
        // Read back because a limit that was not taken would make the length questions fail for no
        // visible reason. An ASSERT in a helper only leaves the helper: the test itself goes on.
        ASSERT_EQ(back.AdditionalInfo.ContentLimit, limit);
    }

    // Requests the peer got: "METHOD path" with the form's values.
    static QList<QJsonObject> requests(const QString& path)
    {
        // Picks the entries by path alone, in the order of the peer's log. The log covers
        // everything since the last reset, so a test that counts requests over several cases has
        // to reset the peer in between.
        QList<QJsonObject> out;
        for (const QJsonValue v : MicroBlogPeer::instance().log())
            if (v.toObject().value(QStringLiteral("path")).toString() == path)
                out << v.toObject();
        return out;
    }
    // The values the request's form carried (the services name their fields each their own way).
    static QStringList formValues(const QJsonObject& request)
    {
        // A JSON object is walked in the order of its keys, not in the order the form was sent, so
        // callers should look for a value and not rely on its position.
        QStringList values;
        const QJsonObject form = request.value(QStringLiteral("form")).toObject();
        for (auto it = form.begin(); it != form.end(); ++it)
            values << it.value().toString();
        return values;
    }

    QStringList postRows(std::int32_t noteId)
    {
        // Each row reads account|type|status, as in 1|2|-1. Sorting by account lets a test list
        // the expected rows in the order it stored the accounts.
        return rows(QStringLiteral("select PQZJMBP_PQZJMBA_ID, PQZJMBP_POST_TYPE, PQZJMBP_POST_STATUS from PV_QZJ_MICRO_BLOG_POST "
                                   "where PQZJMBP_PQZJN_ID = %1 order by PQZJMBP_PQZJMBA_ID")
                        .arg(noteId));
    }

    // A friend's message on the account as the notes module opens it for an answer: a new note (id 0)
    // carrying the message's post.
    static TPvQjNoteInfoRec friendMessage(std::int32_t accountId, const QString& serverPostId)
    {
        TPvQjNoteInfoRec note;
        note.Content = QStringLiteral("What a sunny day");
        note.OwnNote = false;
        TPvLkMicroBlogPostRec post;
        // The server's own id of the message being answered. A reply has to name it, and the reply
        // test looks for this value in the request that was sent.
        post.ServerPostId = serverPostId;
        post.AccountId = accountId;
        post.HostId = kJiwai;
        post.PostType = 6;
        post.Sender.UserId = QStringLiteral("u-77");
        post.Sender.Username = QStringLiteral("friend");
        post.Sender.DisplayName = QStringLiteral("A Friend");
        post.PostHTMLContent = note.Content;
        note.Posts << post;
        return note;
    }

    EditorHubHost editorHost;
    // Keeps the id for tests whose editor clears itself after publishing and then no longer knows
    // which note it saved.
    std::int32_t lastSaved = 0;
    QList<QPointer<TfrmPvJNoteEditor>> editors;
};

TEST_F(NoteEditorPublish, TheEditorsModesAreTheHubsKindsAndTheLibrarysModes)
{
    // The editor and the hub each have their own enumeration, and the names do not always match:
    // the editor's PrivateMessage is the hub's DirectMessage. A wrong pair would publish a message
    // as the wrong operation.
    EXPECT_EQ(TfrmPvJNoteEditor::HubStatusKind(PvNoteEditKind::NewMessage), PvHubStatusKind::New);
    EXPECT_EQ(TfrmPvJNoteEditor::HubStatusKind(PvNoteEditKind::Retweet), PvHubStatusKind::Retweet);
    EXPECT_EQ(TfrmPvJNoteEditor::HubStatusKind(PvNoteEditKind::Reply), PvHubStatusKind::Reply);
    EXPECT_EQ(TfrmPvJNoteEditor::HubStatusKind(PvNoteEditKind::PrivateMessage), PvHubStatusKind::DirectMessage);
}

TEST_F(NoteEditorPublish, ANoteToTwoAccountsMakesTwoJobsEachCountedOnceAndSendToComesBack)
{
    struct Case {
        const char* name;
        int peerStatus;
        const char* after; // ActionAfterPublish
        bool cleared;
    };
    // Clearing needs both a successful publish and the option. The refused case keeps the text
    // although the option asks for clearing, and the last case keeps it although the publish went
    // through.
    const Case cases[] = {
        {"published, then cleared", 200, "ClearEditor", true},
        {"refused: nothing cleared", 500, "ClearEditor", false},
        {"published, nothing to do after", 200, "None", false},
    };
    const std::int32_t a = storeAccount(QStringLiteral("Home"), QStringLiteral("home"));
    const std::int32_t b = storeAccount(QStringLiteral("Work"), QStringLiteral("work"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // The counts below are exact, so each case starts with an empty request log and an empty
        // list of broadcasts.
        MicroBlogPeer::instance().reset();
        editorHost.broadcasts.clear();
        setOption(QStringLiteral("MicroBlog"), QStringLiteral("ActionAfterPublish"), QString::fromLatin1(c.after));
        // Both accounts are on the same service and post to the same path, so the scripted answer
        // has to repeat to serve the second request too.
        MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
                                        c.peerStatus == 200 ? statusXml(QStringLiteral("s{n}"), QStringLiteral("x")) : QStringLiteral("down"),
                                        QJsonObject{{"repeat", true}, {"status", c.peerStatus}});
        TfrmPvJNoteEditor* editor = newEditor();
        editor->OpenNote(TPvQjNoteInfoRec{});
        const QString text = QStringLiteral("Off to the harbour %1").arg(n);
        editor->cxmmContent->setPlainText(text);
        // This is a reference into the editor, so the changes made through it take effect there
        // directly. A recipient with no date set is published at once; a date in the future would
        // schedule it.
        TPvJSelectedRecipientInfo& to = editor->Recipients();
        to.Mode = PvRecipientMode::Accounts;
        to.AddRecipient(a, QStringLiteral("Home"), pv::kDateTimeNotSet);
        to.AddRecipient(b, QStringLiteral("Work"), pv::kDateTimeNotSet);

        editor->acPublish->trigger();
        // The id is read right after the trigger, when the note is saved but the jobs are still
        // running. It has to be taken now, because in the first case the editor later clears
        // itself and its id goes back to 0.
        const std::int32_t noteId = editor->CurrentNote().Id;
        ASSERT_GT(noteId, 0);
        EXPECT_TRUE(editor->IsPublishing());
        EXPECT_FALSE(editor->btnSendTo->isEnabled());
        EXPECT_FALSE(editor->pbPublish->isHidden());
        // One step of the bar for each target account.
        EXPECT_EQ(editor->pbPublish->maximum(), 2);
        ASSERT_TRUE(pumpUntil([&] { return !editor->IsPublishing(); }));
        // Both paths report each job: the later reports change nothing.
        ASSERT_TRUE(pumpUntil([&] { return editorHost.broadcasts.size() == 2; }));
        // Gives a late second report of the same job the chance to arrive before the counts are
        // checked. If the job list and the broadcasts were both counted, the total would be 4 and
        // not 2.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(editor->ProcessedCount(), 2);
        EXPECT_EQ(editor->FailureCount(), c.peerStatus == 200 ? 0 : 2);

        const QList<QJsonObject> sent = requests(QStringLiteral("/statuses/update.xml"));
        ASSERT_EQ(sent.size(), 2);
        for (const QJsonObject& r : sent) {
            // the text in the service's status field, after the program's source pair
            const QJsonObject form = r.value(QStringLiteral("form")).toObject();
            EXPECT_EQ(form.value(QStringLiteral("status")).toString(), text) << QJsonDocument(r).toJson().toStdString();
            EXPECT_EQ(form.value(QStringLiteral("source")).toString(), QStringLiteral("Jotara"));
            EXPECT_EQ(form.size(), 2) << QJsonDocument(r).toJson().toStdString();
        }
        ASSERT_EQ(editorHost.broadcasts.size(), 2);
        for (const QList<qintptr>& m : editorHost.broadcasts) {
            EXPECT_EQ(m[0], c.peerStatus == 200 ? FORMS_MB_PUBLISHED : FORMS_MB_PUBLISH_FAILED);
            EXPECT_EQ(m[1], noteId);
        }
        // The note is published to both accounts (online rows), or its rows wait for a retry.
        const QString status = c.peerStatus == 200 ? QStringLiteral("-1") : QStringLiteral("2");
        // Each account has its own row of type 2, with status -1 after a publish and 2 after a
        // refusal. Two different statuses for one note would mean that the jobs were not handled
        // alike.
        EXPECT_EQ(postRows(noteId), (QStringList{QStringLiteral("%1|2|%2").arg(a).arg(status), QStringLiteral("%1|2|%2").arg(b).arg(status)}));

        EXPECT_TRUE(editor->btnSendTo->isEnabled());
        EXPECT_TRUE(editor->cxtedReceipient->isEnabled());
        EXPECT_TRUE(editor->cxmmContent->isEnabled());
        EXPECT_TRUE(editor->dxribNoteEditor->isEnabled());
        EXPECT_TRUE(editor->pbPublish->isHidden());
        // Id 0 means that the editor has moved on to a new note; otherwise it still holds the one
        // it saved. The id and the text have to agree, so both are compared with the same
        // expectation.
        EXPECT_EQ(editor->CurrentNote().Id == 0, c.cleared);
        EXPECT_EQ(editor->cxmmContent->toPlainText().isEmpty(), c.cleared);
        // The pin keeps the targets for the next message.
        EXPECT_EQ(editor->Recipients().Recipients.size(), 2);
        // Removed before the next case, so that this editor does not receive that case's
        // broadcasts. Its entry in the fixture's list turns null.
        delete editor;
    }
}

TEST_F(NoteEditorPublish, OnlyScheduledStatusesLeaveTheWindowFreeAtOnce)
{
    const std::int32_t a = storeAccount(QStringLiteral("Home"), QStringLiteral("home"));
    setOption(QStringLiteral("MicroBlog"), QStringLiteral("ActionAfterPublish"), QStringLiteral("ClearEditor"));
    TfrmPvJNoteEditor* editor = newEditor();
    editor->OpenNote(TPvQjNoteInfoRec{});
    editor->cxmmContent->setPlainText(QStringLiteral("Later"));
    // The future time makes this a scheduled status. As it is the only recipient, there is no job
    // for the editor to wait for.
    editor->Recipients().AddRecipient(a, QStringLiteral("Home"), pv::Now() + 1.0);
    editor->Publish();
    // By now the editor has cleared itself, so the note's id is taken from the save callback.
    const std::int32_t noteId = lastSaved;
    EXPECT_FALSE(editor->IsPublishing());
    EXPECT_TRUE(editor->pbPublish->isHidden());
    EXPECT_TRUE(editor->cxmmContent->toPlainText().isEmpty()); // the after-publishing action ran
    const QStringList post = rows(QStringLiteral("select PQZJMBP_ID from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_PQZJN_ID = %1").arg(noteId));
    ASSERT_EQ(post.size(), 1);
    TPvJQeTaskTaskInfoRec job;
    // The job is found through the post's id, not the note's. It shows that the status was handed
    // to the hub even though the peer has received no request.
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByReference(300, post[0].toInt(), job));
    EXPECT_EQ(job.Status, 5);
    EXPECT_TRUE(requests(QStringLiteral("/statuses/update.xml")).isEmpty());
}

TEST_F(NoteEditorPublish, AReplyNamesTheStatusAndADirectMessageGoesAsOne)
{
    const std::int32_t a = storeAccount(QStringLiteral("Home"), QStringLiteral("home"));
    // Both operations get an answer, so a message sent the wrong way would not fail on its own. It
    // is the request counts per path that tell a reply from a direct message.
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
                                    statusXml(QStringLiteral("r1"), QStringLiteral("reply")), QJsonObject{{"repeat", true}});
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/direct_messages/new.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><direct_message><id>m1</id><text>x</text><sender><id>id-me</id>"
                                                   "<screen_name>me</screen_name></sender></direct_message>"),
                                    QJsonObject{{"repeat", true}});

    // A reply: the friend is the recipient and the memo starts with the mention.
    TfrmPvJNoteEditor* reply = newEditor();
    reply->OpenNote(friendMessage(a, QStringLiteral("9001")), PvNoteEditKind::Reply);
    EXPECT_TRUE(reply->SourceStatusShown());
    EXPECT_FALSE(reply->btnSendTo->isEnabled());
    ASSERT_EQ(reply->Recipients().Recipients.size(), 1);
    EXPECT_EQ(reply->Recipients().Recipients[0].Name, QStringLiteral("friend"));
    EXPECT_EQ(reply->cxtedReceipient->text(), QStringLiteral("\"friend@Home\""));
    EXPECT_TRUE(reply->cxmmContent->toPlainText().contains(QStringLiteral("friend"))) << reply->cxmmContent->toPlainText().toStdString();
    // This replaces the whole memo, the prepared mention included, so the mention is written out
    // again and the exact text of the request is known.
    reply->cxmmContent->setPlainText(QStringLiteral("@friend Indeed it is"));
    reply->Publish();
    ASSERT_TRUE(pumpUntil([&] { return !reply->IsPublishing(); }));
    EXPECT_EQ(reply->FailureCount(), 0);
    const QList<QJsonObject> updates = requests(QStringLiteral("/statuses/update.xml"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_TRUE(formValues(updates[0]).contains(QStringLiteral("@friend Indeed it is")));
    EXPECT_TRUE(formValues(updates[0]).contains(QStringLiteral("9001"))) << QJsonDocument(updates[0]).toJson().toStdString();
    EXPECT_TRUE(requests(QStringLiteral("/direct_messages/new.xml")).isEmpty());

    // A private message: the memo starts empty and the text goes as a direct message to the friend.
    TfrmPvJNoteEditor* dm = newEditor();
    dm->OpenNote(friendMessage(a, QStringLiteral("9002")), PvNoteEditKind::PrivateMessage);
    EXPECT_TRUE(dm->cxmmContent->toPlainText().isEmpty());
    dm->cxmmContent->setPlainText(QStringLiteral("Lunch?"));
    dm->Publish();
    ASSERT_TRUE(pumpUntil([&] { return !dm->IsPublishing(); }));
    EXPECT_EQ(dm->FailureCount(), 0);
    const QList<QJsonObject> messages = requests(QStringLiteral("/direct_messages/new.xml"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(formValues(messages[0]).contains(QStringLiteral("Lunch?")));
    EXPECT_TRUE(formValues(messages[0]).contains(QStringLiteral("friend"))) << QJsonDocument(messages[0]).toJson().toStdString();
    EXPECT_EQ(requests(QStringLiteral("/statuses/update.xml")).size(), 1); // only the reply
    // The last save was the direct message's, so this is its post: type 4, where an ordinary
    // message is stored as type 2.
    EXPECT_EQ(postRows(lastSaved), QStringList{QStringLiteral("%1|4|-1").arg(a)});
}

TEST_F(NoteEditorPublish, TooLongForAServiceAsksTheQuestionsInOrder)
{
    // Three services: a short one without pictures, a short one with pictures, one without a limit.
    const std::int32_t plain = storeAccount(QStringLiteral("Plain"), QStringLiteral("p"), kJiwai);
    const std::int32_t pictures = storeAccount(QStringLiteral("Pictures"), QStringLiteral("q"), 4);
    const std::int32_t free = storeAccount(QStringLiteral("Free"), QStringLiteral("r"), 3);
    // The text used below has 21 characters, so it is over the limit of 10 for the first two
    // services. A limit of 0 means none, which is why the third account takes part without being
    // asked about.
    setLimit(kJiwai, 10, 1, false);
    setLimit(4, 10, 0, true);
    setLimit(3, 0, 1, false);
    const QString plainLine = QStringLiteral("\"Plain\" account only supports up to 10 characters.");
    const QString picturesLine = QStringLiteral("\"Pictures\" account only supports up to 10 characters.");

    // The answers are given in the order the questions come, and the second question is reached
    // only after Yes to the first. The number of questions is therefore part of what each case
    // expects.
    struct Case {
        const char* name;
        std::deque<int> answers;
        int questions;
        bool published;
    };
    const Case cases[] = {
        {"No to the first: nothing", {kMrNo}, 1, false},
        {"Cancel to the picture question: nothing", {kMrYes, kMrCancel}, 2, false},
        {"Yes and No: as text", {kMrYes, kMrNo}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmPvJNoteEditor* editor = newEditor();
        editor->OpenNote(TPvQjNoteInfoRec{});
        editor->cxmmContent->setPlainText(QStringLiteral("Twenty-one characters"));
        // The recipients are named by their id numbers here, while the questions are expected to
        // say "Plain" and "Pictures": the name in a question comes from the account, not from the
        // recipient.
        for (std::int32_t id : {plain, pictures, free})
            editor->Recipients().AddRecipient(id, QString::number(id), pv::kDateTimeNotSet);
        asked.clear();
        answers = c.answers;
        editor->Publish();
        // Has to stop the test on a wrong count, because the lines below read the questions by
        // index.
        ASSERT_EQ(int(asked.size()), c.questions) << askedTexts().join(u'|').toStdString();
        EXPECT_TRUE(asked[0].text.startsWith(plainLine + QStringLiteral("\r\n\r\nYou may try to shorten your message or don't select")))
            << asked[0].text.toStdString();
        // The first question covers only the service without pictures. The one that accepts
        // pictures waits for the second question, which has another way out to offer.
        EXPECT_FALSE(asked[0].text.contains(picturesLine));
        if (c.questions > 1)
            EXPECT_TRUE(asked[1].text.startsWith(picturesLine + QStringLiteral("\r\n\r\nYou may try to shorten your message or publish")));
        // The note is saved either way; jobs only when published.
        const std::int32_t noteId = editor->CurrentNote().Id;
        ASSERT_GT(noteId, 0);
        EXPECT_EQ(postRows(noteId).size(), c.published ? 3 : 0);
        EXPECT_EQ(editor->IsPublishing(), c.published);
        delete editor;
    }
}

TEST_F(NoteEditorPublish, LengthsAreCountedAsTheServiceCounts)
{
    // The program's code page has one byte per character; UTF-16 counts a character outside the
    // basic plane twice.
    const QString text = QStringLiteral("caf\u00e9 ") + QString::fromUcs4(U"\U0001F600");
    // The text is five characters, "café" and a space, followed by one emoji. Kind 0 counts 5 + 1
    // = 6, kind 1 counts 5 + 2 = 7 because the emoji takes a surrogate pair, and a kind outside
    // these two throws instead of returning a length.
    EXPECT_EQ(TfrmPvJNoteEditor::MeasureLength(text, 0), 6);
    EXPECT_EQ(TfrmPvJNoteEditor::MeasureLength(text, 1), 7);
    EXPECT_THROW(TfrmPvJNoteEditor::MeasureLength(text, 2), pv::Exception);
}

TEST_F(NoteEditorPublish, ReplyAndRetweetFormatsFillTheirPlaceholders)
{
    TPvLkMicroBlogPostRec post;
    post.Sender.Username = QStringLiteral("ann");
    post.Sender.DisplayName = QStringLiteral("Ann B");
    struct Case {
        const char* name;
        const char* format;
        std::uint8_t bits;
        const char* text;
        int caret;
    };
    // Bit 1 turns on the user name and bit 8 the comment; a placeholder whose bit is off stays in
    // the text as written. The comment is replaced by nothing and the caret goes to its place: in
    // the first case "RT @ann " is 8 characters, "(Ann B): " 9 and "hi " 3, which puts it at 20.
    const Case cases[] = {
        {"all placeholders, twice", "RT @[username] ([displayname]): [message] [comment]//[username]", 1 | 2 | 4 | 8, "RT @ann (Ann B): hi //ann", 20},
        {"comment first", "[comment] RT @[username]", 1 | 8, " RT @ann", 0},
        {"bits off leave the words", "@[username] [message]", 0, "@[username] [message]", 0},
        {"no comment bit: caret at the start", "[comment]@[username]", 1, "[comment]@ann", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no case expects, so a call that leaves the caret unset fails even
        // where 0 is the right answer.
        int caret = -1;
        EXPECT_EQ(TfrmPvJNoteEditor::FillFormat(QString::fromLatin1(c.format), c.bits, post, QStringLiteral("hi"), caret),
                  QString::fromLatin1(c.text));
        EXPECT_EQ(caret, c.caret);
    }
    // A default record mentions the user name, type 1 the display name, and type 2 gives no
    // mention at all. Where there is a mention it ends in a space, so typing can go on directly
    // after it.
    TPvLkMicroBlogServerInfoRec server;
    EXPECT_EQ(TfrmPvJNoteEditor::Mention(server, QStringLiteral("ann"), QStringLiteral("Ann B")), QStringLiteral("@ann "));
    server.AdditionalInfo.ReplyNameType = 1;
    EXPECT_EQ(TfrmPvJNoteEditor::Mention(server, QStringLiteral("ann"), QStringLiteral("Ann B")), QStringLiteral("@Ann B "));
    server.AdditionalInfo.ReplyNameType = 2;
    EXPECT_EQ(TfrmPvJNoteEditor::Mention(server, QStringLiteral("ann"), QStringLiteral("Ann B")), QString());
}

TEST_F(NoteEditorPublish, ThePublishingKeyPublishesWithoutALineBreak)
{
    // Without an account the publish step asks to set one up: the question shows Publish ran.
    const QString setUp = QStringLiteral("You have not yet set up your microblog account. Do you want to set up now?");
    bool wizard = false;
    // The services are shared by all editors and outlive this test, while the lambda refers to a
    // local variable. That is why the hook is emptied again at the end.
    TfrmPvJNoteEditor::Services().RunMicroBlogAccountSetup = [&] { wizard = true; };
    TfrmPvJNoteEditor* editor = newEditor();
    editor->OpenNote(TPvQjNoteInfoRec{});
    editor->SetPressEnterPublish(true);
    editor->cxmmContent->setPlainText(QStringLiteral("one"));
    // setPlainText leaves the cursor at the start. With it at the end, a line break that slipped
    // through would show as "one\n" in the check below.
    editor->cxmmContent->moveCursor(QTextCursor::End);
    answers = {kMrYes};
    QTest::keyClick(editor->cxmmContent, Qt::Key_Return);
    EXPECT_EQ(askedTexts(), QStringList{setUp});
    EXPECT_TRUE(wizard);
    EXPECT_EQ(editor->cxmmContent->toPlainText(), QStringLiteral("one"));
    // Ctrl+Enter does not publish in this state.
    asked.clear();
    QTest::keyClick(editor->cxmmContent, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(asked.empty());

    // The other state: Enter starts a line, Ctrl+Enter publishes.
    editor->SetPressEnterPublish(false);
    editor->cxmmContent->setPlainText(QStringLiteral("two"));
    editor->cxmmContent->moveCursor(QTextCursor::End);
    QTest::keyClick(editor->cxmmContent, Qt::Key_Return);
    EXPECT_EQ(editor->cxmmContent->toPlainText(), QStringLiteral("two\n"));
    EXPECT_TRUE(asked.empty());
    // The answer is No, so this time only the question itself shows that Publish ran. The
    // unchanged "two\n" afterwards shows that Ctrl+Enter added no second line break.
    answers = {kMrNo};
    QTest::keyClick(editor->cxmmContent, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(askedTexts(), QStringList{setUp});
    EXPECT_EQ(editor->cxmmContent->toPlainText(), QStringLiteral("two\n"));
    TfrmPvJNoteEditor::Services().RunMicroBlogAccountSetup = {};
}

} // namespace
