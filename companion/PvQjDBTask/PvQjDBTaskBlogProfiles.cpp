/*
 * Keeps named groups of blog lists in two tables: one row per group and one link row per member
 * list. Saving and deleting go through inTransaction, which opens a transaction only when the
 * session's batch has none, while the readers query the session directly. A group's name and its
 * members are read separately, so a caller joins the two results by the profile id.
 */
#include "companion/PvQjDBTask/PvQjDBTaskBlogProfiles.h"

#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

namespace pv::dbtask::blogprofiles {

namespace {

// Reserved id: getProfiles reports the group stored under it with another type than the rest.
constexpr std::int64_t kVisibilityProfileId = -10001;

// One transaction of its own unless the caller's batch holds one.
template <class F>
void inTransaction(Session& s, F&& work)
{
    // With a batch active the work joins the caller's transaction, and neither commit nor rollback
    // happens here.
    QSqlDatabase db = s.db();
    const bool own = !s.batch;
    if (own && !db.transaction())
        raise(db.lastError());
    try {
        work();
        // Drops the statement still held by the session, so that no open result is left when the
        // transaction ends.
        s.scratch = QSqlQuery();
        if (own && !db.commit())
            raise(db.lastError());
    } catch (...) {
        s.scratch = QSqlQuery();
        if (own)
            db.rollback();
        throw;
    }
}

} // namespace

void saveProfile(Session& s, TPvJBlogListProfileRec& profile)
{
    std::int64_t id = profile.ProfileId;
    inTransaction(s, [&] {
        if (id == 0) {
            // The id is taken first: the group's blog lists refer to it.
            Session::Rows q(s.exec(QStringLiteral("select PQZJBPP_ID from PV_GET_PQZJBPP_ID")));
            if (!q.next())
                throw StoreError(QStringLiteral("No id for a new blog group."));
            id = q.value(0).toLongLong();
        }
        // A non-zero id without a row is inserted under that id, so saving also restores a group
        // that was deleted meanwhile.
        s.exec(QStringLiteral("update or insert into PV_QZJ_BLOG_POST_PROFILE (PQZJBPP_ID, PQZJBPP_NAME) values (?, ?) "
                              "matching (PQZJBPP_ID)"),
               {big(id), profile.ProfileName});
        // The links are replaced as a whole: an empty Ids leaves the group without lists, and a
        // list named twice is stored once because of the matching clause.
        s.exec(QStringLiteral("delete from PV_QZJ_PROFILE_BLOG where PQZJPB_PQZJBPP_ID = ?"), {big(id)});
        for (const std::int64_t blogListId : profile.Ids)
            s.exec(QStringLiteral("update or insert into PV_QZJ_PROFILE_BLOG (PQZJPB_PQZJBPP_ID, PQZJPB_PQZJBL_ID) values (?, ?) "
                                  "matching (PQZJPB_PQZJBPP_ID, PQZJPB_PQZJBL_ID)"),
                   {big(id), big(blogListId)});
    });
    // Only a stored profile takes its new id.
    profile.ProfileId = id;
}

QList<std::int64_t> getProfileBlogLists(Session& s, std::int64_t profileId)
{
    QList<std::int64_t> out;
    Session::Rows q(s.exec(QStringLiteral("select PQZJPB_PQZJBL_ID from PV_QZJ_PROFILE_BLOG where PQZJPB_PQZJBPP_ID = ? order by PQZJPB_PQZJBL_ID"),
                           {big(profileId)}));
    while (q.next())
        out.append(q.value(0).toLongLong());
    return out;
}

TPvJBlogListProfileArray getProfiles(Session& s)
{
    TPvJBlogListProfileArray out;
    Session::Rows q(s.exec(QStringLiteral("select PQZJBPP_ID, PQZJBPP_NAME from PV_QZJ_BLOG_POST_PROFILE order by PQZJBPP_ID")));
    while (q.next()) {
        TPvJBlogListProfileRec p;
        p.ProfileId = q.value(0).toLongLong();
        p.ProfileName = q.value(1).toString();
        // The type is derived from the id and not read from the table: -10001 gives 3, another id
        // gives 2. Ids is left unfilled here.
        p.ProfileType = p.ProfileId == kVisibilityProfileId ? 3 : 2;
        out.append(p);
    }
    return out;
}

void deleteProfile(Session& s, std::int64_t profileId)
{
    inTransaction(s, [&] {
        QSqlQuery& q = s.exec(QStringLiteral("delete from PV_QZJ_BLOG_POST_PROFILE where PQZJBPP_ID = ?"), {big(profileId)});
        // Raising inside the work makes inTransaction roll back its own transaction before the
        // error goes on.
        if (q.numRowsAffected() == 0)
            throw StoreError(QStringLiteral("The blog group no longer exists."));
    });
}

} // namespace pv::dbtask::blogprofiles
