#pragma once
// A signed-in database with the article data modules on it, and small helpers to fill it.
#include "core/db/DbTestSupport.h"

#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "article_library/dmArticleTag.h"
#include "core/ui/PvJLibDlg.h"

#include <QDate>
#include <QStringList>
#include <memory>

namespace pvtest {

inline double dayOf(const QDate& d)
{
    return double(QDate(1899, 12, 30).daysTo(d));
}

// One entry as the fixture writes it.
struct EntryRow {
    int id;
    QString title;
    QDate date;
    int group = -2;
    bool draft = false;
    bool locked = false;
    QVariant postCount = QVariant(QMetaType::fromType<int>());
    int publishStatus = 0;
};

class ArticleFixture {
public:
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmArticleMonthViewMode> months;
    std::unique_ptr<TdmArticle> article;
    QStringList messages; // every message box shown, "icon|text"

    ArticleFixture();
    ~ArticleFixture();

    void insert(const EntryRow& row);
    void tag(int articleId, const QString& name);
    QStringList rows(const QString& sql) const { return queryRows(db->connectionName(), sql); }
    // The ids of the article list the views show, in their order.
    QStringList listedIds() const;

private:
    pv::MessageService m_previous;
};

} // namespace pvtest
