/*
 * Writes, lists and unpacks zip archives through libzip, with progress reports and cancelling.
 * Writing gathers Entry records (source path plus archive name) for writeEntries, and the file
 * data is read only when zip_close pulls it through a callback. Unpacking goes in stages: check
 * the entries, check the disk space, write the files under hidden names, then rename them into
 * place. From the first folder made, a journal records the changes on disk, so that an exception
 * on the way undoes them. Errors raised here are EZipError, and a cancel is EZipAbort.
 */
#include "system_service/PvZipEngine.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <zip.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kReportStep = 1 << 20; // a progress report at least every MiB of an item
constexpr qint64 kBlock = 256 * 1024;

// Gives 0 for an empty item, even a finished one. Above 214747 bytes the size is divided first:
// 500000 of 1000050 gives 500000 / 10000 = 50. The divisor is then at least 2147, so the rounding
// cannot lift a finished item above 100. Small sizes multiply first to stay exact: 3 of 8 gives
// 37.
int itemPercent(qint64 position, qint64 size)
{
    if (position <= 0 || size <= 0)
        return 0;
    if (size > 214747)
        return int(position / (size / 100));
    return int(position * 100 / size);
}

QString archiveError(zip_t* za)
{
    return QString::fromLocal8Bit(zip_strerror(za));
}

QString openError(int code)
{
    // When zip_open fails there is no archive handle to ask, only a code, so a temporary
    // zip_error_t turns it into text. The text is copied before zip_error_fini, because it may
    // belong to that structure.
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

bool isInside(const QString& canonicalPath, const QString& canonicalRoot)
{
    // Compares text only, so both paths must be canonical already. The added slash keeps
    // /data/outer from passing as part of /data/out.
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

// Files by name or by wildcard in the name part.
QStringList expandPattern(const QString& pattern)
{
    const QFileInfo info(pattern);
    const QString name = info.fileName();
    // A plain name is returned without looking whether it exists; zipFiles makes that check. A
    // wildcard that matches nothing gives an empty list, not an error.
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')))
        return {info.absoluteFilePath()};
    QStringList out;
    const QDir dir = info.absoluteDir();
    for (const QFileInfo& f : dir.entryInfoList({name}, QDir::Files | QDir::Hidden, QDir::Name))
        out << f.absoluteFilePath();
    return out;
}

// Needs at least one file, because it starts from files.first(). Whole path parts are compared, so
// /a/bc and /a/bd share only /a. For /x and /etc/y only the empty part before the first slash is
// left, which joins to an empty string and is returned as "/".
QString commonFolder(const QStringList& files)
{
    QStringList common = QFileInfo(files.first()).absolutePath().split(QLatin1Char('/'));
    for (const QString& f : files) {
        const QStringList parts = QFileInfo(f).absolutePath().split(QLatin1Char('/'));
        qsizetype n = 0;
        while (n < common.size() && n < parts.size() && common[n] == parts[n])
            ++n;
        common.resize(n);
    }
    const QString joined = common.join(QLatin1Char('/'));
    return joined.isEmpty() ? QStringLiteral("/") : joined;
}

} // namespace

// Accepts only relative names that cannot climb out by their text. Backslashes count as
// separators, so "..\x" is refused like "../x", while "a..b" passes because ".." must be a whole
// part. Existing links on disk are not seen here; makeFolders deals with those.
bool pv::isSafeArchiveName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return false; // a drive letter
    if (name.contains(QChar(0)))
        return false;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString& p) { return p == QLatin1String(".."); });
}

// One file handed to libzip: opened only while libzip reads it, reporting progress and cancelling.
struct PvZipSourceState {
    TPvZipEngine* engine = nullptr;
    // Points at the record in writeEntries that the sources of one archive share, so the totals
    // run on from file to file. It must outlive zip_close and zip_discard.
    TPvZipProgressInfoRec* progress = nullptr;
    QString path;
    QString name;
    qint64 size = 0;
    time_t mtime = 0;
    int number = 0;
    qint64 position = 0;
    qint64 lastReport = 0;
    QFile file;
    // Holds the last failure of this source until libzip asks for it with ZIP_SOURCE_ERROR.
    zip_error_t error;

