/*
 * Fills the hook table through which the photo views reach the main window, the photo editor, the
 * upload wizard and the browser. The hooks look up the program's global objects at each call, so
 * they can be set before those objects exist. Disconnecting puts a fresh table in place, which
 * clears hooks set by other code too.
 */
#include "app/PvJAppPhotos.h"

#include "main_window/dmApplicationMain.h"
#include "main_window/dmMainFormControl.h"
#include "main_window/frmPvJMain.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/frmPvJWizardUploadPhoto.h"
#include "platform/MessageWindow.h"

#include <QAction>
#include <QApplication>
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
        // QAction::trigger does nothing on a disabled action, so the handler is called directly
        // then, as it is without a main window.
        if (frmPvJMain && frmPvJMain->acNewPhoto && frmPvJMain->acNewPhoto->isEnabled())
            frmPvJMain->acNewPhoto->trigger();
        else
            TdmMainFormControl::acNewPhotoExecute();
    };
    hooks.PostMainWindowMessage = [](int message, std::int64_t wParam, std::int64_t lParam) {
        TfrmPvJMain::HiddenWindow().post(message, qintptr(wParam), qintptr(lParam));
    };
    hooks.OpenPhotoEditor = [](std::int64_t photoId) {
        if (dmApplicationMain)
            dmApplicationMain->OpenPhotoEditor(photoId);
    };
    hooks.SharePhotos = [](const QList<std::int64_t>& photoIds) {
        TPvLkPhotoToUploadArray photos;
        for (const std::int64_t id : photoIds)
            photos.append({id, 0});
        TfrmPvJWizardUploadPhoto::Run(QApplication::activeWindow(), photos);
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
