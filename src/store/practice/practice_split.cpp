/*
 * Turns the text of a past bid into titled, categorised chapters, a project kind and a list of
 * names tied to the old project, and stores the result in SQLite. import_doc runs the two halves
 * in order: prepare_import does the text work without a connection, then save_import writes one
 * document row and its section rows before committing. Splitting works on trimmed lines decoded to
 * char32_t, so lengths and positions there count characters and not bytes. A text in which no
 * chapter is found stops in prepare_import, before anything is written.
 */
#include "store/practice/practice_split.hpp"

#include <algorithm>
#include <ctime>
#include <map>
#include <unordered_map>

#include "json/json_write.hpp"
#include "util/han.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::practice {

namespace {

using U32 = std::u32string;

// utf8_next moves i past the character it decodes, so the loop needs no step of its own.
U32 to_u32(std::string_view s) {
    U32 out;
    size_t i = 0;
    while (i < s.size()) out.push_back(util::utf8_next(s, i));
    return out;
}

// The end is clamped to the size, so the default npos means up to the end.
std::string to_u8(const U32& s, size_t from = 0, size_t to = U32::npos) {
    std::string out;
    to = std::min(to, s.size());
    for (size_t i = from; i < to; ++i) util::utf8_append(out, s[i]);
    return out;
}

// Decimal digits of the common scripts a bid is written in: ASCII and full width.
bool is_digit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９'); }
bool in_set(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

// The first set, with hundreds and zeros, serves 第…章 headings; the second serves the short 一、
// style, where 百 or 零 is not taken as a number.
constexpr std::u32string_view kNumerals = U"一二三四五六七八九十百零〇";
constexpr std::u32string_view kSmallNumerals = U"一二三四五六七八九十";

// After the heading's mark: optional white space, then one visible character.
bool rest_ok(const U32& l, size_t i) {
    while (i < l.size() && util::is_white_space(l[i])) ++i;
    return i < l.size();
}

// Levels run from coarse to fine: 0 is 第…章, 1 is 第…节/部/篇, 2 is a Chinese numeral with a mark, and
// 3 is decimal digits with a mark. Each needs visible text after the mark.
bool match_level(const U32& l, int level) {
    size_t i = 0;
    switch (level) {
        case 0:
        case 1: {
            if (l.empty() || l[0] != U'第') return false;
            i = 1;
            size_t n = 0;
            while (i < l.size() && n < 4 && (in_set(l[i], kNumerals) || is_digit(l[i]))) ++i, ++n;
            // At most four numerals are read, so in 第一百二十三章 the fifth one, 三, stands where 章 is
            // expected and the line is refused.
            if (n == 0 || i >= l.size()) return false;
            if (level == 0 ? l[i] != U'章' : !in_set(l[i], U"节部篇")) return false;
            return rest_ok(l, i + 1);
        }
        case 2: {
            size_t n = 0;
            while (i < l.size() && n < 3 && in_set(l[i], kSmallNumerals)) ++i, ++n;
            if (n == 0 || i >= l.size() || !in_set(l[i], U"、．.")) return false;
            return rest_ok(l, i + 1);
        }
        default: {
            size_t n = 0;
            while (i < l.size() && n < 2 && is_digit(l[i])) ++i, ++n;
            // The ASCII full stop is accepted at level 2 but not here, which keeps decimals and
            // numbers such as 3.5 from passing as headings.
            if (n == 0 || i >= l.size() || !in_set(l[i], U"、．")) return false;
            return rest_ok(l, i + 1);
        }
    }
}

// Cheap shape tests come before the pattern: 3 to 40 characters, and no closing punctuation, which
// marks a sentence or a lead-in. The Han test matters for digit headings: 1、ABC is refused.
bool is_candidate(const U32& l, int level) {
    if (l.size() < 3 || l.size() > 40) return false;
    if (in_set(l.back(), U",:;，：；。")) return false;
    bool cjk = false;
    for (char32_t c : l) cjk = cjk || util::is_han(c);
    return cjk && match_level(l, level);
}

// Removes the first run of leaders and a page number of up to four digits at the end.
U32 strip_page_tail(const U32& l) {
    // The first match of the pattern is the leftmost start from which leaders,
    // 1-4 digits and trailing space reach the end.
    for (size_t start = 0; start < l.size(); ++start) {
        // The start moves from left to right and the first success wins, so all the leaders go
        // along with the number: 总则……12 becomes 总则. Leaders are optional, so a title that ends in
        // digits loses up to four of them: 方案2 becomes 方案.
        size_t i = start;
        while (i < l.size() && (in_set(l[i], U".…·．") || util::is_white_space(l[i]))) ++i;
        // Leaders may also end inside the digits' run; try every split.
        for (size_t lead_end = start; lead_end <= i; ++lead_end) {
            size_t j = lead_end, n = 0;
            while (j < l.size() && n < 4 && is_digit(l[j])) ++j, ++n;
            if (n == 0) continue;
            size_t k = j;
            while (k < l.size() && util::is_white_space(l[k])) ++k;
            if (k == l.size()) return U32(l.begin(), l.begin() + static_cast<long>(start));
        }
    }
    // No start led to a number at the end, so the line stays whole.
    return l;
}

std::string heading_title(const U32& l) { return util::trim_ws_copy(to_u8(strip_page_tail(l))); }

size_t non_white_chars(std::string_view s) {
    size_t n = 0, i = 0;
    while (i < s.size())
        if (!util::is_white_space(util::utf8_next(s, i))) ++n;
    return n;
}

}  // namespace

// Splits at line feeds and drops one carriage return before it. The loop condition includes start
// == size, so the text after the last line feed gets its turn; an empty text makes one pass and
// yields nothing.
std::vector<std::string> content_lines(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view t = util::trim_ws(line);
        while (!t.empty() && t.front() == '#') t.remove_prefix(1);
        t = util::trim_ws(t);
        if (!t.empty()) out.emplace_back(t);
        start = nl + 1;
    }
    return out;
}

