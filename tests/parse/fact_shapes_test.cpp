// Key facts on the shapes buyers print them in, each a small document that
// LibreOffice writes and saves as PDF and as .docx, read back by the
// product's own readers and scanned by the rule layer: labels of deadlines
// and names in their many wordings, spaced labels, headings that name the
// fields above the lines that hold them, dates wrapped after their year, a
// timetable printed as two columns, blocks of a buyer's details, names
// followed by their role, seal notes, yearly budgets, ceilings of several
// lots on one line, numbers the layout split, amounts only in words, and a
// table column of the estimate.
#include <gtest/gtest.h>

#include <fstream>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "support/page_doc.hpp"
#include "support/pdf_maker.hpp"
#include "support/temp_home.hpp"
#include "support/word_maker.hpp"

using namespace telka_desktop_lib::store;
namespace fs = std::filesystem;

namespace fact_shapes_test {

// A paragraph; "\n" inside it is a line break of the paragraph (the way a
// date wraps after its year).
std::string P(const std::string& text, const char* style = nullptr) {
    // Each piece of text is escaped by itself and the line-break tag is added after the escaping,
    // so characters such as & or < in a case stay text while the tag stays markup. Escaping the
    // joined string instead would turn the break into visible characters. An empty text gives an
    // empty paragraph.
    std::string body, rest = text;
    // Each turn writes the part before the next newline and keeps what follows it. "2026 年\n01 月
    // 23 日" becomes "2026 年", a break, then "01 月 23 日", all in one paragraph. A newline at the
    // very end is fine too: substr at the string's length gives an empty rest, which ends the
    // loop.
    for (std::size_t nl; (nl = rest.find('\n')) != std::string::npos; rest = rest.substr(nl + 1))
        body += vorla_test::xml_escape(rest.substr(0, nl)) + "<text:line-break/>";
    // What is left after the last newline, or the whole text when it holds none, gets no break
    // after it.
    body += vorla_test::xml_escape(rest);
    // Without a style the attribute is left out and the paragraph falls back to the default style
    // of the document head. A given name goes in unescaped, so it must be a plain style name that
    // the head defines, such as ColBreak.
    return std::string("<text:p") + (style ? std::string(" text:style-name=\"") + style + "\"" : "") + ">" + body +
           "</text:p>\n";
}

// A ruled table, one string per cell.
std::string T(const std::vector<std::vector<std::string>>& rows) {
    // The column count comes from the first row, so there must be at least one row, and later rows
    // should have as many cells as the first: nothing here pads or checks them. The styles Tbl and
    // Cell have to exist in kShapeHead.
    std::string t = "<table:table table:name=\"Tab\" table:style-name=\"Tbl\"><table:table-column table:number-columns-repeated=\"" +
                    std::to_string(rows.front().size()) + "\"/>";
    // The first row is written just like the rest, with no header markup. Whether it names columns
    // or holds values is therefore left to the reader and the rules, which is what the cases with
    // goods tables and with label and value pairs depend on.
    for (const auto& r : rows) {
        t += "<table:table-row>";
        // The cell's text goes through P, so it is escaped there and a "\n" breaks the line inside
        // the same cell. The data sheet cases use this to put a party's name, address and contact
        // into one cell. Escaping the text before the call would escape it twice.
        for (const auto& c : r) t += "<table:table-cell table:style-name=\"Cell\" office:value-type=\"string\">" + P(c) + "</table:table-cell>";
        t += "</table:table-row>";
    }
    return t + "</table:table>\n";
}

// Labels in a left column, their dates in a right one (a two-column section).
std::string Columns(const std::vector<std::string>& left, const std::vector<std::string>& right) {
    // The whole left column is written before the right one, so in the file a label and its date
    // are not neighbours. The lists may differ in length: the timetable has five left paragraphs
    // and four dates, because one label runs over two paragraphs ("投标人要求澄清招标文件" and "的截止时间").
    // Counting paragraphs pairs the second label with its date, but goes wrong from the fourth on.
    std::string s = "<text:section text:name=\"Cols\" text:style-name=\"Sect\">";
    for (const auto& l : left) s += P(l);
    // Only the first date carries the column break. With it on each date, every one would ask for
    // a new column and the dates would no longer stand under each other. An empty right list
    // writes no break at all.
    for (std::size_t i = 0; i < right.size(); ++i) s += P(right[i], i == 0 ? "ColBreak" : nullptr);
    return s + "</text:section>\n";
}

// The head of a flat OpenDocument file. It leaves office:document, office:body and office:text
// open; the test adds a case's body and then the three closing tags, so both ends must change
// together. The XML declaration has to be the first characters of the file, which is why the raw
// string starts right at it. The font is named twice because Chinese and Latin characters take
// theirs from separate attributes. P, T and Columns refer to the styles below by name, so renaming
// one here means renaming it there.
const char* kShapeHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Noto Serif CJK SC" svg:font-family="'Noto Serif CJK SC'"/></office:font-face-decls>
<office:styles><style:default-style style:family="paragraph"><style:text-properties style:font-name="Noto Serif CJK SC" style:font-name-asian="Noto Serif CJK SC" fo:font-size="12pt" style:font-size-asian="12pt" fo:language="zh" fo:country="CN" style:language-asian="zh" style:country-asian="CN"/></style:default-style></office:styles>
<office:automatic-styles>
<style:style style:name="Sect" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="1cm"/></style:section-properties></style:style>
<style:style style:name="ColBreak" style:family="paragraph"><style:paragraph-properties fo:break-before="column"/></style:style>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="16cm" table:align="left"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>
</office:automatic-styles>
<office:body><office:text>
)";

