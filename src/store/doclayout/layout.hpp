// The page and typesetting choices every exported bid uses: one layout per
// installation, stored as one `word.` setting row per field, each read back by
// itself so a partly written or hand-edited layout still loads whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::doclayout {

struct DocLayout {
    float bodyFontPt = 10.5f;
    std::string bodyFontCn = "仿宋";
    std::string headingFontCn = "黑体";
    std::string fontEn = "Times New Roman";
    float lineSpacing = 1.5f;
    float marginTopMm = 25.4f;
    float marginRightMm = 25.4f;
    float marginBottomMm = 25.4f;
    float marginLeftMm = 25.4f;
    float firstLineIndentChars = 2.0f;
    bool headingNumbering = false;
    bool toc = true;
    std::string footerText = "第 {page} 页  共 {total} 页";
    bool factSourceAppendix = false;
    bool stripChapterPrefix = true;
    bool chapterNewPage = true;
    std::uint8_t tocLevels = 2;
};
// Floats are written in their shortest 32-bit form (25.4, not 25.399999…).
VORLA_JSON_DECLARE(DocLayout)

DocLayout default_layout();
// Every field brought within its bound; cannot fail.
DocLayout clamp_layout(const DocLayout& in);
std::string clean_font_name(std::string_view name, std::string_view fallback);

// The seventeen setting keys in field order.
const std::vector<std::string_view>& setting_keys();
// The stored text of each field, in key order.
std::vector<std::string> stored_texts(const DocLayout& l);
// Shortest decimal text that reads back as the same 32-bit float, no exponent.
std::string float_text(float v);

// Reads the seventeen rows; a missing or unreadable row keeps its default.
DocLayout load_layout(store::Conn& conn);
// Writes the bounded layout, one statement per key in field order; stops at
// the first failed write ("写设置失败: …").
Status save_layout(store::Conn& conn, const DocLayout& layout);

// A layout from the `layout` argument: all seventeen keys, exact types.
Result<DocLayout> layout_from_json(std::string_view json_text);
std::string layout_json(const DocLayout& l);

// The presets and font lists offered by the layout page.
struct LayoutPreset {
    std::string key, label, desc;
    DocLayout layout;
};
std::vector<LayoutPreset> presets();
const std::vector<std::string>& fonts_cn();
const std::vector<std::string>& fonts_en();
std::string options_json();

}  // namespace telka_desktop_lib::doclayout
