// Filling one form line: its hints, the blanks in its sentences, then its
// labels and the blanks left, segment by segment.
#include "store/formtpl/blanks_pieces.hpp"

#include <algorithm>

#include "store/formtpl/blank_words.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

using namespace blank_words;
using namespace line_pieces;

namespace {

// One segment of a line: the text between two wide blanks.
struct Seg {
    std::string out;    // what is written
    std::string tail;   // the form's text after its last filled value (a label is read from it)
    std::size_t end_at = 0;  // where it ends in the line's text with its blanks left out
    bool has_value = false;
    bool opens_with_note = false;
    std::string first_note;
    M gap_after = M::Other;  // meaning of the blank that ends it
    bool gap_recorded = false;
    bool drawn_after = false;  // the blank that ends it is drawn with underscores, not spaces
    std::string open_after, close_after;  // the brackets that blank is drawn in
    std::size_t gap_width = 0;   // the characters that blank is drawn with
    M value_meaning = M::Other;  // what its last value (or hint's blank) was asked for
};
// An item's number in brackets ("（1）", "(2)", "（一）").
bool item_number(std::string_view note) {
    const std::string bare = bare_note(note);
    const std::size_t n = util::utf8_length(bare);
    if (n == 0 || n > 3) return false;
    for (std::size_t i = 0; i < bare.size();) {
        const std::size_t at = i;
        const char32_t c = util::utf8_next(bare, i);
        if (!(c >= U'0' && c <= U'9') && !util::contains(std::string_view("一二三四五六七八九十"), bare.substr(at, i - at)))
            return false;
    }
    return true;
}

// A line opened by a section's number in words ("三、", "十二、"): a heading, not a field.
bool section_number(std::string_view s) {
    std::size_t i = 0, n = 0;
    while (i < s.size()) {
        std::size_t j = i;
        util::utf8_next(s, j);
        if (!util::contains(std::string_view("一二三四五六七八九十"), s.substr(i, j - i))) break;
        i = j;
        ++n;
    }
    return n > 0 && n <= 3 && s.substr(i).starts_with("、");
}

// The representative a delegation appoints, called only 代表人 ("代表人姓名", "代表人职务",
// "代表人身份证号码"); a representative office ("代表处") or a head count ("代表人数") is none.
bool names_delegate(std::string_view key) {
    if (key.starts_with("代表人")) return !key.starts_with("代表人数");
    return key == "代表" || starts_with_any(key, {"代表姓名", "代表职务", "代表职位", "代表身份"});
}

bool has_text_mark(std::string_view s) { return util::contains_any(s, {"）", "，", "；", "、", "。", ")"}); }
bool begins_with_bracket(std::string_view s) { return s.starts_with("(") || s.starts_with("（"); }
bool begins_closing(std::string_view s) {
    return starts_with_any(s, {"）", ")", "，", "。", "；", "、", "】", "”", "’", "》", ",", "."});
}
bool only_colons(std::string_view s) { return !s.empty() && drop_colons(s).empty(); }
bool is_label(const Seg& s) { return ends_with_colon(s.tail) && !drop_colons(s.tail).empty(); }

// A piece of a date: it starts with a date unit ("年", "月 日", "日起至").
bool opens_date(std::string_view s) {
    if (!starts_with_any(s, {"年", "月", "日", "时", "分"}) || ends_with_colon(s)) return false;
    std::string_view rest = s.substr(std::string_view("年").size());
    return rest.empty() || starts_with_any(rest, {" ", "\u3000", "（", "(", "起", "止", "至", "内", "前", "后", "，", "。", "；", "、"});
}

bool date_token(std::string_view s) {
    for (std::string_view u : {"年", "月", "日", "时", "分"})
        if (s == u) return true;
    return false;
}

// Words an amount follows ("人民币（大写）", "¥", "（小写）：￥"): a blank drawn after them at a
// line's end is the amount's. A blank after a seal ("（盖章）______") only closes the line.
bool amount_words(std::string_view tail) {
    std::string t = util::remove_white_space(tail);
    if (ends_with_any(t, {"¥", "￥", "RMB", "人民币"})) return true;
    for (std::string_view note : {"（大写）", "(大写)", "（小写）", "(小写)"})
        if (t.ends_with(note)) return true;
    return false;
}

// The words before a blank drawn at a line's end name a field without its colon
// ("联系电话", "邮编", "开户银行", "地址"): a short clause ending in a word. A seal's note
// ("（盖章）______"), a sentence ("特此证明。______") or a value written before only
// close the line.
bool field_at_end(std::string_view tail) {
    const std::string c = util::remove_white_space(clause_of(tail));
    const std::size_t n = util::utf8_length(c);
    if (n < 2 || n > 8 || !ends_with_word(c) || has_text_mark(c) || util::contains_any(c, {"（", "(", "【", "["})) return false;
    if (ends_with_any(c, {"年", "月", "日", "时", "分"})) return false;
    return label_meaning(c) != M::Other ||
           ends_with_any(c, {"电话", "传真", "邮编", "邮政编码", "邮箱", "电子邮件", "手机", "联系人", "账号", "帐号", "开户行",
                             "开户银行", "网址", "职务", "职位", "职称", "姓名", "名称", "号码"});
}

// A label written with letter spacing over a cell or line of its own ("投 标 总  价").
bool spaced_label(const std::vector<Seg>& segs) {
    if (segs.size() < 2) return false;
    std::size_t total = 0;
    bool date = false;
    for (const auto& s : segs) {
        if (s.has_value || s.opens_with_note || s.drawn_after) return false;  // "工期____日历天" draws its blank
        std::string bare = util::remove_white_space(s.out);
        const std::size_t n = util::utf8_length(bare);
        if (n == 0 || n > 3 || util::contains_any(bare, {":", "：", "_"})) return false;
        for (std::size_t i = 0; i < bare.size();) {
            const char32_t c = util::utf8_next(bare, i);
            if (c < 0x3400) return false;  // letters, digits and marks: no spaced label
        }
        date = date || date_token(bare);
        total += n;
    }
    return !date && total <= 8;
}

// Text that opens with a unit or a count's word ("元", "个工作日", "日历天", "%"): what a blank
// before it asks for is a number.
bool opens_with_unit(std::string_view s) {
    return starts_with_any(s, {"元", "万元", "日", "天", "个", "年", "月", "周", "小时", "分", "份", "次", "人", "台", "套", "米",
                               "吨", "%", "％", "‰", "倍", "项", "家", "名", "页", "号", "期", "届", "层"});
}

// Words of the tender's own beside a label or after a narrow gap, written in full: a fixed
// answer ("委托期限： 与投标有效期一致 。") or a value the buyer wrote in its blank ("根据  前滩…工程
// 《材料采购招标文件》"). Four characters or more before any mark, opening with a word, not a
// unit, a note, a date or the next label.
bool written_words(const Seg& s) {
    // A sentence that ends leading into the lines below ("…，并承诺如下：") is no label.
    if (s.opens_with_note || s.has_value || (is_label(s) && util::utf8_length(s.out) <= 12) || opens_date(s.out) ||
        begins_closing(s.out))
        return false;
    const std::string t = util::remove_white_space(s.out);
    if (t.empty() || opens_with_unit(t) || starts_with_any(t, {"_", "＿", "（", "(", "【", "["})) return false;
    // The next field's name without its colon ("手机号码"), or the words an amount is written in
    // ("大写人民币"), stand beside a blank.
    if (field_at_end(t) || util::contains_any(t, {"大写", "小写", "人民币", "¥", "￥"})) return false;
    std::size_t words = 0;
    for (std::size_t i = 0; i < t.size();) {
        const std::size_t at = i;
        const char32_t c = util::utf8_next(t, i);
        if (c < 0x3400 && !(c >= U'0' && c <= U'9') && !(c >= U'A' && c <= U'Z') && !(c >= U'a' && c <= U'z') && c != U'-') break;
        if (c >= 0x3000 && c < 0x3400) break;  // CJK marks
        if (util::contains_any(t.substr(at, i - at), {"，", "。", "；", "、", "：", "）", "》", "《"})) break;
        ++words;
    }
    return words >= 4;
}

// A label asking a person's name and post in one ("投标方代表姓名、职务", "授权代表姓名及职务").
bool asks_name_and_post(std::string_view label) {
    const std::string key = without_notes(util::remove_white_space(label));
    const std::size_t name = key.find("姓名");
    if (name == std::string::npos) return false;
    const std::string_view rest = std::string_view(key).substr(name + std::string_view("姓名").size());
    return starts_with_any(rest, {"、职务", "、职位", "和职务", "及职务", "与职务", "/职务", "，职务"});
}

// A note that gives the name before it a short name ("以下称“我方”", "以下简称“投标人”"): no blank of its own.
bool defines_a_name(std::string_view words) {
    return starts_with_any(words, {"以下称", "以下简称", "以下统称", "下称", "简称", "以下称为"});
}

// A numbered sentence that ends in its colon ("7．如我方中标：", "（3）若我单位中标："): it leads into
// the items below, no field of its own.
bool numbered_lead_in(std::string_view name) {
    std::size_t i = 0;
    bool number = false;
    if (starts_with_any(name, {"（", "("})) {
        const std::size_t close = std::min(name.find("）"), name.find(")"));
        if (close == std::string_view::npos || close > 9) return false;
        i = close + (name.compare(close, 1, ")") == 0 ? 1 : std::string_view("）").size());
        number = true;
    } else {
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i, number = true;
        if (!number) return false;
        for (std::string_view mark : {"．", ".", "、"})
            if (name.substr(i).starts_with(mark)) {
                i += mark.size();
                break;
            }
    }
    const std::string_view rest = name.substr(i);
    return number && !rest.empty() &&
           (starts_with_any(rest, {"如", "若", "假如", "如果", "在", "对于", "关于"}) || util::contains_any(rest, kSelfWords));
}

// The buyer's role word alone where its name goes ("致：招标人", "致：采购人："): the party it names.
M role_word_alone(std::string_view text) {
    const std::string t = util::remove_white_space(drop_colons(text));
    if (t.empty()) return M::Other;
    if (buyer_word_prefix(t) == t.size()) return M::Purchaser;
    for (std::string_view w : {"采购代理机构", "招标代理机构", "代理机构"})
        if (t == w) return M::Agency;
    for (std::string_view w : {"采购人或采购代理机构", "采购人/采购代理机构", "招标人或招标代理机构", "招标人/招标代理机构"})
        if (t == w) return M::Addressee;
    return M::Other;
}

// The text beside a label, after a gap of spaces, that is the label's value
// already: the value the records hold, or a fact of the tender the buyer wrote
// there ("项目编号： 0625-25215B86-5", "采购人：  浙江省中医院"). Words, a note,
// a date or the next label beside it are no value.
bool holds_value(const Seg& beside, M m, std::string_view value, BlankOutcome outcome) {
    if (beside.opens_with_note || beside.has_value || is_label(beside) || opens_date(beside.out)) return false;
    if (role_word_alone(beside.out) != M::Other) return false;  // "致：  招标人": the party's word, its name to write
    const std::string text = util::remove_white_space(beside.out);
    if (text.empty()) return false;
    if (outcome == O::Filled && !util::is_blank(value) && text.starts_with(util::remove_white_space(value))) return true;
    // A fact of the tender's own: the buyer fills it in the form it publishes; the bidder's values it cannot know.
    if (m != M::ProjectName && m != M::ProjectCode && m != M::Purchaser && m != M::Agency && m != M::Addressee) return false;
    return !has_text_mark(text) && !starts_with_any(text, {"_", "＿"}) && util::utf8_length(text) >= 3;
}


}  // namespace

