// Writing skills (写作技能): industry writing guides for technical bids, carried
// as fourteen text files embedded in the program and parsed once; the project's
// choice, the recommendation from the project's nature and tender words, and
// the prompt blocks and checks a chosen skill contributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::skills {

struct SkillItem {
    std::string name;
    std::vector<std::string> keys;
};

struct Skill {
    std::string id, name, industry, description;
    std::vector<std::string> doc_types, kinds, triggers;
    std::string specializes;
    std::vector<std::string> natures;
    std::vector<std::string> guide;
    std::vector<SkillItem> must;
    std::vector<std::string> pitfalls, standards;
    std::vector<SkillItem> figures;
    bool by_nature = false;

    bool applies_to(std::string_view doc_type) const;
};

// The six project natures (采购性质).
const std::vector<std::string>& project_natures();

// One skill file, or the first rule it breaks.
Result<Skill> parse_skill(std::string_view text);

// The embedded files, in catalogue order: (file name, text).
const std::vector<std::pair<std::string_view, std::string_view>>& skill_files();

// The catalogue: every embedded file that parses, in catalogue order (a file
// that does not is logged and left out). Built on first use and kept.
const std::vector<Skill>& all_skills();
const Skill* find_skill(std::string_view id);

// The compact JSON form of a skill (keys in the order the editor reads).
std::string skill_json(const Skill& s);

// ---- choice and recommendation -----------------------------------------------

std::string setting_key(std::int64_t project_id);
// The stored choice: "" automatic, "none", or a skill id. Never fails.
std::string skill_choice(Conn& c, std::int64_t project_id);

struct ProjectNature {
    std::string tender_text, kind, nature, nature_reason;
};
std::optional<std::string> nature_of_text(std::string_view text);
ProjectNature project_nature(Conn& c, std::int64_t project_id);

struct SkillRecommendation {
    std::string id, reason;
};
std::optional<SkillRecommendation> recommend_skill(const std::vector<Skill>& catalogue, std::string_view tender_text,
                                                   std::string_view kind, std::string_view nature);

// The skill that applies to the project, or none. Never fails.
std::optional<Skill> effective_skill(Conn& c, std::int64_t project_id);

// ---- prompt blocks and checks ------------------------------------------------

bool shares_two_bigrams(const std::vector<std::string>& pool, std::string_view text);
// (relevant must item indices, relevant guide line indices), ascending.
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> relevant_items(const Skill& s,
                                                                              const std::vector<std::string>& texts);
std::string must_names(const std::vector<SkillItem>& must, const std::vector<std::size_t>& idx, bool keep);
std::string must_write_block(const Skill& s, std::string_view doc_type, std::optional<std::string_view> chapter);
std::string section_guidance_block(Conn& c, std::int64_t project_id, std::string_view doc_type,
                                   const std::vector<std::string>& texts);
// The same block for an already chosen skill.
std::string guidance_block_for(const Skill& s, std::string_view doc_type, const std::vector<std::string>& texts);
std::vector<std::string> missing_must_items(const std::vector<SkillItem>& must, std::string_view plain_text);
// Names of the figures none of whose keys is named at an image of the body.
std::vector<std::string> missing_figures(const std::vector<SkillItem>& figures, std::string_view body_html);

}  // namespace telka_desktop_lib::store::skills
