/*
 * Reads JSON text through a cursor, with typed readers on top and error messages that name what
 * was found, what was expected and, for text sources, the line and column. Callers look at the
 * next byte with peek, which skips white space, and then call the parse function for that kind of
 * value; those functions assume the look has been done. Containers go through begin, next and end
 * calls that share the cursor and the depth count. Whole documents take another path:
 * check_nesting first, then the nlohmann parser.
 */
#include "json/json_read.hpp"

#include "util/utf8.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstring>

namespace telka_desktop_lib::ipc::json {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Takes an int so that the result of peek, including -1 at the end of the text, can be passed
// directly.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_val(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends one code point as one to four UTF-8 bytes. U+4E2D takes the three-byte branch and
// becomes E4 B8 AD. Surrogates are not checked here; parse_string combines or refuses them before
// it calls this.
void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Message pieces

std::string format_f64(double v) {
    // Gives the shortest decimal text that reads back as the same double, with ".0" on whole
    // numbers so that a float never looks like an integer. The digits and the exponent come from
    // to_chars; the branches below only place the point.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // Zero has no leading digit to place, so it is handled apart, keeping its sign.
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, size_t(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    size_t epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (c != '.') digits.push_back(c);
    int e10 = std::atoi(std::string(sci.substr(epos + 1)).c_str());
    int length = int(digits.size());
    int kk = e10 + 1;  // 10^(kk-1) <= v < 10^kk
    // The value is the digits taken as an integer, times 10^k. A k of zero or more is the number
    // of zeros to append; a negative k means that some digits belong after the point.
    int k = kk - length;
    // Whole number: 1.5e10 has digits "15", kk 11 and k 9, so nine zeros follow and the result is
    // 15000000000.0.
    if (0 <= k && kk <= 16) {
        out += digits;
        out.append(size_t(k), '0');
        out += ".0";
    } else if (0 < kk && kk <= 16) {
        out += digits.substr(0, size_t(kk));
        out += '.';
        out += digits.substr(size_t(kk));
    } else if (-5 < kk && kk <= 0) {
        out += "0.";
        out.append(size_t(-kk), '0');
        out += digits;
    } else if (length == 1) {
        out += digits;
        out += 'e';
        out += std::to_string(kk - 1);
    } else {
        out += digits[0];
        out += '.';
        out += digits.substr(1);
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

std::string describe_number(const Number& n) {
    switch (n.kind) {
        case Number::U64: return "integer `" + std::to_string(n.u) + "`";
        case Number::I64: return "integer `" + std::to_string(n.i) + "`";
        case Number::F64: return "floating point `" + format_f64(n.f) + "`";
    }
    return {};
}

std::string describe_string(std::string_view s) {
    std::string out = "string \"";
    // Unsigned, so that bytes of multi-byte characters do not compare as below 0x20; they are
    // copied unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char b[16];
                    std::snprintf(b, sizeof b, "\\u{%x}", unsigned(c));
                    out += b;
                } else {
                    out.push_back(char(c));
                }
        }
    }
    out += '"';
    return out;
}

std::string struct_text(const char* name) { return std::string("struct ") + name; }

std::string struct_len_text(const char* name, size_t n) {
    return std::string("struct ") + name + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
}

// The wording depends on the number of choices: one is named alone, two are joined as `a` or `b`,
// and three or more are listed after "one of". An empty list gets a sentence of its own.
std::string unknown_variant_text(std::string_view got, const std::vector<std::string_view>& words) {
    std::string out = "unknown variant `" + std::string(got) + "`, expected ";
    if (words.empty()) return "unknown variant `" + std::string(got) + "`, there are no variants";
    if (words.size() == 1) return out + "`" + std::string(words[0]) + "`";
    if (words.size() == 2) return out + "`" + std::string(words[0]) + "` or `" + std::string(words[1]) + "`";
    out += "one of ";
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) out += ", ";
        out += "`" + std::string(words[i]) + "`";
    }
    return out;
}

