/*
 * Tests the size, ratio and time limits put on documents before and during unpacking, including
 * the exact messages shown when one is exceeded. The first tests call each limit alone with values
 * on both sides of its edge. The last one builds real archives with the zip command and reads them
 * through read_archive, which chains the capped read, the entry ratio and the overall budget.
 * Sizes are in units of 1024, and a value equal to a size or time limit still passes.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <random>
#include <sstream>

#include "support/temp_home.hpp"
#include "support/shell.hpp"
#include "base/limits.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;
namespace limits = telka_desktop_lib::store::limits;

TEST(Limits, FormatBytes) {
    struct Case { uint64_t n; const char* want; };
    // The unit is chosen before rounding, so 1048575 bytes stays in KB and shows as 1024.0. GB is
    // the largest unit, even for the greatest 64-bit value.
    for (auto c : {Case{0, "0 B"}, Case{512, "512 B"}, Case{1023, "1023 B"}, Case{1024, "1.0 KB"}, Case{1536, "1.5 KB"},
                   Case{1048575, "1024.0 KB"}, Case{1048576, "1.0 MB"}, Case{314572800, "300.0 MB"},
                   Case{1073741824, "1.0 GB"}, Case{UINT64_MAX, "17179869184.0 GB"}})
        EXPECT_EQ(limits::format_bytes(c.n), c.want) << c.n;
}

TEST(Limits, FormatBytesBeside) {
    // A size beside another is written with the decimals it takes to differ from it.
    struct Case { uint64_t n, other; const char* want; };
    // Decimals are added until the two texts differ: 2047 beside 2048 is 2.0, then 2.00, then
    // 1.999 KB. Equal sizes keep one decimal. 2^60 + 1 does not fit in a double's 53 bits of
    // precision, and there the result is the plain byte count.
    for (auto c : {Case{314572801, 314572800, "300.000001 MB"}, Case{314572800 + 104858, 314572800, "300.1 MB"},
                   Case{314572800 + 10486, 314572800, "300.01 MB"}, Case{314572800, 314572800, "300.0 MB"},
                   Case{2047, 2048, "1.999 KB"}, Case{1000, 1001, "1000 B"}, Case{1073741825, 1073741824, "1.000000001 GB"},
                   Case{(1ull << 60) + 1, 1ull << 60, "1152921504606846977 B"}})
        EXPECT_EQ(limits::format_bytes_beside(c.n, c.other), c.want) << c.n;
}

TEST(Limits, FileSizeCap) {
    vorla_test::TempHome home;
    auto p = home.root() / "big.pdf";
    { std::ofstream(p) << ""; }
    fs::resize_file(p, 314572800);  // sparse: no real disk use
    auto ok = limits::check_file_size(p, "招标文件");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(*ok, 314572800u);
    // One byte over the cap is enough to be refused, and the message needs six decimals to show a
    // size different from the limit.
    fs::resize_file(p, 314572801);
    auto bad = limits::check_file_size(p, "招标文件");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "招标文件 大小 300.000001 MB 超过解析上限 300.0 MB，已拒绝（避免解析器把内存吃光）");
    auto missing = limits::check_file_size(home.root() / "nope", "该文件");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "读取该文件信息失败: No such file or directory");
}

TEST(Limits, ReadCapped) {
    std::string eight(8, 'x');
    std::istringstream a(eight);
    auto r = limits::read_capped(a, 8, "DOCX 的 word/document.xml");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->size(), 8u);
    // The ninth byte shows that the data goes on past the cap; exactly eight bytes, as above, is a
    // full and valid read.
    std::istringstream b(eight + "y");
    auto r2 = limits::read_capped(b, 8, "DOCX 的 word/document.xml");
    ASSERT_FALSE(r2.ok());
    EXPECT_EQ(r2.error(), "DOCX 的 word/document.xml 解压后超过上限 8 B，已中止（疑似压缩炸弹）");
    // A reader callback returns the bytes read, or a negative number after filling in the error
    // text, which ends up in the message.
    auto r3 = limits::read_capped(
        [](uint8_t*, size_t, std::string& e) -> int64_t {
            e = "Input/output error";
            return -1;
        },
        8, "x");
    EXPECT_EQ(r3.error(), "读取 x 失败: Input/output error");
}

TEST(Limits, EntryRatio) {
    struct Case { uint64_t un, comp; bool ok; };
    // The ratio is a whole-number quotient that may reach 200: 8039/40 gives 200 and passes,
    // 8040/40 gives 201 and fails. Entries under 4096 bytes are exempt, and so is a compressed
    // size of zero, which has no quotient.
    for (auto c : {Case{4095, 1, true}, Case{4096, 20, false}, Case{8039, 40, true}, Case{8040, 40, false},
                   Case{1 << 30, 0, true}})
        EXPECT_EQ(limits::check_entry_ratio("a.xml", c.un, c.comp).ok(), c.ok) << c.un << "/" << c.comp;
    EXPECT_EQ(limits::check_entry_ratio("word/document.xml", 8040, 40).error(),
              "word/document.xml 实际压缩比 201:1（40 B → 7.9 KB）超过上限 200:1，已中止（疑似压缩炸弹）");
}

TEST(Limits, Budget) {
    // The fields are the limit, the total so far and the packed size. Below 1 MiB unpacked the
    // ratio is not tested, so even 1048575:1 passes here.
    limits::UnpackBudget b{10u << 20, 0, 1};
    EXPECT_TRUE(b.add(1048575).ok());
    limits::UnpackBudget c{10u << 20, 0, 5000};
    // 1048576/5000 is 209 in whole numbers, and the total has just reached the size where the
    // ratio counts.
    auto r = c.add(1048576);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "包整体解压放大 209:1（4.9 KB → 1.0 MB）超过上限 200:1，已中止（疑似压缩炸弹）");
    limits::UnpackBudget d{100, 0, 0};
    EXPECT_TRUE(d.add(100).ok());
    EXPECT_EQ(d.add(1).error(), "包解压总量超过上限 100 B（已解出 101 B），已中止（疑似压缩炸弹）");
    // The refused addition is still counted, which lets the message state how much was unpacked.
    EXPECT_EQ(d.total, 101u);
    // The total message wins even where the ratio also fails.
    limits::UnpackBudget e{2u << 20, 0, 1};
    EXPECT_NE(e.add(3u << 20).error().find("包解压总量超过上限"), std::string::npos);
    // The sum saturates instead of wrapping; a wrapped total would be 8 and would make a huge
    // archive look small.
    limits::UnpackBudget f{UINT64_MAX, UINT64_MAX - 1, 0};
    EXPECT_TRUE(f.add(10).ok());
    EXPECT_EQ(f.total, UINT64_MAX);
}

TEST(Limits, Deadline) {
    auto d = limits::Deadline::starting_now(std::chrono::seconds(300));
    EXPECT_TRUE(d.check().ok());
    // The elapsed time is passed in, so the edge can be tested to the nanosecond without waiting.
    EXPECT_TRUE(d.check_elapsed(std::chrono::seconds(300)).ok());
    EXPECT_EQ(d.check_elapsed(std::chrono::seconds(300) + std::chrono::nanoseconds(1)).error(),
              "Word 文档解析耗时超过 300 秒上限，已中止（文件可能已损坏或被刻意构造）");
}

namespace {
// Reads every entry of a real archive the way archive readers do: capped read,
// entry ratio, then the budget; the first message stops the read.
Status read_archive(const fs::path& p, uint64_t cap, uint64_t budget_limit) {
    int e = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_RDONLY, &e);
    if (!z) return err("open failed");
    // The overall ratio is measured against the archive's size on disk, headers included.
    limits::UnpackBudget budget{budget_limit, 0, fs::file_size(p)};
    Status result;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0) && result.ok(); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        auto bytes = limits::read_capped(
            [f](uint8_t* buf, size_t n, std::string& error) -> int64_t {
                // zip_fread gives 0 at the end of the entry and a negative value on failure,
                // matching what read_capped expects of its callback.
                zip_int64_t got = zip_fread(f, buf, n);
                if (got < 0) error = zip_error_strerror(zip_file_get_error(f));
                return got;
            },
            cap, st.name);
        // The entry is closed before the results are examined, so the breaks below leave only the
        // archive to close.
        zip_fclose(f);
        if (!bytes) { result = bytes.take_err(); break; }
        // The ratio uses the bytes really unpacked, not the unpacked size the archive declares.
        if (auto r = limits::check_entry_ratio(st.name, bytes->size(), st.comp_size); !r) { result = r; break; }
        if (auto r = budget.add(bytes->size()); !r) { result = r; break; }
    }
    zip_close(z);
    return result;
}

void write_file(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string random_bytes(size_t n, unsigned seed) {
    // A fixed seed gives the same bytes on each run, and random bytes hardly compress, so these
    // entries stay far from the ratio limit.
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(g());
    return s;
}
}  // namespace

TEST(Limits, RealZipFilesMadeByZip) {
    if (vorla_test::run_capture("command -v zip >/dev/null").first != 0) GTEST_SKIP() << "zip missing";
    vorla_test::TempHome home;
    auto dir = home.root();
    write_file(dir / "zeros.bin", std::string(4u << 20, '\0'));   // compresses far beyond 200:1
    write_file(dir / "small.txt", std::string(4000, 'a'));        // under 4096 bytes: never ratio-tested
    write_file(dir / "noise1.bin", random_bytes(300000, 1));
    write_file(dir / "noise2.bin", random_bytes(300000, 2));
    auto zip = [&](const std::string& name, const std::string& files) {
        // Changing into the directory first gives the entries bare names, which the expected
        // messages begin with.
        auto [rc, out] = vorla_test::run_capture("cd " + vorla_test::shell_quote(dir.string()) + " && zip -q -9 " + name + " " + files);
        ASSERT_EQ(rc, 0) << out;
    };
    zip("bomb.zip", "zeros.bin");
    zip("ok.zip", "small.txt noise1.bin noise2.bin");

    // The cap and budget both lie far above the 4 MiB entry, so only the ratio can stop it.
    auto bomb = read_archive(dir / "bomb.zip", 100u << 20, 1u << 30);
    ASSERT_FALSE(bomb.ok());
    // The ratio itself is not compared, because it depends on how small the zip command makes the
    // entry.
    EXPECT_NE(bomb.error().find("zeros.bin 实际压缩比 "), std::string::npos) << bomb.error();
    EXPECT_NE(bomb.error().find("→ 4.0 MB）超过上限 200:1"), std::string::npos) << bomb.error();
    // A cap below the entry stops it before the ratio is looked at.
    auto capped = read_archive(dir / "bomb.zip", 1u << 20, 1u << 30);
    EXPECT_EQ(capped.error(), "zeros.bin 解压后超过上限 1.0 MB，已中止（疑似压缩炸弹）");

    EXPECT_TRUE(read_archive(dir / "ok.zip", 100u << 20, 1u << 30).ok());
    // The same archive against a budget smaller than its contents.
    auto over = read_archive(dir / "ok.zip", 100u << 20, 500000);
    ASSERT_FALSE(over.ok());
    // The entries add up to 4000 + 300000 + 300000 = 604000 bytes, or 589.8 KB; the total first
    // passes 500000 at the third.
    EXPECT_EQ(over.error(), "包解压总量超过上限 488.3 KB（已解出 589.8 KB），已中止（疑似压缩炸弹）");
}
