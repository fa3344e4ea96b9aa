// The fact check: its scanners as case tables, and the check against a
// company's records on a real store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/factcheck/factcheck.hpp"
#include "support/command_env.hpp"

namespace fc = telka_desktop_lib::store::factcheck;

namespace factcheck_test {

using Kind = fc::AmountKind;

TEST(FactScan, Amounts) {
    // Amounts are reduced to whole yuan: 1,200.5 万元 is 1200.5 × 10000 = 12005000, and 0.5元 rounds
    // up to 1. The keyword nearest before the number sets the kind, so 预算业绩 gives a performance
    // amount and 业绩预算 an unchecked one. A number without a yuan unit, in full-width digits or with
    // two decimal points gives no amount, and the scan goes on after it.
    struct Case {
        const char* text;
        std::vector<std::tuple<std::int64_t, Kind, std::string>> want;  // yuan, kind, claim ("" = not checked)
    } cases[] = {
        {"合同金额 1,200.5 万元", {{12005000, Kind::PerformanceAmount, ""}}},
        {"注册资本5000万元", {{50000000, Kind::CapitalAmount, ""}}},
        {"最高限价 300万元", {{3000000, Kind::UncheckedAmount, ""}}},
        {"签订合同，金额为 860 万元", {{8600000, Kind::PerformanceAmount, ""}}},
        {"共计 5000 万元整", {{50000000, Kind::UncheckedAmount, ""}}},
        {"5000万人民币", {{50000000, Kind::UncheckedAmount, "5000万人民"}}},
        {"5000 美元", {}},
        {"１２３万元", {}},
        {"合同 860", {}},
        {"1.2.3万元，业绩 7元", {{7, Kind::PerformanceAmount, ""}}},
        {"预算业绩100元", {{100, Kind::PerformanceAmount, ""}}},
        {"业绩预算100元", {{100, Kind::UncheckedAmount, ""}}},
        {"0.5元", {{1, Kind::UncheckedAmount, ""}}},
    };
    for (const auto& c : cases) {
        auto got = fc::find_amounts(c.text);
        // Stops the test on a count mismatch, because the loop indexes both lists with the same i.
        ASSERT_EQ(got.size(), c.want.size()) << c.text;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].yuan, std::get<0>(c.want[i])) << c.text;
            EXPECT_EQ(got[i].kind, std::get<1>(c.want[i])) << c.text;
            if (!std::get<2>(c.want[i]).empty()) EXPECT_EQ(got[i].claim, std::get<2>(c.want[i])) << c.text;
        }
    }
}

TEST(FactScan, QualificationsAndNameKeys) {
    // A claim reaches back at most 12 characters from its keyword: 有建筑工程施工总承包壹级 is exactly 12,
    // which is why 有 is still in it. The two ISO9001 spellings that differ in case yield one
    // claim, in the spelling seen first.
    struct Case {
        const char* text;
        std::vector<std::string> claims;
    } cases[] = {
        {"我公司具有建筑工程施工总承包壹级资质，", {"有建筑工程施工总承包壹级资质"}},
        {"具有电子与智能化工程专业承包贰级资质", {"智能化工程专业承包贰级资质"}},
        {"具备ISO14001环境管理体系认证", {"ISO14001环境管理体系认证"}},
        {"取得CMMI三级认证", {}},
        {"通过ISO 9001认证", {}},
        {"取得相关资质、合格证书、用户认证、身份认证", {}},
        {"获得安全生产标准化二级等级", {"安全生产标准化二级等级"}},
        {"甲级等级", {}},
        {"具有iso9001认证和ISO9001认证", {"iso9001认证"}},
        {"具有ISO-9001认证", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (auto& q : fc::find_qualifications(c.text)) got.push_back(q.claim);
        EXPECT_EQ(got, c.claims) << c.text;
    }
    auto lower = fc::find_qualifications("以下资质证书");
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_EQ(lower[0].claim, "以下资质证书");
    // Spaces, hyphens and letter case don't affect the key, so three spellings give ISO9001. A
    // year such as 2015 and Latin letters without a number are dropped, which can leave the key
    // empty.
    for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{
             {"ISO 9001", "ISO9001"}, {"iso9001", "ISO9001"}, {"ISO-9001", "ISO9001"}, {"GB/T 19001-2016", "T19001"},
             {"", ""}, {"2015", ""}, {"ISO", ""}, {"ISO9001:2015 质量管理体系认证证书", "ISO9001质量管理体系认证证书"},
             {"CMMI三级", "三级"}})
        EXPECT_EQ(fc::name_key(in), out) << in;
}

