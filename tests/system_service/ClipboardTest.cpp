/*
 * Checks how a clipboard HTML block is split into the text before the fragment, the fragment, the
 * text after it and the source address. The parser cases pass bytes straight to the static parser,
 * built by htmlFormat or written out by hand. The last case goes through the system clipboard and
 * an object instead, so a QGuiApplication must exist before it runs.
 */
#include "system_service/PvClipboardUtils.h"

#include "platform/Exception.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// An "HTML Format" block with correct byte offsets around html, the fragment marked by the comments.
QByteArray htmlFormat(const QByteArray& html, const QByteArray& sourceUrl)
{
    const QByteArray startMark = "<!--StartFragment-->", endMark = "<!--EndFragment-->";
    // Each offset starts as ten zeros and is later overwritten by ten digits, so the header keeps
    // its length and start, taken before the patching, stays right. With no source address the
    // header is 105 bytes, so kHtml gives StartHTML 105, StartFragment 105 + 12 + 20 = 137,
    // EndFragment 160 and EndHTML 192.
    QByteArray header = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\n"
                        "StartFragment:0000000000\r\nEndFragment:0000000000\r\n";
    if (!sourceUrl.isEmpty())
        header += "SourceURL:" + sourceUrl + "\r\n";
    const int start = header.size();
    const int fragStart = start + html.indexOf(startMark) + startMark.size();
    const int fragEnd = start + html.indexOf(endMark);
    const int end = start + html.size();
    auto put = [&](const char* key, int value) {
        const int at = header.indexOf(key) + int(qstrlen(key));
        header.replace(at, 10, QByteArray::number(value).rightJustified(10, '0'));
    };
    put("StartHTML:", start);
    put("EndHTML:", end);
    put("StartFragment:", fragStart);
    put("EndFragment:", fragEnd);
    return header + html;
}

const QByteArray kHtml = "<html><body><!--StartFragment--><b>plain ASCII text</b><!--EndFragment--></body></html>";

TEST(HTMLClipboard, PartsAddUpToTheHTML)
{
    TPvHTMLClipboardRec info;
    ASSERT_TRUE(TPvClipboardUtils::parseHTMLFormat(htmlFormat(kHtml, "https://example.org/blog/post.html"), info));
    EXPECT_EQ(info.Fragment, "<b>plain ASCII text</b>");
    // Fragment excludes both marker comments, so this sum holds only if they stay in HTMLBefore
    // and HTMLAfter.
    EXPECT_EQ(info.HTMLBefore + info.Fragment + info.HTMLAfter, QString::fromUtf8(kHtml));
    EXPECT_EQ(info.SourceURL, "https://example.org/blog/");
}

TEST(HTMLClipboard, OffsetsAreBytesOfUtf8)
{
    // The fragment is 8 characters but 14 bytes, so offsets applied after decoding to QString
    // would cut in the wrong place.
    const QByteArray html = "<p><!--StartFragment-->Grüße 日本<!--EndFragment--></p>";
    TPvHTMLClipboardRec info;
    ASSERT_TRUE(TPvClipboardUtils::parseHTMLFormat(htmlFormat(html, "file://C:\\docs\\page.htm"), info));
    EXPECT_EQ(info.Fragment, QString::fromUtf8("Grüße 日本"));
    EXPECT_EQ(info.SourceURL, "C:\\docs\\");
}

TEST(HTMLClipboard, NegativeStartFallsBackToFragment)
{
    QByteArray data = htmlFormat(kHtml, QByteArray());
    // Five characters replace five, which leaves the fragment offsets valid; 0000000105 becomes
    // -000100105, a negative number.
    data.replace("StartHTML:00000", "StartHTML:-0001");
    data.replace("EndHTML:00000", "EndHTML:-0001");
    TPvHTMLClipboardRec info;
    ASSERT_TRUE(TPvClipboardUtils::parseHTMLFormat(data, info));
    EXPECT_TRUE(info.HTMLBefore.isEmpty());
    EXPECT_TRUE(info.HTMLAfter.isEmpty());
    EXPECT_EQ(info.Fragment, "<b>plain ASCII text</b>");
    EXPECT_TRUE(info.SourceURL.isEmpty());
}

TEST(HTMLClipboard, BadHeaders)
{
    TPvHTMLClipboardRec info;
    EXPECT_FALSE(TPvClipboardUtils::parseHTMLFormat("<html>no header</html>", info));
    // Numeric HTML offsets are not enough: without the two fragment entries the result is false,
    // while an entry that is not a number throws.
    EXPECT_FALSE(TPvClipboardUtils::parseHTMLFormat("Version:0.9\r\nStartHTML:1\r\nEndHTML:2\r\n", info));
    EXPECT_THROW(TPvClipboardUtils::parseHTMLFormat(
                     "Version:0.9\r\nStartHTML:x\r\nEndHTML:1\r\nStartFragment:1\r\nEndFragment:1\r\n", info),
                 pv::EConvertError);
    // Offsets beyond the data are cut to it.
    ASSERT_TRUE(TPvClipboardUtils::parseHTMLFormat(
        "Version:0.9\r\nStartHTML:0\r\nEndHTML:99999\r\nStartFragment:5\r\nEndFragment:99999\r\n", info));
    // Both end offsets are cut to the same data length, so nothing is left between them.
    EXPECT_TRUE(info.HTMLAfter.isEmpty());
}

TEST(HTMLClipboard, SystemClipboardHTML)
{
    auto* mime = new QMimeData;
    mime->setHtml(QString::fromUtf8(kHtml));
    // The clipboard takes ownership of mime, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    auto utils = pv::makeIntf<TPvClipboardUtils>();
    EXPECT_TRUE(utils->HasClipboardFormat("HTML Format"));
    TPvHTMLClipboardRec info;
    ASSERT_TRUE(utils->ReadHTMLClipboard(info));
    EXPECT_EQ(info.Fragment, "<b>plain ASCII text</b>");
    EXPECT_EQ(info.HTMLBefore + info.Fragment + info.HTMLAfter, QString::fromUtf8(kHtml));

    QGuiApplication::clipboard()->setText("just text");
    EXPECT_FALSE(utils->HasClipboardFormat("HTML Format"));
    EXPECT_TRUE(utils->HasClipboardFormat("text/plain"));
    // The old value shows that a failed read clears the record rather than leaving it untouched.
    info.Fragment = "stale";
    EXPECT_FALSE(utils->ReadHTMLClipboard(info));
    EXPECT_TRUE(info.Fragment.isEmpty());
}

} // namespace
