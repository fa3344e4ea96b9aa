// Text caps at the command boundary: every command that stores what the user
// typed refuses a field one character past its cap with the one message and
// stores nothing, and stores a field of exactly the cap.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/field_caps.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"
#include "support/command_env.hpp"
#include "support/seed.hpp"

namespace caps = telka_desktop_lib::commands::caps;
namespace store = telka_desktop_lib::store;
using nlohmann::json;

namespace caps_test {

// `n` characters of three bytes each, so that counting bytes instead of
// characters would refuse a value at the cap.
std::string wide_text(std::size_t n) {
    std::string s;
    s.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) s += "标";
    return s;
}

// Builds the refusal text the commands must return exactly: the cap first, then the length found,
// as in 200 and 201.
std::string cap_message(const std::string& label, std::size_t cap, std::size_t n) {
    return "「" + label + "」过长：最多 " + std::to_string(cap) + " 个字符，现有 " + std::to_string(n) + " 个";
}

class FieldCaps : public ::testing::Test {
protected:
    // A member, so each test gets its own environment and stored rows do not carry over.
    vorla_test::CommandEnv env_;
    int serial_ = 0;

    // Calls a command that is expected to succeed. It returns a value, so it can't use ASSERT; on
    // failure it records the error and returns null. A caller that then reads an id from the null
    // gets an exception, which ends the test there.
    json ok(const std::string& name, const json& args) {
        auto o = env_.call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body.substr(0, 300);
        return o.ok && !o.body.empty() ? json::parse(o.body) : json();
    }
    // What a list answers, in one spelling (the back end's writer may escape
    // differently from nlohmann).
    std::string listed(const std::string& name, const json& args) { return ok(name, args).dump(); }
    // The counter goes up with each call, so names never repeat within a test, whatever stem they
    // use.
    std::string unique(const std::string& stem) { return stem + std::to_string(++serial_); }

    json project_input() {
        // Drawn in its own statement: two unique() calls among one call's arguments would run in
        // an unspecified order.
        std::string code = unique("ZB-");
        return vorla_test::project_input(unique("项目"), code, {{"category", "工程"}, {"owner", "张三"}, {"status", "进行中"}});
    }
    json company_input() {
        std::string name = unique("企业");
        return vorla_test::company_input(name, unique("9100"));
    }
    // These input builders leave most optional fields blank, so the field that a case fills in is
    // the only long one. Each call also makes a new unique name.
    json cert_input() {
        return {{"name", unique("证书")}, {"certNo", ""}, {"issuer", ""}, {"issueDate", nullptr},
                {"expireDate", nullptr}, {"imagePath", ""}};
    }
    json staff_input() {
        return {{"name", unique("人员")}, {"title", ""},        {"idCard", ""},
                {"socialSecurity", ""},   {"certInfo", ""},     {"contractInfo", ""}};
    }
    json perf_input() {
        return {{"name", unique("业绩")}, {"amount", nullptr}, {"amountUnit", "wan"}, {"perfDate", nullptr},
                {"category", ""},         {"proofPath", ""},   {"remark", ""}};
    }
    json finance_input() {
        return {{"year", "2024"}, {"reportType", "audit"}, {"filePath", ""}, {"summaryJson", unique("指标")}};
    }
    json dict_input() { return {{"dictType", "招标类型"}, {"dictKey", unique("键")}, {"dictValue", ""}}; }
    json material_input() {
        return {{"category", "case"}, {"title", unique("素材")}, {"content", ""}, {"filePath", ""}, {"tags", ""}};
    }
    // Needs the id of a project that already exists in this environment.
    json parse_item_input(int64_t project) {
        return {{"projectId", project}, {"category", "scoring"}, {"title", unique("条目")}, {"content", "内容"}};
    }
    // Holds no apiKey; the case that tests that field adds it through put().
    json llm_input() {
        return {{"provider", "openai"}, {"baseUrl", "http://127.0.0.1:9/v1"}, {"model", "m"}};
    }
};

// One command and the field it takes: the arguments around the field (made
// once, before both calls) and what the store holds that the command changes.
struct CapCase {
    std::string command;
    std::string field;      // a member of the argument `container`, or an argument itself
    std::string container;  // "" for a plain argument
    std::string label;
    // Counted in characters, not bytes.
    std::size_t cap;
    // Called once for each case. Cases that update a record also create it in here.
    std::function<json()> args;
    // Returns the state as text. It has to contain the stored value unchanged, because the test
    // searches it for the value sent.
    std::function<std::string()> stored;
};

