/*
 * Turns a text document into RTF in two halves: the body is written first, by walking frames,
 * tables and blocks, and the header is put before it at the end. The walk hands out numbers for
 * fonts, colours and lists as it meets them, so the tables in the header are complete only once
 * the body is. Pictures are encoded to PNG hex before the walk, which then only looks them up by
 * name. Links and item tags are written in a form that the reader in PvQjRTFReader.cpp takes back.
 */
#include "editor/PvQjRTF.h"

#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTagUtils.h"
#include "editor/PvQjParallel.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A whole number held to what an RTF number can say: a size past it is no size a reader can take,
// and converting it unchecked is undefined.
int RtfNumber(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::lround(std::clamp(value, -2147483647.0, 2147483647.0)));
}

int Twips(double px)
{
    return RtfNumber(px * kPvQjTwipsPerPixel);
}

class Writer {
public:
    explicit Writer(const QTextDocument& doc) : m_doc(doc) {}
    QByteArray Run();

private:
    int FontIndex(const QString& family);
    int ColorIndex(const QColor& color);
    int ListIndex(QTextList* list);
    void Frame(QTextFrame* frame);
    void Table(QTextTable* table);
    void Block(const QTextBlock& block, bool inTable, bool lastInCell);
    QByteArray CharControls(const QTextCharFormat& f);
    void Picture(const QTextImageFormat& f);
    void CloseLink();
    void EncodePictures();

    struct Encoded {
        QSize size;
        QByteArray hex; // PNG body, 128 hex digits a line
    };
    const QTextDocument& m_doc;
    // Keyed by the image name; an entry with empty hex marks a picture that could not be loaded.
    QHash<QString, Encoded> m_pictures;
    QByteArray m_body;
    QStringList m_fonts;
    QList<QColor> m_colors;
    QList<QTextList*> m_lists;
    QString m_linkKey;
};

QByteArray Escape(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const ushort c = ch.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == 0x2028 || c == 0x2029 || c == '\n') {
            out += "\\line ";
        } else if (c == 0x00A0) {
            out += "\\~";
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (c >= 0x80 && c != QChar::ObjectReplacementCharacter) {
            out += "\\u" + QByteArray::number(short(c)) + '?';
        }
    }
    return out;
}

// A field argument: quotes and backslashes escaped for the field, then the text for RTF.
QByteArray FieldArgument(const QString& value)
{
    // Backslashes are doubled before quotes are escaped, or the backslash put before a quote would
    // be doubled too. Escape then doubles each once more for RTF, so a\b is stored as a\\\\b and
    // comes back in two steps, the first in the RTF parser and the second in the field parser.
    QString v = value;
    v.replace(u'\\', QLatin1String("\\\\"));
    v.replace(u'"', QLatin1String("\\\""));
    return '"' + Escape(v) + '"';
}

int Writer::FontIndex(const QString& family)
{
    int i = int(m_fonts.indexOf(family));
    if (i < 0) {
        m_fonts << family;
        i = int(m_fonts.size()) - 1;
    }
    return i;
}

// Index in the colour table counted from 1. Comparison is by rgb(), which leaves out alpha, so two
// colours differing only in transparency share an entry.
int Writer::ColorIndex(const QColor& color)
{
    const QColor c = color.toRgb();
    for (int i = 0; i < m_colors.size(); ++i)
        if (m_colors[i].rgb() == c.rgb())
            return i + 1;
    m_colors << c;
    return int(m_colors.size());
}

// The same number serves as the list's id, its override and the \ls of its paragraphs, counted
// from 1 because \ls0 means no list.
int Writer::ListIndex(QTextList* list)
{
    int i = int(m_lists.indexOf(list));
    if (i < 0) {
        m_lists << list;
        i = int(m_lists.size()) - 1;
    }
    return i + 1;
}

