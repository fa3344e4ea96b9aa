#include "store/ocr/ocr.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#include "base/limits.hpp"
#include "store/localocr/engine.hpp"
#include "store/localocr/install.hpp"
#include "store/localocr/post.hpp"
#include "store/reading/engine.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_package.hpp"
#include "store/reading/ofd_page.hpp"
#include "store/reading/ofd_render_image.hpp"
#include "store/reading/pdf_jpeg.hpp"
#include "store/reading/pdf_view.hpp"
#include "util/base64.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ocr {

const char* const kSystemPrompt =
    "你是文档 OCR 引擎。只输出图片里的文字本身，逐行按阅读顺序转写，不要翻译、不要总结、不要解释、不要加任何前后缀或代码块围栏。";
const char* const kPagePrompt =
    "请把这一页招标文件图片里的全部文字原样转写出来。要求：① 保持原有的段落与换行；② 表格按「行」转写，同一行的单元格之间用空格分隔，表头也要转写；③ "
    "保留编号、分值、★▲ 等符号；④ 无法辨认的字用 □ 代替，不要猜测、不要省略。如果这一页确实没有任何文字，只回复：无文字。";

namespace {

constexpr const char* kLog = "telka_desktop_lib::store::ocr";

const char* const kUnreadablePhrases[] = {"没有可识别", "无法识别", "无法看清", "看不清",   "未包含文字", "没有文字",
                                          "空白页",     "无文字内容", "cannot read", "no text", "unable to"};

std::string one_decimal(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Written as the company page writes the same size (steps of 1024, one decimal), so both pages name
// one figure for one download.
std::string component_size() { return limits::format_bytes(localocr::install::table_bytes(localocr::install::engine_files())); }

std::string missing_page_text(uint32_t page, uint32_t count) {
    return "第 " + std::to_string(page) + " 页不存在（共 " + std::to_string(count) + " 页）";
}

std::string no_image_text(uint32_t page) {
    return "第 " + std::to_string(page) + " 页没有图片，无法识别（这一页可能是空白页或矢量图形）";
}

pdf_view::ScanRule scan_rule() {
    pdf_view::ScanRule r;
    r.scale = kRenderScale;
    r.max_side = kMaxSide;
    r.capped_numerator = kCappedScaleNumerator;
    r.max_pixels = 40000000;
    r.jpeg_quality = kJpegQuality;
    return r;
}

Result<PageImage> encode_rgb(const localocr::RgbImage& img, uint32_t page) {
    std::vector<uint8_t> rgba(static_cast<size_t>(img.width) * img.height * 4);
    for (size_t i = 0, n = static_cast<size_t>(img.width) * img.height; i < n; ++i) {
        rgba[i * 4] = img.rgb[i * 3];
        rgba[i * 4 + 1] = img.rgb[i * 3 + 1];
        rgba[i * 4 + 2] = img.rgb[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }
    VORLA_TRY(auto jpeg, rgba_to_jpeg(rgba, img.width, img.height));
    return PageImage{std::move(jpeg), page, img.width, img.height};
}

Result<PageImage> ofd_page_image(const fs::path& path, uint32_t page) {
    VORLA_TRY(auto d, ofd::doc::load_document(path, 2000));
    auto count = static_cast<uint32_t>(d.pages.size());
    if (page == 0 || page > count) return err(missing_page_text(page, count));
    VORLA_TRY(auto content, ofd::page::load_page(d, d.pages[page - 1]));
    if (content.images.empty()) return err(no_image_text(page));
    // The largest placement, areas in IEEE total order, later ones winning ties.
    auto total_key = [](double v) {
        int64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits < 0 ? ~bits ^ INT64_MIN : bits;
    };
    const ofd::page::ImagePlacement* best = nullptr;
    int64_t best_key = 0;
    for (const auto& im : content.images) {
        int64_t k = total_key((im.max_x - im.min_x) * (im.max_y - im.min_y));
        if (!best || k >= best_key) {
            best = &im;
            best_key = k;
        }
    }
    const auto* res = ofd::doc::find_resource(d, best->resource_id);
    if (!res || !res->element) return err("图片资源缺失（OFD 文件可能不完整）");
    auto media = ofd::pkg::child_text(*res->element, "MediaFile");
    if (!media || media->empty()) return err("图片资源缺少 MediaFile");
    std::string part = ofd::pkg::resolve_in_dir(res->base, *media);
    VORLA_TRY(auto bytes, ofd::pkg::read_part(d.package, part));
    if (!bytes) return err("图片文件 " + part + " 不在 OFD 包内");
    auto decoded = ofd::render::decode_image(*bytes, localocr::kMaxImagePixels);
    if (!decoded.ok()) return err(unsupported_image_message(part, page));
    localocr::RgbImage img;
    img.width = decoded->width;
    img.height = decoded->height;
    size_t n = static_cast<size_t>(img.width) * img.height;
    img.rgb.resize(n * 3);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) img.rgb[i * 3 + c] = decoded->rgba[i * 4 + c];
    uint32_t longer = std::max(img.width, img.height);
    if (longer > kMaxSide) {
        double r = static_cast<double>(kMaxSide) / longer;
        uint32_t w = img.width >= img.height ? kMaxSide
                                             : std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(img.width * r)));
        uint32_t h = img.height > img.width ? kMaxSide
                                            : std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(img.height * r)));
        img = localocr::post::resize(img, w, h);
    }
    return encode_rgb(img, page);
}

