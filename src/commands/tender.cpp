/*
 * Manages tender projects and their files: upload, import from a zip, and opening a stored file
 * through a throwaway copy. Handlers at the end unpack arguments and either call the store under
 * the shared lock or hand over to the functions above them. Paths from the user pass a guard
 * before use, and saving or unpacking runs on the blocking pool with a private connection where
 * the store is a file, so copying does not hold up other users of the shared one.
 */
#include "commands/tender.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "commands/field_caps.hpp"
#include "commands/tender_inputs.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "misc/pathguard.hpp"
#include "store/pkg/safepath.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::commands {

namespace tender = store::tender;

namespace {

// Wider than what open_source accepts: spreadsheets can be uploaded but not opened from here.
const misc::pathguard::Extensions kUploadExts = {"pdf", "ofd", "docx", "doc", "xls", "xlsx"};
const misc::pathguard::Extensions kZipExts = {"zip"};
constexpr const char* kUploadLabel = "招标文件上传";
constexpr const char* kZipLabel = "招标文件压缩包";

std::string os_error(int e) { return std::strerror(e); }

// Runs `fn` on the blocking pool; an exception there becomes `prefix` + its text.
template <class T, class F>
Result<T> blocking(const char* prefix, F&& fn) {
    // Two layers: the inner catch turns an exception of `fn` into an error while still on the
    // pool's thread, the outer one covers a failure of run_blocking itself. Callers see the same
    // prefix in both cases. `fn` is captured by reference, so this relies on run_blocking
    // returning only when the work is done.
    try {
        return ipc::run_blocking([&]() -> Result<T> {
            try {
                return fn();
            } catch (const std::exception& e) {
                return err(prefix + std::string(e.what()));
            }
        });
    } catch (const std::exception& e) {
        return err(prefix + std::string(e.what()));
    }
}

// A private connection on the database file, or the shared one (locked) when
// the store lives in memory; runs `fn` with it.
template <class T, class F>
Result<T> with_private_conn(const store::AppDb& db, F&& fn) {
    VORLA_TRY(auto priv, store::open_conn(db));
    // An empty optional means there is no file to open a second connection on; only then is the
    // shared lock taken, and it is held until `fn` returns.
    if (priv) return fn(*priv);
    VORLA_TRY(auto guard, db.conn());
    return fn(guard.get());
}

// Makes `dir` (mode 0700) unless it exists as our own real folder.
Status private_dir(const fs::path& dir) {
    // An existing entry is no error yet; the checks below decide whether it may be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return err(temp_dir_error(os_error(errno)));
    struct stat st {};
    // lstat does not follow a symbolic link, so a link that points to a folder fails the S_ISDIR
    // test below instead of passing as the folder.
    if (::lstat(dir.c_str(), &st) != 0) return err(temp_dir_error(os_error(errno)));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return err(temp_dir_error(dir.string() + " 不是本用户的私有目录"));
    // Tightens a folder that group or others can enter: 0755 & 0077 is 0055, so it is set to 0700;
    // for 0700 the result is 0 and nothing changes.
    if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return err(temp_dir_error(os_error(errno)));
    return {};
}

}  // namespace

// Every failure gives nullopt, whether the lock, the query or the row is missing, so a caller
// cannot tell an unknown file from a store that could not be read.
std::optional<std::int64_t> project_of_file(const store::AppDb& db, std::int64_t file_id) {
    auto g = db.conn();
    if (!g.ok()) return std::nullopt;
    auto st = g->get().prepare("SELECT project_id FROM tender_file WHERE id=?");
    if (!st.ok()) return std::nullopt;
    st->bind(1, file_id);
    auto row = st->step();
    if (!row.ok() || !*row) return std::nullopt;
    auto v = st->i64(0);
    return v.ok() ? std::optional<std::int64_t>(*v) : std::nullopt;
}

Result<std::string> tender_file_with_copy(const store::AppDb& db, std::int64_t file_id) {
    VORLA_TRY(auto g, db.conn());
    VORLA_TRY(tender::TenderFile f, tender::get_file(g.get(), file_id));
    // A record may exist without a file behind it; stopping here spares callers from handling an
    // empty path.
    if (f.file_path.empty()) return err("该文件没有本地副本（可能来自导入的项目包且导出时源文件已丢失）");
    return f.file_path;
}

Result<fs::path> source_copies_root() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return err(temp_dir_error(ec.message()));
    fs::path root = tmp / "vorla-source";
    // The system's temporary folder is shared between users, so the subfolder is verified on each
    // call, not only when it is first made.
    VORLA_CHECK(private_dir(root));
    return root;
}

// Goes by place, not by age: each entry under the folder is taken, including a copy open_source
// made a moment ago. Call it when none of them is needed any more.
void remove_old_source_copies() {
    auto root = source_copies_root();
    if (!root.ok()) return;
    std::error_code ec;
    // `ec` belongs to the walk and ends it; errors with a single entry go to `rm`, so one folder
    // that cannot be removed does not keep the others.
    for (auto it = fs::directory_iterator(*root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code rm;
        // The copies were made read-only; give write back so their folder can go.
        for (auto& f : fs::recursive_directory_iterator(it->path(), rm))
            fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add, rm);
        fs::remove_all(it->path(), rm);
    }
}

