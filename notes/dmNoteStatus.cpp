/*
 * Keeps the small tree of note statuses in one table and hands out separate cursors over it, so
 * that views can stand on different rows. The constructor builds the table without rows;
 * RefreshStatuses writes a root row and the built-in statuses below it, and can run again because
 * it empties the table first. All controllers read cdsNoteStatusTable itself, so a refresh reaches
 * them without being recreated.
 */
#include "notes/dmNoteStatus.h"

#include "platform/data/DataCursor.h"

#include <QStringList>
#include <algorithm>

TdmNoteStatus* dmNoteStatus = nullptr;

namespace {

using pv::DataCursor;
using pv::DataField;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;

struct BuiltInStatus {
    const char* Name;
    int StatusType;
    int SequenceIndex;
};
// The last number orders the rows in the views: Important 1, Not yet Published 2, Published 3, All
// Notes 4. All Notes thus comes last although its type is 1, and the root, added with 0, comes
// before them.
const BuiltInStatus kStatuses[] = {{"All Notes", PvNoteStatusType::AllNotes, 4},
                                   {"Important", PvNoteStatusType::Important, 1},
                                   {"Not yet Published", PvNoteStatusType::NotPublished, 2},
                                   {"Published", PvNoteStatusType::Published, 3}};

} // namespace

TPvQjNoteStatusDataController::TPvQjNoteStatusDataController(const std::shared_ptr<DataTable>& table)
    : m_cursor(std::make_unique<DataCursor>(table))
{
    m_cursor->setIndexFieldNames(QStringLiteral("SequenceIndex"));
    m_cursor->first();
}

TPvQjNoteStatusDataController::~TPvQjNoteStatusDataController() = default;

int TPvQjNoteStatusDataController::GetStatusType() const
{
    // -1 stands for no row, because 0 is already the type of the root.
    return m_cursor->isEmpty() ? -1 : int(m_cursor->asInteger(QStringLiteral("StatusType")));
}

bool TPvQjNoteStatusDataController::LocateStatusType(int statusType)
{
    m_cursor->disableControls();
    const bool found = m_cursor->locate(QStringLiteral("StatusType"), DataValue(statusType));
    m_cursor->enableControls();
    return found;
}

void TPvQjNoteStatusDataController::SetHiddenStatusTypes(std::uint16_t mask)
{
    // A row must differ from each hidden type, hence the joining with and. Mask 5 (bits 0 and 2)
    // gives "StatusType <> 0 and StatusType <> 2"; bits above 4 are ignored.
    QStringList parts;
    for (int n = 0; n <= 4; ++n)
        if (mask & (1u << n))
            parts << QStringLiteral("StatusType") + QStringLiteral(" <> %1").arg(n);
    m_cursor->setFilter(parts.join(QStringLiteral(" and ")));
    m_cursor->setFiltered(true);
}

TdmNoteStatus::TdmNoteStatus()
{
    DataField id(QStringLiteral("Id"), FieldType::AutoInc);
    cdsNoteStatusTable = DataTable::create({id, DataField(QStringLiteral("Pid"), FieldType::Integer),
                                            DataField(QStringLiteral("StatusName"), FieldType::WideString, 100),
                                            DataField(QStringLiteral("StatusType"), FieldType::Integer),
                                            DataField(QStringLiteral("SequenceIndex"), FieldType::Integer)});
    cdsNoteStatus = std::make_unique<DataCursor>(cdsNoteStatusTable);
    cdsNoteStatusProcess = std::make_unique<DataCursor>(*cdsNoteStatus, true);
}

TdmNoteStatus::~TdmNoteStatus() = default;

TPvQjNoteStatusDataController* TdmNoteStatus::CreateDataController()
{
    // The vector holds pointers, so the address handed out stays valid when later controllers make
    // the vector grow.
    m_controllers.push_back(std::make_unique<TPvQjNoteStatusDataController>(cdsNoteStatusTable));
    return m_controllers.back().get();
}

void TdmNoteStatus::RemoveController(TPvQjNoteStatusDataController* controller)
{
    // Erasing destroys the controller, so the caller's pointer is dead afterwards. An unknown
    // pointer removes nothing.
    m_controllers.erase(std::remove_if(m_controllers.begin(), m_controllers.end(), [&](const auto& c) { return c.get() == controller; }),
                        m_controllers.end());
}

int TdmNoteStatus::AddStatus(const QString& name, int statusType, int parentId, int sequenceIndex)
{
    // Id goes in as null because the table numbers that column itself; the number is then read
    // back from the new row.
    const pv::RowId row = cdsNoteStatusTable->insertRow({DataValue(), DataValue(parentId), DataValue(name), DataValue(statusType), DataValue(sequenceIndex)});
    return int(cdsNoteStatusTable->record(row).asInteger(QStringLiteral("Id")));
}

void TdmNoteStatus::BeginUpdate()
{
    cdsNoteStatus->disableControls();
    for (const auto& c : m_controllers)
        c->DataSource().disableControls();
}

void TdmNoteStatus::EndUpdate()
{
    cdsNoteStatus->enableControls();
    for (const auto& c : m_controllers)
        c->DataSource().enableControls();
}

void TdmNoteStatus::RefreshStatuses()
{
    BeginUpdate();
    // Runs EndUpdate on every way out, so an exception while filling cannot leave the views
    // switched off.
    struct End {
        TdmNoteStatus* m;
        ~End() { m->EndUpdate(); }
    } end{this};
    cdsNoteStatusTable->emptyTable();
    // The root has to be first, since its new id becomes the parent of the other rows.
    const int root = AddStatus(QStringLiteral("Jotara"), PvNoteStatusType::Root, 0, 0);
    for (const BuiltInStatus& s : kStatuses)
        AddStatus(QString::fromLatin1(s.Name), s.StatusType, root, s.SequenceIndex);
}
