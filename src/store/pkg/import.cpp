#include "store/pkg/import.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "store/bid/asset.hpp"
#include "store/database/lookup.hpp"
#include "store/material/material.hpp"
#include "store/pkg/crypto.hpp"
#include "store/pkg/data_scan.hpp"
#include "store/pkg/row_json.hpp"
#include "store/pkg/safepath.hpp"
#include "store/pkg/sha256.hpp"
#include "store/records/setting.hpp"
#include "store/records/tender.hpp"
#include "store/security/crypto.hpp"
#include "util/atomic_file.hpp"
#include "util/base64.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::pkg::import {

struct OpenedPackage::Archive {
    zip_t* za = nullptr;
    ~Archive() {
        if (za) zip_discard(za);
    }
};

namespace {

constexpr const char* kStagingPrefix = "pkg.staging.";

std::string zip_err_text(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string s = zip_error_strerror(&e);
    zip_error_fini(&e);
    return s;
}

std::string name_error(std::string_view name, std::string_view reason) {
    return "包内条目名非法（" + std::string(reason) + "）：" + safepath::display_name(name);
}

Status check_entry_name(const std::string& name) {
    if (name.empty()) return err(name_error(name, "空名"));
    if (name.size() > kMaxNameBytes) return err(name_error(name, "条目名超长"));
    // Control characters: below U+0020 and U+007F..U+009F (C1 as UTF-8 is C2 80..C2 9F).
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        bool c1 = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(name[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) return err(name_error(name, "含控制字符"));
    }
    if (name.find('\\') != std::string::npos) return err(name_error(name, "含反斜杠"));
    if (name.find(':') != std::string::npos) return err(name_error(name, "含盘符或数据流分隔符 ':'"));
    if (name[0] == '/') return err(name_error(name, "绝对路径"));
    std::size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        auto piece = std::string_view(name).substr(start, end - start);
        if (piece == "." || piece == "..") return err(name_error(name, "含 . / .. 路径段"));
        start = end + 1;
    }
    if (name.size() > 7 && name.compare(0, 7, "assets/") == 0) VORLA_CHECK(safepath::check_file_name(name.substr(7)));
    return {};
}

