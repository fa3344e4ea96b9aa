/*
 * Defines which file types each kind of company record accepts and confines record files to three
 * folders under the data folder. Checking a path and reading a file both pass through the path
 * guard first and then through the same containment test on the canonical path. The variants
 * ending in `_in` take the data folder as an argument; the others look it up and delegate to them.
 */
#include "store/records/company_paths.hpp"

#include "base/app_dir.hpp"

namespace telka_desktop_lib::store::company {

namespace fs = std::filesystem;
namespace pg = misc::pathguard;

namespace {

const pg::Extensions kScanTypes{"jpg", "jpeg", "png", "bmp", "webp", "pdf"};

// Compares whole path components, not characters, so `/data/materials-old/a.pdf` is not inside
// `/data/materials`. Both paths should be canonical already, because nothing here resolves `..` or
// links.
bool under(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;
        if (p == path.end() || *p != *r) return false;
    }
    return p != path.end();  // strictly inside: a file, not the folder itself
}

}  // namespace

const RecordFileKind& cert_image_kind() {
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // returned reference. The same holds for the other kinds below.
    static const RecordFileKind k{"证书图片", kScanTypes};
    return k;
}
const RecordFileKind& licence_image_kind() {
    static const RecordFileKind k{"营业执照图片", {"png", "jpg", "jpeg", "webp", "bmp", "pdf"}};
    return k;
}
const RecordFileKind& proof_file_kind() {
    static const RecordFileKind k{"业绩证明", kScanTypes};
    return k;
}
const RecordFileKind& finance_file_kind() {
    static const RecordFileKind k{"财务资料", {"jpg", "jpeg", "png", "bmp", "webp", "pdf", "xls", "xlsx"}};
    return k;
}
const RecordFileKind& staff_file_kind() {
    static const RecordFileKind k{"人员证件", kScanTypes};
    return k;
}
const RecordFileKind& material_file_kind() {
    static const RecordFileKind k{"素材文件",
                                  {"png", "jpg", "jpeg", "gif", "pdf", "ofd", "doc", "docx", "xls", "xlsx", "ppt", "pptx"}};
    return k;
}

std::vector<fs::path> record_store_roots(const fs::path& data_dir) {
    return {data_dir / "company-files", data_dir / "company-scans", data_dir / "materials"};
}

namespace {

Status inside_store(const fs::path& data_dir, const fs::path& canon, const RecordFileKind& kind) {
    for (const auto& root : record_store_roots(data_dir)) {
        std::error_code ec;
        // The root is resolved as well, because `canon` has its links resolved and would not match
        // a data folder that is itself reached through a link. A root that cannot be resolved,
        // such as a folder not created yet, is passed over and the next one tried.
        fs::path r = fs::canonical(root, ec);
        if (!ec && under(canon, r)) return {};
    }
    return err(std::string(kind.label) +
               "只能使用已存入本机资料库的文件（数据目录下的 company-files、company-scans 或 materials），已拒绝：" +
               pg::display_path(canon));
}

}  // namespace

Status check_record_path_in(const fs::path& data_dir, std::string_view path, const RecordFileKind& kind) {
    if (path.empty()) return {};
    VORLA_TRY(fs::path canon, pg::guard_read_file(fs::path(std::string(path)), kind.extensions, kind.label));
    return inside_store(data_dir, canon, kind);
}

Status check_record_path(std::string_view path, const RecordFileKind& kind) {
    // Tested before the data folder is looked up, so a record without a file passes even when that
    // lookup fails.
    if (path.empty()) return {};
    VORLA_TRY(auto data, app_data_dir());
    return check_record_path_in(data, path, kind);
}

Result<pg::GuardedFile> read_record_file_in(const fs::path& data_dir, std::string_view path,
                                            const RecordFileKind& kind) {
    // An empty path is an error here, although the checks above accept it: a record may lack a
    // file, but then there is nothing to read.
    if (path.empty()) return err(std::string(kind.label) + "没有文件");
    // The check runs on the path that was actually opened (links refused on
    // the way), so a swap after an earlier check cannot lead outside the store.
    VORLA_TRY(auto file, pg::read_guarded(fs::path(std::string(path)), kind.extensions, kind.label, kind.label));
    VORLA_CHECK(inside_store(data_dir, file.canonical, kind));
    return file;
}

Result<pg::GuardedFile> read_record_file(std::string_view path, const RecordFileKind& kind) {
    VORLA_TRY(auto data, app_data_dir());
    return read_record_file_in(data, path, kind);
}

}  // namespace telka_desktop_lib::store::company
