/*
 * Reads RTF byte by byte into a private document. Run splits the input into braces, control words
 * and text; braces save and restore a whole State, control words change it, and its destination
 * decides where text goes. Body text gathers in m_text and is inserted later, so FlushText must
 * come before a change of character state. New paragraphs and table rows are held back until
 * something needs them. Errors are thrown from any depth and become a message in ReadInto, and the
 * caller's document is touched only after a full read.
 */
#include "editor/PvQjRTF.h"

#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTagUtils.h"
#include "editor/PvQjRVEditor.h"
#include "editor/PvQjTableLimits.h"
#include "foundation/PvInputLimits.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QList>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QUuid>

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// Longest side in pixels at which a metafile is drawn. The size shown is not cut: a goal of 6000
// px is drawn at 4000 and stretched to 6000, if the area limits allow it.
constexpr int kPlaceholderMax = 4000;
// Paragraph spacing above and below, in twips (4 inches): both together stay below a printed page's
// body, which a paged layout cannot break.
constexpr int kSpacingMax = 5760;
// Indents, in twips either way (22 inches): wider than any page, far inside what a layout can hold.
constexpr int kIndentMax = 31680;
// Pixels all pictures of a document may hold beyond one picture's area, per byte of RTF: more than
// the most compressed picture body stands for, so that a small file cannot ask gigabytes.
constexpr std::int64_t kPicturePixelsPerByte = 256;

// Thrown by Fail and caught in ReadInto, so no method between has to pass errors on.
struct RtfFailure {
    QString Message;
};

// 0 means that the charset names no code page of its own; CodePage then falls back to the one of
// the document.
int CharsetCodePage(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0; // symbol, OEM, default: the document's code page
    }
}

// Code page bytes to text through iconv. The page becomes an iconv name, 1252 giving WINDOWS-1252
// and 932 giving CP932; an unknown one is read as Windows-1252, and as Latin-1 if iconv cannot
// open that either. The bytes must hold whole characters, for the converter starts afresh on each
// call.
QString DecodeCodePage(const QByteArray& bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    QByteArray name = codePage == 10000 ? QByteArray("MACINTOSH")
                      : codePage == 65001 ? QByteArray("UTF-8")
                      : codePage >= 1250 && codePage <= 1258 ? "WINDOWS-" + QByteArray::number(codePage)
                                                             : "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == iconv_t(-1))
        cd = iconv_open("UTF-16LE", "WINDOWS-1252");
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    // Room for two UTF-16 units for each input byte, plus a little, so that the loop does not run
    // out of output.
    QByteArray out(bytes.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    QString result;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            // An undecodable byte becomes a replacement character rather than ending the text.
            if (inLeft == 0 || outLeft < 2)
                break;
            // iconv leaves its pointers at the byte it could not take, so stepping over one and
            // calling again resumes there; the pair written is U+FFFD in little-endian order.
            ++in;
            --inLeft;
            *o++ = char(0xFD);
            *o++ = char(0xFF);
            outLeft -= 2;
        }
    }
    iconv_close(cd);
    const int produced = int(out.size() - int(outLeft));
    return QString(reinterpret_cast<const QChar*>(out.constData()), produced / 2);
}

// Where the text of a group goes. It is part of State, so a nested group inherits it and the
// closing brace brings back the outer one.
enum class Dest { Text, Skip, FontTable, ColorTable, FieldInst, Picture, Bookmark, ItemTag, ListTable, ShapeInst };

// Everything a brace saves. Copied whole at "{" and put back at "}", apart from the paragraph
// properties that PopGroup carries outward.
struct State {
    Dest dest = Dest::Text;
    int uc = 1;
    // character
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int vertical = 0; // 1 super, -1 sub
    // Colour table indices; 0 is the automatic colour and sets nothing.
    int fg = 0, bg = 0;
    int field = -1; // index into the field stack while inside a HYPERLINK result
    // paragraph
    Qt::Alignment align = Qt::AlignLeft;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
    bool inTable = false;
    int ls = 0, ilvl = 0;
    bool pageBreak = false;
};

// What a \pict group has told so far. Nothing is converted until the group closes, as sizes,
// scales and body may come in any order.
struct Picture {
    QByteArray kind; // png, jpeg, wmf, emf, other
    QByteArray hex;
    QByteArray binary;
    int picw = 0, pich = 0, goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
    bool wmfPixels = false; // a metafile of pixel mapping: its own size is in pixels
    QString tag;
    int itemKind = ikPicture;
};

// A field is kept for the whole read, since State::field is an index into the list; fields are
// added and none is removed.
struct Field {
    QString inst;
    bool isLink = false;
    QString href, title;
};

struct ListLevel {
    QTextListFormat::Style style = QTextListFormat::ListDisc;
};

class Reader {
public:
    // The pixel budget grows with the file: 1,000,000 bytes add 256,000,000 pixels to the area of
    // one picture.
    Reader(const QByteArray& data, QTextDocument& doc)
        : m_data(data), m_doc(doc), m_cursor(&doc), m_limits(pv::InputLimits()),
          m_pictureBudget(m_limits.PictureArea + kPicturePixelsPerByte * data.size())
    {
    }

    void Run();

private:
    void Fail(const QString& message) { throw RtfFailure{message}; }
    void PushGroup();
    void PopGroup();
    void ControlWord(const QByteArray& word, bool hasParam, int param);
    void ControlSymbol(char c);
    void Text(const QString& text);
    void Deliver(const QString& text);
    void Bytes(char b);
    void FlushBytes();
    void FlushText();
    void BeginContent();
    void EnsureCell();
    void GrowTable(int rows, int columns);
    void EndTable();
    QImage DecodePicture(const QByteArray& body);
    void CheckPictureArea(double width, double height);
    void TakePixels(double width, double height);
    void LeaveTable();
    void ApplyBlock();
    void ParagraphEnd();
    void NewBlock();
    void InsertPicture(const Picture& pic);
    void InsertBookmark(const QString& name);
    QTextCharFormat CharFormat() const;
    int CodePage() const;
    void ParseFieldInst(Field& f);
    void EndDestination(const State& closing, Dest outer);

