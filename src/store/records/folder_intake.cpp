#include "store/records/folder_intake.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>

#include "base/app_dir.hpp"
#include "base/limits.hpp"
#include "json/json_write.hpp"
#include "misc/pathguard.hpp"
#include "store/records/folderscan.hpp"
#include "store/records/materials.hpp"
#include "store/records/tender.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::folderscan {

namespace {

std::string ext_of(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return util::lower_ascii(name.substr(dot + 1));
}

std::string last_segment(const std::string& rel) {
    auto slash = rel.rfind('/');
    return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

void sort_by_rel(std::vector<ScannedFile>& files) {
    std::sort(files.begin(), files.end(), [](const ScannedFile& a, const ScannedFile& b) { return a.rel < b.rel; });
}

struct UnpackOutcome {
    Status status;
    std::vector<std::string> notes;
};

// Streams the archive's entries into `into`. Failures end the archive;
// per-entry problems become notes.
UnpackOutcome unpack_into(const fs::path& archive, const fs::path& into, uint64_t& scan_total) {
    UnpackOutcome out;
    auto za = open_zip(archive);
    if (!za.ok()) {
        out.status = err(za.error());
        return out;
    }
    uint64_t total = 0;
    std::error_code ec;
    fs::path root = fs::weakly_canonical(into, ec);
    for (uint64_t i = 0; i < za->entry_count(); ++i) {
        auto h = read_entry_header(za.value(), i);
        if (!h.ok()) {
            out.status = err(h.error());
            return out;
        }
        if (h->is_dir) continue;
        std::string name = h->name;
        std::replace(name.begin(), name.end(), '\\', '/');
        std::vector<std::string> segs;
        size_t s = 0;
        while (s <= name.size()) {
            size_t e = name.find('/', s);
            if (e == std::string::npos) e = name.size();
            std::string seg = name.substr(s, e - s);
            s = e + 1;
            if (seg.empty() || seg == "." || seg == "..") continue;
            seg = safe_entry_file_name(seg);
            if (!seg.empty()) segs.push_back(seg);
        }
        if (segs.empty()) continue;
        bool hidden = false;
        for (const auto& seg : segs) hidden = hidden || seg == "__MACOSX" || seg[0] == '.';
        if (hidden) continue;
        std::string inner;
        for (const auto& seg : segs) inner += (inner.empty() ? "" : "/") + seg;
        if (h->encrypted) {
            out.notes.push_back(inner + "：加了密码");
            continue;
        }
        // A link is never made on disk: its content is the place it points to,
        // and a later entry under its name would go there.
        if (auto n = not_a_file_note(*h); !n.empty()) {
            out.notes.push_back(inner + "：" + std::string(n));
            continue;
        }
        if (h->comp_method != ZIP_CM_STORE && h->comp_method != ZIP_CM_DEFLATE) {
            out.notes.push_back(inner + "：压缩方式不支持");
            continue;
        }
        // What the header declares is refused before anything is written; the
        // copy below checks again what really comes out.
        if (h->size > limits::kMaxFileBytes) {
            out.notes.push_back(inner + "：超过单文件上限 300.0 MB");
            continue;
        }
        if (auto ratio = limits::check_entry_ratio(inner, h->size, h->comp_size); !ratio.ok()) {
            out.status = ratio.take_err();
            return out;
        }
        fs::path target = into;
        for (const auto& seg : segs) target /= seg;
        fs::path canon = fs::weakly_canonical(target, ec);
        auto rel = canon.lexically_relative(root);
        if (rel.empty() || rel.begin()->string() == "..") {
            out.notes.push_back(inner + "：路径不安全");
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        // A file where a folder of this path should be (or the reverse) is a
        // clash of two entries: that entry is left out, the archive goes on.
        if ((ec && (ec == std::errc::not_a_directory || ec == std::errc::file_exists)) ||
            (!ec && fs::is_directory(target))) {
            out.notes.push_back(inner + "：与压缩包里的另一条目同名");
            continue;
        }
        if (ec) {
            out.status = err("创建解压目录失败: " + ec.message());
            return out;
        }
        zip_file_t* zf = zip_fopen_index(za->raw(), i, 0);
        if (!zf) {
            out.status = err("解压 " + inner + " 失败: " + zip_strerror(za->raw()));
            return out;
        }
        std::ofstream f(target, std::ios::binary | std::ios::trunc);
        if (!f) {
            zip_fclose(zf);
            out.status = err("写入 " + inner + " 失败: " + std::strerror(errno));
            return out;
        }
        uint64_t written = 0;
        std::vector<char> buf(65536);
        bool failed = false;
        while (written <= limits::kMaxFileBytes) {
            zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
            if (n < 0) {
                out.status = err("解压 " + inner + " 失败: " + zip_error_strerror(zip_file_get_error(zf)));
                failed = true;
                break;
            }
            if (n == 0) break;
            if (!f.write(buf.data(), n)) {
                out.status = err("写入 " + inner + " 失败: " + std::strerror(errno));
                failed = true;
                break;
            }
            written += static_cast<uint64_t>(n);
            // The same ratio the tender archive intake holds an entry to.
            if (Status bomb = limits::check_entry_ratio(inner, written, h->comp_size); !bomb.ok()) {
                out.status = bomb.take_err();
                failed = true;
                break;
            }
        }
        zip_fclose(zf);
        f.close();
        if (failed) return out;
        if (written > limits::kMaxFileBytes) {
            fs::remove(target, ec);
            out.notes.push_back(inner + "：超过单文件上限 300.0 MB");
            continue;
        }
        total += written;
        scan_total += written;
        if (total > kMaxArchiveBytes) {
            out.status = err("压缩包解压后超过总上限 1.0 GB，请先手动解压");
            return out;
        }
        if (scan_total > kMaxScanUnpackBytes) {
            out.status = err("本次扫描解压总量超过上限 2.0 GB，请先手动解压");
            return out;
        }
    }
    return out;
}

}  // namespace

WalkResult walk_folder(const fs::path& dir) {
    WalkResult r;
    std::vector<std::pair<fs::path, int>> stack{{dir, 0}};
    while (!stack.empty()) {
        auto [folder, level] = stack.back();
        stack.pop_back();
        std::error_code ec;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        if (ec) continue;
        std::vector<fs::directory_entry> entries;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            entries.push_back(*it);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
        for (const auto& e : entries) {
            std::string name = e.path().filename().string();
            if (name.rfind(".", 0) == 0 || name.rfind("~$", 0) == 0) continue;
            std::error_code sec;
            if (e.is_symlink(sec)) continue;
            if (e.is_directory(sec)) {
                if (level + 1 < kMaxWalkDepth) stack.emplace_back(e.path(), level + 1);
                continue;
            }
            if (!e.is_regular_file(sec)) continue;
            if (r.files.size() >= kMaxWalkFiles) {
                r.capped = true;
                continue;
            }
            ScannedFile f;
            f.rel = e.path().lexically_relative(dir).generic_string();
            std::replace(f.rel.begin(), f.rel.end(), '\\', '/');
            f.abs = e.path().string();
            f.ext = ext_of(name);
            f.size = e.file_size(sec);
            r.files.push_back(std::move(f));
        }
    }
    sort_by_rel(r.files);
    return r;
}

Expanded expand_archives(const fs::path& dir, const fs::path& cache) {
    Expanded out;
    WalkResult w = walk_folder(dir);
    out.capped = w.capped;
    uint64_t scan_total = 0;
    for (auto& f : w.files) {
        if (f.ext != "zip") {
            out.files.push_back(std::move(f));
            continue;
        }
        std::error_code ec;
        fs::path beside = fs::path(f.abs).parent_path() / fs::path(f.abs).stem();
        if (fs::is_directory(beside, ec)) {
            out.files.push_back(std::move(f));
            continue;
        }
        auto hash = tender::file_sha256(f.abs);
        if (!hash.ok()) {
            out.notes.push_back(f.rel + "：" + hash.error());
            out.files.push_back(std::move(f));
            continue;
        }
        fs::path done_dir = cache / hash.value().substr(0, 16);
        if (!fs::exists(done_dir / ".done", ec)) {
            // Unpack beside the final folder and publish by rename when complete.
            fs::path staging = cache / (hash.value().substr(0, 16) + ".partial-" + util::uuid_v7());
            fs::create_directories(staging, ec);
            if (ec) {
                out.notes.push_back(f.rel + "：创建解压目录失败 " + ec.message());
                out.files.push_back(std::move(f));
                continue;
            }
            auto u = unpack_into(f.abs, staging, scan_total);
            if (!u.status.ok()) {
                fs::remove_all(staging, ec);
                out.notes.push_back(f.rel + " 解压失败：" + u.status.error());
                out.files.push_back(std::move(f));
                continue;
            }
            { std::ofstream marker(staging / ".done"); }
            if (fs::exists(done_dir, ec) && !fs::exists(done_dir / ".done", ec)) fs::remove_all(done_dir, ec);
            fs::rename(staging, done_dir, ec);
            if (ec) fs::remove_all(staging, ec);  // another scan published it first
            for (const auto& n : u.notes) out.notes.push_back(f.rel + " 里的 " + n + "，已跳过");
            if (!fs::exists(done_dir / ".done", ec)) {
                out.notes.push_back(f.rel + " 解压失败：" + "解压目录不可用");
                out.files.push_back(std::move(f));
                continue;
            }
        }
        WalkResult inner = walk_folder(done_dir);
        out.capped = out.capped || inner.capped;
        for (auto& g : inner.files) {
            g.rel = f.rel + "/" + g.rel;
            out.files.push_back(std::move(g));
        }
    }
    sort_by_rel(out.files);
    return out;
}

Result<FolderScan> scan_folder_with_cache(const fs::path& dir, const fs::path& cache) {
    std::error_code ec;
    fs::create_directories(cache, ec);
    auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code tec;
        auto t = it->last_write_time(tec);
        if (!tec && now - t > std::chrono::seconds(kCacheMaxAgeSecs)) {
            std::error_code rec;
            fs::remove_all(it->path(), rec);
        }
    }
    Expanded e = expand_archives(dir, cache);
    FolderScan s;
    s.files = std::move(e.files);
    if (e.capped) {
        s.note = "文件夹里文件太多，只扫了前 " + std::to_string(kMaxWalkFiles) + " 个（或超过 " +
                 std::to_string(kMaxWalkDepth) + " 层的没扫）。请选更具体的文件夹。";
    }
    if (!e.notes.empty()) {
        if (!s.note.empty()) s.note += "\n";
        for (size_t i = 0; i < e.notes.size(); ++i) s.note += (i ? "；" : "") + e.notes[i];
    }
    return s;
}

Result<FolderScan> scan_folder(const fs::path& dir) {
    VORLA_TRY(fs::path data, app_data_dir());
    return scan_folder_with_cache(dir, data / "folder-import-cache");
}

std::string classify_tender_item(const ScannedFile& f) {
    std::string name = last_segment(f.rel);
    const std::string& e = f.ext;
    if (e == "dwg" || e == "dxf") return "drawing";
    if (e == "zip" || e == "rar" || e == "7z") return "archive";
    if (e == "pdf") {
        std::string folders = f.rel.size() > name.size() ? f.rel.substr(0, f.rel.size() - name.size()) : "";
        if (folders.find("图纸") != std::string::npos) return "drawing";
    }
    bool doc = e == "pdf" || e == "doc" || e == "docx" || e == "ofd";
    if (doc && name.find("招标文件") != std::string::npos) return "tender";
    if (doc) return "addendum";
    if ((e == "xls" || e == "xlsx") && name.find("清单") != std::string::npos) return "boq";
    if (e == "xls" || e == "xlsx") return "addendum";
    return "skip";
}

std::string drawing_index(const std::vector<std::string>& rels) {
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const auto& rel : rels) {
        auto slash = rel.rfind('/');
        std::string folder = slash == std::string::npos ? "" : rel.substr(0, slash);
        std::string file = slash == std::string::npos ? rel : rel.substr(slash + 1);
        std::string title = file;
        auto dot = title.rfind('.');
        if (dot != std::string::npos) title = title.substr(0, dot);
        size_t k = 0;
        while (k < title.size() && (std::isdigit(static_cast<unsigned char>(title[k])) || title[k] == '-' ||
                                    title[k] == '.' || title[k] == '_')) {
            ++k;
        }
        title = std::string(util::trim_ws(title.substr(k)));
        if (title.empty()) title = file;
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& p) { return p.first == folder; });
        if (g == groups.end()) {
            groups.push_back({folder, {}});
            g = groups.end() - 1;
        }
        if (std::find(g->second.begin(), g->second.end(), title) == g->second.end()) g->second.push_back(title);
    }
    std::string out;
    size_t chars = 0;
    for (const auto& [folder, titles] : groups) {
        std::string line = "· " + (folder.empty() ? std::string("（根目录）") : folder) + "：";
        for (size_t i = 0; i < titles.size() && i < 12; ++i) line += (i ? "、" : "") + titles[i];
        if (titles.size() > 12) line += " 等 " + std::to_string(titles.size()) + " 张";
        line += "\n";
        size_t n = util::utf8_length(line);
        if (chars + n > kMaxIndexChars) {
            out += "· （其余图纸从略）\n";
            break;
        }
        out += line;
        chars += n;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

Result<FolderImportResult> import_tender_files(Conn& c, int64_t project_id, const std::vector<ScannedFile>& files,
                                               const std::set<std::string>& chosen) {
    VORLA_TRY(auto existing, tender::list_files(c, project_id));
    bool has_main = std::any_of(existing.begin(), existing.end(),
                                [](const auto& f) { return f.file_kind == "tender" && f.file_role == "main"; });
    FolderImportResult r;
    if (chosen.empty()) return r;
    std::vector<std::string> drawings;
    for (const auto& f : files) {
        if (!chosen.count(f.rel)) continue;
        std::string kind = classify_tender_item(f);
        if (kind == "drawing") {
            drawings.push_back(f.rel);
            continue;
        }
        if (kind == "archive" || kind == "skip") continue;
        std::string save_kind;
        bool addendum = false;
        if (kind == "boq" || f.ext == "xls" || f.ext == "xlsx") {
            save_kind = "purchase_list";
        } else {
            save_kind = "tender";
            addendum = kind != "tender" || has_main;
        }
        auto guarded = misc::pathguard::guard_read_file(f.abs, {"pdf", "ofd", "docx", "doc", "xls", "xlsx"}, "资料导入");
        if (!guarded.ok()) {
            r.failed.push_back(f.rel + "：" + guarded.error());
            continue;
        }
        auto saved = tender::save_file(c, project_id, save_kind, guarded.value());
        if (!saved.ok()) {
            r.failed.push_back(f.rel + "：" + saved.error());
            continue;
        }
        if (saved->deduped) {
            ++r.deduped;
            continue;
        }
        ++r.saved;
        if (save_kind == "tender" && !addendum) {
            r.main_file_id = saved->file.id;
            has_main = true;
        } else if (save_kind == "tender") {
            VORLA_CHECK(tender::set_file_role(c, saved->file.id, "addendum"));
        }
    }
    r.drawings = drawings.size();
    if (!drawings.empty()) VORLA_CHECK(materials::save_drawing_index(c, project_id, drawing_index(drawings)));
    return r;
}

VORLA_JSON_DEFINE_WRITE(FolderImportResult, "FolderImportResult",
                        json::req("saved", &FolderImportResult::saved),
                        json::req("deduped", &FolderImportResult::deduped),
                        json::req("drawings", &FolderImportResult::drawings),
                        json::req("mainFileId", &FolderImportResult::main_file_id),
                        json::req("failed", &FolderImportResult::failed))

}  // namespace telka_desktop_lib::store::folderscan

namespace telka_desktop_lib::folder_cmd {

Result<std::filesystem::path> resolve_import_dir(const std::string& dir) {
    std::error_code ec;
    auto canon = std::filesystem::canonical(dir, ec);
    if (ec) return err("文件夹导入无法访问该文件夹: " + ec.message());
    if (!std::filesystem::is_directory(canon, ec)) return err("文件夹导入请选择一个文件夹");
    if (misc::pathguard::is_sensitive_path(canon)) {
        return err("文件夹导入拒绝读取系统或密钥目录：" + misc::pathguard::display_path(canon));
    }
    return canon;
}

std::set<std::string> string_set(const std::vector<std::string>& items) { return {items.begin(), items.end()}; }

}  // namespace telka_desktop_lib::folder_cmd
