/*
 * Drives the photo views for local albums, upload targets and tags. Each controller creates its
 * navigation frame, places it in NavigationDisplay and hooks the frame's events; a focus change
 * leads to ShowAlbum, ShowNode or ShowTag, which reads photos into cdsPhotoAlbum, has the grid in
 * DataDisplay show them and updates the actions. The focus handlers load photos only while the
 * view is Active and m_rebuilding is off, so filling a tree does not read a list for every node it
 * passes. All three views share the one cdsPhotoAlbum, so the view shown last decides its
 * contents.
 */
#include "photos/PvQjPhotoViewControllers.h"

#include "article_library/frmPvJDlgRename.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/PvQjMyPhotos.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "photos/framLocalAlbum.h"
#include "photos/framMyPhoto.h"
#include "photos/framOnlineAlbum.h"
#include "photos/framPhotoTag.h"
#include "platform/IniFile.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTime>
#include <QTreeView>
#include <QUrl>
#include <utility>

namespace {

const QString kLocalAlbumSection = QStringLiteral("LocalAlbumView");
const QString kWebAlbumSection = QStringLiteral("WebAlbumView");
const QString kLastFocusedKey = QStringLiteral("LastFocusedAlbum");

QWidget* frameOf(const TPvQjCustomDisplay* display)
{
    // Null comes back for a missing display, another kind of control or an empty frame alike, so
    // callers need a single check.
    const auto* control = display ? dynamic_cast<const TPvQjFrameControl*>(display->Control.get()) : nullptr;
    return control ? control->Frame.data() : nullptr;
}

// The status tip carries the reason, so the user can read why the command is off.
void disableWithReason(QAction* action, const QString& reason)
{
    action->setEnabled(false);
    action->setStatusTip(reason);
}

// Off with the reason while the hook is unset; otherwise as the node allows.
void enableUnlessWaiting(QAction* action, bool hookSet, bool allowed, const QString& reason)
{
    if (!hookSet) {
        disableWithReason(action, reason);
        return;
    }
    // An earlier call may have left the reason there, and it no longer applies once the hook is
    // set.
    action->setStatusTip(QString());
    action->setEnabled(allowed);
}

// Only web pages are handed to the browser.
bool isWebAddress(const QString& text)
{
    // Strict mode refuses malformed text instead of repairing it. A bare host name has no scheme
    // and is turned down, as are file: and mailto: addresses.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The nodes on which configure, delete and refresh can be enabled. Web albums and web groups are
// not among them.
bool isAccountNode(int type)
{
    switch (type) {
    case PvPhotoAlbumType::PhotoAccount:
    case PvPhotoAlbumType::FTPAccount:
    case PvPhotoAlbumType::DefaultFTPFolder:
    case PvPhotoAlbumType::FTPFolder:
    case PvPhotoAlbumType::BlogAccount:
    case PvPhotoAlbumType::BlogList:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- common ------------------------------------------------------------------------------------

TPvQjCustomPhotoViewController::TPvQjCustomPhotoViewController() : m_actionOwner(std::make_unique<QObject>())
{
    // Both controls start without a frame. The derived constructors fill in the navigation one;
    // the data frame is not set here, so PhotoFrame() can return null and its callers check for
    // that.
    NavigationDisplay->Control = std::make_unique<TPvQjFrameControl>();
    DataDisplay->Control = std::make_unique<TPvQjFrameControl>();
}

TPvQjCustomPhotoViewController::~TPvQjCustomPhotoViewController() = default;

TframMyPhoto* TPvQjCustomPhotoViewController::PhotoFrame() const
{
    return qobject_cast<TframMyPhoto*>(frameOf(DataDisplay.get()));
}

int TPvQjCustomPhotoViewController::GetSelectedValue()
{
    // The value is the number of records in the grid, not a selection; without a grid it is 0.
    return PhotoFrame() ? PhotoFrame()->GetRecordCount() : 0;
}

QAction* TPvQjCustomPhotoViewController::addAction(int tag, const char* name, const QString& caption, const QString& hint)
{
    // The tag links the action to a case in ExecuteAction. The constructors add their actions in
    // tag order from 0, and a new action needs both its tag and its case.
    auto* action = new QAction(caption, m_actionOwner.get());
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setData(tag);
    // With m_actionOwner as context the connection ends when that object goes, so the captured
    // controller is not called after it.
    QObject::connect(action, &QAction::triggered, m_actionOwner.get(), [this, tag] { ExecuteAction(tag); });
    ViewActions << action;
    return action;
}

// Runs the work and turns a std::exception into an error message and a false return, so that it
// does not escape into Qt's event handling. Steps already done before the throw are not undone.
bool TPvQjCustomPhotoViewController::guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

// The default is returned both when the key is missing and when there is no settings file yet, so
// the callers need no case of their own.
int TPvQjCustomPhotoViewController::readLastFocused(const QString& section, int def)
{
    const QString file = TPvQjMyPhotos::SettingsFile();
    if (file.isEmpty())
        return def;
    return pv::IniFile(file, pv::IniFile::Mode::Memory).ReadInteger(section, kLastFocusedKey, def);
}

// Without a settings file the position is simply not remembered.
void TPvQjCustomPhotoViewController::writeLastFocused(const QString& section, int id)
{
    const QString file = TPvQjMyPhotos::SettingsFile();
    if (!file.isEmpty())
        pv::IniFile(file).WriteInteger(section, kLastFocusedKey, id);
}

// --- local albums ------------------------------------------------------------------------------

TPvQjPhotoLocalAlbumViewController::TPvQjPhotoLocalAlbumViewController()
{
    addAction(0, "acNewPhotoAlbum", QStringLiteral("&New Album"), QStringLiteral("New Album"));
    addAction(1, "acRenamePhotoAlbum", QStringLiteral("&Rename Album"), QStringLiteral("Rename Album"));
    addAction(2, "acDeletePhotoAlbum", QStringLiteral("&Delete Album"), QStringLiteral("Delete Album"));
    // Everything stays off until the first ShowAlbum sets the actions by the type of the focused
    // album.
    for (QAction* action : ViewActions)
        action->setEnabled(false);
    // The frame is made without a parent, so the destructor deletes it.
    m_frame = new TframLocalAlbum(nullptr);
    // The cast holds because the base constructor has just put a TPvQjFrameControl there.
    static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = m_frame.data();
    m_frame->OnAlbumChanged = [this](int albumId) {
        if (Active && !m_rebuilding)
            guarded([this, albumId] { ShowAlbum(albumId); });
    };
    m_frame->OnAlbumContextMenu = [this](int albumType, int x, int y) {
        if (OnAlbumContextMenu)
            OnAlbumContextMenu(albumType, x, y);
    };
}

TPvQjPhotoLocalAlbumViewController::~TPvQjPhotoLocalAlbumViewController()
{
    // Id 0 stands for nothing focused and must not replace the remembered album. The id has to be
    // read before the frame is deleted.
    if (m_frame && m_frame->FocusedAlbumId() != 0)
        writeLastFocused(kLocalAlbumSection, m_frame->FocusedAlbumId());
    delete m_frame.data();
}

TframLocalAlbum* TPvQjPhotoLocalAlbumViewController::AlbumFrame() const
{
    return m_frame.data();
}

QWidget* TPvQjPhotoLocalAlbumViewController::NavigationFrame() const
{
    return m_frame.data();
}

void TPvQjPhotoLocalAlbumViewController::ExecuteAction(int tag)
{
    switch (tag) {
    case 0:
        NewAlbum();
        break;
    case 1:
        RenameAlbum();
        break;
    case 2:
        DeleteAlbum();
        break;
    default:
        break;
    }
}

void TPvQjPhotoLocalAlbumViewController::NewAlbum()
{
    if (!m_frame || !dmPhotoAlbum)
        return;
    // The new album becomes a child of the focused one, and the proposed name is made unique for
    // that parent.
    const int parent = m_frame->FocusedAlbumId();
    QString name;
    dmPhotoAlbum->MakeUniqueAlbumName(QStringLiteral("Photo Album"), parent, name);
    TfrmPvJDlgRename dialog(m_frame->window());
    // Only a result of 1 goes on to save; any other answer leaves the albums as they are.
    if (dialog.Execute(QStringLiteral("Photo Album Name"), QStringLiteral("Album Name:"), parent, 5, QStringLiteral("album"), name) != 1)
        return;
    guarded([&] {
        dmPhotoAlbum->SaveAlbumRow(*dmPhotoAlbum->cdsPhotoGroup, dialog.NewName.trimmed(), 0, parent, false, QTime::currentTime(),
                                   QDate::currentDate());
    });
}

void TPvQjPhotoLocalAlbumViewController::RenameAlbum()
{
    if (m_frame)
        m_frame->StartRename();
}

void TPvQjPhotoLocalAlbumViewController::DeleteAlbum()
{
    if (!m_frame || !dmPhotoAlbum)
        return;
    // Id and name are taken once, so the questions and the deletion speak of the same album even
    // if the focus moves meanwhile.
    const int id = m_frame->FocusedAlbumId();
    const QString name = m_frame->FocusedAlbumName();
    guarded([&] {
        // An album with child albums or photos gets the three-way question, an empty one a plain
        // yes or no.
        if (dmPhotoAlbum->HasChildAlbums(id) || dmPhotoAlbum->HasAlbumPhotos(id)) {
            const QString album = QStringLiteral("album"), albums = QStringLiteral("albums"), photos = QStringLiteral("photos");
            // The first arg call fills %1 to %9 in one pass. The second fills the lowest numbers
            // left, so %10 becomes "photos" and %11 "Unclassified".
            const QString text =
                QStringLiteral("Do you want to delete the %1 \"%2\" as well as all other %3 and %4 associated with it?\r\n\r\n"
                               "Click \"Yes\" to delete the \"%5\" and all associated %6 and %7.\r\n"
                               "Click \"No\" to delete the \"%8\" and all associated %9 ONLY. This will move all %10 to \"%11\".\r\n"
                               "Click \"Cancel\" to cancel this action.")
                    .arg(album, name, albums, photos, album, albums, photos, album, albums)
                    .arg(photos, QStringLiteral("Unclassified"));
            // 6 is Yes and deletes the photos too, 7 is No and keeps them. Any other answer
            // returns before Refresh, with nothing changed.
            switch (AskYesNoCancel(text, 2)) {
            case 6:
                dmPhotoAlbum->DeleteAlbum(id, true);
                break;
            case 7:
                dmPhotoAlbum->DeleteAlbum(id, false);
                break;
            default:
                return;
            }
        } else if (AskYesNo(QStringLiteral("Are you sure you want to remove \"%1\" ?").arg(name)) == 6) {
            // The album has neither children nor photos here, so the flag has nothing to decide.
            dmPhotoAlbum->DeleteAlbum(id, false);
        } else {
            return;
        }
        Refresh();
    });
}

void TPvQjPhotoLocalAlbumViewController::ShowAlbum(int albumId)
{
    TframMyPhoto* grid = PhotoFrame();
    if (dmPhotoAlbum && grid) {
        // The list is opened before the grid is told about it, since the grid's cards and the
        // focus on the first one depend on the rows being there.
        dmPhotoAlbum->OpenPhotoList(*dmPhotoAlbum->cdsPhotoAlbum, albumId);
        grid->ShowLocalAlbum(albumId);
        grid->FocusFirstCard();
    }
    // Without a frame the type is -1, which is meant to match no album type and so turns all three
    // actions off.
    const int type = m_frame ? m_frame->FocusedAlbumType() : -1;
    // New albums can be made under the root or a user album; renaming and deleting are kept to
    // user albums, so built-in ones cannot be changed from here.
    Action(0)->setEnabled(type == PvPhotoGroup::RootType || type == PvPhotoGroup::UserAlbum);
    Action(1)->setEnabled(type == PvPhotoGroup::UserAlbum);
    Action(2)->setEnabled(type == PvPhotoGroup::UserAlbum);
    if (grid) {
        // The entry albums list what entries use: no photo commands there.
        grid->SetPhotoCommandsAllowed(type != PvPhotoGroup::EntriesType && type != PvPhotoGroup::FromAlbumsType &&
                                      type != PvPhotoGroup::OthersType);
        grid->UpdateActions();
    }
    // Comes last, so that listeners find the grid and the actions already up to date.
    DoSelectionChanged();
}

void TPvQjPhotoLocalAlbumViewController::SelectAlbum(int albumId)
{
    if (!m_frame)
        return;
    // The data module and the tree are moved within one update of the frame, the data first.
    m_frame->BeginUpdate();
    if (dmPhotoAlbum)
        dmPhotoAlbum->SelectAlbum(albumId);
    m_frame->SelectAlbum(albumId);
    m_frame->EndUpdate();
}

void TPvQjPhotoLocalAlbumViewController::Refresh()
{
    // Calls ShowAlbum directly, so the list is read again even if the view is not Active or the
    // focus has not moved.
    if (m_frame)
        guarded([this] { ShowAlbum(m_frame->FocusedAlbumId()); });
}

void TPvQjPhotoLocalAlbumViewController::InitView()
{
    if (!m_frame)
        return;
    // Focus events raised by binding and selecting must not load photos. Because guarded catches a
    // std::exception, the update is closed and the flag cleared even if binding fails. The photo
    // list itself is read by a later focus change or Refresh.
    m_rebuilding = true;
    m_frame->BeginUpdate();
    guarded([this] {
        m_frame->BindData();
        m_frame->SelectAlbum(readLastFocused(kLocalAlbumSection, PvPhotoGroup::PhotoAlbumsId));
    });
    m_frame->EndUpdate();
    m_rebuilding = false;
}

void TPvQjPhotoLocalAlbumViewController::ExpandAll()
{
    if (m_frame)
        m_frame->ExpandAll();
}

void TPvQjPhotoLocalAlbumViewController::CollapseAll()
{
    if (m_frame)
        m_frame->CollapseAll();
}

// --- upload targets ----------------------------------------------------------------------------

TPvQjPhotoWebAlbumViewController::TPvQjPhotoWebAlbumViewController()
{
    addAction(0, "acAddUploadMethod", QStringLiteral("&Add Web Album"), QStringLiteral("Add Web Album"));
    addAction(1, "acEditUploadMethod", QStringLiteral("Configure &Web Album"), QStringLiteral("Configure Web Album"));
    addAction(2, "acDeleteUploadMethod", QStringLiteral("&Delete Web Album"), QStringLiteral("Delete Web Album"));
    addAction(3, "acRefreshWebAlbum", QStringLiteral("&Refresh Account Information"), QStringLiteral("Refresh Account Information"));
    addAction(4, "acCopyAlbumLink", QStringLiteral("&Copy URL to clipboard"), QStringLiteral("Copy URL to clipboard"));
    addAction(5, "acBrowseAlbum", QStringLiteral("&View Album Homepage"), QStringLiteral("View Album Homepage"));
    m_frame = new TframOnlineAlbum(nullptr, 1);
    static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = m_frame.data();
    // The actions follow every focus change, even while the view is inactive or being rebuilt;
    // only the reading of photos is held back.
    m_frame->OnFocusedAlbumChanged = [this](int nodeId, int nodeType) {
        UpdateActions();
        if (Active && !m_rebuilding)
            guarded([this, nodeId, nodeType] { ShowNode(nodeId, nodeType); });
    };
    // Only albums, groups and blog lists open their page on a double click, and only with a web
    // address and a hook to open it. Other nodes do nothing.
    m_frame->OnAlbumDblClick = [this](const TPvLkSelectedAlbumRec& node) {
        switch (node.Type) {
        case PvPhotoAlbumType::DefaultWebAlbum:
        case PvPhotoAlbumType::WebAlbum:
        case PvPhotoAlbumType::WebGroup:
        case PvPhotoAlbumType::BlogList:
            if (isWebAddress(node.Permalink) && PhotoHooks().OpenURL)
                PhotoHooks().OpenURL(node.Permalink.trimmed());
            break;
        default:
            break;
        }
    };
    m_frame->OnDeleteKey = [this](const TPvLkSelectedAlbumRec&) {
        // The key goes by the state of the delete action, so keyboard and menu follow the same
        // rule.
        if (Action(2)->isEnabled())
            RemoveTarget();
    };
    m_frame->OnContextMenu = [this](int nodeType, int x, int y) {
        if (OnNodeContextMenu)
            OnNodeContextMenu(nodeType, x, y);
    };
    // No focus event has come yet, so the first action states are set by hand.
    UpdateActions();
}

TPvQjPhotoWebAlbumViewController::~TPvQjPhotoWebAlbumViewController()
{
    // As with local albums, the position is saved while the frame still exists, and Id 0 does not
    // overwrite the stored one.
    if (m_frame) {
        TPvLkSelectedAlbumRec node;
        m_frame->GetFocusedAlbum(node);
        if (node.Id != 0)
            writeLastFocused(kWebAlbumSection, node.Id);
    }
    delete m_frame.data();
}

TframOnlineAlbum* TPvQjPhotoWebAlbumViewController::TargetFrame() const
{
    return m_frame.data();
}

QWidget* TPvQjPhotoWebAlbumViewController::NavigationFrame() const
{
    return m_frame.data();
}

void TPvQjPhotoWebAlbumViewController::ExecuteAction(int tag)
{
    switch (tag) {
    case 0:
        runAccountWizard(0);
        break;
    case 1:
        // Wizard modes are not action tags: tag 1 asks for mode 2, while tag 3 happens to ask for
        // mode 3.
        runAccountWizard(2);
        break;
    case 2:
        RemoveTarget();
        break;
    case 3:
        runAccountWizard(3);
        break;
    case 4:
        CopyAddress();
        break;
    case 5:
        ViewHomepage();
        break;
    default:
        break;
    }
}

void TPvQjPhotoWebAlbumViewController::runAccountWizard(int mode)
{
    TPvLkSelectedAlbumRec node;
    if (m_frame)
        m_frame->GetFocusedAlbum(node);
    const TPvJPhotoHooks& hooks = PhotoHooks();
    switch (mode) {
    case 0:
        if (hooks.RunAccountWizard)
            hooks.RunAccountWizard(0, 0, 0);
        break;
    case 2:
        // A photo account opens in the wizard, an FTP account through its own hook, which needs
        // only the id.
        if (node.Type == PvPhotoAlbumType::PhotoAccount && hooks.RunAccountWizard)
            hooks.RunAccountWizard(2, node.Id, PvPhotoAlbumType::PhotoAccount);
        else if (node.Type == PvPhotoAlbumType::FTPAccount && hooks.EditFTPAccount)
            hooks.EditFTPAccount(node.Id);
        break;
    case 3:
        if (!hooks.RunAccountWizard)
            break;
        // An account passes its own Id, while a web album or group passes its Pid instead. The
        // range test counts on the constants from DefaultWebAlbum to WebGroup being neighbours
        // with no other kind between them.
        if (node.Type == PvPhotoAlbumType::PhotoAccount)
            hooks.RunAccountWizard(3, node.Id, 0);
        else if (node.Type >= PvPhotoAlbumType::DefaultWebAlbum && node.Type <= PvPhotoAlbumType::WebGroup)
            hooks.RunAccountWizard(3, node.Pid, 0);
        break;
    default:
        break;
    }
}

void TPvQjPhotoWebAlbumViewController::RemoveTarget()
{
    if (!m_frame || !dmImageUploadMethod)
        return;
    TPvLkSelectedAlbumRec node;
    m_frame->GetFocusedAlbum(node);
    guarded([&] {
        // False means that nothing was removed, so focus and actions stay as they are.
        if (!dmImageUploadMethod->RemoveTarget(node.Id, node.Name, node.Type))
            return;
        // The focus is read again because the removal may have moved it. If nothing is focused, or
        // the focused node can no longer be found, the selection goes to the root, id -1.
        TPvLkSelectedAlbumRec now;
        m_frame->GetFocusedAlbum(now);
        if (now.Id == 0 || !m_frame->Locate(now.Id))
            m_frame->Locate(-1);
        UpdateActions();
    });
}

void TPvQjPhotoWebAlbumViewController::CopyAddress()
{
    if (!m_frame)
        return;
    TPvLkSelectedAlbumRec node;
    m_frame->GetFocusedAlbum(node);
    // Any address that is not blank is copied, web page or not; a blank one leaves the clipboard
    // as it was.
    if (!node.Permalink.trimmed().isEmpty())
        QGuiApplication::clipboard()->setText(node.Permalink.trimmed());
}

void TPvQjPhotoWebAlbumViewController::ViewHomepage()
{
    if (!m_frame || !PhotoHooks().OpenURL)
        return;
    TPvLkSelectedAlbumRec node;
    m_frame->GetFocusedAlbum(node);
    if (isWebAddress(node.Permalink))
        PhotoHooks().OpenURL(node.Permalink.trimmed());
}

void TPvQjPhotoWebAlbumViewController::UpdateActions()
{
    TPvLkSelectedAlbumRec node;
    if (m_frame)
        m_frame->GetFocusedAlbum(node);
    const TPvJPhotoHooks& hooks = PhotoHooks();
    const bool accountNode = m_frame && isAccountNode(node.Type);
    enableUnlessWaiting(Action(0), bool(hooks.RunAccountWizard), true, kAccountWizardReason);
    // The hook that counts depends on the node: an FTP account needs EditFTPAccount, everything
    // else the wizard. With only the wizard set, Configure is therefore off on an FTP account and
    // shows the reason.
    const bool editHook = node.Type == PvPhotoAlbumType::FTPAccount ? bool(hooks.EditFTPAccount) : bool(hooks.RunAccountWizard);
    enableUnlessWaiting(Action(1), editHook, accountNode, kAccountWizardReason);
    // Deleting goes through the data module and needs no hook, so only the node type matters.
    Action(2)->setEnabled(accountNode);
    enableUnlessWaiting(Action(3), bool(hooks.RunAccountWizard), accountNode, kAccountWizardReason);
    Action(4)->setEnabled(!node.Permalink.trimmed().isEmpty());
    // Enabled on the same conditions that ViewHomepage checks, so the command is not offered where
    // it would do nothing.
    Action(5)->setEnabled(bool(hooks.OpenURL) && isWebAddress(node.Permalink));
}

void TPvQjPhotoWebAlbumViewController::ShowNode(int nodeId, int nodeType)
{
    // Nothing focused (no target set up yet) shows as the root: no photos.
    if (nodeType < PvPhotoAlbumType::Root) {
        nodeId = -1;
        nodeType = PvPhotoAlbumType::Root;
    }
    TframMyPhoto* grid = PhotoFrame();
    if (dmPhotoAlbum && grid) {
        // Id and type have been replaced by the root's where nothing was focused, so the data
        // module and the grid are given the same pair.
        dmPhotoAlbum->OpenTargetPhotoList(*dmPhotoAlbum->cdsPhotoAlbum, nodeId, nodeType);
        grid->ShowWebAlbum(nodeId, nodeType);
        grid->FocusFirstCard();
        grid->SetPhotoCommandsAllowed(true);
        grid->UpdateActions();
    }
    // Outside the block above, so that the actions are right even when there is no grid to fill.
    UpdateActions();
    DoSelectionChanged();
}

// Selects the node, or the root when the id is not in the tree, for example after a remembered
// target was removed. It mutes nothing itself: a focus event from Locate loads photos in an Active
// view unless the caller has set m_rebuilding.
void TPvQjPhotoWebAlbumViewController::locateQuietly(int id)
{
    if (m_frame && !m_frame->Locate(id))
        m_frame->Locate(-1);
}

void TPvQjPhotoWebAlbumViewController::SelectAlbum(int nodeId)
{
    locateQuietly(nodeId);
}

void TPvQjPhotoWebAlbumViewController::SelectRoot()
{
    locateQuietly(-1);
}

void TPvQjPhotoWebAlbumViewController::Refresh()
{
    if (!m_frame)
        return;
    TPvLkSelectedAlbumRec node;
    m_frame->GetFocusedAlbum(node);
    // Reads the list again even if the view is not Active; ShowNode takes care of the case where
    // no node is focused.
    guarded([&] { ShowNode(node.Id, node.Type); });
}

void TPvQjPhotoWebAlbumViewController::InitView()
{
    if (!m_frame)
        return;
    m_rebuilding = true;
    // With no remembered target the default of -1 selects the root.
    guarded([this] { locateQuietly(readLastFocused(kWebAlbumSection, -1)); });
    m_rebuilding = false;
    // Needed when the focus did not move, since no focus event has then updated the actions.
    UpdateActions();
}

void TPvQjPhotoWebAlbumViewController::ReloadData()
{
    if (!m_frame || !dmImageUploadMethod)
        return;
    // Rebuilding the trees can move the focus many times, so photo loading is held back. The photo
    // list is not read again here; that takes a Refresh or a focus change.
    m_rebuilding = true;
    guarded([] { dmImageUploadMethod->RefreshTrees(); });
    m_rebuilding = false;
    // The rebuilt tree is opened fully; which nodes were open before is not restored.
    m_frame->ExpandAll();
    UpdateActions();
}

void TPvQjPhotoWebAlbumViewController::ExpandAll()
{
    if (m_frame)
        m_frame->ExpandAll();
}

void TPvQjPhotoWebAlbumViewController::CollapseAll()
{
    if (m_frame)
        m_frame->Tree()->collapseAll();
}

// --- photo tags --------------------------------------------------------------------------------

TPvQjPhotoTagViewController::TPvQjPhotoTagViewController()
{
    addAction(0, "acAddPhotoTag", QStringLiteral("&Add Tag"), QStringLiteral("Add Tag"));
    addAction(1, "acDeletePhotoTag", QStringLiteral("&Delete Tag"), QStringLiteral("Delete Tag"));
    // Delete waits for a user tag to be focused, while Add is available from the start.
    Action(1)->setEnabled(false);
    m_frame = new TframPhotoTag(nullptr, 0);
    static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = m_frame.data();
    m_frame->SetTypeFilter(0);
    m_frame->OnTagFocused = [this](const QString& tagName, int tagType) {
        // Set before the Active test, so that the action fits the focused tag even while no photos
        // are loaded.
        Action(1)->setEnabled(tagType == PvPhotoTagType::UserTag);
        if (Active && !m_rebuilding)
            guarded([this, tagName, tagType] { ShowTag(tagName, tagType); });
    };
    // The event carries a single photo id, so a drop of several photos arrives as several calls,
    // which PhotosDropped gathers.
    m_frame->OnPhotosDropped = [this](std::int64_t photoId, const QString& tagName, bool flag) { PhotosDropped(photoId, tagName, flag); };
    m_frame->OnContextMenu = [this](int tagType, int x, int y) {
        if (OnTagContextMenu)
            OnTagContextMenu(tagType, x, y);
    };
}

TPvQjPhotoTagViewController::~TPvQjPhotoTagViewController()
{
    // Unlike the album views, this one remembers no last focused node.
    delete m_frame.data();
}

TframPhotoTag* TPvQjPhotoTagViewController::TagFrame() const
{
    return m_frame.data();
}

QWidget* TPvQjPhotoTagViewController::NavigationFrame() const
{
    return m_frame.data();
}

void TPvQjPhotoTagViewController::ExecuteAction(int tag)
{
    if (!m_frame)
        return;
    // Deleting checks the tag type again, because this method can be called without going through
    // the action and its enabled state.
    if (tag == 0)
        guarded([this] { m_frame->AddTagWithDialog(); });
    else if (tag == 1 && m_frame->GetFocusedTagType() == PvPhotoTagType::UserTag)
        guarded([this] { m_frame->DeleteFocusedTag(); });
}

void TPvQjPhotoTagViewController::ShowTag(const QString& tagName, int tagType)
{
    TframMyPhoto* grid = PhotoFrame();
    if (grid) {
        // The root and "My Tags" show the tags themselves: no photo list is read for them.
        if (dmPhotoAlbum && tagType != PvPhotoTagType::Root && tagType != PvPhotoTagType::MyTags)
            dmPhotoAlbum->OpenTagPhotoList(*dmPhotoAlbum->cdsPhotoAlbum, tagName, tagType);
        // The grid takes the type first and the name second, the reverse of this method. For the
        // root and "My Tags" cdsPhotoAlbum still holds the earlier list.
        grid->ShowTag(tagType, tagName);
        grid->FocusFirstCard();
        grid->SetPhotoCommandsAllowed(true);
        grid->UpdateActions();
    }
    Action(0)->setEnabled(true);
    Action(1)->setEnabled(tagType == PvPhotoTagType::UserTag);
    DoSelectionChanged();
}

// Only moves the focus in the tree; any photos are loaded by the focus handler, under its own
// conditions.
void TPvQjPhotoTagViewController::SelectTag(const QString& tagName, int tagType)
{
    if (m_frame)
        m_frame->SelectTag(tagType, tagName);
}

// Gathers the photos of a drop and writes them together. If ids 4, 7 and 9 are dropped on one tag,
// the first call queues the work, the other two only add their ids, and a single SetPhotoTags then
// receives all three, followed by one refresh.
void TPvQjPhotoTagViewController::PhotosDropped(std::int64_t photoId, const QString& tagName, bool flag)
{
    if (!dmPhotoAlbum)
        return;
    // m_dropTag and m_dropFlag hold for the whole batch, so photos waiting for another tag or flag
    // are written before the two are replaced.
    if (!m_droppedIds.isEmpty() && (m_dropTag != tagName || m_dropFlag != flag))
        storeDroppedPhotos();
    m_dropTag = tagName;
    m_dropFlag = flag;
    m_droppedIds.append(photoId);
    // The grid is shown again once, after the last photo of the drop.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // Queued, so it runs after the current event handling has returned. With m_actionOwner as its
    // context, the call is discarded if the controller is destroyed first.
    QMetaObject::invokeMethod(
        m_actionOwner.get(),
        [this] {
            // Cleared before the work, so that a drop arriving during the store or the refresh
            // queues a call of its own.
            m_refreshQueued = false;
            storeDroppedPhotos();
            Refresh();
        },
        Qt::QueuedConnection);
}

void TPvQjPhotoTagViewController::storeDroppedPhotos()
{
    // The list is emptied before the write, so ids of a write that fails are not sent again with
    // the next batch.
    const QList<std::int64_t> ids = std::exchange(m_droppedIds, {});
    if (dmPhotoAlbum && !ids.isEmpty())
        guarded([&] { dmPhotoAlbum->SetPhotoTags(ids, m_dropTag, m_dropFlag); });
}

void TPvQjPhotoTagViewController::Refresh()
{
    if (m_frame)
        guarded([this] { ShowTag(m_frame->GetFocusedTagName(), m_frame->GetFocusedTagType()); });
}

void TPvQjPhotoTagViewController::InitView()
{
    if (!m_frame)
        return;
    // Keeps the selection below from loading photos; they are read by a later focus change or
    // Refresh.
    m_rebuilding = true;
    guarded([this] {
        // Comes first because the test below reads the focused tag from the bound tree. A tag
        // focused below the root is kept; otherwise "all photos" is selected.
        m_frame->BindData();
        // A fresh view starts on all photos.
        if (m_frame->GetFocusedTagType() <= PvPhotoTagType::Root)
            m_frame->SelectTag(PvPhotoTagType::AllPhotos, QString());
    });
    m_rebuilding = false;
}

void TPvQjPhotoTagViewController::ExpandAll()
{
    if (m_frame)
        m_frame->ExpandAll();
}

void TPvQjPhotoTagViewController::CollapseAll()
{
    if (m_frame)
        m_frame->Tree()->collapseAll();
}
