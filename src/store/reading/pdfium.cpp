#include "store/reading/pdfium.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace telka_desktop_lib::store::pdfium {

std::mutex PDFIUM_LOCK;

namespace {

std::mutex g_resource_mu;
std::optional<fs::path> g_resource_dir;
bool g_resource_set = false;

Api g_api{};
PdfiumStatus g_status = PdfiumStatus::Unavailable;
std::once_flag g_bind_once;

std::optional<fs::path> exe_path() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
}

template <class F>
bool resolve(void* lib, const char* name, F& slot, std::string& missing) {
    void* sym = dlsym(lib, name);
    if (!sym) {
        if (missing.empty()) missing = name;
        return false;
    }
    slot = reinterpret_cast<F>(sym);
    return true;
}

auto& logger() {
    static auto l = [] {
        auto existing = spdlog::get("telka_desktop_lib::store::pdfium");
        return existing ? existing : spdlog::default_logger();
    }();
    return l;
}

}  // namespace

std::string library_file_name() { return std::string("libpdfium") + ".so"; }

void set_resource_dir(const fs::path& dir) {
    std::lock_guard lk(g_resource_mu);
    if (g_resource_set) return;
    g_resource_set = true;
    g_resource_dir = dir;
}

std::optional<fs::path> resource_dir() {
    std::lock_guard lk(g_resource_mu);
    return g_resource_dir;
}

std::optional<fs::path> bundled_resource_dir() {
    auto exe = exe_path();
    if (!exe || !exe->has_parent_path()) return std::nullopt;
    return exe->parent_path() / "resources";
}

std::vector<fs::path> candidate_dirs() {
    std::vector<fs::path> out;
    if (auto r = resource_dir()) out.push_back(*r);
    if (auto exe = exe_path(); exe && exe->has_parent_path()) {
        fs::path dir = exe->parent_path();
        out.push_back(dir);
        out.push_back(dir / ".." / "Frameworks");
        out.push_back(dir / ".." / "Resources");
        out.push_back(dir / ".." / "lib" / exe->stem());
    }
    if (auto exe = exe_path(); exe && exe->has_parent_path() && exe->parent_path().has_parent_path() &&
                               exe->parent_path().parent_path() != exe->parent_path()) {
        out.push_back(exe->parent_path().parent_path());
    }
    return out;
}

Result<Api> bind_library(const std::string& path_or_name) {
    if (path_or_name.find('\0') != std::string::npos) return err("路径含 NUL 字符");
    dlerror();
    void* lib = dlopen(path_or_name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = dlerror();
        return err(e ? e : "dlopen failed");
    }
    Api a{};
    std::string missing;
    bool ok = true;
#define VORLA_REQ(name) ok = resolve(lib, #name, a.name, missing) && ok
    VORLA_REQ(FPDF_InitLibrary);
    VORLA_REQ(FPDF_LoadCustomDocument);
    VORLA_REQ(FPDF_GetLastError);
    VORLA_REQ(FPDF_CloseDocument);
    VORLA_REQ(FPDF_GetPageCount);
    VORLA_REQ(FPDF_LoadPage);
    VORLA_REQ(FPDF_ClosePage);
    VORLA_REQ(FPDF_GetPageWidthF);
    VORLA_REQ(FPDF_GetPageHeightF);
    VORLA_REQ(FPDFPage_GetRotation);
    VORLA_REQ(FPDFText_LoadPage);
    VORLA_REQ(FPDFText_ClosePage);
    VORLA_REQ(FPDFText_CountChars);
    VORLA_REQ(FPDFText_GetUnicode);
    VORLA_REQ(FPDFText_GetLooseCharBox);
    VORLA_REQ(FPDFText_GetCharBox);
    VORLA_REQ(FPDFText_GetBoundedText);
    VORLA_REQ(FPDFBitmap_CreateEx);
    VORLA_REQ(FPDFBitmap_FillRect);
    VORLA_REQ(FPDF_RenderPageBitmap);
    VORLA_REQ(FPDFBitmap_GetWidth);
    VORLA_REQ(FPDFBitmap_GetHeight);
    VORLA_REQ(FPDFBitmap_GetStride);
    VORLA_REQ(FPDFBitmap_GetFormat);
    VORLA_REQ(FPDFBitmap_GetBuffer);
    VORLA_REQ(FPDFBitmap_Destroy);
    VORLA_REQ(FPDFPage_CountObjects);
    VORLA_REQ(FPDFPage_GetObject);
    VORLA_REQ(FPDFPageObj_GetType);
    VORLA_REQ(FPDFPageObj_GetBounds);
    VORLA_REQ(FPDFPath_CountSegments);
#undef VORLA_REQ
    if (!ok) {
        dlclose(lib);
        return err("缺少导出函数 " + missing);
    }
    // Optional entry points used by later features; an older library still reads text.
    std::string ignored;
    resolve(lib, "FPDF_GetPageSizeByIndexF", a.FPDF_GetPageSizeByIndexF, ignored);
    resolve(lib, "FPDFText_GetFontSize", a.FPDFText_GetFontSize_, ignored);
    resolve(lib, "FPDFText_HasUnicodeMapError", a.FPDFText_HasUnicodeMapError, ignored);
    // The library stays loaded for the life of the process.
    return a;
}

