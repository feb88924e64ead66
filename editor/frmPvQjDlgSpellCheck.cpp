/*
 * Walks a text document through a speller, letting the user ignore, store or replace the words it
 * rejects, and offers synonyms for a word. In the check, FindNext is the single step of the walk:
 * it leaves the rejected word selected in m_word, fills the fields and shows the place, and the
 * ignore, add and change buttons deal with that word and go on through Next. The thesaurus passes
 * from LookUp through the meanings list and the synonyms list to the replacement field by way of
 * their signals.
 */
#include "editor/frmPvQjDlgSpellCheck.h"

#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjSpelling.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Shared by Run, when nothing is misspelt at all, and Next, when the last misspelt word has been
// dealt with.
const QString kCheckComplete = QStringLiteral("The spelling check is complete.");

} // namespace

// Builds the fields and places the cursors but searches nothing. FindNext has to succeed once
// before the buttons have a word to act on, which Run sees to.
TfrmPvQjDlgSpellCheck::TfrmPvQjDlgSpellCheck(QWidget* parent, QTextDocument* document, int startPosition,
                                             TPvQjShowRange show, TPvQjSpeller* speller)
    : QDialog(parent), m_document(document), m_show(std::move(show)),
      m_speller(speller ? speller : &TPvQjSpeller::Instance())
{
    setObjectName(QStringLiteral("frmPvQjDlgSpellCheck"));
    setWindowTitle(QStringLiteral("Spell Check"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in Dictionary:"), this), 0, 0);
    edNotInDictionary = new QLineEdit(this);
    edNotInDictionary->setReadOnly(true);
    grid->addWidget(edNotInDictionary, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Change To:"), this), 2, 0);
    edChangeTo = new QLineEdit(this);
    grid->addWidget(edChangeTo, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 4, 0);
    lbSuggestions = new QListWidget(this);
    grid->addWidget(lbSuggestions, 5, 0, 4, 1);
    auto button = [this](const QString& caption) { return new QPushButton(caption, this); };
    btnIgnore = button(QStringLiteral("&Ignore Once"));
    btnIgnoreAll = button(QStringLiteral("I&gnore All"));
    btnAddToDictionary = button(QStringLiteral("&Add to Dictionary"));
    btnChange = button(QStringLiteral("&Change"));
    btnChangeAll = button(QStringLiteral("Change A&ll"));
    btnClose = button(QStringLiteral("Close"));
    int row = 1;
    for (QPushButton* b : {btnIgnore, btnIgnoreAll, btnAddToDictionary, btnChange, btnChangeAll, btnClose})
        grid->addWidget(b, row++, 1);
    btnChange->setDefault(true);
    // Picking a suggestion copies it into Change To, the field Change reads, so a picked and a
    // typed replacement take the same path.
    connect(lbSuggestions, &QListWidget::currentTextChanged, edChangeTo, &QLineEdit::setText);
    connect(btnIgnore, &QPushButton::clicked, this, [this] { Next(); });
    connect(btnIgnoreAll, &QPushButton::clicked, this, [this] {
        // The speller is told first, because Next searches at once and may meet the same word
        // again.
        m_speller->IgnoreAll(CurrentWord());
        Next();
    });
    connect(btnAddToDictionary, &QPushButton::clicked, this, [this] {
        QString error;
        // A word that could not be stored is reported, and the check still moves on to the next
        // one.
        if (!m_speller->AddToDictionary(CurrentWord(), &error))
            ShowWarningMessage(error, this);
        Next();
    });
    connect(btnChange, &QPushButton::clicked, this, [this] { Change(false); });
    connect(btnChangeAll, &QPushButton::clicked, this, [this] { Change(true); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    QTextCursor start(m_document);
    // The count includes the final paragraph mark, so an empty document has 1 character and the
    // only valid position is 0. A start of 500 in a document of 200 characters becomes 199.
    start.setPosition(std::clamp(startPosition, 0, m_document->characterCount() - 1));
    // The pass runs to the end, then from the top back to where it began.
    m_word = start;
    // A cursor rather than a number, because it shifts with edits made before it. With the start
    // at 50, changing a 3-letter word at 10 into one of 5 letters moves the stop to 52.
    m_end = start;
    // A pass from the very top has nothing to come back to, so it counts as wrapped from the
    // outset and its stop is the end of the document.
    m_wrapped = startPosition <= 0;
    if (m_wrapped)
        m_end.movePosition(QTextCursor::End);
}

void TfrmPvQjDlgSpellCheck::Run(QWidget* parent, QTextDocument* document, int startPosition, TPvQjShowRange show)
{
    // Asked before the dialog is built, since without a dictionary there is nothing to check
    // against.
    if (!TPvQjSpeller::Instance().IsAvailable()) {
        ShowWarningMessage(TPvQjSpeller::MissingDictionaryText(), parent);
        return;
    }
    TfrmPvQjDlgSpellCheck dialog(parent, document, startPosition, std::move(show));
    // The first search runs before the dialog is shown, so a document without mistakes brings up
    // just the message.
    if (!dialog.FindNext()) {
        ShowInfoMessage(kCheckComplete, parent);
        return;
    }
    dialog.exec();
}

QString TfrmPvQjDlgSpellCheck::CurrentWord() const
{
    return m_word.selectedText();
}

// Searches from the end of m_word, block by block, and stops at the first word the speller
// rejects. On false, m_word and the fields stay as they were.
bool TfrmPvQjDlgSpellCheck::FindNext()
{
    QTextBlock block = m_document->findBlock(m_word.selectionEnd());
    // An offset within the block, as the word list uses. A word from 105 to 108 in a block at 100
    // gives 8, so the search goes on right behind it.
    int from = m_word.selectionEnd() - block.position();
    for (;;) {
        // Running off the last block means going back to the top once; a second time ends the
        // pass.
        if (!block.isValid()) {
            if (m_wrapped)
                return false;
            m_wrapped = true;
            block = m_document->firstBlock();
            from = 0;
        }
        const QString text = block.text();
        for (const auto& [start, length] : PvQjSpellWords(text)) {
            // Words beginning before the offset are passed over. If the check started inside a
            // word, that word is reached after the wrap, as its first letter lies before the stop.
            if (start < from)
                continue;
            const int at = block.position() + start;
            // Ends the second half within the starting block, as the words from here on were
            // covered by the first half.
            if (m_wrapped && at >= m_end.position())
                return false;
            if (!m_speller->IsCorrect(text.mid(start, length))) {
                // A fresh cursor from the word's start to its end. CurrentWord reads this
                // selection, so it must be set before the suggestions are asked for.
                m_word = QTextCursor(m_document);
                m_word.setPosition(at);
                m_word.setPosition(at + length, QTextCursor::KeepAnchor);
                const QStringList suggestions = m_speller->Suggestions(CurrentWord());
                edNotInDictionary->setText(CurrentWord());
                lbSuggestions->clear();
                lbSuggestions->addItems(suggestions);
                // Set after the list is cleared, since a change of the list's current text also
                // writes to this field. Without suggestions the word itself is offered for
                // editing.
                edChangeTo->setText(suggestions.value(0, CurrentWord()));
                if (!suggestions.isEmpty())
                    lbSuggestions->setCurrentRow(0);
                if (m_show)
                    m_show(m_word);
                return true;
            }
        }
        // The stop lies in this block and no misspelt word came before it, so later blocks need no
        // second look.
        if (m_wrapped && block.contains(m_end.position()))
            return false;
        block = block.next();
        from = 0;
    }
}

// Goes on after a word has been dealt with; when none is left it says so and closes the dialog.
void TfrmPvQjDlgSpellCheck::Next()
{
    if (FindNext())
        return;
    ShowInfoMessage(kCheckComplete, this);
    accept();
}

// Replaces the current word or, with all set, its whole-word, same-case matches throughout the
// document, including those the pass has already gone by. An empty Change To deletes them.
void TfrmPvQjDlgSpellCheck::Change(bool all)
{
    // Copied before editing, because the replacement alters the text that m_word selects.
    const QString word = CurrentWord();
    const QString with = edChangeTo->text();
    if (word.isEmpty())
        return;
    QTextCursor edit(m_document);
    // Groups the replacements, so one undo takes back a whole Change All.
    edit.beginEditBlock();
    if (all) {
        // After insertText the cursor stands behind the new text and the search resumes there.
        // Changing "cat" to "cat flap" therefore does not find its own result again and loop.
        for (QTextCursor found = m_document->find(word, 0, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
             !found.isNull();
             found = m_document->find(word, found, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords))
            found.insertText(with);
    } else {
        m_word.insertText(with);
    }
    edit.endEditBlock();
    // Continue after the changed word.
    m_word.clearSelection();
    Next();
}

TfrmPvQjDlgThesaurus::TfrmPvQjDlgThesaurus(QWidget* parent, const QString& word, TPvQjSpeller* speller)
    : QDialog(parent), m_speller(speller ? speller : &TPvQjSpeller::Instance())
{
    setObjectName(QStringLiteral("frmPvQjDlgThesaurus"));
    setWindowTitle(QStringLiteral("Thesaurus"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edLookUp = new QLineEdit(word, this);
    form->addRow(QStringLiteral("Look Up:"), edLookUp);
    layout->addLayout(form);
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Meanings:"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Synonyms:"), this), 0, 1);
    lbMeanings = new QListWidget(this);
    lbSynonyms = new QListWidget(this);
    lists->addWidget(lbMeanings, 1, 0);
    lists->addWidget(lbSynonyms, 1, 1);
    layout->addLayout(lists, 1);
    lblStatus = new QLabel(this);
    layout->addWidget(lblStatus);
    auto* replaceRow = new QFormLayout;
    edReplaceWith = new QLineEdit(this);
    replaceRow->addRow(QStringLiteral("Replace with:"), edReplaceWith);
    layout->addLayout(replaceRow);
    auto* buttons = new QDialogButtonBox(this);
    btnReplace = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::AcceptRole);
    QPushButton* lookUp = buttons->addButton(QStringLiteral("&Look Up"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lookUp, &QPushButton::clicked, this, [this] { LookUp(); });
    connect(edLookUp, &QLineEdit::returnPressed, this, [this] { LookUp(); });
    // The chosen synonym becomes the replacement without its note: "large (similar term)" gives
    // "large".
    connect(lbSynonyms, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // "(noun)"-style notes stay out of the text.
        QString plain = text;
        plain.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)")));
        edReplaceWith->setText(plain.trimmed());
    });
    connect(lbMeanings, &QListWidget::currentRowChanged, this, [this](int row) {
        lbSynonyms->clear();
        const auto meanings = m_speller->Meanings(edLookUp->text());
        // Clearing the meanings list reports row -1, which leaves the synonyms empty.
        if (row >= 0 && row < meanings.size())
            lbSynonyms->addItems(meanings[row].Synonyms);
        // The first synonym is offered, so Replace works at once.
        if (lbSynonyms->count() > 0)
            lbSynonyms->setCurrentRow(0);
    });
    resize(480, 360);
    // Comes last, because selecting the first meaning fills the synonyms through the connections
    // made above.
    LookUp();
}

void TfrmPvQjDlgThesaurus::LookUp()
{
    lbMeanings->clear();
    lbSynonyms->clear();
    edReplaceWith->clear();
    // Without a thesaurus the dialog still opens, but it says so and Replace is disabled.
    if (!m_speller->HasThesaurus()) {
        lblStatus->setText(QStringLiteral("The thesaurus is not installed."));
        btnReplace->setEnabled(false);
        return;
    }
    const auto meanings = m_speller->Meanings(edLookUp->text());
    for (const auto& m : meanings)
        lbMeanings->addItem(m.Meaning);
    lblStatus->setText(meanings.isEmpty() ? QStringLiteral("No meanings were found for \"%1\".").arg(edLookUp->text())
                                          : QString());
    btnReplace->setEnabled(!meanings.isEmpty());
    // Selecting the row triggers the handler that fills the synonyms and, through them, the
    // replacement field.
    if (!meanings.isEmpty())
        lbMeanings->setCurrentRow(0);
}

QString TfrmPvQjDlgThesaurus::ChosenWord() const
{
    return edReplaceWith->text().trimmed();
}

// Takes the cursor by value, so widening it to the word leaves the caller's cursor object alone.
// Cancelling, or accepting an empty replacement, leaves the text unchanged.
void TfrmPvQjDlgThesaurus::Run(QWidget* parent, QTextCursor cursor, TPvQjShowRange show)
{
    if (!cursor.hasSelection()) {
        QTextCursor word;
        if (PvQjWordAt(cursor, word))
            cursor = word;
    }
    if (show)
        show(cursor);
    TfrmPvQjDlgThesaurus dialog(parent, cursor.selectedText().trimmed());
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenWord().isEmpty())
        return;
    cursor.insertText(dialog.ChosenWord());
}
