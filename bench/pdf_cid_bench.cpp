// First `tender_extract_text` of a tender whose CJK text uses embedded TrueType
// (CID) subsets, as Word and WPS write them, at 60, 300 and 2,000 pages: a fresh
// `vorla-cli` process per call, beside `pdftotext -layout` and `mutool draw -F
// txt` on the same file in the same run. Prints the median wall seconds of a few
// runs and the peak resident memory of each, and our time divided by
// pdftotext's (goal: at most 1.0, memory flat in the page count).
//
// The PDFs come from bench/cid_pdf_maker.py (WenQuanYi Zen Hei subset embedded
// as CIDFontType2 under Identity-H with a ToUnicode map): LibreOffice here
// writes that font as simple TrueType subsets, which is not what Word writes.
//
// Measured 2026-12-17 on the shared 8-core machine (load average 10 to 25), median
// of 3, seconds and ratio to pdftotext (peak MiB):
//   60 pages:   workers 0.79 (3.4x, 27.6), in-process 0.68 (3.0x, 27.6), pdftotext 0.23 (10.4)
//   300 pages:  workers 1.15 (2.8x, 31.0), in-process 1.41 (3.4x, 31.9), pdftotext 0.42 (11.2)
//   2000 pages: workers 5.38 (2.5x, 60.3), in-process 6.78 (3.1x, 63.9), pdftotext 2.17 (13.8)
// A trivial vorla-cli command takes about 0.3 s here, and closing the store
// checkpoints its WAL with an fdatasync of the database that took 0.25 s: most
// of the 60-page figure is the process, not the reading.
//
// Instruction counts (callgrind, 60 pages, in-process; load-independent):
// 1.28 G for the whole process, of which 0.65 G (51 %) is FreeType loading glyph
// outlines for PDFium's character boxes: 109,539 loads for about 55,000
// characters, once when the page is parsed and again for its text page (PDFium
// keeps the boxes of codes below 256 only, and CID codes are above). Our own code
// is about 6 %, the loader of the 84 shared libraries 3.5 %. Keeping the previous
// page open so its fonts stay cached changed nothing (the pages share one font
// object already). Same day, later, load average 28 to 32 with a test run beside
// it, median of 3: 60 pages workers 2.36 s (2.6x), in-process 1.83 s (2.0x),
// pdftotext 0.90 s, mutool 0.86 s; 300 pages workers 3.70 s (2.8x), in-process
// 5.02 s, pdftotext 1.32 s, mutool 0.98 s; peak 30 to 34 MiB. Without the test
// run, load average 26: 60 pages workers 0.84 s, in-process 0.70 s, pdftotext
// 0.18 s (3.8x to 4.6x); 300 pages 1.59 s and 1.56 s beside 0.45 s (3.5x).
//
// 2026-12-18, start-up: callgrind puts 85 % of a trivial command's 57.6 M
// instructions in the dynamic loader binding 86 libraries (Debian builds them
// with immediate binding). With libcurl and libsecret/GLib opened on first use
// the tool links 60 and a trivial command takes 39.4 M instructions (-32 %);
// 60 pages in-process, CPU time median of 5 pairs, load average 28 to 34:
// 0.43 s -> 0.39 s. Whole-process runs, median of 5 (60 p) or 3, load average
// 29 to 36, workers automatic (one at this load), wall s / CPU s / peak MiB:
//   60 p:   before 1.98 / 0.52 / 31.3, after 2.03 / 0.49 / 27.5,
//           pdftotext 0.86 / 0.13 / 10.4, mutool 0.93 / 0.12 / 10.6
//   300 p:  before 3.87 / 1.07 / 34.1, after 4.93 / 1.21 / 30.5 (noise: 3 runs),
//           pdftotext 1.31 / 0.34 / 11.1, mutool 1.05 / 0.20 / 10.9
//   2000 p: before 26.2 / 6.06 / 60.8, after 26.8 / 6.07 / 56.8,
//           pdftotext 12.4 / 2.03 / 13.6, mutool 10.6 / 1.48 / 12.9
// At this load the wall time is mostly waiting for a processor (a trivial
// command: 0.1 s of CPU, 1.1 to 1.5 s of wall). The rest of a page is PDFium and
// the FreeType it binds (the system one: its FT_ calls resolve to the library
// the program links; loading PDFium with its own symbols first changed nothing
// measurable), about 60 % of the CPU time; malloc and page faults about 25 %.
//
// 2026-12-18, the glyph-metrics cache in front of PDFium's FreeType calls (see
// docs/pdf-reading.md), pages spilled to a temporary file until assembly, the
// document closed before assembly, one bounded-text call a page. One run, median
// of 3, load average 18 to 21 (other builds beside it), this build beside the one
// before (PDF_CID_BENCH_BASELINE), seconds (ratio to pdftotext, peak MiB):
//   60 p:   in-process 0.228 (1.96x, 27.1), before 0.453 (3.89x, 27.9);
//           workers auto 0.413 (3.55x), before 0.421; pdftotext 0.116 (10.5), mutool 0.112
//   300 p:  in-process 0.616 (1.94x, 30.2), before 1.098 (3.46x, 32.0);
//           workers auto 0.674 (2.12x), before 0.723; pdftotext 0.317 (11.2), mutool 0.207
//   2000 p: workers auto 1.986 (1.10x, 54.5), before 3.360 (1.86x, 57.2);
//           in-process 2.827 (1.57x, 55.8), before 5.420 (3.00x, 64.4);
//           pdftotext 1.805 (14.0), mutool 0.953 (13.3)
// Instructions (callgrind, 60 p, in-process, whole process): 1.26 G before, 0.62 G
// with the glyph cache, 0.57 G with all of it (pdftotext -layout: 0.32 G, mutool
// 0.32 G). The output is byte-identical before and after (the three sizes, a
// LibreOffice PDF, a turned copy, the OFD fixtures; layout on and off, workers 0
// and 3). Peak memory still grows with the pages: the heap of the reading is
// PDFium's object store of the open document (about 6 KiB a page) and the answer.
//
// 2026-12-18, later: readers let go of PDFium's page objects every 250 pages, the
// parent reads the first page before forking, workers only from 100 pages on, the
// answer moved rather than copied at the end. The machine was shared by seven
// builds (load average 13 to 22); the same in-process path measured 0.68 s and
// 0.95 s in one interleaved run, so the times below differ by noise more than by
// the change. This build beside the one before, median of 3, seconds (ratio to
// pdftotext, peak MiB), load 20 to 16:
//   60 p:   workers auto 0.579 (3.40x, 27.2), before 0.729 (4.28x, 28.6);
//           in-process 0.550 (3.23x, 27.2), before 0.850 (5.00x, 28.1); pdftotext 0.170 (10.5)
//   300 p:  workers auto 1.249 (3.54x, 29.6), before 0.926 (2.63x, 31.5);
//           in-process 1.127 (3.20x, 29.9), before 0.733 (2.08x, 31.6); pdftotext 0.353 (11.1)
//   2000 p: workers auto 3.120 (1.39x, 47.7), before 6.114 (2.72x, 55.2);
//           in-process 5.099 (2.27x, 47.4), before 7.006 (3.12x, 56.8); pdftotext 2.248 (14.0)
// Runs interleaved by hand (each run of each reader in turn, median of 5 to 7,
// load 13 to 19) gave for 60 pages in-process 0.32 to 0.68 s and one
// worker 0.40 s, two 0.54 s, four 0.60 s: workers do not pay there, so they start
// at 100 pages; for 300 pages one worker 1.39 s against 1.71 s in-process.
// Peak memory at 2,000 pages falls by 8 to 9 MiB: RSS sampled every 2 ms while
// reading in-process goes from 29 to 33 MiB (before: 29 to 40). What still grows
// is the answer itself: the page texts and their JSON held together at the end
// take it from 33 to 47 MiB (about 6 MiB of text at 2,000 pages, the JSON grown
// by doubling).
//
// 2026-12-18, the answer not held whole: assembled pages wait in a temporary file
// and the cache rows and the answer are written from it page by page (vorla-cli
// takes the answer in 64 KiB pieces on standard output). This build beside the one
// before in one run, median of 5, load average 7.7 to 7.0 (other helpers' builds
// beside it), seconds (ratio to pdftotext, peak MiB):
//   60 p:   workers auto 0.170 (1.98x, 27.3), before 0.146 (1.70x, 28.3);
//           in-process 0.186 (2.16x, 27.4), before 0.177 (2.05x, 28.3); pdftotext 0.086 (10.6)
//   300 p:  workers auto 0.319 (1.47x, 28.5), before 0.366 (1.68x, 30.6);
//           in-process 0.577 (2.65x, 28.9), before 0.417 (1.92x, 31.1); pdftotext 0.217 (11.4)
//   2000 p: workers auto 1.522 (0.88x, 32.6), before 1.316 (0.76x, 48.7);
//           in-process 2.843 (1.65x, 32.0), before 2.817 (1.64x, 48.5); pdftotext 1.721 (14.1)
// A second run, load 7.6 to 6.2: 60 p 0.205 / 0.244 s (2.50x / 2.98x, 27.2) beside
// 0.194 / 0.184 (28.4); 300 p 0.347 / 0.368 (1.74x / 1.84x, 28.7) beside 0.230 /
// 0.325 (30.6); 2000 p 0.846 / 1.878 (0.73x / 1.63x, 32.6) beside 0.863 / 1.956
// (49.2); pdftotext 0.082, 0.200, 1.155. Instructions (callgrind, 60 p, in-process,
// whole process): 571.0 M before, 571.5 M after, so the times move with the load,
// not with the change.
// With the pages of a short document kept in memory (up to 1 MiB), load 6.8 to 5.4,
// workers auto / in-process beside before: 60 p 0.183 / 0.175 (2.44x / 2.34x, 27.2)
// beside 0.161 / 0.182 (28.4); 300 p 0.292 / 0.449 (1.29x / 1.99x, 28.7) beside
// 0.269 / 0.380 (31.3); 2000 p 0.928 / 1.809 (0.76x / 1.49x, 33.0) beside 0.886 /
// 1.854 (49.7); pdftotext 0.075, 0.226, 1.217.
// Peak memory from 60 to 2,000 pages now grows by 5 MiB (before: 20 MiB). What is
// left grows during the reading, in the reading thread's malloc arena (about 2 KB
// a page), the same with the layout rebuild off, with reopening every 100 pages and
// without the glyph cache. The live heap stays flat (massif, 600 pages: at most
// 5.7 MB, saw-toothed by the reopenings): fragmentation, which malloc_trim at every
// reopening did not give back.
// Workers below 100 pages, 60 pages, runs given priority (nice -n -15) so that
// the load of the other helpers weighs less, median of 11, load 10: in-process
// 0.198 s, 2 workers 0.216 s, 3 workers 0.233 s, 4 workers 0.268 s, pdftotext
// 0.091 s; a trivial vorla-cli command takes 0.08 s there, as long as the whole
// pdftotext. The threshold stays at 100 pages.
//
// 2026-12-19, the worker count from the pages and the processors alone (one worker
// per 16 pages from 24 pages on, at most one fewer than the processors and 7; the
// idle-processor count gave one worker at any load above the processor count and
// none below 100 pages), a flat glyph table, line building without sorting what
// is in order (572 M to 555 M instructions at 60 pages in-process, callgrind).
// Output byte-identical to the build before on 252 file × mode pairs (the three
// sizes, a LibreOffice PDF and a turned copy, the 25 OFD fixtures; layout on, off
// and no-hf; workers automatic, 0 and 3). This build beside the one before in one
// run, median of 7, seconds (ratio to pdftotext, peak MiB):
//   load 12 to 14:
//   60 p:   workers auto 0.109 (1.22x, 27.9), before 0.176 (1.98x, 27.6); in-process 0.167; pdftotext 0.089, mutool 0.081
//   300 p:  workers auto 0.345 (0.93x, 28.9), before 0.359 (0.96x, 28.7); in-process 0.638; pdftotext 0.373, mutool 0.256
//   2000 p: workers auto 0.847 (0.36x, 33.8), before 1.640 (0.70x, 32.8); in-process 3.593; pdftotext 2.355, mutool 1.722
//   load 18 to 21:
//   60 p:   workers auto 0.153 (1.71x, 27.9), before 0.373 (4.16x, 27.5); pdftotext 0.090, mutool 0.087
//   300 p:  workers auto 0.386 (1.06x, 28.9), before 0.525 (1.43x, 28.7); pdftotext 0.366, mutool 0.296
//   2000 p: workers auto 1.782 (0.75x, 33.4), before 2.102 (0.89x, 33.4); pdftotext 2.366, mutool 1.936
//   load 7 to 6 (this build alone, median of 7): 60 p 0.109 (1.66x, 27.9), in-process 0.168;
//   300 p 0.182 (0.48x, 28.9), in-process 0.584; 2000 p 0.853 (0.37x, 33.3), in-process 3.835;
//   pdftotext 0.066 / 0.380 / 2.323, mutool 0.073 / 0.276 / 1.563
// Pinned to two processors (taskset -c 6,7, load 14 to 18, median of 9): 60 p one
// worker 0.145 s, in-process 0.195; 300 p 0.578 and 0.679; pdftotext 0.095, 0.392.
// At 60 pages the reading is about a third of the call: a scheduler trace (load
// 15) gave 63 ms from the process start to the reading (the loader binding 60
// libraries, 45 pool threads, the store opened), 47 ms reading, 46 ms after it
// (the cache rows' commit and the store's close, mostly waiting for the disk).
// Peak memory still grows by about 6 MiB from 60 to 2,000 pages (pdftotext by
// 3.4): the anonymous memory of every reader grows while it reads, the same with
// the layout off, reopening every 25 pages or one malloc arena.
// 2026-12-19, later: the process's fixed cost (libtiff, libarchive, libcrypto, libzip
// and ICU opened on first use, spdlog and fmt compiled in, SQLite from its static
// archive: 20 lines of ldd instead of 39). Output byte-identical to the build
// before (the three sizes; workers automatic, 0 and 3; layout on and off; the log
// lines too). This build beside the one before in one run, median of 7, load 8 to 5,
// seconds (ratio to pdftotext, peak MiB):
//   60 p:   workers auto 0.060 (0.69x, 18.5), before 0.081 (0.93x, 22.6); in-process 0.122 (1.42x),
//           before 0.132; pdftotext 0.087 (10.7), mutool 0.071 (10.7)
//   300 p:  workers auto 0.133 (0.40x, 19.8), before 0.132 (0.40x, 23.6); in-process 0.515,
//           before 0.546; pdftotext 0.329 (11.4), mutool 0.255 (11.1)
//   2000 p: workers auto 0.666 (0.38x, 24.0), before 0.653 (0.37x, 28.0); in-process 3.111,
//           before 2.882; pdftotext 1.755 (14.2), mutool 1.244 (13.4)
// An earlier run of the same pair (load 8, without ICU opened lazily): 60 p 0.074
// (0.79x, 19.2) beside 0.077 (0.82x, 22.7), pdftotext 0.094. Peak memory is 4 MiB
// lower at every size (the libraries not mapped); from 60 to 2,000 pages it still
// grows by 5.5 MiB (pdftotext by 3.5). At 60 pages the workers pay at this load:
// 0.060 s against 0.122 s in-process.
//
//   build/pdf_cid_bench [pages…]      (default 60 300 2000)
//   PDF_CID_BENCH_RUNS=n runs each reader n times (default 3, median shown).
//   PDF_CID_BENCH_KEEP=dir keeps the generated PDFs there for profiling.
//   PDF_CID_BENCH_BASELINE=path/to/vorla-cli times another build beside this one
//   (before/after figures from one run).
//   PDF_CID_BENCH_WORKERS="2 4" also times this build with those worker counts.
// VORLA_PDF_WORKERS=0 read in-process until PDFium's pages moved to bounded
// workers; it now reads with one worker (the "WORKERS=0" rows). One run of both
// (2026-12-28, load 25, median of 5, before = the build without the move):
//   3 p: 0.046 s (before 0.039), 50 p: 0.066 (0.078), 300 p: 0.199 (0.184);
//   WORKERS=0: 3 p 0.048 (0.042 in-process), 50 p 0.113 (0.106), 300 p 0.414 (0.343).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

