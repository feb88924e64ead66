#pragma once
// HTML into a document aside: the bytes decoded by byte-order mark, meta charset, valid UTF-8 or else
// Windows-1252; a check for what is no HTML page (binary, truncated, nested too deep, too large);
// Qt's importer on a document that loads nothing by itself; pictures and links through hooks.
#include "platform/Exception.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QString>
#include <functional>
#include <memory>

class QTextCharFormat;
class QTextDocument;

class EPvQjHTMLError : public pv::Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EPvQjHTMLError"); }
};

// Markup past an input limit (Qt's reader would take minutes on it).
class EPvQjHTMLLimitError : public EPvQjHTMLError {
public:
    using EPvQjHTMLError::EPvQjHTMLError;
    QString className() const override { return QStringLiteral("EPvQjHTMLLimitError"); }
};

// What the picture-import step gives for one image source.
struct TPvQjHTMLPicture {
    QImage Image;  // never null: a placeholder when the picture is missing
    QString Tag;   // the item's picture tag
    QString File;  // the local file it came from (empty when none)
    QString Source; // as written in the page
};

class TPvQjHTMLConverter {
public:
    static constexpr qint64 MaxBytes = 8 * 1024 * 1024;

    // One picture per source as written in the page, in order; folder is the page's folder (empty for a
    // text without a file).
    using TImportPictures = std::function<QList<TPvQjHTMLPicture>(const QStringList& sources, const QString& folder)>;
    // Turns the format of a link's text or picture into the engine's link for target.
    using TReadHyperlink = std::function<void(const QString& target, QTextCharFormat& format)>;

    TImportPictures ImportPictures;
    TReadHyperlink ReadHyperlink;

    void SetViewerFont(const QFont& font) { m_font = font; }

    TPvQjHTMLConverter();
    ~TPvQjHTMLConverter();

    // Reads the page into a new document aside (Document()). Throw EPvQjHTMLError for what cannot be
    // read. Pictures are named "pvhtml:<n>" with their images as the document's resources.
    void ConvertHTMLFile(const QString& fileName);
    void ConvertHTMLText(const QString& html, const QString& folder = QString());
    QTextDocument* Document() const { return m_doc.get(); }

    // The picture each image name of the last conversion stands for.
    const QHash<QString, TPvQjHTMLPicture>& Pictures() const { return m_pictures; }

    // The page's text; throws EPvQjHTMLError when the bytes are no text.
    static QString DecodeHTML(const QByteArray& bytes);
    // The markup as Qt's importer should read it: a "<" of the text escaped, scripts left out, struck
    // text by the tag the importer knows. Throws EPvQjHTMLError when the markup ends inside a tag or
    // comment, lacks the end of an opened page, or nests deeper, as the importer nests it, than the
    // input limit "Document Depth" (EPvQjHTMLLimitError then, as for "Table Depth" and "Table Cells").
    static QString PrepareMarkup(const QString& html);
    // Whether Qt may read a pasted page or fragment as it stands: PrepareMarkup's limits, then the
    // tables Qt reads from it against "Table Depth" and "Table Cells". Throws EPvQjHTMLLimitError.
    static void CheckPastedMarkup(const QString& html);

private:
    QFont m_font;
    std::unique_ptr<QTextDocument> m_doc;
    QHash<QString, TPvQjHTMLPicture> m_pictures;
};
