#pragma once

// Iteration timing for the benchmarks that compare an operation with a floor measured in the
// same run: each timer keeps the best iteration under its key, and ratioTo reports the best
// iteration over the best of the floor as the counter x_floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

namespace benchtimer {

inline std::map<std::string, double> &bestTimes()
{
    static std::map<std::string, double> best;
    return best;
}

class IterationTimer
{
public:
    IterationTimer(benchmark::State &state, std::string key) : m_state(state), m_key(std::move(key)) {}
    ~IterationTimer()
    {
        auto &best = bestTimes();
        if (m_best > 0 && (!best.count(m_key) || m_best < best[m_key]))
            best[m_key] = m_best;
    }
    void start() { m_t0 = std::chrono::steady_clock::now(); }
    void stop()
    {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_t0).count();
        m_state.SetIterationTime(s);
        m_best = m_best == 0 ? s : std::min(m_best, s);
    }
    void ratioTo(const std::string &floor) const
    {
        auto &best = bestTimes();
        if (best.count(floor) && best[floor] > 0)
            m_state.counters["x_floor"] = m_best / best[floor];
    }

private:
    benchmark::State &m_state;
    std::string m_key;
    std::chrono::steady_clock::time_point m_t0;
    double m_best = 0;
};

} // namespace benchtimer
