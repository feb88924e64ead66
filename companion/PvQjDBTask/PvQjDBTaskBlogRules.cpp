/*
 * Keeps custom blog hosts together with the API rules that apply to them. A host row points to a
 * ruleset, the rules hang on that ruleset, and a link row holds the host's address. The address
 * (name, port, end point and SSL flag) decides whether a save updates a host or creates one, so
 * lookups and saves must normalise it alike. Every store method runs its work inside the access
 * object's run callback and fetches the database handle there.
 */
#include "companion/PvQjDBTask/PvQjDBTaskBlogRules.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "platform/Exception.h"

#include <QSqlQuery>
#include <map>

namespace pv::dbtask {

namespace blogrules {

// The port column is a smallint: ports above 32767 are kept in its negative half.
int storedPort(std::int32_t port)
{
    // Port 40000 is stored as -25536, while 32767 stays as it is. The result fits the column only
    // for ports up to 65535, which SaveCustomHost checks before it stores one.
    return port > 32767 ? port - 65536 : port;
}

std::int32_t portOf(const QVariant& v)
{
    const int p = v.toInt();
    // Reverses storedPort: -25536 becomes 40000 again. A null column reads as port 0.
    return p < 0 ? p + 65536 : p;
}

QString flag(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

std::int32_t findLink(QSqlDatabase& db, const QString& hostName, const QString& endPoint, std::int32_t port, bool https)
{
    // Only the host name is lower-cased; the end point is compared as given. Surrounding blanks
    // are not removed here, so callers trim the name first. The result 0 means that no link has
    // this address.
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJBCA_PQZJBCH_ID from PV_QZJ_BLOG_CUSTOM_APILINK where PQZJBCA_HOST_NAME = ? "
                                              "and PQZJBCA_HOST_PORT = ? and PQZJBCA_END_POINT = ? and PQZJBCA_SSL_ENABLED = ?"),
                           {hostName.toLower(), storedPort(port), endPoint, flag(https)});
    return q.next() ? q.value(0).toInt() : 0;
}

std::int64_t newId(QSqlDatabase& db, const QString& generator)
{
    // The step of -1 makes the ids count downwards. The generator's name goes into the text
    // because an identifier cannot be bound, so it must come from a fixed literal. Firebird
    // generators stand outside transactions: a rolled-back save leaves a gap in the ids.
    QSqlQuery q = runBound(db, QStringLiteral("select gen_id(%1, -1) from RDB$DATABASE").arg(generator));
    if (!q.next())
        throw pv::Exception(QStringLiteral("No id from %1.").arg(generator));
    return q.value(0).toLongLong();
}

class TPvQjDBTaskBlogRules final : public pv::InterfacedObject<IPvQjDBTaskBlogRules> {
public:
    explicit TPvQjDBTaskBlogRules(BlogRulesStoreAccess access) : m_a(std::move(access)) {}