TEST_F(FieldCaps, EveryStoringCommandRefusesPastTheCapAndStoresAtTheCap) {
    // One company and one project serve the whole table; most rows refer to one or the other by
    // id.
    const int64_t company = ok("company_create", {{"input", company_input()}}).get<int64_t>();
    const int64_t project = ok("tender_create_project", {{"input", project_input()}}).get<int64_t>();
    const std::string cid = std::to_string(company);
    auto id_of = [&](const std::string& name, const json& args) { return ok(name, args).get<int64_t>(); };

    // A practice document to edit: imported from a small text file.
    const auto txt = env_.root() / "做法.txt";
    {
        // 36 wide characters plus 60 letters make 96 for each paragraph, above the eighty that the
        // text itself mentions.
        const std::string body = "这里是一段足够长的正文内容，用来让每个章节都超过八十个非空白字符的下限，" +
                                 std::string(60, 'x');
        // The surrounding block closes the stream, so the whole text is on disk before the import
        // reads it.
        std::ofstream out(txt);
        for (const char* t : {"第一章 工程概况", "第二章 施工部署", "第三章 质量保证措施", "第四章 安全文明施工"})
            out << t << "\n一、总体要求\n" << body << "\n二、具体措施\n" << body << "\n";
    }
    ok("practice_import", {{"filePath", txt.string()}});
    // Takes the first listed document at the moment it is called. at() throws if the import left
    // the list empty.
    auto practice_doc = [&] { return ok("practice_list", json::object()).at(0); };

    // Returns a function that runs the listing later. Name and arguments are captured by value
    // because they are gone by the time the loop calls it.
    auto list = [&](std::string name, json args) { return [this, name, args] { return listed(name, args); }; };
    // The input is copied while the table is being built, so its unique name is fixed from then
    // on.
    auto with_company = [&](json input) { return [=] { return json{{"companyId", company}, {"input", input}}; }; };
    // For update commands: the returned function first creates a fresh record and then puts its id
    // beside the input. Nothing is created until the loop asks for the arguments.
    auto with_id = [&](std::string create, json input, json make) {
        return [=, this] {
            json a = make;
            return json{{"id", id_of(create, a)}, {"input", input}};
        };
    };
    // Reads the saved key from the settings themselves. A failed read and a missing key both give
    // an empty string.
    auto api_key = [this] {
        auto g = env_.db().conn();
        auto v = store::setting::get(g->get(), "llm.apiKey");
        return v.ok() && *v ? **v : std::string();
    };

    const std::size_t N = caps::kNameChars, R = caps::kRemarkChars, T = caps::kTextChars;
    const json by_company = {{"companyId", company}};
    // Each row names a command, the field to fill, the argument that holds it, the label expected
    // in the message, the cap and the way to read the result back. Rows that share a command test
    // different fields, often with different caps. An empty container, as for setting_set, puts
    // the field at the top level.
    std::vector<CapCase> cases = {
        {"tender_create_project", "name", "input", "项目名称", N,
         [&] { return json{{"input", project_input()}}; }, list("tender_list_projects", json::object())},
        {"tender_update_project", "remark", "input", "备注", R,
         [&] { return json{{"id", project}, {"input", project_input()}}; }, list("tender_list_projects", json::object())},
        {"company_create", "businessScope", "input", "经营范围", T,
         [&] { return json{{"input", company_input()}}; }, list("company_list", json::object())},
        {"company_save_profile", "address", "input", "地址", R,
         [&] { return json{{"id", company}, {"input", company_input()}}; }, list("company_list", json::object())},
        {"cert_create", "name", "input", "证书名称", N, with_company(cert_input()), list("cert_list", by_company)},
        {"staff_create", "certInfo", "input", "证书", T, with_company(staff_input()), list("staff_list", by_company)},
        {"staff_update", "idCard", "input", "身份证号", N,
         with_id("staff_create", staff_input(), {{"companyId", company}, {"input", staff_input()}}),
         list("staff_list", by_company)},
        {"staff_update", "contractInfo", "input", "合同", R,
         with_id("staff_create", staff_input(), {{"companyId", company}, {"input", staff_input()}}),
         list("staff_list", by_company)},
        {"perf_create", "remark", "input", "备注", R, with_company(perf_input()), list("perf_list", by_company)},
        {"perf_update", "name", "input", "项目名称", N,
         with_id("perf_create", perf_input(), {{"companyId", company}, {"input", perf_input()}}),
         list("perf_list", by_company)},
        {"finance_create", "summaryJson", "input", "关键指标 / 备注", T, with_company(finance_input()),
         list("finance_list", by_company)},
        {"dict_create", "dictKey", "input", "键", N, [&] { return json{{"input", dict_input()}}; },
         list("dict_list", json::object())},
        {"dict_update", "dictValue", "input", "值", R,
         with_id("dict_create", dict_input(), {{"input", dict_input()}}), list("dict_list", json::object())},
        {"material_create", "content", "input", "内容", T, [&] { return json{{"input", material_input()}}; },
         list("material_list", json::object())},
        {"material_update", "title", "input", "标题", N,
         with_id("material_create", material_input(), {{"input", material_input()}}),
         list("material_list", json::object())},
        {"practice_update", "name", "doc", "名称", N, [&] { return json{{"doc", practice_doc()}}; },
         list("practice_list", json::object())},
        {"setting_set", "value", "", "设置值", T, [] { return json{{"key", "ui.capsProbe"}}; },
         list("setting_get", {{"key", "ui.capsProbe"}})},
        {"byok_set_config", "model", "input", "模型", N, [&] { return json{{"input", llm_input()}}; },
         list("byok_get_config", json::object())},
        {"byok_set_config", "apiKey", "input", "API Key", R, [&] { return json{{"input", llm_input()}}; }, api_key},
        {"tender_upsert_parse_item", "content", "input", "内容", T,
         [&] { return json{{"input", parse_item_input(project)}}; },
         list("tender_list_parse_results", {{"projectId", project}})},
        {"tender_upsert_parse_item", "title", "input", "标题", R,
         [&] { return json{{"input", parse_item_input(project)}}; },
         list("tender_list_parse_results", {{"projectId", project}})},
    };

    for (const CapCase& c : cases) {
        // Adds the command and field to every failure below, since all rows share the same
        // assertions.
        SCOPED_TRACE(c.command + " " + c.field);
        // Built once and used for both calls, so both send the same names and ids. This must also
        // come before the snapshot: an update case inserts its record here, and inserting it later
        // would look like something the refused call had stored.
        json args = c.args();
        // Works on a copy, so the long value of the first call never reaches the second. Assigning
        // by key also adds a field that the input lacks, such as apiKey.
        auto put = [&](const std::string& value) {
            json a = args;
            if (c.container.empty()) a[c.field] = value;
            else a[c.container][c.field] = value;
            return a;
        };
        // Taken after the arguments are ready and before the first call.
        const std::string before = c.stored();

        // One character past the cap is the smallest value that must be refused.
        auto refused = env_.call(c.command, put(wide_text(c.cap + 1)));
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.body, cap_message(c.label, c.cap, c.cap + 1));
        // An error message alone does not prove that nothing was written, so the state is compared
        // as well.
        EXPECT_EQ(c.stored(), before) << "a refused call stored something";

        const std::string at_cap = wide_text(c.cap);
        // The same record again, now exactly at the cap. This catches a check that refuses one
        // character too early.
        auto stored = env_.call(c.command, put(at_cap));
        EXPECT_TRUE(stored.ok) << stored.body.substr(0, 300);
        // dump() leaves non-ASCII text as UTF-8 by default, so the wide characters can be found as
        // one unbroken run.
        EXPECT_NE(c.stored().find(at_cap), std::string::npos) << "the value at the cap was not stored";
    }
}

