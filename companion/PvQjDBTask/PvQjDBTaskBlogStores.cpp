// The blog stores: accounts, blog lists, posts and the blog service's publishing state.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"
#include "companion/PvQjDBTask/PvQjDBTaskArticleStore.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogData.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogProfiles.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogListCategories.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogService.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogPostProperty.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogPostList.h"
#include "companion/PvQjDBTask/PvQjDBTaskBlogArchive.h"
#include "companion/PvQjDBTask/PvQjDBTaskPostComments.h"
#include "companion/PvQjDBTask/PvQjDBTaskCommentBrowser.h"
#include "companion/PvQjDBTask/PvQjDBTaskPostAction.h"
#include "companion/PvQjDBTask/PvQjDBTaskMicroBlogAccount.h"
#include "companion/PvQjDBTask/PvQjDBTaskPingAndTemplates.h"
#include "companion/PvQjDBTask/PvQjDBTaskPhotoLibrary.h"

#include <QCryptographicHash>

namespace pv::dbtask {

namespace {

// Fills the empty user-name digests of an account table: SHA-1 of the lower-cased user name.
void fillUserHashes(Session& s, const QString& table, const QString& prefix)
{
    // The accounts are collected first and updated in a second loop, so no update runs on the
    // session while the select is still being read.
    QList<QPair<qlonglong, QString>> rows;
    {
        // Table and column names cannot be bound, so they are put into the text; callers must pass
        // fixed names only. With the prefix PQZJBA the query reads PQZJBA_ID, PQZJBA_USER_NAME and
        // PQZJBA_USERHASH. Null and empty digests both count as missing, so a repeated run leaves
        // finished rows alone.
        Session::Rows q(s.exec(QStringLiteral("select %1_ID, %1_USER_NAME from %2 where %1_USERHASH = '' or %1_USERHASH is null")
                                   .arg(prefix, table)));
        while (q.next())
            rows.append({q.value(0).toLongLong(), q.value(1).toString().trimmed()});
    }
    for (const auto& [id, user] : rows) {
        // An account without a user name keeps its empty digest; otherwise all such accounts would
        // share one digest and look like the same user.
        if (user.isEmpty())
            continue;
        // The name was trimmed on reading and is lower-cased here, so " Admin " and "admin" give
        // the same digest. Code that compares with this column has to prepare the name in the same
        // way.
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(user.toLower().toUtf8(), QCryptographicHash::Sha1).toHex());
        s.exec(QStringLiteral("update %2 set %1_USERHASH = ? where %1_ID = ?").arg(prefix, table), {digest, big(id)});
    }
}

// A store whose only data work is that of the schema versions.
template <class I>
class TPvQjDBTaskUpgradeStore final : public pv::InterfacedObject<I> {
public:
    using Work = void (*)(Session&, int);
    // Work is a plain function pointer, so the work can be a free function such as
    // microBlogAccountWork but not a lambda with captures.
    TPvQjDBTaskUpgradeStore(std::shared_ptr<Session> s, Work work) : m_s(std::move(s)), m_work(work) {}
    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        // The lambda refers to version by reference, which is valid because released runs it
        // before Upgrade returns.
        released(m_s, r, [&] { m_work(*m_s, version); });
    }

private:
    // Shared with the other stores: the session lives for as long as one of them still holds it.
    std::shared_ptr<Session> m_s;
    Work m_work;
};

// Runs once per schema version given to Upgrade. Only 4300 changes data, by filling the user-name
// digests; for other versions it returns without touching a row.
void blogAccountWork(Session& s, int version)
{
    // 105, 4400: the wider password and the new user id column keep every stored value as it is.
    if (version == 4300)
        fillUserHashes(s, QStringLiteral("PV_QZJ_BLOG_ACCOUNT"), QStringLiteral("PQZJBA"));
}

