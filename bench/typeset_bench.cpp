// The built-in typesetter on a long bid document: a .docx written by our Word
// export (chapters, contents, lists, tables with header rows over pages, the
// page footer) typeset into an OFD and saved as PDF.
//
//   typeset_bench                       Google Benchmark run (300-page bid)
//   typeset_bench --make N out.docx     writes a bid .docx with N chapters
//   typeset_bench --pdf in.docx out.pdf typesets one file (for hyperfine beside soffice)
//   typeset_bench --ofd in.docx out.ofd the typeset OFD alone (to time or inspect its PDF step)
//   typeset_bench --ofd-pdf in.ofd out.pdf that OFD's PDF alone
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "store/doclayout/layout.hpp"
#include "store/reading/ofd_to_pdf.hpp"
#include "store/typeset/typeset.hpp"
#include "store/word/docx.hpp"

namespace {

namespace fs = std::filesystem;
namespace wd = telka_desktop_lib::store::word;
namespace ts = telka_desktop_lib::store::typeset;

std::string bid_docx(int chapters) {
    static const char* cn[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    std::string html;
    for (int c = 0; c < chapters; ++c) {
        html += std::string("<h1>") + cn[c % 10] + "、第" + std::to_string(c + 1) + "部分 施工组织设计</h1>";
        for (int s = 1; s <= 3; ++s) {
            html += "<h2>（" + std::string(cn[s - 1]) + "）分项说明 " + std::to_string(s) + "</h2>";
            html += "<h3>" + std::to_string(c + 1) + "." + std::to_string(s) + " 技术措施</h3>";
            for (int k = 0; k < 6; ++k)
                html += "<p>本项目严格按照招标文件和国家现行规范组织施工，项目经理部设置质量、安全、进度三条管理线，"
                        "确保工程质量达到合格标准，工期满足 180 日历天要求，Quality Plan ISO 9001:2015 全面执行。</p>";
            html += "<ul><li>施工准备阶段完成图纸会审</li><li>主体施工阶段实行样板引路</li></ul>";
        }
        html += "<table><thead><tr><th>序号</th><th>工作内容</th><th>责任人</th></tr></thead><tbody>";
        for (int r = 1; r <= 45; ++r)
            html += "<tr><td>" + std::to_string(r) + "</td><td>工序检查与验收记录第 " + std::to_string(r) +
                    " 项</td><td>张工</td></tr>";
        html += "</tbody></table>";
    }
    wd::ExportMeta meta{"某市政道路改造工程", "ZB-2026-001", "技术标", "某建设有限公司", false};
    auto r = wd::build_docx(meta, html, std::nullopt, false, telka_desktop_lib::doclayout::default_layout());
    if (!r) {
        std::cerr << r.error() << "\n";
        std::exit(1);
    }
    return r->bytes;
}

int to_pdf(const std::string& in, const std::string& out) {
    std::ifstream f(in, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    fs::path ofd = out + ".ofd";
    auto r = ts::typeset_docx(ss.str(), ofd);
    if (!r) {
        std::cerr << r.error() << "\n";
        return 1;
    }
    auto p = telka_desktop_lib::store::ofd::to_pdf::ofd_to_pdf(ofd, out);
    fs::remove(ofd);
    if (!p) {
        std::cerr << p.error() << "\n";
        return 1;
    }
    std::cerr << "pages " << r->pages << " passes " << r->passes << "\n";
    return 0;
}

void BM_Typeset300(benchmark::State& state) {
    std::string docx = bid_docx(55);  // about 280 pages
    fs::path dir = fs::temp_directory_path() / "typeset-bench";
    fs::create_directories(dir);
    uint64_t pages = 0, passes = 0;
    for (auto _ : state) {
        auto r = ts::typeset_docx(docx, dir / "out.ofd");
        if (!r) state.SkipWithError(r.error().c_str());
        else {
            pages = r->pages;
            passes = r->passes;
        }
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["passes"] = static_cast<double>(passes);
    fs::remove_all(dir);
}
BENCHMARK(BM_Typeset300)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--make") {
        std::ofstream(argv[3], std::ios::binary) << bid_docx(std::atoi(argv[2]));
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--pdf") return to_pdf(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--ofd") {
        std::ifstream f(argv[2], std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        auto r = ts::typeset_docx(ss.str(), argv[3]);
        if (!r) std::cerr << r.error() << "\n";
        return r ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--ofd-pdf") {
        auto p = telka_desktop_lib::store::ofd::to_pdf::ofd_to_pdf(argv[2], argv[3]);
        if (!p) std::cerr << p.error() << "\n";
        return p ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
