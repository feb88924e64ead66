// The photo editor window's photo: loading it with its properties, stepping through the list,
// checking and storing the properties, and a photo that went from the store.
#include "photos/frmPvJPhotoEditor.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/frmPvJDlgAddLocation.h"
#include "photos/framPhotoTag.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <QMenu>
#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

namespace {

const QString kPhotoEditorNoPicture = QStringLiteral("The picture of this photo is not on this computer.");
const QString kPhotoEditorPhotoGone = QStringLiteral("This photo has been deleted. Its properties can no longer be saved.");

// A QDateEdit cannot be empty, so its minimum date stands for "no date taken". showProperties
// writes that value and SaveProperties tests for it.
QDate noDateTaken(const QDateEdit& edit)
{
    return edit.minimumDate();
}

} // namespace

void TfrmPvJPhotoEditor::sizeView()
{
    // Does nothing until the window has been opened. The editor takes the height first, then the
    // width.
    if (m_editor && m_opened && pnEditor)
        m_editor->SetViewSize(pnEditor->height(), pnEditor->width());
}

// Reads m_photoId, so callers set that first. It opens the record, hands the picture to the
// editor, settles m_photoGone and m_hasPicture, and only then refreshes the controls, because the
// update methods at the end read both flags.
void TfrmPvJPhotoEditor::loadPhoto()
{
    const pv::HourglassCursor hourglass;
    const bool found = m_data->OpenPhoto(m_photoId);
    m_photoGone = !found;
    TPvJPhotoPictureSource source = TPvJPhotoPictureSource::Missing;
    QByteArray bytes = found ? TdmPhotoEditor::ReadPicture(m_photoId, source) : QByteArray();
    m_hasPicture = false;
    if (m_editor) {
        // The buffer only points at the local bytes, so they must live until the load is done. The
        // load runs for empty bytes too, as with a photo that was not found.
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        m_editor->LoadFromStream(&stream);
        TPvLkEditorPhotoInfoRec info;
        m_editor->GetPhotoInfo(info);
        // Whether there is a picture is judged by the size the editor reports, not by the bytes
        // read, so data it cannot decode into a sized picture counts as no picture.
        m_hasPicture = info.Width > 0 && info.Height > 0;
        std::int32_t minZoom = 0, maxZoom = 400;
        m_editor->GetZoomRange(minZoom, maxZoom);
        // The slider's lowest value is held at 1 or more, even when the editor reports 0.
        tbZoom->setRange(std::max(1, int(minZoom)), int(maxZoom));
    }
    // The text is chosen every time, though the label shows only without a picture: one wording
    // for a deleted photo, another for a picture that could not be had.
    lblNoPicture->setText(!found ? kPhotoEditorPhotoGone : kPhotoEditorNoPicture);
    lblNoPicture->setVisible(!m_hasPicture);
    if (QWidget* view = m_editor ? m_editor->GetWindowHandle() : nullptr)
        view->setVisible(m_hasPicture);
    updateViewModeButton();
    showProperties();
    updateNavigation();
    updatePictureCommands();
}

