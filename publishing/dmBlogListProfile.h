#pragma once
// Blog-list profiles ("blog groups"): named sets of blog lists picked as one publishing target, kept
// in memory with the built-in "All Blogs". Every view takes a profile data controller of its own
// and hears of each change through it. Profile -10001 records the blog lists the blog-list views
// show; it is stored but never listed. Created by the start-up sequence, loaded after sign-in.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TdmQessikDB;
class TfrmPvJWizardBlogProfile;
namespace pv {
class DataCursor;
class DataTable;
} // namespace pv

// One view onto the module's profiles: its own cursor ordered "ProfileType;ProfileName". Mode 0
// shows only user groups (type 2), any other mode every profile.
class TPvJBlogListProfileDataController {
public:
    explicit TPvJBlogListProfileDataController(const pv::DataCursor& source);
    ~TPvJBlogListProfileDataController();
    TPvJBlogListProfileDataController(const TPvJBlogListProfileDataController&) = delete;
    TPvJBlogListProfileDataController& operator=(const TPvJBlogListProfileDataController&) = delete;

    pv::DataCursor& Cursor() const { return *m_cursor; }
    int GetCount() const;
    // Id, name and type of the current row; a user group's blog lists too. Untouched when empty.
    void GetCurrentProfile(TPvJBlogListProfileRec& profile) const;
    std::int64_t GetCurrentProfileId() const;
    QString GetCurrentProfileName() const;
    bool FindProfileByName(const QString& name, std::int64_t& profileId) const;
    bool LocateProfile(std::int64_t profileId);
    void SetMode(std::uint8_t mode);
    std::uint8_t Mode() const { return m_mode; }

    // Kinds: 0 reloaded, 1 added, 2 changed (also the visibility profile), 3 removed.
    std::function<void(int kind, std::int64_t profileId)> OnChange;

private:
    std::unique_ptr<pv::DataCursor> m_cursor;
    std::uint8_t m_mode = 1;
};

class TdmBlogListProfile {
public:
    TdmBlogListProfile();
    ~TdmBlogListProfile();
    TdmBlogListProfile(const TdmBlogListProfile&) = delete;
    TdmBlogListProfile& operator=(const TdmBlogListProfile&) = delete;

    // Reads every profile from the program's store, adds "All Blogs" and tells the controllers kind 0.
    void LoadData();
    void LoadProfiles() { LoadData(); }
    // Saves a group (a new one when its id is 0, which then takes the store's id). When the store
    // refuses, nothing changes in memory and the store's answer is in result.
    bool SaveProfile(TPvJBlogListProfileRec& profile, TPvQjExecResultRec* result = nullptr);
    bool DeleteProfile(std::int64_t profileId, TPvQjExecResultRec* result = nullptr);
    // The visible blog lists, saved as profile -10001; the controllers hear kind 2.
    void SaveCommunityVisibility(const QList<std::int64_t>& blogListIds);
    QList<std::int64_t> GetProfileBlogLists(std::int64_t profileId) const;

    TPvJBlogListProfileDataController* NewProfileDataController();
    void FreeProfileDataController(TPvJBlogListProfileDataController* controller);
    int ControllerCount() const { return int(m_controllers.size()); }
    // The one controller every "Blog Group Setup" run shares (mode 0); the module frees it.
    TPvJBlogListProfileDataController* WizardController();

    // "Blog Group Setup" modally: choose an action (mode 0) or start with a new group's name (1).
    int RunProfileWizard(QWidget* owner = nullptr);
    int RunProfileWizardNew(QWidget* owner = nullptr);

    pv::DataCursor& Profiles() const { return *cdsBlogListProfile; }
    // How often the data was loaded.
    int LoadCount = 0;

    // Saves the visibility profile with the given blog lists through db's store; the module (when
    // it exists) tells its controllers. Raises the store's failure.
    static void SaveCommunityVisibility(TdmQessikDB& db, const QList<std::int64_t>& blogListIds);
    // The blog lists of a profile, from the same store.
    static QList<std::int64_t> GetProfileBlogLists(TdmQessikDB& db, std::int64_t profileId);
    // Schema version step 6007: the blog lists of kind 1 become the visible ones, when there are any.
    static void UpgradeVersion6007(TdmQessikDB& db);
    static void RegisterVersionSteps();

    static constexpr std::int64_t kVisibilityProfileId = -10001;
    static constexpr int kVisibilityProfileKind = 3;
    static constexpr std::int64_t kAllBlogsProfileId = -1;
    static constexpr int kUserGroupKind = 2;

private:
    pv::IntfPtr<IPvQjDBTaskBlogList> store();
    void notify(int kind, std::int64_t profileId);
    void disableControllers();
    void enableControllers();
    void putRow(const TPvJBlogListProfileRec& profile);
    int runWizard(QWidget* owner, int mode);

    std::shared_ptr<pv::DataTable> m_table;
    std::unique_ptr<pv::DataCursor> cdsBlogListProfile;
    std::unique_ptr<pv::DataCursor> cdsBlogListProfileProcess;
    std::vector<std::unique_ptr<TPvJBlogListProfileDataController>> m_controllers;
    TPvJBlogListProfileDataController* m_wizardController = nullptr;
};

// Set while the object exists.
extern TdmBlogListProfile* dmBlogListProfile;
