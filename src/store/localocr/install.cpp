/*
 * Checks and installs the files of a versioned component folder against a built-in table of names,
 * sizes and SHA-256 digests. The status path compares sizes only, so it is cheap, while an install
 * also hashes what is already there and fetches whatever does not match. A source is a callable
 * that pushes chunks into the installer, which counts, hashes and writes each one to a temporary
 * file and renames it once size and digest agree. A process-wide flag admits one install at a
 * time.
 */
#include "store/localocr/install.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "base/app_dir.hpp"
#include "store/reading/pdfium.hpp"

namespace telka_desktop_lib::store::localocr::install {

namespace {

// Running digest over one EVP context, which the unique_ptr frees. hex() finalises that context,
// so call it once, after the last update().
class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr); }
    void update(std::string_view b) { EVP_DigestUpdate(ctx_.get(), b.data(), b.size()); }
    std::string hex() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        EVP_DigestFinal_ex(ctx_.get(), md, &len);
        return hex_lower(std::string_view(reinterpret_cast<const char*>(md), len));
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
};

// Shared by the whole process, so installs into different folders also exclude one another.
std::atomic<bool> g_installing{false};

}  // namespace

const ComponentTable& engine_files() {
#if defined(__x86_64__)
    static const ComponentTable t = {
        {kRuntimeFile, "733854c3d7ce45256cc1c22cd4a30373247e1f7b7de8f40beab24211ef8e2a76", 32735928},
        {kDetModel, "30a86f5731181461d08021402766601e4302a9b9b9666be8aff402696339cdff", 4745517},
        {kRecModel, "06b3e6af6c59a1ba5d53790ed8c2e4b2de389870b6cf5a97f349f3412cb269c0", 10822323},
        {kDictionary, "28b2362ad4ab2dc38769aa72feb535e3a9ddb3fd2a7585a05920e6393b1dc7f7", 26249},
        {"onnxruntime-LICENSE.txt", "fb7e2db81fe50b4e36379184c2de2aaa2351330bc03cbb10cd22dd1d427e6805", 1148},
        {"onnxruntime-ThirdPartyNotices.txt", "1d5eae62816dd630b34dac165ecfdf29f995d8b2adf3094abf382206bbf4c3ca", 742},
        {"PaddleOCR-Apache-2.0.txt", "cfc7749b96f63bd31c3c42b5c471bf756814053e847c10f3eb003417bc523d30", 11358},
    };
#else
    // An empty table is what marks the platform as unsupported in status_of().
    static const ComponentTable t;
#endif
    return t;
}

// For the x86-64 table this gives 48343265.
uint64_t table_bytes(const ComponentTable& t) {
    uint64_t s = 0;
    for (const auto& r : t) s += r.size;
    return s;
}

Result<fs::path> component_dir() {
    VORLA_TRY(fs::path data, store::app_data_dir());
    return data / "ocr" / kVersion;
}

// Compares type and size without reading the content, so a damaged file of the right length still
// counts as present. fs::status follows symbolic links, so a link to a regular file passes too.
bool file_present(const fs::path& dir, const OcrComponentFile& row) {
    std::error_code ec;
    auto st = fs::status(dir / row.name, ec);
    if (ec || !fs::is_regular_file(st)) return false;
    auto n = fs::file_size(dir / row.name, ec);
    return !ec && n == row.size;
}

std::string hex_lower(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned type keeps bytes from 0x80 up from becoming negative indexes. 0xAF gives index
    // 10, then 15: "af".
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Hashes from the descriptor's current offset to the end and leaves it open for the caller to
// close. `shown` appears only in the error text.
Result<std::string> sha256_fd(int fd, const fs::path& shown) {
    Sha256 h;
    std::string buf(1 << 16, '\0');
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0) {
            // A signal can interrupt a read before any data arrives; that is no failure, so the
            // read is repeated.
            if (errno == EINTR) continue;
            return err("读取 " + shown.string() + " 失败: " + std::strerror(errno));
        }
        if (n == 0) break;
        h.update(std::string_view(buf.data(), static_cast<size_t>(n)));
    }
    return h.hex();
}

std::string sha256_bytes(std::string_view bytes) {
    Sha256 h;
    h.update(bytes);
    return h.hex();
}

Result<std::string> sha256_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err("读取 " + path.string() + " 失败: " + std::strerror(errno));
    auto r = sha256_fd(fd, path);
    ::close(fd);
    return r;
}

OcrEngineStatus status_of(const fs::path& dir, const ComponentTable& t) {
    OcrEngineStatus s;
    s.supported = !t.empty();
    s.totalBytes = table_bytes(t);
    for (const auto& row : t)
        if (!file_present(dir, row)) s.missingBytes += row.size;
    // With an empty table nothing is missing either, so the byte count alone would report an
    // unsupported platform as installed.
    s.installed = s.supported && s.missingBytes == 0;
    return s;
}

Result<OcrEngineStatus> engine_status() {
    VORLA_TRY(fs::path dir, component_dir());
    return status_of(dir, engine_files());
}