// Scanned pages are outside bytes drawn by PDFium: they are drawn in the
// page display's bounded copies, so a hostile page ends that copy with the
// reader's message and never the program.
Result<PageImage> pdf_page_image(const fs::path& path, uint32_t page) {
    if (!reading::pdf_engine().can_render()) {
        return err("PDF 渲染引擎（pdfium）未就绪，无法把扫描页转成图片。请重新安装本软件");
    }
    VORLA_TRY(auto scan, pdf_view::scan_page_jpeg(path, page, scan_rule()));
    if (scan.jpeg.empty()) return err(missing_page_text(page, scan.page_count));
    return PageImage{std::move(scan.jpeg), page, scan.width, scan.height};
}

}  // namespace

bool wants_vision(const std::string* engine) { return engine && util::trim_ws(*engine) == "vision"; }

OcrPlan plan_pages(const std::vector<uint32_t>& doc_ocr_pages, const std::vector<uint32_t>& requested,
                   bool vision_ready, bool vision, bool local_ready) {
    OcrPlan p;
    p.candidatePages = doc_ocr_pages;
    p.visionReady = vision_ready;
    p.localReady = local_ready;
    p.local = !vision;
    std::vector<uint32_t> cand;
    if (!requested.empty()) {
        for (uint32_t r : requested)
            if (std::find(doc_ocr_pages.begin(), doc_ocr_pages.end(), r) != doc_ocr_pages.end()) cand.push_back(r);
        std::sort(cand.begin(), cand.end());
        cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
    } else {
        cand = doc_ocr_pages;
    }
    p.maxPages = vision ? kVisionMaxPages : kLocalMaxPages;
    auto n = static_cast<uint32_t>(cand.size());
    p.overLimit = n > p.maxPages ? n - p.maxPages : 0;
    cand.resize(std::min(n, p.maxPages));
    p.pages = std::move(cand);
    auto k = static_cast<uint32_t>(p.pages.size());
    p.estTokens = vision ? k * kVisionTokensPerPage : 0;
    p.estSecsMin = vision ? k * 3 : k;
    p.estSecsMax = vision ? k * 15 : k * 4;
    if (k > 0) {
        std::string mn = one_decimal(p.estSecsMin / 60.0), mx = one_decimal(p.estSecsMax / 60.0);
        if (vision)
            p.note = "将用 AI 视觉模型识别 " + std::to_string(k) + " 页，预计消耗约 " + std::to_string(p.estTokens) +
                     " token、耗时 " + mn + "~" + mx + " 分钟。";
        else
            p.note = "将在本机识别 " + std::to_string(k) + " 页，不联网、不花钱，预计耗时 " + mn + "~" + mx + " 分钟。";
        if (p.overLimit > 0)
            p.note += "另有 " + std::to_string(p.overLimit) + " 页超过单次上限（" + std::to_string(p.maxPages) +
                      " 页）未纳入，可在本次完成后再识别一批。";
        if (vision && !vision_ready)
            p.note += "⚠ 当前未配置视觉模型，请先到「系统设置 · AI 模型」填写支持看图的模型（如 qwen-vl-max / gpt-4o / glm-4.6v-flash）。";
        else if (!vision && !local_ready)
            p.note += "第一次使用要先下载本机识别组件（约 " + component_size() + "），开始识别时会提示。";
    } else if (!doc_ocr_pages.empty()) {
        p.note = "没有选中任何页面。请在下面勾选要识别的页码。";
    } else {
        p.note = "这份文件的每一页都有文字层，不需要 AI 识别。";
    }
    return p;
}

uint64_t char_count(std::string_view text) {
    uint64_t n = 0;
    size_t i = 0;
    while (i < text.size())
        if (!util::is_white_space(util::utf8_next(text, i))) ++n;
    return n;
}

bool is_unreadable(std::string_view text) {
    std::string_view t = util::trim_ws(text);
    size_t n = util::utf8_length(t);
    if (n < 8) return true;
    if (extract::looks_garbled(t)) return true;
    if (n >= 120) return false;
    for (const char* p : kUnreadablePhrases)
        if (t.find(p) != std::string_view::npos) return true;
    return false;
}

