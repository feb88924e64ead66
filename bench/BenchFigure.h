#pragma once
// The benches' figures: ten runs, their median, minimum and maximum in milliseconds.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

struct PvBenchFigure {
    double Median = 0;
    double Min = 0;
    double Max = 0;
};

// Runs f(i) for i = 0 to 9.
template <class F>
PvBenchFigure PvBenchMeasure(F&& f)
{
    std::vector<double> runs;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        f(i);
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    return {(runs[4] + runs[5]) / 2, runs.front(), runs.back()};
}

// Measures f and prints "what  median … ms (min …, max …)".
template <class F>
void PvBenchPrintFigure(const char* what, F&& f)
{
    const PvBenchFigure r = PvBenchMeasure(f);
    std::printf("%-52s median %8.2f ms  (min %8.2f, max %8.2f)\n", what, r.Median, r.Min, r.Max);
    std::fflush(stdout);
}
