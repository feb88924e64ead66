/*
 * Checks that an entry's content survives being stored, reloaded, exported, imported and pasted,
 * and that pictures keep or get the right numbers on the way. Most tests fill one editor engine,
 * take its bytes with save or pass them on through a file or the clipboard, and examine a second
 * engine that received them, so nothing can pass merely because the first document still holds it.
 * The picture tests also walk the blocks and fragments of the document to read the tags kept in
 * the character formats. Positions in the tests are counted by hand from the inserted texts, so
 * changing a text means recounting the cursor positions that follow it.
 */
#include "EditorTestSupport.h"

#include "core/db/PvQjDataClasses.h"
#include "editor/PvQjEditorContent.h"

#include <QTextBlock>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace edtest;

namespace {

// The anchor goes to the start of the caret's paragraph and the caret to its end. The paragraph
// break stays outside the selection, so formats set next touch this paragraph's text alone.
void SelectBlock(Engine& e)
{
    QTextCursor c = e.cursor();
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    e.edit()->setTextCursor(c);
}

// Moving without KeepAnchor also drops the selection, so text inserted next is added at the end
// and does not replace what was just formatted.
void ToEnd(Engine& e)
{
    e.edit()->moveCursor(QTextCursor::End);
}

// Every kind of item the editor holds.
void BuildEveryFeature(Engine& e, const pvtest::TempFolder& dir)
{
    e.ed->InsertText(QStringLiteral("Title line"), false);
    SelectBlock(e);
    e.ed->SetBold(true);
    e.ed->SetItalic(true);
    e.ed->SetFontName(QStringLiteral("Georgia"));
    e.ed->SetFontSize(14);
    e.ed->SetTextColor(0x0000FF);
    e.ed->SetTextBackColor(0x00FFFF);
    ToEnd(e);
    e.ed->InsertText(QStringLiteral("H2O and x2"), true);
    // The text has 10 characters and the caret stands after the last. Going back 8 and 9 selects
    // one character, the "2" of "H2O"; the same step with 0 and 1 further down takes the "2" of
    // "x2".
    e.setCursor(e.cursor().position() - 8, e.cursor().position() - 9);
    e.ed->SetSubscript(true);
    ToEnd(e);
    e.setCursor(e.cursor().position(), e.cursor().position() - 1);
    e.ed->SetSuperscript(true);
    e.ed->SetStrikeOut(true);
    ToEnd(e);
    e.ed->InsertText(QStringLiteral("A quoted paragraph"), true);
    e.ed->ApplyQuote();
    e.ed->AlignCenter();
    e.ed->SetParagraphBackColor(0xEEEEEE);
    e.ed->InsertText(QStringLiteral("bullet deep"), true);
    e.ed->ToggleBullets();
    // ToggleBullets starts the list at indent 1, and eight more steps make 9, the level the reload
    // test looks for.
    for (int i = 0; i < 8; ++i)
        e.ed->IncreaseIndent();
    e.ed->InsertText(QStringLiteral("number one"), true);
    e.ed->ToggleNumbering();
    e.ed->InsertText(QStringLiteral("number two"), true);
    e.ed->InsertText(QStringLiteral("after break"), true);
    // The second toggle takes "after break" out of the list, so the saved document also holds a
    // numbered list that ends before the document does.
    e.ed->ToggleNumbering();
    e.ed->InsertPageBreak();
    e.ed->InsertHorizontalLine();
    e.ed->InsertText(QStringLiteral("before table"), false);
    e.ed->InsertTable(3, 3);
    QTextTable* table = e.cursor().currentTable();
    // ASSERT_NE returns from this helper only. The calling test runs on with a half-built
    // document, so look here first when its later checks fail too.
    ASSERT_NE(table, nullptr);
    // format() returns a copy, so the changes take effect only with the setFormat call below. The
    // three columns get one width of each kind: fixed, percentage and variable.
    QTextTableFormat tf = table->format();
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 120), QTextLength(QTextLength::PercentageLength, 30),
                                  QTextLength(QTextLength::VariableLength, 0)});
    tf.setBorder(2);
    table->setFormat(tf);
    // Row 0 now has one cell over columns 0 and 1, so a column span has to survive the round trip
    // as well.
    table->mergeCells(0, 0, 1, 2);
    e.edit()->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    e.ed->InsertText(QStringLiteral("merged"), false);
    e.edit()->setTextCursor(table->cellAt(1, 2).firstCursorPosition());
    e.ed->SetTableProperty(0x0300);
    e.ed->InsertText(QStringLiteral("bottom"), false);
    // A table inside cell (1,1) of the first one makes two tables in all, the number the reload
    // test expects from CountTables.
    e.edit()->setTextCursor(table->cellAt(1, 1).firstCursorPosition());
    e.ed->InsertTable(2, 2);
    e.ed->InsertText(QStringLiteral("nested"), false);
    e.edit()->setTextCursor(table->cellAt(2, 0).firstCursorPosition());
    e.ed->InsertPicture(LocalPicture(MakePicture(dir, QStringLiteral("cell.png"), 20, 10, "PNG")), false);
    // The caret is still in cell (2,0); without this move everything below would land inside the
    // table.
    ToEnd(e);
    // The file is 64 by 48 but is to be shown at 32 by 24, so a reload that fell back to the
    // file's own size would be noticed: the test expects a width of 32.
    TPvQjArticlePictureRec linked = LocalPicture(MakePicture(dir, QStringLiteral("big.jpg"), 64, 48, "JPEG"), 32, 24);
    linked.Info.Kind = 0;
    linked.Info.PhotoId = 9;
    // These properties come back in Qt's own format fields and the tags: "middle" as AlignMiddle,
    // the title as the hint. The test reads both after the reload.
    linked.Info.Properties.append({QStringLiteral("align"), QStringLiteral("middle")});
    linked.Info.Properties.append({QStringLiteral("title"), QStringLiteral("A hint")});
    linked.Info.Link.LinkKind = 0;
    linked.Info.Link.Properties = {{QStringLiteral("href"), QStringLiteral("https://example.org/")},
                                   {QStringLiteral("title"), QStringLiteral("A hint")}};
    e.ed->InsertPicture(linked, false);
    auto emo = pv::makeIntf<TPvQjEmoticonInfo>();
    emo->SetId(3);
    emo->SetNames({QStringLiteral("smile")});
    emo->SetShortcut(QStringLiteral(":)"));
    emo->SetLocalFile(MakePicture(dir, QStringLiteral("smile.gif"), 16, 16, "PNG", Qt::yellow));
    e.ed->InsertEmoticon(emo.get());
    TPvJInsertVideoRec video;
    video.MovieURL = QStringLiteral("https://video.example/v1");
    video.Height = 90;
    video.Width = 160;
    e.ed->InsertVideo(video);
    e.ed->InsertBookmark(QStringLiteral("mark one"));
    e.ed->InsertText(QStringLiteral(" see "), false);
    TPvQjHyperlinkInfoRec link;
    link.LinkKind = 2;
    link.Text = QStringLiteral("the mark");
    // The target after "#" is the name of the bookmark inserted above, so the link points into
    // this same document.
    link.Properties = {{QStringLiteral("href"), QStringLiteral("#mark one")}};
    e.ed->SetHyperlink(link);
    e.ed->InsertText(QStringLiteral(" more"), false);
    e.ed->InsertReadMoreTag();
    e.ed->InsertText(QStringLiteral("Tail with tab\tand line"), true);
    QTextCursor c = e.cursor();
    // U+2028 breaks the line without ending the paragraph. It goes in through the cursor, and the
    // byte comparison then covers a block that holds such a character.
    c.insertText(QString(QChar(0x2028)) + QStringLiteral("second line"));
}

