// The My Album page of the main window: the photo grid beside one navigation group per photo view
// (the tag tree, the web album tree), the "Photo" and "Web Album" commands of the tab, the grid's
// and the trees' menus, and the photo messages of the hidden window.
#include "main_window/frmPvJMain.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "main_window/dmMainFormControl.h"
#include "main_window/dmMainFunction.h"
#include "photos/PvQjMyPhotos.h"
#include "photos/PvQjPhotoViewControllers.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "photos/framMyPhoto.h"
#include "platform/MessageWindow.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The item runs the source and follows its enabled state and its reason; a later rebinding drops
// the earlier source.
void bindPhotoItem(QAction* item, QAction* source)
{
    // Passing null for the receiver and the slot drops every handler of the item's triggered
    // signal. Without this, an item bound first to one source and then to another would run both
    // on one click.
    QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
    // Only the first line of the tooltip is kept as the hint, because follow() appends the reason
    // below it. On a rebinding "Browse Photo" plus a reason line is cut back to "Browse Photo", so
    // reasons do not pile up.
    const QString hint = item->toolTip().section(QLatin1Char('\n'), 0, 0);
    const auto follow = [item, source, hint] {
        item->setEnabled(source->isEnabled());
        item->setStatusTip(source->statusTip());
        item->setToolTip(source->statusTip().isEmpty() ? hint : hint + QStringLiteral("\n") + source->statusTip());
    };
    follow();
    // The property names the source in force. The handlers below compare it with their own source
    // before they act.
    item->setProperty("pvBoundTo", QVariant::fromValue(static_cast<QObject*>(source)));
    // The source is the context object, so this connection ends when the source is destroyed and
    // the captured pointer is not used after that.
    QObject::connect(item, &QAction::triggered, source, [item, source] {
        if (item->property("pvBoundTo").value<QObject*>() == source)
            source->trigger();
    });
    // Rebinding does not remove this connection from the earlier source. That source still reports
    // its changes, but the property test keeps them from overwriting the state taken from the new
    // one.
    QObject::connect(source, &QAction::changed, item, [item, source, follow] {
        if (item->property("pvBoundTo").value<QObject*>() == source)
            follow();
    });
}

// The action and the ribbon buttons that show it.
void showCommand(QWidget* bar, QAction* action, bool visible)
{
    action->setVisible(visible);
    // A tool button takes text, icon and enabled state from its default action, but not its
    // visibility, so the matching buttons are hidden one by one.
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        if (button->defaultAction() == action)
            button->setVisible(visible);
}

QToolBar* navigationToolbar(QWidget* group, const char* name)
{
    auto* toolbar = new QToolBar(group);
    toolbar->setObjectName(QString::fromLatin1(name));
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return toolbar;
}

} // namespace

// The shared module wins over the window's own one. The result is null while neither exists, as
// before CreatePhotoPage or after FreePhotoPage without a shared module.
TPvQjMyPhotos* TfrmPvJMain::MyPhotos() const
{
    return PvQjMyPhotos ? PvQjMyPhotos : m_ownPhotos.get();
}

