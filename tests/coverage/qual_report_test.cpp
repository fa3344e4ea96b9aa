// The matcher of one qualification demand and the report over a project's
// demands, with the hand ticks kept under the demand's key.
#include "cov_fixture.hpp"

#include "store/qualmatch/qualmatch.hpp"
#include "util/time.hpp"

namespace cov_test {
namespace {

namespace qm = telka_desktop_lib::store::qualmatch;
namespace co = telka_desktop_lib::store::company;

// With no expiry given, `expire_date` stays unset, and the evidence expected for such a
// certificate is the bare name without the （有效期至 …） suffix.
co::Cert make_cert(int64_t id, std::string name, std::optional<std::string> expire = std::nullopt) {
    co::Cert c;
    c.id = id;
    c.name = std::move(name);
    c.expire_date = std::move(expire);
    return c;
}
co::Staff make_staff(int64_t id, std::string name, std::string title, std::string certs) {
    co::Staff s;
    s.id = id;
    s.name = std::move(name);
    s.title = std::move(title);
    s.cert_info = std::move(certs);
    return s;
}
// The amount is counted in `unit`: 1200 with the default "wan" stands for 12,000,000 yuan, while
// 900 with "yuan" is just 900. An empty `proof` means that no file is attached, which matters for
// the proof key the matcher picks.
co::Performance make_perf(int64_t id, std::string name, std::optional<std::string> date, std::optional<double> amount,
                          std::string unit = "wan", std::string proof = "") {
    co::Performance p;
    p.id = id;
    p.name = std::move(name);
    p.perf_date = std::move(date);
    p.amount = amount;
    p.amount_unit = std::move(unit);
    p.proof_path = std::move(proof);
    return p;
}
co::Finance make_fin(int64_t id, std::string year, std::string type) {
    co::Finance f;
    f.id = id;
    f.year = std::move(year);
    f.report_type = std::move(type);
    return f;
}

// The check date is fixed, so the expiry and window cases don't depend on the clock. The credit
// code is padded with spaces to show that the evidence prints it trimmed, and company id 7 is what
// appears in the key "license:7".
qm::QualContext base_ctx() {
    qm::QualContext ctx;
    ctx.check_date = "2024-06-30";
    co::CompanyProfile p;
    p.id = 7;
    p.name = "甲公司";
    p.credit_code = "  91110000MA0001  ";
    ctx.company = p;
    return ctx;
}

// One demand text and the whole finding expected for it. `keys` holds proof keys written as kind
// and record id, such as "cert:3", and their order counts because the vectors are compared as they
// stand.
struct Case {
    const char* text;
    const char* status;
    const char* evidence;
    const char* note;
    std::vector<std::string> keys;
};

// The checks are `EXPECT_*`, so a wrong field doesn't hide the other fields or the cases after it.
// The demand text is streamed into each failure because the loop would otherwise report the same
// source line for every case.
void expect_cases(const qm::QualContext& ctx, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        auto f = qm::match_requirement(c.text, ctx);
        EXPECT_EQ(f.status, c.status) << c.text;
        EXPECT_EQ(f.evidence, c.evidence) << c.text;
        EXPECT_EQ(f.note, c.note) << c.text;
        EXPECT_EQ(f.proof_keys, c.keys) << c.text;
    }
}

TEST(QualMatch, LicenceGuardAndFold) {
    auto ctx = base_ctx();
    ctx.certificates = {make_cert(3, "建筑工程施工总承包壹级", "2026-01-01")};
    // The subcontractor demand names a 资质 but still goes to manual, because the bidder needn't
    // prove it. In the last case the certificate is 壹级 and the demand 贰级及以上: rank 1 is better than
    // rank 2, and 2026-01-01 lies after the check date, so it matches.
    expect_cases(ctx, {
        {"须具有独立法人资格及有效的营业执照", "matched", "营业执照（信用代码 91110000MA0001）", "", {"license:7"}},
        {"分包单位须具有相应资质", "manual", "", "这条要求针对分包单位，投标人自身不需要这项证明；选定分包单位时再核对其资质", {}},
        {"投标人应具有良好的商业信誉", "manual", "", "这条需要人工核对", {}},
        {"配备专职安全员2名", "manual", "", "这条需要人工核对", {}},
        {"投标人须具有有效的资质证书", "manual", "", "没有读出具体要哪种资质", {}},
        {"具有建筑工程施工总承包贰级及以上资质", "matched", "建筑工程施工总承包壹级（有效期至 2026-01-01）", "", {"cert:3"}},
    });
    auto no_licence = base_ctx();
    // A credit code of spaces counts as none, so the licence is missing. The scan path set next is
    // enough on its own to turn the same demand into a match, with different evidence text.
    no_licence.company->credit_code = " ";
    expect_cases(no_licence, {{"营业执照", "missing", "", "企业信息库没有营业执照信息", {}}});
    no_licence.company->license_image = "/x.png";
    expect_cases(no_licence, {{"营业执照", "matched", "营业执照（已上传扫描件）", "", {"license:7"}}});
}

TEST(QualMatch, CertificateGradesAndExpiry) {
    auto ctx = base_ctx();
    ctx.certificates = {make_cert(4, "建筑工程施工总承包叁级")};
    // 叁级 is rank 3 where rank 2 is asked for. The certificate is still named as evidence so the
    // reader sees what was compared, but it yields no proof key.
    expect_cases(ctx, {{"具有建筑工程施工总承包贰级及以上资质", "missing", "建筑工程施工总承包叁级", "证书等级低于招标要求", {}}});
    // One day before the check date of 2024-06-30 counts as expired. The next case moves the
    // expiry to the check date itself and matches, so the last day of validity is included.
    ctx.certificates = {make_cert(5, "建筑工程施工总承包贰级", "2024-06-29")};
    expect_cases(ctx, {{"具有建筑工程施工总承包贰级资质", "expired", "建筑工程施工总承包贰级（有效期至 2024-06-29）",
                        "在 2024-06-30 前已到期", {}}});
    ctx.certificates = {make_cert(5, "建筑工程施工总承包贰级", "2024-06-30")};
    expect_cases(ctx, {{"具有建筑工程施工总承包贰级资质", "matched", "建筑工程施工总承包贰级（有效期至 2024-06-30）", "", {"cert:5"}}});
    // The grade fits, but the certificate's name doesn't tell its class. That is neither a match
    // nor a gap: the finding is manual and still carries the key "cert:6", so the record can be
    // opened and checked.
    ctx.certificates = {make_cert(6, "施工总承包二级")};
    expect_cases(ctx, {{"建筑工程施工总承包二级资质", "manual", "施工总承包二级", "证书名称里看不出专业，请核对是否为建筑工程资质", {"cert:6"}}});
    // Licence and an expired certificate fold into expired with both evidences.
    ctx.certificates = {make_cert(5, "建筑工程施工总承包贰级", "2020-01-01")};
    auto f = qm::match_requirement("营业执照及建筑工程施工总承包贰级资质", ctx);
    EXPECT_EQ(f.status, "expired");
    EXPECT_EQ(f.evidence, "营业执照（信用代码 91110000MA0001）；建筑工程施工总承包贰级（有效期至 2020-01-01）");
    // The expired certificate adds its evidence but no key, so the licence's key is the one left.
    EXPECT_EQ(f.proof_keys, (std::vector<std::string>{"license:7"}));
}

TEST(QualMatch, Personnel) {
    auto ctx = base_ctx();
    // Two safety officers differ just in the class of their certificate, C and B. The demand for
    // two people with class C must therefore count 李四 alone and report 1 of 2.
    ctx.staff = {make_staff(1, "张三", "项目经理", "一级建造师（市政公用）"),
                 make_staff(2, "李四", "安全员", "安全生产考核C证"),
                 make_staff(3, "王五", "安全员", "安全生产考核B证")};
    // The first demand names a role but no certificate, so there is nothing to search for and it
    // goes to manual. The second shows two wordings meeting: 项目负责人 finds the staff titled 项目经理,
    // and 一级注册建造师 finds 一级建造师. Staff findings carry no proof keys here, even when matched.
    expect_cases(ctx, {
        {"项目经理应具有相关工作经验", "manual", "", "没有读出具体要什么证书，请核对人员配置", {}},
        {"项目负责人须具备一级注册建造师证书", "matched", "项目经理 一级建造师（市政公用）", "", {}},
        {"项目部配备专职安全生产管理人员不少于2人，持安全生产考核C证", "missing", "安全员 安全生产考核C证",
         "需要 2 人持有安全生产考核，人员库里有 1 人", {}},
    });
    // The grade is right but the specialty is not: 市政公用 against 建筑工程. The person isn't counted, so
    // the demand is missing with 0 people, and the note names the person and the specialty found
    // to explain the zero.
    ctx.staff = {make_staff(1, "张三", "项目经理", "二级建造师（市政公用）")};
    expect_cases(ctx, {{"项目经理须具有建筑工程专业二级注册建造师", "missing", "",
                        "需要 1 人持有建造师，人员库里有 0 人（张三（市政公用） 的建造师专业与招标要求的建筑工程不符）", {}}});
    // Both certificates ended before 2024-06-30. Since holders exist, the status is expired
    // instead of missing, and the evidence lists their names where a match would list title and
    // certificate text.
    ctx.staff = {make_staff(1, "张三", "项目经理", "建造师 有效期至2023-01-01"),
                 make_staff(2, "李四", "项目经理", "建造师 有效期至2024-01-01")};
    expect_cases(ctx, {{"项目经理须持建造师证", "expired", "张三、李四",
                        "需要 1 人持有建造师，现有的都已过期（张三、李四 的证书在 2024-06-30 前已到期，续期后到人员库更新有效期）", {}}});
    // Two people are needed. 张三 has grade 1, which satisfies a demand for grade 2; 赵六 holds the
    // certificate with no grade written. One sure holder plus one unclear could make two, so the
    // result is manual instead of missing.
    ctx.staff = {make_staff(1, "张三", "项目经理", "一级建造师"), make_staff(2, "赵六", "项目经理", "注册建造师")};
    expect_cases(ctx, {{"项目经理至少两名二级建造师", "manual", "项目经理 一级建造师；赵六（证书未写等级）",
                        "赵六 持有建造师，但证书信息里没写等级，请核对是否满足招标要求，并在人员库的证书「等级」栏补上", {}}});
}

TEST(QualMatch, PerformanceAndFinance) {
    auto ctx = base_ctx();
    // For 近三年 and 1000万元 the window opens on 2021-06-30 and the floor is 10,000,000 yuan. Record 1
    // passes with 12,000,000; record 2 is recent but worth 900 yuan; record 3 has no date; record
    // 4 is too old. That gives 1 of 2, with the undated one mentioned in the note.
    ctx.performances = {make_perf(1, "某大厦工程", "2023-05", 1200), make_perf(2, "某道路工程", "2022-01", 900, "yuan"),
                        make_perf(3, "无日期工程", std::nullopt, 5000), make_perf(4, "旧工程", "2020-01", 5000)};
    // The undated record is left out under 近三年 but listed under 2019年至今. No record has a proof
    // file yet, and the single key is that of the first record listed.
    expect_cases(ctx, {
        {"近三年类似工程业绩不少于2项，单项合同金额不低于1000万元", "missing", "某大厦工程",
         "需要 2 项，业绩库里符合时间和金额的有 1 项（另有 1 项没填日期）", {}},
        {"2019年至今完成的类似项目业绩", "matched", "某大厦工程；某道路工程；无日期工程；旧工程", "是否算「类似项目」请人工核对",
         {"perf:1"}},
    });
    // The second record now has a proof file, and the key moves from "perf:1" to "perf:2": a
    // record with a proof is preferred to an earlier one without.
    ctx.performances[1].proof_path = "/p.pdf";
    expect_cases(ctx, {{"类似项目业绩", "matched", "某大厦工程；某道路工程；无日期工程；旧工程", "是否算「类似项目」请人工核对",
                        {"perf:2"}}});
    // Two audits of 2022 are one year, so with 2021 the count is 2 of the 3 asked for. The type "
    // Tax" has a leading space and a capital to show that types are compared trimmed and without
    // regard to case.
    ctx.finances = {make_fin(1, "2022", "audit"), make_fin(2, "2022", "audit"), make_fin(3, "2021", "audit"),
                    make_fin(4, "2023", "tax"), make_fin(5, "2023", " Tax")};
    // The second demand asks for two kinds of proof. Tax is covered by 2023, so the note speaks of
    // the social insurance proof alone, with 0 of 1 years.
    expect_cases(ctx, {
        {"近三年经审计的财务报表", "missing", "", "财务报表需要 3 年，企业库里有 2 年", {}},
        {"提供近一年的纳税证明和社保证明", "missing", "", "社保证明需要 1 年，企业库里有 0 年", {}},
    });
    // With the social record added, both halves hold and the evidence lists them in the order of
    // the demand. Two tax records exist for 2023, yet one key per kind comes back: "finance:4",
    // the earlier one, and "finance:6".
    ctx.finances.push_back(make_fin(6, "2023", " social "));
    expect_cases(ctx, {{"提供近一年的纳税证明和社保证明", "matched", "纳税证明：2023；社保证明：2023", "",
                        {"finance:4", "finance:6"}}});
}

class QualReport : public CovEnv {
protected:
    // Stores one parsed demand for the fixture's project, under the category 'qualification'. The
    // source page is fixed at 2, and the report is expected to hand it back as `sourcePage`.
    int64_t requirement(const std::string& title, const std::string& content) {
        return insert("INSERT INTO parse_result (project_id, category, title, content, source_page) VALUES (" +
                      std::to_string(project_) + ", 'qualification', '" + title + "', '" + content + "', 2)");
    }
};

TEST_F(QualReport, KeysTicksAndStaleKeys) {
    requirement("营业执照", "投标人须具有有效的营业执照");
    requirement("信誉", "投标人应具有良好的商业信誉");
    auto rep = ok("bid_qual_report", {{"projectId", project_}});
    std::vector<std::string> keys;
    // The keys are compared in the order they are met, which is not alphabetical, so this also
    // pins the field order of the answer and relies on a JSON type that keeps it.
    for (auto it = rep.begin(); it != rep.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"rows", "matched", "gaps", "manual", "checkDate", "bidder"}));
    ASSERT_EQ(rep["rows"].size(), 2u);
    // The row key is recomputed outside the program: the first 16 hex digits of the SHA-256 over
    // title, newline and content. The doubled backslash leaves `\n` for the shell's `printf` to
    // turn into the newline. Ticks are stored under this key, so a change to the recipe would
    // detach the marks already kept.
    auto [rc, sum] = vorla_test::run_capture("printf '营业执照\\n投标人须具有有效的营业执照' | sha256sum | cut -c1-16");
    ASSERT_EQ(rc, 0);
    while (!sum.empty() && (sum.back() == '\n' || sum.back() == ' ')) sum.pop_back();
    EXPECT_EQ(rep["rows"][0]["key"], sum);
    EXPECT_EQ(rep["rows"][0]["status"], "missing");  // no company: no licence
    EXPECT_EQ(rep["rows"][0]["sourcePage"], 2);
    EXPECT_EQ(rep["gaps"], 1);
    EXPECT_EQ(rep["manual"], 1);
    EXPECT_EQ(rep["bidder"], "");
    EXPECT_EQ(rep["checkDate"], telka_desktop_lib::util::local_date_today());

    std::string key = rep["rows"][0]["key"];
    // Ticking, unticking and ticking again has to end with one mark for the row. Were the earlier
    // mark left behind, the query below would return two.
    ok("bid_qual_ack", {{"projectId", project_}, {"key", key}, {"checked", true}});
    ok("bid_qual_ack", {{"projectId", project_}, {"key", key}, {"checked", false}});
    ok("bid_qual_ack", {{"projectId", project_}, {"key", key}, {"checked", true}});
    auto marks = rows("SELECT created_at, updated_at FROM precheck_mark WHERE kind='qualify'");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0][0], marks[0][1]);
    // The report is asked for again because the tick changes its counts: the row goes from missing
    // to acked, which moves it out of `gaps` (1 to 0) and into `matched` (0 to 1).
    auto after = ok("bid_qual_report", {{"projectId", project_}});
    EXPECT_EQ(after["rows"][0]["status"], "acked");
    EXPECT_EQ(after["matched"], 1);
    EXPECT_EQ(after["gaps"], 0);
    // This key has the right form, 16 hex digits, but belongs to no demand of the project, so the
    // tick is refused with a message to refresh.
    EXPECT_EQ(fail("bid_qual_ack", {{"projectId", project_}, {"key", "0123456789abcdef"}, {"checked", true}}),
              "这条资格要求已不存在，请刷新");
    // Unticking a row that was not ticked is no error; the command answers null.
    EXPECT_TRUE(ok("bid_qual_ack", {{"projectId", project_}, {"key", after["rows"][1]["key"]}, {"checked", false}}).is_null());
}

