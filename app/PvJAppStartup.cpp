/*
 * Builds the program's global objects in a fixed order, loads their data for the session and frees
 * them in reverse. CreateApplicationObjects connects the subsystems, database version steps and
 * editor services, then walks the creation table; LoadSessionData relies on the globals made by
 * that walk. FreeApplicationObjects stops the reminders and removes the windows before it goes
 * back through the table. Library loading and object creation share one splash counter, from which
 * the shown percentage is worked out.
 */
#include "app/PvJAppStartup.h"

#include "app/PvJAppConnect.h"
#include "app/PvJBlogArticleSource.h"
#include "app/PvJContextDownload.h"
#include "app/PvJTaskHubBlogHost.h"
#include "app/PvJTaskHubHost.h"
#include "app/PvJAppMicroBlog.h"
#include "app/PvJAppReminders.h"
#include "app/PvJTaskHubMicroBlogHost.h"
#include "app/PvJTaskHubPhotoHost.h"
#include "app/PvJTaskHubSession.h"
#include "core/binder/PvJBinders.h"
#include "editor/PvQjRVEditor.h"
#include "editor_window/frmPvJDlgHyperlinkEditor.h"
#include "editor_window/PvJWebSearch.h"
#include "editor_window/framWebSearchTextBox.h"
#include "editor/print/frmPvQjPrintPreview.h"
#include "photo_editor/PvLkPhotoEditorBinder.h"

#include "article_library/PvQjMyArticles.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "article_library/dmArticleStatusView.h"
#include "article_library/dmArticleTag.h"
#include "article_library/dmMyArticle.h"
#include "blog_accounts/dmBloggingDB.h"
#include "blog_accounts/dmFTPAccounts.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "core/PvJAppVersionController.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "core/db/dmTagProvider.h"
#include "core/dmCommon.h"
#include "core/dmFileType.h"
#include "core/dmIcons.h"
#include "core/dmImages.h"
#include "core/dmResourceManager.h"
#include "app/frmPvJDummyMain.h"
#include "core/PvLkContext.h"
#include "core/frmPvJSplash.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvJObjThemeManager.h"
#include "core/ui/UiContext.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor/dmTemplate.h"
#include "editor/frmPvJDlgPictureProperties.h"
#include "editor_window/PvJThreadPrint.h"
#include "editor_window/PvJFormMessages.h"
#include "main_window/dmApplicationMain.h"
#include "main_window/dmMainFormControl.h"
#include "main_window/dmMainFunction.h"
#include "main_window/frmPvJMain.h"
#include "main_window/frmPvJWizardVersionCheck.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "notes/PvQjMyNotes.h"
#include "notes/PvQjMyScheduler.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/dmSchedulerResource.h"
#include "notes/dmToDoTask.h"
#include "photos/PvQjMyPhotos.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmLocation.h"
#include "photos/dmMediaLibrary.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "platform/Format.h"
#include "publishing/PvJBlogTaskController.h"
#include "publishing/dmArticleCategory.h"
#include "publishing/dmBlogListCategory.h"
#include "publishing/dmBlogListProfile.h"
#include "publishing/dmBlogPostMaintenance.h"
#include "publishing/dmBlogPostSetup.h"
#include "app/PvJAppPings.h"
#include "publishing/dmBlogTemplate.h"
#include "publishing/dmPingProvider.h"
#include "publishing/dmTrackPingURL.h"
#include "publishing/frmPvJWizardLinkArchive.h"
#include "task_hub/PvJScheduler.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/PvJBlogServiceLink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWindow>
#include <QFile>
#include <QHash>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>
#include <QPixmap>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

// Qt GUI's own: what the application does at its start when asked to share GL contexts.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// Turns the binder's out parameter into a return value, so that the task can be passed straight to
// a constructor.
pv::IntfPtr<IPvQjDBTask> boundDBTask()
{
    pv::IntfPtr<IPvQjDBTask> task;
    BindDBTask(task);
    return task;
}

// The base forms keep their theme choice and window placements in the settings tree.
void bindUiToSettingsTree()
{
    // Reads both the path controller and the file storage, so it can run only after steps 1 and 2
    // of the creation table have made them.
    pv::ui::setThemeFolder(PvJAppPathController->GetThemePath());
    pv::ui::setThemeSettingsFile(PvQjFileStorage->FilePath(3));
    QString forms;
    PvQjFileStorage->GetFolder(1, forms);
    pv::ui::setFormsFolder(forms);
    pv::ui::setShowMainFormHandler(ShowApplicationMainForm);
}


// Raised by ShowSplashProgress and not set back, so the percentage runs on from library loading
// into object creation.
int g_splashCounter = 0;

