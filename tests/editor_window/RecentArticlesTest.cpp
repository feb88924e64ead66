// The recent-entries grid of the editor's File page over the list the article data hands out.
#include "editor_window/framRecentArticle.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QTableView>
#include <gtest/gtest.h>

TEST(RecentArticles, LastModifiedShowsTheStoredTime)
{
    const QDateTime saved(QDate(2026, 12, 15), QTime(14, 30, 5));
    const QString expected = QLocale().toString(saved, QLocale::ShortFormat);
    // The article data's list holds a date-time field; a list built on a float field shows the same.
    for (const pv::FieldType type : {pv::FieldType::DateTime, pv::FieldType::Float}) {
        auto table = pv::DataTable::create({pv::DataField(QStringLiteral("PQZJAR_ID"), pv::FieldType::LargeInt),
                                            pv::DataField(QStringLiteral("PQZJAR_ARTICLE_TITLE"), pv::FieldType::WideString, 255),
                                            pv::DataField(QStringLiteral("LastModifiedDateTime"), type)});
        table->appendRow({pv::DataValue(qint64(7)), pv::DataValue(QStringLiteral("Just saved")),
                          pv::DataValue(pv::fromQDateTime(saved))});
        pv::DataCursor source(table);
        TframRecentArticle::SetSource([&source] { return &source; });
        TframRecentArticle frame;
        TframRecentArticle::SetSource({});
        QAbstractItemModel* model = frame.Grid()->model();
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->index(0, 0).data().toString(), "Just saved");
        const QString shown = model->index(0, 1).data().toString();
        EXPECT_EQ(shown, expected) << int(type);
        EXPECT_FALSE(shown.contains(QStringLiteral("1899"))) << shown.toStdString();
        EXPECT_EQ(frame.ArticleIdAt(0), 7);
    }
}