// Builds the page once, in a fixed order: module, grid frame, command bindings, menus, navigation
// groups, then the first activation. Both early returns come before any change, so a call made too
// early can be repeated later.
void TfrmPvJMain::CreatePhotoPage()
{
    // A non-null framMyPhoto means that the page is built; FreePhotoPage sets it back to null.
    if (framMyPhoto)
        return;
    // The grid and the trees read the photo data modules: without them the groups keep their reason.
    if (!dmPhotoAlbum || !dmPhotoTag || !dmImageUploadMethod)
        return;
    if (!PvQjMyPhotos && !m_ownPhotos)
        m_ownPhotos = std::make_unique<TPvQjMyPhotos>();
    TPvQjMyPhotos* module = MyPhotos();

    // The waiting groups go.
    while (dxnbMyPhoto->count() > 0) {
        // Index 0 is taken each time because the remaining pages move up. QToolBox::removeItem
        // only takes the page out and does not delete it, hence the separate delete.
        QWidget* waiting = dxnbMyPhoto->widget(0);
        dxnbMyPhoto->removeItem(0);
        delete waiting;
    }

    framMyPhoto = new TframMyPhoto(lmdpnfMyPhotoDataDisplayContainer);
    framMyPhoto->setObjectName(QStringLiteral("framMyPhoto"));
    PvJColumnLayoutOf(lmdpnfMyPhotoDataDisplayContainer)->addWidget(framMyPhoto);
    // The count is passed on only while the photo module is active, so a grid that changes in the
    // background leaves the total alone.
    framMyPhoto->OnRecordCountChanged = [this](int count) {
        if (ActiveModule == kModulePhoto)
            UpdateTotal(count);
    };
    // The view is looked up when the link is used, not captured now, since m_photoViews is filled
    // only further down.
    framMyPhoto->OnOpenWebAlbum = [this](int albumId) {
        if (TPvQjPhotoWebAlbumViewController* view = WebAlbumView())
            view->SelectAlbum(albumId);
    };
    framMyPhoto->OnOpenTag = [this](const QString& tagName, int tagType) {
        if (TPvQjPhotoTagViewController* view = PhotoTagView())
            view->SelectTag(tagName, tagType);
    };

    // "Photo" on the tab: new, edit, delete, browse; "Web Album": share, browse, delete, account.
    acNewPhoto->setText(QStringLiteral("New &Photo"));
    acNewPhoto->setIconText(QStringLiteral("New"));
    acNewPhoto->setToolTip(QStringLiteral("Add Photo"));
    acNewPhoto->setStatusTip(QString());
    acNewPhoto->setEnabled(true);
    // Drops the handlers the command had before the page existed, so that one click runs the
    // command once.
    QObject::disconnect(acNewPhoto, &QAction::triggered, nullptr, nullptr);
    connect(acNewPhoto, &QAction::triggered, this, [this] { TdmMainFormControl::acNewPhotoExecute(this); });
    // This pair runs from the frame to the tab, the reverse of the bindings below. Binding
    // acNewPhoto to the frame's action as well would make the two trigger each other without end.
    connect(framMyPhoto->acNewPhoto, &QAction::triggered, acNewPhoto, &QAction::trigger);
    framMyPhoto->acNewPhoto->setEnabled(true);
    // From here the frame decides: its actions carry the enabled state and the reason, and the
    // tab's commands copy them. To change when one of these commands is available, change the
    // frame's action.
    bindPhotoItem(acEditPhoto, framMyPhoto->acEditPhoto);
    bindPhotoItem(acDeletePhoto, framMyPhoto->acDeletePhoto);
    bindPhotoItem(acSharePhoto, framMyPhoto->acUploadPhoto);
    bindPhotoItem(acBrowseWebPhoto, framMyPhoto->acBrowseOnlinePhoto);
    bindPhotoItem(acDeleteWebPhoto, framMyPhoto->acDeleteServerPhoto);
    if (dmMainFunction && dmMainFunction->acImageUploadMethod)
        bindPhotoItem(acWebAlbumAccount, dmMainFunction->acImageUploadMethod);
    // "Backup" beside the account: the global command, on while a web album account exists.
    if (dmMainFunction && dmMainFunction->acImportPhoto)
        for (pv::CommandBarGroup* group : dxribtMyPhoto->groups())
            if (group->caption() == QLatin1String("Web Album"))
                group->addSmallButton(dmMainFunction->acImportPhoto);
    // Created without a source. UpdatePhotoCommands binds it to the local or the online browse
    // action, depending on the group that is open.
    dxblbBrowsePhoto = new QAction(QStringLiteral("Browse"), this);
    dxblbBrowsePhoto->setObjectName(QStringLiteral("dxblbBrowsePhoto"));
    dxblbBrowsePhoto->setToolTip(QStringLiteral("Browse Photo"));
    pv::SetCommandIcon(dxblbBrowsePhoto, QStringLiteral("image-x-generic"));
    dxblbCopyPhotoLink = new QAction(QStringLiteral("&Copy URL to clipboard"), this);
    dxblbCopyPhotoLink->setObjectName(QStringLiteral("dxblbCopyPhotoLink"));
    dxblbCopyPhotoLink->setToolTip(QStringLiteral("Copy URL to clipboard"));
    // The binding has to follow setToolTip, because bindPhotoItem reads the hint from the tooltip
    // at this moment.
    bindPhotoItem(dxblbCopyPhotoLink, framMyPhoto->acCopyLink);
    for (pv::CommandBarGroup* group : dxribtMyPhoto->groups())
        if (group->caption() == QLatin1String("Photo"))
            group->addSmallButton(dxblbBrowsePhoto);

    // The grid's menus: local photos, web photos.
    dxbpmenuPhotoGrid = new QMenu(this);
    dxbpmenuPhotoGrid->setObjectName(QStringLiteral("dxbpmenuPhotoGrid"));
    dxbpmenuPhotoGrid->addActions({acNewPhoto, acEditPhoto, dxblbBrowsePhoto, acDeletePhoto});
    dxbpmenuPhotoGrid->addSeparator();
    dxbpmenuPhotoGrid->addAction(acSharePhoto);
    dxbpmenuWebPhoto = new QMenu(this);
    dxbpmenuWebPhoto->setObjectName(QStringLiteral("dxbpmenuWebPhoto"));
    dxbpmenuWebPhoto->addActions({acBrowseWebPhoto, dxblbCopyPhotoLink, acDeleteWebPhoto});
    // The menu is chosen at each click, so it follows the mode that UpdatePhotoCommands last gave
    // the frame through SetWebPhotos.
    framMyPhoto->OnGridContextMenu = [this](const QPoint& pos) {
        QMenu* menu = framMyPhoto->WebPhotos() ? dxbpmenuWebPhoto : dxbpmenuPhotoGrid;
        menu->popup(pos);
    };
    dxbpmenuPhotoOnlineAlbum = new QMenu(this);
    dxbpmenuPhotoOnlineAlbum->setObjectName(QStringLiteral("dxbpmenuPhotoOnlineAlbum"));
    dxbpmenuAlbumNode = new QMenu(this);
    dxbpmenuAlbumNode->setObjectName(QStringLiteral("dxbpmenuAlbumNode"));

    TPvQjMyPhotosSupportedViewArray views;
    module->GetSupportedViews(views);
    int defaultGroup = 0;
    for (const TPvQjMyPhotosSupportedViewRec& rec : views) {
        auto* group = new QWidget(dxnbMyPhoto);
        group->setObjectName(QStringLiteral("dxnbd") + rec.Name);
        QVBoxLayout* column = PvJColumnLayoutOf(group);
        // The result may be null. The group is then still added, and the null is stored and tested
        // for below.
        TPvQjCustomPhotoViewController* view = module->ViewList.CreateViewController(rec.Kind);
        QString caption = rec.Caption;
        int image = 26;
        // The local album and the tag view both show "Photo" with image 26; the web album keeps
        // its own caption and takes image 20.
        if (rec.Kind == PvPhotoViewKind::LocalAlbum || rec.Kind == PvPhotoViewKind::Tag)
            caption = QStringLiteral("Photo");
        else if (rec.Kind == PvPhotoViewKind::WebAlbum)
            image = 20;
        const int index = dxnbMyPhoto->addItem(group, caption);
        group->setProperty("pvViewIndex", index);
        if (dmImages) {
            QPixmap picture;
            dmImages->GetBitmap16(image, &picture);
            if (!picture.isNull())
                dxnbMyPhoto->setItemIcon(index, QIcon(picture));
        }
        // Without any flagged record the first group opens. If several are flagged, the last one
        // wins: flags on records 1 and 2 open group 2.
        if (rec.Flag)
            defaultGroup = index;
        // Appended even when the view is null, so that a position in m_photoViews equals the
        // toolbox index. GetActivePhotoView, PhotoGroupChanged and ActivatePhotoNavGroup use one
        // number for both.
        m_photoViews.append({rec.Kind, view});
        if (!view)
            continue;
        // All views display in the same grid frame. The static_cast checks nothing, so each
        // controller made here must have a TPvQjFrameControl as its display control.
        static_cast<TPvQjFrameControl*>(view->DataDisplay->Control.get())->Frame = framMyPhoto;
        view->OnSelectionChanged = [this](int total) {
            if (ActiveModule == kModulePhoto)
                UpdateTotal(total);
        };
        if (auto* tags = dynamic_cast<TPvQjPhotoTagViewController*>(view)) {
            QToolBar* toolbar = navigationToolbar(group, "tbPhotoTag");
            // The index is the contract with the tag view: 0 must stay the add action and 1 the
            // delete action.
            dxbbAddPhotoTag = tags->Action(0);
            dxbbDeletePhotoTag = tags->Action(1);
            dxbbAddPhotoTag->setText(QStringLiteral("&Add Tag"));
            dxbbAddPhotoTag->setToolTip(QStringLiteral("Add Tag"));
            dxbbDeletePhotoTag->setText(QStringLiteral("&Delete Tag"));
            dxbbDeletePhotoTag->setToolTip(QStringLiteral("Delete Tag"));
            pv::SetCommandIcon(dxbbAddPhotoTag, QStringLiteral("list-add"));
            pv::SetCommandIcon(dxbbDeletePhotoTag, QStringLiteral("list-remove"));
            toolbar->addActions({dxbbAddPhotoTag, dxbbDeletePhotoTag});
            column->addWidget(toolbar);
        } else if (auto* web = dynamic_cast<TPvQjPhotoWebAlbumViewController*>(view)) {
            QToolBar* toolbar = navigationToolbar(group, "tbOnlinePhoto");
            // Icons are listed by action number, not in toolbar order: number 5 is "web-browser"
            // although it stands fourth on the toolbar. The web view may have no more than six
            // actions unless this list grows with it.
            const char* icons[] = {"list-add", "document-properties", "list-remove", "view-refresh", "edit-copy", "web-browser"};
            for (int tag = 0; tag < web->ViewActions.size(); ++tag)
                pv::SetCommandIcon(web->Action(tag), QString::fromLatin1(icons[tag]));
            // Add, configure, delete, homepage, refresh, copy: the toolbar's order.
            for (int tag : {0, 1, 2, 5, 3, 4})
                toolbar->addAction(web->Action(tag));
            column->addWidget(toolbar);
            dxbpmenuPhotoOnlineAlbum->addActions({web->Action(1), web->Action(3), web->Action(2)});
            dxbpmenuAlbumNode->addActions({web->Action(5), web->Action(4)});
            // Account nodes get the menu with configure, refresh and delete; album nodes and the
            // blog list get homepage and copy. The range test includes both ends and depends on
            // the numeric order of the PvPhotoAlbumType constants. Other node types open no menu.
            web->OnNodeContextMenu = [this](int nodeType, int x, int y) {
                if (nodeType == PvPhotoAlbumType::PhotoAccount || nodeType == PvPhotoAlbumType::FTPAccount ||
                    nodeType == PvPhotoAlbumType::BlogAccount)
                    dxbpmenuPhotoOnlineAlbum->popup(QPoint(x, y));
                else if ((nodeType >= PvPhotoAlbumType::DefaultWebAlbum && nodeType <= PvPhotoAlbumType::WebGroup) ||
                         nodeType == PvPhotoAlbumType::BlogList)
                    dxbpmenuAlbumNode->popup(QPoint(x, y));
            };
        }
        // The stretch of 1 gives the tree the height that the toolbar above it leaves.
        if (QWidget* tree = view->NavigationFrame()) {
            column->addWidget(tree, 1);
            tree->show();
        }
    }
    // Runs after the loop, when each controller already has its frame and its selection callback.
    module->InitAllViews();

    // Connected only now because QToolBox makes its first page current as it is added and signals
    // that. An earlier connection would call PhotoGroupChanged before the views are set up.
    connect(dxnbMyPhoto, &QToolBox::currentChanged, this, [this](int group) { PhotoGroupChanged(group); });
    dxnbMyPhoto->setCurrentIndex(defaultGroup);
    // Called directly because setCurrentIndex sends no signal when the group is already current,
    // as with a default of 0. If the index did change, the work is simply done a second time.
    PhotoGroupChanged(dxnbMyPhoto->currentIndex());
}

