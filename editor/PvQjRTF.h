#pragma once
// Our own RTF reader and writer over the editor's text document. Item tags, links and bookmarks stay
// in the formats the editor keeps them in; pictures come only from the file's own bodies.
class QByteArray;
class QString;
class QTextCursor;
class QTextDocument;

// Reads RTF into a private document first; on success doc is replaced by it, on failure doc is left
// unchanged and error says why.
bool PvQjReadRTF(const QByteArray& data, QTextDocument& doc, QString& error);
// Inserts RTF at the cursor as one undo step, pictures added to the cursor's document; nothing is
// changed on failure.
bool PvQjInsertRTF(const QByteArray& data, QTextCursor& at, QString& error);
// Writes the whole document as RTF (ASCII with \uN escapes).
QByteArray PvQjWriteRTF(const QTextDocument& doc);

// RTF measures in twips; the editor's pixels are at 96 dpi.
inline constexpr double kPvQjTwipsPerPixel = 15.0;