// Fills every field from the open record. Tracking is off meanwhile, because setting a field fires
// the same change signals as typing and would mark the photo as modified.
void TfrmPvJPhotoEditor::showProperties()
{
    m_tracking = false;
    pv::DataCursor& row = *m_data->cdsPhoto;
    // An empty cursor means the photo was not found; the fields are then cleared here and disabled
    // below.
    const bool found = !row.isEmpty();
    cxtedPhotoName->setText(found ? row.asString(QStringLiteral("PQZJP_NAME")) : QString());
    const QDate taken = found && !row.isNull(QStringLiteral("PQZJP_DATE_TAKEN"))
                            ? pv::toQDate(row.asDateTime(QStringLiteral("PQZJP_DATE_TAKEN")))
                            : QDate();
    cxdedDateTaken->setDate(taken.isValid() ? taken : noDateTaken(*cxdedDateTaken));
    loadLocations(found ? row.asInteger(QStringLiteral("PQZJP_PQZJL_ID")) : 0);
    cxtedDescription->setText(found ? row.asString(QStringLiteral("PQZJP_DESCRIPTION")) : QString());
    cxmmRemarks->setPlainText(found ? row.asString(QStringLiteral("PQZJP_COMMENT")) : QString());
    const int license = found ? int(row.asInteger(QStringLiteral("PQZJP_LICENSE"))) : 0;
    // A stored value outside the list falls back to the first entry. In a list of five, 4 is shown
    // as it is, while 5 or -1 shows entry 0.
    cxcbLicense->setCurrentIndex(license >= 0 && license < cxcbLicense->count() ? license : 0);
    TPvLkTagInfoArray tags;
    // Without a connected database the tag list is simply left empty.
    if (found && dmQessikDB && dmQessikDB->isConnected() && dmQessikDB->DBTask()) {
        if (auto manager = dmQessikDB->DBTask()->PhotoManager()) {
            TPvQjExecResultRec result;
            for (const QString& name : manager->GetPhotoTags(std::int32_t(m_photoId), result))
                tags.append({name, 15});
        }
    }
    framPhotoTag->SetSelectedTags(tags);
    updateStatus();
    setModified(false);
    // The fields are enabled here as well as disabled, which brings them back after markPhotoGone
    // turned them off for the photo shown before.
    for (QWidget* field : {static_cast<QWidget*>(cxtedPhotoName), static_cast<QWidget*>(cxdedDateTaken),
                           static_cast<QWidget*>(cxlcbLocation), static_cast<QWidget*>(cxbtnLocationSetup),
                           static_cast<QWidget*>(cxtedDescription), static_cast<QWidget*>(cxmmRemarks),
                           static_cast<QWidget*>(cxcbLicense), static_cast<QWidget*>(cxtedPhotoTag),
                           static_cast<QWidget*>(cxbtnAddPhotoTag), static_cast<QWidget*>(framPhotoTag)})
        field->setEnabled(found);
    m_tracking = true;
}

void TfrmPvJPhotoEditor::loadLocations(std::int64_t selectedId)
{
    // The earlier tracking state is put back at the end rather than set to true, since
    // showProperties calls this while it has tracking switched off itself.
    const bool tracking = m_tracking;
    m_tracking = false;
    cxlcbLocation->clear();
    // The blank first entry carries id 0 and means no location. It is also the fallback when the
    // wanted id is not in the list.
    cxlcbLocation->addItem(QString(), QVariant(qint64(0)));
    for (const auto& [id, text] : TdmPhotoEditor::UsedLocations())
        cxlcbLocation->addItem(text, QVariant(qint64(id)));
    const int at = cxlcbLocation->findData(QVariant(qint64(selectedId)));
    cxlcbLocation->setCurrentIndex(at >= 0 ? at : 0);
    m_tracking = tracking;
}

void TfrmPvJPhotoEditor::setupLocations()
{
    // The current id is read as an argument of the next call, before loadLocations clears the box.
    TfrmPvJDlgAddLocation::Execute(this);
    // The list may have changed: the same location stays chosen when it is still in use.
    loadLocations(cxlcbLocation->currentData().toLongLong());
}

void TfrmPvJPhotoEditor::updateStatus()
{
    if (!m_hasPicture || !m_editor) {
        lblStatus->setText(m_photoGone ? kPhotoEditorPhotoGone : kPhotoEditorNoPicture);
        return;
    }
    TPvLkEditorPhotoInfoRec info;
    m_editor->GetPhotoInfo(info);
    lblStatus->setText(QStringLiteral("Dimensions: %1 x %2  Type: %3").arg(info.Width).arg(info.Height).arg(info.FormatName));
}

// The button names the view it would switch to, not the one now shown. Run this again whenever the
// picture or the zoom changes.
void TfrmPvJPhotoEditor::updateViewModeButton()
{
    if (!m_editor || !m_hasPicture) {
        acViewMode->setEnabled(false);
        return;
    }
    switch (m_editor->IsFitToWindow()) {
    case 0: {
        TPvLkEditorPhotoInfoRec info;
        m_editor->GetPhotoInfo(info);
        // The picture is neither wider nor taller than the pane. In a pane 800 wide and 600 high,
        // a 640 x 480 picture fits and the button is disabled; a 1000 x 500 one is too wide, so
        // Best Fit is offered.
        const bool fits = pnEditor->height() >= info.Height && pnEditor->width() >= info.Width;
        acViewMode->setText(fits ? tr("Actual Size") : tr("Best Fit"));
        acViewMode->setEnabled(!fits);
        break;
    }
    case 1:
        acViewMode->setText(tr("Actual Size"));
        acViewMode->setEnabled(true);
        break;
    default:
        acViewMode->setText(tr("Best Fit"));
        acViewMode->setEnabled(true);
        break;
    }
    acViewMode->setToolTip(acViewMode->text());
    // The icon follows from the caption, so the texts compared here must stay the same as those
    // set above.
    acViewMode->setIcon(acViewMode->text() == tr("Best Fit") ? acBestFit->icon() : acActualSize->icon());
}

