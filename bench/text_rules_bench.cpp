// Throughput of the text helpers that run over whole tender documents.
#include <benchmark/benchmark.h>

#include <string>

#include "misc/html_to_text.hpp"
#include "store/rules/patterns.hpp"

using namespace telka_desktop_lib;

namespace {
std::string tender_text(size_t lines) {
    std::string s;
    for (size_t i = 0; i < lines; ++i) {
        s += "第" + std::to_string(i % 30 + 1) + "章 投标须知\n";
        s += "1. 开标时间：2024年1月1日 9:30，地点：某某市公共资源交易中心。报价1,234.5万元。\n";
        s += "供应商应在接到通知后2小时内到达现场并解决故障，免费质保期3年。\t12\n";
    }
    return s;
}
std::string html(size_t paras) {
    std::string s;
    for (size_t i = 0; i < paras; ++i) s += "<p class=\"x\">投标 人：&nbsp;某某&amp;公司 &lt;盖章&gt;</p>\n";
    return s;
}
}  // namespace

static void BM_HtmlToText(benchmark::State& st) {
    std::string h = html(20000);
    for (auto _ : st) benchmark::DoNotOptimize(misc::html_to_text(h));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * h.size()));
}
BENCHMARK(BM_HtmlToText);

static void BM_SectionScan(benchmark::State& st) {
    std::string t = tender_text(5000);
    const auto& re = store::patterns::rules::chapter_section();
    for (auto _ : st) benchmark::DoNotOptimize(re.find_all(t));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * t.size()));
}
BENCHMARK(BM_SectionScan);

static void BM_TimeLimitScan(benchmark::State& st) {
    std::string t = tender_text(5000);
    const auto& re = store::patterns::clauses::time_limit();
    for (auto _ : st) benchmark::DoNotOptimize(re.find_all(t));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * t.size()));
}
BENCHMARK(BM_TimeLimitScan);

BENCHMARK_MAIN();