// Adapts the account functions of blogdata to the interface. Each method takes the handle from the
// session inside released, so that a failure in getting it is handled like one in the query. The
// functions that get m_s->batch are told whether the caller's batch already holds a transaction.
// The class keeps no data of its own.
class TPvQjDBTaskBlogAccount final : public pv::InterfacedObject<IPvQjDBTaskBlogAccount> {
public:
    explicit TPvQjDBTaskBlogAccount(std::shared_ptr<Session> s) : m_s(std::move(s)) {}
    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { blogAccountWork(*m_s, version); });
    }
    bool DeleteAccount(std::int64_t accountId, TPvQjExecResultRec& r) override
    {
        // released hands back the lambda's value, so the bool here is the one deleteAccount
        // returned. A failure is reported through r, which a caller must look at before trusting
        // the value.
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::deleteAccount(db, m_s->batch, accountId);
        });
    }
    bool GetAccountSecrets(std::int64_t accountId, const QString& passkey, TPvLkBlogAccountSecretsRec& secrets,
                           TPvQjExecResultRec& r) override
    {
        // Two results come back: the bool and the secrets record, which the lambda fills through
        // its reference. The passkey is only handed on and not kept in this object.
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getAccountSecrets(db, accountId, passkey, secrets);
        });
    }
    TPvQjPostCountArray GetAccountPostCounts(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getAccountPostCounts(db);
        });
    }
    TPvQjPostCountArray GetBlogListPostCounts(std::int64_t accountId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getBlogListPostCounts(db, accountId);
        });
    }
    bool UpdateAccountBasicInfo(std::int64_t accountId, const QString& name, const TPvLkBlogAccountSecretsRec& secrets, const QString& passkey,
                                TPvQjExecResultRec& r) override
    {
        // Takes the batch flag as well as the handle, unlike the readers around it, because this
        // call changes the account.
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::updateAccountBasicInfo(db, m_s->batch, accountId, name, secrets, passkey);
        });
    }
    void SaveAccount(bool isNew, TPvLkBlogAccountCompleteInfoRec& info, const QString& passkey, TPvQjExecResultRec& r) override
    {
        // info is passed on by non-const reference, so the caller's record may be changed by the
        // save.
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            blogdata::saveAccount(db, m_s->batch, isNew, info, passkey);
        });
    }
    bool IsAccountSetUp(const QList<std::int32_t>& accountIds, const QString& userName, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::isAccountSetUp(db, accountIds, userName);
        });
    }
    QString GetUserName(std::int32_t accountId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getUserName(db, accountId);
        });
    }
    bool GetAccount(std::int32_t accountId, const QString& passkey, TPvQjBlogAccountInfoRec& account, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getAccount(db, accountId, passkey, account);
        });
    }
    bool FindAccount(std::int32_t accountId, TPvQjBlogAccountInfoRec& account) override
    {
        // The interface gives the caller no result record here, so a local one takes the outcome
        // and its details are dropped.
        TPvQjExecResultRec r;
        const bool found = released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::findAccount(db, accountId, account);
        });
        // A failed lookup counts as "not found". Since account may have been partly filled before
        // a failure, its content means something only when the result is true.
        return found && !r.Failed;
    }

private:
    std::shared_ptr<Session> m_s;
};

// Has the same signature as the other upgrade functions, so BlogPost's Upgrade goes through
// released like the rest.
void nothingToDo(Session&, int)
{
    // The versions' new columns and tables start empty or with their defaults.
}


