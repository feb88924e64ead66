#pragma once
// The blog-list data of My Articles: one in-memory tree of the built-in branches, the accounts and
// their blogs, read by blog-list data controllers that the module creates and owns.
// Sign-in secrets never enter the tree: controllers fetch them from the store when a caller needs them.
#include <QString>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TPvLkBlogListDataController;
class TPvLkMasterBlogListDataController;

using TPvLkBlogListIdArray = std::vector<int>;

class TdmMyArticle {
public:
    TdmMyArticle();
    ~TdmMyArticle();
    TdmMyArticle(const TdmMyArticle&) = delete;
    TdmMyArticle& operator=(const TdmMyArticle&) = delete;

    // The tree from the store; once after sign-in.
    void Load();
    void LoadBlogLists()
    {
        ++LoadCount;
        Load();
    }

    TPvLkBlogListDataController* NewBlogListDataController();
    void FreeBlogListDataController(TPvLkBlogListDataController* controller);
    TPvLkBlogListDataController& MasterController();

    void BeginTreeUpdate();
    void EndTreeUpdate(bool flag = true);
    void NotifyTreeChanged(int accountId);
    void NotifyAccountRenamed(int accountId, const QString& name);

    void GetBlogListIds(TPvLkBlogListIdArray& ids);
    QString GetBlogListName(int id);
    QString GetNodeName(int id) { return GetBlogListName(id); }
    QString GetPermalink(int id);
    int GetBlogListIconIndex(int id);
    int GetAccountHostIdOfBlogList(int id);
    bool FindAccountByName(const QString& name, int& id);
    void SetTemplateExist(int blogId, bool flag);

    const std::shared_ptr<pv::DataTable>& cdsCompleteBlogList() const { return m_tree; }

    // How often the data was loaded.
    int LoadCount = 0;

private:
    std::shared_ptr<pv::DataTable> m_tree;
    std::unique_ptr<pv::DataCursor> m_cursor; // the module's own current row over the tree
    std::unique_ptr<TPvLkMasterBlogListDataController> m_master;
    std::vector<std::unique_ptr<TPvLkBlogListDataController>> m_controllers;
};

// Set while the object exists.
extern TdmMyArticle* dmMyArticle;
