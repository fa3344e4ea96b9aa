// PDF images to OFD images: JPEG streams without transparency go over as
// stored, everything else is rendered by the PDF engine with its mask and
// stored as PNG; images under a rectangular clip keep only their visible part.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "store/ofd/from_pdf.hpp"
#include "store/ofd/from_pdf_engine.hpp"
#include "store/reading/ofd_render_image.hpp"

namespace telka_desktop_lib::store::ofd::from_pdf {

namespace {

using pdfium::api;

// Shared by the size checks below and the decode in crop_image. At 4 bytes a pixel the cap means
// 160 MB of RGBA plus one filter byte a row, so the lengths in put_chunk stay within the 32 bits a
// PNG chunk allows.
constexpr uint64_t kMaxImagePixels = 40000000;

// Most significant byte first, as PNG requires, whatever the host's byte order: 258 becomes 00 00
// 01 02.
void put_u32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// The length counts `data` alone, while the CRC covers the type and the data but not the length.
// That is why `start` is taken after the length has been written. `type` must have four readable
// characters.
void put_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.append(type, 4);
    out += data;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<uint32_t>(crc));
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours, taking the one
// nearest to a + b - c. Ties must go to a, then b, then c, because a decoder repeats the same
// choice to undo the filter. With a=10, b=20, c=15 the estimate is 15, the distances are 5, 5 and
// 0, and c wins.
uint8_t paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Filters one row with each PNG filter and keeps the one with the smallest sum
// of absolute values (the usual heuristic).
void filter_row(const uint8_t* row, const uint8_t* prior, size_t len, std::vector<uint8_t>& best,
                std::vector<uint8_t>& trial) {
    // The largest start value makes type 0 win the first pass, so `best` always ends up holding a
    // row. The strict comparison below keeps the lower type on a tie.
    uint64_t best_sum = UINT64_MAX;
    for (uint8_t type = 0; type < 5; ++type) {
        trial[0] = type;
        uint64_t sum = 0;
        for (size_t i = 0; i < len; ++i) {
            // Neighbours are four bytes back because a pixel is four bytes: each channel is
            // predicted from the same channel. Those outside the image count as 0, as the PNG
            // filters define.
            int a = i >= 4 ? row[i - 4] : 0, b = prior ? prior[i] : 0, c = (i >= 4 && prior) ? prior[i - 4] : 0;
            uint8_t v = row[i];
            switch (type) {
                case 1: v = static_cast<uint8_t>(v - a); break;
                case 2: v = static_cast<uint8_t>(v - b); break;
                case 3: v = static_cast<uint8_t>(v - ((a + b) >> 1)); break;
                case 4: v = static_cast<uint8_t>(v - paeth(a, b, c)); break;
                default: break;
            }
            trial[i + 1] = v;
            // The byte is weighed as a signed difference: 255 stands for -1 and adds 1, while 128
            // adds 128.
            sum += v < 128 ? v : 256 - v;
        }
        if (sum < best_sum) {
            best_sum = sum;
            // Swapping avoids a copy. What `trial` receives is stale, but the next pass overwrites
            // all of it; both vectors must therefore be len + 1 bytes long.
            best.swap(trial);
        }
    }
}

// Asks for the size first, then for the name, and strips the terminating zeros so that the result
// can be compared with a plain literal. Any failure gives an empty string, which the caller treats
// as "not a JPEG".
std::string read_filter(pdfium::FPDF_PAGEOBJECT obj, int index) {
    const auto& a = api();
    unsigned long need = a.FPDFImageObj_GetImageFilter(obj, index, nullptr, 0);
    if (need == 0 || need > 256) return {};
    std::string buf(need, '\0');
    if (a.FPDFImageObj_GetImageFilter(obj, index, buf.data(), need) != need) return {};
    while (!buf.empty() && buf.back() == '\0') buf.pop_back();
    return buf;
}

// Returns the stream still encoded, as stored in the PDF, so a JPEG comes out as a complete JPEG
// file. A second call that reports another length is an error rather than a partly filled buffer.
Result<std::string> raw_stream(pdfium::FPDF_PAGEOBJECT obj) {
    const auto& a = api();
    unsigned long need = a.FPDFImageObj_GetImageDataRaw(obj, nullptr, 0);
    if (need == 0) return err("PDF 引擎没有给出图片数据");
    std::string buf(need, '\0');
    if (a.FPDFImageObj_GetImageDataRaw(obj, buf.data(), need) != need) return err("图片数据长度不一致");
    return buf;
}

// True when every pixel of a rendered bitmap is fully opaque (a bitmap without
// an alpha channel always is).
bool rendered_opaque(pdfium::FPDF_BITMAP bmp) {
    const auto& a = api();
    int fmt = a.FPDFBitmap_GetFormat(bmp);
    if (fmt != 4) return true;  // only BGRA carries alpha
    int w = a.FPDFBitmap_GetWidth(bmp), h = a.FPDFBitmap_GetHeight(bmp), stride = a.FPDFBitmap_GetStride(bmp);
    auto* buf = static_cast<const uint8_t*>(a.FPDFBitmap_GetBuffer(bmp));
    // An unreadable buffer is reported as not opaque, so convert_image goes on to another
    // rendering instead of dropping a possible mask.
    if (!buf || w <= 0 || h <= 0 || stride < w * 4) return false;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = buf + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < w; ++x)
            if (row[4 * x + 3] != 255) return false;
    }
    return true;
}

