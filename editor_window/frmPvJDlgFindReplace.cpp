/*
 * Runs a modeless find and replace window that does no searching itself. The two tabs hold empty
 * pages and act only as a switch: LayOut reads the current tab and shows or hides the replace row
 * and buttons in the shared controls below. FindNext and Replace pass the texts and Options() to
 * the owner's callbacks, and share m_lastSearched to tell a new search from a continued one.
 * Closing, Cancel and Escape only hide the window, so texts and options are still there when it is
 * shown again.
 */
#include "editor_window/frmPvJDlgFindReplace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

// With findOnly the Replace tab is both hidden and disabled; ShowReplace later tests the enabled
// state to decide whether it may switch to it.
TfrmPvJDlgFindReplace::TfrmPvJDlgFindReplace(QWidget* owner, bool findOnly) : TfrmPvQjDialog(owner)
{
    setModal(false);
    setWindowTitle(findOnly ? QStringLiteral("Find") : QStringLiteral("Find And Replace"));
    auto* root = new QVBoxLayout(this);
    cxpcFindReplace = new QTabWidget(this);
    cxpcFindReplace->addTab(new QWidget, QStringLiteral("Find"));
    cxpcFindReplace->addTab(new QWidget, QStringLiteral("Replace"));
    cxpcFindReplace->setTabVisible(1, !findOnly);
    cxpcFindReplace->setTabEnabled(1, !findOnly);
    root->addWidget(cxpcFindReplace);

    // The shared controls live below the tabs; the Replace row shows on the Replace page only.
    auto* form = m_form = new QFormLayout;
    edFindText = new QLineEdit(this);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    form->addRow(QStringLiteral("Find Text:"), edFindText);
    edReplaceText = new QLineEdit(this);
    edReplaceText->setObjectName(QStringLiteral("edReplaceText"));
    form->addRow(QStringLiteral("Replace With:"), edReplaceText);
    root->addLayout(form);

    auto* options = gbOptions = new QGroupBox(QStringLiteral("Options"), this);
    auto* of = new QFormLayout(options);
    // The order of the items is the stored value: Options() casts the index, so Up must stay 0 and
    // Down 1.
    cxcbDirection = new QComboBox(options);
    cxcbDirection->addItems({QStringLiteral("Up"), QStringLiteral("Down")});
    cxcbDirection->setCurrentIndex(1);
    of->addRow(QStringLiteral("Direction:"), cxcbDirection);
    // Here too the index is the value: Beginning 0, Cursor 1.
    cxcbFindFrom = new QComboBox(options);
    cxcbFindFrom->addItems({QStringLiteral("Beginning"), QStringLiteral("Cursor")});
    cxcbFindFrom->setCurrentIndex(0);
    of->addRow(QStringLiteral("Find From:"), cxcbFindFrom);
    cxchkMatchCase = new QCheckBox(QStringLiteral("Match case"), options);
    cxchkWholeWord = new QCheckBox(QStringLiteral("Whole word"), options);
    of->addRow(cxchkMatchCase);
    of->addRow(cxchkWholeWord);

    auto* buttons = new QHBoxLayout;
    btnFindNext = new QPushButton(QStringLiteral("Find Next"), this);
    btnReplace = new QPushButton(QStringLiteral("Replace"), this);
    btnReplaceAll = new QPushButton(QStringLiteral("Replace All"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* more = btnOptions = new QPushButton(QStringLiteral("Options >>"), this);
    // Shows and hides the options group; it starts shown.
    more->setCheckable(true);
    more->setChecked(true);
    for (QPushButton* b : {btnReplace, btnReplaceAll, btnFindNext, btnCancel, more}) {
        // An auto-default button could be pressed by Enter in a text box, on top of the search
        // that returnPressed already starts.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    root->addWidget(options);

    connect(btnFindNext, &QPushButton::clicked, this, [this] { FindNext(); });
    // adjustSize() fits the window to what is left, so hiding the options does not leave an empty
    // area.
    connect(more, &QPushButton::toggled, this, [this](bool on) {
        gbOptions->setVisible(on);
        adjustSize();
    });
    connect(btnReplace, &QPushButton::clicked, this, [this] { Replace(false); });
    connect(btnReplaceAll, &QPushButton::clicked, this, [this] { Replace(true); });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::hide);
    // Enter in either box is Find Next.
    connect(edFindText, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(edReplaceText, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(cxpcFindReplace, &QTabWidget::currentChanged, this, [this] { LayOut(); });
    // Each call places its second widget after its first, so these lines form one chain and must
    // stay in this order.
    setTabOrder(edFindText, edReplaceText);
    setTabOrder(edReplaceText, btnReplace);
    setTabOrder(btnReplace, btnReplaceAll);
    setTabOrder(btnReplaceAll, btnFindNext);
    setTabOrder(btnFindNext, btnCancel);
    setTabOrder(btnCancel, cxcbDirection);
    cxpcFindReplace->setCurrentIndex(0);
    // The first tab is already current, so setCurrentIndex(0) emits no currentChanged; the first
    // layout has to be asked for directly.
    LayOut();
}

// Focus moves only while the window is visible, that is when the user or ShowReplace switches
// tabs, not during construction.
void TfrmPvJDlgFindReplace::LayOut()
{
    const bool replace = cxpcFindReplace->currentIndex() == 1;
    m_form->setRowVisible(edReplaceText, replace);
    btnReplace->setVisible(replace);
    btnReplaceAll->setVisible(replace);
    if (isVisible()) {
        edFindText->setFocus();
        edFindText->selectAll();
    }
}

void TfrmPvJDlgFindReplace::ShowFind()
{
    // Forgetting the last text makes the next search for any non-empty text count as new, even if
    // it is the same as before.
    m_lastSearched.clear();
    cxpcFindReplace->setCurrentIndex(0);
    show();
    raise();
    activateWindow();
    edFindText->setFocus();
    if (!edFindText->text().isEmpty())
        edFindText->selectAll();
}

// ShowFind goes back to tab 0 first, so the move to tab 1 is a real change, and currentChanged
// runs LayOut to show the replace row. A find-only window simply stays on Find.
void TfrmPvJDlgFindReplace::ShowReplace()
{
    ShowFind();
    if (cxpcFindReplace->isTabEnabled(1))
        cxpcFindReplace->setCurrentIndex(1);
}

void TfrmPvJDlgFindReplace::SetFindText(const QString& text)
{
    edFindText->setText(text);
}

QString TfrmPvJDlgFindReplace::FindText() const
{
    return edFindText->text();
}

void TfrmPvJDlgFindReplace::SetReplaceText(const QString& text)
{
    edReplaceText->setText(text);
}

TPvJFindReplaceOptionsRec TfrmPvJDlgFindReplace::Options() const
{
    TPvJFindReplaceOptionsRec o;
    o.Direction = static_cast<std::uint8_t>(cxcbDirection->currentIndex());
    o.Start = static_cast<std::uint8_t>(cxcbFindFrom->currentIndex());
    o.MatchCase = cxchkMatchCase->isChecked();
    o.WholeWord = cxchkWholeWord->isChecked();
    return o;
}

// Searching "cat" twice and then "dog" passes newSearch as true, false, true. Only the text is
// compared, so a changed option alone does not make a search new. The text is remembered before
// the callback runs.
void TfrmPvJDlgFindReplace::FindNext()
{
    if (!OnFind)
        return;
    const QString text = edFindText->text();
    const bool fresh = text != m_lastSearched;
    m_lastSearched = text;
    OnFind(text, Options(), fresh);
}

// Does nothing unless both replace callbacks are set, even though only one is called. As it shares
// m_lastSearched with FindNext, replacing right after finding the same text continues that search.
void TfrmPvJDlgFindReplace::Replace(bool all)
{
    if (!OnReplace || !OnReplaceAll)
        return;
    const QString text = edFindText->text();
    const bool fresh = text != m_lastSearched;
    m_lastSearched = text;
    (all ? OnReplaceAll : OnReplace)(text, edReplaceText->text(), fresh, Options());
}

void TfrmPvJDlgFindReplace::closeEvent(QCloseEvent* e)
{
    // Hidden only: the owner keeps and frees it.
    e->ignore();
    hide();
}

// Return and Enter stop here, so the base dialog never sees them and cannot act on them with a
// default button.
void TfrmPvJDlgFindReplace::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return; // the boxes handle Enter themselves
    TfrmPvQjDialog::keyPressEvent(e);
}
