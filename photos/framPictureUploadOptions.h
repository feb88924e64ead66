#pragma once
// Option page "Picture Upload": the default storage that pictures of a shared entry are uploaded to
// when the blog has no storage of its own. Kept in the database options (TdmPhotoAlbum).
#include "core/PvJOptionPages.h"
#include "core/db/PvQjDataClasses.h"
#include "core/ui/PvWidgets.h"

class QComboBox;
class QLabel;

class TframPictureUploadOptions : public pv::Frame {
    Q_OBJECT
public:
    explicit TframPictureUploadOptions(QWidget* Owner = nullptr);

    // The storages this program offers: none, and the blog server's own file storage.
    static constexpr int kBlogServerStorageId = 11;
    static constexpr std::uint8_t kBlogServerStorageKind = 11;
    // The Options dialog's page id of this frame.
    static constexpr int kPageId = 8;
    // The page definition to register with the Options dialog.
    static TPvJOptionPageDef OptionPage();

    void LoadOptions();
    void SaveOptions();
    // The storage chosen in the box (id 0 for none).
    TPvLkSelectedAlbumRec ChosenTarget() const;

    QLabel* lblDefaultStorage = nullptr;
    QComboBox* cxcbDefaultStorage = nullptr;
    QLabel* lblHint = nullptr;

private:
    void addTarget(const TPvLkSelectedAlbumRec& target);
    QList<TPvLkSelectedAlbumRec> m_targets; // parallel to the box's rows
};