    void report()
    {
        progress->ItemName = name;
        progress->ItemNumber = number;
        progress->ItemSize = size;
        progress->ItemPosition = position;
        progress->ItemPercent = itemPercent(position, size);
        engine->report(*progress);
        lastReport = position;
    }

    // libzip drives one file through this function, chiefly open, read until 0, close, and at last
    // free. No failure of its own is thrown through the C library: it stores the error and returns
    // -1, which makes zip_close fail in writeEntries.
    static zip_int64_t callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* s = static_cast<PvZipSourceState*>(user);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            s->file.setFileName(s->path);
            if (!s->file.open(QIODevice::ReadOnly)) {
                zip_error_set(&s->error, ZIP_ER_OPEN, errno);
                return -1;
            }
            s->position = 0;
            if (s->engine->m_fileStart)
                s->engine->m_fileStart(s->name);
            s->report();
            return 0;
        case ZIP_SOURCE_READ: {
            if (s->engine->cancelled()) {
                zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
                return -1;
            }
            const qint64 n = s->file.read(static_cast<char*>(data), qint64(len));
            if (n < 0) {
                zip_error_set(&s->error, ZIP_ER_READ, errno);
                return -1;
            }
            s->position += n;
            s->progress->TotalPosition += n;
            s->progress->Written = s->progress->TotalPosition;
            if (s->progress->TotalSize > 0)
                s->progress->TotalPercent = int(s->progress->TotalPosition * 100 / s->progress->TotalSize);
            // The read that returns 0 marks the end of the file and reports once more, so even a
            // file shorter than one step gets a closing report.
            if (n == 0 || s->position - s->lastReport >= kReportStep)
                s->report();
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            s->file.close();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            // Only the size and time noted when the entry was added are declared valid; libzip
            // works out the rest itself.
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            st->size = zip_uint64_t(s->size);
            st->mtime = s->mtime;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, len);
        case ZIP_SOURCE_FREE:
            // libzip sends this command last, and the state was created with new for this one
            // source, so it deletes itself here. Nothing may touch s afterwards.
            zip_error_fini(&s->error);
            delete s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list must end with -1. Seeking is not offered, so libzip reads the file straight
            // through.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// Turns the cancel request into an exception of its own type, so callers can tell a cancel from a
// failure. Call it only from our own frames, not from inside the libzip callback.
void TPvZipEngine::checkCancel() const
{
    if (cancelled())
        throw pv::EZipAbort(QStringLiteral("Operation aborted"));
}

void TPvZipEngine::report(TPvZipProgressInfoRec& rec)
{
    rec.Operation = m_operation;
    if (m_progress)
        m_progress(rec);
}

// Adds the entries to the archive, creating it if needed. An Entry with an empty source stands for
// a folder, and its name ends in a slash.
void TPvZipEngine::writeEntries(const QString& archive, const QList<Entry>& entries)
{
    checkCancel();
    if (entries.isEmpty())
        throw pv::EZipError(QStringLiteral("No files to add to %1").arg(archive));
    int code = 0;
    // ZIP_CREATE without truncation keeps what an existing archive holds: entries with other names
    // stay, and those with the same name are replaced below.
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE, &code);
    if (!za)
        throw pv::EZipError(QStringLiteral("Cannot open %1: %2").arg(archive, openError(code)));

    TPvZipProgressInfoRec progress;
    progress.ItemCount = int(entries.size());
    // The total is summed before any reading, because the callback divides by it to get the
    // overall percentage.
    for (const Entry& e : entries)
        if (!e.source.isEmpty())
            progress.TotalSize += QFileInfo(e.source).size();