// Serves blog lists, blog groups, templates and categories. Three routes lead to the database: the
// private ids helper runs SQL on the session, the blogprofiles functions take the whole session,
// and the others take a handle and, where they need it, the batch flag.
class TPvQjDBTaskBlogList final : public pv::InterfacedObject<IPvQjDBTaskBlogList> {
public:
    explicit TPvQjDBTaskBlogList(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    void Upgrade(int, TPvQjExecResultRec& r) override
    {
        // 4901: the schema renumbers the categories and fills their parents itself.
        released(m_s, r, [] {});
    }
    QList<std::int64_t> GetBlogListIds(int kind, TPvQjExecResultRec& r) override
    {
        // kind is compared with the list's type column as it is, and a kind without lists gives an
        // empty result.
        return released(m_s, r, [&] {
            return ids(QStringLiteral("select PQZJBL_ID from PV_QZJ_BLOG_LIST where PQZJBL_TYPE = ? order by PQZJBL_ID"), {kind});
        });
    }
    void SaveProfile(std::int64_t profileId, const QString& name, int kind, const QList<std::int64_t>& blogListIds,
                     TPvQjExecResultRec& r) override
    {
        // The fields are set by position, so this line depends on the member order of the record:
        // id, name, type, list ids. A profileId of 0 creates a group, but its new id ends up in
        // this local record. A caller who needs the id should use the overload that takes the
        // record.
        TPvJBlogListProfileRec profile{profileId, name, std::int16_t(kind), blogListIds};
        SaveProfile(profile, r);
    }
    QList<std::int64_t> GetProfileBlogLists(std::int64_t profileId, TPvQjExecResultRec& r) override
    {
        // The session itself is passed because the blogprofiles functions run their SQL through
        // its exec. An unknown group gives an empty list, the same as a group without members.
        return released(m_s, r, [&] { return blogprofiles::getProfileBlogLists(*m_s, profileId); });
    }
    // Blog groups.
    void SaveProfile(TPvJBlogListProfileRec& profile, TPvQjExecResultRec& r) override
    {
        // A profile with ProfileId 0 gets its new id written back, but only after the group and
        // its links have been stored. After a failure it is still 0, so the same record can be
        // saved again.
        released(m_s, r, [&] { blogprofiles::saveProfile(*m_s, profile); });
    }
    TPvJBlogListProfileArray GetProfiles(TPvQjExecResultRec& r) override
    {
        // The records carry id, name and type but no list ids; GetProfileBlogLists fetches those
        // for one group at a time.
        return released(m_s, r, [&] { return blogprofiles::getProfiles(*m_s); });
    }
    void DeleteProfile(std::int64_t profileId, TPvQjExecResultRec& r) override
    {
        // Deleting a group that has no row is an error and not a silent success, because
        // deleteProfile raises when no row was affected.
        released(m_s, r, [&] { blogprofiles::deleteProfile(*m_s, profileId); });
    }
    void FinishListIdUpgrade(TPvQjExecResultRec& r) override
    {
        // The lists keep everything else; nothing refers to the old identifiers.
        released(m_s, r, [] {});
    }
    TPvLkAccountBlogListTreeArray LoadAccountBlogListTree(const QString&, int, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::loadAccountBlogListTree(db);
        });
    }
    void SaveStorageTarget(std::int64_t blogListId, int mediaKind, const TPvLkBlogListStorageRec& target, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            blogdata::saveStorageTarget(db, blogListId, mediaKind, target);
        });
    }
    void SetUseAsWebAlbum(std::int64_t blogListId, bool flag, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            photolibrary::setUseAsWebAlbum(db, blogListId, 11, flag);
        });
    }
    bool GetBlogTemplateFolder(std::int64_t blogListId, const QString& templateRoot, QString& folder, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getBlogTemplateFolder(db, blogListId, templateRoot, folder);
        });
    }
    TPvLkBlogListInfoArray GetBlogLists(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getBlogLists(db);
        });
    }
    bool FindBlogList(std::int32_t accountId, const QString& serverListId, TPvLkBlogListInfoRec& blogList, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::findBlogList(db, accountId, serverListId, blogList);
        });
    }
    void GetBlogListTemplates(const QString& templateRoot, TPvLkBlogListTemplateArray& templates, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // This is a free function whose name differs from the method only in its first letter.
            // A name spelled exactly like the method would find the member first and hide the free
            // function.
            getBlogListTemplates(db, templateRoot, templates);
        });
    }
    bool SaveTemplate(std::int64_t blogListId, const QString& templateText, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // The batch flag is passed because storing the template may need a transaction, which
            // must not be opened inside one that the batch already holds.
            return blogdata::saveTemplate(db, m_s->batch, blogListId, templateText);
        });
    }

    // Page templates.
    TPvQjDBPageTemplateArray GetPageTemplates(std::int64_t blogListId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return postlist::getPageTemplates(db, blogListId);
        });
    }

    // ---- blog categories
    void GetCategoryTree(TPvLkBlogListCategoryTreeListArray& rows, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // rows is assigned only after the whole tree has been loaded, so a failing query
            // leaves the caller's earlier rows in place.
            rows = blogcategories::getCategoryTree(db);
        });
    }
    void SaveCategories(TPvLkSaveBlogListCategoryRec& categories, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // categories is passed on by non-const reference, so the caller should expect its
            // record to be changed by the save.
            blogcategories::saveCategories(db, m_s->batch, categories);
        });
    }