// The work on one line; a friend of the filler for its context, state and record.
struct LineFill {
    FormFiller& f;
    std::vector<Piece> ps;
    std::string line;         // the form's text of the line, blanks left out
    bool legal_line = false;  // the line speaks of "…的法定代表人" (the bidder's head by his title)
    bool other_here = false;    // a label of this line named another party
    bool buyer_here = false;    // a label of this line named the buyer side (出租方, 采购人)
    bool other_party() const { return other_here || f.other_party_form_ || f.other_party_table_ || f.other_block_; }
    bool label_above = false;   // the line above ended with a label and no blank drawn, its value written there
    bool label_at_end = false;  // this line ends so
    M hint_person = M::Other;   // the last person a hint of this line named ("____（姓名）（职务：____）")

    // The words around a place of the line: a window of them, enough for a
    // clause and its context words, so a long line costs no more per blank.
    static constexpr std::size_t kContext = 150;
    // A sentence the page wrapped ("…现授权委托本单位在职职" / "工____（姓名）以我方…")
    // goes on from the line above: its end is the words before this line's first blanks.
    std::string carried;
    std::string before_of(std::size_t at) const {
        std::size_t from = at > kContext ? at - kContext : 0;
        while (from < at && (static_cast<unsigned char>(line[from]) & 0xC0) == 0x80) ++from;
        if (from == 0 && !carried.empty()) return carried + line.substr(0, at);
        return line.substr(from, at - from);
    }
    std::string after_of(std::size_t at) const {
        std::size_t to = std::min(line.size(), at + kContext);
        while (to < line.size() && (static_cast<unsigned char>(line[to]) & 0xC0) == 0x80) ++to;
        return at < to ? line.substr(at, to - at) : std::string();
    }

    bool written(const FormFiller::Resolved& r) const { return r.outcome == O::Filled || r.outcome == O::Placeholder; }

