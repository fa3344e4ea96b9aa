// The bid documents of a project: one HTML body per project and kind, with its
// chapter list, a version that every body save raises by one, and the automatic
// snapshot each save leaves behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::bid {

struct BidDocument {
    std::int64_t id = 0;
    std::int64_t project_id = 0;
    std::string doc_type, outline_json, content;
    std::int64_t version = 1;
    std::string created_at, updated_at;
};
VORLA_JSON_DECLARE_WRITE(BidDocument)

// Snapshot reasons as stored in bid_snapshot.reason.
inline constexpr const char* kReasonManual = "manual";
inline constexpr const char* kReasonAuto = "auto";
inline constexpr const char* kReasonGen = "gen";
inline constexpr const char* kReasonRestore = "restore";
inline constexpr const char* kReasonCleanup = "cleanup";
inline constexpr const char* kReasonReorder = "reorder";

// Older snapshots beyond this many keep one per UTC day.
inline constexpr std::int64_t kKeepRecent = 30;

std::string doc_type_label(std::string_view doc_type);

Result<BidDocument> map_row(const Stmt& st);
std::string serialize_document(const BidDocument& d);

Result<BidDocument> get_or_create(Conn& c, std::int64_t project_id, std::string_view doc_type);
Result<BidDocument> get(Conn& c, std::int64_t id);
Result<std::vector<BidDocument>> list_by_project(Conn& c, std::int64_t project_id);
Status save_outline(Conn& c, std::int64_t id, std::string_view outline_json);
// Externalises inline images, then writes the body; with `expected` the write
// happens only when the stored version still equals it. Answers the new version.
Result<std::int64_t> save_content(Conn& c, std::int64_t id, std::string_view html,
                                  std::optional<std::int64_t> expected, std::string_view reason);
// Writes (or replaces) the snapshot of one version and prunes the history.
Status save_snapshot(Conn& c, std::int64_t document_id, std::int64_t version, std::string_view body,
                     std::string_view reason);

std::string version_conflict_message(std::int64_t expected, std::int64_t current);

}  // namespace telka_desktop_lib::store::bid