// Arguments that are looked up rather than stored, and file paths (which must
// also lie in the data folder's store), are held to the same caps; at the cap
// the command answers for itself.
TEST_F(FieldCaps, LookupArgumentsRefusePastTheCap) {
    // The records below exist so that the cases can pass real ids and the length of the value is
    // what gets the call refused.
    const int64_t project = ok("tender_create_project", {{"input", project_input()}}).get<int64_t>();
    const int64_t company = ok("company_create", {{"input", company_input()}}).get<int64_t>();
    const int64_t cert = ok("cert_create", {{"companyId", company}, {"input", cert_input()}}).get<int64_t>();
    const int64_t finance = ok("finance_create", {{"companyId", company}, {"input", finance_input()}}).get<int64_t>();
    // This command answers with a whole object, unlike the create calls above, which answer with a
    // bare id.
    const int64_t document =
        ok("bid_get_or_create", {{"projectId", project}, {"docType", "technical"}}).at("id").get<int64_t>();
    struct LookupCase {
        std::string command, label;
        std::size_t cap;
        // Takes the value itself, because its place differs from case to case: behind a key
        // prefix, in a nested object or in a list entry.
        std::function<json(const std::string&)> args;
    };
    std::vector<LookupCase> cases = {
        {"practice_set_category", "章节类型", caps::kNameChars,
         [](const std::string& v) { return json{{"sectionId", 1}, {"category", v}}; }},
        {"kb_search", "检索内容", caps::kTextChars, [](const std::string& v) { return json{{"query", v}}; }},
        {"setting_set", "设置项", caps::kNameChars,
         [](const std::string& v) { return json{{"key", "ui." + v}, {"value", "1"}}; }},
        {"cert_update", "证书扫描件", caps::kRemarkChars, [&](const std::string& v) {
             // The lambda starts from a new input on each call, so the long path is the only
             // unusual field.
             json in = cert_input();
             in["imagePath"] = v;
             return json{{"id", cert}, {"input", in}};
         }},
        {"finance_update", "报表文件", caps::kRemarkChars, [&](const std::string& v) {
             json in = finance_input();
             in["filePath"] = v;
             return json{{"id", finance}, {"input", in}};
         }},
        {"bid_commit_save", "承诺内容", caps::kRemarkChars, [&](const std::string& v) {
             return json{{"projectId", project},
                         {"commitments", {{"items", json::array({{{"key", "k"}, {"label", "质保期"}, {"hint", ""}, {"value", v}}})},
                                          {"extra", ""}}}};
         }},
        {"bid_snapshot_pin", "版本名称", caps::kNameChars, [&](const std::string& v) {
             return json{{"documentId", document}, {"label", v}};
         }},
        {"bid_team_save", "岗位", caps::kNameChars, [&](const std::string& v) {
             return json{{"projectId", project}, {"slots", json::array({{{"role", v}, {"staffId", nullptr}}})}};
         }},
        {"tender_upsert_parse_item", "分类", caps::kNameChars, [&](const std::string& v) {
             json in = parse_item_input(project);
             in["category"] = v;
             return json{{"input", in}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // "ui." takes three characters of the key's cap.
        const std::size_t past = c.command == "setting_set" ? c.cap - 2 : c.cap + 1;
        // With a cap of 200, setting_set gets 198 wide characters, and with "ui." the key has 201.
        // The other commands get 201 directly, so one expected message fits all of them.
        auto refused = env_.call(c.command, c.args(wide_text(past)));
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.body, cap_message(c.label, c.cap, c.cap + 1));
        // One character fewer brings each value, or the whole key, exactly to the cap.
        auto at_cap = env_.call(c.command, c.args(wide_text(past - 1)));
        // The command may still fail for another reason, such as a path outside the store. Only
        // the complaint about length must be gone.
        EXPECT_EQ(at_cap.body.find("过长"), std::string::npos) << at_cap.body.substr(0, 300);
    }
}

TEST(FieldCapsUnit, CountsCharactersNotBytesAndNamesTheField) {
    // 200 ASCII letters and 200 wide characters both pass, although the second text is 600 bytes
    // long.
    EXPECT_TRUE(caps::check_field("名称", std::string(200, 'a'), caps::FieldKind::Name).ok());
    EXPECT_TRUE(caps::check_field("名称", wide_text(200), caps::FieldKind::Name).ok());
    auto st = caps::check_field("名称", wide_text(201), caps::FieldKind::Name);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), cap_message("名称", 200, 201));
    // The first field past its cap decides.
    auto first = caps::check_fields({{"甲", "ok", caps::FieldKind::Name},
                                     {"乙", wide_text(2001), caps::FieldKind::Remark},
                                     {"丙", wide_text(201), caps::FieldKind::Name}});
    ASSERT_FALSE(first.ok());
    // 丙 is too long as well, but 乙 comes first and is the one reported, with its own larger cap.
    EXPECT_EQ(first.error(), cap_message("乙", 2000, 2001));
    // In a list each entry is measured by itself, and one long entry after a good one is enough to
    // refuse it.
    EXPECT_FALSE(caps::check_each("敏感词", {"好", wide_text(201)}, caps::FieldKind::Name).ok());
}

}  // namespace caps_test
