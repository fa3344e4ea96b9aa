// Writing new OFD documents: pages built in memory from drawing calls
// (paths, text runs, images, links, an outline) and written out by `finish`
// as one OFD package with subset fonts embedded.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "store/ofd/fontembed.hpp"
#include "store/reading/part_file.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::write {

namespace fs = std::filesystem;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct MoveTo {
    double x, y;
};
struct LineTo {
    double x, y;
};
struct CubicTo {
    double x1, y1, x2, y2, x3, y3;
};
struct Close {};
using PathElement = std::variant<MoveTo, LineTo, CubicTo, Close>;

struct UriTarget {
    std::string uri;
};
struct PageTarget {
    size_t page_index = 0;
    double left = 0, top = 0;
};
using LinkTarget = std::variant<UriTarget, PageTarget>;

struct LinkRegion {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    LinkTarget target;
};

struct OutlineEntry {
    std::optional<LinkTarget> target;
    std::string title;
    std::vector<OutlineEntry> children;
};

struct PageRecord {
    std::string content;
    std::vector<LinkRegion> links;
    double width = 0, height = 0;
    uint32_t page_id = 0, layer_id = 0;
};

struct FontEntry {
    uint32_t id = 0;
    std::string family;
    bool bold = false, italic = false;
};

struct ImageEntry {
    std::string ext;  // "png" or "jpg"
    uint32_t id = 0;
    std::string bytes;
};

struct PathDraw {
    std::optional<std::pair<Rgb, double>> stroke;
    std::optional<std::array<double, 4>> clip;
    std::vector<PathElement> elements;
    std::vector<double> dash;
    bool fill = false;
    Rgb fill_color;
    bool even_odd = false;
    uint8_t alpha = 255;
    uint8_t cap = 0;   // 1 round, 2 square
    uint8_t join = 0;  // 1 round, 2 bevel
};

struct TextRun {
    std::optional<double> stroke;
    std::string family;
    bool bold = false, italic = false;
    std::vector<std::pair<double, double>> positions;
    std::vector<char32_t> chars;
    double size = 0;
    double angle = 0;
    bool fill = true;
    Rgb color;
    uint8_t alpha = 255;
};

struct ImageDraw {
    std::string bytes;
    std::string ext;
    std::array<double, 6> matrix{};
    uint8_t alpha = 255;
};

using fontembed::FontOutcome;

struct OfdWriteReport {
    std::vector<FontOutcome> fonts;
};

struct FontKey {
    std::string family;
    bool bold, italic;
    bool operator<(const FontKey& o) const {
        return std::tie(family, bold, italic) < std::tie(o.family, o.bold, o.italic);
    }
};

struct OfdWriter {
    std::vector<PageRecord> pages;
    std::vector<FontEntry> fonts;
    std::vector<ImageEntry> images;
    std::vector<OutlineEntry> outline;
    std::string creator;
    std::optional<PageRecord> current;
    std::map<FontKey, uint32_t> font_ids;
    std::map<uint32_t, fontembed::FontLookup> font_lookups;
    std::map<uint32_t, std::set<char32_t>> used_chars;
    // Fonts whose installed face has CFF outlines, embedded from a TrueType stand-in.
    std::set<uint32_t> stand_ins;
    std::unordered_map<uint64_t, uint32_t> image_ids;
    uint32_t next_id = 1;
    bool embed_fonts_enabled = false;
    // The lookup used when embedding is on; the system index unless a caller
    // (a test) supplies its own.
    const fontembed::SystemFontIndex* font_index = nullptr;
    // Font files the caller already holds in memory, by path: embedding takes
    // its subsets from these instead of reading the files again.
    std::map<std::string, std::shared_ptr<const std::string_view>> font_files;
};

OfdWriter new_writer(std::string creator);
void begin_page(OfdWriter& w, double width, double height);
void add_path(OfdWriter& w, const PathDraw& p);
void add_text(OfdWriter& w, const TextRun& t);
void add_image(OfdWriter& w, const ImageDraw& img);

// Writes the package at `target` (through a unique temporary sibling).
Result<OfdWriteReport> finish(OfdWriter w, const fs::path& target);

std::string fmt_mm(double x);

// Part files for `finish` and the other writers of this module.
using part_file::open_part;
std::string fmt_box(double x, double y, double w, double h);
std::string delta_runs(const std::vector<double>& advances);
uint64_t siphash13(std::string_view bytes);

std::optional<std::string> action_xml(const LinkTarget& t, const std::vector<PageRecord>& pages);
void outline_xml(const std::vector<OutlineEntry>& list, const std::vector<PageRecord>& pages, uint32_t depth,
                 uint32_t& budget, std::string& out);


}  // namespace telka_desktop_lib::store::ofd::write