void TfrmPvJPhotoEditor::updateNavigation()
{
    // Stepping needs at least two photos in the list.
    const bool several = m_data && m_data->PhotoIds().size() > 1;
    for (QAction* a : {acFirst, acPrevious, acNext, acLast})
        a->setEnabled(several);
}

void TfrmPvJPhotoEditor::updatePictureCommands()
{
    const bool picture = m_editor && m_hasPicture;
    for (QAction* a : {acSaveAs, acZoom, acBestFit, acActualSize, acRotateRight, acRotateLeft})
        a->setEnabled(picture);
    // The view mode button is only switched off here. Switching it on depends on the zoom and the
    // pane size, which updateViewModeButton works out.
    if (!picture)
        acViewMode->setEnabled(false);
    if (m_editGroup)
        for (QMenu* menu : std::as_const(m_groupMenus))
            menu->setEnabled(picture);
    for (QAction* a : actions())
        if (a->property("pvEffect").isValid())
            a->setEnabled(picture);
    // Sharing does not need a readable picture here, only a photo that is still in the store.
    acShare->setEnabled(!m_photoGone);
}

void TfrmPvJPhotoEditor::setModified(bool modified)
{
    m_modified = modified;
    // Both conditions matter: after m_photoGone is set, no edit can bring the save command back.
    acSave->setEnabled(modified && !m_photoGone);
}

void TfrmPvJPhotoEditor::trackChange()
{
    // Changes made by the code itself arrive with tracking off and are ignored.
    if (m_tracking && !m_photoGone)
        setModified(true);
}

// Moves to another photo in the list and loads it. It stays and returns false for an unknown
// direction, a list of one, a refused QueryClose, or when no other photo is left.
bool TfrmPvJPhotoEditor::Navigate(int direction)
{
    if (direction < 0 || direction > 3 || !m_data || m_data->PhotoIds().size() <= 1)
        return false;
    const pv::HourglassCursor hourglass;
    if (!QueryClose())
        return false;
    // Photos deleted since the list was made are passed over (and dropped from it).
    std::int64_t next = m_data->Move(direction);
    while (next != m_photoId && !TdmPhotoEditor::PhotoExists(next)) {
        m_data->Forget(next);
        // Setting the list again puts the position back on the current photo before the next move.
        // Going forward from 5 in 5, 6, 7 with 6 deleted: 6 is forgotten, the position returns to
        // 5, and the move gives 7.
        m_data->SetPhotoList(m_data->PhotoIds(), m_photoId);
        next = m_data->Move(direction);
    }
    // The search came back to the photo already shown. The list may have shrunk to one on the way,
    // so the buttons are refreshed.
    if (next == m_photoId) {
        updateNavigation();
        return false;
    }
    // A deleted current photo leaves the list only once there is another to go to. The flag must
    // be read before loadPhoto sets it anew.
    if (m_photoGone)
        m_data->Forget(m_photoId);
    m_photoId = next;
    m_data->SetPhotoList(m_data->PhotoIds(), next);
    loadPhoto();
    return true;
}

// Asks the store whether the photo still exists, and on the first no runs markPhotoGone. Later
// calls answer from the flag, so the user is told once.
bool TfrmPvJPhotoEditor::checkPhotoStillThere()
{
    if (m_photoGone)
        return false;
    if (!m_opened || m_checkingGone || TdmPhotoEditor::PhotoExists(m_photoId))
        return true;
    markPhotoGone();
    return false;
}

