// Bringing a knowledge file's text in: the copy into the data folder, the
// plain-text test and decoder, and the chunker with heading paths. No database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/kb/kb.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::kb {

namespace fs = std::filesystem;

inline constexpr size_t kChunkSize = 600;
inline constexpr size_t kChunkOverlap = 80;

// Copies the file into the data folder's `knowledge` folder under its own name;
// when that name is taken, " (2)", " (3)", … go before the extension, so an
// earlier stored file is never replaced. Answers the stored path.
Result<std::string> copy_into_knowledge(const fs::path& source);
// The same into a given folder (tests, and the one above).
Result<std::string> copy_into_folder(const fs::path& source, const fs::path& folder);

// Extension "md" or "txt", any ASCII case.
bool is_text_file(const fs::path& path);

// The whole file decoded by its first bytes: BOM-marked UTF-8 / UTF-16, else
// UTF-8, else GBK. Never produces replacement characters.
Result<std::string> read_text_file(const fs::path& path);
Result<std::string> decode_text_bytes(std::string_view bytes);

using HeadingStack = std::vector<std::pair<int, std::string>>;

// Titles from bottom to top joined with " > ".
std::string section_path(const HeadingStack& stack);

// The heading level (1..6) of a trimmed line, or nothing.
std::optional<int> heading_level(std::string_view line);

std::vector<ChunkDraft> chunk_text(std::string_view text, size_t chunk_size, size_t overlap);

// What embedding a document's chunks costs: one paid call per `batch` chunks,
// and the characters sent. Above kEmbedConfirmCalls calls the import asks
// first (a 54 KB table of 100,000 short rows made 4,348 chunks: 272 calls).
inline constexpr uint64_t kEmbedConfirmCalls = 20;
struct EmbedEstimate {
    uint64_t chunks = 0;
    uint64_t chars = 0;
    uint64_t calls = 0;
    bool needs_confirm = false;
};
EmbedEstimate embed_estimate(const std::vector<ChunkDraft>& chunks, size_t batch);
// The question put to the user: the document, the chunks, the characters, the
// calls and the model.
std::string embed_confirm_text(const EmbedEstimate& e, std::string_view doc_name, std::string_view model);

}  // namespace telka_desktop_lib::store::kb