    const QByteArray& m_data;
    QTextDocument& m_doc;
    QTextCursor m_cursor;
    // Has to stay ahead of m_pictureBudget, whose first value is computed from it; members are set
    // up in order of declaration.
    const pv::TPvInputLimits m_limits;
    // Pixels the pictures of the document may still take.
    std::int64_t m_pictureBudget;
    int m_pos = 0;
    std::vector<State> m_stack;
    State m_st;
    // Bytes not yet decoded. They are held together so that the two halves of a double-byte
    // character reach iconv in one call.
    QByteArray m_bytes;
    QString m_text;
    int m_skip = 0;
    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    // tables of the header
    std::map<int, QString> m_fontNames;
    std::map<int, int> m_fontCodePages;
    int m_fontNum = -1;
    int m_fontCharset = -1;
    QString m_fontNameBuf;
    QList<QColor> m_colors;
    int m_r = 0, m_g = 0, m_b = 0;
    bool m_colorSet = false;
    // destinations collecting text
    QString m_destText;
    Picture m_pic;
    std::vector<Field> m_fields;
    // lists
    std::map<int, std::map<int, QTextListFormat::Style>> m_listDefs; // list id -> level -> style
    std::map<int, int> m_overrides;                                   // ls -> list id
    int m_curLevel = -1, m_curOverrideList = 0;
    QTextListFormat::Style m_curLevelStyle = QTextListFormat::ListDecimal;
    // Qt deletes a list with its last block, so the cache must not outlive it.
    std::map<std::pair<int, int>, QPointer<QTextList>> m_lists;
    // paragraphs and tables
    bool m_starred = false;
    // Set once the current shape has shown a picture of its own, so that its \shprslt is skipped.
    bool m_shapePicture = false;
    bool m_inOverride = false;
    std::map<int, QTextListFormat::Style> m_levels;
    // A paragraph has ended but the next block is not made yet. Holding it back keeps the last
    // \par of a file or cell from leaving an empty paragraph.
    bool m_pendingPar = false;
    bool m_blockHasContent = false;
    // \page breaks before the paragraph that follows it only, unlike \pagebb.
    bool m_breakNext = false;
    bool m_breakBlock = false;
    QTextTable* m_table = nullptr;
    int m_row = 0, m_col = 0;
    // Rows and columns the open table holds, and those cells used so far; the table grows by
    // doubling, as each growth of Qt's table costs a pass over all its cells.
    int m_tableRows = 0, m_tableColumns = 0;
    int m_usedRows = 0, m_usedColumns = 0;
    // Cells of the tables read before the open one.
    std::int64_t m_cellsBefore = 0;
    // A \row was read; the next row is added only if content for it comes.
    bool m_rowPending = false;
    int m_placedRow = -1, m_placedCol = -1;
    // Right cell edges in twips. Only those known when the table is created set its columns and
    // their widths.
    QList<int> m_cellX;
    bool m_newRowDef = false;
};

int Reader::CodePage() const
{
    const auto it = m_fontCodePages.find(m_st.font >= 0 ? m_st.font : m_defaultFont);
    if (it != m_fontCodePages.end() && it->second != 0)
        return it->second;
    return m_ansiCodePage;
}

void Reader::PushGroup()
{
    FlushBytes();
    if (std::int64_t(m_stack.size()) >= m_limits.DocumentDepth)
        pv::RefuseInput(QStringLiteral("The nesting of the RTF file's groups"), QStringLiteral("Document Depth"),
                        m_limits.DocumentDepth);
    m_stack.push_back(m_st);
}

// Closes a group in a fixed order: bytes are decoded with the inner code page, a finished
// destination is acted on, body text is inserted with the inner format, and only then does the
// outer state return. A destination ends only where it differs from the one outside, so the group
// of each font inside \fonttbl does not end the table.
void Reader::PopGroup()
{
    FlushBytes();
    if (m_stack.empty())
        Fail(QStringLiteral("RTF has an unmatched closing brace."));
    const State closing = m_st;
    State outer = m_stack.back();
    m_stack.pop_back();
    if (closing.dest != outer.dest)
        EndDestination(closing, outer.dest);
    m_starred = false;
    if (closing.dest == Dest::Text && outer.dest == Dest::Text && closing.field != outer.field)
        FlushText();
    // Character formatting is group scoped; paragraph properties of an open paragraph stay as set.
    const State inner = m_st;
    if (outer.dest == Dest::Text && closing.dest == Dest::Text) {
        FlushText();
        // With {\qc Title}\par the paragraph mark comes after the brace; without these copies it
        // would end a left-aligned paragraph.
        outer.align = inner.align;
        outer.li = inner.li, outer.ri = inner.ri, outer.fi = inner.fi, outer.sb = inner.sb, outer.sa = inner.sa;
        outer.inTable = inner.inTable;
        outer.ls = inner.ls, outer.ilvl = inner.ilvl;
        outer.pageBreak = inner.pageBreak;
    }
    m_st = outer;
    // Fallback text does not reach past the end of its group.
    m_skip = 0;
}

void Reader::EndDestination(const State& closing, Dest outer)
{
    switch (closing.dest) {
    case Dest::FontTable:
        if (m_fontNum >= 0 && !m_fontNameBuf.trimmed().isEmpty()) {
            m_fontNames[m_fontNum] = m_fontNameBuf.trimmed();
            m_fontNameBuf.clear();
        }
        break;
    case Dest::Picture:
        InsertPicture(m_pic);
        break;
    case Dest::Bookmark:
        InsertBookmark(m_destText);
        break;
    case Dest::ItemTag:
        // Only a tag directly inside a \pict belongs to a picture; m_pic is still the one being
        // read then.
        if (outer == Dest::Picture)
            m_pic.tag = m_destText;
        break;
    default:
        break;
    }
}