// The size is filled in even when the pixels cannot be read: a positive size with empty `bytes`
// means failure, and image_pixels turns it into nullopt.
struct BitmapBytes {
    std::vector<uint8_t> bytes;
    int w = 0, h = 0;
};

// The bitmap as RGBA bytes without padding, or (grey bitmaps) its rows as stored.
BitmapBytes bitmap_bytes(pdfium::FPDF_BITMAP bmp) {
    const auto& a = api();
    BitmapBytes out;
    out.w = a.FPDFBitmap_GetWidth(bmp);
    out.h = a.FPDFBitmap_GetHeight(bmp);
    int stride = a.FPDFBitmap_GetStride(bmp);
    auto* buf = static_cast<const uint8_t*>(a.FPDFBitmap_GetBuffer(bmp));
    if (out.w <= 0 || out.h <= 0 || !buf || stride <= 0) return out;
    int fmt = a.FPDFBitmap_GetFormat(bmp);
    size_t w = static_cast<size_t>(out.w), h = static_cast<size_t>(out.h), st = static_cast<size_t>(stride);
    // Format 1 is PDFium's 8-bit grey. Its rows are copied with their padding, so `bytes` can be
    // longer than w * h.
    if (fmt == 1) {
        out.bytes.assign(buf, buf + st * h);
        return out;
    }
    // Format 2 is packed BGR with three bytes a pixel; the remaining formats are read as four
    // bytes. The stride check that follows keeps the loop from reading past a row.
    size_t bpp = fmt == 2 ? 3 : 4;
    if (st < w * bpp) return out;
    out.bytes.resize(w * h * 4);
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* src = buf + y * st;
        uint8_t* dst = out.bytes.data() + y * w * 4;
        for (size_t x = 0; x < w; ++x) {
            // PDFium stores blue first, so bytes 0 and 2 change places. The fourth byte is real
            // alpha in format 4 only; elsewhere it is filler and is replaced by 255.
            dst[4 * x] = src[bpp * x + 2];
            dst[4 * x + 1] = src[bpp * x + 1];
            dst[4 * x + 2] = src[bpp * x];
            dst[4 * x + 3] = fmt == 4 ? src[4 * x + 3] : 255;
        }
    }
    return out;
}

// Frees the bitmap on every return path of convert_image. Code that destroys the handle by hand
// must also reset or replace `h`, or the destructor would free it a second time.
struct BitmapGuard {
    pdfium::FPDF_BITMAP h = nullptr;
    ~BitmapGuard() {
        if (h) api().FPDFBitmap_Destroy(h);
    }
};

}  // namespace

std::optional<std::vector<uint8_t>> image_pixels(const uint8_t* bytes, size_t count, uint32_t w, uint32_t h) {
    uint64_t px = static_cast<uint64_t>(w) * h;
    if (px * 4 == count) return std::vector<uint8_t>(bytes, bytes + count);
    // Testing h first protects the division. After this line a row is known to hold at least w
    // bytes.
    if (h == 0 || count < px || count / h < w) return std::nullopt;
    // The stored row length is derived from the byte count: a 3×2 grey image in 8 bytes has rows
    // of 4, and the last byte of each is skipped as padding.
    size_t row = count / h;
    std::vector<uint8_t> out(px * 4);
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            uint8_t g = bytes[y * row + x];
            uint8_t* d = out.data() + (y * w + x) * 4;
            d[0] = d[1] = d[2] = g;
            d[3] = 255;
        }
    }
    return out;
}

