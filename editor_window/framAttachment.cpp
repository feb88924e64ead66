#include "editor_window/framAttachment.h"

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
    if (photoPageActive() && framPhotoReferee)
        framPhotoReferee->RemoveSelected();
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
    if (framPhotoReferee)
        framPhotoReferee->LoadResources(OwnerId, OwnerType, Info.Photos);
    else
        m_keptPhotos = Info.Photos;
}
