#include "store/reading/bmp_gif_decode.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

namespace telka_desktop_lib::store::picture {

namespace {

// Little-endian reads that answer 0 past the end; callers check sizes first
// where a missing byte matters.
struct Le {
    std::string_view b;
    uint32_t u8(size_t at) const { return at < b.size() ? static_cast<unsigned char>(b[at]) : 0u; }
    uint32_t u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

Result<std::vector<uint8_t>> pixel_buffer(uint64_t pixels, uint64_t max_pixels) {
    if (pixels == 0 || pixels > max_pixels) return err("图片尺寸超出上限");
    try {
        return std::vector<uint8_t>(static_cast<size_t>(pixels) * 4, 0);
    } catch (const std::bad_alloc&) {
        return err("内存不足");
    }
}

// ---- BMP ------------------------------------------------------------------------

struct BmpHeader {
    uint32_t width = 0, height = 0;
    bool top_down = false;
    uint32_t bpp = 0, compression = 0;
    size_t header_end = 0;  // where the palette (or the masks of a short header) begins
    size_t data = 0;        // pixel data offset
    bool core = false;      // OS/2 header: three-byte palette entries
    uint32_t colours = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

Result<BmpHeader> bmp_header(std::string_view b) {
    Le le{b};
    if (!looks_bmp(b) || b.size() < 26) return err("BMP 文件头不完整");
    BmpHeader h;
    const uint32_t hsize = le.u32(14);
    h.data = le.u32(10);
    if (hsize == 12) {
        h.core = true;
        h.width = le.u16(18);
        h.height = le.u16(20);
        h.bpp = le.u16(24);
    } else if (hsize == 40 || hsize == 52 || hsize == 56 || hsize == 64 || hsize == 108 || hsize == 124) {
        if (b.size() < 14 + 40) return err("BMP 文件头不完整");
        const auto w = static_cast<int32_t>(le.u32(18));
        const auto hh = static_cast<int32_t>(le.u32(22));
        if (w <= 0 || hh == 0 || hh == INT32_MIN) return err("BMP 宽或高无效");
        h.width = static_cast<uint32_t>(w);
        h.top_down = hh < 0;
        h.height = static_cast<uint32_t>(hh < 0 ? -hh : hh);
        h.bpp = le.u16(28);
        h.compression = le.u32(30);
        h.colours = le.u32(46);
        if (h.compression == kBiAlphaBitfields) h.compression = kBiBitfields;
        if (h.compression == kBiBitfields) {
            // The masks follow a 40-byte header, or are its extension's first fields.
            const size_t at = 14 + 40;
            if (b.size() < at + 12) return err("BMP 文件头不完整");
            for (int i = 0; i < 3; ++i) h.masks[i] = le.u32(at + 4 * static_cast<size_t>(i));
            if (hsize >= 56 || le.u32(30) == kBiAlphaBitfields) h.masks[3] = le.u32(at + 12);
        }
    } else {
        return err("BMP 文件头的版本无法识别");
    }
    h.header_end = 14 + hsize;
    if (h.compression == kBiBitfields && hsize == 40) h.header_end += le.u32(30) == kBiAlphaBitfields ? 16 : 12;
    if (h.width == 0 || h.height == 0) return err("BMP 宽或高无效");
    const bool ok_depth = h.bpp == 1 || h.bpp == 4 || h.bpp == 8 || h.bpp == 16 || h.bpp == 24 || h.bpp == 32;
    if (!ok_depth) return err("BMP 位深 " + std::to_string(h.bpp) + " 不受支持");
    const bool ok_coding = h.compression == kBiRgb || (h.compression == kBiRle8 && h.bpp == 8) ||
                           (h.compression == kBiRle4 && h.bpp == 4) ||
                           (h.compression == kBiBitfields && (h.bpp == 16 || h.bpp == 32));
    if (!ok_coding) return err("BMP 压缩方式 " + std::to_string(h.compression) + " 不受支持");
    if (h.data >= b.size()) return err("BMP 像素数据不完整");
    return h;
}

// A mask's shift and width: samples scale from its width to eight bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    uint8_t get(uint32_t v, uint8_t none) const {
        if (!mask) return none;
        const uint64_t s = (v & mask) >> shift;
        return static_cast<uint8_t>((s * 255u + max / 2) / max);
    }
};

Channel channel(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (!mask) return c;
    while (!((mask >> c.shift) & 1u)) ++c.shift;
    uint64_t m = mask >> c.shift;
    // Only the contiguous low run counts; bits above a gap are dropped.
    uint32_t bits = 0;
    while (bits < 32 && (m >> bits) & 1u) ++bits;
    c.mask = static_cast<uint32_t>(((uint64_t{1} << bits) - 1) << c.shift);
    c.max = static_cast<uint32_t>((uint64_t{1} << bits) - 1);
    return c;
}

// Run-length coded rows into palette indices; what the codes skip stays 0.
void bmp_unrun(std::string_view b, const BmpHeader& h, std::vector<uint8_t>& idx) {
    Le le{b};
    size_t at = h.data;
    uint32_t x = 0, y = 0;  // y counts rows as stored
    const bool four = h.compression == kBiRle4;
    auto put = [&](uint32_t v) {
        if (x < h.width && y < h.height) idx[static_cast<size_t>(y) * h.width + x] = static_cast<uint8_t>(v);
        ++x;
    };
    while (at + 1 < b.size() && y < h.height) {
        const uint32_t n = le.u8(at), v = le.u8(at + 1);
        at += 2;
        if (n > 0) {
            const uint32_t run = std::min(n, h.width - std::min(x, h.width));
            for (uint32_t k = 0; k < run; ++k) put(four ? (k & 1 ? v & 15 : v >> 4) : v);
            x = std::min(x + (n - run), h.width);
            continue;
        }
        if (v == 0) {  // end of row
            x = 0;
            ++y;
        } else if (v == 1) {  // end of picture
            break;
        } else if (v == 2) {  // move right and up
            if (at + 1 >= b.size()) break;
            x = std::min(x + le.u8(at), h.width);
            y += le.u8(at + 1);
            at += 2;
        } else {  // v literal indices, padded to a 16-bit boundary
            const size_t bytes = four ? (v + 1) / 2 : v;
            if (at + bytes > b.size()) break;
            for (uint32_t k = 0; k < v && x < h.width; ++k) {
                uint32_t byte = le.u8(at + (four ? k / 2 : k));
                put(four ? (k & 1 ? byte & 15 : byte >> 4) : byte);
            }
            at += bytes + (bytes & 1);
        }
    }
}

// ---- GIF ------------------------------------------------------------------------

// The data sub-blocks of one image as one bit stream, least significant bit first.
struct GifBits {
    std::string_view b;
    size_t at;          // next byte of the current sub-block
    size_t block_end;   // end of the current sub-block
    bool done = false;  // the terminating empty sub-block, or the end of the file
    uint32_t acc = 0;
    int bits = 0;