OcrRunOutcome summarize_results(std::vector<OcrPageResult> results) {
    OcrRunOutcome o;
    for (const auto& r : results) {
        if (r.error.empty() && r.charCount > 0) ++o.succeeded;
        if (r.error.empty()) o.charCount += r.charCount;
    }
    o.failed = static_cast<uint32_t>(results.size()) - o.succeeded;
    if (o.succeeded > 0)
        o.note = "已识别 " + std::to_string(o.succeeded) + " 页、共 " + std::to_string(o.charCount) + " 字，这些页现在会参与解析。";
    else
        o.note = std::to_string(o.failed) + " 页都没能识别出文字。";
    if (o.succeeded > 0 && o.failed > 0) o.note += "另有 " + std::to_string(o.failed) + " 页未能识别，仍不参与解析。";
    if (o.failed > 0) {
        std::vector<std::string> reasons;
        for (const auto& r : results) {
            if (reasons.size() >= 3) break;
            std::string reason;
            if (!r.error.empty())
                reason = r.error;
            else if (r.charCount == 0)
                reason = kUnreadable;
            else
                continue;
            if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(reason);
        }
        std::string joined;
        for (size_t i = 0; i < reasons.size(); ++i) joined += (i ? "；" : "") + reasons[i];
        o.note += "原因：" + joined + "。";
    }
    o.note += "OCR 文本可能有错字，由它抽出的条目会自动标成「存疑」，请对照原图核对。";
    o.results = std::move(results);
    return o;
}

void merge_into_doc(extract::ExtractedDoc& doc, const std::vector<OcrPageResult>& results) {
    for (const auto& r : results) {
        if (!r.error.empty() || r.charCount == 0) continue;
        for (auto& p : doc.pages)
            if (p.page == r.page) {
                p.text = r.text;
                p.char_count = r.charCount;
                break;
            }
        doc.ocr_pages.erase(std::remove(doc.ocr_pages.begin(), doc.ocr_pages.end(), r.page), doc.ocr_pages.end());
        doc.garbled_pages.erase(std::remove(doc.garbled_pages.begin(), doc.garbled_pages.end(), r.page),
                                doc.garbled_pages.end());
        if (std::find(doc.ocr_recovered.begin(), doc.ocr_recovered.end(), r.page) == doc.ocr_recovered.end())
            doc.ocr_recovered.push_back(r.page);
    }
    std::sort(doc.ocr_recovered.begin(), doc.ocr_recovered.end());
    uint64_t total = 0;
    for (const auto& p : doc.pages) total += p.char_count;
    doc.char_count = total;
}

Result<std::vector<uint8_t>> rgba_to_jpeg(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    return pdf_jpeg::rgba_to_jpeg(rgba, width, height, kJpegQuality);
}

std::string unsupported_image_message(std::string_view part_name, uint32_t page) {
    std::string ext;
    size_t slash = part_name.rfind('/');
    std::string_view leaf = slash == std::string_view::npos ? part_name : part_name.substr(slash + 1);
    if (leaf != "..") ext = util::extension_of(leaf);
    if (ext.empty()) ext = "未知";
    return "第 " + std::to_string(page) + " 页的扫描图是 " + ext + " 编码，暂不支持识别（目前支持 PNG / JPEG）";
}

bool is_ofd_name(const fs::path& path) {
    std::string name = path.filename().string();
    if (name == "..") return false;
    return util::lower_ascii(util::extension_of(name)) == "ofd";
}

RenderPlan render_plan(float width_pt, float height_pt) {
    auto p = pdf_view::scan_plan(width_pt, height_pt, scan_rule());
    return RenderPlan{p.scale, p.width, p.height};
}

Result<PageImage> page_image(const fs::path& path, uint32_t page) {
    if (is_ofd_name(path)) return ofd_page_image(path, page);
    return pdf_page_image(path, page);
}

OcrPageResult recognize_page(const fs::path& path, uint32_t page, const VisionCall& vision) {
    OcrPageResult r;
    r.page = page;
    Result<PageImage> img = err("");
    try {
        img = page_image(path, page);
    } catch (const std::exception& e) {
        r.error = std::string("渲染任务异常: ") + e.what();
        return r;
    }
    if (!img.ok()) {
        r.error = img.error();
        return r;
    }
    std::string text;
    if (vision) {
        std::string uri = "data:image/jpeg;base64," +
                          util::base64_encode(std::string_view(reinterpret_cast<const char*>(img->jpeg.data()), img->jpeg.size()));
        spdlog::debug("[{}] OCR 第 {} 页：渲染 {}×{} px、JPEG {} 字节、data URI {} 字节", kLog, page, img->width,
                      img->height, img->jpeg.size(), uri.size());
        auto reply = vision(uri);
        if (!reply.ok()) {
            r.error = reply.error();
            return r;
        }
        if (is_unreadable(*reply)) {
            r.error = kUnreadable;
            return r;
        }
        text = util::trim_ws_copy(*reply);
    } else {
        Result<std::vector<localocr::OcrItem>> items = err("");
        try {
            items = localocr::recognize_image(
                std::string_view(reinterpret_cast<const char*>(img->jpeg.data()), img->jpeg.size()));
        } catch (const std::exception& e) {
            r.error = std::string("识别任务异常: ") + e.what();
            return r;
        }
        if (!items.ok()) {
            r.error = items.error();
            return r;
        }
        text = localocr::post::assemble_lines(*items);
        if (is_unreadable(text)) {
            r.error = kUnreadable;
            return r;
        }
    }
    r.charCount = char_count(text);
    r.text = std::move(text);
    return r;
}

}  // namespace telka_desktop_lib::store::ocr
