#include "llm/log.hpp"
#include "util/utf8.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace telka_desktop_lib::llm {

void warn(std::string_view msg) { spdlog::warn("[{}] {}", kLogTarget, msg); }

namespace {

bool is_tok(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool starts_with_ci(std::string_view s, std::string_view p) {
    if (s.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i) {
        char a = s[i], b = p[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// A token that looks like a credential: a known key prefix, or a long run that
// mixes letters and digits (opaque keys and session tokens).
bool key_like(std::string_view t) {
    static const char* kPrefixes[] = {"sk-", "sk_", "gsk_", "xai-", "aiza", "pk-", "rk-", "key-", "ak-", "api-"};
    for (const char* p : kPrefixes) {
        if (starts_with_ci(t, p) && t.size() >= std::string_view(p).size() + 8) return true;
    }
    if (t.size() < 32) return false;
    bool letter = false, digit = false;
    for (char c : t) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letter = true;
        if (c >= '0' && c <= '9') digit = true;
    }
    return letter && digit;
}

}  // namespace

std::string redact_secrets(std::string_view text, const std::vector<std::string>& keys) {
    std::string s(text);
    // Configured keys first, longest first so a key containing another goes whole.
    std::vector<std::string> ks;
    for (const auto& k : keys) {
        std::string t = k;
        t.erase(0, t.find_first_not_of(" \t\r\n"));
        t.erase(t.find_last_not_of(" \t\r\n") + 1);
        if (t.size() >= 4) ks.push_back(t);
    }
    std::sort(ks.begin(), ks.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const auto& k : ks) s = util::replace_all(s, k, "***");

    // URL user information.
    size_t pos = 0;
    while ((pos = s.find("://", pos)) != std::string::npos) {
        size_t start = pos + 3;
        size_t end = start;
        while (end < s.size() && s[end] != '/' && s[end] != ' ' && s[end] != '"' && s[end] != '\'' &&
               s[end] != '\n' && s[end] != '?' && s[end] != '#')
            ++end;
        size_t at = s.rfind('@', end == 0 ? 0 : end - 1);
        if (at != std::string::npos && at >= start && at < end) {
            s.replace(start, at - start, "***");
            pos = start + 4;
        } else {
            pos = start;
        }
    }

    // Bearer tokens and key-like tokens.
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (starts_with_ci(std::string_view(s).substr(i), "bearer ")) {
            out.append(s, i, 7);
            i += 7;
            size_t j = i;
            while (j < s.size() && (is_tok(s[j]) || s[j] == '.' || s[j] == '+' || s[j] == '/' || s[j] == '=')) ++j;
            if (j > i) {
                out += "***";
                i = j;
            }
            continue;
        }
        if (is_tok(s[i]) && (i == 0 || !is_tok(s[i - 1]))) {
            size_t j = i;
            while (j < s.size() && is_tok(s[j])) ++j;
            std::string_view t(s.data() + i, j - i);
            if (key_like(t)) {
                out += "***";
            } else {
                out.append(t);
            }
            i = j;
            continue;
        }
        out += s[i++];
    }
    return out;
}

}  // namespace telka_desktop_lib::llm
