// Formatting commands of the rich-text engine: character styles and fonts, paragraphs, lists and
// quotes, and tables.
#include "editor/PvQjRVEditor.h"
#include "editor/PvQjRVEditorShared.h"

#include "editor/PvQjEditorContent.h"
#include "editor/dlgPvQjEditorDialogs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <functional>

using namespace pvrveditor;

// ---- Character formatting ----

void TPvQjRVEditor::ApplyCharChange(QTextCursor cursor, const std::function<void(QTextCharFormat&)>& change)
{
    // With no selection there are no runs to rewrite, so the change goes to the format that the
    // next typed text will take.
    if (!cursor.hasSelection()) {
        QTextCharFormat f = Control()->currentCharFormat();
        change(f);
        Control()->setCurrentCharFormat(f);
        return;
    }
    // Each run keeps its own style with the change applied; equal results share one format.
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    // Groups the per-run edits below into a single undo step.
    cursor.beginEditBlock();
    QTextBlock b = Document()->findBlock(start);
    // The test lets in a paragraph that starts exactly at the selection end. Its runs are then
    // dropped by the clipping below.
    for (; b.isValid() && b.position() <= end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Clips the run to the selection. With a selection of 5 to 12, a run covering 3 to 9
            // gives a = 5 and z = 9, so characters 3 and 4 keep their format. Runs outside the
            // selection give a >= z.
            const int a = qMax(start, frag.position()), z = qMin(end, frag.position() + frag.length());
            if (a >= z)
                continue;
            QTextCharFormat f = frag.charFormat();
            change(f);
            QTextCursor c(Document());
            c.setPosition(a);
            c.setPosition(z, QTextCursor::KeepAnchor);
            c.setCharFormat(f);
        }
    }
    cursor.endEditBlock();
}

// Runs one numbered character command on the selection or the typing format. Codes 13 to 16 take
// their value from the m_pending fields, so a caller has to store the value before calling.
void TPvQjRVEditor::ConvertText(int code)
{
    if (!Control())
        return;
    // Starting size for the grow and shrink codes on text that has no size of its own.
    const int docSize = DocumentFontSize() > 0 ? DocumentFontSize() : 10;
    ApplyCharChange(Cursor(), [&](QTextCharFormat& f) {
        switch (code) {
        case 1: case 2: f.setFontWeight(code == 1 ? QFont::Bold : QFont::Normal); break;
        case 3: case 4: f.setFontItalic(code == 3); break;
        case 5: case 6: f.setFontUnderline(code == 5); break;
        case 7: case 8: f.setFontStrikeOut(code == 7); break;
        case 9: f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); break;
        case 11: f.setVerticalAlignment(QTextCharFormat::AlignSubScript); break;
        // One clear ends both superscript and subscript, whichever was set.
        case 10: case 12: f.clearProperty(QTextFormat::TextVerticalAlignment); break;
        case 13:
            // The document's own font is stored as no font at all, so the run has no override.
            // Both family properties are handled in either branch, since otherwise an old family
            // list could remain beside the new name.
            if (m_pendingFontName == DocumentFontName())
                f.clearProperty(QTextFormat::FontFamily), f.clearProperty(QTextFormat::FontFamilies);
            else
                f.clearProperty(QTextFormat::FontFamilies), f.setProperty(QTextFormat::FontFamily, m_pendingFontName);
            break;
        case 14:
            // As with the family, a size equal to the document's is stored by removing the
            // override.
            if (m_pendingFontSize == DocumentFontSize())
                f.clearProperty(QTextFormat::FontPointSize);
            else
                f.setFontPointSize(m_pendingFontSize);
            break;
        case 15: f.setForeground(FromBGR(m_pendingTextColor)); break;
        case 16: f.setBackground(FromBGR(m_pendingBackColor)); break;
        case 19: case 20: {
            // Each run steps from its own size, so runs of 10 and 14 grow to 11 and 15 and stay
            // distinct. A fractional size is cut to a whole number first: 10.5 grows to 11.
            // Growing stops at 101 and shrinking at 1.
            int size = f.hasProperty(QTextFormat::FontPointSize) ? int(f.fontPointSize()) : docSize;
            if (code == 19 && size < 101)
                ++size;
            if (code == 20 && size > 1)
                --size;
            if (size == DocumentFontSize())
                f.clearProperty(QTextFormat::FontPointSize);
            else
                f.setFontPointSize(size);
            break;
        }
        case 21:
            // Only ordinary text is reset. Links, pictures and other embedded objects are
            // described by their character format, so a blank one would destroy them.
            if (!IsLinkFormat(f) && !f.isImageFormat() && f.objectType() == 0)
                f = QTextCharFormat();
            break;
        default: break;
        }
    });
}

