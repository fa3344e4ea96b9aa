// The company fill's plan, its memory of recognised files, the certificate
// and licence fills, and the run itself over a scripted reader.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/time.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "commands/company_ocr_fill.hpp"
#include "store/records/company.hpp"
#include "store/records/setting.hpp"
#include "store/writing/ocrfill_plan.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

namespace {

using namespace telka_desktop_lib;
namespace ocrfill = store::ocrfill;
namespace company = store::company;
namespace fs = std::filesystem;
using store::job::StepProgress;
using store::localocr::OcrItem;

// Inserts whose new id is not needed pass through here, so a refused row shows up with its error
// text instead of surfacing later as a missing plan item. The failure is non-fatal and the test
// goes on.
void must(const Result<std::int64_t>& r) { EXPECT_TRUE(r.ok()) << r.error(); }

// One environment, and so one database, serves the tests here. Rows and settings outlive a test,
// which is why the fixture creates a new company and resets the remembered list.
vorla_test::CommandEnv& plan_env() { return vorla_test::CommandEnv::shared(); }

// Writing the same name again replaces the content. The default content is 4 bytes long, so
// passing text of another length changes the file's size and with it its scan key.
fs::path make_file(const std::string& name, const std::string& bytes = "scan") {
    auto p = plan_env().root() / "fill-files" / name;
    fs::create_directories(p.parent_path());
    vorla_test::write_file(p, bytes);
    return p;
}

// The connection guard lives until fn returns, so a callback must not hand back anything that
// still uses the connection. The plain auto return type copies, so a record taken with front()
// from a temporary list stays valid for the caller.
template <class F>
auto with_conn(F&& fn) {
    auto g = plan_env().db().conn();
    if (!g.ok()) throw std::runtime_error(g.error());
    return fn(g->get());
}

// Turns a plan item into a short text, so that a whole plan can be compared as a list of strings.
// Paths are cut to the file name because the root directory belongs to the environment. The last
// std::get throws if the variant holds a kind not handled above it.
std::string describe(const ocrfill::OcrFillItem& it) {
    auto name = [](const std::string& p) { return fs::path(p).filename().string(); };
    if (auto* l = std::get_if<ocrfill::OcrFillItem::License>(&it.v)) return "licence " + name(l->path);
    if (auto* p = std::get_if<ocrfill::OcrFillItem::Performance>(&it.v)) return "perf " + name(p->path);
    if (auto* c = std::get_if<ocrfill::OcrFillItem::Cert>(&it.v)) return "cert " + name(c->path);
    auto& s = std::get<ocrfill::OcrFillItem::Staff>(it.v);
    return "staff " + s.kind + " " + name(s.path);
}

// Each test works on its own new company, so rows left by earlier tests do not enter its plan. The
// remembered list is a setting shared by all companies and has to be cleared separately.
class FillPlan : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before base_input(), which builds the name and credit code from it.
        ++serial_;
        company_ = with_conn([&](store::Conn& c) {
            // A blank value reads back as an empty list. Without this, files remembered by an
            // earlier test would drop out of the next plan, since make_file can reuse their paths.
            EXPECT_TRUE(store::setting::set(c, ocrfill::kScannedKey, "", false).ok());
            return *company::create_company(c, base_input());
        });
    }
    // Gives the same name and code throughout one test, so passing it to save_profile later
    // changes just the fields the test sets on top. Capital, address and licence image start
    // blank.
    company::CompanyInput base_input() const {
        company::CompanyInput in;
        in.name = "计划测试公司" + std::to_string(serial_);
        in.credit_code = "CC" + std::to_string(serial_) + "PLAN";
        return in;
    }
    // A failed plan is recorded as a test failure and then reads as an empty list, so a comparison
    // that follows fails too instead of dereferencing an error.
    std::vector<std::string> plan() {
        auto items = with_conn([&](store::Conn& c) { return ocrfill::plan_items(c, company_); });
        EXPECT_TRUE(items.ok()) << items.error();
        std::vector<std::string> out;
        if (items.ok())
            for (const auto& it : *items) out.push_back(describe(it));
        return out;
    }
    // The certificate text is the fifth member of the input. It decides which kinds of certificate
    // the plan treats as already complete for this person.
    std::int64_t staff(const std::string& info) {
        return with_conn([&](store::Conn& c) {
            return *company::insert_staff(c, company_, {"李四", "", "", "", info, ""});
        });
    }
    // Inserts the row with plain SQL, so the kind and path are stored exactly as given, including
    // a kind with spaces around it or a path to no file.
    void attach(std::int64_t staff_id, const std::string& kind, const std::string& path) {
        with_conn([&](store::Conn& c) {
            auto st = c.prepare("INSERT INTO staff_attachment(staff_id,kind,file_path,created_at) VALUES(?,?,?,'2024-01-01')");
            st->bind_all(staff_id, kind, path);
            EXPECT_TRUE(st->run().ok());
            return 0;
        });
    }
    std::int64_t company_ = 0;
    static inline int serial_ = 0;
};

