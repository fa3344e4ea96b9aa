// The duplicate-text check on large texts: a 600,000-character bid against
// three 600,000-character outside texts (the index and the self-join called
// directly, no gathering cap), beside a python3 reference with plain sets and
// `comm -12` over sorted shingle files, in the same run. The reference must
// find the same pairs and matches; the counters give the times and the ratio
// (goal: under 1 s, and 10x faster than the python3 reference).
// VORLA_DEDUP_BENCH_LAPS=1 prints the time of each step to standard error.
//
// Measured 2026-12-17 on a shared 8-core machine, load average about 30 (eight
// builds beside it), thresholds 50/75/95: 1.34/0.93/1.15 s beside python3's
// 14.6/13.2/13.5 s (10.8x, 14.1x, 11.7x), identical pairs (795/624/260) and
// matches (1,262/979/426); comm -12 over the whole texts 0.23 to 0.38 s. Hash
// maps for the token order and the index had taken 4 to 6 s (2.4x to 3.8x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "store/dedup/dedup.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib;
namespace dedup = store::dedup;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChars = 600000;

// Paragraphs of 20 to 60 ideographs from a 2,500-character vocabulary; about
// one in twenty copies an earlier paragraph (or one of `donor`) with a few
// characters changed, as reused boiler-plate does.
std::vector<std::string> make_text(std::uint32_t seed, const std::vector<std::string>* donor) {
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    std::size_t total = 0;
    while (total < kChars) {
        std::u32string p;
        const std::vector<std::string>* from = donor && rng() % 2 ? donor : &out;
        if (!from->empty() && rng() % 20 == 0) {
            const std::string& src = (*from)[rng() % from->size()];
            for (std::size_t i = 0; i < src.size();) p.push_back(util::utf8_next(src, i));
            for (int m = rng() % 3; m > 0; --m) p[rng() % p.size()] = 0x4E00 + rng() % 2500;
        } else {
            for (int n = 20 + rng() % 41; n > 0; --n) p.push_back(0x4E00 + rng() % 2500);
        }
        std::string s;
        for (char32_t c : p) util::utf8_append(s, c);
        total += p.size();
        out.push_back(std::move(s));
    }
    return out;
}

struct Corpus {
    std::vector<std::string> bid;
    std::vector<std::vector<std::string>> outside;
    fs::path dir;
};

const Corpus& corpus() {
    static Corpus c = [] {
        Corpus k;
        k.bid = make_text(1, nullptr);
        for (std::uint32_t i = 0; i < 3; ++i) k.outside.push_back(make_text(10 + i, &k.bid));
        k.dir = fs::temp_directory_path() / "vorla-dedup-bench";
        fs::create_directories(k.dir);
        auto write = [&](const std::string& name, const std::vector<std::string>& paras) {
            std::ofstream f(k.dir / name);
            for (const auto& p : paras) f << p << "\n";
        };
        write("bid.txt", k.bid);
        for (std::size_t i = 0; i < 3; ++i) write("outside" + std::to_string(i) + ".txt", k.outside[i]);
        return k;
    }();
    return c;
}

struct Outcome {
    std::size_t pairs = 0, matches = 0;
};

