// Local OCR engine against tesseract on the same page images, in one run:
// pages per second, median seconds per page and character accuracy
// (1 − edit distance ÷ reference length, white space removed) side by side.
// Driven by bench/ocr_bench.sh, which makes the page images and references.
//
//   ocr_bench DIR   (DIR holds page-NN.png and page-NN.txt; the component must
//                    be installed in the data folder, e.g. by ocr_engine_install)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "store/localocr/engine.hpp"
#include "store/localocr/post.hpp"
#include "util/utf8.hpp"

namespace {

namespace fs = std::filesystem;
namespace lo = telka_desktop_lib::store::localocr;
namespace util = telka_desktop_lib::util;

// Runs the local engine, and tesseract where it is installed, over each PNG of a folder in name
// order and scores both texts against the .txt file of the same name. For every page main adds one
// time and one accuracy to the engine's Column, which prints the summary at the end. Scoring first
// turns each text into code points without white space, so a wrong Chinese character costs one
// edit rather than several bytes, and line breaks cost nothing. A page the local engine cannot
// read ends the run with status 1, before any summary.
std::u32string bench_chars(const std::string& s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        char32_t c = util::utf8_next(s, i);
        if (!util::is_white_space(c)) out.push_back(c);
    }
    return out;
}

// Edit distance with two rows: prev[j] is the cost of turning the first i-1 reference characters
// into the first j recognised ones. A reference of 4 characters recognised with one extra gives 1
// - 1/4 = 0.75. Much surplus text would push the value below 0, so it is clamped.
double bench_accuracy(const std::string& ref, const std::string& got) {
    auto a = bench_chars(ref), b = bench_chars(got);
    // An empty reference would mean dividing by zero; it scores 1 only if nothing was recognised
    // either.
    if (a.empty()) return b.empty() ? 1.0 : 0.0;
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        // After the swap prev holds the row just filled, which is why the result is read from prev
        // and not from cur.
        std::swap(prev, cur);
    }
    return std::max(0.0, 1.0 - static_cast<double>(prev[b.size()]) / static_cast<double>(a.size()));
}

// Binary mode keeps the PNG bytes unchanged. A file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lone dash makes tesseract write its text to standard output, which is read to the end before
// the pipe is closed. If the pipe cannot be opened the result is empty and is scored as such.
std::string run_tesseract(const fs::path& png) {
    std::string cmd = "OMP_THREAD_LIMIT=4 tesseract '" + png.string() + "' - -l chi_sim 2>/dev/null";
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return {};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
    return out;
}

struct Column {
    std::vector<double> secs, acc;
    void print(const char* name) const {
        if (secs.empty()) {
            std::printf("%-10s  (not run)\n", name);
            return;
        }
        // Sorts a copy, since the method is const. For an even count the median is the upper of
        // the two middle values: times 1, 2, 3 and 4 give 3.
        auto s = secs;
        std::sort(s.begin(), s.end());
        double total = 0, acc_sum = 0, acc_min = 1;
        for (double v : secs) total += v;
        for (double v : acc) acc_sum += v, acc_min = std::min(acc_min, v);
        std::printf("%-10s  pages %zu  pages/s %.3f  median s/page %.2f  accuracy mean %.4f  min %.4f\n", name,
                    secs.size(), secs.size() / total, s[s.size() / 2], acc_sum / acc.size(), acc_min);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ocr_bench DIR\n");
        return 2;
    }
    fs::path dir = argv[1];
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") pages.push_back(e.path());
    // Directory order is unspecified, so sorting makes the page lines come out the same way in
    // each run.
    std::sort(pages.begin(), pages.end());
    bool with_tesseract = std::system("command -v tesseract >/dev/null 2>&1") == 0;
    Column local, tess;
    for (const auto& png : pages) {
        // replace_extension changes the path it is called on, hence the copy.
        std::string ref = slurp(fs::path(png).replace_extension(".txt"));
        std::string bytes = slurp(png);
        // The image is already in memory here, and the lines are assembled after t1, so the local
        // time covers recognition alone. The tesseract time below also includes starting the
        // process and reading the file.
        auto t0 = std::chrono::steady_clock::now();
        auto items = lo::recognize_image(bytes);
        auto t1 = std::chrono::steady_clock::now();
        if (!items.ok()) {
            std::fprintf(stderr, "%s: %s\n", png.string().c_str(), items.error().c_str());
            return 1;
        }
        local.secs.push_back(std::chrono::duration<double>(t1 - t0).count());
        local.acc.push_back(bench_accuracy(ref, lo::post::assemble_lines(*items)));
        if (with_tesseract) {
            auto t2 = std::chrono::steady_clock::now();
            std::string out = run_tesseract(png);
            auto t3 = std::chrono::steady_clock::now();
            tess.secs.push_back(std::chrono::duration<double>(t3 - t2).count());
            tess.acc.push_back(bench_accuracy(ref, out));
        }
        std::printf("%s  local %.2fs %.4f", png.filename().string().c_str(), local.secs.back(), local.acc.back());
        if (with_tesseract) std::printf("  tesseract %.2fs %.4f", tess.secs.back(), tess.acc.back());
        std::printf("\n");
    }
    local.print("local");
    tess.print("tesseract");
    return 0;
}