// Builds one company with a wanted and an unwanted example of each sort of item, then checks the
// whole plan in order. Rows are inserted out of the expected order where sorting matters, so
// insertion order alone cannot pass.
TEST_F(FillPlan, OrderAndSkips) {
    auto missing = (plan_env().root() / "no-such.pdf").string();
    with_conn([&](store::Conn& c) {
        auto in = base_input();
        in.reg_capital = "壹仟万元整";
        // A single full-width space, which must count as blank. The code and capital are present,
        // so this field is what keeps the licence in the plan.
        in.address = "　";
        in.license_image = make_file("lic.png").string();
        EXPECT_TRUE(company::save_profile(c, company_, in).ok());
        // Complete (amount, date, note) is passed over; without an amount it is planned whatever the remark.
        must(company::insert_performance(c, company_, {"完整", 10.0, "wan", std::string("2021-01-01"), "", make_file("p-done.pdf").string(),
                                                  "前言合同识别：计划开工—、计划竣工—（本机识别，请核对原件）"}));
        must(company::insert_performance(c, company_, {"缺金额", std::nullopt, "wan", std::string("2020-01-01"), "",
                                                  make_file("p-old.jpg").string(), "合同识别：x"}));
        // Has an amount and a date but an empty note, so it is still incomplete and is planned.
        // Its 2022 date puts it ahead of the 2020 contract inserted before it.
        must(company::insert_performance(c, company_, {"较新", 5.0, "wan", std::string("2022-01-01"), "", make_file("p-new.png").string(), ""}));
        must(company::insert_performance(c, company_, {"无文件", std::nullopt, "wan", std::nullopt, "", missing, ""}));
        // The path exists but is a directory. Like the missing file above it, it must not be
        // planned: existing is not enough, it has to be a file.
        must(company::insert_performance(c, company_, {"目录", std::nullopt, "wan", std::nullopt, "", plan_env().root().string(), ""}));
        // A number and an expiry date: never planned even with a blank issuer.
        must(company::insert_cert(c, company_, {"甲证", "A-1", "", std::nullopt, std::string("2030-01-01"), make_file("c-done.png").string()}));
        // Inserted before the certificate that expires in 2025, yet expected after it: the
        // earliest expiry comes first.
        must(company::insert_cert(c, company_, {"乙证", "", "", std::nullopt, std::string("2027-01-01"), make_file("c-late.png").string()}));
        must(company::insert_cert(c, company_, {"丙证", "", "", std::nullopt, std::string("2025-01-01"), make_file("c-early.png").string()}));
        // A number without an expiry date is still incomplete. Having no date, it sorts after the
        // dated certificates.
        must(company::insert_cert(c, company_, {"丁证", "C-3", "", std::nullopt, std::nullopt, make_file("c-undated.png").string()}));
        // A path made of spaces counts as no file, so this certificate is left out although its
        // number is blank.
        must(company::insert_cert(c, company_, {"戊证", "", "", std::nullopt, std::nullopt, "  "}));
        return 0;
    });
    // The two people are inserted from left to right, which is the order their files take in the
    // plan. The second already has complete entries for two kinds, so files of those kinds are
    // passed over.
    auto a = staff(""), b = staff("注册建造师证（一级，编号 1）；造价师证（编号 2）");
    // Identity and social security papers are not among the certificate kinds that get filled, so
    // neither this file nor the next appears in the plan.
    attach(a, "身份证", make_file("s-id.png").string());
    attach(a, "社保证明", make_file("s-ss.png").string());
    // Comes first for its kind but has no file. It must not use up the kind's place, or s-jz1.png
    // below would be lost.
    attach(a, " 注册建造师证 ", missing);
    attach(a, "注册建造师证", make_file("s-jz1.png").string());
    // A second usable file of the same kind for the same person. One file per person and kind is
    // planned, and the first attached wins.
    attach(a, "注册建造师证", make_file("s-jz2.png").string());
    attach(a, "岗位证书", make_file("s-gw.png").string());
    attach(b, "注册建造师证", make_file("s-b-jz.png").string());
    attach(b, "造价师证", make_file("s-b-zj.png").string());
    // This person's text has no entry for this kind, so the file is planned while the two attached
    // just before it are not.
    attach(b, "安全生产考核合格证", make_file("s-b-aq.png").string());

    // The groups run licence, contracts, company certificates, staff. Contracts go newest first,
    // certificates by earliest expiry with undated ones last, staff files by person and then in
    // the order attached.
    std::vector<std::string> want = {
        "licence lic.png",  "perf p-new.png",    "perf p-old.jpg",    "cert c-early.png",          "cert c-late.png",
        "cert c-undated.png", "staff 注册建造师证 s-jz1.png", "staff 岗位证书 s-gw.png", "staff 安全生产考核合格证 s-b-aq.png"};
    EXPECT_EQ(plan(), want);

    // Remembered files drop out; a changed file comes back.
    with_conn([&](store::Conn& c) {
        EXPECT_TRUE(ocrfill::remember_scanned(c, (plan_env().root() / "fill-files" / "c-late.png").string()).ok());
        EXPECT_TRUE(ocrfill::remember_scanned(c, (plan_env().root() / "fill-files" / "s-gw.png").string()).ok());
        return 0;
    });
    auto second = plan();
    EXPECT_EQ(second.size(), want.size() - 2);
    EXPECT_EQ(std::count(second.begin(), second.end(), "cert c-late.png"), 0);
    // The file grows from 4 to 13 bytes, so its key no longer equals the remembered one and it is
    // planned again. s-gw.png is unchanged and stays out: nine items less one.
    make_file("c-late.png", "a longer scan");
    EXPECT_EQ(plan().size(), want.size() - 1);
}

