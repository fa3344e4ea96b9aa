// Line breaking: one paragraph measured with the typesetter fonts, spaced for
// mixed Chinese and Latin text, broken under the Chinese line-start and
// line-end rules, aligned, and given line heights from its spacing rule.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "store/typeset/model.hpp"
#include "store/typeset/ts_font.hpp"

namespace telka_desktop_lib::store::typeset::linebreak {

using docx_in::DocParagraph;
using docx_in::RunProps;
using StylePtr = std::shared_ptr<const RunProps>;

enum class TsItemKind { Glyph, Space, Tab, LineBreak, PageBreak, Image, Field, LabelTab };

struct TsItem {
    bool found = false;
    size_t face = 0;
    TsItemKind kind = TsItemKind::Glyph;
    char32_t ch = 0;
    size_t image = 0;
    StylePtr style;
    double width = 0;
    double image_height = 0;
    double gap = 0;
    bool used_cjk_family = false;
    bool is_label = false;
    bool is_count = false;
};

struct TsImage {
    std::shared_ptr<const std::string> bytes;
    std::string ext;
};

struct PlacedGlyph {
    double x = 0;
    bool found = false;
    size_t face = 0;
    StylePtr style;
    double width = 0;
    char32_t ch = 0;
};
struct PlacedTab {
    double x = 0;
    StylePtr style;
    double width = 0;
};
struct PlacedImage {
    double x = 0;
    size_t image = 0;
    double width = 0, height = 0;
};
struct PlacedField {
    double x = 0;
    StylePtr style;
    bool is_count = false;
};
using TsPlaced = std::variant<PlacedGlyph, PlacedTab, PlacedImage, PlacedField>;

struct TsLine {
    std::vector<TsPlaced> items;
    double height = 0;
    double baseline = 0;
    double extra = 0;
    bool page_break_after = false;
    bool dot_leaders = false;  // a contents entry: its tabs are drawn as dot leaders
};

struct TsParaLines {
    std::vector<TsLine> lines;
    std::vector<TsImage> images;
};

// How many digits a page-number or page-count field is measured with.
struct FieldDigits {
    uint32_t page = 2;
    uint32_t count = 2;
};

// Han of every plane, kana, bopomofo and Hangul: the scripts a line may break between any two
// characters of (wider than util::is_han on purpose).
bool is_cjk(char32_t c);
bool is_wide(char32_t c);
bool line_start_forbidden(char32_t c);
bool line_end_forbidden(char32_t c);

void push_text_items(std::vector<TsItem>& items, std::string_view text, const StylePtr& style, font::TsFonts& fonts,
                     bool is_label);
TsLine empty_line(const DocParagraph& p, font::TsFonts& fonts);
TsParaLines break_paragraph(const DocParagraph& p, double width, double tab_interval, font::TsFonts& fonts,
                            FieldDigits digits = {});

}  // namespace telka_desktop_lib::store::typeset::linebreak
