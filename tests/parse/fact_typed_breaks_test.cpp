// Key facts in Word paragraphs whose lines the buyer broke by hand (Shift+Enter, a typed line break
// inside the paragraph): a long name wrapped where the writer wanted, a label whose value stands on
// the line below, a code or an amount cut after its separator. The paragraph's lines read as the
// one value they are; lines a break separates that each hold a field, an item or a note of their
// own stay apart. python-docx writes each case (add_break), the reader takes it as a buyer sends it.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "store/reading/extract.hpp"
#include "store/rules/rules.hpp"
#include "support/page_doc.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store;

namespace fact_typed_breaks_test {

// Each case: a file, its paragraphs (a "\n" in one is a typed break), and what it must give.
struct Want {
    const char* key;
    const char* value;  // "": no fact of that key
};
struct Case {
    const char* name;
    std::vector<const char*> paragraphs;
    std::vector<Want> want;
};

const char* kLead = "根据有关法律法规的规定，现就下列事项进行公开招标，欢迎具备相应资格的供应商参加。";

std::vector<Case> cases() {
    return {
        // A long name wrapped by hand inside its value, and the buyer's name the same way.
        {"wrapped-name",
         {"第一章 招标公告", kLead, "项目名称：港城区老旧小区屋面防水\n维修及排水沟清疏服务项目",
          "采购人：港城区住房和城乡建设局\n物业管理服务中心", "项目编号：GCZC-2027-041"},
         {{"projectName", "港城区老旧小区屋面防水维修及排水沟清疏服务项目"},
          {"purchaser", "港城区住房和城乡建设局物业管理服务中心"},
          {"projectCode", "GCZC-2027-041"}}},
        // Labels whose values the writer set on the line below.
        {"value-below",
         {"第一章 竞争性磋商公告", kLead, "响应文件提交截止时间：\n2027年5月6日9时30分（北京时间）",
          "磋商保证金：\n人民币叁万元整（¥30000.00）"},
         {{"bidDeadline", "2027-05-06T09:30:00"}, {"depositYuan", "30000"}}},
        // A code cut after its separator, a budget cut between 人民币 and its figure.
        {"cut-after-separator",
         {"第一章 采购公告", kLead, "一、项目编号：HBJT-ZC-2027-\n0158", "二、预算金额：人民币\n86.4万元",
          "三、递交响应文件截止时间：2027年5月\n20日9时30分", "四、采购代理机构：闽海正衡招标咨询\n有限公司"},
         {{"projectCode", "HBJT-ZC-2027-0158"}, {"budgetYuan", "864000"}, {"bidDeadline", "2027-05-20T09:30:00"},
          {"agency", "闽海正衡招标咨询有限公司"}}},
        // Breaks between fields, items and notes: each line keeps its own value.
        {"separate-fields",
         {"第一章 招标公告", kLead,
          "采购人：港城区卫生健康局\n地址：港城区海堤路8号\n联系人 ：陈工",
          "采购代理机构：闽海招标咨询有限公司（盖章）\n1.项目编号：GC-2027-052\n2.预算金额：500000元",
          "项目名称：港城区社区卫生服务中心保洁服务。\n本项目不接受联合体投标"},
         {{"purchaser", "港城区卫生健康局"}, {"agency", "闽海招标咨询有限公司"}, {"projectCode", "GC-2027-052"},
          {"budgetYuan", "500000"}, {"projectName", "港城区社区卫生服务中心保洁服务"}}},
    };
}

std::string fact_of(const rules::KeyFacts& kf, const std::string& key) {
    for (const auto& f : kf.facts)
        if (f.key == key) return f.value;
    return "";
}

// A Python string literal of UTF-8 text (a JSON string is one).
std::string py_text(const std::string& s) { return nlohmann::json(s).dump(); }

}  // namespace fact_typed_breaks_test

TEST(FactTypedBreaks, AWordParagraphsTypedBreaksReadAsOneValue) {
    using namespace fact_typed_breaks_test;
    if (vorla_test::run_capture("/usr/bin/python3 -c 'import docx' 2>&1").first != 0) GTEST_SKIP() << "python-docx is not installed";
    auto dir = vorla_test::make_temp_dir("vorla-fact-typed-breaks");
    std::string script = "import docx\n";
    for (const auto& c : cases()) {
        script += "d = docx.Document()\n";
        for (const char* para : c.paragraphs) {
            // Every typed break a run's break, as Word writes Shift+Enter.
            script += "p = d.add_paragraph()\n";
            std::string text = para;
            std::size_t from = 0;
            for (;;) {
                std::size_t nl = text.find('\n', from);
                script += "r = p.add_run(" + py_text(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from)) + ")\n";
                if (nl == std::string::npos) break;
                script += "r.add_break()\n";
                from = nl + 1;
            }
        }
        script += "d.save(" + py_text((dir / (std::string(c.name) + ".docx")).string()) + ")\n";
    }
    std::ofstream(dir / "make.py") << script;
    auto [rc, out] = vorla_test::run_capture("/usr/bin/python3 " + vorla_test::shell_quote((dir / "make.py").string()) + " 2>&1");
    ASSERT_EQ(rc, 0) << out;
    for (const auto& c : cases()) {
        auto doc = extract::extract_document(dir / (std::string(c.name) + ".docx"));
        ASSERT_TRUE(doc.ok()) << c.name << ": " << doc.error();
        auto kf = rules::scan_key_facts(*doc);
        std::string text;
        for (const auto& pg : doc->pages) text += pg.text + "\n";
        for (const auto& f : kf.facts)
            EXPECT_TRUE(vorla_test::quote_on_page(*doc, f.anchor, f.raw)) << c.name << " " << f.key << ": «" << f.raw << "»";
        for (const auto& w : c.want) EXPECT_EQ(fact_of(kf, w.key), w.value) << c.name << " " << w.key << "\n" << text;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