// The counterpart of the licence in OrderAndSkips: the code comes from base_input, and with
// capital and address also filled in, an existing image is not enough to plan a reading.
TEST_F(FillPlan, LicenceNotPlannedWhenItsThreeFieldsAreThere) {
    with_conn([&](store::Conn& c) {
        auto in = base_input();
        in.reg_capital = "100万";
        in.address = "某地";
        in.license_image = make_file("lic-full.png").string();
        EXPECT_TRUE(company::save_profile(c, company_, in).ok());
        return 0;
    });
    EXPECT_TRUE(plan().empty());
    // An id with no company row behind it gives an ok result, not an error.
    EXPECT_TRUE(with_conn([&](store::Conn& c) { return ocrfill::plan_items(c, company_ + 100000); }).ok());
}

// Runs without the fixture and leaves a full list of 2000 keys in the shared setting.
// FillPlan::SetUp clears it for the tests that plan.
TEST(FillMemory, ScanKeysAndTheCap) {
    auto f = make_file("key.png", "12345");
    // Access and modification time share the second 1700000000 and differ in the fraction. The
    // expected key ends in the bare second, so fractions are dropped. Its 5 is the length of
    // "12345".
    struct timeval times[2] = {{1700000000, 500000}, {1700000000, 900000}};
    ASSERT_EQ(::utimes(f.c_str(), times), 0);
    EXPECT_EQ(ocrfill::scan_key(f.string()), f.string() + "|5|1700000000");
    EXPECT_EQ(ocrfill::scan_key((plan_env().root() / "absent.png").string()), std::nullopt);
    auto old = make_file("old.png");
    // A modification time 100 seconds before 1970. Such a file gets no key, the same answer as for
    // a file that does not exist.
    struct timeval before[2] = {{-100, 0}, {-100, 0}};
    ASSERT_EQ(::utimes(old.c_str(), before), 0);
    EXPECT_EQ(ocrfill::scan_key(old.string()), std::nullopt);

    with_conn([&](store::Conn& c) {
        // Anything that is not exactly one array of strings reads as empty.
        for (const char* bad : {"", "   ", "{}", "[1]", "[\"a\"] x", "[\"a\"][\"b\"]", "nope"}) {
            EXPECT_TRUE(store::setting::set(c, ocrfill::kScannedKey, bad, false).ok());
            EXPECT_TRUE(ocrfill::load_scanned(c).empty()) << bad;
        }
        // Whitespace after the array is accepted, whereas other text after it, as in the cases
        // above, empties the list.
        EXPECT_TRUE(store::setting::set(c, ocrfill::kScannedKey, "[\"a\",\"b\"]  \n", false).ok());
        EXPECT_EQ(ocrfill::load_scanned(c), (std::vector<std::string>{"a", "b"}));
        // Before 1970: nothing written, success.
        EXPECT_TRUE(ocrfill::remember_scanned(c, old.string()).ok());
        // Still the two entries set above: a file without a key is skipped without touching the
        // list.
        EXPECT_EQ(ocrfill::load_scanned(c).size(), 2u);

        std::vector<std::string> full;
        // Fills the list to its limit with k0 to k1999. Remembering one more file must push out
        // the oldest entry, k0, so k1 becomes the first and the new key the last of 2000.
        for (int i = 0; i < 2000; ++i) full.push_back("k" + std::to_string(i));
        nlohmann::json j = full;
        EXPECT_TRUE(store::setting::set(c, ocrfill::kScannedKey, j.dump(), false).ok());
        EXPECT_TRUE(ocrfill::remember_scanned(c, f.string()).ok());
        auto after = ocrfill::load_scanned(c);
        EXPECT_EQ(after.size(), 2000u);
        EXPECT_EQ(after.front(), "k1");
        EXPECT_EQ(after.back(), f.string() + "|5|1700000000");
        // The same unchanged file again: its key is already there, so nothing is appended and k1
        // is not pushed out.
        EXPECT_TRUE(ocrfill::remember_scanned(c, f.string()).ok());
        EXPECT_EQ(ocrfill::load_scanned(c), after);
        return 0;
    });
}