// Changes how letters are displayed; the stored characters keep their case, so turning it off
// brings back the original text.
void TPvQjRVEditor::SetAllCaps(bool value)
{
    ApplyCharChange(Cursor(), [&](QTextCharFormat& f) {
        if (value)
            f.setFontCapitalization(QFont::AllUppercase);
        else
            f.clearProperty(QTextFormat::FontCapitalization);
    });
}

void TPvQjRVEditor::SetTextColor(std::uint32_t color)
{
    m_pendingTextColor = color;
    ConvertText(15);
}

void TPvQjRVEditor::SetTextBackColor(std::uint32_t color)
{
    m_pendingBackColor = color;
    ConvertText(16);
}

void TPvQjRVEditor::SetFontName(const QString& name)
{
    // A blank name means the document font, which makes code 13 remove the override instead of
    // setting one.
    m_pendingFontName = name.trimmed().isEmpty() ? DocumentFontName() : name;
    ConvertText(13);
    if (name.trimmed().isEmpty())
        ReportSelectionFont();
}

// With a selection, its merged font goes to the text style callback. Without one, the current font
// callback gets the typing font and the style callback gets false with a default record. Nothing
// is sent, not even the current font, when the style callback is unset.
void TPvQjRVEditor::ReportSelectionFont()
{
    if (!m_onTextStyleChange)
        return;
    if (Cursor().hasSelection()) {
        m_onTextStyleChange(true, FontReport());
        return;
    }
    if (m_onCurrentFontChange)
        m_onCurrentFontChange(FontReport());
    m_onTextStyleChange(false, TPvQjFontInfoRec());
}

void TPvQjRVEditor::SetFontSize(std::int32_t size)
{
    m_pendingFontSize = size;
    ConvertText(14);
}

// Resets the selected runs through code 21, or, with no selection, the word under the caret
// together with the typing format.
void TPvQjRVEditor::ClearFormatting()
{
    QTextCursor c = Cursor();
    if (c.hasSelection()) {
        ConvertText(21);
        return;
    }
    c.beginEditBlock();
    c.select(QTextCursor::WordUnderCursor);
    // After the select, the cursor stands at the end of the word, so the format tested is that of
    // the word's last character. A word that is a link keeps its format.
    if (c.hasSelection() && !IsLinkFormat(c.charFormat()))
        c.setCharFormat(QTextCharFormat());
    c.endEditBlock();
    // Needed as well as the word reset: without it the next typed characters would still carry the
    // old style.
    Control()->setCurrentCharFormat(QTextCharFormat());
}

void TPvQjRVEditor::RefreshTextStyleState()
{
    if (m_onCurrentFontChange && Control())
        m_onCurrentFontChange(FontReport());
}

void TPvQjRVEditor::RefreshParaStyleState()
{
    if (!Control())
        return;
    // No alignment has the code -1, so ReportCaret sees a change and sends the alignment again
    // even if it is the same as before.
    m_lastAlignment = -1;
    ReportCaret();
}

void TPvQjRVEditor::ShowFontDialog()
{
    QFont current = Control()->currentFont();
    // Only the properties actually set in the chosen font are written to each run, so whatever it
    // leaves unspecified survives.
    if (PvQjRunFontDialog(Control(), current))
        ApplyCharChange(Cursor(), [&](QTextCharFormat& f) { f.setFont(current, QTextCharFormat::FontPropertiesSpecifiedOnly); });
}

