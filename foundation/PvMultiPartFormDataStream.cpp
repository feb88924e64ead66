/*
 * Builds a form body in a QBuffer by appending: each part opens with a delimiter line, then come
 * its headers, a blank line and the content. Text is encoded at the moment it is written, so
 * SetUTF8 has to come before the parts it should affect. CloseParts goes last, since a later part
 * would land behind the closing delimiter.
 */
#include "foundation/PvMultiPartFormDataStream.h"

#include "foundation/PvLibUtils.h"

#include <QDateTime>

namespace {

// Callers run this before startPart, which is what keeps a refused part out of the body.
void checkHeaderValue(const QString& what, const QString& value, bool quoted)
{
    for (const QChar c : value) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || (quoted && c == QLatin1Char('"')))
            throw pv::EPvMultiPartError(
                QStringLiteral("The %1 \"%2\" of a form part must not contain a line break%3.")
                    .arg(what, QString(value).replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n")),
                         quoted ? QStringLiteral(" or a double quote") : QString()));
    }
}

} // namespace

TPvMultiPartFormDataStream::TPvMultiPartFormDataStream()
    : m_boundary(GenerateBoundary()), m_contentType(QStringLiteral("multipart/form-data; boundary=") + m_boundary)
{
    open(QIODevice::ReadWrite);
}

QString TPvMultiPartFormDataStream::GenerateBoundary()
{
    // 27 dashes and 15 digits of local time down to the millisecond, 42 characters in all.
    return QString(27, QLatin1Char('-')) + QDateTime::currentDateTime().toString(QStringLiteral("MMddyyHHmmsszzz"));
}

void TPvMultiPartFormDataStream::writeBytes(const char* data, qsizetype size)
{
    // Seeks to the end first, so text is appended even after the stream was read or rewound.
    seek(this->size());
    write(data, size);
}

void TPvMultiPartFormDataStream::WriteText(const QString& text)
{
    const QByteArray bytes = m_utf8 ? text.toUtf8() : pv::ansiEncoding().encode(text);
    writeBytes(bytes.constData(), bytes.size());
}

void TPvMultiPartFormDataStream::startPart()
{
    // This line break belongs to the delimiter and not to the content before it, so the first part
    // goes without.
    if (size() > 0)
        writeBytes("\r\n", 2);
    WriteText(QStringLiteral("--") + m_boundary + QStringLiteral("\r\n"));
}

void TPvMultiPartFormDataStream::AddFormField(const QString& name, const QString& value)
{
    checkHeaderValue(QStringLiteral("name"), name, true);
    startPart();
    WriteText(QStringLiteral("Content-Disposition: form-data; name=\"") + name + QStringLiteral("\"\r\n\r\n"));
    WriteText(value);
}

void TPvMultiPartFormDataStream::AddFile(const QString& name, const QString& fileName, const QString& contentType,
                                         QIODevice* source)
{
    checkHeaderValue(QStringLiteral("name"), name, true);
    checkHeaderValue(QStringLiteral("file name"), fileName, true);
    checkHeaderValue(QStringLiteral("content type"), contentType, false);
    startPart();
    WriteText(QStringLiteral("Content-Disposition: form-data; name=\"") + name + QStringLiteral("\"; filename=\"")
              + fileName + QStringLiteral("\"\r\nContent-Type: ") + contentType + QStringLiteral("\r\n\r\n"));
    if (!source)
        return;
    // One copy: room for the whole content first, then straight from the source in blocks.
    const qint64 total = source->isSequential() ? 0 : source->size();
    // The spare 256 bytes also hold the closing delimiter (50 bytes), so the buffer need not grow
    // again for it.
    if (total > 0)
        buffer().reserve(static_cast<qsizetype>(size() + total + 256));
    // A sequential source cannot be rewound, so it is read from where it stands.
    if (!source->isSequential())
        source->seek(0);
    seek(size());
    char block[64 * 1024];
    while (true) {
        const qint64 n = source->read(block, sizeof block);
        if (n <= 0)
            break;
        write(block, n);
    }
}

void TPvMultiPartFormDataStream::CloseParts()
{
    WriteText(QStringLiteral("\r\n--") + m_boundary + QStringLiteral("--\r\n"));
    seek(0);
}
