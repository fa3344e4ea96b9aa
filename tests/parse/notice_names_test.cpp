// Which file names and document titles name a notice of change published after a tender, and which
// are the tender's own words: a project whose name holds a change word ("国土变更调查") or a tender's
// sentence that mentions its notices is none.
#include <gtest/gtest.h>

#include "store/records/key_facts.hpp"

namespace notice_names_test {

struct NameCase {
    const char* text;
    bool notice;
};

TEST(NoticeNames, NamesAndTitlesOfNoticesOfChange) {
    const NameCase cases[] = {
        {"更正公告.pdf", true},
        {"澄清及修改通知（第1号）.docx", true},
        {"关于北岭市第一中学食堂设备采购项目的变更公告", true},
        {"北岭市政务云服务项目延期公告.pdf", true},
        {"招标文件修改说明.docx", true},
        {"第2号补遗书.pdf", true},
        {"答疑纪要.doc", true},
        {"北岭县2027年度国土变更调查项目招标公告", false},
        {"北岭市第一中学食堂设备采购项目招标文件.pdf", false},
        {"招标文件（第二册 技术部分）.docx", false},
        {"工程量清单.pdf", false},
        {"投标人应关注本项目的更正公告，以更正公告为准。", false},
        {"北岭市第一中学食堂设备采购项目\n招标文件\n第一章 招标公告", false},
        {"北岭市第一中学食堂设备采购项目\n更正公告\n一、原公告的采购项目编号：BL-1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(telka_desktop_lib::store::tender::names_change_notice(c.text), c.notice) << c.text;
}

}  // namespace notice_names_test