// One expected fact. The value is compared as an exact string in the normalized form: money in
// yuan as bare digits, so 248.6260 under a 万元 heading is "2486260", and times as
// "2026-03-18T09:30:00" with the seconds filled in.
struct Want {
    const char* key;
    const char* value;        // "": no fact of that key
    // Must not be a null pointer, since the test reads its first character to see whether a label
    // is wanted. Set it where the label carries meaning that the number lacks, such as an amount
    // per year or a sum over lots.
    const char* label = "";   // when not empty, the fact's label
};

// One small document and what has to be found in it. Facts that `want` does not list are not
// compared, so a case that must stay without a fact has to say so with an empty value. The quotes
// of unlisted facts are still checked against the page.
struct Case {
    const char* name;
    // Finished markup from P, T and Columns, put into the document as it is. Plain text has to go
    // through P first.
    std::string body;
    std::vector<Want> want;
};

// Running text that fills its lines to the margin, as a notice's paragraph does.
const char* kRunning =
    "某某市机关事务管理局委托某某招标咨询有限公司对下列项目进行公开征集，确定入围供应商并与之订立框架协议。本次征集不接受联合体，"
    "入围供应商数量不超过八家，框架协议有效期两年，有效期内各采购单位按确定成交供应商的规则直接选定，不再另行组织采购活动。";

