#include "commands/ocr.hpp"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <exception>
#include <map>

#include "json/json_read.hpp"
#include "commands/bid_plan.hpp"
#include "commands/field_caps.hpp"
#include "commands/tender_inputs.hpp"
#include "commands/llm_config.hpp"
#include "commands/pdf.hpp"
#include "commands/tender.hpp"
#include "ipc/dispatch.hpp"
#include "ipc/progress.hpp"
#include "jobs/pools.hpp"
#include "json/json_write.hpp"
#include "llm/http.hpp"
#include "llm/readiness.hpp"
#include "llm/vision.hpp"
#include "misc/pathguard.hpp"
#include "store/folderscan/company_scan.hpp"
#include "store/localocr/engine.hpp"
#include "store/localocr/fields.hpp"
#include "store/ocr/resume.hpp"
#include "store/records/company_paths.hpp"
#include "store/records/op_log.hpp"
#include "util/base64.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

std::atomic<bool> CERT_OCR_CANCEL{false};

namespace {

namespace ocr = store::ocr;
namespace install = store::localocr::install;
namespace fields = store::localocr::fields;
using store::job::StepProgress;

constexpr const char* kNotDownloaded = "本机识别组件还没下载，请在弹出的窗口里下载后再试（或改用视觉模型）";
constexpr const char* kWrongKind = "只有 PDF / OFD 的扫描页能识别；Word 文档里的图片请另存为 PDF 后再试";

void ocr_emit(const OcrJob& job, const char* phase, std::uint32_t cur, std::uint32_t total, std::string msg,
              std::uint32_t percent) {
    store::job::emit_progress(job, StepProgress::make(phase, cur, total, std::move(msg), percent));
}

bool is_pdf_or_ofd(const std::string& kind) {
    std::string k = util::lower_ascii(kind);
    return kind.size() == 3 && (k == "pdf" || k == "ofd");
}

struct OcrRunReply {
    bool cancelled = false;
    ocr::OcrRunOutcome outcome;
    store::tender::ScanSummary scan;
};
VORLA_JSON_RECORD(OcrRunReply, "OcrRunReply",
                  json::req("cancelled", &OcrRunReply::cancelled),
                  json::req("outcome", &OcrRunReply::outcome),
                  json::req("scan", &OcrRunReply::scan))

std::string run_answer_json(bool cancelled, const ocr::OcrRunOutcome& outcome, const store::tender::ScanSummary& scan) {
    return ipc::json::to_text(OcrRunReply{cancelled, outcome, scan});
}

bool vision_ready(const store::AppDb& db) {
    auto cfg = load_llm_config(db);
    return cfg.ok() && !llm::vision_blocker(*cfg);
}

bool local_ready() {
    auto s = install::engine_status();
    return s.ok() && s->installed;
}

// The file's current content hash, which the text cache and the kept pages
// are written under.
Result<std::string> ocr_file_hash(store::Conn& c, std::int64_t file_id) {
    auto st = c.prepare("SELECT sha256 FROM tender_file WHERE id=?");
    if (!st.ok()) return err("读文件哈希失败: " + st.error());
    st->bind(1, file_id);
    auto row = st->step();
    if (!row.ok()) return err("读文件哈希失败: " + row.error());
    if (!*row) return err("读文件哈希失败: 没有这个文件");
    auto h = st->text(0);
    if (!h.ok()) return err("读文件哈希失败: " + h.error());
    return *h;
}

}  // namespace

