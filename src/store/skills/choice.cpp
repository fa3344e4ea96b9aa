// A project's writing skill: the stored choice, the project's nature, the
// recommendation, and what the chosen skill adds to prompts and checks.
#include <algorithm>

#include "store/precheck/figure.hpp"
#include "store/records/facts.hpp"
#include "store/records/setting.hpp"
#include "store/records/tender.hpp"
#include "store/rules/tender_lines.hpp"
#include "store/skills/bigrams.hpp"
#include "store/skills/skills.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::skills {

namespace {

// The last n code points before byte offset `at`.
std::string_view chars_before(std::string_view text, size_t at, size_t n) {
    // `at` must lie on a code-point boundary. Bytes of the form 10xxxxxx are continuation bytes,
    // so the inner loop backs up to a lead byte before one character is counted: from offset 6 in
    // 设计, n = 1 stops at 3. Near the start of the text the result is simply shorter.
    size_t b = at;
    while (b > 0 && n > 0) {
        --b;
        while (b > 0 && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) --b;
        --n;
    }
    return text.substr(b, at - b);
}

}  // namespace

std::string setting_key(std::int64_t project_id) { return "bid.skill." + std::to_string(project_id); }

// A failed read and a missing setting both come back as an empty string, which effective_skill
// takes as "nothing chosen, use the recommendation". Declining a skill is therefore stored as the
// word "none", not as an empty value.
std::string skill_choice(Conn& c, std::int64_t project_id) {
    auto v = setting::get(c, setting_key(project_id));
    if (!v.ok() || !*v) return {};
    return **v;
}

// The order of the tests decides mixed wordings, so the narrower terms come first: 桥梁施工监理 is 监理
// although it also contains 施工, and 设备安装施工 is 施工 although it contains 设备. Moving the 施工 test up
// would swallow the supervision and design cases.
std::optional<std::string> nature_of_text(std::string_view text) {
    constexpr std::string_view kGc = "施工总承包";
    // Catches designs joined to construction with words between them, as in 设计、采购、施工总承包. Each
    // mention is tried until one has 设计 in the 12 characters before it; a plain 施工总承包 falls
    // through to the tests below.
    for (size_t at = text.find(kGc); at != std::string_view::npos; at = text.find(kGc, at + kGc.size()))
        if (util::contains(chars_before(text, at, 12), "设计")) return "工程总承包";
    if (util::contains_any(text, {"EPC", "epc", "工程总承包", "设计施工总承包", "设计采购施工", "设计-施工总承包"}))
        return "工程总承包";
    if (util::contains(text, "监理")) return "监理";
    if (util::contains(text, "勘察")) return "勘察设计";
    if (util::contains(text, "设计")) return "勘察设计";
    if (util::contains(text, "施工")) return "施工";
    if (util::contains_any(text, {"采购", "设备", "供货", "货物"})) return "货物";
    if (util::contains_any(text, {"服务", "咨询", "物业", "检测", "造价", "审计", "运维", "代理"})) return "服务";
    return std::nullopt;
}

// The tender text and kind are filled in before any early return, because effective_skill hands
// them to recommend_skill however the nature was found. A source that fails to load counts as
// absent. The nature is then taken from the project name, else the title line, else the kind.
ProjectNature project_nature(Conn& c, std::int64_t project_id) {
    ProjectNature p;
    if (auto lines = clauses::load_tender_lines(c, project_id); lines.ok())
        for (size_t i = 0; i < lines->size(); ++i) p.tender_text += (i ? "\n" : "") + (*lines)[i].text;
    if (auto facts = facts::load(c, project_id); facts.ok())
        for (const auto& it : facts->items)
            if (it.key == "kind") {
                p.kind = it.value;
                break;
            }
    std::string name;
    if (auto proj = tender::get_project(c, project_id); proj.ok()) name = proj->name;

    if (auto n = nature_of_text(name)) {
        p.nature = *n;
        p.nature_reason = "项目名称「" + util::trim_ws_copy(name) + "」";
        return p;
    }
    // Only the first 1500 characters are searched for a title, so a mention deep in the body
    // cannot set the nature. `hv` points into `head`, which has to stay alive and unchanged during
    // the loop.
    std::string head = util::take_chars(p.tender_text, 1500);
    std::string_view hv(head);
    size_t b = 0;
    while (b <= hv.size()) {
        size_t e = hv.find('\n', b);
        std::string_view line = hv.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (util::contains_any(line, {"招标公告", "招标文件", "采购公告", "资格预审公告"})) {
            if (auto n = nature_of_text(line)) {
                p.nature = *n;
                p.nature_reason = "招标文件标题";
                return p;
            }
            // The first line that looks like a title is the only one consulted. If it reveals no
            // nature, later lines are not tried and the project kind decides.
            break;
        }
        if (e == std::string_view::npos) break;
        b = e + 1;
    }
    // 工程 is a kind but not a nature, so it is mapped to 施工; 货物 and 服务 carry over unchanged. With
    // another kind, or none, no nature is set here.
    std::string kind = util::trim_ws_copy(p.kind);
    if (kind == "工程") {
        p.nature = "施工";
        p.nature_reason = "项目类型「工程」";
    } else if (kind == "货物" || kind == "服务") {
        p.nature = kind;
        p.nature_reason = "项目类型「" + kind + "」";
    }
    return p;
}

