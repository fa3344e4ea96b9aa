#include "store/precheck/selfcheck.hpp"

#include <array>

namespace telka_desktop_lib::store::precheck {

namespace {

const std::array<FindingText, 34> kFindingTexts{{
    {"dev.star_pending", CheckLevel::Red, "deviation",
     R"({} 条 ★ 实质性条款尚未应答)",
     R"(★ 条款没有应答 = 视为未响应实质性要求，评标现场直接废标。到「偏离表」逐条填写投标响应并选定偏离判定。)"},
    {"dev.star_negative", CheckLevel::Red, "deviation",
     R"({} 条 ★ 实质性条款为负偏离)",
     R"(★ 条款负偏离属废标级。若确实无法满足，应考虑放弃投标或与招标人澄清，而不是直接递交。)"},
    {"dev.commit_conflict", CheckLevel::Red, "deviation",
     R"({} 处正文承诺劣于招标要求)",
     R"(招标文件写死的时限 / 维保期，正文承诺得比它差就是负偏离，评标现场可直接判无效。改正文里的数字（与原文一致或更优）；确属误判的，到「偏离表 · 商务偏离」把对应的「【服务承诺】」条款改判为无偏离或正偏离，并在应答栏保留被判劣于的那句正文（导入时已预填）——只认确认过的那一句，正文再改出别的写法会重新拦。)"},
    {"dev.pending", CheckLevel::Yellow, "deviation",
     R"({} 条非 ★ 条款仍是「待应答」)",
     R"(导出的偏离说明表里它们会如实标注为「待应答」而不是「无偏离」——评委看到的就是这个。)"},
    {"dev.hollow_none", CheckLevel::Yellow, "deviation",
     R"({} 条声明「无偏离」但投标响应栏是空的{})",
     R"(「无偏离」是一句实质性承诺，评委会顺着它去看你怎么满足；响应栏空白的行在评标现场必被挑出。要么补上响应内容，要么改判定。)"},
    {"dev.unsourced_limit", CheckLevel::Yellow, "deviation",
     R"({} 处时限承诺在招标文件里找不到出处)",
     R"(这些时限不劣于招标要求，但招标文件没要求、是生成时写进去的；一旦递交就是要兑现的承诺。请确认企业做得到：做得到就保留，做不到或不想承诺就删掉或改成招标原文的口径。)"},
    {"dev.response_mismatch", CheckLevel::Yellow, "deviation",
     R"({} 行偏离表应答与正文承诺对不上)",
     R"(偏离表的应答是按正文预填的，正文的承诺档位改过之后应答栏不会跟着变。评委会拿偏离表和正文对照，两处说法不一按不利于投标人的那处理解。到「偏离表」把这几行的应答改成与正文一致的具体数字。)"},
    {"dev.placeholder", CheckLevel::Red, "body",
     R"({} 处残留占位符会原样印进递交文件)",
     R"(占位符是生成时留的坑（AI 说不知道、企业资料没维护），和偏离表无关。到标书编辑器逐处补全；也可以先导出 Word 草稿，占位符会标黄，在 Word 里改。)"},
    {"body.anonymous_leak", CheckLevel::Red, "body",
     R"(暗标技术标里出现了 {} 种投标人名称)",
     R"(招标文件规定技术标采用暗标，封面和正文都不得出现投标人名称等可识别身份的信息，否则作无效投标处理。到标书编辑器用「查找替换」把这些名称改成「我方」或「投标人」；封面已自动不印投标人和签字栏。)"},
    {"body.page_limit", CheckLevel::Yellow, "body",
     R"(技术标按字数估算约 {} 页，超过招标文件规定的 {} 页)",
     R"(招标文件原文：「…{}」。超出的部分可能不予评审，甚至按无效投标处理。估算按每页 {} 字、不含插图和扫描件，准确页数以导出后的 Word 为准；请删减到上限以内再递交。)"},
    {"body.figures_missing", CheckLevel::Yellow, "body",
     R"(招标文件要求的 {} 张附图正文里没找到)",
     R"(评分表里「施工进度计划」「施工总平面布置」「项目管理机构」常常直接看图。进度横道图、组织机构图可用编辑器「插入附图」生成；施工总平面布置图要按现场画好后用「插入图片」放进来，并在图下写上图名（如「图 施工总平面布置图」）。)"},
    {"skill.must_cover", CheckLevel::Yellow, "body",
     R"(写作技能「{}」要求的 {} 项内容正文里没找到)",
     R"(这些是这类工程技术标通常要写、评委会找的内容（按关键词查，可能有漏判）。可以在编辑器里用「按要求改」补写，或在对应章节重新生成；确实不适用本项目的可以忽略。写作技能可在长篇生成弹窗或编辑器「AI 生成」菜单里换或关掉。)"},
    {"skill.figures_missing", CheckLevel::Yellow, "body",
     R"(写作技能「{}」建议的 {} 张图正文里没找到)",
     R"(这类工程的技术标评委常看这些图（招标文件不一定写明）。画好后用编辑器「插入图片」放到对应小节，并在图下写上图名；按图注查，图名不同可能漏判。确实不需要的可以忽略。)"},
    {"body.drawing_mismatch", CheckLevel::Yellow, "body",
     R"(正文有 {} 处设计参数与图纸不一致)",
     R"(评委手里有图纸，碳纤维层数、植筋深度、螺栓等级这类参数一对就能看出来。到标书编辑器用「查找替换」改成图纸上的值；图纸上同一参数有几种取值（如纵筋、拉筋植深不同）时，核对写的是哪一种构件。只查少数几类参数，没报出来不代表其余都对。)"},
    {"body.staff_cert_expired", CheckLevel::Yellow, "body",
     R"(正文里点名的人员有 {} 张证书已过期)",
     R"(这些人出现在正文里（多在项目管理机构、人员配置表），证书却在投标截止日前到期。证书已续期的到人员库更新有效期后重新生成相关章节；没续期的换成证书有效的人员，岗位要求持证上岗的（安全员 C 证、项目经理 B 证）不换可能被否决。)"},
    {"body.perf_mismatch", CheckLevel::Yellow, "body",
     R"(正文里 {} 处业绩表述与合同对不上)",
     R"(评委会对照业绩合同核对：在建项目写成「已完工、验收合格」、证明材料列「竣工验收记录」，会被当成虚假材料；不在招标要求年限内的业绩可能不计分。日期取自企业库业绩的合同识别结果（本机识别，请对照合同原件）。)"},
    {"body.perf_unlike", CheckLevel::Yellow, "body",
     R"(正文里 {} 条业绩看不出是本项目同类工程)",
     R"(招标文件通常要求「类似项目业绩」，非类似业绩不计分甚至无效。这里只按业绩名称和业绩库「类别」栏判断，名称写得简略的也会列出：请核对是否算类似，或换成同类业绩；确属同类的，在业绩库「类别」栏写明工程类别（如「加固改造」）。)"},
    {"body.old_project_residue", CheckLevel::Red, "body",
     R"(正文里残留 {} 项旧项目信息)",
     R"(这些是「施工做法库」旧标书里的项目名、地址、人名或公司名，出现在本项目正文里，多半是照旧标书写时没替换干净。请用编辑器的「查找替换」换成本项目的内容。确实是本项目该有的（比如同名人员），到施工做法库里把这条旧项目信息删掉即可。)"},
    {"cov.internal_id", CheckLevel::Yellow, "coverage",
     R"(正文里有 {} 处评分点内部编号（如「#70」）)",
     R"(这是系统内部的评分点编号，旧版本生成时被模型抄进了正文和标题，评委看到的是一串无意义的号码。到「标书编辑器」删掉它们（或重新生成对应章节，新版本不会再写）。)"},
    {"cov.orphan_chapters", CheckLevel::Yellow, "coverage",
     R"(正文里有 {} 章不在当前大纲中)",
     R"(多半是改大纲之前生成的旧章：重新生成只会替换或追加，不会删掉旧章，导出后标书里会有两套章节、内容重复。确认都不要了就点「删除这些章」（删前的版本留在编辑器「版本历史」里）；要保留的，把它重新加回大纲。)"},
    {"cov.chapter_order", CheckLevel::Yellow, "coverage",
     R"(正文章节顺序与大纲不一致)",
     R"(导出的标书按正文顺序排版，章序乱了评委会以为漏章。下面是正文里现在的顺序；点「按大纲重排」即可（重排前的版本留在编辑器「版本历史」里）。)"},
    {"cov.unanswered", CheckLevel::Yellow, "coverage",
     R"({} 条评分点在大纲和正文里都找不到)",
     R"(漏答评分点直接失分，严重的可能因「未实质性响应」废标。)"},
    {"cov.planned", CheckLevel::Yellow, "coverage",
     R"({} 条评分点只排了章节、正文还没写)",
     R"(大纲里有对应章节，但该章节正文不足 {} 字。大纲齐全不等于答过了。)"},
    {"cov.no_scoring", CheckLevel::Yellow, "coverage",
     R"(尚未解析评分点，漏答风险无法评估)",
     R"(没有评分点就没有比对基准——这不等于「没有漏答」。到「解析结果」解析招标文件的评审标准后再体检。)"},
    {"fact.no_assets", CheckLevel::Yellow, "factcheck",
     R"(企业资产库为空，{} 条事实声明无从核对)",
     R"(正文里的金额/资质/人员声明要拿「企业信息库」的业绩、证书、人员做比对。资产库是空的，所以这一项这次没查——不是查过了没问题。)"},
    {"fact.suspect", CheckLevel::Yellow, "factcheck",
     R"({} 条事实声明在企业资产库中查无依据)",
     R"(若确有其事，去企业资产库补录；若是 AI 编的，务必删改——造假一经核查即废标并损声誉。)"},
    {"dedup.internal", CheckLevel::Yellow, "dedup",
     R"({} 对段落在本篇内部高度雷同)",
     R"(同段换皮重复是 AI 生成最常见的问题，评委读到会形成「空洞堆砌」的印象。逐对改写其中一段。)"},
    {"dedup.rival", CheckLevel::Red, "dedup",
     R"({} 处段落与同一招标项目的其他投标人标书雷同)",
     R"(不同投标人的投标文件异常一致，依《招标投标法实施条例》第四十条视为串通投标（照招标文件格式套用的句子已排除）。同一招标项目不要同时替多家企业编制标书；项目建错了请删除或改投标人。)"},
    {"dedup.rival_project", CheckLevel::Yellow, "dedup",
     R"(本机还有 {} 个项目以其他投标人投同一招标项目)",
     R"(不同投标人的投标文件由同一单位或者个人编制，依《招标投标法实施条例》第四十条视为串通投标，与文字是否雷同无关。项目建错了请删除或改投标人；确实由不同单位分别编制的，请确认后再导出。)"},
    {"dedup.practice", CheckLevel::Red, "dedup",
     R"({} 处段落与做法库里别家的标书雷同)",
     R"(这些段落与「施工做法库」里通用参考或别家企业的旧标书几乎一样。别家标书只能参考结构与要点，原句照搬会被评标查重认出来，按串标或抄袭处理。请用「按要求改」结合本项目重写这些段落。)"},
    {"dedup.external", CheckLevel::Yellow, "dedup",
     R"({} 处段落与历史标书/知识库/素材库雷同)",
     R"(评标端会拿这份标书去比历史库与同场其它投标人。整段照搬最容易被判「套模板」。)"},
    {"qual.gap", CheckLevel::Red, "compliance",
     R"({} 条资格要求没找到对应证明，或证书在投标截止前到期)",
     R"(按投标人「{}」的企业库、截止日 {} 比对。到「合规自检」看每条缺什么；是规则误判的，核对后标记「已核对」。)"},
    {"comp.risk", CheckLevel::Yellow, "compliance",
     R"({} 项合规自检未通过)",
     R"(这些项由企业信息库与证书数据自动判定，去「企业信息库」补齐即可转绿。)"},
    {"comp.manual", CheckLevel::Yellow, "compliance",
     R"({} 项合规检查本机无数据可判，等你确认)",
     R"(报价/保证金/签章密封/串标这几项系统查不了，只能由人核对。核对完在「合规自检」Tab 勾「我已核对」，这一步才算闭环。)"},
}};

}  // namespace

const FindingText& finding_text(std::string_view id) {
    for (const auto& f : kFindingTexts)
        if (f.id == id) return f;
    static const FindingText none{"", CheckLevel::Yellow, "", "", ""};
    return none;
}

const std::vector<std::string_view>& finding_ids() {
    static const std::vector<std::string_view> ids = [] {
        std::vector<std::string_view> v;
        for (const auto& f : kFindingTexts) v.push_back(f.id);
        return v;
    }();
    return ids;
}

}  // namespace telka_desktop_lib::store::precheck