// `rgba` must hold w * h * 4 bytes with no padding between rows. Each row is filtered on its own,
// then all rows are compressed together into a single IDAT chunk.
Result<std::string> encode_png(const uint8_t* rgba, uint32_t w, uint32_t h) {
    if (w == 0 || h == 0) return err("图片尺寸为 0");
    if (static_cast<uint64_t>(w) * h > kMaxImagePixels) return err("图片超过像素上限");
    size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> filtered;
    filtered.reserve((row + 1) * h);
    std::vector<uint8_t> best(row + 1), trial(row + 1);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* cur = rgba + y * row;
        // The filters look at the unfiltered previous row, so `prior` points into the source
        // pixels and not into `filtered`. The first row has none.
        filter_row(cur, y ? cur - row : nullptr, row, best, trial);
        filtered.insert(filtered.end(), best.begin(), best.end());
    }
    // `cap` goes in as the worst-case size and comes back as the size really used, hence the
    // resize after compression.
    uLongf cap = compressBound(static_cast<uLong>(filtered.size()));
    std::string z(cap, '\0');
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &cap, filtered.data(), static_cast<uLong>(filtered.size()),
                  6) != Z_OK) {
        return err("zlib 压缩失败");
    }
    z.resize(cap);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put_u32(ihdr, w);
    put_u32(ihdr, h);
    // The explicit length keeps the three zero bytes; read as a C string the literal would end
    // after two, and IHDR must be 13 bytes long.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, deflate, adaptive filters, no interlace
    put_chunk(out, "IHDR", ihdr);
    put_chunk(out, "IDAT", z);
    put_chunk(out, "IEND", "");
    return out;
}

// Bytes whose header cannot be read give false, so such a JPEG is not forced through rendering on
// this ground.
bool jpeg_is_four_component(std::string_view b) {
    auto info = render::image_info(b);
    return info && info->jpeg && info->components == 4;
}

// Streams are matched by length, not by identity. With masked lengths {1200}, an unmasked JPEG of
// 1200 bytes is also denied and merely costs a rendering, while one of 1300 bytes is accepted. The
// binary search relies on the sorted list.
bool JpegMasks::surely_opaque(uint64_t raw_length) const {
    return !unknown && !std::binary_search(masked_lengths.begin(), masked_lengths.end(), raw_length);
}

