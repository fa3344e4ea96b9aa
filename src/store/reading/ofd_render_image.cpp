#include "store/reading/ofd_render_image.hpp"

#include <csetjmp>
#include <cstdio>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

// Every format goes to one decoder that keeps its sizes under the caller's cap:
// libjpeg for JPEG, libpng for PNG and libtiff for TIFF, whose refusals end
// there (stb's JPEG decoder read outside its Huffman tables, and its PNG
// decoder handed memcpy a null pointer, on files the libraries refuse), and the
// bounded BMP and GIF decoders beside this file.
#include "store/reading/bmp_gif_decode.hpp"
#include "store/reading/jpeg_decode.hpp"
#include "store/reading/png_decode.hpp"
#include "store/reading/tiff_decode.hpp"


// Last: the decoder's header defines `inline` away when it is not a macro.
#include <jbig2.h>
#undef inline

namespace telka_desktop_lib::store::ofd::render {

namespace {

// The JBIG2 decoder allocates through this: every block is counted against a
// cap, so a file that declares a gigantic page fails instead of taking the memory.
struct Jbig2Budget {
    Jbig2Allocator fns;  // first member: the decoder hands back a pointer to it
    size_t used = 0;
    size_t cap = 0;
};

constexpr size_t kBlockHeader = 16;

void* jb_alloc(Jbig2Allocator* a, size_t size) {
    auto* b = reinterpret_cast<Jbig2Budget*>(a);
    if (size > b->cap - std::min(b->cap, b->used)) return nullptr;
    auto* p = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (!p) return nullptr;
    std::memcpy(p, &size, sizeof size);
    b->used += size;
    return p + kBlockHeader;
}

void jb_free(Jbig2Allocator* a, void* p) {
    if (!p) return;
    auto* b = reinterpret_cast<Jbig2Budget*>(a);
    auto* base = static_cast<unsigned char*>(p) - kBlockHeader;
    size_t size = 0;
    std::memcpy(&size, base, sizeof size);
    b->used -= std::min(b->used, size);
    std::free(base);
}

void* jb_realloc(Jbig2Allocator* a, void* p, size_t size) {
    if (!p) return jb_alloc(a, size);
    auto* b = reinterpret_cast<Jbig2Budget*>(a);
    auto* base = static_cast<unsigned char*>(p) - kBlockHeader;
    size_t old = 0;
    std::memcpy(&old, base, sizeof old);
    size_t others = b->used - std::min(b->used, old);
    if (size > b->cap - std::min(b->cap, others)) return nullptr;
    auto* n = static_cast<unsigned char*>(std::realloc(base, size + kBlockHeader));
    if (!n) return nullptr;
    std::memcpy(n, &size, sizeof size);
    b->used = others + size;
    return n + kBlockHeader;
}

void jb_quiet(void*, const char*, Jbig2Severity, uint32_t) {}

bool looks_jbig2(std::string_view b) {
    static const unsigned char sig[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
    return b.size() >= 9 && std::memcmp(b.data(), sig, 8) == 0;
}

// A JBIG2 file's first page: set pixels black on white.
Result<DecodedImage> decode_jbig2(std::string_view bytes, uint64_t max_pixels) {
    Jbig2Budget budget;
    budget.fns = {jb_alloc, jb_free, jb_realloc};
    budget.cap = static_cast<size_t>(std::min<uint64_t>(max_pixels / 8 + (32u << 20), SIZE_MAX / 2));
    Jbig2Ctx* ctx = jbig2_ctx_new(&budget.fns, static_cast<Jbig2Options>(0), nullptr, jb_quiet, nullptr);
    if (!ctx) return err("JBIG2 解码器无法启动");
    DecodedImage out;
    std::string fail;
    if (jbig2_data_in(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) < 0) {
        fail = "JBIG2 数据损坏";
    } else {
        jbig2_complete_page(ctx);
        Jbig2Image* page = jbig2_page_out(ctx);
        if (!page) {
            fail = "JBIG2 没有可用的页面";
        } else {
            uint64_t n = static_cast<uint64_t>(page->width) * page->height;
            if (page->width == 0 || page->height == 0 || n > max_pixels) {
                fail = "图片尺寸超出上限";
            } else {
                out.width = page->width;
                out.height = page->height;
                out.rgba.assign(static_cast<size_t>(n) * 4, 255);
                for (uint32_t y = 0; y < page->height; ++y) {
                    const uint8_t* row = page->data + static_cast<size_t>(y) * page->stride;
                    uint8_t* dst = out.rgba.data() + static_cast<size_t>(y) * page->width * 4;
                    for (uint32_t x = 0; x < page->width; ++x) {
                        if (row[x >> 3] & (0x80 >> (x & 7))) dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = 0;
                    }
                }
            }
            jbig2_release_page(ctx, page);
        }
    }
    jbig2_ctx_free(ctx);
    if (!fail.empty()) return err(fail);
    return out;
}

Result<DecodedImage> decode_jpeg(std::string_view bytes, uint64_t max_pixels, uint32_t want_w, uint32_t want_h) {
    picture::JpegRequest req;
    req.max_pixels = max_pixels;
    // RGBA out, and room for libjpeg's coefficients of a progressive file.
    req.max_bytes = std::min<uint64_t>(max_pixels, UINT64_MAX / 8) * 8;
    req.want_w = want_w;
    req.want_h = want_h;
    req.rgba = true;
    auto px = picture::decode_jpeg(bytes, req);
    if (!px.ok()) return err(px.error() == "图片尺寸超出上限" ? px.error() : "JPEG 解码失败: " + px.error());
    DecodedImage out;
    out.width = px->width;
    out.height = px->height;
    out.rgba = std::move(px->px);
    return out;
}

// The frame header of JPEG bytes: size and colour components.
std::optional<ImageInfo> jpeg_frame_info(std::string_view b) {
    size_t i = 2;
    if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8) {
        return std::nullopt;
    }
    auto byte = [&](size_t at) { return static_cast<unsigned char>(b[at]); };
    while (i + 4 <= b.size()) {
        if (byte(i) != 0xFF) return std::nullopt;
        auto marker = byte(i + 1);
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        size_t len = static_cast<size_t>(byte(i + 2)) << 8 | byte(i + 3);
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (i + 9 >= b.size()) return std::nullopt;
            ImageInfo f;
            f.jpeg = true;
            f.height = static_cast<uint32_t>(byte(i + 5)) << 8 | byte(i + 6);
            f.width = static_cast<uint32_t>(byte(i + 7)) << 8 | byte(i + 8);
            f.components = byte(i + 9);
            if (f.width == 0 || f.height == 0) return std::nullopt;
            return f;
        }
        if (marker == 0xDA || marker == 0xD9 || len < 2) return std::nullopt;
        i += 2 + len;
    }
    return std::nullopt;
}

Result<DecodedImage> decode_png(std::string_view bytes, uint64_t max_pixels) {
    picture::PngRequest req;
    req.max_pixels = max_pixels;
    req.max_bytes = std::min<uint64_t>(max_pixels, UINT64_MAX / 4) * 4;
    req.rgba8 = true;
    auto px = picture::decode_png(bytes, req);
    if (!px.ok()) return err(px.error() == "图片尺寸超出上限" ? px.error() : "PNG 解码失败: " + px.error());
    DecodedImage out;
    out.width = px->width;
    out.height = px->height;
    out.rgba = std::move(px->px8);
    return out;
}

}  // namespace

