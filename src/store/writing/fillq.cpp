/*
 * Turns the open places of a bid text into questions for the bidder, and limits which suggested
 * values may stand beside them. placeholder_listing and question_prompt make the request,
 * parse_questions reads the reply, and dedup_items covers the items the reply left out; blanks of
 * the tender's own forms get their question from form_blank_question without the model.
 * placeholder_context and is_quantity_text fit a suggestion into its sentence.
 * drop_implausible_suggestions clears values by kind unless they carry a source, so sources must
 * be set before it runs.
 */
#include "store/writing/fillq.hpp"

#include <algorithm>
#include <map>

#include "json/json_write.hpp"
#include "store/formtpl/own_forms.hpp"
#include "store/formtpl/parts.hpp"
#include "store/writing/gen_replies.hpp"
#include "util/han.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::fillq {

namespace json = ipc::json;

VORLA_JSON_DEFINE(FillItem, "FillItem", json::req("id", &FillItem::id), json::req("token", &FillItem::token),
                  json::def("heading", &FillItem::heading), json::def("before", &FillItem::before),
                  json::def("after", &FillItem::after))

VORLA_JSON_DEFINE(FillQuestion, "FillQuestion", json::def("question", &FillQuestion::question),
                  json::def("kind", &FillQuestion::kind), json::def("ids", &FillQuestion::ids),
                  json::def("suggestion", &FillQuestion::suggestion), json::def("hint", &FillQuestion::hint),
                  json::def("token", &FillQuestion::token), json::def("source", &FillQuestion::source))

namespace fillq_detail {

// Characters that may follow a bare number in is_quantity_text. Range marks, slashes and colons
// are in the set beside the units.
constexpr std::string_view kUnitChars =
    "天日周月年时分秒个人台套次层道处遍批组名件根块张米吨元万升倍号栋项户份车班座樘扇榀片节段%‰℃㎡²³×～~-—至/:：";
// With 半 in the set, a suggestion such as 半天 counts as holding a number.
constexpr std::string_view kNumeralChars = "一二两三四五六七八九十百千半";

// Compares decoded characters, as the sets are UTF-8 and their entries differ in byte length.
bool has_char(std::string_view set, char32_t cp) {
    for (std::size_t i = 0; i < set.size();)
        if (util::utf8_next(set, i) == cp) return true;
    return false;
}

// One element per character, so that lengths, slices and comparisons do not split a UTF-8
// sequence; text_of turns a slice back into text.
std::vector<char32_t> chars_of(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) out.push_back(util::utf8_next(s, i));
    return out;
}

// The range is half open, and callers keep to within the size of cps.
std::string text_of(const std::vector<char32_t>& cps, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) util::utf8_append(out, cps[i]);
    return out;
}

// Steps back over UTF-8 continuation bytes to the start of the last character before testing it,
// because white space such as the ideographic space is 3 bytes long.
std::string_view trim_end_ws(std::string_view s) {
    while (!s.empty()) {
        std::size_t i = s.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
        std::size_t at = i;
        if (!util::is_white_space(util::utf8_next(s, at))) break;
        s = s.substr(0, i);
    }
    return s;
}

std::string_view trim_start_ws(std::string_view s) {
    while (!s.empty()) {
        std::size_t i = 0;
        if (!util::is_white_space(util::utf8_next(s, i))) break;
        s.remove_prefix(i);
    }
    return s;
}

// The position in the list is the sort rank; a kind that is not listed gets 7 and goes last. The
// loop bound and that 7 must follow the length of the list.
int kind_rank(std::string_view kind) {
    // The tender form's own blanks first: a price or a term left open is what a letter cannot go without.
    static const char* order[] = {"form", "company", "commit", "param", "role", "project", "other"};
    for (int i = 0; i < 7; ++i)
        if (kind == order[i]) return i;
    return 7;
}