// One row of the creation table. A row without a class name is skipped when creating and freeing
// but still takes its splash step. The exists function is asked before both create and free, so an
// object that is already there is not made twice and one that is already gone is not freed again.
struct CreationStep {
    const char* className; // nullptr: a step without an object
    std::function<bool()> exists;
    std::function<void()> create;
    std::function<void()> free;
};

// The functions hold a reference to the global variable, not its value at the time the table is
// built, so they see later changes to it. When freeing, the global is set to null before the
// destructor runs; code called from that destructor then finds no object instead of a
// half-destroyed one.
template <class T>
CreationStep simpleStep(const char* name, T*& global)
{
    return {name, [&global] { return global != nullptr; }, [&global] { global = new T(); },
            [&global] { delete std::exchange(global, nullptr); }};
}

CreationStep emptyStep()
{
    return {nullptr, nullptr, nullptr, nullptr};
}

// Set by CreateApplicationObjects before the table is walked. Step 1 reads it when it runs, not
// when the table is built, so asking for the class names earlier does no harm.
QString g_exeName;

// The row order is a dependency order: a step may use the globals of steps above it, as step 11
// dereferences the database made in step 7, and freeing goes backwards for the same reason. Step n
// sits at index n - 1, so moving or inserting a row shifts the numbers in the comments.
const std::vector<CreationStep>& creationTable()
{
    static const std::vector<CreationStep> table = {
        /* 1 */ {"TPvJAppPathController", [] { return PvJAppPathController != nullptr; },
                 [] { PvJAppPathController = new TPvJAppPathController(g_exeName); },
                 [] { delete std::exchange(PvJAppPathController, nullptr); }},
        /* 2 */ {"TPvQjFileStorage", [] { return PvQjFileStorage != nullptr; },
                 [] {
                     PvQjFileStorage = new TPvQjFileStorage(PvJAppPathController->GetSettingsRoot());
                     bindUiToSettingsTree();
                 },
                 [] {
                     // The theme manager goes first, while the file storage that supplied the path
                     // of its settings file still exists.
                     TPvJObjThemeManager::FreeInstance();
                     delete std::exchange(PvQjFileStorage, nullptr);
                 }},
        /* 3 */ {"TPvJAppVersionController", [] { return PvJAppVersionController != nullptr; },
                 [] {
                     PvJAppVersionController =
                         new TPvJAppVersionController(PvJAppPathController->GetLegacyArticleItemsLayoutPath());
                     PvJAppVersionController->CheckUIVersion();
                 },
                 [] { delete std::exchange(PvJAppVersionController, nullptr); }},
        /* 4 */ {"TPvAmbrel", [] { return PvAmbrel != nullptr; },
                 [] {
                     // The same options file is handed to the blog service, the rule manager and
                     // the photo manager in step 51, so they read the settings this object works
                     // with.
                     PvAmbrel = new TPvAmbrel(PvQjFileStorage->FilePath(1));
                     PvJConnectContextDownload(PvLkContext(), *PvAmbrel->AppOptions());
                 },
                 [] {
                     // The download connection was given this object's options, so it is cut
                     // before the object is deleted.
                     PvJDisconnectContextDownload(PvLkContext());
                     delete std::exchange(PvAmbrel, nullptr);
                 }},
        /* 5 */ {"TPvJScheduler", [] { return PvJScheduler != nullptr; },
                 [] {
                     // A failure of the scheduler thread is shown as the program's error box.
                     TPvJScheduler::SetExceptionHandler([](const QString& text) { ShowErrorMessage(text); });
                     // Made after the handler is set, so that a failure of its thread finds the
                     // handler even while the constructor is still running.
                     PvJScheduler = new TPvJScheduler();
                 },
                 [] { delete std::exchange(PvJScheduler, nullptr); }},
        /* 6 */ simpleStep("TPvJThreadPrint", PvJThreadPrint),
        /* 7 */ {"TdmQessikDB", [] { return dmQessikDB != nullptr; },
                 [] {
                     // The new object is not stored here: its constructor has to set dmQessikDB
                     // itself, since the exists test, the free function and step 11 go through
                     // that global.
                     new TdmQessikDB(boundDBTask());
                 },
                 [] { delete std::exchange(dmQessikDB, nullptr); }},
        /* 8 */ emptyStep(),
        /* 9 */ simpleStep("TdmImages", dmImages),
        /* 10 */ {"TdmApplicationMain", [] { return dmApplicationMain != nullptr; },
                  [] {
                      dmApplicationMain = new TdmApplicationMain();
                      // Called once the global is set, so code reached from here can already find
                      // dmApplicationMain.
                      dmApplicationMain->AttachApplication();
                  },
                  [] { delete std::exchange(dmApplicationMain, nullptr); }},
        /* 11 */ {"TdmOptions", [] { return dmOptions != nullptr; }, [] { dmOptions = new TdmOptions(*dmQessikDB); },
                  [] { delete std::exchange(dmOptions, nullptr); }},
        /* 12 */ simpleStep("TdmIcons", dmIcons),
        /* 13 */ simpleStep("TdmCommon", dmCommon),
        /* 14 */ emptyStep(),
        /* 15 */ simpleStep("TdmArticleMonthViewMode", dmArticleMonthViewMode),
        /* 16 */ simpleStep("TdmArticle", dmArticle),
        /* 17 */ simpleStep("TdmBloggingDB", dmBloggingDB),
        /* 18 */ simpleStep("TdmBlogPostMaintenance", dmBlogPostMaintenance),
        /* 19 */ simpleStep("TdmBlogListProfile", dmBlogListProfile),
        /* 20 */ simpleStep("TdmMyArticle", dmMyArticle),
        /* 21 */ simpleStep("TdmImageUploadMethod", dmImageUploadMethod),
        /* 22 */ simpleStep("TPvJBlogTaskController", PvJBlogTaskController),
        /* 23 */ simpleStep("TdmTemplate", dmTemplate),
        /* 24 */ simpleStep("TdmLocation", dmLocation),
        /* 25 */ simpleStep("TdmFileType", dmFileType),
        /* 26 */ simpleStep("TdmPhotoAlbum", dmPhotoAlbum),
        /* 27 */ simpleStep("TdmToDoTask", dmToDoTask),
        /* 28 */ simpleStep("TdmBlogPostSetup", dmBlogPostSetup),
        /* 29 */ simpleStep("TdmMediaLibrary", dmMediaLibrary),
        /* 30 */ emptyStep(),
        /* 31 */ simpleStep("TdmFTPAccounts", dmFTPAccounts),
        /* 32 */ simpleStep("TdmTrackPingURL", dmTrackPingURL),
        /* 33 */ simpleStep("TdmMainFormControl", dmMainFormControl),
        /* 34 */ simpleStep("TdmMainFunction", dmMainFunction),
        /* 35 */ simpleStep("TdmArticleManagerUtils", dmArticleManagerUtils),
        /* 36 */ simpleStep("TdmMicroBlogAccount", dmMicroBlogAccount),
        /* 37 */ simpleStep("TdmArticleStatusView", dmArticleStatusView),
        /* 38 */ simpleStep("TdmArticleCategory", dmArticleCategory),
        /* 39 */ simpleStep("TdmBlogListCategory", dmBlogListCategory),
        /* 40 */ simpleStep("TdmArticleTag", dmArticleTag),
        /* 41 */ simpleStep("TdmBlogTemplate", dmBlogTemplate),
        /* 42 */ simpleStep("TdmNoteStatus", dmNoteStatus),
        /* 43 */ simpleStep("TdmNoteTag", dmNoteTag),
        /* 44 */ simpleStep("TdmPhotoTag", dmPhotoTag),
        /* 45 */ simpleStep("TdmMicroBlogList", dmMicroBlogList),
        /* 46 */ simpleStep("TPvQjMyArticles", PvQjMyArticles),
        /* 47 */ simpleStep("TPvQjMyPhotos", PvQjMyPhotos),
        /* 48 */ simpleStep("TPvQjMyNotes", PvQjMyNotes),
        /* 49 */ simpleStep("TPvQjMyScheduler", PvQjMyScheduler),
        /* 50 */ simpleStep("TdmPingProvider", dmPingProvider),
        /* 51 */ {"TdmQeTaskManager", [] { return dmQeTaskManager != nullptr; },
                  [] {
                      dmQeTaskManager = new TdmQeTaskManager();
                      if (PvAmbrel && PvAmbrel->AppOptions())
                          dmQeTaskManager->SetCommunityServiceAddress(PvAmbrel->AppOptions()->GetCommunityServiceAddress());
                      // The automatic check at start-up speaks only when a newer version exists.
                      dmQeTaskManager->VersionCheckAddress = TdmMainFunction::ServiceAddress(QStringLiteral("VersionCheckAddress"));
                      // Only a plain number is taken over: "2.5" sets 2.5, while "2.5.1" or an
                      // empty version does not convert and leaves CurrentVersion at its initial
                      // value.
                      bool known = false;
                      const double version = QCoreApplication::applicationVersion().toDouble(&known);
                      if (known)
                          dmQeTaskManager->CurrentVersion = version;
                      dmQeTaskManager->OnNewVersionFound = [](const TPvLkVersionUpdateResultRec& result) {
                          TfrmPvJWizardVersionCheck::ShowVersionUpdateResult(result);
                      };
                      dmQeTaskManager->BroadcastFormMessage = PvJBroadcastFormMessage;
                      PvJConnectBlogArticleSource(dmQeTaskManager->BlogService());
                      // the user's options file holds the blog service's address and key settings
                      dmQeTaskManager->BlogService().SetSettingsFile(PvQjFileStorage->FilePath(1));
                      // discovery and end-point checks reach the same hosts, through the same authorities
                      if (const pv::IntfPtr<IPvLkRuleManager> rules = dmQeTaskManager->RuleManager())
                          rules->SetSettingsFile(PvQjFileStorage->FilePath(1));
                      // and where the photo services are reached, and the authority a private FTPS
                      // server's certificate is trusted through
                      if (const pv::IntfPtr<IPvLkPhotoManagerIntf> photos = dmQeTaskManager->PhotoManager())
                          photos->SetServiceSettings(PvQjFileStorage->FilePath(1));
                      // The value is read once, at creation; the calls above pass on the path of
                      // the options file instead.
                      if (PvAmbrel && PvAmbrel->AppOptions())
                          dmQeTaskManager->SetFTPCAFile(
                              PvAmbrel->AppOptions()->ReadString(QStringLiteral("PhotoServices"), QStringLiteral("FTPCAFile"), QString()).trimmed());
                      // a new community blog belongs to the held community account
                      dmQeTaskManager->CommunityCredentials = [](QString& userName, QString& password) {
                          // The account is looked up at each call, so a change of account counts
                          // without connecting again. Without an account the function returns
                          // false and leaves both strings as they were.
                          const TPvJSNSAccountManager* accounts = PvAmbrel ? PvAmbrel->CommunityAccounts() : nullptr;
                          if (!accounts || !accounts->HasAccount())
                              return false;
                          userName = accounts->Account().UserName;
                          password = accounts->Account().Password;
                          return true;
                      };
                      // These connections come after the settings above, so the parts connected
                      // here meet a manager that already has its addresses, callbacks and options
                      // file.
                      PvJConnectTaskHub(*dmQeTaskManager, PvJNewProxySettingsStore());
                      PvJConnectTaskHubHost(*dmQeTaskManager);
                      PvJConnectTaskHubPhoto(*dmQeTaskManager);
                      PvJConnectTaskHubBlog(*dmQeTaskManager);
                      PvJConnectTaskHubMicroBlog(*dmQeTaskManager);
                      PvJConnectJobListNeighbours(*dmQeTaskManager);
                  },
                  [] {
                      // Undone in the reverse order of connecting, while the manager that these
                      // calls work on still exists. The article source was connected before the
                      // others and is therefore cut last.
                      PvJDisconnectJobListNeighbours();
                      PvJDisconnectTaskHubMicroBlog(*dmQeTaskManager);
                      PvJDisconnectTaskHubBlog(*dmQeTaskManager);
                      PvJDisconnectTaskHubPhoto(*dmQeTaskManager);
                      PvJDisconnectTaskHubHost(*dmQeTaskManager);
                      PvJDisconnectTaskHub(*dmQeTaskManager);
                      // the entries (freed later) are let go by the blog service first
                      PvJDisconnectBlogArticleSource(dmQeTaskManager->BlogService());
                      delete std::exchange(dmQeTaskManager, nullptr);
                  }},
        /* 52 */ simpleStep("TdmSchedulerResource", dmSchedulerResource),
        /* 53 */ {"TfrmPvJDummyMain", [] { return frmPvJMain != nullptr; },
                  [] {
                      // The exists test looks at frmPvJMain because the dummy window brings up the
                      // real one. The row has no free function: FreeApplicationObjects removes
                      // both windows itself before it walks the table.
                      new TfrmPvJDummyMain(); // creates the ribbon main window, hidden
                  },
                  nullptr},
    };
    return table;
}

