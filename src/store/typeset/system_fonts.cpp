/*
 * Looks up a fixed table of well-known fonts in the machine's font folders, describes the result
 * as JSON, and reads single font files on request. Both listing and reading take their folders
 * from system_font_dirs, which uses the override if one is set and otherwise environment variables
 * and fixed paths. Listing tries a row's file names first and may then fall back to a substitute
 * from the font index; reading accepts font files within those folders. The override is shared by
 * the whole process and guarded by a mutex, and the folders are worked out afresh on each call, so
 * a change takes effect at the next one.
 */
#include "store/typeset/system_fonts.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "json/json_write.hpp"
#include "store/ofd/fontembed.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::typeset {

void vorla_json_write(ipc::json::Writer& w, const FoundFont& f) {
    w.begin_object();
    w.key("name");
    w.value(f.name);
    w.key("path");
    w.value(f.path);
    w.key("aliases");
    ipc::json::write_value(w, f.aliases);
    w.key("fallback");
    w.value(f.fallback);
    // Written for a face other than the first; a reader must take a missing key as 0.
    if (f.faceIndex != 0) {
        w.key("faceIndex");
        w.value(uint64_t{f.faceIndex});
    }
    w.end_object();
}

VORLA_JSON_DEFINE_WRITE(SystemFonts, "SystemFonts",
                        json::req("fonts", &SystemFonts::fonts),
                        json::req("dirs", &SystemFonts::dirs),
                        json::req("missing", &SystemFonts::missing),
                        json::req("hasCjk", &SystemFonts::hasCjk))

namespace {

// files lists names to look for in order of preference, and aliases holds other family names that
// lead to the same row. The pointers refer to string literals, so they never expire.
struct KnownFont {
    const char* name;
    std::vector<const char*> files;
    std::vector<const char*> aliases;
    const char* fallback;
};

// The order of rows is the order of the fonts in the result. File names are compared by the file
// system as spelled here, so where case matters deng.ttf doesn't match Deng.ttf. The table is
// built on first use.
const std::vector<KnownFont>& known_fonts() {
    static const std::vector<KnownFont> rows{
        {"Calibri", {"calibri.ttf"}, {}, "latin"},
        {"Cambria", {"cambria.ttc", "cambria.ttf"}, {}, "latin"},
        {"Arial", {"arial.ttf"}, {}, "latin"},
        {"Times New Roman", {"times.ttf"}, {"Times"}, "latin"},
        {"Consolas", {"consola.ttf"}, {}, "latin"},
        {"Courier New", {"cour.ttf"}, {}, "latin"},
        {"Georgia", {"georgia.ttf"}, {}, "latin"},
        {"Verdana", {"verdana.ttf"}, {}, "latin"},
        {"Tahoma", {"tahoma.ttf"}, {}, "latin"},
        {"Segoe UI", {"segoeui.ttf"}, {}, "latin"},
        {"Impact", {"impact.ttf"}, {}, "latin"},
        {"Arial Black", {"ariblk.ttf"}, {}, "latin"},
        {"DengXian", {"Deng.ttf"}, {"等线", "等线 Light", "DengXian Light"}, "cjk"},
        {"SimSun", {"simsun.ttc"}, {"宋体", "新宋体", "NSimSun", "华文宋体", "STSong", "华文中宋", "STZhongsong"}, "cjk"},
        {"Microsoft YaHei", {"msyh.ttc"}, {"微软雅黑", "msyh", "Microsoft YaHei UI"}, "cjk"},
        {"SimHei",
         {"simhei.ttf"},
         {"黑体", "华文黑体", "STHeiti", "华文细黑", "STXihei", "思源黑体", "Source Han Sans", "方正兰亭黑简体",
          "方正兰亭粗黑简体", "方正大黑简体"},
         "cjk"},
        {"KaiTi", {"simkai.ttf"}, {"楷体", "楷体_GB2312", "KaiTi_GB2312", "华文楷体", "STKaiti"}, "cjk"},
        {"FangSong", {"simfang.ttf"}, {"仿宋", "仿宋_GB2312", "FangSong_GB2312", "华文仿宋", "STFangsong"}, "cjk"},
        {"Microsoft YaHei Light", {"msyhl.ttc"}, {"微软雅黑 Light"}, "cjk"},
    };
    return rows;
}

// Installed faces that keep the advance widths of the Windows Latin families,
// so that a page measured here breaks its lines where Word does.
const char* metric_twin(std::string_view name) {
    // Names must match exactly. Families without a twin give null, which the caller has to test
    // before making a string of it.
    if (name == "Calibri") return "Carlito";
    if (name == "Cambria") return "Caladea";
    if (name == "Arial") return "Liberation Sans";
    if (name == "Times New Roman") return "Liberation Serif";
    if (name == "Courier New") return "Liberation Mono";
    return nullptr;
}

bool is_file(const fs::path& p) {
    // With an error code, a path that can't be examined counts as no file instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Looks in the folder itself, then one level down: truetype/arial.ttf is found,
// truetype/core/arial.ttf is not. If several subfolders hold a match, the directory's own order
// decides.
std::optional<fs::path> find_in(const fs::path& dir, const KnownFont& row) {
    for (const char* f : row.files)
        if (is_file(dir / f)) return dir / f;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) return std::nullopt;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        // Separate from ec, so that one unreadable entry is skipped without ending the scan.
        std::error_code e2;
        if (!it->is_directory(e2)) continue;
        for (const char* f : row.files)
            if (is_file(it->path() / f)) return it->path() / f;
    }
    return std::nullopt;
}

