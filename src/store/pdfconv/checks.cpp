// The conversion report helpers, the office job's result file and the checks
// of a produced PDF or OFD.
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "json/json_read.hpp"
#include "store/pdfconv/pdfconv.hpp"
#include "base/work_dirs.hpp"
#include "store/reading/ofd_document.hpp"
#include "store/reading/pdfium.hpp"
#include "util/atomic_file.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace {

namespace json = ipc::json;

std::string sys_text(int e) { return std::strerror(e); }

Result<std::int64_t> exact_int(json::Reader& r) {
    int c = r.peek();
    if (c != '-' && (c < '0' || c > '9')) return r.invalid_type("i64");
    VORLA_TRY(json::Number n, r.parse_number());
    if (n.kind == json::Number::I64) return n.i;
    if (n.kind == json::Number::U64) {
        if (n.u > static_cast<std::uint64_t>(INT64_MAX))
            return r.invalid_value("integer `" + std::to_string(n.u) + "`", "i64");
        return static_cast<std::int64_t>(n.u);
    }
    return r.invalid_value(json::describe_number(n), "i64");
}

}  // namespace

std::optional<bool> pages_agree(std::int64_t word_pages, std::int64_t pages) {
    if (word_pages < 1 || pages < 1) return std::nullopt;
    return word_pages == pages;
}

std::uint64_t elapsed_ms_since(std::chrono::steady_clock::time_point start) {
    auto d = std::chrono::steady_clock::now() - start;
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - secs);
    return static_cast<std::uint64_t>(secs.count()) * 1000 + static_cast<std::uint64_t>(nanos.count()) / 1000000;
}

Result<PsResult> read_ps_result(std::string_view bytes) {
    json::Reader r(bytes, json::Source::Text);
    if (r.peek() != '{') return r.invalid_type("struct PsResult");
    VORLA_CHECK(r.object_begin());
    PsResult out;
    bool seen_ok = false, seen_error = false, seen_pages = false, seen_toc = false;
    auto once = [&](bool& seen, const char* key) -> Status {
        if (seen) return r.fail_after_key(std::string("duplicate field `") + key + "`");
        seen = true;
        return {};
    };
    std::string key;
    for (bool first = true;; first = false) {
        VORLA_TRY(bool more, r.object_next_key(first, key));
        if (!more) break;
        if (key == "ok") {
            VORLA_CHECK(once(seen_ok, "ok"));
            int c = r.peek();
            if (c != 't' && c != 'f') return r.invalid_type("a boolean");
            VORLA_TRY(out.ok, r.parse_bool());
        } else if (key == "error") {
            VORLA_CHECK(once(seen_error, "error"));
            if (r.peek() != '"') return r.invalid_type("a string");
            VORLA_CHECK(r.parse_string(out.error));
        } else if (key == "wordPages") {
            VORLA_CHECK(once(seen_pages, "wordPages"));
            VORLA_TRY(out.word_pages, exact_int(r));
        } else if (key == "tocUpdated") {
            VORLA_CHECK(once(seen_toc, "tocUpdated"));
            VORLA_TRY(out.toc_updated, exact_int(r));
        } else {
            VORLA_CHECK(r.skip_value());
        }
    }
    r.object_end();
    if (!seen_ok) return r.fail("missing field `ok`");
    if (!seen_error) return r.fail("missing field `error`");
    if (!seen_pages) return r.fail("missing field `wordPages`");
    VORLA_CHECK(r.finish());
    return out;
}

std::uint64_t pdf_page_count(const fs::path& pdf) {
    if (!util::utf8_valid(pdf.string())) return 0;
    if (pdfium::ensure_bound() != pdfium::PdfiumStatus::Bound) return 0;
    auto n = pdfium::file_page_count(pdf);
    if (!n.ok()) {
        spdlog::warn("转换后的 PDF 页数读取失败：{}", n.error());
        return 0;
    }
    return *n;
}

Result<OfdCheck> check_ofd_output(const fs::path& ofd, const std::string& converter) {
    std::error_code ec;
    auto size = fs::file_size(ofd, ec);
    if (ec) return err("转换后找不到 OFD: " + ec.message());
    if (size == 0) return err("转换生成了空 OFD，请重试");
    auto doc = ofd::doc::load_document(ofd, kMaxOfdPages);
    if (!doc.ok())
        return err(converter + " 生成的 OFD 无法读取（" + doc.error() + "），已视为导出失败，请重试或改导 PDF");
    return OfdCheck{size, doc->pages.size()};
}

Result<fs::path> make_private_dir(const std::string& prefix) { return lib::make_owned_temp_dir(prefix); }

DirRemover::~DirRemover() { lib::remove_owned_temp_dir(dir_); }

Status place_file(const fs::path& from, const fs::path& target) {
    std::error_code ec;
    fs::rename(from, target, ec);
    if (!ec) return util::fsync_dir(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    if (ec != std::errc::cross_device_link) {
        std::error_code ignore;
        if (fs::exists(fs::symlink_status(target, ignore))) return err("目标文件已存在且无法覆盖: " + ec.message());
        return err("写入目标文件失败: " + ec.message());
    }
    int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err("写入目标文件失败: " + sys_text(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    auto out = util::AtomicFile::create(target);
    if (!out.ok()) return err("写入目标文件失败: " + out.error());
    std::string buf(1 << 20, '\0');
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return err("写入目标文件失败: " + sys_text(errno));
        if (n == 0) break;
        if (auto st = out->write(std::string_view(buf.data(), static_cast<std::size_t>(n))); !st.ok())
            return err("写入目标文件失败: " + st.error());
    }
    if (auto st = out->commit(); !st.ok()) return err("写入目标文件失败: " + st.error());
    return {};
}

std::string font_pass_failure_note(const std::string& error) {
    return "字体未嵌入（" + error + "）：对方电脑没装文中字体时会用替代字体显示，字的位置不变";
}

}  // namespace telka_desktop_lib::store::pdfconv
