/*
 * Runs HTML through the tidy library, either to repair a text or to read its title. Both uses
 * start from one shared set of document options and attach a buffer that swallows tidy's report.
 * Repair goes parse, clean, save, and the caller's output is replaced only after the last step
 * succeeds. Title reading only parses, then walks the node tree under the head. Tidy documents and
 * buffers are released by their owners' destructors, so early returns need no cleanup.
 */
#include "companion/PvLkHTMLTask/PvLkHTMLTidy.h"

#include <QFile>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <memory>

namespace pv::htmltask {

namespace {
struct DocCloser {
    void operator()(TidyDoc doc) const { tidyRelease(doc); }
};
using DocPtr = std::unique_ptr<std::remove_pointer_t<TidyDoc>, DocCloser>;

struct Buffer {
    TidyBuffer b{};
    Buffer() { tidyBufInit(&b); }
    ~Buffer() { tidyBufFree(&b); }
    // tidy can leave a size it never filled (nodes without a value); no bytes then.
    QString text() const
    {
        if (!b.bp || b.size > b.allocated)
            return {};
        return QString::fromUtf8(reinterpret_cast<const char*>(b.bp), static_cast<qsizetype>(b.size));
    }
};

DocPtr newDoc()
{
    DocPtr doc(tidyCreate());
    tidyOptSetBool(doc.get(), TidyQuiet, yes);
    tidyOptSetBool(doc.get(), TidyShowWarnings, no);
    tidyOptSetInt(doc.get(), TidyShowErrors, 0);
    // Without this, tidy saves nothing for input it counts as erroneous.
    tidyOptSetBool(doc.get(), TidyForceOutput, yes);
    tidyOptSetBool(doc.get(), TidyQuoteAmpersand, yes);
    tidyOptSetBool(doc.get(), TidyMark, no);
    tidyOptSetInt(doc.get(), TidyWrapLen, 0);
    tidySetCharEncoding(doc.get(), "utf8");
    return doc;
}
} // namespace

bool TidyHTML(const QString& html, std::int32_t level, QString& output, std::int32_t options)
{
    // Set first, so each later false return leaves the input as the result.
    output = html;
    Buffer errors; // tidy's report is not shown; it outlives the document
    DocPtr doc = newDoc();
    tidySetErrorBuffer(doc.get(), &errors.b);
    if (level == 2)
        tidyOptSetBool(doc.get(), TidyXhtmlOut, yes);
    if (level == 1 || level == 2)
        tidyOptSetInt(doc.get(), TidyBodyOnly, TidyYesState);
    tidyOptSetInt(doc.get(), TidyIndentContent, (options & 1) ? TidyYesState : TidyNoState);
    const QByteArray in = html.toUtf8();
    // Tidy returns 1 for warnings and 2 for errors. Only a negative status means it gave up, so
    // flawed HTML still goes on to be saved.
    if (tidyParseString(doc.get(), in.constData()) < 0 || tidyCleanAndRepair(doc.get()) < 0)
        return false;
    Buffer out;
    if (tidySaveBuffer(doc.get(), &out.b) < 0)
        return false;
    output = out.text();
    return true;
}

QString GetHTMLFileTitle(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return GetHTMLTitle(f.readAll());
}

QString GetHTMLTitle(const QByteArray& html)
{
    Buffer errors; // tidy's report is not shown; it outlives the document
    DocPtr doc = newDoc();
    tidySetErrorBuffer(doc.get(), &errors.b);
    if (tidyParseString(doc.get(), html.constData()) < 0)
        return {};
    TidyNode head = tidyGetHead(doc.get());
    // The first title element decides, even when it is empty; later ones are not looked at.
    for (TidyNode n = head ? tidyGetChild(head) : nullptr; n; n = tidyGetNext(n)) {
        if (tidyNodeGetId(n) != TidyTag_TITLE)
            continue;
        // Only text: tidy reports no sound length for the value of an instruction or a section.
        QString text;
        for (TidyNode c = tidyGetChild(n); c; c = tidyGetNext(c)) {
            if (tidyNodeGetType(c) != TidyNode_Text)
                continue;
            Buffer b;
            if (tidyNodeGetValue(doc.get(), c, &b.b))
                text += b.text();
        }
        return text.simplified();
    }
    return {};
}

} // namespace pv::htmltask
