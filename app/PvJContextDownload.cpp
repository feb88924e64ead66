/*
 * Wires the context labels to a download object that lives from connect to disconnect and passes
 * its texts to the context.
 */
#include "app/PvJContextDownload.h"

#include "app/PvJTaskHubSession.h"
#include "core/PvLkContext.h"
#include "core/PvQjFileDataUtils.h"
#include "task_hub/PvLkContextTask.h"

#include <memory>

namespace {
std::unique_ptr<TPvLkContextDownload> g_download;
}

void PvJConnectContextDownload(TPvLkContext& context, const TPvQjFileDataUtilsAppOptions& options)
{
    g_download = std::make_unique<TPvLkContextDownload>([&context](const QString& text) { context.SetMessageText(text); });
    g_download->Task().SetLinkAddress(options.ReadString(QStringLiteral("Services"), QStringLiteral("HomePageAddress"), QString()));
    context.SetMessageListAddress(options.GetContextMessageListAddress());
    // The handler must be in place before StartDownload below; it looks up g_download at each
    // call, as disconnecting empties it.
    context.SetDownloadHandler([](const QString& address) {
        if (g_download)
            g_download->Start(address, PvJStoredProxyFor(PvJNewProxySettingsStore(), address));
    });
    context.SetMessageText(g_download->Text());
    context.StartDownload();
}

void PvJDisconnectContextDownload(TPvLkContext& context)
{
    // The handler goes before the object it uses.
    context.SetDownloadHandler({});
    g_download.reset();
}
