#pragma once
// The insert-note wizard: the user picks a tag in the notes' tag tree, then notes of that tag; their
// texts go into the entry being edited. On a group (the root or "My Tags") the list shows the group's
// tags and Next ("&Open") opens the one picked there.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/frmPvQjWizard.h"

#include <QString>
#include <QStringList>

class QAction;
class QPushButton;
class QTreeWidget;
class TframNoteTag;
class TPvcxPopupEdit;

class TfrmPvJWizardInsertNote : public TfrmPvQjWizard {
    Q_OBJECT
public:
    // Needs the tag module (dmNoteTag).
    explicit TfrmPvJWizardInsertNote(QWidget* parent = nullptr);
    ~TfrmPvJWizardInsertNote() override;

    // True when the user inserted (then notes holds the chosen notes, in list order); otherwise notes
    // is left unchanged.
    static bool Execute(QWidget* owner, TPvQjNoteInfoArray& notes);
    // The texts of the chosen notes, for the entry editor's Note command.
    static bool PickNoteTexts(QWidget* owner, QStringList& texts);

    // The note page with the tag source, as Execute starts.
    void ShowNotePage();
    // Next: on a tag, takes the selected notes and closes with OK; on a group, opens the tag picked
    // in the list.
    void NextStep();
    // Focuses the tag of the tree (type and name as the tree holds them) and lists its notes or tags.
    bool FocusTag(int tagType, const QString& name);
    const TPvQjNoteInfoArray& Result() const { return m_result; }
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    // The store the notes come from (the session's note store when unset).
    pv::IntfPtr<IPvQjDBTaskNote> NoteStore;

    TPvcxPopupEdit* cxpeTag = nullptr;
    QPushButton* btnNewNote = nullptr;
    TframNoteTag* framNoteTag = nullptr;
    QTreeWidget* lvNotes = nullptr;
    QAction* acInsert = nullptr;

private:
    IPvQjDBTaskNote* store();
    void UpdateTagSelection(const QString& name, int tagType);
    void LoadList(int tagType);
    void updateButtons();
    bool focusedIsGroup() const;
    void showFocusedTag();

    bool m_listed = false;
    int m_tagType = -1;
    QString m_tagName;
    TPvQjNoteInfoArray m_result;
};
