// The chunk vectors of one embedding model and dimension as one contiguous
// float32 matrix, read from the database once and scored in memory, so a search
// neither re-reads every blob nor holds a database lock while it scores.
// Several query vectors can be scored in one pass over the matrix.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::kb {

struct VectorMatrix {
    std::string model;  // trimmed configured name; "" accepts every model
    uint32_t dim = 0;
    struct Row {
        int64_t chunk_id = 0;
        std::optional<int64_t> company_id;
    };
    std::vector<Row> rows;      // in chunk-id order
    std::vector<float> data;    // rows.size() × dim
    std::vector<float> norms;   // Euclidean norm of each row
    enum class Skip : uint8_t { Dim, Model, Invalid };
    struct Skipped {
        std::optional<int64_t> company_id;
        Skip kind;
    };
    std::vector<Skipped> skipped;
    uint64_t generation = 0;    // chunks_generation() when loaded

    size_t size() const { return rows.size(); }
    const float* row(size_t i) const { return data.data() + i * dim; }
};

// Reads every stored vector: rows of `dim` floats made by `model` (any model
// when it is empty) go into the matrix; the rest are counted by why they were
// left out (length, model, NaN or infinite values).
Result<VectorMatrix> load_vector_matrix(Conn& c, std::string_view model, uint32_t dim);

struct ScoredRow {
    size_t row = 0;
    float score = 0;
};

struct ScanCounts {
    uint64_t compared = 0, skipped_dim = 0, skipped_model = 0, skipped_invalid = 0;
};

// Scores every row passing the company filter against each query; answers per
// query the best `keep` rows, highest cosine first, equal scores in row order.
std::vector<std::vector<ScoredRow>> score_queries(const VectorMatrix& m, std::span<const std::vector<float>> queries,
                                                  size_t keep, std::optional<int64_t> company,
                                                  ScanCounts* counts = nullptr);

// Cosine similarity in 32-bit floats; 0 when either vector has norm 0.
float cosine(std::span<const float> a, std::span<const float> b);
bool all_finite(std::span<const float> v);

// The chunk count and highest chunk id: catches rows written by code that did
// not raise the generation (package import, another process).
Result<std::string> chunks_fingerprint(Conn& c);

// One matrix kept per process: answered from memory while the database key,
// fingerprint, model, dimension and chunk generation match, else built by
// `load` (under a lock, so concurrent searches load once).
Result<std::shared_ptr<const VectorMatrix>> cached_matrix(const std::string& db_key, const std::string& fingerprint,
                                                          std::string_view model, uint32_t dim,
                                                          const std::function<Result<VectorMatrix>()>& load);
// Drops the kept matrix (tests, and memory after a knowledge base is emptied).
void clear_matrix_cache();

}  // namespace telka_desktop_lib::store::kb
