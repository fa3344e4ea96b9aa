// The deviation rows of a project in every file that leaves: the body's own
// deviation table filled with the rows as answered now, the 偏离说明表 after
// the body, the pending note. Exports run through vorla-cli on the data
// folder (built-in typesetting: no office program on its PATH); the .docx is
// read with python-docx, the PDF with pdftotext, the OFD by its text objects,
// and the preview's .docx must hold what the export's holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/shell.hpp"
#include "export_env.hpp"

namespace deviation_export_test {

namespace fs = std::filesystem;
using nlohmann::json;
using Rows = std::vector<std::vector<std::string>>;

constexpr const char* kPendingNote = "1 条偏离条款仍为「待应答」（表中已如实标注，未声明无偏离）";

struct RowSpec {
    const char* type;
    const char* clause;
    const char* response;
    const char* result;
    std::optional<int> page;
    bool star;
};

// The rows in the order the check page would have them, both lists mixed.
const RowSpec kRows[] = {
    {"technical", "交货期30天", "25天内交货", "none", 12, true},
    {"business", "投标有效期不少于90日历天", "120日历天", "positive", std::nullopt, false},
    {"technical", "水泵效率不低于85%", "效率88%", "positive", std::nullopt, false},
    {"business", "履约保证金为合同金额的10%", "完全响应", "none", std::nullopt, false},
    {"technical", "运行噪声不大于75分贝", "噪声78分贝", "negative", std::nullopt, false},
    {"business", "合同签订后预付30%", "不要求预付", "negative", std::nullopt, false},
    {"technical", "提供三年质保", "", "pending", std::nullopt, false},
    {"business", "交货地点为采购人指定地点", "", "pending", std::nullopt, false},
};

// The technical chapter as a buyer's form reads: its own deviation table,
// every verdict still 待应答 as the chapter was written, one clause left out.
const char* kTechnicalBody =
    "<h2>第五章 技术偏离表</h2><p>投标人应对下列技术要求逐条响应。</p>"
    "<table><tr><th>序号</th><th>招标文件要求</th><th>投标文件响应</th><th>偏离情况</th><th>证明材料页码</th></tr>"
    "<tr><td>1</td><td>★ 交货期 30 天</td><td></td><td>待应答</td><td></td></tr>"
    "<tr><td>2</td><td>水泵效率不低于85%</td><td></td><td><p>待应答</p></td><td></td></tr>"
    "<tr><td>3</td><td>运行噪声不大于75分贝</td><td></td><td>待应答</td><td></td></tr>"
    "</table><p>技术偏离表完。</p>";
// The business chapter has no table of its own.
const char* kBusinessBody = "<h2>第四章 商务条款</h2><p>本投标人承诺遵守招标文件的全部商务条款。</p>";

const std::vector<std::string> kStatementHead = {"序号", "招标要求", "投标响应", "偏离判定", "证明材料页"};

struct Case {
    const char* doc_type;
    const char* last_body_line;  // the body's last paragraph: the statement comes after it
    Rows body_table;             // the body's own table after the header (none: no table)
    Rows statement;              // the 偏离说明表 after its header
    // How often each verdict label stands in the file's text (body and statement together).
    std::vector<std::pair<std::string, int>> labels;
};

const Case kCases[] = {
    {"technical",
     "技术偏离表完。",
     {{"1", "★ 交货期 30 天", "25天内交货", "无偏离", "P.12"},
      {"2", "水泵效率不低于85%", "效率88%", "正偏离", ""},
      {"3", "运行噪声不大于75分贝", "噪声78分贝", "负偏离", ""}},
     {{"1", "★ 交货期30天", "25天内交货", "无偏离", "P.12"},
      {"2", "水泵效率不低于85%", "效率88%", "正偏离", ""},
      {"3", "运行噪声不大于75分贝", "噪声78分贝", "负偏离", ""},
      {"4", "提供三年质保", "", "待应答", ""}},
     {{"无偏离", 2}, {"正偏离", 2}, {"负偏离", 2}, {"待应答", 1}}},
    {"business",
     "本投标人承诺遵守招标文件的全部商务条款。",
     {},
     {{"1", "投标有效期不少于90日历天", "120日历天", "正偏离", ""},
      {"2", "履约保证金为合同金额的10%", "完全响应", "无偏离", ""},
      {"3", "合同签订后预付30%", "不要求预付", "负偏离", ""},
      {"4", "交货地点为采购人指定地点", "", "待应答", ""}},
     {{"无偏离", 1}, {"正偏离", 1}, {"负偏离", 1}, {"待应答", 1}}},
};

std::string squeeze(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != '\f') out.push_back(c);
    return out;
}

int count_of(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
    return n;
}

std::string tool(const std::string& name) { return std::string(VORLA_SOURCE_DIR) + "/tests/word/tools/" + name; }

json docx_check(const fs::path& docx) {
    auto [rc, out] = vorla_test::run_capture("/usr/bin/python3 " + vorla_test::shell_quote(tool("docx_check.py")) +
                                             " " + vorla_test::shell_quote(docx.string()) + " 2>&1");
    EXPECT_EQ(rc, 0) << out;
    return rc == 0 ? json::parse(out) : json::object();
}

// The table whose first row is `head`, without that row; none when absent.
std::optional<Rows> table_with_head(const json& checked, const std::vector<std::string>& head) {
    for (const auto& t : checked.value("cells", json::array())) {
        Rows rows = t.get<Rows>();
        if (!rows.empty() && rows.front() == head) return Rows(rows.begin() + 1, rows.end());
    }
    return std::nullopt;
}

