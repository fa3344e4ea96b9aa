// Installed fonts for embedding: the index of the faces in the font folders,
// the lookup of a face for a font request, and TrueType subsetting that keeps
// glyph ids.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::fontembed {

namespace fs = std::filesystem;

// One face of one installed font file.
struct FontFace {
    fs::path font_path;                 // as found in the font folder
    std::vector<std::string> families;  // trimmed, lower-cased, sorted, unique; never empty
    uint32_t face_index = 0;
    uint16_t fs_type = 0;
    bool bold = false;
    bool italic = false;
    bool has_glyf = false;
    bool operator==(const FontFace&) const = default;
};

using SystemFontIndex = std::vector<FontFace>;

// A found face, or the one reason text why nothing can be embedded.
using FontLookup = std::variant<FontFace, std::string>;

// The bytes of an open file from `offset`, exactly `length` of them.
std::optional<std::string> read_exact_at(int fd, uint64_t offset, size_t length);

// Appends the font files (.ttf .ttc .otf .otc, any case) of `folder` and of up
// to three levels of subfolders, in listing order.
void scan_font_dir(const fs::path& folder, int depth, std::vector<fs::path>& files);

// The faces of one font file, in collection order.
std::vector<FontFace> read_font_faces(const fs::path& file);

// Index of the faces of every font file below `folders` (sorted by path, no duplicates).
SystemFontIndex build_font_index(const std::vector<fs::path>& folders);

// The folders the process-wide index reads: the Windows font folders when their
// variables are set, then the usual Unix font folders.
std::vector<fs::path> index_font_folders();

// The index over `index_font_folders()`.
SystemFontIndex build_system_font_index();

// The process-wide index, built once on first use.
const SystemFontIndex& system_font_index();

std::optional<FontFace> nearest_style_face(const SystemFontIndex& index, std::string_view name, bool want_bold,
                                           bool want_italic);

// Lookup over a given index (tests) and over the process-wide one.
FontLookup find_font_in(const SystemFontIndex& index, const std::vector<std::string>& names, bool want_bold,
                        bool want_italic);
FontLookup find_system_font(const std::vector<std::string>& names, bool want_bold, bool want_italic);

// The reason given for a face without TrueType outlines.
inline constexpr const char* kNotTrueType = "不是 TrueType 轮廓字体，暂不支持嵌入";

// A TrueType face of the same kind (the serif or the sans Chinese faces of the
// alias groups) for a family whose installed face has other outlines, so that
// text set in it can still carry its glyphs; nothing when none is installed.
std::optional<FontFace> truetype_stand_in(const SystemFontIndex& index, std::string_view family, bool want_bold,
                                          bool want_italic);

// The families tried for a requested name: the half-width faces of the Windows
// families first, then the common alias group; empty when the name has no group.
std::vector<std::string> alias_families(std::string_view requested);

// One font's embedding result: label (the family), detail or reason, embedded;
// `stand_in` names the font file whose glyphs were embedded in its place when
// the installed face could not be (CFF outlines), else it is empty.
struct FontOutcome {
    std::string label;
    std::string detail;
    bool embedded = false;
    std::string stand_in = {};
};

// Subset font bytes allowed per document.
inline constexpr uint64_t FONT_EMBED_BUDGET = 67108864;

// One note per reason for the fonts that were not embedded.
std::vector<std::string> unembedded_notes(const std::vector<FontOutcome>& fonts);
// One note per stand-in font for the fonts embedded as another typeface: the
// file then shows other letter shapes than the Word and PDF of the same text.
std::vector<std::string> substitution_notes(const std::vector<FontOutcome>& fonts);

// --- subsetting ---------------------------------------------------------------

struct SubsetFont {
    std::string bytes;                   // one TrueType font, never a collection
    std::vector<char32_t> missing_chars; // ascending
    size_t glyph_count = 0;
};

Result<SubsetFont> subset_truetype(std::string_view font, uint32_t face_index, const std::set<char32_t>& chars);

std::string build_cmap(const std::map<char32_t, uint16_t>& map);

struct SfntTable {
    std::string tag;  // 4 bytes
    std::string bytes;
};
std::string assemble_sfnt(std::vector<SfntTable> tables);

// The glyph offsets of a loca table (numGlyphs + 1 of them), or nothing when the table is short.
std::optional<std::vector<uint32_t>> loca_offsets(std::string_view loca, uint32_t num_glyphs, bool long_format);

std::vector<uint32_t> kept_glyph_ids(const std::vector<bool>& keep);

// Sum of big-endian 32-bit words, a short last word zero-padded.
uint32_t table_checksum(std::string_view bytes);

}  // namespace telka_desktop_lib::store::ofd::fontembed

// --- the font pass over an existing OFD package -------------------------------

namespace telka_desktop_lib::store::ofd::pkg {
struct XmlElement;
}

namespace telka_desktop_lib::store::ofd::fontembed {

struct FontUseSite {
    std::string res_file;  // normalised package path
    std::string base_dir;
    std::string font_id;
};

struct FontRequest {
    FontUseSite site;
    std::string label;
    FontLookup lookup;
    std::set<char32_t> chars;
};

struct MergedFontRequest {
    FontFace face;
    std::vector<FontUseSite> sites;
    std::string label;
    std::set<char32_t> chars;
};

struct EmbeddedFontFile {
    std::vector<FontUseSite> sites;
    std::string bytes;
};

using FontUsage = std::map<std::string, std::set<char32_t>>;

void collect_page_paths(const pkg::XmlElement& e, const std::string& part, std::vector<std::string>& pages, int depth);
void collect_font_usage(const pkg::XmlElement& e, FontUsage& usage, int depth);
std::pair<std::vector<MergedFontRequest>, std::vector<FontOutcome>> merge_font_requests(
    const std::vector<FontRequest>& requests);
std::vector<EmbeddedFontFile> embed_fonts(const std::vector<MergedFontRequest>& merged, std::vector<FontOutcome>& outcomes,
                                          uint64_t budget = FONT_EMBED_BUDGET);
// Adds a FontFile child to each named Font element, editing the XML as text.
Result<std::string> insert_font_files(std::string_view xml,
                                      const std::vector<std::pair<std::string, std::string>>& edits);
std::string not_utf8_note(const std::string& res_file);
Status rewrite_package(const fs::path& ofd, const std::map<std::string, std::string>& replacements,
                       const std::vector<std::pair<std::string, std::string>>& new_files);

// The whole pass on one OFD file: embeds subsets of the installed faces its
// text uses and replaces the file; a signed document is left untouched.
// `index` null means the system font index.
Result<std::vector<FontOutcome>> embed_fonts_in_ofd(const fs::path& ofd, const SystemFontIndex* index = nullptr);

}  // namespace telka_desktop_lib::store::ofd::fontembed
