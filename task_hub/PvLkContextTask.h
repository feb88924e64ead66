#pragma once
// The context message list: downloaded on a thread of its own into the user's cache folder and read
// back for the context labels.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"
#include "platform/MessageWindow.h"
#include "task_hub/PvJProxySettingsStore.h"

#include <QString>
#include <functional>
#include <memory>

// Posted to the notify window when a download ended: wParam 999 stored, 888 failed.
inline constexpr int kMsgContextDownloaded = 1124;
inline constexpr int kContextDownloadStored = 999;
inline constexpr int kContextDownloadFailed = 888;

struct IPvLkContextTask : IInterface {
    PV_INTERFACE(IPvLkContextTask, IInterface, "{DBBFD839-7F24-4294-B001-E727AD346B25}")
    // The cached list when it is one (its first line names the maker; that line removed), else the
    // built-in list: groups of four lines and the links' base address last.
    virtual void GetContextText(QString& text) = 0;
    // Downloads the list from the address given by SetAddress through the proxy and posts 1124 to
    // the window. A download still running is stopped first.
    virtual void StartDownload(const TPvLkUseProxyRec& proxy, const pv::MessageTarget& window) = 0;
    // Aborts a running download and waits for its thread; the cached file stays as it was.
    virtual void StopDownload() = 0;
    // Where the list comes from; empty: nothing is downloaded and 888 is posted.
    virtual void SetAddress(const QString& url) = 0;
    // The base address of the built-in list's links ("?URLID=" is appended).
    virtual void SetLinkAddress(const QString& url) = 0;
};

// A new context task.
void GetContextTask(pv::IntfPtr<IPvLkContextTask>& task);

// "PvLkContext.dat" in the folder "Parvane Jotara Context" of the user's cache folder.
QString PvLkContextFolder();
QString PvLkContextFileName();
// The built-in list for a link base address.
QString PvLkDefaultContextText(const QString& linkAddress);

// The proxy the user chose in the proxy settings for the address's protocol (HTTPS for https
// addresses, else HTTP): none, the system's or the custom one. Unreadable settings: none.
TPvLkUseProxyRec PvJStoredProxyFor(const pv::IntfPtr<IPvJProxySettingsStore>& store, const QString& url);

// A context task with the window its downloads report to (made on the main thread): a stored
// download hands the task's new text to onText there; a failed one changes nothing.
class TPvLkContextDownload {
public:
    explicit TPvLkContextDownload(std::function<void(const QString& text)> onText);
    // Stops a running download: no text arrives afterwards.
    ~TPvLkContextDownload();
    TPvLkContextDownload(const TPvLkContextDownload&) = delete;
    TPvLkContextDownload& operator=(const TPvLkContextDownload&) = delete;

    QString Text();
    void Start(const QString& address, const TPvLkUseProxyRec& proxy);
    void Stop();
    IPvLkContextTask& Task() { return *m_task; }

private:
    pv::IntfPtr<IPvLkContextTask> m_task;
    std::unique_ptr<pv::MessageWindow> m_window;
};
