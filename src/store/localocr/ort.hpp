// ONNX Runtime loaded at run time: our own declarations of the few entries the
// engine uses, one library and one environment per process, and inference
// sessions made from model bytes held in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::localocr {

// The first output of a model run.
struct TensorOut {
    bool is_float = false;
    std::string type_note;  // why the output is not a float tensor
    std::vector<int64_t> shape;
    std::vector<float> data;
};

// One model: input as a planar float tensor, answer its first output. Errors
// are the runtime's own text (the caller adds its prefix).
class Session {
public:
    virtual ~Session() = default;
    // "input" failures (the tensor could not be built) start with kInputFailure.
    virtual Result<TensorOut> run(std::vector<float>& data, const std::vector<int64_t>& shape) const = 0;
};
inline constexpr std::string_view kInputFailure = "\x01input:";

namespace ort {

// The runtime's (major, minor, patch) from its version text; nullopt-like {0,0,0} when unreadable.
struct Version {
    int major = 0, minor = 0, patch = 0;
};
Version parse_version(std::string_view text);
bool version_accepted(const Version& v);  // (major, minor) ≥ (1, 23)

// Loads the library through an open descriptor of the file whose bytes were
// verified (once per process; later calls answer the first success at once).
// Errors are the cause text only.
Status load_library(int fd);
bool library_loaded();
std::string version_text();

// The process environment, created on the first call and reused.
Status ensure_env(const char* log_name);

// A session over model bytes with `threads` intra-op threads.
Result<std::unique_ptr<Session>> make_session(const std::string& model_bytes, int threads);

}  // namespace ort

}  // namespace telka_desktop_lib::store::localocr
