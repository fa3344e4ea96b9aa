// The first `tender_extract_text` of a PDF in a fresh `vorla-cli` (a new file
// row each run, so every call reads), beside `pdftotext -layout` on the same
// file, in rounds that alternate the readers (A B A B …, the order turned every
// round): the medians, the spread (min / max) and the machine's load, wall and
// processor time (user + system of the whole process tree: the reading copies
// are the tool's children and are reaped by it).
//
//   1. t01, a 60-page tender made by Word (../shared/fixtures/tenders/t01.pdf),
//      as it comes and pinned to one processor (the goal: at most 0.6x
//      pdftotext's wall time, and at most 1.0x its processor time on one core;
//      each the median of the rounds' ratios, printed on a "goal" line).
//   2. A 2,000-page tender of 100 sections, each written on its own by
//      bench/cid_pdf_maker.py (four CJK TrueType faces in turn) and joined with
//      qpdf, so every section embeds font subsets of its own, as a tender bound
//      together from separately exported parts does: the peak resident memory
//      of the whole process tree (the lead reader and its copies together),
//      sampled every 5 ms, as the sum of the processes' resident sizes and of
//      their proportional sizes (shared pages counted once); goal at most 400 MB
//      (judged on the largest sum of resident sizes of the rounds).
//      The same pages collated (every page from another section) show the
//      memory bound where no reader can keep to a few fonts.
//
//   2b. A one-page PDF (t01's first page, taken out by qpdf): wall and
//      processor time beside pdftotext's (goal at most 1.5x wall).
//   3. A 1,870-page tender whose fonts change on every page: 85 parts of 22
//      pages exported one by one by LibreOffice (six CJK faces in turn, each
//      part embedding subsets of its own) and collated with qpdf
//      (bench/make_collated_fonts_pdf.sh): processor time of the whole tree
//      beside pdftotext's (goal at most 1.5x, the median of the rounds'
//      ratios), and the readers scaling: the automatic choice no slower in
//      wall time than one reader, which it must beat by a quarter (0.75x).
//
//   build/pdf_first_call_bench
//   PDF_BENCH_ROUNDS=n   rounds (default 7)
//   PDF_BENCH_BASELINE=/path/to/vorla-cli   another build in the same rounds
//   PDF_BENCH_ONLY=t01|one|fonts|collated   one part
//   PDF_BENCH_CPU=k   the processor of the pinned rounds (default: the last one allowed)
//
// Figures and their history: docs/pdf-reading.md ("First call and memory").
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/command_env.hpp"
#include "support/process_tree.hpp"
#include "support/pdf_maker.hpp"

namespace fs = std::filesystem;