// ---------------------------------------------------------------------------
// Reader

int Reader::peek() {
    while (i_ < t_.size() && is_ws(t_[i_])) ++i_;
    // The byte is widened as unsigned, so 0xFF is returned as 255 and cannot be mistaken for the
    // -1 that marks the end.
    return i_ < t_.size() ? static_cast<unsigned char>(t_[i_]) : -1;
}

// Counts the bytes before index to find the position, so columns are in bytes, not characters, and
// an index just past a newline gives column 0 of the next line. The scan runs only when an error
// is built, so the reader need not track lines while parsing.
Err Reader::fail_at(size_t index, std::string msg) const {
    // A Value source reports the bare message, without a position.
    if (src_ == Source::Value) return Err(std::move(msg));
    size_t line = 1, col = 0;
    for (size_t k = 0; k < index && k < t_.size(); ++k) {
        if (t_[k] == '\n') {
            ++line;
            col = 0;
        } else {
            ++col;
        }
    }
    return Err(msg + " at line " + std::to_string(line) + " column " + std::to_string(col));
}

Err Reader::fail(std::string msg, bool at_peek) const {
    // With at_peek the byte under the cursor is counted too: in `[1 2]` the cursor stops at index
    // 3, and the error says column 4. The clamp covers a cursor already at the end.
    size_t index = at_peek ? std::min(t_.size(), i_ + 1) : i_;
    return fail_at(index, std::move(msg));
}

// Points just after the last key read, although the cursor may have moved on into its value.
Err Reader::fail_after_key(std::string msg) const { return fail_at(key_end_, std::move(msg)); }

Err Reader::invalid_value(const std::string& found, std::string_view expected) const {
    return fail("invalid value: " + found + ", expected " + std::string(expected));
}

// Builds the message for a value of the wrong kind. A scalar is parsed first, so the message can
// quote it and the position falls behind it; if the scalar is itself malformed, its syntax error
// is returned instead. Arrays and objects are named without being read.
Err Reader::invalid_type(std::string_view expected) {
    int c = peek();
    std::string found;
    switch (c) {
        case -1: return fail("EOF while parsing a value", true);
        case 'n': {
            auto st = parse_null();
            if (!st.ok()) return st.take_err();
            found = "null";
            break;
        }
        case 't':
        case 'f': {
            auto b = parse_bool();
            if (!b.ok()) return b.take_err();
            found = *b ? "boolean `true`" : "boolean `false`";
            break;
        }
        case '"': {
            std::string s;
            auto st = parse_string(s);
            if (!st.ok()) return st.take_err();
            found = describe_string(s);
            break;
        }
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (c == '-' || is_digit(c)) {
                auto n = parse_number();
                if (!n.ok()) return n.take_err();
                found = describe_number(*n);
            } else {
                return fail("expected value", true);
            }
    }
    return fail("invalid type: " + found + ", expected " + std::string(expected));
}

// Matches the rest of a literal whose first letter the caller has consumed. A wrong byte is
// consumed before failing, so the reported column includes it.
Status Reader::parse_ident(std::string_view rest) {
    for (char want : rest) {
        if (i_ >= t_.size()) return fail("EOF while parsing a value");
        char got = t_[i_++];
        if (got != want) return fail("expected ident");
    }
    return {};
}

Status Reader::parse_null() {
    ++i_;  // 'n'
    return parse_ident("ull");
}

// Needs the cursor on 't' or 'f': anything that is not 't' is taken as the start of "false".
Result<bool> Reader::parse_bool() {
    if (t_[i_] == 't') {
        ++i_;
        VORLA_CHECK(parse_ident("rue"));
        return true;
    }
    ++i_;
    VORLA_CHECK(parse_ident("alse"));
    return false;
}

