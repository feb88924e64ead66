// The editing view of the HTML editing mode: how long after the main window shows the first one is
// ready (the engine warms up once the window is up, as at start), and how long later ones take.
// Prints the figures. As root, Chromium needs QTWEBENGINE_DISABLE_SANDBOX=1 in the environment.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "core/dmResourceManager.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>
#include "tests/common/ProgramPath.h"

namespace {

pv::IntfPtr<IPvQjEditor> NewEditor()
{
    static void* lib = dlopen(QFile::encodeName(pvtest::programPath(PV_BIN_DIR "/libPvLkHTMLEditor.so")).constData(), RTLD_NOW | RTLD_LOCAL);
    auto fn = lib ? reinterpret_cast<void (*)(IInterface**)>(dlsym(lib, "GetHTMLEditor")) : nullptr;
    if (!fn)
        return {};
    IInterface* out = nullptr;
    fn(&out);
    pv::IntfPtr<IInterface> obj(out);
    if (out)
        out->release();
    void* ed = nullptr;
    if (!obj || obj->queryInterface(IPvQjEditor::iid(), &ed) != S_OK)
        return {};
    pv::IntfPtr<IPvQjEditor> result(static_cast<IPvQjEditor*>(ed));
    static_cast<IPvQjEditor*>(ed)->release();
    static const TPvQjDefaultFontRec fonts{{QStringLiteral("DejaVu Sans"), 11, 0}, {QStringLiteral("DejaVu Sans"), 10, 0}};
    TPvQjCreateInfoRec info;
    info.Fonts = &fonts;
    result->Initialize(info);
    return result;
}

// An entry of a few screens: paragraphs, a table and the read-more marker.
QByteArray Entry()
{
    QString html;
    for (int i = 0; i < 40; ++i)
        html += QStringLiteral("<p>Paragraph %1 with <b>bold</b> and <i>italic</i> words of an ordinary entry.</p>").arg(i);
    html += QStringLiteral("<div data-pvreadmore=\"1\" contenteditable=\"false\"></div>"
                           "<table border=\"1\"><tr><td>a</td><td>b</td></tr></table>");
    return html.toUtf8();
}

// Shows the entry in a new editing view in host; milliseconds until the view answers.
qint64 OpenView(QWidget& host, pv::IntfPtr<IPvQjEditor>& ed)
{
    QElapsedTimer t;
    t.start();
    ed = NewEditor();
    QByteArray bytes = Entry();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ed->LoadContent(&buffer, true);
    ed->SetHostWindow(&host);
    ed->RefreshTextStyleState(); // waits for the page and its channel
    return t.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        std::fprintf(stderr, "As root, run with QTWEBENGINE_DISABLE_SANDBOX=1 (Chromium refuses its sandbox as root).\n");
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (!NewEditor()) {
        std::fprintf(stderr, "libPvLkHTMLEditor.so cannot be loaded from %s.\n", qPrintable(pvtest::programPath(PV_BIN_DIR)));
        return 1;
    }
    QWidget window;
    window.resize(900, 700);
    QElapsedTimer sinceShown;
    qint64 first = -1;
    std::vector<qint64> later;
    // As at start: the window shows, the engine warms up after it, the user opens an entry.
    QTimer::singleShot(0, [&] {
        window.show();
        sinceShown.start();
        NewEditor()->ReservedSetupOp();
        QTimer::singleShot(0, [&] {
            pv::IntfPtr<IPvQjEditor> ed;
            QWidget host(&window);
            host.resize(800, 600);
            host.show();
            OpenView(host, ed);
            first = sinceShown.elapsed();
            for (int i = 0; i < 10; ++i) {
                // The user opens the next entry a second later, not at once.
                QEventLoop idle;
                QTimer::singleShot(1000, &idle, &QEventLoop::quit);
                idle.exec();
                pv::IntfPtr<IPvQjEditor> next;
                QWidget other(&window);
                other.resize(800, 600);
                other.show();
                later.push_back(OpenView(other, next));
            }
            app.quit();
        });
    });
    app.exec();
    std::sort(later.begin(), later.end());
    std::printf("first editing view ready after the main window shows: %lld ms (target under 1500 ms)\n",
                static_cast<long long>(first));
    if (!later.empty())
        std::printf("later editing views (10, a second apart): min %lld ms, median %lld ms, max %lld ms (target under 300 ms)\n",
                    static_cast<long long>(later.front()), static_cast<long long>(later[later.size() / 2]),
                    static_cast<long long>(later.back()));
    return 0;
}
