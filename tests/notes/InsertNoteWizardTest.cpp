// The insert-note wizard over a real note store: groups open their tags, tags list their notes, the
// chosen notes come back whole and in order, and nothing comes back without a choice.
#include "core/db/DbTestSupport.h"

#include "core/controls/PvcxPopupEdit.h"
#include "core/ui/PvJLibDlg.h"
#include "notes/dmNoteTag.h"
#include "notes/framNoteTag.h"
#include "notes/frmPvJWizardInsertNote.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

class InsertNoteWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->Note();
        add("Paint the hull", {"Boat"}, 1);
        add("Buy rope", {"Boat"});
        add("Call the harbour master", {"Boat", "Calls"});
        add("Dentist on Friday", {});
        tags.NoteStore = store;
        dmNoteTag = &tags;
        tags.RefreshTags();
        previous = pv::setMessageService([this](TPvJMessageRequest& request) {
            messages << request.Text;
            return kMrOk;
        });
    }
    void TearDown() override
    {
        pv::setMessageService(previous);
        dmNoteTag = nullptr;
    }

    void add(const QString& content, const QStringList& tagNames, std::uint8_t priority = 0)
    {
        TPvQjNoteInfoRec note;
        note.Content = content;
        note.Priority = priority;
        for (const QString& t : tagNames)
            note.Tags.append(TPvLkTagInfoRec{t, 15});
        TPvQjExecResultRec r;
        ASSERT_GT(store->AddNote(note, r), 0) << r.Message.toStdString();
    }

    static QStringList listed(const TfrmPvJWizardInsertNote& w)
    {
        QStringList out;
        for (int i = 0; i < w.lvNotes->topLevelItemCount(); ++i)
            out << w.lvNotes->topLevelItem(i)->text(0);
        out.sort();
        return out;
    }

    static void selectAll(TfrmPvJWizardInsertNote& w)
    {
        for (int i = 0; i < w.lvNotes->topLevelItemCount(); ++i)
            w.lvNotes->topLevelItem(i)->setSelected(true);
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskNote> store;
    TdmNoteTag tags;
    pv::MessageService previous;
    QStringList messages;
};

TEST_F(InsertNoteWizard, GroupsOpenTheirTagsAndTagsListTheirNotes)
{
    TfrmPvJWizardInsertNote w;
    w.NoteStore = store;
    w.ShowNotePage();
    // With user tags the wizard opens on "My Tags", listing them; Next reads "&Open".
    EXPECT_EQ(w.cxpeTag->text(), "My Tags");
    EXPECT_EQ(listed(w), (QStringList{"Boat", "Calls"}));
    EXPECT_EQ(w.acNext->text(), "&Open");
    EXPECT_TRUE(w.acNext->isEnabled());
    EXPECT_FALSE(w.acBack->isVisible());

    // Open on the picked tag focuses it in the tree and lists its notes.
    w.lvNotes->setCurrentItem(w.lvNotes->findItems("Calls", Qt::MatchExactly).value(0));
    w.NextStep();
    EXPECT_EQ(w.cxpeTag->text(), "Calls");
    EXPECT_EQ(w.acNext->text(), "&Insert");
    EXPECT_EQ(listed(w), QStringList{"Call the harbour master"});
    EXPECT_EQ(w.framNoteTag->GetTagType(), PvNoteTagType::UserTag);

    struct Case {
        int tagType;
        QString name;
        QStringList notes;
        bool insertAction; // the "&Insert" action is offered for tags and untagged notes only
    } cases[] = {
        {PvNoteTagType::AllNotes, "", {"Buy rope", "Call the harbour master", "Dentist on Friday", "Paint the hull"}, false},
        {PvNoteTagType::Important, "", {"Paint the hull"}, false},
        {PvNoteTagType::NotPublished, "", {"Buy rope", "Call the harbour master", "Dentist on Friday", "Paint the hull"}, false},
        {PvNoteTagType::Published, "", {}, false},
        {PvNoteTagType::UserTag, "boat", {"Buy rope", "Call the harbour master", "Paint the hull"}, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(w.FocusTag(c.tagType, c.name)) << c.tagType;
        EXPECT_EQ(listed(w), c.notes) << c.tagType;
        selectAll(w);
        EXPECT_EQ(w.acNext->isEnabled(), !c.notes.isEmpty()) << c.tagType;
        EXPECT_EQ(w.acInsert->isEnabled(), c.insertAction) << c.tagType;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(InsertNoteWizard, InsertWithoutAChoiceSaysSoAndStays)
{
    TfrmPvJWizardInsertNote w;
    w.NoteStore = store;
    w.ShowNotePage();
    ASSERT_TRUE(w.FocusTag(PvNoteTagType::UserTag, "Boat"));
    w.lvNotes->clearSelection();
    w.NextStep();
    EXPECT_EQ(messages, QStringList{"Please select a note to insert."});
    EXPECT_TRUE(w.Result().isEmpty());
    EXPECT_NE(w.ModalResult(), mrOk);
}

TEST_F(InsertNoteWizard, ExecuteGivesTheChosenNotesInListOrderAndNothingOnClose)
{
    struct Case {
        bool choose;
        bool result;
        int count;
    } cases[] = {{true, true, 3}, {false, false, 0}};
    for (const Case& c : cases) {
        QStringList shownOrder;
        // The user, once the wizard is up: picks every note of "Boat" and inserts, or closes.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<TfrmPvJWizardInsertNote*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            w->NoteStore = store;
            if (!c.choose) {
                w->CloseWithCancel();
                return;
            }
            ASSERT_TRUE(w->FocusTag(PvNoteTagType::UserTag, "Boat"));
            selectAll(*w);
            for (int i = 0; i < w->lvNotes->topLevelItemCount(); ++i)
                shownOrder << w->lvNotes->topLevelItem(i)->text(0);
            w->acNext->trigger();
        });
        TPvQjNoteInfoArray notes{TPvQjNoteInfoRec{}};
        notes.first().Content = QStringLiteral("untouched");
        EXPECT_EQ(TfrmPvJWizardInsertNote::Execute(nullptr, notes), c.result);
        if (!c.result) {
            ASSERT_EQ(notes.size(), 1);
            EXPECT_EQ(notes.first().Content, "untouched");
            continue;
        }
        ASSERT_EQ(notes.size(), c.count);
        // In the order the list shows them; whole notes with their tags.
        QStringList texts;
        for (const TPvQjNoteInfoRec& n : notes) {
            texts << n.Content;
            EXPECT_GT(n.Id, 0);
            EXPECT_FALSE(n.Tags.isEmpty());
        }
        EXPECT_EQ(texts, shownOrder);
        texts.sort();
        EXPECT_EQ(texts, (QStringList{"Buy rope", "Call the harbour master", "Paint the hull"}));
    }

    // The entry editor's picker gets the same texts.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TfrmPvJWizardInsertNote*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->NoteStore = store;
        ASSERT_TRUE(w->FocusTag(PvNoteTagType::UserTag, "Calls"));
        selectAll(*w);
        w->acNext->trigger();
    });
    QStringList texts;
    EXPECT_TRUE(TfrmPvJWizardInsertNote::PickNoteTexts(nullptr, texts));
    EXPECT_EQ(texts, QStringList{"Call the harbour master"});
}

} // namespace
