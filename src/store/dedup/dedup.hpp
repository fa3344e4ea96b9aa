// The duplicate-text check: near-identical paragraphs inside a project's bid,
// and paragraphs that repeat outside texts (rival bids for the same tender,
// older bids, practice sections, knowledge chunks, company materials).
// Similarity is the Jaccard coefficient of character-trigram sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.hpp"
#include "json/json_read.hpp"
#include "store/bid/titles.hpp"  // dedup::html_to_text

namespace telka_desktop_lib::store {
class Conn;
class Stmt;
}

namespace telka_desktop_lib::store::dedup {

// One trigram: three code points packed 21 bits each, so that numeric order is
// the order of the trigram's UTF-8 bytes.
using Shingle = std::uint64_t;
// Distinct shingles, ascending.
using ShingleSet = std::vector<Shingle>;

inline constexpr std::size_t kMinShingles = 10;     // fewer: too short to compare
inline constexpr std::size_t kExternalCap = 1500;   // gathered outside texts at most
inline constexpr std::int64_t kDefaultThreshold = 75;

// Comparison paragraphs of a bid document's HTML: table rows and blocks as
// lines, lines too short to judge dropped.
std::vector<std::string> paragraphs(std::string_view html);
std::string strip_placeholders(std::string_view s);
ShingleSet shingles(std::string_view s);
std::string shingle_text(Shingle s);
std::string snippet(std::string_view s);
std::string anchor_of(std::string_view paragraph);
// A project code or name for comparison: white space gone, upper case.
std::string project_key(std::string_view s);

struct DedupPair {
    std::uint64_t index_a = 0, index_b = 0;
    std::int64_t similarity = 0;
    std::string text_a, text_b, anchor_a, anchor_b;
};
VORLA_JSON_DECLARE_WRITE(DedupPair)

struct ExternalDup {
    std::uint64_t index = 0;
    std::int64_t similarity = 0;
    std::string text, anchor, source_kind, source_label, source_text;
};
VORLA_JSON_DECLARE_WRITE(ExternalDup)

struct DupReport {
    std::uint64_t paragraphs = 0;
    std::uint64_t pairs_count = 0;
    std::int64_t threshold = kDefaultThreshold;
    bool has_bid = false;
    std::vector<DedupPair> pairs;
    std::vector<ExternalDup> external;
    std::uint64_t external_count = 0, external_scanned = 0;
    bool external_truncated = false;
    std::uint64_t rival_count = 0, practice_count = 0;
};
VORLA_JSON_DECLARE_WRITE(DupReport)

struct DupItem {
    std::string label, text, kind;
    ShingleSet set;
};

// Items and, for every shingle of theirs, the ascending numbers of the items
// holding it: `keys` sorted, the numbers of keys[i] at
// item_nos[offsets[i] .. offsets[i + 1]).
struct ShingleIndex {
    std::vector<DupItem> items;
    std::vector<Shingle> keys;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> item_nos;
};

struct RivalProject {
    std::int64_t project_id = 0;
    std::string label;
};

struct OtherBidRow {
    std::string doc_type, content, project_name;
    std::int64_t project_id = 0;
};

// The threshold in per cent as used: clamped to 50..95.
std::int64_t clamp_threshold(std::int64_t percent);

ShingleIndex build_index(std::vector<DupItem> items);
// Items sharing at least `percent` per cent of their union with `query`, by
// item number; the coefficient as a fraction beside each.
std::vector<std::pair<std::uint32_t, double>> query_index(const ShingleIndex& index, const ShingleSet& query,
                                                          std::int64_t percent);
// Every pair (a < b, 0-based) of sets with a coefficient of at least `percent`,
// with the shared count and the union size; empty sets never pair.
struct SetPair {
    std::uint32_t a = 0, b = 0;
    std::uint64_t common = 0, uni = 0;
};
std::vector<SetPair> similar_pairs(const std::vector<ShingleSet>& sets, std::int64_t percent);
// A coefficient common/uni in whole per cent, halves rounded up.
std::int64_t percent_of(std::uint64_t common, std::uint64_t uni);

// One row of the other-projects query (doc_type, content, project name, id).
Result<OtherBidRow> next_other_bid_row(const Stmt& st);
Result<std::vector<RivalProject>> rival_projects(Conn& c, std::int64_t project_id);
// Appends the practice lines; true when the item cap stopped it.
Result<bool> practice_items(Conn& c, std::int64_t project_id, std::vector<DupItem>& items);

struct Gathered {
    std::vector<DupItem> items;
    bool truncated = false;
    std::vector<DupItem> tender;
    std::vector<RivalProject> rivals;
};
// The outside texts of a project's bid, in gathering order, under the cap.
Result<Gathered> gather_external(Conn& c, std::int64_t project_id);
// Only the rival bids (and the tender lines that excuse wording copied from
// the tender): the part of the outside texts the export gate needs.
Result<Gathered> gather_rivals(Conn& c, std::int64_t project_id);

// Which part of each list a report carries: the counts always cover every
// match, the lists only `limit` of them from `offset` on (every one from
// `offset` when `limit` is absent). A long bid of repeated boilerplate has
// tens of thousands of pairs; the window draws one page of them.
struct ListPage {
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> limit;
};
struct ReportPages {
    ListPage pairs, external;
};

Result<DupReport> scan_paragraphs(Conn& c, std::int64_t project_id, std::vector<std::string> paragraphs,
                                  std::int64_t threshold, bool external, const ReportPages& pages = {});
Result<DupReport> check_project(Conn& c, std::int64_t project_id, std::int64_t threshold, bool external,
                                const ReportPages& pages = {});
// The `rival_count` of check_project(threshold, external on), without the
// paragraph self-join or the practice, knowledge-base and material texts.
Result<std::uint64_t> rival_paragraph_count(Conn& c, std::int64_t project_id, std::int64_t threshold);
// The `pairs_count` of check_project(threshold, external off), without building
// the pairs: a bid of repeated boilerplate has millions of them.
Result<std::uint64_t> pair_count(Conn& c, std::int64_t project_id, std::int64_t threshold);

}  // namespace telka_desktop_lib::store::dedup
