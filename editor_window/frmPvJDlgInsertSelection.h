#pragma once
// "Select Image": a photo of the user's albums picked from the album tree and the album's photo
// cards. The albums and their photos come from the photo data (the program fills the source).
#include "core/ui/frmPvQjDialog.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QCheckBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

struct TPvJSelectionAlbumRec {
    std::int64_t Id = 0;
    std::int64_t ParentId = -1; // -1: a top-level album
    QString Name;
};

struct TPvJSelectionPhotoRec {
    std::int64_t Id = 0;
    QByteArray Thumbnail; // picture bytes
    QString Description;
};

class TfrmPvJDlgInsertSelection : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgInsertSelection(QWidget* parent = nullptr);

    // Where the albums and an album's photos come from (null members: nothing to show).
    struct PhotoSource {
        std::function<QList<TPvJSelectionAlbumRec>()> Albums;
        std::function<QList<TPvJSelectionPhotoRec>(std::int64_t albumId)> Photos;
    };
    static void SetPhotoSource(PhotoSource source);

    // Runs the photo form; on 1 PhotoId is the photo under the cursor. Returns the modal result.
    int SelectPhoto(std::int64_t& PhotoId);
    // Sets the photo form up as SelectPhoto does, without showing it.
    void PreparePhotoForm();
    std::int64_t CurrentPhotoId() const;

    QTreeWidget* cxdbtlPhotoTree = nullptr;
    QListWidget* cxgdbcvPhotoList = nullptr;
    QCheckBox* cxchkAddReference = nullptr;

private:
    void AlbumChanged(QTreeWidgetItem* current);
    void UpdateOk();
};
