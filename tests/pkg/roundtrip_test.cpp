// A project and a company library carried from one data folder to another
// through the commands, plain and sealed.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "store/bid/asset.hpp"
#include "store/pkg/sha256.hpp"
#include "store/security/crypto.hpp"
#include "support/command_env.hpp"
#include "support/shell.hpp"
#include "util/base64.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
namespace tdl = telka_desktop_lib;

namespace roundtrip_tests {

const char* kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder outside both homes for the package files.
struct Outbox {
    fs::path dir;
    Outbox() {
        char t[] = "/tmp/vorla-pkg-XXXXXX";
        dir = mkdtemp(t);
    }
    ~Outbox() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

int64_t count(vorla_test::CommandEnv& env, const std::string& sql) {
    auto g = env.db().conn();
    return g.value()->query_i64(sql).value().value_or(-1);
}

std::string text(vorla_test::CommandEnv& env, const std::string& sql) {
    auto g = env.db().conn();
    return g.value()->query_text(sql).value().value_or("<null>");
}

void exec(vorla_test::CommandEnv& env, const std::string& sql) {
    auto g = env.db().conn();
    auto s = g.value()->exec(sql);
    ASSERT_TRUE(s.ok()) << s.error() << " in " << sql;
}

// Project "P" with a bidder, two equal files, parse items, a document with an
// image and a deviation. Answers the project id.
int64_t seed_project(vorla_test::CommandEnv& env) {
    fs::path files = env.data_dir() / "files" / "seed";
    fs::create_directories(files);
    std::ofstream(files / "a.pdf", std::ios::binary) << "%PDF-1.4 same bytes";
    std::ofstream(files / "b.pdf", std::ios::binary) << "%PDF-1.4 same bytes";
    std::string png = tdl::util::base64_decode(kPng).value();
    std::string hash;
    {
        auto g = env.db().conn();
        hash = tdl::store::asset::put(g.value().get(), png, "image/png").value();
    }
    exec(env, "INSERT INTO company_profile (name, credit_code, uuid) VALUES ('投标公司', '91X', 'co-uuid-1')");
    exec(env, "INSERT INTO tender_project (code, name, budget, status, company_id, uuid) VALUES "
              "('C1', '项目甲', 500000, 'active', (SELECT id FROM company_profile WHERE uuid='co-uuid-1'), 'pj-uuid-1')");
    exec(env, "INSERT INTO tender_file (project_id, file_name, file_path, file_size, status, uuid, file_role, "
              "parse_error, facts_json) VALUES (1, 'a.pdf', '" + (files / "a.pdf").string() +
                  "', 19, 'parsed', 'f-uuid-1', 'appendix', '', '{\"k\":1}')");
    exec(env, "INSERT INTO tender_file (project_id, file_name, file_path, file_size, status, uuid) VALUES (1, 'a.pdf', '" +
                  (files / "b.pdf").string() + "', 19, 'parsing', 'f-uuid-2')");
    exec(env, "INSERT INTO parse_result (project_id, file_id, category, title, content, uuid, source, source_quote) "
              "VALUES (1, 2, 'qualification', '资质', '一级', 'pr-uuid-1', 'rule', '原文')");
    exec(env, "INSERT INTO parse_result (project_id, file_id, category, uuid) VALUES (1, NULL, 'other', 'pr-uuid-2')");
    exec(env, "INSERT INTO bid_document (project_id, content, version, uuid) VALUES (1, '<p>x</p><img src=\"asset:" +
                  hash + "\">', 3, 'bd-uuid-1')");
    exec(env, "INSERT INTO deviation (project_id, tender_clause, is_star, material_page, uuid) VALUES "
              "(1, '条款', 1, 12, 'dv-uuid-1')");
    return 1;
}

}  // namespace roundtrip_tests

using namespace roundtrip_tests;

TEST(PkgRoundTrip, ProjectPlainAndSealed) {
    Outbox out;
    const fs::path plain = out.dir / "p.vorlaproj", sealed = out.dir / "s.vorlaproj";
    std::string file_sha;
    {
        vorla_test::CommandEnv a;
        seed_project(a);
        file_sha = tdl::store::pkg::sha256_hex("%PDF-1.4 same bytes");
        auto r = a.call("pkg_export_project", json{{"projectId", 1}, {"savePath", plain.string()}, {"passphrase", " "}});
        ASSERT_TRUE(r.ok) << r.body;
        auto res = json::parse(r.body);
        EXPECT_EQ(res["path"], plain.string());
        EXPECT_EQ(res["entityTotal"], 1 + 2 + 2 + 1 + 1);
        EXPECT_EQ(res["assetCount"], 2);  // one file content, one image
        EXPECT_EQ(res["bytes"], fs::file_size(plain));
        auto s = a.call("pkg_export_project",
                        json{{"projectId", 1}, {"savePath", sealed.string()}, {"passphrase", "\u3000协作口令12345678 "}});
        ASSERT_TRUE(s.ok) << s.body;
        // A package holds the project's and the company's records: the owner's alone.
        for (const auto& made : {plain, sealed})
            EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
                << made;
        auto short_pass = a.call("pkg_export_project",
                                 json{{"projectId", 1}, {"savePath", (out.dir / "x.vorlaproj").string()}, {"passphrase", "1234567"}});
        EXPECT_FALSE(short_pass.ok);
        EXPECT_FALSE(fs::exists(out.dir / "x.vorlaproj"));
    }
    // Container layout.
    auto [code, listing] = vorla_test::run_capture("zipinfo -v " + vorla_test::shell_quote(plain.string()) + " 2>&1");
    ASSERT_EQ(code, 0) << listing;
    EXPECT_FALSE(std::regex_search(listing, std::regex("extended local header: +yes")));
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n') > 0, true);
    EXPECT_NE(listing.find("1980 Jan 1 00:00:00"), std::string::npos);
    EXPECT_NE(listing.find("Unix file attributes (100644 octal)"), std::string::npos);
    EXPECT_EQ(listing.find("extended-timestamp"), std::string::npos);
    {
        int e = 0;
        zip_t* z = zip_open(plain.c_str(), ZIP_RDONLY, &e);
        ASSERT_TRUE(z);
        ASSERT_EQ(zip_get_num_entries(z, 0), 4);
        EXPECT_STREQ(zip_get_name(z, 0, 0), "manifest.json");
        EXPECT_STREQ(zip_get_name(z, 1, 0), "data.json");
        std::string a2 = zip_get_name(z, 2, 0), a3 = zip_get_name(z, 3, 0);
        EXPECT_LT(a2, a3);
        zip_discard(z);
        auto [c2, man] = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(plain.string()) + " manifest.json");
        auto m = json::parse(man);
        EXPECT_EQ(m["encryption"], "none");
        EXPECT_EQ(m["entityCounts"]["tender_file"], 2);
        EXPECT_EQ(man.substr(0, 25), "{\n  \"format\": \"vorla-pkg\"");
        EXPECT_NE(man.back(), '\n');
        auto [c3, data] = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(sealed.string()) + " data.json");
        EXPECT_EQ(data.substr(0, 4), "VPB1");
    }

    vorla_test::CommandEnv b;
    // Inspect: sealed without a passphrase asks for one.
    auto i1 = b.call("pkg_inspect", json{{"pkgPath", sealed.string()}, {"passphrase", "  "}});
    ASSERT_TRUE(i1.ok) << i1.body;
    EXPECT_EQ(json::parse(i1.body)["needsPassphrase"], true);
    auto wrong = b.call("pkg_import_project", json{{"pkgPath", sealed.string()}, {"strategy", "useTheirs"}, {"passphrase", "wrong-pass"}});
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.body, "data.json解封失败：解密失败：口令错误或文件已损坏/被篡改");
    auto none = b.call("pkg_import_project", json{{"pkgPath", sealed.string()}, {"strategy", "useTheirs"}, {"passphrase", ""}});
    EXPECT_EQ(none.body, "data.json已用协作口令加密，请填写导出方给你的口令后再导入");
    EXPECT_EQ(count(b, "SELECT COUNT(*) FROM tender_project"), 0);

    auto imp = b.call("pkg_import_project",
                      json{{"pkgPath", sealed.string()}, {"strategy", "useTheirs"}, {"passphrase", "协作口令12345678"}});
    ASSERT_TRUE(imp.ok) << imp.body;
    auto ir = json::parse(imp.body);
    EXPECT_EQ(ir["action"], "inserted");
    EXPECT_EQ(ir["projectUuid"], "pj-uuid-1");
    EXPECT_EQ(ir["insertedEntities"], 1 + 1 + 2 + 2 + 1 + 1);
    EXPECT_EQ(ir["assetsWritten"], 2);
    EXPECT_EQ(text(b, "SELECT name FROM company_profile WHERE uuid='co-uuid-1'"), "投标公司");
    EXPECT_EQ(count(b, "SELECT budget = 500000.0 FROM tender_project"), 1);
    EXPECT_EQ(text(b, "SELECT file_role FROM tender_file WHERE uuid='f-uuid-1'"), "appendix");
    EXPECT_EQ(text(b, "SELECT facts_json FROM tender_file WHERE uuid='f-uuid-1'"), "{\"k\":1}");
    EXPECT_EQ(text(b, "SELECT sha256 FROM tender_file WHERE uuid='f-uuid-2'"), file_sha);
    // A file caught mid-parse comes in as what the reset gives.
    EXPECT_EQ(text(b, "SELECT status FROM tender_file WHERE uuid='f-uuid-2'"), "parsed");
    EXPECT_EQ(count(b, "SELECT COUNT(*) FROM parse_result p JOIN tender_file f ON f.id=p.file_id "
                       "WHERE p.uuid='pr-uuid-1' AND f.uuid='f-uuid-2'"), 1);
    EXPECT_EQ(text(b, "SELECT source || '/' || source_quote FROM parse_result WHERE uuid='pr-uuid-1'"), "rule/原文");
    EXPECT_EQ(count(b, "SELECT COUNT(*) FROM bid_asset"), 1);
    EXPECT_EQ(count(b, "SELECT material_page FROM deviation WHERE uuid='dv-uuid-1'"), 12);
    // Both files on disk, equal by content, under distinct names.
    std::vector<std::string> paths;
    {
        auto g = b.db().conn();
        auto st = g.value()->prepare("SELECT file_path FROM tender_file ORDER BY id").value();
        while (st.step().value()) paths.push_back(st.text(0).value());
    }
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(fs::path(paths[0]).filename(), "a.pdf");
    EXPECT_EQ(fs::path(paths[1]).filename(), "a (2).pdf");
    for (const auto& p : paths) EXPECT_EQ(tdl::store::pkg::sha256_hex(slurp(p)), file_sha);
    EXPECT_TRUE(fs::is_empty(b.data_dir() / ".staging"));
    EXPECT_EQ(count(b, "SELECT COUNT(*) FROM setting WHERE key LIKE 'pkg.staging.%'"), 0);

    // Strategies.
    auto i2 = b.call("pkg_inspect", json{{"pkgPath", plain.string()}, {"passphrase", ""}});
    ASSERT_TRUE(i2.ok) << i2.body;
    auto rep = json::parse(i2.body);
    EXPECT_EQ(rep["conflict"], true);
    EXPECT_EQ(rep["projectName"], "项目甲");
    auto keep = b.call("pkg_import_project", json{{"pkgPath", plain.string()}, {"strategy", "keepMine"}, {"passphrase", ""}});
    ASSERT_TRUE(keep.ok) << keep.body;
    EXPECT_EQ(json::parse(keep.body)["action"], "skipped");
    EXPECT_EQ(json::parse(keep.body)["insertedEntities"], 0);
    auto dup = b.call("pkg_import_project", json{{"pkgPath", plain.string()}, {"strategy", "duplicate"}, {"passphrase", ""}});
    ASSERT_TRUE(dup.ok) << dup.body;
    auto dr = json::parse(dup.body);
    EXPECT_EQ(dr["action"], "duplicated");
    EXPECT_EQ(dr["projectName"], "项目甲（副本）");
    EXPECT_NE(dr["projectUuid"], "pj-uuid-1");
    EXPECT_EQ(dr["insertedEntities"], 1 + 2 + 2 + 1 + 1);  // the bidder exists now
    EXPECT_EQ(count(b, "SELECT COUNT(*) FROM parse_result p JOIN tender_file f ON f.id=p.file_id "
                       "WHERE p.project_id=2 AND f.project_id=2"), 1);
    auto rep2 = b.call("pkg_import_project", json{{"pkgPath", plain.string()}, {"strategy", "useTheirs"}, {"passphrase", ""}});
    ASSERT_TRUE(rep2.ok) << rep2.body;
    EXPECT_EQ(json::parse(rep2.body)["action"], "replaced");
    EXPECT_FALSE(fs::exists(b.data_dir() / "files" / "1"));
    EXPECT_TRUE(fs::exists(b.data_dir() / "files" / "3" / "a.pdf"));
    EXPECT_EQ(count(b, "SELECT COUNT(*) FROM tender_project"), 2);
    auto bad = b.call("pkg_import_project", json{{"pkgPath", plain.string()}, {"strategy", "mine"}, {"passphrase", ""}});
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.body.find("keepMine"), std::string::npos);
    auto integrity = text(b, "PRAGMA integrity_check");
    EXPECT_EQ(integrity, "ok");
}

