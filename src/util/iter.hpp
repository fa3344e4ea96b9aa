// Small list-building steps that carry a rule of their own, shared by section
// generation, long-form planning, reply readers and snapshot comparison. They
// are generic over the callers' record types: they read only the members named
// in each comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace telka_desktop_lib::iter {

// (title, content), owned copies.
using BriefEntry = std::pair<std::string, std::string>;

// Results whose `category` is exactly `category`, as (title, content), in order.
template <class ParseResult>
std::vector<BriefEntry> collect_items_of(const std::vector<ParseResult>& results, std::string_view category) {
    std::vector<BriefEntry> out;
    for (const auto& r : results)
        if (r.category == category) out.emplace_back(r.title, r.content);
    return out;
}
template <class ParseResult>
std::vector<BriefEntry> collect_basic_items(const std::vector<ParseResult>& results) {
    return collect_items_of(results, "basic");
}
template <class ParseResult>
std::vector<BriefEntry> collect_invalid_items(const std::vector<ParseResult>& results) {
    return collect_items_of(results, "invalid");
}

// For each requested id in order, the first item whose `id` equals it; unknown
// ids are skipped, repeated ids repeat the item.
template <class Id, class Item>
std::vector<const Item*> records_by_id(const std::vector<Id>& ids, const std::vector<Item>& items) {
    std::vector<const Item*> out;
    for (const auto& id : ids) {
        for (const auto& it : items) {
            if (it.id == id) {
                out.push_back(&it);
                break;
            }
        }
    }
    return out;
}

// One (text, "") entry per text.
std::vector<BriefEntry> collect_source_entries(const std::vector<std::string>& texts);

// title + "（约 " + pages rounded to a whole number (ties to even) + " 页）".
std::string page_label(std::string_view title, double pages);
// Chapters with `title` and `pages` members.
template <class Chapter>
std::vector<std::string> collect_page_labels(const std::vector<Chapter>& chapters) {
    std::vector<std::string> out;
    out.reserve(chapters.size());
    for (const auto& c : chapters) out.push_back(page_label(c.title, c.pages));
    return out;
}

// An id a model wrote loosely: a non-negative integer number, or a string of
// ASCII digits after blanks, leading "#" signs and one optional "+". Anything
// else, and values of 2^32 or more, give none.
std::optional<uint32_t> json_id_value(const nlohmann::json& v);

struct TitleKey {
    std::string title;
    size_t occurrence = 0;  // counted from 0
};
// From `start`, the first position i whose title equals the key's title and is
// preceded (from the first chapter) by exactly `occurrence` chapters of that
// title. A start past the end answers none. Chapters have a `title` member.
template <class Chapter>
std::optional<size_t> find_title_occurrence(const std::vector<Chapter>& chapters, size_t start, const TitleKey& key) {
    if (start > chapters.size()) return std::nullopt;
    size_t seen = 0;  // chapters before position i with the key's title
    for (size_t i = 0; i < start; ++i)
        if (chapters[i].title == key.title) ++seen;
    for (size_t i = start; i < chapters.size(); ++i) {
        if (chapters[i].title == key.title) {
            if (seen == key.occurrence) return i;
            ++seen;
        }
    }
    return std::nullopt;
}

// Yields the characters of a text normalised for comparison: white space
// skipped, full-width forms, dashes, curly quotes and CJK punctuation mapped to
// their ASCII counterparts.
class HalfwidthChars {
public:
    explicit HalfwidthChars(std::string_view text) : s_(text) {}
    std::optional<char32_t> next();
    // The bytes [start, end) of the text that the last character answered came from.
    size_t last_start() const { return start_; }
    size_t last_end() const { return i_; }

private:
    std::string_view s_;
    size_t i_ = 0, start_ = 0;
};
std::optional<char32_t> next_halfwidth_char(HalfwidthChars& chars);
// The whole normalised text.
std::string halfwidth_text(std::string_view text);

// Starts `count` workers through `spawn(params_copy, shared_copy)` and answers
// their handles in start order. The workers receive no index: they take their
// work from the shared job state.
template <class Params, class Shared, class Spawn>
auto spawn_unit_workers(size_t count, const Params& params, const Shared& shared, Spawn&& spawn) {
    using Handle = decltype(spawn(Params(params), Shared(shared)));
    std::vector<Handle> handles;
    handles.reserve(count);
    for (size_t i = 0; i < count; ++i) handles.push_back(spawn(Params(params), Shared(shared)));
    return handles;
}

}  // namespace telka_desktop_lib::iter