    // Step 1: every hint that names a blank, with the drawn blank before it.
    void hints() {
        std::vector<Piece> out;
        for (std::size_t i = 0; i < ps.size(); ++i) {
            const Piece& p = ps[i];
            std::vector<HintPart> parts;
            if (p.kind == Kind::Note) {
                const std::string words = bare_note(p.text);
                // "____（代表人姓名）" in a power of attorney: the representative it appoints.
                parts = hint_parts(f.delegation_form_ && !f.legal_certificate_ && names_delegate(words) ? "授权" + words : words);
                // A post's hint alone asks for nobody's post, unless a name's hint after it says whose.
                if (parts.empty() && is_post_key(util::remove_white_space(words)) && post_before_name(i) != M::Other)
                    parts = {HintPart{M::Other, false, true}};
            }
            if (parts.empty()) {
                if (p.kind != Kind::Note || !lot_hint_beside(out, p)) out.push_back(p);
                continue;
            }
            const bool gap = !out.empty() && out.back().kind == Kind::Gap;
            if (alternative_title(out.empty() ? nullptr : &out.back(), p)) {
                out.push_back(p);
                continue;
            }
            const std::string before = before_of(p.at);
            const std::string after = after_of(p.at + p.text.size());
            const std::string_view clause = clause_of(before);
            // Whose name, and a name the company or party words mean elsewhere.
            M person = M::Other;
            std::vector<FormFiller::Resolved> rs;
            for (const auto& part : parts) {
                M m = part.meaning;
                if (part.name) m = person_by_context(clause, after, legal_line, f.form_head_);
                if (part.post) m = is_person(person) ? post_of(person) : post_before_name(i);
                if (m == M::CompanyName && !has_bidder_word(bare_note(p.text))) {
                    if (ends_with_any(clause, {"制造商为", "制造商", "承接", "分包给", "由"})) m = M::Other;
                    else if (clause.ends_with("参加")) m = M::Purchaser;
                }
                m = for_the_bidder(m, bare_note(p.text), other_party() || asks_for_others(sentence_of(before)));
                if (is_person(m)) person = hint_person = m;
                if (part.lot && !f.ctx_.lot.empty()) rs.push_back(FormFiller::Resolved{f.ctx_.lot, O::Filled, M::Other});
                else rs.push_back(m == M::Other ? FormFiller::Resolved{"", O::NotHeld, M::Other} : f.resolve(m));
            }
            if (rs.front().meaning == M::Other && rs.size() == 1) {  // a bare 姓名 nobody's
                if (!lot_hint_beside(out, p)) out.push_back(p);
                continue;
            }
            // "委托人（投标人名称）：____", "（单位名称）：____": the hint names the label's blank, after its colon.
            // (A buyer's hint there heads the letter: "（采购人名称）：" is its salutation.)
            const bool heads = out.empty() && rs.front().meaning != M::Purchaser && rs.front().meaning != M::Agency &&
                               rs.front().meaning != M::Addressee;
            if (!gap && (heads || (!out.empty() && out.back().kind == Kind::Text && ends_with_word(out.back().text))) && i + 1 < ps.size() &&
                ps[i + 1].kind == Kind::Text && (ps[i + 1].text.starts_with("：") || ps[i + 1].text.starts_with(":"))) {
                out.push_back(p);
                continue;
            }
            if (!gap && written(rs.front()) && written_before(before, rs.front().meaning, rs.front().value)) {
                out.push_back(p);  // the value stands before its hint already
                continue;
            }
            // "的首席合伙人（执行事务合伙人）", "单位负责人（法定代表人）": a title in brackets right
            // after a head's title says which head is meant; no blank is drawn for it.
            if (!gap && rs.size() == 1 && rs.front().meaning == M::LegalRep && names_head_title(bare_note(p.text)) &&
                (ends_with_any(before, kLegalWords) || ends_with_any(before, {"负责人", "主要负责人"}))) {
                out.push_back(p);
                continue;
            }
            std::string drawn;
            if (gap) {
                drawn = out.back().text;
                out.pop_back();
            }
            // The value: a person with his post, a purchaser with its project.
            std::string value;
            bool any = false;
            for (std::size_t k = 0; k < rs.size(); ++k) {
                const auto& r = rs[k];
                std::string v = written(r) ? r.value : std::string(kSixBlanks);
                any = any || written(r);
                if (k == 0) {
                    value = v;
                } else if (r.meaning == M::ProjectName && rs[k - 1].meaning == M::Purchaser && written(r)) {
                    value = written(rs[k - 1]) && !r.value.starts_with(rs[k - 1].value) ? rs[k - 1].value + r.value : r.value;
                } else if (r.meaning == M::ProjectCode && rs[k - 1].meaning == M::ProjectName && written(r) && written(rs[k - 1])) {
                    value += "（" + v + "）";  // "（项目名称，项目编号）": the name, its number after it
                } else if (parts[k].lot) {
                    // The lot beside the project: the tender's one lot, or its field kept to write by hand.
                    value += "（" + (written(r) ? r.value : parts[k].words + "：" + std::string(kSixBlanks)) + "）";
                } else {
                    value += "、" + v;
                }
            }
            for (std::size_t k = 0; k < rs.size(); ++k)
                f.record(before, p.text,
                         rs[k].meaning == M::Other || rs[k].meaning == M::OtherParty ? bare_note(p.text) : std::string(), rs[k]);
            Piece v{Kind::Value, drawn + p.text};
            v.gap_meaning = rs.back().meaning;
            v.at = p.at;
            v.span = p.span;
            if (any) {
                if (after.starts_with("项目") && value.ends_with("项目") && rs.back().meaning == M::ProjectName)
                    value.resize(value.size() - std::string_view("项目").size());
                // Two values side by side: the second in brackets, as the form's hint was.
                // A person's post written before his name ("（职务）____（姓名）") stands apart by a space.
                if (!out.empty() && out.back().kind == Kind::Value && out.back().filled) {
                    if (is_person(rs.front().meaning) && out.back().gap_meaning == post_of(rs.front().meaning)) value = "\u3000" + value;
                    else value = "（" + value + "）";
                }
                v.out = value;
                v.filled = true;
            } else {
                v.out = (gap ? std::string(kSixBlanks) : std::string()) + p.text;
            }
            out.push_back(std::move(v));
            // Blank space drawn after the hint, before the sentence goes on, is the same blank
            // ("【企业名称】______，住所地：…": the clause closes after it); one before a lot's word is
            // the lot's number ("____（项目名称）____标段").
            if (i + 2 < ps.size() && ps[i + 1].kind == Kind::Gap && ps[i + 2].kind == Kind::Text &&
                (!ends_with_colon(ps[i + 2].text) || begins_closing(ps[i + 2].text)) && !opens_lot(ps[i + 2].text))
                ++i;
            // "（投标人名称）    （以下称“我方”）": the space before a note that names no blank is the
            // same blank, filled.
            else if (any && i + 2 < ps.size() && ps[i + 1].kind == Kind::Gap && ps[i + 2].kind == Kind::Note &&
                     defines_a_name(bare_note(ps[i + 2].text)))
                ++i;
            else if (out.back().filled && out.back().gap_meaning == M::ProjectName && i + 2 < ps.size() &&
                     ps[i + 1].kind == Kind::Gap && ps[i + 2].kind == Kind::Text)
                i = lot_beside(out.back(), i);
        }
        ps = std::move(out);
    }