// A block counts when it is the very first one of cell (0,0) in its innermost table. Further
// paragraphs of that cell fail the position test, so each table adds one, and nested tables count
// too because the block walk also enters cells.
int CountTables(QTextDocument* doc)
{
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (QTextCursor(b).currentTable() && QTextCursor(b).currentTable()->cellAt(QTextCursor(b)).row() == 0 &&
            QTextCursor(b).currentTable()->cellAt(QTextCursor(b)).column() == 0 &&
            b.position() == QTextCursor(b).currentTable()->cellAt(0, 0).firstPosition())
            ++n;
    return n;
}

// Equal bytes after a reload mean that reading loses nothing the writer stores. What the writer
// itself leaves out would not show up that way, so the checks after it look at texts, tables,
// bookmarks and formats directly.
TEST(Content, EveryFeatureSavesReloadsAndSavesAgainByteForByte)
{
    pvtest::TempFolder dir;
    Engine a;
    BuildEveryFeature(a, dir);
    const QByteArray first = a.save();
    ASSERT_GT(first.size(), 100);

    Engine b;
    b.load(first);
    const QByteArray second = b.save();
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
    EXPECT_EQ(a.doc()->toPlainText().toStdString(), b.doc()->toPlainText().toStdString());
    b.load(second); // loading again replaces the document it loaded before
    EXPECT_TRUE(b.save() == first);
    EXPECT_EQ(CountTables(b.doc()), 2);
    EXPECT_TRUE(b.ed->ReadMoreTagExists());
    QStringList marks;
    b.ed->GetBookmarks(marks);
    EXPECT_EQ(marks, QStringList{QStringLiteral("mark one")});
    // Loading is not an edit: the entry starts unmodified, and undo can't take the user back to
    // before the load.
    EXPECT_FALSE(b.ed->IsModified());
    EXPECT_FALSE(b.ed->CanUndo());

    // Formats and tags come back as they were: the linked picture and the nine-level list.
    bool sawLinkedPicture = false, sawDeepList = false, sawQuote = false;
    for (QTextBlock blk = b.doc()->begin(); blk.isValid(); blk = blk.next()) {
        if (blk.textList() && blk.textList()->format().indent() == 9)
            sawDeepList = true;
        if (blk.blockFormat().stringProperty(PvPropParaStyleName) == QLatin1String("PV_BlockQuote"))
            sawQuote = true;
        // Pictures and their tags live in the character format of a fragment, so they have to be
        // looked for run by run inside each block.
        for (auto it = blk.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat() && f.boolProperty(PvPropIsLink)) {
                sawLinkedPicture = true;
                EXPECT_EQ(f.toImageFormat().width(), 32);
                EXPECT_EQ(f.anchorHref(), QStringLiteral("https://example.org/"));
                EXPECT_EQ(f.stringProperty(PvPropHint), QStringLiteral("A hint"));
                EXPECT_EQ(f.verticalAlignment(), QTextCharFormat::AlignMiddle);
            }
        }
    }
    EXPECT_TRUE(sawLinkedPicture);
    EXPECT_TRUE(sawDeepList);
    EXPECT_TRUE(sawQuote);

    // The stored formats carry the document font; the screen shows the display font.
    EXPECT_TRUE(first.contains(QByteArray("T\0a\0h\0o\0m\0a", 11)) || first.contains("Tahoma"));
    // Block 1 is the "H2O and x2" paragraph, which was given no font of its own, unlike the
    // Georgia title in block 0. It must not come back with a family fixed in its format.
    QTextCursor plain(b.doc()->findBlockByNumber(1));
    EXPECT_EQ(QFontInfo(plain.charFormat().font()).family().isEmpty(), false);
    EXPECT_FALSE(plain.charFormat().hasProperty(QTextFormat::FontFamily));
}

