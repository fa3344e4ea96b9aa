// The office program's export job: LibreOffice driven through Python-UNO in a
// private profile, refreshing the contents before it exports, and reporting
// through a small JSON result file that the strict reader checks.
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "store/pdfconv/pdf_cache.hpp"
#include "store/pdfconv/pdfconv.hpp"
#include "store/reading/pdfium.hpp"
#include "store/reading/toc_refresh.hpp"
#include "store/reading/uno_job.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace {

// After the shared prelude; argv: source, target, result file, profile URL, pipe name, mode.
constexpr const char* kJobScript = R"PY(
src, dst, result, profile, pipe, mode = sys.argv[1:7]
out = {"ok": False, "error": "", "wordPages": 0, "method": "uno", "tocUpdated": 0}
def finish():
    with open(result, "w", encoding="utf-8") as f:
        f.write(json.dumps(out, ensure_ascii=False))
try:
    import uno
    from com.sun.star.beans import PropertyValue
except Exception as e:
    out["error"] = "缺少 Python-UNO：%s" % e
    finish()
    sys.exit(0)
proc = start_office(profile, pipe)
try:
    ctx = connect_office(proc, pipe)
    if ctx is None:
        out["error"] = "LibreOffice 没有响应"
    elif mode != "pdf":
        out["error"] = "LibreOffice 不能直接保存 OFD"
    else:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), "_blank", 0, (pv("Hidden", True),))
        if doc is None:
            out["error"] = "无法打开文档"
        else:
            n, passes = update_indexes(doc)
            pages = int(doc.getCurrentController().getPropertyValue("PageCount"))
            doc.storeToURL(uno.systemPathToFileUrl(dst), (pv("FilterName", "writer_pdf_Export"),))
            doc.close(True)
            out.update({"ok": True, "wordPages": pages, "tocUpdated": n})
        try:
            desktop.terminate()
        except Exception:
            pass
except Exception as e:
    out["error"] = str(e)
stop_office(proc)
finish()
)PY";

std::string read_capped(const fs::path& p, std::size_t cap) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return {};
    std::string s(cap, '\0');
    f.read(s.data(), static_cast<std::streamsize>(cap));
    s.resize(static_cast<std::size_t>(f.gcount()));
    return s;
}

std::string last_text_line(const std::string& text) {
    std::istringstream ss(text);
    std::string line, last;
    while (std::getline(ss, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    return last;
}

ConvServices default_services() {
    ConvServices s;
    s.probe = [] { return probe_converters(false); };
    s.office_job = run_office_job;
    s.pdf_engine_ready = [] { return pdfium::ensure_bound() == pdfium::PdfiumStatus::Bound; };
    s.typeset = [](std::string_view docx, const fs::path& out) { return typeset::typeset_docx(docx, out); };
    return s;
}

}  // namespace

ConvServices& conv_services() {
    static ConvServices s = default_services();
    return s;
}

void reset_conv_services() { conv_services() = default_services(); }

std::uint64_t script_timeout() { return job_timeout_secs(); }

Result<OfficeJobOutcome> run_office_job(const std::string& mode, const fs::path& source, const fs::path& target,
                                        std::uint64_t limit_secs) {
    ConverterProbe probe = conv_services().probe();
    if (!probe.available || !probe.name || !probe.prog_id)
        return err(probe.hint.empty() ? "本机没有可用的 Word / WPS" : probe.hint);
    OfficeJobOutcome outcome{*probe.name, *probe.prog_id, 0, 0};
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return err("找不到要转换的 Word 文件");
    VORLA_CHECK(check_docx(source));
    // The same bytes through the same job a few minutes ago: that PDF, without
    // starting the program again (the OFD export after the PDF export).
    std::optional<std::string> key;
    if (mode == "pdf") key = office_pdf_key(source, std::string(uno_prelude()) + kJobScript + "\n" + outcome.prog_id);
    if (key) {
        if (auto hit = take_office_pdf(*key, target)) {
            spdlog::info("沿用 {} 分钟内同一份 Word 的 PDF（{} 页），未再启动 {}", kOfficePdfLifetime.count(),
                         hit->word_pages, outcome.name);
            outcome.word_pages = hit->word_pages;
            outcome.toc_updated = hit->toc_updated;
            return outcome;
        }
    }
    VORLA_TRY(fs::path work, make_private_dir("vorla-pdfconv-"));
    DirRemover remover(work);
    // The program sees a copy under a fixed plain name, never the user's path.
    fs::copy_file(source, work / "source.docx", fs::copy_options::overwrite_existing, ec);
    if (ec) return err("写转换作业失败: " + ec.message());
    fs::path produced = work / (mode == "ofd" ? "out.ofd" : "out.pdf");
    seed_office_profile(work);
    VORLA_CHECK(run_uno_script(work, "job.py", kJobScript,
                               {(work / "source.docx").string(), produced.string(), (work / "result.json").string(),
                                "file://" + (work / "profile").string(), uno_pipe_name("vorla_job_"), mode},
                               limit_secs, "转换"));
    if (!fs::exists(work / "result.json", ec)) {
        std::string why = last_text_line(read_capped(work / "stderr.txt", 64 * 1024));
        return err(outcome.name + " 转换失败：" + (why.empty() ? "没有写出转换结果" : why));
    }
    auto result = read_ps_result(read_capped(work / "result.json", 1 << 20));
    if (!result.ok()) return err(outcome.name + " 的转换结果无法读取：" + result.error());
    if (!result->ok) return err(outcome.name + " 转换失败：" + (result->error.empty() ? "未知错误" : result->error));
    if (!fs::is_regular_file(produced, ec)) return err(outcome.name + " 转换失败：没有生成文件");
    keep_office_profile(work);
    fs::rename(produced, target, ec);
    if (ec) return err(outcome.name + " 转换失败：" + ec.message());
    outcome.word_pages = result->word_pages;
    outcome.toc_updated = result->toc_updated;
    if (key) keep_office_pdf(*key, target, {outcome.word_pages, outcome.toc_updated});
    return outcome;
}

Result<ConversionReport> convert_to_pdf(const fs::path& docx, const fs::path& target) {
    std::uint64_t limit = script_timeout();
    auto start = std::chrono::steady_clock::now();
    VORLA_TRY(fs::path work, make_private_dir("vorla-pdfconv-"));
    DirRemover remover(work);
    fs::path pdf = work / "bid.pdf";
    VORLA_TRY(OfficeJobOutcome job, conv_services().office_job("pdf", docx, pdf, limit));
    std::error_code ec;
    auto size = fs::file_size(pdf, ec);
    if (ec) return err("转换后找不到 PDF: " + ec.message());
    if (size == 0) return err("转换生成了空 PDF，请重试");
    ConversionReport r;
    r.converter = job.name;
    r.prog_id = job.prog_id;
    r.bytes = size;
    r.word_pages = job.word_pages;
    r.pages = static_cast<std::int64_t>(pdf_page_count(pdf));
    r.elapsed_ms = elapsed_ms_since(start);
    r.pages_match = pages_agree(r.word_pages, r.pages);
    VORLA_CHECK(place_file(pdf, target));
    return r;
}

}  // namespace telka_desktop_lib::store::pdfconv