// Only what the format sets is written, and nothing is switched off, because Block puts each run
// in a group of its own whose end resets it. The closing space keeps the run's text from being
// read as part of the last control word: after \fs24, text starting with 5 would give \fs245.
QByteArray Writer::CharControls(const QTextCharFormat& f)
{
    QByteArray c;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        c += "\\f" + QByteArray::number(FontIndex(families.first()));
    if (f.fontPointSize() > 0)
        c += "\\fs" + QByteArray::number(int(std::lround(f.fontPointSize() * 2)));
    if (f.fontWeight() >= QFont::Bold)
        c += "\\b";
    if (f.fontItalic())
        c += "\\i";
    if (f.fontUnderline())
        c += "\\ul";
    if (f.fontStrikeOut())
        c += "\\strike";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        c += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        c += "\\sub";
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        c += "\\cf" + QByteArray::number(ColorIndex(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush) {
        const QByteArray n = QByteArray::number(ColorIndex(f.background().color()));
        c += "\\chcbpat" + n + "\\highlight" + n;
    }
    if (!c.isEmpty())
        c += ' ';
    return c;
}

void Writer::EncodePictures()
{
    // Each picture once, on all cores: PNG encoding is most of the time of a long article's export.
    QStringList names;
    for (const QTextFormat& f : m_doc.allFormats())
        if (f.isImageFormat() && !m_pictures.contains(f.toImageFormat().name())) {
            names << f.toImageFormat().name();
            m_pictures.insert(names.last(), Encoded());
        }
    std::vector<Encoded> done(std::size_t(names.size()));
    std::vector<QImage> images(std::size_t(names.size()));
    // Resources are fetched on the calling thread, because QTextDocument and QPixmap are not for
    // use from worker threads; the workers see only QImage.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QVariant res = m_doc.resource(QTextDocument::ImageResource, QUrl(names[i]));
        images[std::size_t(i)] = res.value<QImage>();
        if (images[std::size_t(i)].isNull() && res.canConvert<QPixmap>())
            images[std::size_t(i)] = res.value<QPixmap>().toImage();
    }
    // Each call reads images[i] and writes done[i] alone, so the threads need no lock. A null
    // image leaves its entry empty, and Picture then writes nothing for it.
    PvQjParallelFor(done.size(), [&](std::size_t i) {
        const QImage& image = images[i];
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        image.save(&buf, "PNG");
        const QByteArray hex = png.toHex();
        QByteArray lines;
        lines.reserve(hex.size() + hex.size() / 128 + 1);
        for (qsizetype at = 0; at < hex.size(); at += 128) {
            lines.append(hex.constData() + at, std::min<qsizetype>(128, hex.size() - at));
            lines += '\n';
        }
        done[i] = {image.size(), lines};
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        m_pictures[names[i]] = done[std::size_t(i)];
}

void Writer::Picture(const QTextImageFormat& f)
{
    const Encoded picture = m_pictures.value(f.name());
    if (picture.hex.isEmpty())
        return;
    const QSize image = picture.size;
    const double w = f.width() > 0 ? f.width() : image.width();
    const double h = f.height() > 0 ? f.height() : image.height();
    m_body += "{\\*\\shppict{\\pict";
    const QString tag = f.stringProperty(PvPropItemName);
    const int kind = f.hasProperty(PvPropItemKind) ? f.intProperty(PvPropItemKind) : int(ikPicture);
    // An ignorable group that other readers pass over. It is written only when the item has a name
    // or a special kind, as the reader assumes an unnamed plain picture without it.
    if (!tag.isEmpty() || kind != ikPicture)
        m_body += "{\\*\\pvjitem\\pvjkind" + QByteArray::number(kind) + ' ' + Escape(tag) + '}';
    // \picw and \pich are the image's pixels, the goals the display size in twips: a 400-pixel
    // image shown 200 px wide gives \picw400 and \picwgoal3000.
    m_body += "\\picw" + QByteArray::number(image.width()) + "\\pich" + QByteArray::number(image.height()) +
              "\\picwgoal" + QByteArray::number(Twips(w)) + "\\pichgoal" + QByteArray::number(Twips(h)) +
              "\\pngblip\n";
    m_body += picture.hex;
    m_body += "}}";
}

void Writer::CloseLink()
{
    // Two braces, for the \fldrslt group and the \field group around it.
    if (!m_linkKey.isEmpty())
        m_body += "}}";
    m_linkKey.clear();
}

// Writes one paragraph from \pard, which clears what the paragraph before it set, to its end mark.
// The last paragraph of a cell ends in \cell in place of \par, since \cell closes the paragraph as
// well; both would leave an empty one.
void Writer::Block(const QTextBlock& block, bool inTable, bool lastInCell)
{
    const QTextBlockFormat bf = block.blockFormat();
    m_body += "\\pard";
    if (inTable)
        m_body += "\\intbl";
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        m_body += "\\qc";
    else if (a & Qt::AlignRight)
        m_body += "\\qr";
    else if (a & Qt::AlignJustify)
        m_body += "\\qj";
    auto twips = [](double px) { return QByteArray::number(Twips(px)); };
    QTextList* list = block.textList();
    const double left = bf.leftMargin();
    if (left != 0)
        m_body += "\\li" + twips(left);
    if (bf.rightMargin() != 0)
        m_body += "\\ri" + twips(bf.rightMargin());
    if (bf.textIndent() != 0)
        m_body += "\\fi" + twips(bf.textIndent());
    if (bf.topMargin() != 0)
        m_body += "\\sb" + twips(bf.topMargin());
    if (bf.bottomMargin() != 0)
        m_body += "\\sa" + twips(bf.bottomMargin());
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        m_body += "\\pagebb";
    if (list) {
        // Qt counts list indents from 1 and RTF levels from 0, at most 8: indent 3 gives \ilvl2.
        m_body += "\\ls" + QByteArray::number(ListIndex(list)) + "\\ilvl" +
                  QByteArray::number(std::clamp(list->format().indent() - 1, 0, 8));
        // The visible number or bullet for readers without lists.
        const QTextListFormat::Style style = list->format().style();
        const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                            style == QTextListFormat::ListSquare;
        m_body += "{\\listtext " + (bullet ? QByteArray("\\u8226?") : Escape(list->itemText(block))) + "\\tab}";
    } else {
        m_body += ' ';
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat f = frag.charFormat();
        // The zero character between the two parts makes the key of a link non-empty even with no
        // address, and keeps different pairs apart. Runs that differ only in formatting have equal
        // keys and so share one field.
        const QString linkKey = f.isAnchor() || f.boolProperty(PvPropIsLink)
                                    ? f.anchorHref() + QChar(0) + f.stringProperty(PvPropLinkTag)
                                    : QString();
        if (linkKey != m_linkKey) {
            CloseLink();
            if (!linkKey.isEmpty()) {
                QString href = f.anchorHref();
                QString title = f.stringProperty(PvPropHint);
                const QString tag = f.stringProperty(PvPropLinkTag);
                if (!tag.isEmpty()) {
                    const auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
                    tags->LoadHyperlinkTag(tag);
                    for (int i = 0; i < tags->GetCount(); ++i) {
                        const QString name = tags->GetName(i).toLower();
                        if (name == QLatin1String("href"))
                            href = tags->GetValueFromIndex(i);
                        else if (name == QLatin1String("title"))
                            title = tags->GetValueFromIndex(i);
                    }
                }
                m_body += "{\\field{\\*\\fldinst HYPERLINK " + FieldArgument(href);
                // The field switch \o needs its own backslash escaped in RTF, hence \\o in the
                // output.
                if (!title.isEmpty())
                    m_body += " \\\\o " + FieldArgument(title);
                m_body += "}{\\fldrslt ";
                m_linkKey = linkKey;
            }
        }
        if (f.isImageFormat()) {
            Picture(f.toImageFormat());
        } else if (f.objectType() == PvObjBookmark) {
            const QByteArray name = Escape(f.stringProperty(PvPropItemName));
            // Qt joins neighbouring characters of equal format in one fragment, so a fragment may
            // hold several bookmarks, one for each character.
            for (int i = 0; i < frag.length(); ++i)
                m_body += "{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + '}';
        } else if (f.objectType() == QTextFormat::NoObject) {
            m_body += '{' + CharControls(f) + Escape(frag.text()) + '}';
        }
    }
    // No field is left open across the paragraph mark, so a link over two paragraphs becomes two
    // fields.
    CloseLink();
    m_body += lastInCell ? "\\cell\n" : "\\par\n";
}

// Every row repeats its column definitions, as RTF has no table object, only rows. \cellx is the
// right edge of a cell measured from the left, not its width: columns of 100 and 200 px give
// \cellx1500 and \cellx4500.
void Writer::Table(QTextTable* table)
{
    const QTextTableFormat tf = table->format();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    for (int r = 0; r < table->rows(); ++r) {
        m_body += "\\trowd\\trgaph108";
        double x = 0;
        for (int c = 0; c < table->columns(); ++c) {
            // A percentage counts against 9000 twips for the whole table, so 50 gives 4500; with
            // no usable constraint, three columns get 3000 each.
            int w = 2000;
            if (c < widths.size() && widths[c].type() == QTextLength::FixedLength)
                w = Twips(widths[c].rawValue());
            else if (c < widths.size() && widths[c].type() == QTextLength::PercentageLength)
                w = RtfNumber(9000 * widths[c].rawValue() / 100);
            else
                w = 9000 / std::max(1, table->columns());
            x += std::max(w, 100);
            m_body += "\\cellx" + QByteArray::number(RtfNumber(x));
        }
        m_body += '\n';
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // cellAt gives the merged cell for each position it covers. Only its top left position
            // writes the content, and the others an empty cell, so that a row has as many \cell as
            // \cellx.
            if (cell.row() != r || cell.column() != c) {
                m_body += "\\pard\\intbl\\cell\n"; // spanned position
                continue;
            }
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (QTextFrame* inner = it.currentFrame()) {
                    // Nested tables flatten into the cell's paragraphs.
                    for (QTextBlock b = inner->firstCursorPosition().block();
                         b.isValid() && b.position() <= inner->lastPosition(); b = b.next())
                        Block(b, true, false);
                    continue;
                }
                const QTextBlock b = it.currentBlock();
                auto next = it;
                ++next;
                Block(b, true, next.atEnd());
            }
        }
        m_body += "\\row\n";
    }
}

