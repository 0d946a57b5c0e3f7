// The median time of a piece of work over rounds, for the benchmarks that time inside a process.
#pragma once
#include <algorithm>
#include <chrono>
#include <vector>

template <typename F> static double median_ms(int rounds, F work)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; i++) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
