// RTF a user opens or imports into an entry: read at the caret of a document with text and an undo
// history, as the editor does, then laid out both as the editor shows it and in pages.
#include "editor/PvQjRTF.h"
#include "fuzz/FuzzSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pvfuzz::ensureApplication();
    // Tables up to the default cells are read in seconds, but laid out in a minute under the
    // sanitizers, and pictures of the default area take seconds to paint there: smaller limits keep
    // each input quick and still reach them.
    pvfuzz::limitOnce([](pv::TPvInputLimits& l) {
        l.TableCells = 2000;
        l.PictureArea = 4000000;
    });
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("Before the import"));
    doc.clearUndoRedoStacks();
    const QString before = doc.toHtml();
    const int undoSteps = doc.availableUndoSteps();
    QTextCursor at(&doc);
    at.movePosition(QTextCursor::End);
    QString error;
    if (!PvQjInsertRTF(pvfuzz::bytes(data, size), at, error)) {
        // A refusal says why and changes nothing.
        pvfuzz::check(!error.isEmpty());
        pvfuzz::check(doc.toHtml() == before);
        pvfuzz::check(doc.availableUndoSteps() == undoSteps);
        return 0;
    }
    doc.setTextWidth(600);
    (void)doc.documentLayout()->documentSize();
    doc.setPageSize(QSizeF(600, 800));
    (void)doc.pageCount();
    // One undo step takes the whole import back.
    doc.undo();
    pvfuzz::check(doc.toHtml() == before);
    return 0;
}
