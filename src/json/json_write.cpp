#include "json/json_write.hpp"

#include "util/utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace telka_desktop_lib::ipc::json {


namespace {

// Bytes that go out unchanged on their own: printable ASCII other than the quote
// and the backslash.
struct PlainAscii {
    bool v[256] = {};
    constexpr PlainAscii() {
        for (int c = 0x20; c < 0x80; ++c) v[c] = c != '"' && c != '\\';
    }
};
constexpr PlainAscii kPlain;

// The length of the well-formed UTF-8 sequence at p[0] (0 when it is not one);
// the common three-byte case without a call.
inline size_t seq_len(const unsigned char* p, size_t avail) {
    unsigned char c = p[0];
    if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && avail >= 3 && (p[1] & 0xC0) == 0x80 &&
        (p[2] & 0xC0) == 0x80)
        return 3;
    return util::utf8_seq_len(p, avail);
}

// The same, with every byte from 0x80 up: text known to be well-formed UTF-8.
struct PlainOrHigh {
    bool v[256] = {};
    constexpr PlainOrHigh() {
        for (int c = 0x20; c < 0x100; ++c) v[c] = c != '"' && c != '\\';
    }
};
constexpr PlainOrHigh kPlainOrHigh;

// The escape of a quote, a backslash or a control character.
void append_escape(std::string& out, unsigned char c) {
    static const char* hex = "0123456789abcdef";
    switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
    }
}

}  // namespace

void append_escaped(std::string& out, std::string_view s) {
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        // The longest run that goes out as it is (plain ASCII and well-formed
        // UTF-8), appended in one piece.
        size_t run = i;
        while (i < n) {
            if (kPlain.v[p[i]]) {
                ++i;
            } else if (p[i] >= 0x80) {
                size_t len = seq_len(p + i, n - i);
                if (len == 0) break;
                i += len;
            } else {
                break;
            }
        }
        out.append(s.data() + run, i - run);
        if (i >= n) break;
        unsigned char c = p[i++];
        if (c >= 0x80) {
            out += "\xEF\xBF\xBD";
            continue;
        }
        append_escape(out, c);
    }
    out += '"';
}

void append_escaped_checked(std::string& out, std::string_view s) {
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        size_t run = i;
        while (i < n && kPlainOrHigh.v[p[i]]) ++i;
        out.append(s.data() + run, i - run);
        if (i >= n) break;
        append_escape(out, p[i++]);
    }
    out += '"';
}

std::string indented(std::string_view t, int step) {
    std::string out;
    out.reserve(t.size() + t.size() / 4);
    int level = 0;
    auto line = [&] {
        out += '\n';
        out.append(static_cast<size_t>(level * step), ' ');
    };
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        switch (c) {
            case '"': {
                size_t j = i + 1;
                while (j < t.size() && t[j] != '"') j += t[j] == '\\' ? 2 : 1;
                out.append(t.substr(i, std::min(j, t.size() - 1) - i + 1));
                i = j;
                break;
            }
            case '{':
            case '[':
                out += c;
                if (i + 1 < t.size() && (t[i + 1] == '}' || t[i + 1] == ']')) {
                    out += t[++i];
                } else {
                    ++level;
                    line();
                }
                break;
            case '}':
            case ']':
                --level;
                line();
                out += c;
                break;
            case ',':
                out += ',';
                line();
                break;
            case ':': out += ": "; break;
            default: out += c;
        }
    }
    return out;
}

std::string number_text(double v) {
    if (!std::isfinite(v)) return "null";
    return format_f64(v);
}

void Writer::send() {
    if (!refused_ && !out_.empty() && !sink_(out_)) refused_ = true;
    out_.clear();
}

bool Writer::finish() {
    if (sink_) send();
    return !refused_;
}

void Writer::value(double v) {
    sep();
    out_ += number_text(v);
}

template <class J>
void Writer::write_nl(const J& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded: null(); break;
        case nlohmann::json::value_t::boolean: value(j.template get<bool>()); break;
        case nlohmann::json::value_t::number_integer: value(j.template get<int64_t>()); break;
        case nlohmann::json::value_t::number_unsigned: value(j.template get<uint64_t>()); break;
        case nlohmann::json::value_t::number_float: value(j.template get<double>()); break;
        case nlohmann::json::value_t::string: value(j.template get_ref<const std::string&>()); break;
        case nlohmann::json::value_t::binary: null(); break;
        case nlohmann::json::value_t::array:
            begin_array();
            for (const auto& e : j) write_nl(e);
            end_array();
            break;
        case nlohmann::json::value_t::object:
            begin_object();
            for (auto it = j.begin(); it != j.end(); ++it) {
                key(it.key());
                write_nl(it.value());
            }
            end_object();
            break;
    }
}

void Writer::value(const nlohmann::json& j) { write_nl(j); }
void Writer::value(const nlohmann::ordered_json& j) { write_nl(j); }

}  // namespace telka_desktop_lib::ipc::json
