#pragma once
// The Spell Check and Thesaurus dialogs of the editors: they walk a text document through the
// program's speller, changing words through the view's cursor so each change can be undone.
#include <QDialog>
#include <QTextCursor>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextDocument;
class TPvQjSpeller;

// Shows a range of the document in its view (selects it and scrolls to it).
using TPvQjShowRange = std::function<void(const QTextCursor&)>;

class TfrmPvQjDlgSpellCheck : public QDialog {
    Q_OBJECT
public:
    TfrmPvQjDlgSpellCheck(QWidget* parent, QTextDocument* document, int startPosition, TPvQjShowRange show,
                          TPvQjSpeller* speller = nullptr);

    // Runs the check from the start position round to it: says when the dictionary is missing or the
    // entry has no misspelt word, else shows the dialog modally.
    static void Run(QWidget* parent, QTextDocument* document, int startPosition, TPvQjShowRange show);
    // Moves to the next misspelt word; false (and nothing shown) when none is left.
    bool FindNext();
    QString CurrentWord() const;

    QLineEdit* edNotInDictionary = nullptr;
    QLineEdit* edChangeTo = nullptr;
    QListWidget* lbSuggestions = nullptr;
    QPushButton* btnIgnore = nullptr;
    QPushButton* btnIgnoreAll = nullptr;
    QPushButton* btnAddToDictionary = nullptr;
    QPushButton* btnChange = nullptr;
    QPushButton* btnChangeAll = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void Next();
    void Change(bool all);

    QTextDocument* m_document;
    TPvQjShowRange m_show;
    TPvQjSpeller* m_speller;
    QTextCursor m_word;
    QTextCursor m_end; // where the pass stops once it has wrapped
    bool m_wrapped = false;
};

class TfrmPvQjDlgThesaurus : public QDialog {
    Q_OBJECT
public:
    TfrmPvQjDlgThesaurus(QWidget* parent, const QString& word, TPvQjSpeller* speller = nullptr);

    // Looks up the word at the cursor (or the selection); a chosen synonym replaces it.
    static void Run(QWidget* parent, QTextCursor cursor, TPvQjShowRange show);
    QString ChosenWord() const;

    QLineEdit* edLookUp = nullptr;
    QListWidget* lbMeanings = nullptr;
    QListWidget* lbSynonyms = nullptr;
    QLineEdit* edReplaceWith = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnReplace = nullptr;

private:
    void LookUp();

    TPvQjSpeller* m_speller;
};
