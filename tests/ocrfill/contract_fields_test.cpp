// Contract facts from recognised text and the fill of a performance record.
#include <gtest/gtest.h>

#include "store/records/company.hpp"
#include "store/writing/ocrfill.hpp"
#include "store/writing/ocrfill_contract.hpp"
#include "support/command_env.hpp"

namespace {

using namespace telka_desktop_lib;
namespace ocrfill = store::ocrfill;
namespace company = store::company;

struct ContractCase {
    const char* text;
    std::optional<double> amount;
    const char* sign;
    const char* start;
    const char* end;
};

TEST(ContractFields, PageTable) {
    const ContractCase cases[] = {
        {"合同金额：人民币壹佰万元整（¥1000000.00元）", 1000000.0, "", "", ""},
        {"签约合同价：12345678元", 12345678.0, "", "", ""},
        {"合同金额：8000元", std::nullopt, "", "", ""},
        {"合同金额：￥8000元", 8000.0, "", "", ""},
        {"合同金额：1,234,567.00元", std::nullopt, "", "", ""},
        {"签约合同价：1100000元，其中不含税价：1000000元", 1100000.0, "", "", ""},
        {"合同总价如下\n说明\n¥ 1000000 元", 1000000.0, "", "", ""},
        {"合同总价如下\n一\n二\n三\n¥ 1000000 元", std::nullopt, "", "", ""},
        {"合同金额的10%作为违约金\n共计 2000000元", std::nullopt, "", "", ""},
        {"合同金额的10%作为违约金\n合同价款为人民币：5000000.5元", 5000000.5, "", "", ""},
        {"计划开工日期：2020年3月1日，计划竣工日期：2021年6月30日", std::nullopt, "", "2020-03-01", "2021-06-30"},
        {"工期：2020年3月1日至2021年6月30日竣工完成", std::nullopt, "", "", "2021-06-30"},
        {"峻工日期：2021年6月30日", std::nullopt, "", "", "2021-06-30"},
        {"签订日期：2020年__3月__1日", std::nullopt, "2020-03-01", "", ""},
        {"签约日期：2019年12月5日＿", std::nullopt, "2019-12-05", "", ""},
        {"开工日期：待定\n开始施工：2020年5月6日", std::nullopt, "", "2020-05-06", ""},
        {"合同金额：见下\n签约合同价：￥123456.78元 签订于2020年1月2日", 123456.78, "2020-01-02", "", ""},
    };
    for (const auto& c : cases) {
        auto f = ocrfill::contract_fields(c.text);
        EXPECT_EQ(f.amount, c.amount) << c.text;
        EXPECT_EQ(f.signDate, c.sign) << c.text;
        EXPECT_EQ(f.startDate, c.start) << c.text;
        EXPECT_EQ(f.endDate, c.end) << c.text;
    }
}

TEST(ContractFields, EarlierPageWins) {
    ocrfill::ContractFields a{1000.0, "", "2020-01-01", ""};
    ocrfill::ContractFields b{2000.0, "2019-12-01", "2020-02-02", "2021-01-01"};
    ocrfill::merge_contract_fields(a, b);
    EXPECT_EQ(a, (ocrfill::ContractFields{1000.0, "2019-12-01", "2020-01-01", "2021-01-01"}));
    EXPECT_TRUE(ocrfill::contract_complete(a));
    EXPECT_FALSE(ocrfill::contract_complete(ocrfill::ContractFields{std::nullopt, "x", "y", "z"}));
}

TEST(ContractFields, NoteReadsBack) {
    auto both = ocrfill::contract_note("2020-03-01", "2021-06-30");
    EXPECT_EQ(both, "合同识别：计划开工2020-03-01、计划竣工2021-06-30（本机识别，请核对原件）");
    auto end_only = ocrfill::contract_note("", "2021-06-30");
    EXPECT_EQ(end_only, "合同识别：计划开工—、计划竣工2021-06-30（本机识别，请核对原件）");
    EXPECT_EQ(ocrfill::contract_plan_dates(both), std::make_pair(std::optional<std::string>("2020-03-01"),
                                                                 std::optional<std::string>("2021-06-30")));
    EXPECT_EQ(ocrfill::contract_plan_dates(end_only),
              std::make_pair(std::optional<std::string>(), std::optional<std::string>("2021-06-30")));
    EXPECT_EQ(ocrfill::contract_plan_dates("中标项目"), std::make_pair(std::optional<std::string>(), std::optional<std::string>()));
}

class PerformanceFill : public ::testing::Test {
protected:
    void SetUp() override {
        auto g = env().db().conn();
        ASSERT_TRUE(g.ok());
        company::CompanyInput in;
        in.name = "业绩填充测试公司" + std::to_string(++serial_);
        in.credit_code = "CC" + std::to_string(serial_) + "PERF";
        auto id = company::create_company(g->get(), in);
        ASSERT_TRUE(id.ok()) << id.error();
        company_ = *id;
    }
    static vorla_test::CommandEnv& env() { return vorla_test::CommandEnv::shared(); }
    std::int64_t add(const company::PerformanceInput& in) {
        auto g = env().db().conn();
        return *company::insert_performance(g->get(), company_, in);
    }
    company::Performance get(std::int64_t id) {
        auto g = env().db().conn();
        auto all = *company::list_performances(g->get(), company_);
        for (auto& p : all)
            if (p.id == id) return p;
        ADD_FAILURE() << "no record " << id;
        return {};
    }
    Result<bool> fill(std::int64_t id, const ocrfill::ContractFields& f) {
        auto g = env().db().conn();
        return ocrfill::fill_performance(g->get(), company_, id, f);
    }
    std::int64_t company_ = 0;
    static inline int serial_ = 0;
};

TEST_F(PerformanceFill, BlanksOnlyAndTheNote) {
    auto id = add({"工程甲", std::nullopt, "yuan", std::string(""), "", "", "中标项目"});
    auto r = fill(id, {12345678.0, "2020-02-02", "2020-03-01", "2021-06-30"});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(*r);
    auto p = get(id);
    ASSERT_TRUE(p.amount);
    EXPECT_DOUBLE_EQ(*p.amount, 1234.57);
    EXPECT_EQ(p.amount_unit, "wan");
    EXPECT_EQ(p.perf_date, "2020-02-02");
    EXPECT_EQ(p.remark, "中标项目；合同识别：计划开工2020-03-01、计划竣工2021-06-30（本机识别，请核对原件）");
    // A second fill with other facts changes nothing: the amount, the date and the note stay.
    auto again = fill(id, {999999.0, "2022-01-01", "2022-01-02", ""});
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(*again);
    EXPECT_DOUBLE_EQ(*get(id).amount, 1234.57);
}

TEST_F(PerformanceFill, StoredAmountKeptAndNothingToWrite) {
    auto id = add({"工程乙", 88.5, "wan", std::string("2019-01-01"), "", "", ""});
    auto r = fill(id, {1000000.0, "2020-01-01", "", ""});
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(*r);  // amount and date present, no plan dates: empty
    auto id2 = add({"工程丙", 88.5, "wan", std::nullopt, "", "", ""});
    auto r2 = fill(id2, {1000000.0, "2020-05-05", "", "2021-06-30"});
    ASSERT_TRUE(r2.ok());
    EXPECT_TRUE(*r2);
    auto p = get(id2);
    EXPECT_DOUBLE_EQ(*p.amount, 88.5);
    EXPECT_EQ(p.perf_date, "2020-05-05");
    EXPECT_EQ(p.remark, "合同识别：计划开工—、计划竣工2021-06-30（本机识别，请核对原件）");
    // 1000000.00 yuan is 100.00 wan; another company's record is not touched.
    auto id3 = add({"工程丁", std::nullopt, "yuan", std::nullopt, "", "", ""});
    {
        auto g = env().db().conn();
        auto other = ocrfill::fill_performance(g->get(), company_ + 100000, id3, {1000000.0, "", "", ""});
        ASSERT_TRUE(other.ok());
        EXPECT_FALSE(*other);
    }
    ASSERT_TRUE(*fill(id3, {1000000.0, "", "", ""}));
    EXPECT_DOUBLE_EQ(*get(id3).amount, 100.0);
}

}  // namespace
