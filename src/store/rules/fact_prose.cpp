#include "store/rules/fact_prose.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "base/crash.hpp"
#include "store/rules/fact_shapes.hpp"
#include "store/rules/fact_times.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/text_steps.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::rules::factprose {

namespace {

namespace ts = textsteps;
namespace fs = factshape;

// The notice and the cover stand at the document's start: prose later on (the
// contract's terms, the forms' examples "____年__月__日") never gives a fact.
constexpr std::size_t kProsePages = 8;
constexpr std::size_t kProseBytes = 60000;
// The cover's lines that are read: the title and the buyer stand among the first.
constexpr std::size_t kCoverLines = 16;

// The ways of buying and of letting a tender names its procedure by.
constexpr std::string_view kProcedureWords =
    "(?:公开|邀请|院内|院外|网上|线上|竞争性|单一来源)?(?:招标|采购|询价采购|询价|磋商|谈判|比选|遴选|选聘|招租|竞租|竞价|征集|招募|询比采购|询比价|询比|比价|议价)";

const util::Regex& compiled(std::string_view text) {
    auto r = util::Regex::compile(text);
    if (!r) lib::fatal(std::string("正文事实正则必须可编译: ") + r.error());
    return *new util::Regex(std::move(r).value());  // one per pattern, for the process's life
}

// "…就X进行公开招标", "现对X进行院内遴选", "对X进行竞争性磋商": X is the object of the
// procedure; the buyer may stand before it ("某某医院就…", "受X委托，Y对…").
const util::Regex& procedure_sentence() {
    static const util::Regex& re =
        compiled(std::string("(?:就|对)((?:(?!就|对|进行)[^，,：:。；;|]){4,80})进行") + std::string(kProcedureWords));
    return re;
}

// "某某项目招标公告", "某某项目院内遴选公告", "某某商铺招租公告", and the same as a notice "about" its
// project: "关于某某项目的招标公告", "关于某某项目公开招标的公告".
const util::Regex& notice_title() {
    static const util::Regex& re = compiled(std::string("^(?:关于)?(.{4,60}?)的?") + std::string(kProcedureWords) +
                                            "的?(?:公告|邀请书|邀请函)$");
    return re;
}

// The cover's document word ("招标文件", "竞争性磋商文件", "遴选文件"), alone or after the title; a notice
// bound with its instructions names both ("选聘公告及应聘须知", "招标公告和投标人须知", "比选公告暨比选文件").
const util::Regex& cover_kind() {
    static const util::Regex& re =
        compiled(std::string("^(.*?)(?:政府)?") + std::string(kProcedureWords) +
                 "(?:文件|公告)(?:(?:及|和|与|暨)[^，,。：:；;]{0,8}?(?:须知|文件))?(?:（[^）]{1,8}）)?$");
    return re;
}

// "应于2026年11月3日上午9时30分（北京时间）前": a time before which something is due.
const util::Regex& due_before() {
    static const util::Regex& re = compiled(
        "(?:应于|须于|需于|请于|应在|须在|于|在)[ \\t　]*((?:\\d{4}|[〇零一二三四五六七八九]{4})[ \\t　]*年[^，,。；;]{2,40}?)(?:之前|以前|前)");
    return re;
}

// "各投标单位于 2026 年 4 月 30 日 15 时将投标文件送至…": a time at which the papers are handed in, with no
// 截止 or 前 to say it is the last one (the wide blanks of a filled-in form between the figures).
const util::Regex& handed_in_at() {
    static const util::Regex& re = compiled(
        "(?:应于|须于|需于|请于|应在|须在|于|在)[ \\t　]*((?:\\d{4}|[〇零一二三四五六七八九]{4})[ \\t　]*年[^，,。；;]{2,60}?)"
        "[ \\t　]*(?:将|把)[^，,。；;]{0,16}?(?:文件|投标书|报价单)[^，,。；;]{0,8}?"
        "(?:送至|送达|送到|送交|交至|交到|递交|提交|递送|寄至|寄达|上传)");
    return re;
}

// "于2026年11月3日9时30分在某某开标厅开标": an opening at a time of its own.
const util::Regex& open_at() {
    static const util::Regex& re = compiled(
        "(?:于|在|定于)[ \\t　]*((?:\\d{4}|[〇零一二三四五六七八九]{4})[ \\t　]*年[^，,。；;]{2,40}?)(?:在|于)[^，,。；;]{0,40}?(?:公开)?(?:开标|开启)");
    return re;
}

// "最高限价：同采购预算", "招标控制价与预算金额相同": a value given by reference.
const util::Regex& cap_as_budget() {
    static const util::Regex& re = compiled(
        "(?:最高限价|招标控制价|最高投标限价|控制价|拦标价)[^：:，。；\\d]{0,8}[：:]?[ \\t　]*(?:同|与|等于|即为|即)(?:本项目)?(?:采购)?预算(?:金额|价|资金)?");
    return re;
}

// What a project is called ends like one: its works, goods, services or lease.
bool project_like(std::string_view s) {
    std::string t(s);
    // A bracketed note after the name ("（第二次）", "（二期）") does not end it.
    if (t.ends_with("）") || t.ends_with(")")) {
        std::size_t open = std::max(t.rfind("（") == std::string::npos ? 0 : t.rfind("（"),
                                    t.rfind('(') == std::string::npos ? 0 : t.rfind('('));
        if (open > 0) t = util::trim_ws_copy(std::string_view(t).substr(0, open));
    }
    std::size_t n = ts::chars(t);
    if (n < 4 || n > 60) return false;
    if (util::contains_any(t, {"：", ":", "，", ",", "。", "；", ";", "|", "_", "＿"})) return false;
    // The tender's own papers, its steps and its parties are no project.
    if (util::contains_any(t, {"投标文件", "响应文件", "申请文件", "招标文件", "采购文件", "评审", "评标", "资格", "报价", "投标人", "供应商",
                    "招标人", "采购人", "本项目", "该项目", "上述", "下列", "以下", "如下"}))
        return false;
    for (std::string_view tail : {"项目", "工程", "服务", "采购", "设备", "系统", "改造", "建设", "工作", "耗材", "物资", "试剂",
                                  "用房", "商铺", "店铺", "经营权", "租赁", "招租", "维保", "运维", "咨询", "监理", "设计", "施工",
                                  "用品", "器械", "仪器", "平台", "标段", "包", "保险", "审计", "印刷", "车辆", "食材", "物业"})
        if (t.ends_with(tail)) return true;
    return false;
}

// The words of the document's kind that follow a works' or a project's name in a
// title ("某某工程施工招标文件", "某某工程 / 施工监理招标文件", "某某项目货物招标公告"):
// what is bought of the project, not its name. Longest first.
constexpr std::string_view kKindWords[] = {"施工监理", "勘察设计", "施工", "监理", "勘察", "设计", "货物", "服务"};

bool is_kind_words(std::string_view s) {
    for (std::string_view w : kKindWords)
        if (s == w) return true;
    return false;
}

// The party a procedure chooses, named before the document's word ("特许经营者招标文件", "承保机构遴选文件",
// "主承销商选聘文件"): what the tender selects, not the project's name.
bool chosen_party(std::string_view s) {
    if (ts::chars(s) < 2 || ts::chars(s) > 8) return false;
    for (std::string_view tail : {"者", "机构", "商", "单位", "合作方", "合作伙伴"})
        if (s.ends_with(tail)) return true;
    return false;
}

// The text of the document's first pages as a name is looked for in it: each line without the layout's
// spaces, and each page's lines joined the same way (a sentence the page wraps reads whole).
struct Lead {
    std::vector<std::string> lines;
    std::vector<std::string> pages;
};

// Whether the document names `name` as a name of its own somewhere: a line that is the name alone (the
// cover's title over a bare "招标文件"), or the name in a sentence followed by no document's word
// ("本招标项目某某项目监理已由…批准"). A title followed by its document word ("…监理招标公告") is no such use.
bool named_alone(const Lead& lead, std::string_view name) {
    if (name.empty()) return false;
    for (const auto& l : lead.lines)
        if (l == name) return true;
    for (const auto& t : lead.pages)
        for (std::size_t at = t.find(name); at != std::string::npos; at = t.find(name, at + 1)) {
            std::string_view after = std::string_view(t).substr(at + name.size());
            for (std::string_view w : {"已", "由", "，", "。", "；"})
                if (after.starts_with(w)) return true;
        }
    return false;
}

// A cover's title that ends with its procedure's word ("某某集团2028—2030年度财务审计服务机构比选",
// "某某医院检验科试剂供应商遴选"): what it chooses (a party, a project's service) is named before the word,
// and the buyer calls the whole so. A buyer's or a party's name alone before the word is no such title.
bool selection_title(std::string_view title) {
    static const util::Regex& re = compiled(std::string("^(.{6,56}?)") + std::string(kProcedureWords) + "$");
    auto m = re.find(title);
    if (!m) return false;
    std::string rest(m->str(title, 1));
    if (ts::chars(rest) < 8 || fs::names_organisation(rest) ||
        util::contains_any(rest, {"：", ":", "，", ",", "。", "；", ";", "|", "_", "＿", "文件", "公告"}))
        return false;
    if (project_like(rest)) return true;
    // The party it chooses, or the work a call collects ("…景观带概念性规划设计方案征集", "…主题摄影作品征集").
    for (std::string_view tail : {"机构", "单位", "供应商", "服务商", "承销商", "经营者", "合作方", "合作伙伴", "方案", "作品", "创意", "标识"})
        if (rest.ends_with(tail)) return true;
    return false;
}

// A title whose document word is compound ("某某工程网上竞价采购文件", "某某项目竞价采购公告") leaves the way of
// buying on the name's end: the name before it, when that is a project's and the words with it are none.
std::string without_procedure_tail(const std::string& name) {
    if (project_like(name)) return name;
    static const util::Regex& re = compiled(std::string("^(.+?)(?:政府)?") + std::string(kProcedureWords) + "$");
    auto m = re.find(name);
    if (!m) return name;
    std::string bare(m->str(name, 1));
    return project_like(bare) ? bare : name;
}

// A title's name without the document's kind after it, when what is left is a
// works' or a project's name ("某某工程（第二批）施工" → "某某工程（第二批）"); a name
// whose own words end so ("物业管理服务") keeps them, and so does one the document
// names with its kind elsewhere ("某某项目监理" alone over "招标文件", heading "某某项目监理
// 招标公告"): what is bought is that service, and the buyer calls it so.
std::string without_kind_words(const std::string& name, const Lead& lead) {
    for (std::string_view w : kKindWords) {
        if (!std::string_view(name).ends_with(w)) continue;
        std::string rest = name.substr(0, name.size() - w.size());
        std::string core = rest;
        if (core.ends_with("）") || core.ends_with(")")) {
            std::size_t open = std::min(core.rfind("（"), core.rfind('('));
            if (open != std::string::npos) core = core.substr(0, open);
        }
        for (std::string_view end : {"工程", "项目", "标段"})
            if (core.ends_with(end) && project_like(rest)) return named_alone(lead, name) ? name : rest;
        return name;
    }
    return name;
}

// An agency's name: a firm whose trade is tendering or consulting.
bool agency_like(std::string_view s) {
    return util::contains_any(s, {"代理", "招标", "招投标", "咨询", "项目管理", "造价", "工程管理", "采购服务"});
}

// The page text without Word heading marks, its lines joined; `breaks` holds the
// byte where each line started, so a name is never read across a heading.
struct Flat {
    std::string text;
    std::vector<std::size_t> breaks;
};

Flat flatten(std::string_view page) {
    Flat f;
    std::string plain = structure::strip_heading_marks(page);
    std::size_t from = 0;
    while (from <= plain.size()) {
        std::size_t nl = plain.find('\n', from);
        std::string_view line = util::trim_ws(std::string_view(plain).substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (!line.empty()) {
            f.breaks.push_back(f.text.size());
            f.text += line;
        }
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    return f;
}

// The sentences of a flat text: split at 。；！ and table borders.
std::vector<std::pair<std::size_t, std::string_view>> sentences(std::string_view t) {
    std::vector<std::pair<std::size_t, std::string_view>> out;
    std::size_t start = 0, i = 0;
    while (i < t.size()) {
        std::size_t j = i;
        char32_t c = util::utf8_next(t, j);
        if (c == U'。' || c == U'；' || c == U';' || c == U'！' || c == U'|') {
            if (i > start) out.emplace_back(start, t.substr(start, i - start));
            start = j;
        }
        i = j;
    }
    if (start < t.size()) out.emplace_back(start, t.substr(start));
    return out;
}

// A name as a value: no layout spaces, no seal note, no role note after it.
std::string clean_org(std::string_view s) {
    std::string v = fs::drop_layout_spaces(util::trim_ws(s));
    for (std::string_view note : {"（采购人）", "(采购人)", "（招标人）", "(招标人)", "（采购单位）", "（招标单位）", "（出租方）",
                                  "（出租人）", "（采购代理机构）", "（招标代理机构）", "（代理机构）"})
        if (v.ends_with(note)) v = v.substr(0, v.size() - note.size());
    v = fs::cut_seal_notes(v);
    for (std::string_view lead : {"现", "兹", "特", "出租方", "出租人", "采购人", "招标人"})
        if (v.starts_with(lead)) v = v.substr(lead.size());
    for (std::string_view tail : {"现决定", "决定", "拟", "现", "将", "特"})
        if (v.ends_with(tail)) v = v.substr(0, v.size() - tail.size());
    return util::trim_ws_copy(v);
}

// The text of a flat sentence before byte `at` back to its line's start, or to
// its last comma when `clause`.
std::string_view lead_in(const Flat& f, std::size_t sentence_start, std::size_t at, bool clause) {
    std::size_t from = sentence_start;
    for (std::size_t b : f.breaks)
        if (b > from && b <= at) from = b;
    std::string_view s = std::string_view(f.text).substr(from, at - from);
    if (!clause) return s;
    if (std::size_t comma = s.rfind("，"); comma != std::string_view::npos) s = s.substr(comma + 3);
    if (std::size_t comma = s.rfind(','); comma != std::string_view::npos) s = s.substr(comma + 1);
    return s;
}

// One organisation's name: never two run together or a piece of a sentence.
bool sound_org(std::string_view s) {
    if (!fs::names_organisation(s) || util::contains_any(s, {"委托", "就", "对", "，", ",", "、", " ", "　"})) return false;
    // "…财政局某某招标咨询有限公司": a name ends at its first organisation word
    // unless that word starts a longer one ("集团有限公司", "分公司").
    // "某某财政局某某招标咨询有限公司": a buyer and its agency run together.
    for (std::string_view closer : {"局", "厅", "政府", "委员会", "医院", "中心"})
        for (std::size_t at = s.find(closer); at != std::string_view::npos; at = s.find(closer, at + 1)) {
            std::string_view rest = s.substr(at + closer.size());
            if (ts::chars(rest) >= 4 && fs::names_organisation(rest) && agency_like(rest)) return false;
        }
    std::size_t co = s.find("公司");
    return co == std::string_view::npos || co + 6 == s.size() || s.substr(co + 6) == "分公司" ||
           std::string_view(s).ends_with("分公司");
}

bool missing(const std::vector<Fact>& facts, std::string_view key) { return !fs::has_key(facts, key); }

void add(std::vector<Fact>& facts, std::string_view key, std::string value, std::string_view raw, std::uint32_t page) {
    if (!missing(facts, key) || value.empty()) return;
    auto normal = normalize_fact_value(basic_field(key)->kind, value);
    if (!normal || !basic_value_plausible(key, *normal)) return;
    facts.push_back(fs::make_fact(*basic_field(key), std::move(*normal), raw, page));
}

// The object, the buyer and the agency of a procedure sentence.
void scan_procedure(const Flat& f, std::size_t start, std::string_view s, std::uint32_t page, const Lead& lead,
                    std::vector<Fact>& facts) {
    auto m = procedure_sentence().find(s);
    if (!m) return;
    std::string name = fs::drop_layout_spaces(util::trim_ws(m->str(s, 1)));
    for (std::string_view lead : {"本次", "其"})
        if (name.starts_with(lead)) name.clear();
    std::string_view raw = s.substr(0, m->end());
    if (project_like(name)) add(facts, "projectName", without_kind_words(name, lead), raw, page);
    // "受X（采购人）委托，Y对…" and "X委托Y，对…": X the buyer, Y its agency.
    std::string_view before = lead_in(f, start, start + m->start(), false);
    if (std::size_t on = before.find("委托"); on != std::string_view::npos) {
        std::string_view x = before.substr(0, on), y = before.substr(on + 6);
        if (std::size_t by = x.rfind("受"); by != std::string_view::npos) {
            // "受X委托，Y对…", or "Y受X委托，对…" with the agency before its buyer.
            if (by > 0) y = x.substr(0, by);
            x = x.substr(by + 3);
        } else if (std::size_t comma = y.find("，"); comma != std::string_view::npos) {
            y = y.substr(0, comma);  // "X委托Y，对…"
        }
        std::string buyer = clean_org(x);
        std::string agent = clean_org(y.starts_with("，") ? y.substr(3) : y);
        if (sound_org(buyer)) add(facts, "purchaser", buyer, raw, page);
        if (sound_org(agent)) add(facts, "agency", agent, raw, page);
        return;
    }
    // "某某医院就…进行询价采购": the buyer opens the sentence.
    std::string buyer = clean_org(lead_in(f, start, start + m->start(), true));
    if (sound_org(buyer) && !agency_like(buyer)) add(facts, "purchaser", buyer, raw, page);
}

// The notice's first sentence, which names the project as the tender calls it: "本招标项目X已由Y批准建设",
// "本采购项目X已批准", "本项目X已经…备案"; and a call that names what it calls for right after its word
// ("…决定面向社会公开征集X，委托…", "现公开遴选X，欢迎…"). X is read whole, its procedure's word with it: the
// tender names the project so.
const util::Regex& approved_sentence() {
    static const util::Regex& re = compiled(std::string("本次?(?:") + std::string(kProcedureWords) +
                                            ")?项目[为是]?((?:(?!本项目)[^，,：:。；;|]){4,60}?)(?:已由|已经|已获|已)[^，,。；;]{0,40}?(?:批准|核准|备案|立项|审批)");
    return re;
}
const util::Regex& call_sentence() {
    static const util::Regex& re = compiled(
        "公开(?:招标|比选|遴选|选聘|征集|招募|询比)(?!文件|公告|方式|活动|工作|项目|的|选|确定|采购|引进)([^，,：:。；;|]{4,60})(?:[，,]|$)");
    return re;
}

void scan_named_sentence(std::string_view s, std::uint32_t page, std::vector<Fact>& facts) {
    if (!missing(facts, "projectName")) return;
    for (const util::Regex* re : {&approved_sentence(), &call_sentence()}) {
        auto m = re->find(s);
        if (!m) continue;
        std::string name = fs::drop_layout_spaces(util::trim_ws(m->str(s, 1)));
        // A stage of the works or a piece of a sentence is no name ("本项目初步设计已由…批准", "本招标项目的施工图设计已…").
        if (ts::chars(name) < 8 || name.starts_with("的")) continue;
        if (project_like(name) || selection_title(name)) {
            std::size_t end = re == &approved_sentence() ? m->end() : m->groups[1]->second;
            add(facts, "projectName", name, s.substr(m->start(), end - m->start()), page);
            return;
        }
    }
}

// "…，某某集团有限公司现公开选聘主承销商一家，…", "某某医院拟以竞争性磋商方式采购…": a buyer that names
// itself right before its procedure's word, with no object after 就 / 对 and no one it entrusts.
const util::Regex& buyer_clause() {
    static const util::Regex& re = compiled(std::string("(?:现|拟|特|兹|决定|将)(?:(?!委托|就|对|受|进行)[^，,：:。；;|]){0,10}?") +
                                            std::string(kProcedureWords));
    return re;
}

// The clause before byte `at` of a flat sentence: back to its last comma, read across the page's line breaks
// (a PDF wraps a name), unless a line it spans is a heading the sentence follows ("第一章 磋商公告" / "某某医院拟…":
// short, or ending as a notice's title does); the clause then starts on the line after it.
std::string_view clause_before(const Flat& f, std::size_t sentence_start, std::size_t at) {
    std::string_view s = std::string_view(f.text).substr(sentence_start, at - sentence_start);
    std::size_t from = sentence_start + std::max(s.rfind("，") == std::string_view::npos ? 0 : s.rfind("，") + 3,
                                                 s.rfind(',') == std::string_view::npos ? 0 : s.rfind(',') + 1);
    std::size_t line = from;  // the start of the line `from` is on
    for (std::size_t b : f.breaks)
        if (b <= from) line = b;
    for (std::size_t b : f.breaks) {
        if (b <= from || b >= at) continue;
        std::string_view before = std::string_view(f.text).substr(line, b - line);
        bool heading = ts::chars(before) <= 16 || before.ends_with("公告") || before.ends_with("邀请书") ||
                       before.ends_with("邀请函") || before.ends_with("须知") || before.ends_with("：");
        if (heading) from = b;
        line = b;
    }
    return std::string_view(f.text).substr(from, at - from);
}

void scan_buyer_clause(const Flat& f, std::size_t start, std::string_view s, std::uint32_t page, std::vector<Fact>& facts) {
    if (!missing(facts, "purchaser") || util::contains_any(s, {"委托", "受"})) return;
    auto m = buyer_clause().find(s);
    if (!m) return;
    std::string buyer = clean_org(clause_before(f, start, start + m->start()));
    if (!sound_org(buyer) || agency_like(buyer) || util::contains_any(buyer, {"采购中心", "交易"})) return;
    add(facts, "purchaser", buyer, s.substr(0, m->end()), page);
}

// The works' owner, named where no label, sentence or cover gave the purchaser: "项目业主为某某局，…" (the
// works template's notice), "业主单位：某某局", "建设单位为…", "招标单位为…", "采购单位为…". Read on its line: a
// sentence's name that runs to the line's end may go on past a PDF's wrap, so only a label's may end there.
void scan_owner(const std::vector<std::pair<std::string_view, Flat>>& read, const extract::ExtractedDoc& doc,
                std::vector<Fact>& facts) {
    if (!missing(facts, "purchaser")) return;
    static const util::Regex& re =
        compiled("(?:项目业主|业主单位|建设单位|招标单位|采购单位)(?:名称)?(为|是|[：:])([^，,。；;（(：:、|]{4,40})");
    for (std::size_t i = 0; i < read.size(); ++i) {
        std::string plain = structure::strip_heading_marks(read[i].first);
        for (std::size_t from = 0; from < plain.size();) {
            std::size_t nl = plain.find('\n', from);
            std::string line = fs::drop_layout_spaces(
                std::string_view(plain).substr(from, nl == std::string::npos ? std::string::npos : nl - from));
            for (const auto& m : re.find_all(line)) {
                bool label = m.str(line, 1) == "：" || m.str(line, 1) == ":";
                if (!label && m.end() >= line.size()) continue;
                std::string org = clean_org(m.str(line, 2));
                if (!sound_org(org) || agency_like(org)) continue;
                add(facts, "purchaser", org, m.str(line), doc.pages[i].page);
                return;
            }
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
    }
}

// Words that make a due time another step's: questions, clarifications, the
// deposit, registration, the site visit, the file's purchase.
bool other_step(std::string_view s) {
    return util::contains_any(s, {"澄清", "质疑", "疑问", "异议", "询问", "答疑", "保证金", "报名", "获取", "下载", "购买", "踏勘", "样品",
                       "登记", "原定", "修改"});
}

bool names_bid_papers(std::string_view s) {
    return util::contains_any(s, {"投标文件", "响应文件", "申请文件", "报价文件", "竞价文件", "比选文件", "遴选文件", "投标书", "报价单", "竞租文件"});
}

std::optional<std::string> full_time(std::string_view candidate) {
    auto v = normalize_fact_value(ValueKind::DateTime, fs::join_date_digits(candidate));
    if (!v || v->find('T') == std::string::npos) return std::nullopt;
    return v;
}

void scan_due_times(std::string_view s, std::uint32_t page, std::vector<Fact>& facts, bool& open_same,
                    std::optional<Fact>& open_quote) {
    if (other_step(s)) return;
    if (missing(facts, "bidDeadline") && names_bid_papers(s) &&
        util::contains_any(s, {"递交", "提交", "上传", "送达", "送至", "递送", "寄达", "提供"}))
        for (const util::Regex* re : {&due_before(), &handed_in_at()})
            if (auto m = re->find(s))
                if (auto v = full_time(m->str(s, 1))) {
                    add(facts, "bidDeadline", *v, s, page);
                    break;
                }
    bool opens = util::contains_any(s, {"开标", "开启"});
    if (!opens || !missing(facts, "openTime")) return;
    if (auto m = open_at().find(s)) {
        std::string_view head = s.substr(0, m->start());
        if (!ts::contains(head, "截止"))
            if (auto v = full_time(m->str(s, 1))) {
                add(facts, "openTime", *v, s, page);
                return;
            }
    }
    // "第一信封（商务及技术文件）于投标截止时间在某某中心开启": the papers opened at the deadline; a later
    // envelope's or stage's opening is none.
    if (!open_same)
        for (std::size_t at = util::find_text(s, "于"); at != std::string_view::npos; at = util::find_text(s, "于", at + 3)) {
            if (util::contains_any(s.substr(0, at), {"第二信封", "第二阶段", "第二轮", "二次"})) break;
            if (facttime::opened_at_deadline(s.substr(at + 3))) {
                open_same = true;
                open_quote = fs::make_fact(*basic_field("openTime"), "", s, page);
                return;
            }
        }
    // "同日同一时间在…开标", "届时将在…公开开标": the opening is the deadline.
    // The deadline's own sentence may go on: "…前递交…，并于同一时间开标".
    bool same = util::contains_any(s, {"同一时间", "同日同时", "同时间", "届时"});
    if (!open_same && same && (!ts::contains(s, "年") || (names_bid_papers(s) && due_before().test(s)))) {
        open_same = true;
        open_quote = fs::make_fact(*basic_field("openTime"), "", s, page);
    }
}

// A name a title gives (the notice's heading, the cover's title over its document's word), kept beside the one
// read first: the title may name the one lot the tender is for (one_lot_title).
struct TitleName {
    std::string value, raw;
    std::uint32_t page = 0;
};

// "某某项目招标公告" as a line of its own: the name is before the notice's word. Read on every page the prose
// is read on, for `titles`, though another line gave the name.
void scan_notice_titles(std::string_view page_text, std::uint32_t page, const Lead& lead, std::vector<Fact>& facts,
                        std::vector<TitleName>& titles) {
    std::string plain = structure::strip_heading_marks(page_text);
    std::size_t from = 0;
    while (from < plain.size()) {
        std::size_t nl = plain.find('\n', from);
        std::string_view line = util::trim_ws(std::string_view(plain).substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        std::string compact = fs::drop_layout_spaces(line);
        if (auto m = notice_title().find(compact)) {
            std::string name = without_procedure_tail(std::string(m->str(compact, 1)));
            if (project_like(name)) {
                std::string value = without_kind_words(name, lead);
                titles.push_back({value, std::string(line), page});
                add(facts, "projectName", std::move(value), line, page);
                return;
            }
            // A notice of a selection, a call or a recruitment names it with its procedure's word, as its cover
            // does ("…设计方案征集公告", "…服务机构比选公告"): the title up to its notice's word.
            std::string_view titled = std::string_view(compact).substr(0, m->end());
            for (std::string_view word : {"公告", "邀请书", "邀请函"})
                if (titled.ends_with(word)) titled.remove_suffix(word.size());
            if (titled.ends_with("的")) titled.remove_suffix(std::string_view("的").size());
            if (!titled.starts_with("关于") && selection_title(titled)) {
                titles.push_back({std::string(titled), std::string(line), page});
                add(facts, "projectName", std::string(titled), line, page);
                return;
            }
        }
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
}

// A cover line that may be part of the title: no label, no code, no date.
bool title_piece(std::string_view line) {
    std::size_t n = ts::chars(line);
    if (n < 2 || n > 40) return false;
    if (util::contains_any(line, {"：", ":", "|", "_"})) return false;
    if (util::contains_any(line, {"编号", "正本", "副本", "月"})) return false;
    // A chapter's or volume's heading is no title: "第一章", "第二卷".
    if (line.starts_with("第") && util::contains_any(line, {"章", "部分", "卷", "册", "篇"})) return false;
    return true;
}

// The title over line k of the cover: the nearest title lines above it, at most three, joined. A line
// takes the one above it while it is no name alone (a short tail: "采购项目", "工程（一期）"), or while
// the one above is no project of its own (a place or a buyer that heads the title: "北岭市城区",
// "西川市教育装备中心"), so long as the two make a project's name.
// A buyer's line over a title that already names the buyer by its first words ("某某农村商业银行股份有限公司" /
// "某某农村商业银行营业网点改造项目", "某某城市投资集团有限公司" / "某某城投2027年度…项目") is the buyer's own line,
// never the title's head: `party` holds it.
struct Title {
    std::string name, raw;
    std::string party, party_raw;
};

// Whether `line` names an organisation whose name holds the two characters that open `title`: at its start
// ("某某城市投资集团有限公司" / "某某城投…"), or after its place ("内蒙古某某煤业有限责任公司" / "某某煤业2027年…"),
// the short name the buyer calls itself by. The words of the organisation's kind ("集团", "有限") are no such name.
bool party_over_title(const std::string& line, const std::string& title) {
    if (!fs::names_organisation(line)) return false;
    std::u32string a = ts::to_u32(line), b = ts::to_u32(title);
    if (a.size() < 2 || b.size() < 2) return false;
    std::u32string head = b.substr(0, 2);
    if (head == U"集团" || head == U"有限" || head == U"股份" || head == U"公司") return false;
    return a.find(head) != std::u32string::npos;
}

// Whether a title opens with a unit's own name ("某某集团北岭分公司直属库2027年度…项目"): a prefix of six characters
// or more that names an organisation by its ending.
bool opens_with_unit(const std::string& title) {
    std::u32string t = ts::to_u32(title);
    for (std::size_t n = 6; n + 2 <= t.size() && n <= 24; ++n)
        if (fs::names_organisation(ts::from_u32(t.substr(0, n)))) return true;
    return false;
}

Title title_above(const std::vector<std::string>& lines, const std::vector<std::string>& raws, std::size_t k) {
    auto piece = [&](std::size_t i) { return title_piece(lines[i]) && !cover_kind().test(util::remove_white_space(lines[i])); };
    Title t;
    if (k == 0 || !piece(k - 1)) return t;
    t.name = lines[k - 1], t.raw = raws[k - 1];
    for (std::size_t j = k - 1; j >= 1 && k - j < 3 && piece(j - 1); --j) {
        const std::string& above = lines[j - 1];
        // A whole title over the document's word is no wrapped tail: a unit's name on the line over it is the buyer
        // when it repeats the title's first words, or when the title names a unit of its own at its start (a
        // company's name over "其分公司…项目"), since the title then says whose project it is.
        if (project_like(t.name) && ts::chars(t.name) >= 8 &&
            (party_over_title(above, t.name) || (fs::names_organisation(above) && opens_with_unit(t.name)))) {
            t.party = above, t.party_raw = raws[j - 1];
            break;
        }
        bool short_alone = !project_like(t.name) || ts::chars(t.name) < 8;
        if (!(short_alone || !project_like(above)) || !(project_like(above + t.name) || selection_title(above + t.name))) break;
        t.name = above + t.name, t.raw = raws[j - 1] + "\n" + t.raw;
    }
    return t;
}

// A title of procedure words only ("政府采购", "公开招标", "采购项目"): a document's word, no project's name.
bool generic_title(std::string_view name) {
    static const util::Regex& re = compiled(std::string("^(?:政府)?") + std::string(kProcedureWords) + "(?:项目)?$");
    return !name.empty() && re.test(util::remove_white_space(name));
}

// A line's pieces apart by a wide gap (a tab, two spaces or more, an ideographic space).
std::vector<std::string> wide_pieces(std::string_view line) {
    static const util::Regex& gap = compiled("\\t|[ 　]{2,}|　");
    std::vector<std::string> out;
    std::size_t from = 0;
    for (const auto& m : gap.find_all(line)) {
        if (m.start() > from) out.emplace_back(util::trim_ws(line.substr(from, m.start() - from)));
        from = m.end();
    }
    if (from < line.size()) out.emplace_back(util::trim_ws(line.substr(from)));
    return out;
}

// The names a cover line holds: its pieces apart by a wide gap, and a piece's
// words apart by a single space when each of them names an organisation
// ("某某市财政局 某某招标咨询有限公司"); a space inside one name stays ("某某市 财政局").
std::vector<std::string> party_pieces(std::string_view line) {
    std::vector<std::string> out;
    for (const auto& piece : wide_pieces(line)) {
        std::vector<std::string> words;
        std::size_t from = 0;
        for (std::size_t sp; (sp = piece.find(' ', from)) != std::string::npos; from = sp + 1)
            if (sp > from) words.push_back(piece.substr(from, sp - from));
        if (from < piece.size()) words.push_back(piece.substr(from));
        bool each = words.size() >= 2 && std::all_of(words.begin(), words.end(), [](const std::string& w) { return fs::names_organisation(w); });
        if (each) out.insert(out.end(), words.begin(), words.end());
        else out.push_back(piece);
    }
    return out;
}

// The cover: the title over the document's word, the buyer (or its agency) under it.
void scan_cover(const extract::ExtractedPage& first, const Lead& lead, std::vector<Fact>& facts, std::vector<TitleName>& titles) {
    std::string plain = structure::strip_heading_marks(first.text);
    std::vector<std::string> lines, raws;
    std::size_t from = 0;
    while (from < plain.size() && lines.size() < kCoverLines) {
        std::size_t nl = plain.find('\n', from);
        std::string_view line = util::trim_ws(std::string_view(plain).substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (!line.empty()) {
            lines.push_back(fs::drop_layout_spaces(line));
            raws.emplace_back(line);
        }
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string compact = util::remove_white_space(lines[k]);
        auto m = cover_kind().find(compact);
        if (!m || ts::chars(compact) > 64) continue;
        std::string own = without_procedure_tail(std::string(m->str(compact, 1)));
        std::string name, raw;
        Title head;
        if (!own.empty()) {
            // The title may wrap before the word's line ("某某小学新建工程" / "施工监理招标文件"):
            // the lines above are its head, or the tail alone would be the name. A name of its
            // own length on the word's line stands alone.
            bool whole = project_like(own) && ts::chars(own) >= 10;
            if (!whole) head = title_above(lines, raws, k);
            // The word's line may repeat the title's last word ("某某工程施工" / "施工招标文件"):
            // the title says so. The kind alone on the word's line ("某某工程" / "施工监理招标文件")
            // is what is bought of the project, not its name.
            if (!head.name.empty() && head.name.ends_with(own) && project_like(head.name)) name = head.name, raw = head.raw;
            // So is a procedure's word before the document's ("网上竞价采购文件", "公开招标采购文件"): the way of
            // buying, not the name's tail.
            else if (!head.name.empty() && (is_kind_words(own) || chosen_party(own) || generic_title(own)) &&
                     project_like(head.name))
                name = head.name, raw = head.raw;
            else if (!head.name.empty() && project_like(head.name + own))
                name = without_kind_words(head.name + own, lead), raw = head.raw + "\n" + raws[k];
            else if (head.name.empty() && project_like(own)) name = without_kind_words(own, lead), raw = raws[k];
        } else {
            head = title_above(lines, raws, k);
            if (project_like(head.name) || selection_title(head.name)) name = head.name, raw = head.raw;
            // The word may head the cover with the title under it ("竞争性磋商文件" / "某某服务项目" /
            // "某某局"): the next line, when nothing stands over the word and it names a project, not a party.
            else if (head.name.empty() && k + 1 < lines.size() && title_piece(lines[k + 1]) && project_like(lines[k + 1]) &&
                     ts::chars(lines[k + 1]) >= 8 && !fs::names_organisation(lines[k + 1]) &&
                     !cover_kind().test(util::remove_white_space(lines[k + 1])))
                name = lines[k + 1], raw = raws[k + 1];
        }
        if (generic_title(name)) name.clear();
        if (!name.empty()) {
            titles.push_back({name, raw, first.page});
            add(facts, "projectName", name, raw, first.page);
        }
        // Under the word: the parties' names on lines of their own (or apart on one line).
        std::vector<std::pair<std::string, std::string>> buyers, agents;  // value, quote
        for (std::size_t j = k + 1; j < lines.size(); ++j) {
            if (util::contains_any(raws[j], {"：", ":", "|"})) continue;
            for (const auto& piece : party_pieces(raws[j])) {
                std::string org = clean_org(piece);
                if (!sound_org(org) || ts::contains(org, "交易")) continue;
                (agency_like(org) ? agents : buyers).emplace_back(org, piece);
            }
        }
        // The buyer's own line over the title, when no party stands under the word.
        if (buyers.empty() && agents.empty() && !head.party.empty()) {
            std::string org = clean_org(head.party);
            if (sound_org(org) && !agency_like(org)) buyers.emplace_back(org, head.party_raw);
        }
        if (buyers.size() == 1) add(facts, "purchaser", buyers[0].first, buyers[0].second, first.page);
        if (agents.size() == 1 && buyers.size() <= 1) add(facts, "agency", agents[0].first, agents[0].second, first.page);
        return;
    }
}

// Whether `words` name one lot alone, in brackets or not: "（一标段）", "一标段", "第2包", "（标段一）", "A包",
// "（第Ⅱ标包）", "第三合同段".
bool one_lot_words(std::string_view words) {
    static const std::string lot = [] {
        const std::string n = "[0-9一二三四五六七八九十A-ZⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩ]{1,3}";
        const std::string w = "(?:标段|标项|标包|分标|分包|子包|包件|合同段|包)";
        return "(?:第?" + n + "号?" + w + "|" + w + n + "号?)";
    }();
    static const util::Regex& re = compiled("^(?:[（(]" + lot + "[）)]|" + lot + ")$");
    return re.test(words);
}

// The name read first with the one lot a title adds to it: a tender for one lot of a project is called so on its
// cover and in its notice's heading ("某某工程（一标段）" over "招标文件", while the notice's first sentence names
// the project "某某工程"), and the bid's cover carries the lot. A title naming several lots ("（一、二标段）") or
// more than a lot adds none.
void one_lot_title(std::vector<Fact>& facts, const std::vector<TitleName>& titles) {
    for (auto& f : facts) {
        if (f.key != "projectName") continue;
        const std::string known = util::remove_white_space(f.value);
        for (const auto& t : titles) {
            const std::string title = util::remove_white_space(t.value);
            if (known.empty() || title.size() <= known.size() || !title.starts_with(known)) continue;
            if (!one_lot_words(std::string_view(title).substr(known.size()))) continue;
            auto normal = normalize_fact_value(ValueKind::Text, t.value);
            if (!normal || !basic_value_plausible("projectName", *normal)) continue;
            f.value = std::move(*normal);
            f.raw = t.raw;
            f.anchor = t.page;
            return;
        }
        return;
    }
}

// "最高限价：同采购预算": the ceiling is the budget's value.
void scan_references(const Flat& f, std::uint32_t page, std::vector<Fact>& facts) {
    if (!missing(facts, "priceCapYuan")) return;
    const Fact* budget = nullptr;
    for (const auto& x : facts)
        if (x.key == "budgetYuan") budget = &x;
    if (!budget) return;
    if (auto m = cap_as_budget().find(f.text)) {
        Fact cap = fs::make_fact(*basic_field("priceCapYuan"), budget->value, m->str(f.text), page);
        facts.push_back(std::move(cap));
    }
}

}  // namespace

void add_addressed_buyer(const extract::ExtractedDoc& doc, std::vector<Fact>& facts) {
    if (!missing(facts, "purchaser") || !missing(facts, "agency")) return;
    std::string name, raw;
    std::uint32_t page = 0;
    std::size_t addressed = 0;  // the lines that address it
    for (const auto& p : doc.pages) {
        if (!ts::contains(p.text, "致")) continue;
        std::string plain = structure::strip_heading_marks(p.text);
        for (std::size_t from = 0; from < plain.size();) {
            const std::size_t nl = plain.find('\n', from);
            std::string_view line = util::trim_ws(std::string_view(plain).substr(from, nl == std::string::npos ? std::string::npos : nl - from));
            from = nl == std::string::npos ? plain.size() : nl + 1;
            while (line.starts_with("|")) line = util::trim_ws(line.substr(1));
            if (!line.starts_with("致")) continue;
            std::string_view rest = util::trim_ws(line.substr(std::string_view("致").size()));
            if (rest.starts_with("：")) rest.remove_prefix(std::string_view("：").size());
            else if (rest.starts_with(":")) rest.remove_prefix(1);
            else continue;
            rest = rest.substr(0, std::min(rest.find('|'), rest.size()));
            std::string org = clean_org(rest);
            while (org.ends_with("：") || org.ends_with("，")) org.resize(org.size() - 3);
            if (!fs::names_organisation(org)) continue;  // a placeholder, a blank, "贵公司"
            if (agency_like(org)) return;                // an agency stands in the tender: it names the buyer elsewhere
            if (!sound_org(org) || util::contains_any(org, {"交易", "评标", "评审", "磋商", "谈判", "小组", "监督"})) continue;
            if (!name.empty() && org != name) return;  // two addressees: neither is sure
            if (name.empty()) name = org, raw = std::string(line), page = p.page;
            ++addressed;
        }
    }
    if (name.empty()) return;
    std::size_t named = 0;
    for (const auto& p : doc.pages)
        for (std::size_t at = p.text.find(name); at != std::string::npos && named <= addressed; at = p.text.find(name, at + name.size())) ++named;
    if (named <= addressed) return;
    add(facts, "purchaser", name, raw, page);
}

void add_prose_facts(const extract::ExtractedDoc& doc, std::vector<Fact>& facts) {
    if (doc.pages.empty()) return;
    bool open_same = false;
    std::optional<Fact> open_quote;
    // The pages read, their flat texts and the lead a name is looked for in.
    std::vector<std::pair<std::string_view, Flat>> read;
    std::vector<TitleName> titles;
    Lead lead;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < doc.pages.size() && i < kProsePages && bytes < kProseBytes; ++i) {
        const auto& p = doc.pages[i];
        std::string_view text = std::string_view(p.text).substr(0, std::min(p.text.size(), kProseBytes - bytes));
        bytes += text.size();
        Flat f = flatten(text);
        std::string joined;
        for (std::size_t k = 0; k < f.breaks.size(); ++k) {
            std::size_t end = k + 1 < f.breaks.size() ? f.breaks[k + 1] : f.text.size();
            std::string line = fs::drop_layout_spaces(std::string_view(f.text).substr(f.breaks[k], end - f.breaks[k]));
            joined += line;
            lead.lines.push_back(std::move(line));
        }
        lead.pages.push_back(std::move(joined));
        read.emplace_back(text, std::move(f));
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto& [text, f] = read[i];
        const std::uint32_t page = doc.pages[i].page;
        for (const auto& [start, s] : sentences(f.text)) {
            scan_procedure(f, start, s, page, lead, facts);
            scan_named_sentence(s, page, facts);
            scan_buyer_clause(f, start, s, page, facts);
            scan_due_times(s, page, facts, open_same, open_quote);
        }
        scan_notice_titles(text, page, lead, facts, titles);
        scan_references(f, page, facts);
    }
    scan_cover(doc.pages.front(), lead, facts, titles);
    one_lot_title(facts, titles);
    scan_owner(read, doc, facts);
    if (open_same && missing(facts, "openTime"))
        for (const auto& x : facts)
            if (x.key == "bidDeadline") {
                Fact open = *open_quote;
                open.value = x.value;
                facts.push_back(std::move(open));
                break;
            }
}

}  // namespace telka_desktop_lib::store::rules::factprose
