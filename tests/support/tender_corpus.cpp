#include "support/tender_corpus.hpp"

#include <fstream>

#include "support/pdf_maker.hpp"
#include "support/word_maker.hpp"

namespace vorla_test {

namespace {

std::string p(const std::string& text, const char* style = nullptr) {
    std::string open = style ? std::string("<text:p text:style-name=\"") + style + "\">" : "<text:p>";
    return open + xml_escape(text) + "</text:p>\n";
}

// A contents entry: the title, a tab (drawn as leader dots up to the right
// tab stop) and the page number, as Word and WPS write their contents.
std::string toc(const std::string& title, const std::string& page) {
    return "<text:p text:style-name=\"Toc\">" + xml_escape(title) + "<text:tab/>" + page + "</text:p>\n";
}

std::string cell(const std::string& text) {
    return "<table:table-cell table:style-name=\"Cell\" office:value-type=\"string\">" + p(text) +
           "</table:table-cell>";
}

std::string table(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
    std::string t = "<table:table table:name=\"" + name + "\" table:style-name=\"Tbl\">";
    t += "<table:table-column table:style-name=\"ColA\"/><table:table-column table:style-name=\"ColB\"/>";
    for (const auto& r : rows) {
        t += "<table:table-row>";
        for (const auto& c : r) t += cell(c);
        t += "</table:table-row>";
    }
    return t + "</table:table>\n";
}

const char* kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Noto Serif CJK SC" svg:font-family="'Noto Serif CJK SC'"/></office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:paragraph-properties fo:text-align="start"/><style:text-properties style:font-name="Noto Serif CJK SC" style:font-name-asian="Noto Serif CJK SC" fo:font-size="12pt" style:font-size-asian="12pt" fo:language="zh" fo:country="CN" style:language-asian="zh" style:country-asian="CN"/></style:default-style>
</office:styles>
<office:automatic-styles>
<style:style style:name="Chapter" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
<style:style style:name="Title" style:family="paragraph"><style:paragraph-properties fo:text-align="center" fo:margin-top="1cm"/><style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
<style:style style:name="Toc" style:family="paragraph"><style:paragraph-properties><style:tab-stops><style:tab-stop style:position="15.5cm" style:type="right" style:leader-style="dotted" style:leader-text="."/></style:tab-stops></style:paragraph-properties></style:style>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="15cm" table:align="left"/></style:style>
<style:style style:name="ColA" style:family="table-column"><style:table-column-properties style:column-width="6cm"/></style:style>
<style:style style:name="ColB" style:family="table-column"><style:table-column-properties style:column-width="9cm"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>
<style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/><style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom="6pt"/></style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-top="0.6cm"/></style:footer-style></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="PL"><style:header><text:p>某某市第一人民医院医疗设备采购项目招标文件</text:p></style:header><style:footer><text:p>第 <text:page-number text:select-page="current">1</text:page-number> 页</text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>
)";

std::string body() {
    std::string b;
    // Cover.
    b += p("某某市第一人民医院医疗设备采购项目", "Title");
    b += p("招 标 文 件", "Title");
    b += p("项目编号：HYZC-2026-0318");
    b += p("主要时间安排如下：");
    b += table("Timetable", {{"获取招标文件时间", "2026年02月25日至2026年03月03日"},
                             {"投标保证金递交截止时间", "2026年03月17日17时00分"},
                             {"投标截止时间", "2026年03月18日14时00分"},
                             {"开标时间", "2026年03月18日14时30分"}});
    b += p("采购人：某某市第一人民医院");
    b += p("采购代理机构：某某招标咨询有限公司");
    b += p("二〇二六年二月");
    // Contents.
    b += p("目    录", "Chapter");
    b += toc("第一章 招标公告", "1");
    b += toc("第二章 投标人须知", "3");
    b += toc("第三章 评标办法", "5");
    b += toc("第四章 采购需求", "6");
    b += toc("第五章 合同条款", "7");
    b += toc("第六章 投标文件格式", "8");
    b += p("资格审查表……………………………………5");
    // Notice.
    b += p("第一章 招标公告", "Chapter");
    b += p("一、项目基本情况");
    b += p("项目编号：HYZC-2026-0318");
    b += p("项目名称：某某市第一人民医院医疗设备采购项目");
    b += p("采购需求：彩色多普勒超声诊断仪1台，配套一次性探头保护套，单价控制价：8.60元/条。");
    b += p("预算金额（元）：1860000.00");
    b += p("最高限价（元）：1850000.00");
    b += p("二、提交投标文件截止时间、开标时间和地点");
    b += p("投标文件以电子方式递交，递交投标文件截止时间（投标截止时间，下同）为2026年03月18日14时00分，"
           "逾期送达的投标文件将被拒收。");
    b += p("地点：某某市公共资源交易中心三楼第一开标室");
    b += p("三、投标保证金");
    b += p("投标保证金：人民币贰万元整（¥20000.00）");
    b += p("投标保证金缴纳形式：银行转账或银行保函");
    b += p("四、联系方式");
    b += p("招标人（采购人）：某某市第一人民医院");
    b += p("地址：某某市健康路8号");
    b += p("招标代理服务费：由中标人支付，以预算金额为计费基数，按差额定率累进法的百分之八十收取，不足2000元按2000元计取。");
    // Instructions.
    b += p("第二章 投标人须知", "Chapter");
    b += p("一、投标文件的递交");
    b += p("有下列情形之一的，招标人应当拒收：");
    b += p("①未按要求加密的投标文件；");
    b += p("②逾期送达的投标文件。");
    b += p("二、评审");
    b += p("评标委员会将对投标文件进行初步评审与详细评审。出现下列情形之一的，评审委员会应否决其投标：");
    const char* conditions[] = {
        "（1）投标文件未经投标单位盖章和单位负责人签字；",
        "（2）投标联合体没有提交共同投标协议；",
        "（3）投标人不符合国家或者招标文件规定的资格条件；",
        "（4）同一投标人提交两个以上不同的投标文件或者投标报价，但招标文件要求提交备选投标的除外；",
        "（5）投标报价低于成本或者高于招标文件设定的最高投标限价；",
        "（6）投标文件没有对招标文件的实质性要求和条件作出响应；",
        "（7）投标人有串通投标、弄虚作假、行贿等违法行为；",
        "（8）投标文件载明的货物包装方式、检验标准和方法等不符合招标文件的要求；",
        "（9）投标文件附有招标人不能接受的条件；",
        "（10）投标有效期不足九十日历天；",
        "（11）未按规定提交投标保证金；",
        "（12）法律、法规和招标文件规定的其他情形。",
    };
    for (const char* c : conditions) b += p(c);
    b += p("投标人以他人名义投标或者以其他方式弄虚作假骗取中标的，其投标将被否决。");
    b += p("投标报价大写金额与小写金额不一致的，以大写金额为准，但不做废标处理。");
    b += p("评标委员会成员打分超出评分标准规定范围的，该张打分表无效。");
    // Evaluation.
    b += p("第三章 评标办法", "Chapter");
    b += p("本项目采用综合评分法，技术部分满分五十分，商务部分满分二十分，价格部分满分三十分。");
    b += p("业绩证明材料不全或者无法辨认的，该项评分无效。");
    // Requirements.
    b += p("第四章 采购需求", "Chapter");
    b += p("★1.探头频率范围不窄于1.0MHz至18MHz，投标时提供产品彩页。");
    b += p("2.整机保修期不少于五年，保修期内免费上门维修。");
    // Contract.
    b += p("第五章 合同条款", "Chapter");
    b += p("合同签订后三十日内，采购人支付合同总价的百分之三十作为预付款。");
    // Forms.
    b += p("第六章 投标文件格式", "Chapter");
    b += p("附件一 投标函");
    b += p("致：某某市第一人民医院");
    b += p("项目名称：____________________ 投标人：____________（加盖单位章）");
    b += p("附件二 法定代表人身份证明");
    b += p("附件三 授权委托书");
    b += p("本人____________（姓名）系____________（投标人名称）的法定代表人，现委托____________（姓名）为我方代理人。");
    b += p("代理人：____________ 身份证号码：____________");
    b += p("投标人：____________（加盖单位章）");
    b += p("附件四 开标一览表");
    b += table("Quote", {{"项目名称", "投标总价（元）"}, {"某某市第一人民医院医疗设备采购项目", "（大写）"}});
    b += p("投标人：____________（加盖单位章）");
    b += p("附件五 分项报价表");
    b += p("附件六 技术偏离表");
    b += p("附件七 商务偏离表");
    b += p("附件八 资格证明文件");
    b += p("附件九 中小企业声明函");
    b += p("附件十 投标保证金缴纳凭证");
    return b;
}

}  // namespace

