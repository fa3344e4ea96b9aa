/*
 * Converts the placement table to JSON and back, limits its size and builds the strings that
 * identify a set of monitors. Reading is all or nothing: the text passes a duplicate check, then a
 * parse, then typed readers, and one bad field rejects the whole record. Writing goes to a
 * temporary file that is then renamed over the real one. Nothing here locks, so a caller that
 * shares a Memory between threads must guard it.
 */
#include "shell-kit/window_memory/records.hpp"

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace shell_kit::window_memory {

using nlohmann::json;
using nlohmann::ordered_json;

// Sizes only, sorted, so names, positions and the order of enumeration do not matter: a 2560x1440
// and a 1920x1080 monitor give "1920x1080+2560x1440" either way round. Sets with equal sizes
// therefore share a slot.
std::string layout_key(const std::vector<MonitorKey>& monitors) {
    std::vector<std::string> parts;
    for (const auto& m : monitors) parts.push_back(std::to_string(m.w) + "x" + std::to_string(m.h));
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "+" : "") + parts[i];
    return out;
}

// Adds name and position to the size, so that swapping two monitors around changes this string
// while the layout key stays the same.
std::string topology_signature(const std::vector<MonitorKey>& monitors) {
    std::vector<std::string> parts;
    for (const auto& m : monitors)
        parts.push_back(m.name.value_or("?") + "@" + std::to_string(m.x) + "," + std::to_string(m.y) + "," +
                        std::to_string(m.w) + "x" + std::to_string(m.h));
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "|" : "") + parts[i];
    return out;
}

void put_slot(Memory& m, const std::string& key, const Placement& p) {
    // Counts writes, not time, and is raised first so that the new slot carries the latest mark
    // and is not the one evicted. Restoring a slot does not refresh its mark.
    m.clock += 1;
    m.layouts[key] = Slot{p, m.clock};
    if (m.layouts.size() > kMaxLayouts) {
        // Oldest write goes; on a tie the first in key order (map order) goes.
        auto victim = m.layouts.begin();
        for (auto it = m.layouts.begin(); it != m.layouts.end(); ++it)
            if (it->second.used < victim->second.used) victim = it;
        m.layouts.erase(victim);
    }
}

namespace {

// A missing name is written as null, which read_monitor turns back into no name.
ordered_json monitor_json(const MonitorKey& k) {
    ordered_json j;
    j["name"] = k.name ? ordered_json(*k.name) : ordered_json(nullptr);
    j["x"] = k.x;
    j["y"] = k.y;
    j["w"] = k.w;
    j["h"] = k.h;
    return j;
}

ordered_json placement_json(const Placement& p) {
    ordered_json j;
    j["monitor"] = monitor_json(p.monitor);
    j["rel_x"] = p.rel_x;
    j["rel_y"] = p.rel_y;
    j["w"] = p.w;
    j["h"] = p.h;
    j["maximized"] = p.maximized;
    return j;
}

// Rejects a record that names a member twice. The object directly under
// "layouts" is a map, where a repeated key keeps the later slot.
class DupCheck : public nlohmann::json_sax<json> {
public:
    bool ok = true;
    bool null() override { value(); return true; }
    bool boolean(bool) override { value(); return true; }
    bool number_integer(number_integer_t) override { value(); return true; }
    bool number_unsigned(number_unsigned_t) override { value(); return true; }
    bool number_float(number_float_t, const string_t&) override { value(); return true; }
    bool string(string_t&) override { value(); return true; }
    bool binary(binary_t&) override { value(); return true; }
    bool start_object(std::size_t) override {
        // True only for the object held by the root's "layouts" member: one open frame, and that
        // key read last. A layout key may repeat inside it, but a second "clock" in the root is
        // refused.
        bool is_layouts = !stack_.empty() && stack_.back().is_object && stack_.size() == 1 &&
                          stack_.back().last_key == "layouts";
        stack_.push_back({true, is_layouts, {}, {}});
        return true;
    }
    bool key(string_t& k) override {
        auto& f = stack_.back();
        // Returning false from here ends the parse at the first repeated name.
        if (!f.is_map && !f.keys.insert(k).second) ok = false;
        f.last_key = k;
        return ok;
    }
    bool end_object() override { stack_.pop_back(); value(); return true; }
    // Arrays get a frame too, so the depth test in start_object does not take an object nested in
    // an array for a direct member of the root.
    bool start_array(std::size_t) override { stack_.push_back({false, false, {}, {}}); return true; }
    bool end_array() override { stack_.pop_back(); value(); return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        ok = false;
        return false;
    }

private:
    struct Frame {
        bool is_object;
        bool is_map;
        std::set<std::string> keys;
        std::string last_key;
    };
    void value() {}
    std::vector<Frame> stack_;
};

// The parser stores non-negative integers as unsigned and negative ones as signed, hence two
// branches. 4294967295 fits a uint32_t but is refused for an int32_t; -5 is the reverse.
// Fractions, even 1.0, are refused, and out is left alone on failure.
template <class T>
bool read_int(const json& j, T& out) {
    if (j.is_number_unsigned()) {
        auto v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(v);
        return true;
    }
    if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (v < 0) return false;
            if (static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
        } else {
            if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
        }
        out = static_cast<T>(v);
        return true;
    }
    return false;
}

