/*
 * Builds multipart/form-data bodies with TPvMultiPartFormDataStream and checks them byte by byte
 * and through an independent Python parser. Parts are added in order, CloseParts then writes the
 * final boundary, and the body is read together with the ContentType that names that boundary.
 * SetUTF8 comes before the parts are added; without it text is written in the ANSI code page. The
 * last test checks that names which could break a part header are refused before anything is
 * written.
 */
#include "foundation/PvMultiPartFormDataStream.h"

#include "common/TestSupport.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

QByteArray bodyOf(TPvMultiPartFormDataStream& s)
{
    return s.data();
}

// What Python's email parser reads back from a body.
QJsonObject parseWithPython(const QByteArray& body, const QString& contentType)
{
    pvtest::TempFolder tmp;
    const QString file = tmp.file(QStringLiteral("body.bin"));
    // EXPECT is used throughout this helper because the ASSERT macros return without a value,
    // which a function with a result does not allow.
    EXPECT_TRUE(pvtest::writeFile(file, body));
    QProcess p;
    p.start(pvtest::systemPython(),
            {pvtest::programPath(PV_TEST_SOURCE_DIR "/multipart_parse.py"), file, contentType});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << out.constData() << p.readAllStandardError().constData();
    // If the script printed nothing usable this is an empty object, so the caller fails on its own
    // checks and does not crash.
    return QJsonDocument::fromJson(out).object();
}

TEST(MultiPartFormData, OneFieldIsByteExact)
{
    TPvMultiPartFormDataStream s;
    s.SetUTF8(true);
    s.AddFormField(QStringLiteral("status"), QStringLiteral("hi"));
    s.CloseParts();
    const QByteArray b = s.Boundary().toLatin1();
    // The blank line ends the part header, and the line break after "hi" belongs to the boundary,
    // not to the value.
    EXPECT_EQ(bodyOf(s), "--" + b + "\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\nhi\r\n--" + b + "--\r\n");
    // After CloseParts the stream stands at its start, ready to be read for sending.
    EXPECT_EQ(s.pos(), 0);
    EXPECT_EQ(s.ContentType(), QStringLiteral("multipart/form-data; boundary=") + s.Boundary());
    EXPECT_TRUE(s.Boundary().startsWith(QString(27, QLatin1Char('-'))));
    EXPECT_EQ(s.Boundary().size(), 27 + 15);
    for (int i = 27; i < s.Boundary().size(); ++i)
        EXPECT_TRUE(s.Boundary().at(i).isDigit());
}

