#pragma once
// One view onto the shared blog-list tree: a filtered view cursor for its screen and an unfiltered
// lookup cursor for lookups by id; both read and write the rows every controller sees.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TdmMyArticle;
struct TPvLkSelectedAlbumRec;
struct TPvJPublishBlogListInfoRec;
struct TPvQjBlogAccountInfoRec;

// Node kinds of the tree (BlogListType).
namespace PvBlogListKind {
inline constexpr int Root = 1;
inline constexpr int TaskList = 2;
inline constexpr int CommunityAccount = 9;
inline constexpr int CommunityBlog = 10;
inline constexpr int PublicJournal = 11;
inline constexpr int PrivateJournal = 12;
inline constexpr int SharedJournal = 13;
inline constexpr int Account = 14;
inline constexpr int Blog = 15;
inline constexpr int Pages = 16;
inline constexpr int Comments = 17;
bool IsAccount(int kind);
bool IsBlogList(int kind);
} // namespace PvBlogListKind

// View types of the screens that show the tree.
namespace PvBlogListView {
// The navigation tree of My Articles: groups, accounts with their blogs, pages and comments.
inline constexpr int Navigation = 2;
// The summary of My Articles' data area: accounts only.
inline constexpr int Summary = 4;
} // namespace PvBlogListView

struct TPvLkAccountBlogListInfoRec {
    int Id = 0;
    int Pid = 0;
    QString Name;
};
using TPvLkAccountBlogListInfoArray = std::vector<TPvLkAccountBlogListInfoRec>;

// One publish target as the selection calls hand it out.
struct TPvLkSelectedBlogListInfoRec {
    int Id = 0;
    QString ServerBlogListId;
    QString Name;
    std::uint8_t Kind = 0;
    QString Permalink;
    int Pid = 0;
    int HostId = 0;
    double ScheduleTime = -70000;
    int UploadTargetId = 0; // the photo target, else the other-files target
    QString UploadTargetName;
    std::uint8_t UploadTargetType = 0;
};
using TPvLkSelectedBlogListInfoArray = std::vector<TPvLkSelectedBlogListInfoRec>;

// What must reload after an account was added. The program fills these once for every controller;
// a controller's own On... member, when set, is called in place of its hook.
struct TPvLkAccountAddedHooks {
    std::function<void()> ReloadUploadTargets;
    std::function<void()> ReloadCategories; // blog-list and article categories
    std::function<void()> ReloadTags;
    std::function<void()> RefreshWebAlbums;
    std::function<void(int accountId)> ShowAccount;
    // Saves the community journals visible in the views (the blog groups' module, which tells the
    // views); while empty the store is written directly.
    std::function<void(const QList<std::int64_t>& blogListIds)> SaveCommunityVisibility;
};

class TPvLkBlogListDataController {
public:
    TPvLkBlogListDataController(TdmMyArticle& module, const std::shared_ptr<pv::DataTable>& tree);
    virtual ~TPvLkBlogListDataController();
    TPvLkBlogListDataController(const TPvLkBlogListDataController&) = delete;
    TPvLkBlogListDataController& operator=(const TPvLkBlogListDataController&) = delete;

    pv::DataCursor& ViewCursor() { return *m_view; }

    // Tree building.
    void Reload();
    void AddNode(TPvLkAccountBlogListTreeRec rec);
    bool DeleteAccount(int accountId);
    // Puts a freshly saved account and its blogs (kind 1 public, 2 private, 3 shared for the
    // community account) into the tree in place of what it held of it; for the community account
    // the visible blogs join the community profile. The neighbours
    // below are told what to reload (each skipped when unset).
    void AddCompleteAccount(const TPvLkBlogAccountCompleteInfoRec& info);
    std::function<void()> OnReloadUploadTargets;
    std::function<void()> OnReloadCategories;
    std::function<void()> OnReloadTags;
    std::function<void()> OnRefreshWebAlbums;          // main-window message 2321
    std::function<void(int accountId)> OnShowAccount;  // main-window message 2246
    static TPvLkAccountAddedHooks& AccountAddedHooks();
    static constexpr int kCommunityProfileId = -10001;
    bool DeleteFocusedAccount() { return DeleteAccount(GetFocusedId()); }

    // View.
    void SetViewType(int viewType);
    int ViewType() const { return m_viewType; }
    void UpdateSubNodeExists(const std::vector<int>& kinds, bool apply);
    bool LocateId(int id);
    // Focuses the first view row of that kind whose Extra is the value.
    bool LocateExtra(int extra, int kind);
    void GoFirst();
    void FocusFirstChildOf(int parentId);
    // View filters "(Pid = %d)", and the built-in community groups with their children.
    void FilterByParent(int parentId);
    void ShowCommunityGroups();
    // Takes the view cursor's save point / rolls the view's changes back to it.
    void SaveUndoPoint();
    void RevertToUndoPoint();
    // The focused node's values; zeros and an empty name when the view is empty.
    void GetFocusedNode(int& id, int& pid, QString& name, int& kind, bool& supportNewMedia, int& extra) const;
    bool IsEmpty() const;
    int GetFocusedId() const;
    int GetFocusedAccountId() const;
    bool IsFocusedAccount() const;
    bool IsFocusedBlogList() const;

