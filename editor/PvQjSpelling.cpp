/*
 * Checks words with Hunspell, looks up synonyms with MyThes and draws red waves under the misspelt
 * words of a text document. One shared speller judges single words and remembers its answers. Each
 * document has a marks object as its child, which splits paragraphs into words, asks the speller
 * and stores the result on the text block. A timer fills these results in during idle time, and
 * painting checks a block on the spot if its result is out of date. When words are ignored or
 * added, the speller's signal makes the marks take a new generation number, which outdates all
 * their stored results at once.
 */
#include "editor/PvQjSpelling.h"

#include "core/PvQjFileStorage.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPolygonF>
#include <QSaveFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextStream>
#include <QTextTable>
#include <hunspell/hunspell.hxx>
#include <mythes.hxx>

namespace {

// A function static, so the slot exists from its first use on, whatever the order in which other
// statics are initialised.
std::unique_ptr<TPvQjSpeller>& InstanceSlot()
{
    static std::unique_ptr<TPvQjSpeller> speller;
    return speller;
}

bool IsWordChar(QChar c)
{
    // Combining marks count, so an accent stored as a character of its own does not cut a word in
    // two. Digits count so that "mp3" is seen as one run, which PvQjSpellWords then drops.
    return c.isLetterOrNumber() || c.isMark();
}

bool IsApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// A slice of the idle pass stays short enough not to delay the next keystroke.
constexpr int kSliceMilliseconds = 5;
// Words remembered with the dictionary's answer before the memory starts afresh.
constexpr qsizetype kKnownWordsLimit = 200000;
// Much lower than the limit for known words, since an entry here holds a whole list of
// suggestions.
constexpr qsizetype kSuggestedWordsLimit = 1000;

// The marks of one paragraph: (start, length) of its misspelt words, valid while its text hashes the
// same and the generation is the marks' own.
class TPvQjSpellBlockData : public QTextBlockUserData {
public:
    // The start values match nothing: generations begin at 1 and no block has a length of -1.
    quint64 Generation = 0;
    size_t TextHash = 0;
    int TextLength = -1;
    QList<std::pair<int, int>> Misspelt;
};

TPvQjSpellBlockData* BlockData(const QTextBlock& block)
{
    // The user data of a block may belong to another class, and the cast then gives null, as it
    // does for a block without data.
    return dynamic_cast<TPvQjSpellBlockData*>(block.userData());
}

// One counter for the whole process, so marks created after others were deleted do not accept the
// results those left on the blocks.
quint64 NextGeneration()
{
    static quint64 generation = 0;
    return ++generation;
}

// The wave under a word from x1 to x2 with its top at y: 4 pixels a period, 2 pixels high.
void DrawWave(QPainter& painter, qreal x1, qreal x2, qreal y)
{
    // In right-to-left text the end of a word lies left of its start.
    if (x2 < x1)
        std::swap(x1, x2);
    QPolygonF wave;
    // From 10 to 16 the points lie at 10, 12, 14 and 16, alternately at y and y + 2. The 0.01
    // keeps rounding from losing the last point.
    for (qreal x = x1, up = 0; x <= x2 + 0.01; x += 2, up = 1 - up)
        wave << QPointF(x, y + 2 * up);
    // A stretch narrower than 2 pixels yields one point, and a polyline needs two.
    if (wave.size() == 1)
        wave << QPointF(x2, y);
    painter.drawPolyline(wave);
}

} // namespace

TPvQjSpeller::TPvQjSpeller(const QString& dictionaryBase, const QString& thesaurusBase, const QString& wordListFile)
    : m_dictionaryBase(dictionaryBase), m_wordListFile(wordListFile)
{
    const QString aff = dictionaryBase + QStringLiteral(".aff");
    const QString dic = dictionaryBase + QStringLiteral(".dic");
    // Both files are needed. Without them m_hunspell stays null, and IsCorrect then accepts every
    // word, so nothing is underlined.
    if (QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
        m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        // Must be known before LoadWordList runs, because Encode depends on it. Any encoding other
        // than UTF-8 is handled as Latin-1.
        m_utf8 = QString::fromStdString(m_hunspell->get_dict_encoding()).compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0;
        LoadWordList();
    }
    const QString idx = thesaurusBase + QStringLiteral(".idx");
    const QString dat = thesaurusBase + QStringLiteral(".dat");
    if (QFileInfo::exists(idx) && QFileInfo::exists(dat)) {
        m_thesaurus = std::make_unique<MyThes>(QFile::encodeName(idx).constData(), QFile::encodeName(dat).constData());
        const char* encoding = m_thesaurus->get_th_encoding();
        m_thesaurusUtf8 = !encoding || qstricmp(encoding, "UTF-8") == 0;
    }
}

