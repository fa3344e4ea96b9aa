// OCR of tender pages: the plan and its estimate, the JPEG image of one page,
// the recognition of one page by the vision model or the local engine, the
// run's summary and the merge of recognised pages into the file's text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/reading/extracted_doc.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ocr {

namespace fs = std::filesystem;

inline constexpr uint32_t kLocalMaxPages = 500;
inline constexpr uint32_t kVisionMaxPages = 50;
inline constexpr uint32_t kVisionTokensPerPage = 1200;
inline constexpr float kRenderScale = 2.0833333f;  // 150 dpi
inline constexpr float kCappedScaleNumerator = 4166.6665f;
inline constexpr uint32_t kMaxSide = 2000;
inline constexpr int kJpegQuality = 85;

inline constexpr const char* kUnreadable = "识别结果为空或不可读（可能是空白页/图片过糊）";
extern const char* const kSystemPrompt;
extern const char* const kPagePrompt;

struct OcrPageResult {
    uint32_t page = 0;
    std::string text;
    uint64_t charCount = 0;
    std::string error;
};
VORLA_JSON_RECORD(OcrPageResult, "OcrPageResult", json::req("page", &OcrPageResult::page),
                  json::req("text", &OcrPageResult::text), json::req("charCount", &OcrPageResult::charCount),
                  json::req("error", &OcrPageResult::error))

struct OcrRunOutcome {
    std::vector<OcrPageResult> results;
    uint32_t succeeded = 0;
    uint32_t failed = 0;
    uint64_t charCount = 0;
    std::string note;
};
VORLA_JSON_RECORD(OcrRunOutcome, "OcrRunOutcome", json::req("results", &OcrRunOutcome::results),
                  json::req("succeeded", &OcrRunOutcome::succeeded), json::req("failed", &OcrRunOutcome::failed),
                  json::req("charCount", &OcrRunOutcome::charCount), json::req("note", &OcrRunOutcome::note))

struct OcrPlan {
    std::vector<uint32_t> candidatePages;
    std::vector<uint32_t> pages;
    uint32_t overLimit = 0;
    uint32_t maxPages = 0;
    uint32_t estTokens = 0;
    uint32_t estSecsMin = 0;
    uint32_t estSecsMax = 0;
    bool visionReady = false;
    bool local = true;
    bool localReady = false;
    std::string note;
};
VORLA_JSON_RECORD(OcrPlan, "OcrPlan", json::req("candidatePages", &OcrPlan::candidatePages),
                  json::req("pages", &OcrPlan::pages), json::req("overLimit", &OcrPlan::overLimit),
                  json::req("maxPages", &OcrPlan::maxPages), json::req("estTokens", &OcrPlan::estTokens),
                  json::req("estSecsMin", &OcrPlan::estSecsMin), json::req("estSecsMax", &OcrPlan::estSecsMax),
                  json::req("visionReady", &OcrPlan::visionReady), json::req("local", &OcrPlan::local),
                  json::req("localReady", &OcrPlan::localReady), json::req("note", &OcrPlan::note))

OcrPlan plan_pages(const std::vector<uint32_t>& doc_ocr_pages, const std::vector<uint32_t>& requested,
                   bool vision_ready, bool vision, bool local_ready);

// "vision" after trimming selects the vision model.
bool wants_vision(const std::string* engine);

// Characters that are not white space.
uint64_t char_count(std::string_view text);
bool is_unreadable(std::string_view text);

OcrRunOutcome summarize_results(std::vector<OcrPageResult> results);
void merge_into_doc(extract::ExtractedDoc& doc, const std::vector<OcrPageResult>& results);

// ---- page images --------------------------------------------------------------

struct PageImage {
    std::vector<uint8_t> jpeg;
    uint32_t page = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

Result<std::vector<uint8_t>> rgba_to_jpeg(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);
std::string unsupported_image_message(std::string_view part_name, uint32_t page);
// "ofd" (three letters, any case) after the last dot of the file name.
bool is_ofd_name(const fs::path& path);
// The render size of a page of w × h points: the scale and pixel size.
struct RenderPlan {
    float scale = 0;
    uint32_t width = 0, height = 0;
};
RenderPlan render_plan(float width_pt, float height_pt);
Result<PageImage> page_image(const fs::path& path, uint32_t page);

// ---- one page -----------------------------------------------------------------

// The vision road: answers the model's reply to the page prompt for a data URI.
using VisionCall = std::function<Result<std::string>(const std::string& data_uri)>;
// Never fails: every failure lands in the result's error. Without `vision`
// the local engine reads the page.
OcrPageResult recognize_page(const fs::path& path, uint32_t page, const VisionCall& vision);

}  // namespace telka_desktop_lib::store::ocr
