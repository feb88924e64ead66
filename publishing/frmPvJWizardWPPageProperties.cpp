/*
 * Runs a two-step modal wizard that returns a blog list with a parent page, a template and an
 * order number. Execute opens on the blog tree or straight on the details; acNextExecute and
 * acBackExecute move between the two, and ShowDetailsPage loads the details for one blog list. The
 * chosen template is the current row of the cursor in m_templates, which the combo box moves; the
 * page and the order stay in their widgets until Execute reads them after OK. m_blogListId holds
 * the list whose details were loaded last, and that is the one returned.
 */
#include "publishing/frmPvJWizardWPPageProperties.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmBlogListPageTemplate.h"
#include "publishing/dmBlogPost.h"
#include "publishing/framPages.h"
#include "publishing/framSelectBlogListTree.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTreeView>

// The template module is created in the initializer list because the combo box takes its model
// from it further down.
TfrmPvJWizardWPPageProperties::TfrmPvJWizardWPPageProperties(QWidget* parent)
    : TfrmPvQjWizard(parent), m_templates(std::make_unique<TdmBlogListPageTemplate>())
{
    setObjectName(QStringLiteral("frmPvJWizardWPPageProperties"));
    setWindowTitle(tr("Page Properties"));
    resize(520, 420);
    if (dmImages)
        imgNewPost->setPixmap(QPixmap::fromImage(dmImages->cximgl32x32.image(100)));

    // Page 0 (the wizard's first sheet): the blog lists that take pages.
    auto* mainLayout = new QVBoxLayout(cxtsMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    pnBlogListBack = new QWidget(cxtsMain);
    pnBlogListBack->setObjectName(QStringLiteral("pnBlogListBack"));
    mainLayout->addWidget(pnBlogListBack);
    auto* blogLayout = new QVBoxLayout(pnBlogListBack);
    framBlogListTree = new TframSelectBlogListTree(pnBlogListBack);
    TPvLkSelectBlogListTreeOptions options;
    options.ShowHeaders = true;
    options.ShowBorder = true;
    options.ShowRootLines = true;
    options.ToggleOnClick = false;
    options.FocusFirstChildOnClick = false;
    options.AutoSelectSingle = false;
    options.ExpandAfterRefresh = false;
    framBlogListTree->SetDisplayOptions(options);
    framBlogListTree->SetShowSelection(false);
    framBlogListTree->SetShowSupportNewMedia(false);
    framBlogListTree->SetViewKind(10);
    // The filter keeps a double click on other kinds of node from raising the "Please select a
    // blog." message. The id is not taken from the click: acNextExecute reads the focused node
    // again.
    framBlogListTree->OnNodeDblClick = [this](int, const QString&, int listType) {
        if (listType == kPageBlogListType)
            acNextExecute();
    };
    blogLayout->addWidget(framBlogListTree);

    // Page 1: parent page, template and order.
    cxtsWPPageProperties = new QWidget();
    cxtsWPPageProperties->setObjectName(QStringLiteral("cxtsWPPageProperties"));
    cxtsWPPageProperties->setProperty("tag", 1);
    auto* details = new QVBoxLayout(cxtsWPPageProperties);
    pnPages = new QWidget(cxtsWPPageProperties);
    auto* pagesLayout = new QVBoxLayout(pnPages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    framPages = new TframPages(pnPages);
    framPages->SetShowBorder(true);
    // Shift binds tighter than "|", so this is a mask with one bit per visible column; columns 0
    // and 2, for example, would give 1 | 4 = 5.
    framPages->SetVisibleColumns(1 << TframPages::colTitle | 1 << TframPages::colPageOrder);
    pagesLayout->addWidget(framPages);
    details->addWidget(pnPages, 1);
    auto* form = new QFormLayout();
    lblPageTemplate = new QLabel(tr("Template:"), cxtsWPPageProperties);
    cxlcbPageTemplate = new QComboBox(cxtsWPPageProperties);
    cxlcbPageTemplate->setObjectName(QStringLiteral("cxlcbPageTemplate"));
    cxlcbPageTemplate->setModel(m_templates->GetDataSource());
    cxlcbPageTemplate->setModelColumn(0);
    // Keeps the cursor on the row the user picks, since Execute reads the template from the cursor
    // and not from the combo box. Row -1 means no selection and leaves the cursor where it is.
    connect(cxlcbPageTemplate, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (row >= 0)
            m_templates->Cursor().setPosition(row);
    });
    form->addRow(lblPageTemplate, cxlcbPageTemplate);
    lblPageOrder = new QLabel(tr("Page Order:"), cxtsWPPageProperties);
    cxsedPageOrder = new QSpinBox(cxtsWPPageProperties);
    cxsedPageOrder->setObjectName(QStringLiteral("cxsedPageOrder"));
    // The spin box clamps what setValue gives it, so a stored order of -3 would show, and be
    // returned, as 0.
    cxsedPageOrder->setRange(0, 1000000);
    form->addRow(lblPageOrder, cxsedPageOrder);
    details->addLayout(form);
    // The base wizard's own sheet is page 0, so this sheet has to be the first one added to match
    // kDetailsPage.
    AddPage(cxtsWPPageProperties);

    connect(acNext, &QAction::triggered, this, &TfrmPvJWizardWPPageProperties::acNextExecute);
    connect(acBack, &QAction::triggered, this, &TfrmPvJWizardWPPageProperties::acBackExecute);
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });
    InitThemeClient();
}

// Members are destroyed before the base class deletes the child widgets, so without the explicit
// delete the combo box would outlive the module that supplies its model.
TfrmPvJWizardWPPageProperties::~TfrmPvJWizardWPPageProperties()
{
    // the lookup shows the template module's rows: it goes first
    delete cxlcbPageTemplate;
    cxlcbPageTemplate = nullptr;
}

