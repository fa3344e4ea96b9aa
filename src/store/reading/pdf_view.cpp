#include "store/reading/pdf_view.hpp"

#include <charconv>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

#include "store/reading/extract.hpp"
#include "base/limits.hpp"
#include "store/reading/ofd_reader.hpp"
#include "store/reading/ofd_to_pdf.hpp"
#include "store/reading/pdf_jpeg.hpp"
#include "store/reading/pdf_thumb.hpp"
#include "store/reading/pdfium.hpp"
#include "store/reading/pdfium_bounded.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::pdf_view {

namespace {

float round1(float v) { return static_cast<float>(std::round(static_cast<double>(v) * 10.0) / 10.0); }

constexpr auto kViewKeep = std::chrono::hours(24 * 7);

}  // namespace

Result<fs::path> view_dir() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) return err("创建临时目录失败: " + ec.message());
    dir /= "vorla-view";
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return err("创建临时目录失败: " + std::string(std::strerror(errno)));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return err("创建临时目录失败: " + std::string(std::strerror(errno)));
    // A shared temp folder: never follow a link or use a folder someone else made.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return err("创建临时目录失败: " + dir.string() + " 不是本用户的私有目录");
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
        return err("创建临时目录失败: " + std::string(std::strerror(errno)));
    }
    // Converted copies are reused by content hash; old ones are cleared away.
    auto now = fs::file_time_type::clock::now();
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        auto t = it->last_write_time(e2);
        if (!e2 && it->is_regular_file(e2) && now - t > kViewKeep) fs::remove(it->path(), e2);
    }
    return dir;
}

Result<fs::path> view_pdf_path(const fs::path& path, const std::string& key) {
    if (extract::file_extension(path) != "ofd") return path;
    VORLA_TRY(fs::path dir, view_dir());
    // The key is a hex digest; anything else could step out of the folder.
    for (char c : key) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return err("创建临时目录失败: 文件标识无效");
    }
    if (key.empty()) return err("创建临时目录失败: 文件标识无效");
    fs::path target = dir / (key + ".pdf");
    std::error_code ec;
    // Without the PDF engine a copy could not be shown: the OFD renderer draws
    // the file's pages itself.
    if (pdfium::ensure_bound() != pdfium::PdfiumStatus::Bound) return path;
    if (fs::is_regular_file(target, ec)) return target;
    // The converter writes a part file of its own and renames it into place, so
    // two first views of one file never see each other's half-written copy.
    VORLA_TRY(auto report, ofd::to_pdf::ofd_to_pdf(path, target));
    (void)report;
    return target;
}

namespace {

bool is_ofd(const fs::path& path) { return extract::file_extension(path) == "ofd"; }

// The engine of page display for a file: the OFD renderer for OFD files, else
// the PDF engine that draws pages, or the refusal.
Result<const reading::Engine*> display_engine(const fs::path& path) {
    if (is_ofd(path)) return &ofd::engine();
    const auto& e = reading::pdf_engine();
    if (!e.can_render()) return err(kEngineMissing);
    return &e;
}

}  // namespace

Result<std::unique_ptr<reading::Document>> open_pdf(const reading::Engine& engine, const fs::path& path) {
    auto d = engine.open(path);
    // OFD messages name their own cause ("打开 OFD 失败: …", "不是有效的 OFD 文件…").
    if (!d.ok()) return err(&engine == &ofd::engine() ? d.error() : "打开 PDF 失败: " + d.error());
    return std::move(d).value();
}

Result<std::unique_ptr<reading::Page>> load_page(reading::Document& doc, uint32_t n) {
    if (n == 0) return err(reading::missing_page(n));
    return doc.page(n - 1);
}

namespace {

// The pixels of the last page image, kept for the next one (see Page::render_into).
// A request that finds the buffer in use draws into one of its own.
std::mutex g_image_buffer_mu;
std::vector<unsigned char> g_image_buffer;
// A full-width A3 page fits; anything larger is given back after use.
constexpr size_t kKeepImageBufferBytes = size_t{48} << 20;

}  // namespace

