#pragma once
// What the hub reaches above itself (the application controller, the main window, the forms, the
// options and images). The program fills it; every operation has a harmless default so that a test
// fills only what it watches. The blog, microblog and photo data the completions write go through
// the hosts of those parts (dmQeTaskManagerBlog.h, dmQeTaskManagerMicroBlog.h, dmQeTaskManagerPhoto.h).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class IPvJQeTaskHubHost {
public:
    virtual ~IPvJQeTaskHubHost() = default;
    // The application controller's shut-down flag: every hub message is dropped once it is set.
    virtual bool IsShuttingDown() { return false; }
    // Posted to the main window (main thread).
    virtual void PostMainWindowMessage(int msg, qintptr wParam, qintptr lParam) { Q_UNUSED(msg) Q_UNUSED(wParam) Q_UNUSED(lParam) }
    // Sent to every open form (main thread).
    virtual void BroadcastFormMessage(int msg, qintptr wParam, qintptr lParam) { Q_UNUSED(msg) Q_UNUSED(wParam) Q_UNUSED(lParam) }
    // Opens an http or https address in the user's browser (nothing else is opened).
    virtual void OpenURL(const QString& url) { Q_UNUSED(url) }
    // An error box on the main thread.
    virtual void ShowErrorMessage(const QString& text) { Q_UNUSED(text) }
    // Image 0 of the 50x50 image list, as picture file bytes (the microblog service's default user
    // picture); empty when the program has none.
    virtual QByteArray DefaultUserPicture50() { return {}; }
    // Options of the application's options file ("section", "key", default).
    virtual int IntOption(const QString& section, const QString& key, int defaultValue)
    {
        Q_UNUSED(section) Q_UNUSED(key)
        return defaultValue;
    }
    // The actions of "pvlk://2" and "pvlk://3" alert links: the blog account wizard in web-journal
    // sign-up mode, and in its mode 7.
    virtual void RunWebJotaraAccountSetup() {}
    virtual void RunBlogAccountWizardMode7() {}
};
