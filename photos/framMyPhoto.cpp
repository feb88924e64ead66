#include "photos/framMyPhoto.h"

#include <QAction>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

TframMyPhoto::TframMyPhoto(QWidget* owner) : pv::Frame(owner)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    m_cards = new QListView(m_stack);
    m_stack->addWidget(m_cards);
    auto make = [this](const char* name, const QString& caption, const QString& hint) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setEnabled(false);
        return a;
    };
    acNewPhoto = make("acNewPhoto", QStringLiteral("Add"), QStringLiteral("Add Photo"));
    acEditPhoto = make("acEditPhoto", QStringLiteral("Edit"), QStringLiteral("Edit Photo"));
    acViewPhoto = make("acViewPhoto", QStringLiteral("Browse"), QStringLiteral("Browse Photo"));
    acDeletePhoto = make("acDeletePhoto", QStringLiteral("Delete"), QStringLiteral("Delete Photo"));
    acDeleteServerPhoto = make("acDeleteServerPhoto", QStringLiteral("Delete Web Photo"), QStringLiteral("Delete Photo"));
    acUploadPhoto = make("acUploadPhoto", QStringLiteral("Share Web Photo"), QStringLiteral("Share A Photo"));
    acBrowseOnlinePhoto = make("acBrowseOnlinePhoto", QStringLiteral("Browse Web Photo"), QStringLiteral("Browse Photo"));
    acCopyLink = make("acCopyLink", QStringLiteral("&Copy URL to clipboard"), QStringLiteral("Copy URL to clipboard"));
}

TframMyPhoto::~TframMyPhoto() = default;

// --- filled by the photo grid work
void TframMyPhoto::ShowLocalAlbum(int albumId)
{
    m_mode = LocalAlbum;
    m_albumId = albumId;
}
void TframMyPhoto::ShowWebAlbum(int nodeId, int nodeType)
{
    m_mode = WebAlbum;
    m_albumId = nodeId;
    m_webNodeType = nodeType;
}
void TframMyPhoto::ShowTag(int tagType, const QString& tagName)
{
    m_mode = Tag;
    m_tagType = tagType;
    m_tagName = tagName;
}
void TframMyPhoto::FocusFirstCard() {}
void TframMyPhoto::SelectPhoto(std::int64_t) {}
int TframMyPhoto::GetRecordCount() const { return 0; }
QList<std::int64_t> TframMyPhoto::SelectedPhotoIds() const { return {}; }
void TframMyPhoto::SetWebPhotos(bool value) { m_webPhotos = value; }
void TframMyPhoto::SetPhotoCommandsAllowed(bool value) { m_commandsAllowed = value; }
void TframMyPhoto::UpdateActions() {}
QAbstractItemView* TframMyPhoto::ShownView() const { return m_cards; }
