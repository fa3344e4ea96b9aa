// The typesetter's fonts for one run: installed faces loaded by family name
// with bold and italic wishes, per-face glyph look-up with a cache, the face
// chosen for each character (document family, then a fixed fall-back list),
// and the fixed half-width and full-width advances of the common Chinese
// system fonts.
#pragma once

#include <cstdint>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/ofd/fontembed.hpp"

namespace telka_desktop_lib::store::typeset::font {

struct GlyphInfo {
    bool found = false;
    uint16_t glyph = 0;
    double advance = 0;  // em
};

struct TsFont {
    std::string path;
    std::string family;  // the name the face was first loaded under
    std::vector<std::string> names;
    uint32_t face_index = 0;
    uint16_t fs_type = 0;
    bool bold = false, italic = false;
    std::shared_ptr<const std::string_view> bytes;  // the font file, mapped
    double units_per_em = 1;
    double ascent = 0, descent = 0;            // em
    double hhea_ascent = 0, hhea_descent = 0;  // em
    double line_gap = 0;                       // em
    bool covers_cjk = false;
    std::unordered_map<char32_t, GlyphInfo> glyphs;
    void* ft_face = nullptr;  // FT_Face, owned by the registry
};

struct GlyphPick {
    bool found = false;
    size_t face = 0;
    double advance = 0;
    bool is_cjk = false;
};

using HalfWidthTable = std::vector<std::pair<char32_t, char32_t>>;

// Where installed faces come from: the process-wide index, or a given one (tests).
struct FontSource {
    const ofd::fontembed::SystemFontIndex* index = nullptr;
};

class TsFonts {
public:
    explicit TsFonts(FontSource src = {});
    ~TsFonts();
    TsFonts(const TsFonts&) = delete;
    TsFonts& operator=(const TsFonts&) = delete;

    std::vector<std::unique_ptr<TsFont>> faces;
    std::map<std::tuple<std::string, bool, bool>, std::optional<size_t>> family_cache;
    std::map<std::string, std::shared_ptr<const std::string_view>> file_cache;
    std::optional<std::vector<size_t>> fallback;
    // The last few answers of load_family by the name exactly as asked: every
    // character asks, nearly always for the family of the one before.
    struct RecentFamily {
        std::string name;
        bool bold = false, italic = false, set = false;
        std::optional<size_t> face;
    };
    std::array<RecentFamily, 4> recent_families;
    size_t recent_next = 0;
    // Families asked for that no installed face could stand in for, with the reason.
    std::map<std::string, std::string> unavailable;

    FontSource source;
    void* ft_library = nullptr;
};

// What the CJK face sets: is_cjk's scripts, full-width forms, radicals and CJK punctuation (wider
// than util::is_han on purpose).
bool is_cjk_pick(char32_t c);
std::optional<size_t> load_family(TsFonts& f, std::string_view family, bool bold, bool italic);
GlyphInfo glyph_info(TsFont& face, char32_t c);
GlyphPick pick_glyph(TsFonts& f, char32_t c, double size, std::string_view latin, std::string_view cjk, bool bold,
                     bool italic);
const HalfWidthTable* half_width_ranges(std::string_view family);
std::vector<std::string> layout_notes(uint64_t missing, const std::vector<std::string>& features,
                                      const std::vector<ofd::fontembed::FontOutcome>& unusable);
// A fontconfig file that makes other programs on this machine (LibreOffice)
// pick the same stand-in faces as the alias table, so their layout and ours
// are measured with the same fonts.
std::string fontconfig_alias_xml();

// The fixed fall-back families, in the order they are tried.
const std::vector<std::string>& fallback_families();

}  // namespace telka_desktop_lib::store::typeset::font
