#pragma once
// The upload targets of pictures: photo-service accounts with their albums and groups, FTP accounts
// with their folders, blog accounts with the blog lists that take media. One complete target tree
// (read from the online-album store) that every view reads through a data controller of its own,
// the web album tree of My Album, and the upload method names. Created by the start-up sequence
// without owner, refreshed after sign-in. Main thread only.
#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// Fields of the complete tree: Id, Pid, Name, Permalink, AlbumType, ConfigAsWebAlbum (null where it
// does not apply), Selection (null where it does not apply), ServerAlbumId, ImageIndex, HostId.
class TPvLkOnlineAlbumDataController {
public:
    explicit TPvLkOnlineAlbumDataController(const std::shared_ptr<pv::DataTable>& tree);
    ~TPvLkOnlineAlbumDataController();
    TPvLkOnlineAlbumDataController(const TPvLkOnlineAlbumDataController&) = delete;
    TPvLkOnlineAlbumDataController& operator=(const TPvLkOnlineAlbumDataController&) = delete;

    bool Locate(int id);
    void SelectRoot();
    // Disables (and re-enables) the change notification of the view's rows around a rebuild.
    void DisableControls();
    void EnableControls();
    // The first configured account's id (0 when none), focused.
    int SelectFirstAccount();
    int AccountCount() const;
    void SaveWebAlbumChoice();
    void RestoreWebAlbumChoice();

    // The view's rows (its own filter and focus).
    pv::DataCursor& Rows() const { return *m_rows; }
    // Configured accounts (types 3, 7, 10).
    pv::DataCursor& ConfiguredAccounts() const { return *m_accounts; }
    // Fired after the complete tree was rebuilt.
    std::function<void()> OnChanged;

private:
    std::unique_ptr<pv::DataCursor> m_rows;
    std::unique_ptr<pv::DataCursor> m_accounts;
    // (Id, AlbumType) of the rows marked as web albums when the choice was saved.
    QList<QPair<int, int>> m_choice;
};

class TdmImageUploadMethod {
public:
    TdmImageUploadMethod();
    ~TdmImageUploadMethod();
    TdmImageUploadMethod(const TdmImageUploadMethod&) = delete;
    TdmImageUploadMethod& operator=(const TdmImageUploadMethod&) = delete;

    // After sign-in and after accounts change: the web album tree, the upload methods, the complete tree.
    void Refresh();
    // The web album view's refresh: the complete tree, then the web album tree (focus kept).
    void RefreshTrees();
    void LoadOnlineAlbumTree();
    void BuildWebAlbumTree();
    void LoadUploadMethods();
    void LoadBlogMediaSupport();
    void SaveBlogMediaSupport();
    // The name of the web album tree's row (id, method type); empty when none.
    void GetUploadMethodName(int id, int type, QString& name);
    static int GetServiceImageIndex(int serviceId);
    bool HasConfiguredTargets() const;
    bool HasPhotoServiceAccount() const;
    bool FindPhotoAccountNode(const QString& name, int& id);
    // Asks, then removes the account or stops using the folder or blog list; true when done.
    bool RemoveTarget(int id, const QString& name, int type);
    // The module owns the controller until RemoveController.
    TPvLkOnlineAlbumDataController* NewController();
    void RemoveController(TPvLkOnlineAlbumDataController* controller);

    // The store (the session's online-album store when unset).
    pv::IntfPtr<IPvQjDBTaskOnlineAlbums> Store;
    // Fired by SaveBlogMediaSupport when it is done.
    std::function<void()> OnSaved;

    std::shared_ptr<pv::DataTable> OnlineAlbumCompleteTreeTable;
    std::unique_ptr<pv::DataCursor> cdsOnlineAlbumCompleteTree;
    std::unique_ptr<pv::DataCursor> cdsOnlineAlbumUpdate;
    std::unique_ptr<pv::DataCursor> cdsConfiguredTargets;
    std::shared_ptr<pv::DataTable> WebAlbumTreeTable;
    std::unique_ptr<pv::DataCursor> cdsWebAlbumTree;
    std::unique_ptr<pv::DataCursor> cdsWebAlbumTreeClone;
    std::shared_ptr<pv::DataTable> UploadMethodTable;
    std::unique_ptr<pv::DataCursor> cdsUploadMethod;
    std::unique_ptr<pv::DataCursor> cdsUIUploadMethod;
    std::shared_ptr<pv::DataTable> NewMediaSupportTable;
    std::unique_ptr<pv::DataCursor> cdsNewMediaSupport;

    // Rows of the trees, the controllers' views included (tests and the views read them).
    const std::vector<std::unique_ptr<TPvLkOnlineAlbumDataController>>& Controllers() const { return m_controllers; }

private:
    pv::IntfPtr<IPvQjDBTaskOnlineAlbums> store() const;
    void setWebAlbumNodeVisible(int blogListId, bool visible);

    std::vector<std::unique_ptr<TPvLkOnlineAlbumDataController>> m_controllers;
};

// Set while the object exists.
extern TdmImageUploadMethod* dmImageUploadMethod;
