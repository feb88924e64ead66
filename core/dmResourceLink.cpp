/*
 * Keeps an in-memory table of the photos linked to one owner and shows it to the views through a
 * second, cloned cursor. Rows enter through AddReferee, which asks the media library store for a
 * missing thumbnail, and leave through RemoveReferee, which can delete the stored link first.
 * Searches and edits move the working cursor, while the position of the display cursor is the
 * focused row. An observer attached from construction to destruction drops photos reported as
 * deleted. Stored links are deleted under the owner that LoadReferees records, so that call has to
 * come before such a removal.
 */
#include "core/dmResourceLink.h"

#include "core/PvJObjResourceLinkManager.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"

#include <QIODevice>

namespace {

constexpr std::uint8_t kPhotoReferee = 3;
// Counted in UTF-16 units, as QString::size does: 254 units are accepted, 255 raise. A character
// outside the basic plane uses two of them.
constexpr int kTitleSize = 254;
const QString kRefereeKey = QStringLiteral("PQZJREL_REFEREE_ID;PQZJREL_REFEREE_TYPE");

std::vector<pv::DataField> refereeFields()
{
    using pv::DataField;
    using pv::FieldType;
    return {
        DataField(QStringLiteral("PQZJREL_ID"), FieldType::LargeInt),
        DataField(QStringLiteral("PQZJREL_REFEREE_ID"), FieldType::LargeInt),
        DataField(QStringLiteral("PQZJREL_REFEREE_TYPE"), FieldType::Integer),
        DataField(QStringLiteral("PQZJREL_REFEREE_THUMBNAIL"), FieldType::Blob),
        DataField(QStringLiteral("PQZJREL_REFEREE_THUMBNAIL_EXT"), FieldType::WideString),
        DataField(QStringLiteral("PQZJREL_REFEREE_TITLE"), FieldType::WideString, kTitleSize, true),
        DataField(QStringLiteral("PQZJREL_DESCRIPTION"), FieldType::WideMemo),
    };
}

// The values follow the column order in kRefereeKey, so photo 42 is sought as the pair 42 and 3.
// Changing one order without the other would make locate compare the wrong columns.
std::vector<pv::DataValue> refereeKey(std::int64_t refereeId)
{
    return {pv::DataValue(static_cast<qint64>(refereeId)), pv::DataValue(int(kPhotoReferee))};
}

// Views stay detached while the cursor moves for a search or a bulk change.
class ControlsDisabled {
public:
    explicit ControlsDisabled(pv::DataCursor& cursor) : m_cursor(cursor) { m_cursor.disableControls(); }
    // Runs on early returns and exceptions too, so a failed search cannot leave the views
    // detached.
    ~ControlsDisabled() { m_cursor.enableControls(); }
    // A copy would enable the controls a second time when it is destroyed.
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    pv::DataCursor& m_cursor;
};

// Reads the stream from its start wherever it stands, then puts the position back so another
// reader of the same stream is not disturbed. A null or closed stream gives an empty array.
QByteArray bytesOf(IPvJMemoryStream* stream)
{
    QIODevice* device = stream ? stream->GetStream() : nullptr;
    if (!device || !device->isOpen())
        return {};
    const qint64 pos = device->pos();
    device->seek(0);
    const QByteArray bytes = device->readAll();
    device->seek(pos);
    return bytes;
}

pv::IntfPtr<IPvJMemoryStream> newStreamWith(const QByteArray& bytes)
{
    auto stream = pv::makeIntf<TPvJMemoryStream>();
    stream->GetStream()->write(bytes);
    // Writing leaves the position at the end; without the rewind the first reader would get no
    // bytes.
    stream->GetStream()->seek(0);
    return pv::IntfPtr<IPvJMemoryStream>(stream.get());
}

// Turns a refusal reported in the result record into an exception, so the steps after a store call
// run only when it succeeded.
void raiseIfFailed(const TPvQjExecResultRec& result)
{
    if (result.Failed)
        throw pv::fb::EDatabaseError(result.Message, result.Code);
}

} // namespace

