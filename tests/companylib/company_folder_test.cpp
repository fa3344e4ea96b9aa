// A company's paperwork folder: the proposal for every file, and the import of
// the confirmed files into the records with copies in the data folder.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "store/folderscan/company_scan.hpp"
#include "support/command_env.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace {

using nlohmann::json;
namespace fsc = telka_desktop_lib::store::folderscan;
namespace fs = std::filesystem;

// Builds the entry by hand, with a made-up absolute path, so classification is tested from names
// alone and no file has to exist. The extension is stored without its dot, for example "pdf", and
// is empty when there is no dot.
fsc::ScannedFile scanned(const std::string& rel) {
    auto dot = rel.rfind('.');
    std::string ext = dot == std::string::npos ? "" : rel.substr(dot + 1);
    return {rel, "/x/" + rel, ext, 1};
}

// Classifies a file as a batch of one, so rules that look at neighbouring files cannot take
// effect.
fsc::CompanyScanItem classify_one(const std::string& rel) { return fsc::classify_company_files({scanned(rel)})[0]; }

TEST(CompanyScanNames, CleanNameGuessPersonFindYear) {
    EXPECT_EQ(fsc::clean_name("营业执照 (1).jpg"), "营业执照");
    EXPECT_EQ(fsc::clean_name("营业执照_副本2.png"), "营业执照");
    EXPECT_EQ(fsc::clean_name("营业执照_3.pdf"), "营业执照");
    EXPECT_EQ(fsc::clean_name("合同_2023.pdf"), "合同_2023");
    // Suffixes are stripped repeatedly, whatever their order: "(2)", then "_1", then "-副本", then
    // the outer spaces, leaving "资质". The four digits in "合同_2023" are kept because they are not a
    // short copy number.
    EXPECT_EQ(fsc::clean_name(" 资质 -副本_1 (2).jpg"), "资质");
    // Folders in the path survive cleaning. The import shows this when a staff pick has no title:
    // its kind becomes the whole cleaned path.
    EXPECT_EQ(fsc::clean_name("人员/张三/身份证 (1).jpg"), "人员/张三/身份证");
    // With the role and document words taken away, what remains is the person. "身份证" leaves
    // nothing, which gives nullopt and not an empty name.
    EXPECT_EQ(fsc::guess_person("项目经理张三毕业证书"), "张三");
    EXPECT_EQ(fsc::guess_person("身份证"), std::nullopt);
    EXPECT_EQ(fsc::guess_person("李四"), "李四");
    EXPECT_EQ(fsc::guess_person("欧阳小明明白"), std::nullopt);  // five characters
    EXPECT_EQ(fsc::find_year("2023年度审计报告"), "2023");
    // The year may sit inside a longer run of digits: "120256" contains "2025" from its second
    // digit on.
    EXPECT_EQ(fsc::find_year("编号120256"), "2025");
    EXPECT_EQ(fsc::find_year("审计报告"), "");
}

