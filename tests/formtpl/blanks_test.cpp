// The blanks of tender forms in the shapes buyers draw them: each blank's
// meaning from its hint, its label or the words around it, filled from the
// project, the company and the project team's authorised agent; the record of
// what was left and why, and the chapter's note made from it.
#include <gtest/gtest.h>

#include "store/formtpl/blanks.hpp"

namespace formtpl_blanks_test {

namespace formtpl = telka_desktop_lib::store::formtpl;
using formtpl::BlankMeaning;
using formtpl::BlankOutcome;
using telka_desktop_lib::store::company::CompanyProfile;

const std::string kWide = "\u3000\u3000";
const std::string kTen = "__________";
const std::string kSix = "______";

formtpl::FormContext full() {
    CompanyProfile co;
    co.name = "甲科技有限公司";
    co.legal_person = "张三";
    co.credit_code = "91330100MA2B3C4D5E";
    co.address = "杭州市西湖区文三路100号";
    formtpl::FormContext ctx;
    ctx.project_name = "实验设备采购项目";
    ctx.project_code = "ZJ-2026-07";
    ctx.company = co;
    ctx.purchaser = "乙医院";
    ctx.agency = "丙招标有限公司";
    ctx.agent = formtpl::FormPerson{"李四", "销售经理"};
    return ctx;
}

struct Case {
    std::string line, want;
};

// Each row one shape of its class, as the tenders print it.
TEST(FormBlanks, EachBlankTakesItsMeaning) {
    const Case cases[] = {
        // From a hint, with or without a blank drawn before it.
        {"（项目编号：_____     __），_______                    __（投标人名称）在线提交投标文件",
         "（项目编号：ZJ-2026-07），甲科技有限公司在线提交投标文件"},
        {"（供应商全称）参加贵方组织的（项目名称）（招标项目编号）招标的有关活动",
         "甲科技有限公司参加贵方组织的实验设备采购项目（ZJ-2026-07）招标的有关活动"},
        {"（采购人单位名称）：", "乙医院："},
        {"致：    （采购代理机构）：", "致：丙招标有限公司："},
        {"（采购人）、（采购代理机构）：", "乙医院、丙招标有限公司："},
        {"以我方的名义参加   （采购单位，项目名称）   项目的投标活动", "以我方的名义参加乙医院实验设备采购项目的投标活动"},
        {"本人系                             (供应商名称)的法定代表人/单位负责人。",
         "本人系甲科技有限公司的法定代表人/单位负责人。"},
        {"本授权声明：      (供应商名称)     (法定代表人/单位负责人姓名、职务)授权      (授权代表姓名、职务)为我方“"
         "      (项目名称)”(项目编号：      )采购项目活动的授权代表",
         "本授权声明：甲科技有限公司（张三、" + kSix + "）授权李四、销售经理为我方“实验设备采购项目”(项目编号：ZJ-2026-07)"
         "采购项目活动的授权代表"},
        {"【招标编号：（采购编号）】", "【招标编号：ZJ-2026-07】"},
        // An amount's blank at the line's end stays; a blank after a seal only closes the line.
        {"投标总价：人民币（大写）__________", "投标总价：人民币（大写）" + kSix},
        {"投标报价（大写）：__________（小写）：¥__________", "投标报价（大写）：" + kTen + "（小写）：¥" + kSix},
        {"RMB¥__________", "RMB¥" + kSix},
        {"投标人名称:__________（盖章）_________", "投标人名称:甲科技有限公司（盖章）"},
        // （姓名）: the legal representative before 系 … 的法定代表人, the agent after 授权 / 委托.
        {"我_______     __（姓名）系_______     __（投标人名称）的法定代表人，现授权委托本单位在职职工     （姓名）以我方的名义参加",
         "我张三系甲科技有限公司的法定代表人，现授权委托本单位在职职工李四以我方的名义参加"},
        {"我      _（姓名）系             __（供应商名称）的法定代表人", "我张三系甲科技有限公司的法定代表人"},
        {"现委托          （姓名）为我方代理人", "现委托李四为我方代理人"},
        // The form's own name grants nothing: 我（姓名）系 … stays the legal representative.
        {"本授权委托书声明：我 （姓名） 系              （投标单位名称）   的法定代表人，现授权",
         "本授权委托书声明：我张三系甲科技有限公司的法定代表人，现授权"},
        {"委托 （姓名） 在      年   月   日至   年     月   日（代理时限）为我公司的代理人，",
         "委托李四在" + kWide + "年" + kWide + "月" + kWide + "日至" + kWide + "年" + kWide + "月" + kWide + "日（代理时限）为我公司的代理人，"},
        {"1、我方已仔细研究        （招标名称）       招标文件的全部内容", "1、我方已仔细研究实验设备采购项目招标文件的全部内容"},
        {"委托期限：自   年 月  日起至  年  月  日止。",
         "委托期限：自" + kWide + "年 月" + kWide + "日起至" + kWide + "年" + kWide + "月" + kWide + "日止。"},
        {"________________________：", "乙医院："},
        // From the words around a blank that has no hint.
        {"根据贵方为                             项目的招标公告/投标邀请书", "根据贵方为实验设备采购项目的招标公告/投标邀请书"},
        {"致：_______     __：", "致：乙医院："},
        {"授权____为我方代理人", "授权李四为我方代理人"},
        {"兹授权______同志为我公司参加贵单位组织的______项目投标活动的代理人",
         "兹授权李四同志为我公司参加贵单位组织的实验设备采购项目投标活动的代理人"},
        {"______（单位名称）法定代表人______（姓名）", "甲科技有限公司法定代表人张三"},
        {"兹证明______同志系我单位法定代表人", "兹证明张三同志系我单位法定代表人"},
        {"本人系______的法定代表人", "本人系甲科技有限公司的法定代表人"},
        // Underscores beside a filled value go; a seal after the bidder's label is the company's.
        {"投标人名称:__________（盖章）_________", "投标人名称:甲科技有限公司（盖章）"},
        {"投标人：      （盖章）", "投标人：甲科技有限公司（盖章）"},
        {"供应商：                    （盖单位公章或电子签章）", "供应商：甲科技有限公司（盖单位公章或电子签章）"},
        {"地址：__________        _____        邮编：__________", "地址：杭州市西湖区文三路100号" + kWide + "邮编：" + kTen},
        {"供应商全称（盖单位公章或电子签章）：", "供应商全称（盖单位公章或电子签章）：甲科技有限公司"},
        {"所在单位：", "所在单位：甲科技有限公司"},
        // Blanks no record fills stay drawn.
        {"投标总价为           。", "投标总价为" + kSix + "。"},
        {"3.投标有效期自开标日起 ______个日。", "3.投标有效期自开标日起" + kSix + "个日。"},
        {"被授权人：  （签字或盖章）        法定代表人： （签字或盖章）",
         "被授权人：" + kTen + "（签字或盖章）" + kWide + "法定代表人：" + kTen + "（签字或盖章）"},
        {"日期:_____年___月___日", "日期:" + kWide + "年" + kWide + "月" + kWide + "日"},
        // Not blanks: a spaced label, a name written before its hint, other parties' names, a lead-in.
        {"投 标 总  价", "投 标 总 价"},
        {"四川星海视听新媒体有限公司(采购人)：", "四川星海视听新媒体有限公司(采购人)："},
        {"（联合体所有成员名称）自愿组成一个联合体", "（联合体所有成员名称）自愿组成一个联合体"},
        {"制造商为（企业名称），从业人员", "制造商为（企业名称），从业人员"},
        {"分包供应商名称：", "分包供应商名称：" + kTen},
        {"7.与本投标有关的一切正式往来信函请寄：", "7.与本投标有关的一切正式往来信函请寄："},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx).line(c.line), c.want) << c.line;
}

// Other kinds of procurement name their parties their own way (a selection's
// 比选人 is the buyer and its 比选申请人 the bidder; 磋商申请人, 应答人, 询价人 …),
// write hints in square brackets or with the words to fill in, and draw
// labels without a colon; none of it may put a value where another belongs.
TEST(FormBlanks, OtherProcurementsShapes) {
    const Case cases[] = {
        // The bidder with the procurement's kind before its word, in a hint, a label, a seal line.
        {"我方__________（比选申请人名称）愿意参加本项目比选。", "我方甲科技有限公司愿意参加本项目比选。"},
        {"__________（姓名）在__________（比选申请人名称）任__________职务，是__________（比选申请人名称）的法定代表人。",
         "张三在甲科技有限公司任" + kSix + "职务，是甲科技有限公司的法定代表人。"},
        {"比选申请人：__________（盖章）", "比选申请人：甲科技有限公司（盖章）"},
        {"磋商申请人名称（盖章）：", "磋商申请人名称（盖章）：甲科技有限公司"},
        {"应答人（公章）：", "应答人（公章）：甲科技有限公司"},
        {"投标方名称：", "投标方名称：甲科技有限公司"},
        {"______（响应供应商名称）的法定代表人", "甲科技有限公司的法定代表人"},
        // The bidder's people named with the bidder's word, and the agent's other names.
        {"____（供应商法定代表人姓名）", "张三"},
        {"____（投标人授权代表姓名）", "李四"},
        {"____（被授权代表姓名）", "李四"},
        {"我方全权代表____（姓名）", "我方全权代表李四"},
        {"全权代表：", "全权代表：李四"},
        {"投标人法定代表人（签字）：", "投标人法定代表人（签字）：" + kTen},
        {"____（法定代表人或授权代表姓名）", kSix + "（法定代表人或授权代表姓名）"},
        {"____（联系地址）", "杭州市西湖区文三路100号"},
        {"社会信用代码：", "社会信用代码：91330100MA2B3C4D5E"},
        {"投标人（全称）：", "投标人（全称）：甲科技有限公司"},
        // The buyer as a selection or an inquiry calls it, and their numbers.
        {"比选人：", "比选人：乙医院"},
        {"询价人：", "询价人：乙医院"},
        {"（比选编号：__________）", "（比选编号：ZJ-2026-07）"},
        {"询价编号：", "询价编号：ZJ-2026-07"},
        // Hints in square brackets; brackets that hold no hint stay as written.
        {"致：【采购人名称】", "致：乙医院"},
        {"本人[姓名]系[投标人名称]的法定代表人", "本人张三系甲科技有限公司的法定代表人"},
        {"〔供应商名称〕（盖章）", "甲科技有限公司（盖章）"},
        {"【注】本表由投标人填写", "【注】本表由投标人填写"},
        {"是否响应：[ ]", "是否响应：[ ]"},
        // Hints that say what to write, and the seal beside it.
        {"____（填写投标人名称）", "甲科技有限公司"},
        {"____（请填写项目名称）", "实验设备采购项目"},
        {"______（投标人全称并加盖公章）", "甲科技有限公司"},
        {"____（单位名称，盖章）", "甲科技有限公司"},
        {"______（姓名，签字）", kSix + "（姓名，签字）"},
        // A label drawn without its colon; a person's line of that shape is his signature.
        {"投标人名称__________（盖章）", "投标人名称\u3000甲科技有限公司（盖章）"},
        {"法定代表人__________（签字）", "法定代表人" + kSix + "（签字）"},
        // A line drawn from its first blank keeps it when nothing fills it.
        {"______（姓名）为我方联系人", kSix + "（姓名）为我方联系人"},
        // The small business declaration drawn without hints: the buyer, then its project.
        {"本公司参加______的______采购活动，服务全部由符合政策要求的中小企业承接。",
         "本公司参加乙医院的实验设备采购项目采购活动，服务全部由符合政策要求的中小企业承接。"},
        // A colon that leads into numbered items asks for nothing.
        {"4.如我方中标：（1）我方承诺在收到中标通知书后签订合同。", "4.如我方中标：（1）我方承诺在收到中标通知书后签订合同。"},
        // After another party's name on the line, the address is that party's.
        {"分包人名称：______地址：______", "分包人名称：" + kTen + kWide + "地址：" + kTen},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx).line(c.line), c.want) << c.line;
    // A table's label cells in these words.
    formtpl::FormFiller t(ctx, "企业基本情况表");
    EXPECT_EQ(t.table_rows({{"比选申请人名称", "", "比选编号", ""}, {"磋商申请人（盖章）", ""}}),
              "<tr><td>比选申请人名称</td><td>甲科技有限公司</td><td>比选编号</td><td>ZJ-2026-07</td></tr>"
              "<tr><td>磋商申请人（盖章）</td><td>甲科技有限公司</td></tr>");
}

