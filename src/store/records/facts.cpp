/*
 * Lays stored answers over a fixed list of fields and turns the result into JSON or prompt text.
 * The field list drives loading, the order of the prompt lines and the extraction instructions, so
 * a change there reaches all three. Loading always goes through the setting key built from the
 * project id, and the prompt block is built from what loading returns. A separate search finds the
 * page on which a piece of text stands.
 */
#include "store/records/facts.hpp"

#include <spdlog/spdlog.h>

#include "store/records/facts_json.hpp"

#include "json/json_write.hpp"
#include "store/records/setting.hpp"
#include "store/rules/text_steps.hpp"

namespace telka_desktop_lib::store::facts {

namespace json = ipc::json;

// Built once on first use and kept until the program ends, so references to it and pointers into
// it stay valid. The keys also tie stored answers to their fields: after a key is renamed, answers
// saved under the old one are no longer picked up.
const std::vector<FactField>& catalogue() {
    static const std::vector<FactField> rows = {
        {"name", "工程名称", "如：中山路 88 号资产综合改造项目"},
        {"location", "建设地点", "如：广州市天河区中山大道西 88 号"},
        {"kind", "工程类型",
         "新建房建 / 改造加固 / 市政道路 / 市政管网 / 钢结构 / 装饰装修 / 机电安装 / 园林绿化 / 高标准农田 / 水利 / 其他"},
        {"scale", "建设规模", "如：总建筑面积约 2.3 万㎡，A–E 共 5 栋"},
        {"floors", "层数与高度", "如：地上 6 层，地下 1 层，檐高 21.6m"},
        {"structure", "结构形式", "如：钢筋混凝土框架结构"},
        {"foundation", "基础形式", "如：预应力管桩基础"},
        {"scope", "招标范围与主要施工内容", "如：土建加固、加装电梯 5 部、外立面改造、机电改造"},
        {"duration", "计划工期", "如：180 日历天"},
        {"quality", "质量目标", "如：合格"},
        {"safety", "安全文明施工目标", "如：广州市安全文明施工样板工地"},
        {"site", "场地与周边环境", "如：东临中山大道，周边为在用住宅楼与小学，场地狭小"},
        {"special", "重点难点与特殊工艺", "如：在用建筑内加装电梯、既有结构加固、不停业施工"},
    };
    return rows;
}

// The match is exact and case-sensitive; an unknown key gives a null pointer, which callers must
// test for.
const FactField* field_by_key(std::string_view key) {
    for (const auto& f : catalogue())
        if (key == f.key) return &f;
    return nullptr;
}

std::string ProjectFacts::to_json() const {
    json::Writer w;
    w.begin_object();
    w.key("items");
    w.begin_array();
    for (const auto& it : items) {
        w.begin_object();
        w.key("key"), w.value(it.key);
        w.key("label"), w.value(it.label);
        w.key("hint"), w.value(it.hint);
        w.key("value"), w.value(it.value);
        w.key("source"), w.value(it.source);
        // The comma operator puts both calls under the if. Splitting them into two statements
        // would write a value without its key.
        if (!it.quote.empty()) w.key("quote"), w.value(it.quote);
        w.end_object();
    }
    w.end_array();
    w.key("extra"), w.value(extra);
    w.key("confirmed"), w.value(confirmed);
    w.end_object();
    return std::move(w).take();
}

std::string setting_key(std::int64_t project_id) { return "bid.facts." + std::to_string(project_id); }

std::optional<ProjectFacts> parse_stored(std::string_view text) {
    auto r = json::read_text<ProjectFacts>(text);
    if (!r.ok()) return std::nullopt;
    return std::move(r).value();
}

Result<ProjectFacts> load(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto stored_text, setting::get(c, setting_key(project_id)));
    std::optional<ProjectFacts> stored;
    // Unreadable stored text counts as no text: the caller gets every field blank and confirmed
    // false, not an error.
    if (stored_text) stored = parse_stored(*stored_text);
    ProjectFacts out;
    for (const auto& f : catalogue()) {
        // Label and hint come from the catalogue, not from the stored text, so new wording reaches
        // old projects. The quote is left empty.
        FactItem it{f.key, f.label, f.hint, "", "", ""};
        if (stored)
            for (const auto& s : stored->items)
                if (s.key == f.key) {
                    // The first stored item with the key wins. Stored items whose key is not in
                    // the catalogue are dropped, because the outer loop visits catalogue fields
                    // only.
                    it.value = s.value;
                    it.source = s.source;
                    break;
                }
        out.items.push_back(std::move(it));
    }
    out.extra = stored ? stored->extra : std::string();
    // True when a readable text is stored; the flag inside that text is not consulted.
    out.confirmed = stored.has_value();
    return out;
}

