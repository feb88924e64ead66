// The My Microblog page of the main window: the notes work area, one navigation group per note view,
// the "Note" commands of the tab and the note grid's menu.
#include "main_window/frmPvJMain.h"

#include "article_library/frmPvJDlgRename.h"
#include "core/db/dmQessikDB.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "notes/PvQjMicroBlogListViewController.h"
#include "notes/PvQjMyNotes.h"
#include "notes/PvQjNoteViewControllers.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/dmNotes.h"
#include "notes/framNoteList.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>
#include <QToolBox>
#include <QVBoxLayout>

namespace {

// The program's rename dialog asks the name of a new note tag (at most 50 characters).
bool askNoteTagName(QString& name)
{
    // The name is copied out before the dialog is deleted, and it is filled in whatever the answer
    // was, so callers go by the return value: true when Execute answers 1, false otherwise.
    auto* dialog = new TfrmPvJDlgRename(QApplication::activeWindow());
    const int answer = dialog->Execute(QStringLiteral("Note Tag Name"), QStringLiteral("Tag Name:"), 0, 0, QStringLiteral("Tag Name"), QString());
    name = dialog->NewName;
    delete dialog;
    return answer == 1;
}

} // namespace

// The shared module wins while it is set; the window's own one, made in CreateNotePage, is the
// fallback. The result is null when neither exists, which callers have to check.
TPvQjMyNotes* TfrmPvJMain::MyNotes() const
{
    return PvQjMyNotes ? PvQjMyNotes : m_ownNotes.get();
}

// Either source is enough: a module with a note store, or a database module with a task.
// NoteGroupChanged asks this before loading, so without both the page is still built but its views
// stay unfilled.
bool TfrmPvJMain::NotesReachable() const
{
    const TPvQjMyNotes* notes = MyNotes();
    return (notes && notes->NoteStore) || (dmQessikDB && dmQessikDB->DBTask());
}

