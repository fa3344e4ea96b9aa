#include "store/reading/pdf_raster.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "store/reading/pdf_jpeg.hpp"
#include "store/reading/engine.hpp"

namespace telka_desktop_lib::store::pdf_raster {

namespace fs = std::filesystem;

namespace {

struct Rendered {
    std::vector<uint8_t> jpeg;
    float w_pt = 1, h_pt = 1;
    uint32_t w_px = 0, h_px = 0;
};

uint64_t trunc_px(double v) {
    if (!(v > 0)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<uint64_t>::max())) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(v);
}

std::string fmt2(float v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.2f", static_cast<double>(v));
    return b;
}

std::string fmt_real(float v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.4f", static_cast<double>(v));
    std::string s = b;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.push_back('0');
    return s;
}

// Writes the image-only document: object 1 the page tree, for page k objects
// 3k-1 (image), 3k (content), 3k+1 (page), and 3N+2 the catalogue.
class PdfOut {
public:
    explicit PdfOut(std::FILE* f) : f_(f) {}
    bool put(const void* p, size_t n) {
        if (n && std::fwrite(p, 1, n, f_) != n) return false;
        off_ += n;
        return true;
    }
    bool put(const std::string& s) { return put(s.data(), s.size()); }
    void begin(size_t id) {
        if (offsets_.size() <= id) offsets_.resize(id + 1, 0);
        offsets_[id] = off_;
    }
    uint64_t offset() const { return off_; }
    const std::vector<uint64_t>& offsets() const { return offsets_; }

private:
    std::FILE* f_;
    uint64_t off_ = 0;
    std::vector<uint64_t> offsets_;
};

bool write_doc(std::FILE* f, const std::vector<Rendered>& pages) {
    PdfOut o(f);
    const size_t N = pages.size();
    if (!o.put(std::string("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"))) return false;
    std::string kids;
    for (size_t k = 1; k <= N; ++k) {
        const auto& p = pages[k - 1];
        size_t img = 3 * k - 1, content = 3 * k, page = 3 * k + 1;
        o.begin(img);
        std::string h = std::to_string(img) + " 0 obj\n<< /Type /XObject /Subtype /Image /Width " + std::to_string(p.w_px) +
                        " /Height " + std::to_string(p.h_px) +
                        " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                        std::to_string(p.jpeg.size()) + " >>\nstream\n";
        if (!o.put(h) || !o.put(p.jpeg.data(), p.jpeg.size()) || !o.put(std::string("\nendstream\nendobj\n"))) return false;
        std::string data = "q " + fmt2(p.w_pt) + " 0 0 " + fmt2(p.h_pt) + " 0 0 cm /Im0 Do Q";
        o.begin(content);
        if (!o.put(std::to_string(content) + " 0 obj\n<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                   "\nendstream\nendobj\n"))
            return false;
        o.begin(page);
        if (!o.put(std::to_string(page) + " 0 obj\n<< /Type /Page /Parent 1 0 R /MediaBox [0 0 " + fmt_real(p.w_pt) + " " +
                   fmt_real(p.h_pt) + "] /Contents " + std::to_string(content) + " 0 R /Resources << /XObject << /Im0 " +
                   std::to_string(img) + " 0 R >> >> >>\nendobj\n"))
            return false;
        if (!kids.empty()) kids += " ";
        kids += std::to_string(page) + " 0 R";
    }
    o.begin(1);
    if (!o.put("1 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(N) + " >>\nendobj\n")) return false;
    size_t cat = 3 * N + 2;
    o.begin(cat);
    if (!o.put(std::to_string(cat) + " 0 obj\n<< /Type /Catalog /Pages 1 0 R >>\nendobj\n")) return false;
    uint64_t xref = o.offset();
    std::string x = "xref\n0 " + std::to_string(cat + 1) + "\n0000000000 65535 f \n";
    for (size_t id = 1; id <= cat; ++id) {
        char line[32];
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(o.offsets()[id]));
        x += line;
    }
    x += "trailer\n<< /Size " + std::to_string(cat + 1) + " /Root " + std::to_string(cat) + " 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
    return o.put(x);
}

std::string temp_name(const fs::path& target) {
    static std::mutex mu;
    static std::mt19937_64 rng(std::random_device{}());
    std::lock_guard lk(mu);
    char b[32];
    std::snprintf(b, sizeof b, ".%016llx.part", static_cast<unsigned long long>(rng()));
    return target.string() + b;
}

}  // namespace

Result<uint32_t> rasterize_pdf(const fs::path& source, const fs::path& target) {
    const auto& engine = reading::pdf_engine();
    if (!engine.can_render()) return err(kEngineMissing);
    std::vector<Rendered> pages;
    {
        auto doc = engine.open(source);
        if (!doc.ok()) return err("打开 PDF 失败: " + doc.error());
        uint32_t count = doc.value()->page_count();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t no = i + 1;
            // A page the engine cannot load stops the export instead of a silently short copy.
            VORLA_TRY(auto page, doc.value()->page(i));
            Rendered r;
            auto size = page->size();
            r.w_pt = std::max(size.width, 1.0f);
            r.h_pt = std::max(size.height, 1.0f);
            uint64_t ew = trunc_px(static_cast<double>(r.w_pt * kScale));
            uint64_t eh = trunc_px(static_cast<double>(r.h_pt * kScale));
            if (ew != 0 && eh > kMaxPixels / ew + 1) return err("第 " + std::to_string(no) + " 页尺寸过大，无法转成图片");
            if (ew * eh > kMaxPixels) return err("第 " + std::to_string(no) + " 页尺寸过大，无法转成图片");
            // Rounding to whole pixels may add a row and a column beyond the estimate.
            VORLA_TRY(auto img, page->render(static_cast<double>(kScale), kMaxPixels + ew + eh + 1));
            VORLA_TRY(r.jpeg, pdf_jpeg::rgba_to_jpeg(img.pixels, img.width, img.height, kJpegQuality));
            r.w_px = img.width;
            r.h_px = img.height;
            pages.push_back(std::move(r));
        }
    }
    if (pages.empty()) return err("PDF 没有任何页面");
    std::string tmp = temp_name(target);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return err("写入 PDF 失败: " + std::string(std::strerror(errno)));
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return err("写入 PDF 失败: " + std::string(std::strerror(e)));
    }
    std::setvbuf(f, nullptr, _IOFBF, 8192);
    bool ok = write_doc(f, pages);
    int e = errno;
    if (ok && std::fflush(f) != 0) { ok = false; e = errno; }
    if (ok && ::fsync(::fileno(f)) != 0) { ok = false; e = errno; }
    if (std::fclose(f) != 0 && ok) { ok = false; e = errno; }
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) { ok = false; e = errno; }
    if (!ok) {
        ::unlink(tmp.c_str());
        return err("写入 PDF 失败: " + std::string(std::strerror(e ? e : EIO)));
    }
    return static_cast<uint32_t>(pages.size());
}

}  // namespace telka_desktop_lib::store::pdf_raster
