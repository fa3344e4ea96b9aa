// The record screens of qualification matching: certificates by shared terms
// and class, performance records by window and amount, staff by roles,
// safety class, expiry, builder specialty and grade.
#include <gtest/gtest.h>

#include "store/qualmatch/qualmatch.hpp"

namespace qm = telka_desktop_lib::store::qualmatch;
namespace co = telka_desktop_lib::store::company;

namespace qual_screen_test {

// The id is left alone, since the screen reports people by name or by title and certificate text.
co::Staff person(std::string name, std::string title, std::string certs) {
    co::Staff s;
    s.name = std::move(name);
    s.title = std::move(title);
    s.cert_info = std::move(certs);
    return s;
}

// Finds a role of the vocabulary by its exact label, and gives null when there is none. The
// pointer leads into the table that `personnel_roles()` hands out, so it is usable as long as that
// table lives.
const qm::PersonnelRole* role(std::string_view label) {
    for (const auto& r : qm::personnel_roles())
        if (label == r.label) return &r;
    return nullptr;
}

TEST(QualScreen, CertificatesByTermsAndClass) {
    std::vector<std::string> terms = {"建筑", "筑工", "工程", "总承"};
    co::Cert half, quarter, no_class;
    half.name = "建筑工";           // 建筑, 筑工: 2 of 4
    quarter.name = "工程师";        // 工程: 1 of 4
    no_class.name = "施工总承包资质证书";
    std::vector<co::Cert> two = {half, quarter};
    // `two` is a named vector because the result is dereferenced after the call. The score is the
    // share of terms found in the name: 2 of 4 gives 0.5 and is kept, 1 of 4 gives 0.25 and is
    // dropped.
    auto got = qm::cert_candidates(two, terms, std::nullopt);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first->name, "建筑工");
    EXPECT_FLOAT_EQ(got[0].second, 0.5f);
    // No terms means no candidates, even without a class to filter by; there is no share to
    // compute from zero terms.
    EXPECT_TRUE(qm::cert_candidates({half}, {}, std::nullopt).empty());
    std::vector<std::string> terms2 = {"施工", "工总", "总承", "承包"};
    co::Cert wrong;
    wrong.name = "建筑工程施工总承包贰级";
    std::vector<co::Cert> both = {wrong, no_class};
    // Both names contain all four terms, so the class alone separates them. 建筑工程 contradicts the
    // wanted 市政公用 and is dropped; the name that states no class stays, as nothing speaks against
    // it.
    auto by_class = qm::cert_candidates(both, terms2, std::string("市政公用"));
    ASSERT_EQ(by_class.size(), 1u);
    EXPECT_EQ(by_class[0].first->name, "施工总承包资质证书");
}

TEST(QualScreen, PerformanceWindowAndAmount) {
    // The date doubles as the name, so a kept record can be recognised in the result. An empty
    // date leaves `perf_date` unset instead of storing an empty text.
    auto rec = [](std::string date, std::optional<double> amount, std::string unit) {
        co::Performance p;
        p.name = date;
        if (!date.empty()) p.perf_date = date;
        p.amount = amount;
        p.amount_unit = std::move(unit);
        return p;
    };
    std::vector<co::Performance> recs = {rec("2021-06-30", 1, "wan"), rec("2022-01", 1, "wan"),
                                         rec("2020-12-31", 1, "wan"), rec("", 1, "wan")};
    std::uint32_t undated = 0;
    // The window's first day is included: 2021-06-30 stays, and so does the month-only 2022-01,
    // while 2020-12-31 falls out. The record without a date is not kept but counted in `undated`.
    auto kept = qm::window_performances(recs, std::string("2021-06-30"), std::nullopt, undated);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->name, "2021-06-30");
    EXPECT_EQ(undated, 1u);
    // The counter is handed in and changed by the call, so it is set back before the next one.
    // Without a window the undated record is kept like the others and nothing is counted.
    undated = 0;
    EXPECT_EQ(qm::window_performances(recs, std::nullopt, std::nullopt, undated).size(), 4u);
    EXPECT_EQ(undated, 0u);
    // 5000 wan is 50,000,000 yuan, exactly the floor, and passes, so the floor is inclusive. "Yuan
    // " must be read as yuan despite the capital and the space; taken as wan it would pass too. A
    // record without an amount can't meet a floor.
    std::vector<co::Performance> money = {rec("a", 5000, "wan"), rec("b", 5000, "Yuan "), rec("c", std::nullopt, "wan")};
    auto rich = qm::window_performances(money, std::nullopt, 50000000.0, undated);
    ASSERT_EQ(rich.size(), 1u);
    EXPECT_EQ(rich[0]->name, "a");
}

