// The office program's export job: LibreOffice driven through Python-UNO in a
// private profile, refreshing the contents before it exports, and reporting
// through a small JSON result file that the strict reader checks.
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/work_dirs.hpp"
#include "store/pdfconv/pdf_cache.hpp"
#include "store/pdfconv/pdfconv.hpp"
#include "store/reading/pdfium.hpp"
#include "store/reading/toc_refresh.hpp"
#include "store/reading/uno_job.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace {

// After the shared prelude; argv: source, target, result file, profile URL,
// pipe name, mode, and the two files that say the source is in place ("go")
// or will not come ("stop"): a job started ahead of its file waits for one.
constexpr const char* kJobScript = R"PY(
src, dst, result, profile, pipe, mode, go, stop = sys.argv[1:9]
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
    ctx = connect_office(proc, pipe, lambda: stopped(stop))
    if ctx is None or not handed_over(go, stop):
        # Nothing to convert: the suite is not asked to end, it is ended.
        out["error"] = "导出没有交来文件" if stopped(stop) else "LibreOffice 没有响应"
        proc.kill()
    elif mode != "pdf":
        out["error"] = "LibreOffice 不能直接保存 OFD"
    else:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        def convert():
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), "_blank", 0, (pv("Hidden", True),))
            if doc is None:
                out["error"] = "无法打开文档"
                return
            n, passes = update_indexes(doc)
            pages = int(doc.getCurrentController().getPropertyValue("PageCount"))
            doc.storeToURL(uno.systemPathToFileUrl(dst), (pv("FilterName", "writer_pdf_Export"),))
            doc.close(True)
            out.update({"ok": True, "wordPages": pages, "tocUpdated": n})
        on_main_thread(ctx, proc, convert)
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

// A PDF job whose office program was started ahead of its file (while the
// export builds the .docx), waiting for it in its work folder.
struct WarmJob {
    std::thread worker;
    std::promise<void> ready_promise;
    std::shared_future<void> ready = ready_promise.get_future().share();
    // Set by the worker before `ready`: the folder when the program was started.
    std::optional<fs::path> work;
    std::string prog_id;
    // Set by the worker when the script ends.
    Status ran;
    bool taken = false;  // under g_warm_mu
};

std::mutex g_warm_mu;
std::shared_ptr<WarmJob> g_warm;  // the one job waiting for a file, if any

// The waiting job for `prog_id`, taken for this conversion; null when none.
std::shared_ptr<WarmJob> take_warm_job(const std::string& prog_id) {
    std::shared_ptr<WarmJob> job;
    {
        std::lock_guard lk(g_warm_mu);
        if (!g_warm) return nullptr;
        job = std::move(g_warm);
        g_warm.reset();
        job->taken = true;
    }
    job->ready.wait();
    if (!job->work || job->prog_id != prog_id) {
        // Started for another program, or not started: it is told to stop and left.
        if (job->work) std::ofstream(*job->work / "stop").put('\n');
        if (job->worker.joinable()) job->worker.join();
        if (job->work) lib::remove_owned_temp_dir(*job->work);
        return nullptr;
    }
    return job;
}

void write_mark(const fs::path& p) { std::ofstream(p).put('\n'); }

std::vector<std::string> job_args(const fs::path& work, const fs::path& produced, const std::string& mode) {
    return {(work / "source.docx").string(), produced.string(),    (work / "result.json").string(),
            "file://" + (work / "profile").string(), uno_pipe_name("vorla_job_"), mode,
            (work / "go").string(),             (work / "stop").string()};
}

}  // namespace

ConvServices& conv_services() {
    static ConvServices s = default_services();
    return s;
}

void reset_conv_services() { conv_services() = default_services(); }

std::uint64_t script_timeout() { return job_timeout_secs(); }

OfficeWarmStart::OfficeWarmStart() {
    auto job = std::make_shared<WarmJob>();
    // The thread is in place before another export can take the job.
    std::lock_guard lk(g_warm_mu);
    if (g_warm) return;  // one waiting job at a time
    job_ = job;
    g_warm = job;
    job->worker = std::thread([job] {
        // The first export of a process would otherwise wait for the probe
        // (the program started once just to print its version, a fifth of a
        // second) before starting the program for the job. With the program
        // on PATH the job starts at once and the probe runs beside it; the
        // conversion that takes the job asks the probe first, as before, and
        // a program the probe refuses leaves the job untaken and stopped.
        std::jthread prober;  // joined when the worker ends
        if (auto cached = cached_probe()) {
            if (!cached->available || cached->prog_id != std::optional<std::string>(kSofficeProgram)) {
                job->ready_promise.set_value();
                return;
            }
        } else if (!office_program_on_path()) {
            job->ready_promise.set_value();
            return;
        } else {
            prober = std::jthread([] { (void)probe_converters(false); });
        }
        auto work = make_private_dir("vorla-pdfconv-");
        if (!work.ok()) {
            job->ready_promise.set_value();
            return;
        }
        job->work = *work;
        job->prog_id = kSofficeProgram;
        seed_office_profile(*work);
        job->ready_promise.set_value();
        job->ran = run_uno_script(*work, "job.py", kJobScript, job_args(*work, *work / "out.pdf", "pdf"),
                                  script_timeout(), "转换");
    });
}

OfficeWarmStart::~OfficeWarmStart() {
    auto job = std::static_pointer_cast<WarmJob>(job_);
    if (!job) return;
    {
        std::lock_guard lk(g_warm_mu);
        if (job->taken) return;  // the conversion that took it finishes it
        if (g_warm == job) g_warm.reset();
    }
    job->ready.wait();
    if (job->work) write_mark(*job->work / "stop");
    if (job->worker.joinable()) job->worker.join();
    if (job->work) lib::remove_owned_temp_dir(*job->work);
}

Result<OfficeJobOutcome> run_office_job(const std::string& mode, const fs::path& source, const fs::path& target,
                                        std::uint64_t limit_secs) {
    ConverterProbe probe = conv_services().probe();
    if (!probe.available || !probe.name || !probe.prog_id)
        return err(probe.hint.empty() ? std::string(kNoOffice) : probe.hint);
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
    // A program started while the export was built takes the file if it is there.
    std::shared_ptr<WarmJob> warm = mode == "pdf" ? take_warm_job(outcome.prog_id) : nullptr;
    fs::path work;
    if (warm) {
        work = *warm->work;
        spdlog::info("{} 已在生成 Word 时启动，接过这份文件", outcome.name);
    } else {
        VORLA_TRY(work, make_private_dir("vorla-pdfconv-"));
    }
    DirRemover remover(work);
    // The program sees a copy under a fixed plain name, never the user's path;
    // it is made under another name, so a waiting program never sees half of it.
    fs::copy_file(source, work / "source.docx.part", fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(work / "source.docx.part", work / "source.docx", ec);
    if (ec) {
        if (warm) {
            write_mark(work / "stop");
            warm->worker.join();
        }
        return err("写转换作业失败: " + ec.message());
    }
    write_mark(work / "go");
    fs::path produced = work / (mode == "ofd" ? "out.ofd" : "out.pdf");
    if (warm) {
        warm->worker.join();
        VORLA_CHECK(warm->ran);
    } else {
        seed_office_profile(work);
        VORLA_CHECK(run_uno_script(work, "job.py", kJobScript, job_args(work, produced, mode), limit_secs, "转换"));
    }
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
