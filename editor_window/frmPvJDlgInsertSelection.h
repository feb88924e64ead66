#pragma once
// "Select Image": a photo of the user's albums picked from the album tree and the album's photo
// cards. The albums and their photos are the photo data's lists for dialogs (dmPhotoAlbum's
// cdsPhotoGroupFromDialog and cdsPhotoAlbumClone); without the photo data the dialog is empty.
#include "core/ui/frmPvQjDialog.h"

#include <cstdint>

class QCheckBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmPvJDlgInsertSelection : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgInsertSelection(QWidget* parent = nullptr);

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
