/*
 * Shows the photos linked to one owner as cards and stores their links on request. Loading keeps
 * only photo resources, fills gaps in their thumbnails and titles from the media library, and
 * passes the list to the link module, whose display cursor feeds the card model. Focus runs both
 * ways: choosing a card moves the cursor, and a change in the model's rows moves the current card
 * back to the cursor's row, with m_syncing breaking the loop. A row whose link id is 0 counts as
 * unsaved until StoreResources writes it, which needs a non-zero owner id.
 */
#include "photos/framPhotoReferee.h"

#include "core/PvJObjResourceLinkManager.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "core/dmResourceLink.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/frmPvJWizardInsertAlbumPicture.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "platform/widgets/CardView.h"

#include <QIODevice>
#include <QItemSelectionModel>
#include <QVBoxLayout>
#include <exception>

namespace {

// Referee type of a photo link: LoadResources drops resources of another type, and the lookups and
// AddLink pass this value.
constexpr std::uint8_t kPhotoReferee = 3;
constexpr int kPictureSize = 80;
const QString kLinkId = QStringLiteral("PQZJREL_ID");
const QString kRefereeId = QStringLiteral("PQZJREL_REFEREE_ID");
// Two-field key for locate; the values must be given in the same order, photo id first, then type.
const QString kRefereeKey = QStringLiteral("PQZJREL_REFEREE_ID;PQZJREL_REFEREE_TYPE");
const QString kThumbnail = QStringLiteral("PQZJREL_REFEREE_THUMBNAIL");
const QString kTitle = QStringLiteral("PQZJREL_REFEREE_TITLE");

// One picker shared by all frames, created on first use. While it is empty, AddPhotosFromAlbum
// runs the wizard.
TframPhotoReferee::TPvJPhotoPicker& photoPicker()
{
    static TframPhotoReferee::TPvJPhotoPicker picker;
    return picker;
}

// Rewinds after writing so that a reader starts at the first byte. Empty input still gives a
// stream, one of size 0, which hasBytes reports as having none.
pv::IntfPtr<IPvJMemoryStream> streamWith(const QByteArray& bytes)
{
    auto stream = pv::makeIntf<TPvJMemoryStream>();
    stream->GetStream()->write(bytes);
    stream->GetStream()->seek(0);
    return pv::IntfPtr<IPvJMemoryStream>(stream.get());
}

// A null stream, a missing or closed device and a size of 0 all count as no bytes.
bool hasBytes(IPvJMemoryStream* stream)
{
    QIODevice* device = stream ? stream->GetStream() : nullptr;
    return device && device->isOpen() && device->size() > 0;
}

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Takes effect for existing frames too, since the picker is looked up at each use; an empty
// function brings the wizard back.
void TframPhotoReferee::SetPhotoPicker(TPvJPhotoPicker Picker)
{
    photoPicker() = std::move(Picker);
}

TframPhotoReferee::TframPhotoReferee(QWidget* Owner, pv::IntfPtr<IPvQjDBTaskMediaLibrary> store)
    : pv::Frame(Owner), m_store(std::move(store))
{
    setObjectName(QStringLiteral("framPhotoReferee"));
    // The parameter hides the method of the same name and has already been moved from, so the
    // store is fetched through this->store(), which can also fall back to the session's. It may
    // still be null here.
    m_link = std::make_unique<TdmResourceLink>(pv::IntfPtr<IPvQjDBTaskMediaLibrary>(this->store()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxgReferee = new pv::CardView(this);
    cxgReferee->setObjectName(QStringLiteral("cxgReferee"));
    cxgReferee->setSelectionMode(QAbstractItemView::SingleSelection);
    cxgReferee->setCardLayout(2);
    cxgReferee->setUniformCards(true);
    cxgReferee->setSelectionFill(true);
    layout->addWidget(cxgReferee);

    // The field order sets the column numbers used by the card rows below: thumbnail 0, title 1.
    m_model = new pv::DataTableModel(m_link->GetDisplaySource(), {kThumbnail, kTitle}, this);
    cxgReferee->setModel(m_model);
    pv::CardRow picture;
    picture.kind = pv::CardRow::Picture;
    picture.column = 0;
    picture.pictureSize = kPictureSize;
    picture.align = Qt::AlignHCenter;
    pv::CardRow title;
    title.kind = pv::CardRow::Text;
    title.column = 1;
    title.selectionStyle = true;
    title.align = Qt::AlignHCenter;
    cxgReferee->setRows({picture, title});

    // Moves the display cursor to the chosen card. Changes made by syncFocus are skipped, because
    // there the cursor already leads.
    connect(cxgReferee->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (m_syncing || !index.isValid())
            return;
        m_link->GetDisplaySource().gotoRow(m_model->rowId(index.row()));
        changed();
    });
    // The cursor is moved first because OpenSelected asks the link module, not the view, which
    // photo is focused.
    connect(cxgReferee, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        m_link->GetDisplaySource().gotoRow(m_model->rowId(index.row()));
        OpenSelected();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { syncFocus(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { syncFocus(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { syncFocus(); });
}

// The model works on the display cursor owned by m_link. Left to the parent widget, it would be
// deleted only after m_link is gone, so it is detached from the view and deleted here.
TframPhotoReferee::~TframPhotoReferee()
{
    cxgReferee->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
}

// Looks up the session's store on demand and keeps it once found. After a failure the next call
// tries again, so callers must be ready for null.
IPvQjDBTaskMediaLibrary* TframPhotoReferee::store()
{
    if (!m_store) {
        try {
            m_store = ResourceLinkManager()->MediaLibrary();
        } catch (const std::exception&) {
            // No session yet: the list works, the store is asked when one is there.
        }
    }
    return m_store.get();
}

void TframPhotoReferee::changed()
{
    if (OnChanged)
        OnChanged();
}

// The card view follows the display's focused row.
void TframPhotoReferee::syncFocus()
{
    pv::DataCursor& display = m_link->GetDisplaySource();
    // While the flag is set, setCurrentIndex neither moves the cursor nor reports a change;
    // changed() then runs once at the end, even if the card stayed the same.
    m_syncing = true;
    if (display.isEmpty()) {
        cxgReferee->setCurrentIndex(QModelIndex());
    } else {
        const int row = m_model->rowOf(display.currentRow());
        if (row >= 0)
            cxgReferee->setCurrentIndex(m_model->index(row, 0));
    }
    m_syncing = false;
    changed();
}

void TframPhotoReferee::LoadResources(std::int64_t OwnerId, std::uint8_t OwnerType, const TPvJResourceInfoArray& Resources)
{
    pv::HourglassCursor hourglass;
    cxgReferee->setUpdatesEnabled(false);
    TPvJResourceInfoArray shown;
    // Works on a copy, so the thumbnail and title filled in below do not reach the caller's array.
    for (TPvJResourceInfoRec info : Resources) {
        if (info.RefereeType != kPhotoReferee)
            continue;
        // The library is asked only when the thumbnail or the title is missing; a complete entry
        // is taken as it is.
        if (!hasBytes(info.Thumbnail.get()) || info.Title.isEmpty()) {
            // Read here rather than by the link module, so that a photo gone from the library keeps
            // its row (and its link) instead of failing the whole list.
            QByteArray thumbnail;
            QString extension, title;
            TPvQjExecResultRec result;
            const bool found = store() && store()->GetLinkedResource(info.RefereeId, thumbnail, extension, title, result);
            // The library's thumbnail and extension replace the given ones even if only the title
            // was missing, while a title already given wins over the library's.
            if (found) {
                info.Thumbnail = streamWith(thumbnail);
                info.ThumbnailExt = extension;
                if (info.Title.isEmpty())
                    info.Title = title;
            }
            // With no title from either source, photo id 42 is listed as "Photo 42 (no longer in
            // My Photos)".
            if (info.Title.isEmpty())
                info.Title = kMissingPhotoTitle.arg(info.RefereeId);
            if (!info.Thumbnail)
                info.Thumbnail = streamWith({});
        }
        shown.append(info);
    }
    try {
        m_link->LoadReferees(OwnerId, OwnerType, shown);
    } catch (const std::exception& e) {
        // Painting must be switched on again on this path too, or the card view would stay frozen
        // after the message.
        cxgReferee->setUpdatesEnabled(true);
        ShowErrorMessage(errorText(e), this);
        syncFocus();
        return;
    }
    cxgReferee->setUpdatesEnabled(true);
    syncFocus();
}

void TframPhotoReferee::GetResources(TPvJResourceInfoArray& Resources)
{
    m_link->GetReferees(Resources);
}

bool TframPhotoReferee::AddPhotosFromAlbum()
{
    TPvQjInsertPictureSelectionRec selection;
    const bool chosen = photoPicker() ? photoPicker()(window(), kPhotoTagMode, selection)
                                      : TfrmPvJWizardInsertAlbumPicture::Execute(window(), kPhotoTagMode, selection);
    if (!chosen)
        return false;
    pv::HourglassCursor hourglass;
    QString failure;
    std::int64_t last = 0;
    // One failing photo does not stop the rest, and only the first error is kept for the message.
    // With ids 5, 9 and 12 where 9 fails, 5 and 12 are added, last is 12 and the error for 9 is
    // shown.
    for (const std::int32_t photoId : std::as_const(selection.PhotoIds)) {
        try {
            m_link->AddPhotoReferee(photoId);
            last = photoId;
        } catch (const std::exception& e) {
            if (failure.isEmpty())
                failure = errorText(e);
        }
    }
    // The last photo added takes the focus.
    if (last != 0)
        m_link->GetDisplaySource().locate(kRefereeKey, {pv::DataValue(static_cast<qint64>(last)), pv::DataValue(int(kPhotoReferee))});
    syncFocus();
    if (!failure.isEmpty())
        ShowErrorMessage(failure, this);
    // True means that the choice was confirmed, not that each photo could be added.
    return true;
}

void TframPhotoReferee::RemoveSelected()
{
    if (m_link->GetDisplaySource().isEmpty())
        return;
    pv::HourglassCursor hourglass;
    try {
        m_link->RemoveFocusedReferee();
    } catch (const std::exception& e) {
        ShowErrorMessage(errorText(e), this);
    }
    // Runs after a failure as well, so the card always matches the row the cursor ended on.
    syncFocus();
}

void TframPhotoReferee::OpenSelected()
{
    const std::int64_t id = SelectedPhotoId();
    if (id == 0 || !PhotoHooks().OpenPhotoEditor)
        return;
    pv::HourglassCursor hourglass;
    PhotoHooks().OpenPhotoEditor(id);
}

bool TframPhotoReferee::IsEmpty()
{
    return m_link->IsEmpty();
}

std::int64_t TframPhotoReferee::OwnerId() const
{
    return m_link->OwnerId();
}

std::uint8_t TframPhotoReferee::OwnerType() const
{
    return m_link->OwnerType();
}

std::int64_t TframPhotoReferee::SelectedPhotoId() const
{
    return m_link->GetFocusedRefereeId();
}

// Ignores a row out of range. A real change of card passes through the currentChanged handler,
// which moves the cursor and notifies the host.
void TframPhotoReferee::SelectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    cxgReferee->setCurrentIndex(m_model->index(row, 0));
}

// Moves the list to the new owner id if one is given, collects the rows with link id 0 and adds a
// link for each. It stops at the first failure; rows done by then carry their link ids, so a later
// call takes up only the remaining ones.
bool TframPhotoReferee::StoreResources(std::int64_t OwnerId)
{
    if (OwnerId != 0 && OwnerId != m_link->OwnerId()) {
        // The owner has its id now: the list is kept as it is, under the new owner.
        const std::int64_t focused = SelectedPhotoId();
        TPvJResourceInfoArray kept;
        // The list goes straight back to the link module, bypassing the filtering and library
        // reads of LoadResources. Reloading rebuilds the rows, hence the focused photo is located
        // again afterwards.
        m_link->GetReferees(kept);
        m_link->LoadReferees(OwnerId, m_link->OwnerType(), kept);
        if (focused != 0)
            m_link->GetDisplaySource().locate(kRefereeKey, {pv::DataValue(static_cast<qint64>(focused)), pv::DataValue(int(kPhotoReferee))});
        syncFocus();
    }
    // An owner without an id cannot hold links; this returns false without a message.
    if (m_link->OwnerId() == 0)
        return false;
    pv::DataCursor& links = m_link->cdsReferee();
    QList<pv::RowId> pending;
    for (const pv::RowId row : links.table().rowIds())
        if (links.table().record(row).asInteger(kLinkId) == 0)
            pending.append(row);
    // Checked before the store, so a list with nothing to save succeeds even without a database.
    if (pending.isEmpty())
        return true;
    if (!store()) {
        ShowErrorMessage(QStringLiteral("The linked photos could not be saved: no database is open."), this);
        return false;
    }
    for (const pv::RowId row : std::as_const(pending)) {
        const pv::DataRecord rec = links.table().record(row);
        TPvQjExecResultRec result;
        const std::int64_t id = store()->AddLink(m_link->OwnerId(), m_link->OwnerType(), kPhotoReferee, rec.asInteger(kRefereeId),
                                                 rec.asString(QStringLiteral("PQZJREL_DESCRIPTION")), result);
        if (result.Failed) {
            ShowErrorMessage(QStringLiteral("The linked photos could not be saved.\n%1").arg(result.Message), this);
            return false;
        }
        // The link id goes into the row without moving the display's focus.
        pv::DataCursor writer(links, true);
        if (writer.gotoRow(row)) {
            writer.edit();
            // The link id takes the row out of the pending set, so another call does not add the
            // same link twice.
            writer.setValue(kLinkId, pv::DataValue(static_cast<qint64>(id)));
            writer.post();
        }
    }
    return true;
}