// What is no blank, or no blank of ours: a label whose value the buyer wrote
// beside it, words that ask about parties related to the bidder, the head of
// a list; and the bidder's address asked for by a clause without a colon.
TEST(FormBlanks, LabelsHoldingTheirValueRelatedPartiesAndListHeads) {
    const Case cases[] = {
        // The value beside its label already: never written twice.
        {"项目编号： ZJ-2026-07", "项目编号：ZJ-2026-07"},
        {"     项目编号： 0625-25215B86-5", "项目编号：0625-25215B86-5"},
        {"采购人：   浙江省中医院", "采购人：浙江省中医院"},
        {"投标人名称：  甲科技有限公司", "投标人名称：甲科技有限公司"},
        // Beside a label with a blank of its own, words or a date are no value.
        {"项目编号：          项目名称：", "项目编号：ZJ-2026-07" + kWide + "项目名称：实验设备采购项目"},
        {"项目编号：__________ 0625-25215B86-5", "项目编号：ZJ-2026-07" + kWide + "0625-25215B86-5"},
        {"投标人名称：        （盖章）", "投标人名称：甲科技有限公司（盖章）"},
        // Parties related to the bidder: none of the bidder's own values.
        {"3.我方单位负责人同时为下列单位的负责人： ", "3.我方单位负责人同时为下列单位的负责人："},
        {"我方单位负责人同时为下列单位的负责人：______（单位名称）", "我方单位负责人同时为下列单位的负责人：" + kSix + "（单位名称）"},
        {"与我方法定代表人为同一人的其他单位：______（单位名称）", "与我方法定代表人为同一人的其他单位：" + kSix + "（单位名称）"},
        {"关联企业法定代表人：", "关联企业法定代表人：" + kTen},
        // Another place's address is not the bidder's.
        {"交货地址：", "交货地址：" + kTen},
        {"采购人地址：", "采购人地址：" + kTen},
        {"供应商地址：", "供应商地址：杭州市西湖区文三路100号"},
        // The head of a list: its items follow, no blank is drawn after it.
        {"三、不存在以下情况：", "三、不存在以下情况："},
        {"二、投标人基本情况：", "二、投标人基本情况："},
        {"我方承诺下列事项：", "我方承诺下列事项："},
        {"联系电话：", "联系电话：" + kTen},
        // The bidder's address asked for in a sentence.
        {"______（投标人名称）系中华人民共和国合法企业，经营地址                    。",
         "甲科技有限公司系中华人民共和国合法企业，经营地址杭州市西湖区文三路100号。"},
        {"注册地址______，邮编______。", "注册地址杭州市西湖区文三路100号，邮编" + kSix + "。"},
        {"分包人注册地址______。", "分包人注册地址" + kSix + "。"},
        {"项目实施地址______。", "项目实施地址" + kSix + "。"},
        // A label listing fields asks, after its colon, for the last of them.
        {"我方收到贵单位（项目名称、项目编号：______）的采购文件", "我方收到贵单位（项目名称、项目编号：ZJ-2026-07）的采购文件"},
        // Unsure what the blank asks for ("参加____本项目"): left as drawn.
        {"以我方的名义参加                          本项目的投标活动，", "以我方的名义参加" + kSix + "本项目的投标活动，"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx).line(c.line), c.want) << c.line;
    // A table's cell asking about related parties stays empty beside the bidder's filled ones.
    formtpl::FormFiller t(ctx, "投标人基本情况表");
    EXPECT_EQ(t.table_rows({{"投标人名称", ""},
                            {"投标人关联企业情况（包括但不限于与投标人法定代表人（单位负责人）为同一人或者存在控股、管理关系的不同单位）", ""},
                            {"法定代表人", ""}}),
              "<tr><td>投标人名称</td><td>甲科技有限公司</td></tr>"
              "<tr><td>投标人关联企业情况（包括但不限于与投标人法定代表人（单位负责人）为同一人或者存在控股、管理关系的不同单位）</td><td></td></tr>"
              "<tr><td>法定代表人</td><td>张三</td></tr>");
}

// The bidder's reply names the tender as the object of what it did: received,
// read, studied, takes part in. The blank there is the project, with the number
// blank in the brackets after it; words between, a date or a count make the
// blank something else, and it stays as drawn.
TEST(FormBlanks, TheTenderAsTheObjectOfTheBiddersVerb) {
    const Case cases[] = {
        // The name and the number asked in one hint: the name, its number after it.
        {"我方收到______（项目名称及编号）的招标文件，经详细研究，决定参加投标。",
         "我方收到实验设备采购项目（ZJ-2026-07）的招标文件，经详细研究，决定参加投标。"},
        {"经研究______（项目名称和编号）招标文件，我方决定参加。", "经研究实验设备采购项目（ZJ-2026-07）招标文件，我方决定参加。"},
        {"参加贵方组织的______（项目名称、编号）的磋商", "参加贵方组织的实验设备采购项目（ZJ-2026-07）的磋商"},
        {"我方已收到贵公司______（项目名称、项目编号：______）的竞争性磋商文件，现提交响应文件。",
         "我方已收到贵公司实验设备采购项目（项目编号：ZJ-2026-07）的竞争性磋商文件，现提交响应文件。"},
        {"经认真研读______招标文件，我方决定参加投标。", "经认真研读实验设备采购项目招标文件，我方决定参加投标。"},
        {"我公司审阅了______的询价文件后，愿意参加报价。", "我公司审阅了实验设备采购项目的询价文件后，愿意参加报价。"},
        {"本单位参与贵院组织的______（招标编号：______）公开招标，", "本单位参与贵院组织的实验设备采购项目（招标编号：ZJ-2026-07）公开招标，"},
        {"特委托其代表本公司参加______的比选活动。", "特委托其代表本公司参加实验设备采购项目的比选活动。"},
        {"我方已仔细研究了______项目（编号：______）的招标文件", "我方已仔细研究了实验设备采购项目（编号：ZJ-2026-07）的招标文件"},
        {"我方已收到贵方发布的______招标文件", "我方已收到贵方发布的实验设备采购项目招标文件"},
        {"经审查______（招标文件编号：______）的招标文件，", "经审查实验设备采购项目（招标文件编号：ZJ-2026-07）的招标文件，"},
        // Not the tender: a count, a date, words between, another verb, the buyer before its project.
        {"我方已收到______号补遗文件。", "我方已收到" + kSix + "号补遗文件。"},
        {"我方已于______收到招标文件", "我方已于" + kSix + "收到招标文件"},
        {"以我方名义参加______本次招标", "以我方名义参加" + kSix + "本次招标"},
        {"我方将派______参加投标", "我方将派" + kSix + "参加投标"},
        {"我方已阅读______页的说明", "我方已阅读" + kSix + "页的说明"},
        // The buyer's blank before its project's stays; the project's, before 项目, fills.
        {"以我方名义参加______的______项目投标", "以我方名义参加" + kSix + "的实验设备采购项目投标"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx).line(c.line), c.want) << c.line;
    // The record names the blank the project's name.
    formtpl::FormFiller f(ctx, "投标函");
    f.line("经认真研读______招标文件，我方决定参加投标。");
    ASSERT_EQ(f.blanks().size(), 1u);
    EXPECT_EQ(f.blanks()[0].meaning, BlankMeaning::ProjectName);
    // No project name on record: the blank stays and the note says so.
    auto bare = full();
    bare.project_name.clear();
    formtpl::FormFiller g(bare, "投标函");
    EXPECT_EQ(g.line("我方已收到贵公司______的竞争性磋商文件"), "我方已收到贵公司" + kSix + "的竞争性磋商文件");
    EXPECT_NE(formtpl::chapter_note("投标函", g.blanks(), bare).find("项目名称没有填"), std::string::npos);
}

// A number blank by its label: each procurement's name for the project's
// number, and a bare 编号 right after the project's name or its blank; the
// number of a certificate, a licence or an identity card is never the project's.
TEST(FormBlanks, TheProjectNumberByItsLabel) {
    const Case cases[] = {
        {"（征集编号：______）", "（征集编号：ZJ-2026-07）"},
        {"遴选编号：", "遴选编号：ZJ-2026-07"},
        {"项目名称：______　　编号：______", "项目名称：实验设备采购项目" + kWide + "编号：ZJ-2026-07"},
        {"本次为道路养护项目（编号：______）", "本次为道路养护项目（编号：ZJ-2026-07）"},
        {"____（项目名称）（编号：____）", "实验设备采购项目（编号：ZJ-2026-07）"},
        // Numbers that are not the project's.
        {"证书编号：______", "证书编号：" + kTen},
        {"身份证号码：______", "身份证号码：" + kTen},
        {"编号：______", "编号：" + kTen},
        {"营业执照（编号：______）", "营业执照（编号：" + kTen + "）"},
        {"资质证书名称：______　　编号：______", "资质证书名称：" + kTen + kWide + "编号：" + kTen},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx).line(c.line), c.want) << c.line;
    // The same in a table's label cells.
    formtpl::FormFiller t(ctx, "报价表");
    EXPECT_EQ(t.table_rows({{"项目名称", "", "编号", ""}, {"证书名称", "", "编号", ""}}),
              "<tr><td>项目名称</td><td>实验设备采购项目</td><td>编号</td><td>ZJ-2026-07</td></tr>"
              "<tr><td>证书名称</td><td></td><td>编号</td><td></td></tr>");
}

// The labels of a delegation form: the principal named by its hint is the
// company, the mandatary under its other names is the agent, and a post goes
// to the person its line (or the line before) is about. The agent is never
// the legal representative.
TEST(FormBlanks, TheLabelsOfADelegationForm) {
    struct FormCase {
        std::vector<std::string> lines;
        std::vector<std::string> want;
    } cases[] = {
        {{"委托人（投标人名称）：______", "法定代表人：______", "受托人姓名：______  职务：______"},
         {"委托人（投标人名称）：甲科技有限公司", "法定代表人：张三", "受托人姓名：李四" + kWide + "职务：销售经理"}},
        {{"委托单位（供应商名称）：", "受托人：______　性别：______　职务：______"},
         {"委托单位（供应商名称）：甲科技有限公司", "受托人：李四" + kWide + "性别：" + kTen + kWide + "职务：销售经理"}},
        {{"法定代表人：______　　职务：______", "被授权人：______", "职务：______"},
         {"法定代表人：张三" + kWide + "职务：" + kTen, "被授权人：李四", "职务：销售经理"}},
        // A principal with no hint, or one that signs, is left to the bidder.
        {{"委托人：______", "委托人（签字）：______", "委托人（签字或盖章）：______"},
         {"委托人：" + kTen, "委托人（签字）：" + kTen, "委托人（签字或盖章）：" + kTen}},
        // One that seals is a unit: the bidder.
        {{"委托人（盖章）：______", "授权人（单位公章）：", "委托人（盖单位章）：__________（竞租人名称）",
          "委托人：__________（盖单位章）", "委托人：__________（签字或盖章）"},
         {"委托人（盖章）：甲科技有限公司", "授权人（单位公章）：甲科技有限公司", "委托人（盖单位章）：甲科技有限公司",
          "委托人：甲科技有限公司（盖单位章）", "委托人：" + kTen + "（签字或盖章）"}},
    };
    const auto ctx = full();
    for (const auto& c : cases) {
        formtpl::FormFiller f(ctx, "法定代表人授权委托书");
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(f.line(c.lines[i]), c.want[i]) << c.lines[i];
    }
    // No agent on record, or the legal representative named as one: the agent's blanks stay.
    for (const auto& agent : {std::optional<formtpl::FormPerson>{}, std::optional<formtpl::FormPerson>{{"张三", "总经理"}}}) {
        auto other = full();
        other.agent = agent;
        formtpl::FormFiller f(other, "法定代表人授权委托书");
        EXPECT_EQ(f.line("受托人姓名：______  职务：______"), "受托人姓名：" + kTen + kWide + "职务：" + kTen);
        EXPECT_NE(formtpl::chapter_note("法定代表人授权委托书", f.blanks(), other).find("授权代表没有填"), std::string::npos);
    }
}