// Index of the first paragraph whose text is `text`, or -1.
int paragraph_index(const json& checked, const std::string& text) {
    const auto& ps = checked.value("paragraphs", json::array());
    for (std::size_t i = 0; i < ps.size(); ++i)
        if (ps[i][1] == text) return static_cast<int>(i);
    return -1;
}

class DeviationExport : public word_export_env::ProjectWithBidder {
protected:
    void SetUp() override {
        start("城北泵站改造", "ZB-2026-31", "城北水务工程有限公司");
        vorla_test::create_bid(*env_, project_, "technical", kTechnicalBody);
        vorla_test::create_bid(*env_, project_, "business", kBusinessBody);
        for (const auto& r : kRows) {
            json input{{"deviationType", r.type},   {"tenderClause", r.clause},
                       {"bidResponse", r.response}, {"result", r.result},
                       {"materialPage", nullptr},   {"isStar", r.star ? 1 : 0}};
            if (r.page) input["materialPage"] = *r.page;
            auto made = env_->call("deviation_create", json{{"projectId", project_}, {"input", input}});
            ASSERT_TRUE(made.ok) << made.body;
        }
    }
    // The export's answer.
    json exported(const std::string& command, const std::string& doc_type, const fs::path& target) {
        auto r = cli_export(command, doc_type, target);
        EXPECT_EQ(r.code, 0) << command << ": " << r.out << r.err;
        return r.code == 0 ? json::parse(r.out) : json::object();
    }
    void expect_docx(const json& checked, const Case& c) {
        auto statement = table_with_head(checked, kStatementHead);
        ASSERT_TRUE(statement) << checked["cells"].dump();
        EXPECT_EQ(*statement, c.statement);
        if (!c.body_table.empty()) {
            auto body = table_with_head(checked, {"序号", "招标文件要求", "投标文件响应", "偏离情况", "证明材料页码"});
            ASSERT_TRUE(body) << checked["cells"].dump();
            EXPECT_EQ(*body, c.body_table);
        }
        int last = paragraph_index(checked, c.last_body_line);
        int heading = paragraph_index(checked, "偏离说明表");
        EXPECT_GE(last, 0);
        EXPECT_GT(heading, last) << "the 偏离说明表 comes after the body";
    }
    // A PDF's or OFD's text: every response and verdict, the statement after the body.
    void expect_text(const std::string& raw, const Case& c, const std::string& what) {
        std::string text = squeeze(raw);
        for (const auto& [label, n] : c.labels) EXPECT_EQ(count_of(text, label), n) << what << " " << label << "\n" << raw;
        for (const auto& row : c.statement)
            for (std::size_t col : {2u, 4u})  // response, page
                if (!row[col].empty()) EXPECT_NE(text.find(row[col]), std::string::npos) << what << " " << row[col];
        auto body_end = text.find(c.last_body_line);
        ASSERT_NE(body_end, std::string::npos) << what;
        EXPECT_NE(text.find("偏离说明表", body_end), std::string::npos) << what;
    }
};

TEST_F(DeviationExport, WordExportAndPreviewCarryTheRowsAsAnswered) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.doc_type);
        fs::path target = out_ / (std::string(c.doc_type) + ".docx");
        json res = exported("bid_export_word", c.doc_type, target);
        ASSERT_TRUE(res.contains("dropped")) << res.dump();
        ASSERT_FALSE(res["dropped"].empty()) << res.dump();
        EXPECT_EQ(res["dropped"].back(), kPendingNote) << res.dump();
        json exported = docx_check(target);
        expect_docx(exported, c);

        auto preview = env_->call("bid_preview_docx", json{{"projectId", project_}, {"docType", c.doc_type}});
        ASSERT_TRUE(preview.ok) << preview.body;
        std::string frame;
        for (const auto& b : json::parse(preview.body)) frame.push_back(static_cast<char>(b.get<int>()));
        ASSERT_GT(frame.size(), 4u);
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(frame[static_cast<std::size_t>(i)]);
        ASSERT_LE(4u + n, frame.size());
        fs::path shown = out_ / (std::string(c.doc_type) + "-preview.docx");
        vorla_test::write_file(shown, frame.substr(4 + n));
        json previewed = docx_check(shown);
        expect_docx(previewed, c);
        EXPECT_EQ(previewed["cells"], exported["cells"]);
    }
}

TEST_F(DeviationExport, PdfAndOfdCarryTheRowsAsAnswered) {
    struct Format {
        const char* command;
        const char* ext;
        std::string reader;  // the file's text, from outside
    } formats[] = {
        {"bid_export_pdf", ".pdf", "pdftotext -q {} -"},
        {"bid_export_ofd", ".ofd", "/usr/bin/python3 " + vorla_test::shell_quote(tool("ofd_text.py")) + " {}"},
    };
    for (const auto& c : kCases) {
        for (const auto& f : formats) {
            SCOPED_TRACE(std::string(c.doc_type) + f.ext);
            fs::path target = out_ / (std::string(c.doc_type) + f.ext);
            json res = exported(f.command, c.doc_type, target);
            ASSERT_TRUE(res.contains("dropped")) << res.dump();
            EXPECT_NE(std::find(res["dropped"].begin(), res["dropped"].end(), kPendingNote), res["dropped"].end())
                << res.dump();
            std::string cmd = f.reader;
            cmd.replace(cmd.find("{}"), 2, vorla_test::shell_quote(target.string()));
            auto [rc, text] = vorla_test::run_capture(cmd + " 2>&1");
            ASSERT_EQ(rc, 0) << text;
            expect_text(text, c, f.ext);
        }
    }
}

}  // namespace deviation_export_test
