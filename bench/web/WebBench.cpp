// Figures of the request signer and the multipart writer.
#include "foundation/PvMultiPartFormDataStream.h"
#include "foundation/PvOAuthRequest.h"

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

} // namespace

BENCHMARK_MAIN();