// Forms and tables of another party (a subcontractor, a maker) ask for its
// details: only words that name the bidder take the company's values there.
TEST(FormBlanks, AnotherPartysDetailsAreNotTheBidders) {
    const auto ctx = full();
    formtpl::FormFiller sub(ctx, "拟分包项目情况表");
    EXPECT_EQ(sub.table_rows({{"分包人名称", "", "地址", ""}, {"法定代表人", "", "电话", ""}}),
              "<tr><td>分包人名称</td><td></td><td>地址</td><td></td></tr>"
              "<tr><td>法定代表人</td><td></td><td>电话</td><td></td></tr>");
    formtpl::FormFiller deal(ctx, "分包意向协议");
    EXPECT_EQ(deal.line("甲方：______（投标人名称）"), "甲方：甲科技有限公司");
    EXPECT_EQ(deal.line("法定代表人：______　　地址：______"), "法定代表人：" + kTen + kWide + "地址：" + kTen);
    EXPECT_EQ(deal.line("______（姓名）系______（单位名称）的法定代表人"),
              kSix + "（姓名）系" + kSix + "（单位名称）的法定代表人");
    // The note says whose they are, never that the records lack them.
    const std::string note = formtpl::chapter_note("分包意向协议", deal.blanks(), ctx);
    EXPECT_NE(note.find("其他单位的信息没有填（法定代表人、地址、姓名、单位名称），请由该单位填写。"), std::string::npos) << note;
    EXPECT_EQ(note.find("留空待填"), std::string::npos) << note;
    // A maker's table inside the bidder's own form; the bidder's row still fills.
    formtpl::FormFiller own(ctx, "货物说明一览表");
    EXPECT_EQ(own.table_rows({{"生产厂家", "", "地址", ""}, {"投标人名称", "", "", ""}}),
              "<tr><td>生产厂家</td><td></td><td>地址</td><td></td></tr>"
              "<tr><td>投标人名称</td><td>甲科技有限公司</td><td></td><td></td></tr>");
    // And the next table of the form is the bidder's again.
    EXPECT_EQ(own.table_rows({{"地址", ""}}), "<tr><td>地址</td><td>杭州市西湖区文三路100号</td></tr>");
}

// A sentence a PDF page wrapped goes on into the next line: the words before a
// blank at the next line's head are read across the break, never across a
// sentence's end, an item's number or a table.
TEST(FormBlanks, WrappedSentencesAreReadAcrossTheBreak) {
    struct WrapCase {
        std::vector<std::string> lines;
        std::string want;  // the last line filled
    } cases[] = {
        {{"我__________（姓名）系__________（投标人名称）的法定代表人，现授权委托本单位在职职",
          "工__________（姓名）以我方的名义参加__________项目的投标活动"},
         "工李四以我方的名义参加实验设备采购项目的投标活动"},
        {{"本人系本单位法定代表人，特此授权下列人员代表我方办理本项目投标事宜，被授权人为本单位在职员", "工______（姓名）"},
         "工李四"},
        {{"本公司郑重声明，根据《政府采购促进中小企业发展管理办法》的规定，本公司参加",
          "______的______采购活动，服务全部由符合政策要求的中小企业承接。"},
         "乙医院的实验设备采购项目采购活动，服务全部由符合政策要求的中小企业承接。"},
        // A sentence ended, a short line, a new item: nothing carries.
        {{"现授权委托本单位在职职工李四办理本项目投标的一切事宜。", "______（姓名）为我方联系人"}, kSix + "（姓名）为我方联系人"},
        {{"现授权委托本单位在职职", "工______（姓名）"}, "工" + kSix + "（姓名）"},
        {{"我方就本项目作出以下声明并授权委托下列人员办理投标事务的全部", "1.______（姓名）为联系人"}, "1." + kSix + "（姓名）为联系人"},
        // A label the line above ends with took its value there: the blank the page moved down goes.
        {{"我方已仔细研究了实验设备采购项目（项目编号：", "__________）的磋商文件的全部内容"}, "）的磋商文件的全部内容"},
    };
    const auto ctx = full();
    for (const auto& c : cases) {
        formtpl::FormFiller f(ctx, "法定代表人授权委托书");
        std::string got;
        for (const auto& l : c.lines) got = f.line(l);
        EXPECT_EQ(got, c.want) << c.lines.front();
    }
    // Table cells are lines of their own.
    formtpl::FormFiller f(ctx, "法定代表人授权委托书");
    f.line("我__________（姓名）系__________（投标人名称）的法定代表人，现授权委托本单位在职职");
    EXPECT_EQ(f.table_rows({{"工______（姓名）"}}), "<tr><td>工" + kSix + "（姓名）</td></tr>");
}

// A post written under the people it belongs to, column by column, or after a name on its line.
TEST(FormBlanks, PostsFollowTheirPerson) {
    const auto ctx = full();
    formtpl::FormFiller f(ctx, "法定代表人授权委托书");
    f.line("被授权人：  （签字或盖章）        法定代表人： （签字或盖章）");
    EXPECT_EQ(f.line("职务：       职务：      "), "职务：销售经理" + kWide + "职务：" + kTen);
    f.line("被授权人姓名：");
    EXPECT_EQ(f.line("职        务："), "职务：销售经理");
    EXPECT_EQ(f.line("被授权人身份证号码："), "被授权人身份证号码：" + kTen);
    // In the legal representative's certificate a bare 姓名 is his.
    formtpl::FormFiller cert(ctx, "法定代表人/单位负责人证明书");
    EXPECT_EQ(cert.line("姓    名：          性别：     年龄：     职务："),
              "姓名：张三" + kWide + "性别：" + kTen + kWide + "年龄：" + kTen + kWide + "职务：" + kTen);
    std::vector<BlankMeaning> got;
    for (const auto& b : cert.blanks()) got.push_back(b.meaning);
    EXPECT_EQ(got, (std::vector<BlankMeaning>{BlankMeaning::LegalRep, BlankMeaning::Other, BlankMeaning::Other,
                                              BlankMeaning::LegalPost}));
}

// The agent is never the legal representative: without an agent, or with the
// legal representative named as one, the blank stays and the note says why.
TEST(FormBlanks, TheAgentIsNeverTheLegalRepresentative) {
    const std::string line = "我____（姓名）系____（投标人名称）的法定代表人，现授权委托本单位在职职工____（姓名）以我方的名义参加";
    struct AgentCase {
        std::optional<formtpl::FormPerson> agent;
        std::string want;
        BlankOutcome outcome;
        std::string note;
    } cases[] = {
        {std::nullopt, "我张三系甲科技有限公司的法定代表人，现授权委托本单位在职职工" + kSix + "（姓名）以我方的名义参加",
         BlankOutcome::NoAgent,
         "授权代表没有填：项目班子里没有指派授权代表（岗位「授权代表」或「被授权人」），法定代表人张三不能做自己的代理人；"
         "请在「项目班子」里指派后重新生成本章。"},
        {formtpl::FormPerson{" 张三 ", "总经理"},
         "我张三系甲科技有限公司的法定代表人，现授权委托本单位在职职工" + kSix + "（姓名）以我方的名义参加",
         BlankOutcome::AgentIsLegal,
         "授权代表没有填：项目班子指派的授权代表 张三 就是法定代表人，不能自己授权自己；请改派其他在职人员后重新生成本章。"},
        {formtpl::FormPerson{"李四", ""}, "我张三系甲科技有限公司的法定代表人，现授权委托本单位在职职工李四以我方的名义参加",
         BlankOutcome::Filled, ""},
    };
    for (const auto& c : cases) {
        auto ctx = full();
        ctx.agent = c.agent;
        formtpl::FormFiller f(ctx, "法定代表人授权委托书");
        EXPECT_EQ(f.line(line), c.want);
        ASSERT_EQ(f.blanks().size(), 3u);
        EXPECT_EQ(f.blanks()[2].meaning, BlankMeaning::Agent);
        EXPECT_EQ(f.blanks()[2].outcome, c.outcome);
        const std::string note = formtpl::chapter_note("法定代表人授权委托书", f.blanks(), ctx);
        if (c.note.empty()) {
            EXPECT_EQ(note.find("授权代表没有填"), std::string::npos) << note;
        } else {
            EXPECT_NE(note.find(c.note), std::string::npos) << note;
        }
    }
}

// The note names what was filled and which blanks were left, and why; it never
// claims a fill that did not happen.
TEST(FormBlanks, TheNoteSaysWhatWasFilledAndWhatWasLeft) {
    auto ctx = full();
    ctx.purchaser.clear();
    ctx.agency.clear();
    ctx.company->address.clear();
    formtpl::FormFiller f(ctx, "投标函");
    for (const char* l : {"致：_______     __：", "根据贵方为          项目的招标公告", "投标总价为      。", "地址：     邮编：",
                          "被授权人身份证号码：", "日期：  年  月  日"})
        f.line(l);
    EXPECT_EQ(formtpl::chapter_note("投标函", f.blanks(), ctx),
              "本章按招标文件「投标函」的格式原样套用，已填入项目名称。企业信息库里缺地址，已写「（请在企业信息库维护）」。"
              "采购人没有填：项目信息和招标文件的解析结果里都没有。"
              "被授权人身份证号码没有填：人员库里的身份证号加密保存，不写进标书正文。留空待填：邮编（项目、企业信息库和项目班子里没有）。"
              "签字、盖章、日期、金额请在打印稿上填写。");
    formtpl::FormFiller none(ctx, "承诺书");
    none.line("我方承诺如下：");
    EXPECT_EQ(formtpl::chapter_note("承诺书", none.blanks(), ctx),
              "本章按招标文件「承诺书」的格式原样套用，没有能从项目信息、企业信息库或项目班子填入的空。");
}

// A header row that names the bidder's columns fills its first data row; a
// spaced label row stays a label.
TEST(FormBlanks, TableColumnsNamedByTheirHeader) {
    const auto ctx = full();
    formtpl::FormFiller f(ctx, "开标一览表");
    const std::string html = f.table_rows({{"序号", "设备名称", "投标总价（元）", "供应商地址", "统一社会信用代码", "备注"},
                                           {"", "", "", "", "", ""},
                                           {"", "", "", "", "", ""},
                                           {"投 标 总  价", "", "", "", "", ""}});
    EXPECT_EQ(html,
              "<tr><td>序号</td><td>设备名称</td><td>投标总价（元）</td><td>供应商地址</td><td>统一社会信用代码</td><td>备注</td></tr>"
              "<tr><td></td><td></td><td></td><td>杭州市西湖区文三路100号</td><td>91330100MA2B3C4D5E</td><td></td></tr>"
              "<tr><td></td><td></td><td></td><td></td><td></td><td></td></tr>"
              "<tr><td>投 标 总 价</td><td></td><td></td><td></td><td></td><td></td></tr>");
    // A row of label and value pairs keeps the row-wise filling; values already written stay.
    formtpl::FormFiller g(ctx, "报价表");
    EXPECT_EQ(g.table_rows({{"项目名称", "", "项目编号", ""}, {"投标人名称", "某某公司"}}),
              "<tr><td>项目名称</td><td>实验设备采购项目</td><td>项目编号</td><td>ZJ-2026-07</td></tr>"
              "<tr><td>投标人名称</td><td>某某公司</td></tr>");
}