std::optional<SkillRecommendation> recommend_skill(const std::vector<Skill>& catalogue, std::string_view tender_text,
                                                   std::string_view kind_in, std::string_view nature) {
    struct Candidate {
        const Skill* skill;
        std::vector<std::string> matched;
        bool kind_hit;
        int score;
    };
    const std::string kind = util::trim_ws_copy(kind_in);
    std::vector<Candidate> cands;
    for (const auto& s : catalogue) {
        // With a known nature, skills that do not list it are out whatever their triggers say. An
        // empty nature excludes nobody.
        if (!nature.empty() && std::find(s.natures.begin(), s.natures.end(), nature) == s.natures.end()) continue;
        Candidate c{&s, {}, false, 0};
        for (const auto& t : s.triggers)
            if (util::contains(tender_text, t) && std::find(c.matched.begin(), c.matched.end(), t) == c.matched.end())
                c.matched.push_back(t);
        c.kind_hit = !kind.empty() &&
                     std::any_of(s.kinds.begin(), s.kinds.end(), [&](const std::string& k) { return util::contains(kind, k); });
        // Each distinct trigger found counts 1, a by_nature skill under a known nature gets 3, and
        // a kind match 5, with 3 needed to stay. A by_nature skill thus qualifies without
        // triggers, while two triggers alone (2) do not. Two triggers plus the nature bonus make
        // 5, the same as a bare kind match.
        c.score = static_cast<int>(c.matched.size()) + (s.by_nature && !nature.empty() ? 3 : 0) + (c.kind_hit ? 5 : 0);
        if (c.score >= 3) cands.push_back(std::move(c));
    }
    // A general skill gives way to a candidate that specializes it, even one with a lower score: a
    // general skill at 9 loses to its refinement at 3. Only refinements that reached the threshold
    // count, so the list is built after scoring is complete.
    std::vector<std::string> refined;
    for (const auto& c : cands)
        if (!c.skill->specializes.empty()) refined.push_back(c.skill->specializes);
    const Candidate* best = nullptr;
    for (const auto& c : cands) {
        if (std::find(refined.begin(), refined.end(), c.skill->id) != refined.end()) continue;
        // Strictly greater, so on equal scores the skill earlier in the catalogue wins.
        if (!best || c.score > best->score) best = &c;
    }
    if (!best) return std::nullopt;
    // The reason names the same things that earned points, and a score of at least 3 needs one of
    // them, so it is not empty. At most six triggers are quoted, in the skill's own order.
    std::vector<std::string> parts;
    if (best->skill->by_nature && !nature.empty()) parts.push_back("采购性质是「" + std::string(nature) + "」");
    if (best->kind_hit) parts.push_back("工程概况的工程类型是「" + kind + "」");
    if (!best->matched.empty()) {
        std::vector<std::string> six(best->matched.begin(),
                                     best->matched.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(6, best->matched.size())));
        parts.push_back("招标文件里有「" + util::join(six, "、") + "」");
    }
    return SkillRecommendation{best->skill->id, util::join(parts, "；")};
}

