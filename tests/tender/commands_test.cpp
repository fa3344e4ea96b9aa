// The tender, company and dictionary commands as the front end calls them:
// through the dispatcher, with JSON arguments, on a real database file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/tender.hpp"
#include "fixture.hpp"
#include "ipc/dispatch.hpp"
#include "ipc/app_state.hpp"
#include "store/records/company.hpp"
#include "store/records/folderscan.hpp"
#include "support/seed.hpp"

namespace ipc = telka_desktop_lib::ipc;
namespace store = telka_desktop_lib::store;
using nlohmann::json;
using namespace tender_test;

namespace {

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

class Commands : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        saved_tmp_ = std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
        fs::create_directories(root_ / "tmp");
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        work_ = root_ / "work";
        fs::create_directories(work_);
    }
    void TearDown() override {
        if (saved_tmp_) ::setenv("TMPDIR", saved_tmp_->c_str(), 1);
        else ::unsetenv("TMPDIR");
        // Viewing copies are read-only; make them removable.
        sh("chmod -R u+w " + q(root_));
        Env::TearDown();
    }
    ipc::Outcome call(const std::string& name, const json& args) {
        return env_->call(name, args);
    }
    // The answer's JSON text as written (member order included).
    std::string raw(const std::string& name, const json& args) {
        auto o = call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.body;
    }
    json ok(const std::string& name, const json& args) {
        auto o = call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.ok ? json::parse(o.body) : json();
    }
    std::string fail(const std::string& name, const json& args) {
        auto o = call(name, args);
        EXPECT_FALSE(o.ok) << name << " answered " << o.body;
        return o.body;
    }
    json project_input(const std::string& name) {
        return vorla_test::project_input(name, "ZB-1", {{"category", "工程"}, {"owner", "张三"}, {"status", "进行中"}});
    }
    json company_input(const std::string& name, const std::string& code = "") {
        return vorla_test::company_input(name, code);
    }
    int64_t new_project(const std::string& name = "项目") {
        return ok("tender_create_project", {{"input", project_input(name)}}).get<int64_t>();
    }
    // Python's zipfile writing names as GBK bytes without the UTF-8 flag.
    void py_zip(const fs::path& out, const std::string& entries_py) {
        write_bytes(work_ / "mk.py", R"(
import zipfile, os, sys
class GbkInfo(zipfile.ZipInfo):
    __slots__ = ()
    def _encodeFilenameFlags(self):
        return self.filename.encode('gbk'), self.flag_bits & ~0x800
def add(z, name, data, method=zipfile.ZIP_DEFLATED):
    zi = GbkInfo(name)
    zi.compress_type = method
    z.writestr(zi, data, compresslevel=1)
with zipfile.ZipFile(sys.argv[1], 'w') as z:
)" + entries_py);
        auto [rc, out_text] = sh("/usr/bin/python3 " + q(work_ / "mk.py") + " " + q(out));
        ASSERT_EQ(rc, 0) << out_text;
    }
    size_t entries_in(const fs::path& d) {
        size_t n = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(d, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            ++n;
        return n;
    }

    std::optional<std::string> saved_tmp_;
    fs::path work_;
};

TEST_F(Commands, ProjectsThroughTheCommandTable) {
    int64_t a = new_project("甲项目");
    ok("tender_update_project", {{"id", a}, {"input", project_input("甲项目改")}});
    new_project("乙项目");
    auto all = ok("tender_list_projects", json::object());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["name"], "乙项目");  // no deadlines: newest first
    EXPECT_EQ(all[0]["derivedStage"], "待上传招标文件");
    EXPECT_EQ(ok("tender_list_projects", {{"filter", nullptr}}).size(), 2u);
    auto some = ok("tender_list_projects", {{"filter", {{"keyword", "改"}, {"owner", nullptr}}}});
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0]["id"], a);

    EXPECT_EQ(fail("tender_create_project", {{"input", json::object()}}),
              "invalid args `input` for command `tender_create_project`: missing field `code`");
    auto bad_budget = project_input("x");
    bad_budget["budget"] = "120";
    EXPECT_NE(fail("tender_create_project", {{"input", bad_budget}}).find("invalid type: string \"120\""),
              std::string::npos);
    EXPECT_EQ(fail("tender_update_project", {{"id", 999}, {"input", project_input("x")}}), "项目不存在或已删除");
    // Deleting an id that matches no row succeeds and changes nothing.
    const int64_t kept = ok("tender_list_projects", json::object()).size();
    EXPECT_TRUE(ok("tender_delete_project", {{"id", 999}}).is_null());
    EXPECT_EQ(static_cast<int64_t>(ok("tender_list_projects", json::object()).size()), kept);
}