// Describes a character format as a font record. Properties the format lacks are filled from the
// document defaults, so the caller gets the effective font and not just the overrides.
TPvQjFontInfoRec TPvQjRVEditor::FormatToFont(const QTextCharFormat& f) const
{
    TPvQjFontInfoRec r;
    const QString family = CharFontFamily(f);
    r.FontName = family.isEmpty() ? DocumentFontName() : family;
    r.Size = f.hasProperty(QTextFormat::FontPointSize) ? int(f.fontPointSize()) : DocumentFontSize();
    // The default colour is cut to its low 24 bits; the top byte is dropped.
    r.Color = f.hasProperty(QTextFormat::ForegroundBrush) ? ToBGR(f.foreground().color())
                                                          : (m_fonts.Font1.Color & 0xFFFFFF);
    r.SubSuperScript = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
                       : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? 2 : 0;
    // Style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout. Bold underlined text
    // gives 5. Weights heavier than bold also count as bold.
    r.Style = (f.fontWeight() >= QFont::Bold ? 1 : 0) | (f.fontItalic() ? 2 : 0) | (f.fontUnderline() ? 4 : 0) |
              (f.fontStrikeOut() ? 8 : 0);
    return r;
}

// Gives the typing font when nothing is selected, otherwise a merge over the selected text runs.
// Where runs differ, the name becomes empty and the size or style 0; the colour is that of the
// first text run.
TPvQjFontInfoRec TPvQjRVEditor::FontReport() const
{
    const QTextCursor c = Cursor();
    if (!c.hasSelection())
        return FormatToFont(Control()->currentCharFormat());
    TPvQjFontInfoRec r;
    // Stays in the result when the selection holds no text run, for example a single picture.
    r.Color = 536870911;
    bool first = true;
    const int start = c.selectionStart(), end = c.selectionEnd();
    for (QTextBlock b = Document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Runs that merely touch an edge of the selection are skipped, so a neighbour cannot
            // make the font look mixed.
            if (frag.position() + frag.length() <= start || frag.position() >= end)
                continue;
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat() || f.objectType() != 0)
                continue;
            const TPvQjFontInfoRec one = FormatToFont(f);
            if (first) {
                r.FontName = one.FontName;
                r.Size = one.Size;
                r.Style = one.Style;
                r.Color = one.Color;
                first = false;
                continue;
            }
            if (one.FontName != r.FontName)
                r.FontName.clear();
            if (one.Size != r.Size)
                r.Size = 0;
            // Style is compared as a whole: bold (1) next to bold italic (3) reports 0, not the
            // shared bold.
            if (one.Style != r.Style)
                r.Style = 0;
        }
    return r;
}

// Sends the caret's state to the callbacks. Alignment is sent only when it differs from the last
// one sent; position and item kind are sent on each call that gets past the checks. Nothing is
// sent while loading.
void TPvQjRVEditor::ReportCaret()
{
    if (!Control() || m_loading)
        return;
    const QTextCursor c = Cursor();
    const QTextBlock block = c.block();
    const int align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    // Codes are 0 left, 1 centre, 2 right, 3 justify, in the same order as the table in
    // ConvertAlignment. An unset alignment falls to 0.
    const int code = (align & Qt::AlignHCenter) ? 1 : (align & Qt::AlignRight) ? 2 : (align & Qt::AlignJustify) ? 3 : 0;
    if (code != m_lastAlignment) {
        m_lastAlignment = code;
        if (m_onParaAlignmentChange)
            m_onParaAlignmentChange(std::uint8_t(code));
    }
    // TableCommand sets the flag while it restructures a table, so position and item kind are not
    // reported from a half-changed table.
    if (m_suspendCaret || Document()->isEmpty())
        return;
    if (m_onCaretPositionChange) {
        TPvQjCaretStateRec s;
        // Both numbers start at 1. The line is a paragraph number, so a long paragraph that wraps
        // still counts as one line.
        s.Line = block.blockNumber() + 1;
        s.Column = c.positionInBlock() + 1;
        if (QTextList* list = block.textList()) {
            const auto style = list->format().style();
            s.ListKind = (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                          style == QTextListFormat::ListSquare) ? 1 : 2;
            s.ListNo = list->formatIndex();
        }
        m_onCaretPositionChange(s);
    }
    if (m_onCaretItemChange) {
        // Kinds sent: 6 in a table, 4 or 5 for one selected picture of category 1 or 2, 1 for a
        // selection across several items, 2 for one within a single item, 0 otherwise. The table
        // test comes first, so a picture selected inside a cell reports 6.
        std::uint8_t kind = 0;
        if (c.currentTable())
            kind = 6;
        else if (c.hasSelection()) {
            const QTextCharFormat f = FormatOfChar(Document(), c.selectionStart());
            if (c.selectionEnd() - c.selectionStart() == 1 && f.isImageFormat()) {
                const int cls = PictureClass(f);
                kind = cls == 1 ? 4 : cls == 2 ? 5 : 0;
            } else {
                kind = SpansItems(c) ? 1 : 2;
            }
        }
        m_onCaretItemChange(kind);
    }
}

