#pragma once
// The notes module on a fresh real database: the status and tag modules, the module with its notes
// data, the work area, and message boxes answered and recorded. Notes are added through the store.
#include "core/db/DbTestSupport.h"
#include "core/ui/UiTestSupport.h"

#include "core/PvJObjResourceLinkManager.h"
#include "core/ui/PvJLibDlg.h"
#include "notes/PvQjMyNotes.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/dmNotes.h"
#include "notes/framNoteList.h"
#include "platform/data/DataCursor.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace notestest {

class NotesModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->Note();
        ResourceLinkManager()->SetMediaLibrary(task->MediaLibrary());
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer != 0 ? answer : (r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result);
        });
        statuses = std::make_unique<TdmNoteStatus>();
        dmNoteStatus = statuses.get();
        statuses->RefreshStatuses();
        tags = std::make_unique<TdmNoteTag>();
        tags->NoteStore = store;
        dmNoteTag = tags.get();
        tags->RefreshTags();
        module = std::make_unique<TPvQjMyNotes>();
        module->NoteStore = store;
        module->Notes()->NoteStore = store;
    }
    void TearDown() override
    {
        // An editor may take windows of its own with it: each is checked before it goes.
        QList<QPointer<QWidget>> editors;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("TfrmPvJNoteEditor"))
                editors << w;
        for (const QPointer<QWidget>& w : editors)
            delete w.data();
        frame.reset();
        module.reset();
        dmNoteTag = nullptr;
        tags.reset();
        dmNoteStatus = nullptr;
        statuses.reset();
        ResourceLinkManager()->SetMediaLibrary({});
        pv::setMessageService(previous);
        uitest::flushDeletes();
    }

    // The work area over the module's data, shown.
    TframNoteList& workArea()
    {
        if (!frame) {
            frame = std::make_unique<TframNoteList>(nullptr, false);
            frame->resize(600, 400);
            frame->show();
        }
        return *frame;
    }

    std::int32_t addNote(const QString& content, std::uint8_t priority = 0, const QStringList& tagNames = {})
    {
        TPvQjNoteInfoRec note;
        note.Content = content;
        note.Priority = priority;
        for (const QString& t : tagNames)
            note.Tags.append(TPvLkTagInfoRec{t, 15});
        TPvQjExecResultRec r;
        const std::int32_t id = store->AddNote(note, r);
        EXPECT_GT(id, 0) << r.Message.toStdString();
        return id;
    }

    // The contents the shown list holds, top to bottom (column 1 of the note grid, 0 otherwise).
    QStringList shownTexts()
    {
        QTableView* list = workArea().ShownList();
        const int column = list == workArea().NoteGrid() ? 1 : 0;
        QStringList out;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            out << list->model()->index(row, column).data().toString();
        return out;
    }

    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = pvtest::newDBTask();
    pv::IntfPtr<IPvQjDBTaskNote> store;
    TPvQjDBAuthenticateToken token;
    pv::MessageService previous;
    QStringList messages;
    int answer = 0; // 0: the first button
    uitest::ThemeSandbox themes;
    std::unique_ptr<TdmNoteStatus> statuses;
    std::unique_ptr<TdmNoteTag> tags;
    std::unique_ptr<TPvQjMyNotes> module;
    std::unique_ptr<TframNoteList> frame;
};

} // namespace notestest
