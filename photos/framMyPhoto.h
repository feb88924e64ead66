#pragma once
// The photo grid of My Album: one card per photo of dmPhotoAlbum's photo list (thumbnails read as
// cards come into view), or the list of tags under a tag root, or the albums of a web account. Owns
// the photo commands that the main window places on its ribbon and menus.
#include "core/ui/PvWidgets.h"

#include <QCache>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QModelIndex;
class QStackedWidget;
class TdmOnlineAlbum;
class TframPhotoTag;
class TPvLkPhotoTagDataController;
class TPvQjPhotoTagDragRecordControlObject;
class TPvJPhotoCardModel;
class TPvJPhotoCardView;
namespace pv {
class DataTableModel;
}

class TframMyPhoto : public pv::Frame {
    Q_OBJECT
public:
    // Needs dmPhotoAlbum, dmPhotoTag and dmImageUploadMethod.
    explicit TframMyPhoto(QWidget* owner = nullptr);
    ~TframMyPhoto() override;

    enum Mode { LocalAlbum = 0, WebAlbum = 1, Tag = 2 };

    void ShowLocalAlbum(int albumId);
    void ShowWebAlbum(int nodeId, int nodeType);
    void ShowTag(int tagType, const QString& tagName);
    // Selects the focused card when nothing is selected.
    void FocusFirstCard();
    void SelectPhoto(std::int64_t photoId);
    int GetRecordCount() const;
    // The ids of the selected photos, in list order.
    QList<std::int64_t> SelectedPhotoIds() const;
    // Set by the main window while the page shows web photos.
    void SetWebPhotos(bool value);
    bool WebPhotos() const { return m_webPhotos; }
    // Off where the view controllers forbid photo commands (entry albums).
    void SetPhotoCommandsAllowed(bool value);
    void UpdateActions();

    int GetMode() const { return m_mode; }
    // The view shown now: the photo cards, the tag list or the web album list.
    QAbstractItemView* ShownView() const;
    QAbstractItemView* PhotoCards() const;
    QAbstractItemView* TagRootList() const { return m_tagList; }
    QAbstractItemView* WebAlbumRootList() const { return m_webAlbumList; }
    TdmOnlineAlbum* OnlineAlbum() const { return m_onlineAlbum.get(); }

    // The commands' work (the actions run them).
    void NewPhoto();
    void EditPhoto();
    void DeletePhotos();
    void DeleteWebPhotos();
    void SharePhotos();
    void BrowseOnlinePhoto();
    void CopyPhotoUrls();

    // The drag object of the selected photos, with the tag they are shown under.
    std::unique_ptr<TPvQjPhotoTagDragRecordControlObject> NewDragObject() const;

    // The card's thumbnail: from the bounded cache, else read and kept (a null pixmap when none).
    QPixmap Thumbnail(std::int64_t photoId);
    // Reads the thumbnails of the cards in view that the cache lacks, in one request.
    void FetchThumbnails(const QList<std::int64_t>& photoIds);
    // Cards whose thumbnails are kept now.
    int CachedThumbnails() const { return m_thumbnails.count(); }
    static constexpr int kThumbnailCacheBytes = 24 * 1024 * 1024;

    QAction* acNewPhoto = nullptr;
    QAction* acEditPhoto = nullptr;
    QAction* acViewPhoto = nullptr;
    QAction* acDeletePhoto = nullptr;
    QAction* acDeleteServerPhoto = nullptr;
    QAction* acUploadPhoto = nullptr;
    QAction* acBrowseOnlinePhoto = nullptr;
    QAction* acCopyLink = nullptr;

    std::function<void(int count)> OnRecordCountChanged;
    std::function<void(const QString& tagName, int tagType)> OnOpenTag;
    std::function<void(int albumId)> OnOpenWebAlbum;
    // Right click on the grid (global position): the main window opens its grid menu.
    std::function<void(const QPoint& globalPos)> OnGridContextMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attachPhotoList();
    void showView(QAbstractItemView* view);
    void photoListChanged();
    void cardDoubleClicked(const QModelIndex& index);
    void rootListDoubleClicked(QAbstractItemView* list, const QModelIndex& index);
    void startDrag();
    friend class TPvJPhotoCardView;
    bool hasSelectedPhoto() const;
    // The photo list's current row's value (null when the list is empty or absent).
    QVariant currentValue(const QString& field) const;
    // The photo list's id of a card row.
    std::int64_t photoIdAt(int row) const;
    QVariant photoValueAt(int row, const QString& field) const;
    // Sets the command on or off; a command whose window has not come says why.
    void enable(QAction* action, bool on, bool waiting = false);

    int m_mode = LocalAlbum;
    int m_albumId = 0;
    int m_webNodeType = 0;
    int m_tagType = 0;
    QString m_tagName;
    bool m_webPhotos = false;
    bool m_commandsAllowed = true;
    QStackedWidget* m_stack = nullptr;
    TPvJPhotoCardView* m_cards = nullptr;
    TPvJPhotoCardModel* m_cardModel = nullptr;
    QAbstractItemView* m_tagList = nullptr;
    pv::DataTableModel* m_tagModel = nullptr;
    QAbstractItemView* m_webAlbumList = nullptr;
    pv::DataTableModel* m_webAlbumModel = nullptr;
    TPvLkPhotoTagDataController* m_tagController = nullptr;
    std::unique_ptr<TdmOnlineAlbum> m_onlineAlbum;
    QCache<std::int64_t, QPixmap> m_thumbnails;
    QPoint m_dragStart;
};
