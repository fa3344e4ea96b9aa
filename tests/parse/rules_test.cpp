// The rule layer over small hand-made documents: key facts, invalid-bid
// clauses, sections, the shared helpers, and the chunk plan with its ledger,
// cost estimate and merge.
#include <gtest/gtest.h>

#include "store/records/chunk.hpp"
#include "store/rules/tender_lines.hpp"
#include "store/rules/rules.hpp"
#include "support/page_doc.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib::store;
namespace util = telka_desktop_lib::util;

namespace rules_test {

extract::ExtractedDoc doc_of(const std::vector<std::string>& pages, const std::string& kind = "pdf") {
    return vorla_test::page_doc(pages, kind);
}

std::map<std::string, rules::Fact> by_key(const rules::KeyFacts& kf) {
    std::map<std::string, rules::Fact> m;
    for (const auto& f : kf.facts) m[f.key] = f;
    return m;
}

std::string repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace rules_test

using namespace rules_test;

TEST(KeyFacts, AnnouncementSectionsAndFieldPatterns) {
    auto kf = rules::scan_key_facts(doc_of({
        "三、开标时间和地点\n1. 时间：2024年5月10日上午9时30分\n2. 地点：某市公共资源交易中心\n"
        "四、投标文件递交\n时间：2024年5月10日\n14:30\n"
        "预算金额：人民币 1,200 万元\n投标保证金：人民币壹万元整\n采购人：名称：某某大学 地址：某路1号\n",
        "项目编号：ABC-2024-001\n投资项目名称：不是这个\n项目名称：某某道路改造工程\n最高限价：1234.5元\n",
    }));
    auto m = by_key(kf);
    EXPECT_EQ(m["openTime"].value, "2024-05-10T09:30:00");
    EXPECT_EQ(m["submitPlace"].value, "某市公共资源交易中心");
    EXPECT_EQ(m["bidDeadline"].value, "2024-05-10T14:30:00");
    // The quote is the page's text as it stands, the line break the reading joined kept.
    EXPECT_EQ(m["bidDeadline"].raw, "2024年5月10日\n14:30");
    EXPECT_EQ(m["budgetYuan"].value, "12000000");
    EXPECT_EQ(m["depositYuan"].value, "10000");
    EXPECT_EQ(m["purchaser"].value, "某某大学");
    EXPECT_EQ(m["projectCode"].value, "ABC-2024-001");
    EXPECT_EQ(m["projectName"].value, "某某道路改造工程");
    EXPECT_EQ(m["priceCapYuan"].value, "1234.50");
    EXPECT_EQ(m["projectName"].anchor, std::optional<uint32_t>(2));
    EXPECT_EQ(m["openTime"].source, "rule");
    ASSERT_GE(kf.facts.size(), 2u);
    for (size_t i = 1; i < kf.facts.size(); ++i)
        EXPECT_LT(rules::fact_key_order(kf.facts[i - 1].key), rules::fact_key_order(kf.facts[i].key));
    EXPECT_EQ(rules::serialize_key_facts({{m["budgetYuan"]}}),
              R"({"facts":[{"key":"budgetYuan","label":"预算金额","value":"12000000","raw":"人民币 1,200 万元","anchor":1,"source":"rule","otherValue":""}]})");
}

TEST(KeyFacts, ValueNormalisation) {
    using rules::ValueKind;
    auto dt = [](const char* s) { return rules::normalize_fact_value(ValueKind::DateTime, s); };
    EXPECT_EQ(dt("2024年5月10日下午2点"), "2024-05-10T14:00:00");
    EXPECT_EQ(dt("2024年5月10日下午12:30"), "2024-05-10T12:30:00");
    EXPECT_EQ(dt("2024年5月10日 25:10"), "2024-05-10");
    EXPECT_EQ(dt("2024年13月1日"), std::nullopt);
    EXPECT_EQ(dt("1999年1月1日"), std::nullopt);
    EXPECT_EQ(dt("２０２４年５月１０日"), std::nullopt);
    auto money = [](const char* s) { return rules::normalize_fact_value(ValueKind::Money, s); };
    EXPECT_EQ(money("1234.5元"), "1234.50");
    EXPECT_EQ(money("0元"), std::nullopt);
    EXPECT_EQ(money("1200万"), std::nullopt);
    EXPECT_EQ(money("￥1,200,000.00"), std::nullopt);
    EXPECT_EQ(money("叁拾伍万元"), "350000");
    auto text = [](const std::string& s) { return rules::normalize_fact_value(ValueKind::Text, s); };
    EXPECT_EQ(text(" 某局； "), "某局");
    EXPECT_EQ(text(repeat("长", 121)), repeat("长", 120) + "…");

    // A value of an earlier page wins; the field pattern crosses the line break.
    auto kf = rules::scan_key_facts(doc_of({"开标时间：\n2024年5月10日9:30", "开标时间：2025年1月1日9:00"}));
    ASSERT_EQ(kf.facts.size(), 1u);
    EXPECT_EQ(kf.facts[0].value, "2024-05-10T09:30:00");
    EXPECT_EQ(kf.facts[0].anchor, std::optional<uint32_t>(1));
    EXPECT_TRUE(rules::scan_key_facts(doc_of({"没有任何要素的一页。"})).facts.empty());
}

TEST(RuleHelpers, TableOfCases) {
    EXPECT_EQ(rules::strip_toc_leader("投标人须知 5"), "投标人须知 5");
    EXPECT_EQ(rules::strip_toc_leader("投标人须知……5"), "投标人须知");
    EXPECT_EQ(rules::strip_toc_leader("投标人须知 .... 5"), "投标人须知");
    EXPECT_EQ(rules::strip_toc_leader("...... 5"), "");
    EXPECT_EQ(rules::truncate_chars(repeat("字", 120), 120), repeat("字", 120));
    EXPECT_EQ(rules::compact_key("第一章，总则： "), "第一章总则");
    EXPECT_EQ(rules::section_key("资格审查与评标办法"), "评标办法");
    EXPECT_EQ(rules::section_key("投 标 人 须 知"), "投标人须知");
    EXPECT_EQ(rules::section_key("附录"), "");
    EXPECT_FALSE(rules::fact_value_acceptable("agency", "详见附件"));
    EXPECT_FALSE(rules::fact_value_acceptable("submitPlace", "同开标地点"));
    EXPECT_TRUE(rules::fact_value_acceptable("agency", "同意"));
    EXPECT_FALSE(rules::fact_value_acceptable("purchaser", "采购人：某某局"));
    EXPECT_FALSE(rules::fact_value_acceptable("purchaser", "公开招标"));
    EXPECT_TRUE(rules::fact_value_acceptable("purchaser", "某某局"));
    EXPECT_FALSE(rules::fact_value_acceptable("projectName", "项目名称见封面"));
    EXPECT_EQ(rules::parse_chinese_number("叁拾伍万元"), std::make_pair(true, 350000.0));
    EXPECT_EQ(rules::parse_chinese_number("12万"), std::make_pair(true, 0.0));
    EXPECT_EQ(rules::parse_chinese_number("abc"), std::make_pair(false, 0.0));
    EXPECT_EQ(rules::parse_chinese_number("壹佰贰拾万元整"), std::make_pair(true, 1200000.0));
    EXPECT_EQ(rules::parse_chinese_number("一亿二千万"), std::make_pair(true, 120000000.0));
    EXPECT_EQ(rules::match_as_u32("+12"), 12u);
    EXPECT_EQ(rules::match_as_u32("4294967296"), std::nullopt);
    EXPECT_EQ(rules::match_as_u32("-1"), std::nullopt);
    EXPECT_EQ(rules::match_as_u32(""), std::nullopt);
    auto lines = rules::collect_split("a\r\nb\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(rules::collect_split("\n").size(), 1u);
    EXPECT_TRUE(rules::collect_split("").empty());

    std::string sentence = repeat("投标人须按规定提交全部证明材料", 6) + "。";  // 91 characters
    std::string row = sentence + sentence + sentence.substr(0, sentence.size() - 3) + "。";
    ASSERT_GT(util::utf8_length(row), 240u);
    auto bare = rules::split_long_clauses({{4, "3" + row}}, {{0, "3"}});
    ASSERT_EQ(bare.size(), 3u);
    EXPECT_EQ(bare[0].second, sentence);
    auto labelled = rules::split_long_clauses({{4, row}}, {{0, "资格要求"}});
    ASSERT_EQ(labelled.size(), 3u);
    EXPECT_EQ(labelled[1].second, "资格要求：" + sentence);
    EXPECT_EQ(rules::split_long_clauses({{4, row}}, {{0, "★资格"}}).size(), 1u);
}

TEST(InvalidClauses, ListHeadingsMarksAndTables) {
    auto clauses = rules::scan_invalid_clauses(doc_of(
        {"投标人有下列情形之一的，其投标无效：\n（1）未按招标文件要求提交投标保证金的；\n（2）投标文件未按规定签字盖章的；\n"
         "投标文件应按要求密封并在封口处加盖公章。\n第三章 评标办法……………… 12\n★ 技术参数 ★\n"
         "★投标人须提供有效的营业执照且必须在投标无效情形之外。\n投标人未按时参加开标会的，视为放弃投标。"},
        "docx"));
    // Each item keeps its head; the head alone is no item.
    ASSERT_EQ(clauses.size(), 4u);
    EXPECT_EQ(clauses[0].mark_kind, "veto");
    EXPECT_EQ(clauses[0].mark, "投标无效");
    EXPECT_EQ(clauses[0].text, "投标人有下列情形之一的，其投标无效：（1）未按招标文件要求提交投标保证金的；");
    EXPECT_EQ(clauses[0].head, "投标人有下列情形之一的，其投标无效");
    EXPECT_EQ(clauses[0].quote, "（1）未按招标文件要求提交投标保证金的；");
    EXPECT_EQ(clauses[1].text, "投标人有下列情形之一的，其投标无效：（2）投标文件未按规定签字盖章的；");
    EXPECT_EQ(clauses[2].mark_kind, "star");
    EXPECT_EQ(clauses[2].mark, "★");
    EXPECT_EQ(clauses[3].mark_kind, "waiver");

    // Every item of a long run is taken.
    std::string many = "有下列情形之一的，投标无效：\n";
    for (int i = 1; i <= 21; ++i) many += "（" + std::to_string(i) + "）第" + std::to_string(i) + "项不符合招标要求的；\n";
    EXPECT_EQ(rules::scan_invalid_clauses(doc_of({many}, "docx")).size(), 21u);

    // Running headers and page numbers of PDF pages; a duplicate clause counts once.
    std::vector<std::string> pages;
    for (int i = 1; i <= 5; ++i)
        pages.push_back("某某项目招标文件\n第" + std::to_string(i) + "节 说明\n投标文件未密封的，不予受理。\n- " +
                        std::to_string(i) + " -");
    auto pdf = rules::scan_invalid_clauses(doc_of(pages));
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(pdf[0].text, "投标文件未密封的，不予受理。");
    EXPECT_EQ(pdf[0].page, 1u);

    // A table row continued on the next PDF page is joined to the row before it.
    auto table = rules::scan_invalid_clauses(doc_of(
        {"前言\n| 序号 | 条款 |\n| --- | --- |\n| 1 | 投标报价超过最高限价的，评标委员会将否决其投标", "| | 并不予退还保证金 |\n结束"}));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].text, "1 投标报价超过最高限价的，评标委员会将否决其投标并不予退还保证金");
    EXPECT_EQ(table[0].mark, "否决其投标") << "the table's order decides the keyword";
}