    // "（职务）____（姓名）为正式的合法代表人": a post's hint alone, the name's hint after it (a blank
    // between) asks the post of the person that name is; Other when no such hint follows.
    M post_before_name(std::size_t i) const {
        std::size_t j = i + 1;
        if (j < ps.size() && ps[j].kind == Kind::Gap) ++j;
        if (j >= ps.size() || ps[j].kind != Kind::Note) return M::Other;
        const auto parts = hint_parts(bare_note(ps[j].text));
        if (parts.size() != 1 || !parts[0].name) return M::Other;
        const M person = person_by_context(clause_of(before_of(ps[j].at)), after_of(ps[j].at + ps[j].text.size()),
                                           legal_line, f.form_head_);
        return is_person(person) ? post_of(person) : M::Other;
    }

    // The lot's blank after a value written for a hint ("____（项目名称）____标段"), at ps[i + 1], its
    // word opening ps[i + 2]. A name that names its lot holds it ("…第二标段"): the blank and the word
    // go. Else the tender's one lot fills it ("…勘察KC1标段"); where the tender names none, the lot is the
    // bidder's to write by hand, set apart in brackets so that it never reads as part of the name:
    // "…勘察（______标段）". Answers the last piece taken.
    std::size_t lot_beside(Piece& value, std::size_t i) {
        Piece& words = ps[i + 2];
        const std::string_view lot = lot_word_at_start(words.text);
        if (lot.empty()) return i;
        const std::string word(lot);
        words.text.erase(0, word.size());
        if (!names_its_lot(value.out)) {
            if (!f.ctx_.lot.empty()) {  // the tender's one lot: "…勘察KC1标段"
                value.out += f.ctx_.lot + (names_its_lot(f.ctx_.lot) ? "" : word);
                f.record(before_of(ps[i + 1].at), "", word, FormFiller::Resolved{f.ctx_.lot, O::Filled, M::Other});
            } else {
                value.out += "（" + std::string(kSixBlanks) + word + "）";
                f.record(before_of(ps[i + 1].at), "", word, FormFiller::Resolved{"", O::NotHeld, M::Other});
            }
        }
        if (!words.text.empty()) return i + 1;  // the sentence goes on in ps[i + 2]
        return i + 2;
    }

    // The same lot's blank named by its own hint ("____（项目名称）____（标段）", "（包号）"), the hint `p`,
    // its blank the last of `out`: held by a name that names its lot, else filled with the tender's one
    // lot, else left with the hint's words in brackets after the name ("…工程（标段：______）"). False
    // when `p` is no such hint.
    bool lot_hint_beside(std::vector<Piece>& out, const Piece& p) {
        if (out.size() < 2 || out.back().kind != Kind::Gap) return false;
        Piece& value = out[out.size() - 2];
        if (value.kind != Kind::Value || !value.filled || value.gap_meaning != M::ProjectName) return false;
        const std::string hint = util::remove_white_space(bare_note(p.text));
        const std::string_view lot = lot_word_at_start(hint);
        if (lot.empty()) return false;
        const std::string_view rest = std::string_view(hint).substr(lot.size());
        if (!rest.empty() && rest != "号" && rest != "名称" && rest != "编号" && rest != "序号") return false;
        const std::size_t at = out.back().at;
        out.pop_back();
        if (names_its_lot(value.out)) return true;
        if (!f.ctx_.lot.empty()) {  // the tender's one lot, in brackets as its hint was: "…工程（KC1）"
            value.out += "（" + f.ctx_.lot + "）";
            f.record(before_of(at), p.text, hint, FormFiller::Resolved{f.ctx_.lot, O::Filled, M::Other});
            return true;
        }
        value.out += "（" + hint + "：" + std::string(kSixBlanks) + "）";
        f.record(before_of(at), p.text, hint, FormFiller::Resolved{"", O::NotHeld, M::Other});
        return true;
    }