    int byte() {
        while (at >= block_end) {
            if (done || block_end >= b.size()) {
                done = true;
                return -1;
            }
            const size_t n = static_cast<unsigned char>(b[block_end]);
            if (n == 0) {
                done = true;
                return -1;
            }
            at = block_end + 1;
            block_end = std::min(b.size(), at + n);
        }
        return static_cast<unsigned char>(b[at++]);
    }
    // Next code of `size` bits; -1 at the end of the data.
    int code(int size) {
        while (bits < size) {
            int v = byte();
            if (v < 0) return -1;
            acc |= static_cast<uint32_t>(v) << bits;
            bits += 8;
        }
        int c = static_cast<int>(acc & ((1u << size) - 1));
        acc >>= size;
        bits -= size;
        return c;
    }
};

// Skips a run of sub-blocks from `at` (its first length byte); answers the
// offset behind the terminating empty one, or npos at the end of the file.
size_t skip_blocks(std::string_view b, size_t at) {
    while (at < b.size()) {
        const size_t n = static_cast<unsigned char>(b[at]);
        if (n == 0) return at + 1;
        at += 1 + n;
    }
    return std::string_view::npos;
}

}  // namespace

bool rgba_has_alpha(const std::vector<uint8_t>& rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return true;
    return false;
}

bool looks_bmp(std::string_view b) { return b.size() >= 2 && b[0] == 'B' && b[1] == 'M'; }

bool looks_gif(std::string_view b) { return b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"; }

std::optional<PictureSize> bmp_size(std::string_view b) {
    auto h = bmp_header(b);
    if (!h.ok()) return std::nullopt;
    return PictureSize{h->width, h->height};
}

std::optional<PictureSize> gif_size(std::string_view b) {
    if (!looks_gif(b) || b.size() < 13) return std::nullopt;
    Le le{b};
    PictureSize s{le.u16(6), le.u16(8)};
    if (s.width == 0 || s.height == 0) return std::nullopt;
    return s;
}

Result<RgbaPixels> decode_bmp(std::string_view b, uint64_t max_pixels) {
    VORLA_TRY(BmpHeader h, bmp_header(b));
    const uint64_t pixels = uint64_t{h.width} * h.height;
    if (pixels > max_pixels) return err("图片尺寸超出上限");
    Le le{b};
    // The palette: at most 256 entries, and only what the file holds before the pixels.
    std::array<uint8_t, 256 * 4> pal{};
    uint32_t pal_n = 0;
    if (h.bpp <= 8) {
        const size_t entry = h.core ? 3 : 4;
        uint32_t want = h.colours && !h.core ? std::min<uint32_t>(h.colours, 256) : 1u << h.bpp;
        const size_t room = h.data > h.header_end ? (h.data - h.header_end) / entry : 0;
        pal_n = static_cast<uint32_t>(std::min<size_t>(want, room));
        for (uint32_t i = 0; i < pal_n; ++i) {
            const size_t at = h.header_end + i * entry;
            pal[i * 4] = static_cast<uint8_t>(le.u8(at + 2));
            pal[i * 4 + 1] = static_cast<uint8_t>(le.u8(at + 1));
            pal[i * 4 + 2] = static_cast<uint8_t>(le.u8(at));
            pal[i * 4 + 3] = 255;
        }
    }
    // Indices past the palette read as opaque black.
    for (uint32_t i = pal_n; i < 256; ++i) pal[i * 4 + 3] = 255;

    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
    const uint64_t stride = (uint64_t{h.width} * h.bpp + 31) / 32 * 4;
    if (!rle && h.data + stride * h.height > b.size()) return err("BMP 像素数据不完整");
    VORLA_TRY(std::vector<uint8_t> out, pixel_buffer(pixels, max_pixels));

    std::vector<uint8_t> idx;
    if (rle) {
        try {
            idx.assign(static_cast<size_t>(pixels), 0);
        } catch (const std::bad_alloc&) {
            return err("内存不足");
        }
        bmp_unrun(b, h, idx);
    }
    uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    if (h.compression == kBiRgb && h.bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
    if (h.compression == kBiRgb && h.bpp == 32)
        masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF, masks[3] = 0xFF000000;
    const Channel ch[4] = {channel(masks[0]), channel(masks[1]), channel(masks[2]), channel(masks[3])};

    for (uint32_t row = 0; row < h.height; ++row) {
        const uint32_t y = h.top_down ? row : h.height - 1 - row;  // where the stored row goes
        uint8_t* dst = out.data() + static_cast<size_t>(y) * h.width * 4;
        const size_t src = h.data + static_cast<size_t>(stride * row);
        for (uint32_t x = 0; x < h.width; ++x, dst += 4) {
            if (rle || h.bpp <= 8) {
                uint32_t i;
                if (rle) {
                    i = idx[static_cast<size_t>(row) * h.width + x];
                } else {
                    const uint64_t bit = uint64_t{x} * h.bpp;
                    const uint32_t byte = le.u8(src + static_cast<size_t>(bit / 8));
                    i = (byte >> (8 - h.bpp - bit % 8)) & ((1u << h.bpp) - 1);
                }
                std::memcpy(dst, &pal[i * 4], 4);
            } else if (h.bpp == 24) {
                const size_t at = src + x * 3;
                dst[0] = static_cast<uint8_t>(le.u8(at + 2));
                dst[1] = static_cast<uint8_t>(le.u8(at + 1));
                dst[2] = static_cast<uint8_t>(le.u8(at));
                dst[3] = 255;
            } else {
                const uint32_t v = h.bpp == 16 ? le.u16(src + x * 2) : le.u32(src + x * 4);
                for (int c = 0; c < 4; ++c) dst[c] = ch[c].get(v, c == 3 ? 255 : 0);
            }
        }
    }
    RgbaPixels px;
    px.width = h.width;
    px.height = h.height;
    px.rgba = std::move(out);
    // A fourth byte that is zero everywhere is padding, not a clear picture.
    if (h.bpp == 32 && ch[3].mask) {
        bool any = false;
        for (size_t i = 3; i < px.rgba.size() && !any; i += 4) any = px.rgba[i] != 0;
        if (!any)
            for (size_t i = 3; i < px.rgba.size(); i += 4) px.rgba[i] = 255;
    }
    px.alpha = rgba_has_alpha(px.rgba);
    return px;
}

Result<RgbaPixels> decode_gif(std::string_view b, uint64_t max_pixels) {
    auto screen = gif_size(b);
    if (!screen) return err("GIF 文件头无效");
    Le le{b};
    const uint64_t pixels = uint64_t{screen->width} * screen->height;
    if (pixels > max_pixels) return err("图片尺寸超出上限");
    const uint32_t flags = le.u8(10);
    size_t at = 13;
    std::string_view global;
    if (flags & 0x80) {
        const size_t n = size_t{3} << ((flags & 7) + 1);
        if (at + n > b.size()) return err("GIF 颜色表不完整");
        global = b.substr(at, n);
        at += n;
    }
    int transparent = -1;
    while (at < b.size()) {
        const uint32_t kind = le.u8(at);
        if (kind == 0x3B) break;  // trailer
        if (kind == 0x21) {       // extension: a graphic control one gives the transparent colour
            if (at + 2 >= b.size()) break;
            if (le.u8(at + 1) == 0xF9 && le.u8(at + 2) >= 4 && at + 7 <= b.size())
                transparent = (le.u8(at + 3) & 1) ? static_cast<int>(le.u8(at + 6)) : -1;
            at = skip_blocks(b, at + 2);
            if (at == std::string_view::npos) break;
            continue;
        }
        if (kind != 0x2C) return err("GIF 数据块无法识别");
        if (at + 10 > b.size()) break;
        const uint32_t left = le.u16(at + 1), top = le.u16(at + 3), fw = le.u16(at + 5), fh = le.u16(at + 7);
        const uint32_t iflags = le.u8(at + 9);
        at += 10;
        // The frame's own pixels are walked (those off the screen dropped): its area counts too.
        if (fw == 0 || fh == 0) return err("GIF 图像尺寸无效");
        if (uint64_t{fw} * fh > max_pixels) return err("图片尺寸超出上限");
        std::string_view table = global;
        if (iflags & 0x80) {
            const size_t n = size_t{3} << ((iflags & 7) + 1);
            if (at + n > b.size()) return err("GIF 颜色表不完整");
            table = b.substr(at, n);
            at += n;
        }
        if (table.empty()) return err("GIF 没有颜色表");
        if (at >= b.size()) return err("GIF 图像数据不完整");
        const int min_size = static_cast<int>(le.u8(at));
        if (min_size < 1 || min_size > 11) return err("GIF 图像数据损坏");
        VORLA_TRY(std::vector<uint8_t> out, pixel_buffer(pixels, max_pixels));

        // Rows in the order they are stored: plain, or the four interlace passes.
        const bool interlaced = iflags & 0x40;
        auto row_of = [&](uint32_t n) -> uint32_t {
            if (!interlaced) return n;
            static const uint32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p) {
                const uint32_t in_pass = start[p] < fh ? (fh - start[p] + step[p] - 1) / step[p] : 0;
                if (n < in_pass) return start[p] + n * step[p];
                n -= in_pass;
            }
            return fh;
        };
        const uint64_t frame_pixels = uint64_t{fw} * fh;
        uint64_t written = 0;
        auto put = [&](uint32_t index) {
            const uint32_t fx = static_cast<uint32_t>(written % fw);
            const uint32_t fy = row_of(static_cast<uint32_t>(written / fw));
            ++written;
            const uint32_t x = left + fx, y = top + fy;
            if (x >= screen->width || y >= screen->height || static_cast<int>(index) == transparent) return;
            uint8_t* d = out.data() + (static_cast<size_t>(y) * screen->width + x) * 4;
            if (size_t{index} * 3 + 2 < table.size()) {
                d[0] = static_cast<uint8_t>(table[index * 3]);
                d[1] = static_cast<uint8_t>(table[index * 3 + 1]);
                d[2] = static_cast<uint8_t>(table[index * 3 + 2]);
            } else {
                d[0] = d[1] = d[2] = 0;
            }
            d[3] = 255;
        };

        // LZW: a code stands for its prefix's string plus one index.
        std::vector<uint16_t> prefix(4096);
        std::vector<uint8_t> suffix(4096), first(4096);
        std::vector<uint8_t> stack(4097);
        const int clear = 1 << min_size, eoi = clear + 1;
        int size = min_size + 1, next = eoi + 1, prev = -1;
        for (int c = 0; c < clear; ++c) suffix[c] = first[c] = static_cast<uint8_t>(c);
        GifBits bits{b, at + 1, at + 1};
        bool damaged = false;
        while (written < frame_pixels) {
            const int c = bits.code(size);
            if (c < 0 || c == eoi) break;
            if (c == clear) {
                size = min_size + 1;
                next = eoi + 1;
                prev = -1;
                continue;
            }
            if (prev < 0) {
                if (c >= clear) {
                    damaged = true;
                    break;
                }
                put(static_cast<uint32_t>(c));
                prev = c;
                continue;
            }
            if (c > next || (c == next && next >= 4096)) {
                damaged = true;
                break;
            }
            // The string of c (for c == next: prev's string plus its own first index).
            const int head = c == next ? prev : c;
            size_t n = 0;
            if (c == next) stack[n++] = first[prev];
            for (int k = head; ; k = prefix[k]) {
                stack[n++] = suffix[k];
                if (k < clear || n >= stack.size()) break;
            }
            const uint8_t lead = stack[n - 1];
            while (n > 0 && written < frame_pixels) put(stack[--n]);
            if (next < 4096) {
                prefix[next] = static_cast<uint16_t>(prev);
                suffix[next] = lead;
                first[next] = first[prev];
                ++next;
                if (next == (1 << size) && size < 12) ++size;
            }
            prev = c;
        }
        if (written == 0) return err(damaged ? "GIF 图像数据损坏" : "GIF 图像数据不完整");
        RgbaPixels px;
        px.width = screen->width;
        px.height = screen->height;
        px.rgba = std::move(out);
        px.alpha = rgba_has_alpha(px.rgba);
        return px;
    }
    return err("GIF 没有图像");
}

}  // namespace telka_desktop_lib::store::picture