PdfiumStatus ensure_bound() {
    std::call_once(g_bind_once, [] {
        const std::string name = library_file_name();
        for (const auto& dir : candidate_dirs()) {
            std::string path = (dir / name).string();
            auto r = bind_library(path);
            if (r.ok()) {
                logger()->info("pdfium 绑定成功：{}", path);
                g_api = r.value();
                g_api.FPDF_InitLibrary();
                g_status = PdfiumStatus::Bound;
                return;
            }
            logger()->debug("pdfium 绑定失败 {}：{}", path, r.error());
        }
        auto sys = bind_library(name);
        if (sys.ok()) {
            logger()->info("pdfium 绑定成功：系统库");
            g_api = sys.value();
            g_api.FPDF_InitLibrary();
            g_status = PdfiumStatus::Bound;
            return;
        }
        std::string dirs;
        for (const auto& d : candidate_dirs()) {
            if (!dirs.empty()) dirs += "; ";
            dirs += d.string();
        }
        logger()->warn(
            "未能绑定 pdfium 动态库，PDF 抽取将回落到 QPDF 备用读取器（中文覆盖会明显变差）。请运行 "
            "desktop/scripts/fetch-pdfium.ps1（Windows）或 fetch-pdfium.sh（macOS / Linux）下载，候选目录：{}",
            dirs);
        g_status = PdfiumStatus::Unavailable;
    });
    return g_status;
}

const Api& api() { return g_api; }

std::string last_error_text(unsigned long code) {
    switch (code) {
        case 0: return "未知错误（无错误码）";
        case 1: return "未知错误";
        case 2: return "文件不存在或无法打开";
        case 3: return "不是 PDF 格式或文件已损坏";
        case 4: return "需要密码或密码错误";
        case 5: return "不支持的加密方式";
        case 6: return "页面不存在或内容错误";
        default: return "错误码 " + std::to_string(code);
    }
}

