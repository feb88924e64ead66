/*
 * Reads the ping options, builds the rows of the blog-template tree and brings an entry's stored
 * trackbacks in line with the array in memory. The option and template readers query the given
 * database directly, while the entry functions send every statement through the SqlRun they are
 * handed. Saving and loading trim addresses and links alike, so a saved array and a reloaded one
 * compare equal in those fields. No transaction is opened here, so a save that throws halfway
 * leaves its earlier statements for the caller to undo.
 */
#include "companion/PvQjDBTask/PvQjDBTaskPingAndTemplates.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "platform/Exception.h"

#include <QDir>
#include <algorithm>
#include <QHash>
#include <QSet>

namespace pv::dbtask {

void getPingProviders(QSqlDatabase& db, TPvQjPingSettingsRec& settings, TPvLkIntegerArray& ids)
{
    // A missing row and a NULL value both give the default, so an empty options table means
    // external pings off and type 1.
    const auto option = [&](const QString& code, int def) {
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = ?"), {code});
        return q.next() && !q.value(0).isNull() ? q.value(0).toInt() : def;
    };
    settings.Enabled = option(QStringLiteral("USE_EXT_PING"), 0) != 0;
    settings.PingType = option(QStringLiteral("EXT_PING_TYPE"), 1);
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJPPO_PROVIDER_ID from PV_QZJ_PING_PROVIDER_OPTION order by PQZJPPO_ID"));
    // The list is added to, not cleared: ids the caller already put there stay and are not
    // repeated. Rows 4, 9, 4 add 4 and 9, in row order.
    while (q.next())
        if (const std::int32_t id = q.value(0).toInt(); !ids.contains(id))
            ids.append(id);
}

void getBlogListTemplates(QSqlDatabase& db, const QString& templateRoot, TPvLkBlogListTemplateArray& templates)
{
    QSqlQuery a = runBound(db, QStringLiteral("select PQZJBA_ID, PQZJBA_NAME from PV_QZJ_BLOG_ACCOUNT order by PQZJBA_ID"));
    // Lists are grouped by account id here and joined in memory, so a list whose account row is
    // missing never reaches the result.
    QHash<std::int32_t, TPvLkBlogListTemplateArray> lists;
    QList<TPvLkBlogListTemplateRec> accounts;
    while (a.next())
        accounts.append({a.value(0).toInt(), 0, columnText(a.value(1)), QString(), 1, false});
    QSqlQuery l = runBound(db, QStringLiteral("select PQZJBL_ID, PQZJBL_PQZJBA_ID, PQZJBL_NAME, PQZJBL_BLOG_TEMPLATE_HASH "
                                              "from PV_QZJ_BLOG_LIST order by PQZJBL_PQZJBA_ID, PQZJBL_ID"));
    while (l.next()) {
        TPvLkBlogListTemplateRec r;
        r.Id = l.value(0).toInt();
        r.Pid = l.value(1).toInt();
        r.Name = columnText(l.value(2));
        // With root "C:/T" and id 7 the path is "C:/T/7/". An empty root leaves the path empty, as
        // QDir would otherwise take it as the current directory.
        r.Path = templateRoot.isEmpty() ? QString() : QDir(templateRoot).filePath(QString::number(r.Id)) + QLatin1Char('/');
        r.TemplateType = 2;
        // Only the stored hash decides this; the disk is not looked at, so the folder in Path may
        // be absent.
        r.TemplateExist = !columnText(l.value(3)).trimmed().isEmpty();
        lists[r.Pid].append(r);
    }
    for (const TPvLkBlogListTemplateRec& account : accounts) {
        const auto it = lists.constFind(account.Id);
        if (it == lists.cend())
            continue; // an account without blog lists has no template
        // The account goes in directly before its lists, so a reader building a tree meets each
        // parent ahead of its children.
        templates.append(account);
        templates.append(*it);
    }
}

void saveEntryPings(const SqlRun& run, TPvQjDBEntryRec& e)
{
    QSet<std::int32_t> stored;
    eachRow(run, QStringLiteral("select PQZJATP_ID from PV_QZJ_ARTICLE_TBACK_PBACK where PQZJATP_PQZJAR_ID = ?"), {big(e.Id)},
            [&](QSqlQuery& q) { stored.insert(q.value(0).toInt()); });
    // Ids both in memory and stored for this entry. With 3 and 5 stored and filled-in items
    // carrying 5, 0 and 5 again, row 3 is deleted, the first 5 is updated, and the other two are
    // inserted under new ids.
    QSet<std::int32_t> kept;
    for (const TPvLkArticlePingServerInfoRec& p : e.PingServers)
        if (stored.contains(p.Id))
            kept.insert(p.Id);
    for (const std::int32_t id : stored)
        if (!kept.contains(id))
            run(QStringLiteral("delete from PV_QZJ_ARTICLE_TBACK_PBACK where PQZJATP_ID = ?"), {id});
    QSet<std::int32_t> written;
    for (TPvLkArticlePingServerInfoRec& p : e.PingServers) {
        const QString url = p.PingURL.trimmed();
        if (url.isEmpty())
            continue; // a blank address pings nothing: not kept

        // Type 1 carries no target link: whatever the item held is dropped, and the column becomes
        // NULL.
        const QString link = p.Type == 1 ? QString() : p.BlogPermalink.trimmed();
        // an id of another entry (or one given twice) is never taken over: the row gets a new one
        if (kept.contains(p.Id) && !written.contains(p.Id)) {
            run(QStringLiteral("update PV_QZJ_ARTICLE_TBACK_PBACK set PQZJATP_TYPE = ?, PQZJATP_URL = ?, PQZJATP_TARGET_LINK = ? "
                               "where PQZJATP_ID = ? and PQZJATP_PQZJAR_ID = ?"),
                {int(p.Type), url, link.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(link), p.Id, big(e.Id)});
        } else {
            // Zero stands for "no row came back", so it must stay an impossible id for the check
            // below to work.
            std::int32_t id = 0;
            eachRow(run, QStringLiteral("select PQZJATP_ID from PV_GET_PQZJATP_ID"), {}, [&](QSqlQuery& q) { id = q.value(0).toInt(); });
            if (id == 0)
                throw pv::Exception(QStringLiteral("No id for a trackback of the entry."));
            run(QStringLiteral("insert into PV_QZJ_ARTICLE_TBACK_PBACK (PQZJATP_ID, PQZJATP_PQZJAR_ID, PQZJATP_TYPE, PQZJATP_URL, "
                               "PQZJATP_TARGET_LINK) values (?, ?, ?, ?, ?)"),
                {id, big(e.Id), int(p.Type), url, link.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(link)});
            // The new id goes back into the item, so the next save updates this row instead of
            // inserting a second one.
            p.Id = id;
        }
        written.insert(p.Id);
        p.PingURL = url;
        p.BlogPermalink = link;
    }
}

TPvLkArticlePingServerInfoArray loadEntryPings(const SqlRun& run, std::int64_t articleId)
{
    TPvLkArticlePingServerInfoArray out;
    eachRow(run,
            QStringLiteral("select PQZJATP_ID, PQZJATP_TYPE, PQZJATP_URL, PQZJATP_TARGET_LINK from PV_QZJ_ARTICLE_TBACK_PBACK "
                           "where PQZJATP_PQZJAR_ID = ? order by PQZJATP_ID"),
            {big(articleId)}, [&](QSqlQuery& q) {
                TPvLkArticlePingServerInfoRec r;
                r.Id = q.value(0).toInt();
                // Clamped before narrowing: a stored 300 becomes 255, where a bare cast would wrap
                // it to 44.
                r.Type = static_cast<std::uint8_t>(std::clamp(q.value(1).toInt(), 0, 255));
                r.PingURL = columnText(q.value(2)).trimmed();
                r.BlogPermalink = columnText(q.value(3)).trimmed();
                out.append(r);
            });
    return out;
}

} // namespace pv::dbtask
