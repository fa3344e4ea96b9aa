// The project materials digest: bill sheets condensed per trade, the drawing
// blocks and their caps, and workbooks written by LibreOffice as .xlsx and .xls
// giving the same digest.
#include <gtest/gtest.h>

#include <functional>

#include <fstream>
#include <map>

#include <zip.h>

#include <nlohmann/json.hpp>

#include "store/materials/digest.hpp"
#include "store/records/materials.hpp"
#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"
#include "util/utf8.hpp"

namespace {

using nlohmann::json;
namespace mat = telka_desktop_lib::store::materials;
namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

mat::SheetRows bill_sheet(const std::string& name, const Rows& body) {
    mat::SheetRows s{name, {{"序号", "项 目 名 称", "计量单位", "工程量"}}};
    for (const auto& r : body) s.rows.push_back(r);
    return s;
}

TEST(DigestNumbers, NumberTextRoundsAndTrims) {
    const std::vector<std::pair<double, std::string>> cases{
        {12.5, "12.5"}, {3.10, "3.1"}, {2.999, "3"}, {7.0000001, "7"}, {1250, "1250"}, {-3, "-3"},
        {0.125, "0.13"}, {1e300, "9223372036854775807"}, {250.5, "250.5"}};
    for (const auto& [v, want] : cases) EXPECT_EQ(mat::number_text(v), want) << v;
}

TEST(DigestWorkbook, DatesThroughNumberFormats) {
    bool d = false, t = false;
    EXPECT_TRUE(mat::is_date_format("yyyy\"年\"m\"月\"d\"日\"", d, t));
    EXPECT_TRUE(d);
    EXPECT_FALSE(t);
    EXPECT_TRUE(mat::is_date_format("h:mm:ss", d, t));
    EXPECT_FALSE(d);
    EXPECT_TRUE(t);
    EXPECT_TRUE(mat::is_date_format("yyyy-mm-dd hh:mm", d, t));
    EXPECT_TRUE(d && t);
    EXPECT_FALSE(mat::is_date_format("#,##0.00", d, t));
    EXPECT_FALSE(mat::is_date_format("[Red]0.00;\"day\"", d, t));
    EXPECT_TRUE(mat::is_date_format("[h]:mm", d, t));
    EXPECT_EQ(mat::serial_date_text(45356, true, false), "2024-03-05");
    EXPECT_EQ(mat::serial_date_text(45356.75, true, true), "2024-03-05 18:00:00");
    EXPECT_EQ(mat::serial_date_text(0.5, false, true), "12:00:00");
    EXPECT_EQ(mat::serial_date_text(1, true, false), "1900-01-01");
    EXPECT_EQ(mat::serial_date_text(60, true, false), "1900-02-29");
    EXPECT_EQ(mat::serial_date_text(61, true, false), "1900-03-01");
}

TEST(DigestBills, ItemsSectionsAndSkippedRows) {
    auto sheet = bill_sheet("分部分项工程和单价措施项目清单与计价表（建筑工程）",
                            {{"", "土石方工程", "", ""},
                             {"1", "挖一般土方", "m3", "100"},
                             {"2", "挖一般土方", "m3", "150.5"},
                             {"3", "挖一般土方", "m³", "1,250"},
                             {"4", "回填方", "m3", "0"},
                             {"5", "回填方", "m3", "-3"},
                             {"6", "回填方", "m3", "abc"},
                             {"7", "回填方", "m3", ""},
                             {"", "小计", "", "999"},
                             {"", "这是一段二十一个字符长度的分部名称啊啊啊啊", "", ""},
                             {"", "砌筑工程", "", ""},
                             {"8", "实心砖墙", "m3", "320.5"}});
    std::string text = mat::workbook_digest({sheet, bill_sheet("汇总表(建筑)", {{"1", "挖土", "m3", "5"}}),
                                             bill_sheet("分部分项工程量清单", {{"1", "挖土", "m3", "5"}})});
    EXPECT_EQ(text,
              "· 建筑工程（3 项清单）：分部：土石方工程、砌筑工程。主要项目：挖一般土方 250.5m3；挖一般土方 "
              "1250m³；实心砖墙 320.5m3");
}

TEST(DigestBills, TradeFromBracketsAndOverflow) {
    std::vector<mat::SheetRows> sheets;
    for (int t = 0; t < 30; ++t) {
        Rows body;
        for (int i = 0; i < 14; ++i)
            body.push_back({std::to_string(i), "某某较长的清单项目名称第" + std::to_string(i) + "项", "m2", "12"});
        sheets.push_back(bill_sheet("分部分项工程清单【专业" + std::to_string(t) + "】", body));
    }
    std::string text = mat::workbook_digest(sheets);
    EXPECT_EQ(text.substr(0, text.find("（")), "· 专业0");
    ASSERT_GE(text.size(), 30u);
    const std::string tail = "· （其余专业从略）";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_LE(telka_desktop_lib::util::utf8_length(text), 4500u + 20u);
    EXPECT_EQ(text.find("专业29"), std::string::npos);
}

TEST(DigestDrawing, KeywordLinesHeadersAndBudget) {
    std::string t = "前言没有关键词\r\n【结施/01.dwg】\n结构形式：框架结构\n结构形式：框架结构\n一层平面图\n"
                    "【建施/02.dwg】\n屋面防水等级一级\n";
    EXPECT_EQ(mat::drawing_text_lines(t), "【结施/01.dwg】\n结构形式：框架结构\n【建施/02.dwg】\n屋面防水等级一级");
    // 990 characters of keyword lines, then a 20-character one: the walk stops there.
    std::string body;
    for (int i = 100; i < 199; ++i) body += "基础做法第" + std::to_string(i) + "项号\n";
    body += "基础二十个字符的那一行啊啊啊啊啊啊啊啊啊\n基础短行\n";
    std::string out = mat::drawing_text_lines(body);
    EXPECT_EQ(telka_desktop_lib::util::utf8_length(out), 990u + 98u);
    EXPECT_EQ(out.find("二十个字符"), std::string::npos);
    EXPECT_EQ(out.find("基础短行"), std::string::npos);
}

struct DigestFixture : ::testing::Test {
    vorla_test::CommandEnv env;
    fs::path dir = vorla_test::make_temp_dir("vorla-digest");