// To add a case, give it a name that can be recognized in a failure message, since that name and
// the file extension are what identify it there. The same expectations apply to the PDF and to the
// .docx, so a value must hold whether or not the layout wraps a line. Cases with kRunning use this
// on purpose: its long paragraph fills lines to the margin, and the wrapped name must still come
// out whole.
std::vector<Case> cases() {
    // Puts a chapter heading above the lines under test. Cases about covers, data sheets or other
    // kinds of documents bring their own opening lines instead, because there the surroundings are
    // part of the shape.
    const std::string notice = P("第一章 招标公告");
    // Some values are worked out rather than copied. Three lots of 620000, 540000 and 180000 give
    // 1340000, with a label that says it is a sum; 4386.27万元 gives 43862700; 下午2:30 gives 14:30.
    // An opening "同投标截止时间" takes the deadline's time, but "同投标截止时间后30分钟" must give no opening time
    // rather than the deadline itself. "4000 00元" must give nothing, neither 4000 nor 400000,
    // while a clean budget further down is still found.
    return {
        {"heading names the fields over the lines that hold them",
         notice + P("四、提交投标文件截止时间、开标时间和地点") + P("1.提交投标文件截止时间：2026年3月18日09时30分（北京时间）") +
             P("2.投标地点（网址）：政府采购云平台") + P("3.开标时间：2026年3月18日09时30分（北京时间）"),
         {{"bidDeadline", "2026-03-18T09:30:00"}, {"openTime", "2026-03-18T09:30:00"}}},
        {"opening at the deadline",
         notice + P("七、投标截止时间、开标时间和地点") + P("1.投标文件递交截止时间：2026 年 1 月 23 日 14 时 30 分整。") +
             P("2.开标时间：同投标文件递交截止时间。") + P("3.投标文件递交地址：请登陆采购服务平台上传投标文件。"),
         {{"bidDeadline", "2026-01-23T14:30:00"}, {"openTime", "2026-01-23T14:30:00"}}},
        {"递送截止时间", notice + P("投标文件递送截止时间：2026年4月2日10:00，逾期送达的不予受理。"),
         {{"bidDeadline", "2026-04-02T10:00:00"}}},
        {"a date whose day a table cell split",
         P("第二部分 投标须知前附表") +
             T({{"项号", "内容", "说明与要求"},
                {"12", "投标文件递交地点及截止时间", "投标截止日期和时间：2026 年 1 月 23 日 14 时 30 分整 投标文件递交地点：采购服务平台"}}),
         {{"bidDeadline", "2026-01-23T14:30:00"}}},
        {"投标截止日期和时间",
         P("第二部分 投标须知前附表") + P("12 投标文件递交地点及截止时间") + P("投标截止日期和时间：2026 年 1 月 23 日 14 时 30 分整"),
         {{"bidDeadline", "2026-01-23T14:30:00"}}},
        {"date wrapped after its year",
         notice + P("6.投标文件的递交") +
             P("6.1本次采购采用线下开标，投标文件递交的截止时间(投标截止时间，下同)为 2026 年\n01 月 23 日 09 时 30 分，地点为：某某城投大厦6楼开标室。"),
         {{"bidDeadline", "2026-01-23T09:30:00"}}},
        {"timetable printed as two columns",
         P("某某燃气有限公司2026年度短信息业务服务项目") + P("招标文件") + P("时间安排表") +
             Columns({"招标文件下载截止时间", "投标截止时间", "投标人要求澄清招标文件", "的截止时间", "投标保证金截止时间"},
                     {"2026年01月20日23时59分", "2026年01月23日09时30分", "2026年01月18日16时00分", "2026年01月22日15时00分"}),
         {{"bidDeadline", "2026-01-23T09:30:00"}, {"openTime", ""}}},
        {"spaced labels of the cover",
         P("2026年专项抽查服务采购项目") + P("招标文件") + P("采   购   人：某某省市场监督管理局") +
             P("采购代理机构：某某工程咨询有限公司"),
         {{"purchaser", "某某省市场监督管理局"}, {"agency", "某某工程咨询有限公司"}}},
        {"blocks of the buyer's details",
         notice + P("七、对本次采购提出询问、质疑、投诉，请按以下方式联系") + P("1.采购人信息") + P("名    称：某某市第二人民医院") +
             P("地    址：某某市学院西路1号") + P("传    真：/") + P("2.采购代理机构信息") + P("名    称：某某国际招投标有限公司") +
             P("地    址：某某市文三路90号"),
         {{"purchaser", "某某市第二人民医院"}, {"agency", "某某国际招投标有限公司"}}},
        {"blocks whose lines are numbered items",
         notice + P("十、联系方式") + P("1.采购人信息：") + P("（1）名称：某某大学附属口腔医院") + P("（2）地址：某某市府东路8号") +
             P("2.采购代理机构信息：") + P("（1）名称：某某建设项目管理有限公司") + P("（2）联系人：王工"),
         {{"purchaser", "某某大学附属口腔医院"}, {"agency", "某某建设项目管理有限公司"}}},
        {"招标代理 and 招标单位 with their numbers",
         notice + P("九、业务咨询：") + P("1.招标单位：某某城投集团有限公司") + P("地点：某某市东升西路1581号") +
             P("2.招标代理：某某房地产估价有限公司") + P("联系人：成女士 联系电话：0573-82058132"),
         {{"purchaser", "某某城投集团有限公司"}, {"agency", "某某房地产估价有限公司"}}},
        {"name followed by its role",
         notice + P("某某城投集团有限公司（招标人）对某某基地电脑设备采购安装项目进行公开招标，欢迎合格的投标人参加。"),
         {{"purchaser", "某某城投集团有限公司"}}},
        {"a role named after 以下简称",
         notice + P("某某市第一人民医院（以下简称“采购人”）委托某某招标咨询有限公司（以下简称“采购代理机构”）对下列项目进行公开招标。"),
         {{"purchaser", "某某市第一人民医院"}, {"agency", "某某招标咨询有限公司"}}},
        {"a works tender's name and a code's bracketed label",
         P("某某市沿江东路改建工程施工招标文件") + P("工程名称：某某市沿江东路改建工程") + P("项目编号（采购计划编号）：AQ-2026-0318") +
             P("开标时间：同投标截止时间后30分钟"),
         {{"projectName", "某某市沿江东路改建工程"}, {"projectCode", "AQ-2026-0318"}, {"openTime", ""}}},
        {"seal note before the name", P("招标文件备案页") + P("招标人：（盖章） 某某县水务集团有限公司"),
         {{"purchaser", "某某县水务集团有限公司"}}},
        {"seal note after the name", P("采购单位：某某县教育局（盖单位公章）") + P("日期：2025年12月"),
         {{"purchaser", "某某县教育局"}}},
        {"a yearly budget says so", notice + P("资金情况：预算923680元/年，超过预算的报价将被拒绝。"),
         {{"budgetYuan", "923680", "预算金额（每年）"}}},
        {"mixed brackets in the ceiling's label",
         notice + P("2.1招标控制价（最高投标限价):400000 元，最高投标单价：0.0344元/条。"), {{"priceCapYuan", "400000"}}},
        {"ceilings of several lots on one line give their total, labelled so, never lot 1's",
         notice + P("预算金额（元）：620000；540000；180000") + P("最高限价（元）：620000；540000；180000"),
         {{"budgetYuan", "1340000", "预算金额（3个标项合计）"}, {"priceCapYuan", "1340000", "最高限价（3个标项合计）"}}},
        {"a number the layout split is no amount", P("以自合同签订之日起1年或服务金额达到本项目采购总预算4000 00元为合同中止。"),
         {{"budgetYuan", ""}}},
        {"the next budget after a split number",
         P("以自合同签订之日起1年或服务金额达到本项目采购总预算4000 00元为合同中止。") + P("4、本项目采购总预算40万元。"),
         {{"budgetYuan", "400000"}}},
        {"deposit only in words", notice + P("六、投标保证金") + P("1.投标保证金金额：人民币大写：肆万元。"),
         {{"depositYuan", "40000"}}},
        {"the estimate's table column",
         notice + P("三、招标内容及需求") +
             T({{"标项", "招标内容", "交货安装期", "招标估算（万元）"}, {"1", "某某基地电脑设备采购安装项目", "20 日历天", "248.6260"}}),
         {{"budgetYuan", "2486260"}}},
        {"Latin words in a name keep no layout spaces", notice + P("二、招标项目：运河湾 AI 漫剧基地电脑设备采购安装项目"),
         {{"projectName", "运河湾AI漫剧基地电脑设备采购安装项目"}}},
        {"a name ends at its field",
         P("项目名称:某某燃气有限公司2026年度短信息业务服务项目（技术资信标/商务标）投标人： （加盖单位章）法定代表人或其委托代理人：（签字或盖章）"),
         {{"projectName", "某某燃气有限公司2026年度短信息业务服务项目"}}},
        {"the name in full over the cover's short one",
         P("公开招标采购文件") + P("项目编号：0625-25215B86-5") + P("项目名称：荧光定量PCR仪等实验设备") + P("第一章 招标公告") +
             P("项目名称：某某省中医院荧光定量PCR仪等实验设备项目"),
         {{"projectName", "某某省中医院荧光定量PCR仪等实验设备项目"}, {"projectCode", "0625-25215B86-5"}}},
        {"a header row names its columns and holds no value",
         P("开标一览表") + T({{"序号", "项目名称", "计量单位", "数量"}, {"1", "某某短信息业务服务项目", "条", "1"}}) +
             T({{"标段", "投资估算（万元）"}, {"一标段", "5000"}}),
         {{"projectName", ""}, {"budgetYuan", ""}}},
        // The labels of the other ways of buying: an inquiry, a selection, a consultation, a negotiation.
        {"an inquiry's labels",
         P("询价通知书") + P("询价编号：XCSW-XJ-2026-019") + P("询价单位：某某水务集团有限公司") +
             P("报价截止时间：2026/03/18 10:00") + P("本项目不收取保证金。"),
         {{"projectCode", "XCSW-XJ-2026-019"}, {"purchaser", "某某水务集团有限公司"}, {"bidDeadline", "2026-03-18T10:00:00"},
          {"depositYuan", ""}}},
        {"a selection's labels",
         P("比 选 文 件") + P("比选编号：HTJT-BX-2026-05") + P("一、比选邀请") + P("比选人：某某交通集团有限公司") +
             P("三、比选申请文件的递交") + P("递交截止时间：2026年3月27日下午2:30") + P("比选申请文件开启时间：同递交截止时间") +
             P("四、比选保证金") + P("比选保证金：人民币壹万伍仟元（15000元），须以转账方式缴纳。"),
         {{"projectCode", "HTJT-BX-2026-05"}, {"purchaser", "某某交通集团有限公司"}, {"bidDeadline", "2026-03-27T14:30:00"},
          {"openTime", "2026-03-27T14:30:00"}, {"depositYuan", "15000"}}},
        {"a bidding's labels",
         P("某某市人民医院医疗设备采购项目竞价公告") + P("竞价编号：JJ-2026-088") + P("二、拦标价：人民币58万元") +
             P("三、竞价截止时间：2026年5月6日10:00") + P("四、竞标保证金：人民币伍仟元整") +
             P("五、开标时间：投标截止时间同一时间"),
         {{"projectCode", "JJ-2026-088"}, {"priceCapYuan", "580000"}, {"bidDeadline", "2026-05-06T10:00:00"},
          {"depositYuan", "5000"}, {"openTime", "2026-05-06T10:00:00"}}},
        {"an amount in words after 为", notice + P("本项目招标控制价为人民币壹佰玖拾陆万元整。"),
         {{"priceCapYuan", "1960000"}}},
        {"a consultation's deposit", P("四 磋商保证金") + P("磋商保证金：人民币玖仟元整（¥9000.00），须于响应文件提交截止时间前到达指定账户。"),
         {{"depositYuan", "9000"}}},
        {"a deadline in Chinese numerals and a deposit in words before a comma",
         P("第二节 响应文件的提交") + P("响应文件提交截止时间：二〇二六年三月二十日上午九时三十分") + P("第三节 谈判保证金") +
             P("谈判保证金：人民币贰万元整，以银行转账方式于响应文件提交截止时间前缴纳。"),
         {{"bidDeadline", "2026-03-20T09:30:00"}, {"depositYuan", "20000"}}},
        {"the role a sentence gives",
         P("1.招标条件") + P("本招标项目某某新区文化中心工程设计已由某某新区管委会批准，招标人为某某新区城市建设投资有限公司，项目已具备招标条件。"),
         {{"purchaser", "某某新区城市建设投资有限公司"}}},
        {"an opening at the deadline in the data sheet's cell",
         P("投标人须知前附表") +
             T({{"条款号", "条款名称", "编列内容"}, {"4.2.1", "投标截止时间", "2026年3月25日9时30分"},
                {"5.1", "开标时间和地点", "开标时间：同投标截止时间\n开标地点：同递交投标文件地点"}}),
         {{"bidDeadline", "2026-03-25T09:30:00"}, {"openTime", "2026-03-25T09:30:00"}}},
        {"other roles' words stay empty",
         notice + P("履约保证金：合同金额的10%。") + P("质量保证金：结算价的3%。") + P("招标人为保证工程质量，将组织现场踏勘。") +
             P("开启时间：另行通知"),
         {{"depositYuan", ""}, {"purchaser", ""}, {"openTime", ""}}},
        // A label is a way of buying's word and a field's word: 征集编号, 遴选人, 征集单位 …
        {"a framework call's cover",
         P("某某市2026年度公务用车定点保险服务框架协议采购项目") + P("框架协议采购征集文件") + P("征集编号：JG-KJ-2026-07") +
             P("征 集 人：某某市机关事务管理局") + P("代理机构：某某招标咨询有限公司"),
         {{"projectCode", "JG-KJ-2026-07"}, {"purchaser", "某某市机关事务管理局"}, {"agency", "某某招标咨询有限公司"}}},
        {"a selection's data sheet",
         P("遴选须知前附表") + T({{"条款名称", "内容"}, {"遴选人", "某某区人民医院"}, {"遴选编号", "QRY-LX-2026-11"},
                                   {"遴选代理机构", "某某项目管理有限公司"}, {"遴选申请人", "符合资格条件的法人"}}),
         {{"purchaser", "某某区人民医院"}, {"projectCode", "QRY-LX-2026-11"}, {"agency", "某某项目管理有限公司"}}},
        {"the supplier's and the agency's labels are no purchaser's",
         P("响应文件封面") + P("响应人：某某信息技术有限公司") + P("竞价人：某某科技有限公司") + P("供应商：某某网络有限公司") +
             P("征集代理机构：某某国际招标有限公司"),
         {{"purchaser", ""}, {"agency", "某某国际招标有限公司"}}},
        // One label names two fields: each part by its shape.
        {"name and code after one colon", notice + P("一、项目名称及编号：某某区智慧食堂改造项目（编号：ZH-2026-07）"),
         {{"projectName", "某某区智慧食堂改造项目"}, {"projectCode", "ZH-2026-07"}}},
        {"name and code in the next cell, split by a slash",
         P("谈判须知前附表") + T({{"序号", "内容", "说明与要求"}, {"3", "项目名称及编号", "某某县人民医院门诊楼改造工程 / YX-GC-2026-15"}}),
         {{"projectName", "某某县人民医院门诊楼改造工程"}, {"projectCode", "YX-GC-2026-15"}}},
        {"the code in the name's last brackets",
         P("采购须知前附表") + T({{"项目", "内容"}, {"项目名称、编号", "某某学院（东校区）实验室设备采购项目（HB-ZC-2026-009）"}}),
         {{"projectName", "某某学院（东校区）实验室设备采购项目"}, {"projectCode", "HB-ZC-2026-009"}}},
        {"a column named so, and a value without a code, give neither",
         P("分包一览表") + T({{"序号", "项目名称及编号", "预算（万元）"}, {"1", "某某中学教学楼维修 / ZX-01", "80"}}) +
             P("项目名称及编号：某某中学（二期）改造"),
         {{"projectName", ""}, {"projectCode", ""}}},
        // Money after a currency mark without 元, and a breakdown in brackets.
        {"a deposit after ¥ with thousands commas",
         P("谈判须知前附表") + T({{"序号", "内容", "说明与要求"}, {"5", "谈判保证金", "¥5,000，须从供应商基本账户转出"}}),
         {{"depositYuan", "5000"}}},
        {"an amount after ￥ and 人民币 without 元",
         notice + P("三、采购预算：人民币 1,860,000.00") + P("四、磋商保证金：￥3,500.00（大写：叁仟伍佰元整）"),
         {{"budgetYuan", "1860000"}, {"depositYuan", "3500"}}},
        {"a ceiling with its breakdown in brackets",
         P("投标人须知前附表") + T({{"条款号", "条款名称", "编列内容"}, {"10.2", "最高投标限价", "人民币4386.27万元（其中设计费148.50万元）"}}),
         {{"priceCapYuan", "43862700"}}},
        {"a breakdown's amounts are never the ceiling",
         notice + P("最高限价：¥980,000.00（其中设备费760,000.00元，安装费220,000.00元）"), {{"priceCapYuan", "980000"}}},
        // A name its field line wraps: the cover's title shows where it ends (the PDF
        // breaks the field line at the margin; the .docx keeps it one line).
        {"a notice's name wrapped before its last words",
         P("某某市二〇二六至二〇二七年度公务用车定点维修及保养服务框架协议采购项目") + P("框架协议采购征集文件") + P("第一章 征集公告") +
             P(kRunning) + P("1．征集编号：JG-KJ-2026-021") +
             P("2．项目名称：某某市二〇二六至二〇二七年度公务用车定点维修及保养服务框架协议采购项目") + P("3．采购预算：3000000.00元"),
         {{"projectName", "某某市二〇二六至二〇二七年度公务用车定点维修及保养服务框架协议采购项目"}}},
        {"a data line's name wrapped inside its words",
         P("某某省人民医院门诊医技综合楼智能化弱电系统集成及运行维护服务采购项目") + P("竞争性磋商文件") + P(kRunning) +
             P("（二）本次招标项目名称：某某省人民医院门诊医技综合楼智能化弱电系统集成及运行维护服务采购项目") +
             P("（三）项目编号：SRYY-CS-2026-33"),
         {{"projectName", "某某省人民医院门诊医技综合楼智能化弱电系统集成及运行维护服务采购项目"}}},
        {"a name that ends on its line takes nothing from the cover",
         P("某某县第三中学学生食堂改造工程施工项目") + P("招标文件") + P(kRunning) + P("工程名称：某某县第三中学学生食堂改造工程") +
             P("施工项目经理须具备二级注册建造师执业资格。"),
         {{"projectName", "某某县第三中学学生食堂改造工程"}}},
        // The data sheet of the national model bid documents: clause number, clause name, its content; a
        // party's cell holds its name with its address and contact, the deposit's its form and its amount.
        {"the model data sheet's parties, deadline and deposit",
         P("第二章 投标人须知") + P("投标人须知前附表") +
             T({{"条款号", "条款名称", "编列内容"},
                {"1.1.2", "招标人", "名称：北岭市交通运输局\n地址：北岭市朝阳路66号\n联系人：钱工\n电话：0571-86001234"},
                {"1.1.3", "招标代理机构", "名称：北岭正衡工程咨询有限公司\n地址：北岭市解放路8号\n联系人：孙工"},
                {"1.1.4", "招标项目名称", "北岭市G320国道北岭段大中修工程"},
                {"1.3.1", "招标范围", "本次招标范围为施工图所示的全部内容"},
                {"3.4.1", "投标保证金", "投标保证金的形式：银行保函或电汇\n投标保证金的金额：人民币伍万元整"},
                {"4.2.1", "投标截止时间", "2027年4月8日9时30分"},
                {"5.1", "开标时间和地点", "开标时间：同投标截止时间\n开标地点：北岭市公共资源交易中心"}}),
         {{"purchaser", "北岭市交通运输局"}, {"agency", "北岭正衡工程咨询有限公司"}, {"projectName", "北岭市G320国道北岭段大中修工程"},
          {"depositYuan", "50000"}, {"depositForm", "银行保函或电汇"}, {"bidDeadline", "2027-04-08T09:30:00"},
          {"openTime", "2027-04-08T09:30:00"}}},
        // The open-tender notice of the finance ministry's model: the heading names the deadline and the
        // opening over a line with the time alone; "获取招标文件" has times of its own.
        {"the ministry model's notice",
         P("第一章 招标公告") + P("一、项目基本情况") + P("项目编号：DLZC-2027-036") + P("项目名称：东岭县中小学校园安防设备采购项目") +
             P("预算金额：186.5万元") + P("最高限价（如有）：186.5万元") + P("三、获取招标文件") +
             P("时间：2027年2月10日至2027年2月17日，每天上午9:00至12:00") +
             P("四、提交投标文件截止时间、开标时间和地点") + P("2027年03月03日 09点30分（北京时间）") +
             P("地点：东岭县公共资源交易中心开标三室"),
         {{"projectCode", "DLZC-2027-036"}, {"projectName", "东岭县中小学校园安防设备采购项目"}, {"budgetYuan", "1865000"},
          {"priceCapYuan", "1865000"}, {"bidDeadline", "2027-03-03T09:30:00"}, {"openTime", "2027-03-03T09:30:00"}}},
        // The ministry model's data sheet: a numbered row per item, the ceiling by lot, no deposit.
        {"the ministry model's data sheet",
         P("第二章 投标人须知") + P("投标人须知前附表") +
             T({{"序号", "条款名称", "内容及要求"},
                {"1", "采购人", "名 称：东岭县卫生健康局\n地 址：东岭县人民路2号\n联系方式：0571-63001122"},
                {"2", "采购代理机构", "名 称：东岭明诚招标代理有限公司\n联系方式：0571-63005566"},
                {"3", "项目编号", "DLWJ-2027-008"},
                {"4", "投标保证金", "本项目不收取投标保证金"},
                {"5", "投标截止时间", "2027年3月20日14:30"}}),
         {{"purchaser", "东岭县卫生健康局"}, {"agency", "东岭明诚招标代理有限公司"}, {"projectCode", "DLWJ-2027-008"},
          {"depositYuan", ""}, {"bidDeadline", "2027-03-20T14:30:00"}}},
        {"what a tender does not state stays empty",
         notice + P("9.投标保证金") + P("本项目不收取投标保证金。") + P("1.本项目采购单价控制价：12.55元/条。") +
             P("招标代理服务费：由成交供应商支付，按差额定率累进法收取。") + P("5.1开标时间和地点") + P("见投标人须知前附表"),
         {{"depositYuan", ""}, {"priceCapYuan", ""}, {"agency", ""}, {"openTime", ""}}},
    };
}

