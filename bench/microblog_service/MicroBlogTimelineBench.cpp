// A timeline of 200 statuses as the services send it: checked, parsed and rendered per iteration.
#include "microblog_service/api/PvJMicroBlogCommonApi.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A client bound to one service for its whole life; the code comes from runTimeline, which also
// uses it to choose between the XML and the JSON parser.
class TBenchClient : public TPvJMicroBlogCommonApi {
public:
    explicit TBenchClient(int code) { SetMicroBlogType(code); }
};

// Used both to build the replies and to check the parsed count, so the two cannot drift apart.
constexpr int kStatuses = 200;

QByteArray twitterTimeline()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><statuses>";
    for (int i = 0; i < kStatuses; ++i) {
        // Eighteen digits: too long for 32 bits, and above 2^53, where a double no longer holds
        // every whole number.
        const QByteArray n = QByteArray::number(100000000000000000LL + i);
        // The hashtag offsets are computed from the text: "Status " is 7 characters, the id 18 and
        // " about " 7, so "#topic" starts at 32 and ends at 38. A change to the words before it
        // must change the 7 and 13 below. The escaped ampersand comes later and does not shift
        // them.
        xml += "<status><created_at>Tue Nov 02 08:36:36 +0000 2010</created_at><id>" + n + "</id>"
               "<text>Status " + n + " about #topic with @friend and http://t.co/abc &amp; more text</text>"
               "<source>&lt;a href=\"http://app\"&gt;app&lt;/a&gt;</source>"
               "<user><id>7</id><screen_name>writer</screen_name><name>Writer</name><followers_count>10</followers_count></user>"
               "<entities><hashtags><hashtag start=\"" + QByteArray::number(7 + n.size() + 7) + "\" end=\""
               + QByteArray::number(7 + n.size() + 13) + "\"><text>topic</text></hashtag></hashtags>"
               "<user_mentions><user_mention><screen_name>friend</screen_name></user_mention></user_mentions>"
               "<urls><url><url>http://t.co/abc</url><display_url>example.com/a</display_url>"
               "<expanded_url>http://example.com/a</expanded_url></url></urls></entities></status>";
    }
    return xml + "</statuses>";
}

QByteArray sinaTimeline()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><statuses>";
    for (int i = 0; i < kStatuses; ++i) {
        // The source holds a real nested element here, where the Twitter reply carries the same
        // link as escaped text. Each text has five bracketed words, spread between plain words and
        // a link.
        xml += "<status><created_at>Tue Nov 02 08:36:36 +0800 2010</created_at><id>" + QByteArray::number(5000 + i) + "</id>"
               "<text>微博 [转发] 内容 [笑哈哈] http://t.cn/x [得意地笑] 文字 [哈哈] 结束 [nope]</text>"
               "<source><a href=\"http://app\">app</a></source><bmiddle_pic>http://p/m.jpg</bmiddle_pic>"
               "<original_pic>http://p/o.jpg</original_pic>"
               "<user><id>9</id><name>作者</name><screen_name>作者</screen_name></user></status>";
    }
    return xml + "</statuses>";
}

QByteArray netEaseTimeline()
{
    QByteArray json = "[";
    for (int i = 0; i < kStatuses; ++i) {
        // JSON allows no comma after the last element, so it is written before each one but the
        // first.
        if (i)
            json += ',';
        json += "{\"id\": " + QByteArray::number(98765432109876543LL + i) + ", \"created_at\": \"Tue Nov 02 08:36:36 +0800 2010\","
                "\"text\": \"网易 http://126.fm/abc [崩溃] \\u5fae\\u535a\", \"cursor_id\": \"a:" + QByteArray::number(i) + "\","
                "\"flag\": \"reply\", \"in_reply_to_status_id\": \"1\", \"in_reply_to_screen_name\": \"x\","
                "\"user\": {\"id\": 3, \"screen_name\": \"u\", \"name\": \"U\", \"followers_count\": 5}}";
    }
    return json + "]";
}

// The reply is built once by the caller and stays out of the timing. The client is made anew per
// iteration, so no parsed document carries over, and its construction is part of the figure.
void runTimeline(benchmark::State& state, int code, const QByteArray& reply)
{
    for (auto _ : state) {
        TBenchClient api(code);
        // Has to come before the parse calls: they read the document held by the client, and this
        // is the only call that hands it the reply.
        const bool accepted = api.CheckReply(reply);
        TPvMBMicroBlogStatusArray statuses;
        if (code == 11)
            api.ParseJsonStatusList(QString(), api.json().GetRoot(), statuses);
        else
            api.ParseXmlStatusList(QString(), api.xmlDocument().documentElement(), statuses);
        // Without this check, a reply that was refused or read only in part would pass for a fast
        // run.
        if (!accepted || statuses.size() != kStatuses)
            state.SkipWithError("the timeline was not read whole");
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(statuses);
    }
}

void BM_TwitterTimelineWithEntities(benchmark::State& state)
{
    runTimeline(state, 1, twitterTimeline());
}

void BM_SinaTimelineWithEmoticons(benchmark::State& state)
{
    runTimeline(state, 8, sinaTimeline());
}

void BM_NetEaseTimeline(benchmark::State& state)
{
    runTimeline(state, 11, netEaseTimeline());
}

// Registration happens during static initialization, before main() runs the benchmarks; times are
// shown in milliseconds instead of the default nanoseconds.
BENCHMARK(BM_TwitterTimelineWithEntities)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SinaTimelineWithEmoticons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetEaseTimeline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The host settings come from an empty store: their defaults.
    QTemporaryDir folder;
    // Must precede the benchmarks, since they create clients in every iteration. The file itself
    // is never written.
    TPvMicroBlogApiSettings::SetStoreFile(folder.filePath(QStringLiteral("Registry.ini")));
    // Takes the library's own options, such as --benchmark_filter, out of the argument list.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
