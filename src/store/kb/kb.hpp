// The knowledge base: documents the user keeps for reuse, cut into chunks with
// their heading paths, each chunk with an optional vector of the configured
// embedding model and an entry in the trigram full-text index (kept by triggers).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::kb {

inline constexpr const char* kLogTarget = "telka_desktop_lib::store::kb";

// One document as the store and the commands hand it out.
struct KbDoc {
    int64_t id = 0;
    std::string name;
    std::string file_path;
    std::string status;
    int64_t chunk_count = 0;
    std::optional<int64_t> company_id;
    std::string created_at;
    std::string updated_at;
};

// One chunk before it is stored; its list position becomes `seq`.
struct ChunkDraft {
    std::string content;
    std::string section_path;
};

// Where a hit came from.
enum class HitSource { Vector, Keyword, Both };
const char* to_string(HitSource s);
VORLA_JSON_ENUM(HitSource, W{"vector", HitSource::Vector}, W{"keyword", HitSource::Keyword},
                W{"both", HitSource::Both})

struct KbHit {
    int64_t chunk_id = 0;
    int64_t doc_id = 0;
    std::string doc_name;
    int64_t seq = 0;
    std::string content;
    float score = 0;
    std::string section_path;
    HitSource source = HitSource::Keyword;
    float fused = 0;
};

struct KbSearchResult {
    std::vector<KbHit> hits;
    uint64_t compared = 0;
    uint64_t skipped_dim = 0;
    uint64_t skipped_model = 0;
    uint64_t keyword_hits = 0;
    // Vectors holding NaN or infinite values: never compared, never sorted.
    uint64_t skipped_invalid = 0;
};

// One cited chunk.
struct KbCite {
    int64_t chunk_id = 0;
    int64_t doc_id = 0;
    std::string doc_name;
    int64_t seq = 0;
    std::string section_path;
    std::string label;
    std::string excerpt;
};

VORLA_JSON_DECLARE_WRITE(KbDoc)
VORLA_JSON_DECLARE_WRITE(KbHit)
VORLA_JSON_DECLARE_WRITE(KbSearchResult)
VORLA_JSON_DECLARE_WRITE(KbCite)

// ---- documents and chunks ---------------------------------------------------

Result<KbDoc> map_doc_row(const Stmt& st);
Result<int64_t> insert_doc(Conn& c, std::string_view name, std::string_view file_path);
Status set_doc_status(Conn& c, int64_t id, std::string_view status, int64_t chunk_count);
Status set_doc_company(Conn& c, int64_t id, std::optional<int64_t> company_id);
Result<KbDoc> get_doc(Conn& c, int64_t id);
Result<std::vector<KbDoc>> list_docs(Conn& c);
// Own transaction: all drafts or none.
Status insert_chunks(Conn& c, int64_t doc_id, const std::vector<ChunkDraft>& drafts);
// The same rows inside a transaction the caller holds.
Status insert_chunk_rows(Conn& c, int64_t doc_id, const std::vector<ChunkDraft>& drafts);
// Own transaction: vector i to the chunk with seq i.
Status save_embeddings(Conn& c, int64_t doc_id, const std::vector<std::vector<float>>& vectors,
                       std::string_view model);
Status write_embedding_rows(Conn& c, int64_t doc_id, const std::vector<std::vector<float>>& vectors,
                            std::string_view model);
Result<std::vector<std::string>> doc_chunk_texts(Conn& c, int64_t doc_id);
// Chunks first, then the document, in one transaction; an unknown id succeeds.
Status delete_doc(Conn& c, int64_t id);
// Removes the files in `folder` (the data folder's "knowledge") that no
// document row names, untouched for at least `min_age`: copies left by an
// ingest that was killed before its row was written. The age spares an
// ingest still running in another process (its model calls can take long).
// Files are matched by name, so a data folder that moved keeps its copies.
// Answers how many were removed; what cannot be read stays.
std::size_t sweep_orphan_copies(Conn& c, const std::filesystem::path& folder, std::chrono::seconds min_age);

bool hits_contain_chunk(const std::vector<KbHit>& hits, int64_t chunk_id);

// Citations of chunk ids, ordered by document name then seq; unknown ids are absent.
Result<std::vector<KbCite>> chunks_by_ids(Conn& c, const std::vector<int64_t>& ids);

// The little-endian float32 bytes of a vector.
std::vector<uint8_t> vector_bytes(const std::vector<float>& v);

// Every change of chunk rows or their vectors raises this number, so cached
// vector matrices know to reload. Writers outside this module call note_chunks_changed().
uint64_t chunks_generation();
void note_chunks_changed();

}  // namespace telka_desktop_lib::store::kb