// Scans backwards from each "stream" keyword to its dictionary. One masked JPEG whose length
// cannot be told makes the whole answer `unknown`, because any JPEG could then be that one.
JpegMasks jpeg_masks(std::string_view b) {
    JpegMasks out;
    // An encrypted file's raw stream lengths are not those the engine hands back.
    if (b.find("/Encrypt") != std::string_view::npos) {
        out.unknown = true;
        return out;
    }
    constexpr size_t kMaxDictBack = 64 * 1024;
    auto is_space = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0'; };
    // Every "stream" keyword after a dictionary's end, data bytes included: a
    // false one only makes the answer more careful.
    for (size_t at = b.find("stream"); at != std::string_view::npos; at = b.find("stream", at + 6)) {
        // This hit is the tail of "endstream", which has no dictionary before it.
        if (at >= 3 && b.compare(at - 3, 3, "end") == 0) continue;
        size_t e = at;
        while (e > 0 && is_space(b[e - 1])) --e;
        if (e < 2 || b[e - 1] != '>' || b[e - 2] != '>') continue;
        size_t from = e > kMaxDictBack ? e - kMaxDictBack : 0;
        // The object's "N G obj" (a name holding "obj" is not it).
        size_t start = b.rfind("obj", e);
        // Steps back until "obj" follows a digit and a space, as in "12 0 obj"; this passes over
        // "endobj" as well. The search gives up once it leaves the 64 KiB window.
        while (start != std::string_view::npos && start >= from &&
               !(start >= 2 && b[start - 1] == ' ' && b[start - 2] >= '0' && b[start - 2] <= '9'))
            start = start == 0 ? std::string_view::npos : b.rfind("obj", start - 1);
        std::string_view window = b.substr(from, e - from);
        bool found_start = start != std::string_view::npos && start >= from;
        std::string_view dict = found_start ? b.substr(start, e - start) : window;
        // Both searches are needed: "/SMask" does not contain "/Mask", since an S stands between
        // the slash and the M.
        bool masked = dict.find("/SMask") != std::string_view::npos || dict.find("/Mask") != std::string_view::npos;
        if (!masked || dict.find("/DCTDecode") == std::string_view::npos) {
            // A filter named through a reference could still be a JPEG.
            if (!masked || dict.find("/Filter") == std::string_view::npos || dict.find("/Filter/") != std::string_view::npos ||
                dict.find("/Filter /") != std::string_view::npos || dict.find("/Filter[") != std::string_view::npos ||
                dict.find("/Filter [") != std::string_view::npos)
                continue;
        }
        // Without the object's start, the window may hold text of neighbouring objects, so a
        // /Length found in it could belong to another stream.
        if (!found_start) {
            out.unknown = true;
            return out;
        }
        // "/Length1" is a different key that begins with the same letters, so hits on it are
        // passed over.
        size_t len_at = dict.find("/Length");
        while (len_at != std::string_view::npos && dict.compare(len_at, 8, "/Length1") == 0) len_at = dict.find("/Length", len_at + 1);
        if (len_at == std::string_view::npos) {
            out.unknown = true;
            return out;
        }
        size_t i = len_at + 7;
        while (i < dict.size() && is_space(dict[i])) ++i;
        // At most 15 digits are read, so the value cannot overflow. In a longer number the next
        // digit makes `indirect` true below, and the answer becomes unknown.
        uint64_t len = 0;
        size_t digits = 0;
        while (i < dict.size() && dict[i] >= '0' && dict[i] <= '9' && digits < 15) len = len * 10 + static_cast<uint64_t>(dict[i++] - '0'), ++digits;
        // Looks at what follows the number. In "/Length 5120 /Width" it is a slash, so 5120 is the
        // length; in "/Length 12 0 R" it is a digit, so 12 is only an object number.
        size_t j = i;
        while (j < dict.size() && is_space(dict[j])) ++j;
        // "12 0 R": the length is another object's.
        bool indirect = j < dict.size() && dict[j] >= '0' && dict[j] <= '9';
        if (digits == 0 || indirect) {
            out.unknown = true;
            return out;
        }
        out.masked_lengths.push_back(len);
    }
    std::sort(out.masked_lengths.begin(), out.masked_lengths.end());
    return out;
}

// PDF measures y upwards from the page bottom and OFD downwards from the top, and the image's own
// unit square is flipped too. Substituting 1 - v for v moves c and d into the offsets. For {72, 0,
// 0, 144, 36, 576} on a page 792 points high the result is {25.4, 0, 0, 50.8, 12.7, 25.4}: the top
// edge lies 792 - 144 - 576 = 72 points down.
std::array<double, 6> image_placement(const std::array<double, 6>& m, double H) {
    const double k = MM_PER_PT;
    auto [a, b, c, d, e, f] = m;
    return {a * k, -b * k, -c * k, d * k, (c + e) * k, (H - d - f) * k};
}

