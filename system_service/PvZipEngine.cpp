#include "system_service/PvZipEngine.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

constexpr qint64 kReportStep = 1 << 20; // a progress report at least every MiB of an item
constexpr qint64 kBlock = 256 * 1024;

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
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

bool isInside(const QString& canonicalPath, const QString& canonicalRoot)
{
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

// Files by name or by wildcard in the name part.
QStringList expandPattern(const QString& pattern)
{
    const QFileInfo info(pattern);
    const QString name = info.fileName();
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')))
        return {info.absoluteFilePath()};
    QStringList out;
    const QDir dir = info.absoluteDir();
    for (const QFileInfo& f : dir.entryInfoList({name}, QDir::Files | QDir::Hidden, QDir::Name))
        out << f.absoluteFilePath();
    return out;
}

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

bool pv::isSafeLinkTarget(const QString& entryName, const QString& target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')) || target.startsWith(QLatin1Char('\\')))
        return false;
    if (target.size() >= 2 && target[1] == QLatin1Char(':'))
        return false;
    QStringList stack = entryName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!stack.isEmpty())
        stack.removeLast(); // the link's own name
    for (const QString& part : QString(target).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (stack.isEmpty())
                return false;
            stack.removeLast();
        } else {
            stack << part;
        }
    }
    return true;
}

// One file handed to libzip: opened only while libzip reads it, reporting progress and cancelling.
struct PvZipSourceState {
    TPvZipEngine* engine = nullptr;
    TPvZipProgressInfoRec* progress = nullptr;
    QString path;
    QString name;
    qint64 size = 0;
    time_t mtime = 0;
    int number = 0;
    qint64 position = 0;
    qint64 lastReport = 0;
    QFile file;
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
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            st->size = zip_uint64_t(s->size);
            st->mtime = s->mtime;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, len);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&s->error);
            delete s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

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

void TPvZipEngine::writeEntries(const QString& archive, const QList<Entry>& entries)
{
    checkCancel();
    if (entries.isEmpty())
        throw pv::EZipError(QStringLiteral("No files to add to %1").arg(archive));
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE, &code);
    if (!za)
        throw pv::EZipError(QStringLiteral("Cannot open %1: %2").arg(archive, openError(code)));

    TPvZipProgressInfoRec progress;
    progress.ItemCount = int(entries.size());
    for (const Entry& e : entries)
        if (!e.source.isEmpty())
            progress.TotalSize += QFileInfo(e.source).size();

    int number = 0;
    for (const Entry& e : entries) {
        ++number;
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index = -1;
        if (e.source.isEmpty()) {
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
            if (!src) {
                zip_error_fini(&state->error);
                delete state;
            } else {
                index = zip_file_add(za, name.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
                if (index < 0)
                    zip_source_free(src);
                else
                    zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 6);
            }
        }
        if (index < 0) {
            const QString why = archiveError(za);
            zip_discard(za);
            throw pv::EZipError(QStringLiteral("Cannot add %1: %2").arg(e.name, why));
        }
        const QFileInfo info(e.source.isEmpty() ? QString() : e.source);
        const mode_t mode = e.source.isEmpty() ? (S_IFDIR | 0755) : (S_IFREG | (info.isExecutable() ? 0755 : 0644));
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    if (zip_close(za) != 0) {
        const QString why = archiveError(za);
        zip_discard(za);
        checkCancel();
        throw pv::EZipError(QStringLiteral("Cannot write %1: %2").arg(archive, why));
    }
}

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
    const QString common = commonFolder(files);
    const QDir base(common);
    QList<Entry> entries;
    for (const QString& f : files)
        entries.append({f, base.relativeFilePath(f)});
    writeEntries(archive, entries);
}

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
        if (path == self)
            continue;
        const QString rel = base.relativeFilePath(path);
        if (info.isDir())
            entries.append({QString(), rel + QLatin1Char('/')});
        else if (info.isFile())
            entries.append({path, rel});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    writeEntries(archive, entries);
}

namespace {
struct ZipCloser {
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
        if (!name.isEmpty() && !name.endsWith(QLatin1Char('/')))
            names << name;
    }
    return names;
}

