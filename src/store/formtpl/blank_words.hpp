// The marks and words a form's blanks are read by (private to formtpl).
//
// The characters a blank is drawn with (underscores, wide spaces, "×××",
// "…………"), the brackets its hint is written in, and the words each kind of
// procurement calls its parties and numbers by (投标人 / 供应商 / 比选申请人,
// 采购人 / 招标人 / 出租方, 项目编号 / 磋商编号). A hint's words ("投标人名称",
// "授权代表姓名、职务") are given their meanings here; the filler in blanks*.cpp
// decides from them, and from the words around a blank, what to write.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "store/formtpl/blanks.hpp"

namespace telka_desktop_lib::store::formtpl::blank_words {

// ---- the marks of a drawn blank -----------------------------------------------------

bool is_underscore(char32_t c);  // "_" or the full-width "＿"
bool is_gap_space(char32_t c);   // a space, tab, wide space or no-break space
bool is_open(char32_t c);        // "（" or "("
bool is_close(char32_t c);       // "）" or ")"
bool is_square_open(char32_t c);   // "【", "〔", "[", "［", "〖": hints some buyers write
bool is_square_close(char32_t c);  // their closing brackets
bool is_colon(char32_t c);         // "：" or ":"

// The character before byte `i` of `s` (0 at the start).
char32_t char_before(std::string_view s, std::size_t i);
// The length in bytes of a placeholder blank ("×××", "XXX", "〇〇〇", "□□□",
// "…………") at byte `i`; 0 when the text there is none.
std::size_t placeholder_at(std::string_view s, std::size_t i);
// A table cell with nothing written in it, or only a drawn blank.
bool blank_cell(std::string_view s);
// A cell's own drawn blank: three underscores in a row.
bool draws_blank(std::string_view s);

bool ends_with_colon(std::string_view s);
bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> words);
bool ends_with_any(std::string_view s, std::initializer_list<std::string_view> words);
// The text without the colons it ends with.
std::string_view drop_colons(std::string_view s);
// A bracketed note with its brackets removed and its blanks squeezed out.
std::string bare_note(std::string_view note);
// Text with every bracketed note removed.
std::string without_notes(std::string_view s);

// ---- the words of hints and labels --------------------------------------------------

// The parties' words. Each kind of procurement names its bidder and its buyer
// by its own word, most of them an act and a party's noun: 投标人, 应征人,
// 意向合作方, 投标银行, 服务商 respond; 招标人, 征集人, 招募人, 出租方 buy. A word
// is read from the act nearest its noun ("比选申请人" responds, "比选人" buys), and
// ends where the noun does ("投标方式", "服务方案", "投资人民币" name no party).
//
// The length in bytes of the responding party's word at byte `i` of `s`, 0
// when none stands there.
std::size_t bidder_word_at(std::string_view s, std::size_t i);
inline std::size_t bidder_word_prefix(std::string_view s) { return bidder_word_at(s, 0); }
bool has_bidder_word(std::string_view s);
bool ends_with_bidder_word(std::string_view s);
// The same for the buyer's words.
std::size_t buyer_word_at(std::string_view s, std::size_t i);
inline std::size_t buyer_word_prefix(std::string_view s) { return buyer_word_at(s, 0); }
bool has_buyer_word(std::string_view s);
extern const std::initializer_list<std::string_view> kAgentWords;      // 被授权人, 授权代表, 委托代理人 …
// The authorised agent's word at byte `i` (a listed one, or the bidder's act and
// 代表: "应答代表", "报价代表"); its length, 0 when none stands there.
std::size_t agent_word_at(std::string_view s, std::size_t i);
inline std::size_t agent_word_prefix(std::string_view s) { return agent_word_at(s, 0); }
bool has_agent_word(std::string_view s);
// The titles of the bidder's head that name him alone, as each kind of bidder calls him: a
// company's 法定代表人, a branch's 单位负责人, an audit firm's 首席合伙人 or 主任会计师, a
// partnership's 执行事务合伙人.
extern const std::initializer_list<std::string_view> kLegalWords;
// A head's title alone ("法定代表人", "首席合伙人", "主要负责人"), his name not asked.
bool names_head_title(std::string_view words);
// Posts that head a unit but are posts as well (院长, 校长, 理事长, 总经理 …): they name the
// bidder's head only where his own form says so, or where he grants the authority.
extern const std::initializer_list<std::string_view> kHeadPosts;
// The post a form certifying the head is titled with ("院长身份证明", "附件3 校长身份证明书");
// "" when the title is none ("副院长身份证明", "项目主任身份证明", "授权委托书").
std::string_view certified_post(std::string_view title);
// "，现授权", "兹委托": the words after a head's title go on with the grant he makes.
bool grant_follows(std::string_view s);
// The bidder's words for itself by its kind: 我方, 我单位, 本公司, 我行, 我所 (a firm), 我院, 我校 ….
extern const std::initializer_list<std::string_view> kSelfWords;
bool ends_with_self_word(std::string_view s);
// One of `verbs` and the bidder's word for itself at the start of `s` ("为我所", "代表本院").
bool starts_with_verb_and_self(std::string_view s, std::initializer_list<std::string_view> verbs);
extern const std::initializer_list<std::string_view> kProjectNumbers;  // 项目编号, 磋商编号, 招标文件编号 …
extern const std::initializer_list<std::string_view> kOtherParties;    // 分包, 联合体, 制造商, 担保人 …

