// Fonts for drawing OFD text: the font file a package carries for a font
// resource, the installed face that matches the resource's names (with the
// usual Chinese and Office family aliases), and a fixed list of fall-back
// faces; glyph outlines in font units, read through FreeType.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_render.hpp"

namespace telka_desktop_lib::store::ofd::render {

struct GlyphOutline {
    std::vector<PathOp> ops;  // font units, y upwards
    bool even_odd = false;
};

// One installed face as the font lookup found it.
struct InstalledFace {
    std::string path;
    int index = 0;
    bool bold = false;
    bool italic = false;
};

// The installed face for the first of `names` that is installed (exact family,
// nearest style), else through the alias groups of the common families.
std::optional<InstalledFace> find_installed_font(const std::vector<std::string>& names, bool bold, bool italic);

// The installed face whose PostScript name is `name` (a PDF font's base name
// without its subset tag, such as "NotoSerifCJKjp-Regular"), as fontconfig
// lists the installed fonts: its first family name and its style. Nothing
// when no installed face carries that name.
struct NamedFace {
    std::string family;
    bool bold = false;
    bool italic = false;
};
std::optional<NamedFace> face_by_postscript_name(const std::string& name);

// "ABCDEF+SimSun" -> "SimSun"; any other name unchanged.
std::string strip_subset_prefix(std::string_view name);

// Windows font families and the installed families that stand in for them:
// `keys` are folded requested names, `families` the candidates in order.
struct FamilyAlias {
    std::vector<std::string> keys;
    std::vector<std::string> families;
};
const std::vector<FamilyAlias>& family_aliases();

class FontBook {
public:
    struct Face;
    struct Choice {
        Face* face = nullptr;
        uint32_t glyph = 0;
    };

    FontBook();
    ~FontBook();
    FontBook(const FontBook&) = delete;
    FontBook& operator=(const FontBook&) = delete;

    // The faces that a font resource names, worked out once per ID: the package's
    // own font file first, then the installed face for its names.
    const std::vector<Face*>& candidates(doc::OfdDoc& d, const std::string& font_id);
    // The face and glyph that draw character `c` (a glyph the text carries wins
    // with a package font), falling back to the fixed list of installed faces.
    std::optional<Choice> choose(const std::vector<Face*>& cands, char32_t c, std::optional<uint16_t> carried);
    // Outline of a glyph in font units; null when the face has none for it.
    const GlyphOutline* outline(Face* f, uint32_t glyph);
    static double units_per_em(const Face* f);
    // The face's FreeType handle (FT_Face), owned by the book.
    static void* ft_face(Face* f);
    static bool bold(const Face* f);
    static bool italic(const Face* f);
    // The display name + "（OFD 自带）" of a package face; empty for an installed one.
    static const std::string& label(const Face* f);

private:
    Face* open_installed(const InstalledFace& inst);
    std::optional<uint32_t> glyph_for_char(Face* f, char32_t c);

    void* library_ = nullptr;  // FT_Library, private to this book (one thread)
    std::vector<std::unique_ptr<Face>> faces_;
    std::unordered_map<std::string, std::vector<Face*>> by_resource_;
    std::unordered_map<std::string, Face*> by_file_;
    std::optional<std::vector<Face*>> fallbacks_;
    size_t cached_outlines_ = 0;
};

}  // namespace telka_desktop_lib::store::ofd::render
