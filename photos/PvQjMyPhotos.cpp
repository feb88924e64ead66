/*
 * Creates photo view controllers by kind and passes module-wide commands on to them.
 * CreateViewController adds each new controller to ViewList, and InitAllViews and ExpandAllViews
 * walk that list in order, so views must be created before these calls can reach them.
 * SettingsFile supplies the path under which the controllers keep their last focused node.
 */
#include "photos/PvQjMyPhotos.h"

#include "core/PvQjFileStorage.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/PvQjPhotoViewControllers.h"

TPvQjMyPhotos* PvQjMyPhotos = nullptr;

namespace {
// The My Photos settings file of the settings tree.
constexpr int kMyPhotosSettingsFile = 9;
} // namespace

// --- view list ---------------------------------------------------------------------------------

TPvQjMyPhotoViewList::~TPvQjMyPhotoViewList()
{
    // The last item is looked up anew on each pass, so the loop relies on RemoveController
    // shortening the list.
    while (Count() > 0)
        RemoveController(Item(Count() - 1));
}

TPvQjCustomPhotoViewController* TPvQjMyPhotoViewList::CreateViewController(int kind)
{
    TPvQjCustomPhotoViewController* view = nullptr;
    switch (kind) {
    case PvPhotoViewKind::LocalAlbum:
        view = new TPvQjPhotoLocalAlbumViewController();
        break;
    case PvPhotoViewKind::WebAlbum:
        view = new TPvQjPhotoWebAlbumViewController();
        break;
    case PvPhotoViewKind::Tag:
        view = new TPvQjPhotoTagViewController();
        break;
    default:
        return nullptr;
    }
    // The list owns the view from here on; the caller gets a borrowed pointer.
    AddController(view);
    return view;
}

TPvQjCustomPhotoViewController* TPvQjMyPhotoViewList::PhotoView(int index) const
{
    // The cast holds as long as controllers enter this list through CreateViewController.
    return static_cast<TPvQjCustomPhotoViewController*>(Item(index));
}

// --- module ------------------------------------------------------------------------------------

TPvQjMyPhotos::TPvQjMyPhotos()
{
    // The local album view exists as a controller but is not offered.
    m_views = {{QStringLiteral("PhotoTagView"), PvPhotoViewKind::Tag, QStringLiteral("Tag"), 1},
               {QStringLiteral("WebAlbumView"), PvPhotoViewKind::WebAlbum, QStringLiteral("Web Album"), 0}};
}

TPvQjMyPhotos::~TPvQjMyPhotos()
{
    // The constructor does not set the global, so it is cleared only when it points to this
    // object.
    if (PvQjMyPhotos == this)
        PvQjMyPhotos = nullptr;
}

void TPvQjMyPhotos::GetSupportedViews(TPvQjMyPhotosSupportedViewArray& views) const
{
    views = m_views;
}

void TPvQjMyPhotos::InitAllViews()
{
    for (int i = 0; i < ViewList.Count(); ++i)
        ViewList.Item(i)->InitView();
}

void TPvQjMyPhotos::ExpandAllViews()
{
    for (int i = 0; i < ViewList.Count(); ++i)
        ViewList.Item(i)->ExpandAll();
}

void TPvQjMyPhotos::OpenPhoto(std::int64_t photoId)
{
    if (PhotoHooks().OpenPhotoEditor)
        PhotoHooks().OpenPhotoEditor(photoId);
}

QString TPvQjMyPhotos::SettingsFile()
{
    return PvQjFileStorage ? PvQjFileStorage->FilePath(kMyPhotosSettingsFile) : QString();
}
