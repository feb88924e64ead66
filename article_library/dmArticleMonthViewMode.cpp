/*
 * Keeps one in-memory table with a root row and twelve month rows, and fills in the entry counts
 * of one year from the article store. Load builds the rows with zero counts; SetYear then only
 * updates rows that exist, so Load has to run first, and a later Load needs a Refresh to bring the
 * counts back. Controllers put their own cursors over the same table, so each view has its own
 * focus and filter but shares the counts.
 */
#include "article_library/dmArticleMonthViewMode.h"

#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"

#include <QDate>
#include <QLocale>
#include <algorithm>

TdmArticleMonthViewMode* dmArticleMonthViewMode = nullptr;

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Keeps the focused month over a rebuild with the controls off (restored in all cases).
class KeepMonth {
public:
    explicit KeepMonth(pv::DataCursor& c) : m_c(c)
    {
        // 0 means there was no row to remember; it cannot clash with a real row, as those are -1
        // for the root and 1 to 12.
        if (!c.isEmpty())
            m_month = int(c.asInteger(QStringLiteral("Month")));
        c.disableControls();
    }
    ~KeepMonth()
    {
        // Runs at the end of the caller's scope, after the rows are rebuilt. The position is
        // settled before the controls come back on, and falls back to the first row if the month
        // is gone.
        if (m_month == 0 || !m_c.locate(QStringLiteral("Month"), DataValue(m_month)))
            m_c.first();
        m_c.enableControls();
    }

private:
    pv::DataCursor& m_c;
    int m_month = 0;
};

} // namespace

TPvJArticleMonthViewDataController::TPvJArticleMonthViewDataController(const std::shared_ptr<pv::DataTable>& table)
    : m_view(std::make_unique<pv::DataCursor>(table))
{
    m_lookup = std::make_unique<pv::DataCursor>(*m_view, true);
}

TPvJArticleMonthViewDataController::~TPvJArticleMonthViewDataController() = default;

int TPvJArticleMonthViewDataController::GetFocusedMonth() const
{
    // 0 stands for an empty view, while -1 means the root row is focused.
    return m_view->isEmpty() ? 0 : int(m_view->asInteger(QStringLiteral("Month")));
}

void TPvJArticleMonthViewDataController::FocusMonth(int Month)
{
    m_view->disableControls();
    m_view->locate(QStringLiteral("Month"), DataValue(Month));
    m_view->enableControls();
}

void TPvJArticleMonthViewDataController::SetShowRoot(bool Value)
{
    m_showRoot = Value;
    m_view->disableControls();
    m_view->setFiltered(false);
    if (!Value) {
        // The root row has Month -1, so this condition drops it and keeps 1 to 12.
        m_view->setFilter(QStringLiteral("Month > 0"));
        m_view->setFiltered(true);
    }
    m_view->enableControls();
}

// Year starts as the current year, so Refresh works without an earlier SetYear.
TdmArticleMonthViewMode::TdmArticleMonthViewMode()
    : Year(QDate::currentDate().year())
{
    cdsMonthViewModeTable = pv::DataTable::create(
        {DataField(QStringLiteral("Month"), FieldType::Integer), DataField(QStringLiteral("MonthParent"), FieldType::Integer),
         DataField(QStringLiteral("MonthName"), FieldType::WideString), DataField(QStringLiteral("ArticleCount"), FieldType::Integer),
         DataField(QStringLiteral("ImageIndex"), FieldType::Integer),
         DataField::calculated(QStringLiteral("MonthNameWithCount"), FieldType::WideString, [](const pv::DataRecord& r) {
             // March with 3 entries reads "March (3)", with none just "March". The cut to 50
             // characters applies after the count is added.
             const QString name = r.asString(QStringLiteral("MonthName"));
             const qint64 count = r.asInteger(QStringLiteral("ArticleCount"));
             return DataValue((count != 0 ? QStringLiteral("%1 (%2)").arg(name).arg(count) : name).left(50));
         })});
    cdsMonthViewMode = std::make_unique<pv::DataCursor>(cdsMonthViewModeTable);
    cdsMonthViewModeProcess = std::make_unique<pv::DataCursor>(*cdsMonthViewMode, true);
}

