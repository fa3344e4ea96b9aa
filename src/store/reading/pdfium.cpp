#include "store/reading/pdfium.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

#include "base/bounded_child.hpp"
#include "base/sandbox.hpp"
#include "store/reading/pdf_forms.hpp"
#include "store/reading/pdfium_glyphs.hpp"
#include "util/utf8.hpp"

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
    resolve(lib, "FPDFPage_SetRotation", a.FPDFPage_SetRotation, ignored);
    std::string walk_missing;
#define VORLA_WALK(name) resolve(lib, #name, a.name, walk_missing)
    VORLA_WALK(FPDFPageObj_GetMatrix);
    VORLA_WALK(FPDFPageObj_GetRotatedBounds);
    VORLA_WALK(FPDFPageObj_GetClipPath);
    VORLA_WALK(FPDFClipPath_CountPaths);
    VORLA_WALK(FPDFClipPath_GetPathSegment);
    VORLA_WALK(FPDFFormObj_CountObjects);
    VORLA_WALK(FPDFFormObj_GetObject);
    VORLA_WALK(FPDFPath_GetDrawMode);
    VORLA_WALK(FPDFPath_GetPathSegment);
    VORLA_WALK(FPDFPathSegment_GetPoint);
    VORLA_WALK(FPDFPathSegment_GetType);
    VORLA_WALK(FPDFPathSegment_GetClose);
    VORLA_WALK(FPDFPageObj_GetFillColor);
    VORLA_WALK(FPDFPageObj_GetStrokeColor);
    VORLA_WALK(FPDFPageObj_GetStrokeWidth);
    VORLA_WALK(FPDFPageObj_GetLineCap);
    VORLA_WALK(FPDFPageObj_GetLineJoin);
    VORLA_WALK(FPDFPageObj_GetDashCount);
    VORLA_WALK(FPDFPageObj_GetDashArray);
    VORLA_WALK(FPDFLink_Enumerate);
    VORLA_WALK(FPDFLink_GetAnnotRect);
    VORLA_WALK(FPDFLink_GetAction);
    VORLA_WALK(FPDFLink_GetDest);
    VORLA_WALK(FPDFAction_GetType);
    VORLA_WALK(FPDFAction_GetDest);
    VORLA_WALK(FPDFAction_GetURIPath);
    VORLA_WALK(FPDFDest_GetDestPageIndex);
    VORLA_WALK(FPDFDest_GetView);
    VORLA_WALK(FPDFDest_GetLocationInPage);
    VORLA_WALK(FPDFBookmark_GetFirstChild);
    VORLA_WALK(FPDFBookmark_GetNextSibling);
    VORLA_WALK(FPDFBookmark_GetTitle);
    VORLA_WALK(FPDFBookmark_GetAction);
    VORLA_WALK(FPDFBookmark_GetDest);
    VORLA_WALK(FPDFText_IsGenerated);
    VORLA_WALK(FPDFText_IsHyphen);
    VORLA_WALK(FPDFText_GetCharOrigin);
    VORLA_WALK(FPDFText_GetTextObject);
    VORLA_WALK(FPDFTextObj_GetTextRenderMode);
    VORLA_WALK(FPDFText_GetFillColor);
    VORLA_WALK(FPDFText_GetMatrix);
    VORLA_WALK(FPDFText_GetFontWeight);
    VORLA_WALK(FPDFText_GetFontInfo);
    VORLA_WALK(FPDFImageObj_GetImageMetadata);
    VORLA_WALK(FPDFImageObj_GetImageFilterCount);
    VORLA_WALK(FPDFImageObj_GetImageFilter);
    VORLA_WALK(FPDFImageObj_GetRenderedBitmap);
    VORLA_WALK(FPDFPageObj_Transform);
    VORLA_WALK(FPDFPageObj_SetMatrix);
    VORLA_WALK(FPDFPage_GenerateContent);
    VORLA_WALK(FPDFImageObj_GetImageDataRaw);
#undef VORLA_WALK
    // FPDFText_GetFontSize answers a double.
    resolve(lib, "FPDFText_GetFontSize", a.FPDFText_GetFontSizeD, walk_missing);
    a.has_object_walk = walk_missing.empty();
    // The library stays loaded for the life of the process.
    glyphs::watch_library(lib, reinterpret_cast<const void*>(a.FPDF_InitLibrary));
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

