/*
 * Keeps an ini file in memory as lines grouped by section, so comments, blank lines and order
 * survive a save. Lookups and key edits take the mutex and call sync, which in AutoSave mode
 * reloads a file whose signature has changed; edits end in changed, which in that mode saves at
 * once. In the other mode they wait in memory for UpdateFile. The typed readers and writers all go
 * through ReadString and WriteString. Failures are reported by a false result and errorString, not
 * by exceptions.
 */
#include "platform/IniFile.h"

#include "platform/Convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <mutex>
#include <vector>

#include <sys/stat.h>

namespace pv {
namespace {

// A key is written back from name and value, not from raw, so "a = 1" turns into "a=1" at the next
// save. Other lines return as they were read.
struct Line {
    bool isKey = false;
    QString name;  // keys: trimmed name as written
    QString value; // keys: trimmed value
    QString raw;   // other lines: the line as read
};

// A file may hold several sections with the same name. They stay separate here, and lookups go
// through all of them.
struct Section {
    QString name; // as written
    std::vector<Line> lines;
};

// What a file looked like when last read or written; an atomic save gives a new inode.
struct Signature {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    // Compares every field, so two missing files count as equal and a file that appears or
    // vanishes counts as changed.
    bool operator==(const Signature&) const = default;
};

Signature signatureOf(const QString& path)
{
    Signature s;
    struct stat st;
    // If stat fails, the defaults remain and the file counts as missing.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return s;
}

bool sameName(const QString& a, const QString& b)
{
    // "Main" and " main " are the same name, for sections and keys alike.
    return QStringView(a).trimmed().compare(QStringView(b).trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

struct IniFile::Impl {
    QString fileName;
    Mode mode;
    // The lines before the first section header. They are never treated as keys, even with an '='
    // in them.
    std::vector<Line> preamble;
    std::vector<Section> sections;
    bool bom = false;
    bool crlf = false;
    // Set while memory holds changes that have not reached the disk.
    bool modified = false;
    bool loadFailed = false; // the file exists but could not be read: never overwrite it
    QString error;
    // The state of the file that the content in memory corresponds to; sync compares against it.
    Signature known;
    // Mutable because the const readers lock it too.
    mutable std::recursive_mutex mutex;

    void clearContent()
    {
        preamble.clear();
        sections.clear();
    }

    void load()
    {
        clearContent();
        bom = false;
        crlf = false;
        modified = false;
        loadFailed = false;
        error.clear();
        // Taken before reading, so a change made during the read differs from it and leads to
        // another load at the next sync.
        known = signatureOf(fileName);
        // A missing file is no error: it starts as empty content and is created by the first save.
        if (!known.exists)
            return;
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly)) {
            loadFailed = true;
            error = QStringLiteral("Cannot read %1: %2").arg(fileName, f.errorString());
            return;
        }
        QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            loadFailed = true;
            error = QStringLiteral("Cannot read %1: %2").arg(fileName, f.errorString());
            return;
        }
        // Remembered so that serialize can put the mark back, and removed so that it does not
        // stick to the first line.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bom = true;
            bytes.remove(0, 3);
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(bytes);
        if (utf8.hasError()) // a file from a single-byte code page: keep every byte readable
            text = QString::fromLatin1(bytes);
        // A single CRLF is enough for every line to be written with CRLF later.
        crlf = text.contains(QLatin1String("\r\n"));
        parse(text);
    }

