// Key facts a tender states without their labels: the project, the buyer and
// its agency in the notice's sentence or heading and on the cover, the deadline
// and the opening in the sentence that says when bids are due, a ceiling given
// as the budget. Each case a small document LibreOffice writes and saves as PDF
// and as .docx, read back by the product's readers; what another step's time,
// a form's example or a no-project object says stays empty, and a label wins.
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

namespace fact_prose_test {

// One paragraph per line of the text; `big` sets it as a cover's title.
std::string Para(const std::string& text, bool big = false) {
    // The text is escaped because it is pasted into XML, where a bare ampersand or angle bracket
    // would make the whole document unreadable. The style name must match one that kHead declares:
    // "Title" is centred, bold and 22pt. Without `big` no style is named, so the paragraph takes
    // the 11pt default, and a cover's title stands out by size alone when the page is read back.
    return std::string("<text:p") + (big ? " text:style-name=\"Title\"" : "") + ">" + vorla_test::xml_escape(text) + "</text:p>\n";
}
// Builds a first page on which everything in `title` is large and stands above everything in
// `rest`. A case that needs the document's word over the project's name, such as 竞争性磋商文件 over
// 东岭县城乡环卫一体化服务项目, therefore puts both in `title`, in that order. A buyer's line is large when it
// belongs to the title block and plain when it stands under it, so the choice of list is part of
// what a case tests.
std::string Cover(std::initializer_list<std::string> title, std::initializer_list<std::string> rest) {
    std::string s;
    // One paragraph for each entry, never joined: a name split over entries, like 北岭市城区 /
    // 老旧供水管网更新改造 / 工程（一期）, reaches the readers as separate lines, and they have to put it together
    // again.
    for (const auto& t : title) s += Para(t, true);
    for (const auto& r : rest) s += Para(r);
    // An empty paragraph whose style breaks the page after it. Whatever a case appends to the
    // cover then starts on a new page, so a chapter heading such as 第一章 招标公告 can't be taken for a
    // line of the cover.
    return s + "<text:p text:style-name=\"Break\"/>\n";
}

// The start of a flat OpenDocument text, a single XML file with no zip container. It leaves three
// elements open (document, body and text), and the test closes them after each case's body. The
// styles "Title" and "Break" are used by name in Para and Cover, so a rename here must be made
// there too. The font is set for both Western and Asian text, and the language is Chinese, so that
// figures and characters in one line share a typeface.
const char* kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Noto Sans CJK SC" svg:font-family="'Noto Sans CJK SC'"/></office:font-face-decls>
<office:styles><style:default-style style:family="paragraph"><style:text-properties style:font-name="Noto Sans CJK SC" style:font-name-asian="Noto Sans CJK SC" fo:font-size="11pt" style:font-size-asian="11pt" fo:language="zh" fo:country="CN" style:language-asian="zh" style:country-asian="CN"/></style:default-style></office:styles>
<office:automatic-styles>
<style:style style:name="Title" style:family="paragraph"><style:paragraph-properties fo:text-align="center" fo:margin-bottom="0.6cm"/><style:text-properties fo:font-size="22pt" style:font-size-asian="22pt" fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
<style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-after="page"/></style:style>
</office:automatic-styles>
<office:body><office:text>
)";

// One expected fact. Both members are bare pointers, which holds because cases() fills them from
// string literals only; a pointer into a temporary string would dangle once the list is returned.
struct Want {
    const char* key;
    const char* value;  // "": no fact of that key
};

// One document and what must be read from it. `name` serves only to tell the cases apart in
// failure messages, so it says which shape is tested and not what the document contains.
struct Case {
    const char* name;
    // Only the paragraphs, made by Para and Cover. The head and the closing elements are added in
    // the test, so a body is not a document by itself.
    std::string body;
    // Only the keys listed here are compared. A further fact that the scan finds passes unless its
    // quote is missing from the page, so a case that must rule out a key has to list it with an
    // empty value, as the lease cases do for budgetYuan and priceCapYuan.
    std::vector<Want> want;
};