// The built-in text is the lookup key and has to match the asked text exactly, with its ampersand
// and any placeholder. "&Add %s to Quick Access Toolbar" becomes a text without %s, so the
// command's name no longer appears in it.
struct UIText {
    const char* builtIn;
    const char* replacement;
};
const UIText kUITexts[] = {
    {"Click to expand Navigation Pane", "Click to expand"},
    {"&Show Quick Access Toolbar Below the Ribbon", "&Show Quick Access Toolbar Below the Ribbon"},
    {"&Show Quick Access Toolbar Above the Ribbon", "&Show Quick Access Toolbar Above the Ribbon"},
    {"Customize Quick Access Toolbar", "Customize Quick Access Toolbar"},
    {"&Add to Quick Access Toolbar", "&Add to Quick Access Toolbar"},
    {"&Remove from Quick Access Toolbar", "&Remove from Quick Access Toolbar"},
    {"Mi&nimize the Ribbon", "Mi&nimize the Ribbon"},
    {"Show &More Buttons", "Show &More Buttons"},
    {"Show &Fewer Buttons", "Show &Fewer Buttons"},
    {"Configure buttons", "Configure Buttons"},
    {"Today", "Today"},
    {"&Add %s to Quick Access Toolbar", "&Add to Quick Access Toolbar"},
    {"NewReport", "My Organizer"},
};
// Filled by OverrideUIResourceStrings. Until that has run the table is empty and lookups give back
// the built-in texts.
QHash<QString, QString>& uiTexts()
{
    static QHash<QString, QString> texts;
    return texts;
}

} // namespace