TEST(MultiPartFormData, FileThenFieldReadBackByPython)
{
    // Multiplying by 7 and keeping the low byte runs through all 256 values, so the content
    // includes zeros, CR and LF, which must pass through unchanged.
    QByteArray content;
    for (int i = 0; i < 70000; ++i)
        content += static_cast<char>(i * 7);
    QBuffer src(&content);
    src.open(QIODevice::ReadOnly);
    src.seek(123); // the whole source is sent, wherever it stands

    TPvMultiPartFormDataStream s;
    s.SetUTF8(true);
    s.AddFile(QStringLiteral("pic"), QStringLiteral("photo 1.jpg"), QStringLiteral("image/jpeg"), &src);
    s.AddFormField(QStringLiteral("status"), QString::fromUtf16(u"中文 text"));
    // A null source is allowed and gives a file part with no content; the empty value below
    // likewise still produces a part.
    s.AddFile(QStringLiteral("empty"), QStringLiteral("e.txt"), QStringLiteral("text/plain"), nullptr);
    s.AddFormField(QStringLiteral("blank"), QString());
    s.CloseParts();

    const QByteArray b = s.Boundary().toLatin1();
    const QByteArray body = bodyOf(s);
    const QByteArray head = "--" + b + "\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"photo 1.jpg\"\r\n"
                                       "Content-Type: image/jpeg\r\n\r\n";
    // This has to stop the test on failure, since the offsets below are counted from the length of
    // the header.
    ASSERT_TRUE(body.startsWith(head));
    EXPECT_EQ(body.mid(head.size(), content.size()), content);
    // The 4 covers the line break and the two dashes in front of the boundary.
    EXPECT_EQ(body.mid(head.size() + content.size(), 4 + b.size()), "\r\n--" + b);

    const QJsonObject parsed = parseWithPython(body, s.ContentType());
    EXPECT_TRUE(parsed.value(QStringLiteral("defects")).toArray().isEmpty());
    const QJsonArray parts = parsed.value(QStringLiteral("parts")).toArray();
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0][QStringLiteral("name")].toString(), QStringLiteral("pic"));
    EXPECT_EQ(parts[0][QStringLiteral("filename")].toString(), QStringLiteral("photo 1.jpg"));
    EXPECT_EQ(parts[0][QStringLiteral("content_type")].toString(), QStringLiteral("image/jpeg"));
    // The script reports content as hex, as JSON strings cannot carry arbitrary bytes.
    EXPECT_EQ(QByteArray::fromHex(parts[0][QStringLiteral("data_hex")].toString().toLatin1()), content);
    EXPECT_EQ(parts[1][QStringLiteral("name")].toString(), QStringLiteral("status"));
    EXPECT_EQ(QByteArray::fromHex(parts[1][QStringLiteral("data_hex")].toString().toLatin1()),
              QString::fromUtf16(u"中文 text").toUtf8());
    EXPECT_EQ(parts[2][QStringLiteral("filename")].toString(), QStringLiteral("e.txt"));
    EXPECT_TRUE(parts[2][QStringLiteral("data_hex")].toString().isEmpty());
    EXPECT_EQ(parts[3][QStringLiteral("name")].toString(), QStringLiteral("blank"));
    EXPECT_TRUE(parts[3][QStringLiteral("data_hex")].toString().isEmpty());
}

TEST(MultiPartFormData, AnsiModeReplacesWhatTheCodePageLacks)
{
    TPvMultiPartFormDataStream s;
    s.AddFormField(QStringLiteral("t"), QString::fromUtf16(u"é中"));
    // The body ends right at the value because CloseParts was not called: the line break is
    // written with the next boundary. é is the single byte E9, and 中 has no ANSI form and becomes
    // '?'.
    EXPECT_TRUE(bodyOf(s).endsWith("\r\n\r\n\xE9?"));
}

TEST(MultiPartFormData, HeaderBreakingNamesAreRefused)
{
    // A line break would start a new header line and a double quote would end the quoted name
    // early; a lone LF counts as well.
    const QString bad[] = {QStringLiteral("a\r\nX-Injected: 1"), QStringLiteral("a\nb"), QStringLiteral("a\"b")};
    for (const QString& name : bad) {
        TPvMultiPartFormDataStream s;
        s.SetUTF8(true);
        EXPECT_THROW(s.AddFormField(name, QStringLiteral("v")), pv::EPvMultiPartError);
        EXPECT_THROW(s.AddFile(QStringLiteral("f"), name, QStringLiteral("text/plain"), nullptr), pv::EPvMultiPartError);
        EXPECT_THROW(s.AddFile(name, QStringLiteral("f.txt"), QStringLiteral("text/plain"), nullptr), pv::EPvMultiPartError);
        // Holds after three refused calls on the same stream, so the check must come before the
        // first write.
        EXPECT_EQ(s.size(), 0); // nothing half-written
    }
    TPvMultiPartFormDataStream s;
    // The content type goes into the header too, so it is held to the same rule on line breaks.
    EXPECT_THROW(s.AddFile(QStringLiteral("f"), QStringLiteral("f"), QStringLiteral("text/plain\r\nX: y"), nullptr),
                 pv::EPvMultiPartError);
    // The loop above covers the refusal of such a name; this looks at the message, which must say
    // which character was the trouble.
    try {
        s.AddFormField(QStringLiteral("a\"b"), QString());
    } catch (const pv::EPvMultiPartError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("double quote")));
    }
}

} // namespace
