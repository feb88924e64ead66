#pragma once
// The photos module (My Album): the views it offers, the list that creates and owns their
// controllers, and the way a photo is opened in the photo editor window. Created by the start-up
// sequence without owner.
#include "core/ui/PvQjViewController.h"

#include <QList>
#include <QString>
#include <cstdint>

class TPvQjCustomPhotoViewController;

struct TPvQjMyPhotosSupportedViewRec {
    QString Name;
    int Kind = 0;
    QString Caption;
    int Flag = 0;
};
using TPvQjMyPhotosSupportedViewArray = QList<TPvQjMyPhotosSupportedViewRec>;

// View kinds of the photos module.
namespace PvPhotoViewKind {
inline constexpr int LocalAlbum = 0;
inline constexpr int WebAlbum = 1;
inline constexpr int Tag = 2;
} // namespace PvPhotoViewKind

class TPvQjMyPhotoViewList : public TPvQjViewListController {
public:
    ~TPvQjMyPhotoViewList() override;
    // 0 local albums, 1 web albums, 2 tags; the list owns what it creates. Any other kind: none.
    TPvQjCustomPhotoViewController* CreateViewController(int kind);
    TPvQjCustomPhotoViewController* PhotoView(int index) const;
};

class TPvQjMyPhotos {
public:
    TPvQjMyPhotos();
    ~TPvQjMyPhotos();
    TPvQjMyPhotos(const TPvQjMyPhotos&) = delete;
    TPvQjMyPhotos& operator=(const TPvQjMyPhotos&) = delete;

    TPvQjMyPhotoViewList ViewList;
    void GetSupportedViews(TPvQjMyPhotosSupportedViewArray& views) const;
    // Every controller's InitView / ExpandAll.
    void InitAllViews();
    void ExpandAllViews();
    // The photo editor window on the photo (nothing while the program offers none).
    void OpenPhoto(std::int64_t photoId);

    // The My Photos settings file (the views' state); empty while the settings tree is not set.
    static QString SettingsFile();

private:
    TPvQjMyPhotosSupportedViewArray m_views;
};

// Set while the object exists.
extern TPvQjMyPhotos* PvQjMyPhotos;
