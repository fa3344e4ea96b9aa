#include "store/reading/pdf_jpeg.hpp"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace telka_desktop_lib::store::pdf_jpeg {

namespace {

// libjpeg(-turbo) encodes with SIMD, several times faster than a portable encoder on
// a full page; page images are the largest pictures the window shows.
struct EncodeError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void encode_fail(j_common_ptr c) {
    auto* e = reinterpret_cast<EncodeError*>(c->err);
    std::longjmp(e->jump, 1);
}

void encode_silent(j_common_ptr, int) {}

// libjpeg reports errors by a long jump, so this frame holds no C++ object. On
// success `*out` is a malloc'd buffer the caller frees.
bool encode_raw(const unsigned char* px, unsigned width, unsigned height, int quality, unsigned char** out,
                unsigned long* out_len) {
    jpeg_compress_struct cinfo;
    EncodeError jerr;
    cinfo.err = jpeg_std_error(&jerr.mgr);
    jerr.mgr.error_exit = encode_fail;
    jerr.mgr.emit_message = encode_silent;
    *out = nullptr;
    *out_len = 0;
    if (setjmp(jerr.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(*out);
        *out = nullptr;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, out_len);
    cinfo.image_width = width;
    cinfo.image_height = height;
#ifdef JCS_EXTENSIONS
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBX;  // the alpha byte is skipped by the encoder
#else
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
#endif
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(px + static_cast<size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return *out != nullptr && *out_len > 0;
}

}  // namespace

Result<std::vector<uint8_t>> rgba_to_jpeg(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                                          int quality) {
    uint64_t need = static_cast<uint64_t>(width) * height * 4;
    if (width == 0 || height == 0 || rgba.size() < need) {
        return err("渲染缓冲区长度异常（" + std::to_string(rgba.size()) + " < " + std::to_string(need) + "）");
    }
    if (width > 65535 || height > 65535) return err("编码 JPEG 失败: 图片尺寸超出 JPEG 上限");
#ifdef JCS_EXTENSIONS
    const unsigned char* px = rgba.data();
#else
    // Pack RGB so the encoder never sees the alpha channel.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    const unsigned char* px = rgb.data();
#endif
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    if (!encode_raw(px, width, height, quality, &buf, &len)) return err("编码 JPEG 失败: 编码器未能输出图像");
    std::vector<uint8_t> out(buf, buf + len);
    std::free(buf);
    return out;
}

}  // namespace telka_desktop_lib::store::pdf_jpeg
