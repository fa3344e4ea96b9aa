#include "store/reading/pdf_thumb.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "store/reading/ofd_render_image.hpp"
#include "store/reading/pdf_jpeg.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/reading/pdfium.hpp"

namespace telka_desktop_lib::store::pdf_thumb {

namespace {

constexpr int kImageObject = 3;  // FPDF_PAGEOBJ_IMAGE
constexpr int kDeviceGray = 1;   // FPDF_COLORSPACE_DEVICEGRAY
constexpr int kDeviceRgb = 2;    // FPDF_COLORSPACE_DEVICERGB
constexpr float kSlackPt = 1.0f;
constexpr uint64_t kMaxScanPixels = 40000000;
constexpr size_t kMaxScanBytes = 64u << 20;

struct PageCloser {
    pdfium::FPDF_PAGE page;
    ~PageCloser() {
        if (page) pdfium::api().FPDF_ClosePage(page);
    }
};

std::string filter_name(const pdfium::Api& a, pdfium::FPDF_PAGEOBJECT obj) {
    unsigned long need = a.FPDFImageObj_GetImageFilter(obj, 0, nullptr, 0);
    if (need == 0 || need > 64) return {};
    std::string buf(need, '\0');
    if (a.FPDFImageObj_GetImageFilter(obj, 0, buf.data(), need) != need) return {};
    while (!buf.empty() && buf.back() == '\0') buf.pop_back();
    return buf;
}

// The walk below runs with the lock held; every check that can fail answers none.
std::optional<PageScan> scan_of_page(const pdfium::Api& a, pdfium::FPDF_DOCUMENT doc, uint32_t n) {
    if (n == 0 || static_cast<int>(n) > a.FPDF_GetPageCount(doc)) return std::nullopt;
    PageCloser pc{a.FPDF_LoadPage(doc, static_cast<int>(n - 1))};
    if (!pc.page || a.FPDFPage_GetRotation(pc.page) != 0 || a.FPDFPage_CountObjects(pc.page) != 1) return std::nullopt;
    auto obj = a.FPDFPage_GetObject(pc.page, 0);
    if (!obj || a.FPDFPageObj_GetType(obj) != kImageObject) return std::nullopt;
    if (a.FPDFImageObj_GetImageFilterCount(obj) != 1 || filter_name(a, obj) != "DCTDecode") return std::nullopt;
    pdfium::FPDF_IMAGEOBJ_METADATA meta{};
    if (!a.FPDFImageObj_GetImageMetadata(obj, pc.page, &meta)) return std::nullopt;
    if (meta.colorspace != kDeviceGray && meta.colorspace != kDeviceRgb) return std::nullopt;
    if (meta.bits_per_pixel != 8 && meta.bits_per_pixel != 24) return std::nullopt;
    pdfium::FS_MATRIX m{};
    if (!a.FPDFPageObj_GetMatrix(obj, &m) || m.b != 0 || m.c != 0 || m.a <= 0 || m.d <= 0) return std::nullopt;
    float l = 0, b = 0, r = 0, t = 0;
    if (!a.FPDFPageObj_GetBounds(obj, &l, &b, &r, &t)) return std::nullopt;
    float pw = a.FPDF_GetPageWidthF(pc.page), ph = a.FPDF_GetPageHeightF(pc.page);
    if (std::abs(l) > kSlackPt || std::abs(b) > kSlackPt || std::abs(r - pw) > kSlackPt || std::abs(t - ph) > kSlackPt) {
        return std::nullopt;
    }
    unsigned long need = a.FPDFImageObj_GetImageDataRaw(obj, nullptr, 0);
    if (need == 0 || need > kMaxScanBytes) return std::nullopt;
    std::string raw(need, '\0');
    if (a.FPDFImageObj_GetImageDataRaw(obj, raw.data(), need) != need) return std::nullopt;
    return PageScan{std::move(raw), pw, ph};
}

Result<std::vector<uint8_t>> drawn_by_engine(const fs::path& path, uint32_t n, uint32_t width) {
    const auto& engine = reading::pdf_engine();
    if (!engine.can_render()) return err(pdf_view::kEngineMissing);
    VORLA_TRY(auto doc, pdf_view::open_pdf(engine, path));
    VORLA_TRY(auto page, pdf_view::load_page(*doc, n));
    double scale = static_cast<double>(width) / std::max<double>(page->size().width, 1.0);
    VORLA_TRY(auto img, page->render(scale, pdf_view::kMaxViewPixels));
    page.reset();
    doc.reset();  // the engine is free again while the JPEG is encoded
    return pdf_jpeg::rgba_to_jpeg(img.pixels, img.width, img.height, kThumbQuality);
}

}  // namespace

std::optional<PageScan> full_page_jpeg(const fs::path& path, uint32_t n) {
    if (pdfium::ensure_bound() != pdfium::PdfiumStatus::Bound) return std::nullopt;
    const auto& a = pdfium::api();
    if (!a.has_object_walk || !a.FPDFImageObj_GetImageDataRaw) return std::nullopt;
    std::lock_guard<std::mutex> lock(pdfium::PDFIUM_LOCK);
    auto doc = pdfium::open_document_file(path);
    if (!doc.ok()) return std::nullopt;
    return scan_of_page(a, doc.value()->handle(), n);
}

std::vector<uint8_t> shrink_rgba(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, uint32_t w, uint32_t h) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    if (w == 0 || h == 0 || sw < w || sh < h || src.size() < static_cast<size_t>(sw) * sh * 4) return out;
    // Source columns [x0[i], x0[i + 1]) feed target column i; rows likewise.
    std::vector<uint32_t> x0(w + 1), y0(h + 1);
    for (uint32_t i = 0; i <= w; ++i) x0[i] = static_cast<uint32_t>(static_cast<uint64_t>(i) * sw / w);
    for (uint32_t j = 0; j <= h; ++j) y0[j] = static_cast<uint32_t>(static_cast<uint64_t>(j) * sh / h);
    std::vector<uint32_t> acc(static_cast<size_t>(w) * 4);
    for (uint32_t j = 0; j < h; ++j) {
        std::fill(acc.begin(), acc.end(), 0);
        for (uint32_t y = y0[j]; y < y0[j + 1]; ++y) {
            const uint8_t* row = src.data() + static_cast<size_t>(y) * sw * 4;
            for (uint32_t i = 0; i < w; ++i) {
                uint32_t* cell = acc.data() + static_cast<size_t>(i) * 4;
                for (uint32_t x = x0[i]; x < x0[i + 1]; ++x) {
                    const uint8_t* p = row + static_cast<size_t>(x) * 4;
                    cell[0] += p[0];
                    cell[1] += p[1];
                    cell[2] += p[2];
                    cell[3] += p[3];
                }
            }
        }
        uint8_t* dst = out.data() + static_cast<size_t>(j) * w * 4;
        uint32_t rows = y0[j + 1] - y0[j];
        for (uint32_t i = 0; i < w; ++i) {
            uint32_t count = rows * (x0[i + 1] - x0[i]);
            for (int k = 0; k < 4; ++k) dst[i * 4 + k] = static_cast<uint8_t>((acc[i * 4 + k] + count / 2) / count);
        }
    }
    return out;
}

