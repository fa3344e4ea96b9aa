// The skill file format and the catalogue built from the embedded files.
#include "store/skills/skills.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "json/json_write.hpp"
#include "store/skills/skill_files.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::skills {

namespace {

constexpr const char* kLogTarget = "telka_desktop_lib::store::skills";

// Splits on the ideographic, ASCII and full-width commas alike, walking whole code points so that
// a multi-byte separator is matched as one character. Empty pieces vanish: "投标、, 施工" gives two
// entries, and a blank value gives an empty list.
std::vector<std::string> split_list(std::string_view v) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        std::string t = util::trim_ws_copy(cur);
        if (!t.empty()) out.push_back(std::move(t));
        cur.clear();
    };
    for (size_t i = 0; i < v.size();) {
        size_t start = i;
        char32_t c = util::utf8_next(v, i);
        if (c == U'、' || c == U',' || c == U'，') flush();
        else cur.append(v.substr(start, i - start));
    }
    flush();
    return out;
}

// The pieces are views into s, so the text has to outlive them. A final newline yields one last
// empty line, and an empty text yields a single empty line.
std::vector<std::string_view> split_lines(std::string_view s) {
    std::vector<std::string_view> out;
    size_t b = 0;
    for (;;) {
        size_t e = s.find('\n', b);
        if (e == std::string_view::npos) {
            out.push_back(s.substr(b));
            return out;
        }
        out.push_back(s.substr(b, e - b));
        b = e + 1;
    }
}

enum class Section { None, Guide, Must, Pitfalls, Standards, Figures };

void write_list(ipc::json::Writer& w, const std::vector<std::string>& xs) {
    w.begin_array();
    for (const auto& x : xs) w.value(x);
    w.end_array();
}

void write_items(ipc::json::Writer& w, const std::vector<SkillItem>& xs) {
    w.begin_array();
    for (const auto& x : xs) {
        w.begin_object();
        w.key("name"), w.value(x.name);
        w.key("keys"), write_list(w, x.keys);
        w.end_object();
    }
    w.end_array();
}

}  // namespace

bool Skill::applies_to(std::string_view doc_type) const {
    return std::find(doc_types.begin(), doc_types.end(), doc_type) != doc_types.end();
}

const std::vector<std::string>& project_natures() {
    static const std::vector<std::string> v = {"工程总承包", "勘察设计", "施工", "监理", "货物", "服务"};
    return v;
}

// Reads the header between the --- lines first, then the body, where a heading selects the section
// that the bullets under it go to. The first broken rule ends the parse with an error, so a caller
// never gets a half-filled skill.
Result<Skill> parse_skill(std::string_view input) {
    std::string_view bom = "\xEF\xBB\xBF";
    while (input.substr(0, bom.size()) == bom) input.remove_prefix(bom.size());
    // Line ends are unified before the fence search, which needs a bare newline on both sides of
    // ---. The header and body views below point into text, so it has to live until the parse
    // ends.
    const std::string text = util::replace_all(input, "\r\n", "\n");
    if (text.rfind("---\n", 0) != 0) return err("技能文件要以 --- 开头");
    // The search starts at the newline that closes the opening fence, so an empty header is found
    // too: in "---\n---\n" the match is at 3, the header is empty and the body starts at 8.
    size_t end = text.find("\n---\n", 3);
    if (end == std::string::npos) return err("技能文件头部缺结束的 ---");
    std::string_view all(text);
    std::string_view header = end >= 4 ? all.substr(4, end - 4) : std::string_view();
    std::string_view body = all.substr(end + 5);

    Skill s;
    for (auto line : split_lines(header)) {
        // Only the first colon splits, so a value may itself hold colons. Lines without one and
        // unknown keys are passed over, and a repeated key replaces the earlier value instead of
        // adding to it.
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string key = util::trim_ws_copy(line.substr(0, colon));
        std::string value = util::trim_ws_copy(line.substr(colon + 1));
        if (key == "id") s.id = value;
        else if (key == "name") s.name = value;
        else if (key == "industry") s.industry = value;
        else if (key == "description") s.description = value;
        else if (key == "specializes") s.specializes = value;
        else if (key == "doc_types") s.doc_types = split_list(value);
        else if (key == "kinds") s.kinds = split_list(value);
        else if (key == "natures") s.natures = split_list(value);
        else if (key == "triggers") s.triggers = split_list(value);
        else if (key == "by_nature") s.by_nature = value == "true";
    }

    Section sec = Section::None;
    for (auto raw : split_lines(body)) {
        std::string_view line = util::trim_ws(raw);
        if (line.rfind("## ", 0) == 0) {
            std::string name = util::trim_ws_copy(line.substr(3));
            if (name == "写法要点") sec = Section::Guide;
            else if (name == "必写内容") sec = Section::Must;
            else if (name == "常见失分点") sec = Section::Pitfalls;
            else if (name == "引用规范") sec = Section::Standards;
            else if (name == "配图") sec = Section::Figures;
            else return err("不认识的小节「" + name + "」");
            continue;
        }
        // Lines that are not bullets are dropped, so a file can carry prose between its lists. The
        // line is already trimmed, so indented bullets count as well.
        if (line.rfind("- ", 0) != 0) continue;
        std::string item = util::trim_ws_copy(line.substr(2));
        if (item.empty()) continue;
        switch (sec) {
            case Section::None: return err("「" + item + "」不在任何小节下");
            case Section::Guide: s.guide.push_back(item); break;
            case Section::Pitfalls: s.pitfalls.push_back(item); break;
            case Section::Standards: s.standards.push_back(item); break;
            case Section::Must:
            case Section::Figures: {
                const char* label = sec == Section::Must ? "必写内容" : "配图";
                // The separator is the full-width colon, several bytes in UTF-8, hence the size()
                // below instead of 1; an ASCII colon is not accepted. "质量目标：合格|优良" gives the name
                // 质量目标 with the keys 合格 and 优良.
                size_t colon = item.find("：");
                if (colon == std::string::npos)
                    return err(std::string(label) + "「" + item + "」要写成「名称：关键词1|关键词2」");
                SkillItem si;
                si.name = util::trim_ws_copy(std::string_view(item).substr(0, colon));
                std::string_view rest = std::string_view(item).substr(colon + std::string_view("：").size());
                size_t b = 0;
                for (;;) {
                    size_t e = rest.find('|', b);
                    std::string key = util::trim_ws_copy(rest.substr(b, e == std::string_view::npos ? e : e - b));
                    if (!key.empty()) si.keys.push_back(std::move(key));
                    if (e == std::string_view::npos) break;
                    b = e + 1;
                }
                if (si.keys.empty()) return err(std::string(label) + "「" + si.name + "」没有关键词");
                (sec == Section::Must ? s.must : s.figures).push_back(std::move(si));
                break;
            }
        }
    }

    // The default goes in before the check below, so a file that names no nature counts as 施工 and
    // a parsed skill never has an empty natures list.
    if (s.natures.empty()) s.natures.push_back("施工");
    const auto& known = project_natures();
    for (const auto& n : s.natures)
        if (std::find(known.begin(), known.end(), n) == known.end())
            return err("技能「" + s.name + "」的 natures 不认识「" + n + "」");
    if (s.id.empty() || s.name.empty() || s.doc_types.empty() || s.guide.empty())
        return err("技能「" + s.name + "」缺 id / name / doc_types / 写法要点");
    return s;
}

