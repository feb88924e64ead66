#include "editor/PvQjSpelling.h"

#include "core/PvQjFileStorage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextStream>
#include <hunspell/hunspell.hxx>
#include <mythes.hxx>

namespace {

std::unique_ptr<TPvQjSpeller>& InstanceSlot()
{
    static std::unique_ptr<TPvQjSpeller> speller;
    return speller;
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

bool IsApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// A slice of the idle pass stays short enough not to delay the next keystroke.
constexpr int kSliceMilliseconds = 5;

} // namespace

TPvQjSpeller::TPvQjSpeller(const QString& dictionaryBase, const QString& thesaurusBase, const QString& wordListFile)
    : m_dictionaryBase(dictionaryBase), m_wordListFile(wordListFile)
{
    const QString aff = dictionaryBase + QStringLiteral(".aff");
    const QString dic = dictionaryBase + QStringLiteral(".dic");
    if (QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
        m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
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

TPvQjSpeller::~TPvQjSpeller() = default;

QByteArray TPvQjSpeller::Encode(const QString& word) const
{
    return m_utf8 ? word.toUtf8() : word.toLatin1();
}

QString TPvQjSpeller::Decode(const char* text) const
{
    return m_utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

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
    QString plain = word;
    plain.replace(QChar(0x2019), QLatin1Char('\''));
    return m_hunspell->spell(Encode(plain).toStdString());
}

QStringList TPvQjSpeller::Suggestions(const QString& word) const
{
    QStringList out;
    if (!m_hunspell || word.isEmpty())
        return out;
    for (const std::string& s : m_hunspell->suggest(Encode(word).toStdString()))
        out.append(Decode(s.c_str()));
    return out;
}

void TPvQjSpeller::IgnoreAll(const QString& word)
{
    if (word.isEmpty() || m_ignored.contains(word))
        return;
    m_ignored.insert(word);
    emit WordsChanged();
}

bool TPvQjSpeller::AddToDictionary(const QString& word, QString* error)
{
    if (word.trimmed().isEmpty())
        return true;
    // Ignored from now on whatever happens to the list.
    m_ignored.insert(word);
    if (m_hunspell)
        m_hunspell->add(Encode(word).toStdString());
    emit WordsChanged();
    QString reason;
    if (m_wordListFile.isEmpty())
        reason = QStringLiteral("no word list is set");
    else if (!QDir().mkpath(QFileInfo(m_wordListFile).absolutePath()))
        reason = QStringLiteral("its folder cannot be made");
    else {
        QFile file(m_wordListFile);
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
    if (count > 0)
        m_thesaurus->CleanUpAfterLookup(&entries, count);
    return out;
}

TPvQjSpeller& TPvQjSpeller::Instance()
{
    auto& slot = InstanceSlot();
    if (!slot)
        slot = std::make_unique<TPvQjSpeller>(DefaultDictionaryBase(), DefaultThesaurusBase(), DefaultWordListFile());
    return *slot;
}

void TPvQjSpeller::SetInstance(std::unique_ptr<TPvQjSpeller> speller)
{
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
        while (i < n && (IsWordChar(text[i]) || (IsApostrophe(text[i]) && i + 1 < n && text[i + 1].isLetter()))) {
            digit = digit || text[i].isDigit();
            ++i;
        }
        // Addresses and file names are not words: a dot or slash glued to the run.
        const bool glued = i < n && (text[i] == QLatin1Char('@') || text[i] == QLatin1Char('/') ||
                                     (text[i] == QLatin1Char('.') && i + 1 < n && IsWordChar(text[i + 1])));
        if (!digit && !glued)
            words.append({start, i - start});
        while (i < n && !text[i].isSpace())
            ++i;
    }
    return words;
}

bool PvQjWordAt(const QTextCursor& at, QTextCursor& word)
{
    const QTextBlock block = at.block();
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
    word = found;
    return true;
}

TPvQjSpellHighlighter::TPvQjSpellHighlighter(QTextDocument* document, TPvQjSpeller* speller)
    : QSyntaxHighlighter(document), m_speller(speller)
{
    m_misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    m_misspelt.setUnderlineColor(Qt::red);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this] { NextSlice(); });
    connect(Speller(), &TPvQjSpeller::WordsChanged, this, [this] { CheckInSlices(); });
    // Qt runs its own pass over the whole document on the next turn of the event loop: it finds
    // nothing to check, and the slices start after it.
    m_deferred = true;
    QTimer::singleShot(0, this, [this] {
        m_deferred = false;
        CheckInSlices();
    });
}

void TPvQjSpellHighlighter::CheckInSlices()
{
    m_nextBlock = 0;
    if (document() && Speller()->IsAvailable())
        m_slices.start();
}

void TPvQjSpellHighlighter::FinishChecking()
{
    if (m_deferred) {
        m_deferred = false;
        CheckInSlices();
    }
    while (m_slices.isActive())
        NextSlice();
}

void TPvQjSpellHighlighter::NextSlice()
{
    QTextDocument* doc = document();
    if (!doc) {
        m_slices.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = doc->findBlockByNumber(m_nextBlock);
    while (block.isValid() && clock.elapsed() < kSliceMilliseconds) {
        // Re-highlighting lays the paragraph out again: only where an underline comes or goes.
        if (NeedsRehighlight(block))
            rehighlightBlock(block);
        block = block.next();
        ++m_nextBlock;
    }
    if (!block.isValid())
        m_slices.stop();
}

bool TPvQjSpellHighlighter::NeedsRehighlight(const QTextBlock& block) const
{
    if (const QTextLayout* layout = block.layout())
        for (const QTextLayout::FormatRange& range : layout->formats())
            if (IsMisspeltFormat(range.format))
                return true;
    const TPvQjSpeller* speller = Speller();
    const QString text = block.text();
    for (const auto& [start, length] : PvQjSpellWords(text))
        if (!speller->IsCorrect(text.mid(start, length)))
            return true;
    return false;
}

bool TPvQjSpellHighlighter::IsMisspeltFormat(const QTextCharFormat& format)
{
    return format.underlineStyle() == QTextCharFormat::SpellCheckUnderline;
}

void TPvQjSpellHighlighter::highlightBlock(const QString& text)
{
    const TPvQjSpeller* speller = Speller();
    if (m_deferred || !speller->IsAvailable())
        return;
    for (const auto& [start, length] : PvQjSpellWords(text))
        if (!speller->IsCorrect(text.mid(start, length)))
            setFormat(start, length, m_misspelt);
}
