#include "store/rules/fact_times.hpp"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "base/crash.hpp"
#include "store/rules/fact_shapes.hpp"
#include "store/rules/text_steps.hpp"
#include "util/han.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::rules::facttime {

namespace {

namespace ts = textsteps;

bool ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Words of another step's time ("澄清截止时间", "保证金递交截止时间", "报名截止时间"): never the bid's.
bool other_step(std::string_view words) {
    for (std::string_view w : {"保证金", "样品", "报名", "澄清", "答疑", "质疑", "异议", "疑问", "获取", "下载", "购买", "发售",
                               "踏勘", "备份"})
        if (ts::contains(words, w)) return true;
    return false;
}

// Words naming the bid papers' deadline in any way of buying: the bid deadline's label words
// ("投标截止", "报价截止", "竞价文件递交截止", "申请文件提交截止").
bool bid_deadline_words(std::string_view words) {
    return !other_step(words) && ts::contains(words, "截止") &&
           util::contains_any(words, {"投标", "响应", "递交", "提交", "递送", "报价", "申请", "竞价", "竞标", "竞租", "应聘"});
}

void skip_space(std::u32string_view& s) {
    while (!s.empty() && util::is_white_space(s.front())) s.remove_prefix(1);
}

// Takes the first of `words` that `s` starts with.
bool eat(std::u32string_view& s, std::initializer_list<std::u32string_view> words) {
    for (auto w : words)
        if (s.substr(0, w.size()) == w) {
            s.remove_prefix(w.size());
            return true;
        }
    return false;
}

// What follows a reference ends it: nothing, a separator, a note in brackets without a figure
// ("（北京时间）"), or the next field's label ("开标地点：…" where a cell's lines were joined).
bool ends_reference(std::u32string_view rest) {
    skip_space(rest);
    if (rest.empty()) return true;
    char32_t c = rest.front();
    if (std::u32string_view(U"，,。；;、|").find(c) != std::u32string_view::npos) return true;
    if (c == U'（' || c == U'(') {
        std::size_t close = rest.find_first_of(U"）)");
        if (close == std::u32string_view::npos) return false;
        for (char32_t n : rest.substr(1, close - 1))
            if (ascii_digit(n) || n == U'后' || n == U'前') return false;
        return ends_reference(rest.substr(close + 1));
    }
    std::size_t i = 0;
    while (i < rest.size() && i < 10 && util::is_han(rest[i])) ++i;
    return i >= 2 && i < rest.size() && (rest[i] == U'：' || rest[i] == U':');
}

bool same_time_words(std::u32string_view& s) {
    return eat(s, {U"相同", U"一致", U"同一时间", U"同一时刻", U"同时", U"（同一时间）", U"(同一时间)"});
}

// The words that make what comes before them the opening's time: "即为开启时间", "即开标时间", "同时为开标时间";
// `s` is moved past them.
bool opening_words(std::u32string_view& s) {
    std::u32string_view t = s;
    skip_space(t);
    if (!eat(t, {U"即为", U"即是", U"就是", U"也是", U"亦为", U"亦即", U"同时为", U"同为", U"即", U"为"})) return false;
    if (!eat(t, {U"开标时间", U"开启时间", U"开标时刻", U"开启时刻", U"开标日期", U"开启日期"})) return false;
    s = t;
    return true;
}

// The papers opened right at the deadline, after its time word: "当即在递交地点开启", "在某某中心开启",
// "后立即开标", "同一时间在某某开标室公开开标"; `s` is moved past the opening's word. A time after the deadline
// ("后30分钟在…开标") and a deadline without an opening after it are none.
bool opened_then(std::u32string_view& s) {
    std::u32string_view t = s;
    skip_space(t);
    const bool after = eat(t, {U"之后", U"后"});
    const bool at_once = eat(t, {U"当即", U"立即", U"随即", U"即刻", U"即时", U"当场", U"即"});
    if (after && !at_once) return false;
    skip_space(t);
    const bool place = eat(t, {U"在", U"于"});
    // The opening's word that ends the reference: a place may hold the word ("某某开标室").
    for (std::size_t word = 0; word <= 40 && word + 2 <= t.size(); ++word) {
        std::u32string_view w = t.substr(word, 2);
        if (w != U"开启" && w != U"开标") continue;
        std::u32string_view between = t.substr(0, word);
        // Without a place only the words of doing it stand before the opening's word ("当即开启", "公开开标").
        if (!place && !between.empty() && between != U"公开" && between != U"当众" && between != U"进行" && between != U"进行公开")
            return false;
        for (char32_t c : between)
            if (std::u32string_view(U"，,。；;、|：:后前年月日").find(c) != std::u32string_view::npos) return false;
        if (between.find(U"分钟") != std::u32string_view::npos || between.find(U"小时") != std::u32string_view::npos) return false;
        if (!ends_reference(t.substr(word + 2))) continue;
        s = t.substr(word + 2);
        return true;
    }
    return false;
}

}  // namespace

