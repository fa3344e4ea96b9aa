#include "commands/pdf.hpp"

#include <exception>
#include <functional>

#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "misc/pathguard.hpp"
#include "store/reading/layout.hpp"
#include "store/reading/page_spill.hpp"
#include "store/reading/pdf_thumb.hpp"
#include "store/reading/pdf_view.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::pdf_commands {

namespace {

constexpr const char* kNoCopy = "该文件没有本地副本（可能来自导入的项目包且导出时源文件已丢失）";

// Runs a step on the blocking pool; an escaping exception becomes `prefix` + its text.
template <class T, class F>
Result<T> blocking(const std::string& prefix, F&& fn) {
    return ipc::run_blocking([&]() -> Result<T> {
        try {
            return fn();
        } catch (const std::exception& e) {
            return err(prefix + e.what());
        } catch (...) {
            return err(prefix + "unknown");
        }
    });
}

Result<tender::TenderFile> read_row(const AppDb& db, int64_t file_id) {
    VORLA_TRY(auto guard, db.conn());
    return tender::get_file(guard.get(), file_id);
}

// The text without its white space (malformed bytes as U+FFFD).
void strip_ws_into(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        char32_t c = util::utf8_next(text, i);
        if (!util::is_white_space(c)) util::utf8_append(out, c);
    }
}

}  // namespace

namespace {

// A tender file's row, its content hash (computed and written back when the row
// lacks it) and its cached text when that was extracted from the same content.
struct TextSource {
    tender::TenderFile row;
    std::string hash;
    std::optional<extract::ExtractedDoc> cached;
};

Result<TextSource> text_source(const AppDb& db, int64_t file_id, const extract::Job& job) {
    VORLA_TRY(auto row, read_row(db, file_id));
    if (row.file_path.empty()) return err(kNoCopy);
    std::string hash = row.sha256;
    if (hash.empty()) {
        fs::path p = row.file_path;
        VORLA_TRY(hash, blocking<std::string>("计算文件哈希任务异常: ", [&] { return tender::file_sha256(p); }));
        VORLA_TRY(auto guard, db.conn());
        auto st = guard->prepare("UPDATE tender_file SET sha256=? WHERE id=?");
        if (!st.ok()) return err("回填文件哈希失败: " + st.error());
        st->bind(1, hash).bind(2, file_id);
        auto r = st->run();
        if (!r.ok()) return err("回填文件哈希失败: " + r.error());
    }
    VORLA_TRY(auto guard, db.conn());
    VORLA_TRY(auto cached, tender::load_text_cache(guard.get(), file_id, hash));
    if (cached) {
        uint32_t n = cached->page_count;
        job::emit_progress(job, job::StepProgress::make("extract", n, n, "原文已就绪（读自本地缓存）", 35));
        return TextSource{std::move(row), std::move(hash), std::move(cached)};
    }
    if (row.text_page_count >= 1 && row.text_sha256 != hash) VORLA_CHECK(tender::clear_text_cache(guard.get(), file_id));
    return TextSource{std::move(row), std::move(hash), std::nullopt};
}

// The members after "doc" of a text extraction's answer, and its end: "notes"
// only when the reading has some to tell.
void write_answer_tail(ipc::json::Writer& w, const tender::ScanSummary& scan, bool from_cache,
                       const std::vector<std::string>& notes) {
    using ipc::json::write_value;
    w.key("scan");
    write_value(w, scan);
    w.key("fromCache");
    write_value(w, from_cache);
    if (!notes.empty()) {
        w.key("notes");
        write_value(w, notes);
    }
    w.end_object();
}

// The answer of a text extraction written through `w`, each page as its already
// written JSON text: the same text as the answer record (`ExtractTextAnswer`)
// holding those pages. False when a page cannot be had.
bool write_extract_answer(ipc::json::Writer& w, const extract::ExtractedDoc& doc, const tender::ScanSummary& scan,
                          bool from_cache, size_t count, const std::function<const std::string*(size_t)>& page_json) {
    using ipc::json::write_value;
    w.begin_object();
    w.key("doc");
    w.begin_object();
    w.key("kind");
    write_value(w, doc.kind);
    w.key("pageCount");
    write_value(w, doc.page_count);
    w.key("charCount");
    write_value(w, doc.char_count);
    w.key("pages");
    w.begin_array();
    for (size_t i = 0; i < count; ++i) {
        const std::string* text = page_json(i);
        if (!text) return false;
        w.raw(*text);
    }
    w.end_array();
    w.key("ocrPages");
    write_value(w, doc.ocr_pages);
    w.key("ocrRecoveredPages");
    write_value(w, doc.ocr_recovered);
    w.key("layout");
    write_value(w, doc.layout);
    w.key("garbledPages");
    write_value(w, doc.garbled_pages);
    w.end_object();
    write_answer_tail(w, scan, from_cache, doc.notes);
    return true;
}

// An answer written by `write` through a Writer: in pieces to `out` when the
// caller takes them (the answer is then empty), else as one text.
Result<std::string> written(const ipc::json::Writer::Sink* out, size_t expected_bytes,
                            const std::function<Status(ipc::json::Writer&)>& write) {
    if (out) {
        ipc::json::Writer w(*out);
        VORLA_CHECK(write(w));
        if (!w.finish()) return err("写出抽取结果失败");
        return std::string();
    }
    std::string text;
    text.reserve(expected_bytes);
    ipc::json::Writer w([&](std::string_view piece) {
        text.append(piece);
        return true;
    });
    VORLA_CHECK(write(w));
    w.finish();
    return text;
}

}  // namespace