TdmResourceLink::TdmResourceLink(pv::IntfPtr<IPvQjDBTaskMediaLibrary> store) : m_store(std::move(store))
{
    // A store passed in wins. With neither that nor an open session database m_store stays null,
    // which is allowed: the object still works for resources that bring their own thumbnail, and
    // store() raises once the library is needed.
    if (!m_store && dmQessikDB && dmQessikDB->DBTask())
        m_store = dmQessikDB->DBTask()->MediaLibrary();
    m_cdsReferee = std::make_unique<pv::DataCursor>(pv::DataTable::create(refereeFields()));
    // The clone has its own position, so a locate on m_cdsReferee does not move the user's focus.
    m_cdsRefereeDisplay = std::make_unique<pv::DataCursor>(*m_cdsReferee, true);
    m_observer = ResourceLinkManager()->AttachObserver();
    // Additions and changes reported by the manager do nothing to the list: a row keeps the title
    // and thumbnail it was added with.
    m_observer->OnRefereeAdded = [](std::int64_t, std::uint8_t) {};
    m_observer->OnRefereeChanged = [](std::int64_t, std::uint8_t) {};
    m_observer->OnRefereeDeleted = [this](std::int64_t refereeId, std::uint8_t refereeType) {
        RefereeDeleted(refereeId, refereeType);
    };
}

TdmResourceLink::~TdmResourceLink()
{
    // The deletion handler captures this, so it has to be detached before the cursors it uses are
    // destroyed.
    ResourceLinkManager()->DetachObserver(m_observer);
    m_store = nullptr;
}

IPvQjDBTaskMediaLibrary& TdmResourceLink::store() const
{
    if (!m_store)
        throw pv::fb::EDatabaseError(QStringLiteral("The media library store is not available."));
    return *m_store;
}

// Non-photos and repeated photos are dropped by AddReferee, so the list can end up shorter than
// the array.
void TdmResourceLink::LoadReferees(std::int64_t ownerId, std::uint8_t ownerType, const TPvJResourceInfoArray& resources)
{
    m_ownerId = ownerId;
    m_ownerType = ownerType;
    {
        ControlsDisabled detached(*m_cdsReferee);
        m_cdsReferee->table().emptyTable();
    }
    for (const TPvJResourceInfoRec& info : resources)
        AddReferee(info);
    // The display is cloned again once the rows are in.
    m_cdsRefereeDisplay->cloneCursor(*m_cdsReferee, true);
    m_cdsRefereeDisplay->first();
}

// Every check and the store request come before the append, so a duplicate, a refusal by the store
// or an overlong title ends the call with no row begun.
void TdmResourceLink::AddReferee(const TPvJResourceInfoRec& source)
{
    if (source.RefereeType != kPhotoReferee)
        return;
    pv::DataCursor& cds = *m_cdsReferee;
    {
        // This block ends before the append, so the views are attached again when the new row is
        // posted. A photo already listed keeps its row unchanged.
        ControlsDisabled detached(cds);
        if (cds.locate(kRefereeKey, refereeKey(source.RefereeId)))
            return;
    }

    TPvJResourceInfoRec info = source;
    QByteArray thumbnail;
    // The test is for a missing stream, not for missing bytes: a stream that is present but empty
    // is accepted as it is and the store is not asked.
    if (!info.Thumbnail) {
        TPvQjExecResultRec result;
        store().GetLinkedResource(info.RefereeId, thumbnail, info.ThumbnailExt, info.Title, result);
        raiseIfFailed(result);
        info.Thumbnail = newStreamWith(thumbnail);
    } else {
        thumbnail = bytesOf(info.Thumbnail.get());
    }
    // The field would cut a longer title; a title that does not fit is refused instead.
    if (info.Title.size() > kTitleSize)
        throw pv::EDatabaseError(QStringLiteral("Field 'PQZJREL_REFEREE_TITLE' is too long"));

    cds.append();
    try {
        cds.setValue(QStringLiteral("PQZJREL_ID"), pv::DataValue(static_cast<qint64>(info.Id)));
        cds.setValue(QStringLiteral("PQZJREL_REFEREE_ID"), pv::DataValue(static_cast<qint64>(info.RefereeId)));
        cds.setValue(QStringLiteral("PQZJREL_REFEREE_TYPE"), pv::DataValue(int(info.RefereeType)));
        // Empty values are not set, which leaves the field without a value.
        if (!thumbnail.isEmpty())
            cds.setValue(QStringLiteral("PQZJREL_REFEREE_THUMBNAIL"), pv::DataValue(thumbnail));
        if (!info.ThumbnailExt.isEmpty())
            cds.setValue(QStringLiteral("PQZJREL_REFEREE_THUMBNAIL_EXT"), pv::DataValue(info.ThumbnailExt));
        // An empty text is no value: the required title then refuses the row.
        if (!info.Title.isEmpty())
            cds.setValue(QStringLiteral("PQZJREL_REFEREE_TITLE"), pv::DataValue(info.Title));
        if (!info.Description.isEmpty())
            cds.setValue(QStringLiteral("PQZJREL_DESCRIPTION"), pv::DataValue(info.Description));
        cds.post();
    } catch (...) {
        // Discards the half-filled row, whether a field or the post refused it; otherwise the
        // cursor would stay in the middle of the insert.
        cds.cancel();
        throw;
    }
}

