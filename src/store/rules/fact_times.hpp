// The key-fact scan's reading of times a tender gives by reference to another
// ("开标时间：同投标截止时间", "开启时间为响应截止时间当日14:30") and of times a
// notice of change moves ("原…截止时间…变更为…", "开标时间顺延至…"). Private to
// the rule layer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/reading/extracted_doc.hpp"
#include "store/rules/rules.hpp"

namespace telka_desktop_lib::store::rules::facttime {

// An opening given as the bid deadline: the same time ("同投标截止时间", "与递交截止时间相同",
// "投标截止时间（同一时间）", "同投标截止时间开标地点：…" where the next label follows), or
// another time of the deadline's day ("投标截止时间当日下午14:30"; `day_time` holds that time).
// Nothing for another time ("同投标截止时间后30分钟"), another step's deadline ("同报名截止时间")
// or a day without a time ("投标截止时间当日").
struct DeadlineRef {
    std::string day_time;  // empty: the deadline's own time
};
std::optional<DeadlineRef> deadline_reference(std::string_view value);

// A sentence that says the bid deadline is the opening's time too ("投标截止时间即为开标时间，开标地点：…",
// "响应文件提交截止时间（即开启时间）：…"), on any page: its words and page, the first one; never another step's
// deadline ("报名截止时间即为…").
struct SaidOpening {
    std::string quote;
    std::uint32_t page = 0;
};
std::optional<SaidOpening> deadline_named_opening(const extract::ExtractedDoc& doc);

// An opening whose value is 同上, the field before it the bid papers' deadline with a whole time ("八、提交投标文件
// 截止时间：…" over "九、开标时间：同上；…", a row "| 开标时间 | 同上 |" under the deadline's): the label's words and
// page, the first one. An opening under another field ("开标地点：…" over it) is none.
std::optional<SaidOpening> opening_as_above(const extract::ExtractedDoc& doc);

// Whether the words after a sentence's 于 open the papers at the bid deadline ("投标截止时间在某某中心开启",
// "投标截止时间同一时间在某某开标室开标", "递交截止时间当即开启"): never another step's deadline, a time after it
// ("投标截止时间后30分钟开标") or a deadline that opens nothing ("投标截止时间前递交").
bool opened_at_deadline(std::string_view text);

// The opening such a reference names, given the deadline's normal value; nothing when the two
// do not make a full time.
std::optional<std::string> opening_of(const DeadlineRef& ref, std::string_view deadline);

// A time a value states as changed ("原2027年5月10日9:30，现变更为2027年5月17日9:30", "由…延期至…"): `changed` with
// the new time when the change is the value's own and its new time reads whole; `changed` without a value when the
// value is only the old time ("原定2027年5月3日9:30，另行通知"). A rule that moves nothing ("如遇节假日顺延至下一个
// 工作日") and another field's change ("，开标时间变更为…") leave the value as it reads.
struct ChangedTime {
    bool changed = false;
    std::optional<std::string> value;
};
ChangedTime changed_time(std::string_view value);

// Whether a date's label is the old value a notice of change quotes: "原" (or "原定") right before the
// label ("1.原“提交投标文件截止时间：…”更正为…", "原投标截止时间：…"); `before` is the text before the
// label on its line.
bool old_value_label(std::string_view before);

// Whether the value of a label starting at byte `at` of `text` is an earlier round's: the label is the old
// value's ("原预算金额96万元", see old_value_label), an earlier round's word names it ("首次招标预算金额：96万元",
// "第一次公告的最高限价为…"), or its sentence tells of an earlier round that failed ("本项目于…首次发布招标公告
// （预算金额96万元…），因…不足三家，依法废标"). A sentence that goes on to the current round before the label
// ("首次招标流标，现重新招标，预算金额：108万元") is the current one's. A label under an ended notice's title
// ("…项目终止公告", "废标公告", the last notice title above it on its page) is that round's too. Such a value never
// stands for the tender's.
bool earlier_round_value(std::string_view text, std::size_t at);

// The notice titles of one text ("…项目终止公告", "更正公告": a short line that ends with 公告), found once on the
// first look and then looked up for each label, so that a page of many amounts and times is not walked back line
// by line for each of them. It holds a view of the text, which must outlive it.
class NoticeTitles {
public:
    NoticeTitles() = default;
    explicit NoticeTitles(std::string_view text) : text_(text) {}
    // Whether these are the titles of `text` (the same bytes, not an equal copy).
    bool of(std::string_view text) const { return text.data() == text_.data() && text.size() == text_.size(); }
    // Whether the last notice title above the line of byte `at`, within the reach a title is looked for in, says
    // its notice ended ("终止公告", "废标公告").
    bool ended_above(std::size_t at) const;

private:
    struct Title {
        std::size_t start, end;  // the line's bytes, up to its line feed
        bool ended;
    };
    std::string_view text_;
    mutable bool built_ = false;
    mutable std::vector<Title> titles_;
};

// earlier_round_value, with the notice titles of `text` found once; `titles` of another text are not used.
bool earlier_round_value(const NoticeTitles& titles, std::string_view text, std::size_t at);

// The times notices of change in the document set ("原“…截止时间：2027年4月8日09:30”更正为“…截止时间：
// 2027年4月15日09:30”", "投标截止时间延期至…", "开标时间相应顺延至…", "变更后的投标截止时间：…"), applied to
// `facts`: the newest stated deadline (the latest, since a change moves a deadline on) replaces the one read,
// the quoted old value never stands; a change whose new time does not read whole leaves the key empty rather
// than old; an opening left before the moved deadline moves with it when it was the old deadline, else goes.
void apply_changed_times(const extract::ExtractedDoc& doc, std::vector<Fact>& facts);

}  // namespace telka_desktop_lib::store::rules::facttime
