#pragma once
// "Assign Online Storage": where the media files of posts to one blog list are uploaded (an album,
// an FTP folder or the blog server's own storage).
#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "core/ui/frmPvQjWizard.h"

#include <cstdint>

class TfrmPvJWizardAssignOnlineStorage : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardAssignOnlineStorage(QWidget* owner = nullptr);
    ~TfrmPvJWizardAssignOnlineStorage() override;

    // mediaKind 0 photos, 1 music, 2 video, 3 all files. 1 (OK) with Target holding the choice;
    // any other result leaves Target as it was.
    int Execute(const TPvLkAssignBlogListInfo& info, std::uint8_t mediaKind, TPvLkSelectedAlbumRec& target);
};