void pv::startupTrace(const QString& line)
{
    // Read once, at the first call, so a later change of the variable has no effect. An unset or
    // empty variable turns the trace off.
    static const QString path = qEnvironmentVariable("PV_STARTUP_TRACE");
    if (path.isEmpty())
        return;
    static QFile file(path);
    // Unbuffered writing hands each line on at once, so the trace still shows how far the start
    // came if the program ends abruptly. When the file cannot be opened the line is dropped and
    // the next call tries again.
    if (!file.isOpen() && !file.open(QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered))
        return;
    file.write((line + QLatin1Char('\n')).toUtf8());
}

void pv::startupTiming(const char* mark)
{
    // Here it is enough that the variable is set, even to an empty value, whereas the trace needs
    // a path.
    static const bool on = qEnvironmentVariableIsSet("PV_STARTUP_TIMING");
    if (!on)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened before the multiplication so that the nanosecond value fits where time_t
    // is small. A clock at 12 s and 345 ns prints 12000000345. The clock is monotonic, so two
    // marks can be subtracted even if the system time was changed in between.
    std::fprintf(stderr, "PVJOTARA_%s %lld\n", mark, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
}

namespace {

// Sees the main window's first exposure; the mark follows once that exposure was painted.
class MainWindowWatch final : public QObject {
protected:
    // Installed on the application object, so it is passed the events of other objects too and
    // returns false on both paths to hold none of them back. The cast to QWindow rests on the
    // isWindowType test before it. Qt also sends an expose event when a window becomes hidden,
    // hence the isExposed test.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || !watched->isWindowType() || !frmPvJMain
            || frmPvJMain->windowHandle() != watched || !static_cast<QWindow*>(watched)->isExposed())
            return false;
        // The filter runs before the window handles the event. Queued, the mark is printed from
        // the event loop after this delivery has returned, and so after the painting done in it.
        QMetaObject::invokeMethod(qApp, [] { pv::startupTiming("MAIN_WINDOW_SHOWN"); }, Qt::QueuedConnection);
        // One exposure is enough: the filter takes itself off, so later exposures print no second
        // mark. It is deleted through deleteLater because its own method is still running.
        qApp->removeEventFilter(this);
        deleteLater();
        return false;
    }
};

} // namespace

