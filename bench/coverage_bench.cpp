// Scoring-point coverage over a large bid: a body of about one million
// characters and 300 scoring items, half of them taken from the body's own
// text. Goal: one computation under 200 ms. Beside it, the same computation in
// python3 with the body's n-grams in a set (bench/coverage_reference.py), fed the
// same input; its report must be byte-identical to ours.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string read_all(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The python3 reference: its own computation time (reading the input file and
// starting the interpreter are left out), and whether its report has our bytes.
void BM_PythonSetReference(benchmark::State& state) {
    const auto& in = input();
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vorla-coverage-bench";
    fs::create_directories(dir);
    nlohmann::json j;
    j["body"] = in.body;
    j["outline"] = in.outline;
    j["items"] = nlohmann::json::array();
    for (const auto& it : in.items)
        j["items"].push_back({{"id", it.id}, {"title", it.title}, {"content", it.content}, {"score", it.score},
                              {"sourcePage", nullptr}});
    std::ofstream(dir / "input.json", std::ios::binary) << j.dump();
    const std::string ours = ipc::json::to_text(cv::coverage_of(in.items, in.outline, in.body, {}));
    const fs::path script = fs::path(VORLA_SOURCE_DIR) / "bench" / "coverage_reference.py";
    const std::string cmd =
        "python3 '" + script.string() + "' '" + (dir / "input.json").string() + "' '" + (dir / "out.json").string() + "'";
    double total_ms = 0;
    int runs = 0;
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return state.SkipWithError("python3 did not start");
        char buf[64] = {};
        const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
        if (pclose(p) != 0 || !got) return state.SkipWithError("the python3 reference failed");
        const double ms = std::atof(buf);
        state.SetIterationTime(ms / 1000.0);
        total_ms += ms;
        ++runs;
    }
    std::ofstream(dir / "ours.json", std::ios::binary) << ours;
    const bool same = read_all(dir / "out.json") == ours;
    state.counters["identical_json"] = same ? 1 : 0;
    state.counters["python_ms"] = runs ? total_ms / runs : 0;
    if (!same) state.SkipWithError("the python3 report differs from ours (see /tmp/vorla-coverage-bench)");
}
BENCHMARK(BM_PythonSetReference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
