#include "store/pkg/package.hpp"

#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/limits.hpp"
#include "json/json_write.hpp"
#include "store/pkg/crypto.hpp"
#include "store/pkg/zip_writer.hpp"

namespace telka_desktop_lib::store::pkg {

namespace {

constexpr std::size_t kReadChunk = 1 << 20;

struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::string hex(const unsigned char* d, unsigned n) {
    static const char* k = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        s.push_back(k[d[i] >> 4]);
        s.push_back(k[d[i] & 15]);
    }
    return s;
}

// Streams a file through `fn(chunk)`; answers the SHA-256 of what was read.
Result<std::string> stream_file(const std::filesystem::path& p, const std::function<Status(std::string_view)>& fn,
                                uint64_t* size) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return err("无法读取 " + p.filename().string());
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr);
    std::vector<char> buf(kReadChunk);
    uint64_t total = 0;
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        EVP_DigestUpdate(md.get(), buf.data(), got);
        total += got;
        if (fn) VORLA_CHECK(fn(std::string_view(buf.data(), got)));
    }
    if (in.bad()) return err("读取 " + p.filename().string() + " 失败");
    unsigned char d[32];
    unsigned n = 0;
    EVP_DigestFinal_ex(md.get(), d, &n);
    if (size) *size = total;
    return hex(d, n);
}

std::string extension_of(const std::string& path_text) {
    auto slash = path_text.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path_text : path_text.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    if (ext.empty()) return {};
    try {
        (void)nlohmann::json(ext).dump();
    } catch (...) {
        return {};
    }
    return ext;
}

std::string limit_error(const std::string& what, uint64_t size, uint64_t limit) {
    return "导出的包超出导入上限（" + what + " " + limits::format_bytes(size) + "，上限 " +
           limits::format_bytes(limit) + "），对方将无法导入，已停止导出";
}

Status write_entry(ZipWriter& zw, const std::string& name, std::string_view passphrase,
                   const std::function<Status(const std::function<Status(std::string_view)>&)>& produce) {
    VORLA_CHECK(zw.begin_entry(name));
    if (passphrase.empty()) {
        VORLA_CHECK(produce([&](std::string_view b) { return zw.add_chunk(b); }));
    } else {
        crypto::EntrySealer sealer;
        VORLA_TRY(std::string head, sealer.begin(passphrase));
        VORLA_CHECK(zw.add_chunk(head));
        VORLA_CHECK(produce([&](std::string_view b) -> Status {
            VORLA_TRY(std::string ct, sealer.update(b));
            return zw.add_chunk(ct);
        }));
        VORLA_TRY(std::string tail, sealer.finish());
        VORLA_CHECK(zw.add_chunk(tail));
    }
    return zw.end_entry();
}

}  // namespace

VORLA_JSON_DEFINE_WRITE(Manifest, "Manifest",
                        json::req("format", &Manifest::format),
                        json::req("pkgType", &Manifest::pkg_type),
                        json::req("schemaVersion", &Manifest::schema_version),
                        json::req("appVersion", &Manifest::app_version),
                        json::req("exportedAt", &Manifest::exported_at),
                        json::req("sourceDevice", &Manifest::source_device),
                        json::req("encryption", &Manifest::encryption),
                        json::req("entityCounts", &Manifest::entity_counts),
                        json::req("assetCount", &Manifest::asset_count))

VORLA_JSON_DEFINE_WRITE(ExportResult, "ExportResult",
                        json::req("path", &ExportResult::path),
                        json::req("pkgType", &ExportResult::pkg_type),
                        json::req("entityTotal", &ExportResult::entity_total),
                        json::req("assetCount", &ExportResult::asset_count),
                        json::req("bytes", &ExportResult::bytes))

std::string manifest_json(const Manifest& m) { return ipc::json::indented(ipc::json::to_text(m), 2); }

std::string export_result_json(const ExportResult& r) { return ipc::json::to_text(r); }

std::string add_file_attachment(AttachmentMap& map, const std::string& path_text) {
    if (path_text.empty()) return {};
    std::filesystem::path p(path_text);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return {};
    uint64_t size = 0;
    auto sha = stream_file(p, nullptr, &size);
    if (!sha.ok()) return {};
    std::string ext = extension_of(path_text);
    std::string name = *sha + (ext.empty() ? "" : "." + ext);
    if (!map.count(name)) {
        Attachment a;
        a.file = p;
        a.from_file = true;
        a.size = size;
        a.sha256 = *sha;
        map.emplace(name, std::move(a));
    }
    return name;
}

}  // namespace telka_desktop_lib::store::pkg

namespace telka_desktop_lib::store::pkg::export_ {

std::string source_device() {
    auto valid = [](const char* v) {
        if (!v || !*v) return false;
        try {
            (void)nlohmann::json(std::string(v)).dump();
        } catch (...) {
            return false;
        }
        return true;
    };
    if (const char* v = std::getenv("COMPUTERNAME"); valid(v)) return v;
    if (const char* v = std::getenv("HOSTNAME"); valid(v)) return v;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && valid(host)) return host;
    return "vorla-desktop";
}

Result<uint64_t> write_package(const std::filesystem::path& target, const Manifest& manifest, std::string_view data,
                               const AttachmentMap& attachments, std::string_view passphrase) {
    const uint64_t over = passphrase.empty() ? 0 : crypto::kEnvelopeOverhead;
    if (!passphrase.empty()) VORLA_CHECK(crypto::check_passphrase(passphrase));
    const std::string man = manifest_json(manifest);
    uint64_t total = man.size() + data.size() + over;
    if (data.size() + over > kDataCap) return err(limit_error("data.json", data.size() + over, kDataCap));
    for (const auto& [name, a] : attachments) {
        uint64_t n = (a.from_file ? a.size : a.bytes.size()) + over;
        if (n > kEntryCap) return err(limit_error("附件 " + name, n, kEntryCap));
        total += n;
    }
    if (total > kPackageBudget) return err(limit_error("包总量", total, kPackageBudget));

    auto zw = ZipWriter::create(target);
    if (!zw.ok()) return err("创建导出文件失败: " + zw.error());
    if (auto s = zw->begin_entry("manifest.json"); !s.ok()) return err("写 manifest 失败: " + s.error());
    VORLA_CHECK(zw->add_chunk(man));
    VORLA_CHECK(zw->end_entry());
    if (auto s = write_entry(*zw, "data.json", passphrase, [&](const auto& sink) { return sink(data); }); !s.ok())
        return err(s.error());
    for (const auto& entry : attachments) {
        // Plain references: clang before 16 cannot capture structured bindings.
        const std::string& name = entry.first;
        const Attachment& a = entry.second;
        auto s = write_entry(*zw, "assets/" + name, passphrase, [&](const auto& sink) -> Status {
            if (!a.from_file) return sink(a.bytes);
            uint64_t size = 0;
            VORLA_TRY(std::string sha, stream_file(a.file, sink, &size));
            if (sha != a.sha256 || size != a.size) return err("附件 " + name + " 在导出过程中被改动，已停止导出");
            return {};
        });
        if (!s.ok()) return err(s.error());
    }
    if (auto s = zw->finish(); !s.ok()) return err("完成打包失败: " + s.error());
    std::error_code ec;
    auto sz = std::filesystem::file_size(target, ec);
    return ec ? uint64_t{0} : static_cast<uint64_t>(sz);
}

}  // namespace telka_desktop_lib::store::pkg::export_