    // Step 2: drawn blanks inside a sentence, by the words around them.
    void context() {
        // "________________：" alone on its line, or drawn with wide spaces as a .doc does
        // ("　　　　　　　　："): the letter's addressee, the buyer.
        if (ps.size() == 2 && ps[0].kind == Kind::Gap && ps[1].kind == Kind::Text && only_colons(ps[1].text) &&
            (ps[0].drawn || util::contains(ps[0].text, "\u3000") || util::utf8_length(ps[0].text) >= 4)) {
            auto r = f.resolve(M::Purchaser);
            f.record("", "", "", r);
            ps[0] = Piece{Kind::Value, ps[0].text, in_brackets(ps[0], written(r) ? r.value : std::string(kTenBlanks))};
            ps[0].filled = written(r);
            return;
        }
        // "投标人名称________（盖章）": a label written without its colon, then its blank and the seal beside it.
        if (ps.size() >= 2 && ps[0].kind == Kind::Text && !ends_with_colon(ps[0].text) && ps[1].kind == Kind::Gap &&
            (ps.size() == 2 || (ps.size() == 3 && ps[2].kind == Kind::Note && seal_note(ps[2].text) &&
                                !util::contains(ps[2].text, "签")))) {
            const M m = has_text_mark(ps[0].text) || util::utf8_length(ps[0].text) > 12
                            ? M::Other
                            : for_the_bidder(label_meaning(ps[0].text), ps[0].text, other_party());
            if (m == M::CompanyName || m == M::ProjectName || m == M::ProjectCode || m == M::Address || m == M::CreditCode ||
                m == M::Purchaser || m == M::Agency) {
                auto r = f.resolve(m);
                f.record(ps[0].text, "", util::remove_white_space(ps[0].text), r);
                const std::size_t at = ps[1].at;
                const std::string v = in_brackets(ps[1], written(r) ? r.value : std::string(kTenBlanks));
                ps[1] = Piece{Kind::Value, ps[1].text, ps[1].open.empty() && written(r) ? "\u3000" + v : v};
                ps[1].filled = written(r);
                ps[1].at = at;
                return;
            }
        }
        // "竞买人（盖章）______　日期：": the bidder's role word and its seal, no colon, then its blank
        // and, at most, the next field's label. A person's signature ("（签字）") is his own.
        if (ps.size() >= 3 && ps[0].kind == Kind::Text && is_bidder_word(util::remove_white_space(ps[0].text)) &&
            ps[1].kind == Kind::Note && seal_note(ps[1].text) && !util::contains(ps[1].text, "签") && ps[2].kind == Kind::Gap &&
            ps[2].drawn && ps[2].open.empty() &&
            (ps.size() == 3 || (ps[3].kind == Kind::Text && ends_with_colon(ps[3].text) && util::utf8_length(ps[3].text) <= 8))) {
            const M m = for_the_bidder(M::CompanyName, ps[0].text, other_party());
            if (m == M::CompanyName) {
                auto r = f.resolve(m);
                f.record(ps[0].text + ps[1].text, "", util::remove_white_space(ps[0].text), r);
                const std::size_t at = ps[2].at;
                const std::string v = written(r) ? "\u3000" + r.value : std::string(kTenBlanks);
                ps[2] = Piece{Kind::Value, ps[2].text, ps.size() > 3 ? v + std::string(kWideSpace) : v};
                ps[2].filled = written(r);
                ps[2].at = at;
                return;
            }
        }
        // A blank at the line's head stands in a sentence only when the line above goes on into it,
        // or when the words after it name its person ("______同志，现任我单位…，为法定代表人").
        const bool head_open = !carried.empty() && !ends_with_colon(carried);
        for (std::size_t i = 0; i + 1 < ps.size(); ++i) {
            Piece& g = ps[i];
            if (g.kind != Kind::Gap) continue;
            if (i == 0 && !head_open && !names_legal_after(after_of(g.at), f.form_head_) &&
                !names_legal_later(after_of(g.at), f.form_head_))
                continue;
            const Piece& next = ps[i + 1];
            if (i > 0 && ps[i - 1].kind == Kind::Text && ends_with_colon(ps[i - 1].text)) continue;  // a label's blank
            if (next.kind != Kind::Text) continue;
            const std::string before = before_of(g.at);
            const std::string after = after_of(g.at);
            // "注册于____的____的法定代表人____": the blank before the title's "的" is his unit's.
            bool unit_blank = false;
            if (i >= 2 && ps[i - 1].kind == Kind::Text && (ps[i - 2].kind == Kind::Gap || ps[i - 2].kind == Kind::Value)) {
                for (auto w : kLegalWords) unit_blank = unit_blank || ps[i - 1].text == std::string("的") + std::string(w);
                for (auto w : kHeadPosts) unit_blank = unit_blank || ps[i - 1].text == std::string("的") + std::string(w);
            }
            g.gap_meaning = for_the_bidder(gap_by_context(before, after, next.text, unit_blank, f.form_head_), "", other_party());
            if (g.gap_meaning == M::Other || g.gap_meaning == M::Price) continue;
            // "注册于【国家或地区的名称】的": a placeholder whose own words name a field of no record of
            // ours asks for that, not for the address the words around it would.
            if (g.gap_meaning == M::Address && g.placeholder && g.text != bare_note(g.text)) {
                g.gap_meaning = M::Other;
                continue;
            }
            if (is_person(g.gap_meaning)) f.persons_here_.push_back(g.gap_meaning);  // whose post a 职务 after it asks
            auto r = f.resolve(g.gap_meaning);
            f.record(before, "", "", r);
            if (!written(r)) {
                g.recorded = true;
                continue;
            }
            std::string value = r.value;
            if (g.gap_meaning == M::ProjectName && after.starts_with("项目") && value.ends_with("项目") && g.open.empty())
                value.resize(value.size() - std::string_view("项目").size());
            const std::size_t at = g.at;
            const M meaning = g.gap_meaning;
            g = Piece{Kind::Value, g.text, in_brackets(g, value)};
            g.gap_meaning = meaning;
            g.filled = true;
            g.at = at;
            // "（项目名称、项目编号：____）" after the name written: its hint goes, the number's label stays.
            if (g.gap_meaning == M::ProjectName)
                for (std::string_view hint : {"项目名称、", "项目名称，", "项目名称,"})
                    for (std::string_view open : {"（", "("})
                        if (ps[i + 1].text.starts_with(std::string(open) + std::string(hint)))
                            ps[i + 1].text.erase(open.size(), hint.size());
            // "李四（被授权人姓名，职务：____）": the words that named the blank go the same way.
            for (std::string_view open : {"（", "("}) {
                std::string& t = ps[i + 1].text;
                if (!t.starts_with(open)) continue;
                const std::size_t cut = std::min({t.find("，"), t.find("、"), t.find(",")});
                if (cut == std::string::npos || t.find_first_of(":") < cut || t.find("：") < cut) continue;
                const HintPart p = hint_word(t.substr(open.size(), cut - open.size()));
                if (p.meaning == meaning || (p.name && is_person(meaning)))
                    t.erase(open.size(), cut - open.size() + (t.compare(cut, 1, ",") == 0 ? 1 : std::string_view("，").size()));
            }
        }
    }

    std::vector<Seg> segments() const {
        std::vector<Seg> segs;
        Seg cur;
        bool open = false;
        auto close = [&](M gap, bool recorded, bool drawn = false, const Piece* g = nullptr) {
            if (!open) return;
            cur.gap_after = gap;
            cur.gap_recorded = recorded;
            cur.drawn_after = drawn;
            if (g) cur.open_after = g->open, cur.close_after = g->close, cur.gap_width = util::utf8_length(g->text);
            segs.push_back(std::move(cur));
            cur = Seg{};
            open = false;
        };
        for (const auto& p : ps) {
            if (p.kind == Kind::Gap) {
                close(p.gap_meaning, p.recorded, p.drawn, &p);
                continue;
            }
            // A note written right after a label's colon is a segment of its own.
            if (p.kind == Kind::Note && open && !cur.has_value && is_label(cur)) close(M::Other, false);
            if (!open) {
                open = true;
                cur.opens_with_note = p.kind == Kind::Note || begins_with_bracket(p.kind == Kind::Value ? p.out : p.text);
                if (p.kind == Kind::Note) cur.first_note = p.text;
            }
            cur.end_at = p.at + p.span;
            if (p.kind == Kind::Value) {
                cur.out += p.out;
                cur.has_value = true;
                cur.value_meaning = p.gap_meaning;
                cur.tail.clear();
            } else {
                cur.out += p.text;
                cur.tail += p.text;
            }
        }
        close(M::Other, false);
        return segs;
    }

