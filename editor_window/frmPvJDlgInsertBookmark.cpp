/*
 * Lets the user manage an entry's bookmarks through a task object, rename one in a small box, or
 * pick one name from a list. In the insert dialog the name box and the list steer each other:
 * typed text selects a matching row, a clicked row fills the box, and the current row decides
 * whether Edit, Delete and Go to are enabled. Prepare must run first, because it stores the task
 * that the actions call without a test. The edit and list dialogs share a base whose OK runs
 * Accept and closes only on true; the result is then read from BookmarkName or ChosenName.
 */
#include "editor_window/frmPvJDlgInsertBookmark.h"

#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleTaskIntf.h"
#include "editor_window/PvJEditorWindowRules.h"

#include <QAction>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kEnterName = QStringLiteral("Please enter a name for this bookmark.");

// The button follows its action one way: a click triggers the action, and a later change of the
// action is copied to the button. The starting state is not copied, which works here because
// actions and buttons both start enabled.
QPushButton* ButtonFor(QAction* action, QWidget* parent)
{
    auto* b = new QPushButton(action->text(), parent);
    // An auto-default button would also react to Enter in the name box, where returnPressed
    // already runs Add.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    return b;
}

// The first entry beginning with the text (any case), or none.
void SelectByPrefix(QListWidget* list, const QString& text)
{
    // Clearing first means that a text without a match leaves no row current, which the callers
    // rely on. With "Intro", "Index" and "End" listed, "in" selects "Intro", "ind" selects "Index"
    // and "x" selects nothing.
    list->setCurrentRow(-1);
    list->clearSelection();
    if (text.isEmpty())
        return;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
            list->setCurrentRow(i);
            return;
        }
}

} // namespace

TfrmPvJDlgInsertBookmark::TfrmPvJDlgInsertBookmark(QWidget* parent) : TfrmPvQjDialog(parent)
{
    // Callers keep it on the stack; closing must not free it under them.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Insert Bookmark"));
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    edInsertBookmark = new QLineEdit(this);
    edInsertBookmark->setObjectName(QStringLiteral("edInsertBookmark"));
    edInsertBookmark->installEventFilter(this);
    lbInsertBookmark = new QListWidget(this);
    lbInsertBookmark->setObjectName(QStringLiteral("lbInsertBookmark"));
    left->addWidget(new QLabel(QStringLiteral("Bookmark name:"), this));
    left->addWidget(edInsertBookmark);
    left->addWidget(lbInsertBookmark, 1);
    root->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    acAddBookmark = new QAction(QStringLiteral("&Add"), this);
    acDeleteBookmark = new QAction(QStringLiteral("&Delete"), this);
    acEditBookmark = new QAction(QStringLiteral("&Edit..."), this);
    acGoTo = new QAction(QStringLiteral("&Go to"), this);
    for (QAction* a : {acAddBookmark, acDeleteBookmark, acEditBookmark, acGoTo, acCancel})
        right->addWidget(ButtonFor(a, this));
    right->addStretch();
    root->addLayout(right);

    connect(acAddBookmark, &QAction::triggered, this, [this] { Add(); });
    connect(acDeleteBookmark, &QAction::triggered, this, [this] { Delete(); });
    connect(acEditBookmark, &QAction::triggered, this, [this] { Edit(); });
    connect(acGoTo, &QAction::triggered, this, [this] { GoTo(); });
    connect(acCancel, &QAction::triggered, this, [this] { done(kMrCancel); });
    connect(edInsertBookmark, &QLineEdit::textChanged, this, [this](const QString& t) { NameChanged(t); });
    connect(edInsertBookmark, &QLineEdit::returnPressed, this, [this] { Add(); });
    connect(lbInsertBookmark, &QListWidget::itemClicked, this, [this] { ListClicked(); });
    connect(lbInsertBookmark, &QListWidget::itemDoubleClicked, this, [this] { GoTo(); });
    // Default answer for Edit: a modal edit box that starts with the old name. The name is changed
    // only on OK, so a cancelled rename leaves the caller's string as it was.
    AskNewName = [this](QString& name) {
        TfrmPvJDlgEditBookmark dialog(this);
        dialog.BookmarkName = name;
        if (dialog.exec() != kMrOk)
            return false;
        name = dialog.BookmarkName;
        return true;
    };
}

TfrmPvJDlgInsertBookmark::~TfrmPvJDlgInsertBookmark() = default;

