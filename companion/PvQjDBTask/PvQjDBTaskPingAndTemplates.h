#pragma once
// Ping options, an entry's trackbacks and pingbacks, and the blog-template rows.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "companion/PvQjDBTask/PvQjDBTaskArticleStore.h"

#include <QSqlDatabase>

namespace pv::dbtask {

void getPingProviders(QSqlDatabase& db, TPvQjPingSettingsRec& settings, TPvLkIntegerArray& ids);
void getBlogListTemplates(QSqlDatabase& db, const QString& templateRoot, TPvLkBlogListTemplateArray& templates);

// The entry's rows become exactly these (new ones get their ids, written back into entry.PingServers).
void saveEntryPings(const SqlRun& run, TPvQjDBEntryRec& entry);
TPvLkArticlePingServerInfoArray loadEntryPings(const SqlRun& run, std::int64_t articleId);

} // namespace pv::dbtask
