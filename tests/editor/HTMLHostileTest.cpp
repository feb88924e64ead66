// HTML whose elements Qt's reader nests although no end tag follows: refused past the nesting limit
// as that reader would nest it, while long flat pages still read.
#include "EditorTestSupport.h"

#include "editor/PvQjHTMLConverter.h"
#include "common/InputLimitsScope.h"
#include "foundation/PvInputLimits.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace edtest;

namespace {

using LimitsScope = pvtest::InputLimitsScope;

// The converter's error, empty when the page was read.
QString ConvertError(const QString& html)
{
    TPvQjHTMLConverter conv;
    try {
        conv.ConvertHTMLText(html);
        return QString();
    } catch (const EPvQjHTMLError& e) {
        return e.message();
    }
}

} // namespace

// Each element below nests in Qt's reader when repeated: as many levels as the limit read, one more is
// refused with the limit's name.
TEST(HTMLHostile, NestingAsQtReadsItIsBoundedByTheLimit)
{
    pv::TPvInputLimits limits;
    limits.DocumentDepth = 20;
    const LimitsScope scope(limits);
    struct Case {
        const char* name;
        QString level; // one repetition
        int levels;    // the levels it opens in Qt's reader
    };
    const Case cases[] = {
        {"form fields", QStringLiteral("<input>"), 1},
        {"options", QStringLiteral("<option>o"), 1},
        {"list items holding bold text", QStringLiteral("<li><b>x"), 2},
        {"unknown elements", QStringLiteral("<x-item>"), 1},
        {"paragraph in a styled block", QStringLiteral("<span style=\"display:block\"><p>"), 2},
        {"tables in cells", QStringLiteral("<table><tr><td>"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int under = 20 / c.levels;
        EXPECT_EQ(ConvertError(c.level.repeated(under) + QStringLiteral("end")).toStdString(), "");
        const QString over = ConvertError(c.level.repeated(under + 1) + QStringLiteral("end"));
        EXPECT_TRUE(over.contains(QLatin1String("\"Document Depth\" of 20"))) << over.toStdString();
    }
}

// Tables in table cells, written or implied by lone cells, are bounded on their own: Qt's layout
// doubles its time with each level.
TEST(HTMLHostile, TablesInCellsAreBoundedByTheirLimit)
{
    pv::TPvInputLimits limits;
    limits.TableDepth = 3;
    const LimitsScope scope(limits);
    // The last: a page opened within a cell keeps the cell open past its row's end.
    for (const QString& level : {QStringLiteral("<table><tr><td>"), QStringLiteral("<td><u>a</tr>"),
                                 QStringLiteral("<td>x</tr><body>")}) {
        SCOPED_TRACE(level.toStdString());
        EXPECT_EQ(ConvertError(level.repeated(3) + QStringLiteral("end")).toStdString(), "");
        const QString over = ConvertError(level.repeated(4) + QStringLiteral("end"));
        EXPECT_TRUE(over.contains(QLatin1String("\"Table Depth\" of 3"))) << over.toStdString();
    }
}

// Cells are counted as Qt builds and lays out its tables: every table a full grid of its rows by its
// widest row, a table within a cell twice, and a cell spanning rows once per row for each paragraph.
// As many as the limit read; one step more is refused with the limit's name.
TEST(HTMLHostile, TableCellsAsQtLaysThemOutAreBounded)
{
    pv::TPvInputLimits limits;
    limits.TableCells = 100;
    const LimitsScope scope(limits);
    const auto table = [](const QString& rows) { return QStringLiteral("<table>") + rows + QStringLiteral("</table>"); };
    const auto row = [](int cells) { return QStringLiteral("<tr>") + QStringLiteral("<td>c</td>").repeated(cells) + QStringLiteral("</tr>"); };
    // One wide row makes every row as wide: 20 columns by n rows.
    const auto wide = [&](int rows) { return table(QStringLiteral("<tr><td colspan=\"20\">w</td></tr>") + row(1).repeated(rows - 1)); };
    // Columns still spanned from a row above push a row's cells right: 4 + 6 columns by n rows.
    const auto pushed = [&](int rows) {
        return table(QStringLiteral("<tr><td rowspan=2>s</td>") + QStringLiteral("<td>c</td>").repeated(3) + QStringLiteral("</tr>") +
                     QStringLiteral("<tr>") + QStringLiteral("<td>c</td>").repeated(9) + QStringLiteral("</tr>") + row(1).repeated(rows - 2));
    };
    // A 1 x 1 table holding a table of n rows of 7 cells: 1 + 2 x 7n.
    const auto nested = [&](int rows) { return table(QStringLiteral("<tr><td>") + table(row(7).repeated(rows)) + QStringLiteral("</td></tr>")); };
    // A cell spanning 10 rows with n paragraphs beside 10 single cells: 20 + 9n.
    const auto spanning = [&](int paragraphs) {
        return table(QStringLiteral("<tr><td rowspan=10>") + QStringLiteral("<p>p</p>").repeated(paragraphs) +
                     QStringLiteral("</td><td>c</td></tr>") + row(1).repeated(9));
    };
    struct Case {
        const char* name;
        QString under, over;
        bool grid; // refused from the markup, before Qt builds the grid
    };
    const Case cases[] = {
        {"a grid", table(row(10).repeated(10)), table(row(10).repeated(10) + row(1)), true},
        {"all tables together", table(row(10).repeated(5)).repeated(2), table(row(10).repeated(5)).repeated(2) + table(row(1)),
         true},
        {"a column span", wide(5), wide(6), true},
        // 9 rows: 90 cells and the span's second row.
        {"columns spanned from above", pushed(9), pushed(11), true},
        {"a table in a cell", nested(7), nested(8), false},
        {"a row span's paragraphs", spanning(8), spanning(9), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertError(c.under).toStdString(), "");
        const QString over = ConvertError(c.over);
        EXPECT_TRUE(over.contains(QLatin1String("\"Table Cells\" of 100"))) << over.toStdString();
        if (c.grid)
            EXPECT_THROW(TPvQjHTMLConverter::PrepareMarkup(c.over), EPvQjHTMLLimitError);
    }
}

// A 40 KB page whose one wide cell makes Qt build two million cells is refused before Qt reads it,
// at the default limits.
TEST(HTMLHostile, AWideCellOverManyRowsIsRefusedBeforeQtBuildsIt)
{
    const QString html = QStringLiteral("<table><tr><td colspan=1000>w</td></tr>") +
                         QStringLiteral("<tr><td>c</td></tr>").repeated(2000) + QStringLiteral("</table>");
    EXPECT_THROW(TPvQjHTMLConverter::PrepareMarkup(html), EPvQjHTMLLimitError);
    EXPECT_TRUE(ConvertError(html).contains(QLatin1String("\"Table Cells\" of 100000")));
    // A cell wider than the limit is refused wherever Qt may put it.
    EXPECT_THROW(TPvQjHTMLConverter::PrepareMarkup(QStringLiteral("<th colspan=\"100001\">h</th>")), EPvQjHTMLLimitError);
}

// Long pages whose elements Qt's reader closes by itself stay flat and read.
TEST(HTMLHostile, FlatPagesOfImpliedEndsRead)
{
    const QString cases[] = {
        QStringLiteral("<p><input>field").repeated(2000),
        QStringLiteral("<p><font color=red>red").repeated(2000),
        QStringLiteral("<ul>") + QStringLiteral("<li>item").repeated(2000) + QStringLiteral("</ul>"),
        QStringLiteral("<td>cell").repeated(2000),
        QStringLiteral("<table>") + QStringLiteral("<tr><td>a<td>b").repeated(2000) + QStringLiteral("</table>"),
        QStringLiteral("<dl>") + QStringLiteral("<dt>term<dd>meaning").repeated(2000) + QStringLiteral("</dl>"),
        QStringLiteral("text<br><img src=x.png><hr><x-mark/><b title=a/>").repeated(2000),
    };
    for (const QString& html : cases) {
        SCOPED_TRACE(html.left(40).toStdString());
        EXPECT_EQ(ConvertError(html).toStdString(), "");
    }
}

// At the default limits, 100,000 form fields are refused at once and the entry keeps its text and undo.
TEST(HTMLHostile, AHundredThousandFieldsAreRefusedAndChangeNothing)
{
    pvtest::TempFolder temp;
    const QString file = temp.file(QStringLiteral("fields.html"));
    pvtest::writeFile(file, "<html><body>" + QByteArray("<input>").repeated(100000) + "</body></html>");
    Engine e;
    e.ed->InsertText(QStringLiteral("Keep me"), false);
    const QByteArray before = e.save();
    EXPECT_FALSE(e.ed->ImportFile(file, 4, false));
    try {
        e.ed->InsertHTML(file, {});
        ADD_FAILURE() << "inserted";
    } catch (const pv::Exception& error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("\"Document Depth\" of 200"))) << error.message().toStdString();
    }
    EXPECT_EQ(e.save(), before);
    e.ed->Undo();
    EXPECT_TRUE(e.doc()->isEmpty()); // the only undo step is the typing
}