namespace {

const util::Regex& compiled(std::string_view text);

// The deadline's word with the opening's after it ("截止时间即为开标时间", "截止时间（即开启时间"): where to look.
const util::Regex& deadline_then_opening() {
    static const util::Regex& re =
        compiled("截止(?:时间|时刻|日期)[ \\t　]*[（(]?[ \\t　]*(?:即为|即是|就是|也是|亦为|亦即|同时为|同为|即|为)(?:开标|开启)(?:时间|时刻|日期)");
    return re;
}

// The bytes of the opening's words right after a deadline's label ("即为开标时间", "（即开标时间）"), 0 when they do
// not end there (the reference's end: a separator, the next label, or the bracket closed).
std::size_t opening_named_after(std::string_view after) {
    std::u32string u = ts::to_u32(after.substr(0, std::min<std::size_t>(after.size(), 96)));
    std::u32string_view s = u;
    skip_space(s);
    bool bracket = eat(s, {U"（", U"("});
    if (!opening_words(s)) return 0;
    if (bracket) {
        skip_space(s);
        if (!eat(s, {U"）", U")"})) return 0;
    } else if (!ends_reference(s)) {
        return 0;
    }
    std::u32string_view used = std::u32string_view(u).substr(0, u.size() - s.size());
    return ts::from_u32(used).size();
}

}  // namespace