// The stored choice has three meanings: "none" turns skills off, empty asks for a recommendation,
// and anything else is a skill id. An id that find_skill does not know gives no skill; it does not
// fall back to the recommendation.
std::optional<Skill> effective_skill(Conn& c, std::int64_t project_id) {
    const auto& catalogue = all_skills();
    std::string choice = skill_choice(c, project_id);
    if (choice == "none") return std::nullopt;
    std::string id = choice;
    if (choice.empty()) {
        auto p = project_nature(c, project_id);
        auto rec = recommend_skill(catalogue, p.tender_text, p.kind, p.nature);
        if (!rec) return std::nullopt;
        id = rec->id;
    }
    if (const Skill* s = find_skill(id)) return *s;
    return std::nullopt;
}

// One shared pair is too weak a sign, so two different ones are needed; cjk_bigrams returns no
// repeats, so the same pair cannot count twice. With a pool from 脚手架搭设 (脚手, 手架, 架搭, 搭设), the text
// 脚手架工程 shares 脚手 and 手架 and matches.
bool shares_two_bigrams(const std::vector<std::string>& pool, std::string_view text) {
    if (pool.empty()) return false;
    size_t n = 0;
    for (const auto& b : cjk_bigrams(text))
        if (std::find(pool.begin(), pool.end(), b) != pool.end() && ++n >= 2) return true;
    return false;
}

// Returns positions in s.must and s.guide, both ascending. The must items are settled first
// because the keys of those that hit help to pick the guide lines.
std::pair<std::vector<size_t>, std::vector<size_t>> relevant_items(const Skill& s,
                                                                   const std::vector<std::string>& texts) {
    std::vector<std::string> pool;
    for (const auto& t : texts)
        for (auto& b : cjk_bigrams(t)) pool.push_back(std::move(b));
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    auto in_texts = [&](std::string_view key) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return util::contains(t, key); });
    };
    std::vector<size_t> must, guide;
    std::vector<std::string> keys;
    for (size_t i = 0; i < s.must.size(); ++i) {
        const auto& m = s.must[i];
        bool hit = std::any_of(m.keys.begin(), m.keys.end(), in_texts) || shares_two_bigrams(pool, m.name);
        if (!hit) continue;
        must.push_back(i);
        // Takes all keys of the item, not just the one found, so a guide line worded with another
        // of its keys is still picked.
        keys.insert(keys.end(), m.keys.begin(), m.keys.end());
    }
    for (size_t i = 0; i < s.guide.size(); ++i) {
        const auto& line = s.guide[i];
        if (std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return util::contains(line, k); }) ||
            shares_two_bigrams(pool, line))
            guide.push_back(i);
    }
    return {must, guide};
}

// With four items and idx {0, 2}, keep = true names the first and third, keep = false the second
// and fourth. An empty idx with keep = false therefore names them all, which guidance_block_for
// relies on.
std::string must_names(const std::vector<SkillItem>& must, const std::vector<size_t>& idx, bool keep) {
    std::vector<std::string> names;
    for (size_t i = 0; i < must.size(); ++i) {
        bool in = std::find(idx.begin(), idx.end(), i) != idx.end();
        if (in == keep) names.push_back(must[i].name);
    }
    return util::join(names, "、");
}