TEST(Sections, VerdictsAndFinder) {
    auto one = rules::find_sections("第三章 评标办法 ........ 12\n评分标准\n第一章 招标公告\n第二章", 3);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].title, "第三章 评标办法");
    EXPECT_EQ(one[0].key, "评标办法");
    EXPECT_EQ(one[1].key, "");
    auto line = rules::find_sections("评分标准\n" + repeat("投", 17), 1);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].title, "评分标准");

    std::vector<std::string> pages(120, "正文");
    pages[1] = "第二章 投标人须知";
    pages[2] = "第三章 评标办法";
    pages[3] = "第五章 采购需求";
    pages[4] = "第二章 投标人须知";
    auto scan = rules::scan_sections(doc_of(pages));
    EXPECT_EQ(scan.sections.size(), 3u);
    EXPECT_EQ(scan.missing, std::vector<std::string>{"资格审查"});
    EXPECT_EQ(scan.note,
              "识别出 3 个章节，但未找到：资格审查。请确认是否上传了完整的招标文件（缺「评标办法」= 不知道怎么得分，缺「资格审查」= 不知道门槛在哪）");
    EXPECT_EQ(rules::scan_sections(doc_of({"第一章 补遗说明", "x"})).note, "识别出 1 个章节，关键章节齐全");
    EXPECT_EQ(rules::scan_sections(doc_of({"x", "y"})).note, "文档较短，未做关键章节检测");
    auto scanned = doc_of(std::vector<std::string>(40, ""));
    auto none = rules::scan_sections(scanned);
    EXPECT_EQ(none.missing.size(), 4u);
    EXPECT_EQ(none.note, "未识别出章节结构（可能是无章节标题的排版或扫描件），关键章节检测无法给出结论");
}

