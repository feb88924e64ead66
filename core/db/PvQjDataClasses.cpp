/*
 * Holds the owned streams of the data classes and the text form of job data. A job data object
 * keeps typed fields and a Name=Value list: SaveToText fills the list from the fields through
 * StoreValues, and LoadFromText parses the list and hands each pair to ApplyValue. Both are
 * overridden along the class chain, where a class handles its own names and leaves the others to
 * its base. A field is therefore kept only if its name is spelled the same in both methods.
 */
#include "core/db/PvQjDataClasses.h"

#include "platform/Convert.h"

#include <QBuffer>
#include <QFile>

TPvJMemoryStream::TPvJMemoryStream() : m_stream(new QBuffer)
{
    m_stream->open(QIODevice::ReadWrite);
}

TPvJMemoryStream::~TPvJMemoryStream()
{
    delete m_stream;
}

bool TPvJMemoryStream::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    // A file that cannot be opened still replaces the content: the stream ends up empty and the
    // result is false.
    const bool ok = file.open(QIODevice::ReadOnly);
    QByteArray bytes;
    if (ok)
        bytes = file.readAll();
    // Like a fresh memory stream: the content replaced, the position at the start.
    auto* buffer = new QBuffer;
    // The data has to go in before the open, because QBuffer ignores setData while it is open.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadWrite);
    // The old buffer is freed here, so a pointer taken from GetStream before the load must not be
    // used afterwards.
    SetStream(buffer);
    return ok && file.error() == QFileDevice::NoError;
}

void TPvJMemoryStream::SetStream(QIODevice* stream)
{
    // Without this test, setting the current stream again would delete it and keep the dangling
    // pointer. The object owns whatever stream it is given.
    if (stream == m_stream)
        return;
    delete m_stream;
    m_stream = stream;
}

pv::IntfPtr<IPvJMemoryStream> NewMemoryStreamCopy(QIODevice* source)
{
    auto copy = pv::makeIntf<TPvJMemoryStream>();
    // A null or closed source gives an empty stream rather than an error.
    if (source && source->isOpen()) {
        const qint64 pos = source->pos();
        // The whole content is copied wherever the source stands, and its position is then put
        // back so that its reader notices nothing. The copy is rewound as well, since writing left
        // it at the end.
        source->seek(0);
        copy->GetStream()->write(source->readAll());
        source->seek(pos);
        copy->GetStream()->seek(0);
    }
    return pv::IntfPtr<IPvJMemoryStream>(copy.get());
}

TPvQjEmoticonInfo::~TPvQjEmoticonInfo()
{
    delete Image;
}

void TPvQjEmoticonInfo::SetImage(QIODevice* value)
{
    // Image is owned, so the same pointer must not be deleted and then stored again.
    if (value == Image)
        return;
    delete Image;
    Image = value;
}

// Job data -------------------------------------------------------------------------------------