    void parse(const QString& text)
    {
        // Points into a vector that may move when it grows, so it is set again right after each
        // push_back.
        Section* current = nullptr;
        const int n = text.size();
        int start = 0;
        // Runs one step past the end so that a last line without a line break is still stored.
        for (int k = 0; k <= n; ++k) {
            if (k < n && text[k] != QLatin1Char('\r') && text[k] != QLatin1Char('\n'))
                continue;
            // Text that ends in a line break does not get an extra empty line.
            if (k == n && start == n)
                break;
            const QString raw = text.mid(start, k - start);
            // CRLF counts as one break; a CR or LF on its own also ends a line.
            if (k < n && text[k] == QLatin1Char('\r') && k + 1 < n && text[k + 1] == QLatin1Char('\n'))
                ++k;
            start = k + 1;

            const QString t = raw.trimmed();
            Line line;
            line.raw = raw;
            if (t.startsWith(QLatin1Char('['))) {
                // The last bracket closes the name, so "[a]b]" names the section a]b. Text after
                // it is dropped, and a header with no closing bracket stays as an ordinary line.
                const int close = t.lastIndexOf(QLatin1Char(']'));
                if (close > 0) {
                    sections.push_back(Section{t.mid(1, close - 1).trimmed(), {}});
                    current = &sections.back();
                    continue;
                }
            } else if (current && !t.startsWith(QLatin1Char(';'))) {
                // The first '=' splits the line, so a value may contain more of them: "x=a=b"
                // gives x and a=b.
                const int eq = t.indexOf(QLatin1Char('='));
                if (eq > 0) {
                    line.isKey = true;
                    line.name = t.left(eq).trimmed();
                    line.value = t.mid(eq + 1).trimmed();
                    if (line.name.isEmpty())
                        line.isKey = false;
                }
            }
            (current ? current->lines : preamble).push_back(std::move(line));
        }
    }

    QByteArray serialize() const
    {
        // Every line gets the ending, the last one included, and the text is always written as
        // UTF-8, also after a Latin-1 read.
        const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        QString out;
        auto put = [&](const Line& l) {
            out += l.isKey ? l.name + QLatin1Char('=') + l.value : l.raw;
            out += eol;
        };
        for (const Line& l : preamble)
            put(l);
        for (const Section& s : sections) {
            out += QLatin1Char('[') + s.name + QLatin1Char(']') + eol;
            for (const Line& l : s.lines)
                put(l);
        }
        QByteArray bytes = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        bytes += out.toUtf8();
        return bytes;
    }

    bool save()
    {
        // Memory is empty after a failed read, and saving it would wipe the file.
        if (loadFailed) {
            error = QStringLiteral("Not saved: %1 could not be read and would lose its content").arg(fileName);
            return false;
        }
        const QFileInfo info(fileName);
        if (!QDir().mkpath(info.absolutePath())) {
            error = QStringLiteral("Cannot create the folder %1").arg(info.absolutePath());
            return false;
        }
        // QSaveFile writes to a temporary file that replaces the real one only at commit, so a
        // failed write leaves the old content in place.
        QSaveFile f(fileName);
        if (!f.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("Cannot write %1: %2").arg(fileName, f.errorString());
            return false;
        }
        const QByteArray bytes = serialize();
        if (f.write(bytes) != bytes.size() || !f.commit()) {
            error = QStringLiteral("Cannot write %1: %2").arg(fileName, f.errorString());
            return false;
        }
        error.clear();
        modified = false;
        // Without the new signature the next sync would take our own save for a change by someone
        // else and reload.
        known = signatureOf(fileName);
        return true;
    }

    // AutoSave mode sees changes made to the file by others.
    void sync()
    {
        // A reload rebuilds the vectors and drops unsaved changes, so sync must run before any
        // pointer to a section or line is taken.
        if (mode == Mode::AutoSave && !(signatureOf(fileName) == known))
            load();
    }

    bool changed()
    {
        // Stays set when the save fails, which lets a later write try again.
        modified = true;
        return mode == Mode::AutoSave ? save() : true;
    }

    const Line* findKey(const QString& section, const QString& ident) const
    {
        // The first match in file order wins, across all sections of that name. The pointer holds
        // only until the content changes.
        for (const Section& s : sections)
            if (sameName(s.name, section))
                for (const Line& l : s.lines)
                    if (l.isKey && sameName(l.name, ident))
                        return &l;
        return nullptr;
    }

