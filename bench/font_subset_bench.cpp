// Subsetting 3,500 common hanzi out of the installed CJK collections (every
// face), keeping glyph ids; bench/font_subset_bench.sh sets the figures beside
// pyftsubset --retain-gids.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "store/ofd/fontembed.hpp"

using namespace telka_desktop_lib;
namespace fe = store::ofd::fontembed;

// A file that can't be opened comes back as an empty string, which subset_file takes to mean the
// font isn't installed.
static std::string bench_slurp(const char* p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

static std::set<char32_t> bench_hanzi() {
    std::set<char32_t> s;
    // The set's size ends the loop, so it holds the unbroken run 0x4E00 to 0x5BAB, 3,500 code
    // points.
    for (char32_t c = 0x4E00; s.size() < 3500; ++c) s.insert(c);
    return s;
}

// File reading, face listing and the character set stay outside the timed loop, so only subsetting
// is measured.
static void subset_file(benchmark::State& state, const char* path) {
    std::string font = bench_slurp(path);
    if (font.empty()) {
        state.SkipWithError("font not installed");
        return;
    }
    auto faces = fe::read_font_faces(path);
    auto chars = bench_hanzi();
    size_t bytes = 0;
    for (auto _ : state) {
        // Reset on each pass: the library picks the iteration count, and subset_bytes must be one
        // pass over the faces, not a sum that grows with it.
        bytes = 0;
        for (const auto& f : faces) {
            auto r = fe::subset_truetype(font, f.face_index, chars);
            if (!r.ok()) {
                state.SkipWithError(r.error().c_str());
                // Leaves before the counters are set, so a failed face reports no partial size.
                return;
            }
            bytes += r->bytes.size();
        }
    }
    state.counters["faces"] = static_cast<double>(faces.size());
    state.counters["subset_bytes"] = static_cast<double>(bytes);
}

static void BM_SubsetUming(benchmark::State& s) { subset_file(s, "/usr/share/fonts/truetype/arphic/uming.ttc"); }
static void BM_SubsetZenHei(benchmark::State& s) { subset_file(s, "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"); }
BENCHMARK(BM_SubsetUming)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubsetZenHei)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