// The label of a form's blank: the words between it and the clause mark or blank before it (or, from
// the start of `text`, up to the next one), without the colon, bracket or blank at its edges
// ("投标总报价（大写）：" → "投标总报价（大写）", "______（¥" → "¥").
std::string blank_label(std::string_view text, bool from_end) {
    static constexpr std::string_view kBreaks[] = {"，", "。", "；", "、", ",", ";", "_", "＿", "\n"};
    std::string_view t = text;
    if (from_end) {
        std::size_t cut = 0;
        // Takes the mark that ends furthest right. Its own length is added because the marks
        // differ in width: ， is 3 bytes, a plain comma is 1.
        for (std::string_view b : kBreaks)
            if (const std::size_t p = t.rfind(b); p != std::string_view::npos) cut = std::max(cut, p + b.size());
        t = t.substr(cut);
    } else {
        std::size_t cut = t.size();
        // A mark that is absent yields npos, the largest value, so min ignores it.
        for (std::string_view b : kBreaks) cut = std::min(cut, t.find(b));
        t = t.substr(0, cut);
    }
    std::string s = util::trim_ws_copy(t);
    // Repeats until no rule applies, as one removal can expose the next edge: ）：¥（ loses the
    // trailing （, then ） and ：, and leaves ¥. Each rule shortens the text, so the loop ends.
    for (bool again = true; again;) {
        again = false;
        for (std::string_view m : {"：", ":", "（", "("})
            if (s.ends_with(m)) s.resize(s.size() - m.size()), again = true;
        for (std::string_view m : {"）", ")", "：", ":"})
            if (s.starts_with(m)) s.erase(0, m.size()), again = true;
        constexpr std::string_view open = "（", close = "）";
        // The cut at a clause mark can separate a bracket from its partner: （大写 becomes 大写.
        if (s.starts_with(open) && s.find(close) == std::string::npos) s.erase(0, open.size()), again = true;
        // A hint in brackets of its own ("（委托代理人签字）") is named by its words.
        if (s.starts_with(open) && s.ends_with(close) && s.find(close) == s.size() - close.size())
            s = s.substr(open.size(), s.size() - open.size() - close.size()), again = true;
        s = util::trim_ws_copy(s);
    }
    // An overlong label keeps the 24 characters nearest the blank: the last ones of the text
    // before it, the first ones of the text after it.
    return printable_chars(s, 24, from_end);
}

// A token with 承诺 makes the item a commitment whatever kind the model named. The kind form is not
// accepted from the model and becomes other; form_blank_question is what assigns it.
std::string kind_of(std::string_view raw_kind, std::string_view token) {
    if (is_commitment(token)) return "commit";
    std::string k = util::lower_ascii(util::trim_ws(raw_kind));
    if (k == "company" || k == "commit" || k == "param" || k == "role" || k == "project") return k;
    return "other";
}

bool is_digits(std::string_view s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace fillq_detail

using namespace fillq_detail;

// Parts of this text have counterparts in code: the line format in placeholder_listing, the kinds
// in kind_of, the posts in post_names. A post offered here but absent there would have its
// suggestion cleared. The ban on suggestions for company and commit does not rest on the model's
// obedience, since drop_implausible_suggestions enforces it for values without a source.
std::string question_prompt() {
    return "你在帮投标企业整理一份施工投标技术标里的待补位置。用户给你一批待补处，每行格式是\n"
           "`#编号 [所在小节] …前文【待补】后文…`（表格里的前文是「表头：…；本行：…」）。\n"
           "答案会**原样替换【待补】那几个字**，所以必须能接进句子里读通。\n"
           "\n"
           "【任务】给**每一个编号**写一个问题，让企业一看就知道这里该填什么。问题要具体到这一处：表格格子写清是哪一行哪一列"
           "（如「岚溪合同的合同金额」「A 区施工员」），同一句里的几处分别问（如「紧急故障到场时限」「一般故障到场时限」）。\n"
           "\n"
           "【类别 kind】\n"
           "- company：企业事实（人员姓名、持证情况、合作 / 分包单位、检测机构、业绩金额与时间、奖项、自有设备与型号、基地仓库位置）\n"
           "- commit：商务承诺（比例、响应时间、提前天数、保修期、超出招标要求的加码承诺、费用金额）\n"
           "- param：施工安排参数（工期分段天数、班组人数、批次、面积、容积、距离、存量上限这类按工程量清单和工期能推算的数字）\n"
           "- role：要填**岗位名称**的格子（表头是「责任岗位」「主责岗位」「牵头岗位」这类，本行讲的是一项管理或检查工作）。"
           "表头是「姓名」的格子要的是人名，归 company\n"
           "- project：本项目的事实（单体层数、建筑面积、高度、结构形式、竣工年份、原使用功能、招标范围、工程量），"
           "招标文件或图纸里可能写着；suggestion 留空，软件会另外去资料里查原文\n"
           "- other：都不是\n"
           "\n"
           "【建议值 suggestion】只有 param 可以给：按上下文和行业常规给一个合理值。**只写填进【待补】的那部分**，"
           "前后文已有的字不要重复：前文「不超过」后文「个作业班」→ 只填「1」；前文「控制在」后文「天内完成」→ 只填「15」；"
           "前后都没有单位时才带单位（如「约 200m²」）。\n"
           "【岗位建议】role 的 suggestion 填负责这一行工作的岗位，只能从这些里选（最多用「、」连两个）："
           "项目负责人、技术负责人、生产经理、质量负责人、安全负责人、造价负责人、施工员、资料员、材料员、机械员、专业工长、班组长。"
           "质量检查验收归质量负责人，安全防护归安全负责人，工序穿插与进度归生产经理，方案与技术参数归技术负责人，材料进场归材料员。\n"
           "🔴 company 与 commit 的 suggestion 必须是空字符串：企业事实与商务承诺只能由企业自己填，绝不编造。\n"
           "\n"
           "【输出】只回 JSON："
           "{\"questions\":[{\"id\":3,\"question\":\"面向企业的提问，30 字以内\",\"kind\":\"company\",\"suggestion\":\"\","
           "\"hint\":\"填写提示，如：填单位全称 / 填人名 / 带单位\"}]}\n"
           "每个编号一条，不要合并，不要遗漏。";
}

// Decides the mark shown in the listing as well as the kind, so the model and the stored question
// follow the same token.
bool is_commitment(std::string_view token) { return token.find("承诺") != std::string_view::npos; }

const std::vector<std::string_view>& post_names() {
    static const std::vector<std::string_view> names = {"项目负责人", "技术负责人", "生产经理", "质量负责人",
                                                        "安全负责人", "造价负责人", "施工员",   "资料员",
                                                        "材料员",     "机械员",     "专业工长", "班组长"};
    return names;
}

// Line breaks and tabs go with the other control characters, which keeps each placeholder of the
// listing on one line. The limit counts what remains after that.
std::string printable_chars(std::string_view text, std::size_t limit, bool from_end) {
    std::vector<char32_t> kept;
    for (char32_t cp : chars_of(text))
        if (!(cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F))) kept.push_back(cp);
    if (kept.size() <= limit) return text_of(kept, 0, kept.size());
    return from_end ? text_of(kept, kept.size() - limit, kept.size()) : text_of(kept, 0, limit);
}

