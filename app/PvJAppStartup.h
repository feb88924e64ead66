#pragma once
// The start-up and release sequences of the program: splash progress, the library preload, the fixed
// creation table of the long-lived objects, the loading of session data after sign-in, and the
// release in exact reverse order.
//
// Environment (automated runs): PV_STARTUP_TRACE=<file> appends one line per library load, splash text,
// creation, release and loading step; PV_STARTUP_TIMING=1 prints "PVJOTARA_<MARK> <ns>" (monotonic
// clock) on stderr: OBJECTS_CREATED once every object of the creation table exists, SPLASH_SHOWN and
// MAIN_WINDOW_SHOWN once each window was first painted on screen.
#include <QString>
#include <QStringList>

inline constexpr int kSplashStepCount = 66;
inline constexpr int kCreationStepCount = 53;

// The percentage shown for a step counter (rounded half to even).
int SplashPercent(int counter);
int SplashStepCounter();
void ShowSplashProgress(const QString& text);

// The libraries in the order they are loaded.
QStringList PreloadLibraryNames();
// Those of them loaded only when an export is first bound: the HTML library brings the web engine,
// which costs time and much memory and serves no window until an HTML view is used.
QStringList FirstUseLibraryNames();
// The web engine's web views share one GL context with the application. The application makes it
// only when asked before it exists, which would load the GL driver at every start: it is made here,
// on the main thread, just before the HTML library brings the engine in.
void PrepareWebEngine();
// Loads the libraries, or names those of first use to the binder (a missing file still stops
// start-up), one splash step each.
void PreloadServiceLibraries();
void OverrideUIResourceStrings();
// The program's text for a built-in text of the ribbon, navigation-bar and printing controls.
QString UIResourceString(const QString& builtIn);

// The data steps of every subsystem and the provider lists they store, registered with the
// database module (creation and upgrade run them, the sign-in repair runs the seed steps); a
// second call registers them afresh. Called by CreateApplicationObjects.
void RegisterVersionSteps();

// exeName: the program file (the path controller's base).
void CreateApplicationObjects(const QString& exeName);
// The class created by each step (empty for the steps without an object).
QStringList CreationTableClassNames();
void LoadSessionData();
void FreeApplicationObjects();
void CloseApplicationMainForm();
void ShowApplicationMainForm();

namespace pv {
void startupTrace(const QString& line);
// Prints the mark when PV_STARTUP_TIMING is set.
void startupTiming(const char* mark);
// When PV_STARTUP_TIMING is set, marks the main window's first painting.
void watchMainWindowShown();
}
