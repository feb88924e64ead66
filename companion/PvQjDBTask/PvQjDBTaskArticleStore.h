#pragma once
// Whole entries and their blog posts over one instance's connection.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QSqlQuery>
#include <QVariantList>
#include <functional>

namespace pv::dbtask {

// Runs one statement on the instance's connection (inside its open batch when there is one) and
// hands back the executed query; failures raise.
using SqlRun = std::function<QSqlQuery&(const QString& sql, const QVariantList& params)>;

// Reads the rows of one statement and lets the cursor go.
template <class F>
void eachRow(const SqlRun& run, const QString& sql, const QVariantList& params, F&& row)
{
    QSqlQuery& q = run(sql, params);
    struct Finish {
        QSqlQuery& q;
        ~Finish() { q.finish(); }
    } finish{q};
    while (q.next())
        row(q);
}

void saveEntry(const SqlRun& run, TPvQjDBEntryRec& entry);
bool loadEntry(const SqlRun& run, std::int64_t id, TPvQjDBEntryRec& entry);
void replacePictures(const SqlRun& run, std::int64_t articleId, const QList<TPvQjDBArticlePictureRec>& pictures);
QList<TPvQjDBArticlePictureRec> loadPictures(const SqlRun& run, std::int64_t articleId);
bool getCollection(const SqlRun& run, std::int64_t id, QString& name);

QList<TPvQjDBBlogPostRec> loadPosts(const SqlRun& run, std::int64_t articleId);
bool loadPost(const SqlRun& run, std::int64_t id, TPvQjDBBlogPostRec& post);
void savePost(const SqlRun& run, TPvQjDBBlogPostRec& post);

} // namespace pv::dbtask
