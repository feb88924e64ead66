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
    for (const QString& level : {QStringLiteral("<table><tr><td>"), QStringLiteral("<td><u>a</tr>")}) {
        SCOPED_TRACE(level.toStdString());
        EXPECT_EQ(ConvertError(level.repeated(3) + QStringLiteral("end")).toStdString(), "");
        const QString over = ConvertError(level.repeated(4) + QStringLiteral("end"));
        EXPECT_TRUE(over.contains(QLatin1String("\"Table Depth\" of 3"))) << over.toStdString();
    }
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
    const LimitsScope scope(limits);
    struct Case {
        QString html;
        bool bold;
    };
    const Case cases[] = {
        {QStringLiteral("<b>Pasted</b>") + QStringLiteral("<input>").repeated(15), true},
        {QStringLiteral("<b>Pasted</b>") + QStringLiteral("<input>").repeated(25), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bold ? "under the limit" : "past the limit");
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