// Checks both fills for the same rules: a blank field takes the trimmed reading, a field with
// content keeps it, and the result says whether anything was written.
TEST_F(FillPlan, CertificateAndLicenceFillOnlyBlanks) {
    using store::localocr::fields::CertFields;
    using store::localocr::fields::LicenseFields;
    auto cert = with_conn([&](store::Conn& c) {
        // The issue date is an empty string and the expiry date is absent. Both forms must count
        // as blank and be filled, while the issuer already has a value and must survive.
        return *company::insert_cert(c, company_, {"资质证书", "", "已有机关", std::string(""), std::nullopt, "/x.png"});
    });
    CertFields f;
    f.certNo = " D123 ";
    f.issuer = "新机关";
    f.issueDate = "2020-01-01";
    f.expireDate = "2025-12-31";
    EXPECT_EQ(with_conn([&](store::Conn& c) { return *ocrfill::fill_cert(c, company_, cert, f); }), true);
    auto stored = with_conn([&](store::Conn& c) { return company::list_certs(c, company_)->front(); });
    EXPECT_EQ(stored.cert_no, "D123");
    EXPECT_EQ(stored.issuer, "已有机关");
    EXPECT_EQ(stored.issue_date, "2020-01-01");
    EXPECT_EQ(stored.expire_date, "2025-12-31");
    EXPECT_EQ(stored.name, "资质证书");
    EXPECT_EQ(stored.image_path, "/x.png");
    // The same reading a second time finds no blanks left, so it reports false. The next call
    // shows that an unknown certificate id is also false and not an error.
    EXPECT_EQ(with_conn([&](store::Conn& c) { return *ocrfill::fill_cert(c, company_, cert, f); }), false);
    EXPECT_EQ(with_conn([&](store::Conn& c) { return *ocrfill::fill_cert(c, company_, cert + 999, f); }), false);

    LicenseFields l;
    // Differs from the stored company name, which is not blank and must therefore stay.
    l.name = "别的名字";
    l.creditCode = "91440300MA5F12340J";
    l.legalPerson = "张三";
    l.regCapital = "壹仟万元整";
    l.address = " 深圳市南山区 ";
    l.establishedAt = "2015-03-02";
    l.businessScope = "软件开发";
    with_conn([&](store::Conn& c) {
        auto in = base_input();
        // Blanked so that the fill has a code to write. The capital set on the next line differs
        // from the reading and must be kept.
        in.credit_code = "";
        in.reg_capital = "五百万";
        in.license_image = "/lic.png";
        EXPECT_TRUE(company::save_profile(c, company_, in).ok());
        return 0;
    });
    EXPECT_EQ(with_conn([&](store::Conn& c) { return *ocrfill::fill_license(c, company_, l); }), true);
    // The first star opens the result, the second the optional company inside it. The record is
    // copied out before the temporary goes away.
    auto p = with_conn([&](store::Conn& c) { return **company::get_company(c, company_); });
    EXPECT_EQ(p.name, base_input().name);
    EXPECT_EQ(p.credit_code, "91440300MA5F12340J");
    EXPECT_EQ(p.legal_person, "张三");
    EXPECT_EQ(p.reg_capital, "五百万");
    EXPECT_EQ(p.address, "深圳市南山区");
    EXPECT_EQ(p.established_at, "2015-03-02");
    EXPECT_EQ(p.business_scope, "软件开发");
    // The reading carries no image path, so this shows that writing the profile back keeps a field
    // the fill does not deal with.
    EXPECT_EQ(p.license_image, "/lic.png");
    EXPECT_EQ(with_conn([&](store::Conn& c) { return *ocrfill::fill_license(c, company_, l); }), false);
}