// Compares whole path components, so /usr/share/fonts-old isn't inside /usr/share/fonts although
// the text begins the same. It doesn't touch the disk or resolve links, so both paths must already
// be canonical.
bool inside(const fs::path& p, const fs::path& dir) {
    auto pi = p.begin();
    for (auto di = dir.begin(); di != dir.end(); ++di, ++pi) {
        if (di->empty() && std::next(di) == dir.end()) break;  // trailing separator
        if (pi == p.end() || *pi != *di) return false;
    }
    return true;
}

std::mutex g_override_mu;
std::optional<std::vector<fs::path>> g_override;

}  // namespace

// nullopt brings back the normal folders, while an empty list is an override that leaves no
// folders at all.
void set_font_dirs_override(std::optional<std::vector<fs::path>> dirs) {
    std::lock_guard lk(g_override_mu);
    g_override = std::move(dirs);
}

// Takes a colon-separated list and skips empty parts, so /a::/b gives two folders. An unset or
// invalid variable leaves the current override alone; one that is set but empty installs an empty
// list.
void font_dirs_from_test_env() {
    const char* v = std::getenv("VORLA_TEST_FONT_DIRS");
    if (!v || !util::utf8_valid(v)) return;
    std::vector<fs::path> dirs;
    std::string_view rest(v);
    while (!rest.empty()) {
        size_t c = rest.find(':');
        std::string_view part = rest.substr(0, c);
        if (!part.empty()) dirs.emplace_back(std::string(part));
        // Needed for the last part: npos + 1 wraps to 0, so remove_prefix would take nothing away
        // and the loop would never end.
        if (c == std::string_view::npos) break;
        rest.remove_prefix(c + 1);
    }
    set_font_dirs_override(std::move(dirs));
}

std::vector<fs::path> system_font_dirs() {
    std::optional<std::vector<fs::path>> over;
    {
        // The list is copied under the lock, so the slower file system calls below run without
        // holding it.
        std::lock_guard lk(g_override_mu);
        over = g_override;
    }
    if (over) {
        std::vector<fs::path> out;
        for (const auto& c : *over) {
            std::error_code ec;
            // canonical resolves links and fails for missing folders. Two spellings of one folder
            // thus collapse into the first, and the results suit the comparison in inside.
            auto canon = fs::canonical(c, ec);
            if (!ec && fs::is_directory(canon, ec) && std::find(out.begin(), out.end(), canon) == out.end())
                out.push_back(canon);
        }
        return out;
    }
    std::vector<fs::path> cands;
    auto env = [](const char* k) -> std::optional<std::string> {
        const char* v = std::getenv(k);
        // An empty value counts as unset; otherwise joining it with Fonts would give a path
        // relative to the working directory.
        if (!v || !*v || !util::utf8_valid(v)) return std::nullopt;
        return std::string(v);
    };
    if (auto s = env("SystemRoot")) cands.push_back(fs::path(*s) / "Fonts");
    if (auto l = env("LOCALAPPDATA")) cands.push_back(fs::path(*l) / "Microsoft" / "Windows" / "Fonts");
    // Windows and Unix folders are listed together without a platform check; those that don't
    // exist drop out when canonical fails.
    cands.emplace_back("/usr/share/fonts");
    cands.emplace_back("/usr/local/share/fonts");
    if (auto h = env("HOME")) {
        cands.push_back(fs::path(*h) / ".local" / "share" / "fonts");
        cands.push_back(fs::path(*h) / ".fonts");
    }
    std::vector<fs::path> out;
    for (const auto& c : cands) {
        std::error_code ec;
        auto canon = fs::canonical(c, ec);
        if (ec) continue;
        if (std::find(out.begin(), out.end(), canon) == out.end()) out.push_back(canon);
    }
    return out;
}