// Facts a tender states as parts and a whole, in tables of label and value pairs,
// under bilingual labels or a heading that names them: the whole or nothing, never a part.
std::vector<Case> whole_cases() {
    // Same heading as in cases(), repeated because the one there is local to that function.
    const std::string notice = P("第一章 招标公告");
    // The amounts are chosen so that a part can't pass for the whole: 96.50 and 23.50 beside a
    // stated 120.00万元 must give 1200000, and 150 and 90 beside 240万元 must give 2400000. Where the
    // text names 设备费38万元 and 安装费6万元 without a total, the answer is empty, not 440000. A heading
    // fills just the fields it names: over the deadline alone it leaves the opening time empty,
    // and the other way round.
    return {
        {"a ceiling as two fees and their sum in the data sheet's cell",
         P("投标人须知前附表") + T({{"条款号", "条款名称", "编列内容"},
                                    {"3.2.4", "最高投标限价", "监理费：96.50万元；检测费：23.50万元；合计：120.00万元"}}),
         {{"priceCapYuan", "1200000"}}},
        {"lots and their total in a sentence",
         notice + P("三、最高限价：一标段人民币150万元，二标段人民币90万元，共计人民币240万元。"),
         {{"priceCapYuan", "2400000"}}},
        {"parts without a total stay empty", notice + P("2.采购预算：设备费38万元、安装费6万元。"),
         {{"budgetYuan", ""}}},
        {"a total stated first keeps its amount",
         notice + P("最高投标限价：总价860000元，其中勘察费260000元，设计费600000元。"), {{"priceCapYuan", "860000"}}},
        // Tables of labels beside their values: the first row is values, though the reader marks it a header.
        {"a notice written as one four-column table",
         P("西塘河堤防加固工程施工招标公告") +
             T({{"工程名称", "西塘河堤防加固工程（第三标段）", "招标编号", "XTH-SG-2027-09"},
                {"招标人", "西塘镇人民政府", "招标代理", "西塘明德工程咨询有限公司"},
                {"最高投标限价", "1,280,000.00元", "投标保证金", "2.5万元"},
                {"投标截止时间", "2027年4月2日9:30", "开标时间", "同投标截止时间"}}),
         {{"projectName", "西塘河堤防加固工程（第三标段）"}, {"projectCode", "XTH-SG-2027-09"}, {"purchaser", "西塘镇人民政府"},
          {"agency", "西塘明德工程咨询有限公司"}, {"priceCapYuan", "1280000"}, {"depositYuan", "25000"},
          {"bidDeadline", "2027-04-02T09:30:00"}, {"openTime", "2027-04-02T09:30:00"}}},
        {"a comparison's cover table of two columns",
         P("南岭交通集团有限公司") + P("比选文件") +
             T({{"比选项目", "南岭大道沿线绿化提升养护服务"}, {"比选编号", "NLJT-BX-2027-03"}, {"比选人", "南岭交通集团有限公司"},
                {"联系人", "罗工"}}),
         {{"projectName", "南岭大道沿线绿化提升养护服务"}, {"projectCode", "NLJT-BX-2027-03"}, {"purchaser", "南岭交通集团有限公司"}}},
        {"a hiring's labels in a list",
         P("公开选聘公告") + P("选聘项目：东岭区2027年度财政投资评审服务") + P("选聘编号：DLCZ-XP-2027-02") + P("选聘单位：东岭区财政局"),
         {{"projectName", "东岭区2027年度财政投资评审服务"}, {"projectCode", "DLCZ-XP-2027-02"}, {"purchaser", "东岭区财政局"}}},
        {"a goods table's header names its columns",
         P("货物需求一览表") + T({{"项目名称", "规格参数"}, {"办公桌", "1.6米，板式"}, {"会议椅", "钢架，网布"}, {"文件柜", "钢制"}}),
         {{"projectName", ""}}},
        // Labels with their English after them in brackets.
        {"bilingual labels",
         P("招 标 文 件") + P("招标编号（Tender No.）：0733-2761HB0018") + P("项目名称（Project Name）：东岭大学冷冻电镜采购项目") +
             P("招标机构（Bidding Agency）：东岭国际招标有限公司"),
         {{"projectCode", "0733-2761HB0018"}, {"projectName", "东岭大学冷冻电镜采购项目"}, {"agency", "东岭国际招标有限公司"}}},
        {"bilingual labels of the times, the money and the buyer",
         notice + P("招标人（Purchaser / Employer）：东岭市第一人民医院") + P("预算金额（Budget）：人民币320万元") +
             P("投标保证金（Bid Security）：人民币叁万元整") + P("投标截止时间（Bid Deadline）：2027年5月6日9:30") +
             P("开标时间（Bid Opening Time）：2027年5月6日9:30"),
         {{"purchaser", "东岭市第一人民医院"}, {"budgetYuan", "3200000"}, {"depositYuan", "30000"},
          {"bidDeadline", "2027-05-06T09:30:00"}, {"openTime", "2027-05-06T09:30:00"}}},
        // The buyer's money under other names; where it comes from is no amount.
        {"项目经费 for the budget", notice + P("二、项目经费：人民币叁拾陆万元（¥360,000.00）。"), {{"budgetYuan", "360000"}}},
        {"采购资金 in a cell, 资金来源 beside it",
         P("采购需求") + T({{"资金来源", "财政资金120万元"}, {"采购资金", "58万元"}, {"服务期", "一年"}}), {{"budgetYuan", "580000"}}},
        {"经费预算 after a number", notice + P("3.经费预算：12.8万元，超出的报价无效。"), {{"budgetYuan", "128000"}}},
        // A heading names the fields; the line under it is only their time.
        {"a heading over the time of the deadline and the opening",
         notice + P("四、提交投标文件截止时间、开标时间和地点") + P("2027年3月9日9时30分（北京时间）") + P("地点：东岭市政府采购电子交易平台"),
         {{"bidDeadline", "2027-03-09T09:30:00"}, {"openTime", "2027-03-09T09:30:00"}}},
        {"a heading over the deadline alone",
         notice + P("五、响应文件递交截止时间") + P("2027年4月1日上午10:00") + P("六、其他事项") + P("无。"),
         {{"bidDeadline", "2027-04-01T10:00:00"}, {"openTime", ""}}},
        {"a heading over the opening alone",
         notice + P("七、开标时间") + P("2027年4月1日14时00分") + P("八、联系方式"), {{"openTime", "2027-04-01T14:00:00"}, {"bidDeadline", ""}}},
        {"a span under a heading is no time",
         notice + P("三、获取招标文件") + P("2027年1月5日9:00至2027年1月12日17:00") + P("四、提交投标文件截止时间、开标时间和地点") +
             P("另行通知"),
         {{"bidDeadline", ""}, {"openTime", ""}}},
        {"where the money comes from is no budget", notice + P("资金来源：省级补助资金120万元") + P("项目资金来源：自筹"),
         {{"budgetYuan", ""}}},
    };
}