// The run over a scripted reader: what each path gives.
struct Script {
    // Looked up by file name at the moment of each read, so a test can replace an answer between
    // runs. A name with no script makes at() throw.
    std::map<std::string, std::function<Result<folder_cmd::ScanReading>()>> by_name;
    // File name and page limit of each read, noted before the answer is produced, so reads that
    // fail or throw are counted too.
    std::vector<std::pair<std::string, std::uint32_t>> calls;
    // The returned reader points back to this Script, which must therefore outlive the run.
    folder_cmd::ScanReader reader() {
        return [this](const std::string& path, std::uint32_t limit) -> Result<folder_cmd::ScanReading> {
            auto name = fs::path(path).filename().string();
            calls.emplace_back(name, limit);
            return by_name.at(name)();
        };
    }
};

// A certificate number label with its value on one row.
folder_cmd::ScanReading numbered(const std::string& no) {
    folder_cmd::ScanReading r;
    r.items = {OcrItem{"证书编号", 0.99f, 0, 0, 100, 30}, OcrItem{no, 0.99f, 110, 0, 400, 30}};
    return r;
}

// Gives each line its own box, 30 high and 60 below the previous one (10 to 40, then 70 to 100),
// so that lines do not share a row. Contract facts are passed through as given, not read from the
// lines.
folder_cmd::ScanReading reading_of(std::vector<std::string> lines, ocrfill::ContractFields contract = {}) {
    folder_cmd::ScanReading r;
    std::uint32_t y = 10;
    for (auto& l : lines) {
        r.items.push_back(OcrItem{std::move(l), 0.99f, 10, y, 900, y + 30});
        y += 60;
    }
    r.contract = std::move(contract);
    return r;
}