void TfrmPvJWizardWPPageProperties::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjWizard::ApplyTheme(ThemeInfo);
    ApplyPageColors(ThemeInfo);
}

// Properties is written only after OK, so a cancelled wizard leaves the caller's record as it was.
// A BlogListId of 0 or less starts on the blog page.
bool TfrmPvJWizardWPPageProperties::Execute(TPvJBlogListPagePropertiesRec& Properties, std::int32_t BlogListId, int FocusField)
{
    // Must be stored before the base Execute shows the dialog, because showEvent reads it.
    m_focusField = FocusField;
    if (BlogListId > 0) {
        framBlogListTree->LocateBlogList(BlogListId);
        ShowDetailsPage(BlogListId, false);
    } else {
        ShowBlogPage();
    }
    if (!TfrmPvQjWizard::Execute())
        return false;
    TPvJBlogListPagePropertiesRec result;
    result.BlogListId = m_blogListId;
    framPages->GetCurrentPageInfo(result.PageInfo);
    m_templates->GetCurrentTemplate(result.Template);
    result.PageOrder = cxsedPageOrder->value();
    Properties = result;
    return true;
}

void TfrmPvJWizardWPPageProperties::showEvent(QShowEvent* event)
{
    TfrmPvQjWizard::showEvent(event);
    // Started on the blog page, the wizard ignores the focus field; acNextExecute then puts the
    // focus on the page list itself.
    if (!IsActivePage(kDetailsPage))
        return;
    if (m_focusField == 2)
        cxlcbPageTemplate->setFocus();
    else if (m_focusField == 3)
        cxsedPageOrder->setFocus();
    else
        framPages->SetFocusToList();
}

void TfrmPvJWizardWPPageProperties::ShowBlogPage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = kBlogPage;
    info.Title = tr("Blog");
    info.Description = tr("Please select the blog that you wish to publish this entry as Page");
    info.BackButton = {false, 0, tr("&Back"), true};
    info.NextButton = {true, 1, tr("&Next"), true};
    info.CancelButton = {true, 2, tr("&Cancel"), true};
    info.FocusControl = framBlogListTree->tvBlogList;
    ShowPage(info);
}

// Moves the cursor first and the combo box after it. An unknown id falls back to the first row,
// and the cursor is right even when the index does not change and the combo box sends no signal.
void TfrmPvJWizardWPPageProperties::selectTemplate(std::int32_t id)
{
    pv::DataCursor& c = m_templates->Cursor();
    if (!c.locate(QStringLiteral("Id"), pv::DataValue(id)))
        c.first();
    cxlcbPageTemplate->setCurrentIndex(c.position());
}

// Loads the rows before selecting among them, then fills in either the stored properties or the
// defaults. Template and order are set on each call, so Back followed by Next replaces what the
// user had chosen there.
void TfrmPvJWizardWPPageProperties::ShowDetailsPage(std::int32_t BlogListId, bool BackEnabled)
{
    m_blogListId = BlogListId;
    framPages->LoadPages(BlogListId);
    m_templates->LoadTemplates(BlogListId);
    // Stays false when no handler is attached, which gives the default template and order 0.
    bool found = false;
    TPvJBlogListPagePropertiesRec existing;
    if (OnGetPageProperties)
        OnGetPageProperties(BlogListId, found, existing);
    if (found) {
        // A stored page id of 0 or less stands for no parent page and selects the main page row
        // instead.
        framPages->LocatePage(existing.PageInfo.Id > 0 ? existing.PageInfo.Id : std::int64_t(TdmBlogPost::kMainPageRowId));
        // The default comes first, so a page stored without a server template id still gets a
        // template.
        std::int32_t templateId = m_templates->GetDefaultTemplateId();
        if (!existing.Template.ServerTemplateId.isEmpty())
            m_templates->FindServerTemplate(existing.Template.ServerTemplateId, templateId);
        selectTemplate(templateId);
        cxsedPageOrder->setValue(existing.PageOrder);
    } else {
        selectTemplate(m_templates->GetDefaultTemplateId());
        cxsedPageOrder->setValue(0);
    }
    TPvQjPageInfoRec info;
    info.PageIndex = kDetailsPage;
    info.Title = tr("Page Details");
    info.Description = tr("Please select proper settings for this page");
    // Back is offered only when the user came through the blog page, not when the caller fixed the
    // blog list.
    info.BackButton = {BackEnabled, 0, tr("&Back"), true};
    info.NextButton = {true, 2, tr("&Finish"), true};
    info.CancelButton = {true, 2, tr("&Cancel"), true};
    info.FocusControl = framPages->cxdbtlPages;
    ShowPage(info);
}

// One action serves both pages: it finishes on the details page and moves forward on the blog
// page. A missing focus or a list of another type shows the message and stays on the page.
void TfrmPvJWizardWPPageProperties::acNextExecute()
{
    if (IsActivePage(kDetailsPage)) {
        CloseWithOk();
        return;
    }
    TPvLkFocusedBlogList focused;
    if (!framBlogListTree->GetFocusedBlogList(focused) || focused.ListType != kPageBlogListType) {
        ShowInfoMessage(tr("Please select a blog."), this);
        return;
    }
    ShowDetailsPage(focused.Id, true);
    // The dialog is already visible here, so showEvent does not run again to place the focus.
    framPages->SetFocusToList();
}

void TfrmPvJWizardWPPageProperties::acBackExecute()
{
    if (IsActivePage(kDetailsPage))
        ShowBlogPage();
}