// Makes the view of the opened group the only active one, then lets it refill the grid, adapts the
// commands to its kind and shows its total.
void TfrmPvJMain::PhotoGroupChanged(int group)
{
    // All flags are settled before the refresh below, so two views are not active at once while
    // the grid is filled.
    for (int i = 0; i < m_photoViews.size(); ++i)
        if (TPvQjCustomPhotoViewController* view = m_photoViews.at(i).second)
            view->Active = i == group;
    // A group without a controller ends here: no view is active, while the commands and the total
    // stay as they were.
    TPvQjCustomPhotoViewController* view = GetActivePhotoView();
    if (!view || !framMyPhoto)
        return;
    view->Refresh();
    UpdatePhotoCommands(view->ViewKind());
    if (ActiveModule == kModulePhoto)
        UpdateTotal(view->GetSelectedValue());
}

void TfrmPvJMain::UpdatePhotoCommands(int kind)
{
    if (!framMyPhoto)
        return;
    const bool web = kind == PvPhotoViewKind::WebAlbum;
    QAction* browse = web ? framMyPhoto->acBrowseOnlinePhoto : framMyPhoto->acViewPhoto;
    // This switch is the reason bindPhotoItem supports rebinding: the same button runs the local
    // or the online browse action.
    bindPhotoItem(dxblbBrowsePhoto, browse);
    // A source without an icon leaves the item with the one it has.
    dxblbBrowsePhoto->setIcon(browse->icon().isNull() ? dxblbBrowsePhoto->icon() : browse->icon());
    // The two delete commands take turns: local photos show acDeletePhoto, web photos
    // acDeleteWebPhoto together with acBrowseWebPhoto.
    showCommand(dxribMain, acDeletePhoto, !web);
    showCommand(dxribMain, acDeleteWebPhoto, web);
    showCommand(dxribMain, acBrowseWebPhoto, web);
    framMyPhoto->SetWebPhotos(web);
}