// The record carries no thumbnail, and that is what makes AddReferee fetch the thumbnail,
// extension and title from the store.
void TdmResourceLink::AddPhotoReferee(std::int64_t refereeId)
{
    TPvJResourceInfoRec info;
    info.RefereeId = refereeId;
    info.RefereeType = kPhotoReferee;
    AddReferee(info);
}

// A photo that is not in the list ends the call at once, so its stored link is not deleted either.
void TdmResourceLink::RemoveReferee(std::int64_t refereeId, bool deleteStored)
{
    pv::DataCursor& cds = *m_cdsReferee;
    if (!cds.locate(kRefereeKey, refereeKey(refereeId)))
        return;
    if (deleteStored) {
        TPvQjExecResultRec result;
        // The store goes first: if it refuses, the exception leaves the row in place and the list
        // still matches what is stored.
        store().DeleteLink(m_ownerId, m_ownerType, kPhotoReferee, refereeId, result);
        raiseIfFailed(result);
    }
    cds.deleteRecord();
}

// The id is read from the display cursor, and RemoveReferee then finds the same photo again with
// the working cursor.
void TdmResourceLink::RemoveFocusedReferee()
{
    if (m_cdsRefereeDisplay->isEmpty())
        return;
    RemoveReferee(GetFocusedRefereeId(), true);
}

std::int64_t TdmResourceLink::GetFocusedRefereeId() const
{
    if (m_cdsRefereeDisplay->isEmpty())
        return 0;
    return m_cdsRefereeDisplay->asInteger(QStringLiteral("PQZJREL_REFEREE_ID"));
}

// Walks the table by row id and moves neither cursor, so the focused row stays. Each record gets a
// stream of its own, empty but not null for a row without a thumbnail; handing the array back to
// LoadReferees therefore asks the store for nothing.
void TdmResourceLink::GetReferees(TPvJResourceInfoArray& resources) const
{
    resources.clear();
    const pv::DataTable& table = m_cdsReferee->table();
    for (pv::RowId row : table.rowIds()) {
        const pv::DataRecord rec = table.record(row);
        TPvJResourceInfoRec info;
        info.Id = rec.asInteger(QStringLiteral("PQZJREL_ID"));
        info.Description = rec.asString(QStringLiteral("PQZJREL_DESCRIPTION"));
        info.RefereeId = rec.asInteger(QStringLiteral("PQZJREL_REFEREE_ID"));
        info.RefereeType = static_cast<std::uint8_t>(rec.asInteger(QStringLiteral("PQZJREL_REFEREE_TYPE")));
        info.Title = rec.asString(QStringLiteral("PQZJREL_REFEREE_TITLE"));
        info.Thumbnail = newStreamWith(rec.asBytes(QStringLiteral("PQZJREL_REFEREE_THUMBNAIL")));
        info.ThumbnailExt = rec.asString(QStringLiteral("PQZJREL_REFEREE_THUMBNAIL_EXT"));
        resources.append(info);
    }
}

bool TdmResourceLink::IsEmpty() const
{
    return m_cdsReferee->table().isEmpty();
}

void TdmResourceLink::RefereeDeleted(std::int64_t refereeId, std::uint8_t refereeType)
{
    // The list holds photos only, and the same id under another type is a different resource.
    if (refereeType == kPhotoReferee)
        RemoveReferee(refereeId, false);
}