std::string stem_of(std::string_view name) {
    auto dot = name.find('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool is_hex64(std::string_view s, bool lower_only) {
    if (s.size() != 64) return false;
    for (char ch : s) {
        bool ok = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (!lower_only && ch >= 'A' && ch <= 'F');
        if (!ok) return false;
    }
    return true;
}

std::string mismatch(std::string_view key, uint64_t declared, uint64_t actual) {
    return "包清单与内容不符（" + std::string(key) + " 声明 " + std::to_string(declared) + "，实际 " +
           std::to_string(actual) + "），包可能已损坏或被篡改，已拒绝导入";
}

// The manifest's counts must match the data and the entries.
Status check_counts(const Manifest& m, const OpenedPackage& pkg, const std::map<std::string, uint64_t>& actual) {
    for (const auto& [k, n] : actual) {
        auto it = m.entity_counts.find(k);
        uint64_t declared = it == m.entity_counts.end() ? 0 : it->second;
        if (declared != n) return err(mismatch(k, declared, n));
    }
    for (const auto& [k, n] : m.entity_counts)
        if (!actual.count(k)) return err(mismatch(k, n, 0));
    if (m.asset_count != pkg.asset_entries) return err(mismatch("assetCount", m.asset_count, pkg.asset_entries));
    return {};
}

// data.json is scanned before it is parsed: the parsed document must fit its
// budget, and the caller checks the counts against the manifest before any
// value is built.
Result<DataScan> scan_plain_data(std::string_view bytes) {
    if (!safepath::valid_utf8(bytes)) return err("data.json 不是 UTF-8 文本");
    return scan_data(bytes);
}

Result<Json> parse_data(std::string_view bytes) {
    auto j = ipc::json::parse_document(bytes);
    if (!j.ok()) return err("解析 data.json 失败: " + j.error());
    return j;
}

uint64_t scanned_length(const DataScan& scan, const char* key) {
    auto it = scan.array_lengths.find(key);
    return it == scan.array_lengths.end() ? 0 : it->second;
}

const Json::array_t& json_array(const Json& data, const char* key) {
    static const Json::array_t kNone;
    if (!data.is_object()) return kNone;
    auto it = data.find(key);
    if (it == data.end() || !it->is_array()) return kNone;
    return it->get_ref<const Json::array_t&>();
}

// Reads, caps, budgets and unseals one attachment entry.
Result<std::string> read_attachment(const OpenedPackage& pkg, const std::string& name, limits::UnpackBudget& budget,
                                    std::string_view passphrase, bool must_be_sealed) {
    VORLA_CHECK(safepath::check_file_name(name));
    std::string entry = "assets/" + name;
    if (zip_name_locate(pkg.archive->za, entry.c_str(), 0) < 0) return err("包缺附件 " + name);
    auto raw = read_entry(pkg, entry, kEntryCap, budget);
    if (!raw.ok()) {
        // read_entry labels with the entry name; attachments are labelled "附件 {name}".
        std::string e = raw.error();
        if (e.rfind(entry, 0) == 0) e = "附件 " + name + e.substr(entry.size());
        return err(e);
    }
    return unseal_entry(std::move(*raw), passphrase, "包内附件 " + name, must_be_sealed);
}

struct ImportCtx {
    Conn& c;
    const OpenedPackage& pkg;
    limits::UnpackBudget& budget;
    std::string passphrase;
    bool sealed = false;
};

// Binds a JSON value by its type (the carried columns keep what they were).
void bind_json(Stmt& st, int idx, const Json* v) {
    if (!v || v->is_null()) st.bind(idx, nullptr);
    else if (v->is_string()) st.bind(idx, v->get<std::string>());
    else if (v->is_boolean()) st.bind(idx, static_cast<int64_t>(v->get<bool>()));
    else if (v->is_number_integer() && !v->is_number_unsigned()) st.bind(idx, v->get<int64_t>());
    else if (v->is_number()) st.bind(idx, v->get<double>());
    else st.bind(idx, dump_compact(*v));
}

// Columns a record carries beyond the fixed ones, when the local table has them.
Status carry_columns(Conn& c, const char* table, int64_t id, const Json& rec, const std::vector<const char*>& cols) {
    for (const char* col : cols) {
        auto it = rec.find(col);
        if (it == rec.end()) continue;
        auto st = c.prepare(std::string("UPDATE ") + table + " SET " + col + "=? WHERE id=?");
        if (!st.ok()) continue;  // column unknown to this schema
        bind_json(*st, 1, &*it);
        st->bind(2, id);
        VORLA_CHECK(st->run());
    }
    return {};
}

Result<int64_t> insert_company(Conn& c, const Json& r, const std::string& uuid, const std::string& license) {
    auto run = [&]() -> Result<int64_t> {
        VORLA_TRY(auto st, c.prepare("INSERT INTO company_profile (name,credit_code,legal_person,reg_capital,address,"
                                     "established_at,business_scope,license_image,extra_json,is_default,created_at,"
                                     "updated_at,uuid) VALUES (?,?,?,?,?,?,?,?,?,0,?,?,?)"));
        st.bind_all(json_text(r, "name"), json_text(r, "credit_code"), json_text(r, "legal_person"),
                    json_text(r, "reg_capital"), json_text(r, "address"), json_opt_text(r, "established_at"),
                    json_text(r, "business_scope"), license, json_text(r, "extra_json"), json_text(r, "created_at"),
                    json_text(r, "updated_at"), uuid);
        VORLA_CHECK(st.run());
        return c.last_insert_rowid();
    };
    auto id = run();
    if (!id.ok()) return err("导入企业失败: " + id.error());
    return id;
}

Status import_image_assets(ImportCtx& x, const Json& rec) {
    auto it = rec.find("imageAssets");
    if (it == rec.end() || !it->is_array()) return {};
    for (const auto& el : *it) {
        if (!el.is_object()) continue;
        std::string hash = json_text(el, "hash"), name = json_text(el, "assetName");
        if (!is_hex64(hash, true) || name.empty()) {
            spdlog::warn("[telka_desktop_lib::store::pkg::import] {}", "包内图片资产声明不合法，已跳过：hash=" + hash);
            continue;
        }
        VORLA_TRY(std::string bytes, read_attachment(x.pkg, name, x.budget, x.passphrase, x.sealed));
        if (sha256_hex(bytes) != hash) {
            spdlog::warn("[telka_desktop_lib::store::pkg::import] {}", "包内图片资产内容与声明的 hash 不符，已跳过：" + hash);
            continue;
        }
        VORLA_CHECK(asset::put(x.c, bytes, json_text(el, "mime")));
    }
    return {};
}

struct StagingDir {
    fs::path path;
    bool armed = false;
    StagingDir() = default;
    StagingDir(StagingDir&& o) noexcept : path(std::move(o.path)), armed(o.armed) { o.armed = false; }
    ~StagingDir() {
        if (armed) {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    }
};

Result<StagingDir> create_staging(const fs::path& base, const std::string& name) {
    StagingDir s;
    s.path = base / ".staging" / name;
    std::error_code ec;
    fs::create_directories(s.path, ec);
    if (ec) return err("创建导入暂存目录失败: " + ec.message());
    s.armed = true;
    return s;
}

Status move_staged(const fs::path& staging, const fs::path& dest, const std::vector<std::string>& names) {
    std::error_code ec;
    fs::create_directories(dest, ec);
    if (ec) return err("创建附件目录失败: " + ec.message());
    for (const auto& n : names) {
        VORLA_TRY(fs::path src, safepath::safe_join(staging, n));
        VORLA_TRY(fs::path dst, safepath::safe_join(dest, n));
        struct stat st {};
        if (::lstat(src.c_str(), &st) != 0) continue;  // moved by an earlier attempt
        if (::rename(src.c_str(), dst.c_str()) != 0)
            return err("移入附件 " + n + " 失败: " + std::string(std::strerror(errno)));
    }
    VORLA_CHECK(util::fsync_dir(dest));
    return {};
}

Status commit_staged(StagingDir staging, const fs::path& dest, const std::vector<std::string>& names) {
    VORLA_CHECK(move_staged(staging.path, dest, names));
    staging.armed = false;
    std::error_code ec;
    fs::remove_all(staging.path, ec);
    return {};
}

Result<std::optional<int64_t>> company_lookup(Conn& c, const std::string& uuid) {
    return find_company_id_by_uuid(c, uuid);
}

}  // namespace

// ---- reading ----

Result<OpenedPackage> open_package(const fs::path& path) {
    int code = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!za) {
        if (code == ZIP_ER_OPEN || code == ZIP_ER_NOENT || code == ZIP_ER_READ)
            return err("打开包失败: " + zip_err_text(code));
        return err("非法 zip 包: " + zip_err_text(code));
    }
    OpenedPackage pkg;
    pkg.archive = std::make_shared<OpenedPackage::Archive>();
    pkg.archive->za = za;
    std::error_code ec;
    auto sz = fs::file_size(path, ec);
    pkg.packed = ec ? 0 : static_cast<uint64_t>(sz);
    zip_int64_t n = zip_get_num_entries(za, 0);
    if (n < 0) return err("非法 zip 包: " + std::string(zip_strerror(za)));
    if (static_cast<uint64_t>(n) > kMaxEntries)
        return err("包内条目数 " + std::to_string(n) + " 超过上限 " + std::to_string(kMaxEntries) +
                   "，已拒绝（疑似恶意包）");
    uint64_t sum = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return err("读取包条目 " + std::to_string(i) + " 失败: " + std::string(zip_strerror(za)));
        std::string name = st.name;
        VORLA_CHECK(check_entry_name(name));
        if (name.back() == '/') continue;
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        if (zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &opsys, &attr) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            unsigned type = (attr >> 16) & 0170000u;
            if (type != 0 && type != 0100000u) return err(name_error(name, "不是普通文件"));
        }
        if (st.size > kEntryCap)
            return err("包内条目 " + name + " 解压后 " + limits::format_bytes(st.size) + " 超过单条目上限 " +
                       limits::format_bytes(kEntryCap) + "，已拒绝");
        sum += st.size;
        if (sum > kPackageBudget)
            return err("包解压总量 " + limits::format_bytes(sum) + " 超过上限 " + limits::format_bytes(kPackageBudget) +
                       "，已拒绝");
        if (st.size >= limits::kRatioMinBytes && st.comp_size != 0 && st.size / st.comp_size > limits::kMaxRatio)
            return err("包内条目 " + name + " 压缩比 " + std::to_string(st.size / st.comp_size) + ":1 超过上限 " +
                       std::to_string(limits::kMaxRatio) + ":1，已拒绝（疑似压缩炸弹）");
        if (name.size() > 7 && name.compare(0, 7, "assets/") == 0) ++pkg.asset_entries;
    }
    return pkg;
}