// Builds the format from the current state alone. A font, colour or field number with no entry
// sets nothing, so the run keeps the default there.
QTextCharFormat Reader::CharFormat() const
{
    QTextCharFormat f;
    const int font = m_st.font >= 0 ? m_st.font : m_defaultFont;
    const auto it = m_fontNames.find(font);
    if (it != m_fontNames.end())
        f.setFontFamilies({it->second});
    f.setFontPointSize(m_st.halfPoints / 2.0);
    if (m_st.bold)
        f.setFontWeight(QFont::Bold);
    if (m_st.italic)
        f.setFontItalic(true);
    if (m_st.underline)
        f.setFontUnderline(true);
    if (m_st.strike)
        f.setFontStrikeOut(true);
    if (m_st.vertical > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (m_st.vertical < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Index 0 was appended by the bare semicolon opening the colour table, as an invalid colour,
    // so file numbers index m_colors directly.
    if (m_st.fg > 0 && m_st.fg < m_colors.size() && m_colors[m_st.fg].isValid())
        f.setForeground(m_colors[m_st.fg]);
    if (m_st.bg > 0 && m_st.bg < m_colors.size() && m_colors[m_st.bg].isValid())
        f.setBackground(m_colors[m_st.bg]);
    if (m_st.field >= 0 && m_st.field < int(m_fields.size()) && m_fields[size_t(m_st.field)].isLink) {
        const Field& link = m_fields[size_t(m_st.field)];
        TPvQjHyperlinkInfoRec rec;
        rec.LinkKind = GetLinkTargetKind(link.href);
        rec.Target = link.href;
        rec.Properties.append({QStringLiteral("href"), link.href});
        const auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
        f.setAnchor(true);
        f.setAnchorHref(link.href);
        f.setProperty(PvPropLinkTag, tags->BuildHyperlinkTag(rec));
        f.setProperty(PvPropIsLink, true);
        if (!link.title.isEmpty())
            f.setProperty(PvPropHint, link.title);
    }
    return f;
}

void Reader::Bytes(char b)
{
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    m_bytes.append(b);
}

void Reader::FlushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QByteArray bytes = m_bytes;
    // Cleared before Deliver, which can come back here through BeginContent and FlushText and
    // would decode the same bytes again.
    m_bytes.clear();
    // Fonts pick the code page for body text alone; names, bookmarks and field instructions use
    // the page of the document.
    const int cp = m_st.dest == Dest::Text ? CodePage() : m_ansiCodePage;
    Deliver(DecodeCodePage(bytes, cp));
}

void Reader::Text(const QString& text)
{
    FlushBytes();
    Deliver(text);
}

void Reader::Deliver(const QString& text)
{
    switch (m_st.dest) {
    case Dest::Text:
        BeginContent();
        m_text += text;
        break;
    case Dest::FontTable:
        for (QChar c : text) {
            if (c == u';') {
                // In {\f0 Arial;} the semicolon stores Arial under 0; the name may arrive in
                // several pieces before it.
                if (m_fontNum >= 0)
                    m_fontNames[m_fontNum] = m_fontNameBuf.trimmed();
                m_fontNameBuf.clear();
            } else {
                m_fontNameBuf += c;
            }
        }
        break;
    case Dest::ColorTable:
        for (QChar c : text)
            if (c == u';') {
                m_colors.append(m_colorSet ? QColor(m_r, m_g, m_b) : QColor());
                m_r = m_g = m_b = 0;
                m_colorSet = false;
            }
        break;
    case Dest::FieldInst:
        if (!m_fields.empty())
            m_fields.back().inst += text;
        break;
    case Dest::Bookmark:
    case Dest::ItemTag: m_destText += text; break;
    default: break;
    }
}

void Reader::FlushText()
{
    FlushBytes();
    if (m_text.isEmpty())
        return;
    m_cursor.insertText(m_text, CharFormat());
    m_text.clear();
    m_blockHasContent = true;
}

// Does nothing outside a table. Otherwise it trims the table and steps into the block that Qt
// keeps after it; that block is the new paragraph, so a pending one is dropped.
void Reader::LeaveTable()
{
    if (!m_table)
        return;
    EndTable();
    m_cursor = m_table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_table = nullptr;
    m_pendingPar = false;
    m_blockHasContent = false;
    NewBlock();
}

// The reader has moved on to another paragraph.
void Reader::NewBlock()
{
    // A break asked for by \page is handed to this block and used up, so the one after it is free
    // of it.
    m_breakBlock = m_breakNext;
    m_breakNext = false;
}

// The table keeps the rows and columns used; the cells it grew ahead go.
void Reader::EndTable()
{
    if (m_tableRows > m_usedRows)
        m_table->removeRows(m_usedRows, m_tableRows - m_usedRows);
    if (m_tableColumns > m_usedColumns)
        m_table->removeColumns(m_usedColumns, m_tableColumns - m_usedColumns);
    m_tableRows = m_usedRows;
    m_tableColumns = m_usedColumns;
    // Counted for good, so that many small tables are bounded like one large one.
    m_cellsBefore += std::int64_t(m_usedRows) * m_usedColumns;
}

// Makes room for a cell at rows x columns, refusing a table past the cells of a document.
void Reader::GrowTable(int rows, int columns)
{
    // Neither side shrinks, and the limit is tested on the cells used before Qt is asked for any.
    // A table of 4 rows and 10 columns that needs row 5 grows to 8 rows; with 60 cells left the
    // bound is 60 / 10 = 6, so it grows to 6.
    rows = std::max(rows, m_usedRows);
    columns = std::max(columns, m_usedColumns);
    const std::int64_t left = m_limits.TableCells - m_cellsBefore;
    if (std::int64_t(rows) * columns > left)
        pv::RefuseInput(QStringLiteral("The cells of the RTF file's tables"), QStringLiteral("Table Cells"),
                        m_limits.TableCells);
    m_usedRows = rows;
    m_usedColumns = columns;
    // Twice what is needed, as far as the limit lets the cells grown ahead go.
    const auto ahead = [](int used, int have, std::int64_t most) {
        if (used <= have)
            return have;
        return int(std::max<std::int64_t>(used, std::min<std::int64_t>(std::int64_t(have) * 2, most)));
    };
    const int newColumns = ahead(columns, m_tableColumns, std::max<std::int64_t>(1, left / std::max(1, m_tableRows)));
    if (newColumns > m_tableColumns) {
        m_table->appendColumns(newColumns - m_tableColumns);
        m_tableColumns = newColumns;
    }
    // Rows come after columns, as their bound divides by the new column count.
    const int newRows = ahead(rows, m_tableRows, std::max<std::int64_t>(1, left / m_tableColumns));
    if (newRows > m_tableRows) {
        m_table->appendRows(newRows - m_tableRows);
        m_tableRows = newRows;
    }
}

// Puts the cursor in the cell at m_row, m_col, making the table, the row or the column if it is
// not there. Called for every piece of table content, so each step runs only when its condition
// asks for it.
void Reader::EnsureCell()
{
    if (!m_table) {
        // The table gets a block of its own before it when the current one holds text.
        m_pendingPar = false;
        // Without \cellx the table starts with one column. The count is cut to one past the limit,
        // which fits an int and still fails the test below.
        const int columns = std::max<int>(1, int(std::min<qsizetype>(m_cellX.size(), m_limits.TableCells + 1)));
        if (columns > m_limits.TableCells - m_cellsBefore)
            pv::RefuseInput(QStringLiteral("The cells of the RTF file's tables"), QStringLiteral("Table Cells"),
                            m_limits.TableCells);
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setCellPadding(2);
        tf.setCellSpacing(0);
        QList<QTextLength> widths;
        int last = 0;
        for (int x : m_cellX) {
            // Widths are differences of edges: 1500 and 4500 give 100 and 200 px. An edge that
            // does not rise still gets 8 twips.
            widths << QTextLength(QTextLength::FixedLength, std::max(8, x - last) / kPvQjTwipsPerPixel);
            last = x;
        }
        if (!widths.isEmpty())
            tf.setColumnWidthConstraints(widths);
        m_table = m_cursor.insertTable(1, columns, tf);
        m_tableRows = 1;
        m_tableColumns = m_usedColumns = columns;
        m_usedRows = 1;
        m_row = m_col = 0;
        m_rowPending = false;
        m_placedRow = m_placedCol = -1;
    }
    if (m_rowPending) {
        m_rowPending = false;
        GrowTable(m_row + 1, m_usedColumns);
    }
    if (m_col >= m_usedColumns)
        GrowTable(m_usedRows, m_col + 1);
    // Moving the cursor only on a change of cell lets further text in the same cell go on where it
    // was. A new cell already has its first, empty paragraph.
    if (m_placedRow != m_row || m_placedCol != m_col) {
        m_cursor = m_table->cellAt(m_row, m_col).firstCursorPosition();
        m_placedRow = m_row;
        m_placedCol = m_col;
        m_pendingPar = false;
        m_blockHasContent = false;
        NewBlock();
    }
}

// Has to run before anything is put in the document. The order matters: first the right table cell
// or the way out of the table, then the paragraph held back, then the block's format, which
// applies to where the cursor now is.
void Reader::BeginContent()
{
    if (m_st.inTable)
        EnsureCell();
    else
        LeaveTable();
    if (m_pendingPar) {
        if (!m_text.isEmpty())
            FlushText();
        m_cursor.insertBlock();
        m_pendingPar = false;
        m_blockHasContent = false;
        NewBlock();
    }
    ApplyBlock();
}

void Reader::ApplyBlock()
{
    QTextBlockFormat bf;
    bf.setAlignment(m_st.align);
    bf.setLeftMargin(m_st.li / kPvQjTwipsPerPixel);
    bf.setRightMargin(m_st.ri / kPvQjTwipsPerPixel);
    bf.setTextIndent(m_st.fi / kPvQjTwipsPerPixel);
    bf.setTopMargin(m_st.sb / kPvQjTwipsPerPixel);
    bf.setBottomMargin(m_st.sa / kPvQjTwipsPerPixel);
    const bool pageBreak = m_st.pageBreak || m_breakBlock;
    if (pageBreak)
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextBlockFormat old = m_cursor.blockFormat();
    if (!pageBreak && old.hasProperty(QTextFormat::PageBreakPolicy)) {
        // A new block takes the format of the one before it, whose break is not its own.
        old.clearProperty(QTextFormat::PageBreakPolicy);
        // mergeBlockFormat cannot take a property away, so the format is set as a whole.
        m_cursor.setBlockFormat(old);
    }
    if (old.alignment() != bf.alignment() || old.leftMargin() != bf.leftMargin() ||
        old.rightMargin() != bf.rightMargin() || old.textIndent() != bf.textIndent() ||
        old.topMargin() != bf.topMargin() || old.bottomMargin() != bf.bottomMargin() ||
        old.pageBreakPolicy() != bf.pageBreakPolicy())
        m_cursor.mergeBlockFormat(bf);
    QTextBlock block = m_cursor.block();
    if (m_st.ls > 0) {
        // \ls leads to an override, that to a list id, and that to a style for each level. A
        // number with no entry ends up as a bullet.
        const int listId = m_overrides.count(m_st.ls) ? m_overrides[m_st.ls] : 0;
        QTextListFormat::Style style = QTextListFormat::ListDisc;
        const auto def = m_listDefs.find(listId);
        if (def != m_listDefs.end() && def->second.count(m_st.ilvl))
            style = def->second.at(m_st.ilvl);
        // One list for each pair of \ls and level, so numbering goes on after a paragraph between
        // items. Level 1 gets Qt indent 2, the reverse of the writer's step.
        QPointer<QTextList>& list = m_lists[{m_st.ls, m_st.ilvl}];
        if (block.textList() != list || !list) {
            if (block.textList())
                block.textList()->remove(block);
            if (!list) {
                QTextListFormat lf;
                lf.setStyle(style);
                lf.setIndent(m_st.ilvl + 1);
                list = m_cursor.createList(lf);
            } else {
                list->add(block);
            }
        }
    } else if (block.textList()) {
        block.textList()->remove(block);
        // Removing a block from a list leaves the list's indent on the block; it is cleared so
        // that only \li moves the paragraph.
        QTextBlockFormat plain = m_cursor.blockFormat();
        plain.setIndent(0);
        m_cursor.setBlockFormat(plain);
        m_cursor.mergeBlockFormat(bf);
    }
}

// Calls BeginContent even with no text, so that an empty paragraph gets its block: in a\par\par b
// the first \par holds a paragraph back, the second makes it, and b opens a third.
void Reader::ParagraphEnd()
{
    FlushText();
    BeginContent();
    m_pendingPar = true;
}

void Reader::CheckPictureArea(double width, double height)
{
    // In doubles the product cannot overflow as an int would. Each side is tested too, because a
    // height of 0 makes the product 0 for any width.
    if (width * height > double(m_limits.PictureArea) || width > double(m_limits.PictureArea) ||
        height > double(m_limits.PictureArea))
        pv::RefuseInput(QStringLiteral("A picture of %1 x %2 pixels in the RTF file").arg(width).arg(height),
                        QStringLiteral("Picture Area"), m_limits.PictureArea);
}

// Counts the pixels of a picture made in memory against one picture's area and what the pictures of
// the document may take together.
void Reader::TakePixels(double width, double height)
{
    CheckPictureArea(width, height);
    const double area = width * height;
    if (area > double(m_pictureBudget))
        pv::RefuseInput(QStringLiteral("The pixels of all pictures of the %1-byte RTF file").arg(m_data.size()),
                        QStringLiteral("Picture Area"), m_limits.PictureArea + kPicturePixelsPerByte * m_data.size());
    m_pictureBudget -= std::int64_t(area);
}

// A bitmap body, its stated size checked before any pixel is decoded.
QImage Reader::DecodePicture(const QByteArray& body)
{
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // A body with no readable size gives a null image, so that InsertPicture leaves the picture
    // out.
    if (!size.isValid())
        return {};
    TakePixels(size.width(), size.height());
    return reader.read();
}

// Called when the \pict group closes, with m_st still that of the group, whose character and
// paragraph state came from the text around. A kind other than PNG, JPEG, WMF or EMF gives no
// image, and nothing is inserted.
void Reader::InsertPicture(const Picture& pic)
{
    QByteArray body = pic.binary;
    if (body.isEmpty())
        body = QByteArray::fromHex(pic.hex);
    // The display size, in doubles: a goal times a scale is past an int.
    const double goalW = pic.goalW > 0 ? pic.goalW * (pic.scaleX / 100.0) / kPvQjTwipsPerPixel : 0;
    const double goalH = pic.goalH > 0 ? pic.goalH * (pic.scaleY / 100.0) / kPvQjTwipsPerPixel : 0;
    // A goal of 3000 twips at 50 % is 100 px. The test comes before the rounding, so what reaches
    // int is bounded by the limit.
    CheckPictureArea(goalW, goalH);
    const int w = int(std::lround(goalW));
    const int h = int(std::lround(goalH));
    QImage image;
    if (pic.kind == "png" || pic.kind == "jpeg")
        image = DecodePicture(body);
    else if (pic.kind == "wmf" || pic.kind == "emf") {
        // Without a goal size the picture's own size counts: hundredths of a millimetre, except in
        // metafiles of pixel mapping.
        const auto own = [&pic](int size, int scale) {
            // A size of 2540 is 25.4 mm, or 96 px.
            const double pixels = pic.wmfPixels ? size : size * 96.0 / 2540.0;
            return std::lround(std::clamp(pixels * scale / 100.0, 0.0, double(kPlaceholderMax)));
        };
        // Kept to at least 1, as an image with a side of 0 is null.
        const int pw = std::clamp<int>(w > 0 ? w : own(pic.picw, pic.scaleX), 1, kPlaceholderMax);
        const int ph = std::clamp<int>(h > 0 ? h : own(pic.pich, pic.scaleY), 1, kPlaceholderMax);
        TakePixels(pw, ph);
        // Drawn by the application's metafile drawer; a placeholder of the display size keeps the layout
        // where there is none or it cannot draw the picture (EMF has no renderer here).
        image = PvQjDrawMetafile(body, pw, ph);
        if (image.isNull()) {
            image = QImage(pw, ph, QImage::Format_RGB32);
            image.fill(QColor(0xF0, 0xF0, 0xF0));
            QPainter p(&image);
            p.setPen(QColor(0xA0, 0xA0, 0xA0));
            p.drawRect(0, 0, pw - 1, ph - 1);
            p.drawLine(0, 0, pw - 1, ph - 1);
            p.drawLine(0, ph - 1, pw - 1, 0);
        }
    }
    if (image.isNull())
        return; // a picture we cannot show is left out, the text around it stays
    // Tests the size shown once more, for a side with no goal takes the image's.
    CheckPictureArea(w > 0 ? w : image.width(), h > 0 ? h : image.height());
    // A new name for each picture keeps it from replacing one the target document already holds
    // when CopyImages adds it there.
    const QString name = QStringLiteral("pvrtf:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
    BeginContent();
    FlushText();
    QTextImageFormat f;
    const QTextCharFormat base = CharFormat();
    // Starting from the run's format keeps a picture inside a link linked.
    f.merge(base);
    f.setName(name);
    f.setWidth(w > 0 ? w : image.width());
    f.setHeight(h > 0 ? h : image.height());
    f.setProperty(PvPropItemName, pic.tag);
    f.setProperty(PvPropItemKind, pic.itemKind);
    m_cursor.insertImage(f);
    m_blockHasContent = true;
}

// A bookmark is one object replacement character whose format carries the name; the writer turns
// each such character back into a bookmark.
void Reader::InsertBookmark(const QString& name)
{
    if (name.isEmpty())
        return;
    BeginContent();
    FlushText();
    QTextCharFormat f = CharFormat();
    f.setObjectType(PvObjBookmark);
    f.setProperty(PvPropItemName, name);
    f.setProperty(PvPropItemKind, int(ikBookmark));
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
    m_blockHasContent = true;
}

// Field instruction syntax: a keyword, quoted or bare arguments (\" and \\ inside quotes), switches.
void Reader::ParseFieldInst(Field& f)
{
    // Works on text whose RTF escapes are already undone. HYPERLINK "page.htm" \l "part" \o "Hint"
    // gives the address page.htm#part and the title Hint; with \l alone the address is #part. Any
    // other field, or a link with no target, leaves isLink false, and its result is read as
    // ordinary text.
    QStringList tokens;
    QList<bool> quoted;
    const QString s = f.inst;
    for (int i = 0; i < s.size();) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        QString t;
        if (s[i] == u'"') {
            ++i;
            while (i < s.size() && s[i] != u'"') {
                if (s[i] == u'\\' && i + 1 < s.size())
                    ++i;
                t += s[i++];
            }
            ++i;
            tokens << t;
            // Remembered so that a quoted argument starting with a backslash is not taken for a
            // switch.
            quoted << true;
        } else {
            while (i < s.size() && !s[i].isSpace())
                t += s[i++];
            tokens << t;
            quoted << false;
        }
    }
    if (tokens.isEmpty() || tokens[0].compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return;
    QString target, bookmark, title;
    for (int i = 1; i < tokens.size(); ++i) {
        const QString sw = quoted[i] ? QString() : tokens[i].toLower();
        // The argument of \t is passed over with its switch, or it could be taken for the address.
        if ((sw == QLatin1String("\\l") || sw == QLatin1String("\\o") || sw == QLatin1String("\\t") ||
             sw == QLatin1String("\\m")) && i + 1 < tokens.size()) {
            if (sw == QLatin1String("\\l"))
                bookmark = tokens[i + 1];
            else if (sw == QLatin1String("\\o"))
                title = tokens[i + 1];
            ++i;
        } else if (!sw.startsWith(u'\\') && target.isEmpty()) {
            target = tokens[i];
        }
    }
    if (!bookmark.isEmpty())
        target += u'#' + bookmark;
    if (target.isEmpty())
        return;
    f.isLink = true;
    f.href = target;
    f.title = title;
}

void Reader::ControlSymbol(char c)
{
    switch (c) {
    case '\\': case '{': case '}': Text(QString(QChar(c))); break;
    case '~': Text(QString(QChar(0x00A0))); break;
    case '_': Text(QString(QChar(0x2011))); break;
    case '-': Text(QString(QChar(0x00AD))); break;
    case '*':
        // Marks the group as skipped until the next control word claims it. Inside a skipped group
        // it does nothing, so no part of one can come back to life.
        if (m_st.dest != Dest::Skip) {
            m_starred = true;
            m_st.dest = Dest::Skip;
        }
        break;
    case '\'': {
        if (m_pos + 2 > m_data.size())
            Fail(QStringLiteral("RTF ends inside a character escape."));
        bool ok = false;
        const int v = m_data.mid(m_pos, 2).toInt(&ok, 16);
        if (!ok)
            Fail(QStringLiteral("RTF has a malformed character escape."));
        m_pos += 2;
        // Kept as a byte, for it may be half a character: \'82\'a0 is one character in code page
        // 932.
        Bytes(char(v));
        break;
    }
    case '\r': case '\n': if (m_st.dest == Dest::Text) ParagraphEnd(); break;
    default: break;
    }
}

void Reader::ControlWord(const QByteArray& w, bool hasParam, int p)
{
    // The "*" marker made this group skippable unless we know the destination.
    const bool starred = m_starred;
    m_starred = false;
    // Binary data is passed over in every destination, or its bytes would be read as RTF.
    if (w == "bin") {
        // Written as a difference, so that a huge count cannot overflow. Run has already taken the
        // one space after the number, so m_pos is at the first data byte.
        if (p < 0 || p > m_data.size() - m_pos)
            Fail(QStringLiteral("RTF binary data runs past the end of the file."));
        if (m_st.dest == Dest::Picture)
            m_pic.binary = m_data.mid(m_pos, p);
        m_pos += p;
        return;
    }
    if (starred && !m_stack.empty()) {
        // m_stack.back() is the state outside this group. Pictures and shapes are taken up only in
        // body text, so one in another destination stays skipped, as does any word not named here.
        if (w == "fldinst") { FlushText(); m_st.dest = Dest::FieldInst; }
        else if (w == "bkmkstart") { m_st.dest = Dest::Bookmark; m_destText.clear(); }
        else if (w == "shppict" && m_stack.back().dest == Dest::Text) m_st.dest = Dest::Text;
        else if (w == "shpinst" && m_stack.back().dest == Dest::Text) m_st.dest = Dest::ShapeInst;
        else if (w == "listtable" || w == "listoverridetable") { m_st.dest = Dest::ListTable; m_inOverride = w == "listoverridetable"; }
        else if (w == "pvjitem" && m_stack.back().dest == Dest::Picture) { m_st.dest = Dest::ItemTag; m_destText.clear(); }
        return;
    }
    if (m_st.dest == Dest::Skip)
        return;
    // A floating picture's own body is in its shape; the shape's result is then only its fallback.
    if (m_st.dest == Dest::ShapeInst) {
        // Only a picture is wanted from a shape; its other properties are passed over. Nested
        // groups inherit ShapeInst, so a \pict deeper down is met here too.
        if (w == "pict") {
            m_st.dest = Dest::Picture;
            m_pic = Picture();
            m_shapePicture = true;
        }
        return;
    }
    if (m_st.dest == Dest::ListTable) {
        if (w == "list") { m_levels.clear(); m_curLevel = -1; }
        else if (w == "listid") {
            // In the list table \listid comes after the levels of a list and files them under its
            // id. In the override table it comes before \ls, which then ties its number to that
            // id.
            if (m_inOverride)
                m_curOverrideList = p;
            else
                m_listDefs[p] = m_levels;
        } else if (w == "listlevel") { ++m_curLevel; m_levels[m_curLevel] = QTextListFormat::ListDecimal; }
        else if (w == "levelnfc" || w == "levelnfcn") {
            // The reverse of the numbers in Writer::Run; other formats are read as decimal.
            switch (p) {
            case 1: m_curLevelStyle = QTextListFormat::ListUpperRoman; break;
            case 2: m_curLevelStyle = QTextListFormat::ListLowerRoman; break;
            case 3: m_curLevelStyle = QTextListFormat::ListUpperAlpha; break;
            case 4: m_curLevelStyle = QTextListFormat::ListLowerAlpha; break;
            case 23: m_curLevelStyle = QTextListFormat::ListDisc; break;
            default: m_curLevelStyle = QTextListFormat::ListDecimal; break;
            }
            m_levels[m_curLevel] = m_curLevelStyle;
        } else if (w == "ls" && m_inOverride) { m_overrides[p] = m_curOverrideList; }
        return;
    }
    if (m_st.dest == Dest::Picture) {
        if (w == "pngblip") m_pic.kind = "png";
        else if (w == "jpegblip") m_pic.kind = "jpeg";
        else if (w == "wmetafile") { m_pic.kind = "wmf"; m_pic.wmfPixels = hasParam && p == 1; }
        else if (w == "emfblip") m_pic.kind = "emf";
        else if (w == "picw") m_pic.picw = p;
        else if (w == "pich") m_pic.pich = p;
        else if (w == "picwgoal") m_pic.goalW = p;
        else if (w == "pichgoal") m_pic.goalH = p;
        else if (w == "picscalex" && p > 0) m_pic.scaleX = p;
        else if (w == "picscaley" && p > 0) m_pic.scaleY = p;
        else if (w == "pvjkind") m_pic.itemKind = p;
        return;
    }
    if (m_st.dest == Dest::FontTable) {
        if (w == "f") { m_fontNum = p; m_fontNameBuf.clear(); }
        else if (w == "fcharset") m_fontCodePages[m_fontNum] = CharsetCodePage(p);
        else if (w == "cpg") m_fontCodePages[m_fontNum] = p;
        else if (w == "u") Text(QString(QChar(ushort(p < 0 ? p + 65536 : p))));
        return;
    }
    if (m_st.dest == Dest::ColorTable) {
        if (w == "red") { m_r = std::clamp(p, 0, 255); m_colorSet = true; }
        else if (w == "green") { m_g = std::clamp(p, 0, 255); m_colorSet = true; }
        else if (w == "blue") { m_b = std::clamp(p, 0, 255); m_colorSet = true; }
        return;
    }
    if (w == "u") {
        // Numbers above 32767 are written as negative: -3913 + 65536 is 61623, or U+F0B7.
        Text(QString(QChar(ushort(p < 0 ? p + 65536 : p))));
        m_skip = m_st.uc;
        return;
    }
    if (m_skip > 0) {
        // A control word stands for one character of the \u fallback.
        --m_skip;
        return;
    }
    if (w == "uc") { m_st.uc = std::clamp(p, 0, 10); return; }
    if (m_st.dest != Dest::Text && m_st.dest != Dest::FieldInst && m_st.dest != Dest::Bookmark &&
        m_st.dest != Dest::ItemTag)
        return;
    if (m_st.dest != Dest::Text) {
        if (w == "pvjkind" && m_st.dest == Dest::ItemTag) m_pic.itemKind = p;
        if (w == "tab") Text(QStringLiteral("\t"));
        return;
    }
    // destinations
    static const QList<QByteArray> skipped = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
        "footerf", "footnote", "annotation", "pntext", "listtext", "pn", "xe", "tc", "rxe", "nonshppict",
        "objdata", "objclass", "template", "revtbl", "filetbl", "comment", "txe",
        "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "rsidtbl",
        "generator", "mmathPr", "pgdsctbl"};
    if (w == "fonttbl") { m_st.dest = Dest::FontTable; return; }
    if (w == "shp") { m_shapePicture = false; return; }
    // The result is a second picture of the same shape, so it is used only if the shape gave none.
    if (w == "shprslt") { if (m_shapePicture) m_st.dest = Dest::Skip; return; }
    if (w == "colortbl") { m_st.dest = Dest::ColorTable; m_colors.clear(); return; }
    if (w == "pict") { m_st.dest = Dest::Picture; m_pic = Picture(); return; }
    if (w == "fldinst") { FlushText(); m_st.dest = Dest::FieldInst; return; }
    if (w == "listtable" || w == "listoverridetable") { m_st.dest = Dest::ListTable; return; }
    if (skipped.contains(w)) { m_st.dest = Dest::Skip; return; }
    if (w == "field") {
        FlushText();
        m_fields.push_back(Field());
        return;
    }
    if (w == "fldrslt") {
        FlushText();
        if (!m_fields.empty()) {
            // The instruction group is closed by now, so its text is complete. The index set here
            // ends with the result's group, and PopGroup then inserts the linked text.
            ParseFieldInst(m_fields.back());
            if (m_fields.back().isLink)
                m_st.field = int(m_fields.size()) - 1;
        }
        return;
    }
    // document
    if (w == "ansicpg") { m_ansiCodePage = p; return; }
    if (w == "deff") { m_defaultFont = p; return; }
    // characters
    if (w == "par" || w == "sect") { ParagraphEnd(); return; }
    // Ends the paragraph first, then marks the break, which NewBlock gives to the next one.
    if (w == "page") { ParagraphEnd(); m_breakNext = true; return; }
    if (w == "line") { Text(QString(QChar::LineSeparator)); return; }
    if (w == "tab") { Text(QStringLiteral("\t")); return; }
    if (w == "emdash") { Text(QString(QChar(0x2014))); return; }
    if (w == "endash") { Text(QString(QChar(0x2013))); return; }
    if (w == "emspace") { Text(QString(QChar(0x2003))); return; }
    if (w == "enspace") { Text(QString(QChar(0x2002))); return; }
    if (w == "bullet") { Text(QString(QChar(0x2022))); return; }
    if (w == "lquote") { Text(QString(QChar(0x2018))); return; }
    if (w == "rquote") { Text(QString(QChar(0x2019))); return; }
    if (w == "ldblquote") { Text(QString(QChar(0x201C))); return; }
    if (w == "rdblquote") { Text(QString(QChar(0x201D))); return; }
    // tables
    if (w == "trowd") { if (!m_newRowDef) m_cellX.clear(); m_newRowDef = true; return; }
    if (w == "cellx") { if (!m_newRowDef) { m_cellX.clear(); m_newRowDef = true; } m_cellX << p; return; }
    if (w == "intbl") { FlushText(); m_st.inTable = true; return; }
    if (w == "cell") {
        FlushText();
        m_st.inTable = true;
        // Drops a \par standing just before the \cell, which would add an empty paragraph;
        // BeginContent then makes sure that even an empty cell exists before the column moves on.
        m_pendingPar = false;
        BeginContent();
        ++m_col;
        m_newRowDef = false;
        return;
    }
    if (w == "row") {
        FlushText();
        // A row ends only where one of its cells was written: a bare \row adds no empty row.
        if (m_table && m_placedRow == m_row) {
            ++m_row;
            m_col = 0;
            m_rowPending = true;
        }
        m_newRowDef = false;
        return;
    }
    // Nested tables are not built: their cells join the text of the outer cell, parted by a space.
    if (w == "nestcell") { Text(QStringLiteral(" ")); return; }
    // character formats change the run
    const bool on = !hasParam || p != 0;
    // The character formats below go through here, so that text read so far is inserted with the
    // old one.
    auto charFormat = [&](auto apply) {
        FlushText();
        apply();
    };
    if (w == "plain") {
        charFormat([&] {
            const State keep = m_st;
            State fresh;
            // The field index is not reset, so \plain inside a link leaves the text linked.
            m_st.font = -1, m_st.halfPoints = fresh.halfPoints, m_st.bold = m_st.italic = false;
            m_st.underline = m_st.strike = false, m_st.vertical = 0, m_st.fg = m_st.bg = 0;
            m_st.field = keep.field;
        });
        return;
    }
    if (w == "f") { charFormat([&] { m_st.font = p; }); return; }
    // From 1 to 1638 pt; a bare \fs means 12 pt.
    if (w == "fs") { charFormat([&] { m_st.halfPoints = std::clamp(hasParam ? p : 24, 2, 3276); }); return; }
    if (w == "b") { charFormat([&] { m_st.bold = on; }); return; }
    if (w == "i") { charFormat([&] { m_st.italic = on; }); return; }
    if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth" || w == "uldash") {
        charFormat([&] { m_st.underline = on; });
        return;
    }
    if (w == "ulnone") { charFormat([&] { m_st.underline = false; }); return; }
    if (w == "strike" || w == "striked") { charFormat([&] { m_st.strike = on; }); return; }
    if (w == "super") { charFormat([&] { m_st.vertical = on ? 1 : 0; }); return; }
    if (w == "sub") { charFormat([&] { m_st.vertical = on ? -1 : 0; }); return; }
    if (w == "nosupersub") { charFormat([&] { m_st.vertical = 0; }); return; }
    if (w == "cf") { charFormat([&] { m_st.fg = p; }); return; }
    if (w == "cb" || w == "highlight" || w == "chcbpat") { charFormat([&] { m_st.bg = p; }); return; }
    // paragraph formats
    if (w == "pard") {
        // Clears paragraph properties but no character formats. As it also clears inTable, text
        // after it without \intbl leaves the table.
        FlushText();
        const State fresh;
        m_st.align = fresh.align;
        m_st.li = m_st.ri = m_st.fi = m_st.sb = m_st.sa = 0;
        m_st.inTable = false;
        m_st.ls = m_st.ilvl = 0;
        m_st.pageBreak = false;
        return;
    }
    if (w == "ql") { m_st.align = Qt::AlignLeft; return; }
    if (w == "qc") { m_st.align = Qt::AlignHCenter; return; }
    if (w == "qr") { m_st.align = Qt::AlignRight; return; }
    if (w == "qj") { m_st.align = Qt::AlignJustify; return; }
    if (w == "li") { m_st.li = std::clamp(p, -kIndentMax, kIndentMax); return; }
    if (w == "ri") { m_st.ri = std::clamp(p, -kIndentMax, kIndentMax); return; }
    if (w == "fi") { m_st.fi = std::clamp(p, -kIndentMax, kIndentMax); return; }
    if (w == "sb") { m_st.sb = std::clamp(p, 0, kSpacingMax); return; }
    if (w == "sa") { m_st.sa = std::clamp(p, 0, kSpacingMax); return; }
    if (w == "ls") { m_st.ls = p; return; }
    if (w == "ilvl") { m_st.ilvl = std::clamp(p, 0, 8); return; }
    if (w == "pagebb") { m_st.pageBreak = true; return; }
}