// Without a chapter this is the full list, meant for planning the contents; with one, only the
// items relevant to that chapter title. An empty string means there is nothing to add to the
// prompt.
std::string must_write_block(const Skill& s, std::string_view doc_type, std::optional<std::string_view> chapter) {
    if (s.must.empty() || !s.applies_to(doc_type)) return {};
    if (!chapter) {
        std::vector<size_t> all(s.must.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = i;
        return "【本行业技术标必须写到的内容（写作技能「" + s.name + "」）】\n" + must_names(s.must, all, true) +
               "\n招标文件规定了技术部分目录的以目录为准，把这些内容归进最贴切的章；没规定目录的，每一项都要有章承接。";
    }
    auto [must, guide] = relevant_items(s, {std::string(*chapter)});
    if (must.empty()) return {};
    std::string out = "【本章要有对应小节的必写内容（写作技能「" + s.name + "」）】\n";
    for (size_t i = 0; i < must.size(); ++i) out += (i ? "\n- " : "- ") + s.must[must[i]].name;
    return out;
}

std::string guidance_block_for(const Skill& s, std::string_view doc_type, const std::vector<std::string>& texts_in) {
    if (!s.applies_to(doc_type)) return {};
    std::vector<std::string> texts;
    // Blank texts are dropped so that a list of empty strings behaves like no texts at all, where
    // everything in the skill is offered unfiltered.
    for (const auto& t : texts_in) {
        std::string x = util::trim_ws_copy(t);
        if (!x.empty()) texts.push_back(std::move(x));
    }
    std::vector<size_t> must, guide;
    if (!texts.empty()) std::tie(must, guide) = relevant_items(s, texts);
    std::string out = "【写作技能：" + s.name + "】（本行业技术标的写法规范；与上面的防编造铁律冲突时以铁律为准）\n";
    // `guide` is empty both when no texts were given and when none of its lines matched; either
    // way the full list is written, so the block still carries writing advice.
    if (!guide.empty()) {
        out += "写法要点（只列与本节相关的）：\n";
        for (size_t i : guide) out += "- " + s.guide[i] + "\n";
    } else {
        out += "写法要点：\n";
        for (const auto& g : s.guide) out += "- " + g + "\n";
    }
    if (!s.must.empty()) {
        // With matches, the remaining items are named as belonging to other chapters, to keep
        // sections from repeating each other; that line is left out when every item matched.
        // Without matches, the whole list is given and the choice is left to the writer.
        if (!must.empty()) {
            out += "本节要写透：" + must_names(s.must, must, true);
            if (must.size() < s.must.size()) out += "\n以下由其他章节负责，本节不要展开：" + must_names(s.must, must, false);
        } else {
            std::vector<size_t> none;
            out += "全书必须写到的内容（与本小节相关的就在本小节写透，不相关的不要硬塞）：" + must_names(s.must, none, false);
        }
        out += "\n";
    }
    std::vector<std::string> figures;
    std::vector<std::string> pool;
    for (const auto& t : texts)
        for (auto& b : cjk_bigrams(t)) pool.push_back(std::move(b));
    std::sort(pool.begin(), pool.end());
    pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
    for (const auto& f : s.figures) {
        // Figures are stricter than the guide lines: when texts are given and no figure matches,
        // the figure paragraph is omitted instead of listing them all.
        bool hit = texts.empty() ||
                   std::any_of(f.keys.begin(), f.keys.end(),
                               [&](const std::string& k) {
                                   return std::any_of(texts.begin(), texts.end(),
                                                      [&](const std::string& t) { return util::contains(t, k); });
                               }) ||
                   shares_two_bigrams(pool, f.name);
        if (hit) figures.push_back(f.name);
    }
    if (!figures.empty())
        out += "本节宜附的图：" + util::join(figures, "、") +
               "。图由投标人绘制后插入，你不要用文字描画图面；写到相关内容时用一句话指明「详见附图：图名」。\n";
    if (!s.pitfalls.empty()) {
        out += "评标常见失分点，务必避免：\n";
        for (const auto& p : s.pitfalls) out += "- " + p + "\n";
    }
    if (!s.standards.empty()) {
        out += "引用标准规范时，名称和编号只能从下列清单里选；清单里没有的只写规范名称、不写编号：\n";
        for (const auto& st : s.standards) out += "- " + st + "\n";
    }
    return out;
}

std::string section_guidance_block(Conn& c, std::int64_t project_id, std::string_view doc_type,
                                   const std::vector<std::string>& texts) {
    auto s = effective_skill(c, project_id);
    if (!s) return {};
    return guidance_block_for(*s, doc_type, texts);
}

// One key found anywhere in the text is enough to cover an item; its name is not searched for.
// none_of is true for an empty list, so an item without keys is reported.
std::vector<std::string> missing_must_items(const std::vector<SkillItem>& must, std::string_view plain_text) {
    std::vector<std::string> out;
    for (const auto& m : must)
        if (std::none_of(m.keys.begin(), m.keys.end(), [&](const std::string& k) { return util::contains(plain_text, k); }))
            out.push_back(m.name);
    return out;
}

// Same rule as missing_must_items, but each key is put to figure_present along with the body's
// HTML, so a plain mention in the text is not judged here by substring search.
std::vector<std::string> missing_figures(const std::vector<SkillItem>& figures, std::string_view body_html) {
    std::vector<std::string> out;
    for (const auto& f : figures)
        if (std::none_of(f.keys.begin(), f.keys.end(),
                         [&](const std::string& k) { return precheck::figure_present(body_html, k); }))
            out.push_back(f.name);
    return out;
}

}  // namespace telka_desktop_lib::store::skills