Result<std::string> read_entry(const OpenedPackage& pkg, const std::string& name, uint64_t cap,
                               limits::UnpackBudget& budget) {
    zip_t* za = pkg.archive->za;
    zip_int64_t idx = zip_name_locate(za, name.c_str(), 0);
    if (idx < 0) return err("包缺 " + name);
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(za, static_cast<zip_uint64_t>(idx), 0, &st);
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(idx), 0);
    if (!f) return err("包缺 " + name);
    limits::ReadFn rd = [f](uint8_t* buf, size_t n, std::string& e) -> int64_t {
        zip_int64_t r = zip_fread(f, buf, n);
        if (r < 0) e = zip_file_strerror(f);
        return r;
    };
    auto bytes = limits::read_capped_text(rd, cap, name, (st.valid & ZIP_STAT_SIZE) ? st.size : 0);
    zip_fclose(f);
    if (!bytes.ok()) return err(bytes.error());
    VORLA_CHECK(limits::check_entry_ratio(name, bytes->size(), (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0));
    VORLA_CHECK(budget.add(bytes->size()));
    return bytes;
}

Result<std::string> unseal_entry(std::string content, std::string_view passphrase, std::string_view label,
                                 bool must_be_sealed) {
    if (content.size() < 4 || content.substr(0, 4) != "VPB1") {
        if (must_be_sealed) return err(std::string(label) + "应为加密条目却是明文，包可能被篡改，已拒绝导入");
        return content;
    }
    if (passphrase.empty()) return err(std::string(label) + "已用协作口令加密，请填写导出方给你的口令后再导入");
    auto r = crypto::open_envelope(content, passphrase);
    if (!r.ok()) return err(std::string(label) + "解封失败：" + r.error());
    return r;
}

Result<Manifest> read_manifest(const OpenedPackage& pkg, limits::UnpackBudget& budget) {
    VORLA_TRY(std::string raw, read_entry(pkg, "manifest.json", kManifestCap, budget));
    VORLA_TRY(std::string text, unseal_entry(std::move(raw), "", "manifest.json"));
    if (!safepath::valid_utf8(text)) return err("manifest.json 不是 UTF-8 文本");
    auto fail = [](const std::string& e) { return err("解析 manifest.json 失败: " + e); };
    auto parsed = ipc::json::parse_document(text);
    if (!parsed.ok()) return fail(parsed.error());
    Json j = std::move(parsed).value();
    if (!j.is_object()) return fail("invalid type: expected an object");
    Manifest m;
    auto str = [&](const char* k, std::string& out) -> Status {
        auto it = j.find(k);
        if (it == j.end()) return fail(std::string("missing field `") + k + "`");
        if (!it->is_string()) return fail(std::string("invalid type for `") + k + "`: expected a string");
        out = it->get<std::string>();
        return {};
    };
    VORLA_CHECK(str("format", m.format));
    VORLA_CHECK(str("pkgType", m.pkg_type));
    auto sv = j.find("schemaVersion");
    if (sv == j.end()) return fail("missing field `schemaVersion`");
    if (!sv->is_number_integer() || (sv->is_number_unsigned() && sv->get<uint64_t>() > INT64_MAX))
        return fail("invalid type for `schemaVersion`: expected i64");
    m.schema_version = sv->get<int64_t>();
    VORLA_CHECK(str("appVersion", m.app_version));
    VORLA_CHECK(str("exportedAt", m.exported_at));
    VORLA_CHECK(str("sourceDevice", m.source_device));
    VORLA_CHECK(str("encryption", m.encryption));
    auto ec = j.find("entityCounts");
    if (ec == j.end()) return fail("missing field `entityCounts`");
    if (!ec->is_object()) return fail("invalid type for `entityCounts`: expected a map");
    for (auto it = ec->begin(); it != ec->end(); ++it) {
        if (!it->is_number_unsigned()) return fail("invalid type for entityCounts `" + it.key() + "`: expected u64");
        m.entity_counts[it.key()] = it->get<uint64_t>();
    }
    auto ac = j.find("assetCount");
    if (ac == j.end()) return fail("missing field `assetCount`");
    if (!ac->is_number_unsigned()) return fail("invalid type for `assetCount`: expected u64");
    m.asset_count = ac->get<uint64_t>();
    return m;
}

Status check_project_manifest(const Manifest& m) {
    if (m.format != kFormat) return err("非 vorla 导出包");
    if (m.pkg_type != "project") return err("包类型应为 project，实际 " + m.pkg_type);
    if (m.schema_version > kSchemaVersion)
        return err("包结构版本 " + std::to_string(m.schema_version) + " 高于本机 " + std::to_string(kSchemaVersion) +
                   "，请升级后再导入");
    return {};
}

