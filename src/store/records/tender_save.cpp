#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <openssl/evp.h>

#include "base/limits.hpp"
#include "store/database/mod.hpp"
#include "store/pkg/safepath.hpp"
#include "store/records/tender.hpp"
#include "store/database/rows.hpp"
#include "util/byte_record.hpp"
#include "util/utf8.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::tender {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

std::string os_error(int e) { return std::strerror(e); }

// Owns a file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { int f = fd_; fd_ = -1; return f; }

private:
    int fd_;
};

class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
    ~Sha256() { EVP_MD_CTX_free(ctx_); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* p, std::size_t n) { EVP_DigestUpdate(ctx_, p, n); }
    std::string hex() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx_, md, &len);
        static const char* kHex = "0123456789abcdef";
        std::string out;
        for (unsigned i = 0; i < len; ++i) {
            out += kHex[md[i] >> 4];
            out += kHex[md[i] & 15];
        }
        return out;
    }

private:
    EVP_MD_CTX* ctx_;
};

// Reads up to n bytes, repeating interrupted reads. -1 on error (errno set).
ssize_t read_some(int fd, char* buf, std::size_t n) {
    for (;;) {
        ssize_t r = ::read(fd, buf, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}


std::string too_large(std::string_view name, std::uint64_t size) {
    return "文件 " + std::string(name) + " 大小 " + limits::format_bytes_beside(size, limits::kMaxFileBytes) + " 超过单文件上限 300.0 MB，已拒绝上传";
}

std::string empty_file(std::string_view name) {
    return "文件 " + std::string(name) + " 是空文件（0 字节），没有可读的内容，已拒绝上传；请检查原文件后重新选择";
}

Status check_kind(std::string_view kind, std::string_view name, const std::string& ext) {
    if (kind == "tender") {
        if (ext == "pdf" || ext == "ofd" || ext == "doc" || ext == "docx") return {};
        if (ext == "xls" || ext == "xlsx")
            return err("「" + std::string(name) +
                       "」是表格文件，请改用下方「采购清单」入口上传（表格仅作附件保存，不参与要点抽取）");
        return err("「" + std::string(name) + "」的格式暂不支持解析，招标文件请上传 PDF、OFD 或 Word（.docx / .doc）");
    }
    if (kind == "purchase_list") {
        if (ext == "xls" || ext == "xlsx" || ext == "pdf") return {};
        return err("「" + std::string(name) + "」的格式暂不支持，采购清单请上传 .xls / .xlsx / PDF");
    }
    return err("未知的文件类别「" + std::string(kind) + "」");
}

// A copy being written next to its final place; removed unless kept.
struct TempFile {
    fs::path path;
    bool keep = false;
    ~TempFile() {
        if (!keep && !path.empty()) {
            std::error_code ec;
            fs::remove(path, ec);
        }
    }
};

struct CopyOutcome {
    std::string sha256;
    std::uint64_t bytes = 0;
};

// One pass: reads the source, hashes it and writes it into `tmp`, stopping as
// soon as more than `cap` bytes have been read.
Result<CopyOutcome> copy_and_hash(const fs::path& src, const fs::path& tmp, std::uint64_t cap, std::string_view name) {
    Fd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return err("打开文件失败(" + src.string() + "): " + os_error(errno));
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (out.get() < 0) return err("拷贝文件失败: " + os_error(errno));
    Sha256 h;
    std::vector<char> buf(kBlock);
    CopyOutcome o;
    for (;;) {
        ssize_t r = read_some(in.get(), buf.data(), buf.size());
        if (r < 0) return err("读取文件失败(" + src.string() + "): " + os_error(errno));
        if (r == 0) break;
        o.bytes += static_cast<std::uint64_t>(r);
        if (o.bytes > cap) return err(too_large(name, o.bytes));  // the file grew after its size was read
        h.update(buf.data(), static_cast<std::size_t>(r));
        if (!util::write_all(out.get(), std::string_view(buf.data(), static_cast<std::size_t>(r))))
            return err("拷贝文件失败: " + os_error(errno));
    }
    if (::fsync(out.get()) != 0) return err("拷贝文件失败: " + os_error(errno));
    if (::close(out.release()) != 0) return err("拷贝文件失败: " + os_error(errno));
    o.sha256 = h.hex();
    return o;
}

}  // namespace

Result<std::string> file_sha256(const fs::path& p) {
    Fd in(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return err("打开文件失败(" + p.string() + "): " + os_error(errno));
    Sha256 h;
    std::vector<char> buf(8 * 1024);
    for (;;) {
        ssize_t r = read_some(in.get(), buf.data(), buf.size());
        if (r < 0) return err("读取文件失败(" + p.string() + "): " + os_error(errno));
        if (r == 0) break;
        h.update(buf.data(), static_cast<std::size_t>(r));
    }
    return h.hex();
}

Result<std::string> stored_file_name(std::string_view hash, std::string_view name) {
    namespace sp = pkg::safepath;
    VORLA_CHECK(sp::check_file_name(name));
    std::string prefix(hash.substr(0, std::min<std::size_t>(16, hash.size())));
    std::string cand = prefix + "_" + std::string(name);
    if (cand.size() < 256) return sp::check_file_name(cand);
    std::string_view stem = name, ext;
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    std::int64_t room = 254 - static_cast<std::int64_t>(prefix.size()) - static_cast<std::int64_t>(ext.size());
    std::size_t keep = room <= 0 ? 0 : sp::utf8_cut(stem, static_cast<std::size_t>(room));
    cand = prefix + "_" + std::string(stem.substr(0, keep)) + std::string(ext);
    return sp::check_file_name(cand);
}

Result<fs::path> project_files_dir(std::int64_t project_id) {
    VORLA_TRY(fs::path data, app_data_dir());
    return data / "files" / std::to_string(project_id);
}

Result<SavedFile> save_file(Conn& c, std::int64_t project_id, std::string_view kind, const fs::path& src) {
    std::string name = src.filename().string();
    if (name.empty() || name == "." || name == ".." || !pkg::safepath::valid_utf8(name)) return err("无法解析文件名");
    std::string ext = util::lower_ascii(util::extension_of(name));
    VORLA_CHECK(check_kind(kind, name, ext));

    std::error_code ec;
    auto size = fs::file_size(src, ec);
    if (ec) return err("读取文件信息失败: " + ec.message());
    if (size > kMaxFileBytes) return err(too_large(name, size));
    // An empty file has nothing to read: refused here, where the writer still
    // has the right file at hand, rather than at parse.
    if (size == 0) return err(empty_file(name));

    // A missing project refuses before any folder is made for it.
    if (auto p = get_project(c, project_id); !p.ok()) return err(p.error());
    VORLA_TRY(fs::path dir, project_files_dir(project_id));
    fs::create_directories(dir, ec);
    if (ec) return err("创建文件目录失败: " + ec.message());

    // Hash while copying into a temporary sibling; the copy becomes the stored
    // file only by a rename, so no reader ever sees a partial file.
    TempFile tmp{dir / (".incoming-" + util::uuid_v7() + ".part")};
    VORLA_TRY(CopyOutcome copied, copy_and_hash(src, tmp.path, kMaxFileBytes, name));
    if (copied.bytes == 0) return err(empty_file(name));  // emptied after its size was read

    {
        auto st = c.prepare("SELECT * FROM tender_file WHERE project_id=? AND sha256=? ORDER BY id LIMIT 1");
        if (!st.ok()) return err("查重复文件失败: " + st.error());
        st->bind(1, project_id).bind(2, copied.sha256);
        auto row = st->step();
        if (!row.ok()) return err("查重复文件失败: " + row.error());
        if (*row) {
            auto f = map_file_row(*st);
            if (!f.ok()) return err("查重复文件失败: " + f.error());
            SavedFile s;
            s.deduped = true;
            s.dedup_of = f->file_name;
            s.file = std::move(f).value();
            return s;
        }
    }

    VORLA_TRY(std::string stored, stored_file_name(copied.sha256, name));
    fs::path target = dir / stored;
    if (::rename(tmp.path.c_str(), target.c_str()) != 0) return err("拷贝文件失败: " + os_error(errno));
    tmp.keep = true;

    {
        auto st = c.prepare(
            "INSERT INTO tender_file (project_id,file_name,file_path,file_size,file_kind,status,parse_progress,"
            "created_at,uuid,sha256,file_role) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
        if (!st.ok()) return err("记录文件失败: " + st.error());
        st->bind(1, project_id).bind(2, name).bind(3, target.string());
        st->bind(4, static_cast<std::int64_t>(copied.bytes)).bind(5, kind).bind(6, "uploaded");
        st->bind(7, std::int64_t{0}).bind(8, util::now_rfc3339()).bind(9, util::uuid_v7());
        st->bind(10, copied.sha256).bind(11, "main");
        auto r = st->run();
        if (!r.ok()) {
            // Drop the copy unless an older row already names the same stored path.
            auto q = c.prepare("SELECT COUNT(*) FROM tender_file WHERE file_path=?");
            if (q.ok()) {
                q->bind(1, target.string());
                if (auto row = q->step(); row.ok() && *row && q->i64(0).value_or(1) == 0) fs::remove(target, ec);
            }
            return err("记录文件失败: " + r.error());
        }
    }
    VORLA_TRY(TenderFile f, get_file(c, c.last_insert_rowid()));
    SavedFile s;
    s.file = std::move(f);
    return s;
}

}  // namespace telka_desktop_lib::store::tender
