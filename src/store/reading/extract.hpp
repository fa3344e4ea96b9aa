// Turning one stored document into its page texts: the kind dispatcher with the
// input caps, the PDFium page reader, the fall-back reader, and page assembly
// (running header/footer removal, tables, OCR pages, the layout report).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/reading/engine.hpp"
#include "store/reading/extracted_doc.hpp"
#include "jobs/job.hpp"
#include "store/reading/layout.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::extract {

namespace fs = std::filesystem;

using Job = job::JobHandle<job::StepProgress>;

inline constexpr uint32_t kMaxPages = 2000;
inline constexpr int kReadSeconds = 300;
inline constexpr size_t kMaxLayoutChars = 200000;
inline constexpr size_t kMaxRulingSegments = 200000;

struct RawPage {
    std::string text;
    uint32_t page = 0;
    bool garbled = false;
    // The text is not kept because the page's layout stands for it; the page had
    // text (not only white space).
    bool text_in_layout = false;
};

struct RulingLines {
    std::vector<layout::RuleSegment> segments;
    void add_box(float left, float right, float bottom, float top, int segment_count);
};

// One page as read: its raw text (empty and marked garbled when unusable), its
// layout when rebuilt, and the warnings to log for it.
struct PageOutcome {
    RawPage raw;
    std::optional<layout::PageLayout> layout;
    std::vector<std::string> warnings;
};
PageOutcome read_page_content(reading::Page& page, uint32_t page_no, const layout::LayoutOptions& sw);

// "{label}耗时超过 300 秒上限，…" and the per-page progress "正在抽取原文：第 i/n 页".
std::string time_cap_text(const char* label);
void page_progress(const Job& job, uint32_t i, uint32_t n);

// Takes the assembled pages one at a time, in page order, instead of the answer
// keeping them all: a long tender's text then never sits whole in memory. A
// failure stops the reading with its text; `restart` forgets the pages taken so
// far (the reading starts over with the other PDF reader).
struct PageSink {
    std::function<Status(ExtractedPage&&)> put;
    std::function<void()> restart;
};

// With a sink, the pages go to it as they are assembled and the answer's `pages`
// stay empty (every other member as without one).
Result<ExtractedDoc> extract_document_cancellable(const fs::path& path, const Job& job, const PageSink* sink = nullptr);
Result<ExtractedDoc> extract_document(const fs::path& path);

uint32_t max_page(const ExtractedDoc& doc);
bool looks_garbled(std::string_view text);

// Lower-cased extension of the final component ("" when none, for ".pdf" or "..").
std::string file_extension(const fs::path& path);

ExtractedDoc assemble_pages(const std::string& kind, uint32_t page_count, const std::vector<RawPage>& raw,
                            const std::vector<std::optional<layout::PageLayout>>& layouts,
                            const layout::LayoutOptions& sw);
// The same, releasing each page's text and layout as soon as its text is written.
ExtractedDoc assemble_pages(const std::string& kind, uint32_t page_count, std::vector<RawPage>&& raw,
                            std::vector<std::optional<layout::PageLayout>>&& layouts, const layout::LayoutOptions& sw);

struct ForkedRead;  // page_workers.hpp

// The page texts of a PDF read through one engine (the layout rebuild as `sw`
// says), in bounded copies of the process (read_pages_bounded); `info` learns
// whether the document opened there.
Result<ExtractedDoc> read_pdf(const reading::Engine& engine, const fs::path& path, const Job& job,
                              const layout::LayoutOptions& sw, const PageSink* sink = nullptr,
                              ForkedRead* info = nullptr);
Result<ExtractedDoc> read_pdf_with_pdfium(const fs::path& path, const Job& job, const layout::LayoutOptions& sw,
                                          const PageSink* sink = nullptr, ForkedRead* info = nullptr);
Result<ExtractedDoc> read_pdf_fallback(const fs::path& path, const Job& job, const PageSink* sink = nullptr);

// Characters of a page text as counted everywhere: scalar values after trimming white space.
uint64_t page_char_count(std::string_view text);

}  // namespace telka_desktop_lib::store::extract
