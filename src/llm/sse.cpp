#include "llm/sse.hpp"

#include <atomic>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "llm/unicode_text.hpp"

namespace telka_desktop_lib::llm::sse {

using nlohmann::json;

namespace {

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
// Deeper JSON than this is treated as unreadable: nothing a model sends nests that far.
constexpr int kMaxJsonDepth = 256;

std::atomic<std::uint64_t> g_stream_counter{0};

// Length of the well-formed UTF-8 sequence at s[i], or 0 with `bad` = length of
// the maximal ill-formed subpart (at least 1).
std::size_t utf8_seq(std::string_view s, std::size_t i, std::size_t& bad) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return 1;
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
    else if (b0 == 0xE0) { n = 3; lo = 0xA0; }
    else if (b0 >= 0xE1 && b0 <= 0xEC) n = 3;
    else if (b0 == 0xED) { n = 3; hi = 0x9F; }
    else if (b0 >= 0xEE && b0 <= 0xEF) n = 3;
    else if (b0 == 0xF0) { n = 4; lo = 0x90; }
    else if (b0 >= 0xF1 && b0 <= 0xF3) n = 4;
    else if (b0 == 0xF4) { n = 4; hi = 0x8F; }
    else { bad = 1; return 0; }
    for (std::size_t k = 1; k < n; ++k) {
        if (i + k >= s.size()) { bad = k; return 0; }
        auto b = static_cast<unsigned char>(s[i + k]);
        unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) { bad = k; return 0; }
    }
    return n;
}

bool utf8_valid(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // ASCII runs, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            if (w & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        if (static_cast<unsigned char>(s[i]) < 0x80) { ++i; continue; }
        std::size_t bad = 0;
        std::size_t len = utf8_seq(s, i, bad);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Whether the JSON text nests no deeper than the limit (brackets outside strings).
bool json_depth_ok(std::string_view s) {
    int depth = 0;
    bool in_str = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (in_str) {
            if (c == '\\') ++i;
            else if (c == '"') in_str = false;
            continue;
        }
        if (c == '"') in_str = true;
        else if (c == '[' || c == '{') { if (++depth > kMaxJsonDepth) return false; }
        else if (c == ']' || c == '}') --depth;
    }
    return true;
}

enum class DataKind { Done, Json, Unreadable };

DataKind read_event_data(std::string_view joined, json& out) {
    std::string_view t = text::trim(joined);
    if (t == "[DONE]") return DataKind::Done;
    if (t.empty() || !json_depth_ok(t)) return DataKind::Unreadable;
    out = json::parse(t.begin(), t.end(), nullptr, false);
    if (out.is_discarded()) return DataKind::Unreadable;
    return DataKind::Json;
}