TEST(FactScan, CertificateNumbersFieldsAndDates) {
    // Joins number and claim into one string so that a single comparison checks both.
    auto nums = [](const char* t) {
        std::vector<std::string> out;
        for (auto& c : fc::find_cert_numbers(t)) out.push_back(c.number + "|" + c.claim);
        return out;
    };
    EXPECT_EQ(nums("证书编号：GB-2021-00123。"), std::vector<std::string>{"GB-2021-00123|证书编号：GB-2021-00123"});
    EXPECT_EQ(nums("证书编号为 AB12."), std::vector<std::string>{"AB12|证书编号为 AB12"});
    // Labels for projects, contracts and packages are not certificate labels. A number also needs
    // a digit, which ABCD lacks, and more than the three characters of A12; AB12 above is long
    // enough.
    for (const char* none : {"本项目编号：ZB2024-001", "合同编号HT-2023-0088", "包编号：A1234", "证号 京A12345",
                             "编号：ABCD", "编号：A12"})
        EXPECT_TRUE(nums(none).empty()) << none;
    // A longer number is cut at 32 characters rather than refused.
    EXPECT_EQ(fc::find_cert_numbers("编号：" + std::string(40, '7'))[0].number, std::string(32, '7'));

    const std::set<std::string> all{"issuer", "validity", "staff", "project", "perfDate", "creditCode", "legalPerson"};
    // The second argument limits which keys are reported; the last check on fields relies on this
    // by asking for issuer alone.
    auto fields = [&](const std::string& t, const std::set<std::string>& keys) {
        std::vector<std::string> out;
        for (auto& f : fc::find_field_claims(t, keys)) out.push_back(f.key + "=" + f.value);
        return out;
    };
    // Values come back normalised: dates as YYYY-MM-DD, the bracketed part of a project name
    // removed, a final x in a credit code raised to X. A person's name needs a separator after the
    // label, so 项目经理张三负责 gives nothing.
    struct Case {
        const char* text;
        std::vector<std::string> want;
    } cases[] = {
        {"发证机关：中国质量认证中心", {"issuer=中国质量认证中心"}},
        {"项目名称：某市政道路改造工程（一期）", {"project=某市政道路改造工程"}},
        {"证书有效期至：2026年5月31日", {"validity=2026-05-31"}},
        {"有效期至2026-5-31日", {"validity=2026-05-31"}},
        {"竣工日期 2023.12.01", {"perfDate=2023-12-01"}},
        {"项目经理：张三，", {"staff=张三"}},
        {"项目经理张三负责", {}},
        {"法定代表人：欧阳明", {"legalPerson=欧阳明"}},
        {"法定代表人为周末", {}},
        {"法定代表人：亓明", {}},
        {"统一社会信用代码：91000000000000012x", {"creditCode=91000000000000012X"}},
        {"信用代码：91000000000000", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(fields(c.text, all), c.want) << c.text;
    EXPECT_TRUE(fields("项目经理：张三，", {"issuer"}).empty());

    // Month and day are padded to two digits, and the date may stand inside other text. The day is
    // not compared with the length of the month, so 2024-02-31 passes, while month 0, month 13 and
    // day 32 are refused below.
    for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{
             {"2024年3月5日", "2024-03-05"}, {"2024.03.05", "2024-03-05"}, {"截至2025年6月30日", "2025-06-30"},
             {"2024-02-31", "2024-02-31"}})
        EXPECT_EQ(fc::norm_date(in).value_or("none"), out) << in;
    for (const char* none : {"20240305", "24-3-5", "2024-13-01", "2024-1-32", "2024-0-1"})
        EXPECT_FALSE(fc::norm_date(none)) << none;
}

class FactStore : public ::testing::Test {
protected:
    vorla_test::CommandEnv env;
    // ASSERT leaves just this helper, not the calling test. The connection guard is released on
    // return, before the command under test runs.
    void exec(const std::string& sql) {
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        auto s = g.value().get().exec(sql);
        ASSERT_TRUE(s.ok()) << s.error() << "\n" << sql;
    }
    // A function that returns a value can't use ASSERT, so a failed call is recorded and null JSON
    // is returned.
    nlohmann::json call() {
        auto o = env.call("bid_factcheck", R"({"projectId":1})");
        EXPECT_TRUE(o.ok) << o.body;
        return o.ok ? nlohmann::json::parse(o.body) : nlohmann::json();
    }
    void SetUp() override {
        exec("INSERT INTO company_profile (id, name, credit_code, legal_person, reg_capital, is_default) VALUES "
             "(1, '甲建设有限公司', '91000000000000012X', '张三', '5000万元人民币', 1)");
        exec("INSERT INTO tender_project (id, code, name, company_id) VALUES (1, 'ZB-2026-01', '市政道路', 1)");
        // The amount is stored with its unit: 860 wan stands for 8,600,000 yuan, the figure the
        // bid is compared with.
        exec("INSERT INTO performance (company_id, name, amount, amount_unit, perf_date) VALUES "
             "(1, '某市政道路改造工程', 860, 'wan', '2023-12-01')");
        // These records are written differently from the bid on purpose of the comparison: 二级
        // against 贰级, a lower-case d in the number, and slashes in the date. They match only after
        // normalising.
        exec("INSERT INTO cert (company_id, name, cert_no, issuer, expire_date) VALUES "
             "(1, '市政公用工程施工总承包二级资质证书', 'd123456789', '某省住房和城乡建设厅', '2026/5/31'),"
             "(1, 'ISO9001质量管理体系认证证书', '', '中国质量认证中心', NULL)");
        exec("INSERT INTO staff (company_id, name, title) VALUES (1, '李四', '项目经理')");
    }
};

std::string bid_text() {
    // The first two amounts are the same sum and become one item. Against the recorded 8,600,000,
    // 868 万元 is 0.93% higher and passes, while 869 万元 is 1.05% higher and fails. The price limit
    // yields no item, nor does ZB-2026-01, which is the project's own code.
    return "<p>合同金额 8,600,000 元，合同金额860万元，合同金额 868 万元，合同金额 869 万元。</p>"
           "<p>注册资本5000万元。最高限价 300万元。</p>"
           "<p>具有市政公用工程施工总承包贰级资质，取得质量管理体系认证证书，具有建筑工程施工总承包一级资质。</p>"
           "<p>证书编号：D123456789；招标编号见 ZB-2026-01，证书号：ZB-2026-01。证书编号：X99999</p>"
           "<p>证书有效期至：2026年5月31日。项目经理：李四，技术负责人：王五，</p>"
           "<p>法定代表人：张三。项目名称：某市政道路改造工程。发证机关：中国质量认证中心</p>";
}

TEST_F(FactStore, ChecksClaimsAgainstTheRecords) {
    // The text goes straight into the SQL literal, so bid_text must not contain a single quote.
    exec("INSERT INTO bid_document (project_id, doc_type, content) VALUES (1, 'technical', '" + bid_text() + "')");
    auto r = call();
    std::map<std::string, bool> got;
    for (auto& i : r["items"]) got[i["kind"].get<std::string>() + ":" + i["value"].get<std::string>()] = i["verified"];
    std::map<std::string, bool> want{
        {"amount:8600000", true},  {"amount:8680000", true}, {"amount:8690000", false}, {"amount:50000000", true},
        // The walk left stops after 12 characters; the issuer's name holds "认证" too.
        {"qualification:政公用工程施工总承包贰级资质", true},
        {"qualification:质量管理体系认证", true},
        {"qualification:质量管理体系认证证书", true},
        {"qualification:中国质量认证", false},
        {"qualification:有建筑工程施工总承包一级资质", false},
        {"certNo:D123456789", true}, {"certNo:X99999", false},
        {"validity:2026-05-31", true}, {"staff:李四", true}, {"staff:王五", false},
        {"legalPerson:张三", true}, {"project:某市政道路改造工程", true}, {"issuer:中国质量认证中心", true},
    };
    EXPECT_EQ(got, want) << r.dump(1);
    // The map above would merge items with the same kind and value; comparing the total with its
    // size reveals such duplicates.
    EXPECT_EQ(r["total"], want.size());
    EXPECT_EQ(r["suspect"], 5);
    EXPECT_EQ(r["verified"].get<int>() + r["suspect"].get<int>(), r["total"].get<int>());
    EXPECT_TRUE(r["hasBid"]);
    EXPECT_TRUE(r["hasCompanyAssets"]);
    // Suspects first, and a suspect's matched is null.
    bool seen_verified = false;
    // Once a verified item has been seen, no suspect may follow.
    for (auto& i : r["items"]) {
        if (i["verified"]) seen_verified = true;
        else EXPECT_FALSE(seen_verified) << r.dump(1);
        EXPECT_EQ(i["matched"].is_null(), !i["verified"].get<bool>());
    }
    for (auto& i : r["items"])
        if (i["value"] == "8600000") EXPECT_EQ(i["matched"], "业绩：某市政道路改造工程 860 万元");
    // Key order is checked on the raw body because nlohmann::json sorts object keys when parsing.
    const std::string body = env.call("bid_factcheck", R"({"projectId":1})").body;
    EXPECT_LT(body.find("\"total\""), body.find("\"verified\""));
    EXPECT_LT(body.find("\"hasCompanyAssets\""), body.find("\"items\""));
}

TEST_F(FactStore, EmptyBidsThinCompaniesAndFailures) {
    // With no bid document the call still succeeds, with zero items, and the company's records are
    // reported as present.
    auto empty = call();
    EXPECT_EQ(empty["total"], 0);
    EXPECT_FALSE(empty["hasBid"]);
    EXPECT_TRUE(empty["hasCompanyAssets"]);
    // Removes the records but keeps the company row. The capital is now in Chinese numerals, so
    // the 5000万元 claim finds no match, whereas the legal person is still confirmed from the
    // profile.
    exec("DELETE FROM performance; DELETE FROM cert; DELETE FROM staff;"
         "UPDATE company_profile SET reg_capital='伍仟万元'");
    exec("INSERT INTO bid_document (project_id, doc_type, content) VALUES (1, 'business', '注册资本5000万元，法定代表人：张三')");
    auto thin = call();
    EXPECT_FALSE(thin["hasCompanyAssets"]);
    ASSERT_EQ(thin["total"], 2) << thin.dump(1);
    EXPECT_EQ(thin["items"][0]["kind"], "amount");
    EXPECT_FALSE(thin["items"][0]["verified"]);
    EXPECT_TRUE(thin["items"][1]["verified"]);
    // Renaming the table makes its query fail. The command must pass that error on instead of
    // treating the company as having no certificates.
    exec("ALTER TABLE cert RENAME TO moved_away");
    auto o = env.call("bid_factcheck", R"({"projectId":1})");
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.body.find("no such table"), std::string::npos) << o.body;
    // The table is restored first, so the last failure comes from the unknown project id alone.
    exec("ALTER TABLE moved_away RENAME TO cert");
    EXPECT_FALSE(env.call("bid_factcheck", R"({"projectId":99})").ok);
}

}  // namespace factcheck_test
