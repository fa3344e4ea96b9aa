// Practice samples: which past chapter a chapter of a new bid imitates (the
// bidder's own before generic references, same project kind first, or as
// chosen per project), the sample block that chapter prompts carry, and the
// check of a bid body for names left over from the samples' old projects.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::practice {

// What a project contributes to the choice, worked out afresh per call.
struct PracticeContext {
    std::optional<std::int64_t> company;  // the bidder
    std::string kind;                     // normalised project kind, possibly empty
};

struct PracticeSample {
    std::string doc_name, section_title, text;
    std::vector<std::string> sensitive;
    std::int64_t section_id = 0;
    bool reference = false;  // a generic reference of another firm
    bool same_kind = false;
};

// Category code -> 0 (switched off) or the id of a section chosen by hand.
using PracticeChoices = std::map<std::string, std::int64_t>;

struct PracticeReference {
    std::string chapter, category, category_label, mode;
    std::optional<std::int64_t> section_id;
    std::optional<std::string> tier;
    std::string doc_name, section_title;
    bool same_kind = false;
};
VORLA_JSON_DECLARE_WRITE(PracticeReference)

inline constexpr std::size_t kSampleBudget = 2500;
inline constexpr std::size_t kMaxSampleNames = 30;
inline constexpr std::size_t kMaxCandidates = 30;

std::string choices_key(std::int64_t project_id);
// Never fails: an absent or unreadable value is the empty map.
PracticeChoices load_choices(Conn& c, std::int64_t project_id);
Status save_choices(Conn& c, std::int64_t project_id, const PracticeChoices& choices);

// Never fails: a missing bidder or unreadable facts leave the field empty.
PracticeContext project_context(Conn& c, std::int64_t project_id);
Result<std::optional<PracticeSample>> load_sample(Conn& c, std::int64_t section_id, const PracticeContext& ctx);
Result<std::optional<PracticeSample>> auto_sample(Conn& c, std::string_view category, const PracticeContext& ctx,
                                                  bool own);
Result<std::optional<PracticeSample>> pick_sample(Conn& c, std::int64_t project_id, std::string_view chapter_title);

// The block for one chapter's prompt; empty when the chapter has no sample.
// Never fails: a database failure is logged and gives the empty text.
std::string chapter_sample_block(Conn& c, std::int64_t project_id, std::string_view chapter_title,
                                 const std::vector<std::string>& queries);
// Header and narrowed text of a sample (the pure part of the block).
std::string sample_block_text(const PracticeSample& s, const std::vector<std::string>& queries);

// Findings "「name」（出自《doc》）× n" for old-project names still in the body.
// Only a failure to list the practice documents is an error.
Result<std::vector<std::string>> residue_check(Conn& c, std::int64_t project_id, std::string_view body);
// The pure part: own names never reported, the tender text, the documents newest first.
struct ResidueDoc {
    std::string name;
    std::vector<std::string> sensitive;
};
std::vector<std::string> residue_findings(const std::vector<ResidueDoc>& docs, const std::vector<std::string>& own,
                                          std::string_view tender, std::string_view body);
// Non-overlapping occurrences of a non-empty needle.
std::size_t count_occurrences(std::string_view hay, std::string_view needle);

// Commands' operations.
Result<std::vector<PracticeReference>> candidates(Conn& c, std::int64_t project_id, std::string_view category);
Result<std::vector<PracticeReference>> chapter_samples(Conn& c, std::int64_t project_id,
                                                       const std::vector<std::string>& chapters);
Status choose(Conn& c, std::int64_t project_id, std::string_view category, std::optional<std::int64_t> choice);

// Lines of a sample that bear on the queries, within a character budget, each
// as "- line" (cut to 300 characters plus "…"), in text order; empty when none.
// The tender-line selection over the sample's lines (time-limit clause lines
// first, then the best-matching lines).
std::string relevant_sample_lines(const std::vector<std::string>& lines, const std::vector<std::string>& queries,
                                  std::size_t budget);

}  // namespace telka_desktop_lib::store::practice
