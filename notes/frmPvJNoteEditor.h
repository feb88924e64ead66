#pragma once
// The note editor: one top-level window per note. The user writes the note, ticks its tags and marks
// it important; the window saves through its owner (OnSaveNote) and never touches the store itself.
// Several editors may be open at once; each frees itself when closed. Publishing to microblogs,
// recipients and the reply, retweet and private-message modes are not part of this version: their
// controls stay disabled and say why.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/frmTask.h"

#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class TframNoteTag;
class TPvJContextLabelController;
namespace pv {
class CommandBar;
}

// Editing kinds of OpenNote (also the mode codes).
namespace PvNoteEditKind {
inline constexpr std::uint8_t NewMessage = 0;
inline constexpr std::uint8_t Retweet = 1;
inline constexpr std::uint8_t Reply = 2;
inline constexpr std::uint8_t PrivateMessage = 3;
} // namespace PvNoteEditKind

// The owner stores the note and hands it back with its id; ok false with errorText on failure.
using TPvJNoteEditorSaveEvent = std::function<void(TPvQjNoteInfoRec& note, bool& ok, QString& errorText)>;

// The program's commands the editor offers; the program fills them at start-up. Unset ones are
// disabled.
struct TPvJNoteEditorServices {
    std::function<void()> ContactUs;
    std::function<void()> Help;
};

class TfrmPvJNoteEditor : public TfrmTask {
    Q_OBJECT
public:
    explicit TfrmPvJNoteEditor(QWidget* parent = nullptr);
    ~TfrmPvJNoteEditor() override;

    static TPvJNoteEditorServices& Services();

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
    // The note as the window shows it: memo text, importance, ticked tags; pictures and posts as
    // stored.
    TPvQjNoteInfoRec BuildNote() const;

    void SetOnSaveNote(TPvJNoteEditorSaveEvent handler);
    // Runs for the New Note command; the notes module opens a new editor. Disabled while unset.
    void SetOnNewNote(std::function<void()> handler);

    const TPvQjNoteInfoRec& CurrentNote() const { return m_note; }
    bool IsModified() const { return m_modified; }
    std::uint8_t EditingKind() const { return m_editingKind; }
    bool InfoPaneShown() const;
    void SetInfoPaneShown(bool shown);
    // The press-enter toggle: true while Enter (not Ctrl+Enter) is the publishing key.
    bool PressEnterPublish() const { return m_pressEnterPublish; }
    void SetPressEnterPublish(bool enter);
    // The add-tag button: the tag edit's name is added to the picker, ticked.
    void AddTagClick();
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    pv::CommandBar* dxribNoteEditor = nullptr;
    QWidget* dxnbNoteInfo = nullptr;
    QLineEdit* cxtedNoteTag = nullptr;
    QPushButton* cxbtnAddNoteTag = nullptr;
    TframNoteTag* framNoteTag = nullptr;
    QWidget* pnContextMessage = nullptr;
    QWidget* pnRecipient = nullptr;
    QPushButton* btnSendTo = nullptr;
    QToolButton* btnPinRecipient = nullptr;
    QLineEdit* cxtedReceipient = nullptr;
    QPlainTextEdit* cxmmContent = nullptr;
    QStatusBar* dxsbNoteEditor = nullptr;
    QToolButton* btnPressEnterPublish = nullptr;
    QLabel* lblCharacters = nullptr;
    QLabel* lblStatusText = nullptr;
    QProgressBar* pbPublish = nullptr;

    QAction* acNewNote = nullptr;
    QAction* acSave = nullptr;
    QAction* acPublish = nullptr;
    QAction* acTweet = nullptr;
    QAction* acRetweet = nullptr;
    QAction* acReply = nullptr;
    QAction* acPrivateMessage = nullptr;
    QAction* acCopy = nullptr;
    QAction* acCut = nullptr;
    QAction* acPaste = nullptr;
    QAction* acSelectAll = nullptr;
    QAction* acMarkImportant = nullptr;
    QAction* acOptions = nullptr;
    QAction* acInfoBar = nullptr;
    QAction* acShowHideRibbon = nullptr;
    QAction* acContactUs = nullptr;
    QAction* acHelp = nullptr;
    QAction* acAddAttachment = nullptr;
    QAction* acEditPhoto = nullptr;
    QAction* acDeleteAttachment = nullptr;

protected:
    void GetFormSettingsName(QString& Name) override { Name = QStringLiteral("NoteEditor"); }
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCommands();
    void buildLayout();
    void LoadNote(const TPvQjNoteInfoRec& note);
    void SetMode(std::uint8_t kind);
    void setModified(bool modified);
    void updateCharacterCount();
    void updateClipboardActions();
    void updateWindowIcon();
    void setRibbonMinimized(bool minimized);
    void updateRibbonCaption();
    void loadSettings();
    void saveSettings();

    TPvQjNoteInfoRec m_note;
    bool m_modified = false;
    bool m_loading = false;
    std::uint8_t m_editingKind = PvNoteEditKind::NewMessage;
    std::uint8_t m_mode = PvNoteEditKind::NewMessage;
    bool m_pressEnterPublish = true;
    bool m_alwaysOnTop = false;
    int m_navBarWidth = 215;
    // The memo text as loaded: an unchanged memo gives the stored content back exactly.
    QString m_loadedText;
    QSplitter* m_splitter = nullptr;
    // Tweet, Retweet, Reply, Private Message.
    QToolButton* m_modeButtons[4] = {};
    TPvJContextLabelController* m_contextLabel = nullptr;
    TPvJNoteEditorSaveEvent m_onSaveNote;
    std::function<void()> m_onNewNote;
};
