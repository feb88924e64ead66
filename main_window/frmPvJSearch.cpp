#include "main_window/frmPvJSearch.h"

#include "core/ui/PvJLibDlg.h"
#include "main_window/framSearch.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kTitleKeywordLength = 20;

TPvJDataSearchThread::DBTaskFactory& dbTaskFactory()
{
    static TPvJDataSearchThread::DBTaskFactory factory;
    return factory;
}

QList<QPointer<TfrmPvJSearch>>& openWindows()
{
    static QList<QPointer<TfrmPvJSearch>> windows;
    return windows;
}

QString productTitle()
{
    return QStringLiteral("Search - Parvane Jotara");
}

} // namespace

void TfrmPvJSearch::SetDBTaskFactory(TPvJDataSearchThread::DBTaskFactory Factory)
{
    dbTaskFactory() = std::move(Factory);
}

TfrmPvJSearch::TfrmPvJSearch(QWidget* parent, TPvJDataSearchThread::DBTaskFactory Factory) : TfrmTask(parent)
{
    setObjectName(QStringLiteral("frmPvJSearch"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(productTitle());
    resize(900, 600);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    framSearch = new TframSearch(this, Factory ? std::move(Factory) : dbTaskFactory());

    ribbon = new pv::CommandBar(this);
    pv::CommandBarTab* tab = ribbon->addTab(tr("Search"));
    tab->addGroup(tr("Search"))->addLargeButton(framSearch->acStartSearch);
    acEdit = new QAction(tr("Edit"), this);
    acEdit->setObjectName(QStringLiteral("acEdit"));
    acEdit->setEnabled(false);
    tab->addGroup(tr("Action"))->addLargeButton(acEdit);
    acInfoBar = new QAction(tr("Info Bar"), this);
    ribbon->addQuickAccess(acInfoBar);
    ribbon->backstage()->addCommand(acClose);
    root->addWidget(ribbon);
    root->addWidget(framSearch, 1);

    connect(acEdit, &QAction::triggered, framSearch, &TframSearch::OpenSelectedRecords);
    connect(acInfoBar, &QAction::triggered, this, [this] {
        if (QWidget* pane = framSearch->findChild<QWidget*>(QStringLiteral("nbgSearchConditions")))
            pane->setVisible(!pane->isVisible());
    });
    framSearch->OnSearchStarted = [this](const QString& keyword) {
        const QString shown = keyword.size() > kTitleKeywordLength ? keyword.left(kTitleKeywordLength) + QStringLiteral("...") : keyword;
        setWindowTitle(tr("\"%1\" Search Results").arg(shown));
    };
    framSearch->OnActivePageChanged = [this](int kind, int count) { activePageChanged(kind, count); };
    framSearch->OnOpenInNewWindow = [](const TPvJSearchInfoRec& criteria) { OpenSearchWithCriteria(criteria); };
    // The program's end stops a running search before the database goes.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { framSearch->CancelSearch(); });
    openWindows().append(this);
    InitThemeClient();
}

TfrmPvJSearch::~TfrmPvJSearch()
{
    openWindows().removeAll(QPointer<TfrmPvJSearch>(this));
    openWindows().removeAll(QPointer<TfrmPvJSearch>());
}

TfrmPvJSearch* TfrmPvJSearch::OpenSearchWithCriteria(const TPvJSearchInfoRec& Criteria)
{
    auto* window = new TfrmPvJSearch;
    window->ShowSearch(Criteria);
    return window;
}

TfrmPvJSearch* TfrmPvJSearch::OpenSearchPage(int Module)
{
    auto* window = new TfrmPvJSearch;
    window->ShowSearchPage(Module);
    return window;
}

void TfrmPvJSearch::CloseAll()
{
    const QList<QPointer<TfrmPvJSearch>> windows = openWindows();
    for (const QPointer<TfrmPvJSearch>& w : windows)
        if (w) {
            w->framSearch->CancelSearch();
            w->CloseFromApplication();
        }
}

void TfrmPvJSearch::ShowSearch(const TPvJSearchInfoRec& Criteria)
{
    framSearch->SetCriteria(Criteria);
    show();
    framSearch->RunSearch(Criteria);
}

void TfrmPvJSearch::ShowSearchPage(int Module)
{
    TPvJSearchInfoRec c;
    c.Modules = Module == 1 ? kSearchNotes : Module == 2 ? kSearchPhotos : kSearchEntries;
    framSearch->SetCriteria(c);
    show();
}

bool TfrmPvJSearch::mayClose()
{
    if (ClosingByProgram()) {
        framSearch->CancelSearch();
        return true;
    }
    if (framSearch->Searching()) {
        ShowInfoMessage(tr("Searching..."), this);
        return false;
    }
    return true;
}

void TfrmPvJSearch::closeEvent(QCloseEvent* e)
{
    if (!mayClose()) {
        e->ignore();
        return;
    }
    framSearch->CancelSearch();
    TfrmTask::closeEvent(e);
}

void TfrmPvJSearch::reject()
{
    if (mayClose())
        TfrmTask::reject();
}

void TfrmPvJSearch::activePageChanged(int Kind, int Count)
{
    // Found notes and photos open once their windows can take them.
    acEdit->setEnabled(Kind == kSearchPageEntries && Count > 0);
    acEdit->setToolTip(Kind == kSearchPageNotes ? tr("Edit Note") : Kind == kSearchPagePhotos ? tr("Edit Photo") : tr("Edit Entry"));
}