// Picks one of three results: the stored JPEG bytes, a PNG of the engine's rendering, or a note
// for an image left out. Placement and opacity are added at the end, for both kinds of draw alike.
// Position comes from `m` alone, so the temporary rescaling of the object does not affect it.
ImageOutcome convert_image(pdfium::FPDF_DOCUMENT doc, pdfium::FPDF_PAGE page, pdfium::FPDF_PAGEOBJECT obj,
                           const std::array<double, 6>& m, double H, const JpegMasks* masks) {
    const auto& a = api();
    pdfium::FPDF_IMAGEOBJ_METADATA meta{};
    // Zero means that the pixel size is unknown: the cap check then passes, and rendering at the
    // image's own size is skipped.
    uint64_t w = 0, h = 0;
    if (a.FPDFImageObj_GetImageMetadata(obj, page, &meta)) {
        w = meta.width;
        h = meta.height;
    }
    if (w * h > kMaxImagePixels) {
        return "1 张 " + std::to_string(w) + "×" + std::to_string(h) + " 的超大图片未转换（超过 4000 万像素上限）";
    }
    // DCTDecode must be the only filter. Under a second one the raw stream would not be a JPEG
    // file that can be stored as it is.
    bool jpeg = a.FPDFImageObj_GetImageFilterCount(obj) == 1 && read_filter(obj, 0) == "DCTDecode";
    std::optional<std::string> jpeg_bytes;
    if (jpeg) {
        // A four-component JPEG (CMYK, YCCK) is drawn wrongly by many readers: it
        // goes over rendered, as PNG.
        auto raw = raw_stream(obj);
        // Clearing `jpeg` closes every pass-through branch below, so a four-component image ends
        // as PNG or as a note. A failed read leaves `jpeg` set, and pass_through tries the read
        // again.
        if (raw.ok() && jpeg_is_four_component(*raw)) jpeg = false;
        else if (raw.ok()) jpeg_bytes = std::move(raw).value();
    }

    // Moves the bytes out of `jpeg_bytes`, so it may run only once per image; the branches below
    // exclude one another.
    auto pass_through = [&]() -> ImageOutcome {
        if (!jpeg_bytes) {
            auto raw = raw_stream(obj);
            if (!raw.ok()) return "1 张图片读取失败：" + raw.error();
            jpeg_bytes = std::move(raw).value();
        }
        write::ImageDraw d;
        d.bytes = std::move(*jpeg_bytes);
        d.ext = "jpg";
        return d;
    };

    // The engine renders at the image's size on the page: an image drawn far
    // larger than its pixels is brought to its own size before it is rendered,
    // so that a rendering never exceeds the pixel cap.
    BitmapGuard bmp;
    // A JPEG without a mask is opaque by its nature: no rendering to learn it.
    bool opaque_jpeg = jpeg && jpeg_bytes && masks && masks->surely_opaque(jpeg_bytes->size());
    float bl = 0, bb = 0, br = 0, bt = 0;
    bool oversized = a.FPDFPageObj_GetBounds(obj, &bl, &bb, &br, &bt) &&
                     static_cast<double>(std::fabs(br - bl)) * std::fabs(bt - bb) > static_cast<double>(kMaxImagePixels);
    // Scales the object so that its rendering gets the image's own pixel size, given its present
    // extent bw × bh: 600×400 pixels now rendered at 300×100 need factors 2 and 4. The saved
    // matrix is put back only after the bitmap has been made, and the page content is generated
    // anew after each change.
    auto rescaled = [&](double bw, double bh) {
        pdfium::FS_MATRIX saved{};
        bool have = a.FPDFPageObj_GetMatrix(obj, &saved);
        a.FPDFPageObj_Transform(obj, static_cast<double>(w) / bw, 0, 0, static_cast<double>(h) / bh, 0, 0);
        a.FPDFPage_GenerateContent(page);
        pdfium::FPDF_BITMAP again = a.FPDFImageObj_GetRenderedBitmap(doc, page, obj);
        if (have) a.FPDFPageObj_SetMatrix(obj, &saved);
        a.FPDFPage_GenerateContent(page);
        return again;
    };
    // Nothing to render: the bitmap stays null and the stored bytes are taken further down.
    if (opaque_jpeg) {
    } else if (oversized) {
        // The floor of 1 keeps a very thin box from causing a division by zero. With an unknown
        // pixel size no bitmap is made, so a JPEG goes over as stored and any other image becomes
        // a note.
        if (w > 0 && h > 0) bmp.h = rescaled(std::max<double>(std::fabs(br - bl), 1), std::max<double>(std::fabs(bt - bb), 1));
    } else {
        bmp.h = a.FPDFImageObj_GetRenderedBitmap(doc, page, obj);
        if (bmp.h && w > 0 && h > 0) {
            int bw = a.FPDFBitmap_GetWidth(bmp.h), bh = a.FPDFBitmap_GetHeight(bmp.h);
            if (bw > 0 && bh > 0 && (static_cast<uint64_t>(bw) != w || static_cast<uint64_t>(bh) != h)) {
                // A JPEG needs its own-size rendering only when it turns out to be
                // transparent: the page-size rendering answers that, and a second
                // decode of every photo was most of the conversion's time.
                if (jpeg && rendered_opaque(bmp.h)) {
                    // The handle is cleared at once because the guard would destroy it again on
                    // return.
                    a.FPDFBitmap_Destroy(bmp.h);
                    bmp.h = nullptr;
                    opaque_jpeg = true;
                } else {
                    a.FPDFBitmap_Destroy(bmp.h);
                    bmp.h = rescaled(bw, bh);
                }
            }
        }
    }
    ImageOutcome out;
    if (opaque_jpeg) {
        out = pass_through();
    } else if (!bmp.h) {
        if (jpeg) {
            out = pass_through();
        } else {
            return std::string("1 张图片解码失败：PDF 引擎无法渲染这张图片");
        }
    } else {
        BitmapBytes bits = bitmap_bytes(bmp.h);
        // `bits` owns a copy of the pixels, so the bitmap can be released before the PNG work
        // needs more memory.
        a.FPDFBitmap_Destroy(bmp.h);
        bmp.h = nullptr;
        if (bits.w <= 0 || bits.h <= 0) {
            // Never dropped silently: the page's notes name every image left out.
            if (!jpeg) return std::string("1 张图片渲染结果为空，未转换");
            out = pass_through();
        } else {
            auto bw = static_cast<uint32_t>(bits.w), bh = static_cast<uint32_t>(bits.h);
            // The cap is checked again because the rendered size can differ from the metadata or
            // the metadata may have been unreadable.
            auto px = static_cast<uint64_t>(bw) * bh > kMaxImagePixels
                          ? std::nullopt
                          : image_pixels(bits.bytes.data(), bits.bytes.size(), bw, bh);
            if (!px) {
                if (!jpeg) return std::string("1 张图片的像素数据长度异常，未转换");
                out = pass_through();
            } else {
                // Decides for renderings not judged earlier, such as those already at the image's
                // own size. A JPEG with even one translucent pixel becomes a PNG, since JPEG has
                // no alpha.
                bool opaque = true;
                for (size_t i = 3; i < px->size(); i += 4) {
                    if ((*px)[i] != 255) {
                        opaque = false;
                        break;
                    }
                }
                if (jpeg && opaque) {
                    out = pass_through();
                } else {
                    auto png = encode_png(px->data(), bw, bh);
                    if (!png.ok()) return "1 张图片编码失败：" + png.error();
                    write::ImageDraw d;
                    d.bytes = std::move(png).value();
                    d.ext = "png";
                    out = std::move(d);
                }
            }
        }
    }
    // A note has no placement and is returned as it stands.
    auto* draw = std::get_if<write::ImageDraw>(&out);
    if (!draw) return out;
    draw->matrix = image_placement(m, H);
    unsigned int r = 0, g = 0, b = 0, al = 255;
    // The object's fill alpha becomes the opacity of the whole draw. A failed read and an alpha of
    // 0 both give 255.
    draw->alpha = a.FPDFPageObj_GetFillColor(obj, &r, &g, &b, &al) && al != 0 ? clamp_alpha(al) : 255;
    return out;
}

