#include "store/reading/toc_refresh.hpp"

#include "base/work_dirs.hpp"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <fstream>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "json/json_read.hpp"
#include "store/reading/doc_convert.hpp"
#include "store/reading/ofd_render_font.hpp"
#include "store/reading/uno_job.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace fs = std::filesystem;

namespace {

// Starts the suite in its own pipe and waits for the export (the file `go`
// appears once the copy is in place; `stop` when none will come), opens the
// copy and updates its indexes (a second pass only when the first moved the text after them).
// Reports the entries of the first index with their paragraph styles, and the
// page count, which the view answers at once after the update laid the
// document out.
constexpr const char* kScript = R"PY(
import uno

src, profile, pipe, go, stop = sys.argv[1:6]
began = time.monotonic()
ms = {}
def lap(name):
    ms[name] = int((time.monotonic() - began) * 1000)
proc = start_office(profile, pipe)
out = {}
try:
    ctx = connect_office(proc, pipe, lambda: stopped(stop))
    lap("start")
    if ctx is None or not handed_over(go, stop):
        # Nothing to refresh: the suite is not asked to end, it is ended.
        out = {"error": "导出没有交来文件" if stopped(stop) else "LibreOffice 没有响应"}
        proc.kill()
    else:
        lap("wait")
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        def refresh():
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), "_blank", 0, (pv("Hidden", True),))
            lap("load")
            n, passes = update_indexes(doc)
            lap("update")
            idx = doc.getDocumentIndexes()
            view = doc.getCurrentController()
            entries = []
            if n:
                paras = doc.getText().createTextCursorByRange(idx.getByIndex(0).getAnchor()).createEnumeration()
                while paras.hasMoreElements():
                    p = paras.nextElement()
                    entries.append([p.ParaStyleName, p.getString()])
            pages = int(view.getPropertyValue("PageCount"))
            lap("read")
            doc.close(True)
            return {"toc": n, "passes": passes, "pages": pages, "entries": entries, "ms": ms}
        out = on_main_thread(ctx, proc, refresh)
        try:
            desktop.terminate()
        except Exception:
            pass
except Exception as e:
    out = {"error": str(e)}
stop_office(proc)
print(json.dumps(out, ensure_ascii=False))
)PY";

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

std::optional<std::string> read_entry(zip_t* z, const char* name) {
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) != 0 || st.size > 256u * 1024 * 1024) return std::nullopt;
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f) return std::nullopt;
    std::string out(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = zip_fread(f, out.data(), out.size());
    zip_fclose(f);
    if (got < 0 || static_cast<std::size_t>(got) != out.size()) return std::nullopt;
    return out;
}

// Paragraph texts of a WordprocessingML part, in order.
std::vector<std::string> paragraph_texts(const std::string& xml) {
    std::vector<std::string> out;
    pugi::xml_document d;
    if (!d.load_buffer(xml.data(), xml.size())) return out;
    for (auto p : d.select_nodes("//*[local-name()='p']")) {
        std::string t;
        for (auto n : p.node().select_nodes(".//*[local-name()='t']")) t += n.node().text().get();
        if (!t.empty()) out.push_back(t);
    }
    return out;
}

// The text of one paragraph's markup, its runs joined.
std::string paragraph_text(std::string_view xml) {
    std::string out;
    for (const auto& t : paragraph_texts(std::string(xml))) out += t;
    return out;
}

std::string without_blanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    // No-break and ideographic spaces, as the suite may show them in entries.
    for (std::string_view blank : {std::string_view("\xC2\xA0"), std::string_view("\xE3\x80\x80")})
        for (auto at = out.find(blank); at != std::string::npos; at = out.find(blank, at)) out.erase(at, blank.size());
    return out;
}

// The value of attribute `attr` in the last `tag` element of `xml`, or `fallback`.
long last_attr(std::string_view xml, std::string_view tag, std::string_view attr, long fallback) {
    auto at = xml.rfind(tag);
    if (at == std::string_view::npos) return fallback;
    auto close = xml.find('>', at);
    std::string_view el = xml.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at);
    std::string key = " " + std::string(attr) + "=\"";
    auto k = el.find(key);
    if (k == std::string_view::npos) return fallback;
    try {
        return std::stol(std::string(el.substr(k + key.size())));
    } catch (...) {
        return fallback;
    }
}

