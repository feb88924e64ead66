// The readers of reply documents, the first byte choosing one: the Atom feed, the RSS feed, and a
// photo service's reply document searched as the clients search it. Each reads the text or refuses it
// (a parse failure, or pv::EInputLimit) and keeps nothing of a refused one.
#include "foundation/PvInputLimits.h"
#include "fuzz/FuzzSupport.h"
#include "web_service_base/PvAtomEntry.h"
#include "photo_service/clients/PvPhotoReplyXml.h"
#include "photo_service/clients/PvRSSParser.h"
#include "platform/Exception.h"

namespace {

void readAtom(const QString& text)
{
    TPvLkPicasaXML feed;
    QString error;
    // A refusal must come with a message and leave no entries. After a success the results are
    // dropped: the walk and the save only have to finish.
    if (!feed.LoadText(text, &error)) {
        pvfuzz::check(!error.isEmpty() && feed.GetEntries().isEmpty());
        return;
    }
    for (const TPvAtomEntry& entry : feed.GetEntries())
        for (const TPvAtomLink& link : entry.GetLinks())
            link.GetHref();
    feed.SaveText();
}

// Text that is no date is an expected outcome; any other exception escapes and ends the run.
void readDate(const QString& text)
{
    try {
        ParseRSSDate(text);
    } catch (const pv::EConvertError&) {
    }
}

void readRss(const QString& text)
{
    TPvRSSParser parser;
    try {
        if (!parser.Parse(text))
            return;
    } catch (const pv::EInputLimit&) {
        // The limit may be hit in either format, so both parsers must be empty.
        pvfuzz::check(parser.GetRSS20().GetItems().empty() && parser.GetRSS10().GetItems().empty());
        return;
    }
    if (parser.IsRSS20()) {
        const TPvRSS20Parser& channel = parser.GetRSS20();
        channel.GetTitle()->GetValue();
        readDate(channel.GetPubDate()->GetValue());
        for (const auto& item : channel.GetItems()) {
            item->GetTitle()->GetValue();
            readDate(item->GetPubDate()->GetValue());
            // The getters are chained without null checks, so an item lacking these elements must
            // still give objects to read, or the run crashes.
            const auto media = item->GetMediaContent();
            media->GetURL();
            media->GetThumbnail()->GetURL();
            media->GetDescription()->GetValue();
        }
    } else {
        for (const auto& item : parser.GetRSS10().GetItems())
            item->GetLink()->GetValue();
    }
}

void readReplyDocument(const QByteArray& raw)
{
    QDomDocument doc;
    try {
        if (!PvPhotoReply::LoadDocument(doc, raw))
            return;
    } catch (const pv::EInputLimit&) {
        pvfuzz::check(doc.documentElement().isNull());
        return;
    }
    const QDomElement root = doc.documentElement();
    for (const char* name : {"photo", "content", "err", "media"}) {
        const QDomElement first = PvPhotoReply::First(root, QLatin1String(name));
        const QList<QDomElement> all = PvPhotoReply::All(root, QLatin1String(name));
        // The two searches must agree: either both find nothing, or First gives the node that
        // heads All.
        pvfuzz::check(first.isNull() == all.isEmpty());
        pvfuzz::check(all.isEmpty() || all.front() == first);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The choosing byte must exist before it is read. It is not part of the document: a first byte
    // of 7 gives 7 % 3 = 1, so the rest is read as RSS, and a one-byte input tests an empty
    // document.
    if (size == 0)
        return 0;
    const QByteArray raw = pvfuzz::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        readAtom(QString::fromUtf8(raw));
        break;
    case 1:
        readRss(QString::fromUtf8(raw));
        break;
    default:
        readReplyDocument(raw);
        break;
    }
    return 0;
}
