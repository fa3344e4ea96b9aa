// The pieces a form line is read into, and the readings of a blank's meaning
// the line filler and the table filler share (private to formtpl).
//
// blanks_pieces.cpp cuts a line into text, drawn blanks and bracketed notes;
// blanks_context.cpp reads a blank's meaning from the sentence around it;
// blanks_labels.cpp reads a label's; blanks_line.cpp fills a line with them, and
// blanks.cpp holds the filler's records, its tables and the chapter's note.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "store/formtpl/blanks.hpp"

namespace telka_desktop_lib::store::formtpl {

inline constexpr std::string_view kTenBlanks = "__________";
inline constexpr std::string_view kSixBlanks = "______";
inline constexpr std::string_view kWideSpace = "\u3000\u3000";

// The pieces of a line, named (not anonymous) since the line filler, a friend of
// FormFiller, holds them.
namespace line_pieces {

using M = BlankMeaning;
using O = BlankOutcome;

enum class Kind : std::uint8_t { Text, Gap, Note, Value };

struct Piece {
    Kind kind = Kind::Text;
    std::string text;            // as the form writes it (a Value: the blank it replaced)
    std::string out = {};        // a Value's written text
    M gap_meaning = M::Other;    // a Gap's meaning from the words around it; a Value's, what it was asked for
    bool recorded = false;       // a Gap already in the record (its meaning known, no value)
    bool filled = false;         // a Value holding a value (not a blank left)
    bool drawn = false;          // a Gap drawn as a line or a placeholder, not as white space alone
    bool placeholder = false;    // a Gap drawn as a placeholder ("×××", "…………", "【机构名称】")
    std::string open, close;     // the brackets a Gap is drawn in ("（          ）"): kept around what is written
    std::size_t at = 0;          // where it stands in the line's text with its blanks left out
    std::size_t span = 0;        // how much of that text it takes (a blank: none)
};

// ---- the pieces (blanks_pieces.cpp) ---------------------------------------------------

// A line cut into its pieces; single spaces at a text piece's edge dropped.
std::vector<Piece> tokenize(std::string_view s);
// A note that writes the title before it another way ("法定代表人（单位负责人）", "投标人（供应商）",
// "被授权人（或授权代表）"): part of the title, no blank; `before` the piece before it.
bool alternative_title(const Piece* before, const Piece& note);
// Text that begins with a lot's word: the blank before it takes the lot's number.
bool opens_lot(std::string_view s);
// The lot's word that `s` begins with ("标段", "包", "合同段" …); empty when none.
std::string_view lot_word_at_start(std::string_view s);
// A name that ends naming its lot ("…第二标段", "…KC1标段", "…第3包"), not one that only ends in a lot's word ("…外包").
bool names_its_lot(std::string_view name);
// What is written in a blank drawn in brackets keeps them: "（李四）", "（______）".
std::string in_brackets(const Piece& gap, std::string v);
// Text ending in a word (a Chinese character), not in a mark ("委托人", not "、").
bool ends_with_word(std::string_view s);
// The clause a blank stands in: the text since the last "，", "。" or "；".
std::string_view clause_of(std::string_view before);
// The sentence a blank stands in: the text since the last "。", "；" or "！".
std::string_view sentence_of(std::string_view before);
// The last words before a blank that has no name, its list number left out ("自开标日起").
std::string snippet(std::string_view before);

// ---- a blank's meaning from the sentence around it (blanks_context.cpp) -----------

// `form_head`: the post the form certifies as the bidder's head ("院长" in "院长身份证明"), "" for none.
//
// "的院长，现授权…", "的校长" in the 校长's own form: where in `a` a post heads the unit named
// before its "的" (the post's own byte, its length in `len`); npos when none does.
std::size_t head_post_at(std::string_view a, std::string_view form_head, std::size_t& len);
// The line speaks of the unit's head by his title ("…的法定代表人", "…的首席合伙人").
bool speaks_of_head(std::string_view line, std::string_view form_head);
// "____ 系 … 的法定代表人": the name before `after` is the bidder's head's.
bool names_legal_after(std::string_view after, std::string_view form_head = {});
// "____（姓名），身份证号：____，…为我单位法人代表。": a later clause of the sentence after the name
// gives him the head's title.
bool names_legal_later(std::string_view after, std::string_view form_head = {});
// Whose name a bare 姓名 asks for, from the clause before the blank and the text after it.
M person_by_context(std::string_view clause, std::string_view after, bool legal_line, std::string_view form_head = {});
// The meaning of a drawn blank that has no hint, from the words around it and
// the text right after it, up to the next blank; `unit_blank`: a blank stands
// right before the "的" the words before this blank end with ("____的法定代表人____").
M gap_by_context(std::string_view before, std::string_view after, std::string_view next, bool unit_blank = false,
                 std::string_view form_head = {});
// A name written right before its hint ("四川某有限公司(采购人)") fills the blank already.
bool written_before(std::string_view before, M m, std::string_view value);

// ---- a label's meaning (blanks_labels.cpp) -------------------------------------------

// What the chapter's note calls a meaning; "" for none of ours.
std::string meaning_name(M m);
inline bool is_person(M m) { return m == M::LegalRep || m == M::Agent; }
inline M post_of(M person) { return person == M::Agent ? M::AgentPost : M::LegalPost; }
inline bool is_post_key(std::string_view key) { return key == "职务" || key == "职位"; }
// The person a label names, for the posts written under or after it.
M person_of_label(std::string_view key, bool legal_certificate);
// A label asking how to reach the bidder: no record of ours holds these.
bool asks_contact(std::string_view label);
// The principal of a delegation named as a unit ("委托单位："): the bidder in its own delegation form.
M principal_of(std::string_view label, M m, bool delegation_form);
// A bare 编号 right after the project's name, or after its blank (`before`), is the project's number.
bool numbers_the_project(std::string_view tail, M before);

}  // namespace line_pieces
}  // namespace telka_desktop_lib::store::formtpl
