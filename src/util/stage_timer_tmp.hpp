#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
namespace telka_desktop_lib::util {
struct TmpStage {
    const char* name;
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    explicit TmpStage(const char* n) : name(n) {}
    ~TmpStage() {
        if (!std::getenv("P25_T")) return;
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "[stage] %-24s %8.1f ms\n", name, ms);
    }
};
}
