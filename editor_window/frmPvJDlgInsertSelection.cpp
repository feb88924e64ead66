/*
 * Shows a tree of photo albums beside the cards of the current album's photos and returns the id
 * of the chosen photo. SelectPhoto drives it: PreparePhotoForm builds the tree and selects its
 * first album, that selection makes AlbumChanged load the cards, and the current card decides
 * through UpdateOk whether OK is enabled. Albums and photos are read through cursors held by the
 * shared photo album module, and without that module the dialog simply stays empty. Errors while
 * reading are shown to the user and leave an empty list, not a half-filled one.
 */
#include "editor_window/frmPvJDlgInsertSelection.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "photos/dmPhotoAlbum.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the album id on tree items and the photo id on cards, in both cases stored and read back
// as qint64.
constexpr int kSelectionIdRole = Qt::UserRole + 1;

struct AlbumRow {
    qint64 id = 0;
    qint64 parentId = 0;
    // Keeps a null parent apart from a parent id of 0, as parentId is 0 in both cases.
    bool hasParent = false;
    QString name;
};

// The albums of the dialogs' album list, in its order.
QList<AlbumRow> readAlbums()
{
    // A missing module or album cursor gives an empty list and no error.
    QList<AlbumRow> rows;
    if (!dmPhotoAlbum || !dmPhotoAlbum->cdsPhotoGroupFromDialog)
        return rows;
    const pv::DataCursor& albums = *dmPhotoAlbum->cdsPhotoGroupFromDialog;
    const int id = albums.fieldIndex(QStringLiteral("PQZJPG_ID"));
    const int parent = albums.fieldIndex(QStringLiteral("PQZJPG_PID"));
    const int name = albums.fieldIndex(QStringLiteral("PQZJPG_NAME"));
    for (int i = 0; i < albums.recordCount(); ++i) {
        const pv::DataValue pid = albums.valueAt(i, parent);
        rows.append({albums.valueAt(i, id).toInt(), pid.isNull() ? 0 : pid.toInt(), !pid.isNull(), albums.valueAt(i, name).toString()});
    }
    return rows;
}

// Falls back to the given icon when the image module is missing or yields no picture for the
// index.
QIcon albumImage(int index, const QIcon& fallback)
{
    if (!dmImages)
        return fallback;
    QPixmap picture;
    dmImages->GetBitmap16(index, &picture);
    return picture.isNull() ? fallback : QIcon(picture);
}

} // namespace

TfrmPvJDlgInsertSelection::TfrmPvJDlgInsertSelection(QWidget* parent) : TfrmPvQjDialog(parent)
{
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("lblTitle"));
    SetBoldFont(title);
    auto* description = new QLabel(this);
    description->setObjectName(QStringLiteral("lblDescription"));
    root->addWidget(title);
    root->addWidget(description);
    auto* split = new QSplitter(Qt::Horizontal, this);
    cxdbtlPhotoTree = new QTreeWidget(split);
    cxdbtlPhotoTree->setObjectName(QStringLiteral("cxdbtlPhotoTree"));
    cxdbtlPhotoTree->setHeaderHidden(true);
    cxgdbcvPhotoList = new QListWidget(split);
    cxgdbcvPhotoList->setObjectName(QStringLiteral("cxgdbcvPhotoList"));
    cxgdbcvPhotoList->setViewMode(QListView::IconMode);
    cxgdbcvPhotoList->setIconSize(QSize(100, 100));
    cxgdbcvPhotoList->setResizeMode(QListView::Adjust);
    cxgdbcvPhotoList->setMovement(QListView::Static);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);
    cxchkAddReference = new QCheckBox(QStringLiteral("Add a link to reference list."), this);
    cxchkAddReference->setObjectName(QStringLiteral("cxchkAddReference"));
    root->addWidget(cxchkAddReference);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    connect(cxdbtlPhotoTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { AlbumChanged(current); });
    connect(cxgdbcvPhotoList, &QListWidget::currentItemChanged, this, [this] { UpdateOk(); });
    // A double click on a card acts as OK.
    connect(cxgdbcvPhotoList, &QListWidget::itemDoubleClicked, this, [this] {
        // Double clicks must obey the same condition as the OK button.
        if (acOk->isEnabled())
            acOk->trigger();
    });
    resize(620, 440);
    InitThemeClient();
}

