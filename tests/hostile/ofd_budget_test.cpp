// An OFD whose parts unpack to far more than the package holds: a BMP of 2 MB
// (ImageMagick's, mostly white) packed to some 14 KB, drawn on each of twelve
// pages. Each page reads it again, so the package's read budget (its
// whole-package ratio) runs out after a few pages, and from then on every part
// is refused. Converted to PDF through vorla-cli, the pages and pictures left
// out say that the budget ran out, not that the page description is damaged or
// the picture cannot be decoded.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "ofd/ofd_maker.hpp"
#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/shell.hpp"

TEST(OfdBudget, WhatTheReadBudgetLeftOutSaysSo) {
    namespace fs = std::filesystem;
    using nlohmann::json;
    if (vorla_test::run_capture("command -v convert").first != 0) GTEST_SKIP() << "ImageMagick is not installed";
    vorla_test::CommandEnv env;
    const fs::path dir = env.root() / "made";
    fs::create_directories(dir);
    const fs::path bmp = dir / "white.bmp";
    auto [rc, out] = vorla_test::run_capture("convert -seed 7 -size 1000x700 xc:white \\( -size 60x60 plasma:fractal \\) "
                                             "-composite bmp3:" + vorla_test::shell_quote(bmp.string()) + " 2>&1");
    ASSERT_EQ(rc, 0) << out;
    const std::string res = R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Res xmlns:ofd="http://www.ofdspec.org/2016" BaseLoc="Res">)"
                            R"(<ofd:MultiMedias><ofd:MultiMedia ID="40" Type="Image"><ofd:MediaFile>white.bmp</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias></ofd:Res>)";
    constexpr int kPages = 12;
    std::vector<ofd_test::Part> parts{
        {"OFD.xml", ofd_test::ofd_xml()},
        {"Doc_0/Document.xml", ofd_test::document_xml(kPages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>")},
        {"Doc_0/PublicRes.xml", res},
        {"Doc_0/Res/white.bmp", ofd_test::read_file(bmp)},
    };
    for (int i = 0; i < kPages; ++i)
        parts.push_back({"Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml",
                         ofd_test::page_xml(ofd_test::text_object("第" + std::to_string(i + 1) + "页正文", 20, 30) +
                                            R"(<ofd:ImageObject ID="6" ResourceID="40" Boundary="20 60 80 40" CTM="80 0 0 40 0 0"/>)")});
    const fs::path ofd = dir / "公告.ofd";
    ofd_test::write_zip(ofd, parts);
    std::cerr << "package: " << fs::file_size(ofd) << " bytes\n";
    const int64_t id = env.add_tender_file(ofd);
    const fs::path pdf = env.root() / "公告.pdf";
    auto r = env.cli_bounded(3ULL << 30, "tender_ofd_to_pdf", json{{"id", id}, {"savePath", pdf.string()}}.dump());
    std::cerr << "tender_ofd_to_pdf: " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
    ASSERT_EQ(r.code, 0) << r.err.substr(0, 2000);
    EXPECT_LT(r.seconds, vorla_test::time_bound(30.0));
    EXPECT_LT(r.peak_rss, vorla_test::rss_bound(512ULL << 20));
    const json a = json::parse(r.out.substr(r.out.rfind("{\"pages\":")));
    EXPECT_EQ(a["pages"], kPages) << r.out;
    std::string notes;
    for (const auto& n : a["skipped"]) notes += n.get<std::string>() + "\n";
    std::cerr << notes;
    EXPECT_NE(notes.find("页：超出 OFD 包的读取上限，页面未读出（包整体解压放大"), std::string::npos) << notes;
    EXPECT_NE(notes.find("张图片超出 OFD 包的读取上限，未读出"), std::string::npos) << notes;
    EXPECT_NE(notes.find("疑似压缩炸弹"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("页面描述缺失或损坏"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("图片格式无法解码"), std::string::npos) << notes;
}