private:
    // Has no result record of its own: an error in the statement is raised, so it must be called
    // from inside released, as GetBlogListIds does.
    QList<std::int64_t> ids(const QString& sql, const QVariantList& params)
    {
        QList<std::int64_t> out;
        Session::Rows q(m_s->exec(sql, params));
        while (q.next())
            out.append(q.value(0).toLongLong());
        return out;
    }

    std::shared_ptr<Session> m_s;
};

// Covers the posts of an entry and the visitor comments on them. loadPosts, loadPost and savePost
// get the SQL runner from runner(), while the other operations take a database handle. Out
// parameters are treated in different ways: some are cleared beforehand and some are overwritten
// with the result, so check the method before relying on an old value.
class TPvQjDBTaskBlogPost final : public pv::InterfacedObject<IPvQjDBTaskBlogPost> {
public:
    explicit TPvQjDBTaskBlogPost(std::shared_ptr<Session> s) : m_s(std::move(s)) {}
    void Upgrade(int version, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { nothingToDo(*m_s, version); });
    }
    QList<TPvQjDBBlogPostRec> LoadPosts(std::int64_t articleId, TPvQjExecResultRec& r) override
    {
        // Hands over only the means to run a statement, so the loading code needs no knowledge of
        // the session. This overload selects by article; the one at the end of the class selects
        // by account or blog list.
        return released(m_s, r, [&] { return loadPosts(runner(), articleId); });
    }
    bool LoadPost(std::int64_t id, TPvQjDBBlogPostRec& post, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] { return loadPost(runner(), id, post); });
    }
    void SavePost(TPvQjDBBlogPostRec& post, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] { savePost(runner(), post); });
    }
    TPvQjCommentStatisticArray GetCommentStatistics(TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::getCommentStatistics(db);
        });
    }
    bool ResetPostProperty(std::int64_t postRowId, std::int64_t& blogListId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return postproperty::resetPostProperty(db, m_s->batch, postRowId, blogListId);
        });
    }
    bool GetPostTitle(std::int64_t blogListId, const QString& serverPostId, QString& title, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return postproperty::getPostTitle(db, blogListId, serverPostId, title);
        });
    }
    bool GetPostTaskInfo(std::int64_t articleId, std::int64_t blogListId, TPvQjExecResultRec& r, TPvLkPostTaskInfoRec& info) override
    {
        // Cleared before the query, so a caller who reuses a record does not see the previous
        // post's data when the lookup fails. Note the order of the parameters: here r comes before
        // info.
        info = {};
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return postaction::getPostTaskInfo(db, articleId, blogListId, info);
        });
    }
    std::int64_t AddPost(int mode, const TPvQjDBNewPostRec& post, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // The function receives the batch flag along with the handle, so adding several posts
            // can be one transaction if the caller has opened a batch.
            return postaction::addPost(db, m_s->batch, mode, post);
        });
    }
    void SetPostAction(std::int64_t postRowId, std::int32_t action, bool publish, std::int32_t signatureId, std::int32_t signatureSize,
                       TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            postaction::setPostAction(db, m_s->batch, postRowId, action, publish, signatureId, signatureSize);
        });
    }
    bool DeleteComment(std::int64_t commentId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::deleteComment(db, m_s->batch, commentId);
        });
    }
    bool SetCommentStatus(std::int64_t commentId, std::uint8_t status, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogdata::setCommentStatus(db, m_s->batch, commentId, status);
        });
    }
    void GetCommentStatistic(std::int64_t blogListId, TPvQjCommentStatisticRec& counts, TPvQjExecResultRec& r) override
    {
        // The record is reset and given its blog list id before the query runs. If the query
        // fails, the caller still holds default counts for the right list. On success the whole
        // record is replaced, including the id, by what getCommentStatistic returns.
        counts = {};
        counts.BlogListId = blogListId;
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            counts = blogdata::getCommentStatistic(db, blogListId);
        });
    }

    // Posts and pages of a blog list.
    std::int32_t CountAccountPosts(std::int64_t accountId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return postlist::countAccountPosts(db, accountId);
        });
    }
    std::int32_t CountBlogListPosts(std::int64_t blogListId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return postlist::countBlogListPosts(db, blogListId);
        });
    }

    // Post archive of an entry.
    QHash<std::int64_t, QString> GetPostPermalinks(std::int64_t articleId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogarchive::getPostPermalinks(db, articleId);
        });
    }
    bool SetBlogListPostStatus(std::int64_t articleId, std::int64_t blogListId, std::int32_t status, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // Addresses the post by article and blog list, so the caller does not need the post's
            // row id that SetPostAction asks for.
            return blogarchive::setBlogListPostStatus(db, m_s->batch, articleId, blogListId, status);
        });
    }
    // Visitor comments of a blog list.
    TPvQjPostCommentArray LoadComments(std::int64_t blogListId, std::uint8_t status, int period, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // status and period are passed on unchanged; which comments they select is decided in
            // postcomments. countComments takes the status but no period, so its number can differ
            // from the length of this list.
            return postcomments::loadComments(db, blogListId, status, period);
        });
    }
    std::int32_t CountComments(std::int64_t blogListId, std::uint8_t status, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return postcomments::countComments(db, blogListId, status);
        });
    }
    // Comment browser and link library.
    void LoadAccountCommentPosts(std::int64_t accountId, int filter, TPvLkSimpleCommentPostListArray& posts, TPvQjExecResultRec& r) override
    {
        // posts receives whatever released returns. Unlike in GetCategoryTree, the caller's old
        // list is therefore not kept when released reports a failure through r.
        posts = released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // The second argument tells how the id is to be read: 0 goes with an account id and 1
            // with a blog list id, as in the next method. The two must be changed together, since
            // both ids have the same type and a mix-up would still compile.
            return commentbrowser::loadCommentPosts(db, 0, accountId, filter);
        });
    }
    void LoadBlogListCommentPosts(std::int64_t blogListId, int filter, TPvLkSimpleCommentPostListArray& posts, TPvQjExecResultRec& r) override
    {
        posts = released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return commentbrowser::loadCommentPosts(db, 1, blogListId, filter);
        });
    }
    void LoadPostComments(std::int64_t postId, TPvLkBrowserCommentArray& comments, TPvQjExecResultRec& r) override
    {
        comments = released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return commentbrowser::loadPostComments(db, postId);
        });
    }
    void CountCommentPosts(int filter, std::int64_t blogListId, std::int32_t& count, TPvQjExecResultRec& r) override
    {
        count = released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // The filter comes first here and the id second, while loadCommentPosts takes the id
            // before the filter. All of them are integers, so swapped arguments would convert
            // without a compile error.
            return commentbrowser::countCommentPosts(db, filter, blogListId);
        });
    }
    void LoadPosts(bool byAccount, std::int64_t id, bool pages, TPvLkArchivePostArray& posts, TPvQjExecResultRec& r) override
    {
        posts = released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // byAccount decides whether id is an account id or a blog list id, so the two
            // parameters have to agree.
            return commentbrowser::loadArchivePosts(db, byAccount, id, pages);
        });
    }