    QString readValue(const Line& l) const
    {
        const QString& v = l.value;
        // Quotes are removed only in AutoSave mode and only as a matching pair; the length test
        // keeps a lone quote as it is.
        if (mode == Mode::AutoSave && v.size() >= 2 && v.front() == v.back()
            && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')))
            return v.mid(1, v.size() - 2);
        return v;
    }
};

IniFile::IniFile(const QString& fileName, Mode mode) : d(std::make_unique<Impl>())
{
    d->fileName = fileName;
    d->mode = mode;
    // A file that cannot be read does not throw here; errorString tells.
    d->load();
}

// Defined where Impl is complete, as unique_ptr needs for deleting it. Unsaved changes are not
// written.
IniFile::~IniFile() = default;

QString IniFile::FileName() const
{
    std::lock_guard lk(d->mutex);
    return d->fileName;
}

IniFile::Mode IniFile::mode() const
{
    // Needs no lock, since the mode is set only in the constructor.
    return d->mode;
}

QString IniFile::errorString() const
{
    std::lock_guard lk(d->mutex);
    return d->error;
}

bool IniFile::Modified() const
{
    std::lock_guard lk(d->mutex);
    return d->modified;
}

QString IniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    std::lock_guard lk(d->mutex);
    d->sync();
    const Line* l = d->findKey(section, ident);
    // The default is for a missing key only; a key with an empty value gives an empty string.
    return l ? d->readValue(*l) : defaultValue;
}

int IniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    // The default goes to StrToIntDef rather than to ReadString, so one fallback serves both a
    // missing key and text that is no number.
    return StrToIntDef(ReadString(section, ident, QString()), defaultValue);
}

bool IniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    // Any number other than 0 is true, and the default travels as 1 or 0.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const
{
    return StrToFloatDef(ReadString(section, ident, QString()), defaultValue);
}

TDateTime IniFile::ReadDateTime(const QString& section, const QString& ident, TDateTime defaultValue) const
{
    const QString text = ReadString(section, ident, QString()).trimmed();
    if (text.isEmpty())
        return defaultValue;
    double number;
    // A plain number is taken as the date-time double itself. ISO text with a time comes next and
    // a bare ISO date last; text that fits none gives the default.
    if (TryStrToFloat(text, number))
        return number;
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (dt.isValid())
        return fromQDateTime(dt);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? fromQDate(date) : defaultValue;
}

bool IniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    const QString name = ident.trimmed();
    const QString sectionName = section.trimmed();
    std::lock_guard lk(d->mutex);
    // Such names would not survive a reload: "a=b" would be split at the '=', and a leading ';'
    // would turn the key into a comment.
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || name.contains(QLatin1Char('\n'))
        || name.contains(QLatin1Char('\r')) || name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char(';'))) {
        d->error = QStringLiteral("Invalid key name \"%1\"").arg(ident);
        return false;
    }
    if (sectionName.isEmpty() || sectionName.contains(QLatin1Char('\n')) || sectionName.contains(QLatin1Char('\r'))) {
        d->error = QStringLiteral("Invalid section name \"%1\"").arg(section);
        return false;
    }
    QString v = value;
    // A value must stay on one line. The pair is replaced first so that CRLF gives one blank and
    // not two; trimming then matches what parse would read back.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    v = v.trimmed();
    d->sync();

    // The first section of that name receives the key if none of them has it yet.
    Section* first = nullptr;
    for (Section& s : d->sections) {
        if (!sameName(s.name, section))
            continue;
        if (!first)
            first = &s;
        for (Line& l : s.lines) {
            if (l.isKey && sameName(l.name, name)) {
                // An unchanged value costs no write, unless an earlier save failed and changes are
                // still waiting.
                if (l.value == v && d->mode == Mode::AutoSave && !d->modified)
                    return true;
                l.value = v;
                return d->changed();
            }
        }
    }
    Line line;
    line.isKey = true;
    line.name = name;
    line.value = v;
    if (!first) {
        // A new section goes to the end, after one blank line.
        std::vector<Line>& before = d->sections.empty() ? d->preamble : d->sections.back().lines;
        const bool endsBlank = !before.empty() && !before.back().isKey && before.back().raw.trimmed().isEmpty();
        // A file with no lines yet starts directly with the header, and an existing blank line is
        // not doubled.
        if (!endsBlank && (!d->preamble.empty() || !d->sections.empty()))
            before.push_back(Line{});
        d->sections.push_back(Section{sectionName, {}});
        first = &d->sections.back();
        first->lines.push_back(std::move(line));
    } else {
        // After the section's last key, before trailing blank lines and comments.
        auto pos = first->lines.begin();
        for (auto it = first->lines.begin(); it != first->lines.end(); ++it)
            if (it->isKey)
                pos = it + 1;
        // In a section without keys pos is still the beginning, so the key lands right below the
        // header.
        first->lines.insert(pos, std::move(line));
    }
    return d->changed();
}