// HTML pasted from other programs is bounded too: past the limit only its text is pasted, as one step.
TEST(HTMLHostile, PastedHTMLPastTheLimitPastesItsTextAlone)
{
    pv::TPvInputLimits limits;
    limits.DocumentDepth = 20;
    limits.TableCells = 100;
    const LimitsScope scope(limits);
    // A table of n rows in a cell: 1 + 2n cells as Qt lays it out, n + 1 as the markup reads.
    const auto nested = [](int rows) {
        return QStringLiteral("<table><tr><td><table>") + QStringLiteral("<tr><td>c</td></tr>").repeated(rows) +
               QStringLiteral("</table></td></tr></table>");
    };
    struct Case {
        const char* name;
        QString html;
        bool bold;
    };
    const Case cases[] = {
        {"nesting under the limit", QStringLiteral("<b>Pasted</b>") + QStringLiteral("<input>").repeated(15), true},
        {"nesting past the limit", QStringLiteral("<b>Pasted</b>") + QStringLiteral("<input>").repeated(25), false},
        {"cells under the limit", QStringLiteral("<b>Pasted</b>") + nested(40), true},
        {"cells past the limit", QStringLiteral("<b>Pasted</b>") + nested(60), false},
        {"cells past the limit in a page without its end",
         QStringLiteral("<html><body><b>Pasted</b>") + nested(60), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e;
        auto* data = new QMimeData;
        data->setHtml(c.html);
        data->setText(QStringLiteral("Pasted"));
        QApplication::clipboard()->setMimeData(data);
        e.ed->Paste();
        EXPECT_TRUE(e.doc()->toPlainText().startsWith(QLatin1String("Pasted")));
        QTextCursor at(e.doc());
        at.movePosition(QTextCursor::NextCharacter);
        EXPECT_EQ(at.charFormat().fontWeight() == QFont::Bold, c.bold);
        e.ed->Undo();
        EXPECT_TRUE(e.doc()->isEmpty());
    }
}
