// The version history of a bid body: named and automatic pins, listing,
// viewing and restoring a version, and the chapter-by-chapter comparison and
// restore of one chapter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::snapshot {

inline constexpr std::int64_t kPinNone = 0;
inline constexpr std::int64_t kPinNamed = 1;
inline constexpr std::int64_t kPinAuto = 2;
inline constexpr std::int64_t kMaxAutoPins = 20;
inline constexpr const char* kPreChapterTitle = "（章前内容）";

struct SnapshotListItem {
    std::int64_t id = 0, document_id = 0, version = 0;
    std::string reason, created_at;
    std::int64_t bytes = 0;
    std::string label;
    std::int64_t pinned = 0;
};
VORLA_JSON_DECLARE_WRITE(SnapshotListItem)

struct SnapshotChapter {
    std::string title;
    std::string html;
};

struct ChapterDiff {
    std::string title, status;
    std::int64_t before_chars = 0, after_chars = 0;
};
VORLA_JSON_DECLARE_WRITE(ChapterDiff)

// The trimmed label cut to its first 40 characters.
std::string make_label(std::string_view label);
Result<std::optional<std::int64_t>> pin_current(Conn& c, std::int64_t document_id, std::string_view label,
                                                std::int64_t kind);
Result<std::string> content(Conn& c, std::int64_t snapshot_id);
// The snapshot's body only when it belongs to the document.
Result<std::string> content_of(Conn& c, std::int64_t document_id, std::int64_t snapshot_id);
Result<std::vector<SnapshotListItem>> list(Conn& c, std::int64_t document_id);
Status unpin(Conn& c, std::int64_t snapshot_id);
Result<std::int64_t> restore(Conn& c, std::int64_t document_id, std::int64_t snapshot_id);

bool has_heading(std::string_view html, std::string_view level);
std::optional<std::size_t> next_heading_start(std::string_view html, std::string_view level, std::size_t from);
std::vector<SnapshotChapter> split_chapters(std::string_view html);
std::size_t visible_chars(std::string_view html);
std::string squeezed_text(std::string_view html);
std::vector<ChapterDiff> compare_chapters(std::string_view old_body, std::string_view current_body);
Result<std::vector<ChapterDiff>> chapters(Conn& c, std::int64_t document_id, std::int64_t snapshot_id);
// The current body with one chapter of the old body put back (or none when the
// old body lacks the title).
std::optional<std::string> body_with_chapter(std::string_view old_body, std::string_view current_body,
                                             std::string_view title);
Result<std::int64_t> restore_chapter(Conn& c, std::int64_t document_id, std::int64_t snapshot_id,
                                     std::string_view title, std::int64_t expected_version);

// Chapter clean-up and reorder against the outline; the answers of the two
// commands (titles), with the save done when something changed.
std::string body_without_orphans(std::string_view outline_json, std::string_view html);
std::string body_in_outline_order(std::string_view outline_json, std::string_view html);
Result<std::vector<std::string>> remove_orphan_chapters(Conn& c, std::int64_t project_id, std::string_view doc_type);
Result<std::vector<std::string>> reorder_chapters(Conn& c, std::int64_t project_id, std::string_view doc_type);

}  // namespace telka_desktop_lib::store::snapshot
