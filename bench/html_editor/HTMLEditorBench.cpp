// The windowless HTML core on a generated entry: 1 MB of markup with 200 tagged pictures, some linked to
// themselves. Prints parse, plain-text and save (pictures renumbered) figures.
#include "companion/PvLkHTMLEditor/PvLkHTMLCore.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// Times the HTML document class on one shared input that Entry builds on first use and then keeps.
// Parse and PlainTextOfStoredEntry start from a fresh document in each iteration, so the
// plain-text figure includes a parse. SaveWithRenumberedPictures and PublishPage parse once before
// the timed loop and reuse that document, so their figures leave parsing out.
const QString& Entry()
{
    static const QString html = [] {
        QString out;
        const QString words = QStringLiteral("Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit, sed do "
                                             "<i>eiusmod</i> tempor incididunt ut labore et dolore magna aliqua. ");
        for (int i = 0; i < 200; ++i) {
            out += QStringLiteral("<p class=\"para\">");
            // The sentence has 138 characters, so 40 of them make 5,520 a paragraph and the 200
            // paragraphs about 1.1 million, before the picture markup.
            for (int w = 0; w < 40; ++w)
                out += words;
            // A single arg call fills every %1, so for i = 7 the link, the image source and the
            // tag all name p7.jpg and pvtpid is 7.
            out += QStringLiteral("</p><p><a href=\"[PvLTO]/cache/p%1.jpg\" data-pvlink=\"pvttype=linkOrigin\">"
                                  "<img src=\"/cache/p%1.jpg\" width=\"640\" height=\"480\" data-pvtag=\"pvttype=imgLocalLink|"
                                  "pvtversion=1|pvtpid=%1|pvtpfile=/cache/p%1.jpg|src=/cache/p%1.jpg\"></a></p>")
                       .arg(i);
        }
        return out;
    }();
    return html;
}

void Parse(benchmark::State& state)
{
    for (auto _ : state) {
        pvhtml::TPvLkHTMLDocument d;
        d.Parse(Entry());
        benchmark::DoNotOptimize(d.IsEmpty());
    }
    state.counters["bytes"] = double(Entry().toUtf8().size());
}

void PlainTextOfStoredEntry(benchmark::State& state)
{
    for (auto _ : state) {
        pvhtml::TPvLkHTMLDocument d;
        d.Parse(Entry());
        benchmark::DoNotOptimize(d.PlainText());
    }
}

void SaveWithRenumberedPictures(benchmark::State& state)
{
    pvhtml::TPvLkHTMLDocument d;
    d.Parse(Entry());
    for (auto _ : state) {
        // Restarts at 1 in each pass, so repeated passes over the same document hand out the same
        // numbers.
        int next = 1;
        const auto pictures = d.RenumberPictures([&] { return next++; });
        const QByteArray stored = d.Html(pvhtml::THtmlForm::Content).toUtf8();
        benchmark::DoNotOptimize(stored.size());
        state.counters["pictures"] = double(pictures.size());
    }
}

void PublishPage(benchmark::State& state)
{
    pvhtml::TPvLkHTMLDocument d;
    d.Parse(Entry());
    for (auto _ : state) {
        // Declared inside the loop so that each pass collects into an empty array.
        TPvQjArticlePictureArray collected;
        benchmark::DoNotOptimize(d.Page(pvhtml::THtmlForm::Publish, &collected).size());
    }
}

} // namespace

BENCHMARK(Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainTextOfStoredEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveWithRenumberedPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(PublishPage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
