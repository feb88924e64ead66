#include "companion/PvQjDBTask/PvQjDBTaskBlogData.h"

#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace pv::dbtask::blogdata {

namespace {

constexpr int kCommunityAccountId = 1;
constexpr char kSealedPrefix[] = "PV1$";

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        pv::fb::throwDriverError(q.lastError());
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    if (!q.exec())
        pv::fb::throwDriverError(q.lastError());
    return q;
}

QString text(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString().trimmed();
}

bool yes(const QVariant& v)
{
    return v.toString().trimmed() == QLatin1String("Y");
}

// Community journals: stored kind 1 public, 2 private, 3 shared.
std::uint8_t communityKind(int storedKind)
{
    switch (storedKind) {
    case 2: return 12;
    case 3: return 13;
    default: return 11;
    }
}

// Values written before sealing was used are plain; a sealed value that does not open stays empty.
QString opened(const QString& stored, const QString& passkey)
{
    if (stored.isEmpty() || !stored.startsWith(QLatin1String(kSealedPrefix)))
        return stored;
    return pv::DBCrypto::decrypt(stored, passkey);
}

} // namespace

TPvLkAccountBlogListTreeArray loadAccountBlogListTree(QSqlDatabase& db)
{
    TPvLkAccountBlogListTreeArray out;
    QHash<std::int32_t, std::uint8_t> features;
    QHash<std::int32_t, std::int32_t> hosts;
    {
        QSqlQuery q = run(db, QStringLiteral("select PQZJBA_ID, PQZJBA_NAME, PQZJBA_PQZJBH_ID, PQZJBA_NEW_MEDIA, PQZJBA_SUPPORT_ALERT, "
                                             "PQZJBA_SUPPORT_PAGE, PQZJBA_SIMPLE_HTML, PQZJBA_BLOG_URL, PQZJBA_ACCOUNT_ICO, "
                                             "PQZJBA_ALERT_IMAGE from PV_QZJ_BLOG_ACCOUNT order by PQZJBA_ID"));
        while (q.next()) {
            TPvLkAccountBlogListTreeRec r;
            r.Id = q.value(0).toInt();
            r.Pid = -1;
            r.Name = text(q.value(1));
            r.HostId = q.value(2).toInt();
            r.Features = std::uint8_t((yes(q.value(3)) ? 1 : 0) | (yes(q.value(4)) ? 2 : 0) | (yes(q.value(5)) ? 4 : 0));
            r.SimpleHTML = yes(q.value(6));
            r.Permalink = text(q.value(7));
            r.AccountPicture = q.value(8).toByteArray();
            r.AlertPicture = q.value(9).toByteArray();
            r.BlogListType = r.Id == kCommunityAccountId ? 9 : 14;
            features.insert(r.Id, r.Features);
            hosts.insert(r.Id, r.HostId);
            out.append(r);
        }
    }
    QSqlQuery q = run(db, QStringLiteral("select PQZJBL_ID, PQZJBL_PQZJBA_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_URL, PQZJBL_API_LINK, "
                                         "PQZJBL_TYPE, PQZJBL_PHOTO_STORAGE_ID, PQZJBL_PHOTO_STORAGE_TYPE, PQZJBL_MUSIC_STORAGE_ID, "
                                         "PQZJBL_MUSIC_STORAGE_TYPE, PQZJBL_VIDEO_STORAGE_ID, PQZJBL_VIDEO_STORAGE_TYPE, "
                                         "PQZJBL_MISC_STORAGE_ID, PQZJBL_MISC_STORAGE_TYPE, PQZJBL_BLOG_TEMPLATE_HASH "
                                         "from PV_QZJ_BLOG_LIST order by PQZJBL_PQZJBA_ID, PQZJBL_ID"));
    while (q.next()) {
        TPvLkAccountBlogListTreeRec r;
        r.Id = q.value(0).toInt();
        r.Pid = q.value(1).toInt();
        r.Name = text(q.value(2));
        r.ServerBlogListId = text(q.value(3));
        r.Permalink = text(q.value(4));
        r.APILink = text(q.value(5));
        r.BlogListType = r.Pid == kCommunityAccountId ? communityKind(q.value(6).toInt()) : 15;
        for (int i = 0; i < 4; ++i) {
            r.Storage[i].Id = q.value(7 + 2 * i).toInt();
            r.Storage[i].Type = std::uint8_t(q.value(8 + 2 * i).toInt());
        }
        r.TemplateExist = !text(q.value(15)).isEmpty();
        r.Features = features.value(r.Pid, 0);
        r.HostId = hosts.value(r.Pid, 0);
        out.append(r);
    }
    return out;
}

bool deleteAccount(QSqlDatabase& db, bool inBatch, std::int64_t accountId)
{
    // The blog lists and what hangs on them go with the account (the keys cascade).
    if (!inBatch && !db.transaction())
        pv::fb::throwDriverError(db.lastError());
    int removed = 0;
    try {
        QSqlQuery q = run(db, QStringLiteral("delete from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"), {QVariant::fromValue<qlonglong>(accountId)});
        removed = q.numRowsAffected();
    } catch (...) {
        if (!inBatch)
            db.rollback();
        throw;
    }
    if (!inBatch && !db.commit()) {
        const QSqlError e = db.lastError();
        db.rollback();
        pv::fb::throwDriverError(e);
    }
    return removed > 0;
}

bool getAccountSecrets(QSqlDatabase& db, std::int64_t accountId, const QString& passkey, TPvLkBlogAccountSecretsRec& secrets)
{
    secrets = {};
    QSqlQuery q = run(db, QStringLiteral("select PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_TOKEN, PQZJBA_TOKEN_SECRET "
                                         "from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = ?"),
                      {QVariant::fromValue<qlonglong>(accountId)});
    if (!q.next())
        return false;
    secrets.UserName = opened(text(q.value(0)), passkey);
    secrets.Password = opened(text(q.value(1)), passkey);
    secrets.Token = opened(text(q.value(2)), passkey);
    secrets.TokenSecret = opened(text(q.value(3)), passkey);
    return true;
}

} // namespace pv::dbtask::blogdata
