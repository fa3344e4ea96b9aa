#define PCRE2_CODE_UNIT_WIDTH 8
#include "util/regex.hpp"

#include <pcre2.h>

namespace telka_desktop_lib::util {

namespace {

// A backtracking budget generous for real text and small enough that a
// pathological input cannot hang a command.
constexpr uint32_t kMatchLimit = 20'000'000;
constexpr uint32_t kDepthLimit = 100'000;

constexpr uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_CIRCUMFLEX |
                                     PCRE2_NEVER_BACKSLASH_C | PCRE2_MATCH_INVALID_UTF;

// "\u{XXXX}" is written "\x{XXXX}" for PCRE2 and "\s" / "\S" as the Unicode
// White_Space property; every other escape passes as is.
std::string translate(std::string_view p) {
    std::string out;
    out.reserve(p.size());
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\\' && i + 1 < p.size()) {
            if (p[i + 1] == 'u' && i + 2 < p.size() && p[i + 2] == '{') {
                out += "\\x";
            } else if (p[i + 1] == 's') {
                // PCRE2's own \s also takes U+180E; the Unicode property does not.
                out += "\\p{White_Space}";
            } else if (p[i + 1] == 'S') {
                out += "\\P{White_Space}";
            } else {
                out += p[i];
                out += p[i + 1];
            }
            ++i;
            continue;
        }
        out += p[i];
    }
    return out;
}

// Per-thread matching state: a match context with the limits and a JIT stack.
struct ThreadState {
    pcre2_match_context* mctx = nullptr;
    pcre2_jit_stack* jit = nullptr;
    ThreadState() {
        mctx = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(mctx, kMatchLimit);
        pcre2_set_depth_limit(mctx, kDepthLimit);
        jit = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
        if (jit) pcre2_jit_stack_assign(mctx, nullptr, jit);
    }
    ~ThreadState() {
        if (jit) pcre2_jit_stack_free(jit);
        pcre2_match_context_free(mctx);
    }
};

thread_local std::uint64_t t_limit_hits = 0;

ThreadState& thread_state() {
    thread_local ThreadState s;
    return s;
}

size_t next_char(std::string_view s, size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

}  // namespace

struct Regex::Impl {
    std::string pattern;
    pcre2_code* code = nullptr;
    uint32_t groups = 0;
    ~Impl() {
        if (code) pcre2_code_free(code);
    }
};

Result<Regex> Regex::compile(std::string_view pattern) {
    auto impl = std::make_shared<Impl>();
    impl->pattern = std::string(pattern);
    std::string translated = translate(pattern);
    pcre2_compile_context* cctx = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(cctx, PCRE2_NEWLINE_LF);
    int errcode = 0;
    PCRE2_SIZE erroff = 0;
    impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), kCompileOptions,
                               &errcode, &erroff, cctx);
    pcre2_compile_context_free(cctx);
    if (!impl->code) {
        PCRE2_UCHAR buf[256];
        pcre2_get_error_message(errcode, buf, sizeof buf);
        return err(std::string(reinterpret_cast<char*>(buf)) + " at offset " + std::to_string(erroff));
    }
    // JIT where the platform has it; the interpreter serves otherwise.
    pcre2_jit_compile(impl->code, PCRE2_JIT_COMPLETE);
    pcre2_pattern_info(impl->code, PCRE2_INFO_CAPTURECOUNT, &impl->groups);
    Regex r;
    r.impl_ = std::move(impl);
    return r;
}

size_t Regex::group_count() const { return impl_ ? impl_->groups : 0; }
const std::string& Regex::pattern() const {
    static const std::string empty;
    return impl_ ? impl_->pattern : empty;
}

std::optional<RegexMatch> Regex::find(std::string_view subject, size_t from) const {
    if (!impl_ || from > subject.size()) return std::nullopt;
    auto& ts = thread_state();
    pcre2_match_data* md = pcre2_match_data_create(impl_->groups + 1, nullptr);
    if (!md) return std::nullopt;
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0, md,
                         ts.mctx);
    std::optional<RegexMatch> out;
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT)
        ++t_limit_hits;
    if (rc > 0) {
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        RegexMatch m;
        m.groups.resize(impl_->groups + 1);
        for (uint32_t g = 0; g <= impl_->groups; ++g) {
            if (static_cast<int>(g) < rc && ov[2 * g] != PCRE2_UNSET) m.groups[g] = std::make_pair(ov[2 * g], ov[2 * g + 1]);
        }
        out = std::move(m);
    }
    pcre2_match_data_free(md);
    return out;
}

std::uint64_t regex_limit_hits() { return t_limit_hits; }

bool Regex::test(std::string_view subject) const { return find(subject).has_value(); }

std::vector<RegexMatch> Regex::find_all(std::string_view subject) const {
    std::vector<RegexMatch> out;
    size_t pos = 0;
    std::optional<size_t> last_end;
    while (pos <= subject.size()) {
        auto m = find(subject, pos);
        if (!m) break;
        bool empty = m->start() == m->end();
        if (empty && last_end && m->start() == *last_end) {
            if (m->start() >= subject.size()) break;
            pos = next_char(subject, m->start());
            continue;
        }
        last_end = m->end();
        if (empty) {
            if (m->end() >= subject.size()) {
                out.push_back(std::move(*m));
                break;
            }
            pos = next_char(subject, m->end());
        } else {
            pos = m->end();
        }
        out.push_back(std::move(*m));
    }
    return out;
}

std::string expand_template(std::string_view subject, const RegexMatch& m, std::string_view t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '$' || i + 1 >= t.size()) {
            out += t[i];
            continue;
        }
        if (t[i + 1] == '$') {
            out += '$';
            ++i;
            continue;
        }
        std::string name;
        size_t j;
        if (t[i + 1] == '{') {
            size_t close = t.find('}', i + 2);
            if (close == std::string_view::npos) {
                out += t[i];
                continue;
            }
            name = std::string(t.substr(i + 2, close - i - 2));
            j = close + 1;
        } else {
            j = i + 1;
            while (j < t.size() && (std::isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_')) ++j;
            name = std::string(t.substr(i + 1, j - i - 1));
            if (name.empty()) {
                out += t[i];
                continue;
            }
        }
        bool digits = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
        if (digits && name.size() < 6) out += m.str(subject, static_cast<size_t>(std::stoul(name)));
        i = j - 1;
    }
    return out;
}

std::string Regex::replace_all_with(std::string_view subject,
                                    const std::function<std::string(const RegexMatch&)>& fn) const {
    std::string out;
    size_t last = 0;
    for (const auto& m : find_all(subject)) {
        out.append(subject.substr(last, m.start() - last));
        out += fn(m);
        last = m.end();
    }
    out.append(subject.substr(last));
    return out;
}

std::string Regex::replace_all(std::string_view subject, std::string_view tmpl) const {
    return replace_all_with(subject, [&](const RegexMatch& m) { return expand_template(subject, m, tmpl); });
}

std::string Regex::replace_first(std::string_view subject, std::string_view tmpl) const {
    auto m = find(subject);
    if (!m) return std::string(subject);
    std::string out(subject.substr(0, m->start()));
    out += expand_template(subject, *m, tmpl);
    out.append(subject.substr(m->end()));
    return out;
}

}  // namespace telka_desktop_lib::util