TEST(CompanyScanClassify, RulesInOrder) {
    // Rows are filled by position, so a new field must be added at the same place in every row.
    // All the fields but checked are compared as strings, and an empty one means the classifier
    // must leave it empty.
    struct Case {
        std::string rel, target, title, person, role, year, report;
        bool checked;
        std::string note;
    };
    const std::string no_role = fsc::kNoteNoRole;
    // Several rows would fit more than one rule and so fix the order. A licence under 人员/王五 stays
    // a staff paper. 资质文件/张三身份证.jpg takes the folder as the person, not the name in the file.
    // 一般纳税人完税证明 is a certificate although 2022完税证明 is a finance record. 身份证.jpg has no person to
    // attach to and stays unknown and unticked.
    const std::vector<Case> cases{
        {"张三身份证.jpg", "staff", "身份证", "张三", "", "", "", true, no_role},
        {"人员/李四/项目经理/毕业证书.png", "staff", "毕业证", "李四", "项目经理", "", "", true, ""},
        {"资质文件/张三身份证.jpg", "staff", "身份证", "资质文件", "", "", "", true, no_role},
        {"身份证.jpg", "unknown", "身份证", "", "", "", "", false, fsc::kNoteUnknown},
        {"人员/王五/营业执照.jpg", "staff", "其他证件", "王五", "", "", "", true, no_role},
        {"社保缴纳证明.pdf", "finance", "社保缴纳证明", "", "", "", "social", true, ""},
        {"一般纳税人完税证明.pdf", "cert", "一般纳税人完税证明", "", "", "", "", true, ""},
        {"2023年度审计报告.pdf", "finance", "2023年度审计报告", "", "", "2023", "audit", true, ""},
        {"审计报告.pdf", "finance", "审计报告", "", "", "", "audit", true, ""},
        {"2022完税证明.pdf", "finance", "2022完税证明", "", "", "2022", "tax", true, ""},
        {"业绩/01-施工合同-办公楼.pdf", "perf", "办公楼", "", "", "", "", true, ""},
        {"竣工验收报告.jpg", "perf", "竣工验收报告", "", "", "", "", true, ""},
        {"营业执照 (1).jpg", "license", "营业执照", "", "", "", "", true, ""},
        {"安全生产许可证.pdf", "cert", "安全生产许可证", "", "", "", "", true, ""},
        {"说明.docx", "unknown", "说明", "", "", "", "", false, fsc::kNoteNotImage},
        {"照片.heic", "unknown", "照片", "", "", "", "", false, fsc::kNoteNotImage},
        {"项目人员/安全员/赵六C证.jpg", "staff", "安全生产考核合格证", "赵六", "安全员", "", "", true, ""},
    };
    // The checks are non-fatal and print the path, so one run reports every row that differs.
    for (const auto& c : cases) {
        auto it = classify_one(c.rel);
        EXPECT_EQ(it.target, c.target) << c.rel;
        EXPECT_EQ(it.title, c.title) << c.rel;
        EXPECT_EQ(it.person, c.person) << c.rel;
        EXPECT_EQ(it.role, c.role) << c.rel;
        EXPECT_EQ(it.year, c.year) << c.rel;
        EXPECT_EQ(it.report_type, c.report) << c.rel;
        EXPECT_EQ(it.checked, c.checked) << c.rel;
        EXPECT_EQ(it.note, c.note) << c.rel;
    }
}

TEST(CompanyScanClassify, ImagesBesideASameNamedPdf) {
    // The four files go in as one batch because the PDF note depends on what else is in the list.
    // The first two are a PDF and a page image in a folder of the same name beside it; the last
    // has such a folder but no PDF next to it, so it gets the ordinary unknown note.
    auto items = fsc::classify_company_files(
        {scanned("资料/营业执照.pdf"), scanned("资料/营业执照/1.jpg"), scanned("营业执照.jpg"), scanned("其他/营业执照/2.jpg")});
    EXPECT_EQ(items[0].target, "license");
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[1].target, "unknown");
    EXPECT_FALSE(items[1].checked);
    EXPECT_EQ(items[1].note, "同目录已有「营业执照.pdf」，图片版默认不导入");
    EXPECT_TRUE(items[2].checked);  // no folder: never the PDF note
    EXPECT_EQ(items[3].note, fsc::kNoteUnknown);
}

// Holds a database environment and a separate source folder for each test. Unlike the asset tests,
// no company is created beforehand; a test that needs one makes it itself.
struct CompanyFolderFixture : ::testing::Test {
    vorla_test::CommandEnv env;
    fs::path dir = vorla_test::make_temp_dir("vorla-company-folder");

    // Returns the parsed answer, or a null json after a recorded failure, so later checks still
    // run and may fail as a consequence.
    json ok(const char* name, const json& args) {
        auto o = env.call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.ok ? json::parse(o.body) : json();
    }
    // The reverse of ok: success is the failure here, and the raw error text is returned for the
    // caller to compare.
    std::string fail(const char* name, const json& args) {
        auto o = env.call(name, args);
        EXPECT_FALSE(o.ok) << name << ": " << o.body;
        return o.body;
    }
    // Creates the parent folders first, since opening an ofstream does not. The temporary stream
    // closes at the end of the statement, so the bytes are on disk before a scan or import reads
    // them.
    void put(const std::string& rel, const std::string& bytes) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
    // Leaves out establishedAt altogether, so the command has to accept a missing key as well as a
    // null one.
    int64_t company(const std::string& name, const std::string& license = "") {
        return ok("company_create", {{"input",
                                      {{"name", name},
                                       {"creditCode", ""},
                                       {"legalPerson", ""},
                                       {"regCapital", ""},
                                       {"address", ""},
                                       {"businessScope", ""},
                                       {"licenseImage", license}}}})
            .get<int64_t>();
    }
    // Keys in extra are written last and replace the three basic ones if they share a name.
    static json pick(const std::string& rel, const std::string& target, const std::string& title,
                     const json& extra = json::object()) {
        json p{{"rel", rel}, {"target", target}, {"title", title}};
        for (auto& [k, v] : extra.items()) p[k] = v;
        return p;
    }
    // Returns the hash column alone, because the full sha256sum line also has the path, which
    // differs between a source and its copy.
    std::string sha(const fs::path& p) {
        return vorla_test::run_capture("sha256sum " + vorla_test::shell_quote(p.string()) + " | cut -d' ' -f1").second;
    }
};