// The task must not be null, since FillList uses it at once. The actions are updated last so that
// they reflect the cleared selection.
void TfrmPvJDlgInsertBookmark::Prepare(const pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    m_task = task;
    FillList();
    // Shown without an initial name: the box is empty and nothing is selected.
    edInsertBookmark->clear();
    // Clearing an already empty box sends no textChanged, so the selection is reset here rather
    // than left to NameChanged.
    lbInsertBookmark->setCurrentRow(-1);
    edInsertBookmark->setEnabled(true);
    acAddBookmark->setEnabled(true);
    UpdateActions();
}

int TfrmPvJDlgInsertBookmark::Execute(const pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    Prepare(task);
    edInsertBookmark->setFocus();
    return exec();
}

// Clearing the list frees its items, so an item pointer taken before this call must not be used
// after it.
void TfrmPvJDlgInsertBookmark::FillList()
{
    lbInsertBookmark->clear();
    QStringList names;
    m_task->GetBookmarks(names);
    lbInsertBookmark->addItems(names);
}

void TfrmPvJDlgInsertBookmark::UpdateActions()
{
    const bool selected = lbInsertBookmark->currentRow() >= 0;
    acEditBookmark->setEnabled(selected);
    acDeleteBookmark->setEnabled(selected);
    acGoTo->setEnabled(selected);
}

// Runs for typed text and also for text set by code, so the setText in ListClicked passes through
// here too.
void TfrmPvJDlgInsertBookmark::NameChanged(const QString& text)
{
    SelectByPrefix(lbInsertBookmark, text);
    UpdateActions();
}

// Also called by Delete and Edit to bring the box and the buttons back in line with the list.
// Without a current row the box keeps its text and only the actions are updated.
void TfrmPvJDlgInsertBookmark::ListClicked()
{
    if (lbInsertBookmark->count() == 0) {
        acAddBookmark->setEnabled(true);
        UpdateActions();
        return;
    }
    if (QListWidgetItem* item = lbInsertBookmark->currentItem())
        edInsertBookmark->setText(item->text());
    UpdateActions();
}

// Filters the name box key by key. Keys with no single printable character, such as Backspace,
// Enter or the arrows, go on to the base class and keep their usual effect.
bool TfrmPvJDlgInsertBookmark::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edInsertBookmark && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.size() == 1 && text[0].isPrint()) {
            // A null result means that the character is not allowed and is dropped. Otherwise the
            // returned character is inserted in place of any selected text, and this sends
            // textChanged as normal typing does.
            const QChar kept = pvew::BookmarkNameChar(text[0]);
            if (!kept.isNull())
                edInsertBookmark->insert(QString(kept));
            return true; // dropped, or inserted as its allowed form
        }
    }
    return TfrmPvQjDialog::eventFilter(watched, event);
}

// Trimming serves only the test for an empty name; the task gets the text exactly as typed. Both
// refusals leave the dialog open with the focus back in the name box.
void TfrmPvJDlgInsertBookmark::Add()
{
    const QString name = edInsertBookmark->text();
    if (name.trimmed().isEmpty()) {
        ShowInfoMessage(kEnterName, this);
        edInsertBookmark->setFocus();
        return;
    }
    // The comparison is exact, unlike the prefix search: with "Intro" listed, "Intro" is refused
    // but "intro" is accepted.
    for (int i = 0; i < lbInsertBookmark->count(); ++i)
        if (lbInsertBookmark->item(i)->text() == name) {
            ShowInfoMessage(QStringLiteral("The bookmark of %1 already exist. Please use another name.").arg(name), this);
            edInsertBookmark->setFocus();
            return;
        }
    lbInsertBookmark->addItem(name);
    m_task->InsertBookmark(name);
    done(kMrOk);
}

void TfrmPvJDlgInsertBookmark::Delete()
{
    QListWidgetItem* item = lbInsertBookmark->currentItem();
    if (!item || AskYesNo(QStringLiteral("Are you sure you want to delete this bookmark?"), this) != kMrYes)
        return;
    // The name must be read before FillList, which frees the item. The refilled list has no
    // current row, so ListClicked then disables Edit, Delete and Go to.
    m_task->DeleteBookmark(item->text());
    FillList();
    ListClicked();
}

void TfrmPvJDlgInsertBookmark::Edit()
{
    QListWidgetItem* item = lbInsertBookmark->currentItem();
    if (!item)
        return;
    // The old name is kept apart because the task needs both names, while AskNewName overwrites
    // the string it is given.
    const QString old = item->text();
    QString name = old;
    if (!AskNewName || !AskNewName(name))
        return;
    m_task->RenameBookmark(old, name);
    item->setText(name);
    ListClicked();
}