TEST(ModelFacts, MergeMarksSources) {
    rules::KeyFacts kf;
    kf.facts = {{"purchaser", "采购人", "某某大学", "r1", 1, "rule", ""},
                {"bidDeadline", "投标截止时间", "2024-05-10T09:30:00", "r2", 2, "rule", ""},
                {"budgetYuan", "预算金额", "3000000", "r3", 2, "rule", ""}};
    auto merged = rules::merge_model_facts(kf, {{"投标截止时间", "2024年5月10日 9:30", 9},
                                                {"采购人", "某某大学后勤处", 1},
                                                {"预算金额", "人民币280万元", 2},
                                                {"项目编号", "项目编号：ABC-2024-001", 4},
                                                {"项目名称", "详见招标公告", 1}});
    auto m = by_key(merged);
    EXPECT_EQ(m["bidDeadline"].source, "both");
    EXPECT_EQ(m["purchaser"].value, "某某大学后勤处");
    EXPECT_EQ(m["purchaser"].source, "both");
    EXPECT_EQ(m["budgetYuan"].source, "conflict");
    EXPECT_EQ(m["budgetYuan"].other_value, "2800000");
    EXPECT_EQ(m["projectCode"].value, "ABC-2024-001");
    EXPECT_EQ(m["projectCode"].source, "llm");
    EXPECT_EQ(m["projectCode"].anchor, std::optional<uint32_t>(4));
    EXPECT_EQ(m.count("projectName"), 0u);
    EXPECT_EQ(merged.facts[0].key, "projectCode");
    auto conflict = rules::merge_model_facts(kf, {{"采购人", "某某学院", std::nullopt}});
    EXPECT_EQ(by_key(conflict)["purchaser"].other_value, "某某学院");
    EXPECT_EQ(rules::merge_model_facts(kf, {}).facts.size(), 3u);
}