// Checks the JSON grammar by hand and then converts. Integers stay exact where 64 bits can hold
// them: non-negative ones become U64 and negative ones I64. Everything else becomes F64. The
// cursor must be on a '-' or a digit.
Result<Number> Reader::parse_number() {
    size_t start = i_;
    bool neg = false;
    if (t_[i_] == '-') {
        neg = true;
        ++i_;
    }
    if (i_ >= t_.size()) return fail("EOF while parsing a value");
    char c = t_[i_];
    if (c == '0') {
        ++i_;
        // A leading zero must stand alone, so "01" is an error while "0" and "0.1" are fine.
        if (i_ < t_.size() && is_digit(t_[i_])) return fail("invalid number", true);
    } else if (c >= '1' && c <= '9') {
        while (i_ < t_.size() && is_digit(t_[i_])) ++i_;
    } else {
        ++i_;
        return fail("invalid number");
    }
    size_t int_end = i_;
    bool is_float = false;
    if (i_ < t_.size() && t_[i_] == '.') {
        is_float = true;
        ++i_;
        if (i_ >= t_.size()) return fail("EOF while parsing a value", true);
        // At least one digit must follow the point; "1." and "1.e5" are refused.
        if (!is_digit(t_[i_])) return fail("invalid number", true);
        while (i_ < t_.size() && is_digit(t_[i_])) ++i_;
    }
    int exp_sign = 1;
    bool has_exp = false;
    size_t exp_digits = 0;
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
        is_float = true;
        has_exp = true;
        ++i_;
        if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) {
            if (t_[i_] == '-') exp_sign = -1;
            ++i_;
        }
        if (i_ >= t_.size()) return fail("EOF while parsing a value");
        if (!is_digit(t_[i_])) {
            ++i_;
            return fail("invalid number");
        }
        // Holds the index where the exponent's digits start, not how many there are; the overflow
        // test below reads them again from here.
        exp_digits = i_;
        while (i_ < t_.size() && is_digit(t_[i_])) ++i_;
    }
    std::string_view lex = t_.substr(start, i_ - start);
    Number n;
    if (!is_float) {
        // The digits without the sign, so that the magnitude can be read as unsigned and its sign
        // applied afterwards.
        std::string_view mag = t_.substr(neg ? start + 1 : start, int_end - (neg ? start + 1 : start));
        uint64_t u = 0;
        auto r = std::from_chars(mag.data(), mag.data() + mag.size(), u);
        if (r.ec == std::errc()) {
            if (!neg) {
                n.kind = Number::U64;
                n.u = u;
                return n;
            }
            if (u == 0) {  // -0 is a float
                n.kind = Number::F64;
                n.f = -0.0;
                return n;
            }
            if (u <= uint64_t(std::numeric_limits<int64_t>::max()) + 1) {
                n.kind = Number::I64;
                // The magnitude 9223372036854775808 has no positive int64_t form to negate, so the
                // minimum is given directly.
                n.i = u == uint64_t(std::numeric_limits<int64_t>::max()) + 1 ? std::numeric_limits<int64_t>::min()
                                                                           : -int64_t(u);
                return n;
            }
        }
        // Beyond the 64-bit range: read as a float.
    }
    double d = 0;
    auto r = std::from_chars(lex.data(), lex.data() + lex.size(), d);
    // from_chars leaves d untouched and reports both too large and too small this way, so the two
    // cases must be separated here: too large is an error, too small becomes a signed zero.
    if (r.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the decimal magnitude.
        long long digits_before_point = 0;
        std::string_view m = t_.substr(neg ? start + 1 : start, int_end - (neg ? start + 1 : start));
        size_t lead = m.find_first_not_of('0');
        // Counts integer digits without leading zeros. For 1e400 this is 1, and 1 + 400 is
        // positive, so the number is out of range; for 1e-400 the sum is -399 and the result is
        // 0.0.
        if (lead != std::string_view::npos) digits_before_point = (long long)(m.size() - lead);
        long long e = 0;
        if (has_exp) {
            std::string_view ed = t_.substr(exp_digits, i_ - exp_digits);
            for (char ch : ed) {
                e = e * 10 + (ch - '0');
                // An exponent can have any number of digits. Stopping here keeps e from
                // overflowing.
                if (e > 100000000) break;
            }
            e *= exp_sign;
        }
        if (digits_before_point == 0 && lead == std::string_view::npos) {
            // 0.000…ddd: count the zeros after the point.
            size_t frac = int_end + 1;
            long long zeros = 0;
            while (frac < t_.size() && t_[frac] == '0') ++zeros, ++frac;
            // With a zero integer part the magnitude lies below the point: 0.001e-400 has two
            // zeros, giving -2 and a sum of -402, so it becomes zero.
            digits_before_point = -zeros;
        }
        if (digits_before_point + e > 0) return fail("number out of range");
        d = neg ? -0.0 : 0.0;
    } else if (r.ec != std::errc()) {
        return fail("invalid number");
    }
    n.kind = Number::F64;
    n.f = d;
    return n;
}