// Opens a copy, not the stored file, so that nothing done in the outside program reaches the
// stored one. The steps depend on their order: name and format are checked before anything is
// created, and write permission is taken away before the program starts. The copy is left behind
// on success, since the program still reads it; remove_old_source_copies clears it later.
Result<fs::path> open_source(const store::AppDb& db, std::int64_t file_id) {
    VORLA_TRY(std::string stored, tender_file_with_copy(db, file_id));
    std::string file_name;
    {
        // The call above has already released its own hold, so the two locks follow each other and
        // are never nested; this one ends with the block, before any copying.
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(tender::TenderFile f, tender::get_file(g.get(), file_id));
        file_name = f.file_name;
    }
    // Keeps only the last component: "a/b.pdf" becomes "b.pdf".
    std::string name = fs::path(file_name).filename().string();
    // The name becomes a file name in our folder: only a single ordinary one will do.
    if (name.empty() || !store::pkg::safepath::check_file_name(name).ok()) return err("文件名无效");
    auto dot = name.rfind('.');
    std::string ext = util::lower_ascii(dot == std::string::npos ? name : name.substr(dot + 1));
    if (ext != "pdf" && ext != "ofd" && ext != "doc" && ext != "docx") return err("这种格式不支持直接打开");

    VORLA_TRY(fs::path root, source_copies_root());
    // A fresh folder for each opening lets the copy keep its readable name without meeting an
    // earlier copy of the same name. Without the hyphens the id is 32 characters long.
    std::string id = util::uuid_v7();
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    fs::path dir = root / id;
    VORLA_CHECK(private_dir(dir));
    fs::path copy = dir / name;
    std::error_code ec;
    fs::copy_file(stored, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return err(copy_error(ec.message()));
    auto perms = fs::status(copy, ec).permissions();
    if (ec) return err(metadata_error(ec.message()));
    // Only the write bits are cleared and the rest stays as copied: 0644 becomes 0444, 0600
    // becomes 0400.
    fs::permissions(copy, perms & ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
                    fs::perm_options::replace, ec);
    if (ec) return err(readonly_error(ec.message()));
    auto opened = open_with_default(copy.string());
    if (!opened.ok()) return err(open_error(opened.error()));
    return copy;
}

Result<tender::SavedFile> save_upload(const store::AppDb& db, std::int64_t project_id, const std::string& kind,
                                      const std::string& src) {
    // The canonical path the guard returns is used from here on, not the caller's text, so what
    // was checked is what gets read.
    VORLA_TRY(fs::path canonical, misc::pathguard::guard_read_file(src, kUploadExts, kUploadLabel));
    return blocking<tender::SavedFile>("后台计算异常: ", [&] {
        return with_private_conn<tender::SavedFile>(
            db, [&](store::Conn& c) { return tender::save_file(c, project_id, kind, canonical); });
    });
}

// Needs no database: it only reads the archive's listing, though still on the pool, as a large
// archive takes time.
Result<std::vector<store::folderscan::ZipEntryInfo>> zip_list(const std::string& src) {
    VORLA_TRY(fs::path canonical, misc::pathguard::guard_read_file(src, kZipExts, kZipLabel));
    return blocking<std::vector<store::folderscan::ZipEntryInfo>>(
        "读取压缩包任务异常: ", [&] { return store::folderscan::list_zip_entries(canonical); });
}

Result<std::vector<tender::SavedFile>> zip_import(const store::AppDb& db, std::int64_t project_id,
                                                  const std::string& src, const std::vector<std::uint64_t>& indices) {
    VORLA_TRY(fs::path canonical, misc::pathguard::guard_read_file(src, kZipExts, kZipLabel));
    VORLA_TRY(fs::path data, store::app_data_dir());
    // A new id for each import keeps two imports running at once out of each other's folder.
    fs::path staging = data / ".staging" / ("zip-" + util::uuid_v7());
    // Removes the staging folder on every way out, error returns included. It is declared before
    // the blocking call, so it runs after the saving has ended; the error code keeps a failed
    // removal from throwing in the destructor.
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{staging};
    // Unpacking and saving both run on the blocking pool, on a private
    // connection: the shared lock is never held while files are copied.
    return blocking<std::vector<tender::SavedFile>>("解压任务异常: ", [&]() -> Result<std::vector<tender::SavedFile>> {
        // All chosen entries are unpacked before the connection is opened, so a bad archive fails
        // before any file is saved to the project.
        VORLA_TRY(auto paths, store::folderscan::extract_zip_entries(canonical, indices, staging));
        return with_private_conn<std::vector<tender::SavedFile>>(
            db, [&](store::Conn& c) -> Result<std::vector<tender::SavedFile>> {
                std::vector<tender::SavedFile> saved;
                for (const auto& p : paths) {
                    // Files are saved one by one in the order of the unpacked paths; the first
                    // that fails ends the import with its error.
                    VORLA_TRY(tender::SavedFile s, tender::save_file(c, project_id, "tender", p));
                    saved.push_back(std::move(s));
                }
                return saved;
            });
    });
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::store::folderscan {
// Gives the zip listing its JSON form for the tender_zip_list reply; the strings are the field
// names the window sees.
VORLA_JSON_RECORD(ZipEntryInfo, "ZipEntryInfo", json::req("index", &ZipEntryInfo::index),
                  json::req("name", &ZipEntryInfo::name), json::req("size", &ZipEntryInfo::size),
                  json::req("supported", &ZipEntryInfo::supported), json::req("note", &ZipEntryInfo::note))
}  // namespace telka_desktop_lib::store::folderscan

namespace telka_desktop_lib::ipc {

namespace {

namespace tender = store::tender;

}  // namespace

void register_tender_handlers(Registry& reg) {
    reg.add("tender_list_projects", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto filter, c.opt<tender::ProjectFilter>("filter"));
        // Every project with its three counts: answered from the blocking pool,
        // so a large store never holds up the window.
        return c.answer_from_blocking_pool([db, f = filter.value_or(tender::ProjectFilter{})]() -> Reply {
            // The lock is taken inside the pool task, so waiting for it does not block the
            // window's thread either.
            VORLA_TRY(auto g, db->conn());
            return tender::list_projects_json(g.get(), f);
        });
    });
    reg.add("tender_create_project", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto input, c.arg<tender::ProjectInput>("input"));
        VORLA_TRY(auto company, c.opt<int64_t>("companyId"));
        // Checked before the lock is taken, so an input that is refused never waits for the store.
        VORLA_CHECK(commands::caps::check_input(input));
        VORLA_TRY(auto g, db->conn());
        return reply(tender::create_project(g.get(), input, company));
    });
    reg.add("tender_update_project", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(auto input, c.arg<tender::ProjectInput>("input"));
        VORLA_CHECK(commands::caps::check_input(input));
        VORLA_TRY(auto g, db->conn());
        return reply(tender::update_project(g.get(), id, input));
    });
    reg.add("tender_set_company", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        // The company may be absent; the empty optional is passed on to the store as it is.
        VORLA_TRY(auto company, c.opt<int64_t>("companyId"));
        VORLA_TRY(auto g, db->conn());
        return reply(tender::set_project_company(g.get(), id, company));
    });
    reg.add("tender_delete_project", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(auto g, db->conn());
        return reply(tender::delete_project(g.get(), id));
    });
    reg.add("tender_list_files", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t pid, c.arg<int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        return reply(tender::list_files(g.get(), pid));
    });
    reg.add("tender_set_file_role", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(std::string role, c.arg<std::string>("role"));
        VORLA_TRY(auto g, db->conn());
        return reply(tender::set_file_role(g.get(), id, role));
    });
    reg.add("tender_delete_file", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        // A parse of the file stops first; should it already be saving, it
        // finds the file gone and says so instead of a constraint failure.
        VORLA_TRY(auto* jobs, c.parse_jobs());
        (void)jobs->cancel(id);
        // Taken only after the cancel, so the shared lock is not held while the job list is being
        // dealt with. The cancel's result is ignored because usually no parse is running, and the
        // deletion goes ahead either way.
        VORLA_TRY(auto g, db->conn());
        return reply(tender::delete_file(g.get(), id));
    });
    reg.add("tender_update_confirm", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(std::string status, c.arg<std::string>("status"));
        VORLA_TRY(auto g, db->conn());
        return reply(tender::update_confirm(g.get(), id, status));
    });
    reg.add("tender_save_file", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t pid, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string kind, c.arg<std::string>("fileKind"));
        VORLA_TRY(std::string src, c.arg<std::string>("srcPath"));
        // No lock is taken here: save_upload gets its own connection, and a lock held by this
        // handler would stay closed to others for the whole copy.
        VORLA_TRY(auto saved, commands::save_upload(*db, pid, kind, src));
        return reply(saved);
    });
    reg.add("tender_open_source", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("fileId"));
        // The path of the copy is dropped on purpose of the reply: the window learns only that the
        // opening succeeded.
        VORLA_CHECK(commands::open_source(*db, id));
        return reply_null();
    });
    reg.add("tender_zip_list", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string src, c.arg<std::string>("srcPath"));
        return reply(commands::zip_list(src));
    });
    reg.add("tender_zip_import", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t pid, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string src, c.arg<std::string>("srcPath"));
        // The entries to unpack are chosen by number, not by name, so two entries of the same name
        // can still be told apart.
        VORLA_TRY(auto indices, c.arg<std::vector<uint64_t>>("indices"));
        VORLA_TRY(auto saved, commands::zip_import(*db, pid, src, indices));
        return reply(saved);
    });
}

}  // namespace telka_desktop_lib::ipc
