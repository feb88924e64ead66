#pragma once
// Shared pieces of the printing tests: an engine editor with the print form, PDF text.
#include "common/TestSupport.h"
#include "core/dmResourceManager.h"
#include "editor/PvQjRVEditor.h"
#include "editor/print/frmPvQjPrintPreview.h"

#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

namespace pvtest {

inline pv::IntfPtr<TPvQjRVEditor> NewPrintEditor(QWidget* host)
{
    TfrmPvQjPrintPreview::Register();
    static TPvQjDefaultFontRec fonts = [] {
        TPvQjDefaultFontRec f;
        f.Font1 = {QStringLiteral("DejaVu Sans"), 11, 0};
        f.Font2 = {QStringLiteral("DejaVu Sans"), 10, 0};
        return f;
    }();
    auto ed = pv::makeIntf<TPvQjRVEditor>();
    TPvQjCreateInfoRec info;
    info.Fonts = &fonts;
    ed->Initialize(info);
    ed->SetHostWindow(host);
    return ed;
}

// Fills the editor with pages whose text is "<word> page k".
inline void WritePages(TPvQjRVEditor& ed, const QString& word, int pages)
{
    ed.Clear();
    for (int k = 1; k <= pages; ++k) {
        if (k > 1)
            ed.InsertPageBreak();
        ed.InsertText(QStringLiteral("%1 page %2").arg(word).arg(k), false);
    }
}

// The PDF's pages as text (layout kept).
inline QStringList PdfPages(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace pvtest