// A value cell drawn as a blank (underscores, spaces, a tab) is as empty as one
// left empty; a label cell that draws its own blank is filled in place; a
// label beside its hint's cell leaves the value to that cell.
TEST(FormBlanks, TableCellsDrawnAsBlanks) {
    const auto ctx = full();
    formtpl::FormFiller f(ctx, "投标人基本情况表");
    EXPECT_EQ(f.table_rows({{"投标人名称", "__________", "地址", "\u3000\u3000\u3000"},
                            {"授权代表", "  ", "统一社会信用代码", "\t"},
                            {"投标人名称：__________", ""},
                            {"项目名称：", "（项目名称）"}}),
              "<tr><td>投标人名称</td><td>甲科技有限公司</td><td>地址</td><td>杭州市西湖区文三路100号</td></tr>"
              "<tr><td>授权代表</td><td>李四</td><td>统一社会信用代码</td><td>91330100MA2B3C4D5E</td></tr>"
              "<tr><td>投标人名称：甲科技有限公司</td><td></td></tr>"
              "<tr><td>项目名称：</td><td>实验设备采购项目</td></tr>");
    // The header's columns over a first row drawn with underscores.
    formtpl::FormFiller g(ctx, "开标一览表");
    EXPECT_EQ(g.table_rows({{"投标人名称", "投标总价（元）", "交货期"}, {"______", "______", "______"}}),
              "<tr><td>投标人名称</td><td>投标总价（元）</td><td>交货期</td></tr>"
              "<tr><td>甲科技有限公司</td><td>______</td><td>______</td></tr>");
    // A signature block drawn as a table: the empty cell is the label's blank, the label draws none.
    formtpl::FormFiller h(ctx, "授权委托书");
    EXPECT_EQ(h.table_rows({{"投标人（盖章）：", ""}, {"法定代表人（签字）：", ""}, {"日期：", ""}}),
              "<tr><td>投标人（盖章）：</td><td>甲科技有限公司</td></tr>"
              "<tr><td>法定代表人（签字）：</td><td></td></tr>"
              "<tr><td>日期：</td><td></td></tr>");
}

// Hints that name the company's address or the company, in every bracket and
// spacing shape, after the blank or before it; another party's or a country's
// place is none of ours.
TEST(FormBlanks, HintsNamingTheCompanyOrItsAddress) {
    const Case cases[] = {
        {"本授权书声明：注册于______（地址）的______（单位名称）的法定代表人______（姓名）",
         "本授权书声明：注册于杭州市西湖区文三路100号的甲科技有限公司的法定代表人张三"},
        {"我单位 [公司名称] 位于 [注册地址]，现郑重承诺：", "我单位甲科技有限公司位于杭州市西湖区文三路100号，现郑重承诺："},
        {"【企业名称】______，住所地：______。", "甲科技有限公司，住所地：杭州市西湖区文三路100号。"},
        {"____(企业名称)，住所____(住 所)，特此声明。", "甲科技有限公司，住所杭州市西湖区文三路100号，特此声明。"},
        {"本公司（注册地址：__________）承诺", "本公司（注册地址：杭州市西湖区文三路100号）承诺"},
        {"____（通信地址）", "杭州市西湖区文三路100号"},
        {"____（供应商住所）", "杭州市西湖区文三路100号"},
        {"（单位名称）：______", "（单位名称）：甲科技有限公司"},
        {"（投标人名称）地址：______", "甲科技有限公司地址：杭州市西湖区文三路100号"},
        // A country or a region, the buyer's or the premises' place: not the company's address.
        {"注册于______（国家或地区）的______（公司名称）", "注册于" + kSix + "（国家或地区）的甲科技有限公司"},
        {"出租方地址：______", "出租方地址：" + kTen},
        {"采购人住所：______", "采购人住所：" + kTen},
        {"租赁房屋地址：______", "租赁房屋地址：" + kTen},
        {"法定代表人住址：______", "法定代表人住址：" + kTen},
        {"被授权人联系电话：______", "被授权人联系电话：" + kTen},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx).line(c.line), c.want) << c.line;
}

// The bidder as each way of buying names it (竞租人, 竞买人, 承租人, 竞价人,
// 遴选申请人 …), with 名称, 全称 or its seal; the legal representative's blank
// right after his title in the sentence, or before the words that give it him;
// the agent never the legal representative. The lessor (出租方) is the buyer side.
TEST(FormBlanks, TheBidderByItsRoleWordAndItsLegalRepresentative) {
    const Case cases[] = {
        {"兹有______（比选申请人名称）法定代表人______，委托______（受托人）代表本单位办理",
         "兹有甲科技有限公司法定代表人张三，委托李四代表本单位办理"},
        {"______（遴选申请人全称）的法定代表人______，特授权______为我方代理人",
         "甲科技有限公司的法定代表人张三，特授权李四为我方代理人"},
        {"本公司法定代表人          ，现委托本公司          （姓名）为代理人", "本公司法定代表人张三，现委托本公司李四为代理人"},
        {"______同志，现任我单位______职务，为法定代表人，特此证明。", "张三同志，现任我单位" + kSix + "职务，为法定代表人，特此证明。"},
        {"______先生，系我公司法定代表人。", "张三先生，系我公司法定代表人。"},
        {"竞价人：______（盖章）", "竞价人：甲科技有限公司（盖章）"},
        {"竞买人名称：", "竞买人名称：甲科技有限公司"},
        {"承租人（盖章）：", "承租人（盖章）：甲科技有限公司"},
        {"竞租人（全称）：______", "竞租人（全称）：甲科技有限公司"},
        {"磋商供应商（公章）：", "磋商供应商（公章）：甲科技有限公司"},
        {"谈判供应商名称：", "谈判供应商名称：甲科技有限公司"},
        {"______（竞租申请人名称）自愿参加", "甲科技有限公司自愿参加"},
        {"申请单位（盖章）：", "申请单位（盖章）：甲科技有限公司"},
        {"乙方（承租方）：______", "乙方（承租方）：甲科技有限公司"},
        {"甲方（出租方）：______", "甲方（出租方）：乙医院"},
        {"出租方：", "出租方：乙医院"},
        // Not the bidder's legal representative, or not his typed name.
        {"法定代表人______（签字）", "法定代表人" + kSix + "（签字）"},
        {"采购人法定代表人______，联系电话______。", "采购人法定代表人" + kSix + "，联系电话" + kSix + "。"},
        {"出租方法定代表人：______", "出租方法定代表人：" + kTen},
        {"分包人法定代表人______，", "分包人法定代表人" + kSix + "，"},
        {"贵单位法定代表人______，", "贵单位法定代表人" + kSix + "，"},
        {"甲方法定代表人______，乙方法定代表人______。", "甲方法定代表人" + kSix + "，乙方法定代表人" + kSix + "。"},
        {"______同志，现任采购人法定代表人。", kSix + "同志，现任采购人法定代表人。"},
        {"投标人法定代表人______，联系电话______。", "投标人法定代表人张三，联系电话" + kSix + "。"},
        {"______同志系我单位法定代表人授权的代理人。", kSix + "同志系我单位法定代表人授权的代理人。"},
        {"______同志，现任我单位项目经理。", kSix + "同志，现任我单位项目经理。"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx).line(c.line), c.want) << c.line;
    // The legal representative named as the agent: his own blank fills, the agent's stays.
    auto same = full();
    same.agent = formtpl::FormPerson{"张三", "总经理"};
    EXPECT_EQ(formtpl::FormFiller(same, "授权委托书").line("兹有______（比选申请人名称）法定代表人______，委托______（受托人）代表本单位"),
              "兹有甲科技有限公司法定代表人张三，委托" + kSix + "（受托人）代表本单位");
}

// A procurement names its bidder by the act it is called to (it answers a call,
// invests, serves, takes the contract, places the funds) and its buyer by the act
// the buyer performs (calls for, recruits, selects, contracts out); each blank
// goes to its own party, the bidder's head named 负责人 as a branch names him.
// Words that only begin like a party's ("服务方案", "采购方式", "投资人民币") and a
// partner in a record of past work name no party of ours.
TEST(FormBlanks, EachPartyByTheActItsWordNames) {
    const Case cases[] = {
        // The bidder, by a label, its seal, a hint, a sentence.
        {"应征人名称（盖章）：", "应征人名称（盖章）：甲科技有限公司"},
        {"参赛人（盖章）：______", "参赛人（盖章）：甲科技有限公司"},
        {"意向投资人名称：______（公章）", "意向投资人名称：甲科技有限公司（公章）"},
        {"意向受让方（盖章）：", "意向受让方（盖章）：甲科技有限公司"},
        {"服务商名称：", "服务商名称：甲科技有限公司"},
        {"承包方全称：______", "承包方全称：甲科技有限公司"},
        {"参选银行名称（公章）：", "参选银行名称（公章）：甲科技有限公司"},
        {"我方______（应募人名称）已认真研究______（项目名称）征集文件", "我方甲科技有限公司已认真研究实验设备采购项目征集文件"},
        {"______（申报单位名称）的法定代表人", "甲科技有限公司的法定代表人"},
        {"应答机构地址：", "应答机构地址：杭州市西湖区文三路100号"},
        {"承运人（盖章）：", "承运人（盖章）：甲科技有限公司"},
        {"参与方（盖章）：______", "参与方（盖章）：甲科技有限公司"},
        {"投标企业（盖章）：", "投标企业（盖章）：甲科技有限公司"},
        {"申报企业地址：", "申报企业地址：杭州市西湖区文三路100号"},
        {"合作银行名称（公章）：", "合作银行名称（公章）：甲科技有限公司"},
        {"中介服务机构名称：", "中介服务机构名称：甲科技有限公司"},
        // Its head called 负责人 or 主要负责人, before 系 … and after it.
        {"本人______（姓名）系______（服务机构名称）的主要负责人，现授权______（姓名）为我所代理人",
         "本人张三系甲科技有限公司的主要负责人，现授权李四为我所代理人"},
        {"我______（姓名）系______的负责人，现委托______（姓名）为我行代理人", "我张三系甲科技有限公司的负责人，现委托李四为我行代理人"},
        {"______同志系我行负责人，特此证明。", "张三同志系我行负责人，特此证明。"},
        {"______（法定代表人或负责人姓名）", "张三"},
        {"______（法定代表人或主要负责人）", "张三"},
        {"系______（征集人名称）的负责人", "系乙医院的负责人"},
        // Its agent named for its act.
        {"应答代表：______", "应答代表：李四"},
        {"______（报价代表姓名）", "李四"},
        {"竞买代表人职务：", "竞买代表人职务：销售经理"},
        // The buyer by its own act.
        {"致：______（征集人名称）", "致：乙医院"},
        {"招募人：", "招募人：乙医院"},
        {"遴选单位名称：______", "遴选单位名称：乙医院"},
        {"发包方（盖章）：______", "发包方（盖章）：乙医院"},
        {"转让方：", "转让方：乙医院"},
        // Both parties on one line: each blank its own.
        {"招募人：______　　意向合作方名称：______", "招募人：乙医院" + kWide + "意向合作方名称：甲科技有限公司"},
        {"甲方（招募人）：______　　乙方（意向合作方）：______", "甲方（招募人）：乙医院" + kWide + "乙方（意向合作方）：甲科技有限公司"},
        {"甲方（出让方）：______　　地址：______", "甲方（出让方）：乙医院" + kWide + "地址：" + kTen},
        // A role's head and the buyer's are not the bidder's.
        {"______同志系本项目的负责人。", kSix + "同志系本项目的负责人。"},
        {"征集人负责人：______", "征集人负责人：" + kTen},
        // No party's word at all; an agency's serving is no bidder's.
        {"采购方式：______", "采购方式：" + kTen},
        {"采购代理服务机构：", "采购代理服务机构：" + kTen},
        {"服务方案：______", "服务方案：" + kTen},
        {"合作单位：______", "合作单位：" + kTen},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx).line(c.line), c.want) << c.line;
    // A table's label cells in these words; a record of past work names its partner, not the bidder.
    formtpl::FormFiller t(ctx, "应征人基本情况表");
    EXPECT_EQ(t.table_rows({{"应征人名称", "", "统一社会信用代码", ""}, {"服务机构负责人", "", "注册地址", ""}}),
              "<tr><td>应征人名称</td><td>甲科技有限公司</td><td>统一社会信用代码</td><td>91330100MA2B3C4D5E</td></tr>"
              "<tr><td>服务机构负责人</td><td>张三</td><td>注册地址</td><td>杭州市西湖区文三路100号</td></tr>");
    formtpl::FormFiller past(ctx, "类似项目业绩表");
    EXPECT_EQ(past.table_rows({{"项目名称", "合作单位", "服务单位", "合同金额"}, {"", "", "", ""}}),
              "<tr><td>项目名称</td><td>合作单位</td><td>服务单位</td><td>合同金额</td></tr><tr><td></td><td></td><td></td><td></td></tr>");
}

