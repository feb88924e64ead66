/*
 * Brings up a signed-in database with the article modules on it for one test and takes everything
 * down again. The globals are set as each object appears, database first, because the modules are
 * built on it, and they are cleared in the opposite order. Message boxes go into a list and are
 * answered with the first button, or OK if there is none. The insert helpers write and commit to
 * the tables alone, so a test fills first and loads afterwards.
 */
#include "ArticleFixture.h"

#include "platform/data/DataCursor.h"

#include <QTime>
#include <gtest/gtest.h>

namespace pvtest {

namespace {
// The built-in collections and the upgrade steps come from the module's data steps.
struct RegisterSteps {
    RegisterSteps() { TdmArticle::RegisterVersionSteps(); }
} const registerSteps;
} // namespace

ArticleFixture::ArticleFixture()
{
    EXPECT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    dmQessikDB = db.get();
    months = std::make_unique<TdmArticleMonthViewMode>();
    dmArticleMonthViewMode = months.get();
    article = std::make_unique<TdmArticle>();
    dmArticle = article.get();
    m_previous = pv::setMessageService([this](TPvJMessageRequest& r) {
        messages << QStringLiteral("%1|%2").arg(int(r.Icon)).arg(r.Text);
        return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
    });
}

ArticleFixture::~ArticleFixture()
{
    pv::setMessageService(m_previous);
    // Each global is cleared before its object is destroyed, so nothing reaches a dying module
    // through it.
    dmArticle = nullptr;
    article.reset();
    dmArticleMonthViewMode = nullptr;
    months.reset();
    dmQessikDB = nullptr;
}

void ArticleFixture::insert(const EntryRow& r)
{
    // The GUID is the id padded with zeros to 32 characters, hence unique per id. The article date
    // also serves as modified date.
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                               "PQZJAR_ARTICLE_DATE, PQZJAR_DRAFT, PQZJAR_LOCK, PQZJAR_POST_COUNT, PQZJAR_PUBLISH_STATUS, PQZJAR_DATE_MODIFIED, "
                               "PQZJAR_TIME_MODIFIED) values (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.id, r.title, QString::number(r.id).rightJustified(32, QLatin1Char('0')), r.group, r.date,
                 r.draft ? QStringLiteral("Y") : QStringLiteral("N"), r.locked ? QStringLiteral("Y") : QStringLiteral("N"), r.postCount,
                 r.publishStatus, r.date, QTime(12, 0).addSecs(r.id)});
    db->Commit();
}

void ArticleFixture::tag(int articleId, const QString& name)
{
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_TAG (PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) values (?, ?)"), {articleId, name});
    db->Commit();
}

QStringList ArticleFixture::listedIds() const
{
    QStringList ids;
    pv::DataCursor& c = *article->cdsArticleClone;
    for (int i = 0; i < c.recordCount(); ++i)
        ids << c.valueAt(i, c.fieldIndex(QStringLiteral("PQZJAR_ID"))).toString();
    return ids;
}

} // namespace pvtest
