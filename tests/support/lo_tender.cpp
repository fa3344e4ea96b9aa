#include "support/lo_tender.hpp"

#include "support/pdf_maker.hpp"
#include "util/utf8.hpp"

namespace vorla_test {

namespace {
const char* kFodt = R"FODT(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Noto Serif CJK SC" svg:font-family="'Noto Serif CJK SC'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name="Noto Serif CJK SC" style:font-name-asian="Noto Serif CJK SC" fo:font-size="12pt" style:font-size-asian="12pt" fo:language="zh" fo:country="CN"/></style:default-style>
</office:styles>
<office:automatic-styles>
<style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="15cm" table:align="left"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>
<style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style><style:header-footer-properties fo:min-height="0.8cm" fo:margin-bottom="0.8cm"/></style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0.8cm" fo:margin-top="0.8cm"/></style:footer-style></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="PL"><style:header><text:p>某某市政道路工程施工招标文件</text:p></style:header><style:footer><text:p>第 <text:page-number text:select-page="current">1</text:page-number> 页</text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>
<text:p>第一章 招标公告</text:p>
<text:p>本招标项目某某市政道路工程已由市发展和改革委员会批准建设，项目业主为某某城市建设投资有限公司，建设资金来自财政资金，出资比例为百分之百，招标人为某某城市建设投资有限公司。</text:p>
<text:p>投标截止时间为二〇二六年十二月三十日上午九时三十分，投标人应在截止时间前递交投标文件。</text:p>
<text:p>第1条 投标人应当具备承担本招标项目的能力，资质条件、财务要求、业绩要求、信誉要求和项目经理资格均应满足招标文件第1节的规定。</text:p>
<text:p>第2条 投标人应当具备承担本招标项目的能力，资质条件、财务要求、业绩要求、信誉要求和项目经理资格均应满足招标文件第2节的规定。</text:p>
<text:p>第3条 投标人应当具备承担本招标项目的能力，资质条件、财务要求、业绩要求、信誉要求和项目经理资格均应满足招标文件第3节的规定。</text:p>
<text:p>第4条 投标人应当具备承担本招标项目的能力，资质条件、财务要求、业绩要求、信誉要求和项目经理资格均应满足招标文件第4节的规定。</text:p>
<text:p>第5条 投标人应当具备承担本招标项目的能力，资质条件、财务要求、业绩要求、信誉要求和项目经理资格均应满足招标文件第5节的规定。</text:p>
<text:p>第6条 投标人应当具备承担本招标项目的能力，资质条件、财务要求、业绩要求、信誉要求和项目经理资格均应满足招标文件第6节的规定。</text:p>
<text:p>第7条 投标人应当具备承担本招标项目的能力，资质条件、财务要求、业绩要求、信誉要求和项目经理资格均应满足招标文件第7节的规定。</text:p>
<text:p>第8条 投标人应当具备承担本招标项目的能力，资质条件、财务要求、业绩要求、信誉要求和项目经理资格均应满足招标文件第8节的规定。</text:p>
<text:p text:style-name="PB">第二章 工程量清单</text:p>
<text:p>主要材料数量见下表。</text:p>
<table:table table:name="T1" table:style-name="Tbl"><table:table-column table:number-columns-repeated="3"/>
<table:table-row><table:table-cell table:style-name="Cell"><text:p>序号</text:p></table:table-cell><table:table-cell table:style-name="Cell"><text:p>材料名称</text:p></table:table-cell><table:table-cell table:style-name="Cell"><text:p>数量</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="Cell"><text:p>1</text:p></table:table-cell><table:table-cell table:style-name="Cell"><text:p>普通硅酸盐水泥</text:p></table:table-cell><table:table-cell table:style-name="Cell"><text:p>200吨</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="Cell"><text:p>2</text:p></table:table-cell><table:table-cell table:style-name="Cell"><text:p>热轧带肋钢筋</text:p></table:table-cell><table:table-cell table:style-name="Cell"><text:p>30吨</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>以上数量仅供参考。</text:p>
<text:p>说明1：清单中所列数量为暂估量，结算时以监理工程师签认的实际完成工程量为准，单价包含材料运输和损耗。</text:p>
<text:p>说明2：清单中所列数量为暂估量，结算时以监理工程师签认的实际完成工程量为准，单价包含材料运输和损耗。</text:p>
<text:p>说明3：清单中所列数量为暂估量，结算时以监理工程师签认的实际完成工程量为准，单价包含材料运输和损耗。</text:p>
<text:p>说明4：清单中所列数量为暂估量，结算时以监理工程师签认的实际完成工程量为准，单价包含材料运输和损耗。</text:p>
<text:p>说明5：清单中所列数量为暂估量，结算时以监理工程师签认的实际完成工程量为准，单价包含材料运输和损耗。</text:p>
<text:p text:style-name="PB">第三章 评标办法</text:p>
<text:p>本次评标采用综合评估法，技术标满分四十分，商务标满分六十分。</text:p>
<text:p>评分细则1：评标委员会按照招标文件规定的评分标准逐项打分，得分最高者推荐为第一中标候选人，得分相同时以投标报价低者优先。</text:p>
<text:p>评分细则2：评标委员会按照招标文件规定的评分标准逐项打分，得分最高者推荐为第一中标候选人，得分相同时以投标报价低者优先。</text:p>
<text:p>评分细则3：评标委员会按照招标文件规定的评分标准逐项打分，得分最高者推荐为第一中标候选人，得分相同时以投标报价低者优先。</text:p>
<text:p>评分细则4：评标委员会按照招标文件规定的评分标准逐项打分，得分最高者推荐为第一中标候选人，得分相同时以投标报价低者优先。</text:p>
<text:p>评分细则5：评标委员会按照招标文件规定的评分标准逐项打分，得分最高者推荐为第一中标候选人，得分相同时以投标报价低者优先。</text:p>
<text:p>评分细则6：评标委员会按照招标文件规定的评分标准逐项打分，得分最高者推荐为第一中标候选人，得分相同时以投标报价低者优先。</text:p>
<text:p>评分细则7：评标委员会按照招标文件规定的评分标准逐项打分，得分最高者推荐为第一中标候选人，得分相同时以投标报价低者优先。</text:p>
</office:text></office:body></office:document>
)FODT";
}