// Application and registration forms filled by label rows: each way's number,
// the bidder by its role label and seal, the address labels, the principal of
// a delegation; contact details no record holds stay, and the note says so.
TEST(FormBlanks, ApplicationFormsByLabelRows) {
    struct FormCase {
        std::string title;
        std::vector<std::string> lines;
        std::vector<std::string> want;
    } cases[] = {
        {"竞租申请书",
         {"招租编号：______", "竞租人名称（盖章）：______", "住所：______", "联系人：______　　联系电话：______"},
         {"招租编号：ZJ-2026-07", "竞租人名称（盖章）：甲科技有限公司", "住所：杭州市西湖区文三路100号",
          "联系人：" + kTen + kWide + "联系电话：" + kTen}},
        {"报名登记表",
         {"挂牌编号：", "（竞租编号：______）", "申请人（盖章）：", "通讯地址：______　　邮编：______"},
         {"挂牌编号：ZJ-2026-07", "（竞租编号：ZJ-2026-07）", "申请人（盖章）：甲科技有限公司",
          "通讯地址：杭州市西湖区文三路100号" + kWide + "邮编：" + kTen}},
        {"授权委托书",
         {"委托单位：", "法定代表人：", "受委托人：______  职务：______", "委托单位（盖章）："},
         {"委托单位：甲科技有限公司", "法定代表人：张三", "受委托人：李四" + kWide + "职务：销售经理", "委托单位（盖章）：甲科技有限公司"}},
        // The buyer side named on a line or over a block: its details are not the bidder's.
        {"竞租申请书",
         {"出租方：______　　地址：______　　法定代表人：______", "竞租人名称：______　　地址：______"},
         {"出租方：乙医院" + kWide + "地址：" + kTen + kWide + "法定代表人：" + kTen,
          "竞租人名称：甲科技有限公司" + kWide + "地址：杭州市西湖区文三路100号"}},
        {"报名表", {"出租方：______　　竞租人名称：______　　地址：______"},
         {"出租方：乙医院" + kWide + "竞租人名称：甲科技有限公司" + kWide + "地址：杭州市西湖区文三路100号"}},
        // Outside a delegation form the 委托单位 may be the buyer: left.
        {"项目基本情况表", {"委托单位：______"}, {"委托单位：" + kTen}},
    };
    const auto ctx = full();
    for (const auto& c : cases) {
        formtpl::FormFiller f(ctx, c.title);
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(f.line(c.lines[i]), c.want[i]) << c.lines[i];
        if (c.lines.size() == 4 && c.title == "竞租申请书") {
            const std::string note = formtpl::chapter_note(c.title, f.blanks(), ctx);
            EXPECT_NE(note.find("留空待填：联系人、联系电话"), std::string::npos) << note;
        }
    }
    // A label cell and an empty cell.
    formtpl::FormFiller t(ctx, "竞买报名表");
    EXPECT_EQ(t.table_rows({{"竞买人名称（盖章）", "", "挂牌编号", ""}, {"住所", "", "联系电话", ""}, {"出租方", "", "出租方地址", ""},
                            {"出租方", "", "地址", ""}}),
              "<tr><td>竞买人名称（盖章）</td><td>甲科技有限公司</td><td>挂牌编号</td><td>ZJ-2026-07</td></tr>"
              "<tr><td>住所</td><td>杭州市西湖区文三路100号</td><td>联系电话</td><td></td></tr>"
              "<tr><td>出租方</td><td>乙医院</td><td>出租方地址</td><td></td></tr>"
              "<tr><td>出租方</td><td>乙医院</td><td>地址</td><td></td></tr>");
    formtpl::FormFiller d(ctx, "授权委托书");
    EXPECT_EQ(d.table_rows({{"委托单位", "", "受委托人", ""}}),
              "<tr><td>委托单位</td><td>甲科技有限公司</td><td>受委托人</td><td>李四</td></tr>");
}

// Blanks drawn as placeholders instead of lines: crosses, a row of X, circles,
// boxes, dotted or leader runs. Each is a blank like a line of underscores,
// named by its hint or its label; a multiplication sign, a checkbox before its
// option, the 〇 of a year, an X inside a code or an ellipsis are text.
TEST(FormBlanks, PlaceholdersAreBlanks) {
    const Case cases[] = {
        {"兹委托×××（姓名）作为我方代表", "兹委托李四作为我方代表"},
        {"供应商名称（公章）：ＸＸＸＸ", "供应商名称（公章）：甲科技有限公司"},
        {"XXX（单位名称）郑重声明：", "甲科技有限公司郑重声明："},
        {"通讯地址：……………………", "通讯地址：杭州市西湖区文三路100号"},
        {"采购项目编号：．．．．．．", "采购项目编号：ZJ-2026-07"},
        {"我方参加〇〇〇（项目名称）的投标", "我方参加实验设备采购项目的投标"},
        {"统一社会信用代码：□□□□□□□□□□□□□□□□□□", "统一社会信用代码：91330100MA2B3C4D5E"},
        {"致：……（采购人）", "致：乙医院"},
        {"本人······系······的法定代表人。", "本人张三系甲科技有限公司的法定代表人。"},
        // Unfilled placeholders become drawn blanks.
        {"联系电话：×××", "联系电话：" + kTen},
        {"工期×××日历天", "工期" + kSix + "日历天"},
        // Not blanks.
        {"有效成像尺寸不小于30cm×40cm", "有效成像尺寸不小于30cm×40cm"},
        {"本项目接受联合体：□是 □否", "本项目接受联合体：□是 □否"},
        {"成立于二〇〇〇年", "成立于二〇〇〇年"},
        {"规格型号：ABC-XXX系列", "规格型号：ABC-XXX系列"},
        {"代码91330100MA2XXXXX1X有效", "代码91330100MA2XXXXX1X有效"},
        {"处理投标、签约等……。", "处理投标、签约等……。"},
        // Placeholders in square brackets: a field's name, or words where a label asks.
        {"本人系【机构名称】的法定代表人", "本人系甲科技有限公司的法定代表人"},
        {"统一社会信用代码：【信用代码】", "统一社会信用代码：91330100MA2B3C4D5E"},
        {"供应商（公章）：【单位全称】", "供应商（公章）：甲科技有限公司"},
        {"联系电话：【电话】", "联系电话：" + kTen},
        {"【附件3】资格声明", "【附件3】资格声明"},
        {"【重要提示】本表由投标人填写", "【重要提示】本表由投标人填写"},
        {"【此处粘贴营业执照副本】", "【此处粘贴营业执照副本】"},
        // Empty brackets drawn as the blank keep their brackets around the value.
        {"兹委托（　　　　）同志为我单位代理人", "兹委托（李四）同志为我单位代理人"},
        {"我方愿参加(          )项目的投标", "我方愿参加(实验设备采购项目)项目的投标"},
        {"供应商名称（盖章）：（          ）", "供应商名称（盖章）：（甲科技有限公司）"},
        {"法定代表人：（      ）", "法定代表人：（张三）"},
        {"联系电话：（      ）", "联系电话：（" + kTen + "）"},
        {"备注（    ）", "备注（" + kSix + "）"},
        {"是否接受：是（ ）否（ ）", "是否接受：是（ ）否（ ）"},
        // Words of a public selection (选聘): its buyer and number; a post named with its person.
        {"致：【选聘单位名称】", "致：乙医院"},
        {"（选聘编号：【选聘编号】）", "（选聘编号：ZJ-2026-07）"},
        {"现授权【代理人姓名】（职务：【代理人职务】）作为我单位的代理人", "现授权李四（职务：销售经理）作为我单位的代理人"},
        {"____（被授权人职务）", "销售经理"},
        // The bid form's signing representative is the authorised one.
        {"签字代表______（姓名、职务）经正式授权并代表投标人", "签字代表李四、销售经理经正式授权并代表投标人"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx).line(c.line), c.want) << c.line;
    EXPECT_EQ(formtpl::drawn_blanks("致：×××（采购人名称）"), 1u);
    EXPECT_EQ(formtpl::drawn_blanks("我方参加【项目名称】的投标，项目编号：……"), 2u);
    EXPECT_EQ(formtpl::drawn_blanks("【附件1】不小于30cm×40cm，□是 □否，二〇〇〇年"), 0u);
}

// A bidder's word alone on its line, a label with nothing after it, is where the
// bidder signs with its name: the company; beside other words, or for another
// party, it is not.
// The bidder's word for itself ("本单位（本人）", "我公司", "我方"), a blank, then the
// act of bidding: the blank is the bidder's name. Any other words after the
// blank, or another party's word before it, leave it.
TEST(FormBlanks, TheBidderNamingItselfBeforeItBids) {
    const Case cases[] = {
        {"本单位（本人）______自愿参加______（项目名称）第____号标的的公开竞租，",
         "本单位（本人）甲科技有限公司自愿参加实验设备采购项目第" + kSix + "号标的的公开竞租，"},
        {"我公司__________愿意参加贵方组织的本次询价。", "我公司甲科技有限公司愿意参加贵方组织的本次询价。"},
        {"本公司（单位）______自愿参加本次竞价。", "本公司（单位）甲科技有限公司自愿参加本次竞价。"},
        {"经研究，我单位______决定参加本项目的投标。", "经研究，我单位甲科技有限公司决定参加本项目的投标。"},
        {"我方________郑重承诺：", "我方甲科技有限公司郑重承诺："},
        {"本公司______现就贵方组织的采购提交响应文件。", "本公司甲科技有限公司现就贵方组织的采购提交响应文件。"},
        // Not the bidder's name: a date, a count, the buyer, a person alone, another bracket.
        {"我单位______于2025年参加过同类项目。", "我单位" + kSix + "于2025年参加过同类项目。"},
        {"我方已派______人参加踏勘。", "我方已派" + kSix + "人参加踏勘。"},
        {"贵单位______自愿参加", "贵单位" + kSix + "自愿参加"},
        {"本人______自愿参加本次竞租", "本人" + kSix + "自愿参加本次竞租"},
        {"本单位（盖章）______自愿参加", "本单位（盖章）" + kSix + "自愿参加"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "竞租申请书").line(c.line), c.want) << c.line;
    // In another party's form the bidder's words are its own: left.
    EXPECT_EQ(formtpl::FormFiller(ctx, "联合体协议书").line("我方______自愿参加"), "我方" + kSix + "自愿参加");
}

TEST(FormBlanks, TheBidderAloneOnItsLine) {
    const Case cases[] = {
        {"投标人：", "投标人：甲科技有限公司"},
        {"供应商：", "供应商：甲科技有限公司"},
        {"比选申请人：", "比选申请人：甲科技有限公司"},
        {"投标人：______", "投标人：甲科技有限公司"},
        // The bidder's 代表 is the person who signs for it, its authorised agent; never the company.
        {"投标人代表：", "投标人代表：李四"},
        {"投标人：      日期：", "投标人：" + kTen + kWide + "日期：" + kTen},
        {"投标人：（签字）", "投标人：" + kTen + "（签字）"},
        // The role word and its seal with no colon, its blank, and at most the next label.
        {"竞买人（盖章）__________日期：    年  月  日",
         "竞买人（盖章）\u3000甲科技有限公司" + kWide + "日期：" + kWide + "年" + kWide + "月" + kWide + "日"},
        {"投标人（盖单位公章）______", "投标人（盖单位公章）\u3000甲科技有限公司"},
        // The role word letter-spaced over three segments.
        {"申  请  人：                （盖单位章）", "申请人：甲科技有限公司（盖单位章）"},
        {"投标人（签字）______", "投标人（签字）"},
        {"投标人（盖章）______（法定代表人签字）", "投标人（盖章）" + kSix + "（法定代表人签字）"},
        {"法定代表人（盖章）______", "法定代表人（盖章）"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx).line(c.line), c.want) << c.line;
    EXPECT_EQ(formtpl::FormFiller(ctx, "分包意向协议").line("供应商："), "供应商：" + kTen);
}