TEST(RuleStage, PathologicalLineIsCountedNotSilent) {
    // A line that makes a backtracking pattern explode: the search is cut off
    // by the engine's limit, counted, and turned into a warning.
    auto re = util::Regex::compile("(a+)+$");
    ASSERT_TRUE(re.ok());
    auto before = util::regex_limit_hits();
    EXPECT_FALSE(re->test(std::string(40, 'a') + "!"));
    EXPECT_EQ(util::regex_limit_hits(), before + 1);
    auto stage = rules::run_rule_stage(doc_of({"第一章 招标公告\n开标时间：2024年5月10日9:30"}));
    EXPECT_EQ(stage.limit_hits, 0u);
    EXPECT_TRUE(stage.warnings.empty());
    EXPECT_NE(rules::limit_warning(2).find("2 处"), std::string::npos);
    EXPECT_GE(rules::rule_stage_patterns().size(), 24u);
}

TEST(ChunkPlan, WorkedExamples) {
    auto empty = chunk::build_coverage(doc_of({"  ", "\n"}), 2000, 200);
    EXPECT_TRUE(empty.chunks.empty());
    EXPECT_FALSE(empty.coverage.truncated);
    EXPECT_EQ(empty.coverage.note, "本次解析覆盖了全文 0 页（0 字），分 0 块送模型抽取。");

    std::vector<std::string> pages = {repeat("甲", 900), repeat("乙", 900), repeat("丙", 900)};
    auto plan = chunk::build_coverage(doc_of(pages), 2000, 200);
    ASSERT_EQ(plan.chunks.size(), 2u);
    EXPECT_EQ(plan.chunks[0].text, "\n[第1页]\n" + pages[0] + "\n[第2页]\n" + pages[1]);
    EXPECT_EQ(plan.chunks[1].text, repeat("乙", 200) + "\n\n[第3页]\n" + pages[2]);
    EXPECT_EQ(plan.chunks[0].pages, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(plan.chunks[1].pages, (std::vector<uint32_t>{3}));
    EXPECT_EQ(plan.chunks[1].index, 2u);
    EXPECT_EQ(plan.chunks[0].total, 2u);
    EXPECT_EQ(plan.coverage.covered_chars, 2700u);
    EXPECT_EQ(plan.coverage.note, "本次解析覆盖了全文 3 页（2700 字），分 2 块送模型抽取。");

    auto big = chunk::build_coverage(doc_of({repeat("字", 15000)}), 10000, 800);
    ASSERT_EQ(big.chunks.size(), 1u);
    EXPECT_GT(util::utf8_length(big.chunks[0].text), 10000u);

    auto docx = chunk::build_coverage(doc_of({"段落"}, "DocX"), 2000, 200);
    EXPECT_EQ(docx.chunks[0].text, "\n[第1段]\n段落");
    EXPECT_EQ(docx.coverage.anchor_kind, "segment");

    auto many = chunk::build_coverage(doc_of(std::vector<std::string>(130, repeat("页", 1500))), 2000, 200);
    EXPECT_EQ(many.chunks.size(), 120u);
    EXPECT_TRUE(many.coverage.truncated);
    EXPECT_EQ(many.coverage.note.rfind("⚠ 本次解析只覆盖了 120/130 页", 0), 0u) << many.coverage.note;

    // A failed chunk lowers the ledger and is told in a warning.
    auto cov = plan.coverage;
    std::vector<chunk::ChunkOutput> outs(2);
    outs[0].result = std::string("超时");
    outs[0].label = "P.1~2";
    outs[0].chars = 1800;
    outs[0].index = 1;
    outs[0].total = 2;
    outs[0].units = 2;
    outs[1].result = std::vector<parse::ExtractedItem>{};
    auto merged = chunk::merge_chunk_outputs(outs, cov);
    EXPECT_EQ(cov.failed_chunks, 1u);
    EXPECT_EQ(cov.covered_units, 1u);
    EXPECT_EQ(cov.covered_chars, 900u);
    ASSERT_EQ(merged.warnings.size(), 1u);
    EXPECT_EQ(merged.warnings[0], "第 1/2 块（原文 P.1~2）抽取失败：超时。该部分的评分点/废标项**没有**进入结果，其余部分照常。");
    cov.truncated = true;
    chunk::coverage_advice(cov);
    EXPECT_NE(cov.note.find("其中 1 块抽取失败（已重试）"), std::string::npos);
    EXPECT_NE(cov.note.find("（约 900 字 / 共 2700 字，33%）"), std::string::npos) << cov.note;
    cov.ocr_pages = 3;
    cov.unreadable_pages = 2;
    chunk::coverage_advice(cov);
    auto ocr_at = cov.note.find("其中 3 页的文字是 AI 看图识别出来的");
    auto unread_at = cov.note.find("另有 2 页没有文字层且未识别");
    EXPECT_NE(ocr_at, std::string::npos);
    EXPECT_LT(ocr_at, unread_at);
    EXPECT_EQ(chunk::serialize_coverage(plan.coverage).rfind(
                  R"({"totalUnits":3,"coveredUnits":3,"totalChars":2700,"coveredChars":2700,"chunks":2,"failedChunks":0,"truncated":false,"anchorKind":"page","ocrPages":0,"unreadablePages":0,"note":)",
                  0),
              0u);
}

TEST(ChunkPlan, CostEstimate) {
    std::vector<chunk::TextChunk> six(6);
    for (auto& c : six) c.text = repeat("字", 50000 / 6);
    six[0].text += repeat("字", 50000 - 6 * (50000 / 6));
    auto e = chunk::plan_parse_cost(six, 48000);
    EXPECT_EQ(e.sent_chars, 50000u);
    EXPECT_EQ(e.est_tokens, 55400u);
    EXPECT_EQ(e.est_secs_min, 18u);
    EXPECT_EQ(e.est_secs_max, 90u);
    EXPECT_TRUE(e.needs_confirm);
    EXPECT_EQ(e.note, "这份文件约 48000 字，将分 6 块送模型抽取（即调用 6 次），预计耗时 0.3~1.5 分钟、消耗约 55400 输入 token。");
    six.pop_back();
    EXPECT_FALSE(chunk::plan_parse_cost(six, 1).needs_confirm);
    std::vector<chunk::TextChunk> five_secs(5);  // 15 s and 75 s: 0.25 and 1.25 minutes round to even
    auto half = chunk::plan_parse_cost(five_secs, 0);
    EXPECT_NE(half.note.find("预计耗时 0.2~1.2 分钟"), std::string::npos) << half.note;
    EXPECT_EQ(chunk::chunk_sizing(4000).size, 2000u);
    EXPECT_EQ(chunk::chunk_sizing(4000).overlap, 200u);
    EXPECT_EQ(chunk::chunk_sizing(120000).size, 10000u);
    EXPECT_EQ(chunk::chunk_sizing(120000).overlap, 800u);
}

TEST(ChunkMerge, Deduplication) {
    using parse::ExtractedItem;
    std::string c80 = repeat("技", 80), c120 = repeat("术", 120);
    auto r = chunk::dedup_items({{{"scoring", "技术方案", c80, "", 14, "", false}},
                                 {{"scoring", "技术 方案：", c120, "", 12, "", false}}});
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].content, c120);
    EXPECT_EQ(r.items[0].source_page, 12);
    EXPECT_EQ(r.merged, 1u);
    EXPECT_EQ(r.enriched, 1u);

    std::string shared = "投标人应具有建设行政主管部门核发的市政公用工程施工总承包三级及以上资质";
    auto t = chunk::dedup_items({{{"scoring", "技术方案（30分）", shared, "", {}, "", false},
                                  {"scoring", "1. 技术方案", shared, "", {}, "", false},
                                  {"scoring", "项目经理", shared, "", {}, "", false},
                                  {"qualification", "资质一", shared, "", {}, "", false},
                                  {"qualification", "资质二", shared, "", {}, "", false},
                                  {"qualification", "甲", "一二三四五六七八九十一二三四五", "", {}, "", false},
                                  {"qualification", "乙", "一二三四五六七八九十一二三四五", "", {}, "", false},
                                  {"materials", "附件一", shared, "", {}, "", false},
                                  {"materials", "附件二", shared, "", {}, "", false}}});
    ASSERT_EQ(t.items.size(), 7u);
    EXPECT_EQ(t.items[0].title, "技术方案（30分）");
    EXPECT_EQ(t.items[1].title, "项目经理");
    EXPECT_EQ(t.items[2].title, "资质一");
    EXPECT_EQ(t.merged, 2u);
    EXPECT_EQ(chunk::comparable_title("1. 技术方案（30分）"), "技术方案");

    auto rule = chunk::dedup_items({{{"invalid", "【废标】未盖章", "短", R"({"rule":"w14-fatal"})", 9, "", false}},
                                    {{"invalid", "【废标】未盖章", "更长的内容文字", "", 3, "引文", false}}});
    EXPECT_EQ(rule.items[0].content, "短");
    EXPECT_EQ(rule.items[0].source_page, 3);
    EXPECT_EQ(rule.items[0].source_quote, "引文");
    auto noop = chunk::dedup_items({{{"basic", "甲", "长内容", "{}", 1, "q", false}, {"basic", "甲", "短", "", 5, "", false}}});
    EXPECT_EQ(noop.merged, 1u);
    EXPECT_EQ(noop.enriched, 0u);
    auto keyed = chunk::dedup_items({{{"basic", "", "甲乙", "", {}, "", false}, {"basic", "#甲乙", "x", "", {}, "", false}}});
    EXPECT_EQ(keyed.items.size(), 2u);
    chunk::Coverage cov;
    auto none = chunk::merge_chunk_outputs({}, cov);
    EXPECT_TRUE(none.dedup.items.empty());
    EXPECT_EQ(none.dedup.kept + none.dedup.merged + none.dedup.enriched, 0u);
}

