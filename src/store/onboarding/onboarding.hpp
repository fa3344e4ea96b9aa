// The eight first steps of a new user, for one project or for none: which are
// done and the counts behind them. Reads only.
#pragma once

#include <cstdint>
#include <optional>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::onboarding {

struct OnboardingProgress {
    std::optional<int64_t> projectId;
    bool stepModel = false;
    bool stepCompany = false;
    bool companyExists = false;
    int64_t certCount = 0;
    bool stepProject = false;
    int64_t projectCount = 0;
    bool stepFile = false;
    int64_t tenderFileCount = 0;
    bool stepParse = false;
    int64_t scoringTotal = 0;
    int64_t scoringConfirmed = 0;
    bool stepDraft = false;
    int64_t draftChars = 0;
    bool stepHealth = false;
    bool healthEvaluated = false;
    int64_t starNegatives = 0;
    int64_t uncovered = 0;
    int64_t suspect = 0;
    int64_t dupPairs = 0;
    bool stepExport = false;
    bool everExported = false;
};
VORLA_JSON_DECLARE_WRITE(OnboardingProgress)

// A draft counts once its longest document holds more plain-text characters
// than this.
inline constexpr int64_t kDraftThreshold = 500;

// Plain-text length of a stored HTML body: tags dropped, blank ends trimmed,
// counted in code points.
int64_t draft_chars(std::string_view html);

Result<OnboardingProgress> progress(Conn& c, std::optional<int64_t> project_id);

}  // namespace telka_desktop_lib::store::onboarding