// Export with the selection flag writes a part of the document, and import puts it at the caret,
// in the middle of existing text.
TEST(Content, RangeWritesAndImportInsertsAtTheCaretAsOneUndoStep)
{
    pvtest::TempFolder dir;
    Engine a;
    a.ed->InsertText(QStringLiteral("alpha beta gamma"), false);
    // Positions 6 to 10 of "alpha beta gamma" are the word "beta".
    a.setCursor(10, 6);
    const QString file = dir.file(QStringLiteral("part.pvdoc"));
    ASSERT_TRUE(a.ed->ExportToFile(file, 1, true, QString()));

    Engine b;
    b.ed->InsertText(QStringLiteral("[]"), false);
    b.setCursor(1);
    // The caret stands between the brackets. The imported paragraph must join the text around it,
    // so the result is "[beta]" with no paragraph break added.
    ASSERT_TRUE(b.ed->ImportFile(file, 1, false));
    EXPECT_EQ(b.doc()->toPlainText(), QStringLiteral("[beta]"));
    b.ed->Undo();
    EXPECT_EQ(b.doc()->toPlainText(), QStringLiteral("[]"));
    // A file that can't be opened is reported by the return value; no exception reaches the
    // caller.
    EXPECT_FALSE(b.ed->ImportFile(dir.file(QStringLiteral("missing.pvdoc")), 1, false));
    EXPECT_FALSE(b.ed->ImportFile(file, 3, false)); // not RTF: refused by result
}

