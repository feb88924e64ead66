#pragma once
// The photo grid of My Album: one card per photo of dmPhotoAlbum's photo list (thumbnails read as
// cards come into view), or the list of tags under a tag root, or the albums of a web account. Owns
// the photo commands that the main window places on its ribbon and menus.
#include "core/ui/PvWidgets.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QStackedWidget;
class TdmOnlineAlbum;
class TframPhotoTag;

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
    QAbstractItemView* PhotoCards() const { return m_cards; }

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

private:
    int m_mode = LocalAlbum;
    int m_albumId = 0;
    int m_webNodeType = 0;
    int m_tagType = 0;
    QString m_tagName;
    bool m_webPhotos = false;
    bool m_commandsAllowed = true;
    QStackedWidget* m_stack = nullptr;
    QAbstractItemView* m_cards = nullptr;
};