// Words that ask about parties related to the bidder ("下列单位", "关联企业").
bool asks_for_others(std::string_view words);
// The head of the bidding unit named as its 负责人 ("负责人姓名", "主要负责人"), not a
// role's head ("项目负责人").
bool names_unit_head(std::string_view key);
// An address that is not the bidder's (where goods go, the premises let, the buyer's).
bool names_other_place(std::string_view key);
bool names_purchaser(std::string_view key);
bool names_agency(std::string_view key);
// The bidder company's name asked for by a label's words (notes removed).
bool names_company(std::string_view key);
// The bidder's own word alone ("投标人", "比选申请人", "意向合作方").
bool is_bidder_word(std::string_view key);
// Where "…的负责人" / "…主要负责人" in `words` names the bidding unit's head (after
// its blank, its hint, the bidder's word, "我行"); npos for a role's head ("本项目的负责人").
std::size_t unit_head_at(std::string_view words);
// A person's or a party's title alone ("法定代表人", "单位负责人", "授权代表", "供应商",
// "招标人"), "或" or "即" before it as an alternative is written ("或授权代表"); a
// field of theirs ("法定代表人姓名", "投标人名称") is none.
bool names_a_title(std::string_view words);
// Text ending in such a title ("…法定代表人", "被授权人", "我方投标人").
bool ends_with_title(std::string_view s);
// A label naming a party that is not the bidder ("分包人名称", "制造商").
bool names_other_party(std::string_view key);
// `m`, or OtherParty where another party's details are asked for and the words
// do not name the bidder.
BlankMeaning for_the_bidder(BlankMeaning m, std::string_view words, bool other_party);

// The meaning of one hint word, such as 投标人名称 or 法定代表人姓名; `name`
// for a bare 姓名 (whose person the words around decide), `post` for 职务.
struct HintPart {
    BlankMeaning meaning = BlankMeaning::Other;
    bool name = false;
    bool post = false;
    bool lot = false;  // the lot's field of a hint asking several ("（项目名称、项目编号、包号）")
    std::string words = {};  // a lot field's own words, kept where no record holds it ("包号")
    bool known() const { return name || post || meaning != BlankMeaning::Other; }
};
HintPart hint_word(std::string_view w);
// A seal asked for in a note ("（盖章）"), not a signature.
bool seal_note(std::string_view note);
// A hint's words split at "、" and "，", each with its meaning; empty when any
// part is no fill hint.
std::vector<HintPart> hint_parts(std::string_view hint);

}  // namespace telka_desktop_lib::store::formtpl::blank_words
