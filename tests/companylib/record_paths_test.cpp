// Files named by company records are taken and read only from the data
// folder's own store; a file the user picks elsewhere is copied into it.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "base/app_dir.hpp"
#include "store/records/company_paths.hpp"
#include "support/command_env.hpp"
#include "support/temp_home.hpp"

namespace {

using nlohmann::json;
namespace company = telka_desktop_lib::store::company;
namespace fs = std::filesystem;

// The data folder is passed in, so these checks run on a temporary folder without the command
// environment.
TEST(RecordPaths, StoreFilesPassOthersAreRefused) {
    fs::path data = vorla_test::make_temp_dir("vorla-record-paths");
    fs::create_directories(data / "company-files" / "1");
    fs::create_directories(data / "materials");
    std::ofstream(data / "company-files" / "1" / "a_证书.jpg") << "jpeg";
    std::ofstream(data / "materials" / "产品.pdf") << "%PDF";
    // This file lies in the data folder itself but in none of its store folders, which is not
    // enough to be accepted.
    std::ofstream(data / "outside.jpg") << "jpeg";
    // The place is right and the type is wrong, so only the extension check can refuse this one.
    std::ofstream(data / "company-files" / "1" / "a.exe") << "x";
    // The link has an accepted extension and lies in the store. Only following it to its target
    // shows that it leads out.
    fs::create_symlink(data / "outside.jpg", data / "company-files" / "1" / "link.jpg");

    // An empty path means that the record has no file, and it passes without a look at the disk.
    EXPECT_TRUE(company::check_record_path_in(data, "", company::cert_image_kind()).ok());
    EXPECT_TRUE(
        company::check_record_path_in(data, (data / "company-files/1/a_证书.jpg").string(), company::cert_image_kind())
            .ok());
    EXPECT_TRUE(company::check_record_path_in(data, (data / "materials/产品.pdf").string(), company::material_file_kind())
                    .ok());
    auto out = company::check_record_path_in(data, (data / "outside.jpg").string(), company::cert_image_kind());
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().rfind("证书图片只能使用已存入本机资料库的文件", 0), 0u) << out.error();
    // A link inside the store that leads out is judged by where it leads.
    EXPECT_FALSE(
        company::check_record_path_in(data, (data / "company-files/1/link.jpg").string(), company::cert_image_kind())
            .ok());
    auto ext = company::check_record_path_in(data, (data / "company-files/1/a.exe").string(), company::cert_image_kind());
    ASSERT_FALSE(ext.ok());
    // The message names the extension it found, so the user can see what was wrong with the file.
    EXPECT_NE(ext.error().find("当前是「.exe」"), std::string::npos);
    auto missing = company::check_record_path_in(data, (data / "company-files/none.jpg").string(),
                                                 company::cert_image_kind());
    ASSERT_FALSE(missing.ok());
    // A missing file inside the store gets a different message from one outside it, because it
    // cannot be opened at all.
    EXPECT_EQ(missing.error().rfind("证书图片无法访问该文件", 0), 0u);
    // A folder name that only starts like a store folder is not the store.
    fs::create_directories(data / "materials-old");
    // A plain text comparison would take "materials-old" for "materials"; the check has to compare
    // whole folder names.
    std::ofstream(data / "materials-old" / "x.pdf") << "%PDF";
    EXPECT_FALSE(
        company::check_record_path_in(data, (data / "materials-old/x.pdf").string(), company::material_file_kind())
            .ok());

    // Reading applies the same rule as the check before it hands out bytes, so the two refused
    // paths below fail here too.
    auto read = company::read_record_file_in(data, (data / "company-files/1/a_证书.jpg").string(),
                                             company::cert_image_kind());
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(std::string(read->bytes.begin(), read->bytes.end()), "jpeg");
    EXPECT_FALSE(company::read_record_file_in(data, (data / "outside.jpg").string(), company::cert_image_kind()).ok());
    EXPECT_FALSE(
        company::read_record_file_in(data, (data / "company-files/1/link.jpg").string(), company::cert_image_kind())
            .ok());
}