namespace {

// In a reading copy, the first file opened is the only file of the user's the
// copy may read from then on (with the fonts and libraries, sandbox::
// fence_reads): a subverted PDFium can hand back no other file as page text.
// A kept copy asked for another file ends so that a fresh copy takes the
// request; any other copy finds the file shut (its open fails).
void fence_reads_to(const fs::path& path) {
    if (!bounded_child::in_copy()) return;
    static std::string fenced_for;  // this copy's file; a copy of a copy inherits it with the fence
    std::error_code ec;
    fs::path key = fs::weakly_canonical(path, ec);
    if (ec) key = path;
    if (fenced_for.empty()) {
        std::vector<fs::path> also;
        if (auto dir = resource_dir()) also.push_back(*dir);
        lib::sandbox::fence_reads(key, also);
        fenced_for = key.native();
        return;
    }
    if (fenced_for != key.native()) bounded_child::leave_for_a_fresh_copy();
}

// An open document read through a callback, from an open file or from bytes in
// memory. Close happens in the destructor; use only while holding PDFIUM_LOCK.
class RawDocument {
public:
    static Result<std::unique_ptr<RawDocument>> open_file(const fs::path& path) {
        fence_reads_to(path);
        std::unique_ptr<RawDocument> d(new RawDocument());
        d->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (d->fd_ < 0) return err(std::strerror(errno));
        struct stat st {};
        if (::fstat(d->fd_, &st) != 0) return err(std::strerror(errno));
        if (!S_ISREG(st.st_mode)) return err("不是普通文件");
        // PDFium has no budget for forms drawn inside forms: such a bomb never reaches it.
        VORLA_CHECK(pdf_forms::check_file(path));
        return load(std::move(d), static_cast<unsigned long>(st.st_size));
    }
    static Result<std::unique_ptr<RawDocument>> open_bytes(std::string bytes) {
        std::unique_ptr<RawDocument> d(new RawDocument());
        d->bytes_ = std::move(bytes);
        VORLA_CHECK(pdf_forms::check_bytes(d->bytes_));
        auto len = static_cast<unsigned long>(d->bytes_.size());
        return load(std::move(d), len);
    }
    ~RawDocument() {
        if (doc_) api().FPDF_CloseDocument(doc_);
        if (fd_ >= 0) ::close(fd_);
    }
    RawDocument(const RawDocument&) = delete;
    RawDocument& operator=(const RawDocument&) = delete;
    FPDF_DOCUMENT handle() const { return doc_; }

