// JPEG encoding of rendered pages (RGBA in, alpha dropped, 8-bit RGB out).
#pragma once

#include <cstdint>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pdf_jpeg {

// Fewer than width × height × 4 bytes: "渲染缓冲区长度异常（{} < {}）";
// an encoder failure: "编码 JPEG 失败: {}".
Result<std::vector<uint8_t>> rgba_to_jpeg(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                                          int quality);

}  // namespace telka_desktop_lib::store::pdf_jpeg