// Returns the value of the first fact with that key, in the order the scan lists them; a second
// fact of the same key would not be seen by the comparison. Tests read every expected value
// through this function, so the order of kf.facts matters to them.
std::string fs_fact(const rules::KeyFacts& kf, const std::string& key, std::string* label = nullptr) {
    for (const auto& f : kf.facts)
        if (f.key == key) {
            // Written only on a match. When the key is missing, the caller's string keeps what it
            // held, so it should be passed in empty.
            if (label) *label = f.label;
            return f.value;
        }
    // An empty string stands for a missing fact, which lets a case write "" for "no such fact" and
    // go through the same comparison as any other value. A fact that exists with an empty value
    // looks the same here.
    return "";
}

}  // namespace fact_shapes_test



// Runs the whole path for each case: markup, LibreOffice, the product's reader, the rule scan.
// Setup, conversion and reading use ASSERT, as nothing after them makes sense without their result
// and a failure there ends the test. The facts use EXPECT, so one run shows all wrong values
// across the cases.
TEST(FactShapes, EachShapeAsLibreOfficeWritesIt) {
    // Checked before anything else is set up. GTEST_SKIP leaves the test at once, so a machine
    // without LibreOffice reports a skip instead of a failure for each document.
    if (!vorla_test::have_program("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    // The resource directory is set before the binding is requested on the next line. Keep that
    // order, and keep both ahead of the first PDF that is read.
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    fs::path dir = vorla_test::make_temp_dir("vorla-fact-shapes");
    auto all = fact_shapes_test::cases();
    // The further cases go to the end of the same list, so one conversion and one loop serve both.
    // Moving them is fine because the vector from whole_cases() is a temporary that lives just as
    // long as this loop.
    for (auto& c : fact_shapes_test::whole_cases()) all.push_back(std::move(c));
    std::vector<std::string> documents;
    // Closes the three elements that kShapeHead leaves open. One document is added per case in the
    // same order, so documents[i] belongs to all[i]; skipping a case here would shift the results
    // of those after it.
    for (const auto& c : all) documents.push_back(std::string(fact_shapes_test::kShapeHead) + c.body + "</office:text></office:body></office:document>\n");
    // The documents go to LibreOffice in one call instead of one per case. In "docx:MS Word 2007
    // XML" the part before the colon is the file extension and the part after it the name of the
    // export filter.
    auto made = vorla_test::soffice_convert_documents(dir, documents, {"pdf", "docx:MS Word 2007 XML"});
    // The index ties the two lists together: made[i] holds the files converted from all[i].
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const auto& file : made[i]) {
            // An empty path means there is no file to read for this case, and the test stops here
            // with the case's name before the reader is called.
            ASSERT_FALSE(file.empty()) << all[i].name;
            auto doc = extract::extract_document(file);
            // Has to come before *doc is used below, since the document is there only when reading
            // succeeded; otherwise the message shows the reader's error.
            ASSERT_TRUE(doc.ok()) << all[i].name << ": " << doc.error();
            auto kf = rules::scan_key_facts(*doc);
            // Every quote stands on its page as written: never a header and its cell, or a label and its date, joined.
            for (const auto& f : kf.facts) {
                // Compares the raw quote, not the normalized value, which often isn't on the page:
                // for "2026年3月27日下午2:30" the value is 2026-03-27T14:30:00. It runs over all facts
                // of the scan, so a case can fail here on a fact its `want` list never mentions.
                EXPECT_TRUE(vorla_test::quote_on_page(*doc, f.anchor, f.raw)) << all[i].name << " (" << file.extension() << ") " << f.key << ": «" << f.raw << "»";
            }
            for (const auto& w : all[i].want) {
                // Declared inside the loop so that it starts empty for each expectation. A label
                // left from the one before could otherwise make a missing fact look labelled.
                std::string label;
                // This call also fills `label`, so it must stay ahead of the label check. The
                // first page's text is added to the message because a wrong value often comes from
                // how the reader laid out the lines, and gtest builds that message only on
                // failure.
                EXPECT_EQ(fact_shapes_test::fs_fact(kf, w.key, &label), w.value)
                    << all[i].name << " (" << file.extension() << ") " << w.key << "\n" << doc->pages.front().text;
                // Tests the first character: a label of "" means the case doesn't care about it.
                // For 预算923680元/年 the number alone could pass for the whole budget, so the case
                // also demands 预算金额（每年）.
                if (*w.label) EXPECT_EQ(label, w.label) << all[i].name << " " << w.key;
            }
        }
    }
    std::error_code ec;
    // The error_code overload doesn't throw, so a file that can't be removed does not fail a test
    // whose checks have passed.
    fs::remove_all(dir, ec);
}