const json* member(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

const json* member_object(const json& j, const char* key) {
    const json* m = member(j, key);
    return m && m->is_object() ? m : nullptr;
}

std::string_view member_string(const json& j, const char* key) {
    const json* m = member(j, key);
    if (m && m->is_string()) return m->get_ref<const std::string&>();
    return {};
}

bool member_is_string(const json& j, const char* key) {
    const json* m = member(j, key);
    return m && m->is_string();
}

std::optional<std::uint64_t> nonneg_integer(const json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer()) {
        auto x = v->get<std::int64_t>();
        if (x >= 0) return static_cast<std::uint64_t>(x);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> positive_count(const json& u, const char* key) {
    auto v = nonneg_integer(member(u, key));
    if (!v || *v == 0) return std::nullopt;
    return *v > kU32Max ? kU32Max : static_cast<std::uint32_t>(*v);
}

std::string compact(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

StreamEvent make_event(StreamEvent::Kind k) {
    StreamEvent e;
    e.kind = k;
    return e;
}

}  // namespace

std::string StopReason::name() const {
    switch (kind) {
        case Kind::EndTurn: return "end_turn";
        case Kind::ToolUse: return "tool_use";
        case Kind::MaxTokens: return "max_tokens";
        case Kind::StopSequence: return "stop_sequence";
        case Kind::Refusal: return "refusal";
        case Kind::PauseTurn: return "pause_turn";
        case Kind::Other: return other;
    }
    return other;
}

StopReason parse_stop_reason(std::string_view s) {
    using K = StopReason::Kind;
    if (s == "end_turn") return {K::EndTurn, {}};
    if (s == "tool_use") return {K::ToolUse, {}};
    if (s == "max_tokens") return {K::MaxTokens, {}};
    if (s == "stop_sequence") return {K::StopSequence, {}};
    if (s == "refusal") return {K::Refusal, {}};
    if (s == "pause_turn") return {K::PauseTurn, {}};
    return {K::Other, std::string(s)};
}

StopReason parse_finish_reason(std::string_view s) {
    using K = StopReason::Kind;
    if (s == "stop") return {K::EndTurn, {}};
    if (s == "tool_calls" || s == "function_call") return {K::ToolUse, {}};
    if (s == "length") return {K::MaxTokens, {}};
    return parse_stop_reason(s);
}

std::string utf8_lossy(std::string_view s) {
    if (utf8_valid(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t bad = 0;
        std::size_t len = utf8_seq(s, i, bad);
        if (len) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            i += bad;
        }
    }
    return out;
}

EventData parse_event_data(std::string_view joined) {
    json j;
    EventData d;
    switch (read_event_data(joined, j)) {
        case DataKind::Done: d.kind = EventData::Kind::Done; break;
        case DataKind::Json:
            d.kind = EventData::Kind::Json;
            d.json_text = std::string(text::trim(joined));
            break;
        case DataKind::Unreadable: d.kind = EventData::Kind::Unreadable; break;
    }
    return d;
}

bool looks_like_html(std::string_view s) {
    // Skip leading white space, byte-order marks included.
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (b == ' ' || (b >= 0x09 && b <= 0x0D)) { ++i; continue; }
            break;
        }
        std::size_t bad = 0;
        std::size_t len = utf8_seq(s, i, bad);
        if (!len) break;
        std::string_view cp = s.substr(i, len);
        if (cp == "\xEF\xBB\xBF") { i += len; continue; }
        if (text::trim(cp).empty()) { i += len; continue; }
        break;
    }
    std::string head = text::lower_ascii(text::take_chars(s.substr(i), 512));
    if (head.starts_with("<!doctype html") || head.starts_with("<html")) return true;
    return !head.empty() && head[0] == '<' && head.find("<html") != std::string::npos;
}

StreamParser::StreamParser(StreamProtocol protocol, StreamLimits limits)
    : protocol_(protocol), limits_(limits),
      stream_id_(std::to_string(g_stream_counter.fetch_add(1, std::memory_order_relaxed) + 1)) {}

std::vector<StreamEvent> StreamParser::feed(std::string_view chunk) {
    std::vector<StreamEvent> out;
    feed(chunk, out);
    return out;
}

void StreamParser::feed(std::string_view chunk, std::vector<StreamEvent>& out) {
    if (finished_ || chunk.empty()) return;
    std::size_t i = 0;
    const std::size_t n = chunk.size();
    if (skip_lf_) {
        skip_lf_ = false;
        if (chunk[0] == '\n') i = 1;
    }
    const std::size_t cap = limits_.max_line_bytes;
    while (i < n) {
        // Next line end: CR or LF.
        const char* p = chunk.data() + i;
        const char* end = chunk.data() + n;
        const char* q = p;
        while (q < end && *q != '\n' && *q != '\r') ++q;
        std::string_view seg(p, static_cast<std::size_t>(q - p));
        if (q == end) {
            // Unfinished line: keep it (up to the cap) for the next chunk.
            if (!line_overlong_) {
                std::size_t room = cap - line_.size();
                if (seg.size() > room) {
                    line_.append(seg.substr(0, room));
                    line_overlong_ = true;
                } else {
                    line_.append(seg);
                }
            }
            break;
        }
        if (line_.empty() && !line_overlong_) {
            handle_line(seg.substr(0, std::min(seg.size(), cap)), out);
        } else {
            if (!line_overlong_) line_.append(seg.substr(0, std::min(seg.size(), cap - line_.size())));
            std::string line = std::move(line_);
            line_.clear();
            line_overlong_ = false;
            handle_line(line, out);
        }
        std::size_t j = static_cast<std::size_t>(q - chunk.data());
        if (*q == '\r') {
            if (j + 1 < n) {
                if (chunk[j + 1] == '\n') ++j;
            } else {
                skip_lf_ = true;  // an LF at the start of the next chunk ends nothing
            }
        }
        i = j + 1;
    }
}