TEST_F(CompanyFolderFixture, ScanProposesAndImportWritesRowsAndCopies) {
    put("营业执照.jpg", "licence-bytes");
    put("身份证/张三身份证.jpg", "id");
    put("人员/张三/项目经理/一级建造师证书.pdf", "%PDF-1.4 builder");
    put("人员/张三/社保证明.jpg", "social");
    put("业绩/01-施工合同-办公楼.pdf", "%PDF contract");
    put("证书/安全生产许可证.jpg", "p1");
    put("证书/安全生产许可证 (1).jpg", "p2");
    put("证书/安全生产许可证 (2).jpg", "p3");
    put("2023年度审计报告.pdf", "%PDF audit");
    put("说明.docx", "doc");
    put("资料/营业执照.pdf", "%PDF lic");
    put("资料/营业执照/1.jpg", "page");

    auto scan = ok("company_folder_scan", {{"dir", dir.string()}});
    ASSERT_TRUE(scan.contains("items"));
    // All twelve files are proposed, including the .docx that cannot be imported.
    EXPECT_EQ(scan["items"].size(), 12u);
    std::map<std::string, json> by_rel;
    // Indexed by relative path so that the checks do not depend on the order of the scan.
    for (auto& it : scan["items"]) by_rel[it["rel"]] = it;
    EXPECT_EQ(by_rel["营业执照.jpg"]["target"], "license");
    EXPECT_EQ(by_rel["人员/张三/项目经理/一级建造师证书.pdf"]["title"], "注册建造师证");
    EXPECT_EQ(by_rel["人员/张三/项目经理/一级建造师证书.pdf"]["role"], "项目经理");
    EXPECT_EQ(by_rel["说明.docx"]["note"], fsc::kNoteNotImage);
    EXPECT_FALSE(by_rel["资料/营业执照/1.jpg"]["checked"].get<bool>());
    auto raw = env.call("company_folder_scan", json{{"dir", dir.string()}}.dump());
    // Checks the raw text because parsing loses the key order: nlohmann's default json sorts its
    // keys. "rel" has to be the first key of an item.
    EXPECT_EQ(raw.body.rfind("{\"items\":[{\"rel\":", 0), 0u);

    int64_t co = company("甲建设");
    // The picks the front end sends: ticked rows that have a target.
    json picks = json::array();
    // Ten of the twelve proposals pass this filter. The .docx and the page image beside the PDF
    // are unticked and drop out.
    for (auto& it : scan["items"])
        if (it["checked"].get<bool>() && it["target"] != "unknown")
            picks.push_back(pick(it["rel"], it["target"], it["title"],
                                 {{"person", it["person"]}, {"role", it["role"]}, {"year", it["year"]},
                                  {"reportType", it["reportType"]}}));
    // Four picks the scan would not produce: a file that is not there, a type that is not
    // accepted, a name made of spaces, and an unknown target. The first three must be reported in
    // this order; the fourth is passed over without a count or a failure.
    picks.push_back(pick("不存在.jpg", "cert", "x"));
    picks.push_back(pick("说明.docx", "cert", "说明"));
    picks.push_back(pick("身份证/张三身份证.jpg", "staff", "身份证", {{"person", "  "}}));
    picks.push_back(pick("营业执照.jpg", "unknown", ""));
    auto res = ok("company_folder_import", {{"companyId", co}, {"dir", dir.string()}, {"picks", picks}});
    // Two licences are picked. The first fills the company's licence image, and the later one is
    // stored as a certificate.
    EXPECT_EQ(res["license"], true);
    EXPECT_EQ(res["certs"], 4);  // three numbered pages and the second licence
    EXPECT_EQ(res["perfs"], 1);
    EXPECT_EQ(res["finance"], 1);
    EXPECT_EQ(res["staffNew"], 1);
    // The three papers of 张三 come from different folders but share a person, so they give one new
    // staff record with three attachments.
    EXPECT_EQ(res["staffFiles"], 3);
    // A failed pick is reported by itself and does not stop the others, whose counts above are
    // complete.
    ASSERT_EQ(res["failed"].size(), 3u) << res.dump();
    EXPECT_EQ(res["failed"][0], "不存在.jpg：不在所选文件夹里");
    EXPECT_NE(res["failed"][1].get<std::string>().find("说明.docx：资料导入只接受 .jpg / .jpeg / .png / .bmp / .webp / .pdf"),
              std::string::npos);
    EXPECT_EQ(res["failed"][2], "身份证/张三身份证.jpg：没填姓名");

    auto certs = ok("cert_list", {{"companyId", co}});
    std::vector<std::string> names;
    for (auto& c : certs) names.push_back(c["name"]);
    // Sorted so the comparison does not depend on the list order. Certificates with the same
    // cleaned title are told apart by page: the first keeps the plain name and numbering starts at
    // 第2页.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"安全生产许可证", "安全生产许可证（第2页）", "安全生产许可证（第3页）",
                                               "营业执照"}));
    auto profile = ok("company_get_default", json::object());
    const fs::path stored = profile["licenseImage"].get<std::string>();
    EXPECT_EQ(stored.parent_path().filename(), std::to_string(co));
    EXPECT_EQ(stored.parent_path().parent_path().filename(), "company-files");
    // A stored name is a 32-character prefix, an underscore and the original file name; the cut at
    // 32 leaves the part that can be predicted.
    EXPECT_EQ(stored.filename().string().substr(32), "_营业执照.jpg");
    EXPECT_EQ(sha(stored), sha(dir / "营业执照.jpg"));

    auto staff = ok("staff_list", {{"companyId", co}});
    ASSERT_EQ(staff.size(), 1u);
    EXPECT_EQ(staff[0]["name"], "张三");
    // Only the path of the builder certificate has the role in it, yet it ends up as the title of
    // the shared record.
    EXPECT_EQ(staff[0]["title"], "项目经理");
    EXPECT_EQ(staff[0]["socialSecurity"], fsc::kSocialProvided);
    // Of three papers only the builder certificate is noted here. The social security proof sets
    // its own field, and the identity card is kept as an attachment alone.
    EXPECT_EQ(staff[0]["certInfo"], "注册建造师证");
    auto files = ok("staff_attachment_list", {{"staffId", staff[0]["id"]}});
    EXPECT_EQ(files.size(), 3u);
    auto perfs = ok("perf_list", {{"companyId", co}});
    EXPECT_EQ(perfs[0]["name"], "办公楼");
    EXPECT_EQ(perfs[0]["remark"], fsc::kPerfImportRemark);
    EXPECT_EQ(perfs[0]["amountUnit"], "wan");
    auto fin = ok("finance_list", {{"companyId", co}});
    EXPECT_EQ(fin[0]["year"], "2023");
    EXPECT_EQ(fin[0]["reportType"], "audit");
    // Every copy equals its source; failed picks left no copy behind.
    size_t copies = 0;
    // Certificates, licence image, contract, audit report and staff papers of one company share a
    // single folder, so counting its entries covers every kind.
    for (auto& e : fs::directory_iterator(stored.parent_path())) {
        ++copies;
        (void)e;
    }
    // Four certificates, the licence, one contract, one report and three staff papers: ten copies
    // for the ten picks that succeeded.
    EXPECT_EQ(copies, 4u + 1u + 1u + 1u + 3u);
}