// An empty result means there is nothing to add to the prompt: the read failed, nothing is
// confirmed, or every value and the extra text are blank.
std::string prompt_block(Conn& c, std::int64_t project_id) {
    auto facts = load(c, project_id);
    if (!facts.ok()) {
        spdlog::warn("[telka_desktop_lib::store::facts] 读取工程概况失败，按未确认处理：{}", facts.error());
        return {};
    }
    if (!facts->confirmed) return {};
    std::vector<std::string> lines, missing;
    for (const auto& it : facts->items) {
        std::string v = util::trim_ws_copy(it.value);
        if (v.empty()) missing.push_back(it.label);
        else lines.push_back("- " + it.label + "：" + v);
    }
    std::string_view extra = facts->extra;
    std::size_t start = 0;
    // Each non-blank line of the extra text becomes its own bullet, so "a\r\n\nb" adds "- a" and
    // "- b". The last line has no line break after it and leaves through the break below.
    while (start <= extra.size()) {
        std::size_t nl = extra.find('\n', start);
        std::string_view line = extra.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string t = util::trim_ws_copy(line);
        if (!t.empty()) lines.push_back("- " + t);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    if (lines.empty()) return {};
    std::string block =
        "【本项目工程概况】（投标人已确认。正文写到这些参数时照此写，全书一致；施工方案要针对这里的工程类型与重点难点，不要套用别的工程类型的做法）\n";
    // The heading already ends in a line break, so the first line gets none.
    for (std::size_t i = 0; i < lines.size(); ++i) block += (i ? "\n" : "") + lines[i];
    if (!missing.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < missing.size(); ++i) joined += (i ? "、" : "") + missing[i];
        block += "\n（以下概况投标人未提供，正文需要时写待补，不得自行假设：" + joined + "）";
    }
    return block;
}

// The offered keys are taken from the catalogue, so the model is asked only for keys that
// field_by_key can find. The JSON names in the sample must match those RawFactItem is read with.
std::string extract_prompt() {
    std::string list;
    for (std::size_t i = 0; i < catalogue().size(); ++i) {
        const auto& f = catalogue()[i];
        list += (i ? "；" : "") + std::string(f.key) + "（" + f.label + "；" + f.hint + "）";
    }
    return std::string("你是投标技术标编制专家。从用户给的招标资料里抽取本项目的工程概况，只回一个 JSON 对象：") +
           R"({"items":[{"key":"…","value":"…","quote":"…"}]})" + "。\n" + "可用的 key 与含义：" + list + "。\n" +
           "【规则】\n" +
           "① value 写简洁的结论（如「地上 6 层，地下 1 层」）；quote 必须是资料里**逐字照抄**的一句原文（10–80 字），用来核对，不得改写。\n" +
           "② 资料里没写的项**不要输出**，绝不推测、不按常识补（没写层数就不给层数）。\n" +
           "③ kind（工程类型）从示例的几类里选最贴切的一个，可以写「改造加固（含加装电梯）」这样的补充；quote 照抄能看出类型的原文。\n" +
           "④ 不要输出任何解释。";
}

// Joins neighbouring lines of one page without white space and returns the first page that holds
// the search text. "地上 6" followed by "层" is searched as "地上6层", so the search text must come
// without white space too. Text running over a page break is not found, as each page starts
// afresh.
std::optional<std::uint32_t> compact_pages(const std::vector<PageLine>& lines, std::string_view search) {
    std::size_t i = 0;
    while (i < lines.size()) {
        std::uint32_t page = lines[i].page;
        std::string text;
        for (; i < lines.size() && lines[i].page == page; ++i) {
            std::string_view t = lines[i].text;
            for (std::size_t k = 0; k < t.size();) {
                // utf8_next moves k past the character, so its start is kept to copy the original
                // bytes.
                std::size_t at = k;
                if (!util::is_white_space(util::utf8_next(t, k))) text.append(t.substr(at, k - at));
            }
        }
        if (textsteps::contains(text, search)) return page;
    }
    return std::nullopt;
}

}  // namespace telka_desktop_lib::store::facts
