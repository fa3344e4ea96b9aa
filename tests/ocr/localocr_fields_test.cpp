// Field readers: dates, labelled values, certificates, licences, the credit code.
#include <gtest/gtest.h>

#include "store/localocr/fields.hpp"

namespace lo = telka_desktop_lib::store::localocr;
namespace fields = telka_desktop_lib::store::localocr::fields;

namespace {

lo::OcrItem fitem(std::string t, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
    return {std::move(t), 0.9f, x1, y1, x2, y2};
}

// A valid code built from a 17-symbol body.
std::string with_check(const std::string& body) {
    static const std::string a = "0123456789ABCDEFGHJKLMNPQRTUWXY";
    static const int w[17] = {1, 3, 9, 27, 19, 26, 16, 17, 20, 29, 25, 13, 8, 24, 10, 30, 28};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += static_cast<int>(a.find(body[i])) * w[i];
    return body + a[(31 - sum % 31) % 31];
}

}  // namespace

TEST(OcrFields, DatesTable) {
    struct Case { const char* in; std::vector<std::string> out; };
    std::vector<Case> cases = {
        {"2021年3月5日", {"2021-03-05"}},
        {"2021.3.5", {"2021-03-05"}},
        {"2021-03-05", {"2021-03-05"}},
        {"2021/3/5", {"2021-03-05"}},
        {"2021 年 3 月 5 日", {"2021-03-05"}},
        {"二〇二一年十二月三十一日", {"2021-12-31"}},
        {"二〇二一年十月一日", {"2021-10-01"}},
        {"二〇二一年三月十五日", {"2021-03-15"}},
        {"二〇一五年三月二日", {"2015-03-02"}},
        {"2021年2月30日", {"2021-02-30"}},
        {"2021年13月1日", {}},
        {"2021年0月1日", {}},
        {"1899年1月1日", {}},
        {"2100年1月1日", {}},
        {"2021年3月", {}},
        {"２０２１年３月５日", {}},
        {"2021年３月５日", {}},
        {"2020年1月1日至2025年12月31日", {"2020-01-01", "2025-12-31"}},
        {"2021年3-5", {"2021-03-05"}},
        {"没有日期", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(fields::find_dates(c.in), c.out) << c.in;
}

TEST(OcrFields, CleanAndCut) {
    EXPECT_EQ(fields::clean_value(" ：A B，; "), "AB");
    EXPECT_EQ(fields::clean_value("丨值|"), "值");
    EXPECT_EQ(fields::cut_after_suffix("某某研究院有限公司", fields::org_suffixes()), "某某研究院");
    EXPECT_EQ(fields::cut_after_suffix("某某有限公司某某分公司", fields::org_suffixes()), "某某有限公司某某分公司");
    EXPECT_EQ(fields::cut_after_suffix("某某建设有限公司（盖章）", fields::org_suffixes()), "某某建设有限公司");
    EXPECT_EQ(fields::cut_after_suffix("无后缀", fields::org_suffixes()), "无后缀");
    EXPECT_EQ(fields::cut_after_suffix("广东省住房和城乡建设厅印", fields::issuer_suffixes()), "广东省住房和城乡建设厅");
}

// An issuer whose name ends in a suffix that holds a shorter one keeps the whole suffix; the earliest end still
// cuts what follows the name.
TEST(OcrFields, IssuerKeepsItsWholeSuffix) {
    const std::vector<std::pair<std::string, std::string>> rows{
        {"苏州工业园区管理委员会", "苏州工业园区管理委员会"},
        {"苏州工业园区管理委员会（印章）2020", "苏州工业园区管理委员会"},
        {"某市发展和改革委员会办公室", "某市发展和改革委员会"},
        {"某市住房和城乡建设委员会", "某市住房和城乡建设委员会"},
        {"某市卫生健康委", "某市卫生健康委"},
        {"国家市场监督管理总局", "国家市场监督管理总局"},
        {"中国建筑业协会", "中国建筑业协会"},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(fields::cut_after_suffix(in, fields::issuer_suffixes()), out) << in;
}

TEST(OcrFields, LabelOnlyWhereABoxBegins) {
    auto v = fields::label_values({fitem("XX证书编号123", 0, 0, 300, 30)}, fields::cert_keys());
    EXPECT_EQ(v.count("no"), 0u);
    v = fields::label_values({fitem("证书编号", 0, 0, 100, 30), fitem("ABC123", 120, 0, 250, 30)}, fields::cert_keys());
    EXPECT_EQ(v["no"], "ABC123");
}

TEST(OcrFields, CertificateRowWithTwoLabels) {
    auto f = fields::cert_fields({fitem("证书编号：", 0, 100, 100, 130), fitem("A1234", 110, 100, 200, 130),
                                  fitem("有效期至", 300, 100, 400, 130), fitem("2025年6月30日", 410, 100, 600, 130)});
    EXPECT_EQ(f.certNo, "A1234");
    EXPECT_EQ(f.expireDate, "2025-06-30");
}

TEST(OcrFields, CertificateNumberRules) {
    auto no = [](const std::string& value) {
        return fields::cert_fields({fitem("证书编号", 0, 0, 100, 30), fitem(value, 110, 0, 400, 30)}).certNo;
    };
    EXPECT_EQ(no("D244012345有效期"), "D244012345");
    EXPECT_EQ(no("粤建安B(2019)0012345"), "粤建安B(2019)0012345");
    EXPECT_EQ(no("AB12345（"), "AB12345");
}

TEST(OcrFields, CertificateDatesAndTitle) {
    // Issue after expiry: swapped.
    auto f = fields::cert_fields({fitem("发证日期", 0, 100, 100, 130), fitem("2020-01-01", 110, 100, 300, 130),
                                  fitem("有效期", 0, 200, 80, 230), fitem("2019-12-31", 110, 200, 300, 230)});
    EXPECT_EQ(f.issueDate, "2019-12-31");
    EXPECT_EQ(f.expireDate, "2020-01-01");
    // Last date of the expiry value.
    f = fields::cert_fields({fitem("有效期", 0, 100, 80, 130), fitem("2020年1月1日至2025年1月1日", 90, 100, 500, 130)});
    EXPECT_EQ(f.expireDate, "2025-01-01");
    // No issue label: a lower-half date, never an upper-half one nor the expiry.
    f = fields::cert_fields({fitem("2010年1月1日", 0, 10, 200, 40), fitem("有效期至", 0, 300, 100, 330),
                             fitem("2030年1月1日", 110, 300, 300, 330), fitem("2021年5月6日", 0, 900, 200, 930),
                             fitem("2030年1月1日", 300, 950, 500, 990)});
    EXPECT_EQ(f.issueDate, "2021-05-06");
    EXPECT_EQ(f.expireDate, "2030-01-01");
    // Title: upper half, tallest, later wins ties, never with a colon.
    f = fields::cert_fields({fitem("安全生产许可证", 0, 10, 300, 60), fitem("建筑业企业资质证书", 0, 70, 300, 120),
                             fitem("证书编号：X", 0, 130, 300, 200), fitem("尾", 0, 900, 10, 1000)});
    EXPECT_EQ(f.name, "建筑业企业资质证书");
    EXPECT_EQ(fields::cert_fields({}).name, "");
    EXPECT_EQ(fields::cert_fields({}).certNo, "");
}

TEST(OcrFields, GradeAndMajor) {
    auto f = fields::cert_fields({fitem("资格级别： 一级", 0, 0, 200, 30), fitem("注册专业：建筑工程", 0, 40, 200, 70)});
    EXPECT_EQ(f.grade, "一级");
    EXPECT_EQ(f.major, "建筑工程");
    f = fields::cert_fields({fitem("资格级别 一级", 0, 0, 200, 30)});
    EXPECT_EQ(f.grade, "");
    f = fields::cert_fields({fitem("资格级别：一二三四五六七八九十", 0, 0, 200, 30)});
    EXPECT_EQ(f.grade, "一二三四五六七八");
    f = fields::cert_fields({fitem("中华人民共和国二级建造师注册证书", 0, 0, 200, 30)});
    EXPECT_EQ(f.grade, "二级");
}

TEST(OcrFields, CreditCodeCheck) {
    std::string good = with_check("91440300MA5FXXXX0");
    EXPECT_TRUE(fields::valid_credit_code(good));
    std::string bad = good;
    bad[17] = bad[17] == '0' ? '1' : '0';
    EXPECT_FALSE(fields::valid_credit_code(bad));
    EXPECT_FALSE(fields::valid_credit_code(good.substr(0, 17)));
    EXPECT_FALSE(fields::valid_credit_code("I1440300MA5FXXXX0"));
}

TEST(OcrFields, LicenceFields) {
    std::string code = with_check("91440300MA5F12340");
    std::string with_o = code;
    with_o[16] = 'O';  // a letter O read for the zero
    std::vector<lo::OcrItem> items = {
        fitem("营业执照", 400, 20, 700, 80),
        fitem("统一社会信用代码", 50, 100, 300, 130),
        fitem(with_o, 310, 100, 700, 130),
        fitem("名称", 50, 200, 120, 230),
        fitem("深圳市某某科技有限公司", 140, 200, 600, 230),
        fitem("注册资本", 650, 200, 760, 230),
        fitem("壹仟万元整", 780, 200, 950, 230),
        fitem("法定代表人", 50, 250, 190, 280),
        fitem("张三", 200, 250, 300, 280),
        fitem("成立日期", 650, 250, 760, 280),
        fitem("二〇一五年三月二日", 780, 250, 1000, 280),
        fitem("经营范围", 50, 300, 170, 330),
        fitem("软件开发；信息技术咨询；", 190, 300, 600, 330),
        fitem("计算机系统集成；数据处理；", 190, 345, 600, 375),
        fitem("技术推广服务。", 190, 390, 500, 420),
        fitem("住所", 650, 300, 720, 330),
        fitem("深圳市南山区某路1号", 740, 300, 1000, 330),
        fitem("登记机关", 50, 600, 170, 630),
        fitem("深圳市市场监督管理局", 190, 600, 500, 630),
    };
    auto f = fields::license_fields(items);
    EXPECT_EQ(f.name, "深圳市某某科技有限公司");
    EXPECT_EQ(f.creditCode, code);
    EXPECT_EQ(f.legalPerson, "张三");
    EXPECT_EQ(f.regCapital, "壹仟万元整");
    EXPECT_EQ(f.establishedAt, "2015-03-02");
    EXPECT_EQ(f.address, "深圳市南山区某路1号");
    EXPECT_EQ(f.businessScope, "软件开发；信息技术咨询；计算机系统集成；数据处理；技术推广服务。");

    // Lower case is upper-cased; a wrong check character gives nothing.
    std::string lower = code;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(fields::license_fields({fitem(lower, 0, 0, 100, 20)}).creditCode, code);
    std::string wrong = code;
    wrong[17] = wrong[17] == '0' ? '1' : '0';
    EXPECT_EQ(fields::license_fields({fitem(wrong, 0, 0, 100, 20)}).creditCode, "");
    // Split over two items: not found. 36 symbols: first and last 18.
    EXPECT_EQ(fields::license_fields({fitem(code.substr(0, 9), 0, 0, 50, 20), fitem(code.substr(9), 60, 0, 100, 20)})
                  .creditCode,
              "");
    EXPECT_EQ(fields::license_fields({fitem(wrong + code, 0, 0, 100, 20)}).creditCode, code);
}

// Label and value in one box: the address may go on in the next row, but never into the next label's row.
TEST(OcrFields, LicenceAddressSharingItsLabelsBox) {
    struct Row {
        std::vector<lo::OcrItem> items;
        std::string address, scope;
    };
    const std::vector<Row> rows{
        {{fitem("住所：江苏省南京市鼓楼区中山北路88号", 50, 300, 600, 330),
          fitem("经营范围：市政公用工程施工总承包", 50, 345, 600, 375)},
         "江苏省南京市鼓楼区中山北路88号", "市政公用工程施工总承包"},
        {{fitem("住所：江苏省南京市鼓楼区中山北路88号", 50, 300, 600, 330),
          fitem("经营范围市政公用工程施工总承包", 50, 345, 600, 375)},
         "江苏省南京市鼓楼区中山北路88号", "市政公用工程施工总承包"},
        {{fitem("住所：江苏省南京市鼓楼区", 50, 300, 600, 330), fitem("中山北路88号", 150, 345, 400, 375),
          fitem("经营范围：市政公用工程施工总承包", 50, 390, 600, 420)},
         "江苏省南京市鼓楼区中山北路88号", "市政公用工程施工总承包"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        auto f = fields::license_fields(rows[i].items);
        EXPECT_EQ(f.address, rows[i].address) << i;
        EXPECT_EQ(f.businessScope, rows[i].scope) << i;
    }
}

// Columns set tight: the boxes below are what the local engine returned for a licence whose right-hand column
// stands 30 pixels after the business scope's first line, which it read together with the address as one box.
// The address label inside that box stands in the column of 注册资本 and 成立日期, so it counts; a label word in
// running text that lines up with no column of labels stays text.
TEST(OcrFields, LicenceColumnsReadAsOneBox) {
    std::vector<lo::OcrItem> items = {
        fitem("营业执照", 497, 48, 643, 91),
        fitem("统一社会信用代码91440300MA5F12340J", 79, 150, 781, 189),
        fitem("名称深圳市栏距科技有限公司", 81, 232, 565, 268),
        fitem("注册资本壹仟万元整", 701, 232, 1044, 267),
        fitem("法定代表人张三", 79, 310, 355, 350),
        fitem("成立日期二〇一五年三月二日", 701, 310, 1186, 350),
        fitem("经营范围软件开发；信息技术咨询；住所深圳市南山区某路1号", 80, 391, 1137, 427),
        fitem("计算机系统集成；", 309, 450, 590, 488),
        fitem("数据处理；技术推广", 310, 511, 632, 547),
        fitem("服务。", 307, 568, 403, 611),
        fitem("登记机关深圳市市场监督管理局", 80, 728, 605, 769),
    };
    auto f = fields::license_fields(items);
    EXPECT_EQ(f.address, "深圳市南山区某路1号");
    EXPECT_EQ(f.businessScope, "软件开发；信息技术咨询；计算机系统集成；数据处理；技术推广服务。");
    EXPECT_EQ(f.regCapital, "壹仟万元整");
    EXPECT_EQ(f.establishedAt, "2015-03-02");

    // The same scope naming a 住所 word far from the column: it stays in the scope.
    items[6] = fitem("经营范围住所装修设计；信息技术咨询；", 80, 391, 740, 427);
    f = fields::license_fields(items);
    EXPECT_EQ(f.address, "");
    EXPECT_EQ(f.businessScope, "住所装修设计；信息技术咨询；计算机系统集成；数据处理；技术推广服务。");
}

// Labels centred against cells of several lines: the label stands beside the
// middle line (or between two), so the value's lines above the label's row come
// first; a line read already as the field above's stays there.
TEST(OcrFields, LicenceLabelsCentredAgainstCellsOfSeveralLines) {
    const std::vector<lo::OcrItem> items = {
        fitem("名称", 50, 200, 120, 230),
        fitem("杭州市某某科技有限公司", 190, 200, 600, 230),
        fitem("软件开发；信息技术咨询；", 190, 290, 600, 320),
        fitem("经营范围", 50, 335, 170, 365),
        fitem("计算机系统集成；数据处理；", 190, 335, 600, 365),
        fitem("技术推广服务。", 190, 380, 500, 410),
        fitem("浙江省杭州市西湖区文三路", 190, 470, 600, 500),
        fitem("住所", 50, 490, 120, 520),
        fitem("100号8幢801室", 190, 515, 450, 545),
        fitem("登记机关", 50, 620, 170, 650),
        fitem("杭州市市场监督管理局", 190, 620, 500, 650),
    };
    auto f = fields::license_fields(items);
    EXPECT_EQ(f.name, "杭州市某某科技有限公司");
    EXPECT_EQ(f.businessScope, "软件开发；信息技术咨询；计算机系统集成；数据处理；技术推广服务。");
    EXPECT_EQ(f.address, "浙江省杭州市西湖区文三路100号8幢801室");
    EXPECT_TRUE(f.notes.empty());
}

// What cannot be the value is not stored: the field stays empty and a note says so.
TEST(OcrFields, LicenceValuesMadeOfLabelPiecesAreLeftEmpty) {
    struct Case {
        const char* what;
        std::vector<lo::OcrItem> items;
        std::string address, scope, note;
    };
    const std::vector<Case> cases{
        {"address between pieces of 经营范围",
         {fitem("住所", 50, 300, 120, 330), fitem("经100号8幢801室经", 190, 300, 600, 330)},
         "", "", "营业执照的「住所」没有可靠读出（识别到「经100号8幢801室经」），已留空，请对照原件填写"},
        {"scope of label pieces only",
         {fitem("经营范围", 50, 300, 170, 330), fitem("经经", 190, 300, 260, 330)},
         "", "", "营业执照的「经营范围」没有可靠读出（识别到「经经」），已留空，请对照原件填写"},
        {"a scope opening with 经 and ending with 营 is kept",
         {fitem("经营范围", 50, 300, 170, 330), fitem("经济信息咨询；凭许可证经营", 190, 300, 600, 330)},
         "", "经济信息咨询；凭许可证经营", ""},
        {"an ordinary address is kept",
         {fitem("住所", 50, 300, 120, 330), fitem("成都市武侯区人民南路四段1号", 190, 300, 600, 330)},
         "成都市武侯区人民南路四段1号", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = fields::license_fields(c.items);
        EXPECT_EQ(f.address, c.address);
        EXPECT_EQ(f.businessScope, c.scope);
        if (c.note.empty()) EXPECT_TRUE(f.notes.empty());
        else EXPECT_EQ(f.notes, std::vector<std::string>{c.note});
    }
}