    // The label blank after segment `s`: its meaning, with the note that follows it
    // and the people named on this line and the one above.
    M label_blank(std::string_view label_as_written, const Seg& seg, const Seg* next, M before, std::size_t& posts) {
        // "代表人姓名：____　职务：____" in a power of attorney: the 代表人 it speaks of is the one it
        // appoints (its 授权代表), never the legal representative who grants it.
        std::string delegate;
        if (f.delegation_form_ && !f.legal_certificate_) {
            const std::string bare = util::remove_white_space(label_as_written);
            if (names_delegate(without_notes(bare))) delegate = "授权" + bare;
        }
        const std::string_view label = delegate.empty() ? label_as_written : std::string_view(delegate);
        M m = label_meaning(label);
        // "（项目名称、项目编号：____）": a label listing fields asks, after its colon, for the last of them.
        if (const std::size_t at = label.rfind("、"); at != std::string_view::npos)
            if (const M last = label_meaning(label.substr(at + std::string_view("、").size())); last != M::Other) m = last;
        const std::string key = without_notes(util::remove_white_space(label));
        if (next && next->opens_with_note && !next->first_note.empty()) {
            M with_note = label_meaning(std::string(label) + next->first_note);
            if (with_note == M::CompanyName || with_note == M::Signature) m = with_note;
        }
        if (m == M::Other && f.asks_certified_head(key)) m = M::LegalRep;
        m = principal_of(label, m, f.delegation_form_);
        // "委托人：____（盖单位章）": the seal beside the blank says the principal is a unit.
        if (m == M::Other && next && next->opens_with_note && !next->first_note.empty())
            m = principal_of(std::string(label) + next->first_note, m, f.delegation_form_);
        if (m == M::Other && key == "编号" && numbers_the_project(seg.tail, seg.has_value ? seg.value_meaning : before))
            m = M::ProjectCode;
        if (m == M::Other && is_post_key(key)) {
            M person = M::Other;
            if (!f.persons_here_.empty()) person = f.persons_here_.back();
            else if (hint_person != M::Other) person = hint_person;
            else if (!f.persons_above_.empty()) person = f.persons_above_[std::min(posts, f.persons_above_.size() - 1)];
            ++posts;
            if (person != M::Other) m = post_of(person);
        }
        if (M p = person_of_label(key, f.legal_certificate_); p != M::Other && !is_post_key(key) &&
                                                              m != M::AgentPost && m != M::LegalPost)
            f.persons_here_.push_back(p);
        // "分包人名称：____　地址：____", "出租方：____　地址：____": what follows on the line is
        // the other party's, or the buyer side's, until a label names the bidder, in its words
        // or in its note ("乙方（意向合作方）：").
        const std::string whose = util::remove_white_space(label);
        M own = for_the_bidder(m, whose, other_party());
        if (buyer_here && for_the_bidder(own, whose, true) == M::OtherParty) own = M::Other;  // no record of ours
        if (names_other_party(key)) other_here = true;
        if (m == M::Purchaser || m == M::Agency) buyer_here = true;
        else if (has_bidder_word(whose)) buyer_here = false;
        return own;
    }

    // "致：招标人", "致采购人：": the letter's addressee written only as the party's role word is that party.
    std::optional<std::string> addressee_by_role() {
        if (ps.size() != 1 || ps[0].kind != Kind::Text) return std::nullopt;
        std::string_view t = ps[0].text;
        if (!t.starts_with("致")) return std::nullopt;
        t.remove_prefix(std::string_view("致").size());
        for (std::string_view colon : {"：", ":"})
            if (t.starts_with(colon)) {
                t.remove_prefix(colon.size());
                break;
            }
        const M m = role_word_alone(t);
        if (m == M::Other) return std::nullopt;
        const auto r = f.resolve(m);
        if (!written(r)) return std::nullopt;
        f.record("致：", "", "致", r);
        return "致：" + r.value + (ends_with_colon(t) ? "：" : "");
    }

    // Step 3: labels and the blanks left, segment by segment.
    std::string write() {
        if (auto to = addressee_by_role()) return *to;
        std::vector<Seg> segs = segments();
        // "地" + "址：" → "地址：": labels written with letter spacing.
        std::vector<Seg> merged;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            // "申  请  人：": single characters, then the label's last one with its colon.
            std::size_t last = i;
            while (last + 1 < segs.size() && !segs[last].has_value && util::utf8_length(segs[last].out) == 1 &&
                   !ends_with_colon(segs[last].out))
                ++last;
            if (last > i && !segs[last].has_value && util::utf8_length(segs[last].out) <= 8 && ends_with_colon(segs[last].out) &&
                last - i + util::utf8_length(segs[last].out) <= 9) {
                Seg m = segs[last];
                std::string out, tail;
                for (std::size_t k = i; k < last; ++k) out += segs[k].out, tail += segs[k].tail;
                m.out = out + m.out;
                m.tail = tail + m.tail;
                merged.push_back(std::move(m));
                i = last;
            } else {
                merged.push_back(std::move(segs[i]));
            }
        }
        segs = std::move(merged);
        if (spaced_label(segs)) {
            std::vector<std::string> words;
            for (const auto& s : segs) words.push_back(s.out);
            return util::join(words, " ");
        }