std::vector<Case> cases() {
    // Many cases guard one another, so a changed rule should be checked against its neighbours.
    // With the heading alone, 南岭镇集镇污水管网延伸工程监理招标公告 loses its 监理; 西岭水库除险加固工程监理 keeps it, because the
    // cover sets that title over the bare word 招标文件. In the same way 施工 stays when the notice's
    // sentence has it inside the name before 已由, and goes when the sentence names the works alone.
    return {
        // The project's name.
        {"a notice's heading names the project",
         Para("东岭县人民医院门诊楼空调维保服务项目公开招标公告") + Para("一、项目基本情况") + Para("采购方式：公开招标"),
         {{"projectName", "东岭县人民医院门诊楼空调维保服务项目"}}},
        {"the buyer and the project of an inquiry's sentence",
         Para("第一章 采购公告") + Para("东岭县教育局就东岭县中小学课桌椅采购项目进行询价采购，欢迎符合条件的供应商参加。"),
         {{"projectName", "东岭县中小学课桌椅采购项目"}, {"purchaser", "东岭县教育局"}}},
        {"a buyer who entrusts an agency",
         Para("一、招标公告") +
             Para("受北沙市水务局（采购人）委托，北沙明衡招标咨询有限公司对北沙市城区供水管网改造工程进行公开招标，现邀请合格投标人投标。"),
         {{"projectName", "北沙市城区供水管网改造工程"}, {"purchaser", "北沙市水务局"}, {"agency", "北沙明衡招标咨询有限公司"}}},
        {"an agency that names itself before its buyer",
         Para("采购公告") + Para("西川市政府集中采购中心受西川市卫生健康委员会委托，对西川市基层医疗机构信息化升级项目进行竞争性磋商。"),
         {{"projectName", "西川市基层医疗机构信息化升级项目"}, {"purchaser", "西川市卫生健康委员会"}, {"agency", "西川市政府集中采购中心"}}},
        {"a lessor who entrusts an exchange",
         Para("招租公告") + Para("出租方南湾港务集团有限公司委托南湾产权交易有限公司，对南湾港客运站二层商业用房招租项目进行公开招租。") +
             Para("首年租金底价：人民币36万元，竞租人报价不得低于底价。"),
         {{"projectName", "南湾港客运站二层商业用房招租项目"}, {"purchaser", "南湾港务集团有限公司"},
          {"agency", "南湾产权交易有限公司"}, {"budgetYuan", ""}, {"priceCapYuan", ""}}},
        {"a hospital's selection in its own house",
         Para("遴选公告") + Para("根据医院工作需要，现对2027年度检验科体外诊断试剂采购项目进行院内遴选，请有意向的单位按要求报名。"),
         {{"projectName", "2027年度检验科体外诊断试剂采购项目"}, {"purchaser", ""}}},
        {"a cover's title over two lines and the buyer under the word",
         Cover({"西川市教育装备中心", "中小学实验室设备采购项目", "采 购 文 件"}, {"西川市教育装备中心", "二〇二六年十一月"}) +
             Para("第一章 采购邀请"),
         {{"projectName", "西川市教育装备中心中小学实验室设备采购项目"}, {"purchaser", "西川市教育装备中心"}}},
        {"a cover's title in one line with its document word",
         Cover({"南溪区2027年度道路绿化养护服务项目招标文件"}, {"南溪区园林绿化管理所", "2026年12月"}) + Para("第一章 招标公告"),
         {{"projectName", "南溪区2027年度道路绿化养护服务项目"}, {"purchaser", "南溪区园林绿化管理所"}}},
        // The document's kind on the word's line (施工, 施工监理) is what is bought of the works, not their name.
        {"a cover's title wrapped before its document word",
         Cover({"东岭县第三中学综合楼新建工程", "施工监理招标文件"}, {"二〇二六年十月"}) + Para("第一章 招标公告"),
         {{"projectName", "东岭县第三中学综合楼新建工程"}}},
        {"a cover's title over a works tender's kind",
         Cover({"西塘河堤防加固工程（第三标段）", "施工招标文件"}, {"二〇二七年二月"}) + Para("第一章 招标公告"),
         {{"projectName", "西塘河堤防加固工程（第三标段）"}}},
        {"a cover's one line with the name and the kind",
         Cover({"北沙区老旧小区雨污分流改造工程施工招标文件"}, {"二〇二七年三月"}), {{"projectName", "北沙区老旧小区雨污分流改造工程"}}},
        {"a notice's heading with the kind after the name",
         Para("南岭镇集镇污水管网延伸工程监理招标公告") + Para("一、招标条件") + Para("本项目已批准建设。"),
         {{"projectName", "南岭镇集镇污水管网延伸工程"}}},
        {"a service's own words end its name",
         Para("东岭县人民医院物业管理服务招标公告") + Para("一、项目基本情况"), {{"projectName", "东岭县人民医院物业管理服务"}}},
        // The kind is the name's own where the document names the project with it as a name: the cover's title
        // alone over its bare word, or a sentence that names it ("本招标项目…监理已由…批准"); what is bought is that service.
        {"a supervision's cover title alone over its word keeps the kind",
         Cover({"西岭水库除险加固工程监理", "招 标 文 件"}, {"二〇二七年五月"}) + Para("第一章 招标公告") +
             Para("西岭水库除险加固工程监理招标公告") + Para("1.招标条件"),
         {{"projectName", "西岭水库除险加固工程监理"}}},
        {"a notice's sentence names the works with their kind",
         Para("东岭县城区道路白改黑工程施工招标公告") + Para("1.招标条件") +
             Para("本招标项目东岭县城区道路白改黑工程施工已由东岭县发展和改革局批准建设，项目已具备招标条件。"),
         {{"projectName", "东岭县城区道路白改黑工程施工"}}},
        {"a cover's one line and the notice's name with a comma after it",
         Cover({"南岭镇集镇雨污管网工程勘察设计招标文件"}, {"二〇二七年四月"}) + Para("第一章 招标公告") +
             Para("本次招标的项目为南岭镇集镇雨污管网工程勘察设计，招标人为南岭镇人民政府。"),
         {{"projectName", "南岭镇集镇雨污管网工程勘察设计"}}},
        {"a notice's sentence that names the works alone keeps the cut",
         Para("北沙区滨江绿道二期工程施工招标公告") + Para("1.招标条件") +
             Para("本招标项目北沙区滨江绿道二期工程已由北沙区发展和改革局批准建设，现对该项目的施工进行公开招标。"),
         {{"projectName", "北沙区滨江绿道二期工程"}}},
        // Covers whose title ends with its procedure's word, or whose word line binds the notice and the instructions.
        {"a cover's title that ends with its procedure's word",
         Cover({"北岭市第一人民医院2027年度医用耗材配送服务商遴选", "遴 选 文 件"}, {"二〇二七年六月"}) + Para("第一章 遴选公告"),
         {{"projectName", "北岭市第一人民医院2027年度医用耗材配送服务商遴选"}}},
        {"a tender's cover for a party it chooses",
         Cover({"东岭县2027年政策性农业保险承保机构招标", "招标文件"}, {"二〇二七年一月"}) + Para("第一章 招标公告"),
         {{"projectName", "东岭县2027年政策性农业保险承保机构招标"}}},
        {"a cover's buyer and the procedure's word alone give no name",
         Cover({"北岭市第一人民医院遴选", "遴选文件"}, {"二〇二七年六月"}) + Para("第一章 遴选公告"), {{"projectName", ""}}},
        {"a cover's word line that binds the notice and the instructions",
         Cover({"西川城投集团2027年度常年法律顾问选聘项目", "选聘公告及应聘须知"}, {"选聘编号：XCCT-XP-2027-04"}) +
             Para("一、选聘公告"),
         {{"projectName", "西川城投集团2027年度常年法律顾问选聘项目"}}},
        {"a cover's notice and its instructions joined by 和",
         Cover({"北沙港务集团仓储管理系统升级改造项目", "招标公告和投标人须知"}, {"二〇二七年八月"}) + Para("一、招标公告"),
         {{"projectName", "北沙港务集团仓储管理系统升级改造项目"}}},
        // A buyer that names itself right before its procedure's word.
        {"a buyer that selects at once after a comma",
         Para("一、选聘公告") +
             Para("为做好本集团2027年度中期票据的发行工作，西川城市发展投资集团有限公司现公开选聘主承销商一家，有关事项公告如下。"),
         {{"purchaser", "西川城市发展投资集团有限公司"}}},
        {"a buyer under the notice's heading that buys by consultation",
         Para("磋商公告") + Para("东岭县妇幼保健院拟以竞争性磋商方式采购医用耗材一批，欢迎符合条件的供应商参加。"),
         {{"purchaser", "东岭县妇幼保健院"}}},
        {"a buyer that decides on an open tender",
         Para("招标公告") + Para("经研究，北沙市城市管理局决定公开招标选定城区道路保洁服务单位，现将有关事项公告如下。"),
         {{"purchaser", "北沙市城市管理局"}}},
        {"an agency or a purchasing centre before the word is no buyer",
         Para("招标公告") + Para("北沙明衡招标咨询有限公司现公开招标选定城区道路保洁服务单位，欢迎参加。") +
             Para("西川市政府集中采购中心拟以公开招标方式采购办公家具一批。"),
         {{"purchaser", ""}}},
        // A notice "about" its project names it between 关于 and the procedure's word.
        {"a notice about its project's tender",
         Para("关于东岭县教育局2027年校园安保服务项目的招标公告") + Para("一、项目基本情况"),
         {{"projectName", "东岭县教育局2027年校园安保服务项目"}}},
        {"a notice about its project's open tender",
         Para("关于北沙市第二人民医院血液透析设备采购项目公开招标的公告") + Para("一、项目基本情况"),
         {{"projectName", "北沙市第二人民医院血液透析设备采购项目"}}},
        {"a notice about a consultation",
         Para("关于西川县城乡供水一体化运维服务的竞争性磋商公告") + Para("一、项目基本情况"),
         {{"projectName", "西川县城乡供水一体化运维服务"}}},
        {"a notice about a changed time is no project", Para("关于延长投标截止时间的公告") + Para("各潜在投标人："),
         {{"projectName", ""}}},
        // The works' owner where nothing else names the purchaser.
        {"the works template's owner",
         Para("1.招标条件") + Para("本招标项目已由东岭县发展和改革局批准建设，项目业主为东岭县水利局，建设资金来自县级财政。"),
         {{"purchaser", "东岭县水利局"}}},
        {"an owner's label", Para("1.招标条件") + Para("业主单位：北沙市城市排水有限公司") + Para("资金来源：企业自筹"),
         {{"purchaser", "北沙市城市排水有限公司"}}},
        {"a purchasing unit's sentence", Para("一、项目概况") + Para("本项目采购单位为西川县中医医院，采购资金已落实。"),
         {{"purchaser", "西川县中医医院"}}},
        {"a buyer's label wins over the owner",
         Para("1.招标条件") + Para("本招标项目项目业主为东岭县人民政府，建设资金来自县级财政。") + Para("招标人：东岭县城市建设投资有限公司"),
         {{"purchaser", "东岭县城市建设投资有限公司"}}},
        {"an agency as the owner's word is none", Para("1.招标条件") + Para("建设单位为北沙明衡招标咨询有限公司，详见公告。"),
         {{"purchaser", ""}}},
        // Schools, bank branches and brigades are organisations that buy.
        {"a school named as the purchaser in a sentence",
         Para("一、项目概况") + Para("本项目采购人为东岭县第一中学，采购资金为财政性资金。"), {{"purchaser", "东岭县第一中学"}}},
        {"a primary school under its cover's word",
         Cover({"东岭县实验小学2027年教学设备采购项目", "采购文件"}, {"东岭县实验小学", "二〇二七年三月"}) + Para("第一章 采购公告"),
         {{"projectName", "东岭县实验小学2027年教学设备采购项目"}, {"purchaser", "东岭县实验小学"}}},
        {"a fire brigade that buys by inquiry",
         Para("询价公告") + Para("北岭市消防救援支队拟以询价方式采购消防器材一批，欢迎符合条件的供应商参加。"),
         {{"purchaser", "北岭市消防救援支队"}}},
        {"a labelled name wins over the heading's",
         Para("石门村饮水安全巩固提升工程施工招标公告") + Para("项目名称：石门村饮水安全巩固提升工程施工") + Para("招标人：石门村村民委员会"),
         {{"projectName", "石门村饮水安全巩固提升工程施工"}}},
        {"a cover's word line that repeats the title's trade",
         Cover({"南溪区体育馆改造工程设计", "设计招标文件"}, {"二〇二六年九月"}), {{"projectName", "南溪区体育馆改造工程设计"}}},
        {"a cover's full title under the buyer's name",
         Cover({"北沙港务集团", "北沙港务审计服务项目招标文件"}, {"二〇二六年十月"}),
         {{"projectName", "北沙港务审计服务项目"}}},
        {"a cover's two parties apart on one line",
         Cover({"北沙市政务云安全服务项目", "招标文件"}, {"北沙市财政局　　　北沙明衡招标咨询有限公司"}) + Para("第一章 招标公告"),
         {{"projectName", "北沙市政务云安全服务项目"}, {"purchaser", "北沙市财政局"}, {"agency", "北沙明衡招标咨询有限公司"}}},
        // Names only the cover states: over other document words, with the code or the buyer around them,
        // split over lines; the buyer's name, the document's word and the date are never the name.
        {"a consultation's cover with the code under the word",
         Cover({"东岭县2027年智慧课堂设备采购项目", "竞争性磋商文件"}, {"项目编号：DLCS-2027-011", "东岭县教育局", "二〇二七年二月"}) +
             Para("第一章 磋商邀请"),
         {{"projectName", "东岭县2027年智慧课堂设备采购项目"}, {"projectCode", "DLCS-2027-011"}, {"purchaser", "东岭县教育局"}}},
        {"a cover's title over three lines",
         Cover({"北岭市城区", "老旧供水管网更新改造", "工程（一期）", "施工招标文件"}, {"北岭市水务集团有限公司", "2027年1月"}) +
             Para("第一章 招标公告"),
         {{"projectName", "北岭市城区老旧供水管网更新改造工程（一期）"}, {"purchaser", "北岭市水务集团有限公司"}}},
        {"a cover's generic last line takes the line above",
         Cover({"东岭县第二人民医院医疗设备", "采购项目", "采购文件"}, {"二〇二七年三月"}) + Para("第一章 采购公告"),
         {{"projectName", "东岭县第二人民医院医疗设备采购项目"}}},
        {"a cover's word over the title and the buyer",
         Cover({"竞争性磋商文件", "东岭县城乡环卫一体化服务项目"}, {"东岭县城市管理局", "二〇二七年一月"}) + Para("第一章 磋商公告"),
         {{"projectName", "东岭县城乡环卫一体化服务项目"}, {"purchaser", "东岭县城市管理局"}}},
        {"a cover's word over the buyer alone gives no name",
         Cover({"公开招标文件", "东岭县城市管理局"}, {"二〇二七年一月"}) + Para("第一章 招标公告"),
         {{"projectName", ""}, {"purchaser", "东岭县城市管理局"}}},
        {"a cover's buyer alone over the word is no name",
         Cover({"东岭县人民医院", "招标文件"}, {"二〇二七年三月"}) + Para("第一章 招标公告"),
         {{"projectName", ""}}},
        {"a cover's date and document word are no name",
         Cover({"政府采购", "公开招标文件"}, {"2027年3月"}) + Para("第一章 招标公告"), {{"projectName", ""}}},
        {"a label always wins",
         Para("项目名称：甲区老旧小区改造工程") + Para("采购人：甲区住房和城乡建设局") +
             Para("东岭县教育局就东岭县中小学课桌椅采购项目进行询价采购。"),
         {{"projectName", "甲区老旧小区改造工程"}, {"purchaser", "甲区住房和城乡建设局"}}},
        {"objects that are no project",
         Para("五、评标办法") + Para("评标委员会将对投标文件进行评审。") + Para("采购人对中标供应商进行履约验收。"),
         {{"projectName", ""}, {"purchaser", ""}}},
        // A lease's labels: the one who lets is the purchaser, the floor rent no budget or ceiling.
        {"a lease's labels",
         Para("商铺招租公告") + Para("招租编号：NW-ZZ-2027-03") + Para("出租方：南湾港务集团有限公司") +
             Para("竞租保证金：人民币贰万元（¥20000）") + Para("竞租文件递交截止时间：2027年2月5日15:00") +
             Para("首年租金底价：人民币36万元"),
         {{"projectCode", "NW-ZZ-2027-03"}, {"purchaser", "南湾港务集团有限公司"}, {"depositYuan", "20000"},
          {"bidDeadline", "2027-02-05T15:00:00"}, {"budgetYuan", ""}, {"priceCapYuan", ""}}},
        {"a lease's bidder is no purchaser", Para("竞租人：（盖章）") + Para("竞租人应当具有独立法人资格。"), {{"purchaser", ""}}},
        // The deadline and the opening.
        {"bids due before a time, opened at the same time",
         Para("三、投标文件的递交") +
             Para("投标人应于2026年11月3日上午9时30分（北京时间）前将投标文件密封送达东岭县公共资源交易中心，逾期送达的不予受理。") +
             Para("同日同一时间在东岭县公共资源交易中心3楼开标室开标。"),
         {{"bidDeadline", "2026-11-03T09:30:00"}, {"openTime", "2026-11-03T09:30:00"}}},
        {"responses uploaded before a time in Chinese numerals",
         Para("四、响应文件的提交") + Para("供应商须于二〇二六年十二月八日下午二时三十分前通过电子交易平台上传响应文件。") +
             Para("开启时间另行通知。"),
         {{"bidDeadline", "2026-12-08T14:30:00"}, {"openTime", ""}}},
        {"quotations due and opened at times of their own",
         Para("请各报价人在2027年1月15日10:00前将报价文件递交至采购人处，采购人将于2027年1月15日10:30在本单位三楼会议室开标。"),
         {{"bidDeadline", "2027-01-15T10:00:00"}, {"openTime", "2027-01-15T10:30:00"}}},
        {"an opening by reference to a deadline of the prose",
         Para("投标人应于2026年12月1日14:00前将投标文件递交至北沙市公共资源交易中心。") + Para("开标时间：同投标截止时间"),
         {{"bidDeadline", "2026-12-01T14:00:00"}, {"openTime", "2026-12-01T14:00:00"}}},
        {"a clarification's time is no deadline",
         Para("投标人对招标文件有疑问的，应于2026年10月20日17时前以书面形式提出澄清要求并递交至采购代理机构。"),
         {{"bidDeadline", ""}}},
        {"a form's example and a day without its hour are no deadline",
         Para("投标人应于____年__月__日__时前将投标文件递交至指定地点。") + Para("投标人应于2026年11月3日前将投标文件递交至采购人。"),
         {{"bidDeadline", ""}, {"openTime", ""}}},
        // Values by reference.
        {"a ceiling given as the budget", Para("二、预算金额：86.4万元") + Para("三、最高限价：同采购预算"),
         {{"budgetYuan", "864000"}, {"priceCapYuan", "864000"}}},
        {"a ceiling given as a budget not stated", Para("三、最高限价：同采购预算"), {{"priceCapYuan", ""}}},
    };
}

