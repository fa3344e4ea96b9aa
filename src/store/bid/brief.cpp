#include "store/bid/brief.hpp"

#include "store/records/setting.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::brief {

namespace {
constexpr const char* kHeader =
    "【投标人写作要求】以下是投标人本人对这份标书提的要求，写作时照办；与招标文件、评分点冲突时以招标文件为准，"
    "不得因此漏掉对评分点的响应。要求里明确给出的数字、做法、名称可以直接用；要求之外的事实仍按上面的防编造规则处理，"
    "资料里没有的照样写占位，不得编造。";
}

std::string setting_key(std::int64_t project_id) { return "bid.brief." + std::to_string(project_id); }

std::string load(Conn& c, std::int64_t project_id) {
    auto v = setting::get(c, setting_key(project_id));
    if (!v.ok() || !*v) return {};
    return **v;
}

Status save(Conn& c, std::int64_t project_id, std::string_view text) {
    std::string t = util::trim_ws_copy(text);
    size_t n = util::utf8_length(t);
    if (n > kMaxChars)
        return err("写作要求最多 " + std::to_string(kMaxChars) + " 字，现在 " + std::to_string(n) + " 字，请精简后再保存");
    return setting::set(c, setting_key(project_id), t, false);
}

std::string prompt_block(Conn& c, std::int64_t project_id) {
    std::string b = util::trim_ws_copy(load(c, project_id));
    if (b.empty()) return {};
    return std::string(kHeader) + "\n" + b;
}

std::string join_texts(std::string_view a, std::string_view b) {
    std::string x = util::trim_ws_copy(a), y = util::trim_ws_copy(b);
    if (x.empty()) return y;
    if (y.empty()) return x;
    return x + "\n\n" + y;
}

}  // namespace telka_desktop_lib::store::brief