// The value steps on their own: a day the layout split is no day, ISO dates keep
// their time; a yearly amount is the label's, a unit price after the amount is
// another field's.
TEST(FactShapes, ValueSteps) {
    using rules::ValueKind;
    // In the first row "1 月 2 3 14 时" could be read as day 2, 3 or 23, so no date may come out,
    // while the same text with "23 日" gives one. 下午二时半 is 2 + 12 hours and 30 minutes, so 14:30. A
    // date without a time stays "2026-03-05" with no time part added. Month 十三 is refused, and
    // 第三十日内 is a period, not a date.
    const std::pair<const char*, std::optional<std::string>> dates[] = {
        {"2026 年 1 月 2 3 14 时 30 分", std::nullopt},
        {"2026 年 1 月 23 日 14 时 30 分", "2026-01-23T14:30:00"},
        {"2024-05-10 09:30", "2024-05-10T09:30:00"},
        {"2026年1月22日9点30分00秒", "2026-01-22T09:30:00"},
        {"二〇二六年三月二十日上午九时三十分", "2026-03-20T09:30:00"},
        {"二〇二六年四月八日下午二时半", "2026-04-08T14:30:00"},
        {"二〇二六年三月五日", "2026-03-05"},
        {"2026年9月10日上午九时三十分", "2026-09-10T09:30:00"},
        {"二〇二六年十三月五日", std::nullopt},
        {"第三十日内", std::nullopt},
    };
    // Both sides are optionals, so a row with std::nullopt passes only when no value comes back;
    // an empty string would fail it.
    for (const auto& [text, want] : dates) EXPECT_EQ(rules::normalize_fact_value(ValueKind::DateTime, text), want) << text;
    // The texts are what follows a label, and the answer says whether the amount there is the
    // label's own. 元/年 is accepted, 元/条 is not, with either the ASCII or the full-width slash. A
    // unit price later in the text does no harm: 400000元 comes first and 0.0344元/条 belongs to the
    // next field. The last row does hold an amount, 贰万元, but begins with a comma, so it continues
    // a sentence and is refused.
    const std::pair<const char*, bool> amounts[] = {
        {"923680元/年，超过预算的报价将被拒绝", true},
        {"400000元，最高投标单价：0.0344元/条", true},
        {"12.55元/条", false},
        {"8.60元／条", false},
        {"按差额定率累进法收取", false},
        {"人民币贰万元整，以银行转账方式缴纳", true},
        {"，按贰万元计取", false},
    };
    for (const auto& [text, sound] : amounts) EXPECT_EQ(rules::amount_belongs_to_label(text), sound) << text;
    // 壹佰玖拾陆万 is 196 times 10000, so 1960000. The second row states one amount twice, in words and
    // in figures, and must give 250000, not a sum of both. 5% is a share of another amount, so it
    // has no value in yuan.
    const std::pair<const char*, std::optional<std::string>> money[] = {
        {"壹佰玖拾陆万元整", "1960000"},
        {"人民币贰拾伍万元整（¥250,000.00）", "250000"},
        {"合同金额的5%", std::nullopt},
    };
    // The same function as for the dates; the ValueKind argument decides how the text is read, so
    // a new row has to go into the table of its kind.
    for (const auto& [text, want] : money) EXPECT_EQ(rules::normalize_fact_value(ValueKind::Money, text), want) << text;
}
