// The material library through its commands, over a real database and real files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

json material_input(const std::string& category, const std::string& title) {
    return {{"category", category}, {"title", title}, {"content", "正文"}, {"filePath", ""}, {"tags", "a,b"}};
}

std::string slurp_material(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit_material(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

struct MaterialFixture : ::testing::Test {
    vorla_test::CommandEnv env;

    json ok(const char* name, const json& args) {
        auto o = env.call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.ok ? json::parse(o.body) : json();
    }
    int64_t make_company(const std::string& name, const std::string& code) {
        return ok("company_create", {{"input",
                                      {{"name", name},
                                       {"creditCode", code},
                                       {"legalPerson", ""},
                                       {"regCapital", ""},
                                       {"address", ""},
                                       {"establishedAt", nullptr},
                                       {"businessScope", ""},
                                       {"licenseImage", ""}}}})
            .get<int64_t>();
    }
};

TEST_F(MaterialFixture, CreateListFilterAndOwnership) {
    int64_t co = make_company("甲公司", "91330000MA0000001X");
    int64_t shared = ok("material_create", {{"input", material_input("case", "案例一")}, {"companyId", nullptr}}).get<int64_t>();
    int64_t owned = ok("material_create", {{"input", material_input("image", "图片一")}, {"companyId", co}}).get<int64_t>();

    auto all = ok("material_list", {{"category", nullptr}});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["id"], owned);  // newest first
    EXPECT_EQ(all[0]["companyId"], co);
    EXPECT_TRUE(all[1]["companyId"].is_null());
    EXPECT_EQ(all[1]["tags"], "a,b");
    EXPECT_EQ(ok("material_list", {{"category", ""}}).size(), 2u);
    auto images = ok("material_list", {{"category", "image"}});
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]["title"], "图片一");

    // A missing company fails the call and leaves the new row shared.
    auto bad = env.call("material_create", json{{"input", material_input("case", "案例二")}, {"companyId", 9999}});
    ASSERT_FALSE(bad.ok);
    EXPECT_EQ(bad.body, "所选企业不存在或已删除");
    auto after = ok("material_list", {{"category", "case"}});
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(after[0]["companyId"].is_null());

    // Re-assignment both ways; a missing material after the company check.
    ok("material_set_company", {{"id", shared}, {"companyId", co}});
    EXPECT_EQ(ok("material_list", {{"category", "case"}})[1]["companyId"], co);
    ok("material_set_company", {{"id", shared}, {"companyId", nullptr}});
    EXPECT_TRUE(ok("material_list", {{"category", "case"}})[1]["companyId"].is_null());
    auto missing = env.call("material_set_company", json{{"id", 4242}, {"companyId", co}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.body, "素材不存在");
}

TEST_F(MaterialFixture, UpdateKeepsCompanyAndCreatedAt) {
    int64_t co = make_company("乙公司", "91330000MA0000002X");
    int64_t id = ok("material_create", {{"input", material_input("case", "旧标题")}, {"companyId", co}}).get<int64_t>();
    auto before = ok("material_list", {{"category", nullptr}})[0];
    ok("material_update", {{"id", id}, {"input", material_input("tech_param", "新标题")}});
    auto row = ok("material_list", {{"category", nullptr}})[0];
    EXPECT_EQ(row["title"], "新标题");
    EXPECT_EQ(row["category"], "tech_param");
    EXPECT_EQ(row["companyId"], co);
    EXPECT_EQ(row["createdAt"], before["createdAt"]);

    auto o = env.call("material_update", json{{"id", 777}, {"input", material_input("case", "x")}});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.body, "素材不存在");
    auto no_key = env.call("material_update", json{{"id", id}, {"input", {{"title", "x"}}}});
    EXPECT_FALSE(no_key.ok);

    EXPECT_EQ(env.call("material_delete", json{{"id", 12345}}).body, "null");
    ok("material_delete", {{"id", id}});
    EXPECT_TRUE(ok("material_list", {{"category", nullptr}}).empty());
}

TEST_F(MaterialFixture, SaveFileCopiesUnderDataFolderWithoutClobbering) {
    fs::path src_dir = env.root() / "picked";
    fs::create_directories(src_dir);
    fs::path src = src_dir / "报价单.pdf";
    spit_material(src, "%PDF-1.4 first");

    auto first = env.call("material_save_file", json{{"srcPath", src.string()}});
    ASSERT_TRUE(first.ok) << first.body;
    fs::path p1 = json::parse(first.body).get<std::string>();
    EXPECT_EQ(p1.parent_path().filename(), "materials");
    EXPECT_EQ(p1.filename(), "报价单.pdf");
    EXPECT_EQ(slurp_material(p1), "%PDF-1.4 first");
    EXPECT_EQ(slurp_material(src), "%PDF-1.4 first");

    // Same name, new content: the earlier copy stays and the answer holds the new bytes.
    spit_material(src, "%PDF-1.4 second");
    auto second = env.call("material_save_file", json{{"srcPath", src.string()}});
    ASSERT_TRUE(second.ok) << second.body;
    fs::path p2 = json::parse(second.body).get<std::string>();
    EXPECT_NE(p1, p2);
    EXPECT_EQ(p2.parent_path(), p1.parent_path());
    EXPECT_EQ(slurp_material(p1), "%PDF-1.4 first");
    EXPECT_EQ(slurp_material(p2), "%PDF-1.4 second");

    fs::path script = src_dir / "run.sh";
    spit_material(script, "#!/bin/sh\n");
    auto refused = env.call("material_save_file", json{{"srcPath", script.string()}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body.rfind("素材导入", 0), 0u) << refused.body;
    auto gone = env.call("material_save_file", json{{"srcPath", (src_dir / "nope.png").string()}});
    EXPECT_FALSE(gone.ok);
}

}  // namespace
