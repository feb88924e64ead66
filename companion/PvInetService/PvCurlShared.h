#pragma once
// What the libcurl-based callers of this library share.
#include <QString>

// Initialises libcurl once per process, before the first easy handle.
void PvEnsureCurl();

// Exception class name reported for a cancelled transfer.
extern const QString kPvAbortClass;