        // A line drawn from its first blank ("______（姓名）为…") keeps that blank,
        // unless it is the blank of the label the line above ends with, written there
        // ("（项目编号：" / "____）的…" as a page wrapped it).
        // A date line is written by hand and spaced as the other dates are: "______年______月______日"
        // and "　　　　年　　月　　日" as a .doc indents its date (the line read with its indent cut:
        // "年　　月　　日") both give "　　年　　月　　日", the space before 年 the year's.
        const bool date_line = segs.size() >= 2 && segs[0].out == "年" && !segs[0].has_value && segs[1].out.starts_with("月");
        std::string out = !ps.empty() && ps.front().kind == Kind::Gap && ps.front().drawn && !label_above && !date_line
                              ? in_brackets(ps.front(), std::string(kSixBlanks))
                              : std::string();
        if (date_line) out = kWideSpace;
        std::size_t posts = 0;
        bool date_seen = false;
        M before = M::Other;  // what the blank before the segment at hand asks for
        // A blank drawn in brackets keeps them around what is written for it.
        const Seg* bracketed = nullptr;
        std::size_t bracket_at = 0;
        auto close_brackets = [&] {
            if (!bracketed) return;
            std::string w = out.substr(bracket_at);
            while (w.ends_with(kWideSpace)) w.resize(w.size() - kWideSpace.size());
            out.resize(bracket_at);
            out += bracketed->open_after + (w.empty() ? std::string(kSixBlanks) : w) + bracketed->close_after;
            bracketed = nullptr;
        };
        for (std::size_t i = 0; i < segs.size(); ++i) {
            close_brackets();
            const Seg& seg = segs[i];
            out += seg.out;
            if (!seg.open_after.empty()) bracketed = &seg, bracket_at = out.size();
            const Seg* next = i + 1 < segs.size() ? &segs[i + 1] : nullptr;
            if (!is_label(seg)) before = seg.gap_after != M::Other || !seg.has_value ? seg.gap_after : seg.value_meaning;
            if (is_label(seg)) {
                const std::string label = label_of(seg.tail);
                M m = label_blank(label, seg, next, before, posts);
                // "投标人：" alone on its line, among the letter's signatures: the bidder
                // writes its name there (and seals it), as with "投标人：____（盖章）".
                if (m == M::Other && !next && segs.size() == 1 && is_bidder_word(util::remove_white_space(drop_colons(seg.tail))) &&
                    seg.out == seg.tail)
                    m = for_the_bidder(M::CompanyName, "", other_party());
                // "投标方代表姓名、职务（印刷体）：____": one blank for a person's name and his post.
                std::optional<FormFiller::Resolved> post_too;
                if ((is_person(m) || m == M::AgentPost || m == M::LegalPost) && asks_name_and_post(label)) {
                    m = m == M::AgentPost || m == M::Agent ? M::Agent : M::LegalRep;
                    post_too = f.resolve(post_of(m));
                }
                // "据此函，授权代表宣布同意如下：": a sentence leading into the lines below asks no field.
                if (ends_with_any(util::remove_white_space(drop_colons(seg.tail)), {"如下", "以下"})) m = M::Other, post_too.reset();
                before = m;
                auto r = f.resolve(m);
                const bool has = written(r) && m != M::Other;
                const std::string name = util::remove_white_space(without_notes(label));
                const std::string both = has && post_too && written(*post_too) ? r.value + "、" + post_too->value : r.value;
                auto record_label = [&] {
                    f.record(before_of(seg.end_at), "", name, r);
                    if (post_too) f.record(before_of(seg.end_at), "", name, *post_too);
                };
                date_seen = date_seen || m == M::Date || m == M::Signature;
                // "致：  招标人": the buyer's role word where its name goes is that party, on record.
                if (next && (m == M::Purchaser || m == M::Agency || m == M::Addressee) && role_word_alone(next->out) != M::Other &&
                    !next->has_value) {
                    const auto party = f.resolve(role_word_alone(next->out));
                    if (written(party)) {
                        out += party.value;
                        f.record(before_of(seg.end_at), "", name, party);
                        ++i;
                        if (ends_with_colon(next->out)) out += "：";
                        continue;
                    }
                }
                if (next && only_colons(next->out)) {
                    // "致：____：": the blank stands between the two colons.
                    out += has ? both : std::string(kTenBlanks);
                    record_label();
                } else if (next) {
                    // "项目编号： 0625-25215B86-5": the label holds its value already, no blank follows it.
                    if (!seg.drawn_after && holds_value(*next, m, r.value, r.outcome)) {
                        continue;
                    }
                    // "委托期限： 与投标有效期一致 。": a fixed answer the tender wrote, no blank beside it.
                    if (!seg.drawn_after && !has && written_words(*next)) continue;
                    bool underscores = false;
                    if (has) out += both;
                    else if (opens_date(next->out)) {
                        // "日期： 年 月 日": the date is written by hand, no line drawn
                    } else if (next->opens_with_note && item_number(next->first_note)) {
                        // "如我方中标：（1）我方承诺…": the colon leads into the items
                    } else if (util::utf8_length(next->out) >= 3 || has_text_mark(next->out) || next->opens_with_note ||
                               seg.drawn_after) {  // "电话：______　　传真______": the form drew its line
                        out += kTenBlanks;
                        underscores = true;
                    }
                    if (has || underscores || m == M::Date || m == M::Signature) record_label();
                    if (!next->opens_with_note && !begins_closing(next->out) &&
                        (!underscores || is_label(*next) || (seg.drawn_after && field_at_end(next->out))))
                        out += kWideSpace;
                } else if (has) {
                    out += both;
                    record_label();
                    label_at_end = ps.back().kind != Kind::Gap;
                } else {
                    std::string_view before = drop_colons(seg.tail);
                    bool introduces = util::contains_any(before, {"，", "。", "《"});
                    for (std::string_view w : {"如下", "以下", "承诺", "声明", "申明", "保证", "注明", "附件", "条件", "说明", "内容", "扫描件", "复印件"})
                        if (label.ends_with(w)) introduces = true;
                    if (name == "附") introduces = true;  // "附：" over the copies to attach
                    // "为此：", "特此：": a connective leads into the lines below.
                    if (name == "为此" || name == "特此" || name == "据此" || name == "对此") introduces = true;
                    // The head of a list ("三、不存在以下情况：", "下列单位："): its items follow, no blank.
                    if (util::contains_any(name, {"以下", "下列", "如下"}) || ends_with_any(name, {"情况", "情形", "事项"}))
                        introduces = true;
                    if (m == M::Other && section_number(name)) introduces = true;
                    if (m == M::Other && numbered_lead_in(name)) introduces = true;
                    // "8．其他补充说明：……": the form draws the blank, so it stays one.
                    if (seg.drawn_after) introduces = false;
                    // A numbered sentence that ends in a colon leads into the lines below it.
                    if (m == M::Other && util::utf8_length(name) > 12) introduces = true;
                    // An organisation's name over the letter ("某某招标有限公司：") is its salutation.
                    if (m == M::Other && i == 0 && written_before(name, M::Purchaser, "") && !ends_with_any(name, {"住所", "场所"}))
                        introduces = true;
                    if (!introduces) {
                        out += kTenBlanks;
                        record_label();
                        label_at_end = ps.back().kind != Kind::Gap;
                    }
                }
            } else if (next) {
                if (only_colons(next->out)) continue;
                const bool short_pair = util::utf8_length(seg.out) <= 2 && util::utf8_length(next->out) <= 2 &&
                                        !has_text_mark(seg.out) && !has_text_mark(next->out);
                if (!next->opens_with_note && (short_pair || opens_date(next->out))) {
                    out += kWideSpace;  // 年　　月　　日: spacing kept, no blank drawn
                    if (!date_seen && opens_date(next->out)) {
                        date_seen = true;
                        f.record(before_of(seg.end_at), "", "日期", f.resolve(M::Date));
                    }
                } else if (!next->opens_with_note && is_label(*next) && !seg.has_value &&
                           seg.gap_after == M::Other && (seg.opens_with_note || ends_with_colon(seg.out))) {
                    out += kWideSpace;  // between one field and the next label
                } else if (seg.gap_after == M::Other && !seg.drawn_after && seg.gap_width <= 2 && !seg.gap_recorded &&
                           written_words(*next)) {
                    // "根据  前滩…工程《材料采购招标文件》": the buyer wrote the words in; a narrow space is no blank.
                } else {
                    out += kSixBlanks;
                    if (!seg.gap_recorded) {
                        const M m = seg.gap_after;
                        std::string name = m == M::Other ? snippet(before_of(seg.end_at)) + "____" : "";
                        f.record(before_of(seg.end_at), "", std::move(name), f.resolve(m));
                    }
                }
            } else if (seg.drawn_after && amount_words(seg.tail)) {
                // "人民币（大写）______", "（小写）：¥______": the line ends with the amount's blank.
                out += kSixBlanks;
                f.record(before_of(seg.end_at), "", "", f.resolve(M::Price));
            } else if (seg.drawn_after && field_at_end(seg.tail)) {
                // "…，联系电话______", "邮编______": a field named without its colon, its blank at the
                // line's end. The company's own values go in; the rest stays a blank to write by hand.
                const std::string name = util::remove_white_space(clause_of(seg.tail));
                const M m = for_the_bidder(label_meaning(name), name, other_party());
                const bool ours = m == M::CompanyName || m == M::CreditCode || m == M::Address;
                const auto r = f.resolve(ours || m == M::Date || m == M::Signature || m == M::Price ? m : M::Other);
                out += ours && written(r) ? "\u3000" + r.value : std::string(kSixBlanks);
                f.record(before_of(seg.end_at), "", name, r);
            }
        }
        close_brackets();
        return out;
    }
};

