/*
 * Fills an in-memory table with the blog post profiles of the connected database plus an "All
 * Blogs" row, and answers whether a name is taken. The cursor over the table is indexed by name,
 * so rows come out in name order whatever order they were read in. Until LoadData has run the
 * table is empty and no name is found. A load starts by emptying the table, so it can be repeated.
 */
#include "publishing/dmBlogPostSetup.h"

#include "core/db/dmQessikDB.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"

#include <QDate>
#include <QTime>

TdmBlogPostSetup* dmBlogPostSetup = nullptr;

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

namespace {
const QString kName = QStringLiteral("PQZJBPP_NAME");

// A null column stays a null value instead of being converted as a date.
DataValue dateOf(const QVariant& v)
{
    return v.isNull() ? DataValue() : DataValue(pv::fromQDate(v.toDate()));
}

DataValue timeOf(const QVariant& v)
{
    return v.isNull() ? DataValue() : DataValue(pv::fromQTime(v.toTime()));
}
} // namespace

TdmBlogPostSetup::TdmBlogPostSetup()
    : m_table(pv::DataTable::create({DataField(kName, FieldType::WideString), DataField(QStringLiteral("PQZJBPP_ID"), FieldType::Integer),
                                     DataField(QStringLiteral("PQZJBPP_DATE_CREATED"), FieldType::DateTime),
                                     DataField(QStringLiteral("PQZJBPP_TIME_CREATED"), FieldType::DateTime),
                                     DataField(QStringLiteral("PQZJBPP_DATE_MODIFIED"), FieldType::DateTime),
                                     DataField(QStringLiteral("PQZJBPP_TIME_MODIFIED"), FieldType::DateTime),
                                     DataField(QStringLiteral("Unsave"), FieldType::Boolean)}))
    , m_cursor(std::make_unique<pv::DataCursor>(m_table))
{
    m_cursor->setIndexFieldNames(kName);
}

TdmBlogPostSetup::~TdmBlogPostSetup()
{
    if (dmBlogPostSetup == this)
        dmBlogPostSetup = nullptr;
}

void TdmBlogPostSetup::LoadData()
{
    ++LoadCount;
    m_table->emptyTable();
    if (dmQessikDB && dmQessikDB->isConnected()) {
        // The id is selected first but the table's first field is the name, so values 1 and 0
        // change places below; the other columns keep their order.
        const QList<QVariantList> rows = dmQessikDB->Select(
            QStringLiteral("select cast(PQZJBPP_ID as Integer) as PQZJBPP_ID, PQZJBPP_NAME, PQZJBPP_DATE_CREATED, PQZJBPP_TIME_CREATED, "
                           "PQZJBPP_DATE_MODIFIED, PQZJBPP_TIME_MODIFIED from PV_QZJ_BLOG_POST_PROFILE"));
        for (const QVariantList& r : rows)
            m_table->appendRow({DataValue(r.value(1).toString()), DataValue(qint64(r.value(0).toLongLong())), dateOf(r.value(2)),
                                timeOf(r.value(3)), dateOf(r.value(4)), timeOf(r.value(5)), DataValue(false)});
    }
    const double today = pv::Today();
    const double now = pv::TimeOf(pv::Now());
    // Added outside the connection test, so "All Blogs" is listed, and NameExists finds it, even
    // without a database.
    m_table->appendRow({DataValue(QStringLiteral("All Blogs")), DataValue(qint64(-1)), DataValue(today), DataValue(now), DataValue(today),
                        DataValue(now), DataValue(false)});
    m_cursor->first();
}

bool TdmBlogPostSetup::NameExists(const QString& name) const
{
    return m_cursor->find(kName, {DataValue(name)}) >= 0;
}
