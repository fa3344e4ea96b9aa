// The knowledge-base commands' bodies: ingest of one file, the re-embedding job,
// search, and the index checks that run on a private connection.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "commands/private_conn.hpp"
#include "jobs/job.hpp"
#include "store/database/mod.hpp"
#include "store/kb/kb.hpp"
#include "store/kb/maint.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

inline constexpr const char* kLogTarget = "telka_desktop_lib::commands";
inline constexpr size_t kEmbedBatch = 16;

// Begins the refusal of an import whose embedding asks for the user's word
// first; the rest is the question (store::kb::embed_confirm_text).
inline constexpr const char* kEmbedConfirmMarker = "[CONFIRM_EMBED]";

// Path check, copy, text, chunks, embedding (batches of 16) and one transaction
// that stores the document with its chunks, vectors and final status: a failure
// leaves no document row. A document whose embedding takes more than
// store::kb::kEmbedConfirmCalls calls is refused with kEmbedConfirmMarker and
// the question, before any call and with nothing kept, unless `confirm_cost`.
Result<store::kb::KbDoc> kb_add_document(const store::AppDb& db, const std::string& file_path,
                                         std::optional<int64_t> company_id, bool confirm_cost = false);

struct RevectorizeOutcome {
    bool cancelled = false;
    uint32_t docs = 0;
    uint32_t chunks = 0;
    uint32_t failed = 0;
    std::string model;
    std::string error;
};
VORLA_JSON_DECLARE_WRITE(RevectorizeOutcome)

using KbProgressFn = std::function<void(store::job::KbDocProgress)>;

// Rebuilds the vectors of one document (or all) with the configured model.
Result<RevectorizeOutcome> kb_revectorize(const store::AppDb& db, store::job::KbJobs& jobs,
                                          std::optional<int64_t> doc_id, const KbProgressFn& progress);

Result<store::kb::KbSearchResult> kb_search(const store::AppDb& db, const std::string& query,
                                            std::optional<uint64_t> top_k);

// The index counts for the configured embedding model and whether that model can be called.
struct KbIndexStatus {
    store::kb::IndexCounts index;
    bool embed_ready = false;
    std::string embed_blocker;
    std::string embed_model;
    std::string embed_base_url;
};
VORLA_JSON_DECLARE_WRITE(KbIndexStatus)

// The full-text check as answered: "probeHit" repeats "ok" for the page that reads it.
struct KbFtsHealthAnswer {
    bool ok = true;
    int64_t chunks = 0;
    bool probe_hit = true;
    std::string message;
};
VORLA_JSON_DECLARE_WRITE(KbFtsHealthAnswer)

Result<KbIndexStatus> kb_index_status(const store::AppDb& db);
Result<KbFtsHealthAnswer> kb_fts_health(const store::AppDb& db);
Result<int64_t> kb_fts_rebuild(const store::AppDb& db);


}  // namespace telka_desktop_lib::commands