// Looks a fact up by key and gives the value of the first one found, so a second fact under the
// same key would not be compared.
std::string fact_of(const rules::KeyFacts& kf, const std::string& key) {
    for (const auto& f : kf.facts)
        if (f.key == key) return f.value;
    // A missing fact and a fact with an empty value look the same to the caller. That is what lets
    // an empty `value` in Want stand for "nothing found".
    return "";
}

}  // namespace fact_prose_test

// Every case goes through the whole path twice, once as PDF and once as .docx: the XML is
// converted by LibreOffice, read by extract_document, scanned by scan_key_facts and compared. Both
// formats are held to the same values, so a rule that leans on the layout of one of them fails on
// the other.
TEST(FactProse, EachShapeAsLibreOfficeWritesIt) {
    // A machine without LibreOffice skips the test and does not fail it. This comes first, before
    // a directory is made or anything is converted.
    if (!vorla_test::have_program("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    // The PDF half can't be read without the library, so the test stops here with one clear
    // failure and not with one for each case.
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    // Made only after the skip and the binding check, so leaving at either of them leaves no
    // directory behind.
    fs::path dir = vorla_test::make_temp_dir("vorla-fact-prose");
    // Kept for the whole test, because the results are matched to their cases by index.
    // `documents` is filled in this same order and must stay so, with no case left out.
    auto all = fact_prose_test::cases();
    std::vector<std::string> documents;
    // The closing elements mirror, innermost first, the three that kHead leaves open.
    for (const auto& c : all) documents.push_back(std::string(fact_prose_test::kHead) + c.body + "</office:text></office:body></office:document>\n");
    // All cases are handed over in one call, with two target formats. The part after the colon
    // names LibreOffice's export filter for .docx.
    auto made = vorla_test::soffice_convert_documents(dir, documents, {"pdf", "docx:MS Word 2007 XML"});
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const auto& file : made[i]) {
            // An empty path means that the conversion gave no file. The ASSERT ends the whole test
            // and not just this case, so the cases after it are not run.
            ASSERT_FALSE(file.empty()) << all[i].name;
            auto doc = extract::extract_document(file);
            // Has to come before the scan, which dereferences the result; on failure the reader's
            // own error goes into the message.
            ASSERT_TRUE(doc.ok()) << all[i].name << ": " << doc.error();
            auto kf = rules::scan_key_facts(*doc);
            // Covers each fact found, also those the case doesn't list: its quote must stand on
            // the page that its anchor points to. The check takes `raw`, since a normalised value
            // such as 864000 need not be printed anywhere in the document.
            for (const auto& f : kf.facts) {
                EXPECT_TRUE(vorla_test::quote_on_page(*doc, f.anchor, f.raw)) << all[i].name << " (" << file.extension() << ") " << f.key << ": «" << f.raw << "»";
            }
            // EXPECT and not ASSERT, so one run shows every wrong key in both formats. The message
            // adds the text of the first page only, which for a cover case is the cover itself.
            for (const auto& w : all[i].want)
                EXPECT_EQ(fact_prose_test::fact_of(kf, w.key), w.value)
                    << all[i].name << " (" << file.extension() << ") " << w.key << "\n" << doc->pages.front().text;
        }
    }
    // Failed EXPECTs still get here, so the files are removed after them as well. With an error
    // code, remove_all reports a file system error through it and doesn't throw, so a directory
    // that can't be deleted doesn't fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}
