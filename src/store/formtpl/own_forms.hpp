// The bidder's own forms (投标函, 法定代表人身份证明, 授权委托书, declarations, price forms): papers whose
// every word the bidder signs for. Where the tender gives such a form its chapter is that form, filled
// (form.hpp); where it gives none, the model does not write one either, since a letter in the model's
// words can carry a price, a term or a promise nobody gave. The chapter is left with a place to fill,
// which the fill-in, the check and the export treat as the blank it is.
//
//   if (!form && formtpl::is_own_form_chapter(title)) html = formtpl::missing_form_html(title);
#pragma once

#include <string>
#include <string_view>

namespace telka_desktop_lib::store::formtpl {

// True when the chapter title names one of the bidder's own forms ("第1章 投标函及投标函附录",
// "法定代表人身份证明及授权委托书", "开标一览表"); plans and descriptions ("商务条款响应与偏离说明",
// "类似项目业绩", "售后服务承诺") are not forms of this kind.
bool is_own_form_chapter(std::string_view chapter_title);

// What follows the placeholder token at the start of a chapter left for the writer: the fill-in gives
// such a place no suggestion.
inline constexpr std::string_view kMissingFormLead = "：招标文件没有给出「";

// The body of such a chapter: one paragraph with the placeholder token and what to do.
std::string missing_form_html(std::string_view chapter_title);

// The chapter's note for the writer.
std::string missing_form_note(std::string_view chapter_title);

}  // namespace telka_desktop_lib::store::formtpl
