#pragma once
// "Assign Online Storage": where the media files of posts to one blog list are uploaded (an album,
// an FTP folder or the blog server's own storage).
#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "core/ui/frmPvQjWizard.h"

#include <cstdint>

class QCheckBox;
class QLineEdit;
class QMenu;
class QToolButton;
class TframOnlineAlbum;

class TfrmPvJWizardAssignOnlineStorage : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardAssignOnlineStorage(QWidget* owner = nullptr);
    ~TfrmPvJWizardAssignOnlineStorage() override;

    // mediaKind 0 photos, 1 music, 2 video, 3 all files. 1 (OK) with Target holding the choice;
    // any other result leaves Target as it was.
    int Execute(const TPvLkAssignBlogListInfo& info, std::uint8_t mediaKind, TPvLkSelectedAlbumRec& target);
    // The dialog while its Execute runs; null otherwise.
    static TfrmPvJWizardAssignOnlineStorage* Running();

    // Whether OK can be pressed now: the blog server storage is ticked, or the focused node is an
    // album, a folder or a blog list (never an account, the root or "Task List").
    bool CanChoose() const;
    // Sets OK's availability from CanChoose.
    void UpdateNext();

    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    QLineEdit* edBlogListName = nullptr;
    QWidget* pnAssignStorage = nullptr;
    TframOnlineAlbum* framOnlineAlbum = nullptr;
    QCheckBox* cxchkUseDefaultStorage = nullptr;
    QToolButton* cxbtnCreateAccount = nullptr;
    QMenu* pmenuAction = nullptr;
    QAction* miPhotoSharing = nullptr;
    QAction* miFTPAccount = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void useDefaultStorageChanged();
    void targetDblClick();
    void runSetup(bool photoSharing);

    bool m_boxConnected = false;
    bool m_updateQueued = false;
};
