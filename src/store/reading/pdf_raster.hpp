// The copy-proof ("防复制版") PDF: every page rendered to a JPEG and written as a
// new PDF whose pages hold one image each, so no text can be selected.
#pragma once

#include <cstdint>
#include <filesystem>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pdf_raster {

inline constexpr const char* kEngineMissing = "本机缺少 PDF 渲染组件（pdfium），无法生成防复制版；可改用普通水印导出";
inline constexpr float kScale = 130.0f / 72.0f;  // 130 pixels per inch
inline constexpr uint64_t kMaxPixels = 40000000;
inline constexpr int kJpegQuality = 70;

// Number of pages written, or one message.
Result<uint32_t> rasterize_pdf(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace telka_desktop_lib::store::pdf_raster
