// The tweet browser stepping to the next status, from ShowPost until the status's block is in the
// viewer's page (read back through the page's script, offscreen). Figures (median of 10 after one
// warm-up): next_status_ms, goal 50; show_post_call_ms, the part before the viewer works on its own.
#include "common/ServiceLibraries.h"
#include "microblog_ui/framWebBrowser.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Chromium refuses to start as root with its sandbox on; the benchmark turns it off as the tests do.
const bool kSandboxOff = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt wants this attribute set before the application object exists. As the initializer of a
    // namespace-scope constant, it runs before main constructs the QApplication.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// For the ten values collected here this takes index 5, the upper of the two middle ones, and does
// not average them. The vector is a copy, so the caller's order is kept.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Asks the page whether an element with this id exists, and turns the asynchronous answer into a
// return value by running the event loop until it arrives. No web view, or no answer within a
// minute, counts as not there. The id is put into the script unescaped, so it must be plain text
// without quotes; the caller passes digits.
bool inPage(TframWebBrowser& browser, const QString& id)
{
    auto* view = qobject_cast<QWebEngineView*>(browser.View());
    if (!view)
        return false;
    // Shared with the callback, which may still fire after the wait has given up and this function
    // has returned. The optional tells no answer yet from an answer of false.
    auto answer = std::make_shared<std::optional<bool>>();
    view->page()->runJavaScript(QStringLiteral("!!document.getElementById('%1')").arg(id), QWebEngineScript::ApplicationWorld,
                                [answer](const QVariant& v) { *answer = v.toBool(); });
    QTest::qWaitFor([&] { return answer->has_value(); }, 60000);
    return answer->value_or(false);
}

// Builds a status whose texts, ids and picture depend on i, so consecutive statuses differ in what
// has to be shown. PostId, 100 + i, is the element id that the benchmark then looks for.
TPvLkMicroBlogPostRec statusOf(int i)
{
    TPvLkMicroBlogPostRec post;
    post.PostId = 100 + i;
    post.ServerPostId = QStringLiteral("s%1").arg(i);
    post.Sender.Id = 10 + i;
    post.Sender.UserId = QStringLiteral("u%1").arg(i);
    post.Sender.Username = QStringLiteral("user%1").arg(i);
    post.Sender.DisplayName = QStringLiteral("User %1").arg(i);
    // One arg call fills both places marked %1.
    post.PostHTMLContent = QStringLiteral("Status %1 with <b>markup</b> and a <a href=\"https://example.org/%1\">link</a>").arg(i);
    QImage picture(50, 50, QImage::Format_RGB32);
    picture.fill(QColor(i * 20 % 255, 80, 120));
    QBuffer png(&post.Sender.Picture);
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    post.Source = {QStringLiteral("Web"), QStringLiteral("https://example.org/web")};
    return post;
}

void TweetBrowserNextStatus(benchmark::State& state)
{
    QTemporaryDir temp;
    // Set before the libraries and the browser start. The folder is declared first, so it is
    // destroyed after the host and its browser.
    qputenv("TMPDIR", temp.path().toUtf8());
    pvtest::loadServiceLibraries({"PvLkHTMLEditor", "PvLkImageRes", "PvLkSystemRes", "PvSystemService"});
    QWidget host;
    host.resize(900, 700);
    auto* browser = new TframWebBrowser(&host);
    browser->resize(900, 700);
    host.show();
    browser->InitializeBrowser();
    // Waits for the viewer's page so that its start-up stays out of the figures.
    QTest::qWaitFor([&] { return browser->PageReady(); }, 60000);
    std::vector<double> shown;
    std::vector<double> call;
    for (auto _ : state) {
        for (int i = 0; i < 11; ++i) {
            const TPvLkMicroBlogPostRec post = statusOf(i);
            QElapsedTimer t;
            t.start();
            browser->ShowPost(post);
            // Read before the event loop runs again, so this is just what ShowPost does before it
            // returns. The timer goes on running for the full figure.
            const double called = double(t.nsecsElapsed()) / 1e6;
            // Each check is itself a round trip into the page, so the full figure includes the
            // polling and is slightly above the moment the block appeared.
            QTest::qWaitFor([&] { return inPage(*browser, QString::number(post.PostId)); }, 60000);
            if (i == 0)
                continue; // the first status also warms the viewer up
            call.push_back(called);
            shown.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::printf("next_status_ms: %.2f (goal 50); show_post_call_ms: %.2f\n", median(shown), median(call));
    state.counters["next_status_ms"] = median(shown);
    state.counters["show_post_call_ms"] = median(call);
}

// A single iteration already shows eleven statuses, of which ten count.
BENCHMARK(TweetBrowserNextStatus)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