const std::vector<std::pair<std::string_view, std::string_view>>& skill_files() {
    static const auto files = [] {
        std::vector<std::pair<std::string_view, std::string_view>> v;
        for (size_t i = 0; i < kEmbeddedSkillFileCount; ++i) {
            const auto& f = kEmbeddedSkillFiles[i];
            // The views refer to the embedded bytes themselves, and the length comes from the
            // table, so no terminating zero is needed.
            v.emplace_back(f.name, std::string_view(reinterpret_cast<const char*>(f.data), f.size));
        }
        return v;
    }();
    return files;
}

const std::vector<Skill>& all_skills() {
    // The vector does not change once this lambda has run, which is what lets find_skill hand out
    // pointers into it.
    static const auto catalogue = [] {
        std::vector<Skill> v;
        for (const auto& [name, text] : skill_files()) {
            auto s = parse_skill(text);
            if (!s.ok()) {
                spdlog::error("[{}] 内置技能解析失败：{}", kLogTarget, s.error());
                continue;
            }
            v.push_back(std::move(s).value());
        }
        return v;
    }();
    return catalogue;
}

// The pointer stays valid while the catalogue lives and is not the caller's to free; null means no
// such id. With a duplicate id the earlier file wins.
const Skill* find_skill(std::string_view id) {
    for (const auto& s : all_skills())
        if (s.id == id) return &s;
    return nullptr;
}

// Key names differ from the file header: docTypes for doc_types, byNature for by_nature. The comma
// operator runs key before the value writer, and the two have to stay in that order. A field added
// to parse_skill appears in the JSON only if it is added here too.
std::string skill_json(const Skill& s) {
    ipc::json::Writer w;
    w.begin_object();
    w.key("id"), w.value(s.id);
    w.key("name"), w.value(s.name);
    w.key("industry"), w.value(s.industry);
    w.key("description"), w.value(s.description);
    w.key("docTypes"), write_list(w, s.doc_types);
    w.key("kinds"), write_list(w, s.kinds);
    w.key("triggers"), write_list(w, s.triggers);
    w.key("specializes"), w.value(s.specializes);
    w.key("natures"), write_list(w, s.natures);
    w.key("byNature"), w.value(s.by_nature);
    w.key("guide"), write_list(w, s.guide);
    w.key("must"), write_items(w, s.must);
    w.key("pitfalls"), write_list(w, s.pitfalls);
    w.key("standards"), write_list(w, s.standards);
    w.key("figures"), write_items(w, s.figures);
    w.end_object();
    return std::move(w).take();
}

}  // namespace telka_desktop_lib::store::skills
