#pragma once
// What the libcurl-based callers of this library share.
#include <QString>

// Initialises libcurl once per process, before the first easy handle.
void PvEnsureCurl();

// The process's HTTP connection cache, shared by every transfer of this library: a caller's next
// request to the same server (same proxy and TLS settings) goes out on the kept-alive connection
// instead of a new one. Safe to use from any thread; null if libcurl could not make it.
void* PvCurlConnectionShare();

// Exception class name reported for a cancelled transfer.
extern const QString kPvAbortClass;