// Jumps without closing, so the user can visit several bookmarks in turn.
void TfrmPvJDlgInsertBookmark::GoTo()
{
    if (QListWidgetItem* item = lbInsertBookmark->currentItem())
        m_task->GoToBookmark(item->text());
}

TfrmPvJDlgBookmarkName::TfrmPvJDlgBookmarkName(QWidget* parent) : TfrmPvQjDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// Called by the derived constructors once their own fields are in the layout, so that the buttons
// come last. Accept is virtual but is called only when OK is triggered, after construction is
// complete.
void TfrmPvJDlgBookmarkName::AddCheckedOkRow(QBoxLayout* root)
{
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    // OK closes only when the dialog's own check passes.
    disconnect(acOk, nullptr, this, nullptr);
    connect(acOk, &QAction::triggered, this, [this] {
        if (Accept())
            done(kMrOk);
    });
    connect(acCancel, &QAction::triggered, this, [this] { done(kMrCancel); });
}

TfrmPvJDlgEditBookmark::TfrmPvJDlgEditBookmark(QWidget* parent) : TfrmPvJDlgBookmarkName(parent)
{
    setWindowTitle(QStringLiteral("Edit Bookmark"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Bookmark name:"), this));
    edTagName = new QLineEdit(this);
    edTagName->setObjectName(QStringLiteral("edTagName"));
    root->addWidget(edTagName);
    AddCheckedOkRow(root);
    // Greys out OK while the name is blank. This reacts only to a change, so Accept checks again
    // for a box that was empty from the start.
    connect(edTagName, &QLineEdit::textChanged, this,
            [this](const QString& t) { acOk->setEnabled(!t.trimmed().isEmpty()); });
}

void TfrmPvJDlgEditBookmark::showEvent(QShowEvent* e)
{
    // The caller sets BookmarkName after construction, so the box can be filled no earlier than
    // when the dialog is shown.
    edTagName->setText(BookmarkName);
    edTagName->setFocus();
    TfrmPvQjDialog::showEvent(e);
}

bool TfrmPvJDlgEditBookmark::Accept()
{
    if (edTagName->text().trimmed().isEmpty()) {
        ShowInfoMessage(kEnterName, this);
        edTagName->setFocus();
        return false;
    }
    BookmarkName = edTagName->text();
    return true;
}

TfrmPvJDlgListBookmark::TfrmPvJDlgListBookmark(QWidget* parent) : TfrmPvJDlgBookmarkName(parent)
{
    setWindowTitle(QStringLiteral("Bookmark List"));
    auto* root = new QVBoxLayout(this);
    edBookmark = new QLineEdit(this);
    edBookmark->setObjectName(QStringLiteral("edBookmark"));
    lbBookmarks = new QListWidget(this);
    lbBookmarks->setObjectName(QStringLiteral("lbBookmarks"));
    root->addWidget(edBookmark);
    root->addWidget(lbBookmarks, 1);
    AddCheckedOkRow(root);
    // textEdited fires for the user's typing only, so the setText calls in Prepare and in the
    // click handler do not start a new search that could move the selection.
    connect(edBookmark, &QLineEdit::textEdited, this, [this](const QString& t) { SelectByPrefix(lbBookmarks, t); });
    connect(lbBookmarks, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { edBookmark->setText(item->text()); });
    connect(lbBookmarks, &QListWidget::itemDoubleClicked, acOk, &QAction::trigger);
}

// Selects the first name, so OK works at once. With no names nothing is selected and Accept
// refuses.
void TfrmPvJDlgListBookmark::Prepare(const QStringList& names)
{
    lbBookmarks->clear();
    lbBookmarks->addItems(names);
    if (!names.isEmpty()) {
        lbBookmarks->setCurrentRow(0);
        edBookmark->setText(names.first());
    }
}

int TfrmPvJDlgListBookmark::Execute(const QStringList& names)
{
    Prepare(names);
    return exec();
}

// The result is the selected row and not the typed text: typing "in" while "Intro" is selected
// gives "Intro". Text that matches no row has cleared the selection and is refused.
bool TfrmPvJDlgListBookmark::Accept()
{
    QListWidgetItem* item = lbBookmarks->currentItem();
    if (!item || !item->isSelected()) {
        ShowInfoMessage(QStringLiteral("There is no bookmark selected."), this);
        edBookmark->setFocus();
        return false;
    }
    ChosenName = item->text();
    return true;
}
