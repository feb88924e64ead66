/*
 * Builds a multipart/form-data body in memory, filled part by part and then handed to an HTTP post
 * as its source device. Fields and files are appended with one shared boundary. CloseParts has to
 * come last: it writes the end marker and rewinds for the reader.
 */
#include "photo_service/clients/MsMultiPartFormDataStream.h"

#include "foundation/PvLibUtils.h"

#include <QDateTime>

namespace {

// The quote test applies just to values placed between double quotes in a header; the content type
// stands bare, so its quotes pass. Line breaks become blanks in the message.
void checkName(const char* what, const QString& value, bool quoted)
{
    const bool bad = value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'))
        || (quoted && value.contains(QLatin1Char('"')));
    if (bad)
        throw EPvMsMultiPartError(QStringLiteral("The %1 \"%2\" cannot be sent in a form part.")
                                      .arg(QLatin1String(what), QString(value).replace(QLatin1Char('\r'), QLatin1Char(' '))
                                                                    .replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

const QString kCRLF = QStringLiteral("\r\n");

} // namespace

TMsMultiPartFormDataStream::TMsMultiPartFormDataStream() : m_boundary(GenerateBoundary())
{
    open(QIODevice::ReadWrite);
}

QString TMsMultiPartFormDataStream::GenerateBoundary()
{
    // The 27 dashes and 15 digits of local time, down to the millisecond, make 42 characters.
    return QString(27, QLatin1Char('-')) + QDateTime::currentDateTime().toString(QStringLiteral("MMddyyhhmmsszzz"));
}

void TMsMultiPartFormDataStream::WriteText(const QString& text)
{
    WriteRaw(TPvLibUtils::TextToAnsi(text));
}

void TMsMultiPartFormDataStream::WriteRaw(const QByteArray& bytes)
{
    // Reading moves the shared position, so appending has to go back to the end.
    seek(size());
    write(bytes);
}

void TMsMultiPartFormDataStream::AddFormField(const QString& name, const QString& value)
{
    checkName("field name", name, true);
    QString head = m_firstPart ? QString() : kCRLF;
    head += QStringLiteral("--") + m_boundary + kCRLF + QStringLiteral("Content-Disposition: form-data; name=\"") + name
        + QStringLiteral("\"") + kCRLF + kCRLF;
    WriteText(head + value);
    m_firstPart = false;
}

void TMsMultiPartFormDataStream::AddFile(const QString& fieldName, const QString& fileName, bool utf8, QIODevice* source,
                                         const QString& contentType)
{
    checkName("field name", fieldName, true);
    checkName("file name", fileName, true);
    checkName("content type", contentType, false);
    const QString head = kCRLF + QStringLiteral("--") + m_boundary + kCRLF
        + QStringLiteral("Content-Disposition: form-data; name=\"") + fieldName + QStringLiteral("\"; filename=\"")
        + fileName + QStringLiteral("\"") + kCRLF + QStringLiteral("Content-Type: ") + contentType + kCRLF + kCRLF;
    WriteRaw(utf8 ? head.toUtf8() : TPvLibUtils::TextToAnsi(head));
    // Without a source the part keeps its headers and has an empty content.
    if (!source)
        return;
    // A seekable source is sent from its start, wherever an earlier reader left it.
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

void TMsMultiPartFormDataStream::CloseParts()
{
    WriteText(kCRLF + QStringLiteral("--") + m_boundary + QStringLiteral("--") + kCRLF);
    seek(0);
    m_firstPart = true;
}