    json ok(const char* name, const json& args) {
        auto o = env.call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.ok ? json::parse(o.body) : json();
    }
    int64_t project() {
        return ok("tender_create_project",
                  {{"input",
                    {{"code", "ZB-1"}, {"name", "新项目"}, {"category", "工程"}, {"owner", ""}, {"stage", ""},
                     {"status", "进行中"}, {"remark", ""}}}})
            .get<int64_t>();
    }
    std::string digest(int64_t pid) {
        auto g = env.db().conn();
        auto d = mat::materials_digest(g.value().get(), pid);
        EXPECT_TRUE(d.ok()) << d.error();
        return d.ok() ? *d : std::string();
    }
};

// A flat OpenDocument spreadsheet, converted by LibreOffice.
const char* kFods = R"FODS(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="封面"><table:table-row><table:table-cell office:value-type="string"><text:p>某中学工程量清单</text:p></table:table-cell></table:table-row></table:table>
<table:table table:name="分部分项工程和单价措施项目清单与计价表（建筑工程）">
<table:table-row><table:table-cell office:value-type="string"><text:p>序号</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>项目名称</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>计量单位</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>工程量</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/><table:table-cell office:value-type="string"><text:p>土石方工程</text:p></table:table-cell><table:table-cell/><table:table-cell/></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>挖一般土方</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>m3</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="1250"><text:p>1250</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>挖一般土方</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>m3</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="150.5"><text:p>150.5</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/><table:table-cell office:value-type="string"><text:p>砌筑工程</text:p></table:table-cell><table:table-cell/><table:table-cell/></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>实心砖墙</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>m3</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>320.5</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="date" office:date-value="2024-03-05"><text:p>2024-03-05</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>合计</text:p></table:table-cell><table:table-cell/><table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell></table:table-row>
</table:table>
<table:table table:name="分部分项工程和单价措施项目清单与计价表(安装工程)">
<table:table-row><table:table-cell office:value-type="string"><text:p>项目名称</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>单位</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>数量</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>配电箱</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>台</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="4"><text:p>4</text:p></table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)FODS";

