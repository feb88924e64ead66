/*
 * Hosts the photo-link frame on the first page of a two-page stack and passes attachment calls on
 * to it. Every forwarded call except StoreAttachments first asks photoPageActive; with the other
 * page current, adding reports false, the pane counts as empty, and loading, collecting, removing
 * and opening do nothing. The photo list lives in the inner frame, so this class keeps no second
 * copy to hold in step.
 */
#include "editor_window/framAttachment.h"

#include "photos/framPhotoReferee.h"

#include <QStackedWidget>
#include <QVBoxLayout>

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
    framPhotoReferee = new TframPhotoReferee(tsPhoto);
    photoLayout->addWidget(framPhotoReferee);
    // OnChanged is read at each change rather than copied here, so the owner can set or replace it
    // after construction.
    framPhotoReferee->OnChanged = [this] {
        if (OnChanged)
            OnChanged();
    };
}

bool TframAttachment::photoPageActive() const
{
    return pcAttachment->currentWidget() == tsPhoto;
}

bool TframAttachment::AddPhotosFromAlbum()
{
    if (!photoPageActive())
        return false;
    return framPhotoReferee->AddPhotosFromAlbum();
}

void TframAttachment::RemoveSelected()
{
    if (photoPageActive())
        framPhotoReferee->RemoveSelected();
}

void TframAttachment::OpenSelected()
{
    if (photoPageActive())
        framPhotoReferee->OpenSelected();
}

// Only Info.Photos is handed on; Reserved, Kind and Files stay as the caller passed them.
void TframAttachment::GetAttachments(TPvJAttachmentFrameRec& Info)
{
    if (photoPageActive())
        framPhotoReferee->GetResources(Info.Photos);
}

bool TframAttachment::IsEmpty()
{
    if (!photoPageActive())
        return true;
    return framPhotoReferee->IsEmpty();
}

void TframAttachment::LoadAttachments(std::int64_t OwnerId, std::uint8_t OwnerType, const TPvJAttachmentFrameRec& Info)
{
    if (photoPageActive())
        framPhotoReferee->LoadResources(OwnerId, OwnerType, Info.Photos);
}

bool TframAttachment::StoreAttachments(std::int64_t OwnerId)
{
    return framPhotoReferee->StoreResources(OwnerId);
}