void TfrmPvJMain::FreePhotoPage()
{
    // The grid reads the photo list: it goes first, then the views and their trees.
    delete framMyPhoto;
    // Null marks the page as not built, which also makes PhotoGroupChanged and UpdatePhotoCommands
    // return early.
    framMyPhoto = nullptr;
    // The controllers are removed one by one because a shared module stays alive after this page
    // and would otherwise keep them in its ViewList.
    if (TPvQjMyPhotos* module = MyPhotos())
        for (const auto& [kind, view] : m_photoViews)
            if (view)
                module->ViewList.RemoveController(view);
    m_photoViews.clear();
    // Reset last, since MyPhotos() may have returned this very module for the loop above.
    m_ownPhotos.reset();
}

// Null when there is no toolbox, no current group, or a group whose controller could not be made;
// callers have to test for it.
TPvQjCustomPhotoViewController* TfrmPvJMain::GetActivePhotoView() const
{
    const int group = dxnbMyPhoto ? dxnbMyPhoto->currentIndex() : -1;
    return group >= 0 && group < m_photoViews.size() ? m_photoViews.at(group).second : nullptr;
}

// Searches by kind, so the order of the groups does not matter. The dynamic_cast yields null for
// an empty entry or a controller of another class.
TPvQjPhotoTagViewController* TfrmPvJMain::PhotoTagView() const
{
    for (const auto& [kind, view] : m_photoViews)
        if (kind == PvPhotoViewKind::Tag)
            return dynamic_cast<TPvQjPhotoTagViewController*>(view);
    return nullptr;
}

