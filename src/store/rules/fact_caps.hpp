// Lots' money labels, and a ceiling a tender states in a sentence instead of after a ceiling's label: a fee's cap ("本次比选代建管理费
// 上限为人民币628万元"), a bar on the price ("投标报价不得超过人民币85万元", "报价最高不超过120万元"), or the
// bar the rule of invalid bids draws ("投标报价超过96万元的，其投标无效"). Amounts that bar something other
// than the bid's price are none: a deposit's, a penalty's, an agency's fee, a contract's or a budget's, one
// lot's, one unit's or one year's. Private to the rule layer; the facts scan calls it when no label gave the
// ceiling.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/rules/rules.hpp"

namespace telka_desktop_lib::store::rules::factcap {

// Whether `words` end with the name of one lot among numbered ones ("包1", "第2包", "二标段", "标项三", "A包",
// "1号包"): "本包", "该标段", "各包" or "分包" name none.
bool ends_with_lot_name(std::string_view words);
// Whether the money label at byte `label_start` of `text` is one lot's among the lots': a lot's name right before
// it ("包1最高限价：…", "第一标段招标控制价为…"), and another lot's money label on its line or the lines beside it.
// A lot's label alone ("二标段招标控制价：…" in a tender for that lot) is the tender's.
bool lot_label_among_lots(std::string_view text, std::size_t label_start);

// One ceiling a sentence states: its value in the normal form and its quote (the clause as written, up to the
// amount's end).
struct SentenceCeiling {
    std::string value, quote;
};

// The ceilings the sentences of `text` state, in their order.
std::vector<SentenceCeiling> sentence_ceilings(std::string_view text);

// Adds the ceiling the pages' sentences state (each page's number and text) to `facts` when it holds none:
// only when every such sentence states the same amount (two differing bars say no one ceiling).
void add_sentence_ceiling(const std::vector<std::pair<std::uint32_t, std::string_view>>& pages, std::vector<Fact>& facts);

// ---- a deposit set per lot ----
// A deposit binds each lot's bid on its own: lots with their own amounts state no one deposit, and their sum is
// paid by no bidder. The fact then gives every lot's ("第1包：5000元；第2包：8000元"), the way a lots' budget is
// given as their total labelled so; lots that all ask the same amount give that amount.

// One lot's amount: the lot as the tender names it, the amount in yuan in the normal form.
struct LotAmount {
    std::string lot, yuan;
};

// The deposit's value and label of the lots' amounts (two or more): the one amount when they agree (label
// "投标保证金（每包）"), else each lot's in turn (label "投标保证金（各包不同）").
std::pair<std::string, std::string> lot_deposit(const std::vector<LotAmount>& lots);

// The lots' amounts a value states lot by lot: pieces that each open with a lot's name and a colon ("第1包：
// 人民币伍仟元（¥5000元）" on lines of their own under the label, or "包1：5000元；包2：8000元" on one line), each
// piece's amount read by `amount`; a line of their total ("合计：…") is passed over. Nothing unless every piece
// is a lot's with an amount and there are two or more.
std::vector<LotAmount> lot_pieces(std::string_view value,
                                  const std::function<std::optional<std::string>(std::string_view)>& amount);

// A table of lots with a column of the deposit ("| 包号 | 包名称 | 投标保证金（元） |"): adds the deposit to `list`
// when it holds none, by lot_deposit; the quote is the first lot's amount cell.
void scan_table_deposits(std::string_view text, std::uint32_t page, std::vector<Fact>& list);

}  // namespace telka_desktop_lib::store::rules::factcap
