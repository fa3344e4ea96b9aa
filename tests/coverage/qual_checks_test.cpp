// Body checks against the company's records: cited projects of another kind,
// projects outside the tender's window or said to be finished too early, and
// named staff whose certificates expire before the check date.
#include "cov_fixture.hpp"

#include "store/qualmatch/qualmatch.hpp"

namespace cov_test {
namespace {

namespace qm = telka_desktop_lib::store::qualmatch;
using Texts = std::vector<std::string>;

class QualChecks : public CovEnv {
protected:
    void SetUp() override {
        CovEnv::SetUp();
        project_ = new_project("城南道路工程", "2024-06-30 09:30");
        company_ = ok("company_create", {{"input",
                                          {{"name", "甲公司"}, {"creditCode", "X"}, {"legalPerson", "王五"},
                                           {"regCapital", ""}, {"address", ""}, {"establishedAt", nullptr},
                                           {"businessScope", ""}, {"licenseImage", ""}}}})
                       .get<int64_t>();
        ok("tender_set_company", {{"id", project_}, {"companyId", company_}});
    }
    void perf(const std::string& name, const std::string& date, const std::string& category = "",
              const std::string& remark = "") {
        exec("INSERT INTO performance (company_id, name, perf_date, category, remark) VALUES (" +
             std::to_string(company_) + ", '" + name + "', '" + date + "', '" + category + "', '" + remark + "')");
    }
    template <class F>
    Texts run(F&& fn, const std::string& bid) {
        auto g = env_->db().conn();
        auto r = fn(g->get(), project_, bid);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? *r : Texts{};
    }
    int64_t company_ = 0;
};

TEST_F(QualChecks, SimilarProjects) {
    add_text_file("招标.pdf", "pdf", {{1, "类似工程是指：近三年完成的市政道路工程"}});
    perf("城北市政道路改造工程", "2023-01", "市政");
    perf("某某花园", "2023-02");
    perf("城东办公楼", "2023-03");
    perf("小桥", "2023-04");
    std::string bid = "我司完成了城北市政道路改造工程、某某花园、城东办公楼、某某花园和小桥。";
    EXPECT_EQ(run(qm::similar_project_check, bid),
              (Texts{"「城东办公楼」看名称是「房屋建筑」类，本项目按招标文件对类似工程的定义属「市政道路桥梁」类",
                     "「某某花园」名称看不出工程类别（本项目按招标文件对类似工程的定义属「市政道路桥梁」类）"}));
    EXPECT_TRUE(run(qm::similar_project_check, "无引用").empty());
}

TEST_F(QualChecks, WindowAndCompletion) {
    add_text_file("招标.pdf", "pdf", {{1, "近三年财务报表"}, {2, "投标人须提供近三年类似工程业绩"}, {3, "近五年业绩"}});
    perf("某某大厦工程", "2023-01", "", "合同识别：计划开工2023-01-01，计划竣工2025-12-31");
    perf("某某桥梁工程", "2019-05");
    perf("某某泵站工程", "2021-06-30");
    perf("某某堤防工程", "2021");
    std::string bid = "某某大厦工程，已竣工验收合格；某某桥梁工程；某某泵站工程（在建）；某某堤防工程。";
    EXPECT_EQ(run(qm::performance_window_check, bid),
              (Texts{"「某某大厦工程」合同计划 2025-12-31 竣工（核对日 2024-06-30），正文却写已完工 / 验收合格",
                     "「某某堤防工程」时间 2021 早于招标要求的近 3 年业绩起算日 2021-06-30，可能不被认可",
                     "「某某桥梁工程」时间 2019-05 早于招标要求的近 3 年业绩起算日 2021-06-30，可能不被认可"}));
    // 在建 after the name: no completion finding.
    EXPECT_EQ(run(qm::performance_window_check, "某某大厦工程（在建），质量验收合格率100%").size(), 0u);
    // The words after another cited record do not count against the first.
    EXPECT_EQ(run(qm::performance_window_check, "某某大厦工程与某某泵站工程已完工").size(), 0u);
}

TEST_F(QualChecks, WindowSinceAYear) {
    add_text_file("招标.pdf", "pdf", {{1, "投标人须提供近三年（2021年至今）类似工程业绩"}});
    perf("某某桥梁工程", "2020-12-31");
    EXPECT_EQ(run(qm::performance_window_check, "某某桥梁工程"),
              (Texts{"「某某桥梁工程」时间 2020-12-31 早于招标要求的近 3 年业绩起算日 2021-01-01，可能不被认可"}));
}

TEST_F(QualChecks, FailedReadsAreErrors) {
    add_text_file("招标.pdf", "pdf", {{1, "类似工程是指市政道路"}});
    perf("城北市政道路工程", "2023-01");
    exec("DROP TABLE tender_file_text");
    auto g = env_->db().conn();
    EXPECT_FALSE(qm::similar_project_check(g->get(), project_, "城北市政道路工程").ok());
    EXPECT_FALSE(qm::performance_window_check(g->get(), project_, "城北市政道路工程").ok());
    EXPECT_EQ(qm::similar_project_check(g->get(), 9999, "x").ok(), false);
    EXPECT_EQ(qm::staff_cert_validity(g->get(), 9999, "x").ok(), false);
}

TEST_F(QualChecks, StaffCertificates) {
    exec("INSERT INTO staff (company_id, name, title, cert_info) VALUES (" + std::to_string(company_) +
         ", ' 张三 ', '项目经理', '一级建造师（市政公用）有效期至2023-05-01；安全生产考核B证 有效期至 2026-01-01;"
         "职称证 有效期至2024-06-30；旧证 有效期至2020-01-01 有效期至2030-01-01'), (" + std::to_string(company_) +
         ", '王伟', '', '安全员证 有效期至2020-01-01'), (" + std::to_string(company_) + ", '李', '', '证 有效期至2000-01-01')");
    EXPECT_EQ(run(qm::staff_cert_validity, "项目经理张三，安全员王伟华，李某"),
              (Texts{"张三：一级建造师 有效期至 2023-05-01（核对日 2024-06-30）",
                     "张三：旧证 有效期至2020-01-01 有效期至2030-01-01 有效期至 2020-01-01（核对日 2024-06-30）",
                     "王伟：安全员证 有效期至2020-01-01 有效期至 2020-01-01（核对日 2024-06-30）"}));
    EXPECT_TRUE(run(qm::staff_cert_validity, "项目经理张 三").empty());
}

}  // namespace
}  // namespace cov_test