fs::path convert(const fs::path& dir, const fs::path& src, const std::string& fmt) {
    auto [st, out] = vorla_test::run_capture("soffice -env:UserInstallation=file://" + (dir / "lo-profile").string() +
                                             " --headless --convert-to " + fmt + " --outdir " +
                                             vorla_test::shell_quote(dir.string()) + " " +
                                             vorla_test::shell_quote(src.string()) + " 2>&1");
    fs::path p = dir / (src.stem().string() + "." + fmt);
    return st == 0 && fs::exists(p) ? p : fs::path();
}

TEST_F(DigestFixture, LibreOfficeXlsxAndXlsGiveTheSameDigest) {
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    fs::path src = dir / "清单.fods";
    std::ofstream(src) << kFods;
    fs::path xlsx = convert(dir, src, "xlsx");
    fs::path xls = convert(dir, src, "xls");
    ASSERT_FALSE(xlsx.empty());
    ASSERT_FALSE(xls.empty());

    auto a = mat::read_sheets(xlsx);
    auto b = mat::read_sheets(xls);
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_EQ(a->size(), 3u);
    EXPECT_EQ((*a)[1].name, "分部分项工程和单价措施项目清单与计价表（建筑工程）");
    // Both readers see the same cells.
    EXPECT_EQ((*a)[1].rows, (*b)[1].rows);
    EXPECT_EQ((*a)[2].rows, (*b)[2].rows);
    const std::string want =
        "· 建筑工程（2 项清单）：分部：土石方工程、砌筑工程。主要项目：挖一般土方 1400.5m3；实心砖墙 320.5m3\n"
        "· 安装工程（1 项清单）：主要项目：配电箱 4台";
    EXPECT_EQ(mat::workbook_digest(*a), want);
    EXPECT_EQ(mat::workbook_digest(*b), want);

    // Through a project: the purchase list is found and titled by its file name.
    int64_t pid = project();
    ok("tender_save_file", {{"projectId", pid}, {"fileKind", "purchase_list"}, {"srcPath", xlsx.string()}});
    {
        auto g = env.db().conn();
        ASSERT_TRUE(mat::save_drawing_index(g.value().get(), pid, "  1#楼 建施-01 \n").ok());
        ASSERT_TRUE(mat::save_drawing_text(g.value().get(), pid, "【a.dwg】\n建筑面积：5000平方米\n").ok());
    }
    EXPECT_EQ(digest(pid), "《图纸目录》（楼栋 / 单体名称以此为准，不要另编）\n  1#楼 建施-01 \n\n"
                           "《图纸文字摘录》（从 dwg / dxf 图纸里读出，可能夹杂个别错字；做法、数字以此为准，读不出的不要编）\n"
                           "【a.dwg】\n建筑面积：5000平方米\n《清单.xlsx》\n" + want);
    // The same without holding the shared connection while the workbook is read.
    auto unlocked = mat::materials_digest(env.db(), pid);
    ASSERT_TRUE(unlocked.ok()) << unlocked.error();
    EXPECT_EQ(*unlocked, digest(pid));
}

