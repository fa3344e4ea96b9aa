// The proof book (证明材料): the scans the bidder's records can supply, their
// rendering into normalised images, the chapter that shows them, and the
// automatic placement of each material under the body heading it belongs to.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::proofbook {

struct ProofCandidate {
    std::string key, kind, title, note;
    bool available = false;
    bool recommended = false;
    std::string path;  // for the builders only; never written
};
VORLA_JSON_DECLARE_WRITE(ProofCandidate)

ProofCandidate make_candidate(std::string key, std::string kind, std::string title, std::string_view path,
                              bool recommended, std::string note);
// Licence, certificates, performance, finance, staff attachments, in build order.
Result<std::vector<ProofCandidate>> proof_candidates(Conn& c, std::int64_t project_id);
// The order the picking dialog shows: kind, then recommended, then available.
void sort_for_display(std::vector<ProofCandidate>& list);

// ---- images ------------------------------------------------------------------------

struct ProofImage {
    std::string bytes;
    std::string mime;
    std::uint32_t width = 0, height = 0;
};
// Every scan and rendered page through the Word export's image normaliser
// (longer side at most 1754 pixels, JPEG or PNG).
Result<ProofImage> normalize(std::string_view bytes);

struct PickedMaterial {
    std::string title, path;
    std::uint8_t max_pages = 20;
};
struct ProofFileImages {
    std::vector<ProofImage> images;
    std::optional<std::string> warning;
};
struct RenderedProofs {
    std::vector<std::pair<std::string, std::vector<ProofImage>>> items;
    std::vector<std::string> warnings;
};
struct ProofChapter {
    std::string html;
    std::vector<std::string> warnings;
    std::uint64_t images = 0;
};

// Rendering width for a page of w × h points.
std::uint32_t page_render_width(double w, double h);
Result<std::vector<PickedMaterial>> resolve_picked_materials(Conn& c, std::int64_t project_id,
                                                             const std::vector<std::string>& keys);
Result<ProofFileImages> proof_file_images(std::string_view path, std::uint8_t max_pages);
RenderedProofs render_picked_materials(const std::vector<PickedMaterial>& picked);
Result<ProofChapter> build_proof_html(Conn& c, const RenderedProofs& rendered);

// ---- automatic insertion ----------------------------------------------------------------

struct AutoSelection {
    std::vector<ProofCandidate> candidates;
    std::vector<std::string> warnings;
};
Result<AutoSelection> auto_select(Conn& c, std::int64_t project_id, std::string_view body_text);

struct HeadingSpan {
    std::size_t start = 0, end = 0;
    int level = 1;
    std::string text;
};
std::vector<HeadingSpan> heading_spans(std::string_view html);
// Heading keywords of a material, fallbacks last.
std::vector<std::string> heading_keywords(const ProofCandidate& cand);

struct ProofPlacement {
    std::string content;
    std::vector<std::string> placed;
    std::vector<std::string> appended;
    std::uint64_t images = 0;
};
Result<ProofPlacement> place_proof_blocks(Conn& c, std::string_view html, const std::vector<ProofCandidate>& chosen,
                                          const RenderedProofs& rendered);

}  // namespace telka_desktop_lib::store::proofbook