TEST(PkgRoundTrip, AssetsTwiceAddsNothing) {
    Outbox out;
    const fs::path pkg = out.dir / "lib.vorlaasset";
    std::string emb = std::string("\x01\x02\x03\x04\x00\xff", 6);
    {
        vorla_test::CommandEnv a;
        fs::create_directories(a.data_dir() / "company-scans");
        std::ofstream(a.data_dir() / "company-scans" / "cert.jpg", std::ios::binary) << "JPEGDATA";
        exec(a, "INSERT INTO company_profile (name, uuid) VALUES ('甲公司', 'c1')");
        exec(a, "INSERT INTO cert (company_id, name, image_path, uuid) VALUES (1, '证书', '" +
                    (a.data_dir() / "company-scans" / "cert.jpg").string() + "', 'ce1')");
        exec(a, "INSERT INTO performance (company_id, name, amount, amount_unit, uuid) VALUES (1, '业绩', 120, 'yuan', 'pf1')");
        std::string enc;
        enc = tdl::store::crypto::seal_field("110101199001011234").value();
        exec(a, "INSERT INTO staff (company_id, name, id_card_enc, uuid) VALUES (1, '张三', '" + enc + "', 's1')");
        exec(a, "INSERT INTO kb_doc (name, uuid) VALUES ('文档', 'd1')");
        {
            auto g = a.db().conn();
            auto st = g.value()->prepare("INSERT INTO kb_chunk (doc_id, seq, content, embedding, embed_model, embed_dim, "
                                         "section_path, uuid) VALUES (1, 0, '内容', ?, 'm1', 2, '1/2', 'k1')").value();
            st.bind_blob(1, emb.data(), emb.size());
            ASSERT_TRUE(st.run().ok());
        }
        auto refused = a.call("pkg_export_assets", json{{"savePath", pkg.string()}, {"passphrase", ""}});
        EXPECT_EQ(refused.body, "资产包含人员身份证等敏感数据，请设置协作口令后再导出");
        EXPECT_FALSE(fs::exists(pkg));
        auto r = a.call("pkg_export_assets", json{{"savePath", pkg.string()}, {"passphrase", "asset-pass-1"}});
        ASSERT_TRUE(r.ok) << r.body;
        EXPECT_EQ(json::parse(r.body)["entityTotal"], 6);
        EXPECT_EQ(json::parse(r.body)["assetCount"], 1);
    }
    vorla_test::CommandEnv b;
    auto first = b.call("pkg_import_assets", json{{"pkgPath", pkg.string()}, {"passphrase", "asset-pass-1"}});
    ASSERT_TRUE(first.ok) << first.body;
    auto f = json::parse(first.body);
    EXPECT_EQ(f["insertedEntities"], 6);
    EXPECT_EQ(f["assetsWritten"], 1);
    EXPECT_EQ(f["encrypted"], true);
    auto second = b.call("pkg_import_assets", json{{"pkgPath", pkg.string()}, {"passphrase", "asset-pass-1"}});
    ASSERT_TRUE(second.ok) << second.body;
    auto s = json::parse(second.body);
    EXPECT_EQ(s["insertedEntities"], 0);
    EXPECT_EQ(s["skippedEntities"], 6);
    EXPECT_EQ(s["assetsWritten"], 0);
    EXPECT_EQ(count(b, "SELECT COUNT(*) FROM cert"), 1);
    EXPECT_EQ(text(b, "SELECT amount_unit FROM performance"), "yuan");
    EXPECT_EQ(text(b, "SELECT embed_model || section_path FROM kb_chunk"), "m11/2");
    {
        auto g = b.db().conn();
        auto st = g.value()->prepare("SELECT embedding, id_card_enc FROM kb_chunk, staff").value();
        ASSERT_TRUE(st.step().value());
        auto blob = st.blob(0).value();
        EXPECT_EQ(std::string(blob.begin(), blob.end()), emb);
        EXPECT_EQ(tdl::store::crypto::open_field(st.text(1).value()).value(), "110101199001011234");
    }
    auto no_pass = b.call("pkg_import_assets", json{{"pkgPath", pkg.string()}, {"passphrase", ""}});
    EXPECT_EQ(no_pass.body, "该资产包已用协作口令加密，请提供导出方给你的口令后再导入");
}
