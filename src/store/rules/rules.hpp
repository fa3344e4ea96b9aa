// The rule layer of tender parsing: what can be read from a tender's text
// without a model. Section headings, ★/▲ and disqualification clauses and the
// eleven key facts, with the small text helpers these scans share. Everything
// here is pure and may run on any thread; the fixed patterns are compiled once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/reading/extracted_doc.hpp"

namespace telka_desktop_lib::store::structure {
struct TenderStructure;
}

namespace telka_desktop_lib::store::rules {

// ---- records ----------------------------------------------------------------

struct FoundSection {
    std::string title;
    std::string key;  // canonical section title, may be empty
    std::uint32_t anchor = 0;
};

struct SectionScan {
    std::vector<FoundSection> sections;
    std::vector<std::string> missing;
    std::string note;
};

struct Fact {
    std::string key, label, value, raw;
    std::optional<std::uint32_t> anchor;
    std::string source = "rule";
    std::string other_value;
};

struct KeyFacts {
    std::vector<Fact> facts;
};

struct InvalidClause {
    std::string mark_kind;  // "star", "veto", "substantive", "waiver"
    std::string mark;
    std::string text;       // the item, after its list's head and "：" when it stands in a list
    std::string quote;      // a verbatim piece of its page
    std::uint32_t page = 0;
    std::string head;       // the list's head, "" for a clause of its own
};

enum class ValueKind { Text, DateTime, Money };

struct BasicField {
    const char* key;
    const char* label;
    ValueKind kind;
};

// The eleven basic fields in their fixed order.
const std::vector<BasicField>& basic_fields();
const BasicField* basic_field(std::string_view key);
// The label and value kind of a key fact; nothing for any other key (exact match).
inline const BasicField* key_fact_field(std::string_view key) { return basic_field(key); }
// Order index 0..10; the largest value for any other key.
std::uint64_t fact_key_order(std::string_view key);

// ---- helpers ----------------------------------------------------------------

// Lines of a text: split at line feeds, a carriage return before one dropped,
// no empty last line after a final line feed.
std::vector<std::string_view> collect_split(std::string_view text);
// The text from its first character that is not white space (any Unicode space).
std::string_view ltrim_ws(std::string_view s);
std::string strip_toc_leader(std::string_view text);
std::string truncate_chars(std::string_view text, std::size_t n);
std::string compact_key(std::string_view text);
std::string section_key(std::string_view title);
bool fact_value_acceptable(std::string_view key, std::string_view value);
inline bool basic_value_plausible(std::string_view key, std::string_view value) {
    return fact_value_acceptable(key, value);
}
std::pair<bool, double> parse_chinese_number(std::string_view text);
std::optional<std::uint32_t> match_as_u32(std::string_view text);
std::string clause_excerpt(std::string_view text, std::string_view keyword);
// A line of a table of contents: a title, then a tab or a run of leader dots,
// then a page number ("第六章 投标文件格式\t39", "资格审查表……………5", "一、总则.....-3-").
bool is_contents_line(std::string_view line);
// A run of more than three contents leader units ("....", "……", "···") in the text.
bool has_leader_run(std::string_view text);
// Whether the text after an amount's label holds that amount: not a fee rule
// that merely names it ("以预算金额为计费基数，…不足2000元按2000元计取"), not a
// price per unit ("8.60元/条"), the number first after the label.
bool amount_belongs_to_label(std::string_view text);
std::optional<std::string> normalize_fact_value(ValueKind kind, std::string_view text);

// The list entries not in `seen`, in list order.
class UnseenStrings {
public:
    UnseenStrings(const std::vector<std::string>& list, const std::vector<std::string>& seen)
        : list_(list), seen_(seen) {}
    std::optional<std::string> next();

private:
    const std::vector<std::string>& list_;
    const std::vector<std::string>& seen_;
    std::size_t i_ = 0;
};
inline std::optional<std::string> next_unseen_string(UnseenStrings& it) { return it.next(); }

// A long table-row clause cut into its sentences; each piece keeps the page.
std::vector<std::pair<std::uint32_t, std::string>> split_long_clauses(
    const std::vector<std::pair<std::uint32_t, std::string>>& items, const std::map<std::size_t, std::string>& prefixes);
void push_clause_piece(std::vector<std::pair<std::uint32_t, std::string>>& out, std::uint32_t page,
                       std::string_view prefix, std::string_view piece);

// ---- scans ------------------------------------------------------------------

std::vector<FoundSection> find_sections(std::string_view text, std::uint32_t anchor);
SectionScan scan_sections(const extract::ExtractedDoc& doc);
SectionScan scan_sections(const structure::TenderStructure& st, const extract::ExtractedDoc& doc);
std::vector<InvalidClause> scan_invalid_clauses(const extract::ExtractedDoc& doc);
std::vector<InvalidClause> scan_invalid_clauses(const structure::TenderStructure& st);
// How a text uses ★ / ▲: not at all; only naming the marks, as a sentence about
// them does ("标“★”的为实质性条款", "带▲号为重要参数", "★号条款有一项负偏离即作无效投标处理");
// or marking a clause of its own ("★交货期：合同签订后30日内", "3、▲探测器像素尺寸…").
enum class MarkUse { None, Names, Marks };
MarkUse mark_use(std::string_view text);
// Why a text taken for a veto or ★ item is none, "" when it is one: "negated"
// (every clause keyword denied: "…但不做废标", "…不作为确定无效投标的评判标准"),
// "other" (a score sheet's or one item's invalidity: "该张打分表无效", "该项评分无效"),
// "contents" (a contents line), "fragment" (a list head alone or the broken-off end
// of one: "会应当否决其投标：", or a few characters), "about" (a sentence that names
// the marks and says what they mean, how marked clauses are scored or answered,
// with no invalidity of its own: "技术参数中“▲”号条款每负偏离一项扣3分"; a list's
// condition "不满足带“★”号条款的；" is none), "procedure" (a sentence that says how
// the buyer proceeds, not a case that voids a bid: the award rule "从…实质性响应要求
// 的供应商中，按照最后报价由低到高的顺序提出成交候选人", the procurement itself cancelled
// "…因…不足三家，依法废标…重新组织招标"), "limit" (a sentence that names invalidity
// only to say what follows it, how far it reaches or what it is: "投标人对某一包的投标无效的，
// 不影响其对另一包投标的评审", "投标被认定无效后，…退还其投标保证金", "无效投标是指…"). A ground
// ruled out ("除…外，不得以…为由否决其投标") is "negated"; a section's title that only names
// the matter ("二、投标无效的情形", "3.5 否决投标") is a "fragment"; "pledge" (the bidder's own
// pledge in a form: "我方承诺：…如有虚假，自愿接受废标处理"), "score" (a note on what a fault
// costs in the score or that the response stays valid, with nothing that voids it: "…该项不得分，
// 不影响其响应的有效性"). The rule layer's items and the
// model's pass this one filter.
std::string_view clause_rejection(std::string_view text);
KeyFacts scan_key_facts(const extract::ExtractedDoc& doc);
// The same over the document's structure, read once by the caller.
KeyFacts scan_key_facts(const structure::TenderStructure& st, const extract::ExtractedDoc& doc);

struct BasicItem {  // what the merge reads of a model's basic item
    std::string title, content;
    std::optional<std::int64_t> source_page;
};
KeyFacts merge_model_facts(KeyFacts facts, const std::vector<BasicItem>& items);

// The three scans in the job's order, with the count of pattern searches that
// ran into the engine's backtracking limits. Such a search ends that match only;
// the count is turned into a warning so that a gap is never silent.
struct RuleStage {
    SectionScan sections;
    std::vector<InvalidClause> clauses;
    KeyFacts facts;
    std::uint64_t limit_hits = 0;
    std::vector<std::string> warnings;
};
RuleStage run_rule_stage(const extract::ExtractedDoc& doc);
std::string limit_warning(std::uint64_t hits);

// The pattern texts the rule stage runs, for comparisons with other engines.
std::vector<std::string> rule_stage_patterns();

// ---- JSON -------------------------------------------------------------------

std::string serialize_key_facts(const KeyFacts& f);
std::string serialize_section_scan(const SectionScan& s);

}  // namespace telka_desktop_lib::store::rules