    // Opens the same file again and closes the old document, which frees every
    // page object PDFium kept for it. The old one stays when the new one does not
    // open or has another page count.
    bool reopen() {
        FPDF_DOCUMENT fresh = api().FPDF_LoadCustomDocument(&access_, nullptr);
        if (!fresh) return false;
        if (api().FPDF_GetPageCount(fresh) != api().FPDF_GetPageCount(doc_)) {
            api().FPDF_CloseDocument(fresh);
            return false;
        }
        api().FPDF_CloseDocument(doc_);
        doc_ = fresh;
        return true;
    }

private:
    RawDocument() = default;
    static Result<std::unique_ptr<RawDocument>> load(std::unique_ptr<RawDocument> d, unsigned long len) {
        d->access_.m_FileLen = len;
        d->access_.m_GetBlock = &RawDocument::read_block;
        d->access_.m_Param = d.get();
        d->doc_ = api().FPDF_LoadCustomDocument(&d->access_, nullptr);
        if (!d->doc_) return err(last_error_text(api().FPDF_GetLastError()));
        return d;
    }
    static int read_block(void* param, unsigned long pos, unsigned char* buf, unsigned long size) {
        auto* self = static_cast<RawDocument*>(param);
        if (self->fd_ < 0) {
            if (pos > self->bytes_.size() || size > self->bytes_.size() - pos) return 0;
            std::memcpy(buf, self->bytes_.data() + pos, size);
            return 1;
        }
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
    int fd_ = -1;
    std::string bytes_;
    FPDF_FILEACCESS access_{};
    FPDF_DOCUMENT doc_ = nullptr;
};

class OpenedDocument final : public RawDocumentHandle {
public:
    explicit OpenedDocument(std::unique_ptr<RawDocument> d) : d_(std::move(d)) {}
    FPDF_DOCUMENT handle() const override { return d_->handle(); }

private:
    std::unique_ptr<RawDocument> d_;
};

}  // namespace

Result<std::unique_ptr<RawDocumentHandle>> open_document_file(const fs::path& path) {
    if (ensure_bound() != PdfiumStatus::Bound) return err("PDF 渲染引擎（pdfium）未就绪");
    VORLA_TRY(auto raw, RawDocument::open_file(path));
    return std::unique_ptr<RawDocumentHandle>(new OpenedDocument(std::move(raw)));
}

Result<uint32_t> file_page_count(const fs::path& path) {
    if (ensure_bound() != PdfiumStatus::Bound) return err("PDF 渲染引擎（pdfium）未就绪");
    std::lock_guard<std::mutex> lock(PDFIUM_LOCK);
    VORLA_TRY(auto doc, open_document_file(path));
    int n = api().FPDF_GetPageCount(doc->handle());
    return n > 0 ? static_cast<uint32_t>(n) : 0u;
}

namespace {

// Scoped page, text page and bitmap handles.
struct PageHandle {
    FPDF_PAGE h = nullptr;
    explicit PageHandle(FPDF_PAGE p) : h(p) {}
    ~PageHandle() {
        if (h) api().FPDF_ClosePage(h);
    }
    PageHandle(const PageHandle&) = delete;
    PageHandle& operator=(const PageHandle&) = delete;
};
struct TextHandle {
    FPDF_TEXTPAGE h = nullptr;
    TextHandle() = default;
    TextHandle(const TextHandle&) = delete;
    TextHandle& operator=(const TextHandle&) = delete;
    ~TextHandle() {
        if (h) api().FPDFText_ClosePage(h);
    }
};
struct BitmapHandle {
    FPDF_BITMAP h = nullptr;
    explicit BitmapHandle(FPDF_BITMAP b) : h(b) {}
    ~BitmapHandle() {
        if (h) api().FPDFBitmap_Destroy(h);
    }
    BitmapHandle(const BitmapHandle&) = delete;
    BitmapHandle& operator=(const BitmapHandle&) = delete;
};

// The box of one character: loose box first, the tight box when that fails.
bool char_box(FPDF_TEXTPAGE tp, int index, reading::Box& box) {
    FS_RECTF r{};
    if (api().FPDFText_GetLooseCharBox(tp, index, &r)) {
        box.left = std::min(r.left, r.right);
        box.right = std::max(r.left, r.right);
        box.bottom = std::min(r.bottom, r.top);
        box.top = std::max(r.bottom, r.top);
        return true;
    }
    double l = 0, rr = 0, b = 0, t = 0;
    if (api().FPDFText_GetCharBox(tp, index, &l, &rr, &b, &t)) {
        box.left = static_cast<float>(std::min(l, rr));
        box.right = static_cast<float>(std::max(l, rr));
        box.bottom = static_cast<float>(std::min(b, t));
        box.top = static_cast<float>(std::max(b, t));
        return true;
    }
    return false;
}

// PDFium's UTF-16 text as UTF-8: pairs joined, lone surrogates and NULs dropped,
// CR LF and lone CR as "\n".
std::string utf16_to_utf8(const unsigned short* p, size_t n) {
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = p[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        if (c == '\r') {
            if (i + 1 < n && p[i + 1] == '\n') continue;
            c = '\n';
        }
        if (c == 0) continue;
        util::utf8_append(out, c);
    }
    return out;
}

// A page's text is read whole up to this many UTF-16 units (64 MiB).
constexpr size_t kMaxTextUnits = size_t{1} << 25;

// Pixel extent of a page side at a scale, in whole pixels (saturating, never negative).
uint64_t scaled_px(double points, double scale) {
    double v = std::round(points * scale);
    if (!(v > 0)) return 0;
    if (v > 1e15) return static_cast<uint64_t>(1e15);
    return static_cast<uint64_t>(v);
}

class PdfiumPage final : public reading::Page {
public:
    PdfiumPage(FPDF_PAGE h, uint32_t page_no) : page_(h), page_no_(page_no) {}

    reading::PageSize size() const override {
        const Api& a = api();
        return {a.FPDF_GetPageWidthF(page_.h), a.FPDF_GetPageHeightF(page_.h), a.FPDFPage_GetRotation(page_.h)};
    }

