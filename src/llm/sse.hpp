// Incremental parser for streamed chat replies (server-sent events) of the
// OpenAI-compatible and the Anthropic wire protocols. Bytes go in chunk by chunk,
// events come out as soon as a line completes; finish() says how the stream ended.
// The parser never fails: every problem becomes an event or an outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace telka_desktop_lib::llm::sse {

namespace detail {
struct JValue;
}

enum class StreamProtocol { OpenAiCompatible, Anthropic };

struct StopReason {
    enum class Kind { EndTurn, ToolUse, MaxTokens, StopSequence, Refusal, PauseTurn, Other };
    Kind kind = Kind::EndTurn;
    std::string other;  // the received text, for Other only

    std::string name() const;
    bool operator==(const StopReason&) const = default;
};

// Anthropic names ("end_turn", "tool_use", ...).
StopReason parse_stop_reason(std::string_view s);
// OpenAI names ("stop", "length", "tool_calls", ...), then the Anthropic ones.
StopReason parse_finish_reason(std::string_view s);

struct StreamEvent {
    enum class Kind { TextDelta, ReasoningDelta, ToolCallStart, ToolCallArgsDelta, UsageUpdate, Finish, StreamError };
    Kind kind = Kind::TextDelta;
    std::string text;     // TextDelta / ReasoningDelta / ToolCallArgsDelta piece; StreamError message
    std::string id;       // ToolCallStart
    std::string name;     // ToolCallStart
    std::uint64_t index = 0;  // TextDelta / ToolCallStart / ToolCallArgsDelta block index
    std::uint32_t input_tokens = 0;   // UsageUpdate
    std::uint32_t output_tokens = 0;  // UsageUpdate
    StopReason stop;      // Finish

    bool operator==(const StreamEvent&) const = default;
};

struct StreamOutcome {
    enum class Kind { Complete, Truncated, Failed, NotEventStream };
    Kind kind = Kind::Truncated;
    StopReason stop;               // Complete
    std::uint32_t input_tokens = 0;   // Complete
    std::uint32_t output_tokens = 0;  // Complete
    std::string text;              // Failed: message; NotEventStream: trimmed raw text

    bool operator==(const StreamOutcome&) const = default;
};

// What the joined data of one event holds.
struct EventData {
    enum class Kind { Done, Json, Unreadable };
    Kind kind = Kind::Unreadable;
    std::string json_text;  // the trimmed text, for Json (parsed by the caller)
};

// Bounds that keep an endless or hostile stream from exhausting memory.
struct StreamLimits {
    // Longest line kept; the rest of a longer line is dropped (the line is then
    // handled cut, which makes its JSON unreadable and drops it).
    std::size_t max_line_bytes = 8u << 20;
    // Raw text kept for the not-an-event-stream case (the crossing line is still added).
    std::size_t max_raw_bytes = 1048575;
    // Tool-call argument text kept across all blocks (deltas are still emitted).
    std::size_t max_tool_args_bytes = 8u << 20;
    // Content blocks tracked; later new indices are ignored.
    std::size_t max_blocks = 4096;
    // Data lines of one event kept (joined size bounded by max_event_bytes too).
    std::size_t max_event_bytes = 16u << 20;
};

class StreamParser {
public:
    explicit StreamParser(StreamProtocol protocol, StreamLimits limits = {});

    // Appends a chunk and returns the events of every line it completed.
    std::vector<StreamEvent> feed(std::string_view chunk);
    // Same, appending to `out` (avoids a vector per chunk for hot callers).
    void feed(std::string_view chunk, std::vector<StreamEvent>& out);

    // Ends the body: handles what is left and reports how the stream ended.
    // Call once; later feeds are ignored.
    std::pair<std::vector<StreamEvent>, StreamOutcome> finish();

    const std::string& stream_id() const { return stream_id_; }
    // Bytes held for the unfinished last line (for memory checks).
    std::size_t pending_bytes() const { return line_.size(); }

private:
    struct Block {
        bool is_tool = false;
        bool announced = false;
        std::string id;
        std::string name;
        std::string args;
    };

    void handle_line(std::string_view line, std::vector<StreamEvent>& out);
    void dispatch_event(std::vector<StreamEvent>& out);
    void apply_data(int kind, const detail::JValue& j, const std::string& event_name, std::vector<StreamEvent>& out);
    void apply_anthropic(const detail::JValue& j, const std::string& event_name, std::vector<StreamEvent>& out);
    void apply_openai(const detail::JValue& j, std::vector<StreamEvent>& out);
    void apply_usage(const detail::JValue& j, std::vector<StreamEvent>& out);
    void push_text(std::uint64_t index, std::string_view text, std::vector<StreamEvent>& out);
    void push_reasoning(std::string_view text, std::vector<StreamEvent>& out);
    void upsert_tool_call(std::uint64_t key, const std::string& id, const std::string& name,
                          std::string_view args, std::vector<StreamEvent>& out);
    void announce(std::uint64_t key, Block& b, std::vector<StreamEvent>& out);
    std::uint64_t next_free_tool_key() const;
    std::optional<std::uint64_t> tool_key_by_id(const std::string& id) const;
    void set_error(std::string msg, std::vector<StreamEvent>& out);

    StreamProtocol protocol_;
    StreamLimits limits_;
    std::string stream_id_;

    std::string line_;            // bytes of the unfinished line
    bool line_overlong_ = false;  // line_ reached the cap; dropping until its end
    bool skip_lf_ = false;        // last line ended with CR: a following LF belongs to it
    bool finished_ = false;

    std::string data_;                     // data lines joined with LF
    std::vector<std::size_t> data_starts_;  // offset of each data line in data_
    std::string event_name_;
    std::string raw_;
    std::optional<std::string> error_;
    std::optional<StopReason> stop_;
    std::map<std::uint64_t, Block> blocks_;
    std::size_t tool_args_bytes_ = 0;
    std::uint32_t input_ = 0;
    std::uint32_t output_ = 0;
    bool first_line_ = true;
    bool field_seen_ = false;
    bool done_ = false;
};

// The joined data text of one event: "[DONE]", a JSON value, or unreadable.
EventData parse_event_data(std::string_view joined);

// Whether a body looks like an HTML page.
bool looks_like_html(std::string_view text);

// UTF-8 with each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace telka_desktop_lib::llm::sse
