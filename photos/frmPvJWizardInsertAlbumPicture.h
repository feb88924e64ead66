#pragma once
// The insert-picture wizard. Pictures come from files on this computer; the other sources (the web,
// web albums, photo tags) need the photo albums, which are not part of the program yet: they are
// shown, disabled, with the reason.
#include "core/ui/frmPvQjWizard.h"
#include "editor/PvQjArticleTaskIntf.h"

#include <QStringList>
#include <cstdint>

class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QCheckBox;

// What the user chose: the files and the size they are shown at (-1: the picture's own size).
struct TPvJInsertPictureChoiceRec {
    QStringList Files;
    std::int32_t Height = -1;
    std::int32_t Width = -1;
};

class TfrmPvJWizardInsertAlbumPicture : public TfrmPvQjWizard {
    Q_OBJECT
public:
    // Sources: 0 the wizard on all sources, 1 pick files directly, 2 from the web, 4 from a web
    // album, 3 and 5 from a photo tag.
    enum Source : std::uint8_t { AllSources = 0, FromFile = 1, FromWeb = 2, FromPhotoTag = 3, FromWebAlbum = 4, FromTag = 5 };

    explicit TfrmPvJWizardInsertAlbumPicture(QWidget* parent = nullptr);

    // Runs from the source; true when the user confirmed with at least one readable picture. A source
    // that is not available says why and returns false.
    static bool Execute(QWidget* owner, std::uint8_t source, TPvJInsertPictureChoiceRec& choice);
    // Why a source cannot be used; empty for "From File".
    static QString SourceUnavailableReason(std::uint8_t source);

    // Runs in Mode (0 the source page, 1 files, 2 a web address, 4 a web album, 5 a photo tag) and
    // fills Selection; true when a selection was made.
    static bool Execute(QWidget* owner, std::uint8_t Mode, TPvQjInsertPictureSelectionRec& Selection);
    // Edits a previous selection (a web address opens on the address page).
    static bool ExecuteAgain(QWidget* owner, TPvQjInsertPictureSelectionRec& Selection);

    // The pages without showing the wizard (tests drive them).
    void Prepare(std::uint8_t source);
    // Adds the files (unreadable or non-picture files are refused with a message).
    void AddFiles(const QStringList& files);
    TPvJInsertPictureChoiceRec Choice() const;
    // "&Insert": checks the page and closes with OK when it passes.
    void InsertClick();

    // Picks files; the standard open dialog unless replaced.
    using FilePicker = std::function<QStringList(QWidget* owner)>;
    static void SetFilePicker(FilePicker picker);

    QRadioButton* rbFromFile = nullptr;
    QRadioButton* rbFromWeb = nullptr;
    QRadioButton* rbFromWebAlbum = nullptr;
    QRadioButton* rbFromPhotoTag = nullptr;
    QListWidget* lvFiles = nullptr;
    QPushButton* btnAddFiles = nullptr;
    QPushButton* btnRemoveFile = nullptr;
    QCheckBox* cbResize = nullptr;
    QSpinBox* seWidth = nullptr;
    QSpinBox* seHeight = nullptr;

protected:
    void DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;
    void DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;

private:
    void ShowSourcePage();
    void ShowFilePage(bool withBack);
    int m_filePage = 0;
};