    std::string text() override {
        const Api& a = api();
        FPDF_TEXTPAGE tp = text_page();
        if (!tp) return {};
        // The text page lies in unturned page space: a quarter-turned page's shown
        // sides are swapped back, or the box would cut off part of its text.
        double w = a.FPDF_GetPageWidthF(page_.h), h = a.FPDF_GetPageHeightF(page_.h);
        if (a.FPDFPage_GetRotation(page_.h) % 2 == 1) std::swap(w, h);
        // PDFium builds the whole text on every call, so the buffer is offered at
        // once, large enough for the usual page; an answer that fills it may have
        // been cut and is asked again with a larger one. (The count without a
        // buffer is in characters, not UTF-16 units: a page with characters past
        // U+FFFF would not fit it.)
        thread_local std::vector<unsigned short> buf;
        size_t cap = std::max<size_t>(4096, 2 * static_cast<size_t>(std::max(0, a.FPDFText_CountChars(tp))) + 256);
        for (;;) {
            if (buf.size() < cap) buf.assign(cap, 0);
            int got = a.FPDFText_GetBoundedText(tp, 0, h, w, 0, buf.data(), static_cast<int>(cap));
            if (got <= 0) return {};
            if (static_cast<size_t>(got) < cap || cap >= kMaxTextUnits) {
                auto text = utf16_to_utf8(buf.data(), std::min<size_t>(static_cast<size_t>(got), cap));
                if (buf.size() > (1u << 20)) std::vector<unsigned short>().swap(buf);  // keep no large buffer
                return text;
            }
            cap *= 2;
        }
    }

    unsigned char_parts() const override {
        return reading::kCharBox | (api().FPDFText_HasUnicodeMapError ? reading::kCharUnmapped : 0u);
    }

    // The one walk over PDFium's characters.
    void each_char(unsigned parts, const std::function<bool(const reading::PageChar&)>& visit) override {
        const Api& a = api();
        FPDF_TEXTPAGE tp = text_page();
        if (!tp) return;
        const bool want_box = parts & reading::kCharBox;
        const bool want_map = (parts & reading::kCharUnmapped) && a.FPDFText_HasUnicodeMapError;
        int nc = a.FPDFText_CountChars(tp);
        for (int k = 0; k < nc; ++k) {
            reading::PageChar c;
            c.cp = a.FPDFText_GetUnicode(tp, k);
            if (want_box) c.has_box = char_box(tp, k, c.box);
            if (want_map) c.unmapped = a.FPDFText_HasUnicodeMapError(tp, k) == 1;
            if (a.FPDFText_IsGenerated) c.generated = a.FPDFText_IsGenerated(tp, k) == 1;
            if (!visit(c)) return;
        }
    }

    void each_path(const std::function<bool(const reading::PathBox&)>& visit) override {
        const Api& a = api();
        int objs = a.FPDFPage_CountObjects(page_.h);
        for (int k = 0; k < objs; ++k) {
            auto obj = a.FPDFPage_GetObject(page_.h, k);
            if (!obj || a.FPDFPageObj_GetType(obj) != kPageObjPath) continue;
            float l = 0, b = 0, r = 0, t = 0;
            if (!a.FPDFPageObj_GetBounds(obj, &l, &b, &r, &t)) continue;
            reading::PathBox p;
            p.box = {std::min(l, r), std::max(l, r), std::min(b, t), std::max(b, t)};
            p.segments = std::max(a.FPDFPath_CountSegments(obj), 0);
            if (!visit(p)) return;
        }
    }

    Result<reading::Image> render(double scale, uint64_t max_pixels) override {
        reading::Image img;
        VORLA_TRY(auto size, render_into(scale, max_pixels, img.pixels));
        img.width = size.first;
        img.height = size.second;
        return img;
    }