int Document::read_block(void* param, unsigned long pos, unsigned char* buf, unsigned long size) {
    auto* self = static_cast<Document*>(param);
    unsigned long done = 0;
    while (done < size) {
        ssize_t n = ::pread(self->fd_, buf + done, size - done, static_cast<off_t>(pos + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (n == 0) return 0;
        done += static_cast<unsigned long>(n);
    }
    return 1;
}

Result<std::unique_ptr<Document>> Document::open(const fs::path& path) {
    std::unique_ptr<Document> d(new Document());
    d->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (d->fd_ < 0) return err(std::strerror(errno));
    struct stat st {};
    if (::fstat(d->fd_, &st) != 0) return err(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return err("不是普通文件");
    d->access_.m_FileLen = static_cast<unsigned long>(st.st_size);
    d->access_.m_GetBlock = &Document::read_block;
    d->access_.m_Param = d.get();
    d->doc_ = api().FPDF_LoadCustomDocument(&d->access_, nullptr);
    if (!d->doc_) return err(last_error_text(api().FPDF_GetLastError()));
    return d;
}

Document::~Document() {
    if (doc_) api().FPDF_CloseDocument(doc_);
    if (fd_ >= 0) ::close(fd_);
}

int Document::page_count() const { return api().FPDF_GetPageCount(doc_); }

Page::~Page() {
    if (h) api().FPDF_ClosePage(h);
}
TextPage::~TextPage() {
    if (h) api().FPDFText_ClosePage(h);
}
Bitmap::~Bitmap() {
    if (h) api().FPDFBitmap_Destroy(h);
}

bool char_box(FPDF_TEXTPAGE tp, int index, float& left, float& right, float& bottom, float& top) {
    FS_RECTF r{};
    if (api().FPDFText_GetLooseCharBox(tp, index, &r)) {
        left = std::min(r.left, r.right);
        right = std::max(r.left, r.right);
        bottom = std::min(r.bottom, r.top);
        top = std::max(r.bottom, r.top);
        return true;
    }
    double l = 0, rr = 0, b = 0, t = 0;
    if (api().FPDFText_GetCharBox(tp, index, &l, &rr, &b, &t)) {
        left = static_cast<float>(std::min(l, rr));
        right = static_cast<float>(std::max(l, rr));
        bottom = static_cast<float>(std::min(b, t));
        top = static_cast<float>(std::max(b, t));
        return true;
    }
    return false;
}

namespace {
// Pixel extent of a page side at a scale, in whole pixels (saturating, never negative).
uint64_t scaled_px(double points, double scale) {
    double v = std::round(points * scale);
    if (!(v > 0)) return 0;
    if (v > 1e15) return static_cast<uint64_t>(1e15);
    return static_cast<uint64_t>(v);
}
}  // namespace

Result<RgbaImage> render_page(FPDF_PAGE page, double scale, uint64_t max_pixels, uint32_t page_no) {
    const Api& a = api();
    double w = std::max<double>(a.FPDF_GetPageWidthF(page), 1.0);
    double h = std::max<double>(a.FPDF_GetPageHeightF(page), 1.0);
    uint64_t pw = std::max<uint64_t>(scaled_px(w, scale), 1);
    uint64_t ph = std::max<uint64_t>(scaled_px(h, scale), 1);
    if (pw > 0x7fffffff || ph > 0x7fffffff || pw * ph > max_pixels) {
        return err("第 " + std::to_string(page_no) + " 页尺寸过大，无法转成图片");
    }
    Bitmap bmp(a.FPDFBitmap_CreateEx(static_cast<int>(pw), static_cast<int>(ph), kBitmapBGRA, nullptr, 0));
    if (!bmp.h) return err("渲染第 " + std::to_string(page_no) + " 页失败: 无法分配位图");
    a.FPDFBitmap_FillRect(bmp.h, 0, 0, static_cast<int>(pw), static_cast<int>(ph), 0xFFFFFFFFUL);
    a.FPDF_RenderPageBitmap(bmp.h, page, 0, 0, static_cast<int>(pw), static_cast<int>(ph), 0,
                            kRenderAnnot | kRenderReverseBytes);
    int bw = std::max(a.FPDFBitmap_GetWidth(bmp.h), 0);
    int bh = std::max(a.FPDFBitmap_GetHeight(bmp.h), 0);
    int stride = a.FPDFBitmap_GetStride(bmp.h);
    auto* buf = static_cast<const unsigned char*>(a.FPDFBitmap_GetBuffer(bmp.h));
    RgbaImage img;
    img.width = static_cast<uint32_t>(bw);
    img.height = static_cast<uint32_t>(bh);
    uint64_t need = static_cast<uint64_t>(bw) * static_cast<uint64_t>(bh) * 4;
    if (!buf || bw < 1 || bh < 1 || stride < bw * 4) {
        uint64_t have = (!buf || stride < 0) ? 0 : static_cast<uint64_t>(stride) * static_cast<uint64_t>(bh);
        if (have > need) have = need > 0 ? need - 1 : 0;
        return err("渲染缓冲区长度异常（" + std::to_string(have) + " < " + std::to_string(need) + "）");
    }
    img.pixels.resize(need);
    for (int y = 0; y < bh; ++y) {
        std::memcpy(img.pixels.data() + static_cast<size_t>(y) * bw * 4, buf + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(bw) * 4);
    }
    return img;
}

}  // namespace telka_desktop_lib::store::pdfium