std::string tender_corpus_fodt() { return std::string(kHead) + body() + "</office:text></office:body></office:document>\n"; }

TenderCorpus make_tender_corpus(const std::filesystem::path& dir) {
    TenderCorpus out;
    int st = 0;
    run_cmd("command -v soffice >/dev/null 2>&1", &st);
    if (st != 0) return out;
    std::filesystem::create_directories(dir);
    auto src = dir / "tender_corpus.fodt";
    std::ofstream(src, std::ios::binary) << tender_corpus_fodt();
    out.fodt = src;
    // One soffice run per target; a private profile keeps the user's settings out.
    auto convert = [&](const char* filter, const char* ext) -> std::filesystem::path {
        std::string cmd = "soffice -env:UserInstallation=file://" + (dir / "lo-profile").string() +
                          " --headless --convert-to " + filter + " --outdir " + dir.string() + " " + src.string() +
                          " >/dev/null 2>&1";
        int rc = 0;
        run_cmd(cmd, &rc);
        auto made = dir / (std::string("tender_corpus.") + ext);
        return rc == 0 && std::filesystem::exists(made) ? made : std::filesystem::path{};
    };
    out.pdf = convert("pdf", "pdf");
    out.docx = convert("docx:\"MS Word 2007 XML\"", "docx");
    out.doc = convert("doc:\"MS Word 97\"", "doc");
    return out;
}