// One contract and three undated certificates give the four outcomes in one run: contract filled,
// certificate filled, nothing found, and file refused. A second run then shows which files were
// remembered.
TEST_F(FillPlan, RunReportsProgressAndCounts) {
    with_conn([&](store::Conn& c) {
        must(company::insert_performance(c, company_, {"合同", std::nullopt, "wan", std::nullopt, "", make_file("r-perf.pdf").string(), ""}));
        must(company::insert_cert(c, company_, {"证一", "", "", std::nullopt, std::nullopt, make_file("r-c1.png").string()}));
        must(company::insert_cert(c, company_, {"证二", "", "", std::nullopt, std::nullopt, make_file("r-c2.png").string()}));
        must(company::insert_cert(c, company_, {"证三", "", "", std::nullopt, std::nullopt, make_file("r-c3.ofd").string()}));
        return 0;
    });
    Script s;
    s.by_name["r-perf.pdf"] = [] { return reading_of({"合同"}, {2000000.0, "2020-01-01", "", ""}); };
    s.by_name["r-c1.png"] = [] { return numbered("ZS0012345"); };
    s.by_name["r-c2.png"] = [] { return reading_of({"没有什么"}); };
    // Goes through the real recognize_scan, which refuses this file type. The failure text is thus
    // the guard's own, and the run puts "证书：" in front of it.
    s.by_name["r-c3.ofd"] = [] { return folder_cmd::recognize_scan((plan_env().root() / "fill-files" / "r-c3.ofd").string(), 1); };
    std::vector<StepProgress> events;
    auto sink = [&](StepProgress p) { events.push_back(std::move(p)); };
    auto r = folder_cmd::fill_company(plan_env().db(), company_, sink, s.reader());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->scanned, 4u);
    EXPECT_EQ(r->perfFilled, 1u);
    EXPECT_EQ(r->certsFilled, 1u);
    EXPECT_EQ(r->empty, 1u);
    ASSERT_EQ(r->failed.size(), 1u);
    EXPECT_EQ(r->failed[0].rfind("证书：证书识别", 0), 0u) << r->failed[0];
    // Every planned item ends in exactly one count: 4 = 1 contract + 1 certificate + 0 staff + 0
    // licence + 1 empty + 1 failed.
    EXPECT_EQ(r->scanned, r->perfFilled + r->certsFilled + r->staffFilled + r->licenseFilled + r->empty + r->failed.size());
    // Contracts may be read up to 16 pages, certificates just the first page.
    EXPECT_EQ(s.calls.front(), std::make_pair(std::string("r-perf.pdf"), 16u));
    EXPECT_EQ(s.calls.back().second, 1u);
    // One event before each of the four items plus a closing one. The percentage counts finished
    // items, so the fourth item starts at 3 of 4, which is 75, and 100 comes with the closing
    // event.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].phase, "ocr");
    EXPECT_EQ(events[0].current, 1u);
    EXPECT_EQ(events[0].percent, 0u);
    EXPECT_EQ(events[0].message, "正在本机识别第 1/4 份（业绩合同）…");
    EXPECT_EQ(events[2].message, "正在本机识别第 3/4 份（证书）…");
    EXPECT_EQ(events[3].percent, 75u);
    EXPECT_EQ(events[4].phase, "done");
    EXPECT_EQ(events[4].current, 4u);
    EXPECT_EQ(events[4].percent, 100u);
    EXPECT_EQ(events[4].message, "识别完成");
    auto out = nlohmann::json::parse(ipc::json::to_text(*r));
    EXPECT_EQ(out.size(), 7u);
    auto certs = with_conn([&](store::Conn& c) { return *company::list_certs(c, company_); });
    ASSERT_EQ(certs.size(), 3u);
    EXPECT_EQ(certs[0].cert_no, "ZS0012345");
    auto perf = with_conn([&](store::Conn& c) { return company::list_performances(c, company_)->front(); });
    // The contract gives 2000000 yuan while the record's unit is "wan", ten thousand yuan, so 200
    // is stored.
    EXPECT_EQ(perf.amount, 200.0);
    EXPECT_EQ(perf.perf_date, "2020-01-01");

    // Recognised files are remembered (the empty one too); the refused one is tried again.
    s.calls.clear();
    // A null progress sink is allowed; the run then reports nothing along the way.
    auto again = folder_cmd::fill_company(plan_env().db(), company_, nullptr, s.reader());
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(s.calls.size(), 1u);
    EXPECT_EQ(s.calls[0].first, "r-c3.ofd");
    EXPECT_EQ(again->failed.size(), 1u);
}

