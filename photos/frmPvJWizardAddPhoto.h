#pragma once
// The "Add Photo" wizard: local files or web addresses, whether the pictures themselves are stored,
// tags, then the run of the add-photo thread with each row's progress.
#include "core/ui/frmPvQjWizard.h"
#include "platform/Interfaces.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
class TdmAddPhoto;
struct IPvQjDBTaskPhoto;
class TframPhotoTag;
namespace pv {
class DataTableModel;
}

class TfrmPvJWizardAddPhoto : public TfrmPvQjWizard {
    Q_OBJECT
public:
    // mode 0 starts on the source page, 1 on the list of local photos, 2 on the list of web photos,
    // 3 picks a tag (from the source page).
    explicit TfrmPvJWizardAddPhoto(QWidget* parent = nullptr, int mode = 0);
    // The run works on the given photo store instead of a session instance of its own.
    TfrmPvJWizardAddPhoto(QWidget* parent, int mode, pv::IntfPtr<IPvQjDBTaskPhoto> store);
    ~TfrmPvJWizardAddPhoto() override;

    // Shows the wizard modally; on OK the album and the last photo added of the finished run.
    static bool Execute(int mode, int& albumId, std::int64_t& lastPhotoId, QWidget* parent = nullptr);
    // Mode 3: on OK the first ticked tag (empty when none).
    static bool ExecuteForTag(QString& tagName, QWidget* parent = nullptr);

    int Mode() const { return m_mode; }
    int AlbumId() const { return m_albumId; }
    std::int64_t LastPhotoId() const { return m_lastPhotoId; }

    // The picture dialog ("Select Picture", several files); tests answer it.
    using FilePicker = std::function<QStringList(QWidget* owner)>;
    static void SetFilePicker(FilePicker picker);
    // The private message the main window gets with the last photo added.
    static constexpr int kPhotoAddedMessage = 3424;
    // The row status texts.
    static QString StatusText(int status);

    // Pages.
    static constexpr int SourcePage = 0;
    int ListPage() const { return m_listPage; }
    int StoragePage() const { return m_storagePage; }
    int TagPage() const { return m_tagPage; }
    int ProgressPage() const { return m_progressPage; }

    // "Add" (or Enter in the edit box).
    void AddClick();
    // Adds the picture files chosen in the picture dialog.
    void BrowseClick();
    TdmAddPhoto& Data() const { return *m_data; }
    // The first ticked tag, for mode 3.
    QString FirstSelectedTag() const;

    QRadioButton* rbLocalPhoto = nullptr;
    QRadioButton* rbWebPhoto = nullptr;
    QLineEdit* edtPhotoPath = nullptr;
    QToolButton* btnBrowse = nullptr;
    QPushButton* btnAdd = nullptr;
    QTableView* grdPhotos = nullptr;
    QCheckBox* cbStoreInDatabase = nullptr;
    QPushButton* btnAddTag = nullptr;
    TframPhotoTag* framTag = nullptr;
    QProgressBar* pbTotal = nullptr;
    QLabel* lblTotal = nullptr;

    // Escape or the window's close button while photos are added cancel the run.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;
    void DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;

private:
    void init();
    void buildPages();
    void showSourcePage();
    void showListPage();
    void showStoragePage();
    void showTagPage();
    void startRun();
    void cancelClick();
    void placeGrid(QWidget* page, bool running);
    void updateTotal();
    void runEnded();
    bool local() const;

    int m_mode = 0;
    int m_albumId = 0;
    std::int64_t m_lastPhotoId = 0;
    int m_listPage = 0;
    int m_storagePage = 0;
    int m_tagPage = 0;
    int m_progressPage = 0;
    bool m_ended = false;
    std::unique_ptr<TdmAddPhoto> m_data;
    pv::DataTableModel* m_model = nullptr;
    QWidget* m_listHost = nullptr;
    QWidget* m_progressHost = nullptr;
};
