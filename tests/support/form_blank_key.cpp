/*
 * Holds a hand-written key of which value belongs in which blank of sample tender forms, and
 * supplies the project values that go with it. make_key() lists the forms, and form_blank_key()
 * builds that list once and shares it. key_project() gives the name, code, purchaser and agency
 * for one sample file, from literals for the n files and otherwise from tender_fact_key(). The two
 * are joined by the file name, so both must spell it alike, extension included. form_plain_text()
 * is independent of the key and reduces HTML to text in which form wording can be looked for.
 */
#include "support/form_blank_key.hpp"

#include "support/tender_fact_key.hpp"

namespace vorla_test {

namespace {

using W = BlankWant;

// An entry is positional: file, form title, label and want pairs, then up to two string lists.
// Both lists take plain strings, so swapping them would still compile. One n05 entry passes {} for
// the first list just to reach the second. File and title together identify an entry, since
// neither is unique alone: 投标函 occurs in several files, and t05.doc has three forms. One n04
// string contains {company}, which is stored as written; nothing here substitutes it.
std::vector<KeyFormBlanks> make_key() {
    // A label may occur twice in one form, and the trailing 2 marks its second entry. That covers
    // a label printed twice, as （姓名） for Legal and then Agent, and one blank holding two values,
    // as （采购单位，项目名称） for Purchaser and then ProjectName. The want depends on the form, not on the
    // label: in t06 the first （姓名） is already the Agent, and 致： is Addressee in t05 but Purchaser
    // in n02. So an entry copied from a similar form has to be checked against the new form's own
    // wording.
    std::vector<KeyFormBlanks> k;
    // t05, "15.投标函格式": 致：____： / 根据贵方为____项目 / （项目编号：____），____（投标人名称） …
    k.push_back({"t05.doc",
                 "投标函",
                 {{"致：", W::Addressee},
                  {"根据贵方为", W::ProjectName},
                  {"（项目编号：", W::ProjectCode},
                  {"（投标人名称）", W::Company},
                  {"投标总价为", W::NotHeld},
                  {"开标日起", W::NotHeld},
                  {"地址：", W::Address},
                  {"邮编：", W::NotHeld},
                  {"电话：", W::NotHeld},
                  {"传真：", W::NotHeld},
                  {"投标人名称:", W::Company},
                  {"开户银行：", W::NotHeld},
                  {"银行帐号：", W::NotHeld},
                  {"日期:", W::NotHeld}},
                 {"开标一览表", "金额单位"}});
    // t05, "7.法定代表人授权委托书格式": 我____（姓名）系____（投标人名称）的法定代表人，现授权委托本单位在职职工____（姓名）…
    k.push_back({"t05.doc",
                 "法定代表人授权委托书",
                 {{"致：", W::Addressee},
                  {"（姓名）", W::Legal},
                  {"（投标人名称）", W::Company},
                  {"（姓名）", W::Agent, 2},
                  {"以我方的名义参加", W::ProjectName},
                  {"被授权人：", W::NotHeld},
                  {"法定代表人：", W::NotHeld},
                  {"职务：", W::AgentPost},
                  {"职务：", W::NotHeld, 2},
                  {"被授权人身份证号码：", W::NotHeld},
                  {"投标人：", W::Company}},
                 {"联合协议", "分包意向协议"}});
    // t05, "16. 开标一览表格式": 项目编号：____ and a table whose header names 供应商地址 and 统一社会信用代码.
    k.push_back({"t05.doc",
                 "开标一览表",
                 {{"项目编号：", W::ProjectCode},
                  {"投标总价（元）", W::NotHeld},
                  {"供应商地址", W::Address},
                  {"统一社会信用代码", W::CreditCode},
                  {"投标人：", W::Company},
                  {"日期：", W::NotHeld}},
                 {"投标报价明细表", "品牌、产地"}});
    // t04, "一、报价表/最后报价表": number and name written in; price cells, bidder, signature, date.
    k.push_back({"t04.docx",
                 "报价表/最后报价表",
                 {{"单价（元/条）", W::NotHeld},
                  {"总价（元）", W::NotHeld},
                  {"供应商名称：", W::Company},
                  {"或授权代表(签字)：", W::NotHeld},
                  {"协商日期：", W::NotHeld}},
                 {"本授权声明"}});
    // t04, "二、法定代表人/单位负责人授权书": (采购人)： / 本授权声明：____(供应商名称)____(法定代表人/单位负责人姓名、职务)授权____(授权代表姓名、职务) …
    k.push_back({"t04.docx",
                 "法定代表人/单位负责人授权书",
                 {{"(采购人)", W::Purchaser},
                  {"(供应商名称)", W::Company},
                  {"(法定代表人/单位负责人姓名、职务)", W::Legal},
                  {"(法定代表人/单位负责人姓名、职务)", W::NotHeld, 2},
                  {"(授权代表姓名、职务)", W::Agent},
                  {"(授权代表姓名、职务)", W::AgentPost, 2},
                  {"(项目名称)", W::ProjectName},
                  {"(项目编号：", W::ProjectCode},
                  {"供应商名称(盖章)：", W::Company},
                  {"(签字或盖章)：", W::NotHeld},
                  {"授权代表签字：", W::NotHeld},
                  {"协商日期：", W::NotHeld}},
                 {"单位名称：", "特此证明"}});
    // t04, "三、法定代表人/单位负责人证明书": 单位名称： / 地    址： / 姓    名： 性别： 年龄： 职务： / 身份证号： / 本人系____(供应商名称)的法定代表人 …
    k.push_back({"t04.docx",
                 "法定代表人/单位负责人证明书",
                 {{"单位名称：", W::Company},
                  {"地址：", W::Address},
                  {"姓名：", W::Legal},
                  {"性别：", W::NotHeld},
                  {"年龄：", W::NotHeld},
                  {"职务：", W::NotHeld},
                  {"身份证号：", W::NotHeld},
                  {"(供应商名称)", W::Company},
                  {"(项目名称)", W::ProjectName},
                  {"(项目编号：", W::ProjectCode},
                  {"供应商名称(盖章)：", W::Company},
                  {"(签字并加盖公章)：", W::NotHeld},
                  {"协商日期：", W::NotHeld}},
                 {"承诺及声明如下"}});
    // t07, "1.投标函格式": （采购人单位名称）： / （供应商全称）参加贵方组织的（项目名称）（招标项目编号）招标的有关活动，并对（项目名称）进行投标。
    k.push_back({"t07.doc",
                 "投标函",
                 {{"（采购人单位名称）", W::Purchaser},
                  {"（供应商全称）", W::Company},
                  {"（项目名称）", W::ProjectName},
                  {"（招标项目编号）", W::ProjectCode},
                  {"（项目名称）", W::ProjectName, 2},
                  {"截止时间起", W::NotHeld},
                  {"供应商全称（盖单位公章或电子签章）：", W::Company},
                  {"日期：", W::NotHeld},
                  {"单位地址：", W::Address},
                  {"邮编：", W::NotHeld},
                  {"电话：", W::NotHeld},
                  {"传真：", W::NotHeld}},
                 {"法定代表人资格证明书", "该同志系公司法定代表人"}});
    // t07, "3.法定代表人授权委托书": 致：    （采购代理机构）： / 我  _（姓名）系   __（供应商名称）的法定代表人，现授权委托本单位在职职工   （姓名）以我方的名义参加   （采购单位，项目名称）   项目的投标活动
    k.push_back({"t07.doc",
                 "法定代表人授权委托书",
                 {{"（采购代理机构）", W::Agency},
                  {"（姓名）", W::Legal},
                  {"（供应商名称）", W::Company},
                  {"（姓名）", W::Agent, 2},
                  {"（采购单位，项目名称）", W::Purchaser},
                  {"（采购单位，项目名称）", W::ProjectName, 2},
                  {"被授权人姓名：", W::Agent},
                  {"职务：", W::AgentPost},
                  {"被授权人身份证号码：", W::NotHeld},
                  {"法定代表人姓名：", W::Legal},
                  {"职务：", W::NotHeld, 2},
                  {"供应商：", W::Company},
                  {"签署时间：", W::NotHeld}},
                 {"中小企业声明函", "标的名称"}});
    // t07, "1.开标一览表格式": 项目名称： / 招标项目编号： / | 投标总价 | 小写： 大写： | / 供应商全称（…）： / 日期：
    k.push_back({"t07.doc",
                 "开标一览表",
                 {{"项目名称：", W::ProjectName},
                  {"招标项目编号：", W::ProjectCode},
                  {"小写：", W::NotHeld},
                  {"大写：", W::NotHeld},
                  {"供应商全称（盖单位公章或电子签章）：", W::Company},
                  {"日期：", W::NotHeld}},
                 {"投标价格组成明细表", "单价限价"}});
    // t01, "投 标 函" (PDF): "________________________：" / "…投标报价为人民币大写： （小写： ）。安装交货期： ，
    // 项目负责人： ，质量目标： 。" / "在接到你方发出的中标通知起 天内" / "联系人： 联系地址：" / "电话： 邮编："
    k.push_back({"t01.pdf",
                 "投标函",
                 {{"", W::Addressee},
                  {"人民币大写：", W::NotHeld},
                  {"安装交货期：", W::NotHeld},
                  {"项目负责人：", W::NotHeld},
                  {"质量目标：", W::NotHeld},
                  {"中标通知起", W::NotHeld},
                  {"你方起", W::NotHeld},
                  {"保证金人民币", W::NotHeld},
                  {"联系人：", W::NotHeld},
                  {"联系地址：", W::Address},
                  {"电话：", W::NotHeld},
                  {"邮编：", W::NotHeld}},
                 {"开标一览表"}});
    // t01, "法定代表人授权委托书" (PDF): "本人 （姓名） 系 （投标人名称） 的法定代表人，现委托 （姓名） 为我方代理人。"
    k.push_back({"t01.pdf",
                 "法定代表人授权委托书",
                 {{"（姓名）", W::Legal},
                  {"（投标人名称）", W::Company},
                  {"（姓名）", W::Agent, 2},
                  {"（项目名称）", W::ProjectName},
                  {"委托期限：", W::NotHeld},
                  {"投标人：", W::Company},
                  {"法定代表人：", W::NotHeld},
                  {"身份证号码：", W::NotHeld},
                  {"委托代理人：", W::NotHeld},
                  {"身份证号码：", W::NotHeld, 2}},
                 {"投 标 函", "我方已全面阅读"}});
    // t02, "（一）投标函" (PDF): "致： (招标人名称)" / "我方已仔细研究 （招标名称） 招标文件" / "项目负责人 ，身份证号码"
    k.push_back({"t02.pdf",
                 "投标函",
                 {{"(招标人名称)", W::Purchaser},
                  {"（招标名称）", W::ProjectName},
                  {"服务期限：", W::NotHeld},
                  {"投标人：", W::Company},
                  {"法定代表人或其委托代理人：", W::NotHeld},
                  {"地址：", W::Address},
                  {"网址：", W::NotHeld},
                  {"电话：", W::NotHeld},
                  {"传真：", W::NotHeld},
                  {"邮政编码：", W::NotHeld}},
                 {"开标一览表"}});
    // t02, "（五）授权委托书" (PDF): "我 （姓名） 系 （投标单位名称） 的法定代表人，现授权委托 （姓名） 在 … 以本公司的名义参加 （项目名称） 的投标活动。"
    k.push_back({"t02.pdf",
                 "授权委托书",
                 {{"（姓名）", W::Legal},
                  {"（投标单位名称）", W::Company},
                  {"（姓名）", W::Agent, 2},
                  {"（项目名称）", W::ProjectName},
                  {"投标人(单位盖章)：", W::Company},
                  {"法定代表人（签字或盖章）：", W::NotHeld}}});
    // t06, "一、投标函": "（采购人）、（采购代理机构）：" / "我方参加你方组织的（项目名称）【招标编号：（采购编号）】招标的有关活动"
    k.push_back({"t06.doc",
                 "投标函",
                 {{"（采购人）", W::Purchaser},
                  {"（采购代理机构）", W::Agency},
                  {"（项目名称）", W::ProjectName},
                  {"（采购编号）", W::ProjectCode},
                  {"投标人名称（电子签名）：", W::Company}}});
    // t06, "授权委托书（适用于非联合体投标）": "现委托          （姓名）为我方代理人（身份证号码：          ，手机：          ，
    // 所在单位：         ），以我方名义处理（项目名称）【招标编号：（采购编号）】…"
    k.push_back({"t06.doc",
                 "授权委托书",
                 {{"（采购人）", W::Purchaser},
                  {"（采购代理机构）", W::Agency},
                  {"（姓名）", W::Agent},
                  {"（身份证号码：", W::NotHeld},
                  {"，手机：", W::NotHeld},
                  {"，所在单位：", W::Company},
                  {"（项目名称）", W::ProjectName},
                  {"（采购编号）", W::ProjectCode},
                  {"投标人名称(电子签名)：", W::Company}},
                 {"中小企业声明函"}});
    // n01, "1、投标函格式": the t07 letter with the agency written in.
    k.push_back({"n01.doc",
                 "投标函",
                 {{"（采购人单位名称）", W::Purchaser},
                  {"（供应商全称）", W::Company},
                  {"（项目名称）", W::ProjectName},
                  {"（招标项目编号）", W::ProjectCode},
                  {"（项目名称）", W::ProjectName, 2},
                  {"截止时间起", W::NotHeld},
                  {"供应商全称（盖单位公章或电子签章）：", W::Company},
                  {"日期：", W::NotHeld},
                  {"单位地址：", W::Address},
                  {"邮编：", W::NotHeld},
                  {"电话：", W::NotHeld},
                  {"传真：", W::NotHeld}},
                 {"法定代表人资格证明书"},
                 {"浙江国际招投标有限公司："}});
    // n01, "3、法定代表人授权委托书"
    k.push_back({"n01.doc",
                 "法定代表人授权委托书",
                 {{"（采购代理机构）", W::Agency},
                  {"（姓名）", W::Legal},
                  {"（供应商名称）", W::Company},
                  {"（姓名）", W::Agent, 2},
                  {"（采购单位，项目名称）", W::Purchaser},
                  {"（采购单位，项目名称）", W::ProjectName, 2},
                  {"被授权人姓名：", W::Agent},
                  {"职务：", W::AgentPost},
                  {"被授权人身份证号码：", W::NotHeld},
                  {"法定代表人姓名：", W::Legal},
                  {"职务：", W::NotHeld, 2},
                  {"供应商：", W::Company},
                  {"签署时间：", W::NotHeld}},
                 {"中小企业声明函"}});
    // n02, "1.投标书（格式）" (PDF): "致：招标人" / "根据贵方为项目（招标编号:），正式授权下述签字人（姓名和职务）代表
    // 投标人（投标人名称、地址），提交下述文件…" / "地址" "传真" "电话" "电子邮件" / "投标人（或联合体牵头方）加盖公章："
    k.push_back({"n02.pdf",
                 "投标书",
                 {{"致：", W::Purchaser},
                  {"根据贵方为", W::ProjectName},
                  {"（招标编号:", W::ProjectCode},
                  {"（姓名和职务）", W::Agent},
                  {"（姓名和职务）", W::AgentPost, 2},
                  {"（投标人名称、地址）", W::Company},
                  {"（投标人名称、地址）", W::Address, 2},
                  {"投标人（或联合体牵头方）加盖公章：", W::Company},
                  {"法定代表人或被授权委托人签字或盖章：", W::NotHeld}},
                 {"开标一览明细表"}});
    // n02, "7-2 法定代表人授权书格式" (PDF): "注册于（国家或地区的名称）的（公司名称）的在下面签字的（法人代表姓名、职务）
    // 代表本公司授权（单位名称）的在下面签字的（被授权人的姓名、职务）为本公司的合法代理人，就（项目名称、招标编号）的投标…"
    k.push_back({"n02.pdf",
                 "法定代表人授权书",
                 {{"（公司名称）", W::Company},
                  {"（法人代表姓名、职务）", W::Legal},
                  {"（法人代表姓名、职务）", W::NotHeld, 2},
                  {"（单位名称）", W::Company},
                  {"（被授权人的姓名、职务）", W::Agent},
                  {"（被授权人的姓名、职务）", W::AgentPost, 2},
                  {"（项目名称、招标编号）", W::ProjectName},
                  {"（项目名称、招标编号）", W::ProjectCode, 2},
                  {"投标人（或联合体牵头方）加盖公章：", W::Company},
                  {"被授权人签字：", W::NotHeld},
                  {"签发日期：", W::NotHeld}},
                 {"资格证明文件"}});
    // n03, "一、投 标 书" (PDF): "根据贵方          项目招标的投标要求，签字代表          （全名、职务）经正式授权并代表投标方
    // （投标方名称、地址）按…" / "投标方代表姓名、职务（印刷体）："
    k.push_back({"n03.pdf",
                 "投标书",
                 {{"根据贵方", W::ProjectName},
                  {"（全名、职务）", W::Agent},
                  {"（全名、职务）", W::AgentPost, 2},
                  {"（投标方名称、地址）", W::Company},
                  {"（投标方名称、地址）", W::Address, 2},
                  {"有效日期为", W::NotHeld},
                  {"地址：", W::Address},
                  {"邮编：", W::NotHeld},
                  {"电话：", W::NotHeld},
                  {"传真：", W::NotHeld},
                  {"Email：", W::NotHeld},
                  {"投标方代表姓名、职务（印刷体）：", W::Agent},
                  {"投标方代表姓名、职务（印刷体）：", W::AgentPost, 2},
                  {"投标方名称：", W::Company},
                  {"日期：", W::NotHeld}},
                 {"法定代表人资格证书"}});
    // n03, "三、授 权 书" (PDF): "（公司注册地）" / "（公司名称）" / "法人代表 （姓名）经合法授权…任命：" / "（公司名称）" /
    // "（职务） （姓名）为正式的合法代表人，并授权该代理人在有关 招标工作中，…"
    k.push_back({"n03.pdf",
                 "授权书",
                 {{"（公司注册地）", W::Address},
                  {"（公司名称）", W::Company},
                  {"（姓名）", W::Legal},
                  {"（公司名称）", W::Company, 2},
                  {"（职务）", W::AgentPost},
                  {"（姓名）", W::Agent, 2},
                  {"在有关", W::ProjectName},
                  {"法人代表签字：", W::NotHeld},
                  {"代理人签字：", W::NotHeld},
                  {"地点：", W::NotHeld}},
                 {"投标方资格声明"},
                 {"本授权书申明："}});
    // n04, "2、投标函": "致    （招标人名称）    ：" / "（投标人名称）    （以下称“我方”）已仔细研究了    （集中招标项目名称）   标包
    // （招标编号：    ）招标文件的全部内容，…" / "7．如我方中标：" / "8．其他补充说明：……"
    k.push_back({"n04.docx",
                 "投标函",
                 {{"（招标人名称）", W::Purchaser},
                  {"（投标人名称）", W::Company},
                  {"（集中招标项目名称）", W::ProjectName},
                  {"（招标编号：", W::ProjectCode},
                  {"投标有效期为", W::NotHeld},
                  {"8．其他补充说明：", W::NotHeld},
                  {"投标人名称：", W::Company},
                  {"法定代表人或者其委托代理人：", W::NotHeld},
                  {"地址：", W::Address},
                  {"邮政编码：", W::NotHeld},
                  {"电话：", W::NotHeld},
                  {"传真：", W::NotHeld},
                  {"电子邮箱：", W::NotHeld}},
                 {"投标一览表"},
                 {"{company}（以下称“我方”）", "7．如我方中标：", "我方承诺如下内容："}});
    // n04, "6、法定代表人/负责人授权委托书": "本人（姓名）系（投标人名称）的法定代表人/负责人，现委托（姓名）为我方代理人。…
    // 全权处理（项目名称）      签署、澄清…" / "委托期限： 与投标有效期一致 。"
    k.push_back({"n04.docx",
                 "法定代表人/负责人授权委托书",
                 {{"（姓名）", W::Legal},
                  {"（投标人名称）", W::Company},
                  {"（姓名）", W::Agent, 2},
                  {"（项目名称）", W::ProjectName},
                  {"投标人名称：", W::Company},
                  {"法定代表人/负责人：", W::NotHeld},
                  {"身份证号码：", W::NotHeld},
                  {"委托代理人：", W::NotHeld},
                  {"身份证号码：", W::NotHeld, 2}},
                 {"资格审查部分"},
                 {"委托期限：与投标有效期一致。"}});
    // n05, 附件一 "投  标  书" (a file of its own): the addressee and the works written in by the buyer.
    k.push_back({"n05.doc",
                 "投标书",
                 {{"投标报价为", W::NotHeld},
                  {"供货时间、供货周期：", W::NotHeld},
                  {"付款方式：", W::NotHeld},
                  {"投标单位名称：", W::Company},
                  {"投标单位法定代表人或委托代理人(签字)：", W::NotHeld},
                  {"电话：", W::NotHeld},
                  {"邮政编码：", W::NotHeld},
                  {"地址：", W::Address},
                  {"日期：", W::NotHeld}},
                 {},
                 {"致：上海建工一建集团有限公司安装工程公司：", "根据前滩21-03地块纳米光触媒空气净化装置工程《材料采购招标文件》"}});
    // n05, 附件六 "授权委托书" (a file of its own, copied from a prequalification's): "本人        （姓名）系        （申请人名称）
    // 的法定代表人，现委托        （姓名）为我方代理人。…修改        （项目名称）        标段施工招标资格预审申请文件…"
    k.push_back({"n05.doc",
                 "授权委托书",
                 {{"（姓名）", W::Legal},
                  {"（申请人名称）", W::Company},
                  {"（姓名）", W::Agent, 2},
                  {"（项目名称）", W::ProjectName},
                  {"委托期限：", W::NotHeld},
                  {"申请人：", W::Company},
                  {"法定代表人：", W::NotHeld},
                  {"身份证号码：", W::NotHeld},
                  {"委托代理人：", W::NotHeld}}});
    // Labels keep the punctuation of their form, so full-width and ASCII marks are not
    // interchangeable: t05 has 日期: beside 地址：, and t06 writes （电子签名） in one form and (电子签名) in the
    // other. Padding spaces inside a label are left out, as in 地址： for a form that prints 地    址：.
    // Making the punctuation uniform would turn labels into text that the forms do not contain.
    return k;
}

}  // namespace

// The initialisers are positional: name, code, purchaser, agency. The first three are plain
// strings, as is the fourth, so values in the wrong order would still compile. For n01 the agency
// is typed twice in this code: here, and with a colon added in the text list of the n01 投标函 entry,
// where the form already has it written in. Nothing links the two copies, so a change to one has
// to be made to the other as well.
KeyProject key_project(const std::string& file) {
    // n01–n05 as ANSWERS-n.md reads them; the project's full name as its notice writes it.
    if (file == "n01.doc")
        return {"温州医科大学附属第二医院特殊膳食（全营养配方食品--高蛋白型）", "330000253210270000275-ZJ-2573350-01",
                "温州医科大学附属第二医院", "浙江国际招投标有限公司"};
    // File names are compared whole and case-sensitively. "n02" or "N02.PDF" would not match here
    // and would fall through to the lookup in tender_fact_key() below, without an error.
    if (file == "n02.pdf")
        return {"鹰潭市教育局智慧校园示范应用、培训基地和运营服务项目", "JXZYYT2020-10-90422", "鹰潭市教育局",
                "江西省正乙招标咨询有限公司"};
    if (file == "n03.pdf") return {"苏州工业园区计算机信息中心共享知识平台软件开发项目", "", "苏州工业园区计算机信息中心", ""};
    // Neither n04 form has a blank that wants Agency, and the same goes for n02. Their agency
    // values therefore complete the project record but answer no entry in make_key().
    if (file == "n04.docx")
        return {"2024-2027年度重庆联通综合代维服务采购", "0701-2440CQ010207", "中国联合网络通信有限公司重庆市分公司",
                "中技国际招标有限公司"};
    // This name and purchaser differ from the wording printed in the n05 投标书, which names the
    // works more briefly and addresses a unit of the purchaser. That printed wording is kept as
    // literal text in make_key() and is not derived from these values, so editing one leaves the
    // other as it was.
    if (file == "n05.doc") return {"前滩21-03地块项目总承包工程纳米光触媒空气净化装置采购", "", "上海建工一建集团有限公司", ""};
    // Starts from a default KeyProject, so a field for which no fact is found keeps its default
    // value. A missing fact is not reported.
    KeyProject p;
    // The scan does not stop at the first match. Should a file or a fact key occur more than once,
    // the later value overwrites the earlier one: two projectName facts "A" and "B" for one file
    // would leave "B". The order of tender_fact_key() therefore matters if duplicates are ever
    // added.
    for (const auto& t : tender_fact_key())
        if (t.file == file)
            for (const auto& f : t.facts) {
                // The keys are exact, case-sensitive strings that must agree with those used in
                // tender_fact_key(). Renaming one there would still compile, but the field here
                // would stay at its default. Facts with other keys are passed over.
                if (f.key == "projectName") p.name = f.value;
                if (f.key == "projectCode") p.code = f.value;
                if (f.key == "purchaser") p.purchaser = f.value;
                if (f.key == "agency") p.agency = f.value;
            }
    // For a file that is neither listed above nor found in the fact key, this is still the default
    // object, so a mistyped file name looks the same as a project with no known facts.
    return p;
}

// Returns a reference to the one shared list, so callers need not copy it and may keep pointers to
// its entries while the program runs. The entries stand in the order in which make_key() pushes
// them.
const std::vector<KeyFormBlanks>& form_blank_key() {
    // Built on the first call, not at program start, so it does not depend on the initialisation
    // order of other source files. The language guarantees that concurrent first calls build it
    // once, with the others waiting. Being const, it is never resized afterwards, which keeps
    // references into it valid.
    static const std::vector<KeyFormBlanks> key = make_key();
    return key;
}

// Turns each "<" into one space and drops the rest of the tag, so "<td>12</td><td>34</td>" becomes
// " 12  34 ", with two spaces between the cells. It is a character scan, not an HTML parser:
// entities such as "&nbsp;" come through undecoded.
std::string form_plain_text(const std::string& html) {
    std::string out;
    // False at the start, so text before the first tag is kept. The flag has no nesting depth: one
    // ">" ends the tag, however many "<" came before it.
    bool tag = false;
    // Works on single bytes, which suits UTF-8 Chinese text: the bytes of a multi-byte character
    // are all 0x80 or above, so none can be mistaken for "<" or ">", and kept characters are
    // copied whole.
    for (char c : html) {
        // The comma makes both assignments the body of this if, which lets the else below attach
        // without braces. The space keeps neighbouring cells from running together, but it also
        // appears at inline tags: "投<b>标</b>函" gives "投 标 函". A search for a label in the result
        // has to allow for such spaces.
        if (c == '<') tag = true, out += ' ';
        else if (c == '>') tag = false;
        else if (!tag) out += c;
    }
    // Spaces are neither trimmed nor merged, and line breaks from the source stay. Empty input
    // gives an empty string; a "<" that is never closed drops everything after it except one space
    // for each further "<".
    return out;
}

}  // namespace vorla_test
