#include "support/tender_fact_key.hpp"

namespace vorla_test {

// Read by hand from each tender (the fixtures' ANSWERS.md quotes the line of
// each). Values are in the rule layer's normal form: dates as
// YYYY-MM-DDTHH:MM:SS, amounts in whole yuan. An empty value: not stated, and
// nothing may be proposed for it: a deposit the tender waives ("本项目不收取投
// 标保证金"), an opening that a negotiation never has, a ceiling given only per
// unit ("单价控制价：12.55元/条") or only per lot in rows or lots' own labels (each lot's bid is held to its
// own; their sum is stated nowhere). Each lot's ceiling listed after one ceiling's label reads as their total.
const std::vector<TenderFacts>& tender_fact_key() {
    static const std::vector<TenderFacts> key = {
        {"t01.pdf",  // cover is a picture; the 招标估算 column of the notice table is the budget
         {{"projectName", "运河湾AI漫剧基地电脑设备采购安装项目"},
          {"projectCode", ""},
          {"purchaser", "嘉兴运河湾城投集团有限公司"},
          {"agency", "浙江和诚房地产估价有限公司"},
          {"bidDeadline", "2026-01-23T14:30:00"},
          {"openTime", "2026-01-23T14:30:00"},  // "开标时间：同投标文件递交截止时间"
          {"budgetYuan", "2486260"},
          {"priceCapYuan", "2486260"},
          {"depositYuan", "40000"}}},  // "人民币大写：肆万元" only
        {"t02.pdf",  // two-column cover timetable, a deadline wrapped after 年
         {{"projectName", "宁波华润兴光燃气有限公司2026年度短信息业务服务项目"},
          {"projectCode", ""},
          {"purchaser", "宁波华润兴光燃气有限公司"},
          {"agency", "宁波华欣建设项目管理有限公司"},
          {"bidDeadline", "2026-01-23T09:30:00"},
          {"openTime", ""},  // only "开标时间和地点 见投标人须知前附表", which has no such row
          {"budgetYuan", "400000"},  // "本项目采购总预算 40 万元"
          {"priceCapYuan", "400000"},  // "招标控制价（最高投标限价):400000元"
          {"depositYuan", "5000"}}},
        {"t03.pdf",  // no usable text layer: nothing can be read without recognition
         {{"projectName", ""},
          {"projectCode", ""},
          {"purchaser", ""},
          {"agency", ""},
          {"bidDeadline", ""},
          {"openTime", ""},
          {"budgetYuan", ""},
          {"priceCapYuan", ""},
          {"depositYuan", ""}}},
        {"t04.docx",  // competitive negotiation: no agency, no opening, a unit ceiling only
         {{"projectName", "2026-2027年四川IPTV业务视听内容元数据维护服务采购项目"},
          {"projectCode", "XHSTXMT-202605-CS02"},
          {"purchaser", "四川星海视听新媒体有限公司"},
          {"agency", ""},
          {"bidDeadline", "2026-06-11T10:00:00"},
          {"openTime", ""},
          {"budgetYuan", "923680"},  // "预算923680元/年"
          {"priceCapYuan", ""},
          {"depositYuan", ""}}},
        {"t05.doc",
         {{"projectName", "浙江省中医院荧光定量PCR仪等实验设备项目"},
          {"projectCode", "0625-25215B86-5"},
          {"purchaser", "浙江省中医院"},
          {"agency", "浙江省国际技术设备招标有限公司"},
          {"bidDeadline", "2026-01-21T09:20:00"},
          {"openTime", "2026-01-21T09:20:00"},
          {"budgetYuan", "2470700"},
          {"priceCapYuan", "2470700"},
          {"depositYuan", ""}}},
        {"t06.doc",  // six lots, their ceilings on one line
         {{"projectName", "2026年助力专项整治产品质量监督抽查服务采购项目"},
          {"projectCode", "330000253250010000469"},
          {"purchaser", "浙江省市场监督管理局"},
          {"agency", "浙江泛亚工程咨询有限公司"},
          {"bidDeadline", "2026-01-22T09:30:00"},
          {"openTime", "2026-01-22T09:30:00"},
          {"budgetYuan", "2610000"},
          {"priceCapYuan", "2610000"},  // the six lots' ceilings on one line, read as their total
          {"depositYuan", ""}}},
        {"t07.doc",
         {{"projectName", "温州医科大学附属第二医院特殊膳食（全营养配方食品--整蛋白型）"},
          {"projectCode", "330000253210270000287-ZJ-2573350-11"},
          {"purchaser", "温州医科大学附属第二医院"},
          {"agency", "浙江国际招投标有限公司"},
          {"bidDeadline", "2026-01-22T13:30:00"},
          {"openTime", "2026-01-22T13:30:00"},
          {"budgetYuan", "200000"},
          {"priceCapYuan", "200000"},
          {"depositYuan", ""}}},
    };
    return key;
}

const std::vector<TenderFacts>& later_tender_fact_key() {
    static const std::vector<TenderFacts> key = {
        {"n01.doc",  // a sibling lot of t07: nothing of t07's may carry over
         {{"projectName", "温州医科大学附属第二医院特殊膳食（全营养配方食品--高蛋白型）", {"特殊膳食（全营养配方食品--高蛋白型）"}},
          {"projectCode", "330000253210270000275-ZJ-2573350-01"},  // "…-01 三次": the third call
          {"purchaser", "温州医科大学附属第二医院"},
          {"agency", "浙江国际招投标有限公司"},
          {"bidDeadline", "2026-01-22T13:30:00"},
          {"openTime", "2026-01-22T13:30:00"},
          {"budgetYuan", "400000"},
          {"priceCapYuan", "400000"},
          {"depositYuan", ""}}},  // "本项目不收取投标保证金"
        {"n02.pdf",
         {{"projectName", "鹰潭市教育局智慧校园示范应用、培训基地和运营服务项目"},
          {"projectCode", "JXZYYT2020-10-90422"},
          {"purchaser", "鹰潭市教育局"},
          {"agency", "江西省正乙招标咨询有限公司"},
          {"bidDeadline", "2020-12-01T09:00:00"},  // "投标截止时间和开标时间为 2020 年 12 月 01 日 09 ：00"
          {"openTime", "2020-12-01T09:00:00"},
          {"budgetYuan", "28327500"},
          {"priceCapYuan", "27477675"},
          {"depositYuan", "540000"}}},
        {"n03.pdf",  // the purchaser tenders itself; the name stands in the running header
         {{"projectName", "苏州工业园区计算机信息中心共享知识平台软件开发项目",
           {"计算机信息中心共享知识平台软件开发项目", "苏州工业园区计算机信息中心共享知识平台软件开发"}},
          {"projectCode", ""},
          {"purchaser", "苏州工业园区计算机信息中心", {"苏州工业园区管委会计算机信息中心"}},
          {"agency", ""},
          {"bidDeadline", "2005-05-11T14:00:00"},
          {"openTime", "2005-05-11T14:00:00"},
          {"budgetYuan", ""},
          {"priceCapYuan", ""},
          {"depositYuan", ""}}},
        {"n04.docx",  // five shares; the ceiling is a discount rate, no amount
         {{"projectName", "2024-2027年度重庆联通综合代维服务采购"},
          {"projectCode", "0701-2440CQ010207"},
          {"purchaser", "中国联合网络通信有限公司重庆市分公司"},
          {"agency", "中技国际招标有限公司"},
          {"bidDeadline", "2024-11-07T09:30:00"},
          {"openTime", "2024-11-07T09:30:00"},  // "同投标文件递交截止时间、地点"
          {"budgetYuan", "312672600"},  // "预算总额为31267.26万元"
          {"priceCapYuan", ""},
          {"depositYuan", "100000"}}},
        {"n05.doc",  // a contractor's materials tender; opening and deposit are drawn as "/" blanks
         {{"projectName", "前滩21-03地块项目总承包工程",
           {"前滩21-03地块纳米光触媒空气净化装置", "前滩21-03地块纳米光触媒空气净化装置工程",
            "前滩21-03地块项目总承包工程材料（设备）采购"}},
          {"projectCode", ""},
          {"purchaser", "上海建工一建集团有限公司"},
          {"agency", ""},
          {"bidDeadline", "2026-04-30T15:00:00"},  // "各投标单位于   2026   年 … 15   时将投标文件送至…"
          {"openTime", ""},
          {"budgetYuan", ""},
          {"priceCapYuan", ""},
          {"depositYuan", ""}}},
    };
    return key;
}

std::vector<TenderFacts> all_tender_fact_keys() {
    std::vector<TenderFacts> all = tender_fact_key();
    for (const auto& t : later_tender_fact_key()) all.push_back(t);
    return all;
}

}  // namespace vorla_test