TEST_F(Commands, DefaultCompanySwitchPinsFollowersAndDeleteIsGuarded) {
    int64_t A = ok("company_create", {{"input", company_input(" 甲公司 ", "91A")}}).get<int64_t>();
    int64_t B = ok("company_create", {{"input", company_input("乙公司")}}).get<int64_t>();
    int64_t C = ok("company_create", {{"input", company_input("丙公司")}}).get<int64_t>();
    EXPECT_EQ(fail("company_create", {{"input", company_input("别名", "91A")}}),
              "已有企业「甲公司」（名称或统一社会信用代码相同），不用重复新建");
    EXPECT_EQ(fail("company_create", {{"input", company_input("\u3000 ")}}), "企业名称不能为空");
    EXPECT_EQ(ok("company_get_default", json::object())["id"], A);
    EXPECT_EQ(ok("company_get_default", json::object())["isDefault"], 1);

    int64_t follows = new_project("跟随本单位");
    int64_t bound = ok("tender_create_project", {{"input", project_input("绑定丙")}, {"companyId", C}}).get<int64_t>();
    EXPECT_EQ(ok("company_for_project", {{"projectId", follows}})["id"], A);

    ok("company_set_default", {{"id", B}});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM company_profile WHERE is_default=1"), 1);
    EXPECT_EQ(scalar("SELECT id FROM company_profile WHERE is_default=1"), B);
    EXPECT_EQ(scalar("SELECT company_id FROM tender_project WHERE id=" + std::to_string(follows)), A);
    EXPECT_EQ(scalar("SELECT company_id FROM tender_project WHERE id=" + std::to_string(bound)), C);
    auto list = ok("company_list", json::object());
    EXPECT_EQ(list[0]["id"], B);

    // Setting the current default again writes nothing.
    exec("INSERT INTO tender_project(name) VALUES('新项目')");
    ok("company_set_default", {{"id", B}});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tender_project WHERE company_id IS NULL"), 1);

    EXPECT_EQ(fail("company_delete", {{"id", B}}), "「乙公司」是本单位，不能删除；要删请先把别的企业设为本单位");
    ok("tender_set_company", {{"id", bound}, {"companyId", A}});
    exec("INSERT INTO material(category,title,company_id) VALUES('case','素材'," + std::to_string(A) + ")");
    EXPECT_EQ(fail("company_delete", {{"id", A}}),
              "「甲公司」还在使用：2 个项目以它为投标人，1 条素材归它。请先改掉这些归属再删除");
    ok("company_delete", {{"id", C}});
    EXPECT_EQ(fail("company_delete", {{"id", C}}), "企业不存在或已删除");
    EXPECT_EQ(fail("company_set_default", {{"id", C}}), "所选企业不存在或已删除");
    auto [rc, fk] = sh("sqlite3 " + q(db_path_) + " 'PRAGMA foreign_key_check'");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(fk, "");
}