    QList<TPvQjCustomHostRec> GetCustomHosts(TPvQjExecResultRec& r) override
    {
        QList<TPvQjCustomHostRec> hosts;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            // Maps a host id to its position in the list. Positions stay valid while the list
            // grows, which pointers to its elements would not.
            std::map<std::int32_t, qsizetype> byId;
            // The inner join leaves out hosts without a link. Ordering by the link id within a
            // host means that the endpoint kept below is the one with the lowest link id.
            QSqlQuery q = runBound(db, QStringLiteral("select h.PQZJBCH_ID, h.PQZJBCH_CUPID, a.PQZJBCA_HOST_NAME, a.PQZJBCA_HOST_PORT, "
                                                      "a.PQZJBCA_END_POINT, a.PQZJBCA_SSL_ENABLED from PV_QZJ_BLOG_CUSTOM_HOST h "
                                                      "join PV_QZJ_BLOG_CUSTOM_APILINK a on a.PQZJBCA_PQZJBCH_ID = h.PQZJBCH_ID "
                                                      "order by h.PQZJBCH_ID desc, a.PQZJBCA_ID"));
            while (q.next()) {
                const std::int32_t id = q.value(0).toInt();
                if (byId.count(id))
                    continue; // one endpoint per host
                TPvQjCustomHostRec h;
                h.Id = id;
                h.EngineId = q.value(1).toInt();
                h.HostName = columnText(q.value(2));
                h.Port = portOf(q.value(3));
                h.EndPoint = columnText(q.value(4));
                h.Https = columnText(q.value(5)) == QLatin1String("Y");
                byId[id] = hosts.size();
                hosts.append(h);
            }
            // The rules come from a second query because joining them to the first would repeat
            // each host row once per rule. A host without rules keeps an empty Apis list.
            QSqlQuery rules = runBound(db, QStringLiteral("select h.PQZJBCH_ID, r.PQZJBR_CID, r.PQZJBR_FID from PV_QZJ_BLOG_CUSTOM_HOST h "
                                                          "join PV_QZJ_BLOG_RULE r on r.PQZJBR_PQZJBRS_ID = h.PQZJBCH_PQZJBRS_ID "
                                                          "order by h.PQZJBCH_ID desc, r.PQZJBR_ID desc"));
            while (rules.next()) {
                const auto it = byId.find(rules.value(0).toInt());
                if (it == byId.end())
                    continue;
                // Only a stored 1 counts as preferred; null and other numbers read as not
                // preferred.
                hosts[it->second].Apis.append({std::int16_t(rules.value(1).toInt()), rules.value(2).toInt() == 1});
            }
        });
        return hosts;
    }

    void SaveCustomHost(TPvQjCustomHostRec& host, TPvQjExecResultRec& r) override
    {
        m_a.run(r, [&] {
            // Blanks alone do not count as a name. The length is measured before trimming, and
            // ports outside 1 to 65535 are refused because storedPort could not map them.
            if (host.HostName.trimmed().isEmpty() || host.HostName.size() > 255 || host.EndPoint.size() > 255 || host.Port <= 0
                || host.Port > 65535)
                throw pv::Exception(QStringLiteral("The custom host's address is not valid."));
            QSqlDatabase db = m_a.db();
            Transaction t(db, m_a.inBatch());
            const QString hostName = host.HostName.trimmed().toLower();
            // The incoming host.Id is not consulted: the address alone finds the row. Saving a
            // host under a changed address therefore creates another host and leaves the earlier
            // one in place.
            std::int32_t id = findLink(db, hostName, host.EndPoint, host.Port, host.Https);
            std::int64_t ruleset = 0;
            if (id != 0) {
                QSqlQuery q = runBound(db, QStringLiteral("select PQZJBCH_PQZJBRS_ID from PV_QZJ_BLOG_CUSTOM_HOST where PQZJBCH_ID = ?"), {id});
                if (!q.next())
                    throw pv::Exception(QStringLiteral("The custom host %1 has no rules.").arg(id));
                ruleset = q.value(0).toLongLong();
                // The link row needs no update, since the match covered all four of its address
                // columns. The old rules are deleted and the ruleset is reused for the new ones.
                runBound(db, QStringLiteral("update PV_QZJ_BLOG_CUSTOM_HOST set PQZJBCH_CUPID = ? where PQZJBCH_ID = ?"), {host.EngineId, id});
                runBound(db, QStringLiteral("delete from PV_QZJ_BLOG_RULE where PQZJBR_PQZJBRS_ID = ?"), {big(ruleset)});
            } else {
                // The order follows the references: the ruleset comes first, then the host that
                // names it, then the link that names the host.
                ruleset = newId(db, QStringLiteral("PV_QZJ_BLOG_RULESET_GEN"));
                runBound(db, QStringLiteral("insert into PV_QZJ_BLOG_RULESET (PQZJBRS_ID) values (?)"), {big(ruleset)});
                id = std::int32_t(newId(db, QStringLiteral("PV_QZJ_BLOG_CUSTOM_HOST_GEN")));
                runBound(db, QStringLiteral("insert into PV_QZJ_BLOG_CUSTOM_HOST (PQZJBCH_ID, PQZJBCH_PQZJBRS_ID, PQZJBCH_CUPID) values (?, ?, ?)"),
                         {id, big(ruleset), host.EngineId});
                runBound(db, QStringLiteral("insert into PV_QZJ_BLOG_CUSTOM_APILINK (PQZJBCA_PQZJBCH_ID, PQZJBCA_HOST_NAME, PQZJBCA_HOST_PORT, "
                                            "PQZJBCA_END_POINT, PQZJBCA_SSL_ENABLED) values (?, ?, ?, ?, ?)"),
                         {id, hostName, storedPort(host.Port), host.EndPoint, flag(host.Https)});
            }
            for (const TPvQjCustomHostApiRec& api : host.Apis)
                runBound(db, QStringLiteral("insert into PV_QZJ_BLOG_RULE (PQZJBR_PQZJBRS_ID, PQZJBR_CID, PQZJBR_FID) values (?, ?, ?)"),
                         {big(ruleset), int(api.ApiType), api.Preferred ? 1 : 0});
            t.commit();
            // The caller's record changes only after the commit, so a failed save leaves its id
            // and host name as they were.
            host.Id = id;
            host.HostName = hostName;
        });
    }

    std::int32_t FindApiLinkHost(const QString& hostName, const QString& endPoint, std::int32_t port, bool https,
                                 TPvQjExecResultRec& r) override
    {
        std::int32_t id = 0;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            // Trimming here and lower-casing in findLink repeat what SaveCustomHost does before
            // storing. The result stays 0 when no link matches.
            id = findLink(db, hostName.trimmed(), endPoint, port, https);
        });
        return id;
    }

    TPvLkIntegerArray GetAccountIdsOfHost(std::int32_t hostId, TPvQjExecResultRec& r) override
    {
        TPvLkIntegerArray ids;
        m_a.run(r, [&] {
            QSqlDatabase db = m_a.db();
            QSqlQuery q = runBound(db, QStringLiteral("select PQZJBA_ID from PV_QZJ_BLOG_ACCOUNT where PQZJBA_PQZJBH_ID = ? order by PQZJBA_ID"),
                                   {hostId});
            while (q.next())
                ids.append(q.value(0).toInt());
        });
        return ids;
    }

private:
    // Holds callbacks and not a connection, so each operation asks for the current handle and
    // batch state.
    BlogRulesStoreAccess m_a;
};

} // namespace blogrules

pv::IntfPtr<IPvQjDBTaskBlogRules> makeBlogRulesStore(BlogRulesStoreAccess access)
{
    // The temporary from makeIntf lives until the end of the return expression, so the object
    // still exists while the interface pointer is built from it.
    return pv::IntfPtr<IPvQjDBTaskBlogRules>(pv::makeIntf<blogrules::TPvQjDBTaskBlogRules>(std::move(access)).get());
}

} // namespace pv::dbtask
