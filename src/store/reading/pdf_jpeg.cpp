#include "store/reading/pdf_jpeg.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <string>

namespace telka_desktop_lib::store::pdf_jpeg {

Result<std::vector<uint8_t>> rgba_to_jpeg(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                                          int quality) {
    uint64_t need = static_cast<uint64_t>(width) * height * 4;
    if (width == 0 || height == 0 || rgba.size() < need) {
        return err("渲染缓冲区长度异常（" + std::to_string(rgba.size()) + " < " + std::to_string(need) + "）");
    }
    if (width > 65535 || height > 65535) return err("编码 JPEG 失败: 图片尺寸超出 JPEG 上限");
    // Pack RGB so the encoder never sees the alpha channel.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    std::vector<uint8_t> out;
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        auto* p = static_cast<uint8_t*>(data);
        v->insert(v->end(), p, p + size);
    };
    if (!stbi_write_jpg_to_func(sink, &out, static_cast<int>(width), static_cast<int>(height), 3, rgb.data(), quality) ||
        out.empty()) {
        return err("编码 JPEG 失败: 编码器未能输出图像");
    }
    return out;
}

}  // namespace telka_desktop_lib::store::pdf_jpeg
