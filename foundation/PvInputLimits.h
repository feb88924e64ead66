#pragma once
// Bounds on what outside input may ask of a reader: documents a user opens or pastes and replies a
// server sends. Every reader checks them while it reads and refuses input past one with
// pv::EInputLimit, whose message names the limit, before anything is changed.
//
// The values come from the registry store (section "HKEY_CURRENT_USER\Software\Parvane\Qessik\Input
// Limits", one integer per limit, under the names below), read once per process; a missing, zero or
// negative value keeps the default. Document types and entity declarations are always refused.
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace pv {

PV_DECLARE_EXCEPTION(EInputLimit, Exception)

struct TPvInputLimits {
    // Nesting of a document a user opens or pastes (RTF groups, HTML elements, stored records).
    std::int32_t DocumentDepth = 200;   // "Document Depth"
    // Nesting of a server's reply (XML elements, JSON values).
    std::int32_t ReplyDepth = 100;      // "Reply Depth"
    // Bytes of one reply.
    std::int64_t ReplySize = std::int64_t(64) * 1024 * 1024; // "Reply Size"
    // Cells of all the tables of one document.
    std::int64_t TableCells = 100000;   // "Table Cells"
    // Tables inside table cells: Qt's layout takes about twice as long for every level (12 levels of
    // two cells: a tenth of a second; 16: over a second).
    std::int32_t TableDepth = 8;        // "Table Depth"
    // Pixels of one picture, as its stated width times height.
    std::int64_t PictureArea = std::int64_t(64) * 1000 * 1000; // "Picture Area"
};

// The limits in force.
TPvInputLimits InputLimits();
// Sets the limits of this process (tests, and a change of the settings); ResetInputLimits goes back
// to the stored settings.
void SetInputLimits(const TPvInputLimits& limits);
void ResetInputLimits();
// The registry store's file ("~/.config/Parvane/Registry.ini").
QString RegistryStoreFile();
// The section of the registry store that holds the limits.
QString InputLimitsSection();

// "<what> is past the limit "<name>" of <limit>.", for readers whose errors have their own type.
QString InputLimitMessage(const QString& what, const QString& limitName, std::int64_t limit);
// Throws EInputLimit with that message.
[[noreturn]] void RefuseInput(const QString& what, const QString& limitName, std::int64_t limit);
// Throws EInputLimit for a document type, which no reader accepts (entity expansion).
[[noreturn]] void RefuseDocumentType();

// Streams an XML text before any tree is built: refuses a document type, nesting past maxDepth and
// more than maxSize bytes. A text that is not well-formed passes, for the caller's parser to report.
void CheckXmlInput(const QByteArray& data, std::int32_t maxDepth, std::int64_t maxSize);
void CheckXmlInput(const QString& text, std::int32_t maxDepth, std::int64_t maxSize);
// The same with the reply limits in force.
void CheckXmlReply(const QByteArray& data);
void CheckXmlReply(const QString& text);

// Depth counter for recursive or stacked readers: Enter throws past the limit, the guard leaves.
class TPvDepthGuard {
public:
    TPvDepthGuard(std::int32_t& depth, std::int32_t limit, const QString& limitName);
    ~TPvDepthGuard() { --m_depth; }
    TPvDepthGuard(const TPvDepthGuard&) = delete;
    TPvDepthGuard& operator=(const TPvDepthGuard&) = delete;

private:
    std::int32_t& m_depth;
};

} // namespace pv