const CorpusTruth& tender_corpus_truth() {
    static const CorpusTruth t{
        {{"projectName", "某某市第一人民医院医疗设备采购项目"},
         {"projectCode", "HYZC-2026-0318"},
         {"purchaser", "某某市第一人民医院"},
         {"agency", "某某招标咨询有限公司"},
         {"bidDeadline", "2026-03-18T14:00:00"},
         {"openTime", "2026-03-18T14:30:00"},
         {"budgetYuan", "1860000"},
         {"priceCapYuan", "1850000"},
         {"depositYuan", "20000"},
         {"depositForm", "银行转账或银行保函"},
         {"submitPlace", "某某市公共资源交易中心三楼第一开标室"}},
        {"2000", "8.60", "2026-03-17T17:00:00", "①未按要求加密的投标文件"},
        {"未经投标单位盖章", "没有提交共同投标协议", "不符合国家或者招标文件规定的资格条件", "两个以上不同的投标文件",
         "低于成本或者高于", "实质性要求和条件作出响应", "串通投标、弄虚作假", "货物包装方式", "不能接受的条件",
         "投标有效期不足九十日历天", "未按规定提交投标保证金", "法律、法规和招标文件规定的其他情形",
         "以他人名义投标"},
        {"但不做废标处理", "该张打分表无效", "该项评分无效"},
        {"附件一 投标函", "附件二 法定代表人身份证明", "附件三 授权委托书", "附件四 开标一览表", "附件五 分项报价表",
         "附件六 技术偏离表", "附件七 商务偏离表", "附件八 资格证明文件", "附件九 中小企业声明函",
         "附件十 投标保证金缴纳凭证"},
    };
    return t;
}

}  // namespace vorla_test
