// The key-fact scan's own steps beyond one field pattern per key: how a value
// ends and what of the layout it sheds, amounts the layout split or spread
// over lots and years, and the page shapes that hold facts without a label
// before them on the same line (a timetable printed as two columns, a table
// column, a name followed by its role in brackets). Private to the rule layer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"

namespace telka_desktop_lib::store::rules::factshape {

// The words that name a way of buying. A label is such a word and a field's
// word (招标编号, 征集编号, 遴选编号 …), so each pattern takes them all instead of
// one synonym at a time.
inline constexpr std::string_view kWays[] = {"招标", "采购", "磋商", "谈判", "询价", "比选", "遴选", "选聘", "征集", "招募", "竞价", "招租", "竞租"};
// The ways whose word with 人 or 单位 names the buyer (招标人, 征集人, 遴选单位). A
// 竞价人, 谈判人 or 磋商人 is as often the supplier, and a 响应人, 申请人 or 供应商
// always is: none of them is a purchaser's label. A lease's 竞租人 is the bidder,
// its 招租人 or 出租方 the one who lets (the purchaser's role). A recruitment's 招募人 is the one who
// recruits; the respondents of these ways (应征人, 比选申请人, 意向合作方) are bidders, never its label.
inline constexpr std::string_view kBuyerWays[] = {"招标", "采购", "询价", "比选", "遴选", "选聘", "征集", "招募", "招租"};

bool has_key(const std::vector<Fact>& list, std::string_view key);
Fact make_fact(const BasicField& field, std::string value, std::string_view raw, std::uint32_t page);

// A table row's cells as the readers write it ("| a | b |"), trimmed; none for any other line.
std::vector<std::string_view> table_cells(std::string_view line);
// A header's separator row ("| --- | --- |").
bool separator_row(const std::vector<std::string_view>& cells);
// A column header naming the current value of a change or a round ("更正后内容", "修改为", "本次招标"), and one naming
// the old or the earlier round's ("原内容", "变更前", "首次招标"; never 原因, 原则 …).
bool current_value_column(std::string_view head);
bool earlier_value_column(std::string_view head);

// ---- text values ----

// The white space a PDF puts beside Chinese characters ("运河湾 AI 漫剧",
// "宁 波"): removed where a Han character or full-width punctuation stands on
// either side; the space between two Latin words stays.
std::string drop_layout_spaces(std::string_view s);
// A name without seal or signature notes: a leading one ("（盖章） 某某公司")
// is dropped, the value ends at any later one ("某某公司（盖单位公章）").
std::string cut_seal_notes(std::string_view s);
// A name ends where the next field's label starts, with or without a space
// before it ("…项目投标人：（加盖单位章）").
std::string cut_at_field_label(std::string_view s);
// A name without the sign-off date its line sets after it ("某某招标代理有限公司      2027年5月8日",
// "某某市水利局  二〇二七年四月", "（盖章）  年 月 日"): an organisation's name holds no date, so it ends at any
// year with its month; a project's name may ("2027年度…"), so only where a wide gap sets the date apart.
std::string cut_at_sign_off_date(std::string_view s, bool organisation);
// A trailing note that offers a choice ("（技术资信标/商务标）", "（正本/副本）") is
// the envelope's marking, not part of the name.
std::string drop_choice_note(std::string_view s);
// A code up to where its brackets stop pairing: a closing bracket it did not open
// is the note's around it ("JD-2026-05）"), an opening one it does not close starts
// the next note ("JD-2026-05（采购计划号"); paired ones are the code's ("JXZB（2026）018").
std::string code_within_brackets(std::string_view code);
// Text that is itself a field label ("联系人", "地 址"), never a name.
bool is_field_word(std::string_view s);
// `later` when it is the same name written in full: it holds `first` and adds
// only words of the name around it (the buyer before it, "项目" after it),
// never a document's or a lot's word; nothing otherwise.
std::optional<std::string> fuller_name(std::string_view first, std::string_view later);

// The name in full when a page's line wrap cut it: `name` stands on `page` at a
// line's end, a line of the cover (`cover`, the first page's text) is the name
// and more words of a name, and the page's next line starts with those words
// ("…服务框架协议" / "采购项目" under the cover's "…服务框架协议采购项目"); nothing otherwise.
std::optional<std::string> name_cut_by_wrap(std::string_view page, std::string_view name, std::string_view cover);

// Digits of a date the layout split ("1 月 2 3 日 1 4 时"): a number right before
// 年, 月, 日, 时, 点 or 分 is one number, so the blank inside it goes.
std::string join_date_digits(std::string_view s);

// ---- amounts ----

// The first number of the text broken by white space inside it ("4000 00元",
// "0 .0344元"): the layout split it, so it is no amount.
bool amount_split_by_layout(std::string_view c);
// The first amount is a yearly one ("923680元/年", "90万元每年", "每年人民币38万元").
bool yearly_amount(std::string_view c);
// Amounts of several lots on one line ("620000；540000；180000"): their total and
// count, in yuan (`unit` "万元" or "元" from the label, for numbers without one).
struct LotAmounts {
    double total = 0;
    std::size_t lots = 0;
};
std::optional<LotAmounts> lot_amounts(std::string_view line, std::string_view unit);
// The unit a label carries in brackets ("预算金额（元）" → "元", "（万元）" → "万元").
std::string_view label_unit(std::string_view label);
// A money value of an amount and a unit ("248.6260", "万元") in the normal form.
std::optional<std::string> money_of(std::string_view number, std::string_view unit);
// A sum of amounts in yuan in the normal form, rounded to the fen.
std::optional<std::string> money_total(double yuan);
// The amount a currency mark leads ("¥5,000", "￥5,000.00（大写：伍仟元整）", "人民币 5,000.00",
// "人民币4386.27万元（其中…）"), in yuan in the normal form; nothing when the text
// does not start with one and a number, or the number is a rate or a price per unit.
std::optional<std::string> currency_amount(std::string_view c);
// What a value's first amount is of: the whole, a part of it (its words end in 费, 标段, 包 …: "勘察费：186.40万元"),
// a year or another period of it ("每年120万元", "45万元/年", "年度预算80万元", "每月3.5万元"), or one unit
// ("每台12.8万元", "单价不超过每平方米350元", "每人每年6000元"). With it, the amount a later part of the value
// names the whole (合计, 总计, 共计, 总预算, 总价 …: "三年合计360万元", "服务期三年，总预算135万元",
// "共20套，合计9万元"), in yuan in the normal form; a total stated first ("合计619万元，其中…") is the whole.
// Amounts in figures and in words ("叁佰陆拾万元") both count; bracketed notes state none.
enum class AmountBasis { Whole, Part, PerYear, PerPeriod, PerUnit };
struct AmountsOfValue {
    AmountBasis first = AmountBasis::Whole;
    std::optional<std::string> total;
};
AmountsOfValue amounts_of_value(std::string_view value);
// An amount a value states as changed ("由96万元调整为108万元", "原为96万元，现调整为108万元", "96万元变更为
// 108万元"): `changed` when the value holds a change's words after an amount or after 原, with the amount
// after the last of them (nothing when none reads there: the old one never stands).
struct ChangedAmount {
    bool changed = false;
    std::optional<std::string> value;
};
ChangedAmount changed_amount(std::string_view value);
// Whether the money label at byte `label_start` of `text` is a part's among its siblings: its part's name right
// before it ("设计费最高限价：120万元"), and another part's label on its line or the lines beside it ("；施工费最高
// 限价：2600万元"). A part's label alone ("审计服务费最高限价：54万元") names the whole.
bool part_label_among_parts(std::string_view text, std::size_t label_start);
// Whether a line reads as a part's amount ("A包：30万元", "第2标段 50万元") or as the whole's ("合计：80万元").
bool part_amount_line(std::string_view line);
bool whole_amount_line(std::string_view line);
// The text without the bracketed notes that break an amount down or say what it
// holds ("（其中设计费148.50万元）", "（含税）", "…元，其中勘察费…"): their amounts are never the field's.
std::string drop_breakdown_notes(std::string_view c);

// ---- page shapes ----

// The text of each laid-out page whose lines run on into the paragraphs they make (a line broken by
// the layout, or by a hard break in mid-phrase, joined to the next: "…预算金额：人民" / "币 86.4 万元"),
// by page; only pages where a line ran on. A table's rows, a list's items, a line that opens a field's
// label, and a paragraph's lines on another page stay lines of their own.
std::map<std::uint32_t, std::string> paragraph_pages(const structure::TenderStructure& st);
// The same for a Word page whose paragraphs hold typed line breaks (the reader's 'b' marks): a line
// joined to the next where the next goes on with the same phrase or value ("项目名称：…维修" / "服务项目",
// "投标截止时间：" / "2027年…"), by page; only pages where a line joined. A next line that opens a label,
// a numbered item, a table row or a ★ item, and a line that ends a sentence, stay apart.
std::map<std::uint32_t, std::string> typed_break_pages(const extract::ExtractedDoc& doc);
// A laid-out page's text with each line joined to the next where a hard break cut a label: the line
// ends in a Han character, no sentence's or label's mark, and the next opens with the label's rest, a
// few Han characters and its colon ("…投标文件递交截止时" / "间：…", "招标代理机" / "构：…"). Looser than the
// structure's paragraphs, which need a line about as wide as the page's text: the scan reads from it
// only the keys that neither the page's lines nor its paragraphs gave. Empty when no line joins.
std::string loose_paragraphs(std::string_view page);

// Which deadline a timetable label names: "bidDeadline", "openTime" or nullptr
// (another one's: the deposit's, the download's, the questions').
const char* timetable_key(std::string_view label);
// Every time a timetable label names: a label that joins the deadline to the opening ("投标截止、开标时间",
// "投标截止时间及开标时间") names both; any other gives timetable_key's one key, or none.
std::vector<const char*> timetable_keys(std::string_view label);
// A timetable printed as two columns that the reading gives one after the
// other: a run of labels, then a run of as many dates, paired row by row.
void scan_column_timetable(std::string_view text, std::uint32_t page, std::vector<Fact>& list);
// A table whose header cell names the budget or the ceiling with its unit
// ("招标估算（万元）"): the one row's cell, the total row's, or all rows added up.
void scan_table_amounts(std::string_view text, std::uint32_t page, std::vector<Fact>& list);
// The notice's blocks of the parties' details: a heading "1.采购人信息" /
// "2.采购代理机构信息" over "名    称：…" (or "（1）名称：…") among its first lines.
// Each value as read from the name line, with its page; `clean` gives it the
// cleaning of a name.
struct DetailName {
    const char* key;
    std::string value, raw;
    std::uint32_t page = 0;
};
std::vector<DetailName> detail_block_names(const structure::TenderStructure& st);

// Whether the table whose first row starts at byte `row` of `text` is one of
// labels and their values side by side ("| 项目名称 | X | 招标编号 | Y |", "| 选聘项目 | X |"):
// every row an even number of cells, each pair's first a label's words (short,
// no digit, no sentence), the first row's values no such words. Its first row holds values, though the reader writes
// a header's separator under it.
bool label_value_grid(std::string_view text, std::size_t row);

// A change's or a re-tender's table of the old and the new value side by side ("| 更正事项 | 原内容 | 更正后内容 |" /
// "| 预算金额 | 96万元 | 108万元 |"): where the value cell at byte `value_at` of the row that starts at `line_start`
// stands under a column of the old value or the earlier round (原…, 变更前, 首次招标), `old` is set and the row's
// cell under the current column (更正后, 变更后, 本次, 现) is the value; nothing when no such cell holds one.
std::optional<std::string> cell_under_current_column(std::string_view text, std::size_t line_start, std::size_t value_at,
                                                     bool& old);

// A label naming the project's name and its code at once ("项目名称及编号：X（编号：Y）",
// a cell "项目名称、编号" beside "X / Y" or "X（Y）"): the name and the code, each
// by its shape, never a name taken for the code; neither when the value does not
// split into one name and one code.
void scan_name_and_code(std::string_view text, std::uint32_t page, std::vector<Fact>& list);
// The name and the code of such a value, or nothing.
std::optional<std::pair<std::string, std::string>> split_name_and_code(std::string_view value);
// Whether a field pattern's label is half of a label naming two fields: the name's
// label that goes on to 编号 ("项目名称及编号："), or the code's that 名称 stands
// beside (before: the text before the match on its line).
bool label_names_two_fields(std::string_view before, std::string_view label);

// A name followed by its role in brackets ("某某集团有限公司（招标人）对…进行招标",
// "某某医院（以下简称“采购人”）").
void scan_role_brackets(std::string_view text, std::uint32_t page, std::vector<Fact>& list);
// A name the sentence gives its role ("…批准，招标人为某某城市建设投资有限公司，项目已具备招标条件").
void scan_role_sentences(std::string_view text, std::uint32_t page, std::vector<Fact>& list);
// Whether a text of 4 to 40 characters ends like an organisation's name (公司, 局, 医院, 中心 …).
bool names_organisation(std::string_view value);
// The piece of its page a fact's quote is: the quote itself when it stands there
// as written, else the page's text it was read from with the white space the
// reading joined or dropped (a value wrapped over lines, a date's split digits),
// else the longest of its blank-separated parts that stands there (a table's
// header and its cell, a timetable's label and its date); "" when none does.
std::string quote_on_page(std::string_view page, std::string_view quote);

}  // namespace telka_desktop_lib::store::rules::factshape