// The width between the margins of the document's last section, in twips.
long text_width_of(std::string_view document_xml) {
    long page = last_attr(document_xml, "<w:pgSz ", "w:w", 11906);
    long left = last_attr(document_xml, "<w:pgMar ", "w:left", 1440);
    long right = last_attr(document_xml, "<w:pgMar ", "w:right", 1440);
    long w = page - left - right;
    return w > 1000 ? w : 9026;
}

// "Contents 3" → 3; 0 for any other paragraph of the index (its heading).
unsigned contents_level(std::string_view style) {
    constexpr std::string_view kPrefix = "Contents ";
    if (style.rfind(kPrefix, 0) != 0) return 0;
    unsigned n = 0;
    for (char c : style.substr(kPrefix.size())) {
        if (c < '0' || c > '9' || n > 100) return 0;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

Result<std::string> read_docx_entry(const fs::path& docx, const char* name) {
    int e = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(docx.c_str(), ZIP_RDONLY, &e));
    if (!z) return err("无法打开文件");
    auto x = read_entry(z.get(), name);
    if (!x) return err(std::string("缺少 ") + name);
    return std::move(*x);
}

// Puts `bytes` in place of one entry of the package at `docx` (libzip writes
// a temporary file beside it and renames it over the package on close).
Status replace_docx_entry(const fs::path& docx, const char* name, const std::string& bytes) {
    int e = 0;
    zip_t* z = zip_open(docx.c_str(), 0, &e);
    if (!z) return err("无法打开文件");
    zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    if (!s || zip_file_add(z, name, s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        if (s) zip_source_free(s);
        std::string m = zip_strerror(z);
        zip_discard(z);
        return err(m);
    }
    if (zip_close(z) != 0) {
        std::string m = zip_strerror(z);
        zip_discard(z);
        return err(m);
    }
    return {};
}

}  // namespace

Result<std::string> fill_contents(std::string_view xml, const std::vector<ContentsEntry>& entries, long text_width) {
    constexpr std::string_view kInstrOpen = "<w:instrText xml:space=\"preserve\">";
    constexpr std::string_view kHeadingOpen = "<w:p><w:pPr><w:pStyle w:val=\"Heading";
    std::size_t field = std::string_view::npos;
    for (auto at = xml.find(kInstrOpen); at != std::string_view::npos; at = xml.find(kInstrOpen, at + 1)) {
        auto body = xml.substr(at + kInstrOpen.size());
        auto text = util::trim_ws(body.substr(0, body.find('<')));
        if (text.rfind("TOC ", 0) == 0) {
            field = at;
            break;
        }
    }
    if (field == std::string_view::npos) return err("导出文件里没有目录域");
    const std::size_t p0 = xml.rfind("<w:p>", field);
    const std::size_t close = xml.find("</w:p>", field);
    if (p0 == std::string_view::npos || close == std::string_view::npos) return err("目录域段落不完整");
    const std::size_t p1 = close + 6;
    if (entries.empty()) return std::string(xml);
    const auto instr_at = field + kInstrOpen.size();
    const std::string_view instr = xml.substr(instr_at, xml.find("</w:instrText>", instr_at) - instr_at);

    // Headings in document order: where a bookmark would open and close, and their texts.
    struct Heading {
        std::size_t open, close;
        std::string text;
    };
    std::vector<Heading> headings;
    for (auto at = xml.find(kHeadingOpen); at != std::string_view::npos; at = xml.find(kHeadingOpen, at + 1)) {
        auto ppr_end = xml.find("</w:pPr>", at);
        auto end = xml.find("</w:p>", at);
        if (ppr_end == std::string_view::npos || end == std::string_view::npos || ppr_end > end) continue;
        headings.push_back({ppr_end + 8, end, without_blanks(paragraph_text(xml.substr(at, end + 6 - at)))});
    }
    long next_id = 1;
    for (auto at = xml.find("<w:bookmarkStart "); at != std::string_view::npos; at = xml.find("<w:bookmarkStart ", at + 1))
        next_id = std::max(next_id, last_attr(xml.substr(0, xml.find('>', at) + 1), "<w:bookmarkStart ", "w:id", 0) + 1);

    // Each entry takes the next heading whose text ends its own (the suite
    // puts the heading's number in front).
    std::vector<std::pair<std::size_t, std::string>> inserts;
    std::string paragraphs;
    std::size_t next_heading = 0;
    const std::string tab = "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" + std::to_string(text_width) +
                            "\"/></w:tabs>";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        std::string want = without_blanks(e.text);
        std::string anchor;
        for (std::size_t h = next_heading; h < headings.size(); ++h) {
            const std::string& t = headings[h].text;
            if (t.empty() || want.size() < t.size() || want.compare(want.size() - t.size(), t.size(), t) != 0) continue;
            anchor = "_Toc" + std::to_string(100000000 + next_id);
            std::string id = std::to_string(next_id++);
            inserts.emplace_back(headings[h].open, "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + anchor + "\"/>");
            inserts.emplace_back(headings[h].close, "<w:bookmarkEnd w:id=\"" + id + "\"/>");
            next_heading = h + 1;
            break;
        }
        std::string p = "<w:p><w:pPr><w:pStyle w:val=\"TOC" + std::to_string(e.level) + "\"/>" + tab + "</w:pPr>";
        if (i == 0)
            p += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>" + std::string(kInstrOpen) + std::string(instr) +
                 "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
        if (!anchor.empty()) p += "<w:hyperlink w:anchor=\"" + anchor + "\" w:history=\"1\">";
        p += "<w:r><w:t xml:space=\"preserve\">" + util::escape_text(e.text) + "</w:t></w:r>";
        if (!e.page.empty()) p += "<w:r><w:tab/></w:r><w:r><w:t>" + util::escape_text(e.page) + "</w:t></w:r>";
        if (!anchor.empty()) p += "</w:hyperlink>";
        if (i + 1 == entries.size()) p += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
        paragraphs += p + "</w:p>";
    }
    inserts.emplace_back(p0, std::move(paragraphs));
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    out.reserve(xml.size() + inserts.size() * 64 + entries.size() * 256);
    std::size_t from = 0;
    for (auto& [pos, text] : inserts) {
        if (pos == p0) {
            out.append(xml.substr(from, p0 - from));
            out += text;
            from = p1;
            continue;
        }
        // A heading inside the replaced paragraph cannot be: the field paragraph holds no heading.
        out.append(xml.substr(from, pos - from));
        out += text;
        from = pos;
    }
    out.append(xml.substr(from));
    return out;
}

