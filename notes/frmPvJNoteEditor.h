#pragma once
// The note editor: one top-level window per note. The user writes the note, ticks its tags and marks
// it important; the window saves through its owner (OnSaveNote) and never touches the store itself.
// It publishes the note as a microblog status (new message, retweet, reply or private message) to the
// chosen recipients through the network hub, and follows the jobs until they end. Several editors may
// be open at once; each frees itself when closed.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/frmTask.h"
#include "microblog_service/runtime/PvLkMicroBlogManagerTypes.h"
#include "microblog_ui/PvJSelectedRecipientInfo.h"

#include <QHash>
#include <QSet>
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
class TframPhotoReferee;
class TframWebBrowser;
class TPvJContextLabelController;
class TPvJQeTaskStatusUpdateObserver;
struct TPvJQeTaskTaskInfoRec;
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

// What one editor publishes: the mode button that is down, the editing kind (both PvNoteEditKind),
// the offered modes (bit 1 Tweet, 2 Retweet, 4 Reply, 8 Private Message), the service of the note's
// first post and the minutes between subsequent statuses.
struct TPvJNoteEditorPublishSettingRec {
    std::uint8_t Mode = PvNoteEditKind::NewMessage;
    std::uint8_t EditingKind = PvNoteEditKind::NewMessage;
    std::uint8_t OfferedModes = 1 | 4 | 8;
    TPvLkMicroBlogServerInfoRec ServerInfo;
    std::int32_t Interval = 0;
};

// The owner stores the note and hands it back with its id; ok false with errorText on failure.
using TPvJNoteEditorSaveEvent = std::function<void(TPvQjNoteInfoRec& note, bool& ok, QString& errorText)>;

// The program's commands the editor offers; the program fills them at start-up. Unset ones are
// disabled.
struct TPvJNoteEditorServices {
    std::function<void()> ContactUs;
    std::function<void()> Help;
    // The microblog account set-up wizard, offered when no account exists.
    std::function<void()> RunMicroBlogAccountSetup;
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
    // The note as the window shows it: memo text, importance, ticked tags, linked photos; posts as
    // stored.
    TPvQjNoteInfoRec BuildNote() const;

    void SetOnSaveNote(TPvJNoteEditorSaveEvent handler);
    // Runs for the New Note command; the notes module opens a new editor. Disabled while unset.
    void SetOnNewNote(std::function<void()> handler);

    const TPvQjNoteInfoRec& CurrentNote() const { return m_note; }
    bool IsModified() const { return m_modified; }
    std::uint8_t EditingKind() const { return m_publishSetting.EditingKind; }
    bool InfoPaneShown() const;
    void SetInfoPaneShown(bool shown);
    // The press-enter toggle: true while Enter (not Ctrl+Enter) is the publishing key.
    bool PressEnterPublish() const { return m_pressEnterPublish; }
    void SetPressEnterPublish(bool enter);
    // The add-tag button: the tag edit's name is added to the picker, ticked.
    void AddTagClick();
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    // ---- publishing (frmPvJNoteEditorPublish.cpp)
    // Saves, asks for recipients when there are none, asks the length questions and hands one status
    // per recipient to the hub.
    void Publish();
    // Runs the select-recipient wizard for the editing kind; false when cancelled (always for a
    // retweet, whose recipient is the status's sender).
    bool SelectRecipients(bool shareMode);
    void ClearRecipients();
    // The four mode buttons.
    void ApplyMode(std::uint8_t kind);
    // The jobs ended: the after-publishing action (when none failed), then the window is enabled.
    void FinishPublishing();
    // A hub broadcast: 3451 (published) or 3452 (failed), wParam the note id, lParam the account.
    void HandleFormMessage(int msg, qintptr wParam, qintptr lParam);
    // The hub's status kind of an editing kind: 1 new, 2 retweet, 3 direct message, 4 reply.
    static std::uint8_t HubStatusKind(std::uint8_t editingKind);
    // "@name " by the service's ReplyNameType (empty for an unknown type).
    static QString Mention(const TPvLkMicroBlogServerInfoRec& server, const QString& userName, const QString& displayName);
    // A reply or retweet format filled for the post; caret: where the comment goes (0 without one).
    static QString FillFormat(const QString& format, std::uint8_t paramBits, const TPvLkMicroBlogPostRec& post,
                              const QString& noteContent, int& caret);
    // The text a reply or retweet of the note starts with, and its caret.
    QString BuildReplyText(int& caret) const;
    QString BuildRetweetText(int& caret) const;
    // The memo's length as a service counts it: 0 bytes of the system's code page, 1 UTF-16 units;
    // raises for another count type.
    static int MeasureLength(const QString& text, std::uint8_t countType);