// Reads a string from its opening quote to its closing one, leaving the decoded text in out, which
// is cleared first. Plain ASCII runs are appended in one piece; the loop stops only for a quote,
// an escape, a control byte or a multi-byte character.
Status Reader::parse_string(std::string& out) {
    out.clear();
    ++i_;  // opening quote
    const size_t n = t_.size();
    const char* s = t_.data();
    for (;;) {
        size_t run = i_;
        // Tests unsigned bytes, so that those from 0x80 up leave the run and get the UTF-8 check
        // below.
        while (i_ < n) {
            unsigned char c = static_cast<unsigned char>(s[i_]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++i_;
        }
        out.append(s + run, i_ - run);
        if (i_ >= n) return fail("EOF while parsing a string");
        unsigned char c = static_cast<unsigned char>(s[i_]);
        if (c == '"') {
            ++i_;
            return {};
        }
        if (c >= 0x80) {
            // A length of 0 means that no valid sequence starts here. The bytes left are passed as
            // well, so a character cut off by the end of the text is not read past it.
            size_t len = util::utf8_seq_len(reinterpret_cast<const unsigned char*>(s + i_), n - i_);
            if (len == 0) {
                ++i_;
                return fail("invalid unicode code point");
            }
            out.append(s + i_, len);
            i_ += len;
            continue;
        }
        if (c < 0x20) {
            ++i_;
            return fail("control character (\\u0000-\\u001F) found while parsing a string");
        }
        // Escape.
        ++i_;
        if (i_ >= n) return fail("EOF while parsing a string");
        char e = s[i_++];
        switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                // Reads exactly four hex digits into v, shifting in four bits for each, and moves
                // the cursor past them.
                auto hex4 = [&](uint32_t& v) -> Status {
                    v = 0;
                    for (int k = 0; k < 4; ++k) {
                        if (i_ >= n) return fail("EOF while parsing a string");
                        int h = hex_val(s[i_++]);
                        if (h < 0) return fail("invalid escape");
                        v = (v << 4) | uint32_t(h);
                    }
                    return {};
                };
                uint32_t cp = 0;
                VORLA_CHECK(hex4(cp));
                // A low half of a surrogate pair may not come first, as it stands for no character
                // alone.
                if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (i_ + 1 >= n || s[i_] != '\\' || s[i_ + 1] != 'u') {
                        if (i_ >= n) return fail("EOF while parsing a string");
                        return fail("unexpected end of hex escape");
                    }
                    i_ += 2;
                    uint32_t lo = 0;
                    VORLA_CHECK(hex4(lo));
                    if (lo < 0xDC00 || lo > 0xDFFF) return fail("lone leading surrogate in hex escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                put_utf8(out, cp);
                break;
            }
            default: return fail("invalid escape");
        }
    }
}

Status Reader::enter() {
    // The limit itself is already too deep: were it 4, three levels could be open and the fourth
    // would fail. check_nesting counts the same way.
    if (depth_ + 1 >= kMaxDepth) return fail("recursion limit exceeded", true);
    ++depth_;
    return {};
}