void TfrmPvJMain::CreateNotePage()
{
    // The frame doubles as the mark that the page is built. A second call returns here, and
    // FreeNotePage sets the pointer back to null so the page can be created again.
    if (framNoteList)
        return;
    // Without the start-up sequence (a window on its own) the page brings its own modules.
    if (!dmNoteStatus) {
        // The window owns the module while the global merely points at it. That is why
        // FreeNotePage compares the two before it clears the global.
        m_ownNoteStatus = std::make_unique<TdmNoteStatus>();
        dmNoteStatus = m_ownNoteStatus.get();
        dmNoteStatus->RefreshStatuses();
    }
    if (!dmNoteTag) {
        m_ownNoteTag = std::make_unique<TdmNoteTag>();
        dmNoteTag = m_ownNoteTag.get();
        dmNoteTag->RefreshTags();
    }
    // Here the global stays unset, unlike the status and tag modules above; code of this window
    // reaches its own notes module through MyNotes().
    if (!PvQjMyNotes && !m_ownNotes)
        m_ownNotes = std::make_unique<TPvQjMyNotes>();
    TPvQjMyNotes* module = MyNotes();
    // AskTagName() returns a reference to a hook of the class, not of one controller, so it can be
    // set before the loop below creates the tag view.
    TPvQjNoteTagViewController::AskTagName() = &askNoteTagName;

    CreateMicroblogPage();
    framNoteList = new TframNoteList(lmdpnfNoteContainer, true);
    PvJColumnLayoutOf(lmdpnfNoteContainer)->addWidget(framNoteList);
    BindMicroblogNoteList();

    dxbpmenuNote = new QMenu(this);
    dxbpmenuNote->setObjectName(QStringLiteral("dxbpmenuNote"));
    TPvQjMyNotesSupportedViewArray views;
    module->GetSupportedViews(views);
    for (const TPvQjMyNotesSupportedViewRec& rec : views) {
        auto* group = new QWidget(dxnbMyNotes);
        group->setObjectName(QStringLiteral("dxnbd") + rec.Name);
        QVBoxLayout* column = PvJColumnLayoutOf(group);
        TPvQjCustomNoteViewController* view = module->ViewList.CreateViewController(rec.ViewKind);
        QString caption = rec.Caption;
        int image = 50;
        if (rec.ViewKind == PvNoteViewKind::Tag) {
            caption = QStringLiteral("Note");
            image = 120;
        } else if (rec.ViewKind == PvNoteViewKind::MicroBlogList) {
            caption = QStringLiteral("Microblog");
            image = 52;
        }
        const int index = dxnbMyNotes->addItem(group, caption);
        if (dmImages) {
            QPixmap picture;
            dmImages->GetBitmap16(image, &picture);
            if (!picture.isNull())
                dxnbMyNotes->setItemIcon(index, QIcon(picture));
        }
        // The entry is added before the null check because a position in m_noteViews must equal
        // the toolbox index. If group 0 has no controller and group 1 has one, the list still
        // holds two entries and index 1 finds the right view.
        m_noteViews.append({rec.ViewKind, view});
        if (!view) {
            // The accounts' lists come with the microblog views; accounts are set up from the ribbon.
            auto* reason = new QLabel(tr("Microblog lists come with the microblog views. Set up an account with \"Microblog Account\"."), group);
            reason->setObjectName(QStringLiteral("lblWaitingReason"));
            reason->setWordWrap(true);
            reason->setEnabled(false);
            column->addWidget(reason);
            column->addStretch(1);
            continue;
        }
        // The cast is unchecked, so a view's data display must hold a TPvQjFrameControl. The views
        // with a controller share the single note list frame.
        auto* data = static_cast<TPvQjFrameControl*>(view->DataDisplay->Control.get());
        data->Frame = framNoteList;
        // Views can report a selection while another module is in front; the check keeps their
        // totals from replacing that module's.
        view->OnSelectionChanged = [this](int total) {
            if (ActiveModule == kModuleNote)
                UpdateTotal(total);
        };
        if (auto* tags = dynamic_cast<TPvQjNoteTagViewController*>(view)) {
            auto* toolbar = new QToolBar(group);
            toolbar->setObjectName(QStringLiteral("tbNoteTag"));
            toolbar->setIconSize(QSize(16, 16));
            toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            pv::SetCommandIcon(tags->acNewTag, QStringLiteral("list-add"));
            pv::SetCommandIcon(tags->acDeleteTag, QStringLiteral("list-remove"));
            toolbar->addAction(tags->acNewTag);
            toolbar->addAction(tags->acDeleteTag);
            column->addWidget(toolbar);
            // QMenu::popup takes global coordinates, so the view has to pass screen positions. The
            // menu is still empty at this point and gets its items after the loop.
            tags->OnNoteContextMenu = [this](int, int x, int y) { dxbpmenuNote->popup(QPoint(x, y)); };
        } else if (auto* lists = dynamic_cast<TPvQjMicroBlogListViewController*>(view)) {
            BindMicroBlogListView(lists, group);
        }
        auto* navigation = static_cast<TPvQjFrameControl*>(view->NavigationDisplay->Control.get());
        if (navigation->Frame) {
            column->addWidget(navigation->Frame, 1);
            navigation->Frame->show();
        }
        view->Activate();
    }

    // "Note" on the tab: the tag view's commands beside "New Note"; the grid's menu holds them too.
    if (TPvQjNoteTagViewController* tags = NoteTagView()) {
        // These are the controller's own actions, not copies. The ribbon group and the grid menu
        // therefore share one enabled state and one handler.
        acEditNote = tags->Action(1);
        acDeleteNote = tags->Action(2);
        acCopyNote = tags->Action(4);
        pv::SetCommandIcon(acEditNote, QStringLiteral("document-edit"));
        pv::SetCommandIcon(acDeleteNote, QStringLiteral("edit-delete"));
        pv::SetCommandIcon(acCopyNote, QStringLiteral("edit-copy"));
        for (pv::CommandBarGroup* group : dxribtMyNote->groups())
            if (group->caption() == QLatin1String("Note"))
                for (QAction* action : {acEditNote, acDeleteNote, acCopyNote})
                    group->addSmallButton(action);
        dxbpmenuNote->addAction(acNewNote);
        dxbpmenuNote->addActions({acEditNote, acDeleteNote, acCopyNote});
    }
    acNewNote->setEnabled(true);
    acNewNote->setStatusTip(QString());
    acNewNote->setToolTip(QStringLiteral("New Note"));

    // Connected after the groups are added, because QToolBox already reports a current change when
    // its first item goes in, and the handler would then run on a half-built page.
    connect(dxnbMyNotes, &QToolBox::currentChanged, this, [this](int group) { NoteGroupChanged(group); });
    // The active group: the last default view (none is flagged), so the first; the tag view when the
    // first has no view yet.
    int first = 0;
    for (int i = 0; i < m_noteViews.size(); ++i)
        if (m_noteViews.at(i).second) {
            first = i;
            break;
        }
    dxnbMyNotes->setCurrentIndex(first);
    // setCurrentIndex sends no signal when the index is already current, as with first = 0 after
    // filling the toolbox, so the handler is called directly to make sure the first view is
    // loaded.
    NoteGroupChanged(first);
}

