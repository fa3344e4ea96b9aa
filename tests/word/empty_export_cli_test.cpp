// A bid document with nothing written in it, exported through vorla-cli the
// way a writer tries it: the export goes out (a cover, no body) and its
// `dropped` notes say why the body is empty, in Word, PDF and OFD alike. The
// tenders are Word files python-docx writes: one without any list of the
// forms to answer with, one with a format chapter.
#include <gtest/gtest.h>

#include <fstream>

#include "support/cli_fixture.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace word_empty_export_cli_test {

namespace fs = std::filesystem;
using nlohmann::json;

// A notice with its facts and requirements, but no chapter of response forms
// (the business outline the tender suggests is empty), and a tender whose
// format chapter lists its forms.
constexpr const char* kTenders = R"PY(
import sys, docx
d = docx.Document()
for t in ["竞争性磋商公告", "项目名称：港城区老旧小区屋面防水维修服务", "项目编号：GC-2027-041",
          "采购人：港城区住房和城乡建设局", "一、采购需求", "屋面防水层翻新约12000平方米，工期60日历天。",
          "二、响应文件递交", "供应商按本公告要求编制响应文件，于2027年5月6日9:30前递交。"]:
    d.add_paragraph(t)
d.save(sys.argv[1] + "/noforms.docx")
d = docx.Document()
for t in ["招标公告", "项目名称：港城区社区卫生服务中心保洁服务", "项目编号：GC-2027-052",
          "采购人：港城区卫生健康局", "第六章 投标文件格式", "一、投标函",
          "致：_______（采购人）", "我方参加_______（项目名称）的投标。", "投标人（公章）：_______",
          "二、法定代表人身份证明", "投标人名称：_______", "姓名：_______",
          "第七章 采购需求", "保洁面积约3000平方米。"]:
    d.add_paragraph(t)
d.save(sys.argv[1] + "/forms.docx")
)PY";

class EmptyExportCli : public vorla_test::CliFixture {
protected:
    void SetUp() override {
        if (vorla_test::run_capture("/usr/bin/python3 -c 'import docx' 2>&1").first != 0)
            GTEST_SKIP() << "python-docx is not installed";
        CliFixture::SetUp();
        if (HasFatalFailure()) return;
        dir_ = env_.root() / "tenders";
        fs::create_directories(dir_);
        std::ofstream(dir_ / "make.py") << kTenders;
        auto [rc, out] = vorla_test::run_capture("/usr/bin/python3 " + vorla_test::shell_quote((dir_ / "make.py").string()) +
                                                 " " + vorla_test::shell_quote(dir_.string()) + " 2>&1");
        ASSERT_EQ(rc, 0) << out;
    }

    // A project with a bidder company and the tender file parsed (the model finds nothing).
    std::int64_t project(const std::string& tender) {
        json company{{"name", "港城建设工程有限公司"}, {"creditCode", "91350200MA2YYYYY2Y"}, {"legalPerson", "陈一"},
                     {"regCapital", ""}, {"address", "港城区海堤路8号"}, {"businessScope", ""}, {"licenseImage", ""}};
        if (company_.is_null()) company_ = ok("company_create", {{"input", company}});
        auto id = ok("tender_create_project", {{"input", vorla_test::project_input("屋面维修")}});
        ok("tender_set_company", {{"id", id}, {"companyId", company_}});
        auto saved = ok("tender_save_file", {{"projectId", id}, {"fileKind", "tender"}, {"srcPath", (dir_ / tender).string()}});
        ok("tender_parse_file", {{"fileId", saved["file"]["id"]}, {"confirmScanned", true}, {"confirmCost", true},
                                 {"onProgress", "__CHANNEL__:1"}});
        return id.get<std::int64_t>();
    }

