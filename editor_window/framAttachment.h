#pragma once
// The attachment pane of the editor window: the photos linked to an entry, shown by the photo-link
// frame of the photos subsystem.
#include "core/PvJResourceInfo.h"
#include "core/ui/PvWidgets.h"

#include <cstdint>
#include <functional>

class QStackedWidget;
class TframPhotoReferee;

// The pane's own record, named apart from the entry's attachment record so both can meet in one unit.
struct TPvJAttachmentFrameRec {
    std::int32_t Reserved = 0;
    std::uint8_t Kind = 0;
    TPvJResourceInfoArray Photos;
    TPvJResourceInfoArray Files;
};

class TframAttachment : public pv::Frame {
    Q_OBJECT
public:
    explicit TframAttachment(QWidget* Owner = nullptr);

    // False when another page is active or no photo was chosen.
    bool AddPhotosFromAlbum();
    void RemoveSelected();
    void OpenSelected();
    void GetAttachments(TPvJAttachmentFrameRec& Info);
    bool IsEmpty();
    void LoadAttachments(std::int64_t OwnerId, std::uint8_t OwnerType, const TPvJAttachmentFrameRec& Info);
    // The entry was stored under OwnerId: the links listed and not stored yet are stored for it.
    // False when the store failed (the frame said why).
    bool StoreAttachments(std::int64_t OwnerId);

    // Runs when the photo list or its focus changed.
    std::function<void()> OnChanged;

    // Tabs hidden; "Photo" active, "File" never shown.
    QStackedWidget* pcAttachment = nullptr;
    QWidget* tsPhoto = nullptr;
    QWidget* tsFile = nullptr;
    TframPhotoReferee* framPhotoReferee = nullptr;

private:
    bool photoPageActive() const;
};