std::optional<SaidOpening> deadline_named_opening(const extract::ExtractedDoc& doc) {
    for (const auto& p : doc.pages) {
        std::string_view text = p.text;
        // Most pages hold neither word: a search for the bytes is far cheaper than the pattern's.
        if (!ts::contains(text, "截止") || !util::contains_any(text, {"开标", "开启"})) continue;
        for (const auto& m : deadline_then_opening().find_all(text)) {
            // Whose deadline: the words before 截止 on its line, back to a separator or a number.
            std::size_t from = m.start();
            for (int n = 0; n < 12 && from > 0; ++n) {
                std::size_t k = from - 1;
                while (k > 0 && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
                std::size_t j = k;
                if (!util::is_han(util::utf8_next(text, j))) break;
                from = k;
            }
            std::string_view whose = text.substr(from, m.start() - from);
            if (!bid_deadline_words(std::string(whose) + "截止")) continue;
            std::size_t label = m.start() + 6;
            for (std::string_view w : {"时间", "时刻", "日期"})
                if (text.substr(label).starts_with(w)) label += w.size();
            std::size_t used = opening_named_after(text.substr(label));
            if (!used) continue;
            return SaidOpening{std::string(text.substr(from, label + used - from)), p.page};
        }
    }
    return std::nullopt;
}

namespace {

// The opening's label with 同上 for its value, its cell or its clause ended after it.
const util::Regex& opening_as_above_label() {
    static const util::Regex& re =
        compiled("(?:开标|开启)(?:时间|日期|时刻)?[ \\t　]*(?:[：:]|\\|)[ \\t　]*同上(?=[ \\t　]*(?:[，,。；;|\\n]|$))");
    return re;
}

// Whether `field` ("八、提交投标文件截止时间：2027年4月26日09点30分", the cells of a row) is the bid papers' deadline
// stating a whole time.
bool deadline_field(std::string_view field) {
    std::string_view label, value;
    if (util::trim_ws(field).starts_with("|")) {
        auto cells = factshape::table_cells(field);
        if (cells.size() < 2) return false;
        label = cells[cells.size() - 2], value = cells.back();
    } else {
        std::size_t at = util::find_text(field, "截止");
        if (at == std::string_view::npos) return false;
        std::size_t colon = std::min(util::find_text(field, "：", at), field.find(':', at));
        if (colon == std::string_view::npos) return false;
        label = field.substr(0, colon);
        value = field.substr(colon + (field[colon] == ':' ? 1 : 3));
        std::size_t stop = value.size();
        for (std::string_view end : {"；", ";", "。", "，", ","}) stop = std::min(stop, value.find(end));
        value = value.substr(0, stop);
    }
    if (!bid_deadline_words(label)) return false;
    auto v = normalize_fact_value(ValueKind::DateTime, factshape::join_date_digits(value));
    return v && v->find('T') != std::string::npos;
}

}  // namespace

std::optional<SaidOpening> opening_as_above(const extract::ExtractedDoc& doc) {
    for (const auto& p : doc.pages) {
        std::string_view text = p.text;
        if (!ts::contains(text, "同上")) continue;
        for (const auto& m : opening_as_above_label().find_all(text)) {
            // The field before: earlier on the label's line ("投标截止时间：…；开标时间：同上"), else the line above.
            std::size_t line_start = m.start() > 4096 ? m.start() - 4096 : 0;
            if (std::size_t nl = text.substr(line_start, m.start() - line_start).rfind('\n'); nl != std::string_view::npos)
                line_start += nl + 1;
            std::string_view before = text.substr(line_start, m.start() - line_start);
            std::string_view field;
            if (util::contains_any(before, {"：", ":"})) {
                // The clause before the label's: after the last separator but the one that ends it.
                std::string_view head = before;
                for (bool cut = true; cut;) {
                    cut = false;
                    while (!head.empty() && (head.back() == ' ' || head.back() == '\t' || head.back() == '\r')) head.remove_suffix(1);
                    for (std::string_view sep : {"；", ";", "，", ",", "　"})
                        if (head.ends_with(sep)) head.remove_suffix(sep.size()), cut = true;
                }
                std::size_t from = 0;
                for (std::string_view sep : {"；", ";", "，", ","})
                    if (std::size_t at = head.rfind(sep); at != std::string_view::npos) from = std::max(from, at + sep.size());
                field = head.substr(from);
            } else {
                // The nearest line above that is not blank, within a bounded look.
                for (std::size_t end = line_start; end > 0 && line_start - end <= 4096;) {
                    const std::size_t stop = end - 1;  // the line feed that ends the line above
                    const std::size_t nl = stop == 0 ? std::string_view::npos : text.rfind('\n', stop - 1);
                    const std::size_t from = nl == std::string_view::npos ? 0 : nl + 1;
                    field = text.substr(from, stop - from);
                    if (!util::is_blank(field)) break;
                    field = {};
                    end = from;
                }
            }
            if (!deadline_field(field)) continue;
            return SaidOpening{std::string(text.substr(m.start(), m.end() - m.start())), p.page};
        }
    }
    return std::nullopt;
}

namespace {

// Moves `s` past the bid papers' deadline and its time word ("投标截止时间的"): whose it is (the bid papers', never
// another step's) within a few words, 截止, the time word (a date's too when `date_word`); false when it is not there.
bool eat_bid_deadline(std::u32string_view& s, bool date_word) {
    std::size_t at = s.find(U"截止");
    if (at == std::u32string_view::npos || at > 12) return false;
    std::u32string_view whose = s.substr(0, at);
    for (char32_t c : whose)
        if (!util::is_han(c)) return false;
    if (!whose.empty() && !bid_deadline_words(ts::from_u32(whose) + "截止")) return false;
    s.remove_prefix(at + 2);
    if (date_word) eat(s, {U"时间", U"时刻", U"日期", U"之时", U"时"});
    else eat(s, {U"时间", U"时刻", U"之时", U"时"});
    skip_space(s);
    eat(s, {U"的"});
    return true;
}

}  // namespace

bool opened_at_deadline(std::string_view text) {
    std::u32string u = ts::to_u32(text.substr(0, std::min<std::size_t>(text.size(), 240)));
    std::u32string_view s = u;
    skip_space(s);
    if (!eat_bid_deadline(s, false)) return false;
    same_time_words(s);
    return opened_then(s) && ends_reference(s);
}

std::optional<DeadlineRef> deadline_reference(std::string_view value) {
    std::u32string u = ts::to_u32(util::trim_ws(value));
    std::u32string_view s = u;
    skip_space(s);
    eat(s, {U"：", U":"});
    skip_space(s);
    eat(s, {U"为", U"是"});
    eat(s, {U"同", U"与", U"即为", U"即", U"按", U"等于"});
    if (!eat_bid_deadline(s, true)) return std::nullopt;
    if (same_time_words(s)) {
        if (ends_reference(s)) return DeadlineRef{};
        // "同一时间在某某开标室开标": the opening's place and word after the same time.
        std::u32string_view rest = s;
        return opened_then(rest) && ends_reference(rest) ? std::optional<DeadlineRef>(DeadlineRef{}) : std::nullopt;
    }
    // The deadline named as the opening itself ("递交截止时间即为开启时间", "投标截止时间即开标时间").
    if (std::u32string_view rest = s; opening_words(rest)) return ends_reference(rest) ? std::optional<DeadlineRef>(DeadlineRef{}) : std::nullopt;
    // The papers opened then ("截止时间当即在递交地点开启", "投标截止时间在某某中心开启").
    if (std::u32string_view rest = s; opened_then(rest)) return ends_reference(rest) ? std::optional<DeadlineRef>(DeadlineRef{}) : std::nullopt;
    if (eat(s, {U"当日", U"当天", U"同日", U"同一天"})) {
        skip_space(s);
        eat(s, {U"的"});
        if (same_time_words(s)) return ends_reference(s) ? std::optional<DeadlineRef>(DeadlineRef{}) : std::nullopt;
        // Another time of that day, up to its separator.
        std::size_t stop = s.find_first_of(U"，,。；;、|");
        std::u32string_view t = s.substr(0, stop);
        while (!t.empty() && util::is_white_space(t.back())) t.remove_suffix(1);
        if (t.empty() || t.size() > 16) return std::nullopt;
        DeadlineRef ref{ts::from_u32(t)};
        if (!opening_of(ref, "2000-01-01T00:00:00")) return std::nullopt;
        return ref;
    }
    return ends_reference(s) ? std::optional<DeadlineRef>(DeadlineRef{}) : std::nullopt;
}

std::optional<std::string> opening_of(const DeadlineRef& ref, std::string_view deadline) {
    if (ref.day_time.empty()) return std::string(deadline);
    if (deadline.size() < 10) return std::nullopt;
    std::string day = std::string(deadline.substr(0, 4)) + "年" + std::string(deadline.substr(5, 2)) + "月" +
                      std::string(deadline.substr(8, 2)) + "日";
    auto v = normalize_fact_value(ValueKind::DateTime, day + ref.day_time);
    if (!v || v->find('T') == std::string::npos) return std::nullopt;
    return v;
}

namespace {

const util::Regex& compiled(std::string_view text) {
    auto r = util::Regex::compile(text);
    if (!r) lib::fatal(std::string("变更时间正则必须可编译: ") + r.error());
    return *new util::Regex(std::move(r).value());  // one per pattern, for the process's life
}

// The words of a change and the word before its new value: "更正为", "延期至", "顺延到".
const util::Regex& change_words() {
    static const util::Regex& re =
        compiled("(?:变更|更正|调整|修改|更改|改|延期|推迟|顺延|延长|延迟|推延|延后|提前)(?:为|至|到)");
    return re;
}

// A label the change names as the new one: "变更后的投标截止时间：", "延期后开标时间：", "现投标截止时间：".
const util::Regex& changed_label() {
    static const util::Regex& re = compiled(
        "(?:变更后|更正后|调整后|修改后|延期后|顺延后|现|新)(?:的)?((?:投标|响应|报价|申请|竞价)?(?:文件)?(?:的)?(?:递交|提交)?截止(?:时间|日期)|(?:开标|开启)(?:时间|日期))"
        "[ \\t　]*[：:][ \\t　]*([^\\n。；;]{4,40})");
    return re;
}

// How far into the document, and back from its end, a notice of change is looked for.
constexpr std::size_t kChangeReach = 64 * 1024;

struct Change {
    bool deadline = false, opening = false;
    std::optional<std::string> value;  // the new time; nothing when it does not read whole
    std::optional<std::string> old;    // the old time the clause names before the change ("由…延期至…")
    std::string raw;
    std::uint32_t page = 0;
};

// Which times the words before a change name: the bid papers' deadline, the opening, never another
// step's ("澄清截止时间延期至…", "保证金递交截止时间…").
void name_keys(std::string_view words, Change& c) {
    if (other_step(words)) return;
    c.opening = ts::contains(words, "开标") || ts::contains(words, "开启");
    c.deadline = bid_deadline_words(words);
}

// The time a change sets, from right after its words: a quote mark and the label restated may come first
// ("更正为“提交投标文件截止时间：2027年4月15日09:30”").
std::optional<std::string> new_time(std::string_view after, std::string& raw) {
    std::size_t i = 0;
    while (i < after.size()) {
        std::size_t j = i;
        char32_t c = util::utf8_next(after, j);
        if (!(util::is_white_space(c) || c == U'“' || c == U'"' || c == U'「' || c == U'『')) break;
        i = j;
    }
    after = after.substr(i);
    std::size_t colon = std::min(after.find("："), after.find(':'));
    if (colon != std::string_view::npos && colon > 0 && ts::chars(after.substr(0, colon)) <= 20 &&
        after.substr(0, colon).find_first_of("0123456789\n") == std::string_view::npos)
        after = after.substr(colon + (after[colon] == ':' ? 1 : 3));
    std::size_t stop = after.size();
    for (std::string_view end : {"。", "；", ";", "”", "」", "』", "，", ","}) stop = std::min(stop, after.find(end));
    std::string_view piece = util::trim_ws(after.substr(0, stop));
    // The time may wrap onto the next line ("…截止时间：2027" / "年4月15日09:30”"): read whole on the first
    // line, else with the lines joined.
    std::string_view first = util::trim_ws(piece.substr(0, std::min(piece.find('\n'), piece.size())));
    for (std::string_view p : {first, piece}) {
        std::string text = p == piece ? util::replace_all(p, "\n", "") : std::string(p);
        auto v = normalize_fact_value(ValueKind::DateTime, factshape::join_date_digits(text));
        if (v && v->find('T') != std::string::npos) {
            raw = std::string(p);
            return v;
        }
        if (first == piece) break;
    }
    return std::nullopt;
}

// The start of the clause that ends at byte `at`: after its sentence's or its list's last stop.
std::size_t clause_start(std::string_view text, std::size_t at) {
    std::size_t from = at > 240 ? at - 240 : 0;
    std::size_t best = from;
    std::string_view reach = text.substr(from, at - from);
    for (std::string_view stop : {"\n", "。", "；", ";", "，", ","})
        if (std::size_t s = reach.rfind(stop); s != std::string_view::npos) best = std::max(best, from + s + stop.size());
    while (best < at && (static_cast<unsigned char>(text[best]) & 0xC0) == 0x80) ++best;
    return best;
}

std::vector<Change> changes_on(std::string_view text, std::uint32_t page) {
    std::vector<Change> out;
    for (const auto& m : change_words().find_all(text)) {
        Change c;
        const std::size_t from = clause_start(text, m.start());
        name_keys(text.substr(from, m.start() - from), c);
        // The field named in the clause before, with its old value: "原投标截止时间：…，现变更为：…".
        if (!c.deadline && !c.opening && from > 0 && ts::chars(text.substr(from, m.start() - from)) <= 4) {
            std::size_t back = from - 1;
            while (back > 0 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
            const std::size_t prev = clause_start(text, back);
            std::string_view before = text.substr(prev, back - prev);
            const std::size_t old = before.rfind("原");
            if (old != std::string_view::npos && text.substr(back, from - back) != "\n") name_keys(before.substr(old), c);
        }
        if (!c.deadline && !c.opening) continue;
        c.value = new_time(text.substr(m.end(), std::min<std::size_t>(240, text.size() - m.end())), c.raw);
        if (auto old = normalize_fact_value(ValueKind::DateTime, factshape::join_date_digits(text.substr(from, m.start() - from)));
            old && old->find('T') != std::string::npos)
            c.old = std::move(old);
        c.page = page;
        out.push_back(std::move(c));
    }
    for (const auto& m : changed_label().find_all(text)) {
        Change c;
        name_keys(m.str(text, 1), c);
        if (!c.deadline && !c.opening) continue;
        c.value = new_time(m.str(text, 2), c.raw);
        c.page = page;
        out.push_back(std::move(c));
    }
    return out;
}

Fact* fact_of(std::vector<Fact>& facts, std::string_view key) {
    for (auto& f : facts)
        if (f.key == key) return &f;
    return nullptr;
}

// The newest time the changes set for one key (the latest: a change moves a time on), as the fact it makes.
std::optional<Fact> newest(const std::vector<Change>& changes, bool Change::*key, const char* name) {
    std::optional<Fact> best;
    for (const auto& c : changes)
        if (c.*key && c.value && (!best || *c.value > best->value)) best = factshape::make_fact(*basic_field(name), *c.value, c.raw, c.page);
    return best;
}

void set_fact(std::vector<Fact>& facts, Fact f) {
    if (Fact* have = fact_of(facts, f.key)) {
        f.label = have->label;
        *have = std::move(f);
    } else {
        facts.push_back(std::move(f));
    }
}

}  // namespace

ChangedTime changed_time(std::string_view value) {
    ChangedTime out;
    std::string_view v = util::trim_ws(value);
    for (std::string_view colon : {"：", ":"})
        if (v.starts_with(colon)) v = util::trim_ws(v.substr(colon.size()));
    const bool old_first = v.starts_with("原") && !v.starts_with("原则");
    // Every change's words end with 为, 至 or 到: a value without them (nearly every one) is not searched for them.
    auto changes = util::contains_any(v, {"为", "至", "到"}) ? change_words().find_all(v) : std::vector<util::RegexMatch>{};
    if (!changes.empty()) {
        const auto& m = changes.back();
        // The change is this value's: before its words stand only the old time and the words that join them
        // ("原2027年5月10日9:30，现变更为…", "由…延期至…"), never another field's label ("，开标时间变更为…").
        std::string_view clause = v.substr(clause_start(v, m.start()), m.start() - clause_start(v, m.start()));
        bool own = true;
        for (char32_t c : ts::to_u32(clause))
            own = own && (ascii_digit(c) || util::is_white_space(c) ||
                          std::u32string_view(U"原现已并均相应由将年月日时分点秒:：上下午").find(c) != std::u32string_view::npos);
        std::string raw;
        if (own)
            if (auto t = new_time(v.substr(m.end()), raw)) {
                out.changed = true;
                out.value = std::move(t);
                return out;
            }
    }
    out.changed = old_first;  // the old time alone: no value stands
    return out;
}

bool old_value_label(std::string_view before) {
    std::string_view t = util::trim_ws(before);
    for (std::string_view mark : {"“", "\"", "「", "『"})
        if (t.ends_with(mark)) t = util::trim_ws(t.substr(0, t.size() - mark.size()));
    return t.ends_with("原") || t.ends_with("原定");
}

namespace {

// Words naming an earlier round of the same purchase ("首次发布", "第一次招标", "上一轮").
constexpr std::string_view kEarlierRound[] = {"首次", "第一次", "上次", "上一次", "前次", "前一次", "首轮", "第一轮", "上一轮"};
// Words of the current round after them ("，现重新招标", "本次", "调整后").
constexpr std::string_view kCurrentRound[] = {"，现", ",现", "。现", "现重新", "现再次", "现调整", "现变更", "本次", "此次", "重新",
                                              "再次", "二次", "调整后", "变更后", "更正后"};
// Words that tell the earlier round failed or ended; a sentence of a condition ("若投标人不足三家，将重新招标")
// tells of none.
constexpr std::string_view kRoundEnded[] = {"废标", "流标", "终止", "失败"};
constexpr std::string_view kCondition[] = {"若", "如果", "如遇", "倘若", "将"};

// What the earlier round's word names: the purchase's notice or its round ("首次发布招标公告", "第一次招标"), not a
// step of this round ("首次响应文件", "第一次报价").
constexpr std::string_view kRoundEvent[] = {"招标", "公告", "发布", "采购", "挂网", "公示", "比选", "磋商", "谈判", "询价", "招租", "竞价"};

// How far back and on a label's sentence is read: a sentence of a notice is seldom longer.
constexpr std::size_t kSentenceReach = 360;

}  // namespace

namespace {

// How far above a label the notice's title is looked for.
constexpr std::size_t kTitleReach = 3000;

// What a line above a label says as a notice's title ("…采购项目终止公告", "废标公告"): nothing when it is none (it
// does not end with 公告, or is longer than a title), else whether that notice ended: its figures are the ended
// round's. A notice of change ("更正公告") or the tender's own is no ended one.
std::optional<bool> notice_title(std::string_view line) {
    // Most lines end otherwise: look at the end before trimming the line (this runs for every label, or every line).
    std::string_view end = line;
    while (!end.empty() && (end.back() == ' ' || end.back() == '\r' || end.back() == '\t')) end.remove_suffix(1);
    if (end.ends_with("　")) end = util::trim_ws(end);
    if (!end.ends_with("公告") || ts::more_chars_than(line = util::trim_ws(line), 40)) return std::nullopt;
    return util::contains_any(line, {"终止", "废标", "流标", "失败", "取消"});
}

// Whether the last notice's title above byte `at` says that notice ended (see notice_title), walking back line by
// line; NoticeTitles::ended_above answers the same from the titles found once.
bool under_ended_notice(std::string_view text, std::size_t at) {
    std::size_t from = at > kTitleReach ? at - kTitleReach : 0;
    std::string_view above = text.substr(from, at - from);
    std::size_t nl = ts::last_line_feed(above);
    if (nl == std::string_view::npos) return false;
    above = above.substr(0, nl);  // the lines before the label's own
    while (!above.empty()) {
        std::size_t cut = ts::last_line_feed(above);
        std::string_view line = cut == std::string_view::npos ? above : above.substr(cut + 1);
        if (auto ended = notice_title(line)) return *ended;
        if (cut == std::string_view::npos) break;
        above = above.substr(0, cut);
    }
    return false;
}

// Where the sentence that runs to the end of `back` starts: after its last line feed, 。, ； or ;. One pass from
// the end (this runs for every amount's and time's label, so no search per stop word), which also tells whether
// 次 or 轮 stands in the sentence (`round_char`): every earlier round's word holds one.
std::size_t sentence_start(std::string_view back, bool& round_char) {
    round_char = false;
    for (std::size_t i = back.size(); i-- > 0;) {
        const auto c = static_cast<unsigned char>(back[i]);
        if (c == '\n' || c == ';') return i + 1;
        if (i < 2) continue;
        if ((c == 0x82 && back.substr(i - 2, 3) == "。") || (c == 0x9B && back.substr(i - 2, 3) == "；")) return i + 1;
        if ((c == 0xA1 && back.substr(i - 2, 3) == "次") || (c == 0xAE && back.substr(i - 2, 3) == "轮")) round_char = true;
    }
    return 0;
}

}  // namespace

bool NoticeTitles::ended_above(std::size_t at) const {
    if (at > text_.size()) return false;
    const std::size_t from = at > kTitleReach ? at - kTitleReach : 0;
    const std::size_t nl = ts::last_line_feed(text_.substr(from, at - from));
    if (nl == std::string_view::npos) return false;
    const std::size_t label_line = from + nl;  // the line feed before the label's own line
    if (!built_) {
        for (std::size_t start = 0; start < text_.size();) {
            const void* lf = ::memchr(text_.data() + start, '\n', text_.size() - start);
            if (!lf) break;  // a last line without its line feed stands above no label
            const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data());
            if (auto ended = notice_title(text_.substr(start, end - start))) titles_.push_back({start, end, *ended});
            start = end + 1;
        }
        built_ = true;
    }
    // The nearest title whose line ends at or above the label's line and starts within the reach.
    auto after = std::upper_bound(titles_.begin(), titles_.end(), label_line, [](std::size_t v, const Title& t) { return v < t.end; });
    if (after != titles_.begin() && std::prev(after)->start >= from) return std::prev(after)->ended;
    // None: the reach's first line, when the reach starts inside it, is read from there on, as the walk reads it.
    if (from == 0 || text_[from - 1] == '\n') return false;
    const std::size_t first_end = text_.find('\n', from);  // at the label's line feed at the latest
    return notice_title(text_.substr(from, first_end - from)).value_or(false);
}

bool earlier_round_value(std::string_view text, std::size_t at) { return earlier_round_value(NoticeTitles(), text, at); }

bool earlier_round_value(const NoticeTitles& titles, std::string_view text, std::size_t at) {
    if (at > text.size()) return false;
    if (titles.of(text) ? titles.ended_above(at) : under_ended_notice(text, at)) return true;
    std::size_t from = at > kSentenceReach ? at - kSentenceReach : 0;
    std::string_view back = text.substr(from, at - from);
    bool round_char = false;
    back = back.substr(sentence_start(back, round_char));
    while (!back.empty() && (static_cast<unsigned char>(back.front()) & 0xC0) == 0x80) back.remove_prefix(1);
    if (old_value_label(back)) return true;
    // A sentence without 次 or 轮 (nearly all) names no earlier round.
    if (!round_char) return false;
    // The last earlier round's word before the label, and what stands between them.
    std::size_t word = std::string_view::npos, word_len = 0;
    for (std::string_view w : kEarlierRound)
        if (std::size_t s = back.rfind(w); s != std::string_view::npos && (word == std::string_view::npos || s > word)) word = s, word_len = w.size();
    if (word == std::string_view::npos) return false;
    std::string_view between = back.substr(word + word_len);
    for (std::string_view w : kCurrentRound)
        if (ts::contains(between, w)) return false;
    std::string_view event = between.substr(0, std::min<std::size_t>(between.size(), 8 * 3));
    bool names_round = false;
    for (std::string_view w : kRoundEvent) names_round = names_round || ts::contains(event, w);
    if (!names_round) return false;
    // The word right before the label ("首次招标预算金额", "第一次公告的最高限价"): a few of its own words between.
    if (ts::chars(between) <= 6) {
        bool words = true;
        for (char32_t c : ts::to_u32(between)) words = words && util::is_han(c);
        if (words) return true;
    }
    // Else the sentence must tell that round ended, on either side of the label.
    std::string_view on = text.substr(at, std::min(kSentenceReach, text.size() - at));
    std::size_t end = on.size();
    for (std::string_view stop : {"\n", "。", "；", ";"}) end = std::min(end, on.find(stop));
    std::string sentence = std::string(back) + std::string(on.substr(0, end));
    for (std::string_view w : kCondition)
        if (ts::contains(sentence, w)) return false;
    for (std::string_view w : kRoundEnded)
        if (ts::contains(sentence, w)) return true;
    return false;
}

void apply_changed_times(const extract::ExtractedDoc& doc, std::vector<Fact>& facts) {
    // A notice of change stands before the tender or after it (in front of its pages, appended to them, or
    // as a file of its own): its first and its last pages are read, never the body between.
    std::size_t total = 0;
    for (const auto& p : doc.pages) total += p.text.size();
    std::vector<Change> changes;
    std::size_t offset = 0;
    for (const auto& p : doc.pages) {
        std::string_view text = p.text;
        const std::size_t start = offset;
        offset += text.size();
        if (start >= kChangeReach && offset + kChangeReach <= total) continue;
        // The page's bytes within the document's first stretch, and within its last one.
        std::pair<std::size_t, std::size_t> parts[2] = {{0, 0}, {0, 0}};
        if (start < kChangeReach) parts[0] = {0, std::min(text.size(), kChangeReach - start)};
        if (offset + kChangeReach > total) parts[1] = {start + kChangeReach >= total ? 0 : total - kChangeReach - start, text.size()};
        if (parts[1].second > 0 && parts[1].first <= parts[0].second) parts[0].second = 0, parts[1].first = 0;  // they meet
        for (auto [from, to] : parts) {
            if (to <= from) continue;
            while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
            while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
            auto on = changes_on(text.substr(from, to - from), p.page);
            changes.insert(changes.end(), std::make_move_iterator(on.begin()), std::make_move_iterator(on.end()));
        }
    }
    if (changes.empty()) return;
    const Fact* read_deadline = fact_of(facts, "bidDeadline");
    const std::string old_deadline = read_deadline ? read_deadline->value : "";
    auto deadline = newest(changes, &Change::deadline, "bidDeadline");
    auto opening = newest(changes, &Change::opening, "openTime");
    const bool moved = deadline.has_value();
    if (deadline) set_fact(facts, std::move(*deadline));
    if (opening) {
        set_fact(facts, std::move(*opening));
        return;
    }
    // The deadline moved and no new opening reads: an opening at the old deadline (the one read, or one a change
    // names before its new time) moves with it ("开标时间相应顺延"); any other one left before the new deadline is
    // stale, and goes. The deadline read may already be the new one (a value "由…延期至…" reads as its new time).
    const Fact* now = fact_of(facts, "bidDeadline");
    Fact* open = fact_of(facts, "openTime");
    if (!moved || !now || !open || open->value >= now->value) return;
    bool at_old = open->value == old_deadline;
    for (const auto& c : changes) at_old = at_old || (c.deadline && c.old == open->value);
    if (at_old) open->value = now->value;
    else facts.erase(facts.begin() + (open - facts.data()));
}

}  // namespace telka_desktop_lib::store::rules::facttime