// Returns the category stored for the picture's tag, or -1 for anything that is not a tagged
// picture, for videos and for category 0. Callers act only on 1 and 2.
int TPvQjRVEditor::PictureClass(const QTextCharFormat& f) const
{
    const QString tag = f.stringProperty(PvPropItemName);
    if (!f.isImageFormat() || tag.isEmpty() || ItemKind(f) == ikVideo)
        return -1;
    const int cls = m_tags->GetItemCategory(tag);
    return cls == 0 ? -1 : cls;
}

// Tells whether the selection touches more than one item, where an item is a text run, a picture
// or an embedded object. A selection reaching into another paragraph counts at once.
bool TPvQjRVEditor::SpansItems(const QTextCursor& c) const
{
    const int start = c.selectionStart(), end = c.selectionEnd();
    if (Document()->findBlock(start) != Document()->findBlock(end))
        return true;
    int n = 0;
    const QTextBlock b = Document()->findBlock(start);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // A text run counts once whatever its length. Pictures and objects count per selected
        // character, because neighbours with equal formats share one fragment: three identical
        // pictures in a row add 3, a run of twenty letters adds 1.
        if (f.position() < end && f.position() + f.length() > start)
            n += f.charFormat().isImageFormat() || f.charFormat().objectType() ? qMin(end, f.position() + f.length()) -
                                                                                   qMax(start, f.position())
                                                                             : 1;
    }
    return n > 1;
}

// Classifies the item at a given position, using the kinds of ReportCaret plus 3 for plain text.
// The editor's own selection is checked first, so one that spans several items gives 1 wherever
// the position is.
std::uint8_t TPvQjRVEditor::ItemKindAt(const QTextCursor& at)
{
    const QTextCursor c = Cursor();
    if (c.hasSelection() && SpansItems(c))
        return 1;
    if (at.currentTable())
        return 6;
    const QTextCharFormat f = FormatOfChar(Document(), at.position());
    if (f.isImageFormat()) {
        const int cls = PictureClass(f);
        if (cls == 1 || cls == 2) {
            // A picture of category 1 or 2 also becomes the editor's selection, so this call can
            // move the caret. Adding 3 turns the category into kind 4 or 5.
            QTextCursor select(Document());
            select.setPosition(at.position());
            select.setPosition(at.position() + 1, QTextCursor::KeepAnchor);
            Control()->setTextCursor(select);
            return std::uint8_t(cls + 3);
        }
        return 0;
    }
    // A paragraph's length includes its separator, so an empty one has length 1 and gives 0.
    return f.objectType() == 0 && at.block().length() > 1 ? 3 : 0;
}

void TPvQjRVEditor::ApplyDefaultFonts()
{
    if (!Control())
        return;
    QFont display = Control()->document()->defaultFont();
    // A blank name or a size of 0 or less leaves that part of the present default font as it is.
    if (!m_fonts.Font1.Name.isEmpty())
        display.setFamily(m_fonts.Font1.Name);
    if (m_fonts.Font1.Size > 0)
        display.setPointSize(m_fonts.Font1.Size);
    Control()->document()->setDefaultFont(display);
    // The default text colour goes through the palette, which colours text without a foreground of
    // its own. No character format is touched.
    QPalette pal = Control()->palette();
    pal.setColor(QPalette::Text, FromBGR(m_fonts.Font1.Color));
    Control()->setPalette(pal);
    Control()->viewport()->update();
}

void TPvQjRVEditor::SetDefaultFont(const TPvQjDefaultFontRec& fonts)
{
    // The record is kept even when there is no control yet; FormatToFont also reads its colour.
    m_fonts = fonts;
    ApplyDefaultFonts();
}

void TPvQjRVEditor::SetEmoticonAutoChange(bool value)
{
    m_emoticonAutoChange = value;
    m_options.EmoticonAutoChange = value;
}

void TPvQjRVEditor::SetCtrlClickLinks(bool value)
{
    g_ctrlClickLinks = value;
    m_options.CtrlClickLinks = value;
}

// ---- Paragraphs ----

