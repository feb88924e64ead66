#pragma once
// Opens search windows and keeps the default web search engine (0 the first engine button, 1 the second).
#include <cstdint>

class TPvJSearchManager {
public:
    std::int16_t GetDefaultSearchEngine() const;
    void SetDefaultSearchEngine(std::int16_t value);
};