// Works in four steps: choose a heading level, gather the lines under each heading, drop thin
// chapters and merge equal titles, then split very long ones again. An empty result means that no
// level qualified or that no chapter had enough text.
std::vector<SplitChapter> split_chapters(std::string_view text, int depth) {
    const auto lines = content_lines(text);
    std::vector<U32> wide;
    // wide[i] is the decoded form of lines[i]; the loops below rely on the two sharing an index.
    wide.reserve(lines.size());
    for (const auto& l : lines) wide.push_back(to_u32(l));

    int level = -1;
    for (int lv = 0; lv < 4 && level < 0; ++lv) {
        // Titles are counted without their page numbers, so a contents line and the heading it
        // points to count once. The coarsest level with three different titles wins; headings of
        // finer levels then stay in the chapter text as ordinary lines.
        std::map<std::string, int> distinct;
        for (const auto& w : wide)
            if (is_candidate(w, lv)) distinct[to_u8(strip_page_tail(w))] = 1;
        if (distinct.size() >= 3) level = lv;
    }
    if (level < 0) return {};

    struct Raw {
        std::string title;
        std::string text;
        // Marks that a line was already added, so line breaks go only between lines and not before
        // the first.
        bool started = false;
    };
    std::vector<Raw> raw;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines before the first heading belong to no chapter and are dropped.
        if (is_candidate(wide[i], level)) {
            raw.push_back({heading_title(wide[i]), "", false});
        } else if (!raw.empty()) {
            auto& cur = raw.back();
            if (cur.started) cur.text += '\n';
            cur.text += lines[i];
            cur.started = true;
        }
    }

    std::vector<SplitChapter> out;
    // A title seen before keeps its place and the longer text; found by its index,
    // so a text of many chapters is not compared title by title for each.
    std::unordered_map<std::string, std::size_t> by_title;
    for (auto& r : raw) {
        // A contents entry is usually followed at once by the next entry, so its text is empty or
        // short and falls under the 80 visible characters.
        if (non_white_chars(r.text) < 80) continue;
        // The index stored for a new title is out.size(), the place the push_back below fills.
        // Nothing may be added to or removed from out between the two, or later duplicates would
        // merge into the wrong chapter.
        auto [at, fresh] = by_title.try_emplace(r.title, out.size());
        if (!fresh) {
            SplitChapter& same = out[at->second];
            if (util::utf8_length(r.text) > util::utf8_length(same.text)) same.text = std::move(r.text);
            continue;
        }
        // The category is worked out before the title is moved from.
        std::string cat = classify_chapter(r.title);
        out.push_back({std::move(r.title), std::move(r.text), std::move(cat)});
    }

    // Depths 0 and 1 may split further and depth 2 may not, which bounds the recursion.
    if (depth <= 1) {
        std::vector<SplitChapter> again;
        for (auto& ch : out) {
            if (util::utf8_length(ch.text) > 20000) {
                auto subs = split_chapters(ch.text, depth + 1);
                // Three or more parts replace the long chapter; with fewer it is kept whole. A
                // part whose own title gives no category takes that of its parent.
                if (subs.size() > 2) {
                    for (auto& s : subs) {
                        if (s.category == "other") s.category = ch.category;
                        again.push_back(std::move(s));
                    }
                    continue;
                }
            }
            again.push_back(std::move(ch));
        }
        out = std::move(again);
    }
    return out;
}