    int number = 0;
    for (const Entry& e : entries) {
        ++number;
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index = -1;
        if (e.source.isEmpty()) {
            // Adding a folder name that is already present would fail, so an existing entry is
            // looked up and reused first.
            index = zip_name_locate(za, name.constData(), ZIP_FL_ENC_UTF_8);
            if (index < 0)
                index = zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            const QFileInfo info(e.source);
            auto* state = new PvZipSourceState;
            zip_error_init(&state->error);
            state->engine = this;
            state->progress = &progress;
            state->path = e.source;
            state->name = e.name;
            state->size = info.size();
            state->mtime = time_t(info.lastModified().toSecsSinceEpoch());
            state->number = number;
            zip_error_t err;
            zip_error_init(&err);
            zip_source_t* src = zip_source_function_create(&PvZipSourceState::callback, state, &err);
            zip_error_fini(&err);
            // Without a source, libzip never took charge of the state, so it is freed by hand.
            // Once the source exists, only ZIP_SOURCE_FREE may delete it.
            if (!src) {
                zip_error_fini(&state->error);
                delete state;
            } else {
                // On success the archive owns the source. On failure it is still ours, and
                // zip_source_free then deletes the state through the callback.
                index = zip_file_add(za, name.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
                if (index < 0)
                    zip_source_free(src);
                else
                    zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
            }
        }
        if (index < 0) {
            // The message is copied before zip_discard, which frees the archive and its error
            // text. Discarding drops all pending changes, so an existing archive stays as it was.
            const QString why = archiveError(za);
            zip_discard(za);
            throw pv::EZipError(QStringLiteral("Cannot add %1: %2").arg(e.name, why));
        }
        const QFileInfo info(e.source.isEmpty() ? QString() : e.source);
        // Unix keeps the file type and permissions in the upper 16 bits of the attributes. An
        // executable file has mode 0100755, or 0x81ED, stored as 0x81ED0000; extractAll shifts it
        // back down.
        const mode_t mode = e.source.isEmpty() ? (S_IFDIR | 0755) : (S_IFREG | (info.isExecutable() ? 0755 : 0644));
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    // The sources are read and compressed here, so most of the time passes in this call. A failed
    // zip_close leaves the handle open, hence the discard. The cancel check comes before the
    // general error because a cancelled read also shows up as a failed close.
    if (zip_close(za) != 0) {
        const QString why = archiveError(za);
        zip_discard(za);
        checkCancel();
        throw pv::EZipError(QStringLiteral("Cannot write %1: %2").arg(archive, why));
    }
}

// Resolves all patterns and checks every file before the archive is opened, so a missing file
// changes nothing on disk.
void TPvZipEngine::zipFiles(const QString& archive, const QStringList& patterns)
{
    QStringList files;
    for (const QString& pattern : patterns)
        if (!pattern.isEmpty())
            files << expandPattern(pattern);
    for (const QString& f : files)
        if (!QFileInfo(f).isFile())
            throw pv::EZipError(QStringLiteral("File not found: %1").arg(f));
    if (files.isEmpty())
        throw pv::EZipError(QStringLiteral("No files to add to %1").arg(archive));
    // Entry names are relative to the deepest shared folder: /a/b/x.txt and /a/c/y.txt are stored
    // as b/x.txt and c/y.txt. A single file is stored under its bare name.
    const QString common = commonFolder(files);
    const QDir base(common);
    QList<Entry> entries;
    for (const QString& f : files)
        entries.append({f, base.relativeFilePath(f)});
    writeEntries(archive, entries);
}

// Stores the contents of root under relative names; root itself gets no entry. An empty folder
// therefore yields no entries, and writeEntries throws.
void TPvZipEngine::zipFolder(const QString& archive, const QString& root)
{
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir())
        throw pv::EZipError(QStringLiteral("Folder not found: %1").arg(root));
    const QDir base(rootInfo.absoluteFilePath());
    const QString self = QFileInfo(archive).absoluteFilePath();
    QList<Entry> entries;
    QDirIterator it(base.absolutePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString path = info.absoluteFilePath();
        // An archive lying inside the folder from an earlier run must not be packed into itself.
        if (path == self)
            continue;
        const QString rel = base.relativeFilePath(path);
        // Folders get an empty source and a trailing slash, the form writeEntries expects, which
        // also preserves empty folders. Anything neither folder nor regular file, such as a socket
        // or a broken link, is left out.
        if (info.isDir())
            entries.append({QString(), rel + QLatin1Char('/')});
        else if (info.isFile())
            entries.append({path, rel});
    }
    // Directory order is arbitrary; sorting makes the entry order repeatable. It also puts a
    // folder before its contents, since "a/" is a prefix of "a/b".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    writeEntries(archive, entries);
}

namespace {
struct ZipCloser {
    // Discard fits here because these handles are opened read-only and have nothing to write back.
    void operator()(zip_t* za) const { zip_discard(za); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, FileCloser>;

ZipPtr openForReading(const QString& archive)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!za)
        throw pv::EZipError(QStringLiteral("Cannot open %1: %2").arg(archive, openError(code)));
    return ZipPtr(za);
}

QString entryName(zip_t* za, zip_uint64_t i)
{
    // With the guessing flag libzip returns UTF-8, converting older encodings. A null name becomes
    // an empty string, which list skips and extractAll refuses.
    const char* raw = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
    return raw ? QString::fromUtf8(raw) : QString();
}
} // namespace

QStringList TPvZipEngine::list(const QString& archive)
{
    ZipPtr za = openForReading(archive);
    QStringList names;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = entryName(za.get(), zip_uint64_t(i));
        // Folder entries are recognised by their trailing slash and left out, so an archive of
        // empty folders gives an empty list.
        if (!name.isEmpty() && !name.endsWith(QLatin1Char('/')))
            names << name;
    }
    return names;
}


namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// What one extraction changed on disk, so that a failed one can put the target back as it was.
class ExtractJournal {
public:
    // Call the recording methods only after the change has succeeded: rollback trusts each step
    // and would otherwise remove something this extraction did not make.
    void folderMade(const QString& path) { m_steps.push_back({Step::Folder, QFile::encodeName(path), {}}); }
    void fileMade(const QString& path) { m_steps.push_back({Step::File, QFile::encodeName(path), {}}); }
    void movedAside(const QString& original, const QString& aside)
    {
        m_steps.push_back({Step::Aside, QFile::encodeName(original), QFile::encodeName(aside)});
    }

    // Undoes every step, newest first.
    void rollback() noexcept
    {
        // The order matters. Files go before the folders that hold them, because rmdir removes
        // only empty folders, and a new file is unlinked before the old one is moved back to its
        // name. Unlinking a hidden name that has already been renamed just fails and does no harm.
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
            switch (it->kind) {
            case Step::Folder:
                ::rmdir(it->path.constData());
                break;
            case Step::File:
                ::unlink(it->path.constData());
                break;
            case Step::Aside:
                ::rename(it->aside.constData(), it->path.constData());
                break;
            }
        }
        m_steps.clear();
    }
    // Keeps the new state: the replaced files go.
    void commit() noexcept
    {
        for (const Step& step : m_steps)
            if (step.kind == Step::Aside)
                ::unlink(step.aside.constData());
        m_steps.clear();
    }

private:
    struct Step {
        enum Kind { Folder, File, Aside } kind;
        // Paths are stored already encoded, so rollback and commit, which are noexcept, need no
        // conversion that could throw.
        QByteArray path;
        QByteArray aside;
    };
    std::vector<Step> m_steps;
};