std::filesystem::path make_libreoffice_tender(const std::filesystem::path& dir) {
    int st = 0;
    run_cmd("command -v soffice >/dev/null 2>&1", &st);
    if (st != 0) return {};
    auto src = dir / "tender.fodt";
    write_file(src, kFodt);
    // A private profile keeps the conversion independent of the user's LibreOffice.
    std::string cmd = "soffice -env:UserInstallation=file://" + (dir / "lo-profile").string() +
                      " --headless --convert-to pdf --outdir " + dir.string() + " " + src.string() + " >/dev/null 2>&1";
    run_cmd(cmd, &st);
    auto pdf = dir / "tender.pdf";
    if (st != 0 || !std::filesystem::exists(pdf)) return {};
    return pdf;
}

std::vector<std::string> pdftotext_raw_pages(const std::filesystem::path& pdf) {
    int st = 0;
    std::string all = run_cmd("pdftotext -raw " + pdf.string() + " - 2>/dev/null", &st);
    std::vector<std::string> pages;
    size_t start = 0;
    for (;;) {
        size_t ff = all.find('\f', start);
        if (ff == std::string::npos) break;
        pages.push_back(all.substr(start, ff - start));
        start = ff + 1;
    }
    return pages;
}

std::string no_ws(const std::string& s) {
    std::string o;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) continue;
        // U+3000 ideographic space
        if (c == 0xE3 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            static_cast<unsigned char>(s[i + 2]) == 0x80) { i += 2; continue; }
        o.push_back(static_cast<char>(c));
    }
    return o;
}

std::string pdftotext_layout_text(const std::filesystem::path& pdf) {
    std::string t = run_cmd("pdftotext -layout " + pdf.string() + " - 2>/dev/null");
    std::string o;
    for (char c : t)
        if (c != ' ' || o.empty() || o.back() != ' ') o.push_back(c);
    return o;
}

BlankSplits blank_splits(const std::string& text) {
    BlankSplits n;
    // Code points with U+0020 kept as is; a split is X, one blank, Y of the same kind.
    std::vector<char32_t> cps;
    for (std::size_t i = 0; i < text.size();) cps.push_back(telka_desktop_lib::util::utf8_next(text, i));
    auto digit = [](char32_t c) { return c >= '0' && c <= '9'; };
    auto ideograph = [](char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; };
    for (std::size_t i = 1; i + 1 < cps.size(); ++i) {
        if (cps[i] != ' ' || cps[i - 1] == ' ' || cps[i + 1] == ' ') continue;
        n.digits += digit(cps[i - 1]) && digit(cps[i + 1]);
        n.cjk += ideograph(cps[i - 1]) && ideograph(cps[i + 1]);
    }
    return n;
}

}  // namespace vorla_test
