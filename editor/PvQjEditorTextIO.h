#pragma once
// Text and picture outputs of the editor document and reading text files: the encoding rules,
// 80-column wrapping, whole-file writes and the snapshot drawing.
#include <QByteArray>
#include <QImage>
#include <QString>

class QTextDocument;

namespace pvtextio {

enum class TextEncoding { Utf8Bom, Windows1252 };

// Decodes a text file's bytes: byte-order marks, UTF-16 without one, valid UTF-8, else Windows-1252.
// False for what is no text (undecodable bytes, control characters such as NUL).
bool DecodeText(const QByteArray& bytes, QString& text);

// Decodes bytes of a named character set (iconv's names); false when the set is unknown, a byte
// does not decode or the text holds control characters.
bool DecodeTextAs(const QByteArray& bytes, const QByteArray& charset, QString& text);

// The document as text, one line per paragraph or line break, pictures and markers left out;
// lines separated by "\n".
QString DocumentText(const QTextDocument* doc);

// Breaks lines longer than columns at their last space within the limit; a word longer than a line
// stays whole. Lines are separated by "\n".
QString WrapText(const QString& text, int columns);

// Lines joined by CR LF, each line ending with them (the line ends text files carry).
QString WithCrLf(const QString& text);

// Windows-1252 shows characters it lacks as "?".
QByteArray EncodeText(const QString& text, TextEncoding encoding);

// Writes a temporary file beside fileName and renames it over; false when any step fails.
bool WriteFileReplacing(const QString& fileName, const QByteArray& bytes);
// Writes fileName only when no file of that name exists (also when one appears meanwhile).
bool WriteNewFile(const QString& fileName, const QByteArray& bytes);

constexpr int SnapshotMargin = 10;
// The tallest snapshot: a whole 1 MB article would be a picture of half a gigabyte.
constexpr int SnapshotMaxHeight = 8192;

// Lays doc out at width with margins of SnapshotMargin left, right and top, shrinking wider pictures
// to the width inside the margins, and draws it on white, 20 pixels taller than the text. doc is
// changed; callers pass a copy. A null image when width does not exceed the margins. A maxHeight
// above 0 keeps only the top of the document, so a long one never makes a huge picture.
// shownWhole, when given, tells whether the picture shows all it would show of a longer document
// that doc is the top of.
QImage DrawSnapshot(QTextDocument* doc, int width, int maxHeight = 0, bool* shownWhole = nullptr);
// A copy of source up to the end of the first block of the root frame at or after position reach
// (the whole document when reach lies beyond it), with its fonts, options, frame format and pictures.
QTextDocument* CopyDocumentTop(const QTextDocument* source, int reach);

} // namespace pvtextio