std::string alias_fontconfig() {
    std::string x = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                    "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n";
    for (const auto& g : ofd::render::family_aliases()) {
        std::vector<std::string> names = g.keys;
        if (!g.families.empty()) names.push_back(g.families.front());
        for (const auto& key : names) {
            x += "<alias binding=\"same\"><family>" + util::escape_text(key) + "</family><prefer>";
            for (std::size_t i = 1; i < g.families.size(); ++i) x += "<family>" + util::escape_text(g.families[i]) + "</family>";
            x += "</prefer></alias>\n";
        }
    }
    // The upper-case spellings of the GB2312 families as Word writes them.
    for (const char* pair : {"仿宋_GB2312|仿宋", "楷体_GB2312|楷体"}) {
        std::string p(pair);
        auto bar = p.find('|');
        x += "<alias binding=\"same\"><family>" + p.substr(0, bar) + "</family><prefer><family>" + p.substr(bar + 1) +
             "</family></prefer></alias>\n";
    }
    return x + "</fontconfig>\n";
}

struct TocRefreshRun::State {
    std::thread worker;
    std::promise<void> ready_promise;
    std::shared_future<void> ready = ready_promise.get_future().share();
    // Set by the worker before `ready`.
    ConverterProbe probe;
    std::optional<fs::path> work;
    std::string work_error;
    // Set by the worker when the script ends.
    Status ran;
    bool handed = false;
};

TocRefreshRun::TocRefreshRun() : state_(std::make_unique<State>()) {
    State* s = state_.get();
    s->worker = std::thread([s] {
        s->probe = probe_converters(false);
        if (!s->probe.available || !s->probe.name) {
            s->ready_promise.set_value();
            return;
        }
        auto work = make_work_dir();
        if (!work.ok()) {
            s->work_error = work.error();
            s->ready_promise.set_value();
            return;
        }
        s->work = *work;
        seed_office_profile(*s->work);
        s->ready_promise.set_value();
        s->ran = run_uno_script(*s->work, "toc.py", kScript,
                                {(*s->work / "source.docx").string(), "file://" + (*s->work / "profile").string(),
                                 uno_pipe_name("vorla_toc_"), (*s->work / "go").string(), (*s->work / "stop").string()},
                                job_timeout_secs(), "目录刷新");
    });
}

TocRefreshRun::~TocRefreshRun() {
    if (!state_) return;
    state_->ready.wait();
    if (state_->work && !state_->handed) std::ofstream(*state_->work / "stop").put('\n');
    if (state_->worker.joinable()) state_->worker.join();
    if (state_->work) lib::remove_owned_temp_dir(*state_->work);
}

