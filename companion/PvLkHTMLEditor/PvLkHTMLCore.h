#pragma once
// The windowless HTML document behind the HTML editor: parsed by libtidy into a tree of our own, so every
// call that may come from a worker (plain text, saves, pictures, the read-more split) runs without a view.
// One document is used by one thread at a time; separate documents work on any threads at once.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pvhtml {

// Our own markup inside stored HTML. Published HTML never carries it.
inline const QString PictureTagAttr = QStringLiteral("data-pvtag");  // tag text of a picture, emoticon or video
inline const QString LinkTagAttr = QStringLiteral("data-pvlink");    // tag text of a link (on the a element)
inline const QString ReadMoreAttr = QStringLiteral("data-pvreadmore"); // the read-more marker element
inline const QString ReadMoreMarkup = QStringLiteral("<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>");

// Nesting deeper than this is flattened into the element at this depth (its text stays).
constexpr int MaxDepth = 256;

struct THtmlNode {
    enum Kind : std::uint8_t { Element, Text, Comment };
    Kind kind = Element;
    QString name;                         // lower-case element name
    QList<QPair<QString, QString>> attrs; // in order; a null value is an attribute without value
    QString text;                         // text or comment
    std::vector<std::unique_ptr<THtmlNode>> children;
    THtmlNode* parent = nullptr;

    bool is(const char* tag) const { return kind == Element && name == QLatin1String(tag); }
    bool hasAttr(const QString& n) const;
    QString attr(const QString& n) const;
    void setAttr(const QString& n, const QString& value);
    void removeAttr(const QString& n);
    THtmlNode* append(std::unique_ptr<THtmlNode> child);
};

enum class THtmlForm {
    Content, // as stored and edited: our tags and the marker kept
    Publish  // for a blog or a file: our markup out, article pictures at their placeholder addresses
};

class TPvLkHTMLDocument {
public:
    TPvLkHTMLDocument();
    ~TPvLkHTMLDocument();
    TPvLkHTMLDocument(TPvLkHTMLDocument&&) noexcept;
    TPvLkHTMLDocument& operator=(TPvLkHTMLDocument&&) noexcept;

    // A page or a fragment; the body's content becomes the document. Bad markup never fails: it is
    // repaired as a browser would, NUL bytes are dropped.
    void Parse(const QString& html);
    void ParseUtf8(const QByteArray& bytes);
    void Clear();
    bool IsEmpty() const;
    // Moves other's content to the end of this document.
    void Append(TPvLkHTMLDocument&& other);

    const THtmlNode& Root() const { return *m_root; }
    THtmlNode& Root() { return *m_root; }

    // One line per paragraph, cell, list item or line break, joined by "\n"; pictures and markers left out.
    QString PlainText() const;
    // The body's inner markup. Publish collects the article pictures (kinds 0 and 4, once per id).
    QString Html(THtmlForm form, TPvQjArticlePictureArray* collected = nullptr) const;
    // The stored form with every top-level element on a line of its own, for reading and editing as text.
    QString SourceText() const;
    // A whole page around Html(form).
    QString Page(THtmlForm form, TPvQjArticlePictureArray* collected = nullptr) const;
    static QString PageAround(const QString& body);

    // The article pictures in document order (table cells included); emoticons and videos left out.
    TPvQjArticlePictureArray Pictures() const;
    // Numbers the article pictures, rewriting each tag, and a link to the picture itself to its
    // placeholder address: a picture keeps a number among held (TPvQjPictureIdKeeper), any other gets
    // one from nextId (0 without one). Returns the pictures in document order.
    TPvQjArticlePictureArray RenumberPictures(const std::function<std::int32_t()>& nextId,
                                              const TPvQjArticlePictureArray& held = {});
    // Pictures arriving from outside HTML: an img whose address is a placeholder of one of pictures (or
    // that picture's source) becomes that article picture, tagged and showing its file.
    void AttachPictures(const TPvQjArticlePictureArray& pictures);
    // Pictures whose source is oldSource show newFile; the count changed.
    int ReplacePictureFile(const QString& oldSource, const QString& newFile);

    bool HasReadMore() const;
    bool RemoveReadMore();
    // The marker at the end of the document (the editing view inserts it at the caret).
    void AppendReadMore();
    // The two halves around the first marker, without it; false when there is none. Elements that hold
    // the marker appear, closed and reopened, in both halves.
    bool Split(THtmlForm form, QString& before, QString& after, TPvQjArticlePictureArray* collected = nullptr) const;

private:
    std::unique_ptr<THtmlNode> m_root;
};

// The picture record of an img element carrying a picture tag; false when it carries none.
bool ReadPicture(const THtmlNode& img, TPvQjArticlePictureRec& rec);
// "pvhttp://P:<id>": the address a published article picture has until the publisher uploads it.
QString PlaceholderAddress(std::int32_t id);
// Attributes of ours ("data-pv..."), kept out of published HTML.
bool IsOurAttribute(const QString& name);
// Text and attribute escaping of the serializer.
QString EscapeText(const QString& text);
QString EscapeAttribute(const QString& text);

} // namespace pvhtml