// A hidden name beside the files of folder that no archive entry and no earlier file can hold.
QString sideName(const QString& folder, const char* suffix)
{
    // Staying in the same folder keeps the later rename on one file system, where it replaces the
    // name in a single step without copying.
    return folder + QStringLiteral("/.pvzip-") + QUuid::createUuid().toString(QUuid::Id128) +
           QLatin1String(suffix);
}

// Makes the missing folders of relative under base one at a time, so that each can be undone.
// With within given, every folder met must resolve inside it (no way out through an existing link).
// Returns the resolved folder.
QString makeFolders(const QString& base, const QString& relative, const QString& within, ExtractJournal& journal)
{
    QString current = base;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        current = current.endsWith(QLatin1Char('/')) ? current + part : current + QLatin1Char('/') + part;
        const QFileInfo before(current);
        // exists() follows links, so a link to nothing looks absent. The isSymLink test keeps it
        // out of mkdir and sends it to the error below.
        if (!before.exists() && !before.isSymLink()) {
            if (::mkdir(QFile::encodeName(current).constData(), 0755) != 0)
                throw pv::EZipError(QStringLiteral("Cannot create folder %1: %2").arg(current, systemError(errno)));
            journal.folderMade(current);
        } else if (!before.isDir()) {
            throw pv::EZipError(QStringLiteral("A file is in the way of the folder %1").arg(current));
        }
        if (!within.isEmpty()) {
            // Checked after each part, before the next is added, so no folder is made beneath a
            // link that leads outside. Later parts then build on the resolved path.
            const QString canonical = QFileInfo(current).canonicalFilePath();
            if (canonical.isEmpty() || !isInside(canonical, within))
                throw pv::EZipError(QStringLiteral("The folder %1 leads outside %2").arg(current, within));
            current = canonical;
        }
    }
    return current;
}

// Refuses at once what cannot fit: the free space of the disk the destination is (or will be) on.
void ensureSpace(const QString& dest, quint64 needed)
{
    // Climbs to the nearest existing folder, since statvfs needs a real path: for /mnt/new/sub
    // with only /mnt present it asks about /mnt.
    QString probe = QFileInfo(dest).absoluteFilePath();
    while (!QFileInfo::exists(probe) && probe != QLatin1String("/"))
        probe = QFileInfo(probe).absolutePath();
    struct statvfs vfs;
    if (::statvfs(QFile::encodeName(probe).constData(), &vfs) != 0)
        return; // unknown: a full disk still fails the write and is undone
    quint64 available = 0;
    // Blocks times block size, for example 2000000 * 4096 = 8192000000 bytes. A product too large
    // for 64 bits counts as unlimited space.
    if (__builtin_mul_overflow(quint64(vfs.f_bavail), quint64(vfs.f_frsize), &available))
        available = std::numeric_limits<quint64>::max();
    if (needed > available)
        throw pv::EZipError(QStringLiteral("Not enough disk space in %1: %2 bytes are needed, %3 are free")
                                .arg(dest)
                                .arg(needed)
                                .arg(available));
}

} // namespace