Fetch folder_source(fs::path dir) {
    return [dir = std::move(dir)](const std::string& name,
                                  const std::function<bool(std::string_view)>& on_chunk) -> FetchResult {
        std::ifstream in(dir / name, std::ios::binary);
        if (!in) return {FetchResult::NoResponse, "无法打开 " + (dir / name).string()};
        std::string buf(1 << 16, '\0');
        while (in) {
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            // The last read usually comes up short and sets the fail state, yet its bytes are
            // valid, so gcount() decides what is passed on. A 100000-byte file arrives as 65536
            // and then 34464 bytes.
            auto n = in.gcount();
            if (n <= 0) break;
            if (!on_chunk(std::string_view(buf.data(), static_cast<size_t>(n)))) return {FetchResult::Stopped, ""};
        }
        if (in.bad()) return {FetchResult::NoResponse, "读取 " + (dir / name).string() + " 出错"};
        return {};
    };
}

Result<fs::path> bundled_source() {
    auto res = pdfium::resource_dir();
    if (!res) res = pdfium::bundled_resource_dir();
    if (!res) return err("找不到本机识别组件的安装源（resources/ocr/v1）");
    return *res / "ocr" / kVersion;
}

Result<OcrEngineStatus> install_component(const fs::path& dir, const ComponentTable& table, const Fetch& fetch,
                                          const InstallProgress& progress) {
    bool expected = false;
    if (!g_installing.compare_exchange_strong(expected, true)) return err(kInstallBusy);
    // Declared only after the flag was won: a refused caller returns above and cannot clear the
    // flag of the running install. Every later return releases it.
    struct Release {
        ~Release() { g_installing.store(false); }
    } release;

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return err("创建组件目录失败: " + ec.message());

    std::vector<const OcrComponentFile*> todo;
    for (const auto& row : table) {
        bool keep = false;
        // The size test comes first, so files that are absent or of the wrong length are not
        // hashed. A file that cannot be read is fetched again.
        if (file_present(dir, row)) {
            auto d = sha256_file(dir / row.name);
            keep = d.ok() && *d == row.sha256;
        }
        if (!keep) todo.push_back(&row);
    }
    uint64_t total = 0;
    for (const auto* r : todo) total += r->size;
    uint64_t done = 0;
    auto send = [&](uint64_t d, const std::string& f) {
        if (progress) progress(d, total, f);
    };

    for (const auto* row : todo) {
        const std::string& name = row->name;
        send(done, name);
        // Kept in the target's own folder so that the rename stays within one directory.
        fs::path part = dir / (name + ".part");
        fs::path target = dir / name;
        std::ofstream out;
        bool opened = false;
        uint64_t received = 0;
        Sha256 hash;
        std::string failure;
        auto drop_part = [&] {
            if (out.is_open()) out.close();
            // A separate error code, so a failed cleanup does not replace the failure being
            // reported.
            std::error_code e2;
            fs::remove(part, e2);
        };
        auto on_chunk = [&](std::string_view chunk) -> bool {
            // Opened on the first chunk, so a source that fails before sending anything creates no
            // file.
            if (!opened) {
                out.open(part, std::ios::binary | std::ios::trunc);
                if (!out) {
                    failure = "写入 " + part.string() + " 失败: " + std::strerror(errno);
                    return false;
                }
                opened = true;
            }
            received += chunk.size();
            // Checked before writing, so an oversized body ends at the chunk that crosses the
            // limit and that chunk never reaches the disk.
            if (received > row->size) {
                failure = "下载 " + name + " 失败：文件大小与发布版本不一致";
                return false;
            }
            hash.update(chunk);
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            if (!out) {
                failure = "写入 " + part.string() + " 失败: " + std::strerror(errno);
                return false;
            }
            // Progress runs over all files to fetch: with 32735928 bytes done, a first chunk of
            // 65536 reports 32801464.
            send(done + received, name);
            return true;
        };
        FetchResult fr = fetch(name, on_chunk);
        if (fr.kind == FetchResult::NoResponse) failure = "下载 " + name + " 失败：" + fr.text + "。请检查网络或系统设置里的代理";
        if (fr.kind == FetchResult::BadStatus) failure = "下载 " + name + " 失败：服务器返回 " + fr.text;
        // Stopped normally means on_chunk returned false and has already set the precise cause,
        // which must not be overwritten.
        if (fr.kind == FetchResult::Stopped && failure.empty()) failure = "下载 " + name + " 失败：传输中断。请检查网络或系统设置里的代理";
        if (failure.empty() && !opened) {
            // An empty body still leaves a (".part") file to check.
            out.open(part, std::ios::binary | std::ios::trunc);
            if (!out) failure = "写入 " + part.string() + " 失败: " + std::strerror(errno);
            opened = true;
        }
        if (failure.empty()) {
            // Closing flushes buffered data, so a write error such as a full disk may surface only
            // here. It has to come before the rename.
            out.close();
            if (!out) failure = "写入 " + part.string() + " 失败: " + std::strerror(errno);
        }
        if (failure.empty() && received != row->size)
            failure = "下载 " + name + " 不完整（" + std::to_string(received) + " / " + std::to_string(row->size) +
                      " 字节），请重试";
        if (failure.empty() && hash.hex() != row->sha256)
            failure = "下载的 " + name + " 校验失败，可能被网络篡改或缓存了旧文件，请重试";
        if (!failure.empty()) {
            drop_part();
            // Files renamed earlier in the loop stay, and the next install keeps them once their
            // digests match.
            return err(failure);
        }
        std::error_code e3;
        fs::remove(target, e3);
        fs::rename(part, target, e3);
        if (e3) return err("保存 " + name + " 失败: " + e3.message());
        done += row->size;
    }
    // Also sent when nothing had to be fetched; total is then 0, so a listener computing a
    // percentage must allow for that.
    send(total, "");
    return status_of(dir, table);
}

}  // namespace telka_desktop_lib::store::localocr::install
