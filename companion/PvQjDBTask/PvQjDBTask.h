/*
 * Declares the root object that callers sign in to and then ask for stores, one per subject area.
 * Signing in or authenticating selects the database file in a Session, and the stores work through
 * that same Session. A batch or file change made through one of them is therefore seen by the
 * others.
 */
#pragma once
// The database-task library's root object and its stores.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"

#include <QString>
#include <memory>

namespace pv::dbtask {
// A forward declaration is enough, since shared_ptr can hold an incomplete type; users of this
// header don't need the session's own header.
struct Session;
}

class TPvQjDBTask final : public pv::InterfacedObject<IPvQjDBTask, IPvQjDBTaskOnlineStorageRoot> {
public:
    TPvQjDBTask();
    ~TPvQjDBTask() override;

    void SetConnectionLogin(const QString& user, const QString& password) override;
    bool IsPasswordProtected(const QString& path, TPvQjExecResultRec& result) override;
    int SignIn(const QString& path, const QString& password, TPvQjDBAuthenticateToken& token, int mode) override;
    bool Authenticate(const TPvQjDBAuthenticateToken& token) override;
    void SignOut(const QString& path) override;
    pv::IntfPtr<IPvQjDBTaskOptions> Options() override;
    pv::IntfPtr<IPvQjDBTaskArticle> Article() override;
    pv::IntfPtr<IPvQjDBTaskMediaLibrary> MediaLibrary() override;
    pv::IntfPtr<IPvQjDBTaskBlogAccount> BlogAccount() override;
    pv::IntfPtr<IPvQjDBTaskBlogPost> BlogPost() override;
    pv::IntfPtr<IPvQjDBTaskBlogList> BlogList() override;
    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> MicroBlogAccount() override;
    pv::IntfPtr<IPvQjDBTaskPhoto> Photo() override;
    pv::IntfPtr<IPvQjDBTaskNote> Note() override;
    pv::IntfPtr<IPvQjDBTaskPhotoManager> PhotoManager() override;
    pv::IntfPtr<IPvQjDBTaskScheduler> Scheduler() override;
    pv::IntfPtr<IPvQjDBTaskBlogService> BlogService() override;
    pv::IntfPtr<IPvQjDBTaskBlogRules> BlogRules() override;
    pv::IntfPtr<IPvQjDBTaskDBInfo> DBInfo() override;
    pv::IntfPtr<IPvQjDBTaskOnlineStorage> OnlineStorage() override;
    pv::IntfPtr<IPvQjDBTaskOnlineAlbums> OnlineAlbums() override;

private:
    // Shared, not owned alone: stores keep their own reference, so the session lives until the
    // last of them is gone.
    std::shared_ptr<pv::dbtask::Session> m_session;
};