// Defined here, where Hunspell and MyThes are complete types, as their deletion through unique_ptr
// requires.
TPvQjSpeller::~TPvQjSpeller() = default;

QByteArray TPvQjSpeller::Encode(const QString& word) const
{
    return m_utf8 ? word.toUtf8() : word.toLatin1();
}

QString TPvQjSpeller::Decode(const char* text) const
{
    return m_utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

// Called only once the dictionary is loaded. The list has one word a line, and a file that cannot
// be opened simply means no added words.
void TPvQjSpeller::LoadWordList()
{
    QFile file(m_wordListFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString word = in.readLine().trimmed();
        if (!word.isEmpty())
            m_hunspell->add(Encode(word).toStdString());
    }
}

bool TPvQjSpeller::IsCorrect(const QString& word) const
{
    if (!m_hunspell || word.isEmpty() || m_ignored.contains(word))
        return true;
    // Letters the dictionary's encoding cannot hold are not the dictionary's to judge.
    if (!m_utf8 && word.toLatin1() != Encode(word))
        return true;
    // Ignored words are tested before this lookup, so an old "misspelt" answer does no harm after
    // the word has been ignored, and IgnoreAll need not clear this memory.
    if (const auto known = m_known.constFind(word); known != m_known.constEnd())
        return *known;
    QString plain = word;
    // A typographic apostrophe is asked as a plain one. The answer is stored under the word as
    // typed, so each spelling gets its own entry.
    plain.replace(QChar(0x2019), QLatin1Char('\''));
    const bool correct = m_hunspell->spell(Encode(plain).toStdString());
    if (m_known.size() >= kKnownWordsLimit)
        m_known.clear();
    m_known.insert(word, correct);
    return correct;
}

QStringList TPvQjSpeller::Suggestions(const QString& word) const
{
    QStringList out;
    if (!m_hunspell || word.isEmpty())
        return out;
    if (const auto known = m_suggested.constFind(word); known != m_suggested.constEnd())
        return *known;
    for (const std::string& s : m_hunspell->suggest(Encode(word).toStdString()))
        out.append(Decode(s.c_str()));
    if (m_suggested.size() >= kSuggestedWordsLimit)
        m_suggested.clear();
    m_suggested.insert(word, out);
    return out;
}

void TPvQjSpeller::IgnoreAll(const QString& word)
{
    if (word.isEmpty() || m_ignored.contains(word))
        return;
    m_ignored.insert(word);
    // Suggestions computed before the change are dropped, and the signal makes the documents check
    // their paragraphs again.
    m_suggested.clear();
    emit WordsChanged();
}

// Accepts the word for this session first and writes it to the list afterwards, so a false result
// means only that the word will not outlast the program. A blank word counts as success and
// changes nothing.
bool TPvQjSpeller::AddToDictionary(const QString& word, QString* error)
{
    if (word.trimmed().isEmpty())
        return true;
    // Ignored from now on whatever happens to the list.
    m_ignored.insert(word);
    if (m_hunspell)
        m_hunspell->add(Encode(word).toStdString());
    m_suggested.clear();
    emit WordsChanged();
    QString reason;
    if (m_wordListFile.isEmpty())
        reason = QStringLiteral("no word list is set");
    else if (!QDir().mkpath(QFileInfo(m_wordListFile).absolutePath()))
        reason = QStringLiteral("its folder cannot be made");
    else {
        QFile file(m_wordListFile);
        // Appending creates the file if needed and keeps the earlier words. The flush is part of
        // the test because a buffered write may fail only when it reaches the disk.
        if (!file.open(QIODevice::Append | QIODevice::Text))
            reason = file.errorString();
        else if (file.write((word + QLatin1Char('\n')).toUtf8()) < 0 || !file.flush())
            reason = file.errorString();
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("The word list \"%1\" cannot be written (%2). \"%3\" is ignored until the program closes.")
                     .arg(QDir::toNativeSeparators(m_wordListFile), reason, word);
    return false;
}

QList<TPvQjThesaurusMeaning> TPvQjSpeller::Meanings(const QString& word) const
{
    QList<TPvQjThesaurusMeaning> out;
    if (!m_thesaurus || word.trimmed().isEmpty())
        return out;
    // The thesaurus has an encoding of its own, which can differ from that of the dictionary, so
    // Encode does not serve here.
    const QByteArray key = m_thesaurusUtf8 ? word.trimmed().toLower().toUtf8() : word.trimmed().toLower().toLatin1();
    mentry* entries = nullptr;
    const int count = m_thesaurus->Lookup(key.constData(), int(key.size()), &entries);
    auto decode = [this](const char* t) { return m_thesaurusUtf8 ? QString::fromUtf8(t) : QString::fromLatin1(t); };
    for (int i = 0; i < count; ++i) {
        TPvQjThesaurusMeaning m;
        m.Meaning = decode(entries[i].defn);
        for (int j = 0; j < entries[i].count; ++j)
            m.Synonyms.append(decode(entries[i].psyns[j]));
        out.append(m);
    }
    // MyThes allocated the entries and must free them with the same count. The decoded strings are
    // copies and remain valid.
    if (count > 0)
        m_thesaurus->CleanUpAfterLookup(&entries, count);
    return out;
}

TPvQjSpeller& TPvQjSpeller::Instance()
{
    auto& slot = InstanceSlot();
    // The paths are fixed when the first caller gets here. The file storage has to be set up
    // before that for the word list to lie in its settings folder.
    if (!slot)
        slot = std::make_unique<TPvQjSpeller>(DefaultDictionaryBase(), DefaultThesaurusBase(), DefaultWordListFile());
    return *slot;
}

void TPvQjSpeller::SetInstance(std::unique_ptr<TPvQjSpeller> speller)
{
    // Destroys the speller held until now, so references obtained from Instance earlier must no
    // longer be used.
    InstanceSlot() = std::move(speller);
}

QString TPvQjSpeller::DefaultDictionaryBase()
{
    return QStringLiteral("/usr/share/hunspell/en_US");
}

QString TPvQjSpeller::DefaultThesaurusBase()
{
    return QStringLiteral("/usr/share/mythes/th_en_US_v2");
}

QString TPvQjSpeller::DefaultWordListFile()
{
    const QString root = PvQjFileStorage ? PvQjFileStorage->SettingsRoot()
                                         : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(root).filePath(QStringLiteral("UserDictionary.dic"));
}

QString TPvQjSpeller::MissingDictionaryText()
{
    return QStringLiteral("The spelling dictionary is not installed (%1.dic), so spelling cannot be checked.")
        .arg(QDir::toNativeSeparators(Instance().DictionaryBase()));
}

// Returns start and length of the words to check. For "see e.g. don't" it gives (0, 3) and (9, 5):
// the run "e" is followed by a dot and a letter, so "e.g." is passed over. Runs with a digit are
// left out as well.
QList<std::pair<int, int>> PvQjSpellWords(const QString& text)
{
    QList<std::pair<int, int>> words;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        if (!IsWordChar(text[i])) {
            ++i;
            continue;
        }
        const int start = i;
        bool digit = false;
        // An apostrophe belongs to the word only before a letter, so "don't" stays whole while the
        // closing quote in 'word' is left outside.
        while (i < n && (IsWordChar(text[i]) || (IsApostrophe(text[i]) && i + 1 < n && text[i + 1].isLetter()))) {
            digit = digit || text[i].isDigit();
            ++i;
        }
        // Addresses and file names are not words: a dot or slash glued to the run.
        const bool glued = i < n && (text[i] == QLatin1Char('@') || text[i] == QLatin1Char('/') ||
                                     (text[i] == QLatin1Char('.') && i + 1 < n && IsWordChar(text[i + 1])));
        if (!digit && !glued)
            words.append({start, i - start});
        // Moves on to the next space; otherwise the remaining parts of an address would be taken
        // for words.
        while (i < n && !text[i].isSpace())
            ++i;
    }
    return words;
}

bool PvQjWordAt(const QTextCursor& at, QTextCursor& word)
{
    const QTextBlock block = at.block();
    // Word positions count from the start of the paragraph, cursor positions from the start of the
    // document. The end is included below, so a caret right behind a word still finds it; at least
    // one space separates two results, so only one can match.
    const int pos = at.position() - block.position();
    for (const auto& [start, length] : PvQjSpellWords(block.text()))
        if (pos >= start && pos <= start + length) {
            word = QTextCursor(at.document());
            word.setPosition(block.position() + start);
            word.setPosition(block.position() + start + length, QTextCursor::KeepAnchor);
            return true;
        }
    return false;
}

bool PvQjMisspeltWordAt(const QTextCursor& at, const TPvQjSpeller& speller, QTextCursor& word)
{
    QTextCursor found;
    if (!PvQjWordAt(at, found) || speller.IsCorrect(found.selectedText()))
        return false;
    // Set only on success, so the caller's cursor is untouched when the result is false.
    word = found;
    return true;
}

// The document is the parent and deletes the marks with itself. The object name set below is what
// Find looks for, so it must stay the same in both places.
TPvQjSpellMarks::TPvQjSpellMarks(QTextDocument* document, TPvQjSpeller* speller)
    : QObject(document), m_speller(speller), m_generation(NextGeneration())
{
    setObjectName(QStringLiteral("PvQjSpellMarks"));
    // An interval of 0 fires whenever the event loop has nothing else to do.
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this] { NextSlice(); });
    connect(Speller(), &TPvQjSpeller::WordsChanged, this, [this] {
        // The new generation must come first, so that a repaint caused by MarksChanged already
        // finds the old results out of date.
        m_generation = NextGeneration();
        emit MarksChanged();
        CheckInSlices();
    });
    CheckInSlices();
}