QStringList TPvZipEngine::extractAll(const QString& archive, const QString& dest)
{
    checkCancel();
    ZipPtr za = openForReading(archive);
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);

    struct Item {
        zip_uint64_t index;
        QString name;
        bool dir;
        bool link;
        QByteArray linkTarget;
        qint64 size;
        time_t mtime;
        mode_t mode;
    };
    QList<Item> items;
    TPvZipProgressInfoRec progress;
    // Every name is checked before anything is written.
    for (zip_int64_t i = 0; i < n; ++i) {
        Item item{zip_uint64_t(i), entryName(za.get(), zip_uint64_t(i)), false, false, {}, 0, 0, 0};
        const QString normalized = QString(item.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!pv::isSafeArchiveName(item.name))
            throw pv::EZipError(QStringLiteral("Unsafe entry name in %1: %2").arg(archive, item.name));
        item.name = normalized;
        item.dir = item.name.endsWith(QLatin1Char('/'));
        zip_stat_t st;
        if (zip_stat_index(za.get(), item.index, 0, &st) != 0)
            throw pv::EZipError(archiveError(za.get()));
        item.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        item.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za.get(), item.index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            item.mode = mode_t(attributes >> 16);
            if (S_ISLNK(item.mode) && !item.dir) {
                if (item.size > 4096)
                    throw pv::EZipError(QStringLiteral("Unsafe link in %1: %2").arg(archive, item.name));
                ZipFilePtr f(zip_fopen_index(za.get(), item.index, 0));
                if (!f)
                    throw pv::EZipError(archiveError(za.get()));
                item.linkTarget.resize(item.size);
                if (zip_fread(f.get(), item.linkTarget.data(), zip_uint64_t(item.size)) != item.size)
                    throw pv::EZipError(archiveError(za.get()));
                if (!pv::isSafeLinkTarget(item.name, QFile::decodeName(item.linkTarget)))
                    throw pv::EZipError(QStringLiteral("Unsafe link in %1: %2").arg(archive, item.name));
                item.link = true;
            }
        }
        if (!item.dir && !item.link)
            progress.TotalSize += item.size;
        items.append(item);
    }
    progress.ItemCount = int(items.size());

    if (!QDir().mkpath(dest))
        throw pv::EZipError(QStringLiteral("Cannot create folder %1").arg(dest));
    const QString root = QFileInfo(dest).canonicalFilePath();

    // Folders and files first, links last, so that nothing is written through a link of the archive.
    std::stable_partition(items.begin(), items.end(), [](const Item& it) { return !it.link; });

    auto safeParent = [&](const QString& relative) {
        const QString parent = QFileInfo(root + QLatin1Char('/') + relative).path();
        if (!QDir().mkpath(parent))
            throw pv::EZipError(QStringLiteral("Cannot create folder %1").arg(parent));
        const QString canonical = QFileInfo(parent).canonicalFilePath();
        if (canonical.isEmpty() || !isInside(canonical, root))
            throw pv::EZipError(QStringLiteral("Unsafe entry name in %1: %2").arg(archive, relative));
        return canonical;
    };

    QStringList written;
    QByteArray buffer(kBlock, Qt::Uninitialized);
    int number = 0;
    for (const Item& item : items) {
        ++number;
        checkCancel();
        if (item.dir) {
            safeParent(item.name + QStringLiteral("x"));
            continue;
        }
        const QString parent = safeParent(item.name);
        const QString target = parent + QLatin1Char('/') + QFileInfo(item.name).fileName();
        const QFileInfo existing(target);
        if (existing.isSymLink() || (existing.exists() && !existing.isDir()))
            QFile::remove(target);
        else if (existing.isDir())
            throw pv::EZipError(QStringLiteral("A folder is in the way of %1").arg(item.name));
        if (m_fileStart)
            m_fileStart(item.name);

        if (item.link) {
            if (::symlink(item.linkTarget.constData(), QFile::encodeName(target).constData()) != 0)
                throw pv::EZipError(QStringLiteral("Cannot create link %1").arg(item.name));
            const QString resolved = QFileInfo(target).canonicalFilePath();
            if (!resolved.isEmpty() && !isInside(resolved, root)) {
                QFile::remove(target);
                throw pv::EZipError(QStringLiteral("Unsafe link in %1: %2").arg(archive, item.name));
            }
            written << item.name;
            continue;
        }

        ZipFilePtr in(zip_fopen_index(za.get(), item.index, 0));
        if (!in)
            throw pv::EZipError(QStringLiteral("Cannot read %1: %2").arg(item.name, archiveError(za.get())));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw pv::EZipError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
        written << item.name;
        progress.ItemName = item.name;
        progress.ItemNumber = number;
        progress.ItemSize = item.size;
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
        if (item.mode & 0777)
            ::fchmod(out.handle(), item.mode & 0777); // no set-id bits from an archive
        if (item.mtime > 0)
            out.setFileTime(QDateTime::fromSecsSinceEpoch(item.mtime), QFileDevice::FileModificationTime);
        out.close();
        progress.ItemPercent = itemPercent(progress.ItemPosition, progress.ItemSize);
        report(progress);
    }
    return written;
}
