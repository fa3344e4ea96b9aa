// Fuzz target: the readers of the model's replies, task by task: the tender
// parse reply (six categories, quotes anchored on the chunk's pages), the
// project facts, the chapter plan and the detailed outline (numbered, pages
// distributed, cut into units), the fill-in questions and their fact answers,
// the revision plan and the tender question answer.
// Input: the reply, then optionally "\n@@@\n" and the text the reply is checked
// against (the chunk, the material, the drawings and tender, the picked lines);
// without it a short tender text is used. Every text a reader keeps must be
// valid UTF-8 (the store's strict reads refuse anything else), every page
// count finite and not negative.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/facts_extract.hpp"
#include "fuzz_support.hpp"
#include "store/longgen/outline_reply.hpp"
#include "store/longgen/plan.hpp"
#include "store/records/parse.hpp"
#include "store/writing/ask_answer.hpp"
#include "store/writing/fillfact.hpp"
#include "store/writing/fillq.hpp"
#include "store/writing/revise.hpp"
#include "util/utf8.hpp"

namespace tdl = telka_desktop_lib;
namespace st = tdl::store;

namespace {

constexpr std::string_view kDefaultSource =
    "[第1页]第一章 投标须知\n项目名称：某某市第一中学教学楼改造工程。\n"
    "[第2页]投标人须在 2026年3月15日 09:30 前递交投标文件。工期：180 日历天。\n"
    "★ 投标有效期：90 日。建筑面积 12000 平方米。";

void text_ok(std::string_view s, const char* what) { VORLA_FUZZ_EXPECT(tdl::util::utf8_valid(s), what); }

void pages_ok(const std::vector<st::longgen::OutlineNode>& nodes) {
    for (const auto& n : nodes) {
        text_ok(n.title, "an outline title is not UTF-8");
        VORLA_FUZZ_EXPECT(std::isfinite(n.pages) && n.pages >= 0, "an outline node's pages are not a page count");
        VORLA_FUZZ_EXPECT(std::isfinite(n.weight), "an outline node's weight is not finite");
        pages_ok(n.children);
    }
}

void tender_parse(std::string_view reply, std::string_view source) {
    auto r = st::parse::parse_reply(reply, 40, source);
    if (!r.ok()) return;
    for (const auto& it : r->items) {
        text_ok(it.title, "a parse item's title is not UTF-8");
        text_ok(it.content, "a parse item's content is not UTF-8");
        text_ok(it.source_quote, "a parse item's quote is not UTF-8");
        text_ok(it.extra_json, "a parse item's extras are not UTF-8");
        if (it.source_page) VORLA_FUZZ_EXPECT(*it.source_page >= 1 && *it.source_page <= 40, "a page out of range");
    }
    for (const auto& n : r->notes) text_ok(n, "a parse note is not UTF-8");
}

std::vector<st::clauses::TenderLine> lines_of(std::string_view source) {
    std::vector<st::clauses::TenderLine> lines;
    uint32_t page = 1;
    size_t at = 0;
    while (at <= source.size()) {
        size_t nl = source.find('\n', at);
        if (nl == std::string_view::npos) nl = source.size();
        lines.push_back({page, std::string(source.substr(at, nl - at)), 0, true});
        if (lines.size() % 8 == 0) ++page;
        at = nl + 1;
    }
    return lines;
}

void project_facts(std::string_view reply, std::string_view source) {
    auto f = tdl::commands::read_facts_reply(reply, source, lines_of(source));
    if (!f.ok()) return;
    for (const auto& it : f->items) {
        text_ok(it.value, "a fact's value is not UTF-8");
        text_ok(it.quote, "a fact's quote is not UTF-8");
    }
}

void plan_and_outline(std::string_view reply) {
    namespace lg = st::longgen;
    auto chapters = lg::parse_chapters_reply(reply);
    if (!chapters.ok()) return;
    lg::number_chapters(*chapters);
    lg::distribute_pages(*chapters, 60);
    auto sections = lg::parse_sections_reply(reply);
    if (sections.ok() && !chapters->empty()) chapters->front().children = std::move(*sections);
    lg::distribute_pages(*chapters, 60);
    pages_ok(*chapters);
    lg::LongGenPlan plan;
    plan.total_pages = 60;
    plan.chars_per_page = 700;
    plan.chapters = std::move(*chapters);
    auto units = lg::plan_units(plan);
    for (const auto& u : units) {
        text_ok(lg::unit_key(u), "a unit key is not UTF-8");
        text_ok(lg::unit_label(u), "a unit label is not UTF-8");
        text_ok(lg::heading_path(u), "a heading path is not UTF-8");
        (void)lg::sibling_labels(units, u);
    }
    if (!units.empty()) text_ok(lg::chapter_outline_text(units, units.front().chapter_idx), "an outline text");
}

std::vector<st::fillq::FillItem> fill_items() {
    return {{1, "【待填】", "一、工程概况", "建设地点位于", "，交通便利。"},
            {2, "____", "二、施工进度", "总工期", "日历天"},
            {3, "【承诺】", "三、质量承诺", "我方承诺", ""},
            {4, "XX", "四、项目团队", "项目经理：", "（一级建造师）"}};
}

void fill_questions(std::string_view reply, std::string_view source) {
    namespace fq = st::fillq;
    const auto items = fill_items();
    auto q = fq::parse_questions(reply, items);
    if (!q.ok()) return;
    for (const auto& x : *q) {
        text_ok(x.question, "a fill question is not UTF-8");
        text_ok(x.suggestion, "a fill suggestion is not UTF-8");
        text_ok(x.hint, "a fill hint is not UTF-8");
        for (auto id : x.ids) VORLA_FUZZ_EXPECT(id >= 1 && id <= items.size(), "a question for no placeholder");
    }
    auto all = fq::drop_implausible_suggestions(fq::dedup_items(items, *q));
    auto answers = st::fillfact::parse_answers(reply, source, source);
    for (const auto& a : answers) {
        text_ok(a.value, "a fact answer is not UTF-8");
        text_ok(a.source, "a fact answer's source is not UTF-8");
    }
    st::fillfact::apply_answers(all, answers);
}

void revision_plan(std::string_view reply) {
    const std::set<std::uint64_t> ids = {1, 2, 3, 5, 8};
    auto p = st::revise::parse_plan(reply, ids);
    if (!p.ok()) return;
    text_ok(p->reply, "a revision reply is not UTF-8");
    text_ok(p->goal, "a revision goal is not UTF-8");
    for (const auto& k : p->keywords) text_ok(k, "a revision keyword is not UTF-8");
    for (const auto& s : p->scope) text_ok(s, "a revision scope is not UTF-8");
    for (const auto& t : p->targets) {
        VORLA_FUZZ_EXPECT(ids.count(t.idx) == 1, "a revision target names no listed section");
        text_ok(t.reason, "a revision reason is not UTF-8");
        text_ok(t.how, "a revision how is not UTF-8");
    }
}

void tender_answer(std::string_view reply, std::string_view source) {
    std::vector<st::ask::PickedLine> picked;
    for (const auto& l : lines_of(source)) picked.push_back({l.page, l.text});
    auto a = st::ask::parse_answer(reply, picked, "施工组织设计 10 分", "工期：180 日历天", "某某建设集团有限公司");
    if (!a.ok()) return;
    text_ok(a->answer, "an answer is not UTF-8");
    for (const auto& s : a->sources) text_ok(s.quote, "an answer's quote is not UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in = vorla_fuzz::as_text(data, size);
    std::string_view reply = in, source = kDefaultSource;
    if (size_t cut = in.find("\n@@@\n"); cut != std::string_view::npos) {
        reply = in.substr(0, cut);
        source = in.substr(cut + 5);
        // The texts a reply is checked against come from the readers, always UTF-8.
        if (!tdl::util::utf8_valid(source)) source = kDefaultSource;
    }
    tender_parse(reply, source);
    project_facts(reply, source);
    plan_and_outline(reply);
    fill_questions(reply, source);
    revision_plan(reply);
    tender_answer(reply, source);
    return 0;
}
