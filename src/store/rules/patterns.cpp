/*
 * Holds the regular expressions that the program's text readers share, one small namespace per
 * user, each with its source text as a constant and a getter that compiles it. A getter compiles
 * on its first call and then hands out a reference to the same object, so a pattern costs nothing
 * until it is used and the reference stays good until the program exits. A pattern that does not
 * compile ends in lib::fatal at that first call rather than at start-up. catalogue() lists the
 * same constants and getters as data, so a change to a constant, its label or its place in a list
 * has to be carried into its row.
 */
#include "store/rules/patterns.hpp"

#include <string>

#include "base/crash.hpp"

namespace telka_desktop_lib::store::patterns {

namespace {
// Names the failure when a getter passes a null label, as those of folderscan, gen, longgen and
// practice do.
constexpr const char* kGenericLabel = "静态正则编译失败";

// Turns the compile result into a plain value for the getters' static initialisers, which have no
// way to pass an error on. Nothing after the check deals with a failed result, so the last line
// counts on lib::fatal not coming back.
util::Regex compile_or_die(std::string_view text, const char* label) {
    auto r = util::Regex::compile(text);
    if (!r) lib::fatal(std::string(label ? label : kGenericLabel) + ": " + r.error());
    return std::move(r).value();
}
}  // namespace

namespace chunk {
// An opening bracket, up to 20 characters that close nothing, then a closing bracket. The kinds
// need not agree, and the first closer ends the match: of "（a（b）c）" it takes "（a（b）".
constexpr std::string_view kBracketNote = R"re([（(【\[][^）)】\]]{0,20}[）)】\]])re";
// The getters all have this shape. A static inside the function is initialised once even when
// several threads call it together, and it does not depend on the order in which other files'
// globals are built.
const util::Regex& bracket_note() {
    static const util::Regex re = compile_or_die(kBracketNote, "括号注释正则必须可编译");
    return re;
}
// The second form needs white space after the number and the third needs a mark instead: "3.1 总则"
// loses "3.1 " by the second, "3.总则" loses "3." by the third. White space after the number belongs
// to the match, so what follows it starts at the clause's words.
constexpr std::string_view kClauseNumber = R"re(^(?:[（(][0-9一二三四五六七八九十]{1,3}[）)]|[0-9]{1,3}(?:\.[0-9]{1,3})*[.、．]?\s|[0-9]{1,3}[.、．]|[a-zA-Z][.、．]|[一二三四五六七八九十]{1,3}[、.．])\s*)re";
const util::Regex& clause_number() {
    static const util::Regex re = compile_or_die(kClauseNumber, "条款编号正则必须可编译");
    return re;
}
}  // namespace chunk

namespace clauses {
// Groups: number, unit, action, follow-up. "2小时内到达现场并解决" gives 2, 小时, 到达现场, 并解决. One of 之内, 以内 and
// 内 is required, so "2小时到达现场" is no limit. Longer actions stand before their own beginnings (到达现场
// before 到达, 处理完毕 before 处理); in the other order the shorter word would win and group 3 would be
// cut.
constexpr std::string_view kTimeLimit = R"re((\d+(?:\.\d+)?)\s*(分钟|小时|个工作日|工作日|个日历日|日历日|天|日|个月)\s*(?:之内|以内|内)[，,]?\s*(?:给予明确的|给予|予以|必须|须|应|即可)?\s*(?:远程|现场|电话)?\s*(到达现场|到达|到场|响应|答复|回复|解决|处理完毕|处理|修复|恢复|完成|交付)(并解决|并处理|并修复)?)re";
const util::Regex& time_limit() {
    static const util::Regex re = compile_or_die(kTimeLimit, "时限正则必须可编译");
    return re;
}
// Two word orders with their own groups, so a caller has to see which pair took part: "质保期不少于3年"
// fills groups 1 and 2, "3年免费质保" fills 3 and 4. The gap in the first order cannot cross a digit or
// the end of a sentence, so the number read is the first one after the word.
constexpr std::string_view kWarrantyPeriod = R"re((?:(?:免费)?(?:维保|质保|保修|维护|运维服务)期?[^。；;\n\d]{0,10}?(\d+)\s*(个月|年))|(?:(\d+)\s*(个月|年)\s*的?\s*(?:免费)?(?:维保|质保|保修|维护|运维服务)期?))re";
const util::Regex& warranty_period() {
    static const util::Regex re = compile_or_die(kWarrantyPeriod, "期限正则必须可编译");
    return re;
}
// Either "得3分" or a graded step such as "二档（3分", where the match stops at 分 and leaves the closing
// bracket out. A bare "3分" is neither.
constexpr std::string_view kScoreMention = R"re(得\s*\d+(?:\.\d+)?\s*分|[一二三四五六七八九十]\s*档\s*[（(]\s*\d+(?:\.\d+)?\s*分)re";
const util::Regex& score_mention() {
    static const util::Regex re = compile_or_die(kScoreMention, "得分正则必须可编译");
    return re;
}
// Groups: 每, number, unit, 内. "每3个工作日内" fills all four, while "3天" leaves the first and last
// unset. Unlike time_limit it asks for no action after the time, and 个月 is not among its units, so
// "3个月" does not match.
constexpr std::string_view kDuration = R"re((每)?\s*(\d+(?:\.\d+)?)\s*(分钟|小时|个工作日|工作日|天|日)\s*(之内|以内|内)?)re";
const util::Regex& duration() {
    static const util::Regex re = compile_or_die(kDuration, "时长正则必须可编译");
    return re;
}
// A verb of improvement and its noun with at most 8 characters between them and no digit, half or
// full width: "延长服务期" matches, "延长2年服务期" does not. The match ends at the noun, so a figure after
// it ("延长服务期2年") does not prevent one.
constexpr std::string_view kVagueImprovement = R"re((?:额外)?(?:增加|延长|提高|缩短|降低)[^\d０-９，。；、,;（(]{0,8}?(?:服务期|期限|时间|比例|费率|年限))re";
const util::Regex& vague_improvement() {
    static const util::Regex re = compile_or_die(kVagueImprovement, "空泛档位正则必须可编译");
    return re;
}
constexpr std::string_view kPercentage = R"re(\d+(?:\.\d+)?\s*[%％])re";
const util::Regex& percentage() {
    static const util::Regex re = compile_or_die(kPercentage, "百分比正则必须可编译");
    return re;
}
}  // namespace clauses

namespace folderscan {
// The repeat takes several suffixes at once: from "报价 (1)_副本2" it matches " (1)_副本2". A bare
// number after an underscore may have two digits at most, so the year in "报价_2027" is kept.
constexpr std::string_view kCopySuffix = R"re((?:[_\s]*\(\d+\)|[_\s-]*副本\d*|_\d{1,2})+$)re";
const util::Regex& copy_suffix() {
    static const util::Regex re = compile_or_die(kCopySuffix, nullptr);
    return re;
}
// No boundary is asked for on either side, so the year is also found inside a run of digits:
// "20270408" gives 2027.
constexpr std::string_view kYear = R"re((20\d{2}))re";
const util::Regex& year() {
    static const util::Regex re = compile_or_die(kYear, nullptr);
    return re;
}
}  // namespace folderscan

namespace formtpl {
constexpr std::string_view kChapterHeading = R"re(^第[一二三四五六七八九十百\d]+章)re";
const util::Regex& chapter_heading() {
    static const util::Regex re = compile_or_die(kChapterHeading, "静态正则");
    return re;
}
// One ordinary space is not a gap; two are, and so is a single ideographic space or tab.
constexpr std::string_view kWideGap = R"re((?: {2,}|\u{3000}+|\t+))re";
const util::Regex& wide_gap() {
    static const util::Regex re = compile_or_die(kWideGap, "静态正则");
    return re;
}
// A colon with nothing filled in after it: an optional bracketed note, then the end of the text or
// a wide gap. "投标人：（盖章）" matches, "日期：2027年" does not. The gap's forms repeat those of wide_gap
// and should change together with them.
constexpr std::string_view kFillLabelEnd = R"re([：:]\s*(?:[（(][^（()）]*[)）])?\s*(?:$|(?: {2,}|\u{3000}|\t)))re";
const util::Regex& fill_label_end() {
    static const util::Regex re = compile_or_die(kFillLabelEnd, "静态正则");
    return re;
}
// The inside may hold no bracket of either width, so of nested notes the innermost is matched:
// "（a（b）c）" gives "（b）". There is no length limit, and an empty "（）" matches.
constexpr std::string_view kParenNote = R"re([（(][^（()）]*[)）])re";
const util::Regex& paren_note() {
    static const util::Regex re = compile_or_die(kParenNote, "静态正则");
    return re;
}
// The leading \s* takes the blanks before the bracket into the match. The bracket must hold the
// placeholder alone; "（供应商名称、地址）" is not one.
constexpr std::string_view kBidderNamePlaceholder = R"re(\s*[（(](?:供应商|单位|企业|投标人|响应人|竞标人|磋商人)的?名称[）)])re";
const util::Regex& bidder_name_placeholder() {
    static const util::Regex re = compile_or_die(kBidderNamePlaceholder, "静态正则");
    return re;
}
constexpr std::string_view kPersonNamePlaceholder = R"re(\s*[（(]姓名[）)])re";
const util::Regex& person_name_placeholder() {
    static const util::Regex re = compile_or_die(kPersonNamePlaceholder, "静态正则");
    return re;
}
// The separator is optional, so "3投标函" gives 3 and 投标函. The text may not start with a digit or a
// dot, which keeps out "3.1 报价" (see two_level_number) and a year such as "2027年".
constexpr std::string_view kNumberedLine = R"re(^(\d{1,2})(?:[.、．]\s*|\s+)?([^\d.．\s].*)$)re";
const util::Regex& numbered_line() {
    static const util::Regex re = compile_or_die(kNumberedLine, "静态正则");
    return re;
}
// Group 1 is the main number and group 2 the title; a sub-number is read over but not captured, so
// "附件3-1：授权书" gives 3 and 授权书.
constexpr std::string_view kAttachmentHeading = R"re(^附件\s*(\d{1,2})(?:\s*[-－—]\s*\d{1,2})?\s*[：:、.．]?\s*(\S.*)$)re";
const util::Regex& attachment_heading() {
    static const util::Regex re = compile_or_die(kAttachmentHeading, "静态正则");
    return re;
}
// Captures the text alone; the numeral is not kept, unlike in reqsplit's paren_item.
constexpr std::string_view kParenNumeralItem = R"re(^[（(][一二三四五六七八九十]+[）)]\s*(.+)$)re";
const util::Regex& paren_numeral_item() {
    static const util::Regex re = compile_or_die(kParenNumeralItem, "静态正则");
    return re;
}
// Here the mark is required. A two-level line matches as well: "3.1 报价" gives 3 and "1 报价", so a
// caller that tells the two apart has to ask two_level_number first.
constexpr std::string_view kDigitItem = R"re(^(\d{1,2})[.、．]\s*(\S.*)$)re";
const util::Regex& digit_item() {
    static const util::Regex re = compile_or_die(kDigitItem, "静态正则");
    return re;
}
// The colon and the note are separate groups, so either can be kept without the other. They must
// touch: a blank between them means no match.
constexpr std::string_view kColonNote = R"re(([：:])([（(][^（()）]*[)）]))re";
const util::Regex& colon_note() {
    static const util::Regex re = compile_or_die(kColonNote, "静态正则");
    return re;
}
constexpr std::string_view kTwoLevelNumber = R"re(^(\d{1,2}\.\d{1,2}(?:\.\d{1,2})?)\s*([^\d\s].*)$)re";
const util::Regex& two_level_number() {
    static const util::Regex re = compile_or_die(kTwoLevelNumber, "静态正则");
    return re;
}
}  // namespace formtpl

namespace gen {
// Covers "第三节", "（2）", "二、" and "3.1 ", with the blanks on both sides. A plain number needs a dot,
// 、 or white space after it, so "3台设备" keeps its 3. 章 is not among the endings.
constexpr std::string_view kSectionNumber = R"re(^\s*(?:第[一二三四五六七八九十百\d]+[节条]|[（(][一二三四五六七八九十\d]+[)）]|[一二三四五六七八九十]+[、.．]|\d+(?:[.．]\d+)*(?:[.．、]|\s))\s*)re";
const util::Regex& section_number() {
    static const util::Regex re = compile_or_die(kSectionNumber, nullptr);
    return re;
}
constexpr std::string_view kH3Element = R"re((?s)(<h3\b[^>]*>)((?:<[^>]+>)*)(.*?)(</h3>))re";
const util::Regex& h3_element() {
    static const util::Regex re = compile_or_die(kH3Element, nullptr);
    return re;
}
}  // namespace gen

namespace longgen {
// Matches opening and closing tags of levels 1 to 4 in either case; group 1 is "/" for a closing
// tag and empty for an opening one, group 2 the attributes with their leading space. The \b stops
// "<h1" from matching inside a longer tag name.
constexpr std::string_view kHeadingTag = R"re((?i)<(/?)h[1-4](\b[^>]*)?>)re";
const util::Regex& heading_tag() {
    static const util::Regex re = compile_or_die(kHeadingTag, nullptr);
    return re;
}
}  // namespace longgen

namespace outline {
// The class after the number takes one character, so of "第六部分 投标文件格式" it reads 部, and 分 falls into
// the gap of up to 12 characters. That gap and the one before 格式 keep the match to a title rather
// than a long sentence.
constexpr std::string_view kFormatChapter = R"re(^第[一二三四五六七八九十\d]+[章部分篇].{0,12}(?:响应|投标|应答|磋商)文件.{0,6}格式)re";
const util::Regex& format_chapter() {
    static const util::Regex re = compile_or_die(kFormatChapter, "格式章标题正则必须可编译");
    return re;
}
// Group 1 is the title without its page column: "三、授权书\t12" gives 授权书. The lazy group needs the
// closing $; without it, it would stop after one character.
constexpr std::string_view kFormatItem = R"re(^[一二三四五六七八九十]+(?:[-－—]\d+)?[\s　、.．]+(.+?)\s*(?:\t.*)?$)re";
const util::Regex& format_item() {
    static const util::Regex re = compile_or_die(kFormatItem, "格式条目正则必须可编译");
    return re;
}
// "（1）投标函；" gives 投标函: the lazy group leaves one closing mark outside.
constexpr std::string_view kCompositionItem = R"re(^[(（]\d+[)）]\s*(.+?)[；;。]?$)re";
const util::Regex& composition_item() {
    static const util::Regex re = compile_or_die(kCompositionItem, "构成条目正则必须可编译");
    return re;
}
constexpr std::string_view kTrailingNote = R"re([（(][^（()）]*[)）]$)re";
const util::Regex& trailing_note() {
    static const util::Regex re = compile_or_die(kTrailingNote, "末尾括注正则必须可编译");
    return re;
}
}  // namespace outline

namespace parse {
// Captures the number only; whether it counts pages (页) or paragraphs (段) has to be read from the
// whole match.
constexpr std::string_view kAnchorMark = R"re(\[第(\d+)[页段]\])re";
const util::Regex& anchor_mark() {
    static const util::Regex re = compile_or_die(kAnchorMark, "锚点标记正则必须可编译");
    return re;
}
}  // namespace parse

namespace practice {
// The closing \s*\S in these four asks for a title after the number, so "第一章" alone on a line is
// no heading.
constexpr std::string_view kChapterHeadings1 = R"re(^第[一二三四五六七八九十百零〇\d]{1,4}章\s*\S)re";
constexpr std::string_view kChapterHeadings2 = R"re(^第[一二三四五六七八九十百零〇\d]{1,4}[节部篇]\s*\S)re";
constexpr std::string_view kChapterHeadings3 = R"re(^[一二三四五六七八九十]{1,3}[、．.]\s*\S)re";
// The ASCII dot is left out here, though the Chinese-numeral form above accepts it, so a line that
// starts with a decimal such as "3.5米" is not taken for a heading.
constexpr std::string_view kChapterHeadings4 = R"re(^\d{1,2}[、．]\s*\S)re";
// Takes the dot leaders together with the page number. The leaders may be absent, so one to four
// digits at the end match by themselves.
constexpr std::string_view kPageNumberTail = R"re([\.…·．\s]*\d{1,4}\s*$)re";
const util::Regex& page_number_tail() {
    static const util::Regex re = compile_or_die(kPageNumberTail, nullptr);
    return re;
}
constexpr std::string_view kSensitiveWords1 = R"re((?:工程|项目)名称\s*[:：]\s*([^\s，,。；;：:]{4,60}))re";
constexpr std::string_view kSensitiveWords2 = R"re(建设(?:地点|地址)\s*[:：]\s*([^\s，,。；;：:]{4,60}))re";
// Group 1 is the name. The delimiter or end after it is required, which rejects running text: in
// "安全员负责检查现场" neither 负责 nor 负责检 is followed by one. That delimiter belongs to the match, so a
// replacement should use group 1's range.
constexpr std::string_view kSensitiveWords3 = R"re((?:项目经理|项目负责人|技术负责人|安全负责人|生产经理|安全员|施工员|质量员)\s*[:：]?\s*([一-龥]{2,3})(?:[\s，,。；;（(、]|$))re";
constexpr std::string_view kSensitiveWords4 = R"re(([一-龥（）()]{4,30}?(?:有限公司|集团公司|集团)))re";
// The order is part of the contract: catalogue() refers to these by index 0 to 3. The first call
// compiles all four.
const std::vector<util::Regex>& chapter_headings() {
    static const std::vector<util::Regex> list = {
        compile_or_die(kChapterHeadings1, nullptr),
        compile_or_die(kChapterHeadings2, nullptr),
        compile_or_die(kChapterHeadings3, nullptr),
        compile_or_die(kChapterHeadings4, nullptr)};
    return list;
}
// As with chapter_headings, rows in catalogue() depend on this order. In each of the four, group 1
// is the sensitive words without their label.
const std::vector<util::Regex>& sensitive_words() {
    static const std::vector<util::Regex> list = {
        compile_or_die(kSensitiveWords1, nullptr),
        compile_or_die(kSensitiveWords2, nullptr),
        compile_or_die(kSensitiveWords3, nullptr),
        compile_or_die(kSensitiveWords4, nullptr)};
    return list;
}
}  // namespace practice

namespace precheck {
constexpr std::string_view kNumberedRef = R"re(\[?#\d{1,6}\]?)re";
const util::Regex& numbered_ref() {
    static const util::Regex re = compile_or_die(kNumberedRef, "编号正则必须可编译");
    return re;
}
}  // namespace precheck

namespace rules {
// The whole line must be a page number: "- 12 -", "3/20", "第 3 页 共 20 页". Any bare number of one
// to four digits counts too.
constexpr std::string_view kPageNumberLine = R"re(^[-—–\s]*(?:第\s*)?\d{1,4}\s*(?:页)?\s*(?:(?:/|共)\s*\d{1,4}\s*页?)?[-—–\s]*$)re";
const util::Regex& page_number_line() {
    static const util::Regex re = compile_or_die(kPageNumberLine, "页码正则必须可编译");
    return re;
}
// A dot must not be followed by a digit, so "3.报价" is an item and "3.5米" is not. The character
// after the dot is part of the match, so the match's end is not where the item's text starts.
constexpr std::string_view kSubItem = R"re(^\s*[（(]?\s*(?:[0-9]{1,2}|[一二三四五六七八九十]{1,3})\s*(?:[）)、]|[.．](?:[^0-9０-９]|$)))re";
const util::Regex& sub_item() {
    static const util::Regex re = compile_or_die(kSubItem, "分项正则必须可编译");
    return re;
}
// The tab is what marks a contents line. The number may be followed directly by the start of the
// next entry, for lines where entries run together: "总则\t3第二章".
constexpr std::string_view kTocPageNumber = R"re(\t[-—–\s]*(?:[-—–]\s*\d{1,4}\s*[-—–]|\d{1,4}\s*(?:$|[\d第一二三四五六七八九十（(])))re";
const util::Regex& toc_page_number() {
    static const util::Regex re = compile_or_die(kTocPageNumber, "目录页码正则必须可编译");
    return re;
}
// Stricter than sub_item: no leading blanks, no Chinese numerals, and a bracketed number needs
// both brackets.
constexpr std::string_view kCellNumbering = R"re(^(?:[0-9]{1,2}(?:、|[.．](?:[^0-9０-９]|$))|[（(][0-9]{1,2}[）)]))re";
const util::Regex& cell_numbering() {
    static const util::Regex re = compile_or_die(kCellNumbering, "格内编号正则必须可编译");
    return re;
}
// Group 1 is the numeral, group 2 the title. More than 40 characters of title fail, which keeps
// out sentences that open with a chapter's number. \s also matches a line feed, so in "第二章\n招标公告"
// the next line is read as the title.
constexpr std::string_view kChapterSection = R"re((?m)^[#\s]*第\s*([一二三四五六七八九十百零〇两\d]{1,6})\s*[章节篇]\s*[、.．:：]?\s*(.{0,40})$)re";
const util::Regex& chapter_section() {
    static const util::Regex re = compile_or_die(kChapterSection, "章节正则必须可编译");
    return re;
}
// The same shape as chapter_section for 部分, whose two characters may stand apart; neither pattern
// matches the other's headings.
constexpr std::string_view kPartHeading = R"re((?m)^[#\s]*第\s*([一二三四五六七八九十百零〇两\d]{1,6})\s*部\s*分\s*[、.．:：]?\s*(.{0,40})$)re";
const util::Regex& part_heading() {
    static const util::Regex re = compile_or_die(kPartHeading, "部分正则必须可编译");
    return re;
}
constexpr std::string_view kNamePrefix = R"re(^[ \t　|]*名[ \t　]*称[ \t　]*[：:][ \t　]*)re";
const util::Regex& name_prefix() {
    static const util::Regex re = compile_or_die(kNamePrefix, "名称前缀正则必须可编译");
    return re;
}
constexpr std::string_view kContactField = R"re([ \t　]*(?:地[ \t　]*址|联[ \t　]*系[ \t　]*人|联系方式|电[ \t　]*话)[ \t　]*[：:])re";
const util::Regex& contact_field() {
    static const util::Regex re = compile_or_die(kContactField, "联系字段正则必须可编译");
    return re;
}
// The next label on a value's line ("某某学校食堂改造工程 投标人："): a value ends before it.
constexpr std::string_view kNextLabel = R"re([ \t　]+\p{Han}{2,8}[：:])re";
// The blank before the label is required: without it, the end of the value and the label would be
// one run of Han characters with no place to cut.
const util::Regex& next_label() {
    static const util::Regex re = compile_or_die(kNextLabel, "字段标签正则必须可编译");
    return re;
}
// Blanks are spelled out instead of \s so that the match stays on one line, unlike
// chapter_section. The title, group 1, is lazy and leaves trailing blanks out; more than 20
// characters is no heading.
constexpr std::string_view kNoticeHeading = R"re((?m)^[ \t　]*(?:#{1,6}[ \t　]*)?[一二三四五六七八九十]{1,3}[ \t　]*[、.．][ \t　]*([^\n]{0,20}?)[ \t　]*$)re";
const util::Regex& notice_heading() {
    static const util::Regex re = compile_or_die(kNoticeHeading, "公告小节标题正则必须可编译");
    return re;
}
// A field of a notice's section: its label (the deadline's may name another time after it, "截止时间及开标时间",
// "截止与磋商时间") and its value.
constexpr std::string_view kNoticeField = R"re(^[ \t　]*(?:[0-9]{1,2}[ \t　]*[.．、][ \t　]*|[（(][0-9]{1,2}[）)][ \t　]*)?(截止(?:时间)?(?:[及和与、暨/／][^\n：:]{1,6}?时间)?|开启时间|开标时间|时间|地点)[ \t　]*[：:][ \t　]*(.*?)[ \t　]*$)re";
// There is no (?m), so it expects one line at a time. The label must come first after the optional
// number: "2.开标时间：2027年4月8日" gives 开标时间 and the date, while "投标截止时间：…" does not match. An empty
// value still matches, with group 2 empty.
const util::Regex& notice_field() {
    static const util::Regex re = compile_or_die(kNoticeField, "公告小节字段正则必须可编译");
    return re;
}
// Checks the shape, not the calendar: month 13 matches, so ranges are the caller's to check.
// Groups keep leading zeros, and the two separators may differ.
constexpr std::string_view kDate = R"re((\d{4})\s*[年\-/\.]\s*(\d{1,2})\s*[月\-/\.]\s*(\d{1,2})\s*日?)re";
const util::Regex& date() {
    static const util::Regex re = compile_or_die(kDate, "日期正则必须可编译");
    return re;
}
// The minutes are optional: "9时" leaves group 2 unset. Ranges are not checked, and a 下午 before the
// hour lies outside the match, so "下午2:30" gives 2 and 30.
constexpr std::string_view kTimeOfDay = R"re((\d{1,2})\s*[:：时点]\s*(\d{1,2})?\s*分?)re";
const util::Regex& time_of_day() {
    static const util::Regex re = compile_or_die(kTimeOfDay, "时间正则必须可编译");
    return re;
}
// Group 1 keeps its thousands commas and group 2 is the scale, not yet applied: "1,200,000元" gives
// "1,200,000" and no scale, "96万元" gives 96 and 万. A currency word is required, so "96万" alone is
// no amount.
constexpr std::string_view kAmount = R"re(([0-9][0-9,，]*(?:\.[0-9]+)?)\s*(亿|万|千|仟|百|佰)?\s*(?:元|圆|块|人民币|RMB))re";
const util::Regex& amount() {
    static const util::Regex re = compile_or_die(kAmount, "金额正则必须可编译");
    return re;
}
// A label naming the project's name and its code at once ("项目名称及编号", "项目名称、编号",
// "采购项目名称/编号", "征集编号及名称"), with its value after a colon (group 1) or in
// the next table cell (group 2). It starts at 名 or 编, so the engine looks for those
// first; the words before them (项目, 招标 …) do not change what it reads.
constexpr std::string_view kNameCodeLabel = R"re((?:名[ \t　]*称[ \t　]*(?:及|和|与|、|/|／)[ \t　]*(?:项目|招标|采购|磋商|谈判|询价|比选|遴选|征集|竞价)?编[ \t　]*号|编[ \t　]*号[ \t　]*(?:及|和|与|、|/|／)[ \t　]*(?:项目)?名[ \t　]*称)(?:[（(][^\n）)：:|]{1,12}[）)])?[ \t　]*(?:[：:][ \t　]*([^\n|]{4,200})|\|[ \t　]*([^|\n]{4,200}?)[ \t　]*\|))re";
// One of the two groups stays unset in each match. A value over 200 characters is cut there after
// a colon, but a table cell that long does not match, since its closing bar must follow.
const util::Regex& name_code_label() {
    static const util::Regex re = compile_or_die(kNameCodeLabel, "名称编号标签正则必须可编译");
    return re;
}
}  // namespace rules

namespace reqsplit {
// A test of the line's start: of "第三部分" it reads as far as 部, which is enough.
constexpr std::string_view kChapterTest = R"re(^第[一二三四五六七八九十百\d]+[章部分篇])re";
const util::Regex& chapter_test() {
    static const util::Regex re = compile_or_die(kChapterTest, "静态正则");
    return re;
}
// Arabic digits are not accepted, so "第3章" passes chapter_test but not this one.
constexpr std::string_view kTopHeading = R"re(^(?:第[一二三四五六七八九十]+[章节部分]|[一二三四五六七八九十]+[、.．\s　]))re";
const util::Regex& top_heading() {
    static const util::Regex re = compile_or_die(kTopHeading, "静态正则");
    return re;
}
// Keeps the numeral in group 1; the text in group 2 may be empty.
constexpr std::string_view kParenItem = R"re(^[（(]([一二三四五六七八九十]+)[）)]\s*(.*)$)re";
const util::Regex& paren_item() {
    static const util::Regex re = compile_or_die(kParenItem, "静态正则");
    return re;
}
// "3.1.2 报价" gives 3.1.2 and 报价. Mark and text are both optional, so any line that starts with a
// digit matches: "3台设备" gives 3 and 台设备.
constexpr std::string_view kNumberedItem = R"re(^(\d{1,2}(?:[.．]\d{1,2})*)[、.．]?\s*(.*)$)re";
const util::Regex& numbered_item() {
    static const util::Regex re = compile_or_die(kNumberedItem, "静态正则");
    return re;
}
}  // namespace reqsplit

// Each row repeats the namespace, name, source text, its length, the label, and the way to the
// compiled object: a getter with index -1, or a list getter with a position in it. Building the
// table stores addresses and compiles nothing. The length counts UTF-8 bytes, not characters:
// kYear has 9, and kBracketNote 40 because each full-width bracket takes three. An edited pattern
// needs its number changed too, except name_code_label, which asks size().
const std::vector<PatternInfo>& catalogue() {
    static const std::vector<PatternInfo> rows = {
        {"chunk", "bracket_note", chunk::kBracketNote, 40, "括号注释正则必须可编译", &chunk::bracket_note, nullptr, -1},
        {"chunk", "clause_number", chunk::kClauseNumber, 185, "条款编号正则必须可编译", &chunk::clause_number, nullptr, -1},
        {"clauses", "time_limit", clauses::kTimeLimit, 351, "时限正则必须可编译", &clauses::time_limit, nullptr, -1},
        {"clauses", "warranty_period", clauses::kWarrantyPeriod, 198, "期限正则必须可编译", &clauses::warranty_period, nullptr, -1},
        {"clauses", "score_mention", clauses::kScoreMention, 95, "得分正则必须可编译", &clauses::score_mention, nullptr, -1},
        {"clauses", "duration", clauses::kDuration, 96, "时长正则必须可编译", &clauses::duration, nullptr, -1},
        {"clauses", "vague_improvement", clauses::kVagueImprovement, 133, "空泛档位正则必须可编译", &clauses::vague_improvement, nullptr, -1},
        {"clauses", "percentage", clauses::kPercentage, 22, "百分比正则必须可编译", &clauses::percentage, nullptr, -1},
        {"folderscan", "copy_suffix", folderscan::kCopySuffix, 45, nullptr, &folderscan::copy_suffix, nullptr, -1},
        {"folderscan", "year", folderscan::kYear, 9, nullptr, &folderscan::year, nullptr, -1},
        {"formtpl", "chapter_heading", formtpl::kChapterHeading, 45, "静态正则", &formtpl::chapter_heading, nullptr, -1},
        {"formtpl", "wide_gap", formtpl::kWideGap, 23, "静态正则", &formtpl::wide_gap, nullptr, -1},
        {"formtpl", "fill_label_end", formtpl::kFillLabelEnd, 68, "静态正则", &formtpl::fill_label_end, nullptr, -1},
        {"formtpl", "paren_note", formtpl::kParenNote, 24, "静态正则", &formtpl::paren_note, nullptr, -1},
        {"formtpl", "bidder_name_placeholder", formtpl::kBidderNamePlaceholder, 92, "静态正则", &formtpl::bidder_name_placeholder, nullptr, -1},
        {"formtpl", "person_name_placeholder", formtpl::kPersonNamePlaceholder, 21, "静态正则", &formtpl::person_name_placeholder, nullptr, -1},
        {"formtpl", "numbered_line", formtpl::kNumberedLine, 47, "静态正则", &formtpl::numbered_line, nullptr, -1},
        {"formtpl", "attachment_heading", formtpl::kAttachmentHeading, 73, "静态正则", &formtpl::attachment_heading, nullptr, -1},
        {"formtpl", "paren_numeral_item", formtpl::kParenNumeralItem, 54, "静态正则", &formtpl::paren_numeral_item, nullptr, -1},
        {"formtpl", "digit_item", formtpl::kDigitItem, 29, "静态正则", &formtpl::digit_item, nullptr, -1},
        {"formtpl", "colon_note", formtpl::kColonNote, 34, "静态正则", &formtpl::colon_note, nullptr, -1},
        {"formtpl", "two_level_number", formtpl::kTwoLevelNumber, 48, "静态正则", &formtpl::two_level_number, nullptr, -1},
        {"gen", "section_number", gen::kSectionNumber, 185, nullptr, &gen::section_number, nullptr, -1},
        {"gen", "h3_element", gen::kH3Element, 43, nullptr, &gen::h3_element, nullptr, -1},
        {"longgen", "heading_tag", longgen::kHeadingTag, 26, nullptr, &longgen::heading_tag, nullptr, -1},
        {"outline", "format_chapter", outline::kFormatChapter, 109, "格式章标题正则必须可编译", &outline::format_chapter, nullptr, -1},
        {"outline", "format_item", outline::kFormatItem, 84, "格式条目正则必须可编译", &outline::format_item, nullptr, -1},
        {"outline", "composition_item", outline::kCompositionItem, 35, "构成条目正则必须可编译", &outline::composition_item, nullptr, -1},
        {"outline", "trailing_note", outline::kTrailingNote, 25, "末尾括注正则必须可编译", &outline::trailing_note, nullptr, -1},
        {"parse", "anchor_mark", parse::kAnchorMark, 20, "锚点标记正则必须可编译", &parse::anchor_mark, nullptr, -1},
        {"practice", "chapter_headings[0]", practice::kChapterHeadings1, 60, nullptr, nullptr, &practice::chapter_headings, 0},
        {"practice", "chapter_headings[1]", practice::kChapterHeadings2, 68, nullptr, nullptr, &practice::chapter_headings, 1},
        {"practice", "chapter_headings[2]", practice::kChapterHeadings3, 52, nullptr, nullptr, &practice::chapter_headings, 2},
        {"practice", "chapter_headings[3]", practice::kChapterHeadings4, 21, nullptr, nullptr, &practice::chapter_headings, 3},
        {"practice", "page_number_tail", practice::kPageNumberTail, 26, nullptr, &practice::page_number_tail, nullptr, -1},
        {"practice", "sensitive_words[0]", practice::kSensitiveWords1, 63, nullptr, nullptr, &practice::sensitive_words, 0},
        {"practice", "sensitive_words[1]", practice::kSensitiveWords2, 63, nullptr, nullptr, &practice::sensitive_words, 1},
        {"practice", "sensitive_words[2]", practice::kSensitiveWords3, 164, nullptr, nullptr, &practice::sensitive_words, 2},
        {"practice", "sensitive_words[3]", practice::kSensitiveWords4, 62, nullptr, nullptr, &practice::sensitive_words, 3},
        {"precheck", "numbered_ref", precheck::kNumberedRef, 14, "编号正则必须可编译", &precheck::numbered_ref, nullptr, -1},
        {"rules", "page_number_line", rules::kPageNumberLine, 89, "页码正则必须可编译", &rules::page_number_line, nullptr, -1},
        {"rules", "sub_item", rules::kSubItem, 108, "分项正则必须可编译", &rules::sub_item, nullptr, -1},
        {"rules", "toc_page_number", rules::kTocPageNumber, 107, "目录页码正则必须可编译", &rules::toc_page_number, nullptr, -1},
        {"rules", "cell_numbering", rules::kCellNumbering, 71, "格内编号正则必须可编译", &rules::cell_numbering, nullptr, -1},
        {"rules", "chapter_section", rules::kChapterSection, 114, "章节正则必须可编译", &rules::chapter_section, nullptr, -1},
        {"rules", "part_heading", rules::kPartHeading, 112, "部分正则必须可编译", &rules::part_heading, nullptr, -1},
        {"rules", "name_prefix", rules::kNamePrefix, 50, "名称前缀正则必须可编译", &rules::name_prefix, nullptr, -1},
        {"rules", "contact_field", rules::kContactField, 100, "联系字段正则必须可编译", &rules::contact_field, nullptr, -1},
        {"rules", "next_label", rules::kNextLabel, 27, "字段标签正则必须可编译", &rules::next_label, nullptr, -1},
        {"rules", "notice_heading", rules::kNoticeHeading, 122, "公告小节标题正则必须可编译", &rules::notice_heading, nullptr, -1},
        {"rules", "notice_field", rules::kNoticeField, 229, "公告小节字段正则必须可编译", &rules::notice_field, nullptr, -1},
        {"rules", "date", rules::kDate, 64, "日期正则必须可编译", &rules::date, nullptr, -1},
        {"rules", "time_of_day", rules::kTimeOfDay, 44, "时间正则必须可编译", &rules::time_of_day, nullptr, -1},
        {"rules", "amount", rules::kAmount, 91, "金额正则必须可编译", &rules::amount, nullptr, -1},
        {"rules", "name_code_label", rules::kNameCodeLabel, rules::kNameCodeLabel.size(), "名称编号标签正则必须可编译", &rules::name_code_label, nullptr, -1},
        {"reqsplit", "chapter_test", reqsplit::kChapterTest, 56, "静态正则", &reqsplit::chapter_test, nullptr, -1},
        {"reqsplit", "top_heading", reqsplit::kTopHeading, 103, "静态正则", &reqsplit::top_heading, nullptr, -1},
        {"reqsplit", "paren_item", reqsplit::kParenItem, 56, "静态正则", &reqsplit::paren_item, nullptr, -1},
        {"reqsplit", "numbered_item", reqsplit::kNumberedItem, 46, "静态正则", &reqsplit::numbered_item, nullptr, -1},
    };
    return rows;
}

}  // namespace telka_desktop_lib::store::patterns
