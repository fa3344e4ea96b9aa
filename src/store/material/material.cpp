/*
 * Keeps the rows of the material table and copies picked files into a folder without replacing
 * what is there. Row writes go through write_one, which prepares, binds and runs one statement and
 * puts a fixed phrase before the error text; reads go through map_row, which finds columns by
 * name. The import half is separate from the database: save_file picks the folder, save_file_into
 * checks the source, copies it to a temporary name and links it to a free final name. It only
 * returns the stored path, so a row refers to the file once that path is passed in as file_path.
 */
#include "store/material/material.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "base/app_dir.hpp"
#include "base/limits.hpp"
#include "json/json_write.hpp"
#include "misc/pathguard.hpp"
#include "store/records/company.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::material {

VORLA_JSON_DEFINE_WRITE(Material, "Material", json::req("id", &Material::id), json::req("category", &Material::category),
                        json::req("title", &Material::title), json::req("content", &Material::content),
                        json::req("filePath", &Material::file_path), json::req("tags", &Material::tags),
                        json::req("companyId", &Material::company_id), json::req("createdAt", &Material::created_at),
                        json::req("updatedAt", &Material::updated_at))

VORLA_JSON_DEFINE(MaterialInput, "MaterialInput", json::req("category", &MaterialInput::category),
                  json::req("title", &MaterialInput::title), json::req("content", &MaterialInput::content),
                  json::req("filePath", &MaterialInput::file_path), json::req("tags", &MaterialInput::tags))

namespace {

namespace fs = std::filesystem;

// Looking columns up by name lets map_row work with SELECT * whatever the column order. A missing
// column is an error, not a default value.
Result<int> column_index(const Stmt& st, std::string_view name) {
    for (int i = 0; i < st.column_count(); ++i)
        if (st.column_name(i) == name) return i;
    return err("缺少列: " + std::string(name));
}

Result<std::string> text_col(const Stmt& st, std::string_view name) {
    VORLA_TRY(int i, column_index(st, name));
    // NULL reads as an empty string, so callers cannot tell the two apart.
    if (st.is_null(i)) return std::string();
    return st.text(i);
}

// bind runs only after a successful prepare. Success means the statement ran, not that it touched
// a row; callers that care check c.changes() straight afterwards.
Status write_one(Conn& c, std::string_view sql, const std::string& phrase, const std::function<void(Stmt&)>& bind) {
    auto st = c.prepare(sql);
    if (!st) return err(phrase + st.error());
    bind(*st);
    if (auto r = st->run(); !r) return err(phrase + r.error());
    return {};
}

std::string sys_error(int e) { return std::strerror(e); }

// Closes a descriptor on every way out.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// write() may take fewer bytes than offered: with 1000 to write and 600 accepted, p moves on by
// 600 and the loop offers the remaining 400. An interrupted call is repeated with nothing lost.
Status write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return err(sys_error(errno));
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return {};
}

// "name.ext", then "name (2).ext", "name (3).ext", ...
fs::path numbered(const fs::path& dir, const std::string& stem, const std::string& ext, int n) {
    // ext brings its own leading dot, or is empty for a name without an extension, so no dot is
    // added here.
    if (n <= 1) return dir / (stem + ext);
    return dir / (stem + " (" + std::to_string(n) + ")" + ext);
}

}  // namespace

const std::vector<std::string>& material_extensions() {
    // Built on the first call, then shared by reference. The entries are lower case and carry no
    // dot.
    static const std::vector<std::string> exts{"png", "jpg", "jpeg", "gif", "pdf", "ofd",
                                               "doc", "docx", "xls", "xlsx", "ppt", "pptx"};
    return exts;
}

std::string copy_error_message(std::string_view error) { return "拷贝素材失败: " + std::string(error); }

std::string new_uuid() { return util::uuid_v7(); }

// The statement must already stand on a row. Text columns turn NULL into an empty string, while
// company_id keeps it as an empty optional, which marks a shared material.
Result<Material> map_row(const Stmt& st) {
    Material m;
    VORLA_TRY(int id_col, column_index(st, "id"));
    VORLA_TRY(m.id, st.i64(id_col));
    VORLA_TRY(m.category, text_col(st, "category"));
    VORLA_TRY(m.title, text_col(st, "title"));
    VORLA_TRY(m.content, text_col(st, "content"));
    VORLA_TRY(m.file_path, text_col(st, "file_path"));
    VORLA_TRY(m.tags, text_col(st, "tags"));
    VORLA_TRY(int cc, column_index(st, "company_id"));
    m.company_id = st.i64_opt(cc);
    VORLA_TRY(m.created_at, text_col(st, "created_at"));
    VORLA_TRY(m.updated_at, text_col(st, "updated_at"));
    return m;
}

Result<std::vector<Material>> list_materials(Conn& c, std::optional<std::string_view> category) {
    // An empty category counts as no filter. The flag also guards the bind below, because the
    // unfiltered statement has no parameter.
    const bool filter = category && !category->empty();
    VORLA_TRY(auto st, c.prepare(filter ? "SELECT * FROM material WHERE category=? ORDER BY id DESC"
                                        : "SELECT * FROM material ORDER BY id DESC"));
    if (filter) st.bind(1, *category);
    std::vector<Material> out;
    // One failing step or row ends the whole call with that error; a partial list is not returned.
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        VORLA_TRY(auto m, map_row(st));
        out.push_back(std::move(m));
    }
    return out;
}