namespace fs = std::filesystem;

namespace {

struct Run {
    double secs = 0;
    long peak_kib = 0;
    int code = -1;
};

// Runs argv with extra environment; wall time and the child's peak resident memory.
Run timed_once(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Run r;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        std::vector<char*> av;
        for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        ::execvp(av[0], av.data());
        _exit(127);
    }
    int st = 0;
    struct rusage ru {};
    ::wait4(pid, &st, 0, &ru);
    r.secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peak_kib = ru.ru_maxrss;
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

int g_runs = 3;

// The run with the median time of g_runs; the largest peak memory of them.
Run timed(const std::function<std::vector<std::string>()>& make_argv, const std::vector<std::string>& env) {
    std::vector<Run> rs;
    for (int i = 0; i < g_runs; ++i) rs.push_back(timed_once(make_argv(), env));
    long peak = 0;
    int code = 0;
    for (const auto& r : rs) {
        peak = std::max(peak, r.peak_kib);
        if (r.code != 0) code = r.code;
    }
    std::sort(rs.begin(), rs.end(), [](const Run& a, const Run& b) { return a.secs < b.secs; });
    Run m = rs[rs.size() / 2];
    m.peak_kib = peak;
    m.code = code;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {60, 300, 2000};
    if (const char* r = std::getenv("PDF_CID_BENCH_RUNS"); r && std::atoi(r) > 0) g_runs = std::atoi(r);

    fs::path exe = fs::read_symlink("/proc/self/exe");
    fs::path cli = exe.parent_path() / "vorla-cli";
    vorla_test::CommandEnv env;
    fs::path dir = env.root();
    const std::string maker = std::string(VORLA_SOURCE_DIR) + "/bench/cid_pdf_maker.py";
    int st = 0;
    for (int n : sizes) {
        fs::path pdf = dir / ("cid" + std::to_string(n) + ".pdf");
        vorla_test::run_cmd("python3 " + maker + " " + pdf.string() + " " + std::to_string(n) + " 2>&1", &st);
        if (st != 0 || !fs::exists(pdf)) {
            std::fprintf(stderr, "could not write the bench PDF (python3, fonts-wqy-zenhei)\n");
            return 1;
        }
    }
    std::string fonts = vorla_test::run_cmd("pdffonts " + (dir / ("cid" + std::to_string(sizes[0]) + ".pdf")).string() + " 2>/dev/null");
    std::printf("fonts of the generated tender:\n%s\n", fonts.c_str());
    if (fonts.find("CID TrueType") == std::string::npos) std::printf("warning: the font is not a CID TrueType font\n");

    auto home = vorla_test::home_env(env.home());
    std::printf("%6s %-26s %9s %10s %8s\n", "pages", "reader", "seconds", "peak MiB", "ratio");
    for (int n : sizes) {
        fs::path pdf = dir / ("cid" + std::to_string(n) + ".pdf");
        std::vector<std::pair<std::string, std::vector<std::string>>> modes = {
            {"vorla (workers auto)", {}}, {"vorla (WORKERS=0)", {"VORLA_PDF_WORKERS=0"}}};
        // PDF_CID_BENCH_WORKERS="2 4" adds rows with those worker counts (1 reads
        // with one worker, as 0 does).
        if (const char* ws = std::getenv("PDF_CID_BENCH_WORKERS"); ws && *ws) {
            for (const char* p = ws; *p;) {
                char* end = nullptr;
                long k = std::strtol(p, &end, 10);
                if (end == p) break;
                if (k >= 2) modes.push_back({"vorla (" + std::to_string(k) + " workers)", {"VORLA_PDF_WORKERS=" + std::to_string(k)}});
                p = end;
            }
        }
        const char* baseline = std::getenv("PDF_CID_BENCH_BASELINE");
        if (baseline && *baseline) {
            modes.push_back({"baseline (workers auto)", {}});
            modes.push_back({"baseline (WORKERS=0)", {"VORLA_PDF_WORKERS=0"}});
        }
        Run pt = timed([&]() -> std::vector<std::string> { return {"pdftotext", "-layout", pdf.string(), "/dev/null"}; }, {});
        Run mu = timed([&]() -> std::vector<std::string> {
            return {"mutool", "draw", "-F", "txt", "-o", "/dev/null", pdf.string()};
        }, {});
        for (auto& [name, extra] : modes) {
            auto e = home;
            e.insert(e.end(), extra.begin(), extra.end());
            // Each run reads a fresh row: the first call extracts.
            const std::string prog = name.rfind("baseline", 0) == 0 ? std::string(baseline) : cli.string();
            Run ours = timed([&]() -> std::vector<std::string> {
                return {prog, "tender_extract_text", "{\"fileId\":" + std::to_string(env.add_tender_file(pdf)) + "}"};
            }, e);
            std::printf("%6d %-26s %9.3f %10.1f %8.2f%s\n", n, name.c_str(), ours.secs, ours.peak_kib / 1024.0,
                        pt.secs > 0 ? ours.secs / pt.secs : 0.0, ours.code == 0 ? "" : "  (failed)");
        }
        std::printf("%6d %-26s %9.3f %10.1f %8.2f\n", n, "pdftotext -layout", pt.secs, pt.peak_kib / 1024.0, 1.0);
        std::printf("%6d %-26s %9.3f %10.1f %8.2f%s\n", n, "mutool draw -F txt", mu.secs, mu.peak_kib / 1024.0,
                    pt.secs > 0 ? mu.secs / pt.secs : 0.0, mu.code == 0 ? "" : "  (failed)");
    }
    if (const char* keep = std::getenv("PDF_CID_BENCH_KEEP"); keep && *keep) {
        fs::create_directories(keep);
        for (int n : sizes) fs::copy_file(dir / ("cid" + std::to_string(n) + ".pdf"), fs::path(keep) / ("cid" + std::to_string(n) + ".pdf"),
                                          fs::copy_options::overwrite_existing);
    }
    return 0;
}
