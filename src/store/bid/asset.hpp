// Images of bid bodies, stored once per content in bid_asset and named in the
// HTML by `src="asset:<sha256>"`; the conversions between that form and inline
// data URIs, and the scans that tell which stored images are still in use.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::asset {

struct AssetMeta {
    std::string hash, mime;
    std::int64_t width = 0, height = 0, byte_len = 0;
    std::string created_at;
};

struct PickedImage {
    std::string asset_ref, hash, mime;
    std::uint32_t width = 0, height = 0;
    std::int64_t bytes = 0;
};
VORLA_JSON_DECLARE_WRITE(PickedImage)

struct AssetStats {
    std::int64_t total = 0, total_bytes = 0, orphan = 0, orphan_bytes = 0, inline_docs = 0;
};
VORLA_JSON_DECLARE_WRITE(AssetStats)

struct AssetSweepResult {
    std::int64_t removed = 0, freed_bytes = 0;
};
VORLA_JSON_DECLARE_WRITE(AssetSweepResult)

// The pasted-text cap: 16 MiB of bytes as base64 plus a little slack.
inline constexpr std::size_t kMaxPastedChars = (16u * 1024 * 1024) / 3 * 4 + 64;
// Rows younger than this are spared by the clean-up (an image just inserted
// whose document has not been saved yet).
inline constexpr std::int64_t kSweepGraceSeconds = 24 * 3600;

// 64 characters, each 0-9 or a-f.
bool is_valid_hash(std::string_view h);
// Byte ranges [begin, end) of the quoted `src` values, in text order.
std::vector<std::pair<std::size_t, std::size_t>> img_src_spans(std::string_view html);
std::set<std::string> hashes_in_html(std::string_view html);
// The type a data URI may keep: "image/" and 1..40 of [a-z0-9.+-], lower-cased.
std::optional<std::string> clean_mime(std::string_view mime);
// The image type told by the leading bytes, or none.
std::optional<std::string> sniff_mime(std::string_view bytes);

Result<std::string> put(Conn& c, std::string_view bytes, std::string_view mime);
Result<std::optional<std::pair<std::string, std::string>>> get(Conn& c, std::string_view hash);
Result<std::vector<AssetMeta>> meta(Conn& c, const std::set<std::string>& hashes);
Result<std::string> externalize_html(Conn& c, std::string_view html);
Result<bool> externalize_doc(Conn& c, std::int64_t doc_id);
Result<std::int64_t> compact_all(Conn& c);
Result<std::string> inline_html(Conn& c, std::string_view html);
// The same, handing the text back untouched (no copy) when it names no asset.
Result<std::string> inline_html(Conn& c, std::string&& html);
Result<std::set<std::string>> referenced(Conn& c);
Result<std::vector<std::pair<std::string, std::int64_t>>> list_sizes(Conn& c);
Result<AssetStats> stats(Conn& c);
Result<AssetSweepResult> sweep(Conn& c);
// "data:" + mime + ";base64," + payload, or none for an unknown or invalid hash.
Result<std::optional<std::string>> data_uri(Conn& c, std::string_view hash);
// Decodes a pasted image's base64 text (length cap first).
Result<std::string> decode_pasted(std::string_view text);
// Whether `put` answered this hash since the process started.
bool put_this_run(std::string_view hash);

}  // namespace telka_desktop_lib::store::asset
