#pragma once
// The online-storage wizards as the layers below the wizards reach them: the program fills these
// when it starts (the global actions run them). An empty runner means the wizard is not there.
#include "core/db/PvQjDataClasses.h"

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

// The blog list whose media storage is chosen (the assign dialog's input).
struct TPvLkAssignBlogListInfo {
    std::int32_t AccountId = 0;  // the blog account that owns the blog list
    std::int32_t BlogListId = 0;
    QString BlogListName;
    std::uint8_t SupportNewMedia = 0; // non-zero: the blog server itself can hold media
};

struct TPvJOnlineStorageRunners {
    // "Online Storage": the online storage wizard from its start page; true when it ended with OK.
    std::function<bool(QWidget* owner)> RunOnlineStorageSetup;
    // The online storage wizard on its new FTP account page; true when it ended with OK.
    std::function<bool(QWidget* owner)> RunFTPAccountSetup;
    // The online storage wizard on the stored FTP account; true when it ended with OK.
    std::function<bool(QWidget* owner, int accountId)> EditFTPAccount;
    // The web album account wizard (mode, account id, kind); its modal result.
    std::function<int(QWidget* owner, int mode, int accountId, int kind)> RunAccountWizard;
    // "Web Album Account": the web album account wizard in mode 1; true when it returned OK.
    std::function<bool(QWidget* owner)> RunImageUploadMethodSetup;
    // A new photo-sharing account (the web album account wizard in mode 0); true when it returned OK.
    std::function<bool(QWidget* owner)> RunPhotoSharingSetup;
    // The "Assign Online Storage" dialog: Target in and out; its modal result (1 when chosen).
    std::function<int(QWidget* owner, const TPvLkAssignBlogListInfo& info, std::uint8_t mediaKind,
                      TPvLkSelectedAlbumRec& target)>
        AssignOnlineStorage;
};

TPvJOnlineStorageRunners& OnlineStorageRunners();