namespace {
const QString kErrorType = QStringLiteral("ErrorType");
const QString kBriefMessage = QStringLiteral("BriefMessage");
const QString kDetailedMessage = QStringLiteral("DetailedMessage");

// The text keeps one pair per line: a line break inside a value (a server's error text) would
// cut the value and could plant a pair of its own, so it is kept as a line separator character.
constexpr char16_t kLineBreakMark = u'\u2028';

QString foldLineBreaks(const QString& value)
{
    if (!value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString out = value;
    // The pair goes first so that a Windows line break becomes one mark; replacing the single
    // characters first would turn "a\r\nb" into two breaks.
    out.replace(QLatin1String("\r\n"), QString(QChar(kLineBreakMark)));
    out.replace(QLatin1Char('\r'), QChar(kLineBreakMark));
    out.replace(QLatin1Char('\n'), QChar(kLineBreakMark));
    return out;
}

QString unfoldLineBreaks(QString value)
{
    // Every mark comes back as a plain line feed, so a value saved with "\r\n" is loaded with
    // "\n".
    return value.replace(QChar(kLineBreakMark), QLatin1Char('\n'));
}
} // namespace

TPvJQeTaskSpecializeDataInfo::TPvJQeTaskSpecializeDataInfo()
{
    Values.SetNameValueSeparator(QLatin1Char('='));
}

TPvJQeTaskSpecializeDataInfo::~TPvJQeTaskSpecializeDataInfo() = default;

void TPvJQeTaskSpecializeDataInfo::ApplyValue(const QString& name, const QString& value)
{
    // This is the end of the chain: a name that no class knows is dropped silently, so text with
    // additional pairs still loads. A malformed number raises an error instead.
    if (name == kErrorType)
        ErrorType = pv::StrToInt(value);
    else if (name == kBriefMessage)
        BriefMessage = value;
    else if (name == kDetailedMessage)
        DetailedMessage = value;
}

void TPvJQeTaskSpecializeDataInfo::StoreValues()
{
    // The list is cleared here, at the root of the chain. Overrides must therefore call their base
    // before adding their own pairs, or those would be lost.
    ClearValues();
    SetInt(kErrorType, ErrorType);
    SetText(kBriefMessage, BriefMessage);
    SetText(kDetailedMessage, DetailedMessage);
}

void TPvJQeTaskSpecializeDataInfo::SetText(const QString& name, const QString& value)
{
    // Text fields must be stored through this method, since it is what keeps a value on one line.
    // Numbers and booleans need no folding.
    Values.SetValue(name, foldLineBreaks(value));
}

void TPvJQeTaskSpecializeDataInfo::SetInt(const QString& name, std::int64_t value)
{
    Values.SetValue(name, QString::number(value));
}

void TPvJQeTaskSpecializeDataInfo::SetBool(const QString& name, bool value)
{
    Values.SetValue(name, pv::BoolToStr(value));
}

QString TPvJQeTaskSpecializeDataInfo::SaveToText()
{
    // The list may be stale, because code changes the fields directly; it is rebuilt before the
    // text is taken.
    StoreValues();
    return Values.Text();
}

void TPvJQeTaskSpecializeDataInfo::LoadFromText(const QString& text)
{
    Values.SetText(text);
    // Only names present in the text are applied, so other fields keep their earlier values; load
    // into a new object to get defaults. If a value raises an error, the pairs before it have
    // already been applied.
    for (int i = 0; i < Values.Count(); ++i) {
        const QString name = Values.Names(i);
        ApplyValue(name, unfoldLineBreaks(Values.Values(name)));
    }
}

void TPvJQeTaskPublishBlogPostDataInfo::ApplyValue(const QString& name, const QString& value)
{
    // The stored number should lie in 0 to 255, as the cast keeps only the low eight bits.
    if (name == QLatin1String("BlogSignatureSize"))
        BlogSignature.Size = static_cast<std::uint8_t>(pv::StrToInt(value));
    else if (name == QLatin1String("BlogSignatureText"))
        BlogSignature.Id = pv::StrToInt(value);
    else if (name == QLatin1String("DefaultPingbackBlogList"))
        DefaultPingbackBlogList = pv::StrToInt(value);
    else if (name == QLatin1String("Publish"))
        Publish = pv::StrToBool(value);
    else if (name == QLatin1String("UseForPing"))
        UseForPing = pv::StrToBool(value);
    else if (name == QLatin1String("Permalink"))
        Permalink = value;
    else
        TPvJQeTaskBlogPostDataInfo::ApplyValue(name, value);
}

void TPvJQeTaskPublishBlogPostDataInfo::StoreValues()
{
    TPvJQeTaskBlogPostDataInfo::StoreValues();
    SetInt(QStringLiteral("BlogSignatureSize"), BlogSignature.Size);
    // Despite its name, this pair carries the signature's numeric id, and ApplyValue reads it back
    // as a number. Renaming it would make stored jobs lose the id.
    SetInt(QStringLiteral("BlogSignatureText"), BlogSignature.Id);
    SetInt(QStringLiteral("DefaultPingbackBlogList"), DefaultPingbackBlogList);
    SetBool(QStringLiteral("Publish"), Publish);
    SetBool(QStringLiteral("UseForPing"), UseForPing);
    SetText(QStringLiteral("Permalink"), Permalink);
}

void TPvJQeTaskBlogPostCommentDataInfo::ApplyValue(const QString& name, const QString& value)
{
    if (name == QLatin1String("ServerCommentId"))
        ServerCommentId = value;
    else if (name == QLatin1String("DBBlogListId"))
        DBBlogListId = pv::StrToInt(value);
    else
        TPvJQeTaskSpecializeDataInfo::ApplyValue(name, value);
}

void TPvJQeTaskBlogPostCommentDataInfo::StoreValues()
{
    // The base call writes the error fields, so a job's last error is saved along with its comment
    // data.
    TPvJQeTaskSpecializeDataInfo::StoreValues();
    SetText(QStringLiteral("ServerCommentId"), ServerCommentId);
    SetInt(QStringLiteral("DBBlogListId"), DBBlogListId);
}

void TPvJQeTaskPublishMicrologPostDataInfo::ApplyValue(const QString& name, const QString& value)
{
    if (name == QLatin1String("StatusKind"))
        StatusKind = static_cast<std::uint8_t>(pv::StrToInt(value));
    else if (name == QLatin1String("StatusByte"))
        StatusByte = static_cast<std::uint8_t>(pv::StrToInt(value));
    else if (name == QLatin1String("StatusOption"))
        Option = static_cast<std::uint8_t>(pv::StrToInt(value));
    else if (name == QLatin1String("Silent"))
        Silent = static_cast<std::uint8_t>(pv::StrToInt(value));
    else if (name == QLatin1String("Text1"))
        Text1 = value;
    else if (name == QLatin1String("Text2"))
        Text2 = value;
    else if (name == QLatin1String("Text3"))
        Text3 = value;
    else if (name == QLatin1String("ExtraText"))
        ExtraText = value;
    else if (name == QLatin1String("ReplyToPostId"))
        ReplyToPostId = value;
    else
        TPvJQeTaskMicroblogPostDataInfo::ApplyValue(name, value);
}

void TPvJQeTaskPublishMicrologPostDataInfo::StoreValues()
{
    TPvJQeTaskMicroblogPostDataInfo::StoreValues();
    SetInt(QStringLiteral("StatusKind"), StatusKind);
    SetInt(QStringLiteral("StatusByte"), StatusByte);
    // The stored name differs from the field name Option; ApplyValue expects "StatusOption".
    SetInt(QStringLiteral("StatusOption"), Option);
    SetInt(QStringLiteral("Silent"), Silent);
    // These go through SetText because a status may span several lines: "one\ntwo" is stored on a
    // single line and gets its line feed back on loading.
    SetText(QStringLiteral("Text1"), Text1);
    SetText(QStringLiteral("Text2"), Text2);
    SetText(QStringLiteral("Text3"), Text3);
    SetText(QStringLiteral("ExtraText"), ExtraText);
    SetText(QStringLiteral("ReplyToPostId"), ReplyToPostId);
}