    // Lookups by id (lookup cursor).
    QString GetBlogListName(int id);
    int GetAccountIdOfBlogList(int blogId);
    bool IsCommunityBlogList(int blogId);
    int GetBlogListFeatures(int blogId);
    void GetBlogListsOfAccount(int accountId, TPvLkAccountBlogListInfoArray& lists);
    // The sign-in secrets of an account, opened by the store with the database passkey; only for
    // callers that sign in with them. False when the account or the database is missing.
    bool GetAccountSecrets(int accountId, TPvLkBlogAccountSecretsRec& secrets);
    // An account node with its sign-in secrets (from the store) and, when it supports comments,
    // its host's two comment-option bytes. Id is 0 and the result false when no account node has
    // the id; nothing else of the record is touched then.
    bool GetAccountInfo(int accountId, TPvQjBlogAccountInfoRec& info);
    // The account that owns a blog list (Id 0 when none).
    void GetAccountInfoOfBlogList(int blogId, TPvQjBlogAccountInfoRec& info);

    // Publish targets of the focused view: selection flags (kind 0 Selected, 1 GetTemplateSelection)
    // and schedule times (date-time doubles; -70000 means publish now).
    static constexpr double kNoScheduleTime = -70000;
    bool GetSelectionFlag(int kind) const;
    void ToggleSelected();
    void ClearSelections(int kind);
    int GetSelectedBlogListCount(int kind);
    double GetScheduleTime() const;
    bool HasScheduleTime() const;
    void SetScheduleTime(double value);
    void ClearScheduleTime() { SetScheduleTime(kNoScheduleTime); }
    // Mode 0 the focused node; 1 every blog list without a time and the focused one; 2 every blog
    // list: the first gets time, each further one the previous plus interval minutes (time again
    // when the interval is below 1).
    void SetScheduleTimes(int mode, int interval, double time);
    // Selection calls (kind 0 Selected, 1 GetTemplateSelection; other kinds do nothing).
    void SetAllSelections(bool value, int kind);
    void SelectBlogLists(const TPvLkSelectedBlogListInfoArray& lists, int kind);
    void SelectSingleBlogList();
    void GetSelectedBlogLists(int kind, TPvLkSelectedBlogListInfoArray& lists);
    bool AnyBlogListSelected() const;
    bool HasSelectedChild(int parentId, int kind);
    void GetBlogListInfo(int blogId, TPvLkSelectedBlogListInfoRec& info);
    // Blog id, name, schedule time and upload target as a job's publishing info.
    void GetPublishBlogListInfo(int blogId, TPvJPublishBlogListInfoRec& info);
    // Every row unselected, without schedule time (the target tree calls it when it closes).
    void ResetSelections();
    // Id of the first blog list of the view with a downloaded template; -1 when none.
    int GetTemplateBlogListId() const;
    // The focused node's template page: for "Select Blog Template" the default template folder
    // (IsDefault set); else the blog list's stored template's "index.htm" when the file exists.
    bool GetBlogTemplateFile(QString& Path, bool& IsDefault);
    QString BlogTemplateFolder;

    // Blog-list profiles: VisibleInProfile over the view filter.
    void ApplyProfileFilter(bool on);
    void ApplyViewProfileFilter();
    void SetProfileVisibility(const std::vector<int>& blogIds, bool visible);

    // Counts shown beside the nodes (from the store; nothing without a database).
    void RefreshAccountPostCounts(int taskCount);
    void RefreshBlogListPostCounts(int accountId);
    // Stores an account's name and sign-in values (the store seals the secrets); the tree takes
    // only the name. Raises when the store refuses or the tree has no such account.
    void UpdateBlogAccountBasicInfo(int accountId, const QString& name, const QString& userName, const QString& password,
                                    const QString& token, const QString& tokenSecret);

    // Upload targets by media kind (0 photo, 1 music, 2 video, 3 other files).
    // The photo target of a blog list, else its other-files target; empty when not found.
    void GetUploadTarget(int blogId, TPvLkSelectedAlbumRec& target);
    void GetFocusedStorage(int mediaKind, TPvLkSelectedAlbumRec& target) const;
    void GetFocusedPhotoStorage(TPvLkSelectedAlbumRec& target) const { GetFocusedStorage(0, target); }
    void GetFocusedMusicStorage(TPvLkSelectedAlbumRec& target) const { GetFocusedStorage(1, target); }
    void GetFocusedVideoStorage(TPvLkSelectedAlbumRec& target) const { GetFocusedStorage(2, target); }
    void GetFocusedMiscStorage(TPvLkSelectedAlbumRec& target) const { GetFocusedStorage(3, target); }
    void SetStorage(int mediaKind, const TPvLkSelectedAlbumRec& target);
    void ClearStorage(int mediaKind);
    // The four targets of every row of the view, through the store (nothing without a database).
    void SaveStorageTargets();
    // False when a selected row of the view has neither a photo nor an other-files target.
    bool AllSelectedHaveUploadTarget() const;

    std::function<void(int accountId)> OnTreeChanged;
    std::function<void(int accountId, const QString& name)> OnAccountRenamed;

private:
    void addSubNode(const TPvLkAccountBlogListTreeRec& blog, int kind, const QString& name);
    bool locateLookup(int id);
    void removeChildren(int parentId, int depth);
    void writeScheduleTime(double value);
    void updateSelectionVisibility(int kind, bool uploadTargetTest);
    void setFlagOnRows(const std::vector<std::uint32_t>& rows, const QString& column, bool value); // row ids
    void fillInfo(std::uint32_t row, TPvLkSelectedBlogListInfoRec& info);

    TdmMyArticle& m_module;
    std::unique_ptr<pv::DataCursor> m_view;
    std::unique_ptr<pv::DataCursor> m_lookup;
    int m_viewType = 0;
    int m_undoPoint = 0;
};

// The data module's own controller.
class TPvLkMasterBlogListDataController final : public TPvLkBlogListDataController {
public:
    using TPvLkBlogListDataController::TPvLkBlogListDataController;
};
