#pragma once
// Spelling and thesaurus of the editors: one dictionary for the program, words the user added kept in
// a personal word list in the user's data folder, misspelt words underlined as typed.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class Hunspell;
class MyThes;
class QAbstractScrollArea;
class QPainter;
class QPointF;
class QRect;
class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTextEdit;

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
    // Answers the dictionary gave: a document repeats its words, and typing re-checks a whole paragraph.
    mutable QHash<QString, bool> m_known;
    // Suggestions take the dictionary tens of milliseconds: a word right-clicked again has them at once.
    mutable QHash<QString, QStringList> m_suggested;
};

// The words of a paragraph as (start, length) pairs: letters with inner apostrophes; words holding
// digits are not words to check.
QList<std::pair<int, int>> PvQjSpellWords(const QString& text);
// The misspelt word at or just before the cursor's position; word then selects it.
bool PvQjMisspeltWordAt(const QTextCursor& at, const TPvQjSpeller& speller, QTextCursor& word);
// The word at or just before the cursor's position (misspelt or not), selected in word.
bool PvQjWordAt(const QTextCursor& at, QTextCursor& word);

// The misspelt words of a document, kept per paragraph beside its text (block user data): marking a
// word never touches the document's formats, so its layout, undo stack, modified flag, saving and
// printing stay as they are. Views paint the underlines over their viewport (PvQjPaintSpellMarks). A
// paragraph is checked again when its text or the speller's words changed, at the latest when it is
// painted; after attaching, the rest of the document is checked in idle slices.
class TPvQjSpellMarks : public QObject {
    Q_OBJECT
public:
    explicit TPvQjSpellMarks(QTextDocument* document, TPvQjSpeller* speller = nullptr);
    ~TPvQjSpellMarks() override;
    // The marks attached to a document, if any. A view in a library of its own (with its own copy of
    // this class) finds them with Find and reads them through MisspeltIn.
    static TPvQjSpellMarks* Of(const QTextDocument* document);
    static QObject* Find(const QTextDocument* document);

    QTextDocument* Document() const;
    // The misspelt words of a paragraph as (start, length) within it, checked first when out of date.
    QList<std::pair<int, int>> Misspelt(const QTextBlock& block);
    bool IsCurrent(const QTextBlock& block) const;
    // Misspelt of the paragraph by number, as start and length after each other.
    Q_INVOKABLE QList<int> MisspeltIn(int blockNumber);

    // Starts the sliced pass over every paragraph from the first.
    void CheckInSlices();
    bool IsChecking() const { return m_slices.isActive(); }
    // Runs the remaining slices now (tests and benchmarks).
    void FinishChecking();

signals:
    // Underlines may have changed without an edit (words ignored or added): views repaint.
    void MarksChanged();

private:
    void NextSlice();
    void Check(QTextBlock block);
    // The speller given, else the program's as it is now (the start-up may replace it).
    TPvQjSpeller* Speller() const { return m_speller ? m_speller.data() : &TPvQjSpeller::Instance(); }

    QPointer<TPvQjSpeller> m_speller;
    QTimer m_slices;
    int m_nextBlock = 0;
    // Marks of another generation (another speller state, an earlier attachment) are out of date.
    quint64 m_generation = 0;
};

// Marks misspelt words of document for view: attaches the marks (once) and repaints the viewport when
// they change. The view's paintEvent calls PvQjPaintSpellMarks.
TPvQjSpellMarks* PvQjUnderlineMisspelt(QAbstractScrollArea* view, QTextDocument* document);

// Paints the wavy underlines of the paragraphs from first on that fall in area (viewport coordinates);
// origin gives a paragraph's layout origin in those coordinates. marks is what Find returned.
void PvQjPaintSpellMarks(QPainter& painter, QObject* marks, QTextBlock first, const QRect& area,
                         const std::function<QPointF(const QTextBlock&)>& origin);
// The underlines of a QTextEdit's viewport for a paint event's area.
void PvQjPaintSpellMarks(QTextEdit* view, const QRect& area);