namespace {

// A line a page wrapped in mid-sentence: long, ending in no mark that closes a
// sentence, a clause or a label.
bool wrapped_line(std::string_view line) {
    if (util::utf8_length(line) < 20) return false;
    return !ends_with_any(line, {"。", "：", ":", "；", ";", "！", "？", "!", "?", "】"});
}

// A line that begins an item of its own ("1.", "2．", "（一）", "一、"): no
// sentence goes on into it.
bool opens_item(std::string_view line) {
    std::size_t i = 0;
    if (i >= line.size()) return false;
    const char32_t c = util::utf8_next(line, i);
    if ((c >= U'0' && c <= U'9') || c == U'（' || c == U'(') return true;
    if (!util::contains(std::string_view("一二三四五六七八九十"), line.substr(0, i))) return false;
    return line.substr(i).starts_with("、") || line.substr(i).starts_with("．") || line.substr(i).starts_with(".");
}

// A line that heads one of the forms a chapter holds ("（一）法定代表人身份证明",
// "二、授权委托书", "首席合伙人身份证明"): a short title of its own, after its number,
// of a form certifying the bidder's head or of a delegation; no other party's.
bool heads_a_form(std::string_view text) {
    std::string s = util::remove_white_space(text);
    std::string_view t = s;
    if (t.starts_with("（") || t.starts_with("(")) {
        const std::size_t close = std::min(t.find("）"), t.find(")"));
        if (close == std::string_view::npos || util::utf8_length(t.substr(0, close)) > 4) return false;
        t.remove_prefix(close + (t.compare(close, 1, ")") == 0 ? 1 : std::string_view("）").size()));
    } else {
        std::size_t i = 0, n = 0;
        while (i < t.size()) {
            std::size_t j = i;
            const char32_t c = util::utf8_next(t, j);
            if (!((c >= U'0' && c <= U'9') || util::contains(std::string_view("一二三四五六七八九十"), t.substr(i, j - i)))) break;
            i = j;
            ++n;
        }
        if (n > 0 && n <= 3 && starts_with_any(t.substr(i), {"、", ".", "．"}))
            t.remove_prefix(i + (t.substr(i).starts_with(".") ? 1 : std::string_view("、").size()));
    }
    if (t.empty() || util::utf8_length(t) > 16 || util::contains_any(t, {"：", ":", "，", ",", "。", "；", "（", "(", "_", "、"}))
        return false;
    if (util::contains_any(t, kOtherParties) || asks_for_others(t)) return false;
    if (ends_with_any(t, {"授权委托书", "委托授权书", "授权书", "委托书"})) return true;
    if (!ends_with_any(t, {"身份证明", "身份证明书", "证明书"}) || util::contains_any(t, {"授权", "委托"})) return false;
    return util::contains_any(t, kLegalWords) || names_unit_head(t) || !certified_post(t).empty();
}

}  // namespace

namespace {

// A blank a PDF draws as a rule alone, no space under it, reads as nothing between the words: "（招标编号:）"
// (a label's colon right before its closing bracket), "根据贵方为项目（…" (the project's name the letter
// leaves out). Such a line gets its blank back as spaces, so it is filled or drawn as any other.
std::string blanks_restored(std::string_view text) {
    std::string s(text);
    for (std::string_view at : {"：）", ":）", ":)", "：)"})
        for (std::size_t k = s.find(at); k != std::string::npos; k = s.find(at, k + at.size() + 6)) {
            const std::size_t colon = at.starts_with(":") ? 1 : std::string_view("：").size();
            s.insert(k + colon, "      ");
        }
    for (std::string_view words : {"贵方为项目", "贵单位为项目", "贵公司为项目"})
        if (const std::size_t k = s.find(words); k != std::string::npos)
            s.insert(k + words.size() - std::string_view("项目").size(), "      ");
    return s;
}

}  // namespace

std::string FormFiller::line(std::string_view text_as_read) {
    const std::string restored = blanks_restored(text_as_read);
    const std::string_view text = restored;
    // A chapter holding more than one form ("法定代表人身份证明或授权委托书"): each form's heading
    // says what the lines after it are.
    if (!in_cell_ && !other_party_form_ && heads_a_form(text)) take_kind(text);
    LineFill lf{*this, tokenize(text), {}};
    for (auto& p : lf.ps) {
        p.at = lf.line.size();
        if (p.kind == Kind::Gap) continue;
        p.span = p.text.size();
        lf.line += p.text;
    }
    if (!opens_item(lf.line)) lf.carried = carry_;
    lf.label_above = label_at_end_;
    lf.legal_line = speaks_of_head(lf.line, form_head_);
    lf.hints();
    lf.context();
    std::string out = lf.write();
    if (!persons_here_.empty()) persons_above_ = std::move(persons_here_);
    persons_here_.clear();
    label_at_end_ = lf.label_at_end;
    // A signature block another party signs ("担保人名称：____（盖单位章）" over 地址, 电话 …): its
    // lines ask for that party's details until the bidder is named or the text goes on in sentences.
    if (lf.other_here) other_block_ = true;
    else if (has_bidder_word(lf.line) || util::contains(lf.line, "。") || util::utf8_length(lf.line) > 40)
        other_block_ = false;
    // The end of a wrapped line, kept for the words before the next line's first blanks.
    carry_.clear();
    if (wrapped_line(lf.line)) {
        std::size_t from = lf.line.size() > LineFill::kContext ? lf.line.size() - LineFill::kContext : 0;
        while (from < lf.line.size() && (static_cast<unsigned char>(lf.line[from]) & 0xC0) == 0x80) ++from;
        carry_ = lf.line.substr(from);
    }
    return out;
}

std::string FormFiller::cell(std::string_view text) {
    // No sentence goes on from a paragraph into a table, nor from cell to cell.
    carry_.clear();
    label_at_end_ = false;
    in_cell_ = true;
    std::string out = line(text);
    in_cell_ = false;
    carry_.clear();
    label_at_end_ = false;
    return out;
}

}  // namespace telka_desktop_lib::store::formtpl