    Result<std::pair<uint32_t, uint32_t>> render_into(double scale, uint64_t max_pixels,
                                                      std::vector<unsigned char>& pixels) override {
        const Api& a = api();
        double w = std::max<double>(a.FPDF_GetPageWidthF(page_.h), 1.0);
        double h = std::max<double>(a.FPDF_GetPageHeightF(page_.h), 1.0);
        uint64_t pw = std::max<uint64_t>(scaled_px(w, scale), 1);
        uint64_t ph = std::max<uint64_t>(scaled_px(h, scale), 1);
        if (pw > 0x7fffffff / 4 || ph > 0x7fffffff || pw * ph > max_pixels) {
            return err("第 " + std::to_string(page_no_) + " 页尺寸过大，无法转成图片");
        }
        // The engine draws straight into the caller's buffer (rows of pw * 4 bytes).
        pixels.resize(static_cast<size_t>(pw * ph * 4));
        BitmapHandle bmp(a.FPDFBitmap_CreateEx(static_cast<int>(pw), static_cast<int>(ph), kBitmapBGRA, pixels.data(),
                                               static_cast<int>(pw * 4)));
        if (!bmp.h) return err("渲染第 " + std::to_string(page_no_) + " 页失败: 无法分配位图");
        a.FPDFBitmap_FillRect(bmp.h, 0, 0, static_cast<int>(pw), static_cast<int>(ph), 0xFFFFFFFFUL);
        a.FPDF_RenderPageBitmap(bmp.h, page_.h, 0, 0, static_cast<int>(pw), static_cast<int>(ph), 0,
                                kRenderAnnot | kRenderReverseBytes);
        return std::make_pair(static_cast<uint32_t>(pw), static_cast<uint32_t>(ph));
    }

private:
    // Loaded on first use; a page without a text page has no text and no characters.
    FPDF_TEXTPAGE text_page() {
        if (!text_loaded_) {
            text_loaded_ = true;
            // A turned page's text is read as the unturned page: PDFium orders a text
            // page by its shown orientation, which puts the lines of a page turned a
            // quarter or half turn out of reading order. The turn is restored at once.
            const Api& a = api();
            int rot = a.FPDFPage_GetRotation(page_.h);
            bool unturn = rot != 0 && a.FPDFPage_SetRotation;
            if (unturn) a.FPDFPage_SetRotation(page_.h, 0);
            text_.h = a.FPDFText_LoadPage(page_.h);
            if (unturn) a.FPDFPage_SetRotation(page_.h, rot);
        }
        return text_.h;
    }

    PageHandle page_;
    TextHandle text_;  // closed before the page (declared after it)
    bool text_loaded_ = false;
    uint32_t page_no_;
};

class PdfiumDocument final : public reading::Document {
public:
    PdfiumDocument(std::unique_lock<std::mutex> lock, std::unique_ptr<RawDocument> doc)
        : lock_(std::move(lock)), doc_(std::move(doc)) {}

    uint32_t page_count() const override {
        int n = api().FPDF_GetPageCount(doc_->handle());
        return n > 0 ? static_cast<uint32_t>(n) : 0;
    }

    Result<std::unique_ptr<reading::Page>> page(uint32_t index) override {
        uint32_t no = index + 1;
        if (index >= page_count()) return err(reading::missing_page(no));
        auto h = api().FPDF_LoadPage(doc_->handle(), static_cast<int>(index));
        if (!h) return err("取第 " + std::to_string(no) + " 页失败: " + last_error_text(api().FPDF_GetLastError()));
        return std::unique_ptr<reading::Page>(new PdfiumPage(h, no));
    }

    void drop_read_pages() override { (void)doc_->reopen(); }

    std::optional<reading::PageSize> page_size(uint32_t index) override {
        const Api& a = api();
        FS_RECTF r{};
        if (!a.FPDF_GetPageSizeByIndexF || index >= page_count() ||
            !a.FPDF_GetPageSizeByIndexF(doc_->handle(), static_cast<int>(index), &r)) {
            return std::nullopt;
        }
        // The engine answers the shown width and height in the first two members.
        return reading::PageSize{r.left, r.top, 0};
    }

private:
    std::unique_lock<std::mutex> lock_;  // released last, after the document is closed
    std::unique_ptr<RawDocument> doc_;
};

constexpr const char* kNotBound = "PDF 渲染引擎（pdfium）未就绪";

class PdfiumEngine final : public reading::Engine {
public:
    const char* name() const override { return "pdfium"; }
    bool can_render() const override { return true; }

    Result<std::unique_ptr<reading::Document>> open(const fs::path& path) const override {
        if (ensure_bound() != PdfiumStatus::Bound) return err(kNotBound);
        std::unique_lock lk(PDFIUM_LOCK);
        VORLA_TRY(auto raw, RawDocument::open_file(path));
        return std::unique_ptr<reading::Document>(new PdfiumDocument(std::move(lk), std::move(raw)));
    }

    Result<std::unique_ptr<reading::Document>> open_bytes(std::string bytes, const std::string&) const override {
        if (ensure_bound() != PdfiumStatus::Bound) return err(kNotBound);
        std::unique_lock lk(PDFIUM_LOCK);
        VORLA_TRY(auto raw, RawDocument::open_bytes(std::move(bytes)));
        return std::unique_ptr<reading::Document>(new PdfiumDocument(std::move(lk), std::move(raw)));
    }
};

}  // namespace

const reading::Engine& engine() {
    static const PdfiumEngine e;
    return e;
}

}  // namespace telka_desktop_lib::store::pdfium
