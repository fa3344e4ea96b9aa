// The compliance checklist: automatic items from the company, certificates and
// deviation rows; manual items confirmed by hand; unreadable lists never pass.
#include "cov_fixture.hpp"

#include <map>

#include "store/precheck/compliance.hpp"

namespace cov_test {
namespace {

namespace pc = telka_desktop_lib::store::precheck;

class Compliance : public CovEnv {
protected:
    int64_t company(const std::string& credit, const std::string& legal) {
        auto id = ok("company_create", {{"input",
                                         {{"name", "甲建设有限公司"}, {"creditCode", credit}, {"legalPerson", legal},
                                          {"regCapital", ""}, {"address", ""}, {"establishedAt", nullptr},
                                          {"businessScope", ""}, {"licenseImage", ""}}}})
                      .get<int64_t>();
        ok("tender_set_company", {{"id", project_}, {"companyId", id}});
        return id;
    }
    void cert(int64_t company_id, const std::string& name, json expire) {
        ok("cert_create", {{"companyId", company_id},
                           {"input",
                            {{"name", name}, {"certNo", "C-1"}, {"issuer", ""}, {"issueDate", nullptr},
                             {"expireDate", expire}, {"imagePath", ""}}}});
    }
    std::map<std::string, std::pair<std::string, std::string>> by_key(const ojson& list) {
        std::map<std::string, std::pair<std::string, std::string>> out;
        for (const auto& it : list["items"]) out[it["key"]] = {it["status"], it["detail"]};
        return out;
    }
    pc::ComplianceChecklist at(const std::string& today) {
        auto g = env_->db().conn();
        auto r = pc::compliance_checklist(g->get(), project_, today);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? *r : pc::ComplianceChecklist{};
    }
};

TEST_F(Compliance, CompleteCompany) {
    int64_t co = company("91110000MA00000000", "王五");
    cert(co, "建筑工程施工总承包贰级", "2099-12-31");
    cert(co, "安全生产许可证", nullptr);
    auto list = ok("bid_compliance", {{"projectId", project_}});
    EXPECT_EQ(list["passed"], 3);
    EXPECT_EQ(list["risk"], 0);
    EXPECT_EQ(list["todo"], 0);
    EXPECT_EQ(list["manualPending"], 4);
    std::vector<std::string> keys;
    for (const auto& it : list["items"]) keys.push_back(it["key"]);
    EXPECT_EQ(keys, (std::vector<std::string>{"license", "price", "bond", "legal", "seal", "collusion", "star"}));
    std::vector<std::string> item_keys;
    for (auto it = list["items"][0].begin(); it != list["items"][0].end(); ++it) item_keys.push_back(it.key());
    EXPECT_EQ(item_keys, (std::vector<std::string>{"key", "item", "basis", "manual", "status", "detail", "ackedAt"}));
    auto k = by_key(list);
    EXPECT_EQ(k["license"].second, "营业执照 + 2 项资质在有效期");
    EXPECT_EQ(k["star"].second, "无 ★ 条款负偏离，且 ★ 条款均已应答");
    EXPECT_EQ(k["price"], std::make_pair(std::string("manual"), std::string("本机没有报价与招标限价数据，须人工比对后勾选")));
}

TEST_F(Compliance, ExpiryIsJudgedOnTheGivenDay) {
    int64_t co = company("91110000MA00000000", "王五");
    cert(co, "资质甲", "2025-01-01");
    auto before = at("2025-01-01");
    EXPECT_EQ(before.items[0].status, "pass");
    auto after = at("2025-01-02");
    EXPECT_EQ(after.items[0].status, "warn");
    EXPECT_EQ(after.items[0].detail, "1 项资质已过期，请核对是否本项目所需");
}

TEST_F(Compliance, StarRowsAndMissingCompanyData) {
    company("  ", "   ");
    exec("INSERT INTO deviation (project_id, tender_clause, result, is_star) VALUES (" + std::to_string(project_) +
         ", '甲', 'pending', 1), (" + std::to_string(project_) + ", '乙', 'bogus', 1), (" + std::to_string(project_) +
         ", '丙', 'none', 1), (" + std::to_string(project_) + ", '丁', 'negative', 2)");
    auto k = by_key(ok("bid_compliance", {{"projectId", project_}}));
    EXPECT_EQ(k["star"], std::make_pair(std::string("fail"), std::string("2 项 ★ 条款尚未应答，去偏离表逐条填写")));
    EXPECT_EQ(k["license"], std::make_pair(std::string("fail"), std::string("缺统一社会信用代码 / 营业执照信息")));
    EXPECT_EQ(k["legal"], std::make_pair(std::string("fail"), std::string("未填法定代表人（去「企业信息库」录入）")));
    exec("UPDATE deviation SET is_star=1 WHERE tender_clause='丁'");
    EXPECT_EQ(by_key(ok("bid_compliance", {{"projectId", project_}}))["star"].second,
              "1 项 ★ 负偏离（废标级），去偏离表处理");
}

TEST_F(Compliance, UnreadableDeviationTableIsNotChecked) {
    company("91110000MA00000000", "王五");
    auto [rc, out] = sqlite3_cli("ALTER TABLE deviation RENAME TO deviation_old;");
    ASSERT_EQ(rc, 0) << out;
    auto list = ok("bid_compliance", {{"projectId", project_}});
    auto k = by_key(list);
    EXPECT_EQ(k["star"].first, "todo");
    EXPECT_EQ(k["star"].second.rfind("无法读取偏离表，本项未核对：", 0), 0u) << k["star"].second;
    EXPECT_EQ(list["todo"], 1);
}

TEST_F(Compliance, UnreadableCertificatesAreNotChecked) {
    company("91110000MA00000000", "王五");
    auto [rc, out] = sqlite3_cli("ALTER TABLE cert RENAME TO cert_old;");
    ASSERT_EQ(rc, 0) << out;
    auto k = by_key(ok("bid_compliance", {{"projectId", project_}}));
    EXPECT_EQ(k["license"].first, "todo");
    EXPECT_EQ(k["license"].second.rfind("无法读取资质证书，本项未核对：", 0), 0u) << k["license"].second;
}

TEST_F(Compliance, ManualConfirmations) {
    company("91110000MA00000000", "王五");
    EXPECT_TRUE(ok("bid_compliance_ack", {{"projectId", project_}, {"key", "bond"}, {"checked", true}}).is_null());
    auto list = ok("bid_compliance", {{"projectId", project_}});
    auto bond = list["items"][2];
    EXPECT_EQ(bond["status"], "acked");
    EXPECT_EQ(bond["detail"], "已人工核对");
    EXPECT_TRUE(bond["ackedAt"].is_string());
    EXPECT_EQ(list["manualPending"], 3);
    ok("bid_compliance_ack", {{"projectId", project_}, {"key", "bond"}, {"checked", false}});
    ok("bid_compliance_ack", {{"projectId", project_}, {"key", "bond"}, {"checked", false}});
    EXPECT_EQ(ok("bid_compliance", {{"projectId", project_}})["items"][2]["status"], "manual");
    EXPECT_EQ(fail("bid_compliance_ack", {{"projectId", project_}, {"key", "star"}, {"checked", true}}),
              "「实质性条款（★）均作出响应，无负偏离」由系统自动判定，不能人工勾选");
    EXPECT_EQ(fail("bid_compliance_ack", {{"projectId", project_}, {"key", "stamp"}, {"checked", true}}),
              "未知的自检项: stamp");
    EXPECT_EQ(fail("bid_compliance_ack", {{"projectId", 9999}, {"key", "seal"}, {"checked", true}}).rfind("写核对标记失败: ", 0),
              0u);
}

}  // namespace
}  // namespace cov_test