TEST(QualScreen, Staff) {
    // The class letter may be captured by either group: the first takes forms like 安B1（, the
    // second a letter before 类 or 证. The cases below use both, so the matcher has to look at both
    // groups.
    auto safety = telka_desktop_lib::util::Regex::compile(R"(安([ABC])\d?[（(]|([ABC])\s*(?:类|证))").value();
    EXPECT_TRUE(qm::safety_class_matches(safety, "B", "安全生产考核B证"));
    EXPECT_TRUE(qm::safety_class_matches(safety, "B", "安全生产考核 B类"));
    EXPECT_TRUE(qm::safety_class_matches(safety, "B", "安B1（2020）"));
    EXPECT_FALSE(qm::safety_class_matches(safety, "B", "安全生产考核C证"));

    qm::StaffScreen d;
    d.roles = {role("建造师"), role("安全生产考核")};
    d.check_date = "2024-06-30";
    d.safety_class = "B";
    // Both roles are required of the same person. 甲 has no safety certificate and 乙 has class C
    // instead of B, so 丙 alone is left. Failing on class doesn't put 乙 among the expired.
    auto r = qm::screen_staff({person("甲", "项目经理", "一级建造师"), person("乙", "项目经理", "建造师；安全生产考核C证"),
                               person("丙", "项目经理", "建造师；安全生产考核B证")},
                              d);
    EXPECT_EQ(r.evidence, (std::vector<std::string>{"项目经理 建造师；安全生产考核B证"}));
    EXPECT_TRUE(r.expired.empty());

    qm::StaffScreen e;
    e.roles = {role("建造师")};
    e.check_date = "2024-06-30";
    auto ex = qm::screen_staff({person("丁", "项目经理", "建造师 有效期至2023-01-01")}, e);
    EXPECT_EQ(ex.expired, (std::vector<std::string>{"丁"}));
    // Two certificates stand in one text, the first past its date and the second valid until
    // 2026-01-01. The valid one is enough, so an old entry left in the text doesn't make the
    // person expired.
    auto renewed = qm::screen_staff(
        {person("丁", "项目经理", "建造师 有效期至2023-01-01；一级建造师（有效期至 2026-01-01）")}, e);
    EXPECT_EQ(renewed.evidence.size(), 1u);

    qm::StaffScreen s;
    s.roles = {role("建造师")};
    s.check_date = "2024-06-30";
    s.specialty = "建筑工程";
    // A holder with another specialty is reported apart, as name and specialty found, which is the
    // form the matcher's note quotes.
    auto sp = qm::screen_staff({person("张三", "项目经理", "二级建造师（市政公用）")}, s);
    EXPECT_EQ(sp.specialty_notes, (std::vector<std::string>{"张三（市政公用）"}));

    qm::StaffScreen g;
    g.check_date = "2024-06-30";
    g.grade = 2;
    // With no roles set, the grade alone is screened. Ranks fall as grades rise, so 1 and 2 both
    // satisfy a demand for 2. No written grade puts the person's name into `grade_unknown`. As the
    // titles are empty, the evidence is the certificate text without a leading space.
    auto graded = qm::screen_staff({person("a", "", "一级建造师"), person("b", "", "二级建造师"), person("c", "", "建造师")}, g);
    EXPECT_EQ(graded.evidence, (std::vector<std::string>{"一级建造师", "二级建造师"}));
    EXPECT_EQ(graded.grade_unknown, (std::vector<std::string>{"c"}));
    // Now 二级 is below the demand. Its grade is known, so the person appears neither as evidence
    // nor as unknown.
    g.grade = 1;
    EXPECT_EQ(qm::screen_staff({person("b", "", "二级建造师")}, g).evidence.size(), 0u);
    EXPECT_EQ(qm::screen_staff({person("b", "", "二级建造师")}, g).grade_unknown.size(), 0u);
}

}  // namespace qual_screen_test
