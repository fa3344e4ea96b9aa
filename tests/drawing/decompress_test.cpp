// The page decompression of DWG containers: literal runs, every opcode family,
// back references and the three failure messages.
#include <gtest/gtest.h>

#include "store/reading/dwgtext.hpp"

namespace dt = telka_desktop_lib::store::dwgtext;

namespace dwg_decompress {

using B = dt::Bytes;

B run(const B& in, uint32_t expected, std::string* error = nullptr) {
    auto r = dt::decompress_page(in, expected);
    if (!r.ok()) {
        if (error) *error = r.error();
        return {};
    }
    return r.value();
}

std::string fail(const B& in, uint32_t expected) {
    auto r = dt::decompress_page(in, expected);
    return r.ok() ? std::string("<ok>") : r.error();
}

TEST(DwgDecompress, LiteralRunsAndEnd) {
    EXPECT_EQ(run({0x11}, 10), B{});
    EXPECT_EQ(run({0x01, 'a', 'b', 'c', 'd', 0x11}, 10), (B{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(fail({0x01, 'a', 'b', 'c', 'd'}, 10), "压缩数据提前结束");
    EXPECT_EQ(fail({}, 10), "压缩数据提前结束");
    EXPECT_EQ(fail({0x05, 'a', 'b'}, 10), "压缩数据提前结束");
    // 0x00 0x00 0x05: 15 + 255 + 5 + 3 = 278 literal bytes.
    B in = {0x00, 0x00, 0x05};
    for (int i = 0; i < 278; ++i) in.push_back(static_cast<uint8_t>(i));
    in.push_back(0x11);
    EXPECT_EQ(run(in, 1000).size(), 278u);
}

TEST(DwgDecompress, MatchLengthsByOpcode) {
    // Literal "abcd", then a match with offset 0 (repeat the last byte), then 0x11.
    struct Case { B op; size_t length; };
    std::vector<Case> cases = {
        {{0x40, 0x00}, 3},        {{0xF0, 0x00}, 14},     {{0x21, 0x00, 0x00}, 3}, {{0x3F, 0x00, 0x00}, 33},
        {{0x20, 0x05, 0x00, 0x00}, 5 + 0x21},             {{0x20, 0x00, 0x02, 0x00, 0x00}, 255 + 2 + 0x21},
    };
    for (const auto& c : cases) {
        B in = {0x01, 'a', 'b', 'c', 'd'};
        in.insert(in.end(), c.op.begin(), c.op.end());
        in.push_back(0x11);
        B out = run(in, 10000);
        ASSERT_EQ(out.size(), 4 + c.length) << int(c.op[0]);
        for (size_t k = 4; k < out.size(); ++k) EXPECT_EQ(out[k], 'd');
    }
}

TEST(DwgDecompress, FarMatchesNeedTheirHistory) {
    // 0x12: length 4, offset 0x3FFF + (b1>>2 | b2<<6); needs 0x4000 bytes behind it.
    B in = {0x00};
    size_t lit = 0x4000;
    size_t rest = lit - 3 - 15;
    while (rest > 255) {
        in.push_back(0);
        rest -= 255;
    }
    in.push_back(static_cast<uint8_t>(rest));
    for (size_t i = 0; i < lit; ++i) in.push_back(static_cast<uint8_t>(i * 7));
    in.insert(in.end(), {0x12, 0x00, 0x00, 0x11});
    B out = run(in, 0x8000);
    ASSERT_EQ(out.size(), lit + 4);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(out[lit + k], out[k]);
    // 0x17 and 0x1F give 9 bytes; 0x19 adds 0x4000 to the offset and fails with too little history.
    B a = in;
    a[a.size() - 4] = 0x17;
    EXPECT_EQ(run(a, 0x8000).size(), lit + 9);
    B b = in;
    b[b.size() - 4] = 0x19;
    EXPECT_EQ(fail(b, 0x9000), "压缩数据回溯越界");
    B c = in;
    c.resize(c.size() - 4);
    c.insert(c.end(), {0x10, 0x03, 0x00, 0x00, 0x11});  // long length 3 + 9 = 12
    EXPECT_EQ(run(c, 0x8000).size(), lit + 12);
}

TEST(DwgDecompress, TrailingLiteralsAndFollowingRuns) {
    // Match 0x40 with b1 = 0x02: two literal bytes follow it.
    B in = {0x01, 'a', 'b', 'c', 'd', 0x42, 0x00, 'x', 'y', 0x11};
    EXPECT_EQ(run(in, 100), (B{'a', 'b', 'c', 'd', 'd', 'd', 'd', 'x', 'y'}));
    // t = 0: the next byte below 0x10 starts a literal run that uses up the input.
    B in2 = {0x01, 'a', 'b', 'c', 'd', 0x40, 0x00, 0x01, 'p', 'q', 'r', 's'};
    EXPECT_EQ(run(in2, 100), (B{'a', 'b', 'c', 'd', 'd', 'd', 'd', 'p', 'q', 'r', 's'}));
    // Match at the very end of the input stops without an end opcode.
    B in3 = {0x01, 'a', 'b', 'c', 'd', 0x44, 0x00};
    EXPECT_EQ(run(in3, 100), (B{'a', 'b', 'c', 'd', 'c', 'd', 'c'}));
}

TEST(DwgDecompress, Failures) {
    EXPECT_EQ(fail({0x40, 0x00}, 10), "压缩数据回溯越界");
    // After the first literal run an opcode is due: a literal length byte there is refused.
    EXPECT_EQ(fail({0x01, 'a', 'b', 'c', 'd', 0x0a}, 100), "未知的压缩操作码 0x0a");
    EXPECT_EQ(fail({0x01, 'a', 'b', 'c', 'd', 0x42, 0x00, 'x', 'y', 0x0a}, 100), "未知的压缩操作码 0x0a");
    EXPECT_EQ(fail({0x01, 'a', 'b', 'c', 'd', 0x21, 0x00}, 100), "压缩数据提前结束");
    EXPECT_EQ(fail({0x01, 'a', 'b', 'c', 'd', 0x40, 0x20}, 100), "压缩数据回溯越界");
}

TEST(DwgDecompress, OutputCutAtTheExpectedSize) {
    B in = {0x01, 'a', 'b', 'c', 'd', 0xF2, 0x00, 'x', 'y', 0x40, 0x00, 0x11};
    B out = run(in, 6);
    EXPECT_EQ(out, (B{'a', 'b', 'c', 'd', 'd', 'd'}));
    // A huge declared length cannot grow memory past the expected size.
    B big = {0x01, 'a', 'b', 'c', 'd', 0x20};
    for (int i = 0; i < 4000; ++i) big.push_back(0);
    big.insert(big.end(), {0x01, 0x00, 0x00, 0x11});
    EXPECT_EQ(run(big, 64).size(), 64u);
}

}  // namespace dwg_decompress
