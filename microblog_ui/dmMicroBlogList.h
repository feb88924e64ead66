#pragma once
// The two flat trees every microblog view shares: the list tree (per account its "Latest",
// "Archive" and "Connections" lists under a root and "Time Machine") and the focused-friend tree.
// Views never own the data: each gets a controller with its own cursor, filter and selection,
// registered here so that batch changes lock every view. Created by the start-up sequence without
// owner, loaded after sign-in. Main thread only.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
class MessageWindow;
} // namespace pv

// Node kinds of the list tree.
namespace PvMicroBlogListType {
inline constexpr int Root = 0;
inline constexpr int TimeMachine = 1;
inline constexpr int Account = 3;
inline constexpr int Latest = 4;
inline constexpr int Archive = 5;
inline constexpr int Connections = 15;
// User lists of an account.
inline constexpr int FirstUserList = 10;
inline constexpr int LastUserList = 12;
} // namespace PvMicroBlogListType

// Node kinds of the focused-friend tree.
namespace PvMicroBlogFriendNodeType {
inline constexpr int Root = 0;
inline constexpr int Account = 1;
inline constexpr int Focused = 2;
} // namespace PvMicroBlogFriendNodeType

// The message the module posts to itself to set a friend's icon.
inline constexpr int PvMicroBlogSetFriendIconMessage = 3469;

struct TPvLkNoteMicroBlogListInfoRec {
    std::int32_t Id = 0;
    std::int32_t Pid = 0;
    QString MicroBlogListName;
    std::uint8_t MicroBlogListType = 0;
    QString Permalink;
    std::int32_t DBUserId = 0;
    std::int32_t AccountId = 0;
    std::int32_t HostId = 0;
    double ScheduleTime = -70000.0;
};
using TPvLkNoteMicroBlogListInfoArray = QList<TPvLkNoteMicroBlogListInfoRec>;

struct TPvLkMicroBlogFocusFriendFilterInfoRec {
    std::int32_t Id = -1;
    std::int32_t Reserved = 0;
    std::uint8_t FriendType = 0;
    QString FriendName;
    QString Permalink;
    std::int32_t AccountId = 0;
    int ImageIndex = -1;
};

// One publishing target with its time (-70000.0: now).
struct TPvJAccountWithScheduleInfoRec {
    std::int32_t AccountId = 0;
    double ScheduleTime = -70000.0;
};
using TPvJAccountWithScheduleInfoArray = QList<TPvJAccountWithScheduleInfoRec>;

class TdmMicroBlogList;

class TPvLkNoteMicroBlogListDataController {
public:
    // Shared: cursors over the module's tree; else an own empty table.
    TPvLkNoteMicroBlogListDataController(TdmMicroBlogList& source, bool shared);
    ~TPvLkNoteMicroBlogListDataController();

    pv::DataCursor& View() const { return *m_view; }
    pv::DataCursor& Lookup() const { return *m_lookup; }

    void BeginUpdate();
    void EndUpdate();
    void GoFirst();
    bool LocateId(std::int32_t id);
    bool LocateAccountList(std::int32_t accountId, int kind);
    std::int32_t GetFocusedId() const;
    int GetFocusedType() const;
    std::int32_t GetFocusedAccountId() const;
    void GetSelectedListInfo(TPvLkNoteMicroBlogListInfoRec& info) const;
    void GetSelectedLists(TPvLkNoteMicroBlogListInfoArray& infos);
    bool HasAccounts() const;
    bool HasSchedule() const;
    bool IsSelected() const;
    double GetScheduleTime() const;

    void ClearFilter();
    void ShowNothing();
    void ShowChildrenOf(std::int32_t pid);
    void ShowAccountsOnly();
    void ShowSelectedAccounts();
    void ShowAccount(std::int32_t id);
    // Bit n (0-15) hides node kind n.
    void HideKinds(std::uint16_t kinds);
    void ShowStandard();

    void ToggleSelection();
    void SelectAll();
    void UnselectAll();
    void ClearSchedule();
    void SetSchedule(double time);
    void ApplySchedule(int mode, int intervalMinutes, double time);
    void SetTargets(const TPvJAccountWithScheduleInfoArray& targets);
    void ResetTargets();

    void UpdateNewMessageCounts(std::int32_t accountId, int unread);
    void SetUserAtAccount(const QString& user);
    // Deletes the current row; the cursor stays near it.
    void DeleteCurrent();
    bool Shared() const { return m_shared; }

private:
    void applyFilter();
    bool hasField(const QString& name) const;
    // The cursor back on the row of that id, else on the first row.
    void restore(std::int32_t id);
    void setTimeOf(std::uint32_t row, double time, bool account);