void pv::watchMainWindowShown()
{
    // Needs the application object, so call it after that is constructed and before the main
    // window is first shown. The filter has no parent and removes itself after its one mark.
    if (qEnvironmentVariableIsSet("PV_STARTUP_TIMING"))
        qApp->installEventFilter(new MainWindowWatch());
}

int SplashPercent(int counter)
{
    // The factor 100.0 keeps the division from cutting off to whole numbers. In the default
    // rounding mode halves go to the even neighbour: with a step count of 8, counter 1 gives 12.5
    // and shows 12, counter 3 gives 37.5 and shows 38.
    return static_cast<int>(std::nearbyint(counter * 100.0 / kSplashStepCount));
}

int SplashStepCounter()
{
    return g_splashCounter;
}

void ShowSplashProgress(const QString& text)
{
    // Counted before the text is made, so the first call already reports step 1. Counting and
    // tracing go on without a splash window; only the display is left out.
    ++g_splashCounter;
    const QString status = pv::Format(QStringLiteral("(%d%%) Loading %s..."), SplashPercent(g_splashCounter), text);
    pv::startupTrace(QStringLiteral("splash ") + status);
    if (frmPvJSplash)
        frmPvJSplash->SetStatusText(status);
}

// The list order is the loading order. These ten names and the 53 rows of the creation table give
// 63 splash steps in one start, so a name or row added or removed shifts the final percentage
// unless kSplashStepCount follows.
QStringList PreloadLibraryNames()
{
    return {QStringLiteral("PvLkSystemRes"),  QStringLiteral("PvInetService"),  QStringLiteral("PvSystemService"),
            QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("PvQjDBTask"), QStringLiteral("PvMicroBlogService"),
            QStringLiteral("PvLkHTMLTask"),   QStringLiteral("PvLkHTMLEditor"), QStringLiteral("PvPhotoService"),
            QStringLiteral("PvBlogService")};
}

// A name here has to be in PreloadLibraryNames too, because only that list is walked; a name found
// only here would be neither loaded nor deferred.
QStringList FirstUseLibraryNames()
{
    return {QStringLiteral("PvLkHTMLEditor")};
}

