/*
 * Turns a Word file into an extracted document for reading, or into .docx bytes for the preview.
 * Both readers work in the same order: a .docx package is used directly, otherwise the .doc header
 * is checked, a temp directory is made, the file is converted to converted.docx inside it and that
 * result is read. A scope guard owns the directory, so the converted file must be read in full
 * before the function returns.
 */
#include "store/reading/legacy_doc.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/limits.hpp"
#include "base/work_dirs.hpp"
#include "store/reading/doc_convert.hpp"
#include "store/reading/docx.hpp"
#include "store/reading/extract.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::extract {

namespace {

namespace fs = std::filesystem;

// Deletes the conversion directory on each way out of the scope, a failed conversion included.
// Declare it straight after make_conversion_dir succeeds and keep it alive until the target has
// been read.
struct DirRemover {
    fs::path dir;
    ~DirRemover() { lib::remove_owned_temp_dir(dir); }
};

Result<std::vector<uint8_t>> read_whole(const fs::path& path, const std::string& prefix) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err(prefix + std::strerror(errno));
    auto r = limits::read_capped_fd(fd, limits::kMaxFileBytes, "该文件");
    ::close(fd);
    // The descriptor is already closed here, so a failed or over-limit read does not leak it.
    if (!r.ok()) return err(prefix + r.error());
    return r;
}

}  // namespace

std::string temp_dir_error(const std::string& error) { return "创建临时目录失败: " + error; }

std::string legacy_fence_note(const std::string& gaps) {
    return std::string("旧版 .doc 由本机 ") + pdfconv::kSofficeName + " 转换时未能完全隔离：" + gaps +
           "。来历不明的 .doc 建议先在 Word / WPS 里另存为 .docx 再上传";
}

Result<fs::path> make_conversion_dir() { return lib::make_owned_temp_dir("vorla-doc-"); }

Result<ExtractedDoc> read_legacy_doc(const fs::path& path, const job::JobHandle<job::StepProgress>& job) {
    VORLA_CHECK(job::check_cancelled(job));
    // Tested first, so that neither the header check nor the converter gets to see a package.
    if (is_docx_package(path)) return read_docx(path, job);
    VORLA_CHECK(pdfconv::sniff_doc_header(path));
    job::emit_progress(job, job::StepProgress::make("extract", 0, 0, std::string("正在用本机 ") + pdfconv::kSofficeName + " 转换旧版 .doc…", 2));
    VORLA_TRY(fs::path dir, make_conversion_dir());
    DirRemover rm{dir};
    fs::path target = dir / "converted.docx";
    std::string fence_note;
    auto conv = pdfconv::convert_doc_to_docx(path, target, &fence_note);
    if (!conv.ok()) {
        return err(std::string("旧版 .doc 需要本机 ") + pdfconv::kSofficeName + " 转换后才能读取（" + conv.error() +
                   "）。也可以先在 Word / WPS 里另存为 .docx 再上传");
    }
    VORLA_TRY(auto doc, read_docx(target, job));
    // An empty note means the converter reported no gaps, and then the user is told nothing.
    if (!fence_note.empty()) doc.notes.push_back(legacy_fence_note(fence_note));
    return doc;
}

Result<std::vector<uint8_t>> docx_bytes_for_view(const fs::path& path) {
    VORLA_CHECK(limits::check_file_size(path, "招标文件"));
    std::string ext = file_extension(path);
    // The .docx extension is taken at its word, without a package test; .doc goes on to the
    // content checks and other extensions are refused.
    if (ext == "docx") return read_whole(path, "读取原文件失败: ");
    if (ext != "doc") return err("这份文件不是 Word 格式");
    if (is_docx_package(path)) return read_whole(path, "读取原文件失败: ");
    VORLA_CHECK(pdfconv::sniff_doc_header(path));
    VORLA_TRY(fs::path dir, make_conversion_dir());
    DirRemover rm{dir};
    fs::path target = dir / "converted.docx";
    auto conv = pdfconv::convert_doc_to_docx(path, target);
    if (!conv.ok())
        return err(std::string("旧版 .doc 需要本机 ") + pdfconv::kSofficeName + " 转换后才能显示（" + conv.error() + "）");
    return read_whole(target, "读取转换结果失败: ");
}

}  // namespace telka_desktop_lib::store::extract