Result<std::int64_t> create_material(Conn& c, const MaterialInput& in, std::optional<std::int64_t> company_id) {
    // Taken once so that created_at and updated_at of the new row are identical.
    const std::string now = util::now_rfc3339();
    VORLA_CHECK(write_one(c,
                          "INSERT INTO material (category,title,content,file_path,tags,created_at,updated_at,uuid) "
                          "VALUES (?,?,?,?,?,?,?,?)",
                          "新建素材失败: ", [&](Stmt& st) {
                              st.bind_all(in.category, in.title, in.content, in.file_path, in.tags, now, now,
                                          new_uuid());
                          }));
    // Read before any other insert on this connection, which would change the value.
    const std::int64_t id = c.last_insert_rowid();
    // set_company stamps updated_at again, so a row created with a company can show an updated_at
    // later than its created_at.
    if (company_id) VORLA_CHECK(set_company(c, id, company_id));
    return id;
}

Status update_material(Conn& c, std::int64_t id, const MaterialInput& in) {
    VORLA_CHECK(write_one(c, "UPDATE material SET category=?,title=?,content=?,file_path=?,tags=?,updated_at=? WHERE id=?",
                          "更新素材失败: ", [&](Stmt& st) {
                              st.bind_all(in.category, in.title, in.content, in.file_path, in.tags,
                                          util::now_rfc3339(), id);
                          }));
    // SQLite counts a matched row even when the new values equal the old ones, so zero means that
    // no row has this id.
    if (c.changes() == 0) return err("素材不存在");
    return {};
}

// An id that matches no row still counts as success here, unlike in update_material. The file
// behind file_path is left on disk.
Status delete_material(Conn& c, std::int64_t id) {
    return write_one(c, "DELETE FROM material WHERE id=?", "删除素材失败: ", [&](Stmt& st) { st.bind(1, id); });
}

Status set_company(Conn& c, std::int64_t id, std::optional<std::int64_t> company_id) {
    // Without a company the lookup is skipped and the update clears the column, which makes the
    // material shared again.
    if (company_id) {
        VORLA_TRY(auto found, company::get_company(c, *company_id));
        if (!found) return err("所选企业不存在或已删除");
    }
    VORLA_CHECK(write_one(c, "UPDATE material SET company_id=?, updated_at=? WHERE id=?", "设置素材所属企业失败: ",
                          [&](Stmt& st) { st.bind_all(company_id, util::now_rfc3339(), id); }));
    if (c.changes() == 0) return err("素材不存在");
    return {};
}

Result<fs::path> save_file_into(const fs::path& src, const fs::path& dir) {
    // From here on only the path returned by the guard is used, not src.
    VORLA_TRY(fs::path canon, misc::pathguard::guard_read_file(src, material_extensions(), "素材导入"));
    VORLA_CHECK(limits::check_file_size(canon, "素材文件"));
    // The stored copy reuses this name, so a bad one is refused before a folder or temporary file
    // is created.
    const std::string name = canon.filename().string();
    if (name.empty() || !util::utf8_valid(name)) return err("无法解析文件名");

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return err("创建素材目录失败: " + ec.message());

    // The guarded open refuses a path that turned into a link after the check.
    VORLA_TRY(int in_fd, misc::pathguard::open_checked_read(canon, "素材导入"));
    FdCloser in_close{in_fd};

    std::mt19937_64 rng{std::random_device{}()};
    // The temporary file sits in the target folder because link() cannot cross file systems.
    // O_EXCL makes the open fail on a name already in use instead of writing into that file.
    const fs::path tmp = dir / (".import-" + std::to_string(rng()) + ".part");
    int out_fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out_fd < 0) return err(copy_error_message(sys_error(errno)));
    // Declared only after the open succeeded, so it removes a file this call created. After a
    // successful link the content survives, since the target is a second name for the same data.
    struct TmpRemover {
        fs::path p;
        ~TmpRemover() {
            std::error_code e;
            fs::remove(p, e);
        }
    } remover{tmp};
    {
        FdCloser out_close{out_fd};
        std::vector<char> buf(1 << 20);
        std::uint64_t total = 0;
        while (true) {
            ssize_t n = ::read(in_fd, buf.data(), buf.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return err(copy_error_message(sys_error(errno)));
            }
            if (n == 0) break;
            total += static_cast<std::uint64_t>(n);
            // The size check above saw the file at one moment; counting the bytes actually read
            // holds the limit if it grows meanwhile.
            if (total > limits::kMaxFileBytes) return err(copy_error_message("文件在复制中变大，超过上限"));
            if (auto w = write_all(out_fd, buf.data(), static_cast<size_t>(n)); !w) return err(copy_error_message(w.error()));
        }
        // Flushed before linking, so the final name never appears for content that failed to reach
        // the disk.
        if (::fsync(out_fd) != 0) return err(copy_error_message(sys_error(errno)));
    }

    // link() never replaces an existing name, so a file that another material
    // points to stays as it is; the new content takes the next free name.
    const std::string stem = canon.stem().string();
    const std::string ext = canon.extension().string();
    // With "a.pdf" and "a (2).pdf" taken, n = 3 gives "a (3).pdf". Only EEXIST moves on to the
    // next number; any other error ends the import.
    for (int n = 1; n <= 10000; ++n) {
        fs::path target = numbered(dir, stem, ext, n);
        if (::link(tmp.c_str(), target.c_str()) == 0) return target;
        if (errno != EEXIST) return err(copy_error_message(sys_error(errno)));
    }
    return err(copy_error_message("同名文件过多"));
}

Result<fs::path> save_file(const fs::path& src) {
    VORLA_TRY(fs::path root, app_data_dir());
    return save_file_into(src, root / "materials");
}

}  // namespace telka_desktop_lib::store::material
