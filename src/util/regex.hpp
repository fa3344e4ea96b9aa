// Regular expressions on PCRE2 in UTF + UCP mode with JIT and match limits,
// with the dialect the fixed patterns are written in: "\d", "\s", "\b"
// Unicode-aware, "$" only at the very end (or a line end under "(?m)", where
// only a line feed ends a line), "\u{XXXX}" code-point escapes, leftmost-first
// alternation. Matching never throws; a search that hits the match limits
// counts as no match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::util {

struct RegexMatch {
    // Byte ranges in the subject; groups[0] is the whole match, unset groups are nullopt.
    std::vector<std::optional<std::pair<size_t, size_t>>> groups;

    size_t start() const { return groups[0]->first; }
    size_t end() const { return groups[0]->second; }
    bool has(size_t g) const { return g < groups.size() && groups[g].has_value(); }
    // The text of group g, empty when unset.
    std::string_view str(std::string_view subject, size_t g = 0) const {
        if (!has(g)) return {};
        return subject.substr(groups[g]->first, groups[g]->second - groups[g]->first);
    }
};

class Regex {
public:
    // Compile error text: PCRE2's message and the offset.
    static Result<Regex> compile(std::string_view pattern);

    bool test(std::string_view subject) const;
    // The first match at or after byte offset `from`.
    std::optional<RegexMatch> find(std::string_view subject, size_t from = 0) const;
    // Every non-overlapping match, left to right; an empty match right after the
    // previous match is skipped.
    std::vector<RegexMatch> find_all(std::string_view subject) const;
    // Template: "${1}" / "$1" group references, "$$" a dollar sign.
    std::string replace_first(std::string_view subject, std::string_view tmpl) const;
    std::string replace_all(std::string_view subject, std::string_view tmpl) const;
    std::string replace_all_with(std::string_view subject,
                                 const std::function<std::string(const RegexMatch&)>& fn) const;
    std::string remove_first(std::string_view subject) const { return replace_first(subject, ""); }
    std::string remove_all(std::string_view subject) const { return replace_all(subject, ""); }

    size_t group_count() const;
    const std::string& pattern() const;

    struct Impl;

private:
    std::shared_ptr<const Impl> impl_;
};

// Searches on this thread that ended at the engine's match, depth or stack
// limits (they answer no match). Callers that must not take such a gap for a
// real "no match" read the counter before and after their work.
std::uint64_t regex_limit_hits();

// Expands a replacement template against one match.
std::string expand_template(std::string_view subject, const RegexMatch& m, std::string_view tmpl);

}  // namespace telka_desktop_lib::util
