#pragma once
// The photos linked to one item (an entry, a note), shown as cards with thumbnail and title. The
// attachment pane of the editor window and the note editor host it. Links added here are stored
// with the item (StoreResources once the item has its id); a removed link leaves the store at once.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/PvJResourceInfo.h"
#include "core/ui/PvWidgets.h"
#include "editor/PvQjArticleTaskIntf.h"

#include <cstdint>
#include <functional>
#include <memory>

class TdmResourceLink;
namespace pv {
class CardView;
class DataTableModel;
} // namespace pv

class TframPhotoReferee : public pv::Frame {
    Q_OBJECT
public:
    // store: none takes the session's media-library store.
    explicit TframPhotoReferee(QWidget* Owner = nullptr, pv::IntfPtr<IPvQjDBTaskMediaLibrary> store = {});
    ~TframPhotoReferee() override;

    // Keeps owner id and type and lists the photos of the array (others are ignored), the first
    // focused. A photo the library no longer holds stays listed, marked, so its link is not lost.
    void LoadResources(std::int64_t OwnerId, std::uint8_t OwnerType, const TPvJResourceInfoArray& Resources);
    // Every listed link: link id, description, photo id, type, title, thumbnail and its extension.
    void GetResources(TPvJResourceInfoArray& Resources);
    // The insert-picture wizard on the photo tags; each chosen photo is listed once. True on OK.
    bool AddPhotosFromAlbum();
    // The focused photo leaves the list and the owner's stored links.
    void RemoveSelected();
    // The focused photo in the photo editor window.
    void OpenSelected();
    bool IsEmpty();

    // The owner was stored (OwnerId its id, 0 keeps the loaded one): every listed link not stored
    // yet is stored for it. False (after saying why) when the store failed; links stored stay.
    bool StoreResources(std::int64_t OwnerId = 0);
    std::int64_t OwnerId() const;
    std::uint8_t OwnerType() const;
    // The focused photo's id; 0 when the list is empty.
    std::int64_t SelectedPhotoId() const;
    // Focuses the card of the row (in list order).
    void SelectRow(int row);

    // Runs when the list or its focus changed (the hosts update their commands).
    std::function<void()> OnChanged;

    // Picks the photos to link: the insert-picture wizard (run in photo-tag mode) unless replaced.
    using TPvJPhotoPicker = std::function<bool(QWidget* Owner, std::uint8_t Mode, TPvQjInsertPictureSelectionRec& Selection)>;
    // The wizard's photo-tag mode.
    static constexpr std::uint8_t kPhotoTagMode = 5;
    static void SetPhotoPicker(TPvJPhotoPicker Picker);

    TdmResourceLink& ResourceLink() const { return *m_link; }
    pv::CardView* cxgReferee = nullptr;

    static inline const QString kMissingPhotoTitle = QStringLiteral("Photo %1 (no longer in My Photos)");

private:
    void changed();
    void syncFocus();
    IPvQjDBTaskMediaLibrary* store();

    pv::IntfPtr<IPvQjDBTaskMediaLibrary> m_store;
    std::unique_ptr<TdmResourceLink> m_link;
    pv::DataTableModel* m_model = nullptr;
    bool m_syncing = false;
};
