#pragma once
// The note editor: one top-level window per note. The user writes the note, ticks its tags and marks
// it important; the window saves through its owner (OnSaveNote) and never touches the store itself.
// Several editors may be open at once; each frees itself when closed.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/frmTask.h"

#include <QString>
#include <cstdint>
#include <functional>

// Editing kinds of OpenNote (also the mode codes).
namespace PvNoteEditKind {
inline constexpr std::uint8_t NewMessage = 0;
inline constexpr std::uint8_t Retweet = 1;
inline constexpr std::uint8_t Reply = 2;
inline constexpr std::uint8_t PrivateMessage = 3;
} // namespace PvNoteEditKind

// The owner stores the note and hands it back with its id; ok false with errorText on failure.
using TPvJNoteEditorSaveEvent = std::function<void(TPvQjNoteInfoRec& note, bool& ok, QString& errorText)>;

class TfrmPvJNoteEditor : public TfrmTask {
    Q_OBJECT
public:
    explicit TfrmPvJNoteEditor(QWidget* parent = nullptr);
    ~TfrmPvJNoteEditor() override;

    // Loads the note into the window and shows it (kind: PvNoteEditKind).
    void OpenNote(const TPvQjNoteInfoRec& note, std::uint8_t kind = PvNoteEditKind::NewMessage);
    // True when this window edits the stored note noteId (never for 0).
    bool IsEditingNote(std::int32_t noteId) const;
    // Shows the window, raised and active (an editor that is already open comes forward again).
    void ShowEditor();

    // True when the window may close: the note is saved, unchanged, or the user chose so.
    bool QuerySave();
    // Stores the note through OnSaveNote; false (after saying why) when it was not stored.
    bool Save();

    void SetOnSaveNote(TPvJNoteEditorSaveEvent handler);
    // Runs for the New Note command; the notes module opens a new editor. Disabled while unset.
    void SetOnNewNote(std::function<void()> handler);

    const TPvQjNoteInfoRec& CurrentNote() const { return m_note; }
    bool IsModified() const { return m_modified; }

protected:
    void GetFormSettingsName(QString& Name) override { Name = QStringLiteral("NoteEditor"); }

private:
    TPvQjNoteInfoRec m_note;
    bool m_modified = false;
    std::uint8_t m_editingKind = PvNoteEditKind::NewMessage;
    TPvJNoteEditorSaveEvent m_onSaveNote;
    std::function<void()> m_onNewNote;
};