Result<TenderText> load_tender_text(const AppDb& db, int64_t file_id, const extract::Job& job) {
    VORLA_TRY(auto src, text_source(db, file_id, job));
    if (src.cached) return TenderText{std::move(src.row), std::move(*src.cached), true};
    fs::path path = src.row.file_path;
    VORLA_TRY(auto doc, blocking<extract::ExtractedDoc>("抽取任务异常: ",
                                                        [&] { return extract::extract_document_cancellable(path, job); }));
    {
        VORLA_TRY(auto guard, db.conn());
        VORLA_CHECK(tender::save_text_cache(guard.get(), file_id, src.hash, doc));
    }
    return TenderText{std::move(src.row), std::move(doc), false};
}

Result<std::string> extract_text_reply(const AppDb& db, int64_t file_id, const extract::Job& job,
                                       const ipc::json::Writer::Sink* out) {
    VORLA_TRY(auto src, text_source(db, file_id, job));
    if (src.cached) {
        auto a = extract_text_answer(TenderText{std::move(src.row), std::move(*src.cached), true});
        size_t expected = 64 * 1024;
        for (const auto& p : a.doc.pages) expected += p.text.size() + 48;
        return written(out, expected, [&](ipc::json::Writer& w) -> Status {
            ipc::json::write_value(w, a);
            return {};
        });
    }
    // Each page goes to a temporary file as it is assembled; the cache rows and
    // the answer are then written from there one page at a time.
    extract::AssembledPages pages;
    extract::PageSink sink{[&](extract::ExtractedPage&& p) { return pages.put(p); }, [&] { pages.clear(); }};
    fs::path path = src.row.file_path;
    VORLA_TRY(auto doc, blocking<extract::ExtractedDoc>("抽取任务异常: ", [&] {
                  return extract::extract_document_cancellable(path, job, &sink);
              }));
    extract::ExtractedPage page;
    std::string page_json;
    auto read_back = [&](size_t i) { return pages.get(i, page, page_json); };
    {
        VORLA_TRY(auto guard, db.conn());
        VORLA_CHECK(tender::save_text_cache_pages(guard.get(), file_id, src.hash, doc, pages.size(),
                                                  [&](size_t i) { return read_back(i) ? &page : nullptr; }));
    }
    auto scan = tender::scan_summary(doc);
    // Room for the pages and what surrounds them (page lists, header samples).
    size_t expected = pages.json_bytes() + 64 * 1024;
    return written(out, expected, [&](ipc::json::Writer& w) -> Status {
        bool ok = write_extract_answer(w, doc, scan, false, pages.size(),
                                       [&](size_t i) { return read_back(i) ? &page_json : nullptr; });
        if (!ok) return err("读回抽取结果失败");
        return {};
    });
}

Result<std::optional<fs::path>> load_tender_file(const AppDb& db, int64_t file_id) {
    VORLA_TRY(auto row, read_row(db, file_id));
    if (extract::file_extension(row.file_path) == "ofd") return std::optional<fs::path>(fs::path(row.file_path));
    return std::optional<fs::path>{};
}

Result<fs::path> stored_copy_path(const AppDb& db, int64_t file_id) {
    VORLA_TRY(auto row, read_row(db, file_id));
    if (row.file_path.empty()) return err(kNoCopy);
    return fs::path(row.file_path);
}

Result<std::pair<fs::path, std::string>> tender_pdf_source(const AppDb& db, int64_t file_id) {
    VORLA_TRY(fs::path path, stored_copy_path(db, file_id));
    VORLA_TRY(auto row, read_row(db, file_id));
    std::string key = row.sha256;
    if (key.empty()) {
        VORLA_TRY(key, tender::file_sha256(path));
    }
    return std::make_pair(path, key);
}

// {"doc","scan","fromCache"}, and "notes" only when the reading has some to
// tell (write_extract_answer writes the same text).
void vorla_json_write(ipc::json::Writer& w, const ExtractTextAnswer& a) {
    w.begin_object();
    w.key("doc");
    ipc::json::write_value(w, a.doc);
    write_answer_tail(w, a.scan, a.from_cache, a.doc.notes);
}

ExtractTextAnswer extract_text_answer(TenderText t) {
    ExtractTextAnswer a;
    a.scan = tender::scan_summary(t.doc);
    a.doc = std::move(t.doc);
    a.from_cache = t.from_cache;
    return a;
}

