// Window memory: the remembered placement of a window, one slot per monitor
// arrangement, and its data file. Platform-free; the shell supplies a Window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shell_kit::window_memory {

struct MonitorKey {
    std::optional<std::string> name;
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    bool operator==(const MonitorKey&) const = default;
};

struct Placement {
    MonitorKey monitor;
    int32_t rel_x = 0, rel_y = 0;
    uint32_t w = 0, h = 0;
    bool maximized = false;
    bool operator==(const Placement&) const = default;
};

struct Slot {
    Placement placement;
    uint64_t used = 0;
    bool operator==(const Slot&) const = default;
};

// Layouts ordered by the bytes of their key (std::string compares bytes).
struct Memory {
    std::map<std::string, Slot> layouts;
    uint64_t clock = 0;
    bool operator==(const Memory&) const = default;
};

inline constexpr std::size_t kMaxLayouts = 16;
inline constexpr const char* kFileName = "window-memory.json";
inline constexpr const char* kLegacyFileName = "main-window-placement.json";

// "WxH" of every monitor, sorted by bytes, joined with "+".
std::string layout_key(const std::vector<MonitorKey>& monitors);
// "name@x,y,WxH" of every monitor, sorted, joined with "|".
std::string topology_signature(const std::vector<MonitorKey>& monitors);

// Writes a slot, raising the clock; drops the least recently written layout beyond 16.
void put_slot(Memory& m, const std::string& key, const Placement& p);

// Compact JSON in the file's member order.
std::string to_json(const Memory& m);
std::string to_json(const Placement& p);
// Strict readers: nullopt on anything malformed (see records.cpp for the rules).
std::optional<Memory> memory_from_json(const std::string& text);
std::optional<Placement> placement_from_json(const std::string& text);

// Reads the table; any failure gives an empty table, silently.
Memory load_memory(const std::optional<std::filesystem::path>& file);
// The older single-placement file; nullopt when missing or malformed.
std::optional<Placement> load_legacy(const std::filesystem::path& file);
// Writes through "<file>.tmp" and a rename, so a failed save leaves the old file.
// Answers the error text on failure.
std::optional<std::string> write_memory_file(const std::filesystem::path& file, const Memory& m);

// Log description texts.
std::string describe_monitor(const MonitorKey& k);
std::string describe_placement(const Placement& p);

}  // namespace shell_kit::window_memory
