#pragma once
// Our XHTML writer over an editor document: UTF-8, image sizes, bookmark anchors, p or div paragraphs,
// inline styles or classes with a style sheet. The engine and the conversion helper decide picture
// addresses, link targets, highlight and video markup and paragraph indentation through the hooks.
// Built in one pass into a single buffer, so the time grows with the document.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <functional>

class QTextBlock;
class QTextCharFormat;
class QTextDocument;
class QTextImageFormat;

using TPvQjHTMLAttributeList = QList<QPair<QString, QString>>;

struct TPvQjHTMLWriterOptions {
    bool StyleSheet = false;    // classes and a style sheet, else inline styles
    bool ParagraphTags = true;  // p elements, else div
    bool MiddleOnly = false;    // the content alone: no declaration, html, head or body
    bool PlainLinks = false;    // links in the text colour without underline
    QString Title;              // raw text; escaped by the writer
    QString StyleSheetLink;     // relative, already percent-encoded address of an external sheet
    // The document font, written as the body rule of a style sheet.
    QString FontName;
    int FontSize = 0;
    QColor FontColor = Qt::black;

    // The document font from its name, size and BGR colour.
    void SetDocumentFont(const QString& name, int size, std::uint32_t bgrColor)
    {
        FontName = name;
        FontSize = size;
        FontColor = QColor(int(bgrColor & 0xFF), int((bgrColor >> 8) & 0xFF), int((bgrColor >> 16) & 0xFF));
    }
};

struct TPvQjHTMLWriterHooks {
    // The src of a picture item; extras are added to its img element (alt, width, height come from
    // the writer unless given here).
    std::function<QString(const QTextImageFormat& picture, TPvQjHTMLAttributeList& extras)> PictureAddress;
    // The href and extra attributes of a link run (its format carries the link tag).
    std::function<void(const QTextCharFormat& link, QString& target, TPvQjHTMLAttributeList& extras)> Link;
    // May replace the markup of a text run (for highlighted text); true when it did.
    std::function<bool(const QTextCharFormat& run, QString& markup)> Highlight;
    // Markup of a video item; false leaves the item out.
    std::function<bool(const QTextImageFormat& video, QString& markup)> Video;
    // Style declarations joined to a paragraph's own (such as its indentation).
    std::function<void(const QTextBlock& block, QString& style)> ParagraphStart;
};

class TPvQjHTMLWriter {
public:
    TPvQjHTMLWriter(const TPvQjHTMLWriterOptions& options, TPvQjHTMLWriterHooks hooks);

    // The page (or the content alone) as UTF-8.
    QByteArray Write(const QTextDocument& doc);
    // The style sheet of the last Write (empty before one).
    QString StyleSheet() const { return m_css; }

    // "#RRGGBB" in upper case.
    static QString ColorText(const QColor& color);
    // XML text and attribute escaping; characters XML cannot carry are left out.
    static QString Escape(const QString& text);
    // Names outside [A-Za-z_:][-A-Za-z0-9_:.]* are no attribute names.
    static bool IsAttributeName(const QString& name);
    // The indentation of a paragraph with this left margin: whole levels of 24 pixels (halves to even,
    // so 12 pixels are no level) at 36 points each; empty for none.
    static QString IndentStyle(qreal leftMargin);
    // A relative address from a file path: "/" separators, each segment percent-encoded.
    static QString RelativeAddress(const QString& path);

private:
    struct State;
    TPvQjHTMLWriterOptions m_options;
    TPvQjHTMLWriterHooks m_hooks;
    QString m_css;
};
