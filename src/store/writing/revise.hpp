// The revision plan of the conversational re-write panel: the document's body
// sections listed compactly for the model, the conversation so far, and the
// model's plan cleaned so that it names only sections of the list.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::revise {

struct Turn {
    std::string role, content;
};
VORLA_JSON_DECLARE(Turn)

struct SectionBrief {
    std::uint64_t idx = 0;
    std::string chapter, title, snippet;
};
VORLA_JSON_DECLARE(SectionBrief)

struct ReviseTarget {
    std::uint64_t idx = 0;
    std::string reason, how;
};
VORLA_JSON_DECLARE_WRITE(ReviseTarget)

struct RevisePlan {
    std::string reply, goal;
    std::vector<std::string> keywords, scope;
    std::vector<ReviseTarget> targets;
};
VORLA_JSON_DECLARE_WRITE(RevisePlan)

inline constexpr std::size_t kMaxMessageChars = 500;
inline constexpr std::size_t kMaxSections = 3000;
inline constexpr const char* kEmptyMessage = "请先说说要怎么改，比如「整体太空泛，多结合本项目写」「工期改成 150 天」";
inline constexpr const char* kNoSections = "正文里还没有可改的段落，请先生成或写好正文";
std::string message_too_long_text();   // "这句话太长了（超过 500 字），分几次说就行"
std::string too_many_sections_text();  // "正文小节太多（超过 3000 节），请分章节改"

std::string render_sections(const std::vector<SectionBrief>& sections, std::size_t snippet_limit);
// The first rendering (snippets of 120, 60, 30 characters, then none) that fits the budget.
std::string section_list(const std::vector<SectionBrief>& sections, std::size_t budget);
std::string system_prompt();
// (role, content) of the usable turns: the last 16, each cut to 2000 characters.
std::vector<std::pair<std::string, std::string>> history_messages(const std::vector<Turn>& turns);
std::string build_prompt(std::string_view project_name, std::string_view scoring_text, std::string_view section_list,
                         std::string_view message);
Result<RevisePlan> parse_plan(std::string_view reply, const std::set<std::uint64_t>& section_ids);

}  // namespace telka_desktop_lib::store::revise