std::string status_with_reason(long status) {
    static const std::pair<long, const char*> kReasons[] = {
        {200, "OK"}, {201, "Created"}, {204, "No Content"}, {301, "Moved Permanently"}, {302, "Found"},
        {304, "Not Modified"}, {400, "Bad Request"}, {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"},
        {408, "Request Timeout"}, {410, "Gone"}, {429, "Too Many Requests"}, {500, "Internal Server Error"},
        {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"}};
    for (const auto& [code, text] : kReasons)
        if (code == status) return std::to_string(status) + " " + text;
    return std::to_string(status) + " <unknown status code>";
}

Result<OcrRunAnswer> run_page_ocr(const store::AppDb& db, std::int64_t file_id, const std::vector<std::uint32_t>& pages,
                                  bool vision, const OcrJob& job) {
    VORLA_TRY(auto text, store::pdf_commands::load_tender_text(db, file_id, job));
    auto& doc = text.doc;
    if (!is_pdf_or_ofd(doc.kind)) return err(kWrongKind);
    std::optional<llm::LlmConfig> cfg;
    if (vision) {
        VORLA_TRY(llm::LlmConfig c, load_llm_config(db));
        if (auto reason = llm::vision_blocker(c)) return err(*reason + "，再回来识别");
        cfg = std::move(c);
    } else {
        auto st = install::engine_status();
        if (!st.ok() || !st->installed) return err(kNotDownloaded);
    }
    auto plan = ocr::plan_pages(doc.ocr_pages, pages, true, vision, true);
    if (plan.pages.empty()) return err("没有需要识别的页面");
    VORLA_CHECK(store::job::check_cancelled(job));

    // Pages an earlier run of this file and engine recognised but never wrote
    // back (killed, cancelled) are taken up instead of recognised and paid for
    // again; each page recognised now is kept as soon as it is read.
    const std::string engine(ocr::engine_word(vision));
    std::string hash;
    std::map<std::uint32_t, ocr::OcrPageResult> kept;
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(hash, ocr_file_hash(g.get(), file_id));
        auto k = ocr::recognised_pages(g.get(), file_id, hash, engine);
        if (k.ok()) kept = std::move(k).value();
        else spdlog::warn("读取上次识别的页面失败（本次全部重新识别）: {}", k.error());
    }

    std::optional<std::int64_t> project = text.file.project_id;
    ocr::VisionCall call;
    if (cfg) {
        call = [&](const std::string& uri) -> Result<std::string> {
            llm::CallCtx ctx;
            ctx.scene = llm::CallScene::of("ocr", project);
            return llm::chat_vision(ctx, *cfg, ocr::kSystemPrompt, ocr::kPagePrompt, uri);
        };
    }
    std::vector<ocr::OcrPageResult> results;
    const auto n = static_cast<std::uint32_t>(plan.pages.size());
    for (std::uint32_t i = 1; i <= n; ++i) {
        VORLA_CHECK(store::job::check_cancelled(job));
        std::uint32_t page = plan.pages[i - 1];
        const std::uint32_t percent = std::min<std::uint32_t>(100, i * 100 / std::max<std::uint32_t>(n, 1));
        const std::string at = "（" + std::to_string(i) + "/" + std::to_string(n) + "）";
        if (auto k = kept.find(page); k != kept.end()) {
            ocr_emit(job, "ocr", i, n, "第 " + std::to_string(page) + " 页上次已识别，沿用结果" + at, percent);
            results.push_back(std::move(k->second));
            continue;
        }
        ocr_emit(job, "ocr", i, n, "正在识别第 " + std::to_string(page) + " 页" + at + "…", percent);
        results.push_back(ocr::recognize_page(text.file.file_path, page, call));
        const auto& got = results.back();
        if (got.error.empty() && got.charCount > 0) {
            auto g = db.conn();
            Status s = g.ok() ? ocr::keep_recognised(g->get(), file_id, hash, engine, got) : Status(err(g.error()));
            if (!s.ok()) spdlog::warn("保存第 {} 页的识别结果失败（写回前中断时这一页要重新识别）: {}", page, s.error());
        }
    }
    auto outcome = ocr::summarize_results(std::move(results));
    if (outcome.succeeded > 0) {
        ocr::merge_into_doc(doc, outcome.results);
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(hash, ocr_file_hash(g.get(), file_id));
        VORLA_CHECK(store::tender::save_text_cache(g.get(), file_id, hash, doc));
        // Written back: the pages live in the text cache now.
        if (auto s = ocr::forget_recognised(g.get(), file_id); !s.ok())
            spdlog::warn("清理已写回的识别页失败: {}", s.error());
        std::string detail = "{\"pages\":" + std::to_string(n) + ",\"succeeded\":" + std::to_string(outcome.succeeded) +
                             ",\"failed\":" + std::to_string(outcome.failed) + ",\"chars\":" +
                             std::to_string(outcome.charCount) + "}";
        (void)store::op_log::write(g.get(), "tender.ocr",
                                   "识别文件 #" + std::to_string(file_id) + " 的 " + std::to_string(outcome.succeeded) +
                                       " 个扫描页",
                                   detail, text.file.project_id);
    }
    auto scan = store::tender::scan_summary(doc);
    ocr_emit(job, "done", 100, 100, outcome.note, 100);
    return OcrRunAnswer{std::move(outcome), std::move(scan)};
}

Result<std::string> tender_ocr_run(const store::AppDb& db, store::job::ParseJobs& jobs, std::int64_t file_id,
                                   const std::vector<std::uint32_t>& pages, bool vision,
                                   std::shared_ptr<std::function<void(StepProgress)>> sink) {
    VORLA_TRY(auto flag, jobs.begin(file_id));
    OcrJob job{flag, std::move(sink)};
    Result<OcrRunAnswer> answer = err("");
    {
        store::job::JobGuard guard(jobs, file_id);
        try {
            answer = run_page_ocr(db, file_id, pages, vision, job);
        } catch (const std::exception& e) {
            answer = err(std::string("识别任务异常: ") + e.what());
        }
    }
    if (answer.ok()) return run_answer_json(false, answer->outcome, answer->scan);
    if (store::job::is_cancelled_error(answer.error())) {
        ocr_emit(job, "cancelled", 0, 0, "已取消识别", 0);
        VORLA_TRY(auto text, store::pdf_commands::load_tender_text(db, file_id, OcrJob{}));
        return run_answer_json(true, ocr::OcrRunOutcome{}, store::tender::scan_summary(text.doc));
    }
    ocr_emit(job, "failed", 0, 0, answer.error(), 0);
    return err(answer.error());
}

install::Fetch component_source(const std::string& base) {
    if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) return install::folder_source(base);
    return [base](const std::string& name, const std::function<bool(std::string_view)>& on_chunk) {
        llm::HttpRequest req;
        req.method = "GET";
        req.url = base + (base.empty() || base.back() == '/' ? "" : "/") + name;
        req.content_type.clear();
        req.timeout = std::chrono::seconds(600);
        req.max_body = SIZE_MAX;
        long status = 0;
        bool chunk_stop = false;
        llm::StreamHandlers h;
        h.on_head = [&](long s, const std::vector<llm::HttpHeader>&) {
            status = s;
            return s >= 200 && s <= 299;
        };
        h.on_data = [&](std::string_view chunk) {
            if (!on_chunk(chunk)) {
                chunk_stop = true;
                return false;
            }
            return true;
        };
        auto out = llm::http_client()->send_streaming(req, h);
        using FR = install::FetchResult;
        if (status != 0 && (status < 200 || status > 299)) return FR{FR::BadStatus, status_with_reason(status)};
        if (chunk_stop) return FR{FR::Stopped, ""};
        if (auto* f = std::get_if<llm::HttpFailure>(&out)) return FR{FR::NoResponse, f->description};
        return FR{};
    };
}

Result<std::string> default_component_source() {
    if (const char* env = std::getenv("VORLA_OCR_SOURCE"); env && *env) return std::string(env);
    VORLA_TRY(auto dir, install::bundled_source());
    return dir.string();
}

Result<store::localocr::fields::LicenseFields> license_from_vision_reply(std::string_view reply) {
    size_t a = reply.find('{');
    size_t b = reply.rfind('}');
    if (a == std::string::npos || b == std::string::npos || b < a) return err("识别结果中未找到 JSON");
    auto parsed = ipc::json::parse_document(reply.substr(a, b - a + 1));
    if (!parsed.ok()) return err("解析识别结果失败: " + parsed.error());
    nlohmann::json v = std::move(parsed).value();
    store::localocr::fields::LicenseFields out;
    out.name = json_string_field(v, "name");
    out.creditCode = json_string_field(v, "creditCode");
    out.legalPerson = json_string_field(v, "legalPerson");
    out.regCapital = json_string_field(v, "regCapital");
    out.address = json_string_field(v, "address");
    out.establishedAt = json_string_field(v, "establishedAt");
    out.businessScope = json_string_field(v, "businessScope");
    return out;
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::store::company {

// One chosen page of a certificate PDF with the fields the user confirmed.
struct CertPageItem {
    std::uint32_t page = 0;
    CertInput input;
};
VORLA_JSON_RECORD(CertPageItem, "CertPageItem", json::req("page", &CertPageItem::page),
                  json::req("input", &CertPageItem::input))

}  // namespace telka_desktop_lib::store::company

namespace telka_desktop_lib::ipc {

namespace {

namespace ocr = store::ocr;
namespace install = store::localocr::install;
namespace fields = store::localocr::fields;
namespace localocr = store::localocr;

constexpr std::uint32_t kCertPageLimit = 50;

std::string cert_page_json(std::uint32_t page, const fields::CertFields& f, const std::string& text,
                           const std::string& error) {
    json::Writer w;
    w.begin_object();
    w.key("page");
    w.value(static_cast<std::uint64_t>(page));
    auto str = [&](const char* k, const std::string& v) {
        w.key(k);
        w.value(v);
    };
    str("name", f.name);
    str("certNo", f.certNo);
    str("company", f.company);
    str("issuer", f.issuer);
    str("issueDate", f.issueDate);
    str("expireDate", f.expireDate);
    str("grade", f.grade);
    str("major", f.major);
    str("text", text);
    str("error", error);
    w.end_object();
    return std::move(w).take();
}

std::string license_json(const fields::LicenseFields& f, const std::string& image) {
    json::Writer w;
    w.begin_object();
    auto str = [&](const char* k, const std::string& v) {
        w.key(k);
        w.value(v);
    };
    str("name", f.name);
    str("creditCode", f.creditCode);
    str("legalPerson", f.legalPerson);
    str("regCapital", f.regCapital);
    str("address", f.address);
    w.key("establishedAt");
    if (f.establishedAt.empty())
        w.null();
    else
        w.value(f.establishedAt);
    str("businessScope", f.businessScope);
    str("licenseImage", image);
    w.key("notes");
    w.begin_array();
    for (const auto& n : f.notes) w.value(n);
    w.end_array();
    w.end_object();
    return std::move(w).take();
}

std::string image_mime(const std::string& ext) {
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "webp") return "image/webp";
    return "image/png";
}

Result<std::string> license_ocr(const store::AppDb& db, const std::string& image_path, std::optional<std::uint64_t> page,
                                bool use_vision) {
    VORLA_TRY(auto checked, misc::pathguard::guard_read_file(image_path, {"png", "jpg", "jpeg", "webp", "pdf"},
                                                             "营业执照识别"));
    std::string shown = checked.string();
    std::string ext = util::lower_ascii(util::extension_of(checked.filename().string()));
    std::string bytes, mime;
    if (ext == "pdf") {
        if (!page) return err("请先选择营业执照在 PDF 的第几页");
        Result<ocr::PageImage> img = err("");
        try {
            img = ocr::page_image(checked, static_cast<std::uint32_t>(std::min<std::uint64_t>(*page, UINT32_MAX)));
        } catch (const std::exception& e) {
            return err(std::string("渲染 PDF 失败: ") + e.what());
        }
        if (!img.ok()) return err(img.error());
        VORLA_TRY(shown, commands::save_company_scan("license", img->jpeg));
        bytes.assign(img->jpeg.begin(), img->jpeg.end());
        mime = "image/jpeg";
    } else {
        auto f = misc::pathguard::read_guarded(checked, {"png", "jpg", "jpeg", "webp", "pdf"}, "营业执照识别", "图片");
        if (!f.ok()) return err("读取图片失败: " + f.error());
        bytes.assign(f->bytes.begin(), f->bytes.end());
        mime = image_mime(ext);
    }
    fields::LicenseFields out;
    if (use_vision) {
        std::string uri = "data:" + mime + ";base64," + util::base64_encode(bytes);
        VORLA_TRY(llm::LlmConfig cfg, commands::load_llm_config(db));
        llm::CallCtx ctx;
        ctx.scene = llm::CallScene::of("license_ocr");
        VORLA_TRY(std::string reply,
                  llm::chat_vision(ctx, cfg, "你是营业执照 OCR 识别助手，严格只返回一个 JSON 对象，不要任何解释或代码块围栏。",
                                   "识别这张营业执照图片，提取并返回 JSON "
                                   "字段：name(企业名称)、creditCode(统一社会信用代码)、legalPerson(法定代表人)、regCapital("
                                   "注册资本)、address(住所/注册地址)、establishedAt(成立日期 "
                                   "YYYY-MM-DD)、businessScope(经营范围)。识别不到的字段返回空字符串。",
                                   uri));
        VORLA_TRY(out, commands::license_from_vision_reply(reply));
    } else {
        Result<std::vector<localocr::OcrItem>> items = err("");
        try {
            items = localocr::recognize_image(bytes);
        } catch (const std::exception& e) {
            return err(std::string("本地识别失败: ") + e.what());
        }
        if (!items.ok()) return err(items.error());
        out = fields::license_fields(*items);
        if (out.name.empty() && out.creditCode.empty())
            return err("没有在这一页识别出营业执照内容。请确认选对了页，或改用视觉模型识别");
    }
    // A company record only refers to files inside the data folder: a picture from
    // elsewhere is kept as a copy there, so saving the recognised facts keeps it too.
    if (ext != "pdf" && !store::company::check_record_path(shown, store::company::licence_image_kind()).ok()) {
        std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
        VORLA_TRY(shown, commands::save_company_scan("license", copy, ext == "jpeg" ? "jpg" : ext));
    }
    return license_json(out, shown);
}

constexpr const char* kCertOcrBusy = "证书识别正在进行，请等这一次完成或停止后再试";
std::atomic<bool> g_cert_ocr_running{false};

Result<std::string> cert_ocr_pdf_run(const std::string& path, const std::vector<std::uint32_t>& pages, const Channel& ch);

// One certificate recognition at a time: a second start is refused, so it can
// never clear the cancel request meant for the run in progress.
Result<std::string> cert_ocr_pdf(const std::string& path, const std::vector<std::uint32_t>& pages, const Channel& ch) {
    bool expected = false;
    if (!g_cert_ocr_running.compare_exchange_strong(expected, true)) return err(kCertOcrBusy);
    struct Release {
        ~Release() { g_cert_ocr_running.store(false); }
    } release;
    commands::CERT_OCR_CANCEL.store(false);
    return cert_ocr_pdf_run(path, pages, ch);
}

Result<std::string> cert_ocr_pdf_run(const std::string& path, const std::vector<std::uint32_t>& pages, const Channel& ch) {
    if (pages.empty()) return err("请至少选择一页");
    if (pages.size() > kCertPageLimit)
        return err("一次最多识别 " + std::to_string(kCertPageLimit) + " 页，请分批选择");
    VORLA_TRY(auto checked, misc::pathguard::guard_read_file(path, {"pdf"}, "证书识别"));
    std::string out = "[";
    const auto total = static_cast<std::uint32_t>(pages.size());
    for (std::uint32_t i = 0; i < total; ++i) {
        std::uint32_t page = pages[i];
        if (commands::CERT_OCR_CANCEL.load()) return err("已停止识别");
        (void)send_page_progress(ch, {i, total, page});
        Result<std::vector<localocr::OcrItem>> items = err("");
        try {
            auto img = ocr::page_image(checked, page);
            if (!img.ok())
                items = err(img.error());
            else
                items = localocr::recognize_image(
                    std::string_view(reinterpret_cast<const char*>(img->jpeg.data()), img->jpeg.size()));
        } catch (const std::exception& e) {
            return err("识别第 " + std::to_string(page) + " 页失败: " + e.what());
        }
        if (i) out += ",";
        if (!items.ok()) {
            const std::string& e = items.error();
            if (e.find("组件") != std::string::npos || e.find("不支持") != std::string::npos) return err(e);
            out += cert_page_json(page, {}, "", e);
        } else {
            out += cert_page_json(page, fields::cert_fields(*items), localocr::post::join_items(*items), "");
        }
    }
    (void)send_page_progress(ch, {total, total, 0});
    return out + "]";
}

// All or nothing: names first, then every page image saved, then the rows in
// one transaction; on any failure the images of this call are removed again,
// so a retry never leaves duplicate certificates behind.
Result<std::string> cert_import_pdf_pages(const store::AppDb& db, std::int64_t company_id, const std::string& path,
                                          const std::vector<store::company::CertPageItem>& items) {
    VORLA_TRY(auto checked, misc::pathguard::guard_read_file(path, {"pdf"}, "证书导入"));
    for (const auto& it : items) {
        if (util::is_blank(it.input.name))
            return err("第 " + std::to_string(it.page) + " 页的证书名称不能为空");
        VORLA_CHECK(commands::caps::check_input(it.input));
    }
    std::vector<std::string> saved;
    auto drop_saved = [&] {
        for (const auto& p : saved) {
            std::error_code ec;
            std::filesystem::remove(p, ec);
        }
    };
    for (const auto& it : items) {
        Result<ocr::PageImage> img = err("");
        try {
            img = ocr::page_image(checked, it.page);
        } catch (const std::exception& e) {
            drop_saved();
            return err("渲染第 " + std::to_string(it.page) + " 页失败: " + e.what());
        }
        if (!img.ok()) {
            drop_saved();
            return err(img.error());
        }
        auto p = commands::save_company_scan("cert", img->jpeg);
        if (!p.ok()) {
            drop_saved();
            return err(p.error());
        }
        saved.push_back(*p);
    }
    std::vector<std::int64_t> ids;
    Status written = [&]() -> Status {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(auto tx, store::Tx::begin(g.get()));
        for (size_t i = 0; i < items.size(); ++i) {
            store::company::CertInput in = items[i].input;
            in.image_path = saved[i];
            VORLA_TRY(std::int64_t id, store::company::insert_cert(g.get(), company_id, in));
            ids.push_back(id);
        }
        return tx.commit();
    }();
    if (!written.ok()) {
        drop_saved();
        return err(written.error());
    }
    return json::to_text(ids);
}

}  // namespace

void register_ocr_handlers(Registry& reg) {
    reg.add("ocr_engine_status", [](Ctx&) -> Reply { return reply(install::engine_status()); });
    reg.add("ocr_engine_install", [](Ctx& c) -> Reply {
        VORLA_TRY(Channel ch, c.channel());
        return run_blocking([ch]() -> Reply {
            VORLA_TRY(auto dir, install::component_dir());
            VORLA_TRY(std::string source, commands::default_component_source());
            auto fetch = commands::component_source(source);
            auto progress = [ch](std::uint64_t done, std::uint64_t total, const std::string& file) {
                (void)send_engine_progress(ch, {done, total, file});
            };
            return reply(install::install_component(dir, install::engine_files(), fetch, progress));
        });
    });
    reg.add("tender_ocr_estimate", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t file_id, c.arg<std::int64_t>("fileId"));
        VORLA_TRY(auto pages, c.opt<std::vector<std::uint32_t>>("pages"));
        VORLA_TRY(auto engine, c.opt<std::string>("engine"));
        return run_blocking([db, file_id, pages, engine]() -> Reply {
            VORLA_TRY(auto text, store::pdf_commands::load_tender_text(*db, file_id, commands::OcrJob{}));
            bool vr = commands::vision_ready(*db), lr = commands::local_ready();
            auto plan = ocr::plan_pages(text.doc.ocr_pages, pages.value_or(std::vector<std::uint32_t>{}), vr,
                                        ocr::wants_vision(engine ? &*engine : nullptr), lr);
            return json::to_text(plan);
        });
    });
    reg.add("tender_ocr_run", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto* jobs, c.parse_jobs());
        VORLA_TRY(std::int64_t file_id, c.arg<std::int64_t>("fileId"));
        VORLA_TRY(auto pages, c.opt<std::vector<std::uint32_t>>("pages"));
        VORLA_TRY(auto engine, c.opt<std::string>("engine"));
        VORLA_TRY(Channel ch, c.channel());
        bool vision = ocr::wants_vision(engine ? &*engine : nullptr);
        return run_blocking([db, jobs, file_id, pages, vision, ch]() -> Reply {
            auto sink = progress_sink<store::job::StepProgress>(ch);
            return commands::tender_ocr_run(*db, *jobs, file_id, pages.value_or(std::vector<std::uint32_t>{}), vision,
                                            sink);
        });
    });
    reg.add("cert_import_pdf_pages", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t company_id, c.arg<std::int64_t>("companyId"));
        VORLA_TRY(std::string path, c.arg<std::string>("path"));
        VORLA_TRY(auto items, c.arg<std::vector<store::company::CertPageItem>>("items"));
        return run_blocking([db, company_id, path, items]() -> Reply {
            return cert_import_pdf_pages(*db, company_id, path, items);
        });
    });
    reg.add("cert_ocr_cancel", [](Ctx&) -> Reply {
        commands::CERT_OCR_CANCEL.store(true);
        return reply_null();
    });
    reg.add("cert_ocr_pdf", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string path, c.arg<std::string>("path"));
        VORLA_TRY(auto pages, c.arg<std::vector<std::uint32_t>>("pages"));
        VORLA_TRY(Channel ch, c.channel());
        return run_blocking([path, pages, ch]() -> Reply { return cert_ocr_pdf(path, pages, ch); });
    });
    reg.add("company_ocr_license", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string path, c.arg<std::string>("imagePath"));
        VORLA_TRY(auto page, c.opt<std::uint64_t>("page"));
        VORLA_TRY(auto use_vision, c.opt<bool>("useVision"));
        return run_blocking([db, path, page, use_vision]() -> Reply {
            return license_ocr(*db, path, page, use_vision.value_or(false));
        });
    });
}

}  // namespace telka_desktop_lib::ipc