TEST(Content, CopyAndPasteKeepTagsAndPictures)
{
    pvtest::TempFolder dir;
    Engine a;
    a.ed->InsertText(QStringLiteral("x "), false);
    a.ed->InsertPicture(LocalPicture(MakePicture(dir, QStringLiteral("c.png"), 12, 9, "PNG")), false);
    a.ed->InsertBookmark(QStringLiteral("here"));
    a.ed->SelectAll();
    a.ed->Copy();
    Engine b;
    // Pasting twice shows that the clipboard content isn't used up and that a repeated bookmark
    // name is kept: two marks called "here" are expected.
    b.ed->Paste();
    b.ed->Paste();
    EXPECT_EQ(b.doc()->toPlainText(), a.doc()->toPlainText() + a.doc()->toPlainText());
    QStringList marks;
    b.ed->GetBookmarks(marks);
    EXPECT_EQ(marks.size(), 2);
    // "x " takes positions 0 and 1, so the caret now stands right before the first pasted picture,
    // and no selection is needed to read it.
    b.setCursor(2);
    TPvQjArticlePictureRec rec;
    ASSERT_TRUE(b.ed->GetSelectedPicture(rec));
    EXPECT_EQ(rec.Info.OriginalWidth, 12);
    EXPECT_TRUE(rec.Info.Source.endsWith(QLatin1String("c.png")));
    // Each paste is an undo step of its own: one undo takes away the second copy and leaves the
    // first.
    b.ed->Undo();
    EXPECT_EQ(b.doc()->toPlainText(), a.doc()->toPlainText());
}

// One engine takes all the broken streams in turn, so a load that failed halfway and changed the
// document would show at once, in that very case.
TEST(Content, BadStreamsFailClearlyAndLeaveTheDocument)
{
    Engine a;
    a.ed->InsertText(QStringLiteral("kept text"), false);
    const QByteArray good = a.save();

    // The header is 8 bytes of magic, then three big-endian 32-bit numbers: the version in bytes 8
    // to 11, a flag for picture bodies in 12 to 15 and the number of formats in 16 to 19. Byte 11
    // is thus the lowest of the version, and setting it to 2 makes version 2.
    QByteArray newer = good;
    newer[11] = 2; // version, big-endian
    QByteArray hugeCount = good;
    // The format count becomes 4294967295. It has to be refused as damage, not used to reserve
    // memory.
    hugeCount[16] = hugeCount[17] = hugeCount[18] = hugeCount[19] = char(0xFF);
    QByteArray badIndex = good;
    // This text has no pictures, so no bodies follow the walk and the last byte is its closing 0.
    // With a picture in the document this would hit something else.
    badIndex[badIndex.size() - 1] = char(9); // the walk's closing record

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* words;
    };
    // Without the magic the stream is not taken for a document at all; with it, whatever is cut or
    // altered behind it counts as damage, except a higher version, which gets its own message.
    const Case cases[] = {
        {"not ours", QByteArray("{\\rtf1 hello}"), "not hold a document"},
        {"empty", QByteArray(), "not hold a document"},
        {"newer", newer, "newer version"},
        {"huge count", hugeCount, "damaged"},
        {"magic only", good.left(8), "damaged"},
        {"half", good.left(good.size() / 2), "damaged"},
        {"one short", good.left(good.size() - 1), "damaged"},
        {"bad record", badIndex, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            a.load(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const EPvQjContentError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.words))) << e.message().toStdString();
        }
        EXPECT_EQ(a.doc()->toPlainText().toStdString(), "kept text");
    }
}