Result<std::vector<OutlinePage>> outline(const fs::path& pdf) {
    VORLA_TRY(auto recs, pdf_view::pdf_pages(pdf));
    std::vector<OutlinePage> out;
    out.reserve(recs.size());
    for (auto& r : recs) {
        out.push_back({pdf_view::as_written(r.widthPt), pdf_view::as_written(r.heightPt), std::move(r.text)});
    }
    return out;
}

Result<std::vector<CompanyPage>> company_pages(const fs::path& pdf) {
    VORLA_TRY(auto recs, pdf_view::pdf_pages(pdf));
    std::vector<CompanyPage> out;
    out.reserve(recs.size());
    std::string stripped;
    for (size_t i = 0; i < recs.size(); ++i) {
        strip_ws_into(recs[i].text, stripped);
        out.push_back({i + 1, layout::count_scalars(stripped) >= 10, stripped.find("营业执照") != std::string::npos});
    }
    return out;
}

}  // namespace telka_desktop_lib::store::pdf_commands

namespace telka_desktop_lib::ipc {

namespace {

namespace pc = store::pdf_commands;

template <class T, class F>
Result<T> on_worker(const char* prefix, F&& fn) {
    return run_blocking([&]() -> Result<T> {
        try {
            return fn();
        } catch (const std::exception& e) {
            return err(std::string(prefix) + e.what());
        }
    });
}

}  // namespace

void register_pdf_handlers(Registry& reg) {
    reg.add("tender_extract_text", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("fileId"));
        store::extract::Job job;
        job.cancel = std::make_shared<std::atomic<bool>>(false);
        return pc::extract_text_reply(*db, id, job, c.body_out());
    });
    reg.add("tender_pdf_outline", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("fileId"));
        VORLA_TRY(auto src, pc::tender_pdf_source(*db, id));
        using Pages = std::vector<pc::OutlinePage>;
        VORLA_TRY(auto pages, on_worker<Pages>("读取原文件失败: ", [&]() -> Result<Pages> {
            VORLA_TRY(auto pdf, store::pdf_view::view_pdf_path(src.first, src.second));
            return pc::outline(pdf);
        }));
        return reply(pages);
    });
    reg.add("tender_pdf_page_boxes", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("fileId"));
        VORLA_TRY(uint32_t page, c.arg<uint32_t>("page"));
        VORLA_TRY(auto src, pc::tender_pdf_source(*db, id));
        VORLA_TRY(auto boxes, on_worker<std::vector<float>>("读取原文件失败: ", [&]() -> Result<std::vector<float>> {
            VORLA_TRY(auto pdf, store::pdf_view::view_pdf_path(src.first, src.second));
            return store::pdf_view::page_text_boxes(pdf, page);
        }));
        return reply(store::pdf_view::as_written(boxes));
    });
    reg.add("tender_pdf_page_image", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("fileId"));
        VORLA_TRY(uint32_t page, c.arg<uint32_t>("page"));
        VORLA_TRY(uint32_t width, c.arg<uint32_t>("width"));
        VORLA_TRY(auto src, pc::tender_pdf_source(*db, id));
        VORLA_TRY(auto jpeg, on_worker<std::vector<uint8_t>>("读取原文件失败: ", [&]() -> Result<std::vector<uint8_t>> {
            VORLA_TRY(auto pdf, store::pdf_view::view_pdf_path(src.first, src.second));
            return store::pdf_view::render_page_jpeg(pdf, page, width);
        }));
        return c.bytes(jpeg);
    });
    reg.add("company_pdf_pages", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string path, c.arg<std::string>("path"));
        VORLA_TRY(auto p, misc::pathguard::guard_read_file(path, {"pdf"}, "企业资料识别"));
        VORLA_TRY(auto pages, on_worker<std::vector<pc::CompanyPage>>("读取 PDF 失败: ", [&] { return pc::company_pages(p); }));
        // The picker asks for the thumbnails next: the first ones are made while the list travels.
        store::pdf_thumb::read_ahead_from_start(p, store::pdf_thumb::kPickerWidth, static_cast<uint32_t>(pages.size()));
        return reply(pages);
    });
    reg.add("company_pdf_page_image", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string path, c.arg<std::string>("path"));
        VORLA_TRY(uint32_t page, c.arg<uint32_t>("page"));
        VORLA_TRY(uint32_t width, c.arg<uint32_t>("width"));
        VORLA_TRY(auto p, misc::pathguard::guard_read_file(path, {"pdf"}, "企业资料识别"));
        VORLA_TRY(auto jpeg, on_worker<std::vector<uint8_t>>("渲染 PDF 失败: ",
                                                            [&] { return store::pdf_thumb::thumbnail_read_ahead(p, page, width); }));
        return c.bytes(jpeg);
    });
}

}  // namespace telka_desktop_lib::ipc
