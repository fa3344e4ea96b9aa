// The anonymous-bid demand of a tender, bidder-name leaks, and the planned
// contract dates read back from a performance remark.
#include <gtest/gtest.h>

#include "store/writing/anonbid.hpp"
#include "store/writing/ocrfill.hpp"

namespace anonbid = telka_desktop_lib::store::anonbid;
namespace ocrfill = telka_desktop_lib::store::ocrfill;

TEST(AnonBid, DemandNeedsPhraseAndSubjectWithoutNegation) {
    EXPECT_TRUE(anonbid::text_demands_blind_bid("技术标采用暗标评审，技术标中不得出现投标人名称。"));
    EXPECT_TRUE(anonbid::text_demands_blind_bid("技术标采用暗\n标，不得 出现投标人的任何信息"));
    EXPECT_FALSE(anonbid::text_demands_blind_bid("本项目不采用暗标，技术标不得出现投标人名称"));
    EXPECT_FALSE(anonbid::text_demands_blind_bid("暗标：否。技术文件不得出现投标人"));
    EXPECT_FALSE(anonbid::text_demands_blind_bid("采用暗标，不得出现投标人名称"));
    EXPECT_TRUE(anonbid::text_demands_blind_bid("本项目不采用暗标。" + std::string(100, 'x') + "技术标为暗标，不得出现投标人"));
    std::string far = "技术" + std::string(90, 'x') + "暗标，不得出现投标人";
    EXPECT_FALSE(anonbid::text_demands_blind_bid(far));
    EXPECT_FALSE(anonbid::text_demands_blind_bid(""));
}

TEST(AnonBid, NamesAndLeaks) {
    EXPECT_EQ(anonbid::bidder_names(" 广州岚溪建设股份有限公司 "),
              (std::vector<std::string>{"广州岚溪建设股份有限公司", "广州岚溪建设"}));
    EXPECT_EQ(anonbid::bidder_names("岚溪建设有限公司"), (std::vector<std::string>{"岚溪建设有限公司", "岚溪建设"}));
    EXPECT_EQ(anonbid::bidder_names("岚溪建有限公司"), (std::vector<std::string>{"岚溪建有限公司"}));
    EXPECT_TRUE(anonbid::bidder_names("  ").empty());
    auto leaks = anonbid::name_leaks("由 岚溪建设有限公司 承建。岚溪建设有限公司负责；另 岚溪建设 派员", "岚溪建设有限公司");
    ASSERT_EQ(leaks.size(), 2u);
    EXPECT_EQ(leaks[0], "「岚溪建设有限公司」×2：…由 岚溪建设有限公司 承建。岚溪建设有限公司负责；…");
    EXPECT_EQ(leaks[1].rfind("「岚溪建设」×1：…", 0), 0u);
    EXPECT_TRUE(anonbid::name_leaks("无", "").empty());
}

TEST(OcrFill, PlanDatesFromTheRemarkNote) {
    auto both = ocrfill::contract_plan_dates("中标项目；合同识别：计划开工2020-03-01、计划竣工2021-06-30（本机识别，请核对原件）");
    EXPECT_EQ(both.first, "2020-03-01");
    EXPECT_EQ(both.second, "2021-06-30");
    auto end_only = ocrfill::contract_plan_dates("合同识别：计划开工—、计划竣工2021-06-30（本机识别，请核对原件）");
    EXPECT_FALSE(end_only.first);
    EXPECT_EQ(end_only.second, "2021-06-30");
    auto none = ocrfill::contract_plan_dates("计划开工2020-03-01");
    EXPECT_FALSE(none.first || none.second);
    auto later = ocrfill::contract_plan_dates("合同识别：计划开工—；合同识别：计划开工2020-01-01");
    EXPECT_FALSE(later.first);
    EXPECT_FALSE(ocrfill::labelled_date("计划开工 2020-03-01", "计划开工"));
    EXPECT_EQ(ocrfill::labelled_date("计划开工2020-3-1，计划开工2020-03-02", "计划开工"), "2020-03-02");
}
