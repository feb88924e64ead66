#pragma once
// The views of the notes module: each owns its navigation tree (statuses or tags) and, while active,
// tells the shared work area which node to show. They hand new, opened and deleted notes to the
// module through the view list's events.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/PvQjViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QObject;
class TframNoteList;
class TframNoteStatus;
class TframNoteTag;

class TPvQjCustomNoteViewController : public TPvQjCustomViewController {
public:
    TPvQjCustomNoteViewController();
    ~TPvQjCustomNoteViewController() override;

    // The shared work area the owner handed over (none before that).
    TframNoteList* NoteList() const;

    virtual void GetDefaultNote(TPvQjNoteInfoRec& note);
    virtual void GetFocusedNote(TPvQjNoteInfoRec& note);
    virtual bool IsNoteView() const { return true; }
    virtual void NoteSaved(const TPvQjNoteInfoRec& note) = 0;
    virtual void NoteUpdated(const TPvQjNoteInfoRec& note);
    virtual void NoteDeleted(const TPvQjNoteInfoRec& note);
    virtual void NoteChanged(const TPvQjNoteInfoRec& note) = 0;
    virtual void GetSelectedNotes(bool fromStore, TPvQjNoteInfoArray& notes);
    virtual void NewNote();
    virtual void EditNote();
    virtual void DeleteNote();
    virtual void BrowseNote() {}
    virtual void CopyNote();

    int GetSelectedValue() override;
    void AttachDataEvents() override;
    void Activate() override;

    // Tags 0-5: New, Edit, Delete, Browse, Copy, Share.
    QList<QAction*> ViewActions;
    QAction* Action(int tag) const { return ViewActions.value(tag); }
    void ExecuteAction(QAction* action);

    std::function<void(const TPvQjNoteInfoRec& note)> OnNewNote;
    std::function<void(const TPvQjNoteInfoArray& notes, int mode)> OnOpenNotes;
    std::function<void(bool isNoteView, const TPvQjNoteInfoArray& notes)> OnDeleteNotes;

protected:
    // Opening a note of the work area (the tag view may hand it elsewhere).
    virtual void openFromWorkArea(const TPvQjNoteInfoRec& note);
    void updateNoteActions(bool editable);
    // Runs work and shows what it raised; false when it raised.
    bool guarded(const std::function<void()>& work);
    QAction* addAction(int tag, const char* name, const QString& caption, const QString& hint);

    std::unique_ptr<QObject> m_actionOwner;
};

// The built-in statuses: all notes, important, not yet published, published.
class TPvQjNoteStatusViewController : public TPvQjCustomNoteViewController {
public:
    TPvQjNoteStatusViewController();
    ~TPvQjNoteStatusViewController() override;

    TframNoteStatus* StatusFrame() const;
    int SelectedStatus() const;
    void ShowStatus(int statusType);

    void GetDefaultNote(TPvQjNoteInfoRec& note) override;
    void NoteSaved(const TPvQjNoteInfoRec& note) override;
    void NoteChanged(const TPvQjNoteInfoRec& note) override;
    void DoSelectionChanged() override;
    void Refresh() override;
    void InitView() override;
    void ExpandAll() override;
    void CollapseAll() override;
    void Activate() override;

private:
    QPointer<TframNoteStatus> m_frame;
};

// What the insert-note wizard asks of the tag view.
struct TPvQjNoteTagViewOptionRec {
    std::uint16_t HiddenTagTypes = 0;
    TPvLkTagInfoRec Tag;
};

// The built-in entries and the user's tags; notes dropped on a user tag get that tag.
class TPvQjNoteTagViewController : public TPvQjCustomNoteViewController {
public:
    TPvQjNoteTagViewController();
    ~TPvQjNoteTagViewController() override;

    TframNoteTag* TagFrame() const;
    // Tag 0 New Tag, 1 Delete Tag.
    QAction* acNewTag = nullptr;
    QAction* acDeleteTag = nullptr;
    // Asks the name of a new tag (the program's rename dialog); false when cancelled. Set by the
    // program; while unset New Tag is off.
    static std::function<bool(QString& name)>& AskTagName();

    void ShowTag(const QString& name, int tagType);
    TPvLkTagInfoRec SelectedTag() const;
    bool NoteMatchesTag(const TPvQjNoteInfoRec& note) const;
    void NotesDropped(std::int64_t noteId, const QString& tagName, bool dropFlag);
    void NewTag();
    void DeleteTag();
    void SetOptions(const TPvQjNoteTagViewOptionRec& options);
    bool LocateTag(int tagType, const QString& name);
    bool LocateFirstUserTag();
    // The tag focused in the work area's tag list.
    TPvLkTagInfoRec GetWorkAreaSelectedTag() const;

    void GetDefaultNote(TPvQjNoteInfoRec& note) override;
    void NoteSaved(const TPvQjNoteInfoRec& note) override;
    void NoteUpdated(const TPvQjNoteInfoRec& note) override;
    void NoteChanged(const TPvQjNoteInfoRec& note) override;
    void DoSelectionChanged() override;
    void Refresh() override;
    void InitView() override;
    void ExpandAll() override;
    void CollapseAll() override;
    void Activate() override;

    std::function<void(const QString& name, int tagType)> OnTagSelected;
    // With it set, notes opened in the work area go here instead of an editor (the wizard).
    std::function<void(const TPvQjNoteInfoRec& note)> OnNoteOpen;
    std::function<void(int x, int y)> OnTagFrameClick;
    std::function<void(int onRow, int x, int y)> OnNoteContextMenu;

protected:
    void openFromWorkArea(const TPvQjNoteInfoRec& note) override;

private:
    void updateTagActions();

    QPointer<TframNoteTag> m_frame;
    TPvQjNoteTagViewOptionRec m_options;
    bool m_binding = false;
};