Result<ImportConflictPolicy> import_policy_variant(std::string_view s) {
    if (s == "keepMine") return ImportConflictPolicy::KeepMine;
    if (s == "useTheirs") return ImportConflictPolicy::UseTheirs;
    if (s == "duplicate") return ImportConflictPolicy::Duplicate;
    return err("unknown variant `" + std::string(s) + "`, expected one of `keepMine`, `useTheirs`, `duplicate`");
}

Status check_fingerprint(std::string_view name, std::string_view content) {
    std::string stem = stem_of(name);
    if (!is_hex64(stem, false)) return {};
    std::string actual = sha256_hex(content);
    if (actual != stem)
        return err("包内附件 " + std::string(name) + " 的内容与其声明的指纹不符（实际 " + actual.substr(0, 16) +
                   "），已中止导入 —— 这份包可能已损坏或被篡改，请向对方索取原始包");
    return {};
}

// ---- inspect ----

VORLA_JSON_DEFINE_WRITE(InspectReport, "InspectReport",
                        json::req("pkgType", &InspectReport::pkg_type),
                        json::req("schemaVersion", &InspectReport::schema_version),
                        json::req("appVersion", &InspectReport::app_version),
                        json::req("sourceDevice", &InspectReport::source_device),
                        json::req("exportedAt", &InspectReport::exported_at),
                        json::req("encryption", &InspectReport::encryption),
                        json::req("assetCount", &InspectReport::asset_count),
                        json::req("projectName", &InspectReport::project_name),
                        json::req("projectUuid", &InspectReport::project_uuid),
                        json::req("conflict", &InspectReport::conflict),
                        json::req("needsPassphrase", &InspectReport::needs_passphrase))

std::string inspect_report_json(const InspectReport& r) { return ipc::json::to_text(r); }

Result<InspectReport> inspect(Conn& c, const fs::path& pkg_path, std::string_view passphrase) {
    VORLA_TRY(auto pkg, open_package(pkg_path));
    limits::UnpackBudget budget{kPackageBudget, 0, pkg.packed};
    VORLA_TRY(Manifest m, read_manifest(pkg, budget));
    if (m.format != kFormat) return err("非 vorla 导出包");
    InspectReport r;
    r.pkg_type = m.pkg_type;
    r.schema_version = m.schema_version;
    r.app_version = m.app_version;
    r.source_device = m.source_device;
    r.exported_at = m.exported_at;
    r.encryption = m.encryption;
    r.asset_count = m.asset_count;
    if (m.pkg_type != "project") return r;
    VORLA_CHECK(check_project_manifest(m));
    VORLA_TRY(std::string raw, read_entry(pkg, "data.json", kDataCap, budget));
    if (raw.size() >= 4 && raw.compare(0, 4, "VPB1") == 0 && passphrase.empty()) {
        r.needs_passphrase = true;
        return r;
    }
    VORLA_TRY(std::string plain, unseal_entry(std::move(raw), passphrase, "data.json", m.encryption == "passphrase"));
    // The two names are all the inspection reads: nothing of the document is built.
    VORLA_TRY(DataScan scan, scan_plain_data(plain));
    r.project_uuid = scan.project_uuid;
    r.project_name = scan.project_name;
    auto found = find_project_id_by_uuid(c, *r.project_uuid);
    if (!found.ok()) return err(found.error());
    r.conflict = found->has_value();
    return r;
}

// ---- project import ----

VORLA_JSON_DEFINE_WRITE(ProjectImportResult, "ProjectImportResult",
                        json::req("action", &ProjectImportResult::action),
                        json::req("projectUuid", &ProjectImportResult::project_uuid),
                        json::req("projectName", &ProjectImportResult::project_name),
                        json::req("insertedEntities", &ProjectImportResult::inserted_entities),
                        json::req("assetsWritten", &ProjectImportResult::assets_written))

std::string project_import_json(const ProjectImportResult& r) { return ipc::json::to_text(r); }

