// Veto and invalid-bid lists in the shapes of buyers who do not write a
// tender's numbered list: a selection whose list head stands over a ruled
// table of its items (with or without a number column, with a header row that
// names the columns), items that carry no number (lines under the head, a
// one-column table a PDF gives as lines), items numbered three levels deep
// whose text starts with a word that also measures ("5.7.5 项目负责人…"), heads
// that reject in other words ("…其投标将被拒绝："), sentences that void a
// response in the words of consultations and selections ("…作无效处理",
// "…作否决处理") next to their denied forms, ★ marks in brackets or alone
// over their clause, lists written inside one paragraph ("…：（1）…；（2）…。",
// "…①…②…", "1）…，2）…", in a paragraph or a table's cell; cases numbered on
// in one paragraph under a head or a cell's label), and items with lettered sub-items of their own
// ("a." / "（a）" paragraphs, "A、…；B、…" in the item's paragraph), each
// sub-item a case of its own under both heads. Each case is written by
// LibreOffice as .docx and as PDF and read by the product's readers.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/records/chunk.hpp"
#include "store/records/parse.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib::store;
namespace util = telka_desktop_lib::util;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

namespace veto_shapes_test {

std::string squeeze(const std::string& s) { return util::remove_white_space(s); }

FixturePara p(const std::string& t, int heading = 0) { return {t, heading, false, {}}; }
FixturePara table(std::vector<std::vector<std::string>> rows) { return {"", 0, false, std::move(rows)}; }

struct Case {
    FixtureCase doc;
    std::vector<std::pair<std::string, std::string>> veto;  // (head phrase, item phrase) of each item kept
    std::vector<std::string> never;                         // phrases no stored item may hold
    std::vector<std::string> star = {};                     // each ★ / ▲ item's text, as stored (blanks left out)
    std::vector<std::string> apart = {};                    // phrases of which no stored item holds two
};

std::vector<Case> cases() {
    return {
        // The head over a table with a number column and a header row.
        {{"table-rows",
          {p("五、比选申请人须知"), p("1.比选申请文件须按本比选文件附件格式编制。"), p("2.比选申请文件有下列情形之一的，作否决处理："),
           table({{"序号", "否决情形"},
                  {"1", "比选申请文件未按要求密封或未加盖比选申请人公章的"},
                  {"2", "比选申请人不满足本比选文件规定的资格条件的"},
                  {"3", "报价超过控制价的"}}),
           p("六、评审办法"), p("评分中的某项未提供证明材料的，该项不得分，但不作否决处理。")}},
         {{"作否决处理", "未按要求密封或未加盖比选申请人公章"},
          {"作否决处理", "不满足本比选文件规定的资格条件"},
          {"作否决处理", "报价超过控制价的"}},
         {"序号否决情形", "但不作否决处理"}},
        // The head over a table without a number column, its first row the columns' names.
        {{"table-unnumbered",
          {p("三、无效响应"), p("响应文件有下列情形之一的，按无效响应处理："),
           table({{"审查内容", "无效情形"}, {"签署盖章", "响应文件未按磋商文件要求签署、盖章的"}, {"报价", "首次报价超过最高限价的"}}),
           p("四、评分标准"), p("评分表如下："), table({{"评分项目", "分值"}, {"服务方案", "30"}, {"价格", "10"}})}},
         {{"按无效响应处理", "未按磋商文件要求签署、盖章"}, {"按无效响应处理", "首次报价超过最高限价"}},
         {"审查内容", "服务方案", "评分项目"}},
        // Items without numbers: lines under the head (bullets lost), and a one-column table, which a PDF gives as lines.
        {{"unnumbered-items",
          {p("二、无效投标"), p("投标文件存在下列情形之一的，其投标无效："), p("投标文件未按招标文件要求签署、盖章的；"),
           p("投标人不具备招标文件规定的资格要求的；"), p("投标报价超过最高限价的。"), p("评审结束后，采购人在指定媒体公布结果。"),
           p("三、无效响应"), p("响应文件有下列情形之一的，按无效响应处理："),
           table({{"响应文件未按磋商文件要求密封的"}, {"首次报价超过采购预算的"}}), p("四、评分标准")}},
         {{"其投标无效", "未按招标文件要求签署、盖章"},
          {"其投标无效", "不具备招标文件规定的资格要求"},
          {"其投标无效", "投标报价超过最高限价"},
          {"按无效响应处理", "未按磋商文件要求密封"},
          {"按无效响应处理", "首次报价超过采购预算"}},
         {"评审结束后", "评分标准"}},
        // Items three levels deep under a long head, one starting with 项目.
        {{"deep-items",
          {p("5.评标程序"), p("5.7 投标文件有下列情形之一的，经评标委员会评审认定后，应当否决其投标，不再进入后续评审："),
           p("5.7.4 设计周期超出招标文件规定的；"), p("5.7.5 项目负责人不满足招标文件要求的；"),
           p("5.7.6 投标文件载明的招标项目完成期限超过招标文件规定的期限的。"),
           p("5.8 评标委员会对投标文件中的细微偏差可以要求投标人澄清，不作为否决投标的理由。")}},
         {{"应当否决其投标", "5.7.4设计周期超出"}, {"应当否决其投标", "5.7.5项目负责人不满足"}, {"应当否决其投标", "5.7.6投标文件载明"}},
         {"细微偏差"}},
        // A head that rejects the bid in other words, beside one that denies the rejection.
        {{"rejecting-heads",
          {p("一、投标人存在下列情况之一的，其投标将被拒绝："), p("1.投标文件未按规定密封的；"), p("2.投标人未按规定提交投标保证金的。"),
           p("二、下列情形，采购人不得拒绝："), p("1.投标人按时递交投标文件的；"), p("2.投标文件密封完好的。")}},
         {{"其投标将被拒绝", "1.投标文件未按规定密封的"}, {"其投标将被拒绝", "2.投标人未按规定提交投标保证金"}},
         {"按时递交投标文件", "密封完好"}},
        // ★ marks in brackets, before or after the number, and a mark and number alone over the clause.
        {{"star-marks",
          {p("三、商务要求"), p("1.交货期（★）：合同签订后15日内。"), p("2.【★】质保期不少于三年。"), p("★4."),
           p("投标人须提供原厂授权书。"), p("（★）5.售后响应时间不超过2小时。")}},
         {},
         {},
         {"1.交货期（★）：合同签订后15日内。", "2.【★】质保期不少于三年。", "★4.投标人须提供原厂授权书。",
          "（★）5.售后响应时间不超过2小时。"}},
        // Sentences that void a response in a consultation's and a selection's words.
        {{"voiding-words",
          {p("（五）磋商过程独立、保密。供应商非法干预磋商过程的，其响应文件作无效处理。"),
           p("控制价：人民币86.5万元（含税），报价超过控制价的比选申请文件作否决处理。"),
           p("响应文件存在细微偏差的，不作无效处理。"), p("3.2 未提供证明材料的，该项评分为 0 分，但不因此认定响应无效。")}},
         {{"", "非法干预磋商过程"}, {"", "报价超过控制价的比选申请文件"}},
         {"细微偏差", "未提供证明材料"}},
        // A list in one paragraph, its items in brackets, a denied sentence after it in the same paragraph;
        // a paragraph that numbers steps inline voids nothing; a denied head's inline list is none.
        {{"inline-brackets",
          {p("二、报价文件的审查"),
           p("报价文件有以下情形之一的，按无效响应处理：（1）报价单未加盖公章的；（2）报价有效期短于60天的；（3）同时提交两个以上报价方案的。"
             "报价单文字说明不清楚的，不作无效响应处理。"),
           p("磋商程序如下：（1）资格审查；（2）符合性审查；（3）详细评审；（4）推荐成交候选人。"),
           p("有下列情形之一的，不作无效投标处理：（1）报价单位小写笔误的；（2）大写金额与小写金额不一致经澄清的。"), p("三、成交原则")}},
         {{"按无效响应处理", "（1）报价单未加盖公章的"}, {"按无效响应处理", "（2）报价有效期短于60天"},
          {"按无效响应处理", "（3）同时提交两个以上报价方案"}},
         {"不作无效响应处理", "资格审查", "笔误", "大写金额"},
         {},
         {"未加盖公章", "短于60天", "两个以上报价方案"}},
        // Circled numbers run on without stops, in a numbered paragraph of a section that is no list.
        {{"inline-circled",
          {p("4.投标保证金"), p("4.1 投标保证金为人民币伍仟元，以转账方式缴纳。"),
           p("4.2 投标人存在下列情况之一的，其投标文件视为无效投标：①投标保证金未在截止时间前到账②以个人名义缴纳投标保证金"
             "③联合体投标未提交联合体协议书"),
           p("4.3 未中标人的投标保证金在中标通知书发出后5日内退还。")}},
         {{"视为无效投标", "①投标保证金未在截止时间前到账"}, {"视为无效投标", "②以个人名义缴纳投标保证金"},
          {"视为无效投标", "③联合体投标未提交联合体协议书"}},
         {"5日内退还"},
         {},
         {"截止时间前到账", "以个人名义", "联合体协议书"}},
        // Half-bracketed numbers after commas, items long enough to wrap in the PDF.
        {{"inline-half-brackets",
          {p("第四章 磋商程序"),
           p("供应商出现以下任一情形的，其响应无效：1）在本项目采购活动中提供虚假材料谋取成交或者以他人名义响应的，"
             "2）与其他供应商恶意串通或者向采购人、磋商小组成员行贿或者提供其他不正当利益的，"
             "3）首次响应报价和最后报价均超过本项目采购预算金额或者最高限价的。"),
           p("磋商小组应当对响应文件进行评审。")}},
         {{"其响应无效", "1）在本项目采购活动中提供虚假材料"}, {"其响应无效", "2）与其他供应商恶意串通"},
          {"其响应无效", "3）首次响应报价和最后报价均超过"}},
         {"磋商小组应当对响应文件进行评审"},
         {},
         {"虚假材料", "恶意串通", "最后报价均超过"}},
        // A list in one paragraph whose PDF line breaks right before a number: that line starts a paragraph
        // of its own in the PDF's reading, and the list goes on in it.
        {{"inline-broken-line",
          {p("五、响应文件的审查"),
           p("出现下列情况之一的，其响应无效：（1）响应文件未按照磋商文件要求密封的；（2）供应商提供的资格证明材料存在虚假内容"
             "或者与原件不一致的；（3）最后报价高于采购预算金额的。"),
           p("六、成交原则")}},
         {{"其响应无效", "（1）响应文件未按照磋商文件要求密封"}, {"其响应无效", "（2）供应商提供的资格证明材料存在虚假内容"},
          {"其响应无效", "（3）最后报价高于采购预算金额"}},
         {"成交原则"},
         {},
         {"密封", "虚假内容", "采购预算金额"}},
        // A list written in a cell of the data sheet, its head saying 如下.
        {{"inline-in-cell",
          {p("第二章 投标人须知前附表"),
           table({{"条款号", "条款名称", "编列内容"},
                  {"3.2", "投标有效期", "投标截止之日起90日历天"},
                  {"3.6", "无效投标", "投标文件出现如下情况之一的，按无效投标处理：（1）未按规定密封或标记的；（2）投标人名称与营业执照"
                                      "不一致的；（3）投标保证金金额不足的。"}}),
           p("第三章 评标办法")}},
         {{"按无效投标处理", "（1）未按规定密封或标记"}, {"按无效投标处理", "（2）投标人名称与营业执照不一致"},
          {"按无效投标处理", "（3）投标保证金金额不足"}},
         {"投标有效期"},
         {},
         {"密封", "营业执照", "保证金金额"}},
        // Cases numbered on in one paragraph under a head of their own, and in a cell beside a label that voids.
        {{"numbered-on",
          {p("六、无效响应"), p("响应文件有下列情形之一的，作无效响应处理："),
           p("（1）未按磋商文件规定提交响应保证金的；（2）响应文件未按规定签署、盖章的；（3）响应有效期不足90日的。"),
           p("七、磋商程序"),
           table({{"序号", "审查项", "内容"},
                  {"1", "无效报价情形", "1.报价高于采购预算的；2.报价含有选择性或附加条件的；3.未按报价表格式填写的。"},
                  {"2", "评分细则", "1.方案完整得10分；2.方案较完整得6分；3.方案不完整得2分。"}})}},
         {{"作无效响应处理", "（1）未按磋商文件规定提交响应保证金"}, {"作无效响应处理", "（2）响应文件未按规定签署、盖章"},
          {"作无效响应处理", "（3）响应有效期不足90日"}, {"无效报价情形", "1.报价高于采购预算"},
          {"无效报价情形", "2.报价含有选择性或附加条件"}, {"无效报价情形", "3.未按报价表格式填写"}},
         {"方案完整得10分", "评分细则"},
         {},
         {"提交响应保证金", "签署、盖章", "不足90日", "高于采购预算", "选择性", "报价表格式"}},
        // Lettered sub-items as paragraphs under an item that ends with a colon.
        {{"lettered-paragraphs",
          {p("投标文件有下列情形之一的，评标委员会应当否决其投标："), p("（1）投标文件未经投标人盖章的；"),
           p("（2）投标报价存在以下问题之一的："), p("a.超过招标人公布的最高投标限价的；"),
           p("b.报价明显低于其他投标报价且不能证明其合理性的；"), p("（3）投标人有串通投标行为的。"),
           p("评标委员会发现的算术错误按规定修正，不作为否决投标的理由。")}},
         {{"应当否决其投标", "未经投标人盖章"},
          {"应当否决其投标：（2）投标报价存在以下问题之一的", "a.超过招标人公布的最高投标限价"},
          {"应当否决其投标：（2）投标报价存在以下问题之一的", "b.报价明显低于其他投标报价"},
          {"应当否决其投标", "（3）投标人有串通投标行为"}},
         {"不作为否决投标的理由"},
         {},
         {"最高投标限价", "明显低于", "串通投标"}},
        // Bracketed letters under a numbered item with no colon, in a list of a chapter's section.
        {{"lettered-no-colon",
          {p("三、无效投标"), p("有下列情况之一的，投标无效："), p("1.投标人的资格证明文件存在以下缺陷之一的"),
           p("（a）营业执照已过有效期；"), p("（b）资质证书等级低于本项目要求；"),
           p("2.投标文件未按规定格式填写或字迹模糊无法辨认的；"), p("3.投标有效期短于招标文件规定的。"), p("四、评标方法"),
           p("采用综合评分法。")}},
         {{"投标无效：1.投标人的资格证明文件存在以下缺陷之一的", "（a）营业执照已过有效期"},
          {"投标无效：1.投标人的资格证明文件存在以下缺陷之一的", "（b）资质证书等级低于本项目要求"},
          {"有下列情况之一的，投标无效", "2.投标文件未按规定格式填写"}, {"有下列情况之一的，投标无效", "3.投标有效期短于"}},
         {"综合评分法"},
         {},
         {"营业执照", "资质证书", "字迹模糊"}},
        // Capital letters inside an item's paragraph.
        {{"lettered-inline",
          {p("响应文件有下列情形之一的，视为无效响应："), p("（1）响应报价超过采购预算的；"),
           p("（2）拟派项目团队不满足以下任一条件的：A、项目经理具有信息系统项目管理师证书；B、技术负责人具有高级工程师职称；"
             "C、团队成员不少于5人。"),
           p("（3）未提供磋商保证金缴纳凭证的。")}},
         {{"视为无效响应", "（1）响应报价超过采购预算"},
          {"视为无效响应：（2）拟派项目团队不满足以下任一条件的", "A、项目经理具有信息系统项目管理师证书"},
          {"视为无效响应：（2）拟派项目团队不满足以下任一条件的", "B、技术负责人具有高级工程师职称"},
          {"视为无效响应：（2）拟派项目团队不满足以下任一条件的", "C、团队成员不少于5人"},
          {"视为无效响应", "（3）未提供磋商保证金缴纳凭证"}},
         {},
         {},
         {"超过采购预算", "项目管理师", "高级工程师", "不少于5人", "缴纳凭证"}},
        // A review table whose rows are the cases, under a heading that voids in brackets; a column left
        // for the answer ("是否满足") and the header row are no cases, nor the scoring table after it.
        {{"review-table-bracket-head",
          {p("第四章 评标办法"), p("一、资格审查：由采购人依法对投标人的资格进行审查。"),
           p("二、符合性审查（下列任意一项不满足的，其投标无效）"),
           table({{"序号", "审查项", "合格标准", "是否满足"},
                  {"1", "投标文件签署", "法定代表人或授权代表签字并加盖公章", ""},
                  {"2", "投标报价", "不高于最高限价且为唯一报价", ""},
                  {"3", "交货期", "满足招标文件规定的交货期", ""}}),
           p("三、详细评审"), table({{"评分因素", "分值"}, {"技术方案", "40"}, {"价格", "10"}})}},
         {{"下列任意一项不满足的，其投标无效", "法定代表人或授权代表签字并加盖公章"},
          {"下列任意一项不满足的，其投标无效", "不高于最高限价且为唯一报价"},
          {"下列任意一项不满足的，其投标无效", "满足招标文件规定的交货期"}},
         {"合格标准是否满足", "技术方案", "评分因素"},
         {},
         {"签字并加盖公章", "唯一报价", "交货期"}},
        // The head after the table it voids ("以上…任何一项…"), the table without a number column; the
        // head alone is no case.
        {{"review-table-head-after",
          {p("3.1 评审程序"), p("评审委员会先审查资格，再审查符合性。"), p("3.2 资格性审查"),
           table({{"审查内容", "审查标准"},
                  {"营业执照", "具有有效的营业执照或事业单位法人证书"},
                  {"资质证书", "具有建筑工程施工总承包三级及以上资质"},
                  {"信用记录", "未被列入失信被执行人名单"}}),
           p("以上任何一项不符合要求的，资格审查不合格，其投标无效。"), p("3.3 详细评审"), p("采用综合评分法。"),
           table({{"货物名称", "数量"}, {"立式空调机组", "12台"}, {"壁挂空调机组", "20台"}}),
           p("以上报价须包含运输及安装费用，报价超过采购预算的，其投标无效。")}},
         {{"以上任何一项不符合要求的", "具有有效的营业执照或事业单位法人证书"},
          {"以上任何一项不符合要求的", "具有建筑工程施工总承包三级及以上资质"},
          {"以上任何一项不符合要求的", "未被列入失信被执行人名单"}},
         {"审查内容审查标准", "综合评分法", "评审委员会先审查资格", "立式空调机组", "壁挂空调机组"},
         {},
         {"营业执照", "施工总承包", "失信被执行人"}},
        // A Word heading that ends in a full stop over a table of cases; a table under a head that voids
        // nothing gives none.
        {{"review-table-sentence-head",
          {p("第三章 评审办法", 1), p("评审小组依据下表对响应文件进行审查，出现下表任一情形的，作无效响应处理。", 2),
           table({{"序号", "无效情形"},
                  {"1", "响应文件未按要求密封、签署、盖章的"},
                  {"2", "响应报价超过采购预算的"},
                  {"3", "响应有效期短于谈判文件规定的"}}),
           p("资格证明材料清单（以下材料须全部提供）：", 2),
           table({{"序号", "材料名称"}, {"1", "营业执照副本复印件"}, {"2", "近三个月纳税证明"}})}},
         {{"作无效响应处理", "未按要求密封、签署、盖章"}, {"作无效响应处理", "响应报价超过采购预算"},
          {"作无效响应处理", "响应有效期短于谈判文件规定"}},
         {"营业执照副本复印件", "纳税证明", "序号无效情形"},
         {},
         {"密封", "采购预算", "有效期"}},
        // The head as a row across the table, first or last; a caption between a head and its table; a
        // short heading between a head and a scoring table is no caption.
        {{"review-table-head-row",
          {p("五、资格审查"),
           table({{"资格审查（下列任一项不符合的，其响应无效）"}, {"序号", "审查内容", "要求"},
                  {"1", "营业执照", "具有独立法人资格的有效营业执照"}, {"2", "财务状况", "提供2026年度财务审计报告"},
                  {"3", "社保记录", "提供近三个月社会保险缴纳证明"}}),
           p("六、符合性审查"),
           table({{"审查因素", "评审标准"}, {"报价唯一", "只能有一个有效报价"}, {"服务期", "满足磋商文件规定的服务期"},
                  {"以上任何一项不满足的，按无效响应处理"}}),
           p("七、报价审查：出现下列情形之一的，其报价无效："), p("表7 报价审查表"),
           table({{"序号", "情形"}, {"1", "报价超过最高限价的"}, {"2", "报价含有附加条件的"}}),
           p("八、出现下列情况之一的，作无效响应处理："), p("九、评分标准"),
           table({{"评分因素", "评分标准"}, {"服务方案", "方案完整可行的得10分"}, {"团队", "人员齐备的得5分"}})}},
         {{"下列任一项不符合的，其响应无效", "具有独立法人资格的有效营业执照"},
          {"下列任一项不符合的，其响应无效", "提供2026年度财务审计报告"},
          {"下列任一项不符合的，其响应无效", "提供近三个月社会保险缴纳证明"},
          {"以上任何一项不满足的", "只能有一个有效报价"}, {"以上任何一项不满足的", "满足磋商文件规定的服务期"},
          {"其报价无效", "报价超过最高限价"}, {"其报价无效", "报价含有附加条件"}},
         {"审查内容要求", "审查因素评审标准", "方案完整可行", "人员齐备", "报价审查表"},
         {},
         {"营业执照", "审计报告", "社会保险", "有效报价", "服务期", "最高限价", "附加条件"}},
        // Cases parted by semicolons after a head inside the paragraph, with no number or a counter the
        // list reader does not know ("其一，…"): each an item with the head.
        {{"semicolon-cases",
          {p("二、无效报价：报价文件有以下情形之一的，作无效报价处理：其一，未按规定加盖公章的；其二，报价有效期不足60天的；"
             "其三，报价超过控制价的。其他情形由评审小组集体认定。"),
           p("三、投标文件存在下列情况之一的，其投标无效：未按规定密封的；未提交法定代表人授权书的；投标报价超过采购预算的。"),
           p("四、评审程序：资格审查；符合性审查；详细评审。")}},
         {{"作无效报价处理", "未按规定加盖公章"}, {"作无效报价处理", "报价有效期不足60天"}, {"作无效报价处理", "报价超过控制价"},
          {"其投标无效", "未按规定密封"}, {"其投标无效", "未提交法定代表人授权书"}, {"其投标无效", "投标报价超过采购预算"}},
         {"评审小组集体认定", "详细评审"},
         {},
         {"加盖公章", "不足60天", "控制价", "密封", "授权书", "采购预算"}},
        // One sentence that voids a bid in the buyer's own words, inside other matter: after a budget's or a
        // ceiling's amount, in a deposit clause, in a numbered list of other requirements, in a data sheet's
        // cell. The item is that sentence, not the amount before it; sentences that refuse goods, void an
        // award, drop invalid quotes from an average or keep a deposit are none.
        {{"veto-sentence-inside",
          {p("一、项目基本情况"), p("3.采购预算：人民币捌拾万元整（¥800,000.00），供应商报价高于采购预算的，其报价无效。"),
           p("4.最高限价：78万元；报价超过最高限价的，按无效报价认定。"), p("二、保证金"),
           p("磋商保证金：人民币壹万元，须于响应截止时间前到账；未按时足额缴纳的，其响应文件将被否决。"), p("三、其他要求"),
           p("1.报价须包含运输、安装及税费。"), p("2.成交后供应商须在2小时内上传盖章报价单，逾期未上传盖章报价单的，视为无效报价。"),
           p("3.所投产品与报价单不一致的，采购人有权拒绝收货，其成交结果作废。"), p("4.评审时剔除无效报价后计算平均报价。"),
           p("5.响应文件被认定为无效的，其保证金不予退还。"), p("6.报价存在细微偏差的，不作无效报价处理。"),
           p("7.供应商须提供所投产品的原厂授权书。未提供的，视为无效报价。"), p("8.经评审所有报价均不符合要求的，可以否决所有报价。"), p("9.竞价时出现恶意压价的，其竞价将被拒绝。"),
           p("10.成交供应商送货不符合要求的，采购人有权拒绝收货。"),
           p("注：1.供应商需按本表格式填写，否则视为含有采购人不能接受的附加条件，其报价无效。"),
           table({{"条款", "内容"}, {"履约保证金", "合同金额的5%"}, {"投标保证金", "人民币伍仟元；未按规定提交投标保证金的，其报价无效"}})}},
         {{"", "供应商报价高于采购预算的，其报价无效"}, {"", "报价超过最高限价的，按无效报价认定"},
          {"", "未按时足额缴纳的，其响应文件将被否决"}, {"", "逾期未上传盖章报价单的，视为无效报价"},
          {"", "未按规定提交投标保证金的，其报价无效"}, {"", "须提供所投产品的原厂授权书。未提供的，视为无效报价"},
          {"", "供应商需按本表格式填写，否则视为含有采购人不能接受的附加条件，其报价无效"},
          {"", "竞价时出现恶意压价的，其竞价将被拒绝"}},
         {"人民币捌拾万元", "78万元", "人民币壹万元", "拒绝收货", "剔除无效报价", "保证金不予退还", "细微偏差", "报价须包含",
          "人民币伍仟元", "否决所有报价"}},
        // Heads whose consequence keeps the response out of the review in other words than invalidity: not
        // reviewed, not admitted to the (detailed) review, the entrant's qualification withdrawn, put out;
        // over numbered paragraphs, inside one paragraph, after a table pointing back, over a table and
        // over lines without numbers. A head that only costs points, one that asks for a clarification, and
        // a sentence that denies the withdrawal are none.
        {{"other-consequence-heads",
          {p("第二章 参选须知"), p("4.参选文件存在下列情况之一的，不进入评审："), p("（1）参选文件未在规定时间内送达的；"),
           p("（2）参选人未按要求完成报名登记的；"), p("（3）设计成果中出现参选单位标识或暗记的。"),
           p("5.资格审查时，申请人有以下情形之一的，不得进入详细评审：①未提交有效的资质证书副本的；②联合体协议书未载明分工的；"
             "③拟派项目负责人不具备一级注册建筑师资格的。"),
           p("6.报名资料审核"),
           table({{"序号", "审核内容"}, {"1", "报名表加盖单位公章"}, {"2", "提供近三年类似设计业绩证明"}, {"3", "主创设计师具有高级职称"}}),
           p("以上任何一项不符合要求的，取消其参赛资格。"),
           p("7.评审小组对竞选文件进行初步检查，出现下表任一情形的，不再参与后续评审。"),
           table({{"序号", "情形"}, {"1", "竞选文件份数不足的"}, {"2", "竞选报价高于奖金总额的"}}),
           p("8.比选申请有下列情形之一的，予以淘汰："), p("比选申请人未按时签到的；"), p("比选申请人的法定代表人未到场且未授权的；"),
           p("9.评审中有下列情形之一的，该项不得分：（1）业绩证明材料不清晰的；（2）人员证书已过有效期的。"),
           p("10.方案表现深度不足的，评委可酌情扣分，但不因此取消其参赛资格。"),
           p("11.有下列情形之一的，评审委员会可要求参选人澄清：（1）文字表述含义不明确的；（2）同类问题表述不一致的。"),
           p("12.业绩证明有下列情形之一的，该业绩不予评审：（1）合同关键页缺失的；（2）验收证明无建设单位盖章的。"),
           p("13.评审专家有下列情形之一的，应当回避，不得参加评审：（1）与参选人存在利害关系的；（2）参与过本项目前期咨询的。")}},
         {{"不进入评审", "（1）参选文件未在规定时间内送达"}, {"不进入评审", "（2）参选人未按要求完成报名登记"},
          {"不进入评审", "（3）设计成果中出现参选单位标识"}, {"不得进入详细评审", "①未提交有效的资质证书副本"},
          {"不得进入详细评审", "②联合体协议书未载明分工"}, {"不得进入详细评审", "③拟派项目负责人不具备"},
          {"取消其参赛资格", "报名表加盖单位公章"}, {"取消其参赛资格", "类似设计业绩证明"}, {"取消其参赛资格", "主创设计师具有高级职称"},
          {"不再参与后续评审", "竞选文件份数不足"}, {"不再参与后续评审", "竞选报价高于奖金总额"},
          {"予以淘汰", "未按时签到"}, {"予以淘汰", "法定代表人未到场且未授权"}},
         {"业绩证明材料不清晰", "人员证书已过有效期", "酌情扣分", "文字表述含义不明确", "同类问题表述不一致", "合同关键页缺失",
          "无建设单位盖章", "存在利害关系", "前期咨询"},
         {},
         {"规定时间内送达", "报名登记", "暗记", "资质证书副本", "载明分工", "注册建筑师", "加盖单位公章", "类似设计业绩",
          "高级职称", "份数不足", "奖金总额", "按时签到", "未到场"}},
        // One sentence that voids a bid above a ceiling it states: a unit price's, each lot's, a rate's, the
        // total's, in a notice's field, a data sheet's cell and a numbered requirement. The ceiling's figures
        // are the clause's own and stay with it (a budget's amount goes, each lot's as well); a sentence that
        // denies the invalidity or voids nothing is none.
        {{"ceiling-sentences",
          {p("一、项目基本情况"), p("1.项目名称：某县中小学期末统一考试命题印制服务"),
           p("2.控制价：单价控制价为每份试卷12.5元（含命题、印制及配送），报价高于单价控制价的报价无效。"),
           p("3.最高限价：A包68万元，B包41万元，C包23.5万元，投标人对所投包的报价超过该包最高限价的，其投标将被否决。"),
           p("4.最高投标限价：人民币玖拾陆万元（¥960,000.00），投标报价高于最高投标限价的，投标无效。"),
           p("5.采购预算：第一包50万元，第二包30万元，供应商报价高于所投包采购预算的，其报价无效。"),
           p("6.单价最高限价：每台2.3万元，报价接近单价最高限价的，不因此作无效报价处理。"),
           p("7.最高限价：45万元，供应商报价不得超过最高限价。"), p("二、报价要求"),
           table({{"条款", "内容"}, {"报价方式", "费率报价"}, {"费率上限", "费率上限：4%，报价费率高于费率上限的报价无效"}}),
           p("1.单价报价：各分项单价不得超过附表所列分项最高单价，任一分项单价超过分项最高单价的，其报价无效。")}},
         {{"", "每份试卷12.5元"}, {"", "报价高于单价控制价的报价无效"}, {"", "A包68万元，B包41万元，C包23.5万元"},
          {"", "其投标将被否决"}, {"", "人民币玖拾陆万元"}, {"", "高于最高投标限价的，投标无效"},
          {"", "供应商报价高于所投包采购预算的，其报价无效"}, {"", "4%，报价费率高于费率上限的报价无效"},
          {"", "任一分项单价超过分项最高单价的，其报价无效"}},
         {"第一包50万元", "第二包30万元", "每台2.3万元", "45万元", "命题印制服务", "费率报价"},
         {},
         {"12.5元", "68万元", "玖拾陆万元", "所投包采购预算", "4%", "分项最高单价"}},
        // The head after the numbered paragraphs it voids, pointing back at them one by one ("凡有上述情形之一的，
        // 不予评审。"): each paragraph an item with it; numbered terms after which a sentence points back at them
        // as a whole, or voids nothing, are none.
        {{"heads-after-paragraphs",
          {p("第三章 评审程序"), p("一、初步审查"), p("（1）应征文件逾期送达的；"), p("（2）应征文件未按规定密封的；"),
           p("（3）方案文本中出现应征人名称的。"), p("凡有上述情形之一的，不予评审。"), p("二、报价审查"),
           p("1.报价单未加盖公章的；"), p("2.报价超过分项最高限价的；"), p("出现以上任一情形的，其报价无效。"), p("三、服务要求"),
           p("1.服务期为一年；"), p("2.服务地点为采购人指定地点。"), p("以上内容供应商须逐条响应，否则其响应无效。"), p("四、评分"),
           p("（1）方案完整的；"), p("（2）方案基本完整的。"), p("以上情形之一的，评委按评分标准打分。")}},
         {{"凡有上述情形之一的，不予评审", "应征文件逾期送达"}, {"凡有上述情形之一的，不予评审", "应征文件未按规定密封"},
          {"凡有上述情形之一的，不予评审", "方案文本中出现应征人名称"}, {"出现以上任一情形的，其报价无效", "报价单未加盖公章"},
          {"出现以上任一情形的，其报价无效", "报价超过分项最高限价"}},
         {"服务期为一年", "服务地点", "方案完整", "方案基本完整"},
         {},
         {"逾期送达", "密封", "应征人名称", "加盖公章", "分项最高限价"}},
        // More consequences that keep a response out: refused at the door, the standing withdrawn ("取消其资格"),
        // not selected; a head over goods refused on delivery and one over a reviewer's standing are none.
        {{"other-consequence-heads-more",
          {p("一、递交"), p("应征文件有下列情形之一的，征集人不予接收：①未在截止时间前送达的；②外包装未密封或破损的；③未按规定标注项目编号的。"),
           p("二、诚信要求"), p("参选人在征集活动中有下列行为之一的，取消其资格："), p("1.提供虚假材料谋取入选的；"),
           p("2.与其他参选人串通的；"), p("3.向评审专家行贿的。"), p("三、方案初审"), p("设计方案有下列情形之一的，作落选处理："),
           table({{"序号", "情形"}, {"1", "方案深度达不到概念设计要求的"}, {"2", "总图面积与征集范围明显不符的"}}),
           p("四、履约"), p("货物交付时有下列情形之一的，采购人有权拒收：（1）包装破损的；（2）型号与合同不符的。"),
           p("五、评审专家"), p("评审专家有下列行为之一的，取消其资格：（1）私下接触参选人的；（2）泄露评审情况的。"),
           p("六、报价"), p("分项单价上限：每份资料12元，超过的报价无效。"), p("七、无效投标的情形如下："),
           p("1.投标函未加盖投标人公章的；"), p("2.投标有效期短于招标文件规定的。"), p("八、方案有如下情形的，不予评审："),
           p("1.方案图纸缺少总平面图的；"), p("2.汇报视频超过规定时长的。"), p("九、技术评分标准如下："),
           p("1.方案构思新颖的，得8至10分；"), p("2.方案缺少专项分析的，该项不得分。")}},
         {{"不予接收", "①未在截止时间前送达"}, {"不予接收", "②外包装未密封或破损"}, {"不予接收", "③未按规定标注项目编号"},
          {"取消其资格", "1.提供虚假材料谋取入选"}, {"取消其资格", "2.与其他参选人串通"}, {"取消其资格", "3.向评审专家行贿"},
          {"作落选处理", "方案深度达不到概念设计要求"}, {"作落选处理", "总图面积与征集范围明显不符"},
          {"", "每份资料12元，超过的报价无效"}, {"无效投标的情形如下", "1.投标函未加盖投标人公章"},
          {"无效投标的情形如下", "2.投标有效期短于招标文件规定"}, {"不予评审", "1.方案图纸缺少总平面图"},
          {"不予评审", "2.汇报视频超过规定时长"}},
         {"包装破损", "型号与合同不符", "私下接触参选人", "泄露评审情况", "方案构思新颖", "缺少专项分析"},
         {},
         {"截止时间前送达", "外包装", "项目编号", "虚假材料", "串通", "行贿", "概念设计", "征集范围"}},
        // Sentences that name invalidity to say what follows it, how far it reaches or what it is, or that rule
        // a ground out, never a case: one among a list's numbered items, a note after the list, paragraphs of
        // the instructions, a row of a table; the cases beside them, worded alike, stay.
        {{"limits-among-items",
          {p("第二章 供应商须知"), p("十、无效响应"), p("响应文件有下列情形之一的，其响应无效："),
           p("（1）响应文件未按磋商文件要求签署、盖章的；"), p("（2）首次报价超过采购预算的；"),
           p("（3）供应商在本项目其他包的响应已被认定无效后，又以其关联企业名义响应的；"),
           p("（4）磋商小组否决响应的，应当在评审报告中写明否决理由。"),
           p("注：响应被认定无效的，供应商可在评审结束后三日内向采购人书面提出询问。"), p("十一、磋商程序")}},
         {{"其响应无效", "（1）响应文件未按磋商文件要求签署、盖章"}, {"其响应无效", "（2）首次报价超过采购预算"},
          {"其响应无效", "（3）供应商在本项目其他包的响应已被认定无效后"}},
         {"写明否决理由", "书面提出询问"}},
        {{"limits-in-instructions",
          {p("第二章 投标人须知"), p("3.投标保证金"), p("3.1 投标保证金为人民币壹万元整。"),
           p("3.2 投标被认定无效后，招标人将于五个工作日内无息退还其投标保证金。"),
           p("3.3 投标人未按规定提交投标保证金的，其投标无效。"), p("4.评标"),
           p("4.1 除本须知第4.3款规定的情形外，评标委员会不得以投标文件存在其他瑕疵为由否决其投标。"),
           p("4.2 本须知所称无效投标，是指投标文件不符合本须知第4.4款规定而被评标委员会否决的投标。"),
           p("4.3 投标人在某一标段投标无效，不影响其在其他标段的评审。"),
           p("4.4 投标报价超过该标段最高投标限价的，该标段投标无效。"),
           table({{"条款号", "内容", "说明"},
                  {"5.1", "投标保证金的退还", "投标被否决的，投标保证金在评标结束后五日内退还"},
                  {"5.2", "报价", "报价低于成本的，其投标作无效标处理"}})}},
         {{"", "未按规定提交投标保证金"}, {"", "超过该标段最高投标限价"}, {"", "报价低于成本"}},
         {"无息退还", "不得以投标文件存在其他瑕疵", "所称无效投标", "不影响其在其他标段", "评标结束后五日内退还"}},
        // Titles of the sections that hold the cases, as Word headings and as lines: no items of their own.
        {{"section-titles",
          {p("第三章 投标人须知", 1), p("二、投标无效的情形", 2), p("投标人存在下列情况之一的，投标无效："),
           p("（1）未按招标文件要求密封的；"), p("（2）投标报价超过最高投标限价的。"), p("3.5 否决投标", 2),
           p("3.5.1 投标人以他人名义投标的，评标委员会应当否决其投标。"), p("3.5.2 投标人串通投标的，评标委员会应当否决其投标。"),
           p("第二节 无效响应"), p("供应商提供虚假材料的，其响应无效。"), p("四、资格性审查及无效投标认定"),
           p("资格性审查由采购人依法组织。")}},
         {{"投标无效", "（1）未按招标文件要求密封"}, {"投标无效", "（2）投标报价超过最高投标限价"}, {"", "以他人名义投标"},
          {"", "串通投标"}, {"", "提供虚假材料"}},
         {"二、投标无效的情形", "3.5否决投标", "第二节无效响应", "无效投标认定"}},
        // A sentence over the table of the amounts it measures against (lots' budgets, unit ceilings, deposits): the
        // sentence is the case, the rows are figures; a table of conditions under "见下表" gives its rows.
        {{"figures-below",
          {p("三、采购预算：人民币3,260,000.00元（分包预算详见下表，投标报价超过该包预算的，其投标无效）"),
           table({{"包号", "名称", "预算（万元）"}, {"A包", "教学电脑", "186"}, {"B包", "录播设备", "140"}}),
           p("四、服务报价"), p("各服务项目的最高单价见下表，供应商任一分项报价高于对应最高单价的，其响应无效。"),
           table({{"序号", "服务项目", "最高单价（元/次）"}, {"1", "空调清洗", "120"}, {"2", "管道疏通", "260"}}),
           p("五、投标保证金"), p("投标保证金金额如下表，未按所投标段足额缴纳的，按无效投标处理："),
           table({{"标段", "保证金（元）"}, {"一标段", "20000"}, {"二标段", "15000"}}), p("六、资格要求"),
           p("投标人须满足的资格条件见下表，不满足任一条件的，投标无效。"),
           table({{"序号", "资格条件"}, {"1", "具有有效的营业执照"}, {"2", "近三年内无重大违法记录"}}), p("七、其他")}},
         {{"", "投标报价超过该包预算"}, {"", "任一分项报价高于对应最高单价"}, {"", "未按所投标段足额缴纳"},
          {"不满足任一条件的，投标无效", "具有有效的营业执照"}, {"不满足任一条件的，投标无效", "近三年内无重大违法记录"}},
         {"教学电脑", "录播设备", "空调清洗", "管道疏通", "一标段", "二标段", "其投标无效）"}},
        // The rule of award or admission in the instructions, and the bidder's pledges in the forms: no items; the
        // case beside them stays.
        {{"award-and-pledges",
          {p("第二章 供应商须知"), p("8.成交原则：在满足比选文件全部实质性要求的前提下，报价最低者成交。"),
           p("9.入围方法：对满足实质性要求的响应，按响应报价由低到高确定入围供应商，入围数量为5家。"),
           p("10.供应商提供虚假材料的，其响应无效。"), p("第六章 响应文件格式"), p("一、诚信承诺函"),
           p("我方承诺：所提供的资格证明材料均真实有效，如有虚假，自愿接受废标处理并承担法律责任。"), p("二、无违法记录声明"),
           p("本公司郑重声明：近三年内无重大违法记录，若声明不实，本公司愿意接受取消投标资格的处理。"), p("三、保证书"),
           p("本人保证以上内容属实，否则自愿承担响应无效的后果。")}},
         {{"", "提供虚假材料"}},
         {"报价最低者成交", "确定入围供应商", "自愿接受废标处理", "愿意接受取消投标资格", "自愿承担响应无效"}},
        // Notes on the score and on validity kept, in a consultation's review rules and a table's cell, the substantive
        // words qualifying the bidders scored: no items; the cases beside them stay.
        {{"score-notes",
          {p("第三章 评审办法"), p("1.磋商小组按评分标准对实质性响应的供应商进行打分；供应商未提供评分证明材料的，该项不得分，不影响其响应的有效性。"),
           p("2.非实质性要求的参数每负偏离一项扣1分，不影响其响应的有效性。"), p("3.供应商未提供法定代表人授权书的，其响应无效。"),
           table({{"评分因素", "评分标准"}, {"业绩", "对实质性响应的供应商，每提供一项同类业绩得2分，业绩证明不全的该业绩不计分"}}),
           p("第四章 合同条款")}},
         {{"", "未提供法定代表人授权书"}},
         {"不影响其响应的有效性", "每负偏离一项扣1分", "该业绩不计分"}},
    };
}

void check(const Case& c, const std::string& kind, const extract::ExtractedDoc& doc) {
    const std::string where = c.doc.name + " (" + kind + ")";
    auto clauses = rules::scan_invalid_clauses(doc);
    std::vector<std::string> texts;
    for (const auto& cl : clauses) texts.push_back(squeeze(cl.text));
    for (const auto& [head, item] : c.veto) {
        bool found = false;
        for (const auto& cl : clauses)
            found = found || (squeeze(cl.text).find(squeeze(item)) != std::string::npos &&
                              squeeze(cl.head).find(squeeze(head)) != std::string::npos && cl.mark_kind == "veto");
        EXPECT_TRUE(found) << where << ": " << head << " / " << item << "\n" << ::testing::PrintToString(texts);
    }
    for (const auto& no : c.never)
        for (const auto& t : texts) EXPECT_EQ(t.find(squeeze(no)), std::string::npos) << where << ": " << t;
    for (const auto& cl : clauses) {
        bool verbatim = false;
        for (const auto& pg : doc.pages) verbatim = verbatim || (pg.page == cl.page && pg.text.find(cl.quote) != std::string::npos);
        EXPECT_TRUE(verbatim && !cl.quote.empty()) << where << ": the quote is not on page " << cl.page << ": " << cl.quote;
    }
    for (const auto& want : c.star) {
        bool found = false;
        for (const auto& cl : clauses) found = found || (cl.mark_kind == "star" && squeeze(cl.text) == squeeze(want));
        EXPECT_TRUE(found) << where << ": ★ " << want << "\n" << ::testing::PrintToString(texts);
    }
    for (const auto& t : texts) {
        int held = 0;
        for (const auto& a : c.apart) held += t.find(squeeze(a)) != std::string::npos;
        EXPECT_LE(held, 1) << where << ": two cases in one item: " << t;
    }
    // Every row stays an item of its own through the merge.
    auto items = parse::invalid_clause_items(clauses);
    EXPECT_EQ(chunk::dedup_items({items}).items.size(), items.size()) << where;
}

}  // namespace veto_shapes_test

TEST(VetoShapes, ListsOfOtherBuyersAsWordAndPdf) {
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    auto dir = vorla_test::make_temp_dir("vorla-veto-shapes");
    auto all = veto_shapes_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    EXPECT_EQ(vorla_test::read_fixture_tenders(docs, dir,
                                               [&](std::size_t i, const std::string& kind, const extract::ExtractedDoc& doc) {
                                                   veto_shapes_test::check(all[i], kind, doc);
                                               }),
              "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
