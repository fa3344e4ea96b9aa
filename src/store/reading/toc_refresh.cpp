#include "store/reading/toc_refresh.hpp"

#include "base/work_dirs.hpp"

#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "json/json_read.hpp"
#include "store/reading/doc_convert.hpp"
#include "store/reading/ofd_render_font.hpp"
#include "store/reading/uno_job.hpp"
#include "util/markup.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace fs = std::filesystem;

namespace {

// Opens the export with the suite in its own pipe, updates every index twice
// (page numbers settle after the first pass), stores a copy and reports. The
// page count comes from the stored copy's properties: asking the view for it
// costs a layout pass of its own.
constexpr const char* kScript = R"PY(
import uno
from com.sun.star.beans import PropertyValue

src, dst, profile, pipe = sys.argv[1:5]
began = time.monotonic()
ms = {}
def lap(name):
    ms[name] = int((time.monotonic() - began) * 1000)
proc = start_office(profile, pipe)
out = {}
try:
    ctx = connect_office(proc, pipe)
    lap("start")
    if ctx is None:
        out = {"error": "LibreOffice 没有响应"}
    else:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), "_blank", 0, (pv("Hidden", True),))
        lap("load")
        idx = doc.getDocumentIndexes()
        n = idx.getCount()
        for k in range(2):
            for i in range(n):
                idx.getByIndex(i).update()
            doc.refresh()
            lap("update%d" % (k + 1))
        doc.storeToURL(uno.systemPathToFileUrl(dst), (pv("FilterName", "MS Word 2007 XML"),))
        lap("store")
        doc.close(True)
        out = {"toc": n, "ms": ms}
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

std::string all_texts(zip_t* z, std::string_view prefix) {
    std::string out;
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        if (!name || std::string_view(name).rfind(prefix, 0) != 0) continue;
        if (auto x = read_entry(z, name))
            for (auto& t : paragraph_texts(*x)) out += t + "\n";
    }
    return out;
}

// The refreshed copy must still carry every text of the export's body, in
// order, and the texts of its header and footer.
Status same_texts(const fs::path& original, const fs::path& refreshed) {
    int e = 0;
    std::unique_ptr<zip_t, ZipCloser> a(zip_open(original.c_str(), ZIP_RDONLY, &e));
    std::unique_ptr<zip_t, ZipCloser> b(zip_open(refreshed.c_str(), ZIP_RDONLY, &e));
    if (!a || !b) return err("无法打开文件");
    auto doc = read_entry(a.get(), "word/document.xml");
    auto doc2 = read_entry(b.get(), "word/document.xml");
    if (!doc || !doc2) return err("缺少正文");
    std::string body;
    for (auto& t : paragraph_texts(*doc2)) body += t + "\n";
    std::size_t at = 0;
    for (const auto& t : paragraph_texts(*doc)) {
        auto hit = body.find(t, at);
        if (hit == std::string::npos) return err("正文文字缺失：" + t.substr(0, 60));
        at = hit + t.size();
    }
    std::string headers = all_texts(b.get(), "word/header");
    std::string footers = all_texts(b.get(), "word/footer");
    for (const char* part : {"word/header1.xml", "word/footer1.xml"}) {
        auto x = read_entry(a.get(), part);
        if (!x) continue;
        pugi::xml_document d;
        if (!d.load_buffer(x->data(), x->size())) continue;
        const std::string& hay = part[5] == 'h' ? headers : footers;
        for (auto n : d.select_nodes("//*[local-name()='t']")) {
            std::string t = n.node().text().get();
            if (!t.empty() && hay.find(t) == std::string::npos) return err("页眉页脚文字缺失：" + t);
        }
    }
    return {};
}

// The page count the suite wrote into the stored copy's properties, 0 when
// it wrote none.
std::int64_t stored_page_count(const fs::path& docx) {
    int e = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(docx.c_str(), ZIP_RDONLY, &e));
    if (!z) return 0;
    auto app = read_entry(z.get(), "docProps/app.xml");
    pugi::xml_document d;
    if (!app || !d.load_buffer(app->data(), app->size())) return 0;
    auto pages = d.select_node("//*[local-name()='Pages']");
    return pages ? pages.node().text().as_llong(0) : 0;
}