Result<ProjectImportResult> import_project(Conn& c, const fs::path& data_dir, const fs::path& pkg_path,
                                           ImportConflictPolicy policy, std::string_view passphrase) {
    VORLA_TRY(auto pkg, open_package(pkg_path));
    limits::UnpackBudget budget{kPackageBudget, 0, pkg.packed};
    VORLA_TRY(Manifest m, read_manifest(pkg, budget));
    VORLA_CHECK(check_project_manifest(m));
    const bool sealed = m.encryption == "passphrase";
    VORLA_TRY(std::string raw, read_entry(pkg, "data.json", kDataCap, budget));
    VORLA_TRY(std::string plain, unseal_entry(std::move(raw), passphrase, "data.json", sealed));
    VORLA_TRY(DataScan scan, scan_plain_data(plain));
    VORLA_CHECK(check_counts(m, pkg,
                             {{"tender_project", 1},
                              {"tender_file", scanned_length(scan, "files")},
                              {"parse_result", scanned_length(scan, "parseResults")},
                              {"bid_document", scanned_length(scan, "bidDocuments")},
                              {"deviation", scanned_length(scan, "deviations")}}));
    VORLA_TRY(Json data, parse_data(plain));
    plain = std::string();
    if (!data.is_object() || !data.contains("project") || !data["project"].is_object()) return err("包缺 project 数据");
    const Json& project = data["project"];
    if (project.empty() || json_text(project, "uuid").empty()) return err("项目缺少 uuid");
    const std::string pkg_uuid = json_text(project, "uuid");
    const std::string name = json_text(project, "name");
    const auto& files = json_array(data, "files");
    const auto& parses = json_array(data, "parseResults");
    const auto& docs = json_array(data, "bidDocuments");
    const auto& devs = json_array(data, "deviations");

    auto local = find_project_id_by_uuid(c, pkg_uuid);
    if (!local.ok()) return err(local.error());
    ProjectImportResult res;
    res.action = "inserted";
    const bool dup = local->has_value() && policy == ImportConflictPolicy::Duplicate;
    if (local->has_value()) {
        if (policy == ImportConflictPolicy::KeepMine) {
            res.action = "skipped";
            res.project_uuid = pkg_uuid;
            res.project_name = name;
            return res;
        }
        res.action = dup ? "duplicated" : "replaced";
    }
    auto fresh = [&](const std::string& own) { return dup ? material::new_uuid() : own; };

    auto tx = Tx::begin(c);
    if (!tx.ok()) return err(tx.error());
    if (res.action == "replaced") {
        auto st = c.prepare("DELETE FROM tender_project WHERE id=?");
        if (!st.ok()) return err("删除本地旧项目失败: " + st.error());
        st->bind(1, **local);
        if (auto r = st->run(); !r.ok()) return err("删除本地旧项目失败: " + r.error());
    }
    const std::string project_uuid = fresh(pkg_uuid);
    const std::string project_name = dup ? name + "（副本）" : name;
    int64_t project_id = 0;
    {
        auto ins = [&]() -> Result<int64_t> {
            VORLA_TRY(auto st, c.prepare("INSERT INTO tender_project (code,name,category,deadline,owner,stage,status,"
                                         "budget,remark,created_at,updated_at,uuid) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
            st.bind_all(json_text(project, "code"), project_name, json_text(project, "category"),
                        json_opt_text(project, "deadline"), json_text(project, "owner"), json_text(project, "stage"),
                        json_text(project, "status"), json_opt_real(project, "budget"), json_text(project, "remark"),
                        json_text(project, "created_at"), json_text(project, "updated_at"), project_uuid);
            VORLA_CHECK(st.run());
            return c.last_insert_rowid();
        };
        auto id = ins();
        if (!id.ok()) return err("导入项目失败: " + id.error());
        project_id = *id;
    }
    res.inserted_entities = 1;
    if (project.contains("bidder") && project["bidder"].is_object() && !json_text(project["bidder"], "uuid").empty()) {
        const Json& b = project["bidder"];
        auto found = company_lookup(c, json_text(b, "uuid"));
        if (!found.ok()) return err(found.error());
        int64_t cid = 0;
        if (found->has_value()) {
            cid = **found;
        } else {
            VORLA_TRY(cid, insert_company(c, b, json_text(b, "uuid"), ""));
            ++res.inserted_entities;
        }
        auto st = c.prepare("UPDATE tender_project SET company_id=? WHERE id=?");
        if (!st.ok()) return err("导入项目投标人失败: " + st.error());
        st->bind_all(cid, project_id);
        if (auto r = st->run(); !r.ok()) return err("导入项目投标人失败: " + r.error());
    }
    const fs::path files_root = data_dir / "files";
    {
        std::error_code ec;
        fs::create_directories(files_root, ec);
        if (ec) return err("创建附件目录失败: " + ec.message());
    }
    const fs::path dest = files_root / std::to_string(project_id);
    const std::string staging_name = material::new_uuid();
    VORLA_TRY(StagingDir staging, create_staging(data_dir, staging_name));
    ImportCtx x{c, pkg, budget, std::string(passphrase), sealed};
    std::set<std::string> used;
    std::vector<std::string> staged;
    std::map<std::string, int64_t> file_ids;
    std::vector<int64_t> parsing_files;
    for (const auto& f : files) {
        if (!f.is_object()) return err("file 记录非对象");
        const std::string own = json_text(f, "uuid");
        std::string path_text;
        std::string sha = json_text(f, "sha256");
        std::optional<int64_t> size;
        std::string asset_name = json_text(f, "assetName");
        if (!asset_name.empty()) {
            VORLA_TRY(std::string disk, safepath::unique_name(json_text(f, "file_name"), used));
            VORLA_TRY(fs::path target, safepath::safe_join(staging.path, disk));
            VORLA_TRY(std::string bytes, read_attachment(pkg, asset_name, budget, passphrase, sealed));
            VORLA_CHECK(check_fingerprint(asset_name, bytes));
            VORLA_CHECK(safepath::write_new_file(target, bytes));
            sha = sha256_hex(bytes);
            size = static_cast<int64_t>(bytes.size());
            path_text = (dest / disk).string();
            used.insert(disk);
            staged.push_back(disk);
            ++res.assets_written;
        }
        auto ins = [&]() -> Result<int64_t> {
            VORLA_TRY(auto st, c.prepare("INSERT INTO tender_file (project_id,file_name,file_path,file_size,file_kind,"
                                         "status,parse_progress,created_at,uuid) VALUES (?,?,?,?,?,?,?,?,?)"));
            st.bind_all(project_id, json_text(f, "file_name"), path_text, size ? *size : json_int(f, "file_size"),
                        json_text(f, "file_kind"), json_text(f, "status"), json_int(f, "parse_progress"),
                        json_text(f, "created_at"), fresh(own));
            VORLA_CHECK(st.run());
            int64_t id = c.last_insert_rowid();
            VORLA_CHECK(carry_columns(c, "tender_file", id, f,
                                      {"file_role", "parse_error", "text_sha256", "text_kind", "text_page_count",
                                       "text_char_count", "text_ocr_pages", "text_extracted_at", "text_layout_json",
                                       "parse_coverage_json", "section_json", "facts_json", "text_ocr_recovered",
                                       "text_garbled_pages"}));
            auto st2 = c.prepare("UPDATE tender_file SET sha256=? WHERE id=?");
            if (st2.ok()) {
                st2->bind_all(sha, id);
                VORLA_CHECK(st2->run());
            }
            return id;
        };
        auto id = ins();
        if (!id.ok()) return err("导入文件失败: " + id.error());
        file_ids[own] = *id;
        if (json_text(f, "status") == "parsing") parsing_files.push_back(*id);
        ++res.inserted_entities;
    }
    for (const auto& p : parses) {
        if (!p.is_object()) return err("parse 记录非对象");
        std::optional<int64_t> fid;
        if (auto it = p.find("fileUuid"); it != p.end() && it->is_string())
            if (auto m2 = file_ids.find(it->get<std::string>()); m2 != file_ids.end()) fid = m2->second;
        auto ins = [&]() -> Status {
            VORLA_TRY(auto st, c.prepare("INSERT INTO parse_result (project_id,file_id,category,title,content,"
                                         "extra_json,source_page,confirm_status,created_at,updated_at,uuid) "
                                         "VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
            st.bind_all(project_id, fid, json_text(p, "category"), json_text(p, "title"), json_text(p, "content"),
                        json_text(p, "extra_json"), json_opt_int(p, "source_page"), json_text(p, "confirm_status"),
                        json_text(p, "created_at"), json_text(p, "updated_at"), fresh(json_text(p, "uuid")));
            VORLA_CHECK(st.run());
            return carry_columns(c, "parse_result", c.last_insert_rowid(), p,
                                 {"source", "source_quote", "conflict_note"});
        };
        if (auto r = ins(); !r.ok()) return err("导入解析条目失败: " + r.error());
        ++res.inserted_entities;
    }
    // A file caught mid-parse on the other machine is not parsing here.
    for (int64_t id : parsing_files) VORLA_CHECK(tender::reset_file_status(c, id));
    for (const auto& d : docs) {
        if (!d.is_object()) return err("bid 记录非对象");
        std::string uuid = fresh(json_text(d, "uuid"));
        VORLA_CHECK(import_image_assets(x, d));
        auto ins = [&]() -> Status {
            VORLA_TRY(auto st, c.prepare("INSERT INTO bid_document (project_id,doc_type,outline_json,content,version,"
                                         "created_at,updated_at,uuid) VALUES (?,?,?,?,?,?,?,?)"));
            st.bind_all(project_id, json_text(d, "doc_type"), json_text(d, "outline_json"), json_text(d, "content"),
                        json_int(d, "version"), json_text(d, "created_at"), json_text(d, "updated_at"), uuid);
            return st.run();
        };
        if (auto r = ins(); !r.ok()) return err("导入标书失败: " + r.error());
        ++res.inserted_entities;
    }
    for (const auto& d : devs) {
        if (!d.is_object()) return err("deviation 记录非对象");
        auto ins = [&]() -> Status {
            VORLA_TRY(auto st, c.prepare("INSERT INTO deviation (project_id,deviation_type,tender_clause,bid_response,"
                                         "result,material_page,is_star,created_at,uuid) VALUES (?,?,?,?,?,?,?,?,?)"));
            st.bind_all(project_id, json_text(d, "deviation_type"), json_text(d, "tender_clause"),
                        json_text(d, "bid_response"), json_text(d, "result"), json_opt_int(d, "material_page"),
                        json_int(d, "is_star"), json_text(d, "created_at"), fresh(json_text(d, "uuid")));
            return st.run();
        };
        if (auto r = ins(); !r.ok()) return err("导入偏离条目失败: " + r.error());
        ++res.inserted_entities;
    }
    // The move of the staged files is recorded with the rows, so a crash after
    // the commit is finished by the next start.
    Json rec{{"staging", staging.path.string()}, {"dest", dest.string()}, {"names", staged}};
    if (auto s = setting::set(c, kStagingPrefix + staging_name, dump_compact(rec), false); !s.ok())
        return err("导入提交失败: " + s.error());
    if (auto s = tx_commit(*tx); !s.ok()) return err("导入提交失败: " + s.error());
    if (res.action == "replaced") {
        std::error_code ec;
        fs::remove_all(files_root / std::to_string(**local), ec);
    }
    VORLA_CHECK(commit_staged(std::move(staging), dest, staged));
    (void)c.exec("DELETE FROM setting WHERE key='" + std::string(kStagingPrefix) + staging_name + "'");
    res.project_uuid = project_uuid;
    res.project_name = project_name;
    return res;
}

std::vector<std::string> recover_staging(Conn& c, const fs::path& data_dir) {
    std::vector<std::string> lines;
    std::set<std::string> known;
    auto st = c.prepare("SELECT key, value FROM setting WHERE key LIKE 'pkg.staging.%'");
    std::vector<std::pair<std::string, std::string>> recs;
    if (st.ok()) {
        while (true) {
            auto row = st->step();
            if (!row.ok() || !*row) break;
            recs.emplace_back(st->text(0).value_or(""), st->text(1).value_or(""));
        }
    }
    for (const auto& [key, value] : recs) {
        std::string name = key.substr(std::string(kStagingPrefix).size());
        Json j = ipc::json::parse_or_discarded(value);
        if (j.is_object() && j["staging"].is_string() && j["dest"].is_string() && j["names"].is_array()) {
            fs::path staging = data_dir / ".staging" / name;
            std::vector<std::string> names;
            for (const auto& n : j["names"])
                if (n.is_string()) names.push_back(n.get<std::string>());
            auto s = move_staged(staging, j["dest"].get<std::string>(), names);
            if (!s.ok()) {
                lines.push_back("完成上次导入的附件移入失败: " + s.error());
                known.insert(name);
                continue;
            }
            std::error_code ec;
            fs::remove_all(staging, ec);
            lines.push_back("已完成上次中断的项目包附件移入");
        }
        auto del = c.prepare("DELETE FROM setting WHERE key=?");
        if (del.ok()) {
            del->bind(1, key);
            (void)del->run();
        }
    }
    std::error_code ec;
    fs::path root = data_dir / ".staging";
    if (fs::is_directory(root, ec)) {
        for (const auto& e : fs::directory_iterator(root, ec)) {
            if (known.count(e.path().filename().string())) continue;
            std::error_code ec2;
            fs::remove_all(e.path(), ec2);
        }
    }
    return lines;
}

// ---- asset import ----

VORLA_JSON_DEFINE_WRITE(AssetImportResult, "AssetImportResult",
                        json::req("insertedEntities", &AssetImportResult::inserted_entities),
                        json::req("skippedEntities", &AssetImportResult::skipped_entities),
                        json::req("assetsWritten", &AssetImportResult::assets_written),
                        json::req("encrypted", &AssetImportResult::encrypted))

std::string asset_import_json(const AssetImportResult& r) { return ipc::json::to_text(r); }

namespace {

Result<std::string> restore_asset_file(ImportCtx& x, const Json& rec, const char* member, const fs::path& dir,
                                       uint64_t& written) {
    std::string name = json_text(rec, member);
    if (name.empty()) return std::string();
    VORLA_TRY(fs::path target, safepath::safe_join(dir, name));
    struct stat st {};
    bool write = true;
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return err("附件目录里的 " + name + " 是一条链接，拒绝复用（数据目录可能已被投放内容）");
        if (!S_ISREG(st.st_mode)) return err("附件目录里的 " + name + " 不是普通文件，拒绝复用");
        std::string stem = stem_of(name);
        VORLA_TRY(std::string bytes, read_attachment(x.pkg, name, x.budget, x.passphrase, x.sealed));
        std::ifstream in(target, std::ios::binary);
        if (!in) return err("读取已有附件 " + name + " 失败: " + std::string(std::strerror(errno)));
        std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (is_hex64(stem, false)) {
            write = sha256_hex(have) != stem;
        } else {
            // A name that is no hash is reused only for the same bytes.
            if (have == bytes) return target.string();
            std::set<std::string> used;
            for (const auto& e : fs::directory_iterator(dir)) used.insert(e.path().filename().string());
            VORLA_TRY(std::string other, safepath::unique_name(name, used));
            VORLA_TRY(target, safepath::safe_join(dir, other));
            VORLA_CHECK(check_fingerprint(name, bytes));
            VORLA_CHECK(safepath::write_new_file(target, bytes));
            ++written;
            return target.string();
        }
        if (!write) return target.string();
        VORLA_CHECK(check_fingerprint(name, bytes));
        VORLA_CHECK(safepath::write_new_file(target, bytes));
        ++written;
        return target.string();
    }
    VORLA_TRY(std::string bytes, read_attachment(x.pkg, name, x.budget, x.passphrase, x.sealed));
    VORLA_CHECK(check_fingerprint(name, bytes));
    VORLA_CHECK(safepath::write_new_file(target, bytes));
    ++written;
    return target.string();
}

Result<bool> row_exists(Conn& c, const char* table, const std::string& uuid) {
    VORLA_TRY(auto st, c.prepare(std::string("SELECT 1 FROM ") + table + " WHERE uuid=? LIMIT 1"));
    st.bind(1, uuid);
    return st.step();
}

}  // namespace

Result<AssetImportResult> import_assets(Conn& c, const fs::path& data_dir, const fs::path& pkg_path,
                                        std::string_view passphrase) {
    VORLA_TRY(auto pkg, open_package(pkg_path));
    limits::UnpackBudget budget{kPackageBudget, 0, pkg.packed};
    VORLA_TRY(Manifest m, read_manifest(pkg, budget));
    if (m.format != kFormat) return err("非 vorla 导出包");
    if (m.pkg_type != "asset") return err("包类型应为 asset，实际 " + m.pkg_type);
    if (m.schema_version > kSchemaVersion)
        return err("包结构版本 " + std::to_string(m.schema_version) + " 高于本机 " + std::to_string(kSchemaVersion) +
                   "，请升级后再导入");
    const bool sealed = m.encryption == "passphrase";
    if (sealed && passphrase.empty()) return err("该资产包已用协作口令加密，请提供导出方给你的口令后再导入");
    VORLA_TRY(std::string raw, read_entry(pkg, "data.json", kDataCap, budget));
    VORLA_TRY(std::string plain, unseal_entry(std::move(raw), passphrase, "data.json", sealed));
    VORLA_TRY(DataScan scan, scan_plain_data(plain));
    static const char* kArrays[] = {"companies", "certs", "performances", "staff",
                                    "finances",  "materials", "kbDocs", "kbChunks"};
    static const char* kTables[] = {"company_profile", "cert", "performance", "staff",
                                    "finance",         "material", "kb_doc", "kb_chunk"};
    static const char* kWords[] = {"company", "cert", "performance", "staff", "finance", "material", "kb_doc", "kb_chunk"};
    static const char* kFail[] = {"导入企业失败: ", "导入证书失败: ", "导入业绩失败: ", "导入人员失败: ",
                                  "导入财务失败: ", "导入素材失败: ", "导入知识库文档失败: ", "导入知识库切片失败: "};
    std::map<std::string, uint64_t> actual;
    for (int i = 0; i < 8; ++i) actual[kTables[i]] = scanned_length(scan, kArrays[i]);
    VORLA_CHECK(check_counts(m, pkg, actual));
    VORLA_TRY(Json data, parse_data(plain));
    plain = std::string();
    std::vector<const Json::array_t*> arrays;
    for (int i = 0; i < 8; ++i) arrays.push_back(&json_array(data, kArrays[i]));
    const fs::path dir = data_dir / "assets";
    {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return err("创建附件目录失败: " + ec.message());
    }
    AssetImportResult res;
    res.encrypted = sealed;
    ImportCtx x{c, pkg, budget, std::string(passphrase), sealed};
    auto tx = Tx::begin(c);
    if (!tx.ok()) return err(tx.error());
    std::map<std::string, int64_t> companies, docs;
    for (int t = 0; t < 8; ++t) {
        for (const auto& r : *arrays[t]) {
            if (!r.is_object()) return err(std::string(kWords[t]) + " 记录非对象");
            const std::string uuid = json_text(r, "uuid");
            // Already here?
            std::optional<int64_t> existing;
            if (t == 0) {
                VORLA_TRY(existing, find_company_id_by_uuid(c, uuid));
            } else if (t == 6) {
                VORLA_TRY(existing, find_kb_doc_id_by_uuid(c, uuid));
            } else {
                VORLA_TRY(bool found, row_exists(c, kTables[t], uuid));
                if (found) existing = 0;
            }
            if (existing) {
                ++res.skipped_entities;
                if (t == 0) companies[uuid] = *existing;
                if (t == 6) docs[uuid] = *existing;
                continue;
            }
            std::optional<int64_t> parent;
            if (t >= 1 && t <= 4) {
                auto it = companies.find(json_text(r, "companyUuid"));
                if (it == companies.end()) continue;
                parent = it->second;
            } else if (t == 5 || t == 6) {
                if (auto cu = json_opt_text(r, "companyUuid"))
                    if (auto it = companies.find(*cu); it != companies.end()) parent = it->second;
            } else if (t == 7) {
                auto it = docs.find(json_text(r, "docUuid"));
                if (it == docs.end()) continue;
                parent = it->second;
            }
            static const char* kAssetMember[] = {"licenseImageAsset", "imagePathAsset", "proofPathAsset", nullptr,
                                                 "filePathAsset",     "filePathAsset",  "filePathAsset",  nullptr};
            std::string path;
            if (kAssetMember[t]) {
                VORLA_TRY(path, restore_asset_file(x, r, kAssetMember[t], dir, res.assets_written));
            }
            std::string enc;
            if (t == 3) {
                // The number is plain only in memory, between the two sealings.
                std::string sealed_id = json_text(r, "idCardSealed");
                if (!sealed_id.empty()) {
                    VORLA_TRY(std::string plain_id, crypto::open_text(sealed_id, passphrase));
                    VORLA_TRY(enc, store::crypto::seal_field(plain_id));
                }
            }
            auto ins = [&]() -> Result<int64_t> {
                Result<Stmt> st = err("");
                switch (t) {
                    case 0: return insert_company(c, r, uuid, path);
                    case 1:
                        st = c.prepare("INSERT INTO cert (company_id,name,cert_no,issuer,issue_date,expire_date,"
                                       "image_path,created_at,uuid) VALUES (?,?,?,?,?,?,?,?,?)");
                        if (st.ok())
                            st->bind_all(parent, json_text(r, "name"), json_text(r, "cert_no"), json_text(r, "issuer"),
                                         json_opt_text(r, "issue_date"), json_opt_text(r, "expire_date"), path,
                                         json_text(r, "created_at"), uuid);
                        break;
                    case 2:
                        st = c.prepare("INSERT INTO performance (company_id,name,amount,perf_date,category,proof_path,"
                                       "remark,created_at,uuid) VALUES (?,?,?,?,?,?,?,?,?)");
                        if (st.ok())
                            st->bind_all(parent, json_text(r, "name"), json_opt_real(r, "amount"),
                                         json_opt_text(r, "perf_date"), json_text(r, "category"), path,
                                         json_text(r, "remark"), json_text(r, "created_at"), uuid);
                        break;
                    case 3: {
                        st = c.prepare("INSERT INTO staff (company_id,name,title,id_card_enc,social_security,cert_info,"
                                       "contract_info,created_at,uuid) VALUES (?,?,?,?,?,?,?,?,?)");
                        if (st.ok())
                            st->bind_all(parent, json_text(r, "name"), json_text(r, "title"), enc,
                                         json_text(r, "social_security"), json_text(r, "cert_info"),
                                         json_text(r, "contract_info"), json_text(r, "created_at"), uuid);
                        break;
                    }
                    case 4:
                        st = c.prepare("INSERT INTO finance (company_id,year,report_type,file_path,summary_json,"
                                       "created_at,uuid) VALUES (?,?,?,?,?,?,?)");
                        if (st.ok())
                            st->bind_all(parent, json_text(r, "year"), json_text(r, "report_type"), path,
                                         json_text(r, "summary_json"), json_text(r, "created_at"), uuid);
                        break;
                    case 5:
                        st = c.prepare("INSERT INTO material (category,title,content,file_path,tags,created_at,"
                                       "updated_at,uuid,company_id) VALUES (?,?,?,?,?,?,?,?,?)");
                        if (st.ok())
                            st->bind_all(json_text(r, "category"), json_text(r, "title"), json_text(r, "content"), path,
                                         json_text(r, "tags"), json_text(r, "created_at"), json_text(r, "updated_at"),
                                         uuid, parent);
                        break;
                    case 6:
                        st = c.prepare("INSERT INTO kb_doc (name,file_path,status,chunk_count,created_at,updated_at,"
                                       "uuid,company_id) VALUES (?,?,?,?,?,?,?,?)");
                        if (st.ok())
                            st->bind_all(json_text(r, "name"), path, json_text(r, "status"), json_int(r, "chunk_count"),
                                         json_text(r, "created_at"), json_text(r, "updated_at"), uuid, parent);
                        break;
                    case 7: {
                        st = c.prepare("INSERT INTO kb_chunk (doc_id,seq,content,embedding,token_count,created_at,uuid)"
                                       " VALUES (?,?,?,?,?,?,?)");
                        if (st.ok()) {
                            st->bind_all(parent, json_int(r, "seq"), json_text(r, "content"), nullptr,
                                         json_int(r, "token_count"), json_text(r, "created_at"), uuid);
                            if (auto e = json_opt_text(r, "embedding")) {
                                auto bytes = util::base64_decode(*e);
                                if (bytes.ok()) st->bind_blob(4, bytes->data(), bytes->size());
                            }
                        }
                        break;
                    }
                }
                if (!st.ok()) return err(st.error());
                VORLA_CHECK(st->run());
                int64_t id = c.last_insert_rowid();
                if (t == 2) VORLA_CHECK(carry_columns(c, "performance", id, r, {"amount_unit"}));
                if (t == 7) VORLA_CHECK(carry_columns(c, "kb_chunk", id, r, {"embed_model", "embed_dim", "section_path"}));
                return id;
            };
            auto id = ins();
            if (!id.ok()) return err(t == 0 ? id.error() : std::string(kFail[t]) + id.error());
            ++res.inserted_entities;
            if (t == 0) companies[uuid] = *id;
            if (t == 6) docs[uuid] = *id;
        }
    }
    if (auto s = tx_commit(*tx); !s.ok()) return err("导入提交失败: " + s.error());
    return res;
}

}  // namespace telka_desktop_lib::store::pkg::import
