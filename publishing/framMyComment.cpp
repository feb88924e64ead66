/*
 * Shows an article's notification entries in a three-column list and runs the add, configure and
 * remove commands on them. The frame's data module holds the entries and the current position; the
 * list is only a picture of it, rebuilt from its rows after a bind or an accepted change.
 * Selecting a row writes its index back to the module, so configuring and removing work on the
 * module's current entry. The commands also raise OnCommentsChanged after a change, while binding
 * an article does not.
 */
#include "publishing/framMyComment.h"

#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleTaskIntf.h"
#include "platform/widgets/CommandIcons.h"
#include "publishing/dmArticlePingServer.h"
#include "publishing/frmPvJWizardMyCommentSetup.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TframMyComment::TframMyComment(QWidget* parent) : QWidget(parent), m_entries(std::make_unique<TdmArticlePingServer>())
{
    setObjectName(QStringLiteral("framMyComment"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    acAdd = new QAction(QStringLiteral("Add New Comment"), this);
    acAdd->setObjectName(QStringLiteral("acAdd"));
    acEditComment = new QAction(QStringLiteral("Configure Comment"), this);
    acEditComment->setObjectName(QStringLiteral("acEditComment"));
    acRemove = new QAction(QStringLiteral("Remove Comment"), this);
    acRemove->setObjectName(QStringLiteral("acRemove"));
    pv::SetCommandIcon(acAdd, QStringLiteral("list-add"));
    pv::SetCommandIcon(acEditComment, QStringLiteral("document-properties"));
    pv::SetCommandIcon(acRemove, QStringLiteral("list-remove"));
    for (QAction* a : {acAdd, acEditComment, acRemove}) {
        a->setToolTip(a->text());
        auto* button = new QToolButton(this);
        button->setDefaultAction(a);
        // pictures only where the theme has them: the narrow side pane keeps its width
        button->setToolButtonStyle(a->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        bar->addWidget(button);
    }
    bar->addStretch(1);
    layout->addLayout(bar);
    cxgMyComment = new QTreeWidget(this);
    cxgMyComment->setObjectName(QStringLiteral("cxgMyComment"));
    cxgMyComment->setRootIsDecorated(false);
    cxgMyComment->setHeaderLabels({QStringLiteral("Notification URL"), QStringLiteral("Post Permalink"), QStringLiteral("Notification Type")});
    cxgMyComment->header()->setStretchLastSection(true);
    layout->addWidget(cxgMyComment, 1);

    lmdpnfNoMyComment = new QWidget(this);
    lmdpnfNoMyComment->setObjectName(QStringLiteral("lmdpnfNoMyComment"));
    auto* panel = new QVBoxLayout(lmdpnfNoMyComment);
    lblNoMyComment = new QLabel(QStringLiteral("No comment yet."), lmdpnfNoMyComment);
    lblNoMyComment->setAlignment(Qt::AlignCenter);
    btnAdd = new QPushButton(QStringLiteral("Add"), lmdpnfNoMyComment);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    panel->addWidget(lblNoMyComment);
    panel->addWidget(btnAdd, 0, Qt::AlignHCenter);
    // No layout manages this panel, so it takes its size from its contents here; resizeEvent only
    // moves it and needs this size for the centring.
    lmdpnfNoMyComment->adjustSize();

    connect(acAdd, &QAction::triggered, this, [this] { RunEditor(false); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { RunEditor(false); });
    connect(acEditComment, &QAction::triggered, this, [this] { RunEditor(true); });
    connect(acRemove, &QAction::triggered, this, [this] {
        // With no entries this ends early, so OnCommentsChanged is not raised for a removal that
        // did not happen.
        if (!m_entries->HasEntries())
            return;
        m_entries->DeleteCurrentEntry();
        Changed();
    });
    connect(cxgMyComment, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Clearing the list in Refresh reports a null item; skipping it keeps the module's current
        // index intact.
        if (item)
            m_entries->SetCurrent(cxgMyComment->indexOfTopLevelItem(item));
    });
    // A scrolling view receives its mouse events on the viewport, so the filter has to sit there
    // and not on the tree itself.
    cxgMyComment->viewport()->installEventFilter(this);
    connect(cxgMyComment, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        m_entries->SetCurrent(cxgMyComment->indexOfTopLevelItem(item));
        RunEditor(true);
    });
    Refresh();
}

TframMyComment::~TframMyComment() = default;

void TframMyComment::BindArticle(IPvQjArticleTaskProperties* task)
{
    // A null task empties the list and binds article id 0.
    if (task)
        BindArticle(task->GetArticleId(), task->GetPingServers());
    else
        BindArticle(0, {});
}

void TframMyComment::BindArticle(std::int32_t articleId, const TPvLkArticlePingServerInfoArray& entries)
{
    m_entries->LoadEntries(articleId, entries);
    Refresh();
}

void TframMyComment::GetEntries(TPvLkArticlePingServerInfoArray& entries) const
{
    m_entries->GetEntries(entries);
}

TPvLkArticlePingServerInfoArray TframMyComment::GetPingServers() const
{
    TPvLkArticlePingServerInfoArray entries;
    GetEntries(entries);
    return entries;
}

void TframMyComment::RunEditor(bool editing)
{
    // Configuring needs a current entry, so it does nothing on an empty list; adding is possible
    // at any time.
    if (editing && !m_entries->HasEntries())
        return;
    bool taken = false;
    if (EntryEditor) {
        taken = EntryEditor(*m_entries, editing);
    } else {
        // the wizard frees itself after its modal run
        auto* wizard = new TfrmPvJWizardMyCommentSetup(window());
        taken = (editing ? wizard->ExecuteEdit(*m_entries) : wizard->ExecuteAdd(*m_entries)) == mrOk;
    }
    // A cancelled editor leaves both the list and the listener untouched.
    if (taken)
        Changed();
}

void TframMyComment::Changed()
{
    // The list is rebuilt first, so a listener that looks at the frame already finds the new rows.
    Refresh();
    if (OnCommentsChanged)
        OnCommentsChanged();
}

void TframMyComment::Refresh()
{
    // The position is taken from the module before the rows go, because the rebuilt items are new
    // objects and the selection can only be restored by index.
    const int current = m_entries->Current();
    cxgMyComment->clear();
    for (const TdmArticlePingServer::Row& r : m_entries->Rows()) {
        auto* item = new QTreeWidgetItem({r.PingURL, r.BlogPermalink, r.TypeDescription()});
        item->setData(0, Qt::UserRole, r.Id);
        cxgMyComment->addTopLevelItem(item);
    }
    // An index that no longer fits, such as -1, or 3 in a list of three rows, selects nothing.
    if (current >= 0 && current < cxgMyComment->topLevelItemCount())
        cxgMyComment->setCurrentItem(cxgMyComment->topLevelItem(current));
    const bool any = m_entries->HasEntries();
    acEditComment->setEnabled(any);
    acRemove->setEnabled(any);
    lmdpnfNoMyComment->setVisible(!any);
    lmdpnfNoMyComment->raise();
}

bool TframMyComment::eventFilter(QObject* watched, QEvent* event)
{
    // Only a double click that hits no item is handled and consumed here; one on an item passes on
    // and arrives as itemDoubleClicked, which edits.
    if (watched == cxgMyComment->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        !cxgMyComment->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        RunEditor(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TframMyComment::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize panel = lmdpnfNoMyComment->size();
    // Centres the panel across the frame and 10 pixels below the middle: in a 300 by 400 frame, a
    // 100 by 60 panel goes to x = 100 and y = (400 - 60 + 20) / 2 = 180.
    lmdpnfNoMyComment->move((width() - panel.width()) / 2, (height() - panel.height() + 20) / 2);
}