TEST_F(Commands, SetDefaultMarksAnUnmarkedLowestId) {
    exec("INSERT INTO company_profile(name,is_default) VALUES('甲',0),('乙',0)");
    exec("INSERT INTO tender_project(name) VALUES('p')");
    EXPECT_EQ(ok("company_get_default", json::object())["name"], "甲");
    ok("company_set_default", {{"id", 1}});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM company_profile WHERE is_default=1"), 1);
    EXPECT_EQ(scalar("SELECT id FROM company_profile WHERE is_default=1"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tender_project WHERE company_id IS NULL"), 1);  // nothing pinned
}

TEST_F(Commands, SaveProfileNeedsAnExistingId) {
    int64_t id = ok("company_save_profile", {{"input", company_input("首家")}}).get<int64_t>();
    EXPECT_EQ(scalar("SELECT is_default FROM company_profile WHERE id=" + std::to_string(id)), 1);
    EXPECT_EQ(ok("company_save_profile", {{"id", nullptr}, {"input", company_input("首家改")}}).get<int64_t>(), id);
    EXPECT_EQ(text("SELECT name FROM company_profile"), "首家改");
    EXPECT_EQ(fail("company_save_profile", {{"id", 999}, {"input", company_input("x")}}), "企业不存在或已删除");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM company_profile"), 1);
    EXPECT_TRUE(ok("company_for_project", {{"projectId", new_project()}}).is_object());
    EXPECT_EQ(fail("company_for_project", {{"projectId", 999}}), "项目不存在或已删除");
}

TEST_F(Commands, StaffIdentityCardIsSealedAndNeverLostToAnEmptyEdit) {
    int64_t company = ok("company_create", {{"input", company_input("甲")}}).get<int64_t>();
    json staff = {{"name", "王五"}, {"title", "项目经理"}, {"idCard", "110101199003071234"},
                  {"socialSecurity", ""}, {"certInfo", "一级建造师"}, {"contractInfo", ""}};
    int64_t id = ok("staff_create", {{"companyId", company}, {"input", staff}}).get<int64_t>();
    std::string stored = text("SELECT id_card_enc FROM staff");
    EXPECT_EQ(stored.find("110101199003071234"), std::string::npos);
    EXPECT_FALSE(stored.empty());
    auto list = ok("staff_list", {{"companyId", company}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["idCard"], "110101199003071234");
    EXPECT_EQ(list[0]["idCardLocked"], false);

    staff["idCard"] = "";
    int64_t empty = ok("staff_create", {{"companyId", company}, {"input", staff}}).get<int64_t>();
    EXPECT_EQ(text("SELECT id_card_enc FROM staff WHERE id=" + std::to_string(empty)), "");

    // A number sealed under a key this machine does not have.
    std::string foreign = "VlNGMgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    exec("UPDATE staff SET id_card_enc='" + foreign + "' WHERE id=" + std::to_string(id));
    list = ok("staff_list", {{"companyId", company}});
    EXPECT_EQ(list[0]["idCard"], "");
    EXPECT_EQ(list[0]["idCardLocked"], true);
    staff["title"] = "总工";
    ok("staff_update", {{"id", id}, {"input", staff}});
    EXPECT_EQ(text("SELECT id_card_enc FROM staff WHERE id=" + std::to_string(id)), foreign);
    EXPECT_EQ(text("SELECT title FROM staff WHERE id=" + std::to_string(id)), "总工");
    staff["idCard"] = "220101199001011111";
    ok("staff_update", {{"id", id}, {"input", staff}});
    EXPECT_EQ(ok("staff_list", {{"companyId", company}})[0]["idCard"], "220101199001011111");
    EXPECT_EQ(fail("staff_update", {{"id", 999}, {"input", staff}}), "人员不存在");

    exec("INSERT INTO staff_attachment(staff_id,kind,file_path,created_at) VALUES(" + std::to_string(id) +
         ",'身份证','/x.png','t')");
    EXPECT_EQ(ok("staff_attachment_list", {{"staffId", id}}).size(), 1u);
    ok("staff_delete", {{"id", id}});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM staff_attachment"), 0);
}

TEST_F(Commands, CertificatesPerformanceAndFinance) {
    int64_t co = ok("company_create", {{"input", company_input("甲")}}).get<int64_t>();
    auto cert = [&](const std::string& name, json expire) {
        return ok("cert_create", {{"companyId", co},
                                  {"input", {{"name", name}, {"certNo", "N"}, {"issuer", "I"}, {"imagePath", ""},
                                             {"expireDate", expire}}}})
            .get<int64_t>();
    };
    cert("无期", nullptr);
    cert("晚", "2030-01-01");
    cert("空", "");
    cert("早", "2020-01-01");
    auto list = ok("cert_list", {{"companyId", co}});
    std::vector<std::string> names;
    for (auto& c : list) names.push_back(c["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"空", "早", "晚", "无期"}));
    EXPECT_TRUE(list[3]["issueDate"].is_null());
    EXPECT_PRED2(starts_with, raw("cert_list", {{"companyId", co}}),
              "[{\"id\":3,\"companyId\":1,\"name\":\"空\",\"certNo\":\"N\",\"issuer\":\"I\",\"issueDate\":null,"
              "\"expireDate\":\"\",");
    EXPECT_NE(fail("cert_create", {{"companyId", 999}, {"input", {{"name", "x"}, {"certNo", ""}, {"issuer", ""},
                                                                  {"imagePath", ""}}}})
                  .find("新建证书失败: FOREIGN KEY constraint failed"),
              std::string::npos);
    EXPECT_EQ(fail("cert_update", {{"id", 999}, {"input", {{"name", "x"}, {"certNo", ""}, {"issuer", ""},
                                                           {"imagePath", ""}}}}),
              "证书不存在");

    json perf = {{"name", "某工程"}, {"amount", 1200}, {"amountUnit", " YUAN "}, {"perfDate", "2024-05-01"},
                 {"category", "工程"}, {"proofPath", ""}, {"remark", ""}};
    ok("perf_create", {{"companyId", co}, {"input", perf}});
    perf.erase("amountUnit");
    perf.erase("amount");
    perf["perfDate"] = nullptr;
    ok("perf_create", {{"companyId", co}, {"input", perf}});
    auto perfs = ok("perf_list", {{"companyId", co}});
    ASSERT_EQ(perfs.size(), 2u);
    EXPECT_EQ(perfs[0]["amountUnit"], "yuan");
    EXPECT_EQ(perfs[1]["amountUnit"], "wan");
    EXPECT_TRUE(perfs[1]["amount"].is_null());
    perf["amountUnit"] = nullptr;
    EXPECT_NE(fail("perf_create", {{"companyId", co}, {"input", perf}}).find("invalid type: null"), std::string::npos);

    json fin = {{"year", "2023"}, {"reportType", "audit"}, {"filePath", ""}, {"summaryJson", "{}"}};
    ok("finance_create", {{"companyId", co}, {"input", fin}});
    fin["year"] = "999";
    ok("finance_create", {{"companyId", co}, {"input", fin}});
    auto fins = ok("finance_list", {{"companyId", co}});
    EXPECT_EQ(fins[0]["year"], "999");  // years compare as text
    EXPECT_EQ(fail("finance_update", {{"id", 999}, {"input", fin}}), "财务记录不存在");
    fin["year"] = 2024;
    EXPECT_NE(fail("finance_create", {{"companyId", co}, {"input", fin}}).find("invalid type: integer `2024`"),
              std::string::npos);
    ok("finance_delete", {{"id", 999}});
}

TEST_F(Commands, ExpiringCertificatesUseTheLocalDate) {
    int64_t co = ok("company_create", {{"input", company_input("甲")}}).get<int64_t>();
    // Zones 26 hours apart never share a calendar date.
    for (const char* tz : {"Pacific/Kiritimati", "Etc/GMT+12"}) {
        ::setenv("TZ", tz, 1);
        ::tzset();
        auto [rc, today] = sh(std::string("TZ=") + tz + " date +%F");
        ASSERT_EQ(rc, 0);
        today.pop_back();
        exec("DELETE FROM cert");
        for (std::string d : {today, today + "T00:00:00", std::string("2000-01-01")})
            exec("INSERT INTO cert(company_id,name,expire_date) VALUES(" + std::to_string(co) + ",'" + d + "','" + d + "')");
        exec("INSERT INTO cert(company_id,name,expire_date) VALUES(" + std::to_string(co) + ",'空','')");
        exec("INSERT INTO cert(company_id,name) VALUES(" + std::to_string(co) + ",'无')");
        for (int64_t days : {0, -5}) {
            auto list = ok("cert_expiring", {{"withinDays", days}});
            std::vector<std::string> names;
            for (auto& c : list) names.push_back(c["name"]);
            EXPECT_EQ(names, (std::vector<std::string>{"2000-01-01", today})) << tz;
        }
        EXPECT_EQ(ok("cert_expiring", {{"withinDays", 1}}).size(), 3u) << tz;
    }
    ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(store::company::cutoff_date("2026-12-31", 1), "2027-01-01");
    EXPECT_EQ(store::company::cutoff_date("2024-02-28", 1), "2024-02-29");
    EXPECT_EQ(store::company::cutoff_date("2026-12-16", INT64_MAX), "9999-12-31");
    EXPECT_EQ(ok("cert_expiring", {{"withinDays", INT64_MAX}}).size(), 3u);
}

TEST_F(Commands, Dictionaries) {
    EXPECT_EQ(ok("dict_list", json::object()).size(), 13u);
    auto stages = ok("dict_list", {{"dictType", "项目阶段"}});
    std::vector<std::string> keys;
    for (auto& e : stages) keys.push_back(e["dictKey"]);
    EXPECT_EQ(keys, (std::vector<std::string>{"解析", "编制", "定稿", "已开标"}));
    json dup = {{"dictType", "招标类型"}, {"dictKey", " 货物 "}, {"dictValue", "货物"}};
    EXPECT_EQ(fail("dict_create", {{"input", dup}}), "该分类下已存在同名键");
    dup["dictType"] = "其他";
    int64_t id = ok("dict_create", {{"input", dup}}).get<int64_t>();
    auto created = ok("dict_list", {{"dictType", "其他"}});
    EXPECT_EQ(created[0]["dictKey"], "货物");
    EXPECT_EQ(created[0]["sortOrder"], 0);
    EXPECT_EQ(created[0]["enabled"], 1);
    json blank = {{"dictType", "其他"}, {"dictKey", "  "}, {"dictValue", ""}};
    EXPECT_EQ(fail("dict_create", {{"input", blank}}), "分类与键不能为空");
    EXPECT_EQ(fail("dict_update", {{"id", id}, {"input", blank}}), "分类与键不能为空");
    json clash = {{"dictType", "招标类型"}, {"dictKey", "工程"}, {"dictValue", "x"}};
    EXPECT_EQ(fail("dict_update", {{"id", id}, {"input", clash}}), "该分类下已存在同名键");
    json off = {{"dictType", "其他"}, {"dictKey", "k"}, {"dictValue", "v"}, {"enabled", true}};
    EXPECT_NE(fail("dict_create", {{"input", off}}).find("invalid type: boolean `true`"), std::string::npos);
    off["enabled"] = 0;
    ok("dict_update", {{"id", id}, {"input", off}});
    EXPECT_EQ(ok("dict_list", {{"dictType", "其他"}})[0]["enabled"], 0);
    ok("dict_delete", {{"id", id}});
    ok("dict_delete", {{"id", id}});
}

TEST_F(Commands, UploadIsGuardedAndDeduplicated) {
    int64_t pid = new_project();
    write_bytes(work_ / "说明.txt", "x");
    EXPECT_EQ(fail("tender_save_file", {{"projectId", pid}, {"fileKind", "tender"}, {"srcPath", (work_ / "说明.txt").string()}}),
              "招标文件上传只接受 .pdf / .ofd / .docx / .doc / .xls / .xlsx 类型的文件，当前是「.txt」，已拒绝");
    write_bytes(work_ / "招标文件.pdf", tiny_pdf("tender"));
    json args = {{"projectId", pid}, {"fileKind", "tender"}, {"srcPath", (work_ / "招标文件.pdf").string()}};
    auto first = ok("tender_save_file", args);
    EXPECT_EQ(first["deduped"], false);
    EXPECT_EQ(first["file"]["sha256"], sh("sha256sum " + q(work_ / "招标文件.pdf")).second.substr(0, 64));
    auto second = ok("tender_save_file", args);
    EXPECT_EQ(second["deduped"], true);
    EXPECT_EQ(second["dedupOf"], "招标文件.pdf");
    EXPECT_EQ(second["file"]["id"], first["file"]["id"]);
    auto files = ok("tender_list_files", {{"projectId", pid}});
    EXPECT_EQ(files.size(), 1u);
    ok("tender_set_file_role", {{"id", first["file"]["id"]}, {"role", "qa"}});
    EXPECT_EQ(ok("tender_list_files", {{"projectId", pid}})[0]["fileRole"], "qa");
    EXPECT_EQ(ok("tender_list_projects", json::object())[0]["derivedStage"], "待解析");
    ok("tender_delete_file", {{"id", first["file"]["id"]}});
    EXPECT_FALSE(fs::exists(first["file"]["filePath"].get<std::string>()));
}

TEST_F(Commands, ZipListAndImport) {
    int64_t pid = new_project();
    py_zip(work_ / "招标.zip", R"(
    add(z, '招标文件/', b'')
    add(z, '招标文件/第一册 招标文件.pdf', b'%PDF-1.4 first')
    add(z, '__MACOSX/招标文件/._第一册 招标文件.pdf', b'junk')
    add(z, '招标文件/.DS_Store', b'junk')
    add(z, '招标文件/COM1.pdf', b'%PDF-1.4 reserved')
    add(z, '招标文件/答疑.docx', b'PK docx')
    add(z, '清单.xlsx', b'sheet')
)");
    auto list = ok("tender_zip_list", {{"srcPath", (work_ / "招标.zip").string()}});
    ASSERT_EQ(list.size(), 4u) << list.dump();
    EXPECT_EQ(list[0]["name"], "第一册 招标文件.pdf");
    EXPECT_PRED2(starts_with, raw("tender_zip_list", {{"srcPath", (work_ / "招标.zip").string()}}), "[{\"index\":1,\"name\":\"第一册 招标文件.pdf\",\"size\":14,\"supported\":true,\"note\":\"\"},");
    EXPECT_EQ(list[3]["note"], "不是招标文件格式");
    // unzip agrees on the number of entries
    auto [rc, count] = sh("unzip -Z1 " + q(work_ / "招标.zip") + " | wc -l");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(std::stoi(count), 7);

    // The second of three cannot be saved: the first stays, the third is not tried.
    auto e = fail("tender_zip_import", {{"projectId", pid}, {"srcPath", (work_ / "招标.zip").string()},
                                        {"indices", {1, 4, 5}}});
    EXPECT_EQ(e, "包内条目名非法（Windows 保留设备名）：COM1.pdf");
    auto files = ok("tender_list_files", {{"projectId", pid}});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["fileName"], "第一册 招标文件.pdf");
    EXPECT_EQ(entries_in(data_dir() / ".staging"), 0u);

    auto saved = ok("tender_zip_import", {{"projectId", pid}, {"srcPath", (work_ / "招标.zip").string()},
                                          {"indices", {5, 1}}});
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["deduped"], false);
    EXPECT_EQ(saved[0]["file"]["fileName"], "答疑.docx");
    EXPECT_EQ(saved[1]["deduped"], true);
    EXPECT_EQ(ok("tender_zip_import", {{"projectId", pid}, {"srcPath", (work_ / "招标.zip").string()},
                                       {"indices", json::array()}}),
              json::array());
    EXPECT_EQ(fail("tender_zip_import", {{"projectId", pid}, {"srcPath", (work_ / "招标.zip").string()},
                                         {"indices", {6}}}),
              "压缩包第 6 项不能导入");
    EXPECT_EQ(fail("tender_zip_list", {{"srcPath", (work_ / "mk.py").string()}}),
              "招标文件压缩包只接受 .zip 类型的文件，当前是「.py」，已拒绝");
}

TEST_F(Commands, ZipImportOverTheBudgetSavesNothing) {
    int64_t pid = new_project();
    // One 290 MiB entry of sparse noise (about 100:1, inside the ratio limit);
    // taking it four times passes the 1 GiB budget on the fourth.
    py_zip(work_ / "big.zip", R"(
    block = bytearray()
    for i in range(64):
        block += os.urandom(24) + bytes(4072)
    block = bytes(block)
    data = block * (290 * 1024 * 1024 // len(block))
    add(z, '第一册.pdf', data)
)");
    // Unpack into memory-backed storage when there is some: a gibibyte of
    // writes is the point of the test, not the disk.
    std::optional<fs::path> shm;
    if (fs::is_directory("/dev/shm")) {
        std::string tmpl = "/dev/shm/vorla-tender-XXXXXX";
        if (::mkdtemp(tmpl.data())) {
            shm = tmpl;
            ::setenv("XDG_DATA_HOME", tmpl.c_str(), 1);
        }
    }
    fs::path staging_root = (shm ? *shm : env_->home().data_home()) / "com.pelvanor.vorla" / ".staging";
    auto e = fail("tender_zip_import", {{"projectId", pid}, {"srcPath", (work_ / "big.zip").string()},
                                        {"indices", {0, 0, 0, 0}}});
    EXPECT_EQ(e, "选中的文件解压后超过总上限 1.0 GB，请分批导入");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tender_file"), 0);
    EXPECT_TRUE(fs::exists(staging_root));
    EXPECT_EQ(entries_in(staging_root), 0u);
    if (shm) {
        ::setenv("XDG_DATA_HOME", env_->home().data_home().c_str(), 1);
        fs::remove_all(*shm);
    }
}

TEST_F(Commands, OpenSourceMakesReadOnlyPrivateCopies) {
    // A stand-in for the desktop opener that records what it was asked to open.
    fs::create_directories(work_ / "bin");
    write_bytes(work_ / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (work_ / "opened.txt").string() + "'\n");
    fs::permissions(work_ / "bin" / "xdg-open", fs::perms::owner_all);
    std::string old_path = std::getenv("PATH");
    ::setenv("PATH", ((work_ / "bin").string() + ":" + old_path).c_str(), 1);

    int64_t pid = new_project();
    write_bytes(work_ / "招标 文件.pdf", tiny_pdf("open me"));
    auto saved = ok("tender_save_file", {{"projectId", pid}, {"fileKind", "tender"},
                                         {"srcPath", (work_ / "招标 文件.pdf").string()}});
    int64_t fid = saved["file"]["id"];
    ok("tender_open_source", {{"fileId", fid}});
    ok("tender_open_source", {{"fileId", fid}});
    auto lines = [&] {
        std::string t = read_bytes(work_ / "opened.txt");
        return std::count(t.begin(), t.end(), '\n');
    };
    for (int i = 0; i < 250 && lines() < 2; ++i) ::usleep(20000);
    std::string opened = read_bytes(work_ / "opened.txt");
    auto nl = opened.find('\n');
    ASSERT_NE(nl, std::string::npos);
    fs::path one = opened.substr(0, nl), two = opened.substr(nl + 1, opened.size() - nl - 2);
    EXPECT_NE(one.parent_path(), two.parent_path());
    EXPECT_EQ(one.filename(), "招标 文件.pdf");
    EXPECT_EQ(read_bytes(one), tiny_pdf("open me"));
    EXPECT_EQ(fs::status(one).permissions() & fs::perms::owner_write, fs::perms::none);
    fs::path root = fs::path(root_ / "tmp" / "vorla-source");
    EXPECT_EQ(one.parent_path().parent_path(), root);
    EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);

    write_bytes(work_ / "清单.xlsx", "sheet");
    auto list = ok("tender_save_file", {{"projectId", pid}, {"fileKind", "purchase_list"},
                                        {"srcPath", (work_ / "清单.xlsx").string()}});
    EXPECT_EQ(fail("tender_open_source", {{"fileId", list["file"]["id"]}}), "这种格式不支持直接打开");
    exec("INSERT INTO tender_file(project_id,file_name) VALUES(" + std::to_string(pid) + ",'丢失.pdf')");
    EXPECT_EQ(fail("tender_open_source", {{"fileId", db().last_insert_rowid()}}),
              "该文件没有本地副本（可能来自导入的项目包且导出时源文件已丢失）");
    EXPECT_EQ(fail("tender_open_source", {{"fileId", 999}}), "文件不存在: Query returned no rows");

    // Start-up removes the copies of earlier runs.
    telka_desktop_lib::commands::remove_old_source_copies();
    EXPECT_TRUE(fs::exists(root));
    EXPECT_EQ(entries_in(root), 0u);
    ::setenv("PATH", old_path.c_str(), 1);
}

}  // namespace

namespace acceptance_cases {
struct TextArgCase {
    const char* command;
    const char* args;  // sent as written: member order is the text's own
    const char* want;
};
}  // namespace acceptance_cases

TEST_F(Commands, ArgumentRecordsAreCheckedInKeyOrderAndFiltersByLength) {
    using acceptance_cases::TextArgCase;
    const TextArgCase cases[] = {
        // Several wrong members: the first by ascending key decides.
        {"tender_create_project",
         R"({"input":{"code":1,"budget":"12","name":"x","category":"","owner":"","stage":"","status":"","remark":""}})",
         "invalid args `input` for command `tender_create_project`: invalid type: string \"12\", expected f64"},
        {"tender_create_project",
         R"({"input":{"status":false,"remark":2,"code":"c","name":"x","category":"","owner":"","stage":"","budget":1}})",
         "invalid args `input` for command `tender_create_project`: invalid type: integer `2`, expected a string"},
        {"tender_create_project",
         R"({"input":{"zz":1,"name":3,"category":4,"code":"c","owner":"","stage":"","status":"","remark":""}})",
         "invalid args `input` for command `tender_create_project`: invalid type: integer `4`, expected a string"},
        // Array-form filters shorter than the record.
        {"tender_list_projects", R"({"filter":[]})",
         "invalid args `filter` for command `tender_list_projects`: invalid length 0, expected struct ProjectFilter "
         "with 3 elements"},
        {"tender_list_projects", R"({"filter":["a",null]})",
         "invalid args `filter` for command `tender_list_projects`: invalid length 2, expected struct ProjectFilter "
         "with 3 elements"},
        {"tender_list_projects", R"({"filter":[null,null,null,null]})",
         "invalid args `filter` for command `tender_list_projects`: invalid length 4, expected fewer elements in array"},
    };
    for (const auto& c : cases) {
        auto o = env_->call(c.command, std::string(c.args));
        EXPECT_FALSE(o.ok) << c.args;
        EXPECT_EQ(o.body, c.want) << c.args;
    }
    // A full-length array filter still reads.
    auto o = env_->call("tender_list_projects", std::string(R"({"filter":[null,"",null]})"));
    EXPECT_TRUE(o.ok) << o.body;
}

// Outside text is matched literally by the project filter, refused past its
// field cap, and a missing project leaves no folder behind.
TEST_F(Commands, KeywordFilterMatchesPercentAndUnderscoreLiterally) {
    for (const char* name : {"利润率 100% 项目", "普通项目", "A_B 工程", "AxB 工程"})
        ok("tender_create_project", {{"input", project_input(name)}});
    struct Case {
        const char* keyword;
        std::vector<std::string> names;
    };
    for (const Case& c : std::vector<Case>{{"%", {"利润率 100% 项目"}},
                                           {"_", {"A_B 工程"}},
                                           {"A_B", {"A_B 工程"}},
                                           {"100%", {"利润率 100% 项目"}},
                                           {"\\", {}},
                                           {"工程", {"A_B 工程", "AxB 工程"}}}) {
        SCOPED_TRACE(c.keyword);
        auto list = ok("tender_list_projects", {{"filter", {{"keyword", c.keyword}}}});
        std::vector<std::string> got;
        for (const auto& p : list) got.push_back(p["name"].get<std::string>());
        std::sort(got.begin(), got.end());
        auto want = c.names;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    auto owner = ok("tender_list_projects", {{"filter", {{"owner", "%"}}}});
    EXPECT_TRUE(owner.empty()) << owner.dump();
}

TEST_F(Commands, TextFieldsAreRefusedPastTheirCaps) {
    struct Case {
        const char* field;
        size_t chars;
        bool accepted;
        const char* label;
    };
    for (const Case& c : std::vector<Case>{{"name", 200, true, "项目名称"},
                                           {"name", 201, false, "项目名称"},
                                           {"code", 201, false, "项目编号"},
                                           {"owner", 201, false, "招标人"},
                                           {"remark", 2000, true, "备注"},
                                           {"remark", 2001, false, "备注"}}) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.chars));
        json in = project_input("上限");
        std::string text;
        for (size_t i = 0; i < c.chars; ++i) text += "标";
        in[c.field] = text;
        auto o = call("tender_create_project", {{"input", in}});
        EXPECT_EQ(o.ok, c.accepted) << o.body.substr(0, 200);
        if (!c.accepted) {
            EXPECT_EQ(o.body, std::string("「") + c.label + "」过长：最多 " + (c.chars > 1000 ? "2000" : "200") +
                                  " 个字符，现有 " + std::to_string(c.chars) + " 个");
        }
    }
    // The update path refuses too and leaves the stored project as it was.
    int64_t pid = new_project();
    json big = project_input(std::string(50000, 'x'));
    EXPECT_NE(fail("tender_update_project", {{"id", pid}, {"input", big}}).find("过长"), std::string::npos);
    for (const auto& p : ok("tender_list_projects", json::object()))
        EXPECT_LE(p["name"].get<std::string>().size(), 600u);
    json company = company_input(std::string(201, 'c'));
    EXPECT_NE(fail("company_create", {{"input", company}}).find("「企业名称」过长"), std::string::npos);
}

TEST_F(Commands, MissingProjectRefusesBeforeAnyFolderIsMade) {
    write_bytes(work_ / "招标文件.pdf", tiny_pdf("tender"));
    EXPECT_EQ(fail("tender_save_file", {{"projectId", 999}, {"fileKind", "tender"},
                                        {"srcPath", (work_ / "招标文件.pdf").string()}}),
              "项目不存在或已删除");
    EXPECT_FALSE(fs::exists(data_dir() / "files" / "999"));
}
