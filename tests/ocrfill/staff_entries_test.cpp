// Staff certificate entries in the free-text certificate field.
#include <gtest/gtest.h>

#include "store/records/company.hpp"
#include "store/writing/ocrfill_staff.hpp"
#include "support/command_env.hpp"

namespace {

using namespace telka_desktop_lib;
namespace ocrfill = store::ocrfill;
namespace company = store::company;
using store::localocr::fields::CertFields;

// An entry is a kind followed by parts in full-width brackets; the expected fields are kind,
// grade, major, number and expiry date. Unlabelled parts are joined into the grade, and so is a
// label without a value, such as a bare "编号". Empty parts are dropped, and of two numbers the last
// counts: "编号 1， 编号 2" gives 2. Text after the closing bracket turns the whole string into the
// kind.
TEST(StaffEntries, ParseTable) {
    struct Case {
        const char* text;
        ocrfill::CertEntry want;
    };
    const Case cases[] = {
        {"注册建造师证（一级，专业 建筑工程，编号 苏132000001，有效期至 2026-05-31）",
         {"注册建造师证", "一级", "建筑工程", "苏132000001", "2026-05-31"}},
        {"　岗位证书（施工员，编号）　", {"岗位证书", "施工员，编号", "", "", ""}},
        {"安全生产考核合格证", {"安全生产考核合格证", "", "", "", ""}},
        {"职称证（编号 1， 编号 2 ，，高级工程师）", {"职称证", "高级工程师", "", "2", ""}},
        {"造价师证（编号 A）备注", {"造价师证（编号 A）备注", "", "", "", ""}},
        {"注册建造师证 （专业  市政公用工程 ，一级，二类）", {"注册建造师证", "一级，二类", "市政公用工程", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(ocrfill::parse_cert_entry(c.text), c.want) << c.text;
}

// What counts as complete depends on the kind: "造价师证" needs just a number, while the other kinds
// tried here are incomplete without a grade. Entries are separated by "；", and an entry of another
// kind does not count.
TEST(StaffEntries, CompletenessTable) {
    struct Case {
        const char* info;
        const char* kind;
        bool complete;
    };
    const Case cases[] = {
        {"注册建造师证（编号 苏132000001）", "注册建造师证", false},
        {"注册建造师证（一级，编号 苏132000001）", "注册建造师证", true},
        {"造价师证（编号 建造A123）", "造价师证", true},
        {"岗位证书（施工员，编号）", "岗位证书", false},
        {"职称证（编号 123，高级工程师）", "职称证", true},
        {"安全生产考核合格证（编号 9）", "安全生产考核合格证", false},
        {"其他（一级）；注册建造师证（二级，编号 7）", "注册建造师证", true},
        {"注册建造师证（二级，编号 7）", "造价师证", false},
        {"", "岗位证书", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ocrfill::has_complete_entry(c.info, c.kind), c.complete) << c.info;
}

// Each test gets its own company. Every helper takes a connection for its own call and gives it
// back on return.
class StaffFill : public ::testing::Test {
protected:
    void SetUp() override {
        auto g = env().db().conn();
        ASSERT_TRUE(g.ok());
        company::CompanyInput in;
        in.name = "人员证书测试公司" + std::to_string(++serial_);
        in.credit_code = "CC" + std::to_string(serial_) + "STAFF";
        company_ = *company::create_company(g->get(), in);
    }
    static vorla_test::CommandEnv& env() { return vorla_test::CommandEnv::shared(); }
    // The other text fields are filled on purpose, so the tests can check that rewriting the
    // certificate text leaves them alone.
    std::int64_t add(const std::string& info) {
        auto g = env().db().conn();
        return *company::insert_staff(g->get(), company_, {"王五", "工程师", "", "社保123", info, "劳动合同"});
    }
    // Searches the company's staff list for the id. If it is missing, the test is marked failed
    // and an empty record is returned.
    company::Staff get(std::int64_t id) {
        auto g = env().db().conn();
        auto all = *company::list_staff(g->get(), company_);
        for (auto& s : all)
            if (s.id == id) return s;
        ADD_FAILURE();
        return {};
    }
    Result<bool> fill(std::int64_t id, const char* kind, const CertFields& f) {
        auto g = env().db().conn();
        return ocrfill::fill_staff_cert(g->get(), company_, id, kind, f);
    }
    static CertFields reader(std::string grade, std::string major, std::string no, std::string expire) {
        CertFields f;
        f.grade = std::move(grade);
        f.major = std::move(major);
        f.certNo = std::move(no);
        f.expireDate = std::move(expire);
        // Set in every reading although the entry has no place for an issuer; the expected texts
        // show that it is not written.
        f.issuer = "不用的发证机关";
        return f;
    }
    std::int64_t company_ = 0;
    static inline int serial_ = 0;
};

TEST_F(StaffFill, WritesTheEntryInFixedOrder) {
    struct Case {
        const char* before;
        const char* kind;
        CertFields f;
        bool wrote;
        const char* after;
    };
    // Parts already in the entry win and blanks are filled: number 123 stays against the reading's
    // 999, while the grade and expiry date are added. A complete entry is left alone, even without
    // an expiry date. Neighbouring entries keep their place, a new kind goes at the end without
    // the stray "；；", and an empty reading adds no bare entry.
    const Case cases[] = {
        {"", "注册建造师证", reader(" 一级 ", "建筑工程", "苏132000001", "2026-05-31"), true,
         "注册建造师证（一级，专业 建筑工程，编号 苏132000001，有效期至 2026-05-31）"},
        {"注册建造师证（编号 123，专业 市政公用工程）", "注册建造师证", reader("二级", "", "999", "2027-01-01"), true,
         "注册建造师证（二级，专业 市政公用工程，编号 123，有效期至 2027-01-01）"},
        {"注册建造师证（一级，编号 苏132000001）", "注册建造师证", reader("二级", "建筑", "1", "2030-01-01"), false,
         "注册建造师证（一级，编号 苏132000001）"},
        {"职称证（编号 123，高级工程师）", "职称证", reader("中级", "", "9", ""), false, "职称证（编号 123，高级工程师）"},
        {"岗位证书（施工员）；安全生产考核合格证；职称证（高级）", "安全生产考核合格证", reader("C类", "", "苏建安C(2020)1", ""),
         true, "岗位证书（施工员）；安全生产考核合格证（C类，编号 苏建安C(2020)1）；职称证（高级）"},
        {"职称证（高级）", "造价师证", reader("", "", "", ""), false, "职称证（高级）"},
        {"职称证（高级）；；", "造价师证", reader("", "", "建[造]12", ""), true, "职称证（高级）；造价师证（编号 建[造]12）"},
    };
    for (const auto& c : cases) {
        auto id = add(c.before);
        auto r = fill(id, c.kind, c.f);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, c.wrote) << c.before;
        auto s = get(id);
        EXPECT_EQ(s.cert_info, c.after) << c.before;
        EXPECT_EQ(s.name, "王五");
        EXPECT_EQ(s.social_security, "社保123");
        EXPECT_EQ(s.contract_info, "劳动合同");
    }
    // A member of another company is never written.
    auto id = add("");
    auto g = env().db().conn();
    // Called directly because fill() passes the fixture's own company. The mismatch gives an ok
    // result holding false, not an error.
    auto r = ocrfill::fill_staff_cert(g->get(), company_ + 100000, id, "造价师证", reader("", "", "1", ""));
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(*r);
}

}  // namespace
