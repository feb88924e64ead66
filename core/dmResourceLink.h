#pragma once
// The resources (photos) linked to one owner (a note or a calendar item), with their thumbnails,
// for the owner's referee view. Each owner creates its own; it follows referee deletions.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/PvJResourceInfo.h"

#include <cstdint>
#include <memory>

namespace pv {
class DataCursor;
}
class TPvJObjResourceLinkOberserver;

class TdmResourceLink {
public:
    // store: none takes the media-library store of the session's database-task instance.
    explicit TdmResourceLink(pv::IntfPtr<IPvQjDBTaskMediaLibrary> store = {});
    ~TdmResourceLink();
    TdmResourceLink(const TdmResourceLink&) = delete;
    TdmResourceLink& operator=(const TdmResourceLink&) = delete;

    // Keeps the owner, replaces the list by the resources and puts the display on its first row.
    void LoadReferees(std::int64_t ownerId, std::uint8_t ownerType, const TPvJResourceInfoArray& resources);
    // Adds a photo (referee type 3; others are ignored) once. Without a thumbnail, thumbnail,
    // extension and title come from the media library. An empty title or one longer than 254
    // characters raises and adds nothing.
    void AddReferee(const TPvJResourceInfoRec& info);
    void AddPhotoReferee(std::int64_t refereeId);
    // Drops the photo from the list; deleteStored also deletes the owner's stored link.
    void RemoveReferee(std::int64_t refereeId, bool deleteStored);
    void RemoveFocusedReferee();
    // 0 when the display is empty.
    std::int64_t GetFocusedRefereeId() const;
    // The display cursor the views show (and whose position is the focused row).
    pv::DataCursor& GetDisplaySource() const { return *m_cdsRefereeDisplay; }
    void GetReferees(TPvJResourceInfoArray& resources) const;
    bool IsEmpty() const;
    // Observer callback: a photo deleted elsewhere leaves the list (its links are already gone).
    void RefereeDeleted(std::int64_t refereeId, std::uint8_t refereeType);

    pv::DataCursor& cdsReferee() const { return *m_cdsReferee; }
    pv::DataCursor& cdsRefereeDisplay() const { return *m_cdsRefereeDisplay; }
    std::int64_t OwnerId() const { return m_ownerId; }
    std::uint8_t OwnerType() const { return m_ownerType; }

private:
    IPvQjDBTaskMediaLibrary& store() const;

    std::int64_t m_ownerId = 0;
    std::uint8_t m_ownerType = 0;
    pv::IntfPtr<IPvQjDBTaskMediaLibrary> m_store;
    std::unique_ptr<pv::DataCursor> m_cdsReferee;
    std::unique_ptr<pv::DataCursor> m_cdsRefereeDisplay;
    TPvJObjResourceLinkOberserver* m_observer = nullptr;
};
