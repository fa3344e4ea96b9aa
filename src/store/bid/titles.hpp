// Title and chapter helpers shared by the bid store, the outline tools and the
// checks: comparison forms of titles, plain text of HTML that keeps its white
// space, and the chapter list of a body measured against its outline.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::store {

namespace coverage {
// Drops all white space and the marks 、。《》【】‘’“”·（），：；; ASCII, other
// brackets and case stay. Callers that ignore ASCII drop it on top.
std::string normalize_title(std::string_view s);
// normalize_title with after-sales, training and schedule wording folded.
std::string canonical_title(std::string_view s);
// Distinct character n-grams (3 characters; the whole text for 2; none below).
std::vector<std::string> title_ngrams(std::string_view s);
// Non-empty string titles of the top-level objects of an outline JSON array.
std::vector<std::string> outline_titles(std::string_view outline_json);
}  // namespace coverage

namespace dedup {
// Tags dropped, five entities decoded, white space kept as it is.
std::string html_to_text(std::string_view html);
}  // namespace dedup

namespace precheck {
struct BodyChapter {
    std::string title;
    std::size_t offset = 0;
    bool orphan = false;
};
std::vector<BodyChapter> body_chapters(std::string_view outline_json, std::string_view html);
std::vector<std::string> orphan_chapters(std::string_view outline_json, std::string_view html);
struct ChapterPos {
    std::string title;
    std::size_t offset = 0;
    std::optional<std::size_t> position;
};
std::vector<ChapterPos> chapter_order(std::string_view outline_json, std::string_view html);
std::vector<std::string> reorder_plan(std::string_view outline_json, std::string_view html);
}  // namespace precheck

namespace longgen {
// Top-level string titles that are not blank, as stored (not trimmed).
std::vector<std::string> outline_titles(std::string_view outline_json);
}  // namespace longgen

// Text with every White_Space character removed.
std::string squeeze_ws(std::string_view s);

}  // namespace telka_desktop_lib::store