TdmArticleMonthViewMode::~TdmArticleMonthViewMode()
{
    // The controllers' cursors go before the module's own cursors and its hold on the table.
    m_controllers.clear();
}

IPvQjDBTaskArticle* TdmArticleMonthViewMode::store()
{
    // A store assigned from outside is kept. Otherwise the session's store is fetched once and
    // cached; while no database task exists the result is null and the next call tries again.
    if (!ArticleStore && dmQessikDB && dmQessikDB->DBTask())
        ArticleStore = dmQessikDB->DBTask()->Article();
    return ArticleStore.get();
}

void TdmArticleMonthViewMode::Load()
{
    store();
    // Must be created before the table is emptied, or there would be no focused month left to
    // read.
    KeepMonth keep(*cdsMonthViewMode);
    cdsMonthViewModeTable->emptyTable();
    // Values follow the field order of the table, without the calculated field. The months name -1
    // as their MonthParent, which places them under this row.
    cdsMonthViewMode->appendRecord({DataValue(-1), DataValue(0), DataValue(QStringLiteral("Jotara")), DataValue(0), DataValue(35)});
    for (int m = 1; m <= 12; ++m)
        cdsMonthViewMode->appendRecord({DataValue(m), DataValue(-1), DataValue(QString::fromLatin1(kMonthNames[m - 1])), DataValue(0), DataValue(35)});
}

void TdmArticleMonthViewMode::SetYear(int NewYear)
{
    Year = NewYear;
    TPvJArticleYearlyCountArray counts;
    // Without a store counts stays empty, and the loop below sets every count to 0.
    if (IPvQjDBTaskArticle* s = store()) {
        TPvQjExecResultRec result;
        counts = s->GetMonthCounts(Year, result);
    }
    KeepMonth keep(*cdsMonthViewMode);
    // The loop walks a separate cursor, so cdsMonthViewMode is not dragged through the rows.
    pv::DataCursor& c = *cdsMonthViewModeProcess;
    for (c.first(); !c.eof(); c.next()) {
        const int month = int(c.asInteger(QStringLiteral("Month")));
        const auto it = std::find_if(counts.cbegin(), counts.cend(), [&](const TPvJArticleYearlyCountRec& p) { return p.Month == month; });
        // A month missing from the result counts as 0, which clears the figure of the year shown
        // before. If only month 3 is returned with 5, row 3 becomes 5 and the others 0.
        const int count = it == counts.cend() ? 0 : it->Count;
        // Rows whose count is unchanged are not edited or posted.
        if (c.asInteger(QStringLiteral("ArticleCount")) != count) {
            c.edit();
            c.setValue(QStringLiteral("ArticleCount"), count);
            c.post();
        }
    }
}

int TdmArticleMonthViewMode::GetMonthArticleCount(int Month) const
{
    return int(cdsMonthViewModeProcess->lookup(QStringLiteral("Month"), {DataValue(Month)}, QStringLiteral("ArticleCount")).toInt());
}

TPvJArticleMonthViewDataController* TdmArticleMonthViewMode::CreateController()
{
    // The module owns the controller; the returned pointer is valid until UnregisterController or
    // the module's destruction.
    m_controllers.push_back(std::make_unique<TPvJArticleMonthViewDataController>(cdsMonthViewModeTable));
    return m_controllers.back().get();
}

void TdmArticleMonthViewMode::UnregisterController(TPvJArticleMonthViewDataController* Controller)
{
    // Erasing the entry destroys the controller, so the caller's pointer is dead afterwards. A
    // pointer not in the list changes nothing.
    m_controllers.erase(std::remove_if(m_controllers.begin(), m_controllers.end(), [&](const auto& c) { return c.get() == Controller; }),
                        m_controllers.end());
}