private:
    SqlRun runner()
    {
        // The session is captured by value as a shared pointer, so the runner stays usable even if
        // it outlives this store. The written return type matters: without it the lambda would
        // return a copy of the query and not the session's own.
        return [s = m_s](const QString& sql, const QVariantList& params) -> QSqlQuery& { return s->exec(sql, params); };
    }
    std::shared_ptr<Session> m_s;
};

// Gives the blogservice functions the session's handle and, for most of the writers, its batch
// flag. A publish typically needs SavePostState before SetPostCategories, because the latter wants
// the row id that the former puts into the post. AddComment takes that row id too, but also
// accepts 0 for a post without a local row.
class TPvQjDBTaskBlogService final : public pv::InterfacedObject<IPvQjDBTaskBlogService> {
public:
    explicit TPvQjDBTaskBlogService(std::shared_ptr<Session> s) : m_s(std::move(s)) {}
    bool GetPublishTarget(std::int32_t blogListId, const QString& passkey, TPvLkBlogPublishTargetRec& target, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // The target is emptied before the lookup, so a false result leaves no data of an
            // earlier blog list in it.
            return blogservice::getPublishTarget(db, blogListId, passkey, target);
        });
    }
    bool GetPostState(std::int64_t articleId, std::int64_t blogListId, TPvLkBlogPostStateRec& post, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // Here a false result leaves post as the caller passed it. A caller looping over
            // several lists with one record must therefore test the result before using the
            // record.
            return blogservice::getPostState(db, articleId, blogListId, post);
        });
    }
    void SavePostState(TPvLkBlogPostStateRec& post, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // The post may come with Id 0 and then returns with the id of its stored or new row.
            blogservice::savePostState(db, m_s->batch, post);
        });
    }
    QList<TPvLkBlogPostStateRec> GetPublishedPosts(const QList<std::int64_t>& articleIds, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // Articles without a published post add nothing, so the result does not line up with
            // articleIds by position. Use the ArticleId in each record to assign it.
            return blogservice::getPublishedPosts(db, articleIds);
        });
    }
    bool FindPostByServerId(std::int64_t blogListId, const QString& serverPostId, TPvLkBlogPostStateRec& post, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // Searches one blog list only. GetPostsByServerId does the same over all lists and can
            // return several rows.
            return blogservice::findPostByServerId(db, blogListId, serverPostId, post);
        });
    }
    bool AddComment(std::int64_t blogListId, std::int64_t postRowId, const TPvLkStoredCommentRec& comment, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // False means that this blog list already has the comment, so a repeated download can
            // pass the same comments again without storing them twice. A comment without an id is
            // an error and not a false result.
            return blogservice::addComment(db, m_s->batch, blogListId, postRowId, comment);
        });
    }
    QList<std::int32_t> GetAccountBlogLists(std::int64_t accountId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::getAccountBlogLists(db, accountId);
        });
    }
    QString GetCommentSync(std::int64_t blogListId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // An empty string stands for no value and for an unknown list alike, so it cannot be
            // used to test whether the list exists.
            return blogservice::getCommentSync(db, blogListId);
        });
    }
    void SetCommentSync(std::int64_t blogListId, const QString& value, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // No batch flag is passed, because the function runs one update without a Transaction
            // of its own. An empty value clears what was stored.
            blogservice::setCommentSync(db, blogListId, value);
        });
    }
    void SetPostCategories(std::int64_t postRowId, std::int64_t blogListId, const QList<TPvLkBlogCategoryRec>& categories,
                           TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // postRowId and blogListId have to belong together: the categories are looked up or
            // created under the blog list and then linked to the post row. The whole set must be
            // passed each time, since earlier links are removed first.
            blogservice::setPostCategories(db, m_s->batch, postRowId, blogListId, categories);
        });
    }
    QList<TPvLkBlogCategoryRec> GetPostCategories(std::int64_t postRowId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::getPostCategories(db, postRowId);
        });
    }
    QList<TPvLkEntryPingRec> GetEntryPings(std::int64_t articleId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::getEntryPings(db, articleId);
        });
    }
    QList<TPvLkBlogPostStateRec> GetPostsByServerId(const QString& serverPostId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            return blogservice::getPostsByServerId(db, serverPostId);
        });
    }
    QString GetPostUpload(std::int64_t articleId, std::int64_t blogListId, const QString& fileName, const QString& contentHash,
                          TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // The name and the content digest must both match. An empty result tells the caller
            // that there is no usable earlier upload for this file.
            return blogservice::getPostUpload(db, articleId, blogListId, fileName, contentHash);
        });
    }
    void SavePostUpload(std::int64_t articleId, std::int64_t blogListId, const QString& fileName, const QString& contentHash, const QString& url,
                        TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // The file name is stored only as a digest, so a later lookup must spell it exactly
            // alike, including upper and lower case. Saving the same name with new content
            // replaces the earlier address.
            blogservice::savePostUpload(db, m_s->batch, articleId, blogListId, fileName, contentHash, url);
        });
    }
    void ClearPostUploads(std::int64_t articleId, std::int64_t blogListId, TPvQjExecResultRec& r) override
    {
        released(m_s, r, [&] {
            QSqlDatabase db = m_s->db();
            // Afterwards GetPostUpload finds nothing for this article on this blog list, while
            // uploads made for other blog lists remain.
            blogservice::clearPostUploads(db, m_s->batch, articleId, blogListId);
        });
    }

