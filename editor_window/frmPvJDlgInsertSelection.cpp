#include "editor_window/frmPvJDlgInsertSelection.h"

#include "core/ui/PvWidgets.h"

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

TfrmPvJDlgInsertSelection::PhotoSource& selectionPhotoSource()
{
    static TfrmPvJDlgInsertSelection::PhotoSource source;
    return source;
}

constexpr int kSelectionIdRole = Qt::UserRole + 1;

} // namespace

void TfrmPvJDlgInsertSelection::SetPhotoSource(PhotoSource source)
{
    selectionPhotoSource() = std::move(source);
}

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
        if (acOk->isEnabled())
            acOk->trigger();
    });
    resize(620, 440);
    InitThemeClient();
}

void TfrmPvJDlgInsertSelection::PreparePhotoForm()
{
    setWindowTitle(QStringLiteral("Insert Photo"));
    findChild<QLabel*>(QStringLiteral("lblTitle"))->setText(QStringLiteral("Select From My Photos"));
    findChild<QLabel*>(QStringLiteral("lblDescription"))->setText(QStringLiteral("Please select a photo to be inserted into the editor."));
    cxchkAddReference->hide();
    cxchkAddReference->setFocusPolicy(Qt::NoFocus);

    cxdbtlPhotoTree->clear();
    const QList<TPvJSelectionAlbumRec> albums =
        selectionPhotoSource().Albums ? selectionPhotoSource().Albums() : QList<TPvJSelectionAlbumRec>();
    QHash<std::int64_t, QTreeWidgetItem*> items;
    for (const TPvJSelectionAlbumRec& album : albums) {
        auto* item = new QTreeWidgetItem({album.Name});
        item->setData(0, kSelectionIdRole, QVariant::fromValue<qint64>(album.Id));
        items.insert(album.Id, item);
    }
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon top = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const TPvJSelectionAlbumRec& album : albums) {
        QTreeWidgetItem* item = items.value(album.Id);
        QTreeWidgetItem* parent = album.ParentId == -1 ? nullptr : items.value(album.ParentId);
        if (parent) {
            parent->addChild(item);
            item->setIcon(0, folder);
        } else {
            cxdbtlPhotoTree->addTopLevelItem(item);
            item->setIcon(0, album.Id == -1 ? top : folder);
        }
    }
    cxdbtlPhotoTree->expandAll();
    if (cxdbtlPhotoTree->topLevelItemCount() > 0)
        cxdbtlPhotoTree->setCurrentItem(cxdbtlPhotoTree->topLevelItem(0));
    else
        AlbumChanged(nullptr);
}

void TfrmPvJDlgInsertSelection::AlbumChanged(QTreeWidgetItem* current)
{
    cxgdbcvPhotoList->clear();
    if (current && selectionPhotoSource().Photos) {
        const std::int64_t album = current->data(0, kSelectionIdRole).value<qint64>();
        for (const TPvJSelectionPhotoRec& photo : selectionPhotoSource().Photos(album)) {
            QPixmap picture;
            picture.loadFromData(photo.Thumbnail);
            auto* card = new QListWidgetItem(QIcon(picture), photo.Description, cxgdbcvPhotoList);
            card->setData(kSelectionIdRole, QVariant::fromValue<qint64>(photo.Id));
        }
        if (cxgdbcvPhotoList->count() > 0)
            cxgdbcvPhotoList->setCurrentRow(0);
    }
    UpdateOk();
}

void TfrmPvJDlgInsertSelection::UpdateOk()
{
    acOk->setEnabled(cxgdbcvPhotoList->count() > 0 && cxgdbcvPhotoList->currentItem());
}

std::int64_t TfrmPvJDlgInsertSelection::CurrentPhotoId() const
{
    const QListWidgetItem* card = cxgdbcvPhotoList->currentItem();
    return card ? card->data(kSelectionIdRole).value<qint64>() : 0;
}

int TfrmPvJDlgInsertSelection::SelectPhoto(std::int64_t& PhotoId)
{
    PreparePhotoForm();
    const int result = ShowModal();
    if (result == mrOk)
        PhotoId = CurrentPhotoId();
    return result;
}