// Both people exist before the import. It must find them by name, fill only what is empty, and add
// to the certificate notes without losing or repeating any.
TEST_F(CompanyFolderFixture, StaffPassKeepsWhatIsThereAndMergesNotes) {
    put("人员/张三/身份证.jpg", "a");
    put("人员/张三/建造师.jpg", "b");
    put("人员/李四/社保.jpg", "c");
    int64_t co = company("甲");
    {
        // A licence image from before (stored paths are not checked on listing).
        auto g = env.db().conn();
        // The path need not exist; a non-empty value is enough for the company to count as having
        // a licence, which the last import of this test depends on.
        ASSERT_TRUE(g.value().get().exec("UPDATE company_profile SET license_image='/old/licence.jpg'").ok());
    }
    ok("staff_create", {{"companyId", co},
                        {"input",
                         {{"name", "张三"}, {"title", ""}, {"idCard", ""}, {"socialSecurity", ""},
                          {"certInfo", "一级建造师; 安全B证"}, {"contractInfo", ""}}}});
    ok("staff_create", {{"companyId", co},
                        {"input",
                         {{"name", "李四"}, {"title", "技术负责人"}, {"idCard", ""}, {"socialSecurity", "另有说明"},
                          {"certInfo", ""}, {"contractInfo", ""}}}});
    // The first and last picks name the same file. It is attached twice, and the empty title of
    // the last one forces the kind to be derived from the path.
    json picks{pick("人员/张三/身份证.jpg", "staff", "身份证", {{"person", "张三"}, {"role", "项目经理"}}),
               pick("人员/张三/建造师.jpg", "staff", "注册建造师证", {{"person", "张三"}}),
               pick("人员/李四/社保.jpg", "staff", "社保证明", {{"person", "李四"}, {"role", "项目经理"}}),
               pick("人员/张三/身份证.jpg", "staff", "", {{"person", "张三"}})};
    auto res = ok("company_folder_import", {{"companyId", co}, {"dir", dir.string()}, {"picks", picks}});
    EXPECT_EQ(res["staffNew"], 0);
    EXPECT_EQ(res["staffFiles"], 4);
    auto staff = ok("staff_list", {{"companyId", co}});
    EXPECT_EQ(staff[0]["title"], "项目经理");
    // The kind of the last pick is its cleaned path, which is no plain kind.
    EXPECT_EQ(staff[0]["certInfo"], "一级建造师；安全B证；注册建造师证；人员/张三/身份证");
    EXPECT_EQ(staff[0]["socialSecurity"], "");
    // The pick for 李四 brings both a role and a social security proof, but his fields already have
    // text and are left as they were.
    EXPECT_EQ(staff[1]["title"], "技术负责人");
    EXPECT_EQ(staff[1]["socialSecurity"], "另有说明");
    auto files = ok("staff_attachment_list", {{"staffId", staff[0]["id"]}});
    // Three of the four attachments belong to 张三, in pick order; the fourth went to 李四.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[2]["kind"], "人员/张三/身份证");
    // A licence into a company that has one becomes a certificate.
    put("营业执照.jpg", "l");
    res = ok("company_folder_import",
             {{"companyId", co}, {"dir", dir.string()}, {"picks", {pick("营业执照.jpg", "license", "营业执照")}}});
    EXPECT_EQ(res["license"], false);
    EXPECT_EQ(res["certs"], 1);
}

