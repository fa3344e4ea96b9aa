// The rule stage of a tender parse (sections, invalid-bid clauses, key facts)
// over 2 M characters of tender text, and beside it pcre2grep running the same
// patterns over the same text, in the same process run. Goal: the rule stage
// under 0.5 s and within twice the pcre2grep time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/structure_detail.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_key.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

// One page of a long tender: headings, numbered clauses, veto wording, a
// table, prose. The agency, price cap and deposit form never occur, so the
// key-fact scan has to read every page, as it does on many real files.
std::string tender_page(size_t n) {
    std::string p;
    if (n % 40 == 0) p += "第" + std::to_string(n / 40 + 1) + "章 投标人须知\n";
    if (n == 1) {
        p += "项目名称：某某市政道路改造工程\n项目编号：SZ-2026-0815\n采购人：某某市城市建设局\n";
        p += "预算金额：人民币 1,200 万元\n投标保证金：人民币壹万元整\n四、投标文件递交\n1. 时间：2026年12月30日\n09:30\n";
        p += "2. 地点：某某市公共资源交易中心\n";
    }
    p += "投标人有下列情形之一的，其投标无效：\n";
    for (int i = 1; i <= 4; ++i)
        p += "（" + std::to_string(i) + "）未按招标文件第" + std::to_string(n) + "节要求提交资格证明材料或者材料不全的；\n";
    p += "投标文件应按要求密封并在封口处加盖投标人公章，逾期送达或者未按要求密封的投标文件招标人不予受理。\n";
    p += "★投标人须具备有效的营业执照和市政公用工程施工总承包三级及以上资质，并在人员、设备、资金等方面具有相应的施工能力。\n";
    p += "| 序号 | 评审因素 | 评分标准 |\n| --- | --- | --- |\n";
    for (int i = 1; i <= 6; ++i)
        p += "| " + std::to_string(i) + " | 施工组织设计 | 内容完整、针对性强的得8-10分；内容基本完整的得4-7分；内容缺漏的得0-3分 |\n";
    for (int i = 0; i < 12; ++i)
        p += "评标委员会按照招标文件规定的评分标准逐项打分，得分最高者推荐为第一中标候选人，得分相同时以投标报价低者优先，"
             "投标人应当对所提交材料的真实性负责。\n";
    return p;
}

store::extract::ExtractedDoc& doc_2m() {
    static store::extract::ExtractedDoc doc = [] {
        store::extract::ExtractedDoc d;
        d.kind = "pdf";
        for (uint32_t n = 1; d.char_count < 2'000'000; ++n) {
            std::string t = tender_page(n);
            uint64_t chars = util::utf8_length(t);
            d.pages.push_back({n, std::move(t), chars});
            d.char_count += chars;
        }
        d.page_count = static_cast<uint32_t>(d.pages.size());
        return d;
    }();
    return doc;
}

fs::path text_file() {
    static fs::path p = [] {
        fs::path f = fs::temp_directory_path() / ("vorla-rules-bench-" + std::to_string(::getpid()) + ".txt");
        std::ofstream o(f, std::ios::binary);
        for (const auto& pg : doc_2m().pages) o << pg.text << "\n";
        return f;
    }();
    return p;
}

}  // namespace

static void BM_RuleStage2M(benchmark::State& st) {
    const auto& d = doc_2m();
    uint64_t hits = 0;
    for (auto _ : st) {
        auto stage = store::rules::run_rule_stage(d);
        hits += stage.limit_hits;
        benchmark::DoNotOptimize(stage);
    }
    st.counters["chars"] = static_cast<double>(d.char_count);
    st.counters["limit_hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_RuleStage2M)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Sections2M(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(store::rules::scan_sections(doc_2m()));
}
BENCHMARK(BM_Sections2M)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_InvalidClauses2M(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(store::rules::scan_invalid_clauses(doc_2m()));
}
BENCHMARK(BM_InvalidClauses2M)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_KeyFacts2M(benchmark::State& st) {
    for (auto _ : st) benchmark::DoNotOptimize(store::rules::scan_key_facts(doc_2m()));
}
BENCHMARK(BM_KeyFacts2M)->Unit(benchmark::kMillisecond)->Iterations(3);

// pcre2grep over the same text with the same patterns, one run per pattern
// (every match printed to /dev/null), UTF and Unicode properties on.
static void BM_Pcre2grepSamePatterns2M(benchmark::State& st) {
    if (std::system("command -v pcre2grep >/dev/null 2>&1") != 0) {
        st.SkipWithError("pcre2grep is not installed (scripts/install-deps.sh --test)");
        return;
    }
    fs::path text = text_file();
    std::vector<fs::path> files;
    int i = 0;
    for (const auto& p : store::rules::rule_stage_patterns()) {
        fs::path f = fs::temp_directory_path() / ("vorla-rules-bench-" + std::to_string(::getpid()) + "-" +
                                                  std::to_string(i++) + ".pat");
        std::ofstream(f, std::ios::binary) << "(*UCP)" << p << "\n";
        files.push_back(f);
    }
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& f : files) {
            std::string cmd = "pcre2grep -u -o -f '" + f.string() + "' '" + text.string() + "' >/dev/null 2>&1";
            benchmark::DoNotOptimize(std::system(cmd.c_str()));
        }
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    st.counters["patterns"] = static_cast<double>(files.size());
    for (const auto& f : files) fs::remove(f);
}
BENCHMARK(BM_Pcre2grepSamePatterns2M)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The structure of the seven shared tenders (a Word file among them whose format chapter the loose reading
// reads again): the tree read once and read again from where a reading can first differ, against every reading
// from the first block, in turn within one run (range 0: once, 1: from the start). Reports the total per pass.
static void BM_StructureSharedTenders(benchmark::State& st) {
    static const std::vector<store::extract::ExtractedDoc> docs = [] {
        std::vector<store::extract::ExtractedDoc> out;
        store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
        store::pdfium::ensure_bound();
        auto dir = vorla_test::shared_tenders_dir();
        if (dir.empty()) return out;
        for (const auto& key : vorla_test::tender_keys())
            if (auto d = store::extract::extract_document(dir / key.file); d.ok() && key.readable) out.push_back(std::move(*d));
        return out;
    }();
    if (docs.empty()) {
        st.SkipWithError("shared/fixtures/tenders is not there");
        return;
    }
    const bool from_start = st.range(0) == 1;
    for (auto _ : st)
        for (const auto& d : docs)
            benchmark::DoNotOptimize(from_start ? store::structure::detail::read_from_start(d) : store::structure::read_structure(d));
    st.SetLabel(from_start ? "every reading from the first block" : "read once, read again from where it can differ");
}
BENCHMARK(BM_StructureSharedTenders)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove(text_file(), ec);
    return 0;
}