TEST(FormBlanks, HintWords) {
    struct HintCase {
        std::string hint;
        std::vector<BlankMeaning> want;
    } cases[] = {
        {"（投标人名称）", {BlankMeaning::CompanyName}},
        {"(供应商 名称)", {BlankMeaning::CompanyName}},
        {"（投标人的名称）", {BlankMeaning::CompanyName}},
        {"（姓名）", {BlankMeaning::Other}},
        {"（项目名称）", {BlankMeaning::ProjectName}},
        {"（招标项目编号）", {BlankMeaning::ProjectCode}},
        {"(授权代表姓名、职务)", {BlankMeaning::Agent, BlankMeaning::Other}},
        {"(法定代表人/单位负责人姓名、职务)", {BlankMeaning::LegalRep, BlankMeaning::Other}},
        {"（采购单位，项目名称）", {BlankMeaning::Purchaser, BlankMeaning::ProjectName}},
        {"（采购代理机构）", {BlankMeaning::Agency}},
        {"（盖章）", {}},
        {"（大写）", {}},
        {"（签字或盖章）", {}},
        {"（联合体成员名称）", {}},
        {"（职务）", {}},
        // Two fields joined, the second named by the first one's head.
        {"（项目名称及编号）", {BlankMeaning::ProjectName, BlankMeaning::ProjectCode}},
        {"（项目名称和项目编号）", {BlankMeaning::ProjectName, BlankMeaning::ProjectCode}},
        {"（项目名称、编号）", {BlankMeaning::ProjectName, BlankMeaning::ProjectCode}},
        {"（被授权人姓名及职务）", {BlankMeaning::Agent, BlankMeaning::Other}},
        {"（投标人名称与地址）", {BlankMeaning::CompanyName, BlankMeaning::Address}},
        // A conjunction between words that fill nothing, or a bare field with no head before it.
        {"（姓名及身份证号）", {}},
        {"（编号）", {}},
        {"（名称及编号）", {}},
        {"（分包人名称及地址）", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(formtpl::hint_meanings(c.hint), c.want) << c.hint;
}

// A letter goes to the buyer. The agency is written only where the form names
// it: with the buyer unknown, "致：____" stays a blank rather than take the agency.
TEST(FormBlanks, TheLettersAddresseeIsTheBuyer) {
    auto ctx = full();
    const Case known[] = {
        {"致：__________", "致：乙医院"},
        {"致：______（实施机构名称）", "致：乙医院"},
        {"　　　　　　　　：", "乙医院："},
        {"致：______（采购人或采购代理机构）", "致：乙医院"},
        {"致：____（采购代理机构）", "致：丙招标有限公司"},
    };
    for (const auto& c : known) EXPECT_EQ(formtpl::FormFiller(ctx, "投标函").line(c.line), c.want) << c.line;
    ctx.purchaser.clear();
    const Case unknown[] = {
        {"致：__________", "致：" + kTen},
        {"致：XXXXXX", "致：" + kTen},
        {"________________：", kTen + "："},
        {"　　　　　　　　：", kTen + "："},
        {"致：______（实施机构名称）", "致：" + kSix + "（实施机构名称）"},
        // The form names either party: the agency, as it says.
        {"致：______（采购人或采购代理机构）", "致：丙招标有限公司"},
        {"致：______（招标人/招标代理机构）", "致：丙招标有限公司"},
        {"致：____（采购代理机构）", "致：丙招标有限公司"},
    };
    for (const auto& c : unknown) EXPECT_EQ(formtpl::FormFiller(ctx, "投标函").line(c.line), c.want) << c.line;
    formtpl::FormFiller f(ctx, "投标函");
    f.line("致：__________");
    ASSERT_EQ(f.blanks().size(), 1u);
    EXPECT_EQ(f.blanks()[0].meaning, BlankMeaning::Purchaser);
    EXPECT_EQ(f.blanks()[0].outcome, BlankOutcome::NoFact);
}

// A branch office bids led by its 负责人, as a company by its legal
// representative: the unit's head is the record's legal representative. A
// role's head (项目负责人, 技术负责人) or the buyer's is nobody of ours. The
// procedure's own word for the bidder's representative (投标代表, 谈判代表) is the agent.
TEST(FormBlanks, TheUnitsHeadAndTheProceduresRepresentative) {
    const Case cases[] = {
        {"负责人姓名：______　　性别：____　　职务：____", "负责人姓名：张三" + kWide + "性别：" + kTen + kWide + "职务：" + kTen},
        {"本人______（负责人姓名）系______（投标人名称）的负责人，现授权______（姓名）为我公司投标代表",
         "本人张三系甲科技有限公司的负责人，现授权李四为我公司投标代表"},
        {"主要负责人：", "主要负责人：张三"},
        {"____（供应商负责人姓名）", "张三"},
        {"系______（投标人名称）的负责人（主要负责人）。", "系甲科技有限公司的负责人（主要负责人）。"},
        {"项目负责人：______", "项目负责人：" + kTen},
        {"技术负责人：", "技术负责人：" + kTen},
        {"____（项目负责人姓名）", kSix + "（项目负责人姓名）"},
        {"采购人负责人：", "采购人负责人：" + kTen},
        {"投标代表职务：______", "投标代表职务：销售经理"},
        {"谈判代表：", "谈判代表：李四"},
        {"____（磋商代表姓名）", "李四"},
        {"投标代表（签字）：", "投标代表（签字）：" + kTen},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "授权委托书").line(c.line), c.want) << c.line;
    // The head's certificate: a bare 姓名 there is his.
    formtpl::FormFiller cert(ctx, "负责人身份证明");
    EXPECT_EQ(cert.line("姓名：______"), "姓名：张三");
    formtpl::FormFiller leader(ctx, "项目负责人身份证明");
    EXPECT_EQ(leader.line("姓名：______"), "姓名：" + kTen);
}

// The project leader is the one the saved team designates; with none the blank
// stays and the note says so. A record of past work names other projects' leaders.
TEST(FormBlanks, TheProjectLeaderTheTeamDesignates) {
    auto ctx = full();
    ctx.project_leader = formtpl::FormPerson{"王五", "项目经理"};
    const Case cases[] = {
        {"项目负责人：______", "项目负责人：王五"},
        {"拟派项目经理：", "拟派项目经理：王五"},
        {"____（项目负责人姓名）", "王五"},
        {"技术负责人：______", "技术负责人：" + kTen},
        {"项目负责人证书编号：", "项目负责人证书编号：" + kTen},
    };
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "投标函").line(c.line), c.want) << c.line;
    formtpl::FormFiller past(ctx, "类似项目业绩表");
    EXPECT_EQ(past.line("项目负责人：______"), "项目负责人：" + kTen);
    EXPECT_EQ(past.table_row({"项目负责人", ""}), "<tr><td>项目负责人</td><td></td></tr>");
    formtpl::FormFiller sub(ctx, "拟分包项目情况表");
    EXPECT_EQ(sub.line("项目负责人：______"), "项目负责人：" + kTen);
    formtpl::FormFiller table(ctx, "投标函附录");
    EXPECT_EQ(table.table_row({"项目负责人", ""}), "<tr><td>项目负责人</td><td>王五</td></tr>");
    // A row a role cell heads asks that role's name: the leader's, not another role's.
    EXPECT_EQ(table.table_rows({{"序号", "条款名称", "约定内容"},
                                {"1", "项目经理", "姓名：__________"},
                                {"2", "设计负责人", "1.1.2.9", "姓名：__________"},
                                {"3", "拟派项目负责人", "1.1.2.8", "姓名："}}),
              "<tr><td>序号</td><td>条款名称</td><td>约定内容</td></tr><tr><td>1</td><td>项目经理</td><td>姓名：王五</td></tr>"
              "<tr><td>2</td><td>设计负责人</td><td>1.1.2.9</td><td>姓名：__________</td></tr>"
              "<tr><td>3</td><td>拟派项目负责人</td><td>1.1.2.8</td><td>姓名：王五</td></tr>");
    formtpl::FormFiller past_table(ctx, "类似项目业绩表");
    EXPECT_EQ(past_table.table_row({"1", "项目经理", "姓名：__________"}),
              "<tr><td>1</td><td>项目经理</td><td>姓名：__________</td></tr>");
    ctx.project_leader.reset();
    formtpl::FormFiller none(ctx, "投标函");
    EXPECT_EQ(none.line("项目负责人：______"), "项目负责人：" + kTen);
    EXPECT_NE(formtpl::chapter_note("投标函", none.blanks(), ctx).find("项目负责人"), std::string::npos);
}

// A field named without its colon keeps the blank drawn after it at the line's
// end ("…，联系电话______"); the company's values go in. A seal's note or a
// sentence before the blank only closes the line. A .doc's date indented with
// wide spaces keeps the year's blank before 年, the indent read or cut.
TEST(FormBlanks, FieldsAtALinesEndAndADatesLeadingSpace) {
    const Case cases[] = {
        {"联系人：______，联系电话______", "联系人：" + kTen + "，联系电话" + kSix},
        {"邮编______", "邮编" + kSix},
        {"开户银行______，账号______", "开户银行" + kSix + "，账号" + kSix},
        {"电话：______　　传真______", "电话：" + kTen + kWide + "传真" + kSix},
        {"我公司已依法设立，地址______", "我公司已依法设立，地址\u3000杭州市西湖区文三路100号"},
        {"投标人（盖章）：__________（盖章）______", "投标人（盖章）：甲科技有限公司（盖章）"},
        {"特此证明。______", "特此证明。"},
        {"投标人：__________", "投标人：甲科技有限公司"},
        {"　　　　年　　月　　日", kWide + "年" + kWide + "月" + kWide + "日"},
        {"　　　　　　二〇　　年　　月　　日", "二〇" + kWide + "年" + kWide + "月" + kWide + "日"},
        {"日期：　　　　年　　月　　日", "日期：" + kWide + "年" + kWide + "月" + kWide + "日"},
        {"年　　月　　日", kWide + "年" + kWide + "月" + kWide + "日"},
        {"年度预算：______", "年度预算：" + kTen},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "投标函").line(c.line), c.want) << c.line;
    // Another party's line: its address is not the company's.
    formtpl::FormFiller sub(ctx, "拟分包项目情况表");
    EXPECT_EQ(sub.line("分包人已依法设立，地址______"), "分包人已依法设立，地址" + kSix);
}

