// A status-group backup (task kind 7) of 1,000 Sina Weibo statuses, read in five pages of 200 from
// the loopback peer by a task started as the manager starts it.
// Figures:
// - job_ms: the whole job, from StartMicroBlogTask to the final OnTaskFinished, with no pause
//   between requests and with the shipped pause (setting "RequestPause");
// - convert_ms: inside the same job, from its last progress event (the listing has read and parsed
//   its last page) to its completion event: the converter turning the API records into mapper
//   records and the task turning those into task records, nothing else; convert_cpu_ms is the
//   task thread's CPU time over the same stretch (both events come on that thread), which a
//   loaded machine does not stretch;
// - BM_ConvertApiStatuses1000: the converter's call alone on the same five pages, in-process.
// The summary at the end gives the medians beside the goals (conversions 10 ms, job 1 s).
#include "core/binder/PvJDLLBinder.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "microblog_service/api/PvJMicroBlogCommonApi.h"
#include "microblog_service/api/PvMicroBlogApiSettings.h"
#include "microblog_service/runtime/PvLkCovertMicroBlogApi.h"
#include "microblog_service/runtime/PvLkMicroBlogTask.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <time.h>
#include <vector>
#include "tests/common/ProgramPath.h"

namespace {

using BackupClock = std::chrono::steady_clock;

constexpr int kBackupService = 8;
constexpr int kBackupPages = 5;
constexpr int kBackupPageSize = 200;
constexpr int kBackupStatuses = kBackupPages * kBackupPageSize;
const char* const kBackupPeerKind = "sina";
const char* const kBackupPath = "/statuses/user_timeline.xml";
const QString kBackupToken = QStringLiteral("bench-token");
const QString kBackupTokenSecret = QStringLiteral("bench&secret");
const QString kBackupConsumerKey = QStringLiteral("bench-ck8");
const QString kBackupConsumerSecret = QStringLiteral("bench-cs8");

double msSince(BackupClock::time_point from, BackupClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The calling thread's CPU time in milliseconds.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One page of the user's timeline as the service sends it: every second status with pictures,
// every fourth a repost with the original and its poster, replies, emoticons and links.
QString backupPage(int page)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><statuses>");
    for (int i = 0; i < kBackupPageSize; ++i) {
        const int n = page * kBackupPageSize + i;
        const QString id = QString::number(3500000000000000LL - n);
        xml += QStringLiteral("<status><created_at>Tue Nov 02 %1:%2:36 +0800 2010</created_at><id>%3</id>"
                              "<text>第 %4 条 [哈哈] 备份 &amp; 文字 http://t.cn/h%4 @朋友%5 结束 [得意地笑]</text>"
                              "<source><a href=\"http://app.example/%5\">客户端 %5</a></source>"
                              "<favorited>%6</favorited><truncated>false</truncated>")
                   .arg(23 - n / 60 % 24, 2, 10, QLatin1Char('0'))
                   .arg(59 - n % 60, 2, 10, QLatin1Char('0'))
                   .arg(id)
                   .arg(n)
                   .arg(n % 7)
                   .arg(n % 5 == 0 ? QStringLiteral("true") : QStringLiteral("false"));
        if (i % 2 == 0)
            xml += QStringLiteral("<thumbnail_pic>http://ww1.example/thumbnail/%1.jpg</thumbnail_pic>"
                                  "<bmiddle_pic>http://ww1.example/bmiddle/%1.jpg</bmiddle_pic>"
                                  "<original_pic>http://ww1.example/large/%1.jpg</original_pic>")
                       .arg(id);
        if (i % 3 == 1)
            xml += QStringLiteral("<in_reply_to_status_id>%1</in_reply_to_status_id><in_reply_to_user_id>%2</in_reply_to_user_id>"
                                  "<in_reply_to_screen_name>回复者%2</in_reply_to_screen_name>")
                       .arg(QString::number(3400000000000000LL + n))
                       .arg(1000 + n % 13);
        xml += QStringLiteral("<user><id>1404376560</id><screen_name>备份用户</screen_name><name>备份用户</name>"
                              "<province>11</province><city>5</city><location>北京 朝阳区</location>"
                              "<description>一个写日记的人 &amp; 朋友</description><url>http://blog.example/u</url>"
                              "<profile_image_url>http://tp1.example/1404376560/50/1.jpg</profile_image_url>"
                              "<gender>f</gender><followers_count>%1</followers_count><friends_count>300</friends_count>"
                              "<statuses_count>%2</statuses_count><verified>false</verified></user>")
                   .arg(1200 + n)
                   .arg(5000 + n);
        if (i % 4 == 3)
            xml += QStringLiteral("<retweeted_status><created_at>Mon Nov 01 10:00:00 +0800 2010</created_at>"
                                  "<id>%1</id><text>原文 %2 [嘻嘻] http://t.cn/r%2</text>"
                                  "<source><a href=\"http://weibo.example\">网页</a></source>"
                                  "<thumbnail_pic>http://ww2.example/thumbnail/r%2.jpg</thumbnail_pic>"
                                  "<user><id>%3</id><screen_name>原作者%3</screen_name><name>原作者%3</name>"
                                  "<location>上海</location><description>转发的来源</description>"
                                  "<profile_image_url>http://tp2.example/%3/50/1.jpg</profile_image_url>"
                                  "<followers_count>99</followers_count></user></retweeted_status>")
                       .arg(QString::number(3300000000000000LL + n))
                       .arg(n)
                       .arg(2000 + n % 17);
        xml += QStringLiteral("</status>");
    }
    return xml + QStringLiteral("</statuses>");
}

const QStringList& backupPages()
{
    static const QStringList pages = [] {
        QStringList all;
        for (int p = 0; p < kBackupPages; ++p)
            all << backupPage(p);
        return all;
    }();
    return pages;
}

// The registry store of the bench: the peer's hosts, the service's consumer pair, the pause.
class BackupStore {
public:
    BackupStore() { TPvMicroBlogApiSettings::SetStoreFile(m_folder.file(QStringLiteral("Registry.ini"))); }
    ~BackupStore() { TPvMicroBlogApiSettings::SetStoreFile(QString()); }
    void usePause(const QString& ms)
    {
        pvtest::writeMicroBlogSettings(m_folder.file(QStringLiteral("Registry.ini")),
                                       {{QStringLiteral("ConsumerKey8"), kBackupConsumerKey},
                                        {QStringLiteral("ConsumerSecret8"), kBackupConsumerSecret},
                                        {QStringLiteral("RequestPause"), ms}});
    }

private:
    pvtest::TempFolder m_folder;
};

BackupStore* g_backupStore = nullptr;

// The peer knows the bench's pairs and has the five pages queued, then nothing more.
void scriptBackupPeer()
{
    pvtest::MicroBlogPeer& peer = pvtest::MicroBlogPeer::instance();
    peer.reset();
    peer.credentials(QJsonObject{{kBackupConsumerKey, kBackupConsumerSecret}}, QJsonObject{{kBackupToken, kBackupTokenSecret}});
    for (const QString& page : backupPages())
        peer.reply(QString::fromLatin1(kBackupPeerKind), QStringLiteral("GET"), QString::fromLatin1(kBackupPath), page);
}

TPvLkMBTaskBackupStatusGroupRec backupRequest()
{
    TPvLkMBTaskBackupStatusGroupRec r;
    r.TaskAction.TaskID = 1;
    r.TaskAction.JobID = 1;
    r.TaskAction.ActionCode = 34; // a backup the user asked for (38/39 would run at idle priority)
    r.Group = 1;
    r.Account.AccountID = 1;
    r.Account.UserNames = {QStringLiteral("1404376560"), QStringLiteral("备份用户"), QStringLiteral("备份用户")};
    r.Account.OAuthToken = kBackupToken;
    r.Account.OAuthTokenSecret = kBackupTokenSecret;
    r.Service.ServiceCode = kBackupService;
    r.Service.AccountText1 = QStringLiteral("bench account");
    r.Service.AccountText2 = QStringLiteral("bench-source");
    r.Count = kBackupStatuses;
    return r;
}

// What one job reported, and when.
class BackupJobClock {
public:
    void progressed(int percent)
    {
        const double cpu = threadCpuMs();
        std::lock_guard lock(m_lock);
        m_lastProgress = BackupClock::now();
        m_lastProgressCpu = cpu;
        m_lastPercent = percent;
    }
    void completed(const TPvLkMBTaskBackupStatusGroupCompleteRec& rec)
    {
        const auto at = BackupClock::now();
        const double cpu = threadCpuMs();
        std::lock_guard lock(m_lock);
        m_completed = at;
        m_completedCpu = cpu;
        m_statuses = rec.Statuses.size();
        m_posters = rec.Posters.size();
        m_status = rec.TaskAction.ExecutionStatus;
    }
    void finished(const TPvLkTaskActionRec& action)
    {
        if (action.TaskState != 6)
            return;
        const auto at = BackupClock::now();
        std::lock_guard lock(m_lock);
        m_finished = at;
        m_done = true;
        if (m_status.Success)
            m_status = action.ExecutionStatus;
        m_cv.notify_all();
    }
    // The cap only keeps a broken job from hanging the bench.
    bool wait()
    {
        std::unique_lock lock(m_lock);
        return m_cv.wait_for(lock, std::chrono::seconds(60), [this] { return m_done; });
    }

    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_done = false;
    BackupClock::time_point m_lastProgress{}, m_completed{}, m_finished{};
    double m_lastProgressCpu = 0, m_completedCpu = 0;
    int m_lastPercent = -1;
    qsizetype m_statuses = 0, m_posters = 0;
    TPvLkExecutionStatusRec m_status;
};

struct BackupFigures {
    double jobMs = 0;
    double convertMs = 0;
    double convertCpuMs = 0;
};

// Medians per figure name, for the summary.
std::map<std::string, std::vector<double>>& backupRuns()
{
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

// One job as the manager runs it; false (with the reason) when it did not back up every status.
bool runBackupJob(BackupFigures& figures, std::string& error)
{
    scriptBackupPeer();
    BackupJobClock clock;
    TPvLkMBTaskEventRec events;
    events.OnTaskFinished = [&](TPvLkTaskActionRec& action) { clock.finished(action); };
    events.OnBackupStatusGroupProgress = [&](TPvLkMBTaskBackupStatusGroupProgressRec&, std::int32_t percent) {
        clock.progressed(percent);
    };
    events.OnBackupStatusGroupComplete = [&](TPvLkMBTaskBackupStatusGroupCompleteRec& rec) { clock.completed(rec); };
    const TPvLkMBTaskBackupStatusGroupRec request = backupRequest();
    const auto start = BackupClock::now();
    auto task = StartMicroBlogTask(events, [&](IPvLkMicroBlogTask& t) { t.BackupStatusGroup(request); });
    const bool ended = clock.wait();
    task->WaitForFinish();
    if (!ended) {
        error = "the job did not finish";
        return false;
    }
    const QJsonArray log = pvtest::MicroBlogPeer::instance().log();
    std::lock_guard lock(clock.m_lock);
    if (!clock.m_status.Success || clock.m_statuses != kBackupStatuses || clock.m_posters != kBackupStatuses
        || log.size() != kBackupPages || clock.m_lastPercent != 100) {
        error = QStringLiteral("backed up %1 of %2 statuses in %3 requests (last progress %4): %5")
                    .arg(clock.m_statuses)
                    .arg(kBackupStatuses)
                    .arg(log.size())
                    .arg(clock.m_lastPercent)
                    .arg(clock.m_status.ErrorMessage)
                    .toStdString();
        return false;
    }
    figures.jobMs = msSince(start, clock.m_finished);
    figures.convertMs = msSince(clock.m_lastProgress, clock.m_completed);
    figures.convertCpuMs = clock.m_completedCpu - clock.m_lastProgressCpu;
    return true;
}

void BM_StatusGroupBackup1000(benchmark::State& state)
{
    const bool shippedPause = state.range(0) != 0;
    const QString pause = shippedPause ? TPvMicroBlogApiSettings::DefaultValue(QStringLiteral("RequestPause")) : QStringLiteral("0");
    g_backupStore->usePause(pause);
    if (!pvtest::MicroBlogPeer::instance().started()) {
        state.SkipWithError("the loopback peer did not start");
        return;
    }
    const std::string name = "pause " + pause.toStdString() + " ms";
    for (auto _ : state) {
        BackupFigures figures;
        std::string error;
        if (!runBackupJob(figures, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(figures.jobMs / 1000.0);
        state.counters["convert_ms"] = figures.convertMs;
        state.counters["convert_cpu_ms"] = figures.convertCpuMs;
        backupRuns()["job_ms, " + name].push_back(figures.jobMs);
        backupRuns()["convert_ms, " + name].push_back(figures.convertMs);
        backupRuns()["convert_cpu_ms, " + name].push_back(figures.convertCpuMs);
    }
    state.counters["statuses"] = kBackupStatuses;
    state.SetLabel(name);
}
BENCHMARK(BM_StatusGroupBackup1000)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7);

// The API records of the five pages, read by a client of the service as the listing reads them.
class TBackupPageReader : public TPvJMicroBlogCommonApi {
public:
    TBackupPageReader() { SetMicroBlogType(kBackupService); }
};

const QList<TPvMBMicroBlogStatusArray>& apiPages()
{
    static const QList<TPvMBMicroBlogStatusArray> pages = [] {
        QList<TPvMBMicroBlogStatusArray> all;
        for (const QString& page : backupPages()) {
            TBackupPageReader reader;
            TPvMBMicroBlogStatusArray statuses;
            if (reader.CheckReply(page.toUtf8()))
                reader.ParseXmlStatusList(QString(), reader.xmlDocument().documentElement(), statuses);
            all << statuses;
        }
        return all;
    }();
    return pages;
}

// The converter's part alone: each page's API records turned into mapper records as the listing
// does it after each facade call.
void BM_ConvertApiStatuses1000(benchmark::State& state)
{
    qsizetype read = 0;
    for (const auto& page : apiPages())
        read += page.size();
    if (read != kBackupStatuses) {
        state.SkipWithError("the pages were not read whole");
        return;
    }
    for (auto _ : state) {
        TPvLkMBMStatusArray converted;
        for (const auto& page : apiPages()) {
            const QString host = TPvLkCovertMicroBlogApi::PermalinkHost(kBackupService);
            for (const auto& status : page)
                converted.append(TPvLkCovertMicroBlogApi::ConvertStatus(kBackupService, status, host));
        }
        benchmark::DoNotOptimize(converted);
    }
    state.counters["statuses"] = kBackupStatuses;
}
BENCHMARK(BM_ConvertApiStatuses1000)->Unit(benchmark::kMillisecond)->Repetitions(7);

double backupMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printBackupSummary()
{
    if (backupRuns().empty())
        return;
    std::printf("\nStatus-group backup of %d statuses (%d pages of %d), service %d; goals: conversions under 10 ms, "
                "job under 1000 ms\n",
                kBackupStatuses, kBackupPages, kBackupPageSize, kBackupService);
    for (const auto& [name, values] : backupRuns()) {
        std::printf("  %-32s median %8.2f  (runs:", name.c_str(), backupMedian(values));
        for (double v : values)
            std::printf(" %.2f", v);
        std::printf(")\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
    BackupStore store;
    g_backupStore = &store;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printBackupSummary();
    g_backupStore = nullptr;
    return 0;
}