std::pair<std::vector<StreamEvent>, StreamOutcome> StreamParser::finish() {
    std::vector<StreamEvent> out;
    StreamOutcome oc;
    if (finished_) return {std::move(out), oc};
    if (!line_.empty() || line_overlong_) {
        std::string line = std::move(line_);
        line_.clear();
        line_overlong_ = false;
        handle_line(line, out);
    }
    finished_ = true;
    dispatch_event(out);

    if (error_) {
        oc.kind = StreamOutcome::Kind::Failed;
        oc.text = *error_;
    } else if (!field_seen_ && !text::trim(raw_).empty() && blocks_.empty()) {
        oc.kind = StreamOutcome::Kind::NotEventStream;
        oc.text = std::string(text::trim(raw_));
    } else if (done_ || stop_) {
        bool any_tool = false;
        for (auto& [key, b] : blocks_) {
            if (!b.is_tool) continue;
            any_tool = true;
            if (!b.announced) {
                if (b.id.empty()) b.id = "call_" + stream_id_ + "_" + std::to_string(key);
                announce(key, b, out);
            }
        }
        StopReason fin = stop_ ? *stop_ : StopReason{any_tool ? StopReason::Kind::ToolUse : StopReason::Kind::EndTurn, {}};
        StreamEvent e = make_event(StreamEvent::Kind::Finish);
        e.stop = fin;
        out.push_back(std::move(e));
        oc.kind = StreamOutcome::Kind::Complete;
        oc.stop = fin;
        oc.input_tokens = input_;
        oc.output_tokens = output_;
    } else {
        oc.kind = StreamOutcome::Kind::Truncated;
    }
    return {std::move(out), std::move(oc)};
}

void StreamParser::handle_line(std::string_view raw_line, std::vector<StreamEvent>& out) {
    std::string decoded;
    std::string_view l = raw_line;
    if (!utf8_valid(raw_line)) {
        decoded = utf8_lossy(raw_line);
        l = decoded;
    }
    if (first_line_) {
        while (l.starts_with("\xEF\xBB\xBF")) l.remove_prefix(3);
        first_line_ = false;
    }
    if (l.empty()) {
        dispatch_event(out);
        return;
    }
    if (l[0] == ':') return;
    std::size_t colon = l.find(':');
    std::string_view name = l.substr(0, colon);
    std::string_view value;
    if (colon != std::string_view::npos) {
        value = l.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.remove_prefix(1);
    }
    if (name == "data") {
        if (!field_seen_) { field_seen_ = true; raw_.clear(); }
        if (data_bytes_ + value.size() + 1 <= limits_.max_event_bytes) {
            data_bytes_ += value.size() + 1;
            data_lines_.emplace_back(value);
        }
    } else if (name == "event") {
        if (!field_seen_) { field_seen_ = true; raw_.clear(); }
        event_name_ = std::string(text::trim(value));
    } else if (name == "id" || name == "retry") {
        // not used
    } else if (!field_seen_ && raw_.size() <= limits_.max_raw_bytes) {
        raw_.append(l);
        raw_.push_back('\n');
    }
}

void StreamParser::dispatch_event(std::vector<StreamEvent>& out) {
    std::string name = std::move(event_name_);
    event_name_.clear();
    if (data_lines_.empty()) return;
    std::vector<std::string> lines = std::move(data_lines_);
    data_lines_.clear();
    data_bytes_ = 0;

    std::string joined_buf;
    std::string_view joined;
    if (lines.size() == 1) {
        joined = lines[0];
    } else {
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (k) joined_buf.push_back('\n');
            joined_buf.append(lines[k]);
        }
        joined = joined_buf;
    }
    if (text::trim(joined).empty()) return;
    // Data arriving after the end marker or an error is ignored: skip the parse.
    if (done_ || error_) return;

    json j;
    DataKind k = read_event_data(joined, j);
    if (k == DataKind::Unreadable && lines.size() >= 2) {
        // Each line gets a second chance on its own.
        for (const auto& line : lines) {
            if (text::trim(line).empty()) continue;
            json jl;
            DataKind kl = read_event_data(line, jl);
            apply_data(static_cast<int>(kl), jl, name, out);
        }
        return;
    }
    apply_data(static_cast<int>(k), j, name, out);
}

void StreamParser::apply_data(int kind, const json& j, const std::string& name, std::vector<StreamEvent>& out) {
    if (done_ || error_) return;
    auto k = static_cast<DataKind>(kind);
    if (k == DataKind::Done) { done_ = true; return; }
    if (k != DataKind::Json) return;
    if (const json* e = member(j, "error"); e && !e->is_null()) {
        std::string msg;
        if (e->is_string()) msg = e->get<std::string>();
        else if (e->is_object() && member_is_string(*e, "message")) msg = std::string(member_string(*e, "message"));
        else msg = compact(*e);
        set_error(std::move(msg), out);
        return;
    }
    if (name == "error") {
        set_error(member_is_string(j, "message") ? std::string(member_string(j, "message")) : compact(j), out);
        return;
    }
    if (protocol_ == StreamProtocol::Anthropic) apply_anthropic(j, name, out);
    else apply_openai(j, out);
}



