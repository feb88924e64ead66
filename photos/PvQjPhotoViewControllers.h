#pragma once
// The views of the photos module: each owns its navigation tree (local albums, upload targets or
// photo tags) and its commands and, while it is the active view, tells the shared photo grid what to
// show. The grid is the data display the main window hands over.
#include "core/db/PvQjDataClasses.h"
#include "core/ui/PvQjViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QObject;
class TframLocalAlbum;
class TframMyPhoto;
class TframOnlineAlbum;
class TframPhotoTag;

class TPvQjCustomPhotoViewController : public TPvQjCustomViewController {
public:
    TPvQjCustomPhotoViewController();
    ~TPvQjCustomPhotoViewController() override;

    // The shared photo grid (none before the main window hands it over).
    TframMyPhoto* PhotoFrame() const;
    // The view's tree.
    virtual QWidget* NavigationFrame() const = 0;
    virtual int ViewKind() const = 0;

    // The number of photos in the grid.
    int GetSelectedValue() override;

    // The view's commands; the Tag (data) of each selects what it runs.
    QList<QAction*> ViewActions;
    QAction* Action(int tag) const { return ViewActions.value(tag); }

    // Set while the tree is rebuilt or moved by the program: no photo list is opened then.
    bool Rebuilding() const { return m_rebuilding; }

protected:
    QAction* addAction(int tag, const char* name, const QString& caption, const QString& hint);
    virtual void ExecuteAction(int tag) = 0;
    // Runs work and shows what it raised; false when it raised.
    bool guarded(const std::function<void()>& work);
    // The key in the settings file, as stored; def when none.
    static int readLastFocused(const QString& section, int def);
    static void writeLastFocused(const QString& section, int id);

    std::unique_ptr<QObject> m_actionOwner;
    bool m_rebuilding = false;
};

// Local albums: new, rename and delete album (the view is not among the module's views).
class TPvQjPhotoLocalAlbumViewController : public TPvQjCustomPhotoViewController {
public:
    TPvQjPhotoLocalAlbumViewController();
    // Stores the focused album as "LastFocusedAlbum".
    ~TPvQjPhotoLocalAlbumViewController() override;

    TframLocalAlbum* AlbumFrame() const;
    QWidget* NavigationFrame() const override;
    int ViewKind() const override { return 0; }

    void NewAlbum();
    void RenameAlbum();
    void DeleteAlbum();
    void ShowAlbum(int albumId);
    void SelectAlbum(int albumId);

    void Refresh() override;
    void InitView() override;
    void ExpandAll() override;
    void CollapseAll() override;

    std::function<void(int albumType, int x, int y)> OnAlbumContextMenu;

protected:
    void ExecuteAction(int tag) override;

private:
    QPointer<TframLocalAlbum> m_frame;
};

// Upload targets: the accounts, web albums, FTP folders and blog lists with the photos sent to each.
class TPvQjPhotoWebAlbumViewController : public TPvQjCustomPhotoViewController {
public:
    TPvQjPhotoWebAlbumViewController();
    // Stores the focused node as "LastFocusedAlbum".
    ~TPvQjPhotoWebAlbumViewController() override;

    TframOnlineAlbum* TargetFrame() const;
    QWidget* NavigationFrame() const override;
    int ViewKind() const override { return 1; }

    // 0 new account, 1 edit account, 2 remove target, 3 refresh account, 4 copy address, 5 view
    // homepage.
    void RemoveTarget();
    void CopyAddress();
    void ViewHomepage();
    void ShowNode(int nodeId, int nodeType);
    void SelectAlbum(int nodeId);
    void SelectRoot();
    // Enables the commands for the focused node.
    void UpdateActions();

    void Refresh() override;
    void InitView() override;
    void ReloadData() override;
    void ExpandAll() override;
    void CollapseAll() override;

    std::function<void(int nodeType, int x, int y)> OnNodeContextMenu;

protected:
    void ExecuteAction(int tag) override;

private:
    void runAccountWizard(int mode);
    void locateQuietly(int id);

    QPointer<TframOnlineAlbum> m_frame;
};

// Photo tags: the built-in sets and the user's tags; photos dropped on a tag get it.
class TPvQjPhotoTagViewController : public TPvQjCustomPhotoViewController {
public:
    TPvQjPhotoTagViewController();
    ~TPvQjPhotoTagViewController() override;

    TframPhotoTag* TagFrame() const;
    QWidget* NavigationFrame() const override;
    int ViewKind() const override { return 2; }

    void ShowTag(const QString& tagName, int tagType);
    // By type, or by name for user tags.
    void SelectTag(const QString& tagName, int tagType);
    void PhotosDropped(std::int64_t photoId, const QString& tagName, bool flag);

    void Refresh() override;
    void InitView() override;
    void ExpandAll() override;
    void CollapseAll() override;

    // Right click on a tag: its type and the screen position.
    std::function<void(int tagType, int x, int y)> OnTagContextMenu;

protected:
    void ExecuteAction(int tag) override;

private:
    // A drop arrives photo by photo: the photos are tagged in one write once the last has come.
    void storeDroppedPhotos();

    QPointer<TframPhotoTag> m_frame;
    bool m_refreshQueued = false;
    QList<std::int64_t> m_droppedIds;
    QString m_dropTag;
    bool m_dropFlag = true;
};
