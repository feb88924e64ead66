#pragma once
// The insert-picture wizard ("Insert Photo"): files from disk, a web address, photos of a web album
// or of a photo tag. It inserts nothing itself: it fills the article task's selection record, which
// the caller turns into pictures.
#include "core/ui/frmPvQjWizard.h"
#include "editor/PvQjArticleTaskIntf.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "task_hub/PvJQeTaskDownloadManager.h"
#include "platform/Interfaces.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTemporaryDir;
class QToolButton;
class QTreeView;
class TdmOnlineAlbum;
class TframOnlineAlbum;
class TframPhotoTag;
class TPvLkPhotoTagDataController;
class TPvJInsertPictureCardModel;
namespace pv {
class DataTableModel;
}

class TfrmPvJWizardInsertAlbumPicture : public TfrmPvQjWizard {
    Q_OBJECT
public:
    // Modes: 0 the source page, 1 files (the picture dialog only), 2 a web address, 4 a web album,
    // 5 a photo tag (3, local albums, is taken as 5).
    enum Mode : std::uint8_t { SourceMode = 0, FileMode = 1, WebMode = 2, LocalAlbumMode = 3, WebAlbumMode = 4, TagMode = 5 };

    explicit TfrmPvJWizardInsertAlbumPicture(QWidget* parent = nullptr);
    ~TfrmPvJWizardInsertAlbumPicture() override;

    // Runs in Mode and fills Selection; true when a selection was made.
    static bool Execute(QWidget* owner, std::uint8_t Mode, TPvQjInsertPictureSelectionRec& Selection);
    // Edits a previous selection: a web address opens on the address page with it, anything else
    // on the source page.
    static bool ExecuteAgain(QWidget* owner, TPvQjInsertPictureSelectionRec& Selection);

    // The picture dialog ("Insert Picture", several files); tests answer it.
    using PictureDialog = std::function<QStringList(QWidget* owner)>;
    static void SetPictureDialog(PictureDialog dialog);
    static QStringList RunPictureDialog(QWidget* owner);

    // Shows the page of the mode without running the wizard (Execute does this, then shows it).
    void Prepare(std::uint8_t mode);
    std::uint8_t CurrentMode() const { return m_mode; }
    // The selection the wizard ended with.
    const TPvQjInsertPictureSelectionRec& Selection() const { return m_selection; }

    // The buttons' work (the actions run them).
    void NextClick();
    void BackClick();
    void AddPhotoClick();
    void SetupClick();
    void PreviewFileClick();
    void PreviewWebClick();

    // Selection page: shows the node focused in the tree of the mode.
    void RefreshSelectionPage();
    // The ids of the selected cards, in list order.
    QList<std::int64_t> SelectedPhotoIds() const;
    int CardCount() const;
    // Whether the grid shows a root list (Next reads "&Open") instead of cards.
    bool ShowsRootList() const;

    // Download state of the web preview.
    bool IsDownloading() const { return m_downloading; }
    void StopDownload();
    // The file of the last finished download (in the wizard's own folder).
    QString DownloadedFile() const { return m_downloadedFile; }
    // The wizard's own folder for downloads (this user's only, removed with the wizard).
    QString DownloadFolder() const;

    // Pages.
    static constexpr int SourcePage = 0;
    int SelectionPage() const { return m_selectionPage; }
    int LocationPage() const { return m_locationPage; }

    // Source page.
    QRadioButton* rbFromFile = nullptr;
    QRadioButton* rbFromWeb = nullptr;
    QRadioButton* rbFromWebAlbum = nullptr;
    QRadioButton* rbFromPhotoTag = nullptr;
    // Selection page.
    QToolButton* cbAlbum = nullptr;        // the read-only drop-down box
    QFrame* pnlDropDown = nullptr;          // its drop-down
    TframOnlineAlbum* framWebAlbum = nullptr;
    TframPhotoTag* framTag = nullptr;
    QPushButton* btnAddPhoto = nullptr;
    QStackedWidget* stkGrid = nullptr;
    QListView* grdPhotos = nullptr;         // the photo cards
    QTreeView* tvTagRoot = nullptr;
    QTreeView* tvWebAlbumRoot = nullptr;
    QFrame* pnlSetup = nullptr;
    QPushButton* btnSetup = nullptr;
    QCheckBox* cbSelectionProperties = nullptr;
    // Location page.
    QTabWidget* pcLocation = nullptr;
    QWidget* tsFromFile = nullptr;
    QWidget* tsFromWeb = nullptr;
    QLineEdit* edtPath = nullptr;
    QToolButton* btnBrowse = nullptr;
    QPushButton* btnPreviewFile = nullptr;
    QWidget* pnlFilePreview = nullptr;
    QLineEdit* edtURL = nullptr;
    QPushButton* btnPreviewWeb = nullptr;
    QProgressBar* pbDownload = nullptr;
    QLabel* lblPercent = nullptr;
    QWidget* pnlWebPreview = nullptr;
    QCheckBox* cbLocationProperties = nullptr;

    // The card's thumbnail (read for the cards in view, kept while the wizard lives).
    QPixmap Thumbnail(std::int64_t photoId);
    void FetchThumbnails(const QList<std::int64_t>& photoIds);
    std::int64_t PhotoIdAt(int row) const;
    QString TitleAt(int row) const;

    static constexpr int kThumbnailHeight = 110;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildSourcePage();
    void buildSelectionPage();
    void buildLocationPage();
    void showSourcePage();
    void showSelectionPage();
    void showLocationPage(bool web);
    void pageButtons(TPvQjPageInfoRec& page, const QString& next);
    bool webAlbumMode() const { return m_mode == WebAlbumMode; }
    bool finishSelection();
    void openRootRow(const QModelIndex& index);
    void cardDoubleClicked(const QModelIndex& index);
    void openDropDown();
    void updateSetupPanel();
    void finishFiles(const QStringList& files);
    QStringList pathFiles() const;
    void setDownloadState(bool on);
    void downloadProgress(int id, int percent);
    void downloadEnded(int id, std::uint8_t status, const QString& message, const QString& file);
    bool checkAddress(QString& address);
    void fillSelection(std::uint8_t kind);
    void clearPhotoList();

    std::uint8_t m_mode = SourceMode;
    bool m_backAllowed = true;
    int m_selectionPage = 0;
    int m_locationPage = 0;
    TPvQjInsertPictureSelectionRec m_selection;
    // Selection page data.
    TPvJInsertPictureCardModel* m_cardModel = nullptr;
    TPvLkPhotoTagDataController* m_tagRootController = nullptr;
    pv::DataTableModel* m_tagRootModel = nullptr;
    std::unique_ptr<TdmOnlineAlbum> m_webAlbumRoot;
    pv::DataTableModel* m_webAlbumRootModel = nullptr;
    int m_nodeId = 0;
    int m_nodeType = 0;
    QHash<std::int64_t, QPixmap> m_thumbnails;
    // Previews and downloads.
    pv::IntfPtr<IPvLkPhotoEditorPreview> m_filePreview;
    pv::IntfPtr<IPvLkPhotoEditorPreview> m_webPreview;
    pv::IntfPtr<IPvJQeTaskDownloadManager> m_ownDownloads; // only when there is no hub
    pv::IntfPtr<IPvJQeTaskDownload> m_job;
    std::unique_ptr<QTemporaryDir> m_folder;
    bool m_downloading = false;
    int m_downloadId = 0;
    QString m_downloadedFile;
};