Status Reader::array_begin() {
    VORLA_CHECK(enter());
    ++i_;  // '['
    return {};
}

// Says whether another element follows, and consumes the comma before it. The closing bracket is
// left in place for array_end, unlike in object_next_key, which takes its brace. Pass first as
// true only before the first element, where no comma is expected.
Result<bool> Reader::array_next(bool first) {
    int c = peek();
    if (c == -1) return fail("EOF while parsing a list", true);
    if (c == ']') return false;
    if (!first) {
        if (c != ',') return fail("expected `,` or `]`", true);
        ++i_;
        if (peek() == ']') return fail("trailing comma", true);
    }
    return true;
}

// Closes an array after the caller has read the elements it wants, and lowers the depth raised by
// array_begin. Elements left over are an error, worded according to the source.
Status Reader::array_end(size_t read_so_far) {
    int c = peek();
    if (c == ']') {
        ++i_;
        --depth_;
        return {};
    }
    if (c == -1) return fail("EOF while parsing a list", true);
    if (c == ',' && src_ == Source::Value) {
        // An argument value is complete JSON: count what is left for the message.
        size_t total = read_so_far;
        while (peek() == ',') {
            ++i_;
            VORLA_CHECK(skip_value());
            // If the caller took two elements of [1,2,3,4], the loop skips the other two and the
            // message says "invalid length 4".
            ++total;
        }
        return fail("invalid length " + std::to_string(total) + ", expected fewer elements in array");
    }
    if (c == ',') {
        ++i_;
        if (peek() == ']') return fail("trailing comma", true);
    }
    return fail("trailing characters", true);
}

Status Reader::object_begin() {
    VORLA_CHECK(enter());
    ++i_;  // '{'
    return {};
}

// Reads the next key and its colon, leaving the cursor before the value, or consumes the closing
// brace and returns false. The depth is not lowered here. Repeated keys are not noticed; what they
// mean is up to the caller.
Result<bool> Reader::object_next_key(bool first, std::string& key) {
    int c = peek();
    if (c == -1) return fail("EOF while parsing an object", true);
    if (c == '}') {
        ++i_;
        return false;
    }
    if (!first) {
        if (c != ',') return fail("expected `,` or `}`", true);
        ++i_;
        c = peek();
    }
    if (c == '"') {
        VORLA_CHECK(parse_string(key));
        // Kept for fail_after_key, before the search for the colon moves the cursor.
        key_end_ = i_;
        c = peek();
        if (c == ':') {
            ++i_;
            return true;
        }
        if (c == -1) return fail("EOF while parsing an object", true);
        return fail("expected `:`", true);
    }
    // Reached only after a comma, since a brace in the first position has already returned above.
    if (c == '}') return fail("trailing comma", true);
    if (c == -1) return fail("EOF while parsing a value", true);
    return fail("key must be a string", true);
}