TEST(RecordPaths, FormsCopyPickedFilesIntoTheStore) {
    vorla_test::CommandEnv env;
    // This has to be the same folder that the commands use; otherwise the inside file would be
    // refused as well.
    auto data = telka_desktop_lib::store::app_data_dir();
    ASSERT_TRUE(data.ok());
    fs::create_directories(*data / "company-scans");
    const fs::path inside = *data / "company-scans" / "cert-1.jpg";
    std::ofstream(inside) << "jpeg";
    // Both files have the same bytes and type, so only their place can explain a different answer.
    const fs::path outside = vorla_test::make_temp_dir("vorla-forms") / "cert.jpg";
    std::ofstream(outside) << "jpeg";

    auto company_input = [](const std::string& licence) {
        return json{{"name", "甲"},      {"creditCode", ""},    {"legalPerson", ""}, {"regCapital", ""},
                    {"address", ""},    {"businessScope", ""}, {"licenseImage", licence}};
    };
    // company_create makes no copy: a licence image has to be in the store already. The
    // certificate, performance and finance commands further down behave differently.
    auto refused = env.call("company_create", json{{"input", company_input(outside.string())}});
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.body.rfind("营业执照图片只能使用已存入本机资料库的文件", 0), 0u) << refused.body;
    auto co = env.call("company_create", json{{"input", company_input(inside.string())}});
    ASSERT_TRUE(co.ok) << co.body;

    // Certificate, performance and finance files picked from anywhere are kept
    // as copies in the store; the path guard still refuses what it refuses.
    const int64_t company_id = std::stoll(co.body);
    const fs::path picked_dir = vorla_test::make_temp_dir("vorla-forms-picked");
    // The upper-case extension is deliberate: the type check must accept it, and the copy is
    // expected to end in ".jpg".
    std::ofstream(picked_dir / "资质证书.JPG") << "cert-bytes";
    std::ofstream(picked_dir / "中标通知书.pdf") << "%PDF-1.4 proof";
    std::ofstream(picked_dir / "2023年审计报告.xlsx") << "xlsx-bytes";
    std::ofstream(picked_dir / "notes.txt") << "text";
    // The link's name passes the type check, so a refusal has to come from the file it leads to.
    fs::create_symlink("/etc/passwd", picked_dir / "passwd.jpg");
    // One row per record command, so all three run through the same checks. input leaves out the
    // path member, which is added under key for each call; copy_ext is the extension expected on
    // the stored copy.
    struct Kind {
        const char* create;
        const char* list;
        const char* key;  // the path member of the input and of the listed row
        json input;
        fs::path picked;
        const char* copy_ext;
    } kinds[] = {
        {"cert_create", "cert_list", "imagePath",
         json{{"name", "证"}, {"certNo", ""}, {"issuer", ""}, {"issueDate", nullptr}, {"expireDate", nullptr}},
         picked_dir / "资质证书.JPG", ".jpg"},
        {"perf_create", "perf_list", "proofPath",
         json{{"name", "业绩"}, {"amount", nullptr}, {"perfDate", nullptr}, {"category", ""}, {"remark", ""}},
         picked_dir / "中标通知书.pdf", ".pdf"},
        {"finance_create", "finance_list", "filePath",
         json{{"year", "2023"}, {"reportType", "audit"}, {"summaryJson", ""}}, picked_dir / "2023年审计报告.xlsx",
         ".xlsx"},
    };
    for (auto& k : kinds) {
        SCOPED_TRACE(k.create);
        auto create = [&](const std::string& path) {
            // The template is copied for each call, so a path from one attempt does not stay
            // behind for the next.
            json in = k.input;
            in[k.key] = path;
            return env.call(k.create, json{{"companyId", company_id}, {"input", in}});
        };
        auto made = create(k.picked.string());
        ASSERT_TRUE(made.ok) << made.body;
        std::string stored;
        // The create command returns only the new id, so the stored path is looked up in the
        // listing. If the row were missing, stored would stay empty and the checks below would
        // fail.
        for (const auto& row : json::parse(env.call(k.list, json{{"companyId", company_id}}).body))
            if (row["id"] == std::stoll(made.body)) stored = row[k.key];
        const fs::path copy(stored);
        // The record points at the copy in company-scans and not at the picked file, so it does
        // not depend on the user's own folder.
        EXPECT_EQ(copy.parent_path(), *data / "company-scans") << stored;
        EXPECT_EQ(copy.extension(), k.copy_ext);
        EXPECT_EQ(vorla_test::read_file(copy), vorla_test::read_file(k.picked));
        // A file already in the store is named where it is; no file is no file.
        for (const std::string& kept : {inside.string(), std::string()}) {
            auto r = create(kept);
            ASSERT_TRUE(r.ok) << r.body;
            for (const auto& row : json::parse(env.call(k.list, json{{"companyId", company_id}}).body))
                if (row["id"] == std::stoll(r.body)) EXPECT_EQ(row[k.key], kept);
        }
        // A protected file, a link to one, a type the record does not take, a file that is not there.
        for (const fs::path& bad : {fs::path("/etc/passwd"), picked_dir / "passwd.jpg", picked_dir / "notes.txt",
                                    picked_dir / ".." / picked_dir.filename() / "missing.pdf"}) {
            // notes.txt exists and can be read, so its type alone rules it out. The path with ".."
            // leads back into the same folder, where missing.pdf does not exist.
            auto r = create(bad.string());
            EXPECT_FALSE(r.ok) << bad;
        }
    }
    // A record that is not saved keeps no copy.
    for (auto& k : kinds) {
        json in = k.input;
        in[k.key] = k.picked.string();
        // The file is acceptable but the company id does not exist, so the save fails. A copy left
        // over from this attempt would raise the count below.
        EXPECT_FALSE(env.call(k.create, json{{"companyId", company_id + 1000}, {"input", in}}).ok) << k.create;
    }
    // Only the three accepted files were copied.
    std::size_t copies = 0;
    for (const auto& e : fs::directory_iterator(*data / "company-scans"))
        if (e.path() != inside) ++copies;
    // One copy for each of the three kinds. The file placed by the test is left out of the count;
    // kept, empty and refused paths add nothing.
    EXPECT_EQ(copies, 3u);

    json mat{{"category", "案例"}, {"title", "t"}, {"content", ""}, {"filePath", outside.string()}, {"tags", ""}};
    auto m = env.call("material_create", json{{"input", mat}});
    // material_create does not copy either, so a path outside the store is refused. For materials
    // the copy is a separate step that comes first.
    ASSERT_FALSE(m.ok);
    EXPECT_EQ(m.body.rfind("素材文件", 0), 0u) << m.body;
    // The copy that material_save_file makes is accepted.
    const fs::path src = vorla_test::make_temp_dir("vorla-forms-src") / "产品.pdf";
    std::ofstream(src) << "%PDF-1.4";
    auto saved = env.call("material_save_file", json{{"srcPath", src.string()}});
    ASSERT_TRUE(saved.ok) << saved.body;
    // The reply is a JSON string, and parsing it removes the quotes and escapes. Nothing but the
    // path changes in mat, so the path alone turns the refusal into success.
    mat["filePath"] = json::parse(saved.body);
    EXPECT_TRUE(env.call("material_create", json{{"input", mat}}).ok);
}

}  // namespace