    bool IsPublishing() const { return m_publishing; }
    int ProcessedCount() const { return m_processed; }
    int FailureCount() const { return m_failures; }
    TPvJSelectedRecipientInfo& Recipients() { return m_recipients; }
    const TPvJNoteEditorPublishSettingRec& PublishSettings() const { return m_publishSetting; }
    // The source status shown above the memo (reply and retweet of a downloaded message).
    bool SourceStatusShown() const;

    pv::CommandBar* dxribNoteEditor = nullptr;
    QWidget* dxnbNoteInfo = nullptr;
    QLineEdit* cxtedNoteTag = nullptr;
    QPushButton* cxbtnAddNoteTag = nullptr;
    TframNoteTag* framNoteTag = nullptr;
    // The photos linked to the note.
    TframPhotoReferee* framPhotoReferee = nullptr;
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
    QWidget* pnStatusBrowser = nullptr;
    TframWebBrowser* framStatusBrowser = nullptr;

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
    // The hub's broadcasts reach every open form as form messages.
    bool event(QEvent* event) override;

private:
    void buildCommands();
    void buildLayout();
    void LoadNote(const TPvQjNoteInfoRec& note);
    void SetMode(std::uint8_t kind);
    void setModified(bool modified);
    void updateCharacterCount();
    void updateClipboardActions();
    void updatePhotoActions();
    void updateWindowIcon();
    void setRibbonMinimized(bool minimized);
    void updateRibbonCaption();
    void loadSettings();
    void saveSettings();
    // ---- publishing (frmPvJNoteEditorPublish.cpp)
    void buildPublishing();
    void loadPublishing(const TPvQjNoteInfoRec& note);
    void showSourceStatus();
    void hideSourceStatus();
    void updateRecipientBar();
    void SetPublishing(bool publishing);
    void ClearEditor();
    void afterPublishing(bool& closed);
    bool publishKeyFilter(QEvent* event);
    void observerTaskChanged(const TPvJQeTaskTaskInfoRec& job);
    void countFinished();
    TPvLkQeTaskPublisMicroBlogStatusRec statusFor(const TPvLkQeTaskPublisMicroBlogStatusRec& target) const;

    TPvQjNoteInfoRec m_note;
    bool m_modified = false;
    bool m_loading = false;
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

    TPvJNoteEditorPublishSettingRec m_publishSetting;
    TPvJSelectedRecipientInfo m_recipients;
    TPvJQeTaskStatusUpdateObserver* m_observer = nullptr;
    bool m_publishing = false;
    bool m_enterPressed = false;
    bool m_sourceShown = false;
    int m_processed = 0;
    int m_failures = 0;
    int m_expected = 0;
    // Both the hub's broadcasts and the job list report a job's end: each is counted once, per
    // account, by the larger of the two paths' counts.
    QHash<std::int32_t, int> m_doneByMessage, m_failedByMessage, m_doneByJob, m_failedByJob;
    QSet<std::int32_t> m_watchedJobs, m_endedJobs;
    bool m_collectJobs = false;
};