// Builds the tree in two passes. The first creates an item for each row and the second links them,
// because a child may be listed before its parent: with album 5 (parent 2) ahead of album 2, item
// 2 already exists when 5 looks for it.
void TfrmPvJDlgInsertSelection::PreparePhotoForm()
{
    setWindowTitle(QStringLiteral("Insert Photo"));
    // The labels are found by the object names given in the constructor, and the result is used
    // without a test, so the names must stay the same in both places.
    findChild<QLabel*>(QStringLiteral("lblTitle"))->setText(QStringLiteral("Select From My Photos"));
    findChild<QLabel*>(QStringLiteral("lblDescription"))->setText(QStringLiteral("Please select a photo to be inserted into the editor."));
    cxchkAddReference->hide();
    cxchkAddReference->setFocusPolicy(Qt::NoFocus);

    cxdbtlPhotoTree->clear();
    QList<AlbumRow> albums;
    try {
        albums = readAlbums();
    } catch (const std::exception& e) {
        // After the message the list is still empty, so the code below goes on to show an empty
        // tree with OK disabled.
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    QHash<qint64, QTreeWidgetItem*> items;
    for (const AlbumRow& album : albums) {
        auto* item = new QTreeWidgetItem({album.name});
        item->setData(0, kSelectionIdRole, QVariant::fromValue<qint64>(album.id));
        items.insert(album.id, item);
    }
    const QIcon child = albumImage(4, style()->standardIcon(QStyle::SP_DirIcon));
    const QIcon unclassified = albumImage(26, style()->standardIcon(QStyle::SP_DriveHDIcon));
    const QIcon top = albumImage(3, style()->standardIcon(QStyle::SP_DirIcon));
    for (const AlbumRow& album : albums) {
        QTreeWidgetItem* item = items.value(album.id);
        // A row whose parent is not listed (or is itself) stands at the top.
        QTreeWidgetItem* parent = album.hasParent && album.parentId != album.id ? items.value(album.parentId) : nullptr;
        if (parent) {
            parent->addChild(item);
            item->setIcon(0, child);
        } else {
            cxdbtlPhotoTree->addTopLevelItem(item);
            // The id -1 has an icon of its own, used only when that album stands at the top.
            item->setIcon(0, album.id == -1 ? unclassified : top);
        }
    }
    cxdbtlPhotoTree->expandAll();
    // Making an item current triggers AlbumChanged through the signal. With no albums no such
    // signal comes, so it is called directly to clear the cards and disable OK.
    if (cxdbtlPhotoTree->topLevelItemCount() > 0)
        cxdbtlPhotoTree->setCurrentItem(cxdbtlPhotoTree->topLevelItem(0));
    else
        AlbumChanged(nullptr);
}

// Reloads the cards for the given album; null just empties them.
void TfrmPvJDlgInsertSelection::AlbumChanged(QTreeWidgetItem* current)
{
    cxgdbcvPhotoList->clear();
    if (current && dmPhotoAlbum && dmPhotoAlbum->cdsPhotoAlbumClone) {
        const int album = int(current->data(0, kSelectionIdRole).value<qint64>());
        try {
            pv::DataCursor& photos = *dmPhotoAlbum->cdsPhotoAlbumClone;
            // Refills the module's own cursor for this album, so the rows are read only after this
            // call.
            dmPhotoAlbum->OpenPhotoList(photos, album);
            const int id = photos.fieldIndex(QStringLiteral("PQZJP_ID"));
            const int description = photos.fieldIndex(QStringLiteral("PQZJP_DESCRIPTION"));
            // A negative index means that the rows have no thumbnail column.
            const int thumbnail = photos.table().fieldIndex(QStringLiteral("PQZJP_THUMBNAIL"));
            for (int i = 0; i < photos.recordCount(); ++i) {
                const qint64 photoId = photos.valueAt(i, id).toInt();
                // The rows may leave the thumbnail out: it is then read for the card.
                QByteArray bytes = thumbnail >= 0 ? photos.valueAt(i, thumbnail).toBytes() : QByteArray();
                if (bytes.isEmpty())
                    bytes = dmPhotoAlbum->GetThumbnail(photoId);
                QPixmap picture;
                // Bytes that cannot be decoded leave the picture null; the card is still added
                // with its description and id and can be chosen.
                picture.loadFromData(bytes);
                auto* card = new QListWidgetItem(QIcon(picture), photos.valueAt(i, description).toString(), cxgdbcvPhotoList);
                card->setData(kSelectionIdRole, QVariant::fromValue<qint64>(photoId));
            }
        } catch (const std::exception& e) {
            // Drops the cards made before the failure. If the third of five photos fails, the
            // first two go as well and OK ends up disabled.
            cxgdbcvPhotoList->clear();
            ShowErrorMessage(QString::fromUtf8(e.what()), this);
        }
        if (cxgdbcvPhotoList->count() > 0)
            cxgdbcvPhotoList->setCurrentRow(0);
    }
    // Needed even though selecting a card already updates OK, because an empty album selects
    // nothing and would otherwise leave the old state.
    UpdateOk();
}

void TfrmPvJDlgInsertSelection::UpdateOk()
{
    acOk->setEnabled(cxgdbcvPhotoList->count() > 0 && cxgdbcvPhotoList->currentItem());
}

// Gives 0 when no card is current.
std::int64_t TfrmPvJDlgInsertSelection::CurrentPhotoId() const
{
    const QListWidgetItem* card = cxgdbcvPhotoList->currentItem();
    return card ? card->data(kSelectionIdRole).value<qint64>() : 0;
}

// PhotoId is written only on OK, so after a cancel the caller still has its earlier value and must
// look at the returned result.
int TfrmPvJDlgInsertSelection::SelectPhoto(std::int64_t& PhotoId)
{
    PreparePhotoForm();
    const int result = ShowModal();
    if (result == mrOk)
        PhotoId = CurrentPhotoId();
    return result;
}
