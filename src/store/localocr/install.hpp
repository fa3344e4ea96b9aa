// The local OCR component: its table of files, the folder they live in, the
// status shown to the user and the install that copies them from a source
// (the bundled resource folder, or a server in tests) with every byte verified.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::localocr::install {

namespace fs = std::filesystem;

struct OcrComponentFile {
    std::string name;
    std::string sha256;  // 64 lower-case hex digits
    uint64_t size = 0;
};
using ComponentTable = std::vector<OcrComponentFile>;

inline constexpr const char* kVersion = "v1";
inline constexpr const char* kRuntimeFile = "libonnxruntime.so.1";
inline constexpr const char* kDetModel = "ch_PP-OCRv4_det_infer.onnx";
inline constexpr const char* kRecModel = "rec_ch_PP-OCRv4_infer.onnx";
inline constexpr const char* kDictionary = "dict_chinese.txt";

// The built-in table of this platform (empty where no component is published).
const ComponentTable& engine_files();
uint64_t table_bytes(const ComponentTable& t);

struct OcrEngineStatus {
    bool supported = true;
    bool installed = false;
    uint64_t missingBytes = 0;
    uint64_t totalBytes = 0;
    std::string version = kVersion;
};
VORLA_JSON_RECORD(OcrEngineStatus, "OcrEngineStatus", json::req("supported", &OcrEngineStatus::supported),
                  json::req("installed", &OcrEngineStatus::installed),
                  json::req("missingBytes", &OcrEngineStatus::missingBytes),
                  json::req("totalBytes", &OcrEngineStatus::totalBytes),
                  json::req("version", &OcrEngineStatus::version))

// {data}/ocr/v1; creates nothing.
Result<fs::path> component_dir();
bool file_present(const fs::path& dir, const OcrComponentFile& row);
// "读取 {path} 失败: {cause}" on a read failure.
Result<std::string> sha256_file(const fs::path& path);
Result<std::string> sha256_fd(int fd, const fs::path& shown);
std::string sha256_bytes(std::string_view bytes);
std::string hex_lower(std::string_view bytes);

OcrEngineStatus status_of(const fs::path& dir, const ComponentTable& t);
Result<OcrEngineStatus> engine_status();

// ---- install ----------------------------------------------------------------

// How one source answered the request for one file.
struct FetchResult {
    enum Kind { Ok, NoResponse, BadStatus, Stopped } kind = Ok;
    std::string text;  // NoResponse: the cause; BadStatus: "404 Not Found"
};
// Streams the file of that name to `on_chunk` (false stops the transfer).
using Fetch = std::function<FetchResult(const std::string& name, const std::function<bool(std::string_view)>& on_chunk)>;
using InstallProgress = std::function<void(uint64_t done, uint64_t total, const std::string& file)>;

// A source folder of the table's files (the bundled resource folder).
Fetch folder_source(fs::path dir);
// The bundled source folder: {resources}/ocr/v1.
Result<fs::path> bundled_source();

inline constexpr const char* kInstallBusy = "本机识别组件正在下载，请等这一次完成后再试";

// Copies every file that is absent or fails its digest from `fetch` into `dir`
// (".part", size, running digest, rename); answers the status afterwards. One
// install at a time per process: a second one answers kInstallBusy.
Result<OcrEngineStatus> install_component(const fs::path& dir, const ComponentTable& table, const Fetch& fetch,
                                          const InstallProgress& progress);

}  // namespace telka_desktop_lib::store::localocr::install