void StreamParser::apply_anthropic(const json& j, const std::string& event_name, std::vector<StreamEvent>& out) {
    std::string type = member_is_string(j, "type") ? std::string(member_string(j, "type")) : event_name;
    if (type.empty()) return;
    if (type == "message_start") {
        if (const json* msg = member_object(j, "message"))
            if (const json* u = member_object(*msg, "usage")) apply_usage(*u, out);
    } else if (type == "content_block_start") {
        auto idx = nonneg_integer(member(j, "index"));
        if (!idx) return;
        const json* cb = member_object(j, "content_block");
        if (!cb) return;
        std::string_view t = member_string(*cb, "type");
        if (t == "text") {
            if (!blocks_.count(*idx) && blocks_.size() < limits_.max_blocks) blocks_.emplace(*idx, Block{});
            push_text(*idx, member_string(*cb, "text"), out);
        } else if (t == "thinking") {
            push_reasoning(member_string(*cb, "thinking"), out);
        } else if (t == "tool_use") {
            std::string id(member_string(*cb, "id"));
            std::string name(member_string(*cb, "name"));
            std::string args;
            if (const json* in = member_object(*cb, "input"); in && !in->empty()) args = compact(*in);
            upsert_tool_call(*idx, id, name, args, out);
        }
    } else if (type == "content_block_delta") {
        auto idx = nonneg_integer(member(j, "index"));
        if (!idx) return;
        const json* d = member_object(j, "delta");
        if (!d) return;
        std::string_view t = member_string(*d, "type");
        if (t == "text_delta") push_text(*idx, member_string(*d, "text"), out);
        else if (t == "thinking_delta") push_reasoning(member_string(*d, "thinking"), out);
        else if (t == "input_json_delta") upsert_tool_call(*idx, {}, {}, member_string(*d, "partial_json"), out);
    } else if (type == "message_delta") {
        if (const json* d = member_object(j, "delta")) {
            std::string_view sr = member_string(*d, "stop_reason");
            if (!sr.empty()) stop_ = parse_stop_reason(sr);
        }
        if (const json* u = member_object(j, "usage")) apply_usage(*u, out);
    } else if (type == "message_stop") {
        done_ = true;
    }
}

void StreamParser::apply_openai(const json& j, std::vector<StreamEvent>& out) {
    if (!j.is_object()) return;
    if (const json* u = member_object(j, "usage")) apply_usage(*u, out);
    const json* choices = member(j, "choices");
    if (!choices || !choices->is_array() || choices->empty()) return;
    const json& c = (*choices)[0];
    const json* d = member_object(c, "delta");
    if (!d) d = member_object(c, "message");
    if (d) {
        push_reasoning(member_string(*d, "reasoning_content"), out);
        push_reasoning(member_string(*d, "reasoning"), out);
        push_text(0, member_string(*d, "content"), out);
        if (const json* tcs = member(*d, "tool_calls"); tcs && tcs->is_array()) {
            std::uint64_t pos = 0;
            for (const json& el : *tcs) {
                ++pos;
                std::string id(member_string(el, "id"));
                std::string name;
                std::string args;
                if (const json* f = member_object(el, "function")) {
                    name = std::string(member_string(*f, "name"));
                    if (const json* a = member(*f, "arguments")) {
                        if (a->is_string()) args = a->get<std::string>();
                        else if (a->is_object() || a->is_array()) args = compact(*a);
                    }
                }
                std::uint64_t key;
                if (auto n = nonneg_integer(member(el, "index"))) {
                    key = *n == kU64Max ? kU64Max : *n + 1;
                    auto it = blocks_.find(key);
                    if (it != blocks_.end() && it->second.is_tool && !it->second.id.empty() && !id.empty() &&
                        it->second.id != id) {
                        auto by_id = tool_key_by_id(id);
                        key = by_id ? *by_id : next_free_tool_key();
                    }
                } else if (!id.empty()) {
                    auto by_id = tool_key_by_id(id);
                    key = by_id ? *by_id : next_free_tool_key();
                } else {
                    key = pos;
                }
                upsert_tool_call(key, id, name, args, out);
            }
        }
    }
    std::string_view fr = member_string(c, "finish_reason");
    if (!fr.empty()) stop_ = parse_finish_reason(fr);
}

