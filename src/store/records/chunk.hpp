// Cutting a tender file's text into page-aligned, overlapping chunks for the
// model, the coverage ledger that says how much of the file a run really read,
// the cost estimate shown before a long run, and the merge and de-duplication
// of the items the chunks gave back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/reading/extracted_doc.hpp"
#include "store/records/parse.hpp"

namespace telka_desktop_lib::store::chunk {

struct TextChunk {
    std::string text;
    std::vector<std::uint32_t> pages;
    std::uint64_t chars = 0;
    std::uint32_t index = 0;
    std::uint32_t total = 0;
};

struct Coverage {
    std::string anchor_kind = "page";
    std::string note;
    std::uint64_t total_chars = 0;
    std::uint64_t covered_chars = 0;
    std::uint32_t total_units = 0;
    std::uint32_t covered_units = 0;
    std::uint32_t chunks = 0;
    std::uint32_t failed_chunks = 0;
    std::uint32_t ocr_pages = 0;
    std::uint32_t unreadable_pages = 0;
    // Of those, the pages whose text layer is there but cannot be used; worded in the note only.
    std::uint32_t garbled_pages = 0;
    bool truncated = false;
};

struct ChunkPlan {
    std::vector<TextChunk> chunks;
    Coverage coverage;
};

struct ParseEstimate {
    std::string note;
    std::uint64_t total_chars = 0;
    std::uint64_t sent_chars = 0;
    std::uint32_t chunks = 0;
    std::uint32_t est_tokens = 0;
    std::uint32_t est_secs_min = 0, est_secs_max = 0;
    bool needs_confirm = false;
};

inline constexpr std::uint32_t kMaxChunks = 120;

// Chunk size and overlap in characters from the model's input-token budget.
struct ChunkSizing {
    std::uint64_t size = 0, overlap = 0;
};
ChunkSizing chunk_sizing(std::uint32_t input_budget);

ChunkPlan build_coverage(const extract::ExtractedDoc& doc, std::uint64_t size, std::uint64_t overlap);
void coverage_advice(Coverage& c);
std::string scan_page_notes(const Coverage& c, std::string_view unit);
std::string serialize_coverage(const Coverage& c);
ParseEstimate plan_parse_cost(const std::vector<TextChunk>& chunks, std::uint64_t total_chars);
std::string serialize_estimate(const ParseEstimate& e);

struct ChunkOutput {
    std::variant<std::vector<parse::ExtractedItem>, std::string> result;  // items, or the failure text
    std::string label;
    std::uint64_t chars = 0;
    std::uint32_t index = 0, total = 0, units = 0;
};

struct DedupResult {
    std::vector<parse::ExtractedItem> items;
    std::uint64_t kept = 0, merged = 0, enriched = 0;
};

struct ChunkMerge {
    DedupResult dedup;
    std::vector<std::string> warnings;
};

ChunkMerge merge_chunk_outputs(const std::vector<ChunkOutput>& outputs, Coverage& coverage);
DedupResult dedup_items(const std::vector<std::vector<parse::ExtractedItem>>& lists);
std::string comparable_title(std::string_view title);

}  // namespace telka_desktop_lib::store::chunk
