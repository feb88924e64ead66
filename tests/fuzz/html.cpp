// HTML import as the editor does it: decoded, read aside by the converter, inserted at the caret of an
// editor's document and laid out.
#include "editor/PvQjHTMLConverter.h"
#include "fuzz/FuzzSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pvfuzz::ensureApplication();
    TPvQjHTMLConverter conv;
    try {
        conv.ConvertHTMLText(TPvQjHTMLConverter::DecodeHTML(pvfuzz::bytes(data, size)));
    } catch (const EPvQjHTMLError&) {
        return 0;
    }
    QTextDocument editor;
    editor.setTextWidth(600);
    QTextCursor at(&editor);
    at.insertText(QStringLiteral("before "));
    at.insertFragment(QTextDocumentFragment(conv.Document()));
    (void)editor.documentLayout()->documentSize();
    return 0;
}