namespace {

// PDFium draws outside files only in a bounded copy of this process (see
// pdfium_bounded.hpp); the OFD renderer reads in-process under its own caps.
bool in_copy(const reading::Engine* engine) { return engine == &pdfium::engine(); }

template <class T>
void put_raw(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
bool get_raw(std::string_view in, size_t& at, T& v) {
    if (in.size() - at < sizeof v) return false;
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return true;
}

std::string encode_records(const std::vector<PdfPageRecord>& recs) {
    std::string out;
    put_raw<uint32_t>(out, static_cast<uint32_t>(recs.size()));
    for (const auto& r : recs) {
        put_raw<float>(out, r.widthPt);
        put_raw<float>(out, r.heightPt);
        put_raw<uint64_t>(out, r.text.size());
        out += r.text;
    }
    return out;
}

Result<std::vector<PdfPageRecord>> decode_records(std::string_view in) {
    constexpr const char* kBroken = "读取原文件失败: 读取进程的结果不完整";
    size_t at = 0;
    uint32_t n = 0;
    if (!get_raw(in, at, n) || n > kMaxViewPages) return err(kBroken);
    std::vector<PdfPageRecord> out(n);
    for (auto& r : out) {
        uint64_t len = 0;
        if (!get_raw(in, at, r.widthPt) || !get_raw(in, at, r.heightPt) || !get_raw(in, at, len) ||
            len > in.size() - at) {
            return err(kBroken);
        }
        r.text.assign(in.data() + at, len);
        at += len;
    }
    if (at != in.size()) return err(kBroken);
    return out;
}

std::string too_many_to_show(uint32_t n) {
    return "这份 PDF 有 " + std::to_string(n) + " 页，超过可显示的上限（" + std::to_string(kMaxViewPages) + " 页）";
}

// The records of pages first..last (from 1; 0, 0: every page).
Result<std::vector<PdfPageRecord>> pdf_pages_here(const reading::Engine& engine, const fs::path& path,
                                                  uint32_t first = 0, uint32_t last = 0) {
    VORLA_TRY(auto doc, open_pdf(engine, path));
    uint32_t n = doc->page_count();
    if (n > kMaxViewPages) return err(too_many_to_show(n));
    if (first == 0) {
        first = 1;
        last = n;
    }
    if (first > last || last > n) return err(reading::missing_page(last));
    std::vector<PdfPageRecord> out;
    out.reserve(last - first + 1);
    for (uint32_t i = first; i <= last; ++i) {
        // A page the engine cannot load is reported, not silently cut off.
        VORLA_TRY(auto page, load_page(*doc, i));
        PdfPageRecord rec;
        page->each_char(reading::kCharBox, [&](const reading::PageChar& c) {
            if (reading::is_scalar_value(c.cp) && c.has_box) util::utf8_append(rec.text, c.cp);
            return true;
        });
        auto size = page->size();
        rec.widthPt = size.width;
        rec.heightPt = size.height;
        out.push_back(std::move(rec));
    }
    return out;
}

Result<std::vector<float>> page_text_boxes_here(const reading::Engine& engine, const fs::path& path, uint32_t n) {
    VORLA_TRY(auto doc, open_pdf(engine, path));
    VORLA_TRY(auto page, load_page(*doc, n));
    std::vector<float> out;
    auto size = page->size();
    if (size.rotation != 0) return out;
    float H = size.height;
    page->each_char(reading::kCharBox, [&](const reading::PageChar& c) {
        if (!reading::is_scalar_value(c.cp) || !c.has_box) return true;
        const auto& b = c.box;
        out.push_back(round1(b.left));
        out.push_back(round1(H - b.top));
        out.push_back(round1(b.right - b.left));
        out.push_back(round1(b.top - b.bottom));
        return true;
    });
    return out;
}

}  // namespace

namespace {

// Requests to the kept copy: what to read, the page and width, the path
// (Records: the first and last page in place of the page and width, 0 for
// all; Size: the page's size alone, its content unread).
enum class Ask : char { Records = 'R', Boxes = 'B', Image = 'I', Thumb = 'T', Scan = 'S', Count = 'C', Size = 'Z' };

std::string request(Ask what, const fs::path& path, uint32_t page = 0, uint32_t width = 0) {
    std::string out(1, static_cast<char>(what));
    put_raw<uint32_t>(out, page);
    put_raw<uint32_t>(out, width);
    out += path.native();
    return out;
}

Result<std::vector<uint8_t>> render_jpeg_here(const reading::Engine& engine, const fs::path& path, uint32_t n,
                                              uint32_t width, std::vector<unsigned char>& pixels);

// The reply of a Scan request: page count, width, height, then the JPEG.
Result<std::string> scan_here(const reading::Engine& engine, const fs::path& path, uint32_t n, const ScanRule& rule) {
    VORLA_TRY(auto doc, open_pdf(engine, path));
    std::string out;
    const uint32_t count = doc->page_count();
    put_raw<uint32_t>(out, count);
    if (n == 0 || n > count) {
        put_raw<uint32_t>(out, 0);
        put_raw<uint32_t>(out, 0);
        return out;
    }
    VORLA_TRY(auto page, load_page(*doc, n));
    auto size = page->size();
    auto plan = scan_plan(size.width, size.height, rule);
    auto img = page->render(plan.scale, rule.max_pixels);
    if (!img.ok()) return err("渲染第 " + std::to_string(n) + " 页失败: " + img.error());
    page.reset();
    doc.reset();
    VORLA_TRY(auto jpeg, pdf_jpeg::rgba_to_jpeg(img->pixels, img->width, img->height, rule.jpeg_quality));
    put_raw<uint32_t>(out, img->width);
    put_raw<uint32_t>(out, img->height);
    out.append(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    return out;
}

// One request in the copy; the engine is PDFium's.
Result<std::string> serve(std::string_view req) {
    size_t at = 1;
    uint32_t page = 0, width = 0;
    if (req.empty() || !get_raw(req, at, page) || !get_raw(req, at, width)) return err("读取原文件失败: 请求不完整");
    const fs::path path(std::string(req.substr(at)));
    const auto& engine = pdfium::engine();
    switch (static_cast<Ask>(req[0])) {
        case Ask::Records: {
            VORLA_TRY(auto recs, pdf_pages_here(engine, path, page, width));
            return encode_records(recs);
        }
        case Ask::Size: {
            VORLA_TRY(auto doc, open_pdf(engine, path));
            if (page == 0 || page > doc->page_count()) return err(reading::missing_page(page));
            auto size = doc->page_size(page - 1);
            if (!size) return err("取第 " + std::to_string(page) + " 页失败: 页面尺寸无法读取");
            std::string out;
            put_raw<float>(out, size->width);
            put_raw<float>(out, size->height);
            return out;
        }
        case Ask::Boxes: {
            VORLA_TRY(auto boxes, page_text_boxes_here(engine, path, page));
            return std::string(reinterpret_cast<const char*>(boxes.data()), boxes.size() * sizeof(float));
        }
        case Ask::Image: {
            // The copy keeps its own buffer from page to page (the program's kept
            // one stays empty while PDFium draws in copies).
            static std::vector<unsigned char> pixels;
            auto jpeg = render_jpeg_here(engine, path, page, width, pixels);
            if (pixels.capacity() > kKeepImageBufferBytes) std::vector<unsigned char>().swap(pixels);
            VORLA_TRY(auto bytes, std::move(jpeg));
            return std::string(bytes.begin(), bytes.end());
        }
        case Ask::Thumb: {
            VORLA_TRY(auto bytes, pdf_thumb::page_thumbnail_jpeg_here(path, page, width));
            return std::string(bytes.begin(), bytes.end());
        }
        case Ask::Count: {
            VORLA_TRY(auto doc, open_pdf(engine, path));
            std::string out;
            put_raw<uint32_t>(out, doc->page_count());
            return out;
        }
        case Ask::Scan: {
            // The rule follows the page and width (unused) before the path.
            ScanRule rule;
            uint32_t q = 0;
            if (!get_raw(req, at, rule.scale) || !get_raw(req, at, rule.max_side) ||
                !get_raw(req, at, rule.capped_numerator) || !get_raw(req, at, rule.max_pixels) || !get_raw(req, at, q)) {
                return err("读取原文件失败: 请求不完整");
            }
            rule.jpeg_quality = static_cast<int>(q);
            return scan_here(engine, fs::path(std::string(req.substr(at))), page, rule);
        }
    }
    return err("读取原文件失败: 请求不完整");
}

// The file a request reads, with its size and change time (a file written
// again is another file): the path follows the request's fixed fields.
std::string file_of_request(std::string_view req) {
    size_t at = 1 + 2 * sizeof(uint32_t);
    if (!req.empty() && req[0] == static_cast<char>(Ask::Scan))
        at += sizeof(float) + sizeof(uint32_t) + sizeof(float) + sizeof(uint64_t) + sizeof(uint32_t);
    if (req.size() < at) return std::string(req);
    std::string key(req.substr(at));
    struct stat st {};
    if (::stat(key.c_str(), &st) == 0)
        key += '\n' + std::to_string(st.st_size) + ':' + std::to_string(st.st_ctim.tv_sec) + '.' +
               std::to_string(st.st_ctim.tv_nsec);
    return key;
}

// As many copies as a page picker's read-ahead asks pages at once; the window's
// page images take the first free one. Together they share one memory budget.
pdfium::KeptWorker& kept_worker() {
    static pdfium::KeptWorker w(&serve, pdf_thumb::kAheadThreads, &file_of_request);
    return w;
}

}  // namespace

namespace {

// The records of a document one of whose pages ended its copy: the pages are
// asked for again in runs and, where a run fails, one at a time, so every other
// page lists (and draws on its own); a page that fails keeps its size and no
// text. `whole` is the first attempt's error, answered again when no page
// lists at all or the retries take longer than a document's deadline.
Result<std::vector<PdfPageRecord>> pdf_pages_in_runs(const fs::path& path, const std::string& whole) {
    constexpr uint32_t kRun = 64;
    const auto until = std::chrono::steady_clock::now() + pdfium::kDocumentWorkSeconds;
    bool out_of_time = false;
    auto ask = [&](const std::string& req) -> Result<std::string> {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            out_of_time = true;
            return err(whole);
        }
        return kept_worker().ask(req, std::min<std::chrono::milliseconds>(left, pdfium::work_time(pdfium::kPageWorkSeconds)));
    };
    VORLA_TRY(uint32_t n, page_count(path));
    if (n > kMaxViewPages) return err(too_many_to_show(n));
    std::vector<PdfPageRecord> out;
    out.reserve(n);
    uint32_t listed = 0;
    for (uint32_t first = 1; first <= n; first += kRun) {
        const uint32_t last = std::min(n, first + kRun - 1);
        auto run = ask(request(Ask::Records, path, first, last));
        if (out_of_time) return err(whole);
        if (run.ok()) {
            VORLA_TRY(auto recs, decode_records(*run));
            if (recs.size() != last - first + 1) return err("读取原文件失败: 读取进程的结果不完整");
            listed += static_cast<uint32_t>(recs.size());
            for (auto& r : recs) out.push_back(std::move(r));
            continue;
        }
        if (!is_aborted(run.error())) return err(run.error());
        for (uint32_t i = first; i <= last; ++i) {
            auto one = last == first ? std::move(run) : ask(request(Ask::Records, path, i, i));
            if (out_of_time) return err(whole);
            if (one.ok()) {
                VORLA_TRY(auto recs, decode_records(*one));
                if (recs.size() != 1) return err("读取原文件失败: 读取进程的结果不完整");
                out.push_back(std::move(recs[0]));
                ++listed;
                continue;
            }
            if (!is_aborted(one.error())) return err(one.error());
            // Its size from its dictionary alone; failing that, the page before's (A4 for the first).
            PdfPageRecord rec;
            rec.widthPt = out.empty() ? 595.28f : out.back().widthPt;
            rec.heightPt = out.empty() ? 841.89f : out.back().heightPt;
            if (auto size = ask(request(Ask::Size, path, i)); size.ok() && size->size() == 2 * sizeof(float)) {
                std::memcpy(&rec.widthPt, size->data(), sizeof(float));
                std::memcpy(&rec.heightPt, size->data() + sizeof(float), sizeof(float));
            }
            out.push_back(std::move(rec));
        }
    }
    if (listed == 0) return err(whole);
    return out;
}

}  // namespace

Result<std::vector<PdfPageRecord>> pdf_pages(const fs::path& path) {
    VORLA_CHECK(limits::check_file_size(path, "招标文件"));
    VORLA_TRY(auto engine, display_engine(path));
    if (!in_copy(engine)) return pdf_pages_here(*engine, path);
    auto whole = kept_worker().ask(request(Ask::Records, path), pdfium::work_time(pdfium::kDocumentWorkSeconds));
    if (whole.ok()) return decode_records(*whole);
    if (!is_aborted(whole.error())) return err(whole.error());
    return pdf_pages_in_runs(path, whole.error());
}

Result<std::vector<float>> page_text_boxes(const fs::path& path, uint32_t n) {
    VORLA_TRY(auto engine, display_engine(path));
    if (!in_copy(engine)) return page_text_boxes_here(*engine, path, n);
    VORLA_TRY(auto bytes, kept_worker().ask(request(Ask::Boxes, path, n), pdfium::work_time(pdfium::kPageWorkSeconds)));
    if (bytes.size() % sizeof(float) != 0) return err("读取原文件失败: 读取进程的结果不完整");
    std::vector<float> out(bytes.size() / sizeof(float));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}


namespace {

// Draws page `n` into `pixels` and encodes it; the engine is let go before the encoding.
Result<std::vector<uint8_t>> render_jpeg_here(const reading::Engine& engine, const fs::path& path, uint32_t n,
                                              uint32_t width, std::vector<unsigned char>& pixels) {
    VORLA_TRY(auto doc, open_pdf(engine, path));
    VORLA_TRY(auto page, load_page(*doc, n));
    uint32_t W = std::clamp(width, kMinWidth, kMaxWidth);
    double scale = static_cast<double>(W) / std::max<double>(page->size().width, 1.0);
    VORLA_TRY(auto size, page->render_into(scale, kMaxViewPixels, pixels));
    page.reset();
    doc.reset();  // the engine is free again while the JPEG is encoded
    return pdf_jpeg::rgba_to_jpeg(pixels, size.first, size.second, 85);
}

}  // namespace

Result<std::vector<uint8_t>> render_page_jpeg(const fs::path& path, uint32_t n, uint32_t width) {
    VORLA_TRY(auto engine, display_engine(path));
    if (in_copy(engine)) {
        VORLA_TRY(auto bytes, kept_worker().ask(request(Ask::Image, path, n, width),
                                                pdfium::work_time(pdfium::kPageWorkSeconds)));
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    std::unique_lock<std::mutex> kept(g_image_buffer_mu, std::try_to_lock);
    std::vector<unsigned char> own;
    std::vector<unsigned char>& pixels = kept.owns_lock() ? g_image_buffer : own;
    auto jpeg = render_jpeg_here(*engine, path, n, width, pixels);
    if (pixels.capacity() > kKeepImageBufferBytes) std::vector<unsigned char>().swap(pixels);
    return jpeg;
}

Result<std::vector<uint8_t>> thumbnail_jpeg(const fs::path& path, uint32_t n, uint32_t width) {
    VORLA_TRY(auto bytes, kept_worker().ask(request(Ask::Thumb, path, n, width), pdfium::work_time(pdfium::kPageWorkSeconds)));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

Result<uint32_t> page_count(const fs::path& path) {
    VORLA_TRY(auto engine, display_engine(path));
    if (!in_copy(engine)) return err(kEngineMissing);
    VORLA_TRY(auto bytes, kept_worker().ask(request(Ask::Count, path), pdfium::work_time(pdfium::kPageWorkSeconds)));
    uint32_t n = 0;
    size_t at = 0;
    if (!get_raw(bytes, at, n) || at != bytes.size()) return err("读取原文件失败: 读取进程的结果不完整");
    return n;
}

bool is_aborted(std::string_view error) {
    static const std::string head = pdfium::aborted_text("").substr(0, pdfium::aborted_text("").find("："));
    return error.rfind(head, 0) == 0;
}

ScanPlan scan_plan(float width_pt, float height_pt, const ScanRule& rule) {
    auto px = [&](float pt) {
        // A page may claim any size (a hostile box says 1e30 points, or NaN):
        // past 1e7 pixels it is capped anyway, and a float that large does not
        // convert to 32 bits.
        float v = std::round(pt * rule.scale);
        if (!(v > 0)) return uint32_t{1};
        return std::max<uint32_t>(1, static_cast<uint32_t>(std::min(v, 1e7f)));
    };
    ScanPlan r;
    r.width = px(width_pt);
    r.height = px(height_pt);
    uint32_t L = std::max(r.width, r.height);
    r.scale = L <= rule.max_side ? rule.scale : rule.capped_numerator / static_cast<float>(L);
    return r;
}

Result<ScanImage> scan_page_jpeg(const fs::path& path, uint32_t n, const ScanRule& rule) {
    VORLA_TRY(auto engine, display_engine(path));
    if (!in_copy(engine)) return err(kEngineMissing);
    std::string req(1, static_cast<char>(Ask::Scan));
    put_raw<uint32_t>(req, n);
    put_raw<uint32_t>(req, 0);
    put_raw<float>(req, rule.scale);
    put_raw<uint32_t>(req, rule.max_side);
    put_raw<float>(req, rule.capped_numerator);
    put_raw<uint64_t>(req, rule.max_pixels);
    put_raw<uint32_t>(req, static_cast<uint32_t>(rule.jpeg_quality));
    req += path.native();
    VORLA_TRY(auto bytes, kept_worker().ask(req, pdfium::work_time(pdfium::kPageWorkSeconds)));
    ScanImage out;
    size_t at = 0;
    if (!get_raw(bytes, at, out.page_count) || !get_raw(bytes, at, out.width) || !get_raw(bytes, at, out.height)) {
        return err("读取原文件失败: 读取进程的结果不完整");
    }
    out.jpeg.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return out;
}

namespace {

// Page `i` drawn at the width `width_for` asks, as width, height and pixels.
Result<std::string> page_pixels_here(const reading::Engine& engine, const fs::path& path, uint32_t i,
                                     const std::function<uint32_t(double, double)>& width_for) {
    VORLA_TRY(auto doc, open_pdf(engine, path));
    VORLA_TRY(auto page, load_page(*doc, i));
    auto size = page->size();
    uint32_t W = std::clamp(width_for(size.width, size.height), kMinWidth, kMaxWidth);
    double scale = static_cast<double>(W) / std::max<double>(size.width, 1.0);
    VORLA_TRY(auto img, page->render(scale, kMaxViewPixels));
    std::string out;
    put_raw<uint32_t>(out, img.width);
    put_raw<uint32_t>(out, img.height);
    out.append(reinterpret_cast<const char*>(img.pixels.data()), img.pixels.size());
    return out;
}

}  // namespace

Result<uint32_t> render_pages(const fs::path& path, uint32_t max_pages,
                              const std::function<uint32_t(double, double)>& width_for,
                              const std::function<Status(reading::Image&&)>& take) {
    VORLA_CHECK(limits::check_file_size(path, "PDF 文件"));
    VORLA_TRY(auto engine, display_engine(path));
    auto too_many = [](uint32_t count) {
        return err("这份 PDF 有 " + std::to_string(count) + " 页，超过可显示的上限（" + std::to_string(kMaxViewPages) +
                   " 页）");
    };
    if (in_copy(engine)) {
        // Each page is drawn in a copy of its own (the width rule runs there
        // too) and handed over as pixels; proof files have few pages.
        VORLA_TRY(uint32_t count, page_count(path));
        if (count > kMaxViewPages) return too_many(count);
        for (uint32_t i = 1; i <= std::min(count, max_pages); ++i) {
            VORLA_TRY(auto bytes, pdfium::run_bounded([&] { return page_pixels_here(*engine, path, i, width_for); },
                                                      pdfium::work_time(pdfium::kPageWorkSeconds)));
            reading::Image img;
            size_t at = 0;
            if (!get_raw(bytes, at, img.width) || !get_raw(bytes, at, img.height) ||
                bytes.size() - at != static_cast<size_t>(img.width) * img.height * 4) {
                return err("读取原文件失败: 读取进程的结果不完整");
            }
            img.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
            bytes = std::string();
            VORLA_CHECK(take(std::move(img)));
        }
        return count;
    }
    VORLA_TRY(auto doc, open_pdf(*engine, path));
    uint32_t count = doc->page_count();
    if (count > kMaxViewPages) return too_many(count);
    for (uint32_t i = 1; i <= std::min(count, max_pages); ++i) {
        VORLA_TRY(auto page, load_page(*doc, i));
        auto size = page->size();
        uint32_t W = std::clamp(width_for(size.width, size.height), kMinWidth, kMaxWidth);
        double scale = static_cast<double>(W) / std::max<double>(size.width, 1.0);
        VORLA_TRY(auto img, page->render(scale, kMaxViewPixels));
        page.reset();
        VORLA_CHECK(take(std::move(img)));
    }
    return count;
}

double as_written(float v) {
    if (!std::isfinite(v)) return static_cast<double>(v);
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    double d = static_cast<double>(v);
    if (r.ec == std::errc()) std::from_chars(buf, r.ptr, d);
    return d;
}

std::vector<double> as_written(const std::vector<float>& v) {
    std::vector<double> out;
    out.reserve(v.size());
    for (float f : v) out.push_back(as_written(f));
    return out;
}

}  // namespace telka_desktop_lib::store::pdf_view