TPvQjPhotoWebAlbumViewController* TfrmPvJMain::WebAlbumView() const
{
    for (const auto& [kind, view] : m_photoViews)
        if (kind == PvPhotoViewKind::WebAlbum)
            return dynamic_cast<TPvQjPhotoWebAlbumViewController*>(view);
    return nullptr;
}

// Opens the first group of that kind; the toolbox signal then runs PhotoGroupChanged if the group
// was not already open. A kind without a group changes nothing.
void TfrmPvJMain::ActivatePhotoNavGroup(int kind)
{
    for (int i = 0; i < m_photoViews.size(); ++i)
        if (m_photoViews.at(i).first == kind) {
            dxnbMyPhoto->setCurrentIndex(i);
            return;
        }
}

void TfrmPvJMain::HandlePhotoMessage(const pv::Message& m)
{
    // Only the low byte counts as the flag: 0x101 gives 1, while 0x100 gives 0.
    const int lowByte = int(m.lParam & 0xFF);
    switch (m.msg) {
    case kMsgWebAlbumChanged:
        if (TPvQjPhotoWebAlbumViewController* web = WebAlbumView()) {
            // Reloaded first, so that an album just created is in the tree before it is selected.
            // With wParam 7, a low byte of 1 reloads, opens the group and selects album 7; a low
            // byte of 0 only reloads.
            web->ReloadData();
            if (lowByte != 0) {
                ActivatePhotoNavGroup(PvPhotoViewKind::WebAlbum);
                if (m.wParam != 0)
                    web->SelectAlbum(int(m.wParam));
                else
                    web->SelectRoot();
            }
        }
        break;
    case kMsgPhotoUploaded:
        // Other groups need nothing here, because PhotoGroupChanged refreshes the web view when
        // its group is opened.
        if (TPvQjCustomPhotoViewController* view = GetActivePhotoView(); view && view->ViewKind() == PvPhotoViewKind::WebAlbum)
            view->Refresh();
        break;
    case kMsgPhotoJobsDone:
        if (TPvQjCustomPhotoViewController* view = GetActivePhotoView())
            view->Refresh();
        break;
    // Here and in the next message wParam identifies the photo, and 0 is ignored.
    case kMsgLocalPhotoDone:
        // The job of a local photo finished: the photo leaves the list, its web copies are not kept.
        if (dmPhotoAlbum && m.wParam != 0)
            dmPhotoAlbum->DeleteLocalPhoto(*dmPhotoAlbum->cdsPhotoAlbum, m.wParam, false);
        break;
    case kMsgWebPhotoDeleted:
        // The hub posts the photo and the web album by value.
        if (dmPhotoAlbum && m.wParam != 0)
            dmPhotoAlbum->DeleteWebPhotoLink(*dmPhotoAlbum->cdsPhotoAlbum, m.wParam, m.lParam);
        break;
    case kMsgPhotoAdded:
        // The refresh comes before SelectPhoto because the new photo has to be in the grid to be
        // selected. With another kind of view open the message does nothing.
        if (TPvQjCustomPhotoViewController* view = GetActivePhotoView(); view && view->ViewKind() == PvPhotoViewKind::Tag) {
            view->Refresh();
            if (framMyPhoto && m.wParam != 0)
                framMyPhoto->SelectPhoto(m.wParam);
        }
        break;
    default:
        break;
    }
}
