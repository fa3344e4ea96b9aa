#include "store/records/commit.hpp"

#include <spdlog/spdlog.h>

#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "store/records/setting.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::commit {

namespace json = ipc::json;

VORLA_JSON_DEFINE(CommitItem, "CommitItem", json::req("key", &CommitItem::key), json::def("label", &CommitItem::label),
                  json::def("hint", &CommitItem::hint), json::def("value", &CommitItem::value))
VORLA_JSON_DEFINE(Commitments, "Commitments", json::req("items", &Commitments::items),
                  json::def("extra", &Commitments::extra))

const std::vector<CommitField>& catalogue() {
    static const std::vector<CommitField> rows = {
        {"warrantyUrgent", "保修期内紧急故障（影响消防、结构安全、电梯困人等）到场处置时限", "如：接报后 2 小时内"},
        {"warrantyNormal", "保修期内一般故障到场处理时限", "如：接报后 24 小时内"},
        {"complaint", "周边投诉到场核实并答复时限", "如：2 小时内"},
        {"laborReserve", "后备劳动力储备比例", "如：按高峰期人数的 15% 储备"},
        {"laborMobilize", "后备劳动力 / 分包增员接通知后到场时限", "如：48 小时内"},
        {"equipAhead", "主要设备、材料比安装需求提前进场的天数", "如：提前 7 天"},
        {"equipBackup", "关键施工机械故障时替换设备到场时限", "如：24 小时内"},
        {"pmOnsite", "项目经理每月在岗天数", "如：不少于 26 天"},
        {"safetyFee", "安全文明施工措施费", "如：按招标文件规定费率计取，单独列支、专款专用"},
        {"penalty", "分包 / 班组考核奖惩办法", "如：按月考核，不合格扣减当月结算款的 2%"},
    };
    return rows;
}

const CommitField* field_by_key(std::string_view key) {
    for (const auto& f : catalogue())
        if (key == f.key) return &f;
    return nullptr;
}

std::string Commitments::to_json() const { return json::to_text(*this); }

std::string setting_key(std::int64_t project_id) { return "bid.commit." + std::to_string(project_id); }

Result<std::vector<CommitItem>> parse_commit_items(json::Reader& r) {
    std::vector<CommitItem> out;
    VORLA_CHECK(json::read_value(r, out));
    return out;
}

std::optional<Commitments> parse_stored(std::string_view text) {
    auto r = json::read_text<Commitments>(text);
    if (!r.ok()) return std::nullopt;
    return std::move(r).value();
}

Result<Commitments> read_argument(std::string_view value_json) {
    json::Reader r(value_json, json::Source::Value);
    Commitments out;
    VORLA_CHECK(json::read_value(r, out));
    return out;
}

Result<std::vector<CommitItem>> read_items_argument(std::string_view value_json) {
    json::Reader r(value_json, json::Source::Value);
    std::vector<CommitItem> out;
    VORLA_CHECK(json::read_value(r, out));
    return out;
}

Result<Commitments> load(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto text, setting::get(c, setting_key(project_id)));
    std::optional<Commitments> stored;
    if (text) stored = parse_stored(*text);
    Commitments out;
    for (const auto& f : catalogue()) {
        CommitItem it{f.key, f.label, f.hint, ""};
        if (stored)
            for (const auto& s : stored->items)
                if (s.key == f.key) {
                    it.value = s.value;
                    break;
                }
        out.items.push_back(std::move(it));
    }
    if (stored) out.extra = stored->extra;
    return out;
}

std::string prompt_block(Conn& c, std::int64_t project_id) {
    auto loaded = load(c, project_id);
    if (!loaded.ok()) {
        spdlog::warn("[telka_desktop_lib::store::commit] 读取商务承诺失败，按未填写处理：{}", loaded.error());
        return {};
    }
    std::vector<std::string> lines;
    for (const auto& it : loaded->items) {
        std::string_view v = util::trim_ws(it.value);
        if (!v.empty()) lines.push_back("- " + std::string(it.label) + "：" + std::string(v));
    }
    std::string_view extra = loaded->extra;
    for (std::size_t start = 0; start <= extra.size();) {
        std::size_t nl = extra.find('\n', start);
        std::string_view line = extra.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view t = util::trim_ws(line);
        if (!t.empty()) lines.push_back("- " + std::string(t));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    if (lines.empty()) return {};
    std::string block = "【本单位商务承诺】（正文写到这些事项时直接写出承诺内容，不再写承诺档位占位符）\n";
    for (std::size_t i = 0; i < lines.size(); ++i) block += (i ? "\n" : "") + lines[i];
    return block;
}

}  // namespace telka_desktop_lib::store::commit
