#pragma once
// The picture properties dialog: a picture's displayed size (presets, pixels or percent), its
// alignment, spacing and border, its link, hint and alternate text, written back as the picture's
// HTML attributes and link.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "core/ui/frmPvQjDialog.h"
#include "editor/PvQjArticleTaskPictureItem.h"
#include "editor/PvQjHTMLProperties.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TdmOptions;

// The link dialogs live with the editor window; it registers them here. Each returns the modal
// result; the hyperlink runner also tells whether the user removed the link.
using TPvJHyperlinkDialogRunner = std::function<int(QWidget* owner, TPvQjHyperlinkInfoRec& link, bool& removed)>;
using TPvJHTMLPropertyDialogRunner =
    std::function<int(QWidget* owner, std::uint8_t mode, TPvQjHTMLPropertiesArray& attributes)>;
void PvJSetPictureLinkDialogs(TPvJHyperlinkDialogRunner hyperlink, TPvJHTMLPropertyDialogRunner properties);

class TfrmPvJDlgPictureProperties : public TfrmPvQjDialog {
    Q_OBJECT
public:
    // Reads and writes the options of the given module (none: the program's).
    explicit TfrmPvJDlgPictureProperties(QWidget* parent = nullptr, TdmOptions* options = nullptr);

    // Focus on the quick size, or on the height; both run Execute.
    int ShowPictureSize(IPvQjArticleTaskPictureItem* Item);
    int ShowPictureProperties(IPvQjArticleTaskPictureItem* Item);
    // Fills the dialog from the item, shows it and on OK gives the item the edited picture.
    int Execute(IPvQjArticleTaskPictureItem* Item);

    // Answers the article task's edit-picture event: runs the dialog (mode 0 the normal form, any
    // other the size form) on the picture and, on OK, gives back the edited picture with action 1
    // (update); otherwise the picture and the action stay as they are. Returns the modal result.
    static int EditPicture(QWidget* owner, IPvQjDBTask* dbTask, std::uint8_t mode, std::uint8_t& action,
                           TPvQjPictureInfoRec& info, TdmOptions* options = nullptr);

    // The alignment values written into the img tag; index 0 writes none.
    static const QStringList& AlignmentValues();

    QTabWidget* cxpcMain = nullptr;
    QComboBox* cxcbQuickSize = nullptr;
    QPushButton* btnCustomize = nullptr;
    QSpinBox* cxsedHeight = nullptr;
    QSpinBox* cxsedWidth = nullptr;
    QLineEdit* cxtedHeightPercent = nullptr;
    QLineEdit* cxtedWidthPercent = nullptr;
    QCheckBox* cxchkLockRatio = nullptr;
    QCheckBox* cxchkOriginalSize = nullptr;
    QComboBox* cxcbPicAlignment = nullptr;
    QSpinBox* cxsedHorzMargin = nullptr;
    QSpinBox* cxsedVertMargin = nullptr;
    QSpinBox* cxsedBorder = nullptr;
    QRadioButton* rbLinkOriginal = nullptr;
    QRadioButton* rbLinkToURL = nullptr;
    QRadioButton* rbNoLink = nullptr;
    QLineEdit* cxtedURL = nullptr;
    QPushButton* btnLinks = nullptr;
    QCheckBox* cxchkOpenNew = nullptr;
    QPushButton* btnConfigureLink = nullptr;
    QLineEdit* edImageHint = nullptr;
    QLineEdit* edAltText = nullptr;
    QPushButton* btnConfigureImage = nullptr;
    QLabel* lblTooLarge = nullptr; // shown when the picture is beyond the size boxes' range

    int InitialHeight() const { return m_initialHeight; }
    int InitialWidth() const { return m_initialWidth; }

private:
    // The boxes of the edited edge and of the other edge.
    struct EdgeControls {
        QSpinBox* edited;
        QSpinBox* other;
        QLineEdit* editedPercent;
        QLineEdit* otherPercent;
    };
    EdgeControls Edges(bool height) const;
    void LoadPictureSettings();
    void MatchQuickSize();
    void QuickSizeChosen(int index);
    void HeightEdited();
    void WidthEdited();
    void HeightPercentEdited();
    void WidthPercentEdited();
    void SizeEdited(bool height);
    void PercentEdited(bool height);
    void LinkChoiceChanged();
    void OkClicked();
    void LinksClicked();
    void ConfigureLinkClicked();
    void ConfigureImageClicked();
    void CustomizeClicked();
    void ApplyOpenNewToTarget();
    void WriteBack();
    QString PercentText(int value, bool height) const;
    int PercentBase(bool height) const;
    void SetSizeEdits(int height, int width);
    static QString tooLargeText();

    TdmOptions* m_options = nullptr;
    pv::IntfPtr<IPvQjArticleTaskPictureItem> m_item;
    TPvQjArticlePictureRec m_picture;
    TPvQjPictureInfoRec m_info;
    TPvQjPresetSizeInfoArray m_presets;
    TPvQjHTMLProperties m_imgProperties;
    TPvQjHTMLProperties m_linkProperties;
    QString m_src;
    int m_initialHeight = 0;
    int m_initialWidth = 0;
    bool m_sizeEnabled = true;
    bool m_inSizeHandler = false;
    bool m_tooLarge = false;
};