TPvQjSpellMarks::~TPvQjSpellMarks() = default;

TPvQjSpellMarks* TPvQjSpellMarks::Of(const QTextDocument* document)
{
    return qobject_cast<TPvQjSpellMarks*>(Find(document));
}

// Returns any child with the name, even one that the cast in Of rejects; painting then talks to it
// through MisspeltIn.
QObject* TPvQjSpellMarks::Find(const QTextDocument* document)
{
    return document ? document->findChild<QObject*>(QStringLiteral("PvQjSpellMarks"), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

// The pairs are flattened so that they can pass through a meta-object call as a plain list: (4, 5)
// and (12, 3) become 4, 5, 12, 3.
QList<int> TPvQjSpellMarks::MisspeltIn(int blockNumber)
{
    QList<int> out;
    for (const auto& [start, length] : Misspelt(Document()->findBlockByNumber(blockNumber)))
        out << start << length;
    return out;
}

QTextDocument* TPvQjSpellMarks::Document() const
{
    return static_cast<QTextDocument*>(parent());
}

// This is how edits are noticed: changed text gives another length or hash. The hash comes last
// because it has to read the whole paragraph.
bool TPvQjSpellMarks::IsCurrent(const QTextBlock& block) const
{
    const TPvQjSpellBlockData* data = BlockData(block);
    if (!data || data->Generation != m_generation || data->TextLength != block.length())
        return false;
    return data->TextHash == qHash(block.text());
}

void TPvQjSpellMarks::Check(QTextBlock block)
{
    const QString text = block.text();
    auto* data = BlockData(block);
    if (!data) {
        data = new TPvQjSpellBlockData;
        // The block takes ownership of the data.
        block.setUserData(data);
    }
    data->Generation = m_generation;
    data->TextHash = qHash(text);
    data->TextLength = block.length();
    data->Misspelt.clear();
    const TPvQjSpeller* speller = Speller();
    // The data is already stamped as current, so without a dictionary the paragraph counts as
    // checked and has no marks.
    if (!speller->IsAvailable())
        return;
    for (const auto& [start, length] : PvQjSpellWords(text))
        if (!speller->IsCorrect(text.mid(start, length)))
            data->Misspelt.append({start, length});
}

QList<std::pair<int, int>> TPvQjSpellMarks::Misspelt(const QTextBlock& block)
{
    if (!block.isValid())
        return {};
    if (!IsCurrent(block))
        Check(block);
    return BlockData(block)->Misspelt;
}

void TPvQjSpellMarks::CheckInSlices()
{
    // Starts over from the first paragraph; blocks that are still current cost only the
    // comparison.
    m_nextBlock = 0;
    if (Speller()->IsAvailable())
        m_slices.start();
}

void TPvQjSpellMarks::FinishChecking()
{
    // Runs the remaining slices at once. It ends because NextSlice stops the timer after the last
    // paragraph.
    while (m_slices.isActive())
        NextSlice();
}

void TPvQjSpellMarks::NextSlice()
{
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = Document()->findBlockByNumber(m_nextBlock);
    // Time is checked between paragraphs, so a long one is finished even past the limit. If an
    // edit shifts the block numbers between slices and one is missed, painting checks it when it
    // comes into view.
    while (block.isValid() && clock.elapsed() < kSliceMilliseconds) {
        if (!IsCurrent(block))
            Check(block);
        block = block.next();
        ++m_nextBlock;
    }
    if (!block.isValid())
        m_slices.stop();
}

TPvQjSpellMarks* PvQjUnderlineMisspelt(QAbstractScrollArea* view, QTextDocument* document)
{
    // Existing marks come back as they are, so repeated calls do not connect the viewport again.
    if (TPvQjSpellMarks* marks = TPvQjSpellMarks::Of(document))
        return marks;
    auto* marks = new TPvQjSpellMarks(document);
    QObject::connect(marks, &TPvQjSpellMarks::MarksChanged, view->viewport(), qOverload<>(&QWidget::update));
    return marks;
}

void PvQjPaintSpellMarks(QPainter& painter, QObject* marks, QTextBlock block, const QRect& area,
                         const std::function<QPointF(const QTextBlock&)>& origin)
{
    // Marks of this copy of the class are read directly, others through the meta-object.
    auto* own = qobject_cast<TPvQjSpellMarks*>(marks);
    // Gives the same pairs from either source; for a foreign object the flat list is put together
    // again two by two.
    auto misspelt = [&](const QTextBlock& b) {
        if (own)
            return own->Misspelt(b);
        QList<int> flat;
        QMetaObject::invokeMethod(marks, "MisspeltIn", Qt::DirectConnection, Q_RETURN_ARG(QList<int>, flat),
                                  Q_ARG(int, b.blockNumber()));
        QList<std::pair<int, int>> out;
        for (qsizetype i = 0; i + 1 < flat.size(); i += 2)
            out.append({flat[i], flat[i + 1]});
        return out;
    };
    painter.save();
    painter.setPen(QPen(QColor(Qt::red), 1));
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (; block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!block.isVisible() || !layout || layout->lineCount() == 0)
            continue;
        const QPointF at = origin(block);
        const QRectF bounds = layout->boundingRect().translated(at);
        if (bounds.top() > area.bottom()) {
            // The cells of a table row start above the end of the one before: go on through tables.
            if (!QTextCursor(block).currentTable())
                break;
            continue;
        }
        if (bounds.bottom() < area.top())
            continue;
        for (const auto& [start, length] : misspelt(block)) {
            const int end = start + length;
            // A word broken over lines gets one wave for each part. For characters 8 to 18, with a
            // line break at 12, they cover 8 to 12 and 12 to 18.
            for (int i = layout->lineForTextPosition(start).lineNumber(); i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                if (line.textStart() >= end)
                    break;
                const int from = std::max(start, line.textStart());
                const int to = std::min(end, line.textStart() + line.textLength());
                if (to <= from)
                    continue;
                const qreal baseline = at.y() + line.y() + line.ascent();
                DrawWave(painter, at.x() + line.cursorToX(from), at.x() + line.cursorToX(to),
                         baseline + std::min<qreal>(1, line.descent() - 2));
            }
        }
    }
    painter.restore();
}

void PvQjPaintSpellMarks(QTextEdit* view, const QRect& area)
{
    // Uses Find and not Of, so marks made by another copy of the class are painted as well.
    QObject* marks = TPvQjSpellMarks::Find(view->document());
    if (!marks)
        return;
    QTextBlock first = view->cursorForPosition(area.topLeft()).block();
    // Inside a table the row's first cell may reach higher than the cell hit.
    if (QTextTable* table = QTextCursor(first).currentTable()) {
        const QTextTableCell cell = table->cellAt(first.position());
        first = table->cellAt(cell.row(), 0).firstCursorPosition().block();
    }
    // Block rectangles are in document coordinates; subtracting the scroll position gives those of
    // the viewport, in which area is also expressed.
    const QPointF scroll(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    QAbstractTextDocumentLayout* documentLayout = view->document()->documentLayout();
    QPainter painter(view->viewport());
    painter.setClipRect(area);
    PvQjPaintSpellMarks(painter, marks, first, area, [&](const QTextBlock& block) {
        return documentLayout->blockBoundingRect(block).topLeft() - scroll;
    });
}
