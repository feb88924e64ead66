#pragma once
// The hyperlink dialog, in its web-address form: the address (or, for a picture, a link to the
// original picture), the text to display, a hint, a new-browser flag and further attributes.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "core/ui/frmPvQjDialog.h"
#include "editor/PvQjHTMLProperties.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmPvJDlgHyperlinkEditor : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgHyperlinkEditor(QWidget* parent = nullptr);

    // Fills the dialog from Link, shows it and on OK writes it back; returns the modal result.
    int Execute(TPvQjHyperlinkInfoRec& Link);
    // Fills the dialog as Execute does, without showing it.
    void Prepare(const TPvQjHyperlinkInfoRec& Link);
    void WriteBack(TPvQjHyperlinkInfoRec& Link);
    // Set when the user closed the dialog with "&Remove Hyperlink" (which also gives OK).
    bool LinkRemoved = false;

    QLabel* lblHyperlinkHeader = nullptr;
    QLabel* lblHyperlinkDescription = nullptr;
    QRadioButton* rbLinkOriginal = nullptr;
    QRadioButton* rbLinkToURL = nullptr;
    QLabel* lblURL = nullptr;
    QLineEdit* cxtedURL = nullptr;
    QLineEdit* cxedDisplayText = nullptr;
    QLineEdit* csedAlternateText = nullptr;
    QCheckBox* cxchkOpenNew = nullptr;
    QPushButton* btnHTMLPropertyEditor = nullptr;
    QPushButton* btnRemoveHyperlink = nullptr;

private:
    void OkClicked();
    void HTMLPropertyClicked();
    void ApplyOpenNew(bool keepTarget);

    TPvQjHTMLProperties m_attributes;
};

// Gives the picture properties dialog these link dialogs.
void PvJRegisterPictureLinkDialogs();