void PrepareWebEngine()
{
    QCoreApplication* app = QCoreApplication::instance();
    // An existing shared context is kept, which also makes a second call harmless. The cast gives
    // null both for a missing application and for one without a GUI, so app->thread() is reached
    // only with a valid object. Outside the application's thread nothing is made, since the
    // context would belong to the wrong thread.
    if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication*>(app) || QThread::currentThread() != app->thread())
        return;
    // Lives as long as the process: the engine may draw with it until the very end.
    auto* context = new QOpenGLContext();
    // The format has to be set before create, which is where it takes effect.
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    // Qt itself acts on this attribute while the application is being constructed, which is over
    // by now. Setting it here makes code that asks for the attribute get an answer that agrees
    // with the context just installed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void PreloadServiceLibraries()
{
    const QStringList atFirstUse = FirstUseLibraryNames();
    for (const QString& name : PreloadLibraryNames()) {
        if (atFirstUse.contains(name)) {
            // The preparation is handed over with the name instead of being run here, so a start
            // that does not need this library does not make the GL context.
            DeferServiceLibrary(name, PrepareWebEngine);
            pv::startupTrace(QStringLiteral("defer ") + name);
        } else {
            LoadServiceLibrary(name);
            pv::startupTrace(QStringLiteral("library ") + name);
        }
        // A deferred library takes its splash step as well, so moving a name between the two ways
        // of loading leaves the percentages unchanged. "PvInetService" is shown as
        // "libPvInetService.so".
        ShowSplashProgress(QStringLiteral("lib%1.so").arg(name));
    }
}

void OverrideUIResourceStrings()
{
    // Inserting an existing key replaces its value, so a repeated call leaves the same table.
    for (const UIText& t : kUITexts)
        uiTexts().insert(QString::fromLatin1(t.builtIn), QString::fromLatin1(t.replacement));
}

QString UIResourceString(const QString& builtIn)
{
    // A text without an entry comes back unchanged, so callers can pass any built-in text without
    // checking first.
    return uiTexts().value(builtIn, builtIn);
}

QStringList CreationTableClassNames()
{
    QStringList names;
    // Rows without an object give an empty string, which keeps positions in step with the table:
    // index 7, for example, is the empty step 8.
    for (const CreationStep& step : creationTable())
        names << (step.className ? QString::fromLatin1(step.className) : QString());
    return names;
}

void RegisterVersionSteps()
{
    // Cleared first, so that calling this function again does not leave the steps registered
    // twice.
    TdmQessikDB::ClearVersionSteps();
    // The provider lists come from the application controller's resource manager.
    TdmTagProvider::SetProviderSource([](TPvLkTagProviderArray& out) {
        // Checked when the list is asked for, not when the source is set: this function runs
        // before step 4 makes PvAmbrel. Without a resource manager nothing is added to the list.
        if (!PvAmbrel || !PvAmbrel->ResourceManager())
            return;
        TPvLkTagLinkProviderArray providers;
        PvAmbrel->ResourceManager()->GetTagLinkProviders(providers);
        for (const TPvLkTagLinkProviderRec& p : providers)
            out.append({p.Id, p.Name, p.URL, QString()});
    });
    PvJConnectPingSources();
    // A new database starts with the list's default choice; the program's list holds the open one's.
    TdmOptions::SetPingProviderIdsSource([](TPvLkIntegerArray& ids) { TdmPingProvider().GetShownProviderIds(ids); });
    // Within a version the steps run in this order; those of one version touch different tables.
    TdmArticle::RegisterVersionSteps();
    TdmPhotoAlbum::RegisterVersionSteps();
    TdmToDoTask::RegisterVersionSteps();
    TdmMediaLibrary::RegisterVersionSteps();
    TdmIcons::RegisterVersionSteps();
    TdmBloggingDB::RegisterVersionSteps();
    TdmBlogListProfile::RegisterVersionSteps();
    TdmSchedulerResource::RegisterVersionSteps();
    TdmTagProvider::RegisterVersionSteps();
    TdmPingProvider::RegisterVersionSteps();
}