TEST(Content, PicturesRenumberInDocumentOrderThroughCells)
{
    pvtest::TempFolder dir;
    Engine e;
    const QString png = MakePicture(dir, QStringLiteral("p.png"), 8, 8, "PNG");
    TPvQjArticlePictureRec first = LocalPicture(png);
    first.Info.Kind = 0;
    e.ed->InsertPicture(first, false);
    e.ed->InsertTable(2, 2);
    QTextTable* t = e.cursor().currentTable();
    // Cell (1,1) is filled before (0,1), so the order of insertion differs from the order in the
    // document and numbering by insertion would be caught.
    e.edit()->setTextCursor(t->cellAt(1, 1).firstCursorPosition());
    e.ed->InsertPicture(LocalPicture(png), false);
    e.edit()->setTextCursor(t->cellAt(0, 1).firstCursorPosition());
    e.ed->InsertTable(1, 1);
    e.ed->InsertPicture(LocalPicture(png), false); // nested cell, before (1,1) in document order
    EXPECT_TRUE(e.ed->HasPictures());
    e.edit()->moveCursor(QTextCursor::End);
    auto emo = pv::makeIntf<TPvQjEmoticonInfo>();
    emo->SetShortcut(QStringLiteral(":)"));
    emo->SetLocalFile(png);
    // An emoticon is an image in the text too, but it takes no number: five images are inserted
    // and four ids asked for.
    e.ed->InsertEmoticon(emo.get());
    e.ed->InsertPicture(LocalPicture(png), false);

    int next = 100;
    int asked = 0;
    e.ed->SetOnGetNextPictureId([&] { ++asked; return next++; });
    TPvQjContentSaveInfoRec info; // no stream: still renumbers
    e.ed->SaveContent(info);
    EXPECT_EQ(asked, 4);
    // In document order these are the picture before the table, the nested one, the one in (1,1)
    // and the last, numbered 100 to 103.
    ASSERT_EQ(info.Pictures.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(info.Pictures[i].Id, 100 + i);
    EXPECT_EQ(info.Pictures[0].Info.Kind, 0);

    // The tags carry the new ids and survive a reload.
    const QByteArray bytes = e.save();
    Engine b;
    QList<int> seen;
    // The reloading editor asks for each numbered picture by its stored id, and the answer
    // supplies the file to show.
    b.ed->SetOnGetImageInfo([&](std::int32_t id, bool& found, TPvQjArticlePictureRec& rec) {
        seen << id;
        found = true;
        rec.Info.LocalFile = png;
    });
    b.load(bytes);
    // The order in which the loader asks is not part of the check, so the ids are sorted first.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (QList<int>{100, 101, 102, 103}));
}

// The entry's own pictures keep their numbers; a copy of one, and a picture numbered by another entry,
// are numbered afresh, so no two pictures share a stored row and no other entry's row is taken over.
TEST(Content, SavingKeepsTheNumbersOfTheEntrysPictures)
{
    pvtest::TempFolder dir;
    Engine e;
    const QString png = MakePicture(dir, QStringLiteral("p.png"), 8, 8, "PNG");
    // The second 7 stands for a copy of the first, and 30 for a number the entry doesn't hold.
    for (const int id : {7, 9, 7, 30}) {
        TPvQjArticlePictureRec pic = LocalPicture(png);
        pic.Id = id;
        e.ed->InsertPicture(pic, false);
    }
    TPvQjArticlePictureArray held(3);
    held[0].Id = 7;
    held[1].Id = 9;
    held[2].Id = 12; // removed from the document since
    int next = 100;
    e.ed->SetOnGetNextPictureId([&] { return next++; });
    TPvQjContentSaveInfoRec info;
    // Pictures works both ways: going in, it names the numbers the entry owns; coming back, it
    // lists what the document holds now. So 7 and 9 stay, the second 7 becomes 100, 30 becomes
    // 101, and 12 drops out.
    info.Pictures = held;
    e.ed->SaveContent(info);
    QList<int> ids;
    for (const auto& p : info.Pictures)
        ids << p.Id;
    EXPECT_EQ(ids, (QList<int>{7, 9, 100, 101}));

    // Saved again with what it now holds: nothing is numbered afresh.
    const QByteArray before = e.save();
    e.ed->SaveContent(info);
    ids.clear();
    for (const auto& p : info.Pictures)
        ids << p.Id;
    EXPECT_EQ(ids, (QList<int>{7, 9, 100, 101}));
    // The first save took 100 and 101 from the callback; 102 still unused shows that the second
    // save didn't ask.
    EXPECT_EQ(next, 102);
    EXPECT_EQ(e.save(), before);
}

TEST(Content, MissingPicturesShowPlaceholdersAtTheirSizeAndKeepTheirTags)
{
    pvtest::TempFolder dir;
    Engine e;
    // No file is ever created under this name, so the picture can't be read.
    const QString gone = dir.file(QStringLiteral("gone.png"));
    e.ed->InsertPicture(LocalPicture(gone, 50, 40), true);
    TPvQjArticlePictureRec rec;
    ASSERT_TRUE(e.ed->GetSelectedPicture(rec));
    EXPECT_EQ(rec.Info.Source, gone);
    EXPECT_EQ(rec.Info.Width, 50);
    EXPECT_EQ(rec.Info.OriginalWidth, 50); // the placeholder itself

    // A misnamed file is read by its content.
    const QString misnamed = MakePicture(dir, QStringLiteral("photo.gif"), 30, 20, "JPEG");
    // This drops any selection, so the second picture can't replace the first, which the reload
    // below still needs.
    e.edit()->moveCursor(QTextCursor::End);
    e.ed->InsertPicture(LocalPicture(misnamed), true);
    ASSERT_TRUE(e.ed->GetSelectedPicture(rec));
    EXPECT_EQ(rec.Info.OriginalWidth, 30);
    EXPECT_EQ(rec.Info.OriginalHeight, 20);

    Engine b;
    b.load(e.save());
    b.setCursor(0);
    ASSERT_TRUE(b.ed->GetSelectedPicture(rec));
    EXPECT_EQ(rec.Info.Source, gone);
    EXPECT_EQ(rec.Info.Height, 40);
}

TEST(Content, ReplacePictureFileSwapsEveryPictureOfTheSource)
{
    pvtest::TempFolder dir;
    Engine e;
    // This file is never created either: the record names the place the download will go to, and
    // the picture reads back as pending, with state 1.
    const QString pending = dir.file(QStringLiteral("Downloading{E8AB1ADA8AD045718E6E0B8A2DD636DF}.png"));
    TPvQjArticlePictureRec rec = LocalPicture(QStringLiteral("http://example.org/a.png"), 40, 30);
    rec.Info.Kind = 0;
    rec.Info.LocalFile = pending;
    e.ed->InsertPicture(rec, false);
    e.ed->InsertTable(1, 1);
    // The same source now stands in the text and in a table cell, so a replacement that skipped
    // cells would miss one.
    e.ed->InsertPicture(rec, false);
    e.setCursor(0);
    TPvQjArticlePictureRec read;
    ASSERT_TRUE(e.ed->GetSelectedPicture(read));
    EXPECT_EQ(read.DownloadState, 1);
    const QString done = MakePicture(dir, QStringLiteral("a.png"), 64, 48, "PNG");
    e.ed->ReplacePictureFile(QStringLiteral("http://example.org/a.png"), done);
    int swapped = 0;
    for (QTextBlock b = e.doc()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                TPvQjArticlePictureRec r;
                ASSERT_TRUE(e.ed->ReadPictureRecord(it.fragment().charFormat(), r));
                EXPECT_EQ(r.Info.LocalFile, done);
                EXPECT_EQ(r.DownloadState, 0);
                // The size follows the new file: the width of 40 given at insertion gives way to
                // its 64.
                EXPECT_EQ(r.Info.Width, 64);
                EXPECT_EQ(r.Info.OriginalHeight, 48);
                // Neighbouring pictures with equal formats share one fragment, so its length is
                // added: one character for each picture.
                swapped += it.fragment().length();
            }
    EXPECT_EQ(swapped, 2);
}

TEST(Content, GetTextEndsParagraphsAndCells)
{
    Engine e;
    e.ed->InsertText(QStringLiteral("one"), false);
    e.ed->InsertText(QStringLiteral("two"), true);
    e.ed->InsertTable(2, 2);
    QTextTable* t = e.cursor().currentTable();
    const char* cells[] = {"a", "b", "c", "d"};
    // The index runs row by row: i = 2 gives row 1, column 0.
    for (int i = 0; i < 4; ++i) {
        e.edit()->setTextCursor(t->cellAt(i / 2, i % 2).firstCursorPosition());
        e.ed->InsertText(QString::fromLatin1(cells[i]), false);
    }
    QString text;
    e.ed->GetText(text);
    // Every paragraph and every cell ends with a carriage return. The last one, after that of "d",
    // fits the empty paragraph Qt keeps behind a table.
    EXPECT_EQ(text, QStringLiteral("one\rtwo\ra\rb\rc\rd\r\r"));
    // The four cells don't add to this number, or it would be above 3.
    EXPECT_EQ(e.ed->GetParagraphCount(), 3);
    EXPECT_FALSE(e.ed->HasPictures());
}

TEST(Content, ReadOnlyLookAndNotYetOperationsFailClearly)
{
    Engine a;
    a.ed->InsertText(QStringLiteral("text"), false);
    const QByteArray bytes = a.save();
    Engine b;
    // The same plain bytes are read with the flag off: strikeout, underline and grey are put on
    // while loading, as the text was stored without them.
    b.load(bytes, false);
    const QTextCharFormat f = QTextCursor(b.doc()->begin()).charFormat();
    EXPECT_TRUE(f.fontStrikeOut());
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_EQ(f.foreground().color(), QColor(0x8b, 0x8b, 0x8b));
    EXPECT_TRUE(b.ed->LoadHTML(QStringLiteral("<p>x</p>")));
    // Of the three views asked about, just number 1 exists, even after HTML was loaded.
    EXPECT_FALSE(b.ed->IsViewCreated(3));
    EXPECT_TRUE(b.ed->IsViewCreated(1));
    EXPECT_FALSE(b.ed->IsViewCreated(2));
}

} // namespace
