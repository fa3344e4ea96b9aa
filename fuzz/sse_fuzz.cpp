// Fuzz target: the event-stream parser. The first byte picks the wire protocol
// and a split point; the rest is fed whole, in two pieces and byte by byte, and
// all three must give the same events and the same ending.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "llm/sse.hpp"

namespace sse = telka_desktop_lib::llm::sse;

namespace {

using Run = std::pair<std::vector<sse::StreamEvent>, sse::StreamOutcome>;

Run run_chunks(sse::StreamProtocol p, const std::vector<std::string_view>& chunks) {
    sse::StreamLimits lim;
    // Small bounds so the caps are reached by short inputs too.
    lim.max_line_bytes = 4096;
    lim.max_raw_bytes = 4096;
    lim.max_tool_args_bytes = 4096;
    lim.max_blocks = 16;
    lim.max_event_bytes = 8192;
    sse::StreamParser parser(p, lim);
    std::vector<sse::StreamEvent> events;
    for (auto c : chunks) parser.feed(c, events);
    auto [tail, outcome] = parser.finish();
    events.insert(events.end(), tail.begin(), tail.end());
    // Tool calls without an id get one from the parser's own number: the same per parser, not across them.
    const std::string own = "call_" + parser.stream_id() + "_";
    for (auto& e : events)
        if (e.id.rfind(own, 0) == 0) e.id = "call_S_" + e.id.substr(own.size());
    return {std::move(events), outcome};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    auto proto = (data[0] & 1) ? sse::StreamProtocol::Anthropic : sse::StreamProtocol::OpenAiCompatible;
    std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t cut = body.empty() ? 0 : (static_cast<size_t>(data[0]) * 131) % (body.size() + 1);

    Run whole = run_chunks(proto, {body});
    Run split = run_chunks(proto, {body.substr(0, cut), body.substr(cut)});
    std::vector<std::string_view> bytes;
    for (size_t i = 0; i < body.size(); ++i) bytes.push_back(body.substr(i, 1));
    Run single = run_chunks(proto, bytes);
    VORLA_FUZZ_EXPECT(whole.first == split.first && whole.second == split.second, "split feed differs");
    VORLA_FUZZ_EXPECT(whole.first == single.first && whole.second == single.second, "byte-wise feed differs");
    return 0;
}