// A record is an object with named members (others skipped) or an array listing the
// fields in order. `names` gives that order; `optional_first` lets the first be absent.
bool fields(const json& j, const std::vector<const char*>& names, std::vector<const json*>& out,
            bool first_optional = false) {
    // Static because out keeps a pointer to it after the return. The other pointers lead into j,
    // which must outlive them.
    static const json kNull = nullptr;
    out.assign(names.size(), nullptr);
    if (j.is_array()) {
        // The array form must have the exact length; an optional first field may be null there but
        // not left out.
        if (j.size() != names.size()) return false;
        for (std::size_t i = 0; i < names.size(); ++i) out[i] = &j[i];
        return true;
    }
    if (!j.is_object()) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto it = j.find(names[i]);
        if (it == j.end()) {
            if (i == 0 && first_optional) { out[i] = &kNull; continue; }
            return false;
        }
        out[i] = &*it;
    }
    return true;
}

// On failure k may be half filled, so callers drop the whole result. The same goes for
// read_placement and read_slot.
bool read_monitor(const json& j, MonitorKey& k) {
    std::vector<const json*> f;
    if (!fields(j, {"name", "x", "y", "w", "h"}, f, true)) return false;
    if (f[0]->is_null()) k.name.reset();
    else if (f[0]->is_string()) k.name = f[0]->get<std::string>();
    else return false;
    return read_int(*f[1], k.x) && read_int(*f[2], k.y) && read_int(*f[3], k.w) && read_int(*f[4], k.h);
}

bool read_placement(const json& j, Placement& p) {
    std::vector<const json*> f;
    if (!fields(j, {"monitor", "rel_x", "rel_y", "w", "h", "maximized"}, f)) return false;
    if (!read_monitor(*f[0], p.monitor)) return false;
    if (!f[5]->is_boolean()) return false;
    p.maximized = f[5]->get<bool>();
    return read_int(*f[1], p.rel_x) && read_int(*f[2], p.rel_y) && read_int(*f[3], p.w) && read_int(*f[4], p.h);
}

bool read_slot(const json& j, Slot& s) {
    std::vector<const json*> f;
    if (!fields(j, {"placement", "used"}, f)) return false;
    return read_placement(*f[0], s.placement) && read_int(*f[1], s.used);
}