void TfrmPvJMain::NoteGroupChanged(int group)
{
    // Flags are set on the whole list, so the view left behind is switched off in the same pass
    // that switches the new one on.
    for (int i = 0; i < m_noteViews.size(); ++i)
        if (TPvQjCustomNoteViewController* view = m_noteViews.at(i).second)
            view->Active = i == group;
    // The view comes from the toolbox's current index, not from the parameter, so the toolbox must
    // already stand on this group when the method is called.
    TPvQjCustomNoteViewController* view = GetActiveNoteView();
    if (!view)
        return;
    view->Activate();
    if (!NotesReachable())
        return;
    view->InitView();
    view->Refresh();
    if (ActiveModule == kModuleNote)
        UpdateTotal(view->GetSelectedValue());
}

void TfrmPvJMain::FreeNotePage()
{
    FreeMicroblogPage();
    // The work area watches the notes data: it goes first, then the views and their trees.
    delete framNoteList;
    framNoteList = nullptr;
    // The controllers are removed while MyNotes() can still return the module that holds them;
    // resetting m_ownNotes first would leave no list to remove them from.
    if (TPvQjMyNotes* module = MyNotes())
        for (const auto& [kind, view] : m_noteViews)
            if (view)
                module->ViewList.RemoveController(view);
    m_noteViews.clear();
    m_ownNotes.reset();
    if (m_ownNoteTag && dmNoteTag == m_ownNoteTag.get())
        dmNoteTag = nullptr;
    m_ownNoteTag.reset();
    if (m_ownNoteStatus && dmNoteStatus == m_ownNoteStatus.get())
        dmNoteStatus = nullptr;
    m_ownNoteStatus.reset();
}

// Null has several causes: no toolbox, an empty one (index -1), an index beyond the list, or a
// group whose controller was not created.
TPvQjCustomNoteViewController* TfrmPvJMain::GetActiveNoteView() const
{
    const int group = dxnbMyNotes ? dxnbMyNotes->currentIndex() : -1;
    return group >= 0 && group < m_noteViews.size() ? m_noteViews.at(group).second : nullptr;
}

TPvQjNoteTagViewController* TfrmPvJMain::NoteTagView() const
{
    for (const auto& [kind, view] : m_noteViews)
        if (kind == PvNoteViewKind::Tag)
            return dynamic_cast<TPvQjNoteTagViewController*>(view);
    return nullptr;
}

// Switching the toolbox triggers NoteGroupChanged through the signal. A kind without a group
// leaves the selection as it is, and a group that is already current is not reloaded.
void TfrmPvJMain::ActivateNoteNavGroup(int kind)
{
    for (int i = 0; i < m_noteViews.size(); ++i)
        if (m_noteViews.at(i).first == kind) {
            dxnbMyNotes->setCurrentIndex(i);
            return;
        }
}