// Passes over one whole value with full syntax checks but keeps nothing. In {"a":[1,2]} the brace
// and the bracket are pushed, the comma leads back for 2, and the two closers then empty the
// stack, which ends the call. The reader's depth count is not touched.
Status Reader::skip_value() {
    // Iterative, so that no nesting depth can exhaust the stack.
    std::string scratch;
    std::vector<char> stack;
    for (;;) {
        int c = peek();
        bool opened = false;
        switch (c) {
            case -1: return fail("EOF while parsing a value", true);
            case 'n': VORLA_CHECK(parse_null()); break;
            case 't':
            case 'f': {
                auto b = parse_bool();
                if (!b.ok()) return b.take_err();
                break;
            }
            case '"': VORLA_CHECK(parse_string(scratch)); break;
            case '[':
                ++i_;
                // Empty containers are finished on the spot and count as a completed value, so the
                // stack holds only containers with at least one member.
                if (peek() == ']') {
                    ++i_;
                } else {
                    stack.push_back('[');
                    opened = true;
                }
                break;
            case '{':
                ++i_;
                if (peek() == '}') {
                    ++i_;
                } else {
                    stack.push_back('{');
                    opened = true;
                    int k = peek();
                    if (k != '"') return fail(k == -1 ? "EOF while parsing a value" : "key must be a string", true);
                    // The first key and its colon are consumed here, and later ones after their
                    // comma, so each pass of the outer loop starts at a value.
                    VORLA_CHECK(parse_string(scratch));
                    int colon = peek();
                    if (colon != ':') return fail(colon == -1 ? "EOF while parsing an object" : "expected `:`", true);
                    ++i_;
                }
                break;
            default:
                if (c == '-' || is_digit(c)) {
                    auto num = parse_number();
                    if (!num.ok()) return num.take_err();
                } else {
                    return fail("expected value", true);
                }
        }
        // A container just opened needs its first member before anything can be closed.
        if (opened) continue;
        // A value ended: close containers until one expects another member.
        for (;;) {
            if (stack.empty()) return {};
            int k = peek();
            char top = stack.back();
            if (top == '[') {
                if (k == ']') {
                    ++i_;
                    stack.pop_back();
                    continue;
                }
                if (k == ',') {
                    ++i_;
                    if (peek() == ']') return fail("trailing comma", true);
                    // Leaves the closing loop only; the outer loop then reads the next element.
                    break;
                }
                return fail(k == -1 ? "EOF while parsing a list" : "expected `,` or `]`", true);
            }
            if (k == '}') {
                ++i_;
                stack.pop_back();
                continue;
            }
            if (k == ',') {
                ++i_;
                int q = peek();
                if (q == '}') return fail("trailing comma", true);
                if (q != '"') return fail(q == -1 ? "EOF while parsing a value" : "key must be a string", true);
                VORLA_CHECK(parse_string(scratch));
                int colon = peek();
                if (colon != ':') return fail(colon == -1 ? "EOF while parsing an object" : "expected `:`", true);
                ++i_;
                break;
            }
            return fail(k == -1 ? "EOF while parsing an object" : "expected `,` or `}`", true);
        }
    }
}

// Builds a tree of either nlohmann type, plain or ordered, with the same checks and messages as
// the typed readers.
template <class J>
Result<J> Reader::parse_any_as() {
    int c = peek();
    switch (c) {
        case -1: return fail("EOF while parsing a value", true);
        case 'n': VORLA_CHECK(parse_null()); return J(nullptr);
        case 't':
        case 'f': {
            VORLA_TRY(bool b, parse_bool());
            return J(b);
        }
        case '"': {
            std::string s;
            VORLA_CHECK(parse_string(s));
            return J(std::move(s));
        }
        case '[': {
            // Depth is bounded by the limit, so this recursion stays shallow.
            VORLA_CHECK(array_begin());
            J arr = J::array();
            for (bool first = true;; first = false) {
                VORLA_TRY(bool more, array_next(first));
                if (!more) break;
                VORLA_TRY(auto v, parse_any_as<J>());
                arr.push_back(std::move(v));
            }
            // array_next has only seen the bracket; this call consumes it and lowers the depth.
            VORLA_CHECK(array_end(arr.size()));
            return arr;
        }
        case '{': {
            VORLA_CHECK(object_begin());
            J obj = J::object();
            std::string key;
            for (bool first = true;; first = false) {
                VORLA_TRY(bool more, object_next_key(first, key));
                if (!more) break;
                VORLA_TRY(auto v, parse_any_as<J>());
                // Assignment instead of insertion, so a repeated key ends with its last value.
                obj[key] = std::move(v);
            }
            object_end();
            return obj;
        }
        default:
            if (c == '-' || is_digit(c)) {
                VORLA_TRY(Number n, parse_number());
                // The number kinds stay apart in the tree, so large 64-bit integers are not
                // rounded through a double.
                if (n.kind == Number::U64) return J(n.u);
                if (n.kind == Number::I64) return J(n.i);
                return J(n.f);
            }
            return fail("expected value", true);
    }
}