private:
    std::shared_ptr<Session> m_s;
};

} // namespace

// Stands outside the unnamed namespace, so other source files can link to it, while the helper it
// calls stays private. Micro blog accounts get their digests with version 4302; blog accounts get
// theirs with 4300.
void microBlogAccountWork(Session& s, int version)
{
    // 8102: sources keep host 0 (the column's default); 8604 changes photos only.
    if (version == 4302)
        fillUserHashes(s, QStringLiteral("PV_QZJ_MICRO_BLOG_ACCOUNT"), QStringLiteral("PQZJMBA"));
}

} // namespace pv::dbtask

using namespace pv::dbtask;

// Each call makes a new store object around the same session. The stores keep nothing else, so two
// of them obtained this way see the same connection and batch state.
pv::IntfPtr<IPvQjDBTaskBlogAccount> TPvQjDBTask::BlogAccount()
{
    return pv::IntfPtr<IPvQjDBTaskBlogAccount>(pv::makeIntf<TPvQjDBTaskBlogAccount>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskBlogService> TPvQjDBTask::BlogService()
{
    // The pointer returned by makeIntf lasts until the end of this statement, which keeps the
    // object alive while the interface pointer is created from it. Splitting the expression needs
    // the same care.
    return pv::IntfPtr<IPvQjDBTaskBlogService>(pv::makeIntf<TPvQjDBTaskBlogService>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskBlogPost> TPvQjDBTask::BlogPost()
{
    return pv::IntfPtr<IPvQjDBTaskBlogPost>(pv::makeIntf<TPvQjDBTaskBlogPost>(m_session).get());
}

pv::IntfPtr<IPvQjDBTaskBlogList> TPvQjDBTask::BlogList()
{
    // The store shares ownership of m_session, so it can still be used if the caller keeps it
    // longer than the object that created it.
    return pv::IntfPtr<IPvQjDBTaskBlogList>(pv::makeIntf<TPvQjDBTaskBlogList>(m_session).get());
}