// The suite writes its own document properties; the export's neutral ones
// go back in so no author, company or user is named.
Status restore_properties(const fs::path& original, const fs::path& refreshed) {
    int e = 0;
    std::unique_ptr<zip_t, ZipCloser> a(zip_open(original.c_str(), ZIP_RDONLY, &e));
    if (!a) return err("无法打开原文件");
    auto core = read_entry(a.get(), "docProps/core.xml");
    auto app = read_entry(a.get(), "docProps/app.xml");
    if (!core || !app) return err("原文件缺少文档属性");
    zip_t* b = zip_open(refreshed.c_str(), 0, &e);
    if (!b) return err("无法打开刷新后的文件");
    for (auto [name, bytes] : {std::pair<const char*, const std::string*>{"docProps/core.xml", &*core},
                               {"docProps/app.xml", &*app}}) {
        zip_source_t* s = zip_source_buffer(b, bytes->data(), bytes->size(), 0);
        if (!s || zip_file_add(b, name, s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (s) zip_source_free(s);
            std::string m = zip_strerror(b);
            zip_discard(b);
            return err(m);
        }
    }
    if (zip_close(b) != 0) {
        std::string m = zip_strerror(b);
        zip_discard(b);
        return err(m);
    }
    return {};
}

}  // namespace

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

Result<TocRefresh> refresh_toc(const fs::path& docx) {
    auto t0 = std::chrono::steady_clock::now();
    ConverterProbe probe = probe_converters(false);
    if (!probe.available || !probe.name) return err(probe.hint.empty() ? "本机没有可用的 Word/WPS" : probe.hint);
    TocRefresh out;
    out.converter = *probe.name;
    VORLA_TRY(fs::path work, make_work_dir());
    lib::OwnedTempDir rm{work};
    std::error_code ec;
    fs::copy_file(docx, work / "source.docx", fs::copy_options::overwrite_existing, ec);
    if (ec) return err("写转换作业失败: " + ec.message());
    seed_office_profile(work);
    std::string profile = "file://" + (work / "profile").string();
    VORLA_CHECK(run_uno_script(work, "toc.py", kScript,
                               {(work / "source.docx").string(), (work / "toc.docx").string(), profile,
                                uno_pipe_name("vorla_toc_")},
                               job_timeout_secs(), "目录刷新"));
    std::string report;
    {
        std::ifstream f(work / "stdout.txt");
        std::stringstream s;
        s << f.rdbuf();
        report = s.str();
    }
    auto j = ipc::json::parse_or_discarded(report);
    if (j.is_discarded() || !j.is_object()) return err(out.converter + " 没有给出刷新结果");
    if (j.contains("error")) return err(j["error"].get<std::string>());
    keep_office_profile(work);
    out.tocUpdated = j.value("toc", 0);
    // Where the refresh spends its time (milliseconds since the job began).
    if (auto ms = j.find("ms"); ms != j.end() && ms->is_object()) spdlog::info("目录刷新各段累计耗时（ms）：{}", ms->dump());
    auto elapsed = [&] {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    };
    if (out.tocUpdated <= 0) {
        out.elapsedMs = elapsed();
        return out;
    }
    fs::path fresh = work / "toc.docx";
    if (auto st = check_docx(fresh); !st.ok()) return err(out.converter + " 回存的文件不可用，已保留原件：" + st.error());
    if (auto st = same_texts(docx, fresh); !st.ok())
        return err(out.converter + " 回存的文件不可用，已保留原件：" + st.error());
    out.wordPages = stored_page_count(fresh);
    if (auto st = restore_properties(docx, fresh); !st.ok())
        return err(out.converter + " 回存的文件不可用，已保留原件：" + st.error());
    fs::path tmp = docx;
    tmp.replace_extension("docx.toc-tmp");
    fs::copy_file(fresh, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) return err("写入刷新后的文件失败，已保留原件：" + ec.message());
    fs::rename(tmp, docx, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(tmp, ignore);
        return err("替换原文件失败（可能正被 Word/WPS 打开），已保留原件：" + ec.message());
    }
    out.elapsedMs = elapsed();
    return out;
}

}  // namespace telka_desktop_lib::store::pdfconv