TEST_F(QualReport, ContentsLinesAreNoRows) {
    const std::pair<const char*, const char*> rows_in[] = {
        {"营业执照", "投标人须具有有效的营业执照"},           // a demand: kept
        {"资格审查表", "资格审查表……………………………………5"},  // the contents entry of the form: dropped
        {"第五章 资格审查\t12", ""},                          // a contents line as the title alone: dropped
        {"资格证明文件", "资格证明文件须加盖公章，页码见第5页"},  // a demand that names a page: kept
    };
    // Rows go in through the same helper as real demands, so the dropping has to happen when the
    // report is built. The fourth one ends on a page number too, but inside a sentence, without
    // the dot leaders or the tab that mark the two dropped entries.
    for (const auto& [title, content] : rows_in) requirement(title, content);
    auto rep = ok("bid_qual_report", {{"projectId", project_}});
    std::vector<std::string> titles;
    for (const auto& r : rep["rows"]) titles.push_back(r["requirement"]);
    EXPECT_EQ(titles, (std::vector<std::string>{"营业执照", "资格证明文件"}));
}

TEST_F(QualReport, DeadlineWithPrefixUsesToday) {
    // The deadline holds a date, but behind the prefix 截止. It isn't read as one, so the report
    // falls back to today; reading it would give a check date of 2024-06-30.
    int64_t p = new_project("项目乙", "截止2024-06-30");
    auto id = ok("company_create", {{"input",
                                     {{"name", "乙公司"}, {"creditCode", "X1"}, {"legalPerson", "王五"}, {"regCapital", ""},
                                      {"address", ""}, {"establishedAt", nullptr}, {"businessScope", ""},
                                      {"licenseImage", ""}}}})
                  .get<int64_t>();
    // The link has to exist before the report is asked for: the bidder's name and the certificates
    // come from the company set on the project. In the earlier test, without a company, `bidder`
    // is empty and the licence is missing.
    ok("tender_set_company", {{"id", p}, {"companyId", id}});
    ok("cert_create", {{"companyId", id},
                       {"input",
                        {{"name", "建筑工程施工总承包贰级"}, {"certNo", ""}, {"issuer", ""}, {"issueDate", nullptr},
                         {"expireDate", "2099-01-01"}, {"imagePath", ""}}}});
    exec("INSERT INTO parse_result (project_id, category, title, content) VALUES (" + std::to_string(p) +
         ", 'qualification', '资质', '具有建筑工程施工总承包贰级资质')");
    auto rep = ok("bid_qual_report", {{"projectId", p}});
    EXPECT_EQ(rep["checkDate"], telka_desktop_lib::util::local_date_today());
    EXPECT_EQ(rep["bidder"], "乙公司");
    EXPECT_EQ(rep["rows"][0]["status"], "matched");
    EXPECT_EQ(rep["rows"][0]["proofKeys"].size(), 1u);
}

