#include "llm/call_log.hpp"

#include "llm/log.hpp"
#include "llm/retry.hpp"
#include "store/records/call_sink.hpp"
#include "store/records/llm_log.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::llm {

void log_call(const CallCtx& ctx, const char* kind, std::string_view model,
              std::chrono::steady_clock::time_point start, uint64_t input_chars, const Result<ChatReply>& outcome,
              const std::vector<std::string>& secrets) {
    if (!lib::call_sink()) return;
    store::llm_log::LlmCallLogEntry e;
    e.scene = ctx.scene.scene ? ctx.scene.scene : "other";
    e.project = ctx.scene.project;
    e.kind = kind;
    e.model = std::string(model);
    if (!outcome.ok()) {
        e.ok = false;
        e.error = redact_secrets(outcome.error(), secrets);
    } else {
        const ChatReply& r = outcome.value();
        e.prompt_tokens = r.usage.prompt_tokens;
        e.completion_tokens = r.usage.completion_tokens;
        e.total_tokens = r.usage.total_tokens;
        if (util::lower_ascii(r.finish_reason) == "length" && util::trim_ws_copy(r.content).empty()) {
            e.ok = false;
            e.error = truncation_text(0);
        }
    }
    auto el = ctx.clk().now() - start;
    if (el.count() < 0) el = {};
    e.duration_ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(el).count());
    e.input_chars = input_chars;
    // Error texts may quote outside bytes; the log keeps valid UTF-8 only.
    e.error = util::outside_text(e.error);
    e.model = util::utf8_lossy(e.model);
    lib::log_call_entry(e);
}

}  // namespace telka_desktop_lib::llm