// Works in page millimetres, on the box around the four transformed corners of the unit square.
// Cheap answers come first: nothing visible, nothing cut, or a shape that cannot be cut; decoding
// starts only after those.
ImageOutcome crop_image(const write::ImageDraw& d, const ClipRect& clip, uint64_t& unclipped) {
    auto [a, b, c, dd, e, f] = d.matrix;
    auto [x0, y0, x1, y1] = clip;
    double xs[4] = {e, a + e, c + e, a + c + e}, ys[4] = {f, b + f, dd + f, b + dd + f};
    double gx0 = *std::min_element(xs, xs + 4), gx1 = *std::max_element(xs, xs + 4);
    double gy0 = *std::min_element(ys, ys + 4), gy1 = *std::max_element(ys, ys + 4);
    // A clip that merely touches the image's edge counts as no overlap.
    if (x1 <= gx0 || gx1 <= x0 || y1 <= gy0 || gy1 <= y0) return std::monostate{};
    // Edges within 0.01 mm of the clip count as inside, so rounding in the coordinates does not
    // cause a cut.
    if (x0 - 0.01 <= gx0 && gx1 <= x1 + 0.01 && y0 - 0.01 <= gy0 && gy1 <= y1 + 0.01) return d;
    // Rows and columns can be cut only when the image is neither rotated nor sheared. The tests on
    // a and dd also protect the divisions below.
    if (std::fabs(b) > 0.000001 || std::fabs(c) > 0.000001 || std::fabs(a) < 0.000000001 ||
        std::fabs(dd) < 0.000000001) {
        ++unclipped;
        return d;
    }
    // Turns the visible part into fractions of the image. With a = 100, e = 10 and a clip from x =
    // 35 to 60, u runs from 0.25 to 0.5; an image 200 pixels wide then keeps columns 50 to 99.
    double u0 = (std::max(x0, gx0) - e) / a, u1 = (std::min(x1, gx1) - e) / a;
    double v0 = (std::max(y0, gy0) - f) / dd, v1 = (std::min(y1, gy1) - f) / dd;
    // A mirrored image has a negative scale, which yields the fractions in reverse order.
    if (u0 > u1) std::swap(u0, u1);
    if (v0 > v1) std::swap(v0, v1);
    u0 = std::clamp(u0, 0.0, 1.0);
    u1 = std::clamp(u1, 0.0, 1.0);
    v0 = std::clamp(v0, 0.0, 1.0);
    v1 = std::clamp(v1, 0.0, 1.0);
    // Rounds outwards to whole pixels, so a partly visible pixel is kept, and returns a half-open
    // range of at least one pixel. n must be at least 1.
    auto span = [](double lo, double hi, int64_t n) {
        int64_t p0 = std::min<int64_t>(static_cast<int64_t>(std::floor(lo * static_cast<double>(n))), n - 1);
        int64_t p1 = std::min<int64_t>(static_cast<int64_t>(std::ceil(hi * static_cast<double>(n))), n);
        if (p1 <= p0) p1 = p0 + 1;
        return std::pair{p0, p1};
    };
    // A clip that hides no whole pixel keeps the picture as it is: office
    // programs clip every picture a hair inside its own edges, and cutting
    // would re-encode a JPEG as a PNG many times its size for nothing.
    if (auto size = render::image_info(d.bytes)) {
        auto [qx0, qx1] = span(u0, u1, size->width);
        auto [qy0, qy1] = span(v0, v1, size->height);
        if (qx0 == 0 && qy0 == 0 && qx1 == size->width && qy1 == size->height) return d;
    }
    auto img = render::decode_image(d.bytes, kMaxImagePixels);
    if (!img.ok()) return "1 张被裁剪的图片解码失败：" + img.error();
    const int64_t PW = img->width, PH = img->height;
    if (PW <= 0 || PH <= 0) return std::string("1 张被裁剪的图片解码失败：图片尺寸为 0");
    auto [px0, px1] = span(u0, u1, PW);
    auto [py0, py1] = span(v0, v1, PH);
    // The same test on the decoded size, which also serves images whose header gave no size.
    if (px0 == 0 && py0 == 0 && px1 == PW && py1 == PH) return d;
    auto cw = static_cast<uint32_t>(px1 - px0), ch = static_cast<uint32_t>(py1 - py0);
    std::vector<uint8_t> cut(static_cast<size_t>(cw) * ch * 4);
    // Copies the kept part of each row. The source steps by the full width PW and the target by
    // cw, both without padding.
    for (int64_t y = py0; y < py1; ++y) {
        std::memcpy(cut.data() + static_cast<size_t>(y - py0) * cw * 4,
                    img->rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(PW) + static_cast<size_t>(px0)) * 4,
                    static_cast<size_t>(cw) * 4);
    }
    auto png = encode_png(cut.data(), cw, ch);
    if (!png.ok()) return "1 张被裁剪的图片编码失败：" + png.error();
    write::ImageDraw out;
    out.bytes = std::move(png).value();
    out.ext = "png";
    const double pw = static_cast<double>(PW), ph = static_cast<double>(PH);
    // The matrix follows the pixels really kept, not the clip, so the picture keeps its scale and
    // position. In the example above, 50 of 200 columns give a width of 25 and an offset of 50 /
    // 200 * 100 + 10 = 35. The result may reach past the clip by part of a pixel, and a mirrored
    // image stays mirrored.
    out.matrix = {static_cast<double>(px1 - px0) / pw * a, 0, 0, static_cast<double>(py1 - py0) / ph * dd,
                  static_cast<double>(px0) / pw * a + e, static_cast<double>(py0) / ph * dd + f};
    out.alpha = d.alpha;
    return out;
}

}  // namespace telka_desktop_lib::store::ofd::from_pdf
