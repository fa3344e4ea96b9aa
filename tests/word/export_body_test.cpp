// What the export assembly makes of the body: the contents depth a
// long-form plan asks for, a damaged plan refusing every export and the
// preview, and HTML pasted from elsewhere (bare and unquoted attributes)
// exported to its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/shell.hpp"
#include "export_env.hpp"

namespace export_body_test {

namespace fs = std::filesystem;
using nlohmann::json;

class ExportBody : public word_export_env::ProjectWithBidder {
protected:
    void SetUp() override {
        start("城西管网改造", "ZB-2026-44", "城西市政工程有限公司");
        doc_ = vorla_test::create_bid(*env_, project_, "technical",
                                      "<h2>第一章 施工组织设计</h2><h3>1.1 总体部署</h3><p>分三个工区同步施工。</p>");
    }
    json ok(const std::string& command, const json& args) {
        auto r = env_->call(command, args);
        EXPECT_TRUE(r.ok) << command << ": " << r.body;
        return r.ok && !r.body.empty() ? json::parse(r.body) : json();
    }
    void set_toc_levels(int n) {
        json layout = ok("doc_layout_get", json::object());
        layout["tocLevels"] = n;
        ok("doc_layout_set", json{{"layout", layout}});
    }
    void save_plan() {
        json chapters = json::array({json{{"title", "施工组织设计"}, {"weight", 1}},
                                     json{{"title", "质量保证措施"}, {"weight", 1}}});
        ok("bid_long_save", json{{"projectId", project_},
                                 {"docType", "technical"},
                                 {"totalPages", 40},
                                 {"charsPerPage", 700},
                                 {"chapters", chapters}});
    }
    std::string document_xml(const fs::path& docx) {
        return vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(docx.string()) + " word/document.xml")
            .second;
    }
    int64_t doc_ = 0;
};

TEST_F(ExportBody, ContentsDepthFollowsTheLongFormPlan) {
    struct Case {
        int stored;
        bool plan;
        const char* field;
    } cases[] = {
        {2, false, "TOC \\o \"1-2\""},
        {2, true, "TOC \\o \"1-4\""},
        {4, true, "TOC \\o \"1-4\""},
        {5, true, "TOC \\o \"1-5\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + (c.plan ? " with plan" : " without plan"));
        if (c.plan) save_plan();
        set_toc_levels(c.stored);
        fs::path target = out_ / ("toc-" + std::to_string(c.stored) + (c.plan ? "-plan" : "") + ".docx");
        auto r = cli_export("bid_export_word", "technical", target);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_NE(document_xml(target).find(c.field), std::string::npos) << c.field;
        // The stored setting is the user's; the plan only deepens this export.
        EXPECT_EQ(ok("doc_layout_get", json::object())["tocLevels"], c.stored);
    }
}

TEST_F(ExportBody, DamagedPlanStopsEveryExportAndThePreview) {
    save_plan();
    env_->rows("UPDATE long_gen_plan SET outline_json = '[{\"title\": ' WHERE doc_id = " + std::to_string(doc_));
    auto status = env_->call("bid_long_get", json{{"projectId", project_}, {"docType", "technical"}});
    ASSERT_FALSE(status.ok);
    ASSERT_EQ(status.body.rfind("长篇细纲损坏: ", 0), 0u) << status.body;

    for (const char* command : {"bid_export_word", "bid_export_pdf", "bid_export_ofd"}) {
        SCOPED_TRACE(command);
        std::string ext = std::string(command).substr(std::string("bid_export_").size());
        fs::path target = out_ / ("damaged." + (ext == "word" ? std::string("docx") : ext));
        auto r = cli_export(command, "technical", target);
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_NE((r.out + r.err).find(status.body), std::string::npos) << r.out << r.err;
        EXPECT_FALSE(fs::exists(target));
    }
    auto preview = env_->call("bid_preview_docx", json{{"projectId", project_}, {"docType", "technical"}});
    EXPECT_FALSE(preview.ok);
    EXPECT_EQ(preview.body, status.body);
}

// Attributes written the way pasted and imported HTML writes them; the
// chapter after them must reach the file.
TEST_F(ExportBody, PastedAttributesDoNotCutTheBodyShort) {
    struct Case {
        const char* fragment;
        const char* text;  // the fragment's own text, also in the file
    } cases[] = {
        {"<table><tr><td nowrap>序号</td><td nowrap>设备</td></tr><tr><td>1</td><td>提升泵</td></tr></table>", "提升泵"},
        {"<p>分页之前</p><hr data-page-break>", "分页之前"},
        {"<table border=1 cellpadding=0><tr><td colspan=2 align=center>合并单元格</td></tr></table>", "合并单元格"},
        {"<p class=MsoNormal style='text-indent:2em'>首行缩进段落</p>", "首行缩进段落"},
        {"<p title=\"a<b\" lang=zh-CN lang=en>重复属性与尖括号</p>", "重复属性与尖括号"},
        {"<p @click=\"go\" :class=\"x\">前端框架属性</p>", "前端框架属性"},
    };
    json layout = ok("doc_layout_get", json::object());
    layout["toc"] = false;  // no contents refresh: the body is what is looked at
    ok("doc_layout_set", json{{"layout", layout}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        vorla_test::create_bid(*env_, project_, "technical",
                               std::string("<h2>第一章 设备配置</h2>") + c.fragment +
                                   "<h2>第二章 售后服务</h2><p>七天二十四小时响应。</p>");
        fs::path target = out_ / "pasted.docx";
        auto r = env_->call("bid_export_word", json{{"projectId", project_}, {"docType", "technical"},
                                                    {"savePath", target.string()}});
        ASSERT_TRUE(r.ok) << r.body;
        auto answer = json::parse(r.body);  // named: a range over a temporary's member dangles
        for (const auto& note : answer["dropped"])
            EXPECT_EQ(note.get<std::string>().find("解析中止"), std::string::npos) << note;
        std::string xml = document_xml(target);
        EXPECT_NE(xml.find(c.text), std::string::npos);
        EXPECT_NE(xml.find("第二章 售后服务"), std::string::npos);
        EXPECT_NE(xml.find("七天二十四小时响应。"), std::string::npos);
    }
}

}  // namespace export_body_test