bool TocRefreshRun::available() {
    state_->ready.wait();
    return state_->probe.available && state_->probe.name;
}

Result<TocRefresh> refresh_toc(const fs::path& docx) { return TocRefreshRun().finish(docx); }

Result<TocRefresh> TocRefreshRun::finish(const fs::path& docx) {
    State& st = *state_;
    if (st.handed) return err("目录刷新已经交过文件");
    if (!available()) return err(st.probe.hint.empty() ? std::string(kNoOffice) : st.probe.hint);
    if (!st.work) return err(st.work_error);
    const fs::path work = *st.work;
    const auto t0 = std::chrono::steady_clock::now();
    TocRefresh out;
    out.converter = *st.probe.name;
    std::error_code ec;
    // The copy goes in under another name and is renamed: the suite never sees half of it.
    fs::copy_file(docx, work / "source.docx.part", fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(work / "source.docx.part", work / "source.docx", ec);
    st.handed = true;
    if (ec) {
        std::ofstream(work / "stop").put('\n');
        st.worker.join();
        return err("写转换作业失败: " + ec.message());
    }
    std::ofstream(work / "go").put('\n');
    st.worker.join();
    VORLA_CHECK(st.ran);
    std::string report;
    {
        std::ifstream f(work / "stdout.txt");
        std::stringstream s;
        s << f.rdbuf();
        report = s.str();
    }
    auto j = ipc::json::parse_or_discarded(report);
    if (j.is_discarded() || !j.is_object()) return err(out.converter + " 没有给出刷新结果");
    if (auto e = j.find("error"); e != j.end()) return err(e->is_string() ? e->get<std::string>() : e->dump());
    keep_office_profile(work);
    auto num = [&](const char* key) -> std::int64_t {
        auto v = j.find(key);
        return v != j.end() && v->is_number_integer() ? v->get<std::int64_t>() : 0;
    };
    out.tocUpdated = num("toc");
    out.passes = num("passes");
    out.wordPages = num("pages");
    // Where the refresh spends its time (milliseconds since the job began).
    if (auto ms = j.find("ms"); ms != j.end() && ms->is_object()) spdlog::info("目录刷新各段累计耗时（ms）：{}，索引更新 {} 遍", ms->dump(), out.passes);
    auto elapsed = [&] {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    };
    if (out.tocUpdated <= 0) {
        out.elapsedMs = elapsed();
        return out;
    }
    std::vector<ContentsEntry> entries;
    if (auto list = j.find("entries"); list != j.end() && list->is_array()) {
        for (const auto& row : *list) {
            if (!row.is_array() || row.size() != 2 || !row[0].is_string() || !row[1].is_string()) continue;
            unsigned level = contents_level(row[0].get<std::string>());
            if (level == 0) continue;
            std::string line = row[1].get<std::string>();
            ContentsEntry e;
            e.level = level;
            auto tab = line.rfind('\t');
            e.text = tab == std::string::npos ? line : line.substr(0, tab);
            if (tab != std::string::npos) e.page = std::string(util::trim_ws(line.substr(tab + 1)));
            entries.push_back(std::move(e));
        }
    }
    const std::string fail = out.converter + " 给出的目录无法写入，已保留原件：";
    auto document = read_docx_entry(docx, "word/document.xml");
    if (!document.ok()) return err(fail + document.error());
    auto filled = fill_contents(*document, entries, text_width_of(*document));
    if (!filled.ok()) return err(fail + filled.error());
    // The filled copy is made beside the export and renamed over it, so a
    // failure on the way leaves the export as it was.
    fs::path tmp = docx;
    tmp.replace_extension("docx.toc-tmp");
    fs::copy_file(docx, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) return err("写入刷新后的文件失败，已保留原件：" + ec.message());
    auto drop_tmp = [&] {
        std::error_code ignore;
        fs::remove(tmp, ignore);
    };
    if (auto st = replace_docx_entry(tmp, "word/document.xml", *filled); !st.ok()) {
        drop_tmp();
        return err(fail + st.error());
    }
    if (auto st = check_docx(tmp); !st.ok()) {
        drop_tmp();
        return err(fail + st.error());
    }
    fs::rename(tmp, docx, ec);
    if (ec) {
        drop_tmp();
        return err("替换原文件失败（可能正被 Word/WPS 打开），已保留原件：" + ec.message());
    }
    out.elapsedMs = elapsed();
    return out;
}

}  // namespace telka_desktop_lib::store::pdfconv