    // Every export of the business document: its notes, after checking the file is there.
    std::vector<json> export_all(std::int64_t id, const std::string& tag) {
        std::vector<json> out;
        struct Way {
            const char* command;
            const char* ext;
            bool draft;
        };
        for (const Way& w : {Way{"bid_export_word", "docx", true}, Way{"bid_export_word", "docx", false},
                             Way{"bid_export_pdf", "pdf", true}, Way{"bid_export_ofd", "ofd", false}}) {
            const fs::path path = env_.root() / (tag + "-" + w.command + (w.draft ? "-draft." : ".") + w.ext);
            json args{{"projectId", id}, {"docType", "business"}, {"savePath", path.string()}};
            if (std::string(w.command) != "bid_export_ofd") args["draft"] = w.draft;
            auto r = env_.cli(w.command, args.dump());
            EXPECT_EQ(r.code, 0) << w.command << ": " << r.err;
            if (r.code != 0) continue;
            EXPECT_TRUE(fs::exists(path) && fs::file_size(path) > 0) << path;
            auto res = json::parse(r.out);
            EXPECT_TRUE(res["dropped"].is_array()) << r.out;
            out.push_back(res["dropped"]);
        }
        return out;
    }

    fs::path dir_;
    json company_;
};

// How many notes of an export begin with the empty-body sentence, and the one that does.
std::pair<int, std::string> empty_notes(const json& dropped) {
    int n = 0;
    std::string note;
    for (const auto& d : dropped)
        if (d.get<std::string>().rfind("正文还是空的，导出的文件里没有标书内容：", 0) == 0) ++n, note = d;
    return {n, note};
}

TEST_F(EmptyExportCli, EachExportOfAnEmptyBodySaysWhy) {
    struct Case {
        const char* tender;
        bool outline;      // an outline saved, nothing generated
        const char* why;   // what the note goes on with
    } cases[] = {
        // The tender lists no forms: the writer must lay the outline out by hand.
        {"noforms.docx", false, "招标文件里没读出这份标书的格式目录，请先在「生成向导」第 2 步排好大纲"},
        // The tender lists them, the writer has not laid the outline out yet.
        {"forms.docx", false, "这份标书还没有大纲"},
        // The outline is there, no chapter written yet.
        {"forms.docx", true, "大纲已排好，正文还没生成"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tender) + (c.outline ? " with an outline" : ""));
        const auto id = project(c.tender);
        auto s = ok("bid_outline_suggest", {{"projectId", id}});
        EXPECT_EQ(s["business"].empty(), std::string(c.tender) == "noforms.docx") << s.dump();
        if (c.outline) {
            auto doc = ok("bid_get_or_create", {{"projectId", id}, {"docType", "business"}});
            json outline = json::array();
            for (const auto& e : s["business"]) outline.push_back({{"title", e}});
            ok("bid_save_outline", {{"id", doc["id"]}, {"outlineJson", outline.dump()}});
        }
        auto all = export_all(id, "case" + std::to_string(k++));
        EXPECT_EQ(all.size(), 4u);
        for (const auto& dropped : all) {
            auto [n, note] = empty_notes(dropped);
            EXPECT_EQ(n, 1) << dropped.dump();
            EXPECT_NE(note.find(c.why), std::string::npos) << note;
        }
    }
}

TEST_F(EmptyExportCli, AWrittenBodyExportsWithoutTheNote) {
    const auto id = project("forms.docx");
    auto s = ok("bid_outline_suggest", {{"projectId", id}});
    ASSERT_FALSE(s["business"].empty()) << s.dump();
    auto doc = ok("bid_get_or_create", {{"projectId", id}, {"docType", "business"}});
    json outline = json::array();
    for (const auto& e : s["business"]) outline.push_back({{"title", e}});
    ok("bid_save_outline", {{"id", doc["id"]}, {"outlineJson", outline.dump()}});
    auto r = ok("bid_gen_section", {{"projectId", id}, {"docType", "business"}, {"sectionIndex", 0},
                                    {"onProgress", "__CHANNEL__:1"}});
    ASSERT_TRUE(r["sectionHtml"].is_string()) << r.dump();
    for (const auto& dropped : export_all(id, "written")) EXPECT_EQ(empty_notes(dropped).first, 0) << dropped.dump();
}

}  // namespace word_empty_export_cli_test