// The tender's own deadline, read by the parse, is the date certificates are held
// against while the project has none of its own; the project's deadline wins.
TEST_F(QualReport, ParsedDeadlineIsTheCheckDateUntilTheProjectHasOne) {
    // One arrangement of deadlines and the outcome expected. `project_deadline` is JSON so that
    // null can stand for a project without one, and `files` is inserted in the order listed, which
    // two of the rows depend on.
    struct Row {
        const char* name;
        json project_deadline;
        std::vector<std::pair<const char*, const char*>> files;  // role, bidDeadline fact ("" none)
        std::string check_date;                                  // "" today
        const char* status;                                      // of a licence that expires 2029-12-31
    };
    // The certificate runs to 2029-12-31, so a check date in 2030 gives expired and 2029-06-30
    // gives matched: the status confirms that the date shown is also the date used. The first row
    // is held against today, so its matched assumes a clock not past the end of 2029. The addendum
    // of the third row is listed first, which fits the rule that the role decides.
    const Row rows_in[] = {
        {"no deadline anywhere", nullptr, {{"main", ""}}, "", "matched"},
        {"the main file's deadline", nullptr, {{"main", "2030-01-21T09:20:00"}}, "2030-01-21", "expired"},
        // An addendum is published after the tender: the deadline it states is the one in force.
        {"an addendum's over the main file's", nullptr, {{"addendum", "2030-03-01T09:00:00"}, {"main", "2030-01-21T09:20:00"}},
         "2030-03-01", "expired"},
        {"the main file's over a later main file's", nullptr, {{"main", "2030-01-21T09:20:00"}, {"main", "2030-03-01T09:00:00"}},
         "2030-01-21", "expired"},
        {"an addendum's when the main file states none", nullptr, {{"main", ""}, {"addendum", "2030-03-01T09:00:00"}},
         "2030-03-01", "expired"},
        {"the project's own deadline wins", "2029-06-30T09:00:00", {{"main", "2030-01-21T09:20:00"}}, "2029-06-30",
         "matched"},
    };
    int n = 0;
    for (const auto& r : rows_in) {
        // Every row gets its own project and company, numbered by `n` in the names and credit
        // codes, so certificates and files of one row can't affect the next.
        int64_t p = new_project("项目丙" + std::to_string(++n), r.project_deadline);
        auto company = ok("company_create", {{"input",
                                              {{"name", "丙公司" + std::to_string(n)}, {"creditCode", "X" + std::to_string(n)}, {"legalPerson", "赵六"},
                                               {"regCapital", ""}, {"address", ""}, {"establishedAt", nullptr},
                                               {"businessScope", ""}, {"licenseImage", ""}}}})
                           .get<int64_t>();
        ok("tender_set_company", {{"id", p}, {"companyId", company}});
        ok("cert_create", {{"companyId", company},
                           {"input",
                            {{"name", "医疗器械经营许可证"}, {"certNo", ""}, {"issuer", ""}, {"issueDate", nullptr},
                             {"expireDate", "2029-12-31"}, {"imagePath", ""}}}});
        exec("INSERT INTO parse_result (project_id, category, title, content) VALUES (" + std::to_string(p) +
             ", 'qualification', '许可证', '投标人须具有有效的医疗器械经营许可证')");
        for (const auto& [role, deadline] : r.files) {
            // The facts are written as the JSON text stored with a tender file. An empty deadline
            // becomes an empty `facts` list: the file exists but states no deadline. Otherwise the
            // value keeps its time of day, and the report is expected to cut it, so
            // 2030-01-21T09:20:00 becomes 2030-01-21.
            std::string facts = *deadline ? std::string(R"({"facts":[{"key":"bidDeadline","label":"投标截止时间","value":")") +
                                                deadline + R"(","raw":"","anchor":1,"source":"rule","otherValue":""}]})"
                                          : std::string(R"({"facts":[]})");
            exec("INSERT INTO tender_file (project_id, file_name, file_role, facts_json) VALUES (" + std::to_string(p) +
                 ", 'f.pdf', '" + role + "', '" + facts + "')");
        }
        auto rep = ok("bid_qual_report", {{"projectId", p}});
        EXPECT_EQ(rep["checkDate"], r.check_date.empty() ? telka_desktop_lib::util::local_date_today() : r.check_date)
            << r.name;
        // This one is an `ASSERT` because the next check reads row 0, which must exist.
        ASSERT_EQ(rep["rows"].size(), 1u) << r.name;
        EXPECT_EQ(rep["rows"][0]["status"], r.status) << r.name << ": " << rep["rows"][0].dump();
    }
}

}  // namespace
}  // namespace cov_test
