// Test folders standing in for the system font folders: listing and reading
// stay inside them, and clearing the override brings the system's back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store/typeset/system_fonts.hpp"

namespace ts = telka_desktop_lib::store::typeset;
namespace fs = std::filesystem;

namespace font_dirs_override {

// The process id keeps apart test programs running at once, because an unseeded rand() gives the
// same sequence in each of them.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("vorla-fontdirs-" + std::to_string(::getpid()) + "-" + std::to_string(rand()));
        fs::create_directories(path);
    }
    ~TempDir() {
        // Passing an error code keeps a failed removal from throwing, and a throw out of a
        // destructor would end the whole program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Declared before TempDir in each test, so it is destroyed after it, and it runs even when an
// ASSERT returns early. Without it the override would stay set for later tests in the same
// process.
struct Restore {
    ~Restore() {
        ts::set_font_dirs_override(std::nullopt);
        ::unsetenv("VORLA_TEST_FONT_DIRS");
    }
};

}  // namespace font_dirs_override

TEST(FontDirsOverride, AnEmptyFolderListsNoFontAndReadsNothingOutsideIt) {
    font_dirs_override::Restore restore;
    font_dirs_override::TempDir dir;
    ::setenv("VORLA_TEST_FONT_DIRS", (dir.path.string() + "::/no/such/folder").c_str(), 1);
    // The variable holds three entries split by colons: the real folder, an empty one and one that
    // does not exist. Only the first may survive, hence the single entry expected in dirs.
    ts::font_dirs_from_test_env();
    auto found = ts::list_system_fonts();
    EXPECT_TRUE(found.fonts.empty());
    EXPECT_FALSE(found.hasCjk);
    ASSERT_EQ(found.dirs.size(), 1u);
    // The listing gives resolved paths, so the expected one is resolved too, in case the temporary
    // folder is reached through a link.
    EXPECT_EQ(found.dirs[0], fs::canonical(dir.path).string());
    EXPECT_NE(std::find(found.missing.begin(), found.missing.end(), "SimSun"), found.missing.end());
    if (fs::exists("/usr/share/fonts/truetype/arphic/uming.ttc")) {
        auto r = ts::read_font_bytes("/usr/share/fonts/truetype/arphic/uming.ttc");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "仅允许读取系统字体目录下的文件");
    }
}

TEST(FontDirsOverride, AGarbageFileUnderAKnownNameIsListedAndReadAsItIs) {
    font_dirs_override::Restore restore;
    font_dirs_override::TempDir dir;
    { std::ofstream(dir.path / "simsun.ttc", std::ios::binary) << "not a font"; }
    ts::set_font_dirs_override(std::vector<fs::path>{dir.path});
    auto found = ts::list_system_fonts();
    ASSERT_EQ(found.fonts.size(), 1u);
    // The content is no font, so the name can only have come from the file name.
    EXPECT_EQ(found.fonts[0].name, "SimSun");
    EXPECT_TRUE(found.hasCjk);
    auto bytes = ts::read_font_bytes(found.fonts[0].path);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(*bytes, "not a font");
}

TEST(FontDirsOverride, ClearingItBringsBackTheSystemFolders) {
    font_dirs_override::Restore restore;
    font_dirs_override::TempDir dir;
    ts::set_font_dirs_override(std::vector<fs::path>{dir.path});
    // Shows that the override was in force; otherwise the check after clearing would prove
    // nothing.
    ASSERT_EQ(ts::system_font_dirs().size(), 1u);
    ts::set_font_dirs_override(std::nullopt);
    auto dirs = ts::system_font_dirs();
    if (fs::exists("/usr/share/fonts")) {
        EXPECT_NE(std::find(dirs.begin(), dirs.end(), fs::canonical("/usr/share/fonts")), dirs.end());
    }
}
