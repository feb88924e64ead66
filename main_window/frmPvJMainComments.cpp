// The comment items of My Articles' comment page: the state filter, the comment operations and the
// two menus the comment page asks for.
#include "main_window/frmPvJMain.h"

#include "article_library/framDataFilterPanel.h"
#include "article_library/framMyArticle.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

namespace {

QAction* commentAction(QObject* owner, const char* name, const QString& caption, const char* icon)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(caption);
    pv::SetCommandIcon(a, QString::fromLatin1(icon));
    return a;
}

} // namespace

// Runs once: the first action created doubles as the mark that the work is done. If the frame is
// missing nothing is marked, so a later call can still do it.
void TfrmPvJMain::CreateCommentCommands()
{
    TframMyArticle* f = framMyArticle;
    if (!f || dxbbApprovedComment)
        return;
    dxbbApprovedComment = commentAction(this, "dxbbApprovedComment", QStringLiteral("Approved"), "object-select");
    dxbbPendingComment = commentAction(this, "dxbbPendingComment", QStringLiteral("Pending"), "mail-mark-unread");
    dxbbSpamComment = commentAction(this, "dxbbSpamComment", QStringLiteral("Spam"), "mail-mark-junk");
    dxbbBrowsePostComment = commentAction(this, "dxbbBrowsePostComment", QStringLiteral("Browse"), "web-browser");
    dxbbApprovePostComment = commentAction(this, "dxbbApprovePostComment", QStringLiteral("Mark as Approved"), "emblem-ok");
    dxbbSpamPostComment = commentAction(this, "dxbbSpamPostComment", QStringLiteral("Mark as Spam"), "mail-mark-junk");
    dxbbDeletePostComment = commentAction(this, "dxbbDeletePostComment", QStringLiteral("Remove"), "edit-delete");
    dxbbBrowseAuthorWeb = commentAction(this, "dxbbBrowseAuthorWeb", QStringLiteral("Browse Author Website"), "go-home");
    // The filter values are 1 for approved, 2 for pending and 3 for spam, the same numbers by
    // which OnCommentTask picks its menu.
    connect(dxbbApprovedComment, &QAction::triggered, this, [this] { framMyArticle->FilterComments(1); });
    connect(dxbbPendingComment, &QAction::triggered, this, [this] { framMyArticle->FilterComments(2); });
    connect(dxbbSpamComment, &QAction::triggered, this, [this] { framMyArticle->FilterComments(3); });
    connect(dxbbBrowsePostComment, &QAction::triggered, this, [this] { framMyArticle->OpenCommentLinks(); });
    connect(dxbbApprovePostComment, &QAction::triggered, this, [this] { framMyArticle->ApproveComments(); });
    connect(dxbbSpamPostComment, &QAction::triggered, this, [this] { framMyArticle->MarkCommentsAsSpam(); });
    connect(dxbbDeletePostComment, &QAction::triggered, this, [this] { framMyArticle->DeleteComments(); });
    connect(dxbbBrowseAuthorWeb, &QAction::triggered, this, [this] { framMyArticle->OpenCommentPosterSites(); });

    dxpmenuPostCommentCategory = new QMenu(this);
    dxpmenuPostCommentCategory->setObjectName(QStringLiteral("dxpmenuPostCommentCategory"));
    dxpmenuPostCommentCategory->addActions({dxbbApprovedComment, dxbbPendingComment, dxbbSpamComment});
    // once the menu closes the filter row shows its state again and may ask once more
    connect(dxpmenuPostCommentCategory, &QMenu::aboutToHide, this, [this] { framMyArticle->ResetCommentStatusDropDown(); });
    // Makes three menus that differ only in object name and share the same five actions, so the
    // actions must exist before the first call.
    const auto cardMenu = [this](const char* name) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        menu->addActions({dxbbBrowsePostComment, dxbbApprovePostComment, dxbbSpamPostComment, dxbbDeletePostComment});
        menu->addSeparator();
        menu->addAction(dxbbBrowseAuthorWeb);
        return menu;
    };
    dxribpmenuApprovedComment = cardMenu("dxribpmenuApprovedComment");
    dxribpmenuPendingComments = cardMenu("dxribpmenuPendingComments");
    dxribpmenuSpammedComments = cardMenu("dxribpmenuSpammedComments");

    f->OnCommentStatusMenu = [this](QPoint point, int flags) {
        // Each state has its own bit: flags of 10 (2 + 8) show Approved and Spam and hide Pending.
        // The ribbon's status menu holds the same actions, so its entries change along with this
        // menu.
        dxbbApprovedComment->setVisible(flags & 2);
        dxbbPendingComment->setVisible(flags & 4);
        dxbbSpamComment->setVisible(flags & 8);
        // popup() returns at once, so the frame carries on while the menu is open and the choice
        // arrives later through the triggered signals.
        dxpmenuPostCommentCategory->popup(point);
    };
    // Flags of 520 (512 + 8) show the spam and author commands and hide the approve one. A status
    // outside 1 to 3 opens no menu, yet the shared actions have been changed by then.
    f->OnCommentTask = [this](int status, int flags, bool enabled) {
        dxbbApprovePostComment->setVisible(flags & 2);
        dxbbSpamPostComment->setVisible(flags & 8);
        dxbbBrowseAuthorWeb->setVisible(flags & 512);
        dxbbBrowseAuthorWeb->setEnabled(enabled);
        QMenu* menu = status == 1 ? dxribpmenuApprovedComment : status == 2 ? dxribpmenuPendingComments : status == 3 ? dxribpmenuSpammedComments : nullptr;
        if (menu)
            menu->popup(QCursor::pos());
    };

    dxrbgComment = dxribtMyBlog->addGroup(QStringLiteral("Comment"));
    dxrbgComment->setObjectName(QStringLiteral("dxrbgComment"));
    // A menu of its own, although the entries are the same: closing dxpmenuPostCommentCategory
    // resets the filter row's drop-down, and the ribbon's menu must not do that.
    auto* statusMenu = new QMenu(this);
    statusMenu->addActions({dxbbApprovedComment, dxbbPendingComment, dxbbSpamComment});
    auto* filter = commentAction(this, "dxbbCommentStatus", QStringLiteral("Status"), "mail-mark-read");
    // A click on the button itself applies the status the filter panel currently holds.
    connect(filter, &QAction::triggered, this, [this] { framMyArticle->FilterComments(framMyArticle->FilterPanel->CommentStatus()); });
    dxrbgComment->addDropDownButton(filter, statusMenu);
    for (QAction* a : {dxbbBrowsePostComment, dxbbApprovePostComment, dxbbSpamPostComment, dxbbDeletePostComment, dxbbBrowseAuthorWeb})
        dxrbgComment->addSmallButton(a);
    // the application set-up group stays last on the tab
    for (pv::CommandBarGroup* group : dxribtMyBlog->groups())
        if (group->caption() == QLatin1String("Jotara"))
            dxribtMyBlog->moveGroupToEnd(group);
    // The earlier callback, which updates the print command, is copied and called first; without
    // it that command would stop following the selection.
    auto previous = f->OnActionsUpdated;
    f->OnActionsUpdated = [this, previous] {
        if (previous)
            previous();
        UpdateCommentCommands();
    };
    UpdateCommentCommands();
}

// Switches the whole comment group by what the frame shows. The five actions are shared with the
// card menus, so each run also overwrites the enabled state that OnCommentTask gave the author
// command.
void TfrmPvJMain::UpdateCommentCommands()
{
    if (!dxrbgComment || !framMyArticle)
        return;
    // Showing comments is not enough; the comment list must exist too.
    const bool shown = framMyArticle->DataKind == PvMyArticleData::Comments && framMyArticle->CommentList();
    dxrbgComment->setVisible(shown);
    for (QAction* a : {dxbbBrowsePostComment, dxbbApprovePostComment, dxbbSpamPostComment, dxbbDeletePostComment, dxbbBrowseAuthorWeb})
        a->setEnabled(shown);
}