void TPvQjRVEditor::ConvertParagraph(const std::function<void(QTextBlockFormat&)>& change)
{
    // Without a selection start equals end, so just the caret's paragraph is changed. A selection
    // ending at the very start of a paragraph includes that paragraph.
    QTextCursor c = Cursor();
    const int start = c.selectionStart(), end = c.selectionEnd();
    c.beginEditBlock();
    for (QTextBlock b = Document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        change(f);
        QTextCursor bc(b);
        bc.setBlockFormat(f);
        if (b.contains(end))
            break;
    }
    c.endEditBlock();
}

void TPvQjRVEditor::ConvertAlignment(int alignment)
{
    // The index must be 0 to 3; it is not checked here.
    static const Qt::Alignment map[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    ConvertParagraph([&](QTextBlockFormat& f) { f.setAlignment(map[alignment]); });
    // Sends the new alignment to the callback, as the paragraph changed while the caret stayed
    // where it was.
    ReportCaret();
}

void TPvQjRVEditor::SetParagraphBackColor(std::uint32_t color)
{
    m_pendingParaColor = color;
    ConvertParagraph([&](QTextBlockFormat& f) { f.setBackground(FromBGR(m_pendingParaColor)); });
}

void TPvQjRVEditor::ChangeIndent(int delta)
{
    QTextCursor c = Cursor();
    // Edit blocks nest, so the one inside ConvertParagraph joins this one and the margin and list
    // changes undo together.
    c.beginEditBlock();
    // The margin is held between 0 and 240: adding 24 to 230 gives 240, and taking 24 from 10
    // gives 0.
    ConvertParagraph([&](QTextBlockFormat& f) { f.setLeftMargin(qBound(0.0, f.leftMargin() + delta, 240.0)); });
    // List paragraphs move one level.
    if (QTextList* list = c.currentList()) {
        QTextListFormat lf = list->format();
        // Only the sign of delta matters for the list level, which moves by one and stays within 1
        // to 9.
        const int indent = qBound(1, lf.indent() + (delta > 0 ? 1 : -1), 9);
        if (indent != lf.indent()) {
            lf.setIndent(indent);
            // Removing a paragraph from a list makes Qt add the list's indent to the paragraph.
            // The format is therefore saved first, with the new margin already in it, and put back
            // before the new list is made. Only the caret's paragraph moves to that list.
            QTextBlockFormat bf = c.blockFormat();
            list->remove(c.block());
            c.setBlockFormat(bf);
            c.createList(lf);
        }
    }
    c.endEditBlock();
}

void TPvQjRVEditor::ApplyQuote()
{
    QTextCursor c = Cursor();
    c.beginEditBlock();
    if (c.hasSelection()) {
        // Splits a partly selected paragraph so that only the selected text is quoted. The end is
        // split first, as that leaves start valid; the split at the start then shifts both by one.
        // Selecting 2 to 4 in "abcdef" gives "ab", "cd" and "ef" with a selection of 3 to 5.
        int start = c.selectionStart(), end = c.selectionEnd();
        QTextCursor e(Document());
        e.setPosition(end);
        if (!e.atBlockEnd())
            e.insertBlock();
        QTextCursor s(Document());
        s.setPosition(start);
        if (!s.atBlockStart()) {
            s.insertBlock();
            ++start;
            ++end;
        }
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        // ConvertParagraph reads the editor's cursor, not this local copy, so the adjusted
        // selection has to be set before it runs.
        Control()->setTextCursor(c);
    }
    ConvertParagraph([](QTextBlockFormat& f) {
        f.setTopMargin(20);
        f.setBottomMargin(20);
        f.setLeftMargin(20);
        f.setRightMargin(20);
        f.setProperty(PvPropParaStyleName, QStringLiteral("PV_BlockQuote"));
    });
    c.endEditBlock();
}

void TPvQjRVEditor::ShowParagraphDialog()
{
    QTextBlockFormat f = Cursor().blockFormat();
    // The dialog starts from the format at the caret. On acceptance the whole format is written to
    // each selected paragraph, not just the settings that were changed.
    if (PvQjRunParagraphDialog(Control(), f))
        Cursor().setBlockFormat(f);
}

void TPvQjRVEditor::ShowParagraphBordersDialog()
{
    QTextBlockFormat f = Cursor().blockFormat();
    if (PvQjRunParagraphBordersDialog(Control(), f))
        Cursor().setBlockFormat(f);
}

void TPvQjRVEditor::ShowBulletsNumberingDialog()
{
    bool numbered = false;
    if (PvQjRunListDialog(Control(), numbered))
        ToggleList(numbered);
}

// Turns a list off when the caret's paragraph is already in one of the requested kind. Otherwise
// the selected paragraphs are put into a list of that kind, whether or not they were in another.
void TPvQjRVEditor::ToggleList(bool numbered)
{
    QTextCursor c = Cursor();
    QTextList* current = c.currentList();
    const auto isBullet = [](QTextList* l) {
        const auto s = l->format().style();
        return s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle || s == QTextListFormat::ListSquare;
    };
    c.beginEditBlock();
    const int start = c.selectionStart(), end = c.selectionEnd();
    QList<QTextBlock> blocks;
    // The paragraphs are gathered before any change, as the loops below alter list membership and
    // formats.
    for (QTextBlock b = Document()->findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        blocks.append(b);
        if (b.contains(end))
            break;
    }
    // True when the kinds match: a bullet list with numbered false, or a numbered list with
    // numbered true.
    if (current && isBullet(current) != numbered) {
        for (const QTextBlock& b : blocks)
            if (QTextList* l = b.textList()) {
                l->remove(b);
                QTextCursor bc(b);
                QTextBlockFormat bf = bc.blockFormat();
                // Clears the indent that Qt leaves on a paragraph taken out of a list.
                bf.setIndent(0);
                bc.setBlockFormat(bf);
            }
        c.endEditBlock();
        return;
    }
    const double margin = c.blockFormat().leftMargin();
    // The caret paragraph's left margin picks the level in steps of 24. A margin of 48 gives level
    // 2, so list indent 3 and a square bullet. The cap of 8 keeps the indent within the 9 that
    // ChangeIndent allows.
    const int level = margin >= 1 ? qBound(0, int(qRound(margin / 24.0)), 8) : 0;
    QTextListFormat lf;
    lf.setIndent(level + 1);
    if (numbered) {
        lf.setStyle(QTextListFormat::ListDecimal);
        lf.setNumberSuffix(QStringLiteral("."));
    } else {
        static const QTextListFormat::Style styles[] = {QTextListFormat::ListDisc, QTextListFormat::ListCircle,
                                                        QTextListFormat::ListSquare};
        lf.setStyle(styles[level % 3]);
    }
    // A numbered paragraph right before continues its list.
    QTextList* target = nullptr;
    if (numbered && !blocks.isEmpty()) {
        const QTextBlock prev = blocks.first().previous();
        // The list before is continued only if it is numbered and has the same indent; otherwise
        // numbering starts anew.
        if (prev.isValid() && prev.textList() && !isBullet(prev.textList()) &&
            prev.textList()->format().indent() == lf.indent())
            target = prev.textList();
    }
    for (const QTextBlock& b : blocks) {
        // The first paragraph creates the list when there is none to continue, and the rest join
        // it, so the numbers run on through the selection.
        if (QTextList* l = b.textList())
            l->remove(b);
        if (target) {
            target->add(b);
        } else {
            QTextCursor bc(b);
            target = bc.createList(lf);
        }
    }
    c.endEditBlock();
}

std::int32_t TPvQjRVEditor::GetParagraphCount()
{
    if (!Control())
        return 0;
    int count = 0;
    // Walks only the top level of the document. A table is a frame there and is skipped, so
    // paragraphs inside cells are not counted.
    for (QTextFrame::iterator it = Document()->rootFrame()->begin(); !it.atEnd(); ++it)
        if (!it.currentFrame())
            ++count;
    return count;
}

// ---- Tables ----

void TPvQjRVEditor::ShowInsertTableDialog()
{
    int rows = 2, columns = 2;
    if (PvQjRunInsertTableDialog(Control(), rows, columns))
        InsertTable(rows, columns);
}

void TPvQjRVEditor::InsertTable(std::int32_t rows, std::int32_t columns)
{
    // A row or column count below 1 inserts nothing.
    if (rows < 1 || columns < 1)
        return;
    QTextTableFormat f;
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    f.setBorder(1);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(Qt::black);
    f.setCellSpacing(0);
    f.setBorderCollapse(true);
    f.setCellPadding(2);
    QTextTable* table = Cursor().insertTable(rows, columns, f);
    // Puts the caret in the first cell, so typing starts inside the new table.
    Control()->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    Control()->viewport()->update();
}

// Commands 0 and 1 insert a column before or after, 2 and 3 a row above or below, 4 and 5 delete
// columns or rows, 6 merges and 7 splits. They act on the selected block of cells or else on the
// caret's cell, and do nothing outside a table or in a read-only editor.
void TPvQjRVEditor::TableCommand(int command)
{
    QTextCursor c = Cursor();
    QTextTable* table = c.currentTable();
    if (!table || Control()->isReadOnly())
        return;
    m_suspendCaret = true;
    int row = 0, rows = 1, col = 0, cols = 1;
    if (c.hasComplexSelection())
        c.selectedTableCells(&row, &rows, &col, &cols);
    else {
        const QTextTableCell cell = table->cellAt(c);
        row = cell.row();
        col = cell.column();
        // A merged cell counts with its full span, so inserting after one lands beyond it: column
        // 1 with a span of 2 inserts at 3.
        rows = cell.rowSpan();
        cols = cell.columnSpan();
    }
    c.beginEditBlock();
    switch (command) {
    case 0: table->insertColumns(col, 1); break;
    case 1: table->insertColumns(col + cols, 1); break;
    case 2: table->insertRows(row, 1); break;
    case 3: table->insertRows(row + rows, 1); break;
    case 4:
    case 5:
        // Deleting all the columns or rows removes the table itself. The selection reaches one
        // position beyond the first and last cells to take in the table's boundary markers.
        if ((command == 4 && cols >= table->columns()) || (command == 5 && rows >= table->rows())) {
            QTextCursor whole = table->firstCursorPosition();
            whole.movePosition(QTextCursor::PreviousCharacter);
            whole.setPosition(table->lastCursorPosition().position() + 1, QTextCursor::KeepAnchor);
            whole.removeSelectedText();
        } else if (command == 4)
            table->removeColumns(col, cols);
        else
            table->removeRows(row, rows);
        break;
    case 6: table->mergeCells(row, col, rows, cols); break;
    case 7:
        for (int r = row; r < row + rows; ++r)
            for (int k = col; k < col + cols; ++k) {
                const QTextTableCell cell = table->cellAt(r, k);
                // Each grid position covered by a merged cell returns that same cell, so the split
                // is made only at its top left position.
                if (cell.row() == r && cell.column() == k && (cell.rowSpan() > 1 || cell.columnSpan() > 1))
                    table->splitCell(r, k, 1, 1);
            }
        break;
    default: break;
    }
    c.endEditBlock();
    // Has to be cleared before ReportCaret, which would otherwise stop ahead of the position and
    // item callbacks.
    m_suspendCaret = false;
    ReportCaret();
}

// Gives kind 15 inside a table and 0 outside. The alignment codes 1 top, 2 middle, 3 bottom match
// those SetTableProperty takes; 0 means none of these.
void TPvQjRVEditor::GetTableState(std::uint8_t& kind, std::uint8_t& cellAlignment)
{
    kind = 0;
    cellAlignment = 0;
    const QTextCursor c = Cursor();
    QTextTable* table = c.currentTable();
    if (!table)
        return;
    kind = 15;
    switch (table->cellAt(c).format().verticalAlignment()) {
    case QTextCharFormat::AlignTop: cellAlignment = 1; break;
    case QTextCharFormat::AlignMiddle: cellAlignment = 2; break;
    case QTextCharFormat::AlignBottom: cellAlignment = 3; break;
    default: break;
    }
}

void TPvQjRVEditor::SetTableProperty(std::int32_t value)
{
    const QTextCursor c = Cursor();
    QTextTable* table = c.currentTable();
    if (!table)
        return;
    QTextTableCell cell = table->cellAt(c);
    QTextCharFormat f = cell.format();
    // The alignment code sits in the second lowest byte and the other bits are ignored: 0x0200
    // gives 2, middle. Any code other than 1 to 3 removes the setting.
    switch ((value >> 8) & 0xFF) {
    case 1: f.setVerticalAlignment(QTextCharFormat::AlignTop); break;
    case 2: f.setVerticalAlignment(QTextCharFormat::AlignMiddle); break;
    case 3: f.setVerticalAlignment(QTextCharFormat::AlignBottom); break;
    default: f.clearProperty(QTextFormat::TextVerticalAlignment); break;
    }
    cell.setFormat(f);
}