// The main loop takes one byte and then whatever belongs to it. It ends well only if the first
// group has been closed; text after that is ignored, a further "{" ends the reading and a further
// "}" is an error.
void Reader::Run()
{
    if (!m_data.startsWith("{\\rtf"))
        Fail(QStringLiteral("The file is not RTF."));
    m_cursor.movePosition(QTextCursor::Start);
    bool closedTop = false;
    while (m_pos < m_data.size()) {
        const char c = m_data[m_pos++];
        if (closedTop) {
            // Writers may leave padding after the document's group.
            if (c == '}')
                Fail(QStringLiteral("RTF has an unmatched closing brace."));
            if (c == '{')
                break;
            continue;
        }
        if (c == '{') {
            PushGroup();
        } else if (c == '}') {
            PopGroup();
            if (m_stack.empty())
                closedTop = true;
        } else if (c == '\\') {
            if (m_pos >= m_data.size())
                Fail(QStringLiteral("RTF ends inside a control word."));
            const char n = m_data[m_pos];
            if (std::isalpha(static_cast<unsigned char>(n))) {
                const int start = m_pos;
                while (m_pos < m_data.size() && std::isalpha(static_cast<unsigned char>(m_data[m_pos])))
                    ++m_pos;
                if (m_pos - start > 32)
                    Fail(QStringLiteral("RTF has a malformed control word."));
                const QByteArray word = m_data.mid(start, m_pos - start);
                bool hasParam = false;
                long long param = 0;
                bool negative = false;
                if (m_pos < m_data.size() && m_data[m_pos] == '-') {
                    negative = true;
                    ++m_pos;
                }
                int digits = 0;
                while (m_pos < m_data.size() && std::isdigit(static_cast<unsigned char>(m_data[m_pos]))) {
                    // Ten digits fit a long long, so the number cannot overflow before it is
                    // clamped to an int.
                    if (++digits > 10)
                        Fail(QStringLiteral("RTF has a malformed number."));
                    param = param * 10 + (m_data[m_pos++] - '0');
                    hasParam = true;
                }
                if (negative)
                    param = -param;
                param = std::clamp<long long>(param, -2147483647LL, 2147483647LL);
                // One space ends the control word and is not text; a second one would be.
                if (m_pos < m_data.size() && m_data[m_pos] == ' ')
                    ++m_pos;
                if (m_stack.empty())
                    Fail(QStringLiteral("The file is not RTF."));
                if (word != "bin" && word != "u")
                    FlushBytes();
                ControlWord(word, hasParam, int(param));
            } else {
                ++m_pos;
                // A run of \'hh must stay unbroken, or a double-byte character would be decoded in
                // halves.
                if (n != '\'')
                    FlushBytes();
                ControlSymbol(n);
            }
        } else if (c == '\r' || c == '\n') {
            continue;
        } else if (c == '\0') {
            Fail(QStringLiteral("The file holds binary data, not RTF."));
        } else {
            if (m_stack.empty())
                Fail(QStringLiteral("The file is not RTF."));
            if (m_st.dest == Dest::Picture) {
                if (std::isxdigit(static_cast<unsigned char>(c)))
                    m_pic.hex.append(c);
                continue;
            }
            if (m_st.dest == Dest::Skip || m_st.dest == Dest::ListTable)
                continue;
            if (static_cast<unsigned char>(c) >= 0x80) {
                Bytes(c);
                continue;
            }
            if (m_skip > 0) {
                --m_skip;
                continue;
            }
            FlushBytes();
            if (m_st.dest == Dest::Text || m_st.dest == Dest::FieldInst || m_st.dest == Dest::Bookmark ||
                m_st.dest == Dest::ItemTag || m_st.dest == Dest::FontTable || m_st.dest == Dest::ColorTable) {
                // gather a run of plain characters at once
                int end = m_pos;
                while (end < m_data.size()) {
                    const char d = m_data[end];
                    if (d == '\\' || d == '{' || d == '}' || d == '\r' || d == '\n' || d == '\0' ||
                        static_cast<unsigned char>(d) >= 0x80)
                        break;
                    ++end;
                }
                // Starts at m_pos - 1 because c is already taken. The run is ASCII, as bytes from
                // 0x80 stop it, so Latin-1 reads it right.
                Text(QString::fromLatin1(m_data.constData() + m_pos - 1, end - m_pos + 1));
                m_pos = end;
            }
        }
    }
    if (!closedTop)
        Fail(QStringLiteral("The RTF file is truncated."));
    FlushText();
    // A file may end inside a table; the rows and columns grown ahead still have to go. A
    // paragraph held back is not made here, so the last \par adds no empty one.
    if (m_table)
        EndTable();
}