void Writer::Frame(QTextFrame* frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(child))
                Table(table);
            else
                Frame(child);
        } else {
            Block(it.currentBlock(), false, false);
        }
    }
}

QByteArray Writer::Run()
{
    const QFont df = m_doc.defaultFont();
    // \deff0 in the header names font 0, so the document's font has to be registered before any
    // other.
    FontIndex(df.family());
    EncodePictures();
    Frame(m_doc.rootFrame());
    QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i)
        head += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + Escape(m_fonts[i]) + ";}";
    // The lone semicolon is entry 0, the automatic colour, which is why ColorIndex counts from 1.
    head += "}\n{\\colortbl;";
    for (const QColor& c : m_colors)
        head += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                QByteArray::number(c.blue()) + ';';
    head += "}\n";
    if (!m_lists.isEmpty()) {
        QByteArray table = "{\\*\\listtable";
        QByteArray overrides = "{\\*\\listoverridetable";
        for (int i = 0; i < m_lists.size(); ++i) {
            const QTextListFormat lf = m_lists[i]->format();
            int nfc = 0;
            // The first byte is the length of the level text: \'02 stands for two characters, the
            // number's placeholder \'00 and the full stop. \levelnumbers says that the placeholder
            // is at position 1. A bullet has one character and no placeholder.
            QByteArray text = "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}";
            switch (lf.style()) {
            case QTextListFormat::ListDisc:
            case QTextListFormat::ListCircle:
            case QTextListFormat::ListSquare:
                nfc = 23;
                text = "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}";
                break;
            case QTextListFormat::ListLowerAlpha: nfc = 4; break;
            case QTextListFormat::ListUpperAlpha: nfc = 3; break;
            case QTextListFormat::ListLowerRoman: nfc = 2; break;
            case QTextListFormat::ListUpperRoman: nfc = 1; break;
            default: nfc = 0; break;
            }
            const QByteArray id = QByteArray::number(i + 1);
            table += "{\\list\\listtemplateid" + id;
            // Every level of a list is written alike; the paragraph's \ilvl picks its depth.
            for (int level = 0; level < 9; ++level)
                table += "{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelstartat1" + text +
                         "\\li" + QByteArray::number((level + 1) * 360) + '}';
            table += "\\listid" + id + '}';
            overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + '}';
        }
        head += table + "}\n" + overrides + "}\n";
    }
    // 12 pt give \fs24; a font sized in pixels has no point size and gets 24 too.
    head += "\\f0\\fs" + QByteArray::number(df.pointSizeF() > 0 ? int(std::lround(df.pointSizeF() * 2)) : 24) + '\n';
    return head + m_body + "}\n";
}

} // namespace

QByteArray PvQjWriteRTF(const QTextDocument& doc)
{
    return Writer(doc).Run();
}