std::optional<ImageInfo> image_info(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8)
        return jpeg_frame_info(bytes);
    if (picture::looks_png(bytes)) {
        auto h = picture::png_header(bytes);
        if (!h || h->width == 0 || h->height == 0) return std::nullopt;
        return ImageInfo{h->width, h->height, h->channels, false};
    }
    std::optional<picture::PictureSize> size;
    if (picture::looks_bmp(bytes)) size = picture::bmp_size(bytes);
    else if (picture::looks_gif(bytes)) size = picture::gif_size(bytes);
    if (!size) return std::nullopt;
    return ImageInfo{size->width, size->height, 4, false};
}

Result<DecodedImage> decode_image(std::string_view bytes, uint64_t max_pixels, uint32_t want_w, uint32_t want_h) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return err("图片为空或过大");
    if (picture::looks_tiff(bytes)) {
        auto px = picture::decode_tiff(bytes, max_pixels);
        if (!px.ok()) return err(px.error() == "图片尺寸超出上限" ? px.error() : "TIFF 解码失败: " + px.error());
        DecodedImage out;
        out.width = px->width;
        out.height = px->height;
        out.rgba = std::move(px->rgba);
        return out;
    }
    if (looks_jbig2(bytes)) return decode_jbig2(bytes, max_pixels);
    // libjpeg's answer is final: a JPEG it refuses is not handed to another decoder.
    if (picture::looks_jpeg(bytes)) return decode_jpeg(bytes, max_pixels, want_w, want_h);
    if (picture::looks_png(bytes)) return decode_png(bytes, max_pixels);
    const bool bmp = picture::looks_bmp(bytes);
    if (!bmp && !picture::looks_gif(bytes)) return err("无法识别的图片格式");
    auto px = bmp ? picture::decode_bmp(bytes, max_pixels) : picture::decode_gif(bytes, max_pixels);
    if (!px.ok()) return err(px.error() == "图片尺寸超出上限" ? px.error() : "图片解码失败: " + px.error());
    DecodedImage out;
    out.width = px->width;
    out.height = px->height;
    out.rgba = std::move(px->rgba);
    return out;
}

}  // namespace telka_desktop_lib::store::ofd::render
