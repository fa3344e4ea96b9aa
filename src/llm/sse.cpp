#include "llm/sse.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>

#include "util/utf8.hpp"

namespace telka_desktop_lib::llm::sse {

// A small JSON value for event data. Event streams carry hundreds of thousands
// of tiny objects; this reader keeps member order, allocates little and keeps
// numbers as their source text (dumped back unchanged).
namespace detail {

struct JMember;

struct JValue {
    enum class T : unsigned char { Null, Bool, Number, String, Array, Object };
    T t = T::Null;
    bool b = false;
    bool integer = false;    // Number without fraction or exponent
    bool negative = false;
    std::uint64_t mag = 0;   // |value| of an integer that fits 64 bits
    bool fits = false;       // mag holds the whole integer
    std::string s;           // String value, or Number source text
    std::vector<JValue> arr;
    // A member type of its own: std::pair may not hold the still incomplete JValue.
    std::vector<JMember> obj;

    bool is_object() const { return t == T::Object; }
    bool is_string() const { return t == T::String; }
    bool is_array() const { return t == T::Array; }
    bool is_null() const { return t == T::Null; }
    // The last member of that name (a repeated key keeps its last value).
    const JValue* find(std::string_view key) const;
};

struct JMember {
    std::string first;
    JValue second;
};

inline const JValue* JValue::find(std::string_view key) const {
    for (auto it = obj.rbegin(); it != obj.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

}  // namespace detail

using detail::JValue;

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

// Reads one JSON text into a JValue; false when it is not exactly one JSON value
// (or nests deeper than the limit). Lone surrogates in escapes are refused.
class JsonReader {
public:
    explicit JsonReader(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

    bool read(JValue& out) {
        ws();
        if (!value(out, 0)) return false;
        ws();
        return p_ == end_;
    }

private:
    void ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    bool lit(const char* w, std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, w, n) != 0) return false;
        p_ += n;
        return true;
    }

    bool value(JValue& v, int depth) {
        if (p_ >= end_) return false;
        switch (*p_) {
            case '{': return object(v, depth + 1);
            case '[': return array(v, depth + 1);
            case '"': v.t = JValue::T::String; return string(v.s);
            case 't': v.t = JValue::T::Bool; v.b = true; return lit("true", 4);
            case 'f': v.t = JValue::T::Bool; v.b = false; return lit("false", 5);
            case 'n': v.t = JValue::T::Null; return lit("null", 4);
            default: return number(v);
        }
    }

    bool object(JValue& v, int depth) {
        if (depth > kMaxJsonDepth) return false;
        v.t = JValue::T::Object;
        ++p_;
        ws();
        if (p_ < end_ && *p_ == '}') { ++p_; return true; }
        while (true) {
            ws();
            if (p_ >= end_ || *p_ != '"') return false;
            v.obj.emplace_back();
            auto& m = v.obj.back();
            if (!string(m.first)) return false;
            ws();
            if (p_ >= end_ || *p_ != ':') return false;
            ++p_;
            ws();
            if (!value(m.second, depth)) return false;
            ws();
            if (p_ >= end_) return false;
            if (*p_ == ',') { ++p_; continue; }
            if (*p_ == '}') { ++p_; return true; }
            return false;
        }
    }

    bool array(JValue& v, int depth) {
        if (depth > kMaxJsonDepth) return false;
        v.t = JValue::T::Array;
        ++p_;
        ws();
        if (p_ < end_ && *p_ == ']') { ++p_; return true; }
        while (true) {
            ws();
            v.arr.emplace_back();
            if (!value(v.arr.back(), depth)) return false;
            ws();
            if (p_ >= end_) return false;
            if (*p_ == ',') { ++p_; continue; }
            if (*p_ == ']') { ++p_; return true; }
            return false;
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool hex4(unsigned& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            int h = hex(p_[k]);
            if (h < 0) return false;
            out = out * 16 + static_cast<unsigned>(h);
        }
        p_ += 4;
        return true;
    }

    static void put_utf8(std::string& o, char32_t cp) {
        if (cp < 0x80) o.push_back(static_cast<char>(cp));
        else if (cp < 0x800) {
            o.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            o.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            o.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            o.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            o.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            o.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            o.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            o.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            o.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    bool string(std::string& o) {
        ++p_;  // opening quote
        o.clear();
        while (true) {
            const char* q = p_;
            while (q < end_ && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20) ++q;
            o.append(p_, static_cast<std::size_t>(q - p_));
            p_ = q;
            if (p_ >= end_) return false;
            char c = *p_;
            if (c == '"') { ++p_; return true; }
            if (c != '\\') return false;  // raw control character
            ++p_;
            if (p_ >= end_) return false;
            char e = *p_++;
            switch (e) {
                case '"': o.push_back('"'); break;
                case '\\': o.push_back('\\'); break;
                case '/': o.push_back('/'); break;
                case 'b': o.push_back('\b'); break;
                case 'f': o.push_back('\f'); break;
                case 'n': o.push_back('\n'); break;
                case 'r': o.push_back('\r'); break;
                case 't': o.push_back('\t'); break;
                case 'u': {
                    unsigned u;
                    if (!hex4(u)) return false;
                    char32_t cp = u;
                    if (u >= 0xD800 && u <= 0xDBFF) {
                        unsigned lo;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
                        cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    } else if (u >= 0xDC00 && u <= 0xDFFF) {
                        return false;
                    }
                    put_utf8(o, cp);
                    break;
                }
                default: return false;
            }
        }
    }

    bool number(JValue& v) {
        const char* start = p_;
        v.t = JValue::T::Number;
        v.negative = false;
        if (p_ < end_ && *p_ == '-') { v.negative = true; ++p_; }
        if (p_ >= end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        } else {
            return false;
        }
        bool integer = true;
        if (p_ < end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ >= end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ >= end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        v.s.assign(start, static_cast<std::size_t>(p_ - start));
        v.integer = integer;
        v.fits = false;
        if (integer) {
            std::uint64_t m = 0;
            bool ok = true;
            for (const char* d = start + (v.negative ? 1 : 0); d < p_; ++d) {
                unsigned digit = static_cast<unsigned>(*d - '0');
                if (m > (kU64Max - digit) / 10) { ok = false; break; }
                m = m * 10 + digit;
            }
            v.mag = m;
            v.fits = ok;
        }
        return true;
    }

    const char* p_;
    const char* end_;
};

void dump_string(std::string& o, std::string_view s) {
    o.push_back('"');
    for (unsigned char c : s) {
        switch (c) {
            case '"': o += "\\\""; break;
            case '\\': o += "\\\\"; break;
            case '\b': o += "\\b"; break;
            case '\f': o += "\\f"; break;
            case '\n': o += "\\n"; break;
            case '\r': o += "\\r"; break;
            case '\t': o += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    o += buf;
                } else {
                    o.push_back(static_cast<char>(c));
                }
        }
    }
    o.push_back('"');
}

void dump(std::string& o, const JValue& v) {
    switch (v.t) {
        case JValue::T::Null: o += "null"; break;
        case JValue::T::Bool: o += v.b ? "true" : "false"; break;
        case JValue::T::Number: o += v.s; break;
        case JValue::T::String: dump_string(o, v.s); break;
        case JValue::T::Array:
            o.push_back('[');
            for (std::size_t i = 0; i < v.arr.size(); ++i) {
                if (i) o.push_back(',');
                dump(o, v.arr[i]);
            }
            o.push_back(']');
            break;
        case JValue::T::Object:
            o.push_back('{');
            for (std::size_t i = 0; i < v.obj.size(); ++i) {
                if (i) o.push_back(',');
                dump_string(o, v.obj[i].first);
                o.push_back(':');
                dump(o, v.obj[i].second);
            }
            o.push_back('}');
            break;
    }
}

enum class DataKind { Done, Json, Unreadable };

DataKind read_event_data(std::string_view joined, JValue& out) {
    std::string_view t = util::trim_ws(joined);
    if (t == "[DONE]") return DataKind::Done;
    if (t.empty()) return DataKind::Unreadable;
    JsonReader r(t);
    if (!r.read(out)) return DataKind::Unreadable;
    return DataKind::Json;
}

const JValue* member(const JValue& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    return j.find(key);
}

const JValue* member_object(const JValue& j, std::string_view key) {
    const JValue* m = member(j, key);
    return m && m->is_object() ? m : nullptr;
}

std::string_view member_string(const JValue& j, std::string_view key) {
    const JValue* m = member(j, key);
    if (m && m->is_string()) return m->s;
    return {};
}

bool member_is_string(const JValue& j, std::string_view key) {
    const JValue* m = member(j, key);
    return m && m->is_string();
}

std::optional<std::uint64_t> nonneg_integer(const JValue* v) {
    if (!v || v->t != JValue::T::Number || !v->integer || !v->fits) return std::nullopt;
    if (v->negative) {
        if (v->mag == 0) return 0;
        return std::nullopt;
    }
    return v->mag;
}

std::optional<std::uint32_t> positive_count(const JValue& u, std::string_view key) {
    const JValue* v = member(u, key);
    if (!v || v->t != JValue::T::Number || !v->integer || v->negative) return std::nullopt;
    if (!v->fits) return kU32Max;  // beyond 64 bits: held at the largest count
    if (v->mag == 0) return std::nullopt;
    return v->mag > kU32Max ? kU32Max : static_cast<std::uint32_t>(v->mag);
}

std::string compact(const JValue& j) {
    std::string o;
    dump(o, j);
    return o;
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
    JValue j;
    EventData d;
    switch (read_event_data(joined, j)) {
        case DataKind::Done: d.kind = EventData::Kind::Done; break;
        case DataKind::Json:
            d.kind = EventData::Kind::Json;
            d.json_text = std::string(util::trim_ws(joined));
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
        if (util::trim_ws(cp).empty()) { i += len; continue; }
        break;
    }
    std::string head = util::lower_ascii(util::take_chars(s.substr(i), 512));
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
    } else if (!field_seen_ && !util::trim_ws(raw_).empty() && blocks_.empty()) {
        oc.kind = StreamOutcome::Kind::NotEventStream;
        oc.text = std::string(util::trim_ws(raw_));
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
        if (data_.size() + value.size() + 1 <= limits_.max_event_bytes) {
            if (!data_starts_.empty()) data_.push_back('\n');
            data_starts_.push_back(data_.size());
            data_.append(value);
        }
    } else if (name == "event") {
        if (!field_seen_) { field_seen_ = true; raw_.clear(); }
        event_name_ = std::string(util::trim_ws(value));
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
    if (data_starts_.empty()) return;
    // Clear the collected lines whatever happens below; the buffer keeps its capacity.
    struct Reset {
        StreamParser* p;
        ~Reset() { p->data_.clear(); p->data_starts_.clear(); }
    } reset{this};
    std::string_view joined = data_;
    if (util::trim_ws(joined).empty()) return;
    // Data arriving after the end marker or an error is ignored: skip the parse.
    if (done_ || error_) return;

    JValue j;
    DataKind k = read_event_data(joined, j);
    if (k == DataKind::Unreadable && data_starts_.size() >= 2) {
        // Each line gets a second chance on its own.
        for (std::size_t n = 0; n < data_starts_.size(); ++n) {
            std::size_t from = data_starts_[n];
            std::size_t to = n + 1 < data_starts_.size() ? data_starts_[n + 1] - 1 : data_.size();
            std::string_view line = joined.substr(from, to - from);
            if (util::trim_ws(line).empty()) continue;
            JValue jl;
            DataKind kl = read_event_data(line, jl);
            apply_data(static_cast<int>(kl), jl, name, out);
        }
        return;
    }
    apply_data(static_cast<int>(k), j, name, out);
}

void StreamParser::apply_data(int kind, const JValue& j, const std::string& name, std::vector<StreamEvent>& out) {
    if (done_ || error_) return;
    auto k = static_cast<DataKind>(kind);
    if (k == DataKind::Done) { done_ = true; return; }
    if (k != DataKind::Json) return;
    if (const JValue* e = member(j, "error"); e && !e->is_null()) {
        std::string msg;
        if (e->is_string()) msg = e->s;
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



void StreamParser::apply_anthropic(const JValue& j, const std::string& event_name, std::vector<StreamEvent>& out) {
    std::string type = member_is_string(j, "type") ? std::string(member_string(j, "type")) : event_name;
    if (type.empty()) return;
    if (type == "message_start") {
        if (const JValue* msg = member_object(j, "message"))
            if (const JValue* u = member_object(*msg, "usage")) apply_usage(*u, out);
    } else if (type == "content_block_start") {
        auto idx = nonneg_integer(member(j, "index"));
        if (!idx) return;
        const JValue* cb = member_object(j, "content_block");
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
            if (const JValue* in = member_object(*cb, "input"); in && !in->obj.empty()) args = compact(*in);
            upsert_tool_call(*idx, id, name, args, out);
        }
    } else if (type == "content_block_delta") {
        auto idx = nonneg_integer(member(j, "index"));
        if (!idx) return;
        const JValue* d = member_object(j, "delta");
        if (!d) return;
        std::string_view t = member_string(*d, "type");
        if (t == "text_delta") push_text(*idx, member_string(*d, "text"), out);
        else if (t == "thinking_delta") push_reasoning(member_string(*d, "thinking"), out);
        else if (t == "input_json_delta") upsert_tool_call(*idx, {}, {}, member_string(*d, "partial_json"), out);
    } else if (type == "message_delta") {
        if (const JValue* d = member_object(j, "delta")) {
            std::string_view sr = member_string(*d, "stop_reason");
            if (!sr.empty()) stop_ = parse_stop_reason(sr);
        }
        if (const JValue* u = member_object(j, "usage")) apply_usage(*u, out);
    } else if (type == "message_stop") {
        done_ = true;
    }
}

void StreamParser::apply_openai(const JValue& j, std::vector<StreamEvent>& out) {
    if (!j.is_object()) return;
    if (const JValue* u = member_object(j, "usage")) apply_usage(*u, out);
    const JValue* choices = member(j, "choices");
    if (!choices || !choices->is_array() || choices->arr.empty()) return;
    const JValue& c = choices->arr[0];
    const JValue* d = member_object(c, "delta");
    if (!d) d = member_object(c, "message");
    if (d) {
        push_reasoning(member_string(*d, "reasoning_content"), out);
        push_reasoning(member_string(*d, "reasoning"), out);
        push_text(0, member_string(*d, "content"), out);
        if (const JValue* tcs = member(*d, "tool_calls"); tcs && tcs->is_array()) {
            std::uint64_t pos = 0;
            for (const JValue& el : tcs->arr) {
                ++pos;
                std::string id(member_string(el, "id"));
                std::string name;
                std::string args;
                if (const JValue* f = member_object(el, "function")) {
                    name = std::string(member_string(*f, "name"));
                    if (const JValue* a = member(*f, "arguments")) {
                        if (a->is_string()) args = a->s;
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

void StreamParser::apply_usage(const JValue& u, std::vector<StreamEvent>& out) {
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
