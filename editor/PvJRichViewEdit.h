#pragma once
// The conversion helper of the rich-text engine: loads an article's stored content into a document of
// its own and writes it as HTML (with or without style sheet) or RTF, with pictures, emoticons, links
// and indented paragraphs in the program's way, driven by the item tags.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "core/dmResourceManager.h"
#include "editor/PvQjEditorTagUtils.h"
#include "editor/PvQjHTMLWriter.h"

#include <QHash>
#include <functional>
#include <memory>

class QIODevice;
class QTextBlock;
class QTextDocument;
class QTextImageFormat;

class EPvJRichViewEditError : public pv::Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EPvJRichViewEditError"); }
};

using TPvJGetNewGUIDEvent = std::function<void(bool noHyphens, QString& text)>;
using TPvJIdentifyImageExtensionEvent = std::function<void(QIODevice* stream, QString& extension)>;
using TPvJVerifyUnknownLinkPictureEvent =
    std::function<void(const QString& tagText, bool& handled, std::uint8_t reason, TPvQjArticlePictureRec& picture)>;
using TPvJGetEmoticonURLEvent = std::function<void(const QString& name, QString& location)>;
using TPvJDownloadPictureEvent = std::function<void(const QString& url, QString& localFile)>;
// Registers images for the pictures the loaded content carries no body for.
using TPvJResolvePicturesEvent = std::function<void(QTextDocument* doc)>;

class TPvJRichViewEdit {
public:
    TPvJRichViewEdit();
    ~TPvJRichViewEdit();
    TPvJRichViewEdit(const TPvJRichViewEdit&) = delete;
    TPvJRichViewEdit& operator=(const TPvJRichViewEdit&) = delete;

    // The hidden document, made on first use.
    QTextDocument* GetEditor();
    // Reads stored content from position 0; false (document emptied) when it is not ours. Every
    // picture has its image before anything can lay the document out: one without a body comes from
    // OnResolvePictures, or shows a placeholder at its size.
    bool LoadDocument(QIODevice* stream);
    // Options: byte 0 non-zero asks for a style sheet, byte 1 is SaveImagesToFolder, bit 3 of byte 2
    // writes the content alone.
    bool SaveHTML(QIODevice* stream, const QString& fileName, std::uint32_t options, const QString& title);
    bool SaveRTF(QIODevice* stream, const QString& fileName);
    // Gives every picture without a picture tag one, through OnVerifyUnknownLinkPicture.
    void TagUnknownPictures();

    // An untagged picture is written to ImagesFolder and given to OnVerifyUnknownLinkPicture by that file.
    bool PictureFromItem(const QTextImageFormat& item, TPvQjArticlePictureRec& picture);
    // The written file, or empty when it does not exist afterwards. An empty name takes a new GUID;
    // a taken name gets a number, so no file is replaced.
    QString SaveItemPicture(const QTextImageFormat& item, const QString& name, const QString& folder);
    QString GetImageExtension(QIODevice* stream, bool withDot);
    QString GetNewGUID();
    void ApplyDefaultFont();

    // Hooks of the HTML writer.
    QString HTMLSaveImage(const QTextImageFormat& item, TPvQjHTMLAttributeList& extras);
    void ParagraphToHTML(const QTextBlock& block, QString& style);
    // HTML: target and attributes; RTF: target and the tooltip switch in rtfExtras.
    void WriteHyperlink(const QString& tagText, bool forHTML, QString& target, TPvQjHTMLAttributeList& htmlExtras,
                        QString& rtfExtras);

    TPvQjDefaultFontRec DefaultFont;
    QString ImagesFolder;
    bool SaveImagesToFolder = false;
    QString HTMLFileName;
    bool IndentUsed = false;
    TPvQjArticlePictureArray Pictures;

    TPvJGetNewGUIDEvent OnGetNewGUID;
    TPvJIdentifyImageExtensionEvent OnIdentifyImageExtension;
    TPvJVerifyUnknownLinkPictureEvent OnVerifyUnknownLinkPicture;
    TPvJGetEmoticonURLEvent OnGetEmoticonURL;
    TPvJDownloadPictureEvent OnDownloadPicture;
    TPvJResolvePicturesEvent OnResolvePictures;

    // The folder of a page's pictures and style sheet: "post_files" beside "post.htm".
    static QString FilesFolder(const QString& htmlFile);
    // A base name safe as a file name: letters, digits, "-", "_" and inner dots; empty when none is left.
    static QString SafeBaseName(const QString& source);

private:
    void ResolvePictures();
    QString WriteGraphic(const QTextImageFormat& item, const QString& folder);

    std::unique_ptr<QTextDocument> m_doc;
    pv::IntfPtr<TPvQjEditorTagUtilsClass> m_tags;
    QHash<QString, QString> m_written; // picture Id (or resource) -> address in the running export
};