// The flags are set and the fields disabled before the message, because events can still arrive
// while it is open and must already find the photo marked as gone. The picture commands other than
// Share are left as they are.
void TfrmPvJPhotoEditor::markPhotoGone()
{
    m_checkingGone = true;
    m_photoGone = true;
    setModified(false);
    for (QWidget* field : {static_cast<QWidget*>(cxtedPhotoName), static_cast<QWidget*>(cxdedDateTaken),
                           static_cast<QWidget*>(cxlcbLocation), static_cast<QWidget*>(cxbtnLocationSetup),
                           static_cast<QWidget*>(cxtedDescription), static_cast<QWidget*>(cxmmRemarks),
                           static_cast<QWidget*>(cxcbLicense), static_cast<QWidget*>(cxtedPhotoTag),
                           static_cast<QWidget*>(cxbtnAddPhotoTag), static_cast<QWidget*>(framPhotoTag)})
        field->setEnabled(false);
    acShare->setEnabled(false);
    lblStatus->setText(kPhotoEditorPhotoGone);
    ShowInfoMessage(kPhotoEditorPhotoGone, this);
    m_checkingGone = false;
}

// Checks in order that the photo exists, that it has a name and that it has a description, then
// stores everything in one call. The first failed check says why and returns.
bool TfrmPvJPhotoEditor::SaveProperties()
{
    if (!m_data || !checkPhotoStillThere())
        return false;
    const QString name = cxtedPhotoName->text().trimmed();
    if (name.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Photo name cannot be empty. Please enter a proper photo name."), this);
        // The pane may be hidden, and a field in it could not take the focus.
        SetInfoPaneShown(true);
        cxtedPhotoName->setFocus();
        return false;
    }
    // An empty date is today's.
    if (cxdedDateTaken->date() == noDateTaken(*cxdedDateTaken) || !cxdedDateTaken->date().isValid()) {
        // The date is filled in by code, so tracking is off for this one change and then restored.
        const bool tracking = m_tracking;
        m_tracking = false;
        cxdedDateTaken->setDate(QDate::currentDate());
        m_tracking = tracking;
    }
    const QString description = cxtedDescription->text().trimmed();
    if (description.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Photo description cannot be empty. Please enter a proper photo description."), this);
        SetInfoPaneShown(true);
        cxtedDescription->setFocus();
        return false;
    }
    TPvLkTagInfoArray tags;
    framPhotoTag->GetSelectedTags(tags);
    const double taken = pv::fromQDate(cxdedDateTaken->date());
    try {
        // Thrown inside the try so that it ends in the same error message and false result as a
        // failed save.
        if (!dmPhotoAlbum)
            throw pv::Exception(QStringLiteral("No jotara is open."));
        dmPhotoAlbum->SavePhotoProperties(*m_data->cdsPhoto, name, tags, m_photoId, cxlcbLocation->currentData().toLongLong(),
                                          std::uint8_t(std::max(0, cxcbLicense->currentIndex())), taken,
                                          cxmmRemarks->toPlainText(), description);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return false;
    }
    // Reached only after the store accepted the data, so a failed save keeps the photo marked as
    // modified.
    setModified(false);
    return true;
}

void TfrmPvJPhotoEditor::addTagClick()
{
    // The trimmed text is written back, so spaces alone count as empty and the box shows exactly
    // what is added.
    cxtedPhotoTag->setText(cxtedPhotoTag->text().trimmed());
    if (cxtedPhotoTag->text().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter your %1.").arg(QStringLiteral("Tag Name")), this);
        cxtedPhotoTag->setFocus();
        cxtedPhotoTag->selectAll();
        return;
    }
    // A refused name (the store says why) stays in the box to be corrected.
    if (framPhotoTag->AddTag(cxtedPhotoTag->text()) <= 0) {
        cxtedPhotoTag->setFocus();
        cxtedPhotoTag->selectAll();
        return;
    }
    // The box is emptied and keeps the focus, ready for the next tag.
    cxtedPhotoTag->clear();
    cxtedPhotoTag->setFocus();
}

void TfrmPvJPhotoEditor::zoomChanged(int zoom)
{
    m_zoom = zoom;
    lblZoom->setText(QStringLiteral("%1%").arg(zoom));
    // While the zoom drop-down is open the view mode button is left alone; ZoomPopupClosed brings
    // it up to date once.
    if (!m_zoomPopupOpen)
        updateViewModeButton();
}

void TfrmPvJPhotoEditor::ZoomPopupOpened()
{
    m_zoomPopupOpen = true;
    // Signals are blocked because the slider is only catching up with the current zoom; its change
    // signal would look like the user moving it.
    const QSignalBlocker blocker(tbZoom);
    tbZoom->setValue(m_zoom);
}

void TfrmPvJPhotoEditor::ZoomPopupClosed()
{
    m_zoomPopupOpen = false;
    updateViewModeButton();
}
