// Loading both emoticon sets from the image-resource library into a fresh emoticon folder, as the
// article manager does at start-up, and reloading them. Prints the figures.
#include "core/binder/PvJDLLBinder.h"
#include "editor/PvEmoticonUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pv::setServiceLibraryFolder(QCoreApplication::applicationDirPath());
    LoadServiceLibrary(QStringLiteral("PvLkImageRes"));
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    auto emo = pv::makeIntf<TPvEmoticonUtils>(nullptr, dir.filePath(QStringLiteral("Emoticons")));
    const double first = t.nsecsElapsed() / 1e6;
    constexpr int kRounds = 20;
    t.restart();
    for (int i = 0; i < kRounds; ++i)
        emo->ReloadEmoticons();
    const double reload = t.nsecsElapsed() / 1e6 / kRounds;
    // A later start: the pictures are in the folder already.
    t.restart();
    auto again = pv::makeIntf<TPvEmoticonUtils>(nullptr, dir.filePath(QStringLiteral("Emoticons")));
    const double later = t.nsecsElapsed() / 1e6;
    std::printf("emoticons: %lld + %lld loaded\n", static_cast<long long>(emo->FirstSet().size()),
                static_cast<long long>(emo->SecondSet().size()));
    std::printf("load both sets, first in process: %.2f ms (goal < 30 ms)\n", first);
    std::printf("load both sets into a folder that has them: %.2f ms (goal < 30 ms)\n", later);
    std::printf("reload both sets, mean of %d: %.2f ms (goal < 30 ms)\n", kRounds, reload);
    return 0;
}
