// Our key to the five newer published tenders n01–n05 in shared/fixtures/tenders
// (read by hand from their ANSWERS-n.md): the veto / invalid-bid lists with a
// phrase of each item, the sentences that look like veto wording and are none,
// and the response forms. The files are read from the shared folder, never
// copied here.
#include "support/tender_key.hpp"

#include "util/utf8.hpp"

namespace vorla_test {

namespace {

std::vector<TenderKey> make_newer_keys() {
    std::vector<TenderKey> k;

    TenderKey n01;
    n01.file = "n01.doc";
    n01.veto_lists = {
        {"无效标。有下列情形之一的，投标无效",
         {"不具备招标文件中规定的资格要求的", "投标文件未按照招标文件要求签署、盖章", "投标人相应的投标产品未获得",
          "含有采购人不能接受的附加条件", "承诺的投标有效期少于招标文件中载明", "不是唯一的、有选择性投标报价",
          "投标报价超过招标文件中规定的预算金额", "填写企业类型错误或者未填写企业类型", "报价明显低于其他通过符合性审查投标人",
          "根据修正原则修正后的报价不确认", "投标人提供虚假材料投标", "恶意串通、妨碍其他投标人的竞争行为",
          "参与同一个采购包（标段）的投标人存在下列情形", "仅提交备份投标文件", "导致该企业享受本不能享受",
          "投标文件不满足招标文件的其他实质性要求", "省级以上规范性文件（适用本区划的）规定的其他无效情形"}},
    };
    // Hearing a supplier before its response is found invalid is procedure, no case.
    n01.not_veto = {"应组织相关供应商代表进行陈述、澄清或申辩"};
    n01.forms = {{"开标一览表", true},
                 {"价格组成明细表", true},
                 {"联合协议"},
                 {"投标函"},
                 {"资格证明书"},
                 {"授权委托书"},
                 {"中小企业声明函"},
                 {"监狱企业"},
                 {"残疾人福利性单位声明函"},
                 {"分包意向协议"},
                 {"服务费支付承诺书"},
                 {"供货清单"},
                 {"产品性能说明"},
                 {"技术规格偏离表"},
                 {"商务条款偏离表"},
                 {"合同主要条款响应表"}};
    k.push_back(n01);

    TenderKey n02;
    n02.file = "n02.pdf";
    n02.header = "鹰潭市教育局智慧校园示范应用、培训基地和运营服务项目";
    n02.veto_lists = {
        {"符合性检查过程中，出现以下情形之一的，将按照无效投标处理",
         {"未按招标文件和电子化政府采购规定的格式制作", "因投标人原因致投标文件无法正常打开", "未按照招标文件规定要求签署、盖章的，或签章人",
          "未按招标文件要求提供投标函、开标一览表", "投标报价高于招标文件中采购预算金额或最高采购限价",
          "不同意对投标文件中算术计算错误进行更正", "不满足招标文件中技术、服务要求、商务条款等实质性要求",
          "投标有效期不满足招标文件要求", "投标报价明显不合理或者低于成本", "同一投标人提交两个以上不同的投标方案", "若投标人不同意的",
          "招标文件或法律法规规定的其他无效投标情形"}},
    };
    n02.not_veto = {"不以上述参考牌号或分类号作为评标时确定无效投标的评判标准"};
    n02.forms = {{"投标书"},
                 {"开标一览表", true},
                 {"分项报价表", true},
                 {"开标一栏明细表|开标一览明细表", true},
                 {"技术响应"},
                 {"商务响应"},
                 {"法定代表人授权书"},
                 {"资格证明文件"},
                 {"投标人的资格声明"},
                 {"中小企业声明"},
                 {"认定有效证明"},
                 {"残疾人福利性单位声明函"},
                 {"联合体协议书"}};
    k.push_back(n02);

    TenderKey n03;
    n03.file = "n03.pdf";
    n03.veto_lists = {
        {"投标文件具有下列情形之一者，将视为无效",
         {"投标文件逾期送达", "不具备投标资格或未按要求登记", "未按招标文件规定密封和标记", "未经投标人法定代表人或授权代表签署",
          "投标文件无报价", "投标完成期限超过招标文件规定的期限", "明显不符合技术规范、技术要求", "文件格式不符合要求、内容不全、字迹模糊",
          "在唱标时弄虚作假、扰乱开标会场秩序"}},
    };
    n03.forms = {{"投标书"}, {"资格证书"}, {"授权书"}, {"资格声明"}, {"开发商基本情况"}, {"售后服务的承诺"}};
    k.push_back(n03);

    TenderKey n04;
    n04.file = "n04.docx";
    n04.veto_lists = {
        {"投标人有以下情形之一的，评标委员会应当否决其投标",
         {"第1.8款规定的任何一种情形；", "不按照评标委员会要求澄清、说明或者补正", "未经投标单位盖章和单位负责人签字",
          "投标联合体没有递交共同投标协议", "投标人不符合国家或者招标文件规定的资格条件", "同一投标人递交两个以上不同的投标文件或者投标报价",
          "投标报价低于成本或者高于招标文件设定的最高投标限价", "投标文件没有对招标文件的实质性要求和条件做出响应",
          "串通投标、弄虚作假、行贿等违法行为", "投标人以他人名义投标", "没有按照招标文件要求提供投标担保", "投标文件载明的招标项目完成期限超过",
          "明显不符合技术规格、技术标准的要求", "货物包装方式、检验标准和方法", "投标文件附有招标人不能接受的条件",
          "不符合招标文件中规定的其他实质性要求"}},
    };
    n04.not_veto = {"后附材料不作为否决项"};
    n04.forms = {{"索引表"},  {"投标函"},   {"投标一览表", true}, {"投标保证金"}, {"身份证明"}, {"授权委托书"},
                 {"资格审查"}, {"商务评分"}, {"技术评分"},         {"其他部分"},   {"其他材料"}};
    k.push_back(n04);

    TenderKey n05;
    n05.file = "n05.doc";
    n05.attachments = "n05-attachments";
    n05.veto_lists = {
        {"下列情况投标书无效",
         {"密封不符合规定", "投标书逾期送达", "投标书内容不全", "指定的委托人未参加开标会议", "法人委托书及身份证明不齐全", "扰乱会场秩序",
          "未缴纳投标保证金"}},
    };
    n05.forms = {{"投标书"}, {"授权委托书"}};
    k.push_back(n05);
    return k;
}

}  // namespace

const std::vector<TenderKey>& newer_tender_keys() {
    static const std::vector<TenderKey> keys = make_newer_keys();
    return keys;
}

const std::vector<TenderKey>& all_tender_keys() {
    static const std::vector<TenderKey> keys = [] {
        std::vector<TenderKey> all = tender_keys();
        for (const auto& key : newer_tender_keys()) all.push_back(key);
        return all;
    }();
    return keys;
}

bool names_form(const std::string& entry, const KeyForm& form) {
    const std::string hay = key_compact(entry);
    std::string_view alternatives = form.title;
    for (std::size_t from = 0; from <= alternatives.size();) {
        std::size_t bar = alternatives.find('|', from);
        std::string_view one = alternatives.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from);
        if (!one.empty() && hay.find(key_compact(std::string(one))) != std::string::npos) return true;
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    return false;
}

}  // namespace vorla_test