// Legacy workbooks are read in a bounded copy of the process: damaged copies of
// a LibreOffice .xls end with a message, and this process reads on.
TEST_F(DigestFixture, DamagedXlsEndsWithAMessage) {
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    fs::path src = dir / "清单.fods";
    std::ofstream(src) << kFods;
    fs::path xls = convert(dir, src, "xls");
    ASSERT_FALSE(xls.empty());
    std::string good;
    {
        std::ifstream in(xls, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(good.size(), 4096u);
    struct Case {
        const char* name;
        std::function<void(std::string&)> spoil;
        std::string says = "";     // more of the message, when it is known
        std::string or_says = "";  // the other message it may end with
    };
    const Case cases[] = {
        {"header only", [](std::string& b) { b.resize(512); }},
        {"cut in the middle", [](std::string& b) { b.resize(b.size() / 2); }},
        {"directory sector out of range", [](std::string& b) { b[48] = '\x7f'; b[49] = '\x7f'; }},
        {"sector size shift 0", [](std::string& b) { b[30] = 0; }},
        // The first sheet's window record (0x023E, 18 bytes) made a dimensions
        // record (0x0200): FreeXL took the second for the sheet's size after
        // making its cells and ended the process by a segmentation fault or
        // the allocator's abort. The look at the workbook before FreeXL refuses
        // a second dimensions record in a sheet.
        {"window record read as dimensions",
         [](std::string& b) {
             size_t at = b.find(std::string("\x3e\x02\x12\x00", 4));
             ASSERT_NE(at, std::string::npos);
             b[at] = 0;
         },
         "无法读取 .xls 文件（文件结构损坏：一张工作表里有多条尺寸记录，文件可能已损坏或被刻意构造）"},
        // FreeXL converted as many bytes of a directory entry's 64-byte name
        // field as the entry's name length says, reading up to 64 KB past it.
        {"directory name longer than its field",
         [](std::string& b) {
             const std::string workbook("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
             size_t at = b.find(workbook);
             ASSERT_NE(at, std::string::npos);
             b[at + 64] = '\xff';
             b[at + 65] = '\xff';
         },
         "无法读取 .xls 文件（文件结构损坏：目录项名称长度 65535 超过 64 字节，文件可能已损坏或被刻意构造）"},
        // A record's length past what BIFF allows: FreeXL copied it into its
        // fixed record buffer.
        {"record longer than BIFF allows",
         [](std::string& b) {
             size_t at = b.find(std::string("\x3e\x02\x12\x00", 4));
             ASSERT_NE(at, std::string::npos);
             b[at + 2] = '\xff';
             b[at + 3] = '\xff';
         },
         "无法读取 .xls 文件（文件结构损坏：记录 0x023E 长 65535 字节，超过 8224，文件可能已损坏或被刻意构造）"},
        // A number format whose character count runs past its record: FreeXL
        // copied twice that many bytes out of the record.
        {"number format longer than its record",
         [](std::string& b) {
             // The first FORMAT record (0x041E) of the workbook globals.
             size_t at = b.find(std::string("\x1e\x04", 2));
             while (at != std::string::npos && (static_cast<unsigned char>(b[at + 3]) != 0 || b[at + 2] < 6))
                 at = b.find(std::string("\x1e\x04", 2), at + 1);
             ASSERT_NE(at, std::string::npos);
             b[at + 6] = '\xff';
             b[at + 7] = '\xff';
         },
         "无法读取 .xls 文件（文件结构损坏：数字格式文字超出其记录，文件可能已损坏或被刻意构造）"},
    };
    for (const auto& c : cases) {
        std::string bytes = good;
        c.spoil(bytes);
        fs::path bad = dir / "坏.xls";
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << bytes;
        auto r = mat::read_sheets(bad);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().rfind("打开表格失败: 无法读取 .xls 文件（", 0), 0u) << c.name << ": " << r.error();
        if (!c.says.empty()) {
            const std::string& got = r.error();
            EXPECT_TRUE(got == "打开表格失败: " + c.says || (!c.or_says.empty() && got == "打开表格失败: " + c.or_says))
                << c.name << ": " << got;
        }
    }
    // The reading process leaves nothing behind and the next workbook reads.
    auto again = mat::read_sheets(xls);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->size(), 3u);
}

// The look at a workbook before FreeXL takes real ones as they are: a
// LibreOffice .xls of 4,000 rows, whose shared strings go on in CONTINUE
// records (strings split across them included), is read whole.
TEST_F(DigestFixture, LargeXlsPassesTheLookBeforeReading) {
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    fs::path csv = dir / "大清单.csv";
    {
        std::ofstream out(csv);
        out << "序号,名称,规格,备注\n";
        for (int i = 0; i < 4000; ++i)
            out << i << ",材料" << i << "号" << std::string(static_cast<size_t>(i % 7) * 3, 'x') << ",规格" << i % 90
                << "×" << i % 13 << ",备注文字" << std::string(static_cast<size_t>(i % 30), 'y') << "\n";
    }
    fs::path xls = convert(dir, csv, "xls");
    ASSERT_FALSE(xls.empty());
    ASSERT_GT(fs::file_size(xls), 200000u);
    auto sheets = mat::read_sheets(xls);
    ASSERT_TRUE(sheets.ok()) << sheets.error();
    ASSERT_EQ(sheets->size(), 1u);
    EXPECT_EQ((*sheets)[0].rows.size(), 4001u);
}

TEST_F(DigestFixture, EmptyProjectAndCaps) {
    int64_t pid = project();
    EXPECT_EQ(digest(pid), "");
    std::string index;
    for (int i = 0; i < 2000; ++i) index += "楼";
    {
        auto g = env.db().conn();
        ASSERT_TRUE(mat::save_drawing_index(g.value().get(), pid, " \n\t ").ok());
    }
    EXPECT_EQ(digest(pid), "");
    {
        auto g = env.db().conn();
        ASSERT_TRUE(mat::save_drawing_index(g.value().get(), pid, index).ok());
    }
    std::string d = digest(pid);
    EXPECT_EQ(telka_desktop_lib::util::utf8_length(d),
              telka_desktop_lib::util::utf8_length("《图纸目录》（楼栋 / 单体名称以此为准，不要另编）\n") + 1200);
    EXPECT_FALSE(mat::is_bill_file("purchase_list", ".xlsx"));
    EXPECT_FALSE(mat::is_bill_file("purchase_list", "a.csv"));
    EXPECT_TRUE(mat::is_bill_file("purchase_list", "清单.XLSX"));
    EXPECT_FALSE(mat::is_bill_file("tender", "清单.xlsx"));
}

// A package written part by part, as another spreadsheet program might.
void write_package(const fs::path& p, const std::map<std::string, std::string>& parts) {
    int e = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, body] : parts) {
        zip_source_t* src = zip_source_buffer(z, body.data(), body.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

TEST(DigestWorkbook, HandWrittenPackageCellKinds) {
    fs::path dir = vorla_test::make_temp_dir("vorla-digest-pkg");
    const std::string ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    std::map<std::string, std::string> parts{
        {"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml", "<workbook " + ns + R"(><sheets><sheet name="第二" sheetId="2" r:id="rB"/><sheet name="第一" sheetId="1" r:id="rA"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rA" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/a.xml"/><Relationship Id="rB" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/b.xml"/><Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/><Relationship Id="rT" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
        {"xl/strings.xml", "<sst " + ns + R"(><si><t>共享</t></si><si><r><t>富</t></r><r><t>文本</t></r><rPh><t>ふ</t></rPh></si></sst>)"},
        {"xl/styles.xml", "<styleSheet " + ns + R"(><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="21"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/a.xml", "<worksheet " + ns + R"(><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c></row><row r="3"><c r="A3" t="inlineStr"><is><t>行内</t></is></c><c r="B3" t="b"><v>1</v></c><c r="C3" t="e"><v>#DIV/0!</v></c><c r="D3" s="1"><v>45356</v></c><c r="E3" s="2"><v>0.5</v></c><c r="F3"><v>2.5</v></c><c r="G3" t="s"><v>99</v></c></row></sheetData></worksheet>)"},
        {"xl/worksheets/b.xml", "<worksheet " + ns + R"(><sheetData><row><c><v>7</v></c><c t="str"><v>公式</v></c></row></sheetData></worksheet>)"},
    };
    write_package(dir / "hand.xlsm", parts);
    auto sheets = mat::read_sheets(dir / "hand.xlsm");
    ASSERT_TRUE(sheets.ok()) << sheets.error();
    ASSERT_EQ(sheets->size(), 2u);
    EXPECT_EQ((*sheets)[0].name, "第二");
    EXPECT_EQ((*sheets)[0].rows, (std::vector<std::vector<std::string>>{{"7", "公式"}}));
    EXPECT_EQ((*sheets)[1].name, "第一");
    EXPECT_EQ((*sheets)[1].rows,
              (std::vector<std::vector<std::string>>{{"共享", "", "富文本", "", "", ""},
                                                     {"", "", "", "", "", ""},
                                                     {"行内", "true", "#DIV/0!", "2024-03-05", "12:00:00", "2.5"}}));
}

TEST(DigestWorkbook, BrokenFilesAreRefused) {
    fs::path dir = vorla_test::make_temp_dir("vorla-digest-bad");
    std::ofstream(dir / "a.xlsx") << "PK\x03\x04 not really a zip";
    std::ofstream(dir / "b.xlsx") << "plain text";
    auto a = mat::read_sheets(dir / "a.xlsx");
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().rfind("打开表格失败: ", 0), 0u);
    EXPECT_FALSE(mat::read_sheets(dir / "b.xlsx").ok());
    EXPECT_FALSE(mat::read_sheets(dir / "missing.xls").ok());
}

}  // namespace
