#include "editor_window/frmPvJRichTextEditor.h"

#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/PvJThreadPrint.h"
#include "editor_window/frmPvJWizardPrintSetup.h"
#include "platform/Exception.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolBar>
#include <QChildEvent>
#include <QVBoxLayout>
#include <memory>

TfrmPvJRichTextEditor::TfrmPvJRichTextEditor(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Entry"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_title = new QLineEdit(central);
    m_title->setMaxLength(254);
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_views = new QStackedWidget(central);
    m_editPanel = new QWidget(m_views);
    m_editPanel->setLayout(new QVBoxLayout);
    m_editPanel->layout()->setContentsMargins(0, 0, 0, 0);
    // The task's editor puts its view straight into the panel: let the layout size it.
    m_editPanel->installEventFilter(this);
    m_views->addWidget(m_editPanel);
    layout->addWidget(m_title);
    layout->addWidget(m_views, 1);
    setCentralWidget(central);

    auto* bar = addToolBar(QStringLiteral("Entry"));
    QAction* save = bar->addAction(QStringLiteral("Save"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] { Save(); });
    QAction* count = bar->addAction(QStringLiteral("Word Count"));
    connect(count, &QAction::triggered, this, [this] { ShowWordCount(); });
    QAction* picture = bar->addAction(QStringLiteral("Picture"));
    connect(picture, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Insert Picture"), QString(),
                                                          QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp)"));
        if (!file.isEmpty())
            InsertPicture(file);
    });
    resize(800, 600);
}

TfrmPvJRichTextEditor::~TfrmPvJRichTextEditor()
{
    if (m_task && !m_finished) {
        m_finished = true;
        m_task->Finish();
    }
}

bool TfrmPvJRichTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editPanel && event->type() == QEvent::ChildPolished) {
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (child && !child->isWindow() && m_editPanel->layout()->indexOf(child) < 0)
            m_editPanel->layout()->addWidget(child);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmPvJRichTextEditor::SetTitleFontName(const QString& name)
{
    QFont font = m_title->font();
    font.setFamily(name);
    m_title->setFont(font);
}

void TfrmPvJRichTextEditor::BindTask(const pv::IntfPtr<IPvQjArticleTaskUI>& task, int)
{
    m_task = task;
    m_task->SetContainers({{m_editPanel, 1}});
    m_task->SetOnCloseWindow([this](bool discard, std::int32_t) {
        m_discard = discard;
        close();
    });
    m_task->SetOnShowWindow([this] {
        show();
        raise();
        activateWindow();
    });
    m_task->LoadContentIntoEditor(true);
    // The engine keeps its changed flag after a save: the window counts changes since the last one.
    m_dirty = false;
    m_task->SetOnModified([this](QObject*, std::int32_t) { m_dirty = true; });
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    m_savedTitle = p->GetTitle();
    m_title->setText(m_savedTitle);
}

bool TfrmPvJRichTextEditor::IsModified()
{
    return m_task && ((m_dirty && m_task->IsModified()) || m_title->text() != m_savedTitle);
}

bool TfrmPvJRichTextEditor::Save()
{
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    p->SetTitle(m_title->text());
    try {
        if (!m_task->Save())
            throw pv::Exception(QStringLiteral("The entry was not saved."));
    } catch (const std::exception& e) {
        ShowErrorMessage(QStringLiteral("The entry could not be saved.\n%1").arg(QString::fromUtf8(e.what())), this);
        return false;
    }
    m_savedTitle = m_title->text();
    m_dirty = false;
    return true;
}

void TfrmPvJRichTextEditor::ShowWordCount()
{
    m_task->ShowWordCount(this);
}

void TfrmPvJRichTextEditor::InsertPicture(const QString& fileName)
{
    TPvQjInsertPictureSelectionRec selection;
    selection.Kind = 4;
    selection.Files = {fileName};
    selection.Height = selection.Width = -1;
    try {
        m_task->InsertPictureSelection(selection, true);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

void TfrmPvJRichTextEditor::closeEvent(QCloseEvent* event)
{
    if (!m_discard && IsModified()) {
        const int answer = AskYesNoCancel(QStringLiteral("Do you want to save the changes?"), 1, this);
        if (answer == kMrCancel || (answer == kMrYes && !Save())) {
            event->ignore();
            return;
        }
    }
    event->accept();
    if (m_task && !m_finished) {
        m_finished = true;
        m_task->Finish();
    }
}

void TfrmPvJRichTextEditor::Register()
{
    TdmArticleManagerUtils::SetWindowOpener([](const pv::IntfPtr<IPvQjArticleTaskUI>& task, const QString& font, int value) {
        auto form = std::make_unique<TfrmPvJRichTextEditor>();
        form->SetTitleFontName(font);
        form->BindTask(task, value); // an entry that cannot be shown opens no window
        form.release()->show();
    });
    TdmArticleManagerUtils::SetPrintServices({&TfrmPvJWizardPrintSetup::GetDefaultPrintOptions, &TfrmPvJWizardPrintSetup::ShowPrintSetup, [](const TPvJArticleTitleInfoArray& t, const TPvJPrintOptionRec& o) { return PvJThreadPrint && (PvJThreadPrint->AddBatch(t, o), true); }});
}