// Copies image resources used by src into dst under the same names.
void CopyImages(const QTextDocument& src, QTextDocument& dst)
{
    // Inserting a fragment brings the image names, not their data, so the resources have to be
    // copied too.
    for (QTextBlock b = src.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QUrl url(f.toImageFormat().name());
                dst.addResource(QTextDocument::ImageResource, url, src.resource(QTextDocument::ImageResource, url));
            }
        }
}

// The document may be half filled when an error comes, so callers discard it.
bool ReadInto(const QByteArray& data, QTextDocument& doc, QString& error)
{
    // The private document needs no undo history: the caller inserts it as one step.
    doc.setUndoRedoEnabled(false);
    try {
        Reader reader(data, doc);
        reader.Run();
        PvQjCheckTables(doc, pv::InputLimits());
        return true;
    } catch (const RtfFailure& f) {
        error = f.Message;
        return false;
    } catch (const pv::EInputLimit& e) {
        error = e.message();
        return false;
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("The RTF file is too large.");
        return false;
    }
}

} // namespace

bool PvQjReadRTF(const QByteArray& data, QTextDocument& doc, QString& error)
{
    QTextDocument parsed;
    parsed.setDefaultFont(doc.defaultFont());
    if (!ReadInto(data, parsed, error))
        return false;
    // The old content goes only now that the whole file has been read.
    doc.clear();
    CopyImages(parsed, doc);
    QTextCursor c(&doc);
    c.insertFragment(QTextDocumentFragment(&parsed));
    return true;
}

bool PvQjInsertRTF(const QByteArray& data, QTextCursor& at, QString& error)
{
    QTextDocument parsed;
    if (at.document())
        parsed.setDefaultFont(at.document()->defaultFont());
    if (!ReadInto(data, parsed, error))
        return false;
    // Resources before text, so that the layout finds each picture when its text is inserted.
    CopyImages(parsed, *at.document());
    at.beginEditBlock();
    at.insertFragment(QTextDocumentFragment(&parsed));
    at.endEditBlock();
    return true;
}
