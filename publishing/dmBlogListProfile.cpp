#include "publishing/dmBlogListProfile.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"

TdmBlogListProfile* dmBlogListProfile = nullptr;

namespace {
pv::IntfPtr<IPvQjDBTaskBlogList> blogListStore(TdmQessikDB& db)
{
    if (!db.DBTask())
        throw pv::fb::EDatabaseError(QStringLiteral("PvQjDBTask cannot be loaded."));
    return db.DBTask()->BlogList();
}

void check(const TPvQjExecResultRec& r)
{
    if (r.Failed)
        throw pv::fb::EDatabaseError(r.Message, r.Code);
}
} // namespace

void TdmBlogListProfile::SaveCommunityVisibility(TdmQessikDB& db, const QList<std::int64_t>& blogListIds)
{
    TPvQjExecResultRec r;
    blogListStore(db)->SaveProfile(kVisibilityProfileId, QStringLiteral("WebJotaraVisibility"), kVisibilityProfileKind, blogListIds, r);
    check(r);
}

QList<std::int64_t> TdmBlogListProfile::GetProfileBlogLists(TdmQessikDB& db, std::int64_t profileId)
{
    TPvQjExecResultRec r;
    QList<std::int64_t> ids = blogListStore(db)->GetProfileBlogLists(profileId, r);
    check(r);
    return ids;
}

void TdmBlogListProfile::UpgradeVersion6007(TdmQessikDB& db)
{
    TPvQjExecResultRec r;
    const QList<std::int64_t> ids = blogListStore(db)->GetBlogListIds(1, r);
    check(r);
    if (!ids.isEmpty())
        SaveCommunityVisibility(db, ids);
}

void TdmBlogListProfile::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(6007, [](TdmQessikDB& db, int) { UpgradeVersion6007(db); });
}