Result<std::vector<uint8_t>> page_thumbnail_jpeg(const fs::path& path, uint32_t n, uint32_t width) {
    // Without PDFium no page can be drawn (the fall-back reader draws nothing).
    if (pdfium::ensure_bound() != pdfium::PdfiumStatus::Bound) return err(pdf_view::kEngineMissing);
    return pdf_view::thumbnail_jpeg(path, n, std::clamp(width, kMinThumbWidth, kMaxThumbWidth));
}

Result<std::vector<uint8_t>> page_thumbnail_jpeg_here(const fs::path& path, uint32_t n, uint32_t width) {
    const uint32_t W = std::clamp(width, kMinThumbWidth, kMaxThumbWidth);
    if (auto scan = full_page_jpeg(path, n)) {
        // Decoded at the smallest power-of-two reduction still wider than asked, then averaged down.
        auto probe = ofd::render::decode_image(scan->jpeg, kMaxScanPixels, W, 1);
        if (probe.ok() && probe.value().width >= W && probe.value().height > 0 && scan->widthPt > 0) {
            const auto& img = probe.value();
            // The page's shape, as the engine would draw it.
            uint32_t H = std::max<uint32_t>(
                1, static_cast<uint32_t>(std::lround(static_cast<double>(W) * scan->heightPt / scan->widthPt)));
            if (H <= img.height) return pdf_jpeg::rgba_to_jpeg(shrink_rgba(img.rgba, img.width, img.height, W, H), W, H,
                                                              kThumbQuality);
        }
    }
    return drawn_by_engine(path, n, W);
}

}  // namespace telka_desktop_lib::store::pdf_thumb
