#include "random.h"

#include <chrono>
#include <random>

namespace {

std::function<int(int)> &testDraw()
{
    static std::function<int(int)> draw;
    return draw;
}

std::mt19937_64 &engine()
{
    static std::mt19937_64 e = [] {
        std::random_device device;
        const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        std::seed_seq seq {std::uint64_t(device()), std::uint64_t(ticks), std::uint64_t(ticks >> 32)};
        return std::mt19937_64(seq);
    }();
    return e;
}

} // namespace

int RandomInt(int bound)
{
    if (bound <= 1)
        return 0;
    if (testDraw()) {
        const int v = testDraw()(bound);
        return v < 0 ? 0 : (v >= bound ? bound - 1 : v);
    }
    return std::uniform_int_distribution<int>(0, bound - 1)(engine());
}

double RandomFraction()
{
    return RandomInt(32768) / 32768.0;
}

void SetRandomForTesting(std::function<int(int)> draw)
{
    testDraw() = std::move(draw);
}
