// The model's veto / ★ items pass the rule layer's filters: a small tender made
// by LibreOffice is parsed through the parse job against a model service on
// 127.0.0.1 whose reply, as real models do, takes every sentence naming ★ / ▲
// for an item. Sentences about the marks (how marked clauses are scored, what a
// mark means, how they are answered), denied wording, another sheet's
// invalidity, contents lines, broken-off heads and the buyer's procedure (award
// rules, the procurement cancelled and tendered again) are not stored; veto clauses
// that name the marks and clauses the mark stands on are, from both paths.
#include <gtest/gtest.h>

#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/mark_fixture.hpp"
#include "support/pdf_maker.hpp"
#include "util/utf8.hpp"

namespace {

using namespace telka_desktop_lib;
using nlohmann::json;
using test_support::FakeModelServer;
using test_support::Reply;
using vorla_test::CommandEnv;

std::string squeeze(const std::string& s) { return util::remove_white_space(s); }

struct ModelItem {
    const char* title;
    const char* content;
    bool stored;
};

const ModelItem kModelItems[] = {
    // About the marks.
    {"▲评分", "评分时，标注▲的技术指标每负偏离一项扣2分，最多扣10分。", false},
    {"▲加分", "▲号条款全部满足的加2分，其余按偏离情况计分。", false},
    {"★含义", "注：标“★”的条款为实质性要求，投标人必须满足；标“▲”的为重要参数。", false},
    {"★响应", "带★号的参数须在技术偏离表中逐条响应并提供证明材料。", false},
    // The other classes.
    {"否决", "投标人未提供样品的，该项不得分，但不作为否决投标的理由。", false},
    {"评分表", "评委打分超出评分标准规定幅度的，该评委的评分表无效。", false},
    {"目录", "六、废标条款………………………………23", false},
    {"拒绝", "应当拒绝其投标：", false},
    // The buyer's procedure: an award rule, the call for final offers, the procurement cancelled before.
    {"成交原则", "谈判小组从实质性响应谈判文件的供应商中，按最后报价由低到高的顺序确定成交供应商。", false},
    {"最后报价", "磋商小组要求所有实质性响应的供应商在规定时间内提交最后报价。", false},
    {"废标", "本项目首次招标因投标人不足三家，依法废标，现重新组织招标。", false},
    // Vetoes in the same words.
    {"首次报价", "供应商首次报价超过采购预算的，作废标处理。", true},
    {"最后报价", "供应商未按要求提交最后报价的，其响应无效。", true},
    // Veto clauses naming the marks, a list's condition, a clause the mark stands on (none of them in the file).
    {"▲无效", "所投产品不满足“▲”号指标超过两项的，响应无效。", true},
    {"★否决", "★号条款出现负偏离的，评标委员会应当否决其投标。", true},
    {"▲废标", "凡标注▲的参数负偏离累计达到5项的，按废标处理。", true},
    {"★条件", "未按“★”号条款要求提供检测报告的", true},
    {"★交货", "★交货期不超过合同签订后30日", true},
};

std::string model_reply() {
    json invalid = json::array();
    for (const auto& m : kModelItems) invalid.push_back({{"title", m.title}, {"content", m.content}});
    return json{{"basic", json::array()},   {"qualification", json::array()}, {"scoring", json::array()},
                {"docReq", json::array()},  {"materials", json::array()},     {"invalid", invalid}}
        .dump();
}

}  // namespace

TEST(MarkItems, ModelItemsPassTheRuleLayersFilters) {
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
    CommandEnv env;
    auto cases = vorla_test::mark_cases();
    auto files = vorla_test::make_fixture_tenders({cases[0].doc}, env.root() / "in");
    ASSERT_FALSE(files[0].docx.empty()) << "LibreOffice (libreoffice-writer-nogui) is needed";
    FakeModelServer srv;
    ASSERT_TRUE(env.call("byok_set_config", json{{"input", test_support::fake_model_config(srv)}}).ok);
    srv.set_default("chat/completions",
                    [](const test_support::Request&) { return Reply::json(200, test_support::openai_chat_body(model_reply())); });
    auto file_id = env.add_tender_file(files[0].docx);
    auto r = env.parse_tender_file(file_id);
    ASSERT_TRUE(r.ok) << r.body;
    ASSERT_GT(srv.count("chat/completions"), 0u);
    std::int64_t project = env.project_of_file(file_id);
    auto listed = env.call("tender_list_parse_results", json{{"projectId", project}});
    ASSERT_TRUE(listed.ok) << listed.body;
    struct Stored {
        std::string kind, text;
        bool model;
    };
    std::vector<Stored> items;
    for (const auto& it : json::parse(listed.body)) {
        if (it["category"] != "invalid") continue;
        auto extra = json::parse(it.value("extraJson", "{}"), nullptr, false);
        bool rule = extra.is_object() && extra.value("rule", "") == "w14-fatal";
        items.push_back({rule ? extra.value("markKind", "") : "", squeeze(it["content"].get<std::string>()), !rule});
    }
    // The model's items: the sound ones stored, the rest by neither path.
    for (const auto& m : kModelItems) {
        bool found = false;
        for (const auto& s : items) found = found || ((s.model || !m.stored) && s.text.find(squeeze(m.content)) != std::string::npos);
        EXPECT_EQ(found, m.stored) << m.content;
    }
    // The rule layer's items from the same file: what the fixture's key keeps, none of what it never may.
    for (const auto& w : cases[0].kept) {
        bool found = false;
        for (const auto& s : items)
            found = found || (!s.model && s.kind == w.kind && s.text.find(squeeze(w.head)) != std::string::npos &&
                              s.text.find(squeeze(w.item)) != std::string::npos);
        EXPECT_TRUE(found) << w.kind << " " << w.head << " / " << w.item;
    }
    for (const auto& no : cases[0].never)
        for (const auto& s : items) EXPECT_EQ(s.text.find(squeeze(no)), std::string::npos) << s.text;
}
