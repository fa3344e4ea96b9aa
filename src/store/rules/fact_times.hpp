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

// The opening such a reference names, given the deadline's normal value; nothing when the two
// do not make a full time.
std::optional<std::string> opening_of(const DeadlineRef& ref, std::string_view deadline);

// Whether a date's label is the old value a notice of change quotes: "原" (or "原定") right before the
// label ("1.原“提交投标文件截止时间：…”更正为…", "原投标截止时间：…"); `before` is the text before the
// label on its line.
bool old_value_label(std::string_view before);

// The times notices of change in the document set ("原“…截止时间：2027年4月8日09:30”更正为“…截止时间：
// 2027年4月15日09:30”", "投标截止时间延期至…", "开标时间相应顺延至…", "变更后的投标截止时间：…"), applied to
// `facts`: the newest stated deadline (the latest, since a change moves a deadline on) replaces the one read,
// the quoted old value never stands; a change whose new time does not read whole leaves the key empty rather
// than old; an opening left before the moved deadline moves with it when it was the old deadline, else goes.
void apply_changed_times(const extract::ExtractedDoc& doc, std::vector<Fact>& facts);

}  // namespace telka_desktop_lib::store::rules::facttime
