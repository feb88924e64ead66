/*
 * Holds the process-wide input limits and applies them to XML before a tree is built. The first
 * InputLimits call reads the registry store and keeps the values until SetInputLimits replaces
 * them or ResetInputLimits makes the next call read again; one mutex guards this. The XML checks
 * compare the size first, then stream the text to count nesting, and report a breach by throwing
 * EInputLimit.
 */
#include "foundation/PvInputLimits.h"

#include "platform/IniFile.h"

#include <QStandardPaths>
#include <QXmlStreamReader>

#include <mutex>
#include <optional>

namespace pv {

namespace {

std::mutex& limitsLock()
{
    static std::mutex m;
    return m;
}

// Empty means not read yet. Callers must hold limitsLock() while they use the reference.
std::optional<TPvInputLimits>& currentLimits()
{
    static std::optional<TPvInputLimits> limits;
    return limits;
}

TPvInputLimits readStoredLimits()
{
    TPvInputLimits limits;
    const IniFile ini(RegistryStoreFile(), IniFile::Mode::Memory);
    const QString section = InputLimitsSection();
    // The stored value passes through an int, so the 64-bit limits can be set to at most
    // 2147483647 from the file. A stored 40 for "Reply Depth" replaces 100, while 0 or -5 leaves
    // it.
    auto read = [&](const char* name, auto& value) {
        const int stored = ini.ReadInteger(section, QString::fromLatin1(name), 0);
        if (stored > 0)
            value = stored;
    };
    read("Document Depth", limits.DocumentDepth);
    read("Reply Depth", limits.ReplyDepth);
    read("Reply Size", limits.ReplySize);
    read("Table Cells", limits.TableCells);
    read("Table Depth", limits.TableDepth);
    read("Picture Area", limits.PictureArea);
    return limits;
}

template <typename Reader>
void scanXml(Reader& reader, std::int32_t maxDepth)
{
    // Readers that build a tree without namespaces accept undeclared prefixes ("media:content"):
    // the scan must not stop at them and leave the rest unchecked.
    reader.setNamespaceProcessing(false);
    std::int32_t depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Never falls through to the next case, as RefuseDocumentType always throws.
            RefuseDocumentType();
        case QXmlStreamReader::StartElement:
            // With maxDepth 2, the text <a><b><c> is refused at c, when depth becomes 3. Siblings
            // do not add up, since each end element takes its level back.
            if (++depth > maxDepth)
                RefuseInput(QStringLiteral("The nesting of the XML text"), QStringLiteral("Reply Depth"), maxDepth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return; // the caller's parser reports it
        default:
            break;
        }
    }
}

} // namespace

// Returns a copy, so a reader keeps one consistent set even if another thread changes the limits
// meanwhile.
TPvInputLimits InputLimits()
{
    std::lock_guard lock(limitsLock());
    auto& limits = currentLimits();
    if (!limits)
        limits = readStoredLimits();
    return *limits;
}

void SetInputLimits(const TPvInputLimits& limits)
{
    std::lock_guard lock(limitsLock());
    currentLimits() = limits;
}

void ResetInputLimits()
{
    std::lock_guard lock(limitsLock());
    currentLimits().reset();
}

QString RegistryStoreFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Parvane/Registry.ini");
}

QString InputLimitsSection()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Parvane\\Qessik\\Input Limits");
}

QString InputLimitMessage(const QString& what, const QString& limitName, std::int64_t limit)
{
    // For example: The nesting of the input is past the limit "Table Depth" of 8.
    return QStringLiteral("%1 is past the limit \"%2\" of %3.").arg(what, limitName).arg(limit);
}

void RefuseInput(const QString& what, const QString& limitName, std::int64_t limit)
{
    throw EInputLimit(InputLimitMessage(what, limitName, limit));
}

void RefuseDocumentType()
{
    throw EInputLimit(QStringLiteral("The text declares a document type, which is not accepted."));
}

void CheckXmlInput(const QByteArray& data, std::int32_t maxDepth, std::int64_t maxSize)
{
    // Tested before the reader is made, so an oversized text costs no parsing. A text of exactly
    // maxSize passes.
    if (data.size() > maxSize)
        RefuseInput(QStringLiteral("The size of the XML text"), QStringLiteral("Reply Size"), maxSize);
    QXmlStreamReader reader(data);
    scanXml(reader, maxDepth);
}

void CheckXmlInput(const QString& text, std::int32_t maxDepth, std::int64_t maxSize)
{
    // Counted as UTF-16 code units: the bytes it came from are at least as many for ASCII markup.
    if (text.size() > maxSize)
        RefuseInput(QStringLiteral("The size of the XML text"), QStringLiteral("Reply Size"), maxSize);
    QXmlStreamReader reader(text);
    scanXml(reader, maxDepth);
}

void CheckXmlReply(const QByteArray& data)
{
    const TPvInputLimits limits = InputLimits();
    CheckXmlInput(data, limits.ReplyDepth, limits.ReplySize);
}

void CheckXmlReply(const QString& text)
{
    const TPvInputLimits limits = InputLimits();
    CheckXmlInput(text, limits.ReplyDepth, limits.ReplySize);
}

TPvDepthGuard::TPvDepthGuard(std::int32_t& depth, std::int32_t limit, const QString& limitName) : m_depth(depth)
{
    // Tested before counting: with limit 8, a depth of 7 becomes 8 and a depth of 8 throws. A
    // constructor that throws gets no destructor call, so the count must still be unchanged at
    // that point. The counter must outlive the guard.
    if (depth >= limit)
        RefuseInput(QStringLiteral("The nesting of the input"), limitName, limit);
    ++m_depth;
}

} // namespace pv