// Returns the names of the files written, in archive order and without folders. If it throws,
// changes recorded in the journal are rolled back first.
QStringList TPvZipEngine::extractAll(const QString& archive, const QString& dest)
{
    checkCancel();
    ZipPtr za = openForReading(archive);
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);

    struct Item {
        zip_uint64_t index;
        QString name;
        bool dir;
        quint64 size;
        time_t mtime;
        mode_t mode;
    };
    QList<Item> items;
    // Every entry is checked, and the space it needs counted, before anything is written.
    quint64 total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        Item item{zip_uint64_t(i), entryName(za.get(), zip_uint64_t(i)), false, 0, 0, 0};
        if (!pv::isSafeArchiveName(item.name))
            throw pv::EZipError(QStringLiteral("Unsafe entry name in %1: %2").arg(archive, item.name));
        // Done after the name check, which already treats both slashes alike. It must come before
        // the folder test, so that "a\" counts as a folder.
        item.name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        item.dir = item.name.endsWith(QLatin1Char('/'));
        zip_stat_t st;
        if (zip_stat_index(za.get(), item.index, 0, &st) != 0)
            throw pv::EZipError(QStringLiteral("Cannot read %1: %2").arg(item.name, archiveError(za.get())));
        // An entry without a declared size counts as 0, so the read loop refuses it as soon as it
        // yields a byte.
        item.size = (st.valid & ZIP_STAT_SIZE) ? quint64(st.size) : 0;
        item.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Only Unix-like systems put a mode in the upper half. For others the mode stays 0, and
        // the file keeps the permissions it was created with.
        if (zip_file_get_external_attributes(za.get(), item.index, 0, &opsys, &attributes) == 0 &&
            (opsys == ZIP_OPSYS_UNIX || opsys == ZIP_OPSYS_OS_X)) {
            item.mode = mode_t(attributes >> 16);
            // Links are never made: none of our archives holds one, and a link could lead the writing
            // of a later entry, or the reader of the result, outside the target.
            if (S_ISLNK(item.mode))
                throw pv::EZipError(
                    QStringLiteral("The entry %1 is a link; links are not extracted from %2").arg(item.name, archive));
        }
        // Declared sizes are the archive's word: added without overflow.
        if (!item.dir && item.size > std::numeric_limits<quint64>::max() - total)
            throw pv::EZipError(QStringLiteral("The entries of %1 declare more data than a disk can hold").arg(archive));
        if (!item.dir)
            total += item.size;
        items.append(item);
    }
    ensureSpace(dest, total);

    TPvZipProgressInfoRec progress;
    progress.ItemCount = int(items.size());
    progress.TotalSize = qint64(total); // no more than the free space
    ExtractJournal journal;
    try {
        // The target is built from "/" downwards so that its missing parents are journaled too. No
        // limit is passed, as the caller's own path may run through links; the resolved result
        // becomes the limit for every entry.
        const QString root =
            QFileInfo(makeFolders(QStringLiteral("/"), QFileInfo(dest).absoluteFilePath(), QString(), journal))
                .canonicalFilePath();
        if (root.isEmpty())
            throw pv::EZipError(QStringLiteral("Cannot create folder %1").arg(dest));

        // Every file goes to a hidden name first; only when all are whole do they take their names.
        struct Pending {
            QString part;
            QString target;
        };
        QList<Pending> pending;
        QStringList written;
        QByteArray buffer(kBlock, Qt::Uninitialized);
        int number = 0;
        for (const Item& item : items) {
            ++number;
            checkCancel();
            if (item.dir) {
                makeFolders(root, item.name, root, journal);
                continue;
            }
            // For "a/b/c.txt" slash is 3, giving parent "a/b" and file "c.txt". Without a slash it
            // is -1: the parent is the root, and mid(0) takes the whole name.
            const int slash = int(item.name.lastIndexOf(QLatin1Char('/')));
            const QString parent = makeFolders(root, slash < 0 ? QString() : item.name.left(slash), root, journal);
            const QString target = parent + QLatin1Char('/') + item.name.mid(slash + 1);
            const QFileInfo existing(target);
            if (existing.isDir() && !existing.isSymLink())
                throw pv::EZipError(QStringLiteral("A folder is in the way of %1").arg(item.name));
            if (m_fileStart)
                m_fileStart(item.name);

            ZipFilePtr in(zip_fopen_index(za.get(), item.index, 0));
            if (!in)
                throw pv::EZipError(QStringLiteral("Cannot read %1: %2").arg(item.name, archiveError(za.get())));
            const QString part = sideName(parent, ".part");
            QFile out(part);
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw pv::EZipError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
            // Journaled as soon as it exists, so a failure in the middle of writing also removes
            // the partial file.
            journal.fileMade(part);
            pending.append({part, target});
            written << item.name;
            progress.ItemName = item.name;
            progress.ItemNumber = number;
            progress.ItemSize = qint64(item.size);
            progress.ItemPosition = 0;
            progress.ItemPercent = 0;
            report(progress);
            qint64 lastReport = 0;
            for (;;) {
                checkCancel();
                const zip_int64_t got = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
                if (got < 0)
                    throw pv::EZipError(QStringLiteral("Cannot read %1: %2")
                                            .arg(item.name, QString::fromLocal8Bit(zip_file_strerror(in.get()))));
                if (got == 0)
                    break;
                // The space was counted from the declared sizes; an entry never writes past its own.
                if (quint64(got) > item.size - quint64(progress.ItemPosition))
                    throw pv::EZipError(QStringLiteral("The entry %1 holds more data than %2 declares")
                                            .arg(item.name, archive));
                if (out.write(buffer.constData(), got) != got)
                    throw pv::EZipError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
                progress.ItemPosition += got;
                progress.TotalPosition += got;
                progress.Written = progress.TotalPosition;
                if (progress.TotalSize > 0)
                    progress.TotalPercent = int(progress.TotalPosition * 100 / progress.TotalSize);
                if (progress.ItemPosition - lastReport >= kReportStep) {
                    progress.ItemPercent = itemPercent(progress.ItemPosition, progress.ItemSize);
                    report(progress);
                    lastReport = progress.ItemPosition;
                }
            }
            if (!out.flush() || ::fsync(out.handle()) != 0) // a full disk may only show here
                throw pv::EZipError(QStringLiteral("Cannot write %1: %2").arg(target, systemError(errno)));
            // Set through the open handle while the file still has its hidden name, so it appears
            // under its real name with its permissions in place. Mode 0104755, for example, is cut
            // to 0755.
            if (item.mode & 0777)
                ::fchmod(out.handle(), item.mode & 0777); // no set-id bits from an archive
            // Must follow the flush, because a later write would set the time to now, and precede
            // the close, because setFileTime needs an open file.
            if (item.mtime > 0)
                out.setFileTime(QDateTime::fromSecsSinceEpoch(item.mtime), QFileDevice::FileModificationTime);
            out.close();
            progress.ItemPercent = itemPercent(progress.ItemPosition, progress.ItemSize);
            report(progress);
        }
        // The last point at which a cancel is noticed; the renaming below runs through without
        // asking.
        checkCancel();

        // A file that was there is moved aside, not overwritten, until the whole archive is in place.
        for (const Pending& p : pending) {
            const QFileInfo existing(p.target);
            // Looked at again because things may have changed since the first check: a file "x"
            // followed by an entry "x/y" finds a folder there now. If a name occurs twice, the
            // first copy is moved aside here and the later one stays.
            if (existing.exists() || existing.isSymLink()) {
                if (existing.isDir() && !existing.isSymLink())
                    throw pv::EZipError(QStringLiteral("A folder is in the way of %1").arg(p.target));
                const QString aside = sideName(existing.absolutePath(), ".old");
                if (::rename(QFile::encodeName(p.target).constData(), QFile::encodeName(aside).constData()) != 0)
                    throw pv::EZipError(QStringLiteral("Cannot replace %1: %2").arg(p.target, systemError(errno)));
                // Recorded before the second rename, so that if that one fails the old file
                // returns to its name.
                journal.movedAside(p.target, aside);
            }
            if (::rename(QFile::encodeName(p.part).constData(), QFile::encodeName(p.target).constData()) != 0)
                throw pv::EZipError(QStringLiteral("Cannot write %1: %2").arg(p.target, systemError(errno)));
            journal.fileMade(p.target);
        }
        journal.commit();
        return written;
    } catch (...) {
        // Catches everything, including a cancel or an exception from a handler, and passes it on
        // unchanged once the disk has been put back.
        journal.rollback();
        throw;
    }
}
