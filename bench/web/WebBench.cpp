// Figures of the request signer, the multipart writer and the XML-RPC reply reader.
#include "foundation/PvMultiPartFormDataStream.h"
#include "foundation/PvOAuthRequest.h"
#include "web_service_base/PvXmlRpc.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

namespace {

// One signed request with 20 parameters (spaces, non-ASCII text, repeated names), signer reused.
void BM_SignRequest20Params(benchmark::State& state)
{
    TPvOAuthRequest signer;
    signer.SetConsumerKey(QStringLiteral("consumerkey1"));
    signer.SetConsumerSecret(QStringLiteral("consumer secret"));
    QStringList names, values;
    for (int i = 0; i < 20; ++i) {
        names << QStringLiteral("param%1").arg(i % 15);
        values << QString::fromUtf16(u"value %1 with text 中文 & symbols ~+%").arg(i);
    }
    for (auto _ : state) {
        signer.ClearRequest();
        signer.SetHTTPMethod(0);
        signer.SetSignatureMethod(1);
        signer.SetToken(QStringLiteral("accesstoken1"));
        signer.SetTokenSecret(QStringLiteral("token secret"));
        signer.SetURL(QStringLiteral("https://api.example.com/1/statuses/update.json?include=1"));
        for (int i = 0; i < 20; ++i)
            signer.AddParameter(names[i], values[i]);
        benchmark::DoNotOptimize(signer.GetSignedURL());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignRequest20Params);

// A 10 MB file part plus two fields, closed and ready to send.
void BM_Multipart10MB(benchmark::State& state)
{
    QByteArray file(10 * 1024 * 1024, 'p');
    QBuffer source(&file);
    source.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        TPvMultiPartFormDataStream body;
        body.SetUTF8(true);
        body.AddFormField(QStringLiteral("status"), QStringLiteral("a picture"));
        body.AddFile(QStringLiteral("pic"), QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg"), &source);
        body.AddFormField(QStringLiteral("source"), QStringLiteral("bench"));
        body.CloseParts();
        benchmark::DoNotOptimize(body.size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_Multipart10MB)->Unit(benchmark::kMillisecond);

// A 5 MB photo listing: an array of structs of strings, integers and dates, as a photo service sends
// it; read and then every member read as the clients do (GetText).
QString xmlRpcListing5MB()
{
    QString members;
    QString reply = QStringLiteral("<?xml version=\"1.0\"?>\n<methodResponse><params><param><value><array><data>\n");
    for (int i = 0; reply.size() < 5 * 1024 * 1024; ++i) {
        reply += QStringLiteral(
                     "<value><struct>\n"
                     "<member><name>id</name><value><string>%1</string></value></member>\n"
                     "<member><name>title</name><value><string>Photo %1 &amp; its caption, \u00e9t\u00e9</string></value></member>\n"
                     "<member><name>owner</name><value><string>user%2@example.com</string></value></member>\n"
                     "<member><name>views</name><value><int>%3</int></value></member>\n"
                     "<member><name>taken</name><value><dateTime.iso8601>20090615T08:30:00</dateTime.iso8601></value></member>\n"
                     "<member><name>tags</name><value><array><data><value><string>sea</string></value>"
                     "<value><string>summer %2</string></value></data></array></value></member>\n"
                     "</struct></value>\n")
                     .arg(i)
                     .arg(i % 97)
                     .arg(i * 7);
    }
    reply += QStringLiteral("</data></array></value></param></params></methodResponse>\n");
    return reply;
}

void BM_XmlRpcReply5MB(benchmark::State& state)
{
    const QString reply = xmlRpcListing5MB();
    for (auto _ : state) {
        const pv::IntfPtr<IPvRpcResult> result = TPvXmlRpcParser::Parse(reply, true);
        IPvRpcArray* photos = result->GetArray();
        qsizetype read = 0;
        for (int i = 0; i < photos->Count(); ++i) {
            IPvRpcStruct* photo = photos->GetItem(i)->GetStruct();
            const QStringList keys = photo->GetKeyList();
            for (const QString& key : keys) {
                IPvRpcItem* item = photo->GetKey(key);
                if (item->IsString() || item->IsArray())
                    read += item->GetText().size();
            }
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_XmlRpcReply5MB)->Unit(benchmark::kMillisecond);

// A reply of 100,000 empty elements of different names in one struct, read as an empty struct: the
// cost of finding each new element name among those seen.
void BM_XmlRpcReplyDistinctNames100k(benchmark::State& state)
{
    QString reply = QStringLiteral("<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>");
    for (int i = 0; i < 100000; ++i)
        reply += QStringLiteral("<n%1/>").arg(i);
    reply += QStringLiteral("</struct></value></param></params></methodResponse>");
    for (auto _ : state)
        benchmark::DoNotOptimize(TPvXmlRpcParser::Parse(reply, true));
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_XmlRpcReplyDistinctNames100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