// Each row ends up either in fonts or in missing. With alias_faces off, just the table's own file
// names count; with it on, a row may be filled by another installed face.
SystemFonts list_fonts_in(const std::vector<fs::path>& dirs, bool alias_faces) {
    SystemFonts out;
    for (const auto& d : dirs) out.dirs.push_back(d.string());
    // Built when the first row lacks its file and then reused for later rows, so no index is made
    // if all files are present.
    std::optional<ofd::fontembed::SystemFontIndex> index;
    for (const auto& row : known_fonts()) {
        std::optional<fs::path> hit;
        uint32_t face = 0;
        // Folders are tried in the given order and the first hit wins.
        for (const auto& d : dirs) {
            if ((hit = find_in(d, row))) break;
        }
        if (!hit && alias_faces) {
            // Without the Windows file the row takes the installed face its
            // family leads to (for example AR PL UMing for SimSun).
            std::vector<std::string> names;
            // The twin goes first because it keeps the widths: Arial tries Liberation Sans, then
            // Arial itself.
            if (const char* twin = metric_twin(row.name)) names.emplace_back(twin);
            names.emplace_back(row.name);
            for (const char* a : row.aliases) names.emplace_back(a);
            if (!index) index = ofd::fontembed::build_font_index(dirs);
            for (const auto& n : names) {
                auto found = ofd::fontembed::find_font_in(*index, {n}, false, false);
                if (auto* f = std::get_if<ofd::fontembed::FontFace>(&found)) {
                    hit = f->font_path;
                    face = f->face_index;
                    break;
                }
            }
        }
        if (!hit) {
            out.missing.emplace_back(row.name);
            continue;
        }
        // The entry keeps the row's name even when the path leads to a substitute, so Arial may
        // point to a Liberation Sans file. That is why the face index must travel with the path.
        FoundFont f{row.name, hit->string(), {}, row.fallback, face};
        for (const char* a : row.aliases) f.aliases.emplace_back(a);
        if (f.fallback == "cjk") out.hasCjk = true;
        out.fonts.push_back(std::move(f));
    }
    return out;
}

SystemFonts list_system_fonts() { return list_fonts_in(system_font_dirs(), true); }

Result<std::string> read_font_bytes_in(const std::string& path, const std::vector<fs::path>& dirs) {
    std::error_code ec;
    // Links and .. are resolved before any check, and the resolved path is also the one opened, so
    // the extension and folder tests apply to the real file.
    fs::path canon = fs::canonical(fs::path(path), ec);
    if (ec) return err("字体文件不可访问: " + ec.message());
    std::string name = canon.filename().string();
    size_t dot = name.rfind('.');
    // A name that merely starts with a dot, such as .ttf, has no extension and is refused;
    // Arial.TTF passes after lower-casing.
    std::string ext = (dot == std::string::npos || dot == 0) ? "" : name.substr(dot + 1);
    ext = util::utf8_valid(ext) ? util::lower_ascii(ext) : "";
    if (ext != "ttf" && ext != "ttc" && ext != "otf" && ext != "otc")
        return err("仅允许读取字体文件（.ttf/.ttc/.otf/.otc）");
    bool ok = false;
    // The folders must be canonical like the path, since inside compares text. An empty list
    // refuses every file.
    for (const auto& d : dirs) ok = ok || inside(canon, d);
    if (!ok) return err("仅允许读取系统字体目录下的文件");
    std::ifstream in(canon, std::ios::binary);
    if (!in) return err("读取字体失败: " + std::string(std::strerror(errno)));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return err("读取字体失败: " + std::string(std::strerror(errno)));
    return ss.str();
}

Result<std::string> read_font_bytes(const std::string& path) { return read_font_bytes_in(path, system_font_dirs()); }

}  // namespace telka_desktop_lib::store::typeset
