#include "support/form_blank_key.hpp"

namespace vorla_test {

namespace {

using W = BlankWant;

std::vector<KeyFormBlanks> make_key() {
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
    return k;
}

}  // namespace

const std::vector<KeyFormBlanks>& form_blank_key() {
    static const std::vector<KeyFormBlanks> key = make_key();
    return key;
}

std::string form_plain_text(const std::string& html) {
    std::string out;
    bool tag = false;
    for (char c : html) {
        if (c == '<') tag = true, out += ' ';
        else if (c == '>') tag = false;
        else if (!tag) out += c;
    }
    return out;
}

}  // namespace vorla_test