namespace {

struct Run {
    double wall = 0, cpu = 0;
    double rss_mib = 0, pss_mib = 0;  // peak sums over the process tree (when sampled)
    int procs = 0;                    // most processes in the tree at once
    int code = -1;
};

// Runs argv with extra environment (pinned to `cpu` when >= 0); wall and
// processor time, and the tree's peak memory when `sample`.
Run run_once(const std::vector<std::string>& argv, const std::vector<std::string>& env, int cpu, bool sample) {
    Run r;
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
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
    long peak_rss = 0, peak_pss = 0;
    for (;;) {
        pid_t done = ::wait4(pid, &st, sample ? WNOHANG : 0, &ru);
        if (done == pid) break;
        if (done < 0) return r;
        const auto tree = vorla_test::tree_memory(pid);
        const long rss = static_cast<long>(tree.rss / 1024), pss = static_cast<long>(tree.pss / 1024);
        peak_rss = std::max(peak_rss, rss);
        peak_pss = std::max(peak_pss, pss);
        r.procs = std::max(r.procs, static_cast<int>(tree.processes));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.rss_mib = static_cast<double>(peak_rss) / 1024;
    r.pss_mib = static_cast<double>(peak_pss) / 1024;
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Reader {
    std::string name;
    std::function<std::vector<std::string>()> argv;  // made fresh for each run (a new file row)
    std::vector<std::string> env;
    std::vector<Run> runs;
};

// Rounds of every reader once, the order turned each round; the first reader is pdftotext.
void rounds(std::vector<Reader>& readers, int n, int cpu, bool sample) {
    for (int round = 0; round < n; ++round) {
        for (size_t k = 0; k < readers.size(); ++k) {
            auto& rd = readers[(round % 2 == 0) ? k : readers.size() - 1 - k];
            auto argv = rd.argv();
            rd.runs.push_back(run_once(argv, rd.env, cpu, sample));
        }
    }
}

// What the goals are judged on, for "this build": medians of the per-round
// ratios to pdftotext of the same round, and the tree's peak memory.
struct Figures {
    double wall_x = 0, cpu_x = 0, rss_med = 0, rss_max = 0, pss_med = 0;
    int runs = 0, failed = 0;
};

Figures print(const char* title, std::vector<Reader>& readers, bool memory) {
    Figures ours;
    std::printf("\n%s (load average %s)\n", title, load_average().c_str());
    std::printf("%-24s %23s %23s %9s %9s", "reader", "wall s min/med/max", "cpu s min/med/max", "wall x", "cpu x");
    if (memory) std::printf(" %22s %9s %5s", "tree RSS MiB med/max", "PSS med", "procs");
    std::printf("\n");
    const auto& peer = readers[0].runs;
    for (auto& rd : readers) {
        std::vector<double> wall, cpu, rw, rc, rss, pss;
        int procs = 0, failed = 0;
        for (size_t i = 0; i < rd.runs.size(); ++i) {
            const auto& r = rd.runs[i];
            if (r.code != 0) ++failed;
            wall.push_back(r.wall);
            cpu.push_back(r.cpu);
            rss.push_back(r.rss_mib);
            pss.push_back(r.pss_mib);
            procs = std::max(procs, r.procs);
            if (i < peer.size() && peer[i].wall > 0) rw.push_back(r.wall / peer[i].wall);
            if (i < peer.size() && peer[i].cpu > 0) rc.push_back(r.cpu / peer[i].cpu);
        }
        std::printf("%-24s %7.3f/%7.3f/%7.3f %7.3f/%7.3f/%7.3f %9.2f %9.2f", rd.name.c_str(),
                    *std::min_element(wall.begin(), wall.end()), median(wall), *std::max_element(wall.begin(), wall.end()),
                    *std::min_element(cpu.begin(), cpu.end()), median(cpu), *std::max_element(cpu.begin(), cpu.end()),
                    median(rw), median(rc));
        if (memory)
            std::printf(" %10.1f/%10.1f %9.1f %5d", median(rss), *std::max_element(rss.begin(), rss.end()), median(pss), procs);
        if (failed) std::printf("  (%d failed)", failed);
        std::printf("\n");
        if (&rd == &readers[std::min<size_t>(1, readers.size() - 1)]) {
            ours = {median(rw), median(rc), median(rss), *std::max_element(rss.begin(), rss.end()), median(pss),
                    static_cast<int>(rd.runs.size()), failed};
        }
    }
    return ours;
}

// One goal's line: the figure, the goal and whether it is met.
void goal(const char* what, double value, const char* unit, double limit, const Figures& f) {
    const bool met = f.failed == 0 && value <= limit;
    std::printf("goal  %-52s %8.2f%s  (at most %.2f%s, %d runs%s): %s\n", what, value, unit, limit, unit, f.runs,
                f.failed ? ", some failed" : "", met ? "met" : "NOT met");
}

// The 2,000-page tender of 100 separately written sections.
bool make_font_sets_tender(const fs::path& dir, const fs::path& out, bool collate) {
    const std::string maker = std::string(VORLA_SOURCE_DIR) + "/bench/cid_pdf_maker.py";
    std::vector<std::string> fonts;
    for (const char* f : {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                          "/usr/share/fonts/truetype/arphic/uming.ttc", "/usr/share/fonts/truetype/arphic/ukai.ttc"}) {
        if (fs::exists(f)) fonts.push_back(f);
    }
    if (fonts.empty()) return false;
    std::string list, jobs;
    for (int i = 0; i < 100; ++i) {
        fs::path sec = dir / ("section" + std::to_string(i) + ".pdf");
        list += " " + sec.string();
        if (!fs::exists(sec)) jobs += "python3 " + maker + " " + sec.string() + " 20 " + fonts[i % fonts.size()] + " & ";
    }
    int st = 0;
    if (!jobs.empty()) vorla_test::run_cmd("( " + jobs + "wait ) 2>&1", &st);
    vorla_test::run_cmd(std::string("qpdf --empty ") + (collate ? "--collate " : "") + "--pages" + list + " -- " +
                            out.string() + " 2>&1",
                        &st);
    return st == 0 && fs::exists(out);
}

}  // namespace

int main() {
    int n = 7;
    if (const char* r = std::getenv("PDF_BENCH_ROUNDS"); r && std::atoi(r) > 0) n = std::atoi(r);
    const char* only = std::getenv("PDF_BENCH_ONLY");
    const char* baseline = std::getenv("PDF_BENCH_BASELINE");
    fs::path cli = fs::read_symlink("/proc/self/exe").parent_path() / "vorla-cli";
    // No store is held open by this process while the tool runs (a second
    // connection changes how the tool's commit and close go): the file rows are
    // made through the tool itself, one project each (a project keeps one row
    // per file), before any run is timed.
    vorla_test::CommandEnv env(vorla_test::CommandEnv::Options{false});
    const auto home = vorla_test::home_env(env.home());
    int projects = 0;
    auto fresh_row = [&](const fs::path& pdf) -> std::string {
        ++projects;
        const std::string input = "{\"input\":{\"name\":\"bench " + std::to_string(projects) + "\",\"code\":\"B" +
                                  std::to_string(projects) +
                                  "\",\"category\":\"c\",\"owner\":\"o\",\"stage\":\"s\",\"status\":\"s\",\"remark\":\"\"}}";
        auto p = env.run_cli(cli.string(), "tender_create_project", input, {});
        auto f = env.run_cli(cli.string(), "tender_save_file",
                             "{\"projectId\":" + std::to_string(std::atoll(p.out.c_str())) + ",\"fileKind\":\"tender\",\"srcPath\":\"" +
                                 pdf.string() + "\"}",
                             {});
        const auto at = f.out.find("\"id\":");
        if (p.code != 0 || f.code != 0 || at == std::string::npos) {
            std::fprintf(stderr, "could not add the file: %s %s\n", p.err.c_str(), f.err.c_str());
            std::exit(1);
        }
        return "{\"fileId\":" + std::to_string(std::atoll(f.out.c_str() + at + 5)) + "}";
    };

    auto readers_for = [&](const fs::path& pdf, int runs) {
        std::vector<Reader> rs;
        rs.push_back({"pdftotext -layout", [pdf] { return std::vector<std::string>{"pdftotext", "-layout", pdf.string(), "/dev/null"}; },
                      {}, {}});
        auto ours = [&, pdf, runs](const std::string& prog) {
            auto rows = std::make_shared<std::vector<std::string>>();
            for (int i = 0; i < runs; ++i) rows->push_back(fresh_row(pdf));
            return [rows, prog]() mutable {
                std::string args = rows->empty() ? "{}" : rows->back();
                if (!rows->empty()) rows->pop_back();
                return std::vector<std::string>{prog, "tender_extract_text", args};
            };
        };
        rs.push_back({"vorla (this build)", ours(cli.string()), home, {}});
        if (baseline && *baseline) rs.push_back({"vorla (baseline)", ours(baseline), home, {}});
        return rs;
    };

    std::printf("machine: %u processors; rounds: %d\n", std::thread::hardware_concurrency(), n);
    if (!only || std::string(only) == "t01") {
        fs::path t01 = fs::path(VORLA_SOURCE_DIR) / ".." / "shared" / "fixtures" / "tenders" / "t01.pdf";
        if (!fs::exists(t01)) {
            std::fprintf(stderr, "t01.pdf not found at %s\n", t01.c_str());
            return 1;
        }
        auto rs = readers_for(t01, n);
        rounds(rs, n, -1, false);
        const Figures free_run = print("t01 (60 pages, Word), first call", rs, false);
        // The last processor this process may use (the first takes more of the
        // machine's interrupts), or PDF_BENCH_CPU.
        cpu_set_t set;
        CPU_ZERO(&set);
        int cpu = 0;
        if (::sched_getaffinity(0, sizeof set, &set) == 0) {
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &set)) cpu = c;
        }
        if (const char* c = std::getenv("PDF_BENCH_CPU"); c && *c) cpu = std::atoi(c);
        auto pinned = readers_for(t01, n);
        rounds(pinned, n, cpu, false);
        std::string title = "t01 pinned to processor " + std::to_string(cpu);
        const Figures one_core = print(title.c_str(), pinned, false);
        std::printf("\n");
        goal("t01 first call, wall time / pdftotext -layout", free_run.wall_x, "x", 0.6, free_run);
        goal("t01 on one processor, processor time / pdftotext's", one_core.cpu_x, "x", 1.0, one_core);
    }
    if (!only || std::string(only) == "one") {
        fs::path t01 = fs::path(VORLA_SOURCE_DIR) / ".." / "shared" / "fixtures" / "tenders" / "t01.pdf";
        fs::path one = env.root() / "one-page.pdf";
        int st = 0;
        vorla_test::run_cmd("qpdf '" + t01.string() + "' --pages . 1 -- '" + one.string() + "' 2>&1", &st);
        if (st != 0 || !fs::exists(one)) {
            std::fprintf(stderr, "could not take t01's first page out with qpdf\n");
            return 1;
        }
        const int m = n * 2;
        auto rs = readers_for(one, m);
        rounds(rs, m, -1, false);
        const Figures f = print("one page (t01's first), first call", rs, false);
        std::printf("\n");
        goal("one page, wall time / pdftotext -layout", f.wall_x, "x", 1.5, f);
        goal("one page, processor time / pdftotext's", f.cpu_x, "x", 1.5, f);
    }
    if (!only || std::string(only) == "fonts") {
        fs::path dir = env.root() / "sections";
        fs::create_directories(dir);
        for (bool collate : {false, true}) {
            fs::path pdf = env.root() / (collate ? "font-sets-collated.pdf" : "font-sets.pdf");
            if (!make_font_sets_tender(dir, pdf, collate)) {
                std::fprintf(stderr, "could not write the 2,000-page tender (python3, qpdf, CJK TrueType fonts)\n");
                return 1;
            }
            const int m = std::max(3, n / 2);
            auto rs = readers_for(pdf, m);
            rounds(rs, m, -1, true);
            const Figures f = print(collate ? "2,000 pages, 100 font sets, pages collated"
                                            : "2,000 pages in 100 sections of their own font sets",
                                    rs, true);
            // The goal is in MB (10^6 bytes); the table is in MiB. The sum of the
            // resident sizes counts pages the readers share once per reader.
            goal(collate ? "2,000 pages collated: peak resident, whole tree (max)"
                         : "2,000 pages in sections: peak resident, whole tree (max)",
                 f.rss_max * 1.048576, " MB", 400, f);
        }
    }
    if (!only || std::string(only) == "collated") {
        fs::path pdf = env.root() / "collated-fonts.pdf";
        int st = 0;
        vorla_test::run_cmd("bash " + std::string(VORLA_SOURCE_DIR) + "/bench/make_collated_fonts_pdf.sh " + pdf.string() +
                                " " + (env.root() / "collated-parts").string() + " 2>&1",
                            &st);
        if (st != 0 || !fs::exists(pdf)) {
            std::fprintf(stderr, "could not write the collated tender (soffice, qpdf, CJK faces)\n");
            return 1;
        }
        auto rs = readers_for(pdf, n);
        // The same build with one reader, in the same rounds.
        auto one = readers_for(pdf, n);
        one[1].name = "vorla, one reader";
        one[1].env.push_back("VORLA_PDF_WORKERS=1");
        rs.push_back(one[1]);
        rounds(rs, n, -1, false);
        const Figures f = print("1,870 pages collated from 85 separately exported parts", rs, false);
        // Wall time of the automatic choice over one reader's, per round.
        std::vector<double> scale;
        const auto& auto_runs = rs[1].runs;
        const auto& one_runs = rs.back().runs;
        for (size_t i = 0; i < auto_runs.size() && i < one_runs.size(); ++i)
            if (one_runs[i].wall > 0) scale.push_back(auto_runs[i].wall / one_runs[i].wall);
        std::printf("\n");
        goal("1,870 pages collated, processor time / pdftotext's", f.cpu_x, "x", 1.5, f);
        goal("1,870 pages collated, wall: the readers / one reader", median(scale), "x", 0.75, f);
    }
    return 0;
}