    TdmMicroBlogList& m_source;
    bool m_shared = false;
    std::shared_ptr<pv::DataTable> m_table;
    std::unique_ptr<pv::DataCursor> m_view;
    std::unique_ptr<pv::DataCursor> m_lookup;
    QString m_filter;
    std::uint16_t m_hidden = 0;
};

class TPvLkMicroBlogFocusedFriendDataController {
public:
    explicit TPvLkMicroBlogFocusedFriendDataController(TdmMicroBlogList& source);
    ~TPvLkMicroBlogFocusedFriendDataController();

    pv::DataCursor& View() const { return *m_view; }

    void ShowAccount(std::int32_t accountId);
    bool SelectFriend(std::int32_t id);
    bool SelectFriendFilter(std::int32_t id, TPvLkMicroBlogFocusFriendFilterInfoRec& filter);
    void GetFocusedFilter(TPvLkMicroBlogFocusFriendFilterInfoRec& filter) const;
    // Only focused users (FriendType 2); false, row kept, when the store refuses.
    bool RemoveFocused();
    std::int32_t AccountId() const { return m_accountId; }

private:
    TdmMicroBlogList& m_source;
    std::unique_ptr<pv::DataCursor> m_view;
    std::int32_t m_accountId = 0;
};

class TdmMicroBlogList {
public:
    TdmMicroBlogList();
    ~TdmMicroBlogList();
    TdmMicroBlogList(const TdmMicroBlogList&) = delete;
    TdmMicroBlogList& operator=(const TdmMicroBlogList&) = delete;

    void LoadLists();
    void AddAccountListNodes(const TPvLkMicroBlogAccountRec& account);
    void UpdateAccountNodes(const TPvLkMicroBlogAccountRec& account, bool relocate);
    // The account's node, its lists and its focused-tree nodes go.
    void RemoveAccountNodes(std::int32_t accountId);
    void LoadFocusedFriends(const TPvLkMicroBlogFocusFriendInfoArray& infos, bool withPictures);
    int RegisterFriendIcon(const QString& userId, std::int32_t accountId, const QByteArray& picture);
    bool FindCachedFriendIcon(const QString& userId, std::int32_t accountId, int& index) const;
    // Each call carries its own picture to the posted message.
    void SetFriendIconAsync(const QString& userId, std::int32_t accountId, const QByteArray& picture);
    std::int32_t GetMessageFilterId(std::int32_t accountId) const;
    void SetMessageFilterId(std::int32_t accountId, std::int32_t id);
    // The account's user-list nodes (kinds 10-12); every account's for 0.
    void RemoveUserListNodes(std::int32_t accountId);
    bool HasAccounts() const;

    TPvLkNoteMicroBlogListDataController* CreateListController(bool shared);
    void ReleaseListController(TPvLkNoteMicroBlogListDataController* controller);
    TPvLkMicroBlogFocusedFriendDataController* CreateFocusedFriendController();
    void ReleaseFocusedFriendController(TPvLkMicroBlogFocusedFriendDataController* controller);
    void BeginUpdateAll();
    void EndUpdateAll();

    // The store when a database is open; null otherwise.
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store() const;
    const std::vector<std::unique_ptr<TPvLkNoteMicroBlogListDataController>>& ListControllers() const { return m_listControllers; }

    // The store (the session's main database-task instance unless set, as tests do).
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> Store;

    std::shared_ptr<pv::DataTable> cdsMicroBlogListTable;
    std::unique_ptr<pv::DataCursor> cdsMicroBlogList;
    std::unique_ptr<pv::DataCursor> cdsMicroBlogListProcess;
    std::shared_ptr<pv::DataTable> cdsFocusedFriendTable;
    std::unique_ptr<pv::DataCursor> cdsFocusedFriend;

private:
    struct PendingIcon {
        QString UserId;
        std::int32_t AccountId = 0;
        QByteArray Picture;
    };
    void addListNode(std::int32_t id, std::int32_t pid, const QString& name, int kind, const QString& permalink, std::int32_t dbUserId,
                     std::int32_t accountId, std::int32_t hostId, int imageIndex);
    void addFriendRoot();
    void setFriendIcon(const PendingIcon& icon);
    static QString iconKey(const QString& userId, std::int32_t accountId);

    std::vector<std::unique_ptr<TPvLkNoteMicroBlogListDataController>> m_listControllers;
    std::vector<std::unique_ptr<TPvLkMicroBlogFocusedFriendDataController>> m_friendControllers;
    std::int32_t m_nextListId = 1000000;
    int m_updateCount = 0;
    // The icon cache: "user id|account id" -> index in the 16x16 list.
    QHash<QString, int> m_friendIcons;
    std::unique_ptr<pv::MessageWindow> m_window;
};

// Set while the object exists.
extern TdmMicroBlogList* dmMicroBlogList;
