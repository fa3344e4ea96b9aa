// The local recognition engine: one process-wide slot behind one lock, loaded
// from the verified component files, reading an image into text boxes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/localocr/ort.hpp"
#include "store/localocr/post.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::localocr {

inline constexpr const char* kPoisoned = "本地识别引擎状态异常，请重启软件";
// Images above this many pixels are refused from their header, before decoding.
inline constexpr uint64_t kMaxImagePixels = 40000000;

// Decodes (PNG, JPEG, BMP, TIFF, GIF …; "图片无法解码: …") and recognises.
Result<std::vector<OcrItem>> recognize_image(std::string_view bytes);
Result<RgbImage> decode_rgb(std::string_view bytes);
Result<std::vector<OcrItem>> recognize_rgb(const RgbImage& img);

// The recognition itself over two sessions and a dictionary (tests drive it
// with scripted sessions).
Result<std::vector<OcrItem>> recognize_with(const Session& det, const Session& rec,
                                            const std::vector<std::string>& dict, const RgbImage& img);

// The intra-op thread count: logical processors, at most 4; 2 when unknown.
int thread_count();

// Test hook: the next recognition throws inside the lock (poisons the slot).
void poison_for_test();

}  // namespace telka_desktop_lib::store::localocr