bool IniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    return WriteString(section, ident, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    return WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
    return WriteString(section, ident, FloatToStr(value));
}

bool IniFile::WriteDateTime(const QString& section, const QString& ident, TDateTime value)
{
    const QDateTime dt = toQDateTime(value);
    QString text;
    // An unset or unusable time is stored as an empty value, which ReadDateTime answers with its
    // default. Milliseconds are written only when they are not zero.
    if (dt.isValid())
        text = dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz") : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return WriteString(section, ident, text);
}

QStringList IniFile::ReadSection(const QString& section) const
{
    std::lock_guard lk(d->mutex);
    d->sync();
    QStringList out;
    for (const Section& s : d->sections)
        if (sameName(s.name, section))
            for (const Line& l : s.lines)
                if (l.isKey)
                    out << l.name;
    return out;
}

QStringList IniFile::ReadSections() const
{
    std::lock_guard lk(d->mutex);
    d->sync();
    QStringList out;
    for (const Section& s : d->sections) {
        bool seen = false;
        // Sections that repeat a name are listed once, in the spelling that comes first.
        for (const QString& n : out)
            seen = seen || sameName(n, s.name);
        if (!seen)
            out << s.name;
    }
    return out;
}

QStringList IniFile::ReadSectionValues(const QString& section) const
{
    std::lock_guard lk(d->mutex);
    d->sync();
    QStringList out;
    for (const Section& s : d->sections)
        if (sameName(s.name, section))
            for (const Line& l : s.lines)
                if (l.isKey)
                    out << l.name + QLatin1Char('=') + d->readValue(l);
    return out;
}

bool IniFile::SectionExists(const QString& section) const
{
    std::lock_guard lk(d->mutex);
    d->sync();
    for (const Section& s : d->sections)
        if (sameName(s.name, section))
            return true;
    return false;
}

bool IniFile::ValueExists(const QString& section, const QString& ident) const
{
    std::lock_guard lk(d->mutex);
    d->sync();
    return d->findKey(section, ident) != nullptr;
}

bool IniFile::EraseSection(const QString& section)
{
    std::lock_guard lk(d->mutex);
    d->sync();
    const auto before = d->sections.size();
    std::erase_if(d->sections, [&](const Section& s) { return sameName(s.name, section); });
    // Removing a section that does not exist counts as success and writes nothing. Comments inside
    // an erased section go with it.
    return d->sections.size() == before ? true : d->changed();
}

bool IniFile::DeleteKey(const QString& section, const QString& ident)
{
    std::lock_guard lk(d->mutex);
    d->sync();
    bool removed = false;
    // Removes every copy of the key, or a later duplicate would become the value that is read.
    for (Section& s : d->sections)
        if (sameName(s.name, section))
            removed |= std::erase_if(s.lines, [&](const Line& l) { return l.isKey && sameName(l.name, ident); }) > 0;
    return removed ? d->changed() : true;
}

bool IniFile::Clear()
{
    std::lock_guard lk(d->mutex);
    // No sync is needed first, since whatever the file holds is to go anyway.
    d->clearContent();
    if (d->mode == Mode::AutoSave)
        d->loadFailed = false; // emptying is what was asked for
    return d->changed();
}

bool IniFile::UpdateFile()
{
    std::lock_guard lk(d->mutex);
    // Writes in either mode, even without changes and without a sync, so the content in memory
    // replaces what is on disk.
    return d->save();
}

void IniFile::Rename(const QString& fileName, bool reload)
{
    std::lock_guard lk(d->mutex);
    d->fileName = fileName;
    if (reload) {
        d->load();
    } else {
        // The content in memory is kept for the new name. Taking that file's signature as known
        // stops sync from loading it over this content; nothing is written until the next change
        // or UpdateFile.
        d->loadFailed = false;
        d->known = signatureOf(fileName);
    }
}

} // namespace pv
