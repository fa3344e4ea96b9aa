#include "store/reading/png_decode.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/limits.hpp"

namespace telka_desktop_lib::store::picture {

namespace {

// libpng reports errors by a long jump. The two frames that set the jump (the
// header and the pixel rows) hold no C++ object of their own, only this state;
// the pixel buffers are allocated between them, where an exception can unwind.
struct PngState {
    std::string_view in;
    std::size_t pos = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int passes = 1;
    bool rows_done = false;
    char message[200] = {};

    ~PngState() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void png_fail_jump(png_structp png, png_const_charp msg) {
    auto* st = static_cast<PngState*>(png_get_error_ptr(png));
    if (st) std::snprintf(st->message, sizeof st->message, "%s", msg);
    png_longjmp(png, 1);
}
void png_no_warning(png_structp, png_const_charp) {}

void png_read_bytes(png_structp png, png_bytep data, png_size_t n) {
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    if (st->in.size() - st->pos < n) png_error(png, "文件在像素数据结束前截断");
    std::memcpy(data, st->in.data() + st->pos, n);
    st->pos += n;
}

// Reads the header and sets the transformations; false with st->message set.
bool png_read_header(PngState* st, bool rgba8) {
    st->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, st, png_fail_jump, png_no_warning);
    if (!st->png) return false;
    st->info = png_create_info_struct(st->png);
    if (!st->info) return false;
    png_structp png = st->png;
    png_infop info = st->info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, st, png_read_bytes);
    // Sides up to 2^24 (libpng's default stops at 10^6); the pixel cap decides.
    png_set_user_limits(png, 1u << 24, 1u << 24);
    // Text, profiles, palettes of suggestion and the like are not used: skipped
    // unread, so a file of many compressed text chunks costs neither the time
    // to unpack them nor the memory to keep them. What remains is capped.
    static const png_byte kSkipped[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                        'i', 'C', 'C', 'P', 0, 's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0,
                                        'h', 'I', 'S', 'T', 0, 't', 'I', 'M', 'E', 0, 'p', 'C', 'A', 'L', 0,
                                        's', 'C', 'A', 'L', 0};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, static_cast<int>(sizeof kSkipped / 5));
    png_set_chunk_cache_max(png, 256);
    png_set_chunk_malloc_max(png, 8u * 1024 * 1024);
    png_read_info(png, info);
    const int ct = png_get_color_type(png, info);
    const int bd = png_get_bit_depth(png, info);
    if (ct == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (ct == PNG_COLOR_TYPE_GRAY && bd < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (rgba8) {
        if (bd == 16) png_set_scale_16(png);
        if (ct == PNG_COLOR_TYPE_GRAY || ct == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no effect where alpha is already there
    } else if (bd == 16) {
        png_set_swap(png);  // samples in host order (little-endian)
    }
    st->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// Reads every row (each pass of an interlaced file over the same rows) and
// then the chunks behind the pixels; false with st->message set.
bool png_read_rows(PngState* st, unsigned char* base, std::size_t stride, std::uint32_t height) {
    png_structp png = st->png;
    if (setjmp(png_jmpbuf(png))) return st->rows_done;
    for (int p = 0; p < st->passes; ++p)
        for (std::uint32_t y = 0; y < height; ++y) png_read_row(png, base + y * stride, nullptr);
    // Damage behind the last row (a missing end chunk, extra data) costs no pixel.
    st->rows_done = true;
    png_read_end(png, nullptr);
    return true;
}

// "512 MiB" for whole mebibytes (the bid path's cap), else as the input limits write sizes.
std::string cap_text(std::uint64_t bytes) {
    if (bytes != 0 && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return limits::format_bytes(bytes);
}

}  // namespace

bool looks_png(std::string_view b) { return b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8); }

std::optional<PngHeader> png_header(std::string_view b) {
    if (!looks_png(b) || b.size() < 29 || b.substr(12, 4) != "IHDR") return std::nullopt;
    auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
    };
    PngHeader h;
    h.width = be32(16);
    h.height = be32(20);
    h.depth = static_cast<unsigned char>(b[24]);
    switch (static_cast<unsigned char>(b[25])) {
        case 0: h.channels = 1; break;
        case 2: h.channels = 3; break;
        case 3: h.channels = 3; break;
        case 4: h.channels = 2; break;
        case 6: h.channels = 4; break;
        default: return std::nullopt;
    }
    return h;
}

Result<PngPixels> decode_png(std::string_view bytes, const PngRequest& req) {
    if (!looks_png(bytes)) return err("不是 PNG 文件");
    PngState st;
    st.in = bytes;
    if (!png_read_header(&st, req.rgba8)) return err(st.message[0] ? st.message : "PNG 数据无效");
    PngPixels out;
    out.width = png_get_image_width(st.png, st.info);
    out.height = png_get_image_height(st.png, st.info);
    out.channels = png_get_channels(st.png, st.info);
    out.depth = png_get_bit_depth(st.png, st.info) == 16 ? 16 : 8;
    const std::uint64_t pixels = std::uint64_t{out.width} * out.height;
    if (out.width == 0 || out.height == 0 || pixels > req.max_pixels) return err("图片尺寸超出上限");
    if ((req.rgba8 && (out.channels != 4 || out.depth != 8)) || out.channels < 1 || out.channels > 4)
        return err("PNG 颜色格式无法转换");
    const std::uint64_t samples = pixels * static_cast<std::uint64_t>(out.channels);
    const std::uint64_t need = samples * static_cast<std::uint64_t>(out.depth / 8);
    if (need > req.max_bytes) return err("解码所需内存超过 " + cap_text(req.max_bytes));
    const std::size_t stride = png_get_rowbytes(st.png, st.info);
    if (std::uint64_t{stride} * out.height != need) return err("PNG 行长度与图片尺寸不符");
    unsigned char* base = nullptr;
    try {
        if (out.depth == 16) {
            out.px16.resize(static_cast<std::size_t>(samples));
            base = reinterpret_cast<unsigned char*>(out.px16.data());
        } else {
            out.px8.resize(static_cast<std::size_t>(samples));
            base = out.px8.data();
        }
    } catch (const std::bad_alloc&) {
        return err("内存不足");
    }
    if (!png_read_rows(&st, base, stride, out.height)) return err(st.message[0] ? st.message : "PNG 数据无效");
    return out;
}

}  // namespace telka_desktop_lib::store::picture
