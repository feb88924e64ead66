#pragma once
// The photo editor window: one photo of the photo store viewed, zoomed, rotated, run through the
// picture effects, saved as a file, shared and described. One window per photo; the program opens
// them through TdmApplicationMain::OpenPhotoEditor. Picture changes never reach the store.
#include "core/ui/frmTask.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "photos/dmPhotoEditor.h"
#include "photos/frmPvJWizardUploadPhoto.h"

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSplitter;
class QStatusBar;
class QTemporaryDir;
class QToolButton;
class TframPhotoTag;
class TPvJContextLabelController;
class TPvPluginManager;
struct TPvFunctionPointer;
namespace pv {
class CommandBar;
class CommandBarGroup;
class CommandBarTab;
} // namespace pv

// The program's commands the window offers; the program fills them at start-up. Unset ones are
// disabled.
struct TPvJPhotoEditorServices {
    std::function<void()> ContactUs;
    std::function<void()> Help;
};

// The share command's wizard: the owner and the photos; the modal result.
using TPvJPhotoUploadWizardRunner = std::function<int(QWidget* owner, const TPvLkPhotoToUploadArray& photos)>;

class TfrmPvJPhotoEditor : public TfrmTask {
    Q_OBJECT
public:
    explicit TfrmPvJPhotoEditor(QWidget* parent = nullptr);
    ~TfrmPvJPhotoEditor() override;

    static TPvJPhotoEditorServices& Services();
    // The upload wizard the share command runs (TfrmPvJWizardUploadPhoto::Run unless replaced).
    static TPvJPhotoUploadWizardRunner& UploadWizardRunner();

    // Shows the photo (not modal) with the photos it can step through (TdmPhotoEditor::PhotoListFor).
    void Open(std::int64_t PhotoId);
    // The same with the list given (the photo joins it when missing).
    void Open(std::int64_t PhotoId, const QList<std::int64_t>& PhotoList);
    // True when the window may close or move to another photo (asks about unsaved properties).
    bool QueryClose();
    std::int64_t CurrentPhotoId() const { return m_photoId; }

    // ---- properties (frmPvJPhotoEditorPhoto.cpp)
    // Checks and stores the properties; false (after saying why) when nothing was stored.
    bool SaveProperties();
    bool IsModified() const { return m_modified; }
    // 0 next, 1 previous, 2 first, 3 last; asks about unsaved properties first. False when it stayed.
    bool Navigate(int direction);
    // Whether the picture could be read (stored bytes or the linked file).
    bool HasPicture() const { return m_hasPicture; }
    // Set once the photo was found deleted from the store.
    bool PhotoGone() const { return m_photoGone; }
    const TdmPhotoEditor* Data() const { return m_data.get(); }
    // The private folder effect inputs are written to; removed with the window.
    QString WorkFolder() const { return m_workFolder; }

    // ---- picture commands (frmPvJPhotoEditorCommands.cpp)
    void ApplyEffect(int functionIndex);
    void SavePhotoAs();
    void Share();
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return m_fullScreen; }
    bool InfoPaneShown() const;
    void SetInfoPaneShown(bool shown);
    void SetRibbonMinimized(bool minimized);
    // The zoom drop-down's slider as the user moves it.
    void ZoomPopupOpened();
    void ZoomPopupClosed();
    int CurrentZoom() const { return m_zoom; }
    IPvLkPhotoEditor* Editor() const { return m_editor.get(); }
    // The drop-down of a plug-in function group (by its GUID); null when none.
    QMenu* EffectGroupMenu(const QString& groupId) const { return m_groupMenus.value(groupId); }
    pv::CommandBarGroup* EffectGroup() const { return m_editGroup; }

    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    pv::CommandBar* dxribPhotoEditor = nullptr;
    QWidget* dxnbInfo = nullptr;
    QWidget* pnContextMessage = nullptr;
    QWidget* pnEditor = nullptr;
    QLabel* lblNoPicture = nullptr;
    QLineEdit* cxtedPhotoName = nullptr;
    QDateEdit* cxdedDateTaken = nullptr;
    QComboBox* cxlcbLocation = nullptr;
    QPushButton* cxbtnLocationSetup = nullptr;
    QLineEdit* cxtedDescription = nullptr;
    QPlainTextEdit* cxmmRemarks = nullptr;
    QComboBox* cxcbLicense = nullptr;
    QLineEdit* cxtedPhotoTag = nullptr;
    QPushButton* cxbtnAddPhotoTag = nullptr;
    TframPhotoTag* framPhotoTag = nullptr;
    QStatusBar* dxsbPhotoEditor = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblZoom = nullptr;
    QSlider* tbZoom = nullptr;
    QMenu* mnuZoom = nullptr;

    QAction* acSave = nullptr;
    QAction* acSaveAs = nullptr;
    QAction* acShare = nullptr;
    QAction* acZoom = nullptr;
    QAction* acViewMode = nullptr;
    QAction* acBestFit = nullptr;
    QAction* acActualSize = nullptr;
    QAction* acFirst = nullptr;
    QAction* acPrevious = nullptr;
    QAction* acNext = nullptr;
    QAction* acLast = nullptr;
    QAction* acRotateRight = nullptr;
    QAction* acRotateLeft = nullptr;
    QAction* acOptions = nullptr;
    QAction* acInfoPane = nullptr;
    QAction* acShowHideRibbon = nullptr;
    QAction* acFullScreen = nullptr;
    QAction* acContactUs = nullptr;
    QAction* acHelp = nullptr;

protected:
    void GetFormSettingsName(QString& Name) override { Name = QStringLiteral("Photo Viewer"); }
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;

private:
    // frmPvJPhotoEditor.cpp
    void buildCommands();
    void buildLayout();
    QWidget* buildInfoPane();
    void loadLayout();
    void saveLayout();
    void updateRibbonCaption();
    // frmPvJPhotoEditorPhoto.cpp
    void loadPhoto();
    void showProperties();
    void loadLocations(std::int64_t selectedId);
    void setModified(bool modified);
    void trackChange();
    void updateNavigation();
    void updatePictureCommands();
    void updateViewModeButton();
    void updateStatus();
    void sizeView();
    bool checkPhotoStillThere();
    void markPhotoGone();
    void addTagClick();
    void setupLocations();
    // frmPvJPhotoEditorCommands.cpp
    void buildPluginMenu();
    void addEffect(const TPvFunctionPointer& function);
    void zoomChanged(int zoom);

    std::int64_t m_photoId = 0;
    std::unique_ptr<TdmPhotoEditor> m_data;
    pv::IntfPtr<IPvLkPhotoEditor> m_editor;
    std::unique_ptr<TPvPluginManager> m_plugins;
    QHash<QString, QMenu*> m_groupMenus;
    pv::CommandBarTab* m_pluginTab = nullptr;
    pv::CommandBarGroup* m_editGroup = nullptr;
    QSplitter* m_splitter = nullptr;
    TPvJContextLabelController* m_contextLabel = nullptr;
    std::unique_ptr<QTemporaryDir> m_workDir;
    QString m_workFolder;
    bool m_opened = false;
    bool m_tracking = false;
    bool m_modified = false;
    bool m_hasPicture = false;
    bool m_photoGone = false;
    bool m_zoomPopupOpen = false;
    bool m_fullScreen = false;
    bool m_checkingGone = false;
    int m_zoom = 100;
    int m_navBarWidth = 230;
};
