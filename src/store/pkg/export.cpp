#include "store/pkg/export.hpp"

#include <map>
#include <set>

#include "base/app_dir.hpp"
#include "store/bid/asset.hpp"
#include "store/pkg/crypto.hpp"
#include "store/pkg/row_json.hpp"
#include "store/security/crypto.hpp"
#include "util/time.hpp"

namespace telka_desktop_lib::store::pkg::export_ {

namespace {

Result<std::vector<Json>> query_rows_json(Conn& c, std::string_view sql, std::optional<int64_t> param) {
    VORLA_TRY(auto st, c.prepare(sql));
    if (param) st.bind(1, *param);
    return collect_rows(st);
}

std::map<int64_t, std::string> uuid_by_id(const std::vector<Json>& rows) {
    std::map<int64_t, std::string> m;
    for (const auto& r : rows) {
        auto id = r.find("id");
        auto uu = r.find("uuid");
        if (id != r.end() && id->is_number_integer() && uu != r.end() && uu->is_string())
            m[id->get<int64_t>()] = uu->get<std::string>();
    }
    return m;
}

Json lookup_uuid(const Json& v, const std::map<int64_t, std::string>& m) {
    if (!v.is_number_integer()) return nullptr;
    auto it = m.find(v.get<int64_t>());
    return it == m.end() ? Json(nullptr) : Json(it->second);
}

Manifest base_manifest(const char* kind, std::string_view passphrase) {
    Manifest m;
    m.pkg_type = kind;
    m.app_version = kAppVersion;
    m.exported_at = util::now_rfc3339();
    m.source_device = source_device();
    m.encryption = passphrase.empty() ? "none" : "passphrase";
    return m;
}

std::string path_member(const Json& row, const char* col) {
    auto it = row.find(col);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Result<ExportResult> export_project(Conn& c, int64_t project_id, const std::string& save_path,
                                    std::string_view passphrase) {
    if (!passphrase.empty()) VORLA_CHECK(crypto::check_passphrase(passphrase));
    VORLA_TRY(auto pst, c.prepare("SELECT * FROM tender_project WHERE id=?"));
    pst.bind(1, project_id);
    auto prow = pst.step();
    if (!prow.ok()) return err("项目不存在: " + prow.error());
    if (!*prow) return err("项目不存在: Query returned no rows");
    Json project = row_to_json(pst);
    auto uu = project.find("uuid");
    if (uu == project.end() || !uu->is_string() || uu->get<std::string>().empty())
        return err("项目缺少 uuid（迁移/回填未完成？）");
    const std::string project_uuid = uu->get<std::string>();
    Json company_id = project.value("company_id", Json(nullptr));
    project.erase("id");
    project.erase("company_id");
    project["bidder"] = nullptr;
    if (company_id.is_number_integer()) {
        VORLA_TRY(auto cst, c.prepare("SELECT * FROM company_profile WHERE id=?"));
        cst.bind(1, company_id.get<int64_t>());
        auto crow = cst.step();
        if (!crow.ok()) return err("项目的投标企业不存在: " + crow.error());
        if (!*crow) return err("项目的投标企业不存在: Query returned no rows");
        Json bidder = row_to_json(cst);
        bidder.erase("id");
        bidder.erase("license_image");
        bidder.erase("is_default");
        project["bidder"] = bidder;
    }
    VORLA_TRY(auto files, query_rows_json(c, "SELECT * FROM tender_file WHERE project_id=? ORDER BY id", project_id));
    VORLA_TRY(auto parses, query_rows_json(c, "SELECT * FROM parse_result WHERE project_id=? ORDER BY id", project_id));
    VORLA_TRY(auto docs, query_rows_json(c, "SELECT * FROM bid_document WHERE project_id=? ORDER BY id", project_id));
    VORLA_TRY(auto devs, query_rows_json(c, "SELECT * FROM deviation WHERE project_id=? ORDER BY id", project_id));
    auto file_uuids = uuid_by_id(files);
    AttachmentMap att;
    for (auto& f : files) {
        f.erase("id");
        f.erase("project_id");
        f["projectUuid"] = project_uuid;
        std::string name = add_file_attachment(att, path_member(f, "file_path"));
        f["assetName"] = name.empty() ? Json(nullptr) : Json(name);
        // The file travels as the attachment; its place on this machine (the
        // home folder, the login name) stays here. The import makes its own.
        f.erase("file_path");
    }
    for (auto& p : parses) {
        p.erase("id");
        p.erase("project_id");
        p["projectUuid"] = project_uuid;
        p["fileUuid"] = lookup_uuid(p.value("file_id", Json(nullptr)), file_uuids);
        p.erase("file_id");
    }
    for (auto& d : docs) {
        d.erase("id");
        d.erase("project_id");
        d["projectUuid"] = project_uuid;
        std::string content = path_member(d, "content");
        auto hashes = asset::hashes_in_html(content);
        VORLA_TRY(auto metas, asset::meta(c, hashes));
        Json images = Json::array();
        for (const auto& m : metas) {
            VORLA_TRY(auto got, asset::get(c, m.hash));
            if (!got) continue;
            std::string ext = m.mime == "image/png" ? ".png" : m.mime == "image/jpeg" ? ".jpg" : ".bin";
            std::string name = m.hash + ext;
            images.push_back(Json{{"assetName", name}, {"hash", m.hash}, {"height", m.height}, {"mime", m.mime},
                                  {"width", m.width}});
            if (!att.count(name)) {
                Attachment a;
                a.bytes = std::move(got->second);
                a.sha256 = m.hash;
                att.emplace(name, std::move(a));
            }
        }
        d["imageAssets"] = images;
    }
    for (auto& d : devs) {
        d.erase("id");
        d.erase("project_id");
        d["projectUuid"] = project_uuid;
    }
    auto arr = [](const std::vector<Json>& v) { return dump_compact(Json(v)); };
    std::string data = "{\"project\":" + dump_compact(project) + ",\"files\":" + arr(files) +
                       ",\"parseResults\":" + arr(parses) + ",\"bidDocuments\":" + arr(docs) +
                       ",\"deviations\":" + arr(devs) + "}";
    Manifest m = base_manifest("project", passphrase);
    m.entity_counts = {{"tender_project", 1},
                       {"tender_file", files.size()},
                       {"parse_result", parses.size()},
                       {"bid_document", docs.size()},
                       {"deviation", devs.size()}};
    m.asset_count = att.size();
    VORLA_TRY(uint64_t bytes, write_package(save_path, m, data, att, passphrase));
    ExportResult r;
    r.path = save_path;
    r.pkg_type = "project";
    r.entity_total = 1 + files.size() + parses.size() + docs.size() + devs.size();
    r.asset_count = att.size();
    r.bytes = bytes;
    return r;
}

Result<ExportResult> export_assets(Conn& c, const std::string& save_path, std::string_view passphrase) {
    if (!passphrase.empty()) VORLA_CHECK(crypto::check_passphrase(passphrase));
    struct Table {
        const char* key;
        const char* table;
        const char* path_col;   // attachment column, or nullptr
        const char* asset_key;  // member naming the attachment
    };
    static const Table kTables[] = {
        {"companies", "company_profile", "license_image", "licenseImageAsset"},
        {"certs", "cert", "image_path", "imagePathAsset"},
        {"performances", "performance", "proof_path", "proofPathAsset"},
        {"staff", "staff", nullptr, nullptr},
        {"finances", "finance", "file_path", "filePathAsset"},
        {"materials", "material", "file_path", "filePathAsset"},
        {"kbDocs", "kb_doc", "file_path", "filePathAsset"},
        {"kbChunks", "kb_chunk", nullptr, nullptr},
    };
    std::vector<std::vector<Json>> rows;
    for (const auto& t : kTables) {
        VORLA_TRY(auto r, query_rows_json(c, std::string("SELECT * FROM ") + t.table + " ORDER BY id", std::nullopt));
        rows.push_back(std::move(r));
    }
    auto companies = uuid_by_id(rows[0]);
    auto docs = uuid_by_id(rows[6]);
    AttachmentMap att;
    Manifest m = base_manifest("asset", passphrase);
    uint64_t total = 0;
    std::string data = "{";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& t = kTables[i];
        for (auto& r : rows[i]) {
            r.erase("id");
            if (i == 7) {
                r["docUuid"] = lookup_uuid(r.value("doc_id", Json(nullptr)), docs);
                r.erase("doc_id");
                continue;
            }
            if (i > 0) {
                r["companyUuid"] = lookup_uuid(r.value("company_id", Json(nullptr)), companies);
                r.erase("company_id");
            }
            if (t.path_col) {
                std::string name = add_file_attachment(att, path_member(r, t.path_col));
                r[t.asset_key] = name.empty() ? Json(nullptr) : Json(name);
                r.erase(t.path_col);  // as for a project's files: the attachment, not this machine's path
            }
            if (i == 3) {
                std::string enc = path_member(r, "id_card_enc");
                r.erase("id_card_enc");
                r["idCardSealed"] = nullptr;
                if (!enc.empty()) {
                    if (passphrase.empty()) return err("资产包含人员身份证等敏感数据，请设置协作口令后再导出");
                    VORLA_TRY(std::string plain, store::crypto::open_field(enc));
                    VORLA_TRY(std::string sealed, crypto::seal_text(plain, passphrase));
                    r["idCardSealed"] = sealed;
                }
            }
        }
        m.entity_counts[t.table] = rows[i].size();
        total += rows[i].size();
        data += std::string(i ? "," : "") + "\"" + t.key + "\":" + dump_compact(Json(rows[i]));
    }
    data += "}";
    m.asset_count = att.size();
    VORLA_TRY(uint64_t bytes, write_package(save_path, m, data, att, passphrase));
    ExportResult r;
    r.path = save_path;
    r.pkg_type = "asset";
    r.entity_total = total;
    r.asset_count = att.size();
    r.bytes = bytes;
    return r;
}

}  // namespace telka_desktop_lib::store::pkg::export_
