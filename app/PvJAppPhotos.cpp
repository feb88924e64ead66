#include "app/PvJAppPhotos.h"

#include "main_window/dmApplicationMain.h"
#include "main_window/dmMainFormControl.h"
#include "main_window/frmPvJMain.h"
#include "photos/PvJPhotoHooks.h"
#include "platform/MessageWindow.h"

#include <QAction>
#include <QUrl>

namespace {

bool isWebAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

void PvJConnectAppPhotos()
{
    TPvJPhotoHooks& hooks = PhotoHooks();
    hooks.NewPhoto = [] {
        if (frmPvJMain && frmPvJMain->acNewPhoto && frmPvJMain->acNewPhoto->isEnabled())
            frmPvJMain->acNewPhoto->trigger();
        else
            TdmMainFormControl::acNewPhotoExecute();
    };
    hooks.PostMainWindowMessage = [](int message, std::int64_t wParam, std::int64_t lParam) {
        TfrmPvJMain::HiddenWindow().post(message, qintptr(wParam), qintptr(lParam));
    };
    hooks.OpenURL = [](const QString& url) {
        // Only web pages reach the browser from the photo views.
        if (dmApplicationMain && isWebAddress(url))
            dmApplicationMain->OpenURL(url.trimmed());
    };
}

void PvJDisconnectAppPhotos()
{
    PhotoHooks() = TPvJPhotoHooks();
}
