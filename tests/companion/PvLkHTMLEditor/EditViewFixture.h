#pragma once
// An HTML editor showing its editing view in a host window, and the page as the program's script world reads it.
#include "LibraryFixture.h"
#include "core/dmResourceManager.h"

#include <QBuffer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>
#include <memory>
#include <optional>

namespace htmltest {

// What the page of the web view in host holds, read from the program's own script world.
inline QString ReadPage(QWidget* host, const QString& js)
{
    auto* view = host->findChild<QWebEngineView*>();
    if (!view)
        return QStringLiteral("<no view>");
    auto answer = std::make_shared<std::optional<QString>>();
    view->page()->runJavaScript(js, QWebEngineScript::ApplicationWorld,
                                [answer](const QVariant& v) { *answer = v.toString(); });
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, 60000))
        return QStringLiteral("<no answer>");
    return **answer;
}

struct Shown {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    pv::IntfPtr<IPvQjEditor> ed = As<IPvQjEditor>(Export("GetHTMLEditor"));
    int modified = 0;
    bool pageUp = false;

    // Without a view the editor works windowless.
    explicit Shown(const QString& content, bool withView = true)
    {
        static const TPvQjDefaultFontRec fonts{{QStringLiteral("DejaVu Sans"), 11, 0}, {QStringLiteral("Tahoma"), 10, 0}};
        TPvQjCreateInfoRec info;
        info.Fonts = &fonts;
        ed->Initialize(info);
        ed->SetOnModified([this](QObject*, std::int32_t) { ++modified; });
        QByteArray bytes = content.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ed->LoadContent(&buffer, true);
        if (!withView)
            return;
        host->resize(640, 480);
        ed->SetHostWindow(host.get());
        host->show();
    }
    ~Shown()
    {
        ed.reset();
        host.reset();
    }
    QString stored()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ed->SaveToStream(&buffer);
        return QString::fromUtf8(bytes);
    }
    // The page as the program's own script world reads it.
    QString read(const QString& js)
    {
        // The editor's own calls wait for its page; a script sent earlier would reach the blank one.
        if (!pageUp) {
            ed->RefreshTextStyleState();
            pageUp = true;
        }
        return ReadPage(host.get(), js);
    }
};

} // namespace htmltest
