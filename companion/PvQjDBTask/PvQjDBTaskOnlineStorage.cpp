// The online-storage store.
#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskSession.h"

namespace pv::dbtask {

namespace {

class TPvQjDBTaskOnlineStorage final : public pv::InterfacedObject<IPvQjDBTaskOnlineStorage> {
public:
    explicit TPvQjDBTaskOnlineStorage(std::shared_ptr<Session> s) : m_s(std::move(s)) {}

    std::int32_t AddWebAlbum(std::int32_t accountId, const QString& albumId, const QString& name, const QString& description,
                             const QString& permalink, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&]() -> std::int32_t {
            {
                Session::Rows q(m_s->exec(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_ACC where PQZJWPA_ID = ?"), {accountId}));
                if (!q.next() || q.value(0).toInt() == 0)
                    return 0;
            }
            std::int32_t id = 0;
            {
                Session::Rows q(m_s->exec(QStringLiteral("select PQZJWPAB_ID from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_PQZJWPA_ID = ? "
                                                         "and PQZJWPAB_ALBUM_ID = ?"),
                                          {accountId, albumId}));
                if (q.next())
                    id = q.value(0).toInt();
            }
            if (id > 0) {
                m_s->exec(QStringLiteral("update PV_QZJ_WEB_PHOTO_ALBUM set PQZJWPAB_NAME = ?, PQZJWPAB_DESCRIPTION = ?, PQZJWPAB_PERMALINK = ? "
                                         "where PQZJWPAB_ID = ?"),
                          {name, description, permalink, id});
                return id;
            }
            {
                Session::Rows q(m_s->exec(QStringLiteral("select PQZJWPAB_ID from PV_GET_PQZJWPAB_ID")));
                if (!q.next())
                    throw StoreError(QStringLiteral("No web album id."));
                id = q.value(0).toInt();
            }
            m_s->exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_DESCRIPTION, "
                                     "PQZJWPAB_PERMALINK, PQZJWPAB_PQZJWPA_ID) values (?, ?, ?, ?, ?, ?)"),
                      {id, albumId, name, description, permalink, accountId});
            return id;
        });
    }

    bool GetPhotoServiceAccount(std::int32_t accountId, QString& name, QString& homePage, TPvQjExecResultRec& r) override
    {
        name.clear();
        homePage.clear();
        return released(m_s, r, [&] {
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJWPA_NAME, PQZJWPA_HOMEPAGE from PV_QZJ_WEB_PHOTO_ACC where PQZJWPA_ID = ?"),
                                      {accountId}));
            if (!q.next())
                return false;
            name = q.value(0).toString().trimmed();
            homePage = q.value(1).toString().trimmed();
            return true;
        });
    }

    QString GetWebAlbumName(std::int32_t albumId, TPvQjExecResultRec& r) override
    {
        return released(m_s, r, [&] {
            Session::Rows q(m_s->exec(QStringLiteral("select PQZJWPAB_NAME from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_ID = ?"), {albumId}));
            if (!q.next())
                return QString();
            const QString name = q.value(0).toString().trimmed();
            return name == QLatin1String("PV_LK_DEFAULT_ALBUM") ? QStringLiteral(":: Default ::") : name;
        });
    }

    TPvLkFTPInfoArray GetFTPAccounts(TPvQjExecResultRec& r) override
    {
        r = {};
        return {};
    }

    bool GetFTPAccountPassword(std::int32_t, const QString&, QString& password, TPvQjExecResultRec& r) override
    {
        password.clear();
        r = {};
        return false;
    }

    bool DeleteFTPAccount(std::int32_t, TPvQjExecResultRec& r) override
    {
        r = {};
        return false;
    }

    bool SaveFTPAccount(TPvLkSaveFTPAccountRec&, const QString&, TPvQjExecResultRec& r) override
    {
        r = {};
        return false;
    }

    bool SavePhotoServiceAccount(std::uint8_t, TPvLkPhotoServiceAccountRec&, const QString&, TPvQjExecResultRec& r) override
    {
        r = {};
        return false;
    }

private:
    std::shared_ptr<Session> m_s;
};

} // namespace

} // namespace pv::dbtask

pv::IntfPtr<IPvQjDBTaskOnlineStorage> TPvQjDBTask::OnlineStorage()
{
    return pv::IntfPtr<IPvQjDBTaskOnlineStorage>(new pv::dbtask::TPvQjDBTaskOnlineStorage(m_session));
}
