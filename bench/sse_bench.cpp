// Throughput of the streamed-reply parser on a 50 MB synthetic event stream,
// fed in 1 KiB chunks and in random-sized chunks. Counters report the bytes
// held for the unfinished line (flat memory) and the peak resident size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/json_read.hpp"
#include "llm/sse.hpp"

using namespace telka_desktop_lib::llm::sse;

namespace {

const std::string& synthetic_stream() {
    static const std::string body = [] {
        std::string piece = "我方承诺接到故障报修后 2 小时内响应、6 小时内到达现场，设服务热线并留存工单记录。";
        std::string s;
        s.reserve(52u << 20);
        std::size_t n = 0;
        while (s.size() < (50u << 20)) {
            s += "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"";
            s += piece;
            s += std::to_string(n++);
            s += "\"},\"finish_reason\":null}]}\n\n";
        }
        s += "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n";
        return s;
    }();
    return body;
}

long peak_rss_kb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

void run(benchmark::State& state, bool random_chunks) {
    const std::string& body = synthetic_stream();
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::size_t> size(1, 8192);
    std::vector<std::size_t> cuts;
    for (std::size_t pos = 0; pos < body.size();) {
        std::size_t n = random_chunks ? size(rng) : 1024;
        cuts.push_back(n);
        pos += n;
    }
    std::size_t max_pending = 0;
    std::size_t text_bytes = 0;
    for (auto _ : state) {
        StreamParser p(StreamProtocol::OpenAiCompatible);
        std::vector<StreamEvent> ev;
        std::size_t pos = 0;
        for (std::size_t n : cuts) {
            if (pos >= body.size()) break;
            ev.clear();
            p.feed(std::string_view(body).substr(pos, n), ev);
            for (const auto& e : ev) text_bytes += e.text.size();
            max_pending = std::max(max_pending, p.pending_bytes());
            pos += n;
        }
        auto [last, oc] = p.finish();
        benchmark::DoNotOptimize(oc);
        if (oc.kind != StreamOutcome::Kind::Complete) state.SkipWithError("stream did not complete");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["max_pending_bytes"] = static_cast<double>(max_pending);
    state.counters["peak_rss_kb"] = static_cast<double>(peak_rss_kb());
    benchmark::DoNotOptimize(text_bytes);
}

// The same event data read by the shared strict reader into ordered documents:
// the price of parsing every data line with it instead of the stream's own reader.
void BM_SharedReaderDataLines(benchmark::State& state) {
    const std::string& body = synthetic_stream();
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos < body.size();) {
        std::size_t nl = body.find('\n', pos);
        if (nl == std::string::npos) nl = body.size();
        std::string_view line(body.data() + pos, nl - pos);
        if (line.starts_with("data: {")) lines.push_back(line.substr(6));
        pos = nl + 1;
    }
    std::size_t members = 0;
    for (auto _ : state) {
        for (auto line : lines) {
            telka_desktop_lib::ipc::json::Reader r(line);
            auto v = r.parse_any_as<nlohmann::ordered_json>();
            if (!v.ok()) state.SkipWithError("unreadable data line");
            members += v->size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    benchmark::DoNotOptimize(members);
}

void BM_SseParse1KiB(benchmark::State& state) { run(state, false); }
void BM_SseParseRandomChunks(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_SseParse1KiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SseParseRandomChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedReaderDataLines)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
