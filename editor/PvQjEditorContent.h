#pragma once
// The editor document's stored form: magic text and version, the formats (Qt's format stream at a
// pinned stream version, so every property and tag survives), then a walk of frames, tables, blocks
// and fragments. Picture bodies are written only when asked for.
#include "platform/Exception.h"

#include <QString>
#include <QTextFormat>

class QIODevice;
class QTextCursor;
class QTextDocument;

class EPvQjContentError : public pv::Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EPvQjContentError"); }
};

// Item tags and marks are format properties.
enum : int {
    PvPropItemName = QTextFormat::UserProperty + 1, // picture, emoticon, video, bookmark or marker tag
    PvPropLinkTag,                                  // hyperlink tag text
    PvPropItemKind,                                 // TPvQjItemKind
    PvPropHint,                                     // link title shown as hint
    PvPropParaStyleName,                            // named paragraph style ("PV_BlockQuote")
    PvPropMarkerHidden,                             // read-more marker shows the hide icon
    PvPropIsLink,                                   // text or picture marked as link
};

enum TPvQjItemKind : int { ikText = 0, ikPicture = 1, ikEmoticon = 2, ikVideo = 3, ikBookmark = 4, ikReadMore = 5 };

enum : int { PvObjBookmark = QTextFormat::UserObject + 1, PvObjReadMore = QTextFormat::UserObject + 2 };

inline const QString PvQjIntroTag = QStringLiteral("Parvane_Intro_Tag");

struct TPvQjContentWriteOptions {
    QString DocumentFontName; // text in the display font is stored with these
    int DocumentFontSize = 0;
    bool PictureBodies = false;
};

class TPvQjEditorContent {
public:
    static constexpr quint32 Version = 1;

    // Writes the whole document, or the selection of range when given.
    static void Write(QTextDocument* doc, QIODevice* out, const TPvQjContentWriteOptions& options,
                      const QTextCursor* range = nullptr);
    // Reads into an empty document. Throws EPvQjContentError for a stream not ours, damaged, truncated,
    // newer or past an input limit (nesting, table cells, picture size); the document is then unusable
    // and must be dropped by the caller. Pictures without a body in the stream get empty resources, for
    // the caller to resolve.
    static void Read(QIODevice* in, QTextDocument* doc, const TPvQjContentWriteOptions& options);

private:
    static void ReadChecked(QIODevice* in, QTextDocument* doc, const TPvQjContentWriteOptions& options);
};
