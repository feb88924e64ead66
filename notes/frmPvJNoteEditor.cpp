#include "notes/frmPvJNoteEditor.h"

TfrmPvJNoteEditor::TfrmPvJNoteEditor(QWidget* parent)
    : TfrmTask(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

TfrmPvJNoteEditor::~TfrmPvJNoteEditor() = default;

void TfrmPvJNoteEditor::OpenNote(const TPvQjNoteInfoRec& note, std::uint8_t kind)
{
    m_note = note;
    m_editingKind = kind;
    m_modified = false;
    ShowEditor();
}

bool TfrmPvJNoteEditor::IsEditingNote(std::int32_t noteId) const
{
    return noteId != 0 && m_note.Id == noteId;
}

void TfrmPvJNoteEditor::ShowEditor()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

bool TfrmPvJNoteEditor::QuerySave()
{
    return true;
}

bool TfrmPvJNoteEditor::Save()
{
    if (!m_onSaveNote)
        return false;
    bool ok = false;
    QString error;
    TPvQjNoteInfoRec note = m_note;
    m_onSaveNote(note, ok, error);
    if (!ok)
        return false;
    m_note = note;
    m_modified = false;
    return true;
}

void TfrmPvJNoteEditor::SetOnSaveNote(TPvJNoteEditorSaveEvent handler)
{
    m_onSaveNote = std::move(handler);
}

void TfrmPvJNoteEditor::SetOnNewNote(std::function<void()> handler)
{
    m_onNewNote = std::move(handler);
}
