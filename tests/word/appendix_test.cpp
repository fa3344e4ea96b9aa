// The self-check appendix's path beside an exported bid.
#include <gtest/gtest.h>

#include "commands/word_appendix.hpp"

namespace appendix_path {

using telka_desktop_lib::commands::selfcheck_appendix_name;

TEST(SelfcheckAppendix, NamedAfterTheBidInItsFolder) {
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        {"/home/u/标书/某项目投标文件.docx", "/home/u/标书/某项目投标文件（自查附表）.docx"},
        {"D:\\标书\\某项目投标文件.docx", "D:\\标书\\某项目投标文件（自查附表）.docx"},
        {"投标.终稿.docx", "投标.终稿（自查附表）.docx"},  // only the last extension goes
        {"标书.docx", "标书（自查附表）.docx"},            // a bare name stays bare
        {"out/标书", "out/标书（自查附表）.docx"},          // no extension
        {"out/.docx", "out/.docx（自查附表）.docx"},        // a leading dot is no extension
        {"out/标书.", "out/标书（自查附表）.docx"},
        {"/标书.docx", "/标书（自查附表）.docx"},
        {"out//标书.docx", "out/标书（自查附表）.docx"},
        {"out/标书.docx/", "out/标书（自查附表）.docx"},
        {"out/./标书.docx", "out/./标书（自查附表）.docx"},
        {"", "投标文件（自查附表）.docx"},                  // no file name: the default stem
        {"/", "投标文件（自查附表）.docx"},
        {"out/sub/..", "out/sub/投标文件（自查附表）.docx"},
        {"..", "投标文件（自查附表）.docx"},
        {"out/\xff\xfe.docx", "out/\xef\xbf\xbd\xef\xbf\xbd（自查附表）.docx"},
    };
    for (const auto& c : cases) EXPECT_EQ(selfcheck_appendix_name(c.in), c.want) << c.in;
}

}  // namespace appendix_path
