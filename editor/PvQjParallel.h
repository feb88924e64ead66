#pragma once
// Runs fn(0) ... fn(count - 1) on up to eight threads, the caller's included; returns when all are done.
// For independent picture work (decoding, encoding) that would otherwise hold the main thread.
#include <cstddef>
#include <functional>

void PvQjParallelFor(std::size_t count, const std::function<void(std::size_t)>& fn);
