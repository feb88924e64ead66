#pragma once
// The start-up and release sequences of the program: splash progress, the library preload, the fixed
// creation table of the long-lived objects, the loading of session data after sign-in, and the
// release in exact reverse order.
//
// Environment (automated runs): PV_STARTUP_TRACE=<file> appends one line per library load, splash text,
// creation, release and loading step; PV_STARTUP_TIMING=1 prints "PVJOTARA_OBJECTS_CREATED <ns>"
// (monotonic clock) on stderr once every object of the creation table exists.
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
}
