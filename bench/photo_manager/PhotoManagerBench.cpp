// Photos of 5 MB uploaded through the exported photo manager to a loopback FTP server and to a
// loopback photo service, one at a time, beside curl sending the same bodies one by one to the same
// server. The FTP comparison runs PV_BENCH_ROUNDS times (7, as single rounds swing on a shared
// machine) and prints each round and the median.
// Prints the figures and the process's peak memory. PV_BENCH_PHOTOS sets the number of photos (100).
//
// The FTP side of curl is libcurl in this process over one connection, driven with a short poll as
// the program's FTP client drives it: libcurl 7.88 can leave a passive-mode reply it has already
// read waiting for its one-second poll, which made whole rounds of either side a second per photo
// slower at random.
#include "common/TestSupport.h"
#include "companion/PvInetService/FTPTestPeer.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "photo_service/manager/PvPhotoServiceIntf.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <curl/curl.h>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include "tests/common/ProgramPath.h"

using namespace pvtest;

namespace {

QByteArray body(int i)
{
    QByteArray b(5 * 1024 * 1024, static_cast<char>('a' + i % 26));
    const QByteArray stamp = QByteArray::number(i);
    b.replace(0, stamp.size(), stamp);
    return b;
}

long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The files sent one by one over one FTP connection (or a new one for each, as each upload task of
// the photo manager connects on its own); the seconds taken, failures counted.
double curlFtpUploads(const QStringList& files, int port, int& failures, bool connectionEach = false)
{
    failures = 0;
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    QElapsedTimer timer;
    timer.start();
    for (const QString& f : files) {
        if (connectionEach) {
            curl_multi_cleanup(multi);
            multi = curl_multi_init();
        }
        FILE* in = std::fopen(QFile::encodeName(f).constData(), "rb");
        if (!in) {
            ++failures;
            continue;
        }
        curl_easy_reset(easy);
        const QByteArray url = QStringLiteral("ftp://127.0.0.1:%1/curl/%2").arg(port).arg(QFileInfo(f).fileName()).toUtf8();
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(easy, CURLOPT_USERPWD, "user:secret");
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READDATA, in);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(QFileInfo(f).size()));
        curl_multi_add_handle(multi, easy);
        int running = 1;
        while (curl_multi_perform(multi, &running) == CURLM_OK && running)
            curl_multi_poll(multi, nullptr, 0, 5, nullptr);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->data.result != CURLE_OK)
                ++failures;
        curl_multi_remove_handle(multi, easy);
        std::fclose(in);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    return seconds;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = qEnvironmentVariableIntValue("PV_BENCH_PHOTOS") > 0 ? qEnvironmentVariableIntValue("PV_BENCH_PHOTOS") : 100;
    prepareFirebird();
    // The peer stands for a server on another machine: the files it receives go to memory when
    // /dev/shm is there (PV_BENCH_PEER_ON_DISK=1 keeps them in the temporary folder), so that its
    // writes do not share this machine's disk with the store the photo manager writes to.
    const bool peerInMemory = qEnvironmentVariableIntValue("PV_BENCH_PEER_ON_DISK") == 0 && QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    FTPTestPeer peer(false, pvtest::programPath(PV_FTP_PEER), peerInMemory ? QStringLiteral("/dev/shm") : QString());
    std::printf("FTP peer's files: %s\n", peerInMemory ? "in memory (/dev/shm)" : "in the temporary folder");
    if (!peer.started()) {
        std::printf("FTP peer: %s\n", qPrintable(peer.errorText()));
        return 1;
    }
    QDir(peer.root()).mkpath(QStringLiteral("manager"));
    QDir(peer.root()).mkpath(QStringLiteral("curl"));

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    if (task->SignIn(file.path(), kNoPasswordMarker, token, 1) != 0)
        return 1;
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("bench"));
        pv::fb::Error error;
        pv::fb::openConnection(c, file.path(), &error);
        QSqlQuery q(QSqlDatabase::database(c, false));
        q.prepare(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                                 "PQZJF_REMOTE_PATH, PQZJF_URL_LINK, PQZJF_USE_PASSIVE) values (10010, 'Bench', ?, 'user', 'secret', "
                                 "'127.0.0.1', '/manager', 'http://bench.example', 'Y')"));
        q.bindValue(0, peer.port());
        q.exec();
        q.exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT) values (10011, 10010, "
                              "'PV_LK_DEFAULT_ALBUM', 'Y')"));
        q = QSqlQuery();
        pv::fb::closeConnection(c);
    }
    TempFolder bodies;
    TPvLkPMUploadPhotoRec request;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QByteArray b = body(i);
        const QString key = QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex().toUpper());
        TPvQjExecResultRec r;
        request.PhotoIds.append(static_cast<std::int32_t>(task->Photo()->StorePicture(key, QStringLiteral("jpg"), "T", b, r)));
        files << bodies.file(QStringLiteral("%1.jpg").arg(i));
        writeFile(files.last(), b);
    }
    request.Targets.append(TPvLkSelectedAlbumRec{10011, QString(), 8});
    const long setupPeak = peakKiB();
    {
        // what the photo manager must do beside the transfer: read each photo from the store
        QElapsedTimer timer;
        timer.start();
        qint64 bytes = 0;
        for (const std::int32_t id : request.PhotoIds) {
            TPvQjExecResultRec r;
            bytes += task->Photo()->GetPhotoImage(id, r).size();
        }
        std::printf("reading the %d photos from the store: %.2f s (%lld MB)\n", count, timer.nsecsElapsed() / 1e9, bytes >> 20);
    }

    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
    LoadServiceLibrary(QStringLiteral("PvQjDBTask"));
    LoadServiceLibrary(QStringLiteral("PvPhotoService"));
    auto manager = pv::bindExport<IPvLkPhotoManagerIntf>(QStringLiteral("PvPhotoService"), QStringLiteral("GetPhotoManager"));
    manager->ConnectDB(token, QString());
    // One request to one target: the time until its last upload ended, and how many failed.
    const auto timeUploads = [&](std::int32_t target, std::uint8_t type, int& failed) {
        std::mutex lock;
        std::condition_variable done;
        int completed = 0;
        failed = 0;
        manager->SetOnUploadPhotoComplete([&](TPvLkPMUploadPhotoCompleteRec& c) {
            std::lock_guard<std::mutex> g(lock);
            ++completed;
            failed += c.TaskAction.ExecutionStatus.Success ? 0 : 1;
            done.notify_all();
        });
        request.Targets = {TPvLkSelectedAlbumRec{target, QString(), type}};
        QElapsedTimer timer;
        timer.start();
        manager->UploadPhoto(request);
        {
            std::unique_lock<std::mutex> g(lock);
            done.wait(g, [&] { return completed >= count; });
        }
        manager->SetOnUploadPhotoComplete({});
        return timer.nsecsElapsed() / 1e9;
    };
    const auto timeCurl = [](const QStringList& args, int& exitCode) {
        QElapsedTimer timer;
        timer.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), args);
        curl.waitForFinished(-1);
        exitCode = curl.exitCode();
        return timer.nsecsElapsed() / 1e9;
    };
    const auto report = [&](const char* to, double manager, double curl, int failed, int exitCode) {
        std::printf("photos: %d x 5 MB to %s, failed uploads: %d, curl exit: %d\n", count, to, failed, exitCode);
        std::printf("  photo manager UploadPhoto:     %.2f s\n", manager);
        std::printf("  curl, same bodies one by one:  %.2f s\n", curl);
        std::printf("  ratio: %.2f (limit 1.5)\n", curl > 0 ? manager / curl : 0.0);
    };

    int failed = 0;
    int exitCode = 0;
    const int rounds = qEnvironmentVariableIntValue("PV_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("PV_BENCH_ROUNDS") : 7;
    QList<double> ftpManager, ftpCurl, ftpRatios, ftpEach;
    // Each side starts with the files of the one before written out and the peer's report lines
    // read (its pipe would otherwise fill up and stop the peer).
    const auto settle = [&peer] {
        peer.events();
        ::sync();
    };
    for (int round = 0; round < rounds; ++round) {
        settle();
        const double m = timeUploads(10011, 8, failed);
        int curlFailures = 0;
        settle();
        const double c = curlFtpUploads(files, peer.port(), curlFailures);
        int eachFailures = 0;
        settle();
        ftpEach << curlFtpUploads(files, peer.port(), eachFailures, true);
        ftpManager << m;
        ftpCurl << c;
        ftpRatios << (c > 0 ? m / c : 0.0);
        std::printf("FTP round %d: photo manager %.2f s, curl %.2f s (a connection each %.2f s), ratio %.2f; failed uploads %d, "
                    "curl failures %d\n",
                    round + 1, m, c, ftpEach.last(), ftpRatios.last(), failed, curlFailures + eachFailures);
    }
    const auto [lowest, highest] = std::minmax_element(ftpRatios.begin(), ftpRatios.end());
    std::printf("photos: %d x 5 MB to FTP, %d rounds\n", count, rounds);
    std::printf("  photo manager UploadPhoto:     %.2f s (median)\n", median(ftpManager));
    std::printf("  curl, same bodies one by one:  %.2f s (median)\n", median(ftpCurl));
    std::printf("  curl, a new connection each:   %.2f s (median)\n", median(ftpEach));
    std::printf("  ratio: %.2f median, %.2f to %.2f over the rounds (limit 1.5)\n", median(ftpRatios), *lowest, *highest);

    // The photo service: its peer, an account with one album, the library pointed at the peer.
    const QString secret = QStringLiteral("s3cr&t");
    PythonPeer service(pvtest::programPath(PV_SERVICE_PEER), {secret});
    if (!service.started()) {
        std::printf("service peer: %s\n", qPrintable(service.errorText()));
        return 1;
    }
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("bench"));
        pv::fb::Error error;
        pv::fb::openConnection(c, file.path(), &error);
        QSqlQuery q(QSqlDatabase::database(c, false));
        q.exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, PQZJWPA_AUTH_METHOD, "
                              "PQZJWPA_HOST_ID) values (10100, 'Bench', 'TOK', 'u1', 1, 1)"));
        q.exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                              "values (10101, '11', 'Album', 10100)"));
        q = QSqlQuery();
        pv::fb::closeConnection(c);
    }
    const QString ini = bodies.file(QStringLiteral("settings.ini"));
    {
        pv::IniFile settings(ini);
        const QString section = QStringLiteral("PhotoServices");
        settings.WriteInteger(section, QStringLiteral("FlickrHttps"), 0);
        settings.WriteString(section, QStringLiteral("FlickrHost"), QStringLiteral("127.0.0.1"));
        settings.WriteInteger(section, QStringLiteral("FlickrPort"), service.port());
        settings.WriteString(section, QStringLiteral("FlickrSecretA"), secret);
    }
    manager->SetServiceSettings(ini);
    // One untimed upload first: the peer's first large bodies are slow to take in, whichever side
    // comes first, and this way neither does.
    {
        int warmExit = 0;
        timeCurl({QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-F"),
                  QStringLiteral("photo=@") + files.first(), service.baseUrl() + QStringLiteral("/services/upload/")},
                 warmExit);
    }
    const double serviceSeconds = timeUploads(10101, 5, failed);
    QStringList args{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-o"), QStringLiteral("/dev/null")};
    for (int i = 0; i < files.size(); ++i) {
        if (i > 0)
            args << QStringLiteral("--next") << QStringLiteral("-s") << QStringLiteral("-S") << QStringLiteral("-o") << QStringLiteral("/dev/null");
        args << QStringLiteral("-F") << QStringLiteral("photo=@") + files[i] << service.baseUrl() + QStringLiteral("/services/upload/");
    }
    const double serviceCurl = timeCurl(args, exitCode);
    report("a photo service", serviceSeconds, serviceCurl, failed, exitCode);
    std::printf("peak memory: %.1f MB (after storing the photos: %.1f MB; limit 300 MB)\n", peakKiB() / 1024.0, setupPeak / 1024.0);
    return 0;
}
