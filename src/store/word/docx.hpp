// Our WordprocessingML document builder: the whole .docx of one bid document
// (page setup, styles, numbering, header and footer, cover, contents field,
// body) built in memory. The part texts are available before packing so
// tests and the rewrites can look at them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/doclayout/layout.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::word {

struct ExportMeta {
    std::string projectName;
    std::string projectCode;
    std::string docTypeLabel;
    std::string companyName;
    bool anonymous = false;
};

struct DocxParts {
    // Package path -> bytes, in the order they are packed.
    std::vector<std::pair<std::string, std::string>> parts;
    std::vector<std::string> notes;
    const std::string* find(std::string_view name) const;
};

struct DocxResult {
    std::string bytes;
    std::vector<std::string> notes;
};

Result<DocxParts> build_docx_parts(const ExportMeta& meta, std::string_view html,
                                   const std::optional<std::string>& watermark, bool showcase,
                                   const doclayout::DocLayout& layout);
Result<std::string> pack_docx(const DocxParts& parts);
Result<DocxResult> build_docx(const ExportMeta& meta, std::string_view html, const std::optional<std::string>& watermark,
                              bool showcase, const doclayout::DocLayout& layout);

// The footer template cut into literal pieces and the two fields.
struct FooterPiece {
    enum class Kind { Literal, Page, Total } kind = Kind::Literal;
    std::string text;
};
std::vector<FooterPiece> footer_pieces(std::string_view tmpl);

// Sizes of one watermark shape in points.
struct WatermarkBox {
    std::uint32_t width = 0, height = 0;
    std::int64_t offsets[3] = {0, 0, 0};
};
WatermarkBox watermark_box(std::string_view text);

}  // namespace telka_desktop_lib::store::word