// A selection's bidder is its 应聘人; a hint's bracket may hold the next field's
// label and blank as well ("（被授权人姓名，职务：____）"): its first words name the
// blank before it and go once it is filled, the label stays with its own blank.
TEST(FormBlanks, ApplicantsAndHintsHoldingTheNextLabel) {
    const Case cases[] = {
        {"应聘人全称（公章）：______", "应聘人全称（公章）：甲科技有限公司"},
        {"____（应聘人名称）", "甲科技有限公司"},
        {"应聘单位：______（盖章）", "应聘单位：甲科技有限公司（盖章）"},
        {"兹授权______（被授权人姓名，职务：______）代表我公司参加______（项目名称）的应聘活动。",
         "兹授权李四（职务：销售经理）代表我公司参加实验设备采购项目的应聘活动。"},
        {"现授权______（姓名，职务：______）为我单位授权代表", "现授权李四（职务：销售经理）为我单位授权代表"},
        {"我方______（供应商名称，统一社会信用代码：______）愿意参加",
         "我方甲科技有限公司（统一社会信用代码：91330100MA2B3C4D5E）愿意参加"},
        {"委托______（受托人姓名，身份证号码：______）为我方代理人", "委托李四（身份证号码：" + kTen + "）为我方代理人"},
        // A bracket asking the post of the person the blank names ("（职务：____）"): the words
        // before and after it decide whose, the legal representative's post no record holds.
        {"本人______系______的法定代表人，现授权______（职务：______）为我单位代理人，",
         "本人张三系甲科技有限公司的法定代表人，现授权李四（职务：销售经理）为我单位代理人，"},
        {"兹委托______（职务：______）代表我公司参加______（项目名称）的投标。",
         "兹委托李四（职务：销售经理）代表我公司参加实验设备采购项目的投标。"},
        {"现授权委托本单位在职职工______（职务：______）以我方名义参加",
         "现授权委托本单位在职职工李四（职务：销售经理）以我方名义参加"},
        {"我______（职务：______）系______（投标人名称）的法定代表人",
         "我张三（职务：" + kTen + "）系甲科技有限公司的法定代表人"},
        {"联系人______（职务：______）", "联系人" + kSix + "（职务：" + kTen + "）"},
        // The person named by a hint before the post's bracket.
        {"现授权委托______（姓名）（职务：______）为我公司的合法代理人", "现授权委托李四（职务：销售经理）为我公司的合法代理人"},
        {"我______（姓名）（职务：______）系______（投标人名称）的法定代表人",
         "我张三（职务：" + kTen + "）系甲科技有限公司的法定代表人"},
        {"现授权______（身份证号码：______）为我方代理人", "现授权李四（身份证号码：" + kTen + "）为我方代理人"},
        {"现授权______（联系电话：______）参加本次询价", "现授权" + kSix + "（联系电话：" + kTen + "）参加本次询价"},
        {"特委托______同志（身份证号：______）代表我公司办理本项目的投标事宜。",
         "特委托李四同志（身份证号：" + kTen + "）代表我公司办理本项目的投标事宜。"},
        {"兹委托______代表我单位参加投标。", "兹委托李四代表我单位参加投标。"},
        {"兹委托______（单位）代表我单位参加投标。", "兹委托" + kSix + "（单位）代表我单位参加投标。"},
        // "全名" asks a name as "姓名" does: the signing representative's, authorised.
        {"签字代表______（全名、职务）经正式授权并代表投标人______（投标人名称）提交下述文件",
         "签字代表李四、销售经理经正式授权并代表投标人甲科技有限公司提交下述文件"},
        {"我______（全名）系______（投标人名称）的法定代表人", "我张三系甲科技有限公司的法定代表人"},
        // Nothing before the bracket says whose name it is: left.
        {"兹证明______（姓名，身份证号：______）为我单位法定代表人。",
         "兹证明" + kSix + "（姓名，身份证号：" + kTen + "）为我单位法定代表人。"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "法定代表人授权书").line(c.line), c.want) << c.line;
}

// Each kind of bidder names its head by its own title: a company's 法定代表人, an
// audit firm's 首席合伙人 or 主任会计师, a partnership's 执行事务合伙人, a hospital's
// 院长, a school's 校长. A post that is a post as well (院长, 总经理) names him only
// where his own form certifies it or he grants the authority; his deputy, another
// post that begins with it, the buyer's or another party's head never.
struct TitledCase {
    std::string form, line, want;
};

TEST(FormBlanks, TheBiddersHeadByTheTitleItsKindUses) {
    const TitledCase cases[] = {
        // His identity form, whatever his title: 姓名 is his, 系____ his unit.
        {"首席合伙人身份证明", "姓名：______  职务：首席合伙人", "姓名：张三" + kWide + "职务：首席合伙人"},
        {"首席合伙人身份证明", "系______的首席合伙人（执行事务合伙人）。", "系甲科技有限公司的首席合伙人（执行事务合伙人）。"},
        {"法定代表人身份证明", "系______的单位负责人（法定代表人）。", "系甲科技有限公司的单位负责人（法定代表人）。"},
        {"附件3 院长身份证明书", "姓名：______", "姓名：张三"},
        {"附件3 院长身份证明书", "系______的院长。", "系甲科技有限公司的院长。"},
        {"（二）校长身份证明", "______（姓名）系______（投标人名称）的校长。", "张三系甲科技有限公司的校长。"},
        {"执行事务合伙人身份证明", "兹证明______（姓名）系我所执行事务合伙人。", "兹证明张三系我所执行事务合伙人。"},
        {"主任会计师身份证明书", "主任会计师姓名：", "主任会计师姓名：张三"},
        {"附件3 院长身份证明书", "院长姓名：______　　性别：______", "院长姓名：张三" + kWide + "性别：" + kTen},
        {"合伙人身份证明", "合伙人：______", "合伙人：张三"},
        {"授权委托书", "本人______系______的合伙人，现授权______为我所代理人。", "本人张三系甲科技有限公司的合伙人，现授权李四为我所代理人。"},
        // Not his: a deputy's or a role's certificate, the partner a partnership sends.
        {"副院长身份证明", "姓名：______", "姓名：" + kTen},
        {"项目主任身份证明", "姓名：______", "姓名：" + kTen},
        {"项目合伙人身份证明", "姓名：______", "姓名：" + kTen},
        {"授权委托书", "院长姓名：______", "院长姓名：" + kTen},
        {"执行事务合伙人身份证明", "执行事务合伙人委派代表：______", "执行事务合伙人委派代表：" + kTen},
        // His authorisation: 本人 / 系 are head and bidder; the unit speaks of itself as its kind does.
        {"授权委托书", "本人______系______的首席合伙人，现授权______为我所授权代表，以我所名义参加______的应聘活动。",
         "本人张三系甲科技有限公司的首席合伙人，现授权李四为我所授权代表，以我所名义参加实验设备采购项目的应聘活动。"},
        {"法定代表人授权书", "我______（姓名）系______（投标人名称）的院长，现委托______（姓名）为我院代理人。",
         "我张三系甲科技有限公司的院长，现委托李四为我院代理人。"},
        {"授权书", "本人______系______的校长，特授权______代表本校参加贵方组织的______比价。",
         "本人张三系甲科技有限公司的校长，特授权李四代表本校参加贵方组织的实验设备采购项目比价。"},
        {"授权委托书", "______系______的执行事务合伙人，兹委托______为本所代理人。",
         "张三系甲科技有限公司的执行事务合伙人，兹委托李四为本所代理人。"},
        // A post with no grant after it, his deputy, a longer post: no head named.
        {"授权委托书", "被授权人______系______的总经理。", "被授权人" + kSix + "系" + kSix + "的总经理。"},
        {"授权委托书", "本人______系______的副院长，现授权______为我院代理人。",
         "本人" + kWide + "系" + kSix + "的副院长，现授权李四为我院代理人。"},
        {"授权委托书", "本人______系______的主任医师，现授权______为我院代理人。",
         "本人" + kWide + "系" + kSix + "的主任医师，现授权李四为我院代理人。"},
        // The selection's procedure is the tender the bidder's verb takes.
        {"应聘函", "我所已详细研究______的选聘文件，自愿参加应聘。", "我所已详细研究实验设备采购项目的选聘文件，自愿参加应聘。"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, c.form).line(c.line), c.want) << c.form << " | " << c.line;
    // A cell of his certificate's table asks his name as a line does.
    formtpl::FormFiller cell(ctx, "校长身份证明");
    EXPECT_NE(cell.table_rows({{"姓名", ""}, {"性别", ""}}).find("<td>张三</td>"), std::string::npos);
}

// The legal representative's name stands also right after "…的法定代表人" when
// the words before the title name his unit: a blank drawn for it, its hint, the
// bidder's own words. The buyer's, another party's and a signature line's are not.
TEST(FormBlanks, TheLegalRepresentativeAfterHisUnitsTitle) {
    const Case cases[] = {
        {"本授权书声明：注册于______的______的法定代表人______，授权______为本公司的合法代理人",
         "本授权书声明：注册于杭州市西湖区文三路100号的" + kSix + "的法定代表人张三，授权李四为本公司的合法代理人"},
        {"______的法定代表人______，特授权______代表我公司参加投标。",
         kSix + "的法定代表人张三，特授权李四代表我公司参加投标。"},
        {"我所的首席合伙人______，授权______为我所代理人。", "我所的首席合伙人张三，授权李四为我所代理人。"},
        {"______（投标人名称）的执行事务合伙人______，现委托______为我方代理人。",
         "甲科技有限公司的执行事务合伙人张三，现委托李四为我方代理人。"},
        // A post that is a post as well, before the grant he makes; with no grant after it, nobody.
        {"本授权书声明：注册于______的______的院长______，授权______为我院的合法代理人。",
         "本授权书声明：注册于杭州市西湖区文三路100号的" + kSix + "的院长张三，授权李四为我院的合法代理人。"},
        {"我校的校长______，现委托______为我校代理人。", "我校的校长张三，现委托李四为我校代理人。"},
        {"______的总经理______，负责本项目的实施。", kSix + "的总经理" + kSix + "，负责本项目的实施。"},
        {"______的副院长______，授权______为我院代理人。", kSix + "的副院长" + kSix + "，授权李四为我院代理人。"},
        // Not the bidder's head: the buyer's, a maker's, a signature's blank.
        {"采购人______的法定代表人______，授权______办理合同事宜。",
         "采购人" + kSix + "的法定代表人" + kSix + "，授权" + kSix + "办理合同事宜。"},
        {"制造商______的法定代表人______，授权______为代理人。",
         "制造商" + kSix + "的法定代表人" + kSix + "，授权" + kSix + "为代理人。"},
        {"______的法定代表人______（签字）", kSix + "的法定代表人" + kSix + "（签字）"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "法定代表人授权书").line(c.line), c.want) << c.line;
}

// A chapter the listing names as one item may hold two forms, each under its own
// heading ("二、法定代表人身份证明或授权委托书" over "（一）法定代表人身份证明" and
// "（二）授权委托书"): each heading says what the lines after it are. A table's
// cell naming a form heads nothing.
TEST(FormBlanks, EachFormOfAChapterByItsOwnHeading) {
    const auto ctx = full();
    struct Run {
        std::string chapter;
        std::vector<std::string> lines, want;
    };
    const Run runs[] = {
        {"法定代表人身份证明或授权委托书",
         {"（一）法定代表人身份证明", "姓名：______", "（二）授权委托书", "姓名：______"},
         {"（一）法定代表人身份证明", "姓名：张三", "（二）授权委托书", "姓名：" + kTen}},
        {"授权委托书",
         {"授权委托书", "姓名：______", "二、首席合伙人身份证明", "姓名：______"},
         {"授权委托书", "姓名：" + kTen, "二、首席合伙人身份证明", "姓名：张三"}},
        {"院长身份证明及授权书",
         {"1.院长身份证明", "系______的院长。", "2.授权书", "系______的院长。"},
         {"1.院长身份证明", "系甲科技有限公司的院长。", "2.授权书", "系" + kSix + "的院长。"}},
        // Lines that name a form without heading one: a copy to attach, a note.
        {"授权委托书",
         {"附：法定代表人身份证明", "法定代表人身份证明（复印件）", "姓名：______"},
         {"附：法定代表人身份证明", "法定代表人身份证明（复印件）", "姓名：" + kTen}},
    };
    for (const auto& r : runs) {
        formtpl::FormFiller f(ctx, r.chapter);
        for (std::size_t i = 0; i < r.lines.size(); ++i) EXPECT_EQ(f.line(r.lines[i]), r.want[i]) << r.chapter << " | " << r.lines[i];
    }
    formtpl::FormFiller table(ctx, "授权委托书");
    const std::string html = table.table_rows({{"附件", "法定代表人身份证明"}, {"姓名", ""}});
    EXPECT_EQ(html.find("张三"), std::string::npos) << html;
}

}  // namespace formtpl_blanks_test

