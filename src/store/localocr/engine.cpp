/*
 * Turns image bytes into text boxes in two stages. decode_rgb makes a packed RGB image, then
 * recognize_rgb takes the process-wide lock, loads the engine on first use and hands both sessions
 * to recognize_with. That function runs the detection model on the whole image, then the
 * recognition model on each box it found, in reading order. load_engine compares each component
 * file with its listed digest before any session is made. Failures come back as error results,
 * while an exception under the lock marks the engine unusable for the rest of the process.
 */
#include "store/localocr/engine.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <webp/decode.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "store/localocr/install.hpp"
#include "store/reading/ofd_render_image.hpp"
#include "util/parallel.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::localocr {

namespace {

namespace fs = std::filesystem;

// Filled completely by load_engine before it reaches g_engine, so a load that fails halfway leaves
// the slot empty and the next recognition starts the load again.
struct LocalOcrEngine {
    std::unique_ptr<Session> det;
    std::unique_ptr<Session> rec;
    std::vector<std::string> dict;
};

// Guards the three variables below. It is held through loading and recognition, so one image is
// processed at a time and no caller sees a half-built engine.
std::mutex g_engine_mu;
std::optional<LocalOcrEngine> g_engine;
bool g_poisoned = false;
bool g_throw_next = false;

std::string incomplete(const std::string& name) { return "本地识别组件不完整（缺少或损坏：" + name + "），请重新下载"; }
std::string mismatch(const std::string& name) { return "本地识别组件校验失败（" + name + " 与发布版本不一致），请重新下载"; }

// Reads a whole file; "读取 {path} 失败: {cause}".
Result<std::string> read_all(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err("读取 " + p.string() + " 失败: " + std::strerror(errno));
    std::string out;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal can interrupt the read before any byte arrives; that is not a file error, so
        // the read is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The text is taken before close, which may itself change errno.
            std::string e = std::strerror(errno);
            ::close(fd);
            return err("读取 " + p.string() + " 失败: " + e);
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// Closes the descriptor on each return path of load_engine, including the early error returns
// inside the file loop. An fd of -1 means nothing was opened.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

Result<LocalOcrEngine> load_engine() {
    VORLA_TRY(fs::path dir, install::component_dir());
    const auto& table = install::engine_files();
    if (table.empty()) return err("加载本地识别组件失败：本机平台没有可用的识别组件");
    // Each file is checked in table order; the runtime is later loaded through
    // the very descriptor that was hashed, the models and dictionary from the
    // very bytes that were hashed.
    Fd lib;
    std::string det_bytes, rec_bytes, dict_bytes;
    for (const auto& row : table) {
        if (!install::file_present(dir, row)) return err(incomplete(row.name));
        fs::path p = dir / row.name;
        std::string digest;
        if (row.name == install::kRuntimeFile) {
            lib.fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            if (lib.fd < 0) return err("读取 " + p.string() + " 失败: " + std::strerror(errno));
            VORLA_TRY(digest, install::sha256_fd(lib.fd, p));
        } else {
            VORLA_TRY(std::string bytes, read_all(p));
            digest = install::sha256_bytes(bytes);
            if (row.name == install::kDetModel) det_bytes = std::move(bytes);
            else if (row.name == install::kRecModel) rec_bytes = std::move(bytes);
            else if (row.name == install::kDictionary) dict_bytes = std::move(bytes);
        }
        if (digest != row.sha256) return err(mismatch(row.name));
    }
    // The runtime library outlives a failed load: if session creation failed earlier, the next
    // attempt checks the files again but does not load the library a second time.
    if (!ort::library_loaded()) {
        if (auto s = ort::load_library(lib.fd); !s.ok()) return err("加载本地识别组件失败：" + s.error());
    }
    if (auto s = ort::ensure_env("vorla-ocr"); !s.ok()) return err("初始化本地识别失败：" + s.error());
    int n = thread_count();
    LocalOcrEngine e;
    {
        auto s = ort::make_session(det_bytes, n);
        if (!s.ok()) return err(std::string("加载识别模型 ") + install::kDetModel + " 失败：" + s.error());
        e.det = std::move(s).value();
    }
    {
        auto s = ort::make_session(rec_bytes, n);
        if (!s.ok()) return err(std::string("加载识别模型 ") + install::kRecModel + " 失败：" + s.error());
        e.rec = std::move(s).value();
    }
    if (!util::utf8_valid(dict_bytes)) return err("读取字典失败: 不是有效的 UTF-8 文本");
    e.dict = post::parse_dictionary(dict_bytes);
    return e;
}

// Runs one model and checks the output before the caller indexes it: it must be floats and have
// exactly `dims` dimensions. The four prefixes let detection and recognition share this path while
// reporting different messages. An error starting with kInputFailure has that marker replaced by
// input_prefix; other run errors get run_prefix.
Result<TensorOut> run_model(const Session& s, std::vector<float>& data, const std::vector<int64_t>& shape,
                            const char* input_prefix, const char* run_prefix, const char* type_prefix,
                            const char* shape_prefix, size_t dims) {
    auto r = s.run(data, shape);
    if (!r.ok()) {
        const std::string& e = r.error();
        if (e.rfind(kInputFailure, 0) == 0) return err(input_prefix + e.substr(kInputFailure.size()));
        return err(run_prefix + e);
    }
    if (!r->is_float) return err(type_prefix + r->type_note);
    if (r->shape.size() != dims) return err(shape_prefix + post::shape_text(r->shape));
    return r;
}

}  // namespace

int thread_count() { return static_cast<int>(std::min(util::usable_processors(), 4u)); }

// Box coordinates refer to `img`, not to the resized detection input, so the crops are taken from
// the full image. An empty image gives an empty list without touching a session. An error on one
// line ends the whole recognition and the items read so far are dropped.
Result<std::vector<OcrItem>> recognize_with(const Session& det, const Session& rec, const std::vector<std::string>& dict,
                                            const RgbImage& img) {
    const uint32_t W = img.width, H = img.height;
    std::vector<OcrItem> items;
    if (W == 0 || H == 0) return items;
    auto size = post::detection_size(W, H);
    auto resized = post::resize(img, size.width, size.height);
    auto tensor = post::detection_tensor(resized);
    VORLA_TRY(auto out, run_model(det, tensor, {1, 3, size.height, size.width}, "检测输入构造失败: ", "文字检测失败: ",
                                  "检测输出异常: ", "检测输出形状异常: ", 4));
    // Output dimensions are signed 64-bit; zero or negative ones become 0 and large ones are
    // capped, so the narrowing cannot wrap. Indexes 2 and 3 exist because run_model has required
    // four dimensions.
    auto dim = [](int64_t v) { return v > 0 ? static_cast<uint32_t>(std::min<int64_t>(v, UINT32_MAX)) : 0u; };
    auto boxes = post::reading_order(post::detection_boxes(out.data.data(), out.data.size(), dim(out.shape[2]),
                                                           dim(out.shape[3]), W, H));
    for (const auto& b : boxes) {
        // x2 and y2 are inclusive, hence the +1. With W = 100, a box from 90 to 99 gives w =
        // min(10, 10) = 10; one starting at 100 gives W - x = 0 and is skipped.
        uint32_t x = std::min(b.x1, W), y = std::min(b.y1, H);
        uint32_t w = std::min(b.x2 - b.x1 + 1, W - x), h = std::min(b.y2 - b.y1 + 1, H - y);
        if (w == 0 || h == 0) continue;
        auto piece = post::crop(img, x, y, w, h);
        uint32_t T = post::recognition_width(w, h);
        auto line = post::resize(piece, T, 48);
        auto rt = post::recognition_tensor(line);
        VORLA_TRY(auto ro, run_model(rec, rt, {1, 3, 48, T}, "识别输入构造失败: ", "文字识别失败: ", "识别输出异常: ",
                                     "识别输出形状异常: ", 3));
        int64_t steps = ro.shape[1], classes = ro.shape[2];
        // The model must have one class more than the dictionary has entries. Passing this test
        // also makes `classes` at least 1, which the size calculation below relies on.
        if (classes != static_cast<int64_t>(dict.size()) + 1)
            return err("识别模型与字典不匹配（模型 " + std::to_string(classes) + " 类、字典 " + std::to_string(dict.size()) +
                       " 字），请重新下载组件");
        // If the buffer holds fewer values than its shape claims, the line is decoded with zero
        // steps instead of reading past the end.
        if (steps < 0 || ro.data.size() < static_cast<size_t>(steps) * static_cast<size_t>(classes)) steps = 0;
        auto d = post::ctc_decode(ro.data.data(), static_cast<size_t>(steps), static_cast<size_t>(classes), dict);
        std::string text = util::trim_ws_copy(d.text);
        if (text.empty() || d.score < 0.5f) continue;
        items.push_back({std::move(text), d.score, b.x1, b.y1, b.x2, b.y2});
    }
    return items;
}

// An ordinary error result, such as a missing component file, leaves the engine usable and can be
// retried. Only an exception sets g_poisoned, and no code here clears it again, so later calls
// fail at the first check.
Result<std::vector<OcrItem>> recognize_rgb(const RgbImage& img) {
    std::lock_guard lk(g_engine_mu);
    if (g_poisoned) return err(kPoisoned);
    try {
        if (g_throw_next) {
            g_throw_next = false;
            throw std::runtime_error("test");
        }
        if (!g_engine) {
            VORLA_TRY(auto e, load_engine());
            g_engine = std::move(e);
        }
        return recognize_with(*g_engine->det, *g_engine->rec, g_engine->dict, img);
    } catch (...) {
        // Whatever state the sessions were left in is not trusted again.
        g_poisoned = true;
        return err(kPoisoned);
    }
}

void poison_for_test() {
    std::lock_guard lk(g_engine_mu);
    g_throw_next = true;
}

Result<RgbImage> decode_rgb(std::string_view bytes) {
    RgbImage img;
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") {
        int w = 0, h = 0;
        auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        if (!WebPGetInfo(data, bytes.size(), &w, &h)) return err("图片无法解码: WebP 文件头无效");
        // The product is formed in 64 bits because two int dimensions could overflow, and it is
        // tested before WebPDecodeRGB allocates the pixels.
        if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > kMaxImagePixels)
            return err("图片无法解码: 图片尺寸超出上限");
        uint8_t* px = WebPDecodeRGB(data, bytes.size(), &w, &h);
        if (!px) return err("图片无法解码: WebP 解码失败");
        img.width = static_cast<uint32_t>(w);
        img.height = static_cast<uint32_t>(h);
        img.rgb.assign(px, px + static_cast<size_t>(w) * h * 3);
        // The buffer belongs to libwebp's allocator, so it is copied into img.rgb first and then
        // released with WebPFree.
        WebPFree(px);
        return img;
    }
    auto d = ofd::render::decode_image(bytes, kMaxImagePixels);
    if (!d.ok()) return err("图片无法解码: " + d.error());
    img.width = d->width;
    img.height = d->height;
    size_t n = static_cast<size_t>(img.width) * img.height;
    img.rgb.resize(n * 3);
    // Four bytes per pixel become three; the alpha byte is dropped without blending against a
    // background.
    for (size_t i = 0; i < n; ++i) {
        img.rgb[i * 3] = d->rgba[i * 4];
        img.rgb[i * 3 + 1] = d->rgba[i * 4 + 1];
        img.rgb[i * 3 + 2] = d->rgba[i * 4 + 2];
    }
    return img;
}

Result<std::vector<OcrItem>> recognize_image(std::string_view bytes) {
    VORLA_TRY(auto img, decode_rgb(bytes));
    return recognize_rgb(img);
}

}  // namespace telka_desktop_lib::store::localocr