TEST(TechReq, PageLimitAndStandardTable) {
    using clauses::TenderLine;
    auto limit = techreq::page_limit({{1, "技术标不超过60页"}});
    ASSERT_TRUE(limit);
    EXPECT_EQ(limit->pages, 60u);
    EXPECT_EQ(limit->quote, "技术标不超过60页");
    EXPECT_EQ(techreq::page_limit({{1, "技术标正文页数不得超过80页"}})->pages, 80u);
    EXPECT_EQ(techreq::page_limit({{1, "说明：技术标"}, {2, "不超过 60 页"}})->pages, 60u);
    auto later = techreq::page_limit({{1, "技术标不超过10页，另外技术部分不超过50页"}});
    ASSERT_TRUE(later);
    EXPECT_EQ(later->pages, 50u);
    EXPECT_FALSE(techreq::page_limit({{1, "技术标。不超过60页"}}));
    EXPECT_FALSE(techreq::page_limit({{1, "不超过60页"}}));
    auto quoted = techreq::page_limit({{1, repeat("前", 30) + "技术标不超过60页"}});
    EXPECT_EQ(quoted->quote, repeat("前", 21) + "技术标不超过60页");
    EXPECT_FALSE(techreq::page_limit({}));
    std::vector<TenderLine> seven = {{1, "总体概述 各阶段进度的保证措施及违约责任承诺 劳动力和材料投入计划及其保证措施"},
                                     {2, "机械设备投入计划；施工平面布置和临时设施布置；重点、难点分析和解决方案"},
                                     {3, "安全文明施工措施"}};
    EXPECT_TRUE(techreq::default_chapters(seven));
    seven.pop_back();
    EXPECT_FALSE(techreq::default_chapters(seven));
    EXPECT_FALSE(techreq::default_chapters({}));
}
