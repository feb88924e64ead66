#include "editor_window/framAttachment.h"

#include "core/PvJObjResourceLinkManager.h"

#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
TPvJPhotoRefereeFactory& photoRefereeFactory()
{
    static TPvJPhotoRefereeFactory factory;
    return factory;
}
} // namespace

void PvJSetPhotoRefereeFactory(TPvJPhotoRefereeFactory factory)
{
    photoRefereeFactory() = std::move(factory);
}

TframAttachment::TframAttachment(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framAttachment"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pcAttachment = new QStackedWidget(this);
    pcAttachment->setObjectName(QStringLiteral("pcAttachment"));
    tsPhoto = new QWidget(pcAttachment);
    tsPhoto->setObjectName(QStringLiteral("tsPhoto"));
    tsPhoto->setWindowTitle(tr("Photo"));
    tsFile = new QWidget(pcAttachment);
    tsFile->setObjectName(QStringLiteral("tsFile"));
    tsFile->setWindowTitle(tr("File"));
    pcAttachment->addWidget(tsPhoto);
    pcAttachment->addWidget(tsFile);
    pcAttachment->setCurrentWidget(tsPhoto);
    root->addWidget(pcAttachment);

    auto* photoLayout = new QVBoxLayout(tsPhoto);
    photoLayout->setContentsMargins(0, 0, 0, 0);
    if (photoRefereeFactory()) {
        framPhotoReferee = photoRefereeFactory()(tsPhoto);
        if (framPhotoReferee)
            photoLayout->addWidget(framPhotoReferee);
    }
    if (!framPhotoReferee) {
        lvPhotos = new QListWidget(tsPhoto);
        lvPhotos->setObjectName(QStringLiteral("lvPhotos"));
        lvPhotos->setIconSize(QSize(48, 48));
        lvPhotos->setSelectionMode(QAbstractItemView::SingleSelection);
        photoLayout->addWidget(lvPhotos, 1);
        lblMissing = new QLabel(tsPhoto);
        lblMissing->setObjectName(QStringLiteral("lblMissing"));
        lblMissing->setWordWrap(true);
        lblMissing->hide();
        photoLayout->addWidget(lblMissing);
    }
}

QString TframAttachment::PhotoLinkUnavailableReason()
{
    return tr("Linking and opening photos come with My Photos.");
}

// Each kept link with the library's title and thumbnail; a photo the library no longer holds stays
// listed (and linked) under a note saying so.
void TframAttachment::ShowKeptPhotos()
{
    lvPhotos->clear();
    pv::IntfPtr<IPvQjDBTaskMediaLibrary> store;
    try {
        store = ResourceLinkManager()->MediaLibrary();
    } catch (const std::exception&) {
        // No session: the links are listed as they came.
    }
    int missing = 0;
    for (const TPvJResourceInfoRec& photo : m_keptPhotos) {
        QString title = photo.Title;
        QPixmap thumbnail;
        bool gone = false;
        if (store) {
            QByteArray bytes;
            QString extension, libraryTitle;
            TPvQjExecResultRec result;
            const bool found = store->GetLinkedResource(photo.RefereeId, bytes, extension, libraryTitle, result);
            gone = !found && !result.Failed;
            if (found) {
                if (title.isEmpty())
                    title = libraryTitle;
                thumbnail.loadFromData(bytes);
            }
        }
        if (title.isEmpty())
            title = tr("Photo %1").arg(photo.RefereeId);
        auto* row = new QListWidgetItem(lvPhotos);
        if (gone) {
            ++missing;
            row->setText(tr("%1 (no longer in My Photos)").arg(title));
            row->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        } else {
            row->setText(title);
            row->setIcon(QIcon(thumbnail));
        }
        row->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(photo.RefereeId));
    }
    if (missing == 1)
        lblMissing->setText(tr("A linked photo can no longer be found in My Photos. Its link is kept until you remove it."));
    else if (missing > 1)
        lblMissing->setText(tr("%1 linked photos can no longer be found in My Photos. Their links are kept until you "
                               "remove them.").arg(missing));
    lblMissing->setVisible(missing > 0);
}

bool TframAttachment::photoPageActive() const
{
    return pcAttachment->currentWidget() == tsPhoto;
}

bool TframAttachment::AddPhotosFromAlbum()
{
    if (!photoPageActive() || !framPhotoReferee)
        return false;
    return framPhotoReferee->AddPhotosFromAlbum();
}

void TframAttachment::RemoveSelected()
{
    if (!photoPageActive())
        return;
    if (framPhotoReferee) {
        framPhotoReferee->RemoveSelected();
        return;
    }
    const int row = lvPhotos->currentRow();
    if (row < 0 || row >= m_keptPhotos.size())
        return;
    m_keptPhotos.removeAt(row);
    ShowKeptPhotos();
    lvPhotos->setCurrentRow(qMin(row, lvPhotos->count() - 1));
}

void TframAttachment::OpenSelected()
{
    if (photoPageActive() && framPhotoReferee)
        framPhotoReferee->OpenSelected();
}

void TframAttachment::GetAttachments(TPvJAttachmentFrameRec& Info)
{
    if (!photoPageActive())
        return;
    if (framPhotoReferee)
        framPhotoReferee->GetResources(Info.Photos);
    else
        Info.Photos = m_keptPhotos;
}

bool TframAttachment::IsEmpty()
{
    if (!photoPageActive())
        return true;
    return framPhotoReferee ? framPhotoReferee->IsEmpty() : m_keptPhotos.isEmpty();
}

void TframAttachment::LoadAttachments(std::int64_t OwnerId, std::uint8_t OwnerType, const TPvJAttachmentFrameRec& Info)
{
    if (!photoPageActive())
        return;
    if (framPhotoReferee) {
        framPhotoReferee->LoadResources(OwnerId, OwnerType, Info.Photos);
    } else {
        m_keptPhotos = Info.Photos;
        ShowKeptPhotos();
    }
}
