#include "store/reading/tiff_decode.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace telka_desktop_lib::store::picture {

namespace {

struct TiffBytes {
    std::string_view data;
    toff_t pos = 0;
};

tsize_t tiff_bytes_read(thandle_t h, tdata_t buf, tsize_t n) {
    auto* m = static_cast<TiffBytes*>(h);
    if (n <= 0 || m->pos >= m->data.size()) return 0;
    const auto k = std::min<toff_t>(static_cast<toff_t>(n), m->data.size() - m->pos);
    std::memcpy(buf, m->data.data() + m->pos, k);
    m->pos += k;
    return static_cast<tsize_t>(k);
}
tsize_t tiff_bytes_write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiff_bytes_seek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TiffBytes*>(h);
    const toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->data.size() : 0;
    m->pos = base + off;  // past the end reads nothing
    return m->pos;
}
int tiff_bytes_close(thandle_t) { return 0; }
toff_t tiff_bytes_size(thandle_t h) { return static_cast<TiffBytes*>(h)->data.size(); }
int tiff_bytes_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiff_bytes_unmap(thandle_t, tdata_t, toff_t) {}

// The failure texts come from the return values; libtiff's own go nowhere.
int tiff_silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle open_tiff(TiffBytes& m, uint64_t max_pixels) {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, tiff_silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, tiff_silent, nullptr);
    // One strip or tile of 16-bit RGBA samples of the largest picture allowed.
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        opts, static_cast<tmsize_t>(std::min<uint64_t>(max_pixels, uint64_t{1} << 40) * 8 + (16u << 20)));
    TIFF* t = TIFFClientOpenExt("image", "rm", &m, tiff_bytes_read, tiff_bytes_write, tiff_bytes_seek, tiff_bytes_close,
                                tiff_bytes_size, tiff_bytes_map, tiff_bytes_unmap, opts);
    TIFFOpenOptionsFree(opts);
    return TiffHandle(t);
}

}  // namespace

bool looks_tiff(std::string_view b) {
    return b.size() >= 4 && (b.substr(0, 4) == std::string_view("II*\0", 4) || b.substr(0, 4) == std::string_view("MM\0*", 4));
}

std::optional<PictureSize> tiff_size(std::string_view bytes) {
    if (!looks_tiff(bytes)) return std::nullopt;
    TiffBytes m{bytes};
    auto t = open_tiff(m, 1);
    uint32_t w = 0, h = 0;
    if (!t || !TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h))
        return std::nullopt;
    return PictureSize{w, h};
}

Result<RgbaPixels> decode_tiff(std::string_view bytes, uint64_t max_pixels) {
    if (!looks_tiff(bytes)) return err("不是 TIFF 文件");
    TiffBytes m{bytes};
    auto t = open_tiff(m, max_pixels);
    if (!t) return err("TIFF 文件头无法解析");
    uint32_t w = 0, h = 0;
    TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h);
    const uint64_t pixels = uint64_t{w} * h;
    if (w == 0 || h == 0 || pixels > max_pixels) return err("图片尺寸超出上限");
    uint16_t extra = 0;
    uint16_t* extra_types = nullptr;
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_EXTRASAMPLES, &extra, &extra_types);
    std::vector<uint32_t> raster;
    RgbaPixels px;
    try {
        raster.resize(static_cast<size_t>(pixels));
        px.rgba.resize(static_cast<size_t>(pixels) * 4);
    } catch (const std::bad_alloc&) {
        return err("内存不足");
    }
    if (!TIFFReadRGBAImageOriented(t.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
        return err("TIFF 像素数据无法读取");
    px.width = w;
    px.height = h;
    for (size_t i = 0; i < raster.size(); ++i) {
        const uint32_t p = raster[i];
        const uint32_t a = TIFFGetA(p);
        // libtiff answers colour multiplied by alpha, unassociated alpha included.
        auto plain = [a](uint32_t c) {
            return static_cast<uint8_t>(a == 255 || a == 0 ? c : std::min<uint32_t>(255, (c * 255 + a / 2) / a));
        };
        px.rgba[i * 4] = plain(TIFFGetR(p));
        px.rgba[i * 4 + 1] = plain(TIFFGetG(p));
        px.rgba[i * 4 + 2] = plain(TIFFGetB(p));
        px.rgba[i * 4 + 3] = static_cast<uint8_t>(a);
    }
    px.alpha = extra > 0 && rgba_has_alpha(px.rgba);
    return px;
}

}  // namespace telka_desktop_lib::store::picture
