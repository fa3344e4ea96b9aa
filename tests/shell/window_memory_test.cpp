// Window memory on a fake window and a fake clock: records, file format,
// recording rules, restore and the debounced save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "shell-kit/window_memory/glue.hpp"

namespace wm = shell_kit::window_memory;
using wm::MonitorKey;
using wm::Placement;

namespace {

// A window whose state is plain fields, which tests set directly to play the user or the system.
// Setters change the fields at once and raise no events, so tests call the event methods
// themselves.
struct FakeWindow : wm::Window {
    std::vector<wm::MonitorInfo> mons;
    int primary = 0;
    int32_t x = 100, y = 100;
    uint32_t w = 1570, h = 880;
    // One number serves both axes, so w and h must not be smaller than it.
    uint32_t frame = 0;  // outer minus inner
    double scale = 1.0;
    bool visible = true, minimized = false, maximized = false;
    bool fail_monitors = false;

    std::string label() const override { return "main"; }
    std::optional<std::pair<int32_t, int32_t>> outer_position() override { return std::pair{x, y}; }
    std::optional<std::pair<uint32_t, uint32_t>> outer_size() override { return std::pair{w, h}; }
    std::optional<std::pair<uint32_t, uint32_t>> inner_size() override { return std::pair{w - frame, h - frame}; }
    std::optional<double> scale_factor() override { return scale; }
    std::optional<bool> is_visible() override { return visible; }
    std::optional<bool> is_minimized() override { return minimized; }
    std::optional<bool> is_maximized() override { return maximized; }
    // Goes by the horizontal centre only. At x = 100 and w = 1570 the centre is 885, which lies in
    // 0 to 1919 and picks the first screen. A centre outside the monitors falls back to the
    // primary one.
    std::optional<MonitorKey> current_monitor() override {
        for (auto& m : mons)
            if (x + (int32_t)w / 2 >= m.key.x && x + (int32_t)w / 2 < m.key.x + (int32_t)m.key.w) return m.key;
        if (mons.empty()) return std::nullopt;
        return mons[primary].key;
    }
    std::optional<wm::MonitorInfo> primary_monitor() override {
        if (mons.empty()) return std::nullopt;
        return mons[primary];
    }
    std::optional<std::vector<wm::MonitorInfo>> monitors() override {
        if (fail_monitors) return std::nullopt;
        return mons;
    }
    void set_position(int32_t nx, int32_t ny) override { x = nx, y = ny; }
    // w and h are outer sizes, so the frame is added to the requested inner size.
    void set_inner_size(uint32_t nw, uint32_t nh) override { w = nw + frame, h = nh + frame; }
    void maximize() override { maximized = true; }
    void unmaximize() override { maximized = false; }
    void unminimize() override { minimized = false; }
    void show() override { visible = true; }
    void show_no_activate() override { visible = true, minimized = false; }
    void set_focus() override {}
};

// Time stands still until a test calls advance, so delays are exact and cost no real waiting.
struct FakeHost : wm::Host {
    std::chrono::steady_clock::time_point t{};
    // Timers with the same due time keep the order in which they were added.
    std::multimap<long, std::function<void()>> timers;  // due time in ms
    long ms = 0;
    std::vector<std::string> lines;
    void after_ms(int d, std::function<void()> fn) override { timers.emplace(ms + d, std::move(fn)); }
    // Runs at once on the calling thread, so a file save has finished by the time advance returns.
    void background(std::function<void()> fn) override { fn(); }
    std::chrono::steady_clock::time_point now() override { return t + std::chrono::milliseconds(ms); }
    void log(wm::Level, const std::string&, const std::string& line) override { lines.push_back(line); }
    // Runs what falls due within d milliseconds, in order of due time. A timer at 120 that arms
    // another for 200 ms later has it run at 320 within the same advance(500), and the clock then
    // ends at 500.
    void advance(long d) {
        long end = ms + d;
        while (!timers.empty() && timers.begin()->first <= end) {
            auto it = timers.begin();
            // The clock is set to the due time before the call, so that timers armed inside the
            // callback count from there and not from the end.
            ms = it->first;
            auto fn = std::move(it->second);
            // The callback was moved out and its entry erased first, because it may add timers
            // itself, even one that sorts to the front.
            timers.erase(it);
            fn();
        }
        ms = end;
    }
    bool logged(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// The work area is 40 lower than the screen, as if a bar stood at the bottom, so the two heights
// can be told apart.
wm::MonitorInfo mon(std::optional<std::string> name, int32_t x, int32_t y, uint32_t w, uint32_t h) {
    return {{std::move(name), x, y, w, h}, {x, y, w, h - 40}, 1.0};
}

std::string temp_dir() {
    char tmpl[] = "/tmp/vorla-wm-XXXXXX";
    // mkdtemp returns the local array, which is copied into the string before the array ends.
    return mkdtemp(tmpl);
}

// A missing file gives empty text, which memory_from_json refuses.
std::string slurp(const std::string& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(LayoutKey, SortedSizesIgnoreOrderAndPosition) {
    std::vector<MonitorKey> a{{"A", 0, 0, 2560, 1440}, {"B", 2560, 0, 1920, 1080}};
    std::vector<MonitorKey> b{{"X", 0, 0, 1920, 1080}, {std::nullopt, 0, 1080, 2560, 1440}};
    // The key holds sizes only. Names and positions count in the topology signature, which is why
    // the two lists differ there.
    EXPECT_EQ(wm::layout_key(a), "1920x1080+2560x1440");
    EXPECT_EQ(wm::layout_key(a), wm::layout_key(b));
    EXPECT_NE(wm::topology_signature(a), wm::topology_signature(b));
}

TEST(PutSlot, SeventeenthLayoutDropsOldest) {
    wm::Memory m;
    // These take clock values 1 to 16. Refreshing k100 gives it 17, which leaves k101 with 2 as
    // the lowest, so it is the one to go when "new" arrives.
    for (int i = 0; i < 16; ++i) wm::put_slot(m, "k" + std::to_string(100 + i), Placement{});
    wm::put_slot(m, "k100", Placement{});  // refresh the first: k101 is now the oldest
    EXPECT_EQ(m.layouts.size(), 16u);
    EXPECT_EQ(m.clock, 17u);
    EXPECT_EQ(m.layouts["k100"].used, 17u);
    wm::put_slot(m, "new", Placement{});
    EXPECT_EQ(m.layouts.size(), 16u);
    EXPECT_FALSE(m.layouts.count("k101"));
    EXPECT_TRUE(m.layouts.count("new"));
    EXPECT_TRUE(m.layouts.count("k100"));
}

TEST(MemoryFile, RoundTripCompactInMemberOrder) {
    wm::Memory m;
    // Covers a monitor without a name and a negative offset, both of which must survive the round
    // trip.
    wm::put_slot(m, "1920x1080", Placement{{std::nullopt, 0, 0, 1920, 1080}, -8, 20, 1570, 880, true});
    std::string text = wm::to_json(m);
    EXPECT_EQ(text,
              R"({"layouts":{"1920x1080":{"placement":{"monitor":{"name":null,"x":0,"y":0,"w":1920,"h":1080},)"
              R"("rel_x":-8,"rel_y":20,"w":1570,"h":880,"maximized":true},"used":1}},"clock":1})");
    auto back = wm::memory_from_json(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, m);
}

TEST(MemoryFile, StrictReader) {
    const std::string mon = R"({"name":"DP-1","x":0,"y":0,"w":1920,"h":1080})";
    // placement_extra is pasted in right after rel_x, so it can also smuggle in a second member,
    // as one case does.
    auto file = [&](const std::string& placement_extra, const std::string& used, const std::string& tail) {
        return R"({"layouts":{"1920x1080":{"placement":{"monitor":)" + mon + R"(,"rel_x":)" + placement_extra +
               R"(,"rel_y":0,"w":800,"h":600,"maximized":false},"used":)" + used + "}},\"clock\":3}" + tail;
    };
    // The order of the cases matters: number 12 is picked by index further down.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {file("5", "1", ""), true},
        {file("5", "1", " \n"), true},
        {file("5", "1", ","), false},
        {file("2147483648", "1", ""), false},
        {file("-2147483648", "1", ""), true},
        {file("5", "-1", ""), false},
        {file("1.5", "1", ""), false},
        {file("5,\"rel_x\":6", "1", ""), false},  // record member named twice
        {R"({"layouts":{}})", false},              // clock missing
        {R"({"layouts":{},"clock":0,"extra":[1,2]})", true},
        {R"([{"a":[[null,0,0,10,10],1,2,3,4,false,7]},1])", false},
        {R"([{"a":[[[null,0,0,10,10],1,2,3,4,false],7]},9])", true},
        {R"({"layouts":{"a":[[[null,0,0,10,10],1,2,3,4,false],1],"a":[[["n",0,0,10,10],1,2,3,4,true],2]},"clock":2})",
         true},
        {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(wm::memory_from_json(c.text).has_value(), c.ok) << c.text;
    auto dup = wm::memory_from_json(cases[12].text);
    ASSERT_TRUE(dup);
    // Layout names are map keys, so a repeat is allowed, unlike a repeated member of a record.
    EXPECT_EQ(dup->layouts.at("a").used, 2u);  // the later slot wins
    auto missing_name = wm::placement_from_json(R"({"monitor":{"x":1,"y":2,"w":3,"h":4},"rel_x":0,"rel_y":0,"w":1,"h":1,"maximized":false})");
    ASSERT_TRUE(missing_name);
    // A missing name reads like null and is described as "?".
    EXPECT_FALSE(missing_name->monitor.name);
    EXPECT_EQ(wm::describe_monitor(missing_name->monitor), "?@(1,2) 3x4");
}

TEST(Geometry, RecordedMonitorSearchAndClamps) {
    std::vector<MonitorKey> attached{{"A", 0, 0, 1920, 1080}, {"B", 1920, 0, 2560, 1440}};
    // The name and size match B, so it is found although it was recorded at another position. The
    // next cases match by position and size without a name, then by name alone, and last not at
    // all.
    EXPECT_EQ(wm::glue::find_recorded_monitor({"B", 0, 0, 2560, 1440}, attached)->x, 1920);  // name + size
    EXPECT_EQ(wm::glue::find_recorded_monitor({std::nullopt, 1920, 0, 2560, 1440}, attached)->name, "B");
    EXPECT_EQ(wm::glue::find_recorded_monitor({"A", 5, 5, 800, 600}, attached)->x, 0);  // name only
    EXPECT_FALSE(wm::glue::find_recorded_monitor({"C", 5, 5, 800, 600}, attached));
    // A window may hang over an edge by 16 at most. The offset -40 becomes -16, so x = 100 - 16 =
    // 84; 5000 becomes 1080 - 600 + 16 = 496.
    auto [x, y] = wm::glue::clamp_offset({"A", 100, 0, 1920, 1080}, 800, 600, -40, 5000);
    EXPECT_EQ(x, 100 - 16);
    EXPECT_EQ(y, 1080 - 600 + 16);
    // A window as wide as the monitor is put at its left edge whatever the recorded offset, while
    // the height still has room and keeps 10.
    auto [x2, y2] = wm::glue::clamp_offset({"A", 0, 0, 1920, 1080}, 1920, 600, 300, 10);
    EXPECT_EQ(x2, 0);
    EXPECT_EQ(y2, 10);
}

// host and win are declared before mem, which uses both, so they outlive it.
struct MemoryFixture : ::testing::Test {
    FakeHost host;
    FakeWindow win;
    std::string dir = temp_dir();
    wm::glue::WindowMemory mem{host, [this] { return &win; }};
    // Remembers the folder really created, so that TearDown removes it even if a test points dir
    // elsewhere.
    std::string made = dir;
    void SetUp() override { win.mons = {mon("DP-1", 0, 0, 1920, 1080)}; }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    }
    // Call this after setting up monitors and files: hook reads the stored placement and moves the
    // window right away.
    void install() {
        wm::glue::Config cfg;
        cfg.min_size = std::pair{900.0, 660.0};
        cfg.data_dir = dir;
        mem.hook(cfg);
    }
    std::string file() { return dir + "/window-memory.json"; }
};

TEST_F(MemoryFixture, BurstOfWritesSavesOnceAfterQuietPeriod) {
    install();
    for (int i = 0; i < 3; ++i) {
        win.x = 10 + i;
        mem.save_placement(win, "窗口移动/缩放");
        host.advance(500);
    }
    // The writes came at 0, 500 and 1000 ms and it is now 1500. Each one restarts the wait, or the
    // first would have been saved by now.
    EXPECT_FALSE(std::ifstream(file()).good());  // 500 ms after the third: not yet
    host.advance(300);
    auto saved = wm::memory_from_json(slurp(file()));
    ASSERT_TRUE(saved);
    // The file has the last position, 10 + 2. The clock of 3 shows that each write reached the
    // table at once and only the saving waited.
    EXPECT_EQ(saved->layouts.at("1920x1080").placement.rel_x, 12);
    EXPECT_EQ(saved->clock, 3u);
    EXPECT_TRUE(host.logged("记录位置（窗口移动/缩放，组合 1920x1080）"));
}

TEST_F(MemoryFixture, IdenticalRecordingWritesNothing) {
    install();
    mem.save_placement(win, "r");
    auto clock = mem.memory().clock;
    mem.save_placement(win, "r");
    // An unchanged placement does not move the clock, so it does not make its slot look newer
    // either.
    EXPECT_EQ(mem.memory().clock, clock);
}

TEST_F(MemoryFixture, MinimumSizeAllowsOneUnitShort) {
    install();
    // The minimum is 900; with scale 1 and no frame the outer width equals the logical inner
    // width.
    win.w = 899;  // logical inner width 899: one short, still recorded
    mem.save_placement(win, "r");
    EXPECT_EQ(mem.memory().layouts.size(), 1u);
    win.w = 898;
    win.x = 50;
    mem.save_placement(win, "r");
    // 898 is two short and was refused, so the slot keeps the earlier width.
    EXPECT_EQ(mem.memory().layouts.at("1920x1080").placement.w, 899u);
}

TEST_F(MemoryFixture, MaximizedWithoutSlotRecordsThreeQuartersCentred) {
    install();
    win.maximized = true;
    mem.save_placement(win, "r");
    auto p = mem.memory().layouts.at("1920x1080").placement;
    // 1920 * 3/4 = 1440 and 1080 * 3/4 = 810, centred at (1920 - 1440) / 2 = 240 and (1080 - 810)
    // / 2 = 135. The whole screen counts here, not the work area of 1040.
    EXPECT_EQ(p.w, 1440u);
    EXPECT_EQ(p.h, 810u);
    EXPECT_EQ(p.rel_x, 240);
    EXPECT_EQ(p.rel_y, 135);
    EXPECT_TRUE(p.maximized);
}

TEST_F(MemoryFixture, RestartPutsWindowBackAndMinimizedOrHiddenIsNotRecorded) {
    install();
    win.x = 300, win.y = 200, win.w = 1000, win.h = 700;
    mem.save_placement(win, "r");
    // Lets the delayed save run; without it the second run would find no file.
    host.advance(800);
    // A new run: a fresh window at the default place.
    FakeHost host2;
    FakeWindow win2;
    win2.mons = win.mons;
    // Placing works on a window that is still hidden; only recording needs it visible.
    win2.visible = false;
    wm::glue::WindowMemory mem2{host2, [&] { return &win2; }};
    wm::glue::Config cfg;
    cfg.data_dir = dir;
    mem2.hook(cfg);
    EXPECT_EQ(win2.x, 300);
    EXPECT_EQ(win2.y, 200);
    EXPECT_EQ(win2.w, 1000u);
    EXPECT_EQ(win2.h, 700u);
    EXPECT_TRUE(host2.logged("启动：放回 DP-1@(0,0) 1920x1080 (300,200) 1000x700"));
    win2.x = 5;
    mem2.save_placement(win2, "r");  // hidden
    win2.visible = true;
    win2.minimized = true;
    mem2.save_placement(win2, "r");
    // Both attempts at x = 5 were ignored, first for being hidden and then for being minimized.
    EXPECT_EQ(mem2.memory().layouts.at("1920x1080").placement.rel_x, 300);
}

TEST_F(MemoryFixture, OtherMonitorAfterTopologyChangeNeedsUserMoveOr30s) {
    win.mons = {mon("DP-1", 0, 0, 1920, 1080), mon("HDMI-1", 1920, 0, 1920, 1080)};
    install();
    mem.save_placement(win, "r");
    host.advance(100);
    // Sizes are unchanged, so the slot stays the same and only the signature tells that the
    // arrangement moved.
    win.mons[1].key.y = 100;  // arrangement changed: same layout, new signature
    win.mons[1].work_area.y = 100;
    mem.check_monitor_topology(win);
    EXPECT_TRUE(host.logged("显示器拓扑变化"));
    host.advance(10000);  // both correction steps have run
    // The centre is 2200 + 785 = 2985, on the second screen. After 10 s without a user move this
    // still counts as the system's doing, so the slot keeps DP-1.
    win.x = 2200;         // now on HDMI-1 without a user drag
    mem.save_placement(win, "窗口移动/缩放");
    EXPECT_EQ(mem.memory().layouts.at("1920x1080+1920x1080").placement.monitor.name, "DP-1");
    // Reports a move by the user, after which the same save is accepted.
    mem.on_size_move(true);
    mem.save_placement(win, "窗口移动/缩放");
    EXPECT_EQ(mem.memory().layouts.at("1920x1080+1920x1080").placement.monitor.name, "HDMI-1");
}

TEST_F(MemoryFixture, RestoreSkipsWhenInPlaceAndCorrectsWhenOff) {
    install();
    mem.save_placement(win, "r");
    win.x += 3;
    // Being 3 off counts as in place: the call answers false and leaves the window alone. At 600
    // off it is moved back to the recorded 100.
    EXPECT_FALSE(mem.restore_placement(win, "二次启动"));
    EXPECT_TRUE(host.logged("纠偏跳过（二次启动）：已在该在的屏上"));
    win.x = 700;
    EXPECT_TRUE(mem.restore_placement(win, "二次启动"));
    EXPECT_EQ(win.x, 100);
    EXPECT_TRUE(host.logged("放回记录的屏"));
}

TEST_F(MemoryFixture, LegacyPlacementOnPrimarySeedsAndSaves) {
    // The older file must exist before install, which reads it only when no layout table is there
    // yet.
    std::ofstream(dir + "/main-window-placement.json")
        << R"({"monitor":{"name":"DP-1","x":0,"y":0,"w":1920,"h":1080},"rel_x":40,"rel_y":30,"w":1200,"h":800,"maximized":false})";
    install();
    EXPECT_EQ(win.x, 40);
    EXPECT_EQ(mem.memory().layouts.size(), 1u);
    // The slot taken over is also written to the new file after the usual delay.
    host.advance(800);
    EXPECT_TRUE(wm::memory_from_json(slurp(file())));
}

TEST_F(MemoryFixture, LegacyPlacementOnOtherMonitorIsIgnored) {
    // The fake's primary index is 0, so the older record below belongs to the secondary screen and
    // is not taken over.
    win.mons = {mon("DP-1", 0, 0, 1920, 1080), mon("HDMI-1", 1920, 0, 1280, 1024)};
    std::ofstream(dir + "/main-window-placement.json")
        << R"({"monitor":{"name":"HDMI-1","x":1920,"y":0,"w":1280,"h":1024},"rel_x":40,"rel_y":30,"w":1200,"h":800,"maximized":false})";
    install();
    EXPECT_TRUE(mem.memory().layouts.empty());
}

TEST_F(MemoryFixture, ReturnFromMinimizedSchedulesCorrection) {
    install();
    mem.save_placement(win, "r");
    win.minimized = true;
    // Makes the minimized state known, so that the next event can be seen as the return from it.
    mem.on_window_event_moved_or_resized();
    win.minimized = false;
    win.x = 900;
    mem.on_window_event_moved_or_resized();
    EXPECT_TRUE(host.logged("从最小化恢复："));
    // The correction is only scheduled at first; the window moves when the 120 ms have passed.
    EXPECT_EQ(win.x, 900);
    host.advance(120);
    EXPECT_EQ(win.x, 100);
    EXPECT_TRUE(host.logged("纠偏（最小化恢复"));
}

TEST_F(MemoryFixture, UnwritableFolderLogsWarningAndKeepsTable) {
    // No folder can be created under /proc, so the save fails while the table in memory keeps its
    // slot.
    dir = "/proc/vorla-no-such/x";
    install();
    win.x = 1;
    mem.save_placement(win, "r");
    host.advance(800);
    EXPECT_TRUE(host.logged("[winpos] 保存窗口位置失败："));
    EXPECT_EQ(mem.memory().layouts.size(), 1u);
}
