#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "json/json_write.hpp"
#include "store/records/company.hpp"
#include "store/records/tender.hpp"
#include "support/json_doc.hpp"

namespace tender = telka_desktop_lib::store::tender;
namespace company = telka_desktop_lib::store::company;
using namespace tender_test;

namespace {

tender::ProjectInput input(const std::string& name, std::optional<std::string> deadline = std::nullopt,
                           const std::string& status = "进行中") {
    tender::ProjectInput in;
    in.code = "ZB-" + name;
    in.name = name;
    in.category = "工程";
    in.deadline = std::move(deadline);
    in.owner = "张三";
    in.status = status;
    in.budget = 120.0;
    return in;
}

class Projects : public Env {
protected:
    int64_t project(const std::string& name, std::optional<std::string> deadline = std::nullopt,
                    const std::string& status = "进行中") {
        auto id = tender::insert_project(db(), input(name, std::move(deadline), status));
        EXPECT_TRUE(id.ok()) << id.error();
        return id.ok() ? *id : -1;
    }
    std::vector<std::string> names(const tender::ProjectFilter& f = {}) {
        auto l = tender::list_projects(db(), f);
        EXPECT_TRUE(l.ok()) << l.error();
        std::vector<std::string> out;
        if (l.ok())
            for (auto& p : *l) out.push_back(p.name);
        return out;
    }
    void add_file(int64_t pid, const std::string& status) {
        exec("INSERT INTO tender_file(project_id,file_name,status) VALUES(" + std::to_string(pid) + ",'f.pdf','" +
             status + "')");
    }
};

TEST_F(Projects, DerivedStageFollowsFilesAndDocuments) {
    int64_t id = project("A");
    EXPECT_EQ(tender::get_project(db(), id)->derived_stage, "待上传招标文件");
    add_file(id, "uploaded");
    EXPECT_EQ(tender::get_project(db(), id)->derived_stage, "待解析");
    add_file(id, "parsed");
    exec("INSERT INTO bid_document(project_id,content) VALUES(" + std::to_string(id) + ",'   ')");
    EXPECT_EQ(tender::get_project(db(), id)->derived_stage, "待编制");
    exec("UPDATE bid_document SET content='<p>正文</p>'");
    EXPECT_EQ(tender::get_project(db(), id)->derived_stage, "编制中 · 1 册有正文");
    int64_t won = project("B", std::nullopt, "已中标");
    EXPECT_EQ(tender::get_project(db(), won)->derived_stage, "已中标");
    int64_t spaced = project("C", std::nullopt, "已中标 ");
    EXPECT_EQ(tender::get_project(db(), spaced)->derived_stage, "待上传招标文件");
    auto missing = tender::get_project(db(), 999);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "项目不存在或已删除");
}

TEST_F(Projects, ListOrderAndFilters) {
    project("无期限旧");
    project("晚", std::string("2026-03-01"));
    project("早", std::string("2026-01-01"));
    project("空期限", std::string(""));
    project("无期限新");
    EXPECT_EQ(names(), (std::vector<std::string>{"空期限", "早", "晚", "无期限新", "无期限旧"}));

    exec("UPDATE tender_project SET name='AB1', code='X' WHERE name='早'");
    exec("UPDATE tender_project SET owner='李四', category='货物' WHERE name='晚'");
    tender::ProjectFilter f;
    f.keyword = "A_1";  // '_' is matched literally, not as a wildcard
    EXPECT_EQ(names(f), (std::vector<std::string>{}));
    f.keyword = "B1";
    EXPECT_EQ(names(f), (std::vector<std::string>{"AB1"}));
    f.keyword = "";
    EXPECT_EQ(names(f).size(), 5u);
    tender::ProjectFilter o;
    o.owner = "李";
    EXPECT_EQ(names(o), (std::vector<std::string>{"晚"}));
    tender::ProjectFilter c;
    c.category = "货物";
    c.owner = "四";
    EXPECT_EQ(names(c), (std::vector<std::string>{"晚"}));
    c.category = "货";
    EXPECT_TRUE(names(c).empty());
    tender::ProjectFilter k;
    k.keyword = "ZB-晚";  // the code matches too
    EXPECT_EQ(names(k), (std::vector<std::string>{"晚"}));
}