// Keeps the text closest to the gap: the last 80 characters before it and the first 40 after it.
// The number behind # is the id that parse_questions expects back.
std::string placeholder_listing(const std::vector<FillItem>& items) {
    std::string out = "待补处共 " + std::to_string(items.size()) + " 个：\n";
    for (const auto& it : items) {
        out += "#" + std::to_string(it.id) + " [" + printable_chars(it.heading, 30, false) + "] …" +
               printable_chars(it.before, 80, true) + "【" + (is_commitment(it.token) ? "待确认承诺" : "待补") + "】" +
               printable_chars(it.after, 40, false) + "…\n";
    }
    return out;
}

// Accepts 12, "12", "#12" and "+12". Negative numbers, fractions, null and ids that do not fit 32
// bits give no id. Without trim, white space around the digits makes a string invalid.
std::optional<std::uint32_t> raw_id(const nlohmann::json& v, bool trim) {
    // The first value that no longer fits: 4294967295 passes, 4294967296 does not.
    constexpr std::uint64_t kLimit = std::uint64_t(1) << 32;
    // Comes before the signed test because nlohmann's is_number_integer is true for unsigned
    // numbers too.
    if (v.is_number_unsigned()) {
        auto n = v.get<std::uint64_t>();
        if (n < kLimit) return static_cast<std::uint32_t>(n);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        if (n >= 0 && static_cast<std::uint64_t>(n) < kLimit) return static_cast<std::uint32_t>(n);
        return std::nullopt;
    }
    if (!v.is_string()) return std::nullopt;
    std::string_view s = v.get_ref<const std::string&>();
    if (trim) s = util::trim_ws(s);
    while (!s.empty() && s.front() == '#') s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (!is_digits(s)) return std::nullopt;
    std::uint64_t n = 0;
    // Checking after every digit keeps n below 2^32 before the next multiplication, so a digit
    // string of any length cannot overflow the 64-bit value.
    for (char c : s) {
        n = n * 10 + std::uint64_t(c - '0');
        if (n >= kLimit) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

// Fails only when the reply holds no JSON or cannot be read. Readable JSON without questions
// succeeds with an empty list, and dedup_items can then supply a fallback for every item.
Result<std::vector<FillQuestion>> parse_questions(std::string_view reply, const std::vector<FillItem>& items) {
    auto span = replies::json_span(reply);
    if (!span) return err(kNoJson);
    std::vector<RawQ> raw;
    json::Reader r(*span);
    auto st = replies::read_members(r, [&](const std::string& key) -> Result<bool> {
        if (key != "questions") return false;
        VORLA_TRY(raw, parse_raw_questions(r));
        return true;
    });
    if (!st.ok()) return err("问题清单 JSON 解析失败：" + st.error());
    // Points into items, which outlives the map. If two items share an id, emplace keeps the
    // first.
    std::map<std::uint32_t, const FillItem*> by_id;
    for (const auto& it : items) by_id.emplace(it.id, &it);
    std::set<std::uint32_t> used;
    std::vector<FillQuestion> out;
    for (const auto& q : raw) {
        std::string question = util::trim_ws_copy(q.question);
        if (question.empty()) continue;
        // An entry may name several ids, and each gets a question of its own with the same text:
        // id 3 with ids 3 and 4 gives two questions, for 3 and for 4.
        std::vector<nlohmann::json> candidates;
        candidates.push_back(q.id);
        candidates.insert(candidates.end(), q.ids.begin(), q.ids.end());
        for (const auto& c : candidates) {
            auto id = raw_id(c, true);
            if (!id) continue;
            auto item = by_id.find(*id);
            // Ids that were not asked about are ignored, and the first entry to name an id keeps
            // it.
            if (item == by_id.end() || used.count(*id)) continue;
            used.insert(*id);
            FillQuestion fq;
            fq.question = question;
            fq.kind = kind_of(q.kind, item->second->token);
            fq.ids = {*id};
            fq.suggestion = util::trim_ws_copy(q.suggestion);
            fq.hint = util::trim_ws_copy(q.hint);
            fq.token = item->second->token;
            out.push_back(std::move(fq));
        }
    }
    return out;
}

// Recognises a blank by underscores in its token, or a whole form left open by the lead text that
// follows it.
bool is_form_blank(const FillItem& item) {
    if (formtpl::underscore_blanks(item.token) > 0) return true;
    return util::trim_ws(item.after).starts_with(formtpl::kMissingFormLead);
}

FillQuestion form_blank_question(const FillItem& item) {
    FillQuestion q;
    q.ids = {item.id};
    q.token = item.token;
    q.kind = "form";
    // Here the entire chapter is open, so its heading names the question and no label is sought
    // around the placeholder.
    if (util::trim_ws(item.after).starts_with(formtpl::kMissingFormLead)) {
        q.question = "「" + util::trim_ws_copy(item.heading) + "」整章待写";
        q.hint = "招标文件没有给出这份格式，本章没有让 AI 代写，请按招标要求或本单位标准格式写好";
        return q;
    }
    // The words before the blank name it as a rule; those after it serve when the blank opens a
    // line or follows a clause mark. With neither, the question quotes up to 12 characters of the
    // text before it.
    std::string label = blank_label(item.before, true);
    if (label.empty()) label = blank_label(item.after, false);
    q.question = label.empty() ? "…" + printable_chars(item.before, 12, true) + "【空白】" : label;
    q.hint = (item.heading.empty() ? std::string("招标格式") : "「" + item.heading + "」") +
             "里留的空白，不由 AI 代填，请按实际填写";
    return q;
}

// Stands in for a question the model did not give. It carries no suggestion, and its kind can only
// be commit or other, as the token is all there is to judge by.
FillQuestion fallback_question(const FillItem& item) {
    FillQuestion q;
    q.question = "…" + printable_chars(item.before, 24, true) + "【待补】";
    q.ids = {item.id};
    q.hint = item.heading;
    q.token = item.token;
    q.kind = is_commitment(item.token) ? "commit" : "other";
    return q;
}

// The caller keeps pos between calls: it moves past each item looked at, so repeated calls go
// through the list once and yield the uncovered items in order.
std::optional<FillQuestion> fallback_question_next(const std::vector<FillItem>& items,
                                                   const std::set<std::uint32_t>& covered, std::size_t& pos) {
    while (pos < items.size()) {
        const FillItem& it = items[pos++];
        if (!covered.count(it.id)) return fallback_question(it);
    }
    return std::nullopt;
}

// Returns the fallback questions alone; those in parsed only mark their ids as covered and are not
// copied to the result.
std::vector<FillQuestion> dedup_items(const std::vector<FillItem>& items, const std::vector<FillQuestion>& parsed) {
    std::set<std::uint32_t> covered;
    for (const auto& q : parsed) covered.insert(q.ids.begin(), q.ids.end());
    std::vector<FillQuestion> out;
    std::size_t pos = 0;
    while (auto q = fallback_question_next(items, covered, pos)) out.push_back(std::move(*q));
    return out;
}

// Removes from the suggestion what the sentence already says. With 控制在 before and 天内完成 after,
// 控制在15天 first loses 控制在, then 天, and 15 remains.
std::string placeholder_context(std::string_view suggestion, std::string_view before, std::string_view after) {
    std::vector<char32_t> s = chars_of(util::trim_ws(suggestion));
    std::vector<char32_t> b = chars_of(trim_end_ws(before));
    std::vector<char32_t> a = chars_of(trim_start_ws(after));
    if (s.size() >= 2) {
        // Tries the longest overlap first, so a short chance match does not win over the full one.
        // Starting at size - 1 leaves at least one character, and the size test above keeps that
        // start from being 0 or wrapping.
        for (std::size_t k = s.size() - 1; k >= 1; --k) {
            if (b.size() >= k && std::equal(s.begin(), s.begin() + k, b.end() - k)) {
                s.erase(s.begin(), s.begin() + k);
                break;
            }
        }
    }
    // Works on what the first pass left, hence the second size test: a suggestion already down to
    // one character is kept.
    if (s.size() >= 2) {
        for (std::size_t k = s.size() - 1; k >= 1; --k) {
            if (a.size() >= k && std::equal(s.end() - k, s.end(), a.begin())) {
                s.erase(s.end() - k, s.end());
                break;
            }
        }
    }
    return util::trim_ws_copy(text_of(s, 0, s.size()));
}

// Returns the trimmed suggestion, or an empty string for a bare number that the next word cannot
// follow. 15 before 天内 stays because 天 is a unit; 15 before 完成 is dropped.
std::string is_quantity_text(std::string_view suggestion, std::string_view after) {
    static const auto pattern = util::Regex::compile(R"(^约?\s*\d+(?:\.\d+)?$)");
    std::string s = util::trim_ws_copy(suggestion);
    // Text that is more than a number, such as 15天, passes unchanged, as does everything if the
    // pattern did not compile.
    if (!pattern.ok() || !pattern->test(s)) return s;
    std::string_view a = trim_start_ws(after);
    if (a.empty()) return s;
    std::size_t i = 0;
    char32_t first = util::utf8_next(a, i);
    // Only a Han character can rule the number out; punctuation or a Latin unit such as m leaves
    // it in place.
    if (util::is_han(first) && !has_char(kUnitChars, first)) return {};
    return s;
}

namespace fillq_detail {

// One digit or Chinese numeral anywhere is enough: 约15天 and 半天 pass, 若干 does not.
bool plausible_param(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = util::utf8_next(s, i);
        if ((cp >= '0' && cp <= '9') || has_char(kNumeralChars, cp)) return true;
    }
    return false;
}

// Accepts one or two names from post_names joined by 、. 施工员、材料员 passes, while a trailing 、 leaves
// an empty piece that matches no post and fails the whole.
bool plausible_role(std::string_view s) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    const std::string_view sep = "、";
    while (true) {
        std::size_t at = s.find(sep, start);
        pieces.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + sep.size();
    }
    if (pieces.size() > 2) return false;
    const auto& names = post_names();
    return std::all_of(pieces.begin(), pieces.end(), [&](std::string_view p) {
        return std::find(names.begin(), names.end(), util::trim_ws(p)) != names.end();
    });
}

}  // namespace fillq_detail

// A suggestion with a source stays whatever its kind. Without one, only param and role can keep
// theirs, so values for company, commit, project, form and other are cleared.
std::vector<FillQuestion> drop_implausible_suggestions(std::vector<FillQuestion> questions) {
    for (auto& q : questions) {
        if (!q.source.empty() || q.suggestion.empty()) continue;
        bool keep = false;
        if (q.kind == "param")
            keep = plausible_param(q.suggestion);
        else if (q.kind == "role")
            keep = plausible_role(q.suggestion);
        if (!keep) q.suggestion.clear();
    }
    std::stable_sort(questions.begin(), questions.end(), [](const FillQuestion& x, const FillQuestion& y) {
        int kx = kind_rank(x.kind), ky = kind_rank(y.kind);
        if (kx != ky) return kx < ky;
        // Within a kind, questions without ids come first, which also means front is not called on
        // an empty list. Two of them compare as equal and keep their order.
        if (x.ids.empty() || y.ids.empty()) return x.ids.empty() && !y.ids.empty();
        return x.ids.front() < y.ids.front();
    });
    return questions;
}

}  // namespace telka_desktop_lib::store::fillq