void StreamParser::apply_usage(const json& u, std::vector<StreamEvent>& out) {
    auto in = positive_count(u, "prompt_tokens");
    if (!in) in = positive_count(u, "input_tokens");
    auto outc = positive_count(u, "completion_tokens");
    if (!outc) outc = positive_count(u, "output_tokens");
    bool changed = false;
    if (in && *in != input_) { input_ = *in; changed = true; }
    if (outc && *outc != output_) { output_ = *outc; changed = true; }
    if (!changed) return;
    StreamEvent e = make_event(StreamEvent::Kind::UsageUpdate);
    e.input_tokens = input_;
    e.output_tokens = output_;
    out.push_back(std::move(e));
}

void StreamParser::push_text(std::uint64_t index, std::string_view piece, std::vector<StreamEvent>& out) {
    if (piece.empty()) return;
    auto it = blocks_.find(index);
    if (it == blocks_.end()) {
        if (blocks_.size() >= limits_.max_blocks) return;
        it = blocks_.emplace(index, Block{}).first;
    }
    // Text blocks keep no copy of their text: the caller accumulates the reply.
    if (it->second.is_tool) return;
    StreamEvent e = make_event(StreamEvent::Kind::TextDelta);
    e.text = std::string(piece);
    e.index = index;
    out.push_back(std::move(e));
}

void StreamParser::push_reasoning(std::string_view piece, std::vector<StreamEvent>& out) {
    if (piece.empty()) return;
    StreamEvent e = make_event(StreamEvent::Kind::ReasoningDelta);
    e.text = std::string(piece);
    out.push_back(std::move(e));
}

void StreamParser::upsert_tool_call(std::uint64_t key, const std::string& id, const std::string& name,
                                    std::string_view args, std::vector<StreamEvent>& out) {
    auto it = blocks_.find(key);
    if (it != blocks_.end() && !it->second.is_tool) return;
    if (it == blocks_.end()) {
        if (blocks_.size() >= limits_.max_blocks) return;
        Block b;
        b.is_tool = true;
        it = blocks_.emplace(key, std::move(b)).first;
    }
    Block& b = it->second;
    if (!b.announced && b.id.empty() && !id.empty()) b.id = id;
    if (!name.empty() && b.name.empty()) b.name = name;
    if (!args.empty()) {
        if (tool_args_bytes_ + args.size() <= limits_.max_tool_args_bytes) {
            b.args.append(args);
            tool_args_bytes_ += args.size();
        }
        if (b.announced) {
            StreamEvent e = make_event(StreamEvent::Kind::ToolCallArgsDelta);
            e.text = std::string(args);
            e.index = key;
            out.push_back(std::move(e));
        }
    }
    if (!b.announced && !b.name.empty() && (!b.id.empty() || !b.args.empty())) {
        if (b.id.empty()) b.id = "call_" + stream_id_ + "_" + std::to_string(key);
        announce(key, b, out);
    }
}

void StreamParser::announce(std::uint64_t key, Block& b, std::vector<StreamEvent>& out) {
    b.announced = true;
    StreamEvent s = make_event(StreamEvent::Kind::ToolCallStart);
    s.id = b.id;
    s.name = b.name;
    s.index = key;
    out.push_back(std::move(s));
    if (!b.args.empty()) {
        StreamEvent a = make_event(StreamEvent::Kind::ToolCallArgsDelta);
        a.text = b.args;
        a.index = key;
        out.push_back(std::move(a));
    }
}

std::uint64_t StreamParser::next_free_tool_key() const {
    std::optional<std::uint64_t> max;
    for (const auto& [k, b] : blocks_)
        if (b.is_tool) max = k;  // map is ordered: the last tool key is the largest
    if (!max) return 1;
    return *max == kU64Max ? kU64Max : *max + 1;
}

std::optional<std::uint64_t> StreamParser::tool_key_by_id(const std::string& id) const {
    for (const auto& [k, b] : blocks_)
        if (b.is_tool && b.id == id) return k;
    return std::nullopt;
}

void StreamParser::set_error(std::string msg, std::vector<StreamEvent>& out) {
    error_ = msg;
    StreamEvent e = make_event(StreamEvent::Kind::StreamError);
    e.text = std::move(msg);
    out.push_back(std::move(e));
}

}  // namespace telka_desktop_lib::llm::sse
