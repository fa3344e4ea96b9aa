// Scoring-point coverage over a large bid: a body of about one million
// characters and 300 scoring items, half of them taken from the body's own
// text. Goal: one computation under 200 ms.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "json/json_write.hpp"
#include "store/coverage/coverage.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib;
namespace cv = store::coverage;

namespace {

std::string to_utf8(const std::u32string& u) {
    std::string s;
    for (char32_t c : u) util::utf8_append(s, c);
    return s;
}

struct Input {
    std::string body;
    std::vector<std::string> outline;
    std::vector<cv::ScoringInput> items;
};

const Input& input() {
    static const Input in = [] {
        Input x;
        std::mt19937 rng(42);
        // 2,000 common ideographs, sentences of 20 to 60 of them.
        std::uniform_int_distribution<int> cp(0x4E00, 0x4E00 + 1999), len(20, 60);
        std::u32string body;
        while (body.size() < 1000000) {
            if (body.size() % 40000 < 60) {
                std::u32string head = U"第" + std::u32string(1, static_cast<char32_t>(cp(rng))) + U"章";
                for (int i = 0; i < 6; ++i) head += static_cast<char32_t>(cp(rng));
                x.outline.push_back(to_utf8(head));
                body += head + U"\n";
            }
            int n = len(rng);
            for (int i = 0; i < n; ++i) body += static_cast<char32_t>(cp(rng));
            body += U"。\n";
        }
        x.body = to_utf8(body);
        std::uniform_int_distribution<std::size_t> at(0, body.size() - 40);
        for (int i = 0; i < 300; ++i) {
            std::u32string title, content;
            if (i % 2 == 0) {
                std::size_t p = at(rng);
                title = body.substr(p, 6);
                content = body.substr(p, 40);
            } else {
                for (int k = 0; k < 6; ++k) title += static_cast<char32_t>(cp(rng));
                for (int k = 0; k < 40; ++k) content += static_cast<char32_t>(cp(rng));
            }
            cv::ScoringInput item;
            item.id = i + 1;
            item.title = to_utf8(title);
            item.content = to_utf8(content);
            item.score = "5";
            x.items.push_back(std::move(item));
        }
        return x;
    }();
    return in;
}

void BM_CoverageMillionChars(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        auto rep = cv::coverage_of(in.items, in.outline, in.body, {});
        auto text = ipc::json::to_text(rep);
        benchmark::DoNotOptimize(text);
    }
    state.counters["chars"] = static_cast<double>(util::utf8_length(in.body));
}
BENCHMARK(BM_CoverageMillionChars)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
