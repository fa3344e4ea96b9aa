// Overhead of the tender parse pipeline besides the model: the text from the
// cache, the rule layer, chunk planning, reply reading, merge, de-duplication
// and the save, with a model call that answers at once (in place, or over HTTP
// from a fake service). Goals: 600k characters
// (about 65 chunks) under 1.5 s, 2 M characters under 4 s.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "commands/parse_job.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/pdf_maker.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib;

namespace {

const char* const kBenchLines[] = {
    "第一章 招标公告", "投标人应当具备独立法人资格，并提供有效的营业执照副本。", "★投标人须提供近三年无重大违法记录声明，否则投标无效。",
    "评分标准：技术方案完整、可行的得10分；基本可行的得6分；不可行的不得分。", "工期：合同签订后90日历天内完成全部工作。",
    "投标保证金：人民币伍万元整，须在投标截止时间前到账。", "质量要求：符合国家现行验收规范合格标准。",
};

store::extract::ExtractedDoc bench_doc(std::size_t chars) {
    store::extract::ExtractedDoc doc;
    doc.kind = "pdf";
    std::size_t total = 0;
    std::uint32_t page = 0;
    std::size_t k = 0;
    while (total < chars) {
        store::extract::ExtractedPage p;
        p.page = ++page;
        while (p.char_count < 2000) {
            std::string line = kBenchLines[k++ % 7];
            line += " 第" + std::to_string(k) + "条\n";
            p.text += line;
            p.char_count = util::utf8_length(p.text);
        }
        total += p.char_count;
        doc.pages.push_back(std::move(p));
    }
    doc.page_count = page;
    doc.char_count = total;
    return doc;
}

std::string bench_reply() {
    nlohmann::json six{{"basic", nlohmann::json::array({{{"title", "项目名称"}, {"content", "基准项目"}}})},
                       {"qualification", nlohmann::json::array({{{"title", "独立法人资格"}, {"content", "提供营业执照"}}})},
                       {"scoring", nlohmann::json::array({{{"title", "技术方案"}, {"content", "完整可行得10分"}, {"score", "10分"},
                                                           {"source_quote", "技术方案完整、可行的得10分"}}})},
                       {"invalid", nlohmann::json::array()},
                       {"docReq", nlohmann::json::array({{{"title", "投标文件格式"}, {"content", "按格式编制"}}})},
                       {"materials", nlohmann::json::array({{{"title", "营业执照副本"}, {"content", "加盖公章"}}})}};
    return six.dump();
}

// With `server` the model calls go over HTTP to a fake service that answers at
// once (the client's request building, the exchange and the reply reading
// included); without it a hook answers in place of the call.
void run_pipeline(benchmark::State& state, test_support::FakeModelServer* server) {
    vorla_test::CommandEnv env;
    nlohmann::json input{{"provider", "custom"},
                         {"baseUrl", server ? server->base_url() : std::string("http://127.0.0.1:9/v1")},
                         {"model", "bench"},
                         {"apiKey", "sk-bench"},
                         {"proxyMode", "off"}};
    if (!env.call("byok_set_config", nlohmann::json{{"input", input}}).ok) {
        state.SkipWithError("model settings refused");
        return;
    }
    std::vector<vorla_test::PdfPage> pages(1);
    pages[0].texts.push_back({72, 700, 12, "占位", true});
    auto src = env.root() / "bench.pdf";
    vorla_test::write_file(src, vorla_test::make_pdf(pages));
    auto id = env.add_tender_file(src);
    auto doc = bench_doc(static_cast<std::size_t>(state.range(0)));
    {
        auto g = env.db().conn();
        auto f = store::tender::get_file(g->get(), id);
        if (!f.ok() || !store::tender::save_text_cache(g->get(), id, f->sha256, doc).ok()) {
            state.SkipWithError("text cache not written");
            return;
        }
    }
    commands::ParseHooks hooks;
    std::uint64_t calls = 0;
    const std::string reply = bench_reply();
    if (server) {
        auto body = test_support::openai_chat_body(reply);
        server->set_default("chat/completions",
                            [body](const test_support::Request&) { return test_support::Reply::json(200, body); });
    } else {
        hooks.call = [&](const std::vector<llm::ChatMessage>&) -> Result<std::string> {
            ++calls;
            return reply;
        };
    }
    store::job::ParseJobs jobs;
    for (auto _ : state) {
        auto r = commands::run_tender_parse_job(env.db(), jobs, id, true, true, nullptr, hooks);
        if (!r.ok()) {
            state.SkipWithError(r.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(r->items.size());
    }
    if (server) calls = server->count("chat/completions");
    state.counters["calls_per_run"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}

void BM_ParsePipeline(benchmark::State& state) { run_pipeline(state, nullptr); }

void BM_ParsePipelineFakeServer(benchmark::State& state) {
    test_support::FakeModelServer server;
    run_pipeline(state, &server);
}

}  // namespace

BENCHMARK(BM_ParsePipeline)->Arg(600'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParsePipelineFakeServer)->Arg(600'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
