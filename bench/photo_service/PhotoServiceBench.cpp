// Figures of the XML-RPC reply parser on an album reply of 20,000 photos (about 5 MB), and of a
// 20 MB photo upload to a loopback sink beside curl posting the same body.
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvMultiPartFormDataStream.h"
#include "photo_service/clients/PvLkPhotoApi.h"
#include "web_service_base/PvXmlRpc.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include "tests/common/ProgramPath.h"

namespace {

// Builds the whole reply as one string. The single arg(i) fills the three %1 places of a photo,
// and the &amp; and the accented letters give the parser entities and non-ASCII text to handle.
QString albumReply(int photos)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?><methodResponse><params><param><value><array><data>");
    for (int i = 0; i < photos; ++i)
        xml += QStringLiteral(
                   "<value><struct><member><name>did</name><value><string>%1</string></value></member>"
                   "<member><name>title</name><value><string>Photo %1 &amp; friends \u00e9t\u00e9</string></value></member>"
                   "<member><name>views</name><value><int>%1</int></value></member></struct></value>\n")
                   .arg(i);
    xml += QStringLiteral("</data></array></value></param></params></methodResponse>");
    return xml;
}

void BM_ParseAlbumReply20000(benchmark::State& state)
{
    const QString reply = albumReply(20000);
    // Counted once outside the timed loop, in UTF-8, where an accented letter takes two bytes. The
    // parser itself gets the QString, so no decoding of bytes is in the figure.
    state.counters["bytes"] = static_cast<double>(reply.toUtf8().size());
    for (auto _ : state) {
        const auto result = TPvXmlRpcParser::Parse(reply, true);
        // Handing the count to DoNotOptimize keeps the compiler from dropping the parse as unused.
        // The result goes out of scope within the iteration, so releasing it is timed too.
        benchmark::DoNotOptimize(result->GetArray()->Count());
    }
}
BENCHMARK(BM_ParseAlbumReply20000)->Unit(benchmark::kMillisecond);

// The peer starts at the first call and serves both upload benchmarks; as a function static it
// stays up until the program exits.
pvtest::PythonPeer& sink()
{
    static pvtest::PythonPeer peer(pvtest::programPath(PV_BENCH_SOURCE_DIR "/upload_sink.py"));
    return peer;
}

// The payload of both uploads, built once at the first call: 20 * 1024 * 1024 = 20,971,520 bytes.
// It is returned as a non-const reference because QBuffer takes a pointer to the array, which it
// reads in place.
QByteArray& photo()
{
    static QByteArray bytes = [] {
        QByteArray b(20 * 1024 * 1024, '\0');
        // 31 is odd, so the bytes run through all 256 values before they repeat: byte 1 is 31,
        // byte 9 is 279 & 255 = 23.
        for (qsizetype i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>((i * 31) & 0xff);
        return b;
    }();
    return bytes;
}

// The facade's upload: signed fields, the photo, the reply read.
void BM_Upload20MB_Facade(benchmark::State& state)
{
    if (!sink().started()) {
        state.SkipWithError("no loopback sink");
        return;
    }
    // The folder is set before the library is loaded, and both happen ahead of the loop, so
    // loading does not count as upload time.
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
    for (auto _ : state) {
        // A new buffer per iteration starts at position 0 without copying the photo; one already
        // read to its end would have nothing left to send.
        QBuffer data(&photo());
        data.open(QIODevice::ReadOnly);
        pv::IntfPtr<IPvLkPhotoApi> api = PvPhotoApi::Create();
        TPvLkPAHostInfoRec host;
        host.EndPoint = QStringLiteral("127.0.0.1/services/xmlrpc/");
        host.Port = sink().port();
        host.Https = false;
        api->InitConnection(false, TPvJProxyRec{});
        api->SetHostInfo(host);
        TPvLkPAFlickrUploadPhotoInfoRec info;
        info.Title = QStringLiteral("bench");
        info.PhotoData = &data;
        if (api->FlickrUploadPhoto(info).isEmpty())
            state.SkipWithError("upload failed");
    }
    // Counts the photo's bytes alone; the form fields and part headers around it are not in the
    // throughput.
    state.SetBytesProcessed(state.iterations() * photo().size());
}
// Wall-clock time is used because an upload mostly waits for the socket and the peer, which the
// thread's CPU time would miss. Five iterations send 100 MB.
BENCHMARK(BM_Upload20MB_Facade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// curl posting a multipart body of the same size, for comparison.
void BM_Upload20MB_Curl(benchmark::State& state)
{
    if (!sink().started()) {
        state.SkipWithError("no loopback sink");
        return;
    }
    // The multipart body is written to a file once, before the timing, for curl to read in each
    // iteration.
    const QString file = QDir::temp().filePath(QStringLiteral("pv_bench_upload.bin"));
    {
        TPvMultiPartFormDataStream body;
        QBuffer data(&photo());
        data.open(QIODevice::ReadOnly);
        body.AddFormField(QStringLiteral("title"), QStringLiteral("bench"));
        body.AddFile(QStringLiteral("photo"), QStringLiteral("p.jpg"), QStringLiteral("image/jpeg"), &data);
        body.CloseParts();
        // The QFile closes at the end of this block, which writes out what it still buffers, so
        // curl finds the complete body.
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(body.buffer());
    }
    const QString url = sink().baseUrl() + QStringLiteral("/services/upload/");
    for (auto _ : state) {
        QProcess curl;
        // The empty Expect header stops curl from asking for a 100-continue reply before a large
        // body and waiting for it. --data-binary posts the file unchanged, where plain --data
        // would strip line breaks.
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                           QStringLiteral("-H"), QStringLiteral("Content-Type: multipart/form-data; boundary=x"),
                                           QStringLiteral("-H"), QStringLiteral("Expect:"),
                                           QStringLiteral("--data-binary"), QStringLiteral("@") + file, url});
        // Waits without a time limit, as the default of 30 seconds could cut off a slow upload.
        // Starting the curl process is part of the figure.
        curl.waitForFinished(-1);
    }
    QFile::remove(file);
    state.SetBytesProcessed(state.iterations() * photo().size());
}
BENCHMARK(BM_Upload20MB_Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own options out of argc and argv before the benchmarks are selected and
    // run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