Result<nlohmann::json> Reader::parse_any() { return parse_any_as<nlohmann::json>(); }

// Call after the top-level value: white space may follow it, anything else is an error.
Status Reader::finish() {
    if (peek() != -1) return fail("trailing characters", true);
    return {};
}

// Reads the name of a variant in either form, "word" or {"word": payload}. In the object form the
// cursor is left before the payload and the object stays open, so the caller must read the payload
// and then call variant_close.
Status Reader::variant_word(std::string& word, bool& object_form) {
    int c = peek();
    if (c == '"') {
        object_form = false;
        return parse_string(word);
    }
    if (c == '{') {
        if (src_ == Source::Value) {
            // An argument object must hold exactly one key.
            size_t save = i_;
            int save_depth = depth_;
            VORLA_CHECK(object_begin());
            size_t count = 0;
            std::string k;
            for (bool first = true;; first = false) {
                VORLA_TRY(bool more, object_next_key(first, k));
                if (!more) break;
                VORLA_CHECK(skip_value());
                ++count;
            }
            i_ = save;
            depth_ = save_depth;
            if (count != 1) return fail("invalid value: map, expected map with a single key");
        }
        VORLA_CHECK(object_begin());
        int k = peek();
        if (k != '"') return invalid_type("variant identifier");
        VORLA_CHECK(parse_string(word));
        key_end_ = i_;
        int colon = peek();
        if (colon != ':') return fail(colon == -1 ? "EOF while parsing an object" : "expected `:`", true);
        ++i_;
        object_form = true;
        return {};
    }
    // Here the message can name the kind of value found, where a text source reports a plain
    // syntax error.
    if (src_ == Source::Value) return invalid_type("string or map");
    if (c == -1) return fail("EOF while parsing a value", true);
    return fail("expected value", true);
}

// A variant without data in object form, such as {"word":null}, must carry null.
Status Reader::variant_unit() {
    if (peek() == 'n') return parse_null();
    return invalid_type("unit");
}

// Ends the object form. Only the brace may follow the payload, so a comma with a second member is
// refused.
Status Reader::variant_close() {
    int c = peek();
    if (c == '}') {
        ++i_;
        --depth_;
        return {};
    }
    if (c == -1) return fail("EOF while parsing an object", true);
    return fail("expected value");
}

// ---------------------------------------------------------------------------
// Plain values

Status Read<bool>::read(Reader& r, bool& out) {
    int c = r.peek();
    // Checked first, so that a value of another kind is reported as a type error and not as a
    // broken literal.
    if (c != 't' && c != 'f') return r.invalid_type("a boolean");
    // "tru" and the like fail inside parse_bool.
    VORLA_TRY(out, r.parse_bool());
    return {};
}

Status Read<std::string>::read(Reader& r, std::string& out) {
    if (r.peek() != '"') return r.invalid_type("a string");
    return r.parse_string(out);
}

static Status read_float(Reader& r, double& out, const char* name) {
    int c = r.peek();
    if (c != '-' && !is_digit(c)) return r.invalid_type(name);
    VORLA_TRY(Number n, r.parse_number());
    // Integers are accepted as floats, so 3 reads as 3.0; those beyond 2^53 may be rounded.
    out = n.kind == Number::U64 ? double(n.u) : n.kind == Number::I64 ? double(n.i) : n.f;
    return {};
}

Status Read<double>::read(Reader& r, double& out) { return read_float(r, out, "f64"); }

Status Read<float>::read(Reader& r, float& out) {
    double d = 0;
    VORLA_CHECK(read_float(r, d, "f32"));
    // The text is converted to double first and then narrowed, so a float holds the nearest value
    // to that double.
    out = float(d);
    return {};
}

