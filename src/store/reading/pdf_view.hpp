// Page display of a tender or company PDF: page records (size and text), the
// character boxes of one page, and one page rendered as a JPEG. All three need
// an engine that draws pages, so that boxes and texts match the image shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/reading/engine.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pdf_view {

namespace fs = std::filesystem;

inline constexpr const char* kEngineMissing = "PDF 渲染引擎（pdfium）未就绪，无法显示原文件。请重新安装本软件";
inline constexpr uint32_t kMaxViewPages = 2000;
inline constexpr uint32_t kMinWidth = 300;
inline constexpr uint32_t kMaxWidth = 2400;
// A page image never needs more pixels than this; an extreme page shape is refused.
inline constexpr uint64_t kMaxViewPixels = 40000000;

struct PdfPageRecord {
    std::string text;
    float widthPt = 0;
    float heightPt = 0;
};

// The private temporary folder `vorla-view` (0700, owned by this user).
Result<fs::path> view_dir();
// The PDF to show for a tender file: the path itself, or for an OFD file its
// converted copy named after `key` in view_dir().
Result<fs::path> view_pdf_path(const fs::path& path, const std::string& key);

// The document ("打开 PDF 失败: …") and its page `n` from 1 ("第 N 页不存在").
Result<std::unique_ptr<reading::Document>> open_pdf(const reading::Engine& engine, const fs::path& path);
Result<std::unique_ptr<reading::Page>> load_page(reading::Document& doc, uint32_t n);

Result<std::vector<PdfPageRecord>> pdf_pages(const fs::path& path);
Result<std::vector<float>> page_text_boxes(const fs::path& path, uint32_t n);

// A float as the double its shortest text names, for writing sizes and boxes:
// 2.8f gives 2.8 (not 2.799999952316284), 595.28f gives 595.28.
double as_written(float v);
std::vector<double> as_written(const std::vector<float>& v);
Result<std::vector<uint8_t>> render_page_jpeg(const fs::path& path, uint32_t n, uint32_t width);
// pdf_thumb::page_thumbnail_jpeg_here of a PDF, run in a bounded copy of the
// process like the three above (width already within the thumbnail bounds).
Result<std::vector<uint8_t>> thumbnail_jpeg(const fs::path& path, uint32_t n, uint32_t width);

// The page count of a PDF, with its document opened (the cross-reference table
// and page tree parsed, the form pre-scan run) in a kept bounded copy: a page
// tree of tens of millions of entries took 15 GB to count in-process. A copy
// that dies or overruns answers pdfium::aborted_text.
Result<uint32_t> page_count(const fs::path& path);
// Whether `error` is pdfium::aborted_text: the copy met its bounds.
bool is_aborted(std::string_view error);

// The size a page is drawn at for text recognition: `scale` pixels a point,
// unless the longer side would pass `max_side` pixels; then `capped_numerator`
// over that longer side (the page comes out about max_side across).
struct ScanRule {
    float scale = 0;
    uint32_t max_side = 0;
    float capped_numerator = 0;
    uint64_t max_pixels = 0;
    int jpeg_quality = 85;
};
struct ScanPlan {
    float scale = 0;
    uint32_t width = 0, height = 0;  // at `rule.scale`, before any cap
};
ScanPlan scan_plan(float width_pt, float height_pt, const ScanRule& rule);

// Page `n` (from 1) of a PDF drawn by `scan_plan` and encoded as a JPEG, in a
// kept bounded copy like the page images above. `page_count` is always set
// when the document opened; `jpeg` is empty when `n` is not one of its pages.
struct ScanImage {
    uint32_t page_count = 0;
    std::vector<uint8_t> jpeg;
    uint32_t width = 0, height = 0;
};
Result<ScanImage> scan_page_jpeg(const fs::path& path, uint32_t n, const ScanRule& rule);

// Pages 1..min(count, max_pages) rendered one after another, each at the width
// `width_for(widthPt, heightPt)` asks (clamped to kMinWidth..kMaxWidth) and
// handed to `take` once the engine has let the page go (PDFium's pages each in
// a bounded copy, where `width_for` runs too: it must not log or lock).
// Answers the document's page count.
Result<uint32_t> render_pages(const fs::path& path, uint32_t max_pages,
                              const std::function<uint32_t(double, double)>& width_for,
                              const std::function<Status(reading::Image&&)>& take);

}  // namespace telka_desktop_lib::store::pdf_view
