#pragma once
// Spelling and thesaurus of the editors: one dictionary for the program, words the user added kept in
// a personal word list in the user's data folder, misspelt words underlined as typed.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTimer>
#include <memory>

class Hunspell;
class MyThes;
class QTextBlock;
class QTextCursor;

struct TPvQjThesaurusMeaning {
    QString Meaning;
    QStringList Synonyms;
};

class TPvQjSpeller : public QObject {
    Q_OBJECT
public:
    // dictionaryBase and thesaurusBase name the files without their extensions (".aff"/".dic",
    // ".idx"/".dat"); a missing file leaves that half unavailable.
    TPvQjSpeller(const QString& dictionaryBase, const QString& thesaurusBase, const QString& wordListFile);
    ~TPvQjSpeller() override;

    bool IsAvailable() const { return m_hunspell != nullptr; }
    bool HasThesaurus() const { return m_thesaurus != nullptr; }
    QString DictionaryBase() const { return m_dictionaryBase; }
    QString WordListFile() const { return m_wordListFile; }

    // Unknown words are correct while no dictionary is loaded: nothing is underlined then.
    bool IsCorrect(const QString& word) const;
    QStringList Suggestions(const QString& word) const;
    // Ignored until the program closes.
    void IgnoreAll(const QString& word);
    // Adds the word to the personal list; when the list cannot be written the word stays ignored for
    // this session and false comes back with the reason.
    bool AddToDictionary(const QString& word, QString* error = nullptr);
    QList<TPvQjThesaurusMeaning> Meanings(const QString& word) const;

    // The program's speller (en-US of the system, the word list in the user's data folder), made on
    // first use; tests and the start-up may put another in its place.
    static TPvQjSpeller& Instance();
    static void SetInstance(std::unique_ptr<TPvQjSpeller> speller);
    static QString DefaultDictionaryBase();
    static QString DefaultThesaurusBase();
    static QString DefaultWordListFile();

    // The text a missing dictionary is reported with.
    static QString MissingDictionaryText();

signals:
    // The ignored or added words changed: the views check again.
    void WordsChanged();

private:
    QByteArray Encode(const QString& word) const;
    QString Decode(const char* text) const;
    void LoadWordList();

    QString m_dictionaryBase;
    QString m_wordListFile;
    std::unique_ptr<Hunspell> m_hunspell;
    std::unique_ptr<MyThes> m_thesaurus;
    bool m_utf8 = true;
    bool m_thesaurusUtf8 = true;
    QSet<QString> m_ignored;
};

// The words of a paragraph as (start, length) pairs: letters with inner apostrophes; words holding
// digits are not words to check.
QList<std::pair<int, int>> PvQjSpellWords(const QString& text);
// The misspelt word at or just before the cursor's position; word then selects it.
bool PvQjMisspeltWordAt(const QTextCursor& at, const TPvQjSpeller& speller, QTextCursor& word);
// The word at or just before the cursor's position (misspelt or not), selected in word.
bool PvQjWordAt(const QTextCursor& at, QTextCursor& word);

// Underlines the misspelt words of a document. A changed paragraph is checked at once; the whole
// document is checked in idle slices, so neither loading nor typing waits for the dictionary.
class TPvQjSpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TPvQjSpellHighlighter(QTextDocument* document, TPvQjSpeller* speller = nullptr);

    // Starts the sliced pass over every paragraph from the first.
    void CheckInSlices();
    bool IsChecking() const { return m_deferred || m_slices.isActive(); }
    // Runs the remaining slices now (tests and benchmarks).
    void FinishChecking();
    // The spelling underline, shared by the views and the tests that look for it.
    static bool IsMisspeltFormat(const QTextCharFormat& format);

protected:
    void highlightBlock(const QString& text) override;

private:
    void NextSlice();
    bool NeedsRehighlight(const QTextBlock& block) const;
    // The speller given, else the program's as it is now (the start-up may replace it).
    TPvQjSpeller* Speller() const { return m_speller ? m_speller.data() : &TPvQjSpeller::Instance(); }

    QPointer<TPvQjSpeller> m_speller;
    QTimer m_slices;
    int m_nextBlock = 0;
    bool m_deferred = false;
    QTextCharFormat m_misspelt;
};