// Unlike the refused file in the previous test, which is listed while the run goes on, the
// failures here end the run with an error. The first certificate is not remembered after that, so
// the later runs meet it again.
TEST_F(FillPlan, RunStopsOnComponentTextsAndLostTasks) {
    with_conn([&](store::Conn& c) {
        must(company::insert_cert(c, company_, {"证一", "", "", std::nullopt, std::nullopt, make_file("x-c1.png").string()}));
        must(company::insert_cert(c, company_, {"证二", "", "", std::nullopt, std::nullopt, make_file("x-c2.png").string()}));
        return 0;
    });
    Script s;
    s.by_name["x-c1.png"] = []() -> Result<folder_cmd::ScanReading> { return err("本地识别组件校验失败（x）"); };
    s.by_name["x-c2.png"] = [] { return numbered("Q12345"); };
    auto r = folder_cmd::fill_company(plan_env().db(), company_, nullptr, s.reader());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "本地识别组件校验失败（x）");
    // The second certificate has a good script, but the run ended before reading it.
    EXPECT_EQ(s.calls.size(), 1u);

    // An exception from the reader must not escape fill_company. It comes back as an error with
    // the exception's text after "识别中断: ".
    s.by_name["x-c1.png"] = []() -> Result<folder_cmd::ScanReading> { throw std::runtime_error("boom"); };
    auto lost = folder_cmd::fill_company(plan_env().db(), company_, nullptr, s.reader());
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error(), "识别中断: boom");

    s.by_name["x-c1.png"] = []() -> Result<folder_cmd::ScanReading> { return err("图片格式不支持"); };
    EXPECT_EQ(folder_cmd::fill_company(plan_env().db(), company_, nullptr, s.reader()).error(), "图片格式不支持");
}

// A new company has no files, so the plan is empty. The run must still succeed and send its
// closing event, so that a listener sees the end.
TEST_F(FillPlan, NothingToDoStillCloses) {
    std::vector<StepProgress> events;
    auto r = folder_cmd::fill_company(plan_env().db(), company_, [&](StepProgress p) { events.push_back(p); },
                                      [](const std::string&, std::uint32_t) -> Result<folder_cmd::ScanReading> {
                                          ADD_FAILURE() << "nothing should be read";
                                          return err("x");
                                      });
    ASSERT_TRUE(r.ok());
    // Compares the exact text, which fixes the key names and their order and shows that zero
    // counts and an empty list are written out.
    EXPECT_EQ(ipc::json::to_text(*r),
              R"({"scanned":0,"certsFilled":0,"staffFilled":0,"perfFilled":0,"licenseFilled":0,"empty":0,"failed":[]})");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, "done");
    EXPECT_EQ(events[0].current, 0u);
    EXPECT_EQ(events[0].total, 0u);
    // With a total of 0 there is nothing to divide by; the closing event still says 100.
    EXPECT_EQ(events[0].percent, 100u);
}

}  // namespace