// The editor prints through the preview form and edits picture links in the editor window's dialogs; the photo
// editor's graphics object tells picture formats and draws metafiles.
void ConnectEditorServices()
{
    TfrmPvQjPrintPreview::Register();
    PvJRegisterPictureLinkDialogs();
    PvJSetLinkLibraryPicker(&TfrmPvJWizardLinkArchive::Run);
    // Web search asks the host named in the options at each search, so a changed option counts at once.
    PvJSetWebSearchHostSource([] {
        return PvAmbrel && PvAmbrel->AppOptions()
                   ? PvAmbrel->AppOptions()->ReadString(QStringLiteral("Services"), QStringLiteral("WebSearchAddress"),
                                                        QString())
                   : QString();
    });
    TframWebSearchTextBox::SetImageSource([](int index) {
        QPixmap picture;
        // The source is set before step 9 makes the images; until then, and after they are freed,
        // the search box gets a null pixmap.
        if (dmImages)
            dmImages->GetBitmap16(index, &picture);
        return picture;
    });
    pv::IntfPtr<IPvLkGraphics> graphics;
    // Binding can throw when the photo editor library is not loaded, so the libraries should be
    // loaded before this runs. The task is needed only to create the graphics object and is
    // released at the end of the block.
    try {
        pv::IntfPtr<IPvLkPhotoEditorTask> task;
        BindPhotoEditorTask(task);
        if (task)
            task->CreateGraphics(graphics);
    } catch (const std::exception&) {
        graphics = nullptr; // library not loaded: the editor's own reader decides
    }
    // Only the two picture functions below depend on the graphics object; printing, the link
    // dialogs and web search are connected by now and work without it.
    if (!graphics)
        return;
    // Each of the two functions holds its own counted reference to the graphics object, which
    // therefore outlives this call. It is let go when FreeApplicationObjects sets both functions
    // to null.
    PvQjSetImageFormatDetector([graphics](const QString& fileName) {
        QString ext;
        graphics->GetFileFormatExt(fileName, ext);
        return ext;
    });
    PvQjSetMetafileDrawer([graphics](const QByteArray& bytes, int width, int height) {
        return DrawMetafileWith(*graphics, bytes, width, height);
    });
}

// The order matters: the name is stored for step 1, and the version steps with their provider
// sources are registered before step 7 creates the database object that they belong to.
void CreateApplicationObjects(const QString& exeName)
{
    g_exeName = exeName;
    PvJConnectSubsystems();
    RegisterVersionSteps();
    ConnectEditorServices();
    for (const CreationStep& step : creationTable()) {
        // An object that already exists is kept. The class name is tested first because a row
        // without one has an empty exists function, and calling that would throw.
        if (step.className && !step.exists()) {
            step.create();
            pv::startupTrace(QStringLiteral("create ") + QString::fromLatin1(step.className));
        }
        // Outside the condition, so skipped and empty rows advance the splash too.
        ShowSplashProgress(QStringLiteral("application"));
    }
    pv::startupTiming("OBJECTS_CREATED");
}

// Run it after CreateApplicationObjects and sign-in: most steps dereference their globals without
// a test, and the database's token has to be known. The steps run in list order, and an exception
// from one of them leaves the rest undone.
void LoadSessionData()
{
    // The name serves the trace alone and need not match the method called:
    // "TdmBlogPostMaintenance.BindStore" runs LoadData.
    struct LoadStep {
        const char* name;
        std::function<void()> run;
    };
    const LoadStep steps[] = {
        {"TdmOptions.LoadOptions", [] { dmOptions->LoadOptions(); }},
        {"TdmPingProvider.LoadShownProviders", [] { dmPingProvider->LoadShownProviders(); }},
        {"TdmFileType.LoadFileTypes", [] { dmFileType->LoadFileTypes(); }},
        {"TdmIcons.LoadIcons", [] { dmIcons->LoadIcons(); }},
        {"TdmArticle.LoadData", [] { dmArticle->LoadData(); }},
        {"TdmBloggingDB.LoadData", [] { dmBloggingDB->LoadData(); }},
        {"TdmBlogPostMaintenance.BindStore", [] { dmBlogPostMaintenance->LoadData(); }},
        {"TdmBlogListProfile.LoadProfiles", [] { dmBlogListProfile->LoadProfiles(); }},
        {"TdmMyArticle.LoadBlogLists", [] { dmMyArticle->LoadBlogLists(); }},
        {"TdmImageUploadMethod.Refresh", [] { dmImageUploadMethod->Refresh(); }},
        {"TPvJBlogTaskController.StartSession",
         [] { PvJBlogTaskController->Initialize(dmQessikDB ? dmQessikDB->DBAuthenticateToken : TPvQjDBAuthenticateToken{}); }},
        // the token is known from sign-in on: the hub's libraries get it before the jobs load
        {"TdmQeTaskManager.LoadJobs", [] { PvJStartTaskHubSession(*dmQeTaskManager, *dmQessikDB); }},
        {"TdmPhotoAlbum.LoadData", [] { dmPhotoAlbum->LoadData(); }},
        {"TdmTemplate.LoadTemplates", [] { dmTemplate->LoadTemplates(); }},
        {"TdmLocation.LoadLocations", [] { dmLocation->LoadLocations(); }},
        {"TdmToDoTask.Open", [] { dmToDoTask->Open(); }},
        {"TdmBlogPostSetup.LoadProfiles", [] { dmBlogPostSetup->LoadProfiles(); }},
        {"TdmFTPAccounts.Reload", [] { dmFTPAccounts->Reload(); }},
        {"TdmMediaLibrary.LoadData", [] { dmMediaLibrary->LoadData(); }},
        {"TdmTrackPingURL.RefreshTrackbackURLs", [] { dmTrackPingURL->RefreshTrackbackURLs(); }},
        {"TdmMicroBlogAccount.LoadAccounts",
         [] {
             // Connected only once the accounts are loaded, so the connection starts from a filled
             // account list.
             dmMicroBlogAccount->LoadAccounts();
             PvJConnectAppMicroBlog();
         }},
        {"TdmArticleCategory.LoadCategories", [] { dmArticleCategory->LoadCategories(); }},
        {"TdmBlogListCategory.LoadCategories", [] { dmBlogListCategory->LoadCategories(); }},
        {"TdmArticleTag.LoadTagTree", [] { dmArticleTag->LoadTagTree(); }},
        {"TdmBlogTemplate.LoadTemplates", [] { dmBlogTemplate->LoadTemplates(); }},
        {"TdmNoteStatus.RefreshStatuses", [] { dmNoteStatus->RefreshStatuses(); }},
        {"TdmNoteTag.RefreshTags", [] { dmNoteTag->RefreshTags(); }},
        {"TdmPhotoTag.RefreshTags", [] { dmPhotoTag->RefreshTags(); }},
        {"TdmMicroBlogList.LoadLists", [] { dmMicroBlogList->LoadLists(); }},
        {"TPvJScheduler.LoadTasks", [] { PvJScheduler->LoadTasks(dmQessikDB->DBTask()); }},
        // Reminders start from the loaded calendars' events (overdue ones show once now).
        {"TdmSchedulerResource.LoadCalendars", [] {
             dmSchedulerResource->LoadCalendars();
             PvJStartReminders();
         }},
        {"TPvAmbrel.StartSession", [] { PvAmbrel->StartSession(); }},
    };
    int n = 0;
    for (const LoadStep& step : steps) {
        ++n;
        step.run();
        // Written after the step has returned, so the last line of a broken-off trace names the
        // last step that finished, and the failing one comes next in the list.
        pv::startupTrace(QStringLiteral("load %1 %2").arg(n).arg(QString::fromLatin1(step.name)));
    }
}