// Keywords must not be empty, because the search moves on by the keyword's length. Each keyword is
// counted on its own, so 改造加固 adds two to a row that holds both 改造 and 加固.
std::size_t kind_score(std::string_view text, const std::vector<const char*>& keywords) {
    std::size_t total = 0;
    for (const char* kw : keywords) {
        std::string_view k(kw);
        for (size_t pos = text.find(k); pos != std::string_view::npos; pos = text.find(k, pos + k.size())) ++total;
    }
    return total;
}

std::string detect_kind(std::string_view text) {
    static const std::vector<std::pair<const char*, std::vector<const char*>>> rules{
        {"改造加固", {"改造", "加固", "加装电梯", "既有建筑", "拆除"}},
        {"市政道路", {"道路", "路面", "沥青", "路基", "桥梁"}},
        {"市政管网", {"管网", "排水管", "给水管", "污水管", "顶管", "管道开挖"}},
        {"钢结构", {"钢结构", "钢构件", "网架", "高强螺栓"}},
        {"装饰装修", {"装饰装修", "精装修", "吊顶", "饰面"}},
        {"园林绿化", {"绿化", "园林", "苗木", "种植土"}},
    };
    std::size_t best = 0;
    const char* kind = nullptr;
    for (const auto& [name, kws] : rules) {
        std::size_t s = kind_score(text, kws);
        // With >= an equal score goes to the later row, so the order of the rules decides ties.
        if (kind == nullptr || s >= best) best = s, kind = name;
    }
    // At least five hits are needed; four or fewer give the default kind.
    return best > 4 ? kind : kDefaultKind;
}

}  // namespace telka_desktop_lib::store::practice