namespace {

// Scripted page texts: the title on page 1, amount and two dates on page 2,
// the completion date on page 3.
Result<std::vector<OcrItem>> contract_page(std::uint32_t page) {
    std::vector<OcrItem> items;
    auto line = [&](const char* t, std::uint32_t y) { items.push_back(OcrItem{t, 0.9f, 10, y, 900, y + 30}); };
    if (page == 1) line("建设工程施工合同", 10);
    if (page == 2) {
        line("合同金额：¥1000000元", 10);
        line("签订日期：2020年3月1日", 100);
        line("计划开工日期：2020年4月1日", 200);
    }
    // Pages after this one return an empty list, which is a successful reading without text and
    // not an error.
    if (page == 3) line("计划竣工日期：2021年6月30日", 10);
    return items;
}

// The page text comes from the scripted recognisers, so just the number of pages matters and one
// white image is repeated. The count is part of the file name, so the 20-page and 3-page files can
// exist side by side. Needs the convert and img2pdf commands.
fs::path blank_pdf(const fs::path& dir, int pages) {
    fs::create_directories(dir);
    auto png = dir / "blank.png";
    int rc = 0;
    vorla_test::run_cmd("convert -size 200x280 xc:white '" + png.string() + "'", &rc);
    EXPECT_EQ(rc, 0);
    std::string cmd = "img2pdf";
    for (int i = 0; i < pages; ++i) cmd += " '" + png.string() + "'";
    auto pdf = dir / ("blank" + std::to_string(pages) + ".pdf");
    vorla_test::run_cmd(cmd + " -o '" + pdf.string() + "'", &rc);
    EXPECT_EQ(rc, 0);
    return pdf;
}

}  // namespace

TEST(FillScanPages, ContractPagesStopWhenKnownAndAtSixteen) {
    // The directory has to be set before ensure_bound(), which looks for the library. Without a
    // bound library the test stops at the assertion below.
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
    auto dir = plan_env().root() / "scan-pages";
    auto p20 = blank_pdf(dir, 20), p3 = blank_pdf(dir, 3);
    std::vector<std::uint32_t> seen;
    auto scripted = [&](const std::string&, std::uint32_t page) {
        seen.push_back(page);
        return contract_page(page);
    };
    auto r = folder_cmd::recognize_scan_with(p20.string(), 16, scripted);
    ASSERT_TRUE(r.ok()) << r.error();
    // The amount and two dates come from page 2 and the completion date from page 3. With all four
    // known, reading stops there, well short of the limit of 16.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(r->contract, (ocrfill::ContractFields{1000000.0, "2020-03-01", "2020-04-01", "2021-06-30"}));
    ASSERT_EQ(r->items.size(), 1u);  // only page 1's boxes
    EXPECT_EQ(r->items[0].text, "建设工程施工合同");

    seen.clear();
    // Finds no facts, so nothing ends the reading early. What stops it is the limit of 16 for the
    // 20-page file, and the end of the document for the 3-page one.
    auto nothing = [&](const std::string&, std::uint32_t page) -> Result<std::vector<OcrItem>> {
        seen.push_back(page);
        return std::vector<OcrItem>{};
    };
    ASSERT_TRUE(folder_cmd::recognize_scan_with(p20.string(), 16, nothing).ok());
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen.back(), 16u);
    seen.clear();
    ASSERT_TRUE(folder_cmd::recognize_scan_with(p3.string(), 16, nothing).ok());
    EXPECT_EQ(seen.size(), 3u);
    seen.clear();
    // With a limit of 1 the amount on page 2 is not reached, so the contract has none even though
    // the recogniser could supply it.
    auto one = folder_cmd::recognize_scan_with(p20.string(), 1, scripted);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(one->contract.amount);

    // Page 1 succeeds and page 2 fails. The whole reading must then fail with that page's error
    // instead of returning what page 1 gave.
    auto failing = [&](const std::string&, std::uint32_t page) -> Result<std::vector<OcrItem>> {
        if (page == 2) return err("第 2 页渲染失败");
        return contract_page(page);
    };
    auto bad = folder_cmd::recognize_scan_with(p20.string(), 16, failing);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "第 2 页渲染失败");
    // Types outside the scan list are refused by the guard before anything is read.
    auto docx = make_file("scan.docx");
    auto refused = folder_cmd::recognize_scan_with(docx.string(), 1, failing);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().rfind("证书识别", 0), 0u) << refused.error();
}