TEST_F(Projects, CreateUpdateBindAndDelete) {
    auto bad = tender::create_project(db(), input("P"), 42);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "所选企业不存在或已删除");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tender_project"), 0);

    company::CompanyInput ci;
    ci.name = "甲公司";
    auto cid = company::create_company(db(), ci);
    ASSERT_TRUE(cid.ok()) << cid.error();
    auto id = tender::create_project(db(), input("P", std::string("2026-05-01T08:00:00.000Z")), *cid);
    ASSERT_TRUE(id.ok()) << id.error();
    auto p = tender::get_project(db(), *id);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->company_id, *cid);
    EXPECT_EQ(scalar("SELECT length(uuid) FROM tender_project"), 36);

    auto j = test_support::as_doc(*p);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "code", "name", "category", "deadline", "owner", "stage",
                                              "derivedStage", "status", "budget", "remark", "companyId", "createdAt",
                                              "updatedAt"}));
    EXPECT_EQ(j["budget"], 120.0);

    auto in = input("P2");
    in.budget.reset();
    ASSERT_TRUE(tender::update_project(db(), *id, in).ok());
    p = tender::get_project(db(), *id);
    EXPECT_EQ(p->name, "P2");
    EXPECT_FALSE(p->budget.has_value());
    EXPECT_EQ(p->company_id, *cid);  // untouched by updates
    EXPECT_EQ(tender::update_project(db(), 999, in).error(), "项目不存在或已删除");

    EXPECT_TRUE(tender::set_project_company(db(), *id, std::nullopt).ok());
    EXPECT_FALSE(tender::get_project(db(), *id)->company_id.has_value());
    EXPECT_EQ(tender::set_project_company(db(), 999, std::nullopt).error(), "项目不存在或已删除");
    EXPECT_EQ(tender::set_project_company(db(), *id, 77).error(), "所选投标企业不存在或已删除");

    add_file(*id, "uploaded");
    ASSERT_TRUE(tender::delete_project(db(), *id).ok());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tender_file"), 0);
    EXPECT_TRUE(tender::delete_project(db(), 999).ok());  // no row: nothing to delete, not an error
}

}  // namespace

// The list written straight from the statement is the list of records written
// as JSON, byte for byte, for every filter (nulls, a budget, counts, no rows).
TEST_F(Projects, ListAnswerFromTheStatementEqualsTheRecordsWritten) {
    int64_t a = project("甲\"引号\\", std::string("2026-05-01"));
    project("乙", std::nullopt, "已中标");
    int64_t c = project("丙 tab\t");
    add_file(a, "parsed");
    add_file(c, "uploaded");
    exec("UPDATE tender_project SET budget=NULL, company_id=NULL WHERE id=" + std::to_string(c));
    // Every derived stage, budgets stored as integers and fractions, control
    // characters, a bound company, and enough rows to outgrow the first buffer.
    int64_t d = project("丁\n\x01换行", std::string("2026-01-02"));
    add_file(d, "parsed");
    exec("INSERT INTO bid_document(project_id,content) VALUES(" + std::to_string(d) + ",'正文'),(" +
         std::to_string(d) + ",'再一册')");
    int64_t e = project("戊", std::nullopt, "已定稿");
    add_file(e, "parsed");
    exec("UPDATE tender_project SET budget=7, company_id=42, remark='备注\"' WHERE id=" + std::to_string(d));
    exec("UPDATE tender_project SET budget=0.1, deadline='' WHERE id=" + std::to_string(e));
    for (int i = 0; i < 400; ++i) project("批量" + std::to_string(i) + std::string(200, 'x'));
    tender::ProjectFilter none, some, empty;
    some.keyword = "丙";
    empty.owner = "没有这个人";
    for (const auto* f : {&none, &some, &empty}) {
        auto records = tender::list_projects(db(), *f);
        auto text = tender::list_projects_json(db(), *f);
        ASSERT_TRUE(records.ok() && text.ok());
        EXPECT_EQ(*text, telka_desktop_lib::ipc::json::to_text(*records));
    }
    EXPECT_EQ(*tender::list_projects_json(db(), empty), "[]");
    // A column of the wrong kind fails the whole list, in the database layer's words.
    exec("UPDATE tender_project SET name=x'00ff' WHERE id=" + std::to_string(c));
    auto bad = tender::list_projects_json(db(), none);
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("name"), std::string::npos) << bad.error();
}
