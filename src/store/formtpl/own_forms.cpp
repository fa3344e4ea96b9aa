/*
 * Decides by word matching whether a chapter title names a paper the bidder signs for, and builds
 * the placeholder paragraph and the note that stand in for its text; both show the title without
 * its chapter number.
 */
#include "store/formtpl/own_forms.hpp"

#include "store/bid/gen.hpp"
#include "store/precheck/placeholders.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

namespace {

// The names of such forms. 承诺书 is left out: a 服务承诺书 is a plan in prose, while a 承诺函 is a letter.
constexpr std::string_view kOwnFormWords[] = {"投标函", "响应函", "磋商函", "报价函", "投标书",   "身份证明",
                                               "授权委托", "授权书", "声明",   "承诺函", "开标一览表", "报价一览表",
                                               "报价表"};

std::string bare_title(std::string_view chapter_title) {
    return util::trim_ws_copy(gen::strip_chapter_prefix(chapter_title));
}

}  // namespace

bool is_own_form_chapter(std::string_view chapter_title) {
    // White space goes first, so a title spaced out as "投 标 函" still contains 投标函.
    const std::string t = util::remove_white_space(chapter_title);
    for (std::string_view w : kOwnFormWords)
        if (util::contains(t, w)) return true;
    return false;
}

std::string missing_form_html(std::string_view chapter_title) {
    // The token and kMissingFormLead must stay adjacent and first, since the fill-in knows the
    // place by them; the lead opens the 「 that the text after the title closes.
    return "<p>" + std::string(precheck::kPlaceholderTokens[0]) + util::escape_text(std::string(kMissingFormLead)) +
           util::escape_text(bare_title(chapter_title)) +
           "」的格式，本章没有让 AI 代写：函件、证明和报价里的每一个字都要由投标人自己确认。请按招标文件的要求，"
           "或用本单位的标准格式写好本章。</p>";
}

std::string missing_form_note(std::string_view chapter_title) {
    return "「" + bare_title(chapter_title) +
           "」：招标文件没有给出这份格式，本章没有让 AI 代写，已留出待补处，请按招标文件要求或本单位的标准格式填写。";
}

}  // namespace telka_desktop_lib::store::formtpl
