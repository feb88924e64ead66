#pragma once
// The attachment pane of the editor window: the photos linked to an entry, shown by the photo-link
// frame of the photos subsystem. That subsystem sits above this folder and installs the frame's
// factory; without it the pane lists the linked photos itself (a photo gone from the library is
// marked so) and keeps every link, so saving loses none.
#include "core/PvJResourceInfo.h"
#include "core/ui/PvWidgets.h"

#include <cstdint>
#include <functional>

class QLabel;
class QListWidget;
class QStackedWidget;

// The pane's own record, named apart from the entry's attachment record so both can meet in one unit.
struct TPvJAttachmentFrameRec {
    std::int32_t Reserved = 0;
    std::uint8_t Kind = 0;
    TPvJResourceInfoArray Photos;
    TPvJResourceInfoArray Files;
};

// What the pane uses of the photo-link frame.
class TPvJPhotoRefereeFrame : public pv::Frame {
    Q_OBJECT
public:
    using pv::Frame::Frame;
    // True when photos were linked.
    virtual bool AddPhotosFromAlbum() = 0;
    virtual void RemoveSelected() = 0;
    virtual void OpenSelected() = 0;
    virtual void GetResources(TPvJResourceInfoArray& resources) = 0;
    virtual bool IsEmpty() = 0;
    virtual void LoadResources(std::int64_t OwnerId, std::uint8_t OwnerType, const TPvJResourceInfoArray& resources) = 0;
};

using TPvJPhotoRefereeFactory = std::function<TPvJPhotoRefereeFrame*(QWidget* Owner)>;
// Installed by the photos subsystem; an empty one uninstalls it.
void PvJSetPhotoRefereeFactory(TPvJPhotoRefereeFactory factory);

class TframAttachment : public pv::Frame {
    Q_OBJECT
public:
    explicit TframAttachment(QWidget* Owner = nullptr);

    // False when another page is active or photos cannot be linked here.
    bool AddPhotosFromAlbum();
    void RemoveSelected();
    void OpenSelected();
    void GetAttachments(TPvJAttachmentFrameRec& Info);
    bool IsEmpty();
    void LoadAttachments(std::int64_t OwnerId, std::uint8_t OwnerType, const TPvJAttachmentFrameRec& Info);

    // Adding photos from an album and opening one need the photo-link frame; the window disables
    // those commands with this reason while there is none.
    bool CanLinkPhotos() const { return framPhotoReferee != nullptr; }
    static QString PhotoLinkUnavailableReason();

    // Tabs hidden; "Photo" active, "File" never shown.
    QStackedWidget* pcAttachment = nullptr;
    QWidget* tsPhoto = nullptr;
    QWidget* tsFile = nullptr;
    TPvJPhotoRefereeFrame* framPhotoReferee = nullptr; // none without the photos subsystem
    // The pane's own list and notice while there is no photo-link frame.
    QListWidget* lvPhotos = nullptr;
    QLabel* lblMissing = nullptr;

private:
    bool photoPageActive() const;
    void ShowKeptPhotos();

    TPvJResourceInfoArray m_keptPhotos; // the loaded list while no photo-link frame shows it
};
