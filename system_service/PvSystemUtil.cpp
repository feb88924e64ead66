/*
 * Answers system queries with Qt and the POSIX resolver and hands the results back through
 * reference parameters. The methods share no state of their own, so they can be called in any
 * order. ListFolderFiles takes each entry's dates from GetFileTimes, and GetFileSizeText checks
 * the file and leaves the wording to fileSizeTexts. On failure the outputs differ by method: some
 * are cleared first, others keep the caller's values.
 */
#include "system_service/PvSystemUtil.h"
#include "system_service/PvTimeZoneTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <QUuid>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace {

pv::TDateTime toDateTime(const QDateTime& dt)
{
    return pv::fromQDateTime(dt.toLocalTime());
}

QString groupedDigits(std::int64_t value)
{
    // Commas go in from the right, so the positions still to come are not shifted: 1234567 gets
    // one at 4, then at 1, giving 1,234,567. The sign is added last to stay out of the count.
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// "#.##": up to two decimals, no trailing zeros.
QString upToTwoDecimals(double value)
{
    // Two fixed places mean there is always a point, so stripping zeros cannot reach the whole
    // number: 100.00 ends as 100, 1.50 as 1.5.
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // 0.5 becomes .5, while a plain 0 has already lost its point and stays.
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    return text;
}

} // namespace

void TPvSystemUtil::CreateGUIDString(bool withoutDashes, QString& text)
{
    text = QUuid::createUuid().toString(withoutDashes ? QUuid::Id128 : QUuid::WithoutBraces).toUpper();
}

void TPvSystemUtil::ResolveHostIP(const QString& hostName, QString& address)
{
    // Cleared first, so an empty name or a failed lookup leaves empty text.
    address.clear();
    if (hostName.isEmpty())
        return;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName.toLocal8Bit().constData(), nullptr, &hints, &found) != 0 || !found)
        return;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        // sin_addr is in network byte order, so its bytes in memory order are the dotted parts
        // from left to right on any machine.
        const auto* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
        address = QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
        break;
    }
    freeaddrinfo(found);
}

void TPvSystemUtil::ListFolderFiles(const QString& folder, TPvLkFileArray& files)
{
    // Lists by absolute path: the process's current folder stays as it is (other threads rely on it).
    QString dir = QDir::fromNativeSeparators(folder);
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    // QDir reads an empty path as the current folder, so an empty name must stop here.
    if (dir.isEmpty())
        return;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        TPvLkFileRec rec;
        rec.FileName = info.fileName();
        const QString suffix = info.suffix();
        // The extension keeps its dot and is only the last part: a.tar.gz gives .gz.
        rec.FileExt = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        rec.Size = info.size();
        // Both values go into one arg call, so a %1 or %2 inside a folder name is not replaced in
        // turn.
        rec.FullPath = QStringLiteral("%1/%2").arg(dir, info.fileName());
        pv::TDateTime access = 0;
        GetFileTimes(rec.FullPath, rec.CreationTime, access, rec.LastWriteTime);
        files.append(rec);
    }
}

std::uint8_t TPvSystemUtil::GetOSVersionCode()
{
    return 255; // none of the listed Windows versions
}

bool TPvSystemUtil::GetTimeZoneInfo(TPvTimeZoneRec& zone)
{
    const QTimeZone tz = QTimeZone::systemTimeZone();
    if (!tz.isValid())
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    // Seconds to minutes, positive east of UTC: UTC+8 gives 28800 / 60 = 480. Daylight saving is
    // left out.
    zone.Bias = tz.standardTimeOffset(now) / 60;
    zone.DisplayName = tz.displayName(QTimeZone::StandardTime, QTimeZone::LongName);
    return true;
}

bool TPvSystemUtil::GetTimeZoneTable(std::uint8_t kind, QList<TPvTimeZoneRec>& table)
{
    // Kinds 0 and 3 give English names, 1 and 2 Chinese. Another kind returns before the clear, so
    // the caller's table is kept.
    bool chinese = false;
    switch (kind) {
    case 0:
    case 3:
        break;
    case 1:
    case 2:
        chinese = true;
        break;
    default:
        return false;
    }
    table.clear();
    table.reserve(85);
    for (const PvTimeZoneRow& row : kPvTimeZoneRows)
        table.append(TPvTimeZoneRec{row.bias, QString::fromUtf8(chinese ? row.chinese : row.english)});
    return true;
}

bool TPvSystemUtil::IsThemeActive()
{
    return true; // the toolkit always draws with a style
}

void TPvSystemUtil::GetFileTimes(const QString& fileName, pv::TDateTime& creationTime, pv::TDateTime& lastAccessTime,
                                 pv::TDateTime& lastWriteTime)
{
    QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists())
        return;
    // Not every file system records a birth time; the time of the last metadata change then stands
    // in.
    QDateTime born = info.birthTime();
    if (!born.isValid())
        born = info.metadataChangeTime();
    creationTime = toDateTime(born);
    lastAccessTime = toDateTime(info.lastRead());
    lastWriteTime = toDateTime(info.lastModified());
}

void TPvSystemUtil::fileSizeTexts(std::int64_t size, QString& shortText, QString& exactText)
{
    exactText = groupedDigits(size) + QStringLiteral(" bytes");
    // The limits are exclusive: 1024 stays "1,024 bytes", 1536 becomes "1.5 KB", and 1048576 is
    // still "1024 KB".
    if (size > 1073741824)
        shortText = upToTwoDecimals(double(size) / 1073741824.0) + QStringLiteral(" GB");
    else if (size > 1048576)
        shortText = upToTwoDecimals(double(size) / 1048576.0) + QStringLiteral(" MB");
    else if (size > 1024)
        shortText = upToTwoDecimals(double(size) / 1024.0) + QStringLiteral(" KB");
    else
        shortText = exactText;
}

void TPvSystemUtil::GetFileSizeText(const QString& fileName, QString& shortText, QString& exactText)
{
    // Unlike GetFileTimes, this empties the outputs for a missing file, and for a folder too.
    shortText.clear();
    exactText.clear();
    QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists() || !info.isFile())
        return;
    fileSizeTexts(info.size(), shortText, exactText);
}