// Parses twice, because the ordinary parse accepts repeated names without a word. The flags of the
// first pass refuse trailing text and comments.
std::optional<json> parse_strict(const std::string& text) {
    DupCheck dc;
    if (!json::sax_parse(text, &dc, nlohmann::detail::input_format_t::json, true, false) || !dc.ok)
        return std::nullopt;
    try {
        return json::parse(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::string to_json(const Memory& m) {
    ordered_json layouts = ordered_json::object();
    for (const auto& [k, s] : m.layouts) {
        ordered_json slot;
        slot["placement"] = placement_json(s.placement);
        slot["used"] = s.used;
        layouts[k] = slot;
    }
    ordered_json j;
    j["layouts"] = layouts;
    j["clock"] = m.clock;
    // dump throws on strings that are not valid UTF-8, so monitor names must be UTF-8.
    return j.dump();
}

std::string to_json(const Placement& p) { return placement_json(p).dump(); }

// Takes an object with both members or the array [layouts, clock]. One unreadable slot rejects the
// entire table, so no partial table is returned.
std::optional<Memory> memory_from_json(const std::string& text) {
    auto j = parse_strict(text);
    if (!j) return std::nullopt;
    Memory m;
    const json* layouts = nullptr;
    const json* clock = nullptr;
    if (j->is_array()) {
        if (j->size() != 2) return std::nullopt;
        layouts = &(*j)[0];
        clock = &(*j)[1];
    } else if (j->is_object()) {
        auto a = j->find("layouts"), b = j->find("clock");
        if (a == j->end() || b == j->end()) return std::nullopt;
        layouts = &*a;
        clock = &*b;
    } else {
        return std::nullopt;
    }
    if (!layouts->is_object() || !read_int(*clock, m.clock)) return std::nullopt;
    for (auto it = layouts->begin(); it != layouts->end(); ++it) {
        Slot s;
        if (!read_slot(it.value(), s)) return std::nullopt;
        m.layouts[it.key()] = s;
    }
    return m;
}

std::optional<Placement> placement_from_json(const std::string& text) {
    auto j = parse_strict(text);
    if (!j) return std::nullopt;
    Placement p;
    if (!read_placement(*j, p)) return std::nullopt;
    return p;
}

namespace {
std::optional<std::string> read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    // The file holds at most 16 small slots; anything huge is not ours.
    std::error_code ec;
    // A file of exactly 1048576 bytes still passes. A failed size query counts as unreadable.
    auto size = std::filesystem::file_size(p, ec);
    if (ec || size > (1u << 20)) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

// A missing, oversized or malformed file gives an empty table and no error, which in turn lets
// hook look for the older file.
Memory load_memory(const std::optional<std::filesystem::path>& file) {
    if (!file) return {};
    auto text = read_file(*file);
    if (!text) return {};
    return memory_from_json(*text).value_or(Memory{});
}

// Holds a bare placement without a layout key; the caller files it under the current one.
std::optional<Placement> load_legacy(const std::filesystem::path& file) {
    auto text = read_file(file);
    if (!text) return std::nullopt;
    return placement_from_json(*text);
}

// Returns the error text, or nullopt on success. A failure before the rename leaves the previous
// file as it was.
std::optional<std::string> write_memory_file(const std::filesystem::path& file, const Memory& m) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return ec.message();
    auto tmp = file;
    // window-memory.json becomes window-memory.json.tmp in the same folder, so the rename does not
    // cross file systems.
    tmp.replace_extension("json.tmp");
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return "无法写入 " + tmp.string();
        out << to_json(m);
        // Pushes buffered data out so that a full disk shows in the check below, before the old
        // file is replaced. The block then closes the stream ahead of the rename.
        out.flush();
        if (!out) return "写入失败 " + tmp.string();
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) return ec.message();
    return std::nullopt;
}

// A monitor without a name prints as "?", for example "?@(1920,0) 2560x1440".
std::string describe_monitor(const MonitorKey& k) {
    return k.name.value_or("?") + "@(" + std::to_string(k.x) + "," + std::to_string(k.y) + ") " +
           std::to_string(k.w) + "x" + std::to_string(k.h);
}

std::string describe_placement(const Placement& p) {
    return "屏 " + describe_monitor(p.monitor) + " 偏移(" + std::to_string(p.rel_x) + "," + std::to_string(p.rel_y) +
           ") " + std::to_string(p.w) + "x" + std::to_string(p.h) + (p.maximized ? " 最大化" : "");
}

}  // namespace shell_kit::window_memory
