#pragma once
// The hyperlink dialog: a web address (or, for a picture, a link to the original picture), a file,
// a bookmark of the entry or an e-mail address, with the text to display, a hint, a new-browser
// flag and further attributes.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "core/ui/frmPvQjDialog.h"
#include "editor/PvQjHTMLProperties.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

// The pure link rules of the dialog, apart so they can be checked without widgets.
namespace PvJHyperlinkRules {
// Link kind (0 web, 1 file, 2 bookmark, 3 e-mail, 4 original picture, 255 none) to navigation index.
int NavigationIndexOf(int LinkKind);
// Navigation index (0 web, 1 e-mail, 2 bookmark, 3 file) to page (= link kind).
int PageOfNavigationIndex(int Index);
// The first line of the clipboard text, trimmed, when it holds "://"; else empty.
QString ClipboardCandidate(const QString& Clipboard);
// Empty or only a scheme such as "http://".
bool IsBareWebLink(const QString& Url);
// A "mailto:" target into recipient and subject; the subject is percent-decoded.
void SplitEmailTarget(const QString& Target, QString& Recipient, QString& Subject);
// "mailto:" (unless given) + recipient + "?subject=" + the percent-encoded subject.
QString BuildEmailTarget(const QString& Recipient, const QString& Subject);
// The local file a file-box value names: a file URL, or a path of an existing file; empty otherwise.
QString LocalPathOf(const QString& Value);
// The file URL of an existing file named by the value; empty when there is none.
QString FileTarget(const QString& Value);
// The bookmark target: "#" + name unless it starts with "#".
QString BookmarkTarget(const QString& Name);
} // namespace PvJHyperlinkRules

class TfrmPvJDlgHyperlinkEditor : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgHyperlinkEditor(QWidget* parent = nullptr);

    // Fills the dialog from Link, shows it and on OK writes it back; returns the modal result.
    int Execute(TPvQjHyperlinkInfoRec& Link);
    // Fills the dialog as Execute does, without showing it.
    void Prepare(const TPvQjHyperlinkInfoRec& Link);
    void WriteBack(TPvQjHyperlinkInfoRec& Link);
    // Shows the page of a navigation index (0 web, 1 e-mail, 2 bookmark, 3 file).
    void SelectKind(int Index);
    // Set when the user closed the dialog with "&Remove Hyperlink" (which also gives OK).
    bool LinkRemoved = false;
    // Fills a list with the bookmark names of the entry; unset gives an empty list.
    std::function<void(QStringList&)> BookmarkProvider;
    // The file picker of the file box's button (tests answer it); empty when nothing was chosen.
    std::function<QString()> AskFileName;

    QLabel* imgHeader = nullptr;
    QLabel* lblHyperlinkHeader = nullptr;
    QLabel* lblHyperlinkDescription = nullptr;
    QListWidget* dxnbLinkType = nullptr;
    QStackedWidget* cxpcLinkType = nullptr;
    QRadioButton* rbLinkOriginal = nullptr;
    QRadioButton* rbLinkToURL = nullptr;
    QLabel* lblURL = nullptr;
    QLineEdit* cxtedURL = nullptr;
    QPushButton* btnLinkArchive = nullptr;
    QLineEdit* cxbedLocalFile = nullptr;
    QToolButton* btnBrowseFile = nullptr;
    QLineEdit* cxbedBookmark = nullptr;
    QToolButton* btnListBookmarks = nullptr;
    QLineEdit* cxedEmailAddress = nullptr;
    QLineEdit* cxtedSubject = nullptr;
    QLineEdit* cxedDisplayText = nullptr;
    QLineEdit* csedAlternateText = nullptr;
    QCheckBox* cxchkOpenNew = nullptr;
    QPushButton* btnHTMLPropertyEditor = nullptr;
    QPushButton* btnRemoveHyperlink = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OkClicked();
    void HTMLPropertyClicked();
    void BrowseFileClicked();
    void ListBookmarksClicked();
    void LinkArchiveClicked();
    void ApplyOpenNew();
    void EnableLinkArchive(bool on);
    void SetHeaderPicture(int image, const char* icon);
    bool LinkToOriginal() const;
    QString CurrentTarget() const;

    TPvQjHTMLProperties m_attributes;
};

// The link-library wizard behind "Hyperlinks...": returns true with the chosen address and title.
// While none is registered the button is disabled with its reason.
using PvJLinkLibraryPicker = std::function<bool(QWidget* owner, QString& address, QString& title)>;
void PvJSetLinkLibraryPicker(PvJLinkLibraryPicker picker);

// Gives the picture properties dialog these link dialogs.
void PvJRegisterPictureLinkDialogs();
