/*
 * Lets the user keep page settings per blog list for one entry, in a tree over the data of a
 * TdmArticleWPPage. LoadFromArticle points that data at the entry, the wizard adds or changes
 * settings in it, and SaveToArticle copies them into the entry's blog posts. The edit and remove
 * commands work on the data cursor's row, which follows the tree's current row through syncCursor.
 * While there is no data, a panel with an Add button lies over the disabled tree.
 */
#include "publishing/framArticleWPPageProperties.h"

#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleTaskIntf.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"
#include "publishing/dmArticleWPPage.h"
#include "publishing/frmPvJWizardWPPageProperties.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

TframArticleWPPageProperties::TframArticleWPPageProperties(QWidget* parent) : QWidget(parent), m_data(std::make_unique<TdmArticleWPPage>())
{
    setObjectName(QStringLiteral("framArticleWPPageProperties"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxdbtlArticleWPPageProperties = new QTreeView(this);
    cxdbtlArticleWPPageProperties->setObjectName(QStringLiteral("cxdbtlArticleWPPageProperties"));
    cxdbtlArticleWPPageProperties->setHeaderHidden(true);
    cxdbtlArticleWPPageProperties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxdbtlArticleWPPageProperties->setModel(m_data->GetDataSource());
    cxdbtlArticleWPPageProperties->setColumnHidden(1, true);
    cxdbtlArticleWPPageProperties->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(cxdbtlArticleWPPageProperties);
    // The cursor has to move first, because updateActions asks the data for the type of the
    // cursor's row.
    connect(cxdbtlArticleWPPageProperties->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        syncCursor();
        updateActions();
    });
    connect(cxdbtlArticleWPPageProperties, &QTreeView::doubleClicked, this, [this] { EditFocusedPage(); });

    // The panel over the tree while there is nothing to show.
    lmdpnfNoPageProperties = new QFrame(this);
    lmdpnfNoPageProperties->setObjectName(QStringLiteral("lmdpnfNoPageProperties"));
    static_cast<QFrame*>(lmdpnfNoPageProperties)->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QVBoxLayout(lmdpnfNoPageProperties);
    lblNoPageProperties = new QLabel(QStringLiteral("No page properties yet."), lmdpnfNoPageProperties);
    lblNoPageProperties->setAlignment(Qt::AlignCenter);
    panel->addWidget(lblNoPageProperties);
    cxbtnAddPageProperties = new QPushButton(QStringLiteral("Add"), lmdpnfNoPageProperties);
    cxbtnAddPageProperties->setObjectName(QStringLiteral("cxbtnAddPageProperties"));
    panel->addWidget(cxbtnAddPageProperties, 0, Qt::AlignHCenter);
    lmdpnfNoPageProperties->adjustSize();

    // Adding the action to the tree also puts it in the context menu, which Qt builds from the
    // widget's actions under ActionsContextMenu, in the order they are added.
    auto action = [this](const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(caption);
        cxdbtlArticleWPPageProperties->addAction(a);
        return a;
    };
    acAddPage = action("acAddPage", QStringLiteral("Add New Page Properties"));
    acEditPage = action("acEditPage", QStringLiteral("Configure Page Properties"));
    acRemovePage = action("acRemovePage", QStringLiteral("Cancel Page Properties"));
    connect(acAddPage, &QAction::triggered, this, [this] { OpenWizard(0, 0); });
    connect(acEditPage, &QAction::triggered, this, [this] { EditFocusedPage(); });
    connect(acRemovePage, &QAction::triggered, this, [this] { RemoveFocusedPage(); });
    connect(cxbtnAddPageProperties, &QPushButton::clicked, acAddPage, &QAction::trigger);
    UpdateEmptyPanel();
}

// The model belongs to m_data, which is destroyed before the base class deletes the child widgets.
// Detaching it here keeps the tree from holding a model that is gone.
TframArticleWPPageProperties::~TframArticleWPPageProperties()
{
    cxdbtlArticleWPPageProperties->setModel(nullptr);
}

// Without a current row the cursor stays where it was. The cast relies on GetDataSource returning
// a DataTreeModel.
void TframArticleWPPageProperties::syncCursor()
{
    auto* tree = static_cast<pv::DataTreeModel*>(m_data->GetDataSource());
    const QModelIndex current = cxdbtlArticleWPPageProperties->currentIndex();
    if (current.isValid())
        m_data->Cursor().gotoRow(tree->rowId(current));
}

// Rows with a type of 0 or less carry no page setting, so they can be neither edited nor removed.
void TframArticleWPPageProperties::updateActions()
{
    const bool property = !m_data->IsEmpty() && m_data->GetCurrentPageType() > 0;
    acEditPage->setEnabled(property);
    acRemovePage->setEnabled(property);
}

// The pointer is kept as it is, without shared ownership, for a later SaveToArticle without an
// argument; the task must live until then or be replaced by another call. A null task loads
// article 0.
void TframArticleWPPageProperties::LoadFromArticle(IPvQjArticleTaskProperties* Task)
{
    m_task = Task;
    m_data->SetArticle(Task ? Task->GetArticleId() : 0);
    cxdbtlArticleWPPageProperties->expandAll();
    UpdateEmptyPanel();
}

// Works in two passes, so that settings removed in the tree also vanish from the entry. With posts
// for blog lists 3 and 5 and page settings for 5 only, both are first reset to plain posts, then 5
// becomes a page again and 3 stays a post.
void TframArticleWPPageProperties::SaveToArticle(IPvQjArticleTaskProperties* Task)
{
    IPvQjArticleTaskProperties* task = Task ? Task : m_task;
    if (!task)
        return;
    const pv::IntfPtr<IPvLkBlogPostList> posts = task->GetBlogPostList();
    if (!posts)
        return;
    for (int i = 0; i < posts->GetCount(); ++i) {
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        posts->GetItem(i, post);
        post->SetIsPage(false);
        post->SetPageInfo({});
        post->SetPageTemplate({});
        post->SetPageOrder(0);
    }
    TPvJBlogListPagePropertiesArray pages;
    m_data->GetAllPageProperties(pages);
    for (const TPvJBlogListPagePropertiesRec& page : pages) {
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        posts->FindByBlogList(page.BlogListId, post);
        // A blog list may have page settings before the entry has a post for it. The post is then
        // added and looked up again, and the settings are skipped if it still cannot be found.
        if (!post) {
            posts->Add(task->GetArticleId(), page.BlogListId);
            posts->FindByBlogList(page.BlogListId, post);
        }
        if (!post)
            continue;
        post->SetIsPage(true);
        post->SetPageInfo(page.PageInfo);
        post->SetPageTemplate(page.Template);
        post->SetPageOrder(page.PageOrder);
    }
}

// A BlogListId of 0 starts a new page, as the Add action does. Nothing is stored unless the wizard
// is confirmed and names a blog list with an id above 0.
void TframArticleWPPageProperties::OpenWizard(std::int32_t BlogListId, int FocusField)
{
    // a form frees itself once closed
    QPointer<TfrmPvJWizardWPPageProperties> wizard = new TfrmPvJWizardWPPageProperties(window());
    // Frees the wizard on every way out, exceptions included. The QPointer turns null if the form
    // has already deleted itself, which prevents a second deletion.
    struct Free {
        QPointer<TfrmPvJWizardWPPageProperties>& w;
        ~Free()
        {
            if (w)
                w->deleteLater();
        }
    } free{wizard};
    // Lets the wizard fetch the settings already held for whichever blog list is chosen in it.
    wizard->OnGetPageProperties = [this](std::int32_t blogListId, bool& found, TPvJBlogListPagePropertiesRec& properties) {
        found = m_data->GetPageProperties(blogListId, properties);
    };
    TPvJBlogListPagePropertiesRec properties;
    const bool ok = wizard->Execute(properties, BlogListId, FocusField);
    if (!ok || properties.BlogListId <= 0)
        return;
    m_data->SetPagePropertiesRec(properties);
    RefreshPanel();
    cxdbtlArticleWPPageProperties->expandAll();
}

void TframArticleWPPageProperties::EditFocusedPage()
{
    const int kind = m_data->GetCurrentPageType();
    if (kind <= PvPageRow::Account)
        return;
    // Picks the wizard field that matches the row: a template row gives 2, a page order row 3, and
    // any other setting row 1.
    const int focus = kind == PvPageRow::Template ? 2 : kind == PvPageRow::PageOrder ? 3 : 1;
    OpenWizard(m_data->GetCurrentBlogListId(), focus);
}

void TframArticleWPPageProperties::RemoveFocusedPage()
{
    if (m_data->GetCurrentPageType() <= PvPageRow::Account)
        return;
    // A published page is refused here with a pointer to the archive, before the user is asked to
    // confirm.
    if (m_data->IsPagePublished()) {
        ShowWarningMessage(QStringLiteral("This page has already been published. If you want to cancel the page properties, then please "
                                          "delete this page via Post Archive."),
                           this);
        return;
    }
    if (AskYesNo(QStringLiteral("Are you sure you want to delete this page properties?"), this) != kMrYes)
        return;
    pv::HourglassCursor hourglass;
    m_data->RemoveBlogList(m_data->GetCurrentBlogListId());
    RefreshPanel();
}

// For changes made by the user. LoadFromArticle calls UpdateEmptyPanel directly, so loading an
// entry does not report a change.
void TframArticleWPPageProperties::RefreshPanel()
{
    UpdateEmptyPanel();
    if (OnPagePropertiesChanged)
        OnPagePropertiesChanged();
}

void TframArticleWPPageProperties::UpdateEmptyPanel()
{
    const bool empty = m_data->IsEmpty();
    lmdpnfNoPageProperties->setVisible(empty);
    cxdbtlArticleWPPageProperties->setEnabled(!empty);
    if (empty) {
        lmdpnfNoPageProperties->raise();
        // Showing the panel does not resize the frame, so no resize event would come; one is made
        // by hand to centre the panel.
        QResizeEvent e(size(), size());
        resizeEvent(&e);
    }
    updateActions();
}

void TframArticleWPPageProperties::ApplyTheme(const TPvQjThemeInfoRec& Theme)
{
    const pv::TColor c = Theme.ThemeBorder;
    // A system colour does not hold red, green and blue in its bytes, so the border is left as it
    // is.
    if (pv::isSystemColor(c))
        return;
    lmdpnfNoPageProperties->setStyleSheet(QStringLiteral("#lmdpnfNoPageProperties { border: 1px solid rgb(%1, %2, %3); }")
                                              .arg(pv::GetRValue(c))
                                              .arg(pv::GetGValue(c))
                                              .arg(pv::GetBValue(c)));
}

void TframArticleWPPageProperties::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize panel = lmdpnfNoPageProperties->sizeHint();
    lmdpnfNoPageProperties->resize(panel);
    // Centres the panel: with a frame 300 wide and a panel 121 wide, 179 / 2 = 89.5 rounds to 90.
    // In a frame smaller than the panel the offset is negative, which cuts both sides about
    // equally.
    lmdpnfNoPageProperties->move(int(std::lround((width() - panel.width()) / 2.0)), int(std::lround((height() - panel.height()) / 2.0)));
}

// The frame takes the focus only to pass it on. While the panel shows, the tree is disabled and
// could not accept it, so the Add button does.
void TframArticleWPPageProperties::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (lmdpnfNoPageProperties->isVisible())
        cxbtnAddPageProperties->setFocus();
    else
        cxdbtlArticleWPPageProperties->setFocus();
}
