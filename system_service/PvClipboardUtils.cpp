/*
 * Reads HTML from the clipboard and splits it into the fragment and the text before and after it.
 * ReadHTMLClipboard fetches the bytes and passes them to parseClipboardHTML, which hands blocks
 * with a "Version:" header to parseHTMLFormat and searches other HTML for the fragment comments.
 * Positions are counted in bytes, so the data is cut first and decoded from UTF-8 afterwards.
 * Parsing can throw on a malformed number; ReadHTMLClipboard turns that into false, while direct
 * callers of the parsers see the exception.
 */
#include "system_service/PvClipboardUtils.h"

#include "platform/Exception.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>

namespace {

// The number after key: an optional "-" and the run of decimal digits. False when the key is missing.
bool readOffset(const QByteArray& header, const char* key, qint64& value)
{
    const qsizetype at = header.indexOf(key);
    if (at < 0)
        return false;
    qsizetype p = at + qsizetype(qstrlen(key));
    const qsizetype begin = p;
    if (p < header.size() && header[p] == '-')
        ++p;
    // Leading zeros are accepted, so "0000000097" gives 97. No digits at all, or a number too
    // large for 64 bits, makes the conversion fail and raises the error below.
    while (p < header.size() && header[p] >= '0' && header[p] <= '9')
        ++p;
    bool ok = false;
    value = header.mid(begin, p - begin).toLongLong(&ok);
    if (!ok)
        throw pv::EConvertError(QStringLiteral("'%1' is not a valid integer value")
                                    .arg(QString::fromLatin1(header.mid(begin, 12))));
    return true;
}

// Clamps both ends, so offsets that do not fit the data shorten the result and never read outside
// it. With 10 bytes, 4 to 50 gives bytes 4 to 9, and 5 to 3 gives an empty string.
QString slice(const QByteArray& data, qint64 from, qint64 to)
{
    from = qBound<qint64>(0, from, data.size());
    to = qBound<qint64>(from, to, data.size());
    return QString::fromUtf8(data.constData() + from, to - from);
}

QByteArray htmlBytes(const QByteArray& raw)
{
    // Some programs put UTF-16 with a byte-order mark on the clipboard.
    if (raw.startsWith("\xff\xfe") || raw.startsWith("\xfe\xff")) {
        // The decoder takes the byte order from the mark and drops the mark, so the "Version:"
        // test sees the first real character.
        QStringDecoder dec(QStringDecoder::Utf16, QStringDecoder::Flag::Default);
        return QString(dec(raw)).toUtf8();
    }
    return raw;
}

} // namespace

QString TPvClipboardUtils::mimeTypeOf(const QString& formatName)
{
    if (formatName == QLatin1String("HTML Format"))
        return QStringLiteral("text/html");
    if (formatName == QLatin1String("Rich Text Format"))
        return QStringLiteral("text/rtf");
    if (formatName == QLatin1String("CF_TEXT") || formatName == QLatin1String("CF_UNICODETEXT"))
        return QStringLiteral("text/plain");
    // Other names are taken to be MIME types already.
    return formatName;
}

bool TPvClipboardUtils::parseHTMLFormat(const QByteArray& data, TPvHTMLClipboardRec& info)
{
    info = TPvHTMLClipboardRec();
    if (!data.startsWith("Version:"))
        return false;
    qint64 startHTML = 0, endHTML = 0, startFragment = 0, endFragment = 0;
    if (!readOffset(data, "StartHTML:", startHTML) || !readOffset(data, "EndHTML:", endHTML) ||
        !readOffset(data, "StartFragment:", startFragment) || !readOffset(data, "EndFragment:", endFragment))
        return false;
    // A negative offset means there is no surrounding HTML; using the fragment's own offset makes
    // the part before or after it empty.
    const qint64 start = startHTML < 0 ? startFragment : startHTML;
    const qint64 end = endHTML < 0 ? endFragment : endHTML;

    const qsizetype urlAt = data.indexOf("SourceURL:");
    if (urlAt >= 0) {
        // 10 is the length of "SourceURL:".
        const qsizetype from = urlAt + 10;
        qsizetype to = from;
        while (to < data.size() && data[to] != '\r' && data[to] != '\n')
            ++to;
        QString url = QString::fromUtf8(data.mid(from, to - from));
        if (url.startsWith(QLatin1String("file://")))
            url.remove(0, 7);
        // Keeps the address up to and including its last separator, as a base for relative links:
        // "C:\docs\a.htm" becomes "C:\docs\". Without a separator cut stays -1 and the result is
        // empty.
        qsizetype cut = -1;
        for (QChar c : {QLatin1Char('/'), QLatin1Char(':'), QLatin1Char('\\')})
            cut = qMax(cut, url.lastIndexOf(c));
        url.truncate(cut + 1);
        info.SourceURL = url;
    }
    info.HTMLBefore = slice(data, start, startFragment);
    info.Fragment = slice(data, startFragment, endFragment);
    info.HTMLAfter = slice(data, endFragment, end);
    return true;
}

bool TPvClipboardUtils::parseClipboardHTML(const QByteArray& raw, TPvHTMLClipboardRec& info)
{
    const QByteArray data = htmlBytes(raw);
    if (data.startsWith("Version:"))
        return parseHTMLFormat(data, info);
    info = TPvHTMLClipboardRec();
    const QByteArray startMark = "<!--StartFragment-->";
    const QByteArray endMark = "<!--EndFragment-->";
    const qsizetype s = data.indexOf(startMark);
    // The end mark is searched only behind the start mark. If either is missing, the whole text
    // becomes the fragment.
    const qsizetype e = s < 0 ? -1 : data.indexOf(endMark, s + startMark.size());
    if (s < 0 || e < 0) {
        info.Fragment = QString::fromUtf8(data);
        return true;
    }
    // Both marks stay in the outer parts, so the three parts joined give the input again. With the
    // 20-byte start mark at byte 3, the fragment begins at byte 23.
    info.HTMLBefore = slice(data, 0, s + startMark.size());
    info.Fragment = slice(data, s + startMark.size(), e);
    info.HTMLAfter = slice(data, e, data.size());
    return true;
}

bool TPvClipboardUtils::ReadHTMLClipboard(TPvHTMLClipboardRec& info)
{
    info = TPvHTMLClipboardRec();
    try {
        // The clipboard needs a QGuiApplication; in a console process, or before the application
        // object exists, the answer is false.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return false;
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        if (!mime || !mime->hasFormat(QStringLiteral("text/html")))
            return false; // "Invalid HTML clipboard."
        return parseClipboardHTML(mime->data(QStringLiteral("text/html")), info);
    } catch (...) {
        // Callers get an empty record with every false result.
        info = TPvHTMLClipboardRec();
        return false;
    }
}

bool TPvClipboardUtils::HasClipboardFormat(const QString& formatName)
{
    if (formatName.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(mimeTypeOf(formatName));
}