void FreeApplicationObjects()
{
    // Comes first because the reminder window's open command reaches into the main window and its
    // scheduler, which are about to go.
    PvJStopReminders();
    // The main window frees itself once its own close was accepted.
    if (frmPvJMain && !frmPvJMain->ClosingAccepted) {
        // The global is cleared before the delete, so code run by the destructor that tests
        // frmPvJMain finds no window. A window whose close was accepted is left alone here, since
        // deleting it as well would free it twice.
        TfrmPvJMain* form = std::exchange(frmPvJMain, nullptr);
        delete form;
        pv::startupTrace(QStringLiteral("free TfrmPvJMain"));
    }
    if (frmPvJDummyMain) {
        TfrmPvJDummyMain* form = std::exchange(frmPvJDummyMain, nullptr);
        delete form;
        pv::startupTrace(QStringLiteral("free TfrmPvJDummyMain"));
    }
    const auto& table = creationTable();
    // With 53 rows the last index is 52 and the walk starts at 51, which is step 52. The window's
    // row is left out because its free function is empty and calling it would throw.
    // kCreationStepCount has to agree with the table: too large a value reads past its end, too
    // small a one leaves objects unfreed.
    for (int i = kCreationStepCount - 2; i >= 0; --i) {
        const CreationStep& step = table[i];
        // Objects that were not created, or are already gone, are passed over, so this also works
        // after a start that broke off halfway.
        if (!step.className || !step.exists())
            continue;
        step.free();
        pv::startupTrace(QStringLiteral("free ") + QString::fromLatin1(step.className));
    }
    // The detector and drawer hold an object of the photo editor library, which is freed after this.
    PvQjSetImageFormatDetector(nullptr);
    PvQjSetMetafileDrawer(nullptr);
    // These calls take back the remaining hooks set by ConnectEditorServices, so that none of them
    // is left pointing at objects freed above.
    PvJSetPictureLinkDialogs({}, {});
    PvJSetWebSearchHostSource({});
    TframWebSearchTextBox::SetImageSource({});
    // The subsystems were connected before the first object was made and are disconnected after
    // the last is freed, so destructors can still use the connections.
    PvJDisconnectSubsystems();
}

void CloseApplicationMainForm()
{
    // Closing the dummy window takes the ordinary way out through its close handling. Without that
    // window, before step 53 or after the freeing, the program is ended directly.
    if (frmPvJDummyMain)
        frmPvJDummyMain->close();
    else
        ApplicationTerminate();
}

void ShowApplicationMainForm()
{
    // Step 2 hands this function to the base forms, long before step 10 makes dmApplicationMain,
    // so a call in between does nothing.
    if (dmApplicationMain)
        dmApplicationMain->ShowMainWindow();
}