Outcome run_ours(const Corpus& c, std::int64_t k) {
    auto t0 = std::chrono::steady_clock::now();
    auto lap = [&](const char* what) {
        if (std::getenv("VORLA_DEDUP_BENCH_LAPS"))
            std::fprintf(stderr, "%s %.3f\n", what,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    };
    std::vector<dedup::ShingleSet> sets;
    sets.reserve(c.bid.size());
    for (const auto& p : c.bid) {
        auto s = dedup::shingles(p);
        if (s.size() < dedup::kMinShingles) s.clear();
        sets.push_back(std::move(s));
    }
    Outcome o;
    lap("shingles");
    o.pairs = dedup::similar_pairs(sets, k).size();
    lap("self-join");
    std::vector<dedup::DupItem> items;
    for (const auto& text : c.outside)
        for (const auto& p : text) items.push_back({"", p, "history", dedup::shingles(p)});
    lap("outside shingles");
    auto index = dedup::build_index(std::move(items));
    lap("index");
    for (const auto& s : sets) o.matches += dedup::query_index(index, s, k).size();
    lap("queries");
    return o;
}

const char* kReference = R"PY(
import sys
k = int(sys.argv[1]); d = sys.argv[2]
def sh(p):
    cs = [c for c in p if ord(c) >= 0x80]
    return {''.join(cs[i:i+3]) for i in range(len(cs) - 2)}
def load(n):
    return [l.rstrip('\n') for l in open(d + '/' + n, encoding='utf-8')]
bid = [sh(p) for p in load('bid.txt')]
bid = [s if len(s) >= 10 else set() for s in bid]
def ok(c, u): return u > 0 and c * 100 >= k * u
post = {}
pairs = 0
for j, s in enumerate(bid):
    seen = set()
    for x in s:
        for i in post.get(x, ()):
            if i in seen: continue
            seen.add(i)
            c = len(s & bid[i])
            if ok(c, len(s) + len(bid[i]) - c): pairs += 1
    for x in s: post.setdefault(x, []).append(j)
items = [sh(p) for n in range(3) for p in load('outside%d.txt' % n)]
ipost = {}
for i, s in enumerate(items):
    for x in s: ipost.setdefault(x, []).append(i)
matches = 0
for s in bid:
    if not s: continue
    cnt = {}
    for x in s:
        for i in ipost.get(x, ()): cnt[i] = cnt.get(i, 0) + 1
    matches += sum(1 for i, c in cnt.items() if ok(c, len(items[i]) + len(s) - c))
print(pairs, matches)
)PY";

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

static void BM_DedupLargeTexts(benchmark::State& state) {
    const Corpus& c = corpus();
    const std::int64_t k = state.range(0);
    Outcome ours;
    double ours_s = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ours = run_ours(c, k);
        ours_s = seconds_since(t0);
    }
    // The reference, once, in the same run.
    fs::path script = c.dir / "reference.py";
    std::ofstream(script) << kReference;
    fs::path out = c.dir / "reference.out";
    auto t0 = std::chrono::steady_clock::now();
    std::string cmd = "python3 " + script.string() + " " + std::to_string(k) + " " + c.dir.string() + " > " +
                      out.string();
    if (std::system(cmd.c_str()) != 0) return state.SkipWithError("python3 reference failed");
    double py_s = seconds_since(t0);
    std::size_t py_pairs = 0, py_matches = 0;
    std::ifstream(out) >> py_pairs >> py_matches;
    if (py_pairs != ours.pairs || py_matches != ours.matches)
        return state.SkipWithError(("results differ: ours " + std::to_string(ours.pairs) + "/" +
                                    std::to_string(ours.matches) + ", reference " + std::to_string(py_pairs) + "/" +
                                    std::to_string(py_matches)).c_str());
    // comm -12 over the whole texts' sorted shingle files: the floor of a set intersection.
    auto write_shingles = [&](const std::vector<std::string>& paras, const fs::path& p) {
        std::set<std::string> all;
        for (const auto& para : paras)
            for (auto s : dedup::shingles(para)) all.insert(dedup::shingle_text(s));
        std::ofstream f(p);
        for (const auto& s : all) f << s << "\n";
    };
    write_shingles(c.bid, c.dir / "bid.sh");
    for (std::size_t i = 0; i < 3; ++i) write_shingles(c.outside[i], c.dir / ("o" + std::to_string(i) + ".sh"));
    t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < 3; ++i) {
        std::string comm = "LC_ALL=C comm -12 " + (c.dir / "bid.sh").string() + " " +
                           (c.dir / ("o" + std::to_string(i) + ".sh")).string() + " > /dev/null";
        if (std::system(comm.c_str()) != 0) return state.SkipWithError("comm failed");
    }
    double comm_s = seconds_since(t0);
    state.counters["pairs"] = static_cast<double>(ours.pairs);
    state.counters["matches"] = static_cast<double>(ours.matches);
    state.counters["ours_s"] = ours_s;
    state.counters["python_s"] = py_s;
    state.counters["comm_s"] = comm_s;
    state.counters["python_over_ours"] = py_s / ours_s;
}
BENCHMARK(BM_DedupLargeTexts)->Arg(50)->Arg(75)->Arg(95)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
