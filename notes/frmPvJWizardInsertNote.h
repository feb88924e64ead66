#pragma once
// The insert-note wizard: the user picks a tag in the notes' tag tree, then notes of that tag; their
// texts go into the entry being edited. On a group (the root or "My Tags") the list shows the group's
// tags and Next ("&Open") opens the one picked there. With the notes module and the microblog lists
// there, Back leads to the source page, where notes already published to microblogs can be picked
// from the accounts' lists instead.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/frmPvQjWizard.h"

#include <QString>
#include <QStringList>

class QAction;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class TframNoteList;
class TframNoteTag;
class TPvcxPopupEdit;
class TPvQjMicroBlogListViewController;
class TPvQjMyNotesViewList;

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

    // Page indices.
    static constexpr int kNotePage = 0;
    static constexpr int kTreePage = 1;
    static constexpr int kSourcePage = 2;
    // Sources of notes.
    static constexpr int kTagSource = 0;
    static constexpr int kMicroBlogSource = 1;

    // The note page with the tag source, as Execute starts.
    void ShowNotePage() { ShowNotePage(kTagSource); }
    // The note page with that source (the microblog source only when it is offered).
    void ShowNotePage(int source);
    // The source page ("From Tag" / "From Microblog").
    void ShowSourcePage();
    // Next: on the source page, the note page of the chosen source; on a tag (list), takes the
    // selected notes and closes with OK; on a group, opens the tag (list) picked in the list.
    void NextStep();
    // Back: from the note page to the source page.
    void PreviousStep();
    int Source() const { return m_source; }
    // True when the notes module and the microblog lists are there.
    bool MicroBlogSourceOffered() const { return MicroBlogView != nullptr; }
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
    QRadioButton* rbFromTag = nullptr;
    QRadioButton* rbFromMicroBlog = nullptr;
    // The microblog source: the notes list of the wizard and the borrowed list view.
    TframNoteList* framNoteList = nullptr;
    TPvQjMicroBlogListViewController* MicroBlogView = nullptr;

private:
    void CreateMicroBlogSource();
    void FreeMicroBlogSource();
    void UpdateListSelection(const QString& name, int listType);
    void microBlogNextStep();
    void buildSourcePage();
    IPvQjDBTaskNote* store();
    void UpdateTagSelection(const QString& name, int tagType);
    void LoadList(int tagType);
    void updateButtons();
    bool focusedIsGroup() const;
    void showFocusedTag();

    QStackedWidget* m_lists = nullptr;
    TPvQjMyNotesViewList* m_viewList = nullptr;
    int m_source = kTagSource;
    int m_listType = -1;
    bool m_listed = false;
    int m_tagType = -1;
    QString m_tagName;
    TPvQjNoteInfoArray m_result;
};