Status Read<nlohmann::json>::read(Reader& r, nlohmann::json& out) {
    VORLA_TRY(out, r.parse_any());
    return {};
}

Status Read<nlohmann::ordered_json>::read(Reader& r, nlohmann::ordered_json& out) {
    // Member order of a kept value follows the text; a repeated key keeps its last value.
    VORLA_TRY(out, r.parse_any_as<nlohmann::ordered_json>());
    return {};
}

// Reads an integer of the given width and checks its range. Only one output is written: si for
// signed types, ui for unsigned ones. For a bad value the type name, such as "u8", goes into the
// message.
Status read_integer(Reader& r, bool is_signed, int bits, int64_t& si, uint64_t& ui) {
    std::string name = (is_signed ? "i" : "u") + std::to_string(bits);
    int c = r.peek();
    if (c != '-' && !is_digit(c)) return r.invalid_type(name);
    VORLA_TRY(Number n, r.parse_number());
    // A number with a point or an exponent is refused even when it is whole, such as 3.0 or 1e2;
    // so are -0 and integers beyond 64 bits, which parse_number returns as floats.
    if (n.kind == Number::F64) return r.fail("invalid type: " + describe_number(n) + ", expected " + name);
    if (is_signed) {
        // For 8 bits the bounds are 127 and -128. The 64-bit bounds are taken from the type,
        // because the shift would not fit in it.
        int64_t max = bits == 64 ? std::numeric_limits<int64_t>::max() : (int64_t(1) << (bits - 1)) - 1;
        int64_t min = bits == 64 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (bits - 1));
        if (n.kind == Number::U64) {
            if (n.u > uint64_t(max)) return r.invalid_value(describe_number(n), name);
            si = int64_t(n.u);
        } else {
            // parse_number gives I64 only for negative numbers, so just the lower bound needs a
            // test.
            if (n.i < min) return r.invalid_value(describe_number(n), name);
            si = n.i;
        }
    } else {
        uint64_t max = bits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << bits) - 1;
        // An I64 is negative and so fits no unsigned type. Testing the kind first also keeps n.u
        // from being used when it was not the member set.
        if (n.kind == Number::I64 || n.u > max) return r.invalid_value(describe_number(n), name);
        ui = n.u;
    }
    return {};
}

// Counts open brackets in one pass without parsing, so a document that is too deep is refused
// before the nlohmann parser sees it. Brackets inside strings do not count, which is why strings
// are tracked.
Status check_nesting(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (size_t k = 0; k < text.size(); ++k) {
        char c = text[k];
        if (in_string) {
            if (c == '\\') ++k;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth >= kMaxDepth) return Reader(text).fail_at(k + 1, "recursion limit exceeded");
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return {};
}

namespace {

// Shared by both document types. The library reports bad input by throwing; the exception is
// caught here and returned as an Err, so callers handle one kind of failure.
template <class J>
Result<J> parse_document_as(std::string_view text) {
    VORLA_CHECK(check_nesting(text));
    try {
        return J::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        // The parser quotes the bytes it read last, which may end inside a character: a model's
        // Chinese reply would show a replacement character in the message.
        return Err(util::utf8_dropping_broken(e.what()));
    }
}

}  // namespace

Result<nlohmann::json> parse_document(std::string_view text) { return parse_document_as<nlohmann::json>(text); }

Result<nlohmann::ordered_json> parse_ordered_document(std::string_view text) {
    return parse_document_as<nlohmann::ordered_json>(text);
}

// For callers that need no reason for a failure: text that is too deep or malformed gives a
// discarded value, which must be tested with is_discarded before use.
nlohmann::json parse_or_discarded(std::string_view text) {
    if (!check_nesting(text).ok()) return nlohmann::json(nlohmann::json::value_t::discarded);
    // The null is an unused callback and false turns exceptions off, so bad syntax comes back as a
    // discarded value too.
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace telka_desktop_lib::ipc::json