// These errors reject the whole call, in contrast to a bad single pick, which is listed under
// failed while the rest goes on.
TEST_F(CompanyFolderFixture, WholeCallRefusals) {
    put("a.jpg", "x");
    EXPECT_EQ(fail("company_folder_import",
                   {{"companyId", 999}, {"dir", dir.string()}, {"picks", {pick("a.jpg", "cert", "a")}}}),
              "所选企业不存在或已删除");
    // No company with id 1 was created either, yet the error is about the target. The arguments
    // are decoded before the company is looked up, so one bad target refuses the entire list.
    std::string bad = fail("company_folder_import",
                           {{"companyId", 1}, {"dir", dir.string()}, {"picks", {pick("a.jpg", "photo", "a")}}});
    EXPECT_NE(bad.find("unknown variant `photo`"), std::string::npos) << bad;
    EXPECT_FALSE(env.call("company_folder_scan", json{{"dir", (dir / "missing").string()}}).ok);
    auto empty = vorla_test::make_temp_dir("vorla-company-empty");
    // An empty folder is a valid scan with no items; only a missing one is an error.
    auto scan = ok("company_folder_scan", {{"dir", empty.string()}});
    EXPECT_TRUE(scan["items"].empty());
}

TEST(CompanyScans, SavedScansAreNewFilesEachTime) {
    auto data = vorla_test::make_temp_dir("vorla-company-scans");
    // The same kind and bytes are saved twice on purpose: the second save must get its own file
    // and not overwrite or reuse the first.
    auto a = telka_desktop_lib::commands::save_company_scan_into(data, "cert", {1, 2, 3});
    auto b = telka_desktop_lib::commands::save_company_scan_into(data, "cert", {1, 2, 3});
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(*a, *b);
    EXPECT_EQ(fs::path(*a).parent_path(), data / "company-scans");
    EXPECT_EQ(fs::path(*a).filename().string().rfind("cert-", 0), 0u);
    EXPECT_EQ(fs::file_size(*a), 3u);
    // An ordinary file stands where a directory is needed, so creating company-scans below it
    // fails whatever the user's permissions are.
    std::ofstream(data / "blocked") << "x";
    auto c = telka_desktop_lib::commands::save_company_scan_into(data / "blocked", "cert", {1});
    ASSERT_FALSE(c.ok());
    // Only the prefix is compared, since the rest of the message may differ between systems.
    EXPECT_EQ(c.error().rfind("创建扫描件目录失败: ", 0), 0u);
}

}  // namespace