namespace telka_desktop_lib::store::practice {

namespace {

bool starts_at(const U32& t, size_t i, std::u32string_view w) { return t.compare(i, w.size(), w) == 0; }

size_t skip_ws(const U32& t, size_t i) {
    while (i < t.size() && util::is_white_space(t[i])) ++i;
    return i;
}

// "label [:：] value": the value is a run of 4-60 characters up to white space or punctuation.
void labelled_values(const U32& t, const std::vector<std::u32string_view>& labels, std::vector<U32>& out) {
    size_t i = 0;
    while (i < t.size()) {
        size_t end = 0;
        for (auto l : labels) {
            if (!starts_at(t, i, l)) continue;
            size_t j = skip_ws(t, i + l.size());
            // A label without a colon is mere prose; the other labels still get their try at this
            // position.
            if (j >= t.size() || (t[j] != U':' && t[j] != U'：')) continue;
            j = skip_ws(t, j + 1);
            size_t k = j;
            while (k < t.size() && k - j < 60 && !util::is_white_space(t[k]) && !in_set(t[k], U"，,。；;：:")) ++k;
            if (k - j >= 4) {
                out.push_back(t.substr(j, k - j));
                end = k;
            }
            break;
        }
        // After a hit the scan resumes behind the value, so a value is not searched for labels
        // again.
        i = end ? end : i + 1;
    }
}

// Finds two or three Han characters after a role, with or without a colon. 安全员负责现场 gives nothing,
// because neither 负责现 nor 负责 is followed by a separator or the end.
void role_names(const U32& t, std::vector<U32>& out) {
    static const std::vector<std::u32string_view> roles{U"项目经理", U"项目负责人", U"技术负责人", U"安全负责人",
                                                        U"生产经理", U"安全员",     U"施工员",     U"质量员"};
    size_t i = 0;
    while (i < t.size()) {
        size_t end = 0;
        for (auto r : roles) {
            if (!starts_at(t, i, r)) continue;
            size_t j = skip_ws(t, i + r.size());
            if (j < t.size() && (t[j] == U':' || t[j] == U'：')) j = skip_ws(t, j + 1);
            size_t n = 0;
            while (j + n < t.size() && n < 3 && util::is_han(t[j + n])) ++n;
            // The longer name is tried first, so a three-character name is not cut to two.
            for (size_t len = n; len >= 2; --len) {
                size_t after = j + len;
                if (after == t.size() || util::is_white_space(t[after]) || in_set(t[after], U"，,。；;（(、")) {
                    out.push_back(t.substr(j, len));
                    end = after;
                    break;
                }
            }
            if (end) break;
        }
        i = end ? end : i + 1;
    }
}

void company_names(const U32& t, std::vector<U32>& out) {
    static const std::vector<std::u32string_view> tails{U"有限公司", U"集团公司", U"集团"};
    auto in_class = [](char32_t c) { return util::is_han(c) || in_set(c, U"（）()"); };
    size_t s = 0;
    while (s < t.size()) {
        size_t end = 0;
        size_t run = 0;
        while (s + run < t.size() && run < 30 && in_class(t[s + run])) ++run;
        // The shortest prefix of at least four characters before a company ending wins: in
        // 甲乙丙丁有限公司 n is 4 and the name ends at 8. Since n never exceeds run, s + n stays within
        // the text, as compare requires.
        for (size_t n = 4; n <= run && !end; ++n)
            for (auto tail : tails)
                if (starts_at(t, s + n, tail)) {
                    end = s + n + tail.size();
                    out.push_back(t.substr(s, end - s));
                    break;
                }
        s = end ? end : s + 1;
    }
}

// Company matches start as early as they can and so take in words of the sentence. Everything up
// to the last connector goes: 投标人为甲乙丙丁有限公司 becomes 甲乙丙丁有限公司. Without a connector the name stays
// whole.
U32 cut_connectors(const U32& c) {
    static const std::vector<std::u32string_view> words{U"系", U"为", U"本人", U"参加", U"和", U"与", U"及", U"按",
                                                        U"向", U"由", U"收集", U"经", U"受", U"）", U")"};
    size_t cut = 0;
    for (auto w : words) {
        size_t p = c.rfind(w);
        if (p != U32::npos) cut = std::max(cut, p + w.size());
    }
    return c.substr(cut);
}

U32 trim_u32(const U32& s) {
    size_t a = 0, b = s.size();
    while (a < b && util::is_white_space(s[a])) ++a;
    while (b > a && util::is_white_space(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string local_minute() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return buf;
}

}  // namespace

std::vector<std::string> gather_sensitive(std::string_view text) {
    static constexpr std::u32string_view kSurnames =
        U"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤阮温柯庞欧";
    const U32 t = to_u32(text);
    std::vector<std::string> out;
    auto add = [&](const U32& cand) {
        // The cap holds across all sources, so the order of the calls below is a priority: project
        // names first, then sites, people and companies. Single characters are dropped and
        // duplicates kept once.
        if (out.size() >= 40 || cand.size() < 2) return;
        std::string s = to_u8(cand);
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
    };
    std::vector<U32> found;
    labelled_values(t, {U"工程名称", U"项目名称"}, found);
    for (auto& c : found) add(trim_u32(c));
    found.clear();
    labelled_values(t, {U"建设地点", U"建设地址"}, found);
    for (auto& c : found) add(trim_u32(c));
    found.clear();
    role_names(t, found);
    for (auto& c : found) {
        U32 n = trim_u32(c);
        // A role is often followed by ordinary words, so a person's name must begin with a listed
        // surname and must not end like a post or a unit: 任组长 begins with 任 but ends with 长 and is
        // dropped.
        if (n.empty() || !in_set(n.front(), kSurnames) || in_set(n.back(), U"长员人部组处科队班师")) continue;
        add(n);
    }
    found.clear();
    company_names(t, found);
    for (auto& c : found) add(cut_connectors(trim_u32(c)));
    return out;
}

Result<PreparedImport> prepare_import(std::string_view text) {
    PreparedImport p;
    p.chapters = split_chapters(text, 0);
    if (p.chapters.empty())
        return err("没能按章节切开：没找到「第一章 / 一、」这类章标题。请确认这是一份完整的技术标（Word 或文字版 PDF）");
    p.kind = detect_kind(text);
    // The array is joined by hand while to_text writes each element as JSON text. A size above 1
    // means that an element already follows the bracket; with no names the result is [].
    p.sensitive = "[";
    for (const auto& n : gather_sensitive(text)) {
        if (p.sensitive.size() > 1) p.sensitive += ',';
        p.sensitive += ipc::json::to_text(n);
    }
    p.sensitive += ']';
    return p;
}

Result<PracticeDoc> save_import(Conn& c, std::string_view title, std::string_view file_path,
                                std::optional<std::int64_t> company_id, const PreparedImport& prepared) {
    const auto& chapters = prepared.chapters;
    const std::string& kind = prepared.kind;
    const std::string& sensitive = prepared.sensitive;
    const std::string now = local_minute();
    VORLA_TRY(auto tx, Tx::begin(c));
    std::int64_t doc_id = 0;
    {
        // The lambda gives prepare and run one common error path, so both failures carry the same
        // prefix.
        auto ins = [&]() -> Status {
            VORLA_TRY(auto st, c.prepare("INSERT INTO practice_doc (name, file_path, company_id, project_kind, won, "
                                         "sensitive, created_at) VALUES (?,?,?,?,0,?,?)"));
            st.bind_all(title, file_path, company_id, kind, sensitive, now);
            return st.run();
        };
        if (auto r = ins(); !r) return err("保存做法资料失败：" + r.error());
        // Read before the section inserts, since each of them changes the connection's last row
        // id.
        doc_id = c.last_insert_rowid();
    }
    {
        auto prep = c.prepare("INSERT INTO practice_section (doc_id, ord, title, category, text) VALUES (?,?,?,?,?)");
        if (!prep) return err("保存章节失败：" + prep.error());
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            auto& st = *prep;
            // One statement serves all sections; SQLite refuses new bindings on a statement that
            // has been stepped and not reset.
            st.reset();
            st.bind_all(doc_id, static_cast<std::int64_t>(i), chapters[i].title, chapters[i].category,
                        chapters[i].text);
            if (auto r = st.run(); !r) return err("保存章节失败：" + r.error());
        }
    }
    // Reached only when every insert succeeded. Both statements have gone out of scope by now, and
    // the document is read back after the commit.
    VORLA_CHECK(tx.commit());
    return get_doc(c, doc_id);
}


Result<PracticeDoc> import_doc(Conn& c, std::string_view title, std::string_view file_path,
                               std::optional<std::int64_t> company_id, std::string_view text) {
    VORLA_TRY(auto prepared, prepare_import(text));
    return save_import(c, title, file_path, company_id, prepared);
}

}  // namespace telka_desktop_lib::store::practice