namespace formtpl_blanks_test {

// Brackets that belong to a title or an instruction are no blank: a title's
// alternative ("法定代表人（单位负责人）", "投标人（供应商）", "被授权人（或授权代表）"), a
// signing note, an attachment note. Only an empty bracket or a hint beside a
// blank, or one standing for its blank, is one; no name goes into a title.
TEST(FormBlanks, TitlesWithTheirAlternativeInBrackets) {
    const Case cases[] = {
        {"法定代表人（单位负责人）姓名：______　　职务：　　", "法定代表人（单位负责人）姓名：张三" + kWide + "职务：" + kTen},
        {"单位负责人（法定代表人）：________", "单位负责人（法定代表人）：张三"},
        {"被授权人（或授权代表）姓名：________", "被授权人（或授权代表）姓名：李四"},
        {"投标人（供应商）名称：________", "投标人（供应商）名称：甲科技有限公司"},
        {"法定代表人（负责人）（签字或盖章）：________", "法定代表人（负责人）（签字或盖章）：" + kTen},
        {"法定代表人（主要负责人）或授权代表（签字）：________", "法定代表人（主要负责人）或授权代表（签字）：" + kTen},
        {"（附法定代表人（单位负责人）及被授权人身份证正反面扫描件）", "（附法定代表人（单位负责人）及被授权人身份证正反面扫描件）"},
        {"附：法定代表人（负责人）身份证复印件", "附：法定代表人（负责人）身份证复印件"},
        {"系______的法定代表人（单位负责人）。", "系甲科技有限公司的法定代表人（单位负责人）。"},
        {"法定代表人（单位负责人）授权委托书", "法定代表人（单位负责人）授权委托书"},
        // The unit by its kind alone beside its seal is the bidder; with a signature it is a person's.
        {"单位（盖章）：______", "单位（盖章）：甲科技有限公司"},
        {"公司（公章）：", "公司（公章）：甲科技有限公司"},
        {"本单位（盖单位章）：__________　　日期：______", "本单位（盖单位章）：甲科技有限公司" + kWide + "日期：" + kTen},
        {"单位（签字盖章）：______", "单位（签字盖章）：" + kTen},
        // A hint that asks a field is a blank still, after a title or standing for its blank.
        {"______（单位名称）法定代表人（姓名）", "甲科技有限公司法定代表人张三"},
        {"本人（姓名）系（投标人名称）的法定代表人", "本人张三系甲科技有限公司的法定代表人"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "授权委托书").line(c.line), c.want) << c.line;
}

// A hint with brackets nested in it is one hint, of the blank before it (or of
// its own blank): the inner words are the title's alternative or a note.
TEST(FormBlanks, HintsWithBracketsNestedInThem) {
    const Case cases[] = {
        {"本人______（法定代表人（负责人）姓名）系______（供应商名称）的法定代表人（负责人），现委托______（授权代表姓名）为我方授权代表，",
         "本人张三系甲科技有限公司的法定代表人（负责人），现委托李四为我方授权代表，"},
        {"现委托________（被授权人（授权代表）姓名）为我方代理人", "现委托李四为我方代理人"},
        {"我方________（投标人名称（全称））愿意参加本项目投标。", "我方甲科技有限公司愿意参加本项目投标。"},
        {"（单位负责人（法定代表人）姓名）系（投标人名称）的负责人", "张三系甲科技有限公司的负责人"},
        // Nested brackets that ask nothing stay as written.
        {"______（附件（一））", kSix + "（附件（一））"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "授权委托书").line(c.line), c.want) << c.line;
}

// Name blanks no hint names, in the letters of procurements that call their
// acts their own way (应募, 应征, 报名): the bidder's verb takes the project; a
// name whose sentence then makes him the unit's 法人代表 is the legal representative's.
TEST(FormBlanks, NameBlanksWithoutAHint) {
    const Case cases[] = {
        {"我公司______自愿参加______，已认真阅读招募文件的全部内容。",
         "我公司甲科技有限公司自愿参加实验设备采购项目，已认真阅读招募文件的全部内容。"},
        {"本单位________愿意参加________。", "本单位甲科技有限公司愿意参加实验设备采购项目。"},
        {"全权代表我单位参加______的应募、洽谈及合同签订等活动。", "全权代表我单位参加实验设备采购项目的应募、洽谈及合同签订等活动。"},
        {"以我方名义参加________的应征及合同谈判。", "以我方名义参加实验设备采购项目的应征及合同谈判。"},
        {"兹有______（姓名），身份证号：______，现任我单位______职务，为我单位法人代表。",
         "兹有张三，身份证号：" + kTen + "，现任我单位" + kSix + "职务，为我单位法人代表。"},
        {"______（姓名），性别：______，系我公司法定代表人。", "张三，性别：" + kTen + "，系我公司法定代表人。"},
        {"我单位法人代表______授权______（职务：______）为我单位代理人，",
         "我单位法人代表张三授权李四（职务：销售经理）为我单位代理人，"},
        // Not the bidder's project, not its head: left.
        {"贵单位参加______，", "贵单位参加" + kSix + "，"},
        {"______（姓名），身份证号：______，为我单位职工，现委托其为代理人。",
         kSix + "（姓名），身份证号：" + kTen + "，为我单位职工，现委托其为代理人。"},
        {"______（姓名），身份证号：______，为贵单位法人代表。", kSix + "（姓名），身份证号：" + kTen + "，为贵单位法人代表。"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "应募申请函").line(c.line), c.want) << c.line;
}

// A power of attorney that calls the one it appoints only 代表人 asks his name, post and
// number on one line; a person's field no record holds (性别, 年龄, 职称) is never given his
// name; with no agent on record, or the legal representative named as one, the blanks stay.
TEST(FormBlanks, TheDelegatesOwnLabels) {
    const Case cases[] = {
        {"代表人姓名：____    职务：____", "代表人姓名：李四" + kWide + "职务：销售经理"},
        {"代表人：____　职务：____", "代表人：李四" + kWide + "职务：销售经理"},
        {"代表人身份证号码：____", "代表人身份证号码：" + kTen},
        {"被授权人性别：____　年龄：____", "被授权人性别：" + kTen + kWide + "年龄：" + kTen},
        {"代理人职称：____", "代理人职称：" + kTen},
        {"法定代表人年龄：____", "法定代表人年龄：" + kTen},
        {"代表处名称：____", "代表处名称：" + kTen},
        {"现授权____（代表人姓名、职务）参加投标", "现授权李四、销售经理参加投标"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "法定代表人授权书").line(c.line), c.want) << c.line;
    // Outside a delegation 代表人 names nobody of ours.
    EXPECT_EQ(formtpl::FormFiller(ctx, "投标函").line("代表人姓名：____"), "代表人姓名：" + kTen);
    for (const auto& agent : {std::optional<formtpl::FormPerson>{}, std::optional<formtpl::FormPerson>{{"张三", "总经理"}}}) {
        auto other = full();
        other.agent = agent;
        formtpl::FormFiller f(other, "法定代表人授权书");
        EXPECT_EQ(f.line("代表人姓名：____    职务：____"), "代表人姓名：" + kTen + kWide + "职务：" + kTen);
        ASSERT_EQ(f.blanks().size(), 2u);
        EXPECT_EQ(f.blanks()[0].meaning, BlankMeaning::Agent);
        EXPECT_EQ(f.blanks()[1].meaning, BlankMeaning::AgentPost);
        EXPECT_NE(formtpl::chapter_note("法定代表人授权书", f.blanks(), other).find("授权代表没有填"), std::string::npos);
    }
}

// A hint after its blank names the bidder by the act it responds with (报价供应商, 应答供应商,
// 磋商申请人) or by its party word alone.
TEST(FormBlanks, TheBidderNamedInAHintAfterItsBlank) {
    const Case cases[] = {
        {"本人____（姓名）系____（报价供应商名称）的法定代表人，现委托____（姓名）为我方代理人",
         "本人张三系甲科技有限公司的法定代表人，现委托李四为我方代理人"},
        {"____（应答供应商全称）参加本次询价", "甲科技有限公司参加本次询价"},
        {"系____(磋商申请人名称)的法定代表人", "系甲科技有限公司的法定代表人"},
        {"系____（响应人名称）的法定代表人", "系甲科技有限公司的法定代表人"},
        {"系____（报价人全称）的法定代表人", "系甲科技有限公司的法定代表人"},
        {"系____（竞标供应商名称）的法定代表人", "系甲科技有限公司的法定代表人"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "法定代表人授权委托书").line(c.line), c.want) << c.line;
    EXPECT_EQ(formtpl::hint_meanings("（报价供应商名称）"), (std::vector<BlankMeaning>{BlankMeaning::CompanyName}));
    EXPECT_EQ(formtpl::hint_meanings("（报价供应商地址）"), (std::vector<BlankMeaning>{BlankMeaning::Address}));
}

// A letter's sign line that either of two signs takes no name of ours; the bidder's word for
// itself before a blank and its act names the company.
TEST(FormBlanks, EitherSignerAndTheBidderBeforeItsAct) {
    const Case cases[] = {
        {"法定代表人或委托代理人：__________", "法定代表人或委托代理人：" + kTen},
        {"法定代表人/授权代表：", "法定代表人/授权代表：" + kTen},
        {"法定代表人或其委托代理人：__________（签字）", "法定代表人或其委托代理人：" + kTen + "（签字）"},
        {"法定代表人：__________", "法定代表人：张三"},
        {"我单位__________已认真阅读__________（项目名称）比选文件，自愿参加比选，三年报价为人民币__________元。",
         "我单位甲科技有限公司已认真阅读实验设备采购项目比选文件，自愿参加比选，三年报价为人民币" + kSix + "元。"},
        {"本公司______在此声明：", "本公司甲科技有限公司在此声明："},
        {"我方______同意按采购文件的要求提供服务。", "我方甲科技有限公司同意按采购文件的要求提供服务。"},
        // Where the unit is registered, with no hint: its registered address; a buyer's or a country asked is not.
        {"本授权书声明：注册于____的____（投标人名称）的法定代表人____，代表本公司授权____为本公司的合法代理人",
         "本授权书声明：注册于杭州市西湖区文三路100号的甲科技有限公司的法定代表人张三，代表本公司授权李四为本公司的合法代理人"},
        {"注册于______（国家或地区）的______（公司名称）", "注册于" + kSix + "（国家或地区）的甲科技有限公司"},
        {"采购人注册于______的", "采购人注册于" + kSix + "的"},
        {"注册于【国家或地区的名称】的【投标人名称】", "注册于" + kSix + "的甲科技有限公司"},
        {"成立于______年", "成立于" + kWide + "年"},
    };
    const auto ctx = full();
    for (const auto& c : cases) EXPECT_EQ(formtpl::FormFiller(ctx, "比选申请函").line(c.line), c.want) << c.line;
    // Nor does the record claim the address for the country a placeholder asks.
    formtpl::FormFiller f(ctx, "法定代表人授权书");
    f.line("本授权书声明：注册于【国家或地区的名称】的【响应人名称】的");
    for (const auto& b : f.blanks()) EXPECT_NE(b.meaning, BlankMeaning::Address) << b.before;
}

// Words the tender wrote beside a label or after a narrow space stand as written; the next field's
// name, an amount's words or a unit beside the blank leave the blank drawn.
TEST(FormBlanks, WrittenWordsAndTheBlanksBesideThem) {
    struct WordsCase {
        std::string line;
        bool blank;  // a blank is drawn
    };
    const WordsCase cases[] = {
        {"委托期限：    与投标有效期一致 。", false},
        {"根据  前滩21-03地块空气净化装置 工程《材料采购招标文件》，我单位决定参加。", false},
        {"联系电话：        手机号码", true},
        {"投标报价：        大写人民币", true},
        {"交货期：        天内交货", true},
        {"其投标有效日期为        个工作日；", true},
    };
    const auto ctx = full();
    for (const auto& c : cases) {
        const std::string out = formtpl::FormFiller(ctx, "投标函").line(c.line);
        EXPECT_EQ(out.find("___") != std::string::npos, c.blank) << c.line << "\n" << out;
    }
}

}  // namespace formtpl_blanks_test
