/*
 * Loads ONNX Runtime with dlopen and calls it through a table of function pointers, so the program
 * does not link against it. load_library fills the process-wide globals, ensure_env then creates
 * the shared environment, and make_session needs both before it can turn model bytes into a
 * session. g_mu guards these steps; the table is set once and not cleared afterwards, which lets a
 * session's run and destructor use it without the lock. Runtime failures arrive as status objects
 * that take turns into text, where empty text means success.
 */
#include "store/localocr/ort.hpp"

#include <dlfcn.h>

#include <charconv>
#include <mutex>

namespace telka_desktop_lib::store::localocr::ort {

namespace {

// Opaque runtime objects.
struct OrtStatus;
struct OrtEnv;
struct OrtSession;
struct OrtSessionOptions;
struct OrtValue;
struct OrtMemoryInfo;
struct OrtAllocator;
struct OrtTensorTypeAndShapeInfo;
struct OrtRunOptions;

// The API table is a list of function pointers in a fixed order; these are the
// positions of the entries we call.
enum Slot : size_t {
    // The values are positions in the table, so a wrong one calls a different function through the
    // wrong signature, and nothing at compile time catches it.
    kGetErrorMessage = 2,
    kCreateEnv = 3,
    kCreateSessionFromArray = 8,
    kRun = 9,
    kCreateSessionOptions = 10,
    kSetIntraOpNumThreads = 24,
    kSessionGetInputName = 36,
    kSessionGetOutputName = 37,
    kCreateTensorWithDataAsOrtValue = 49,
    kIsTensor = 50,
    kGetTensorMutableData = 51,
    kGetTensorElementType = 60,
    kGetDimensionsCount = 61,
    kGetDimensions = 62,
    kGetTensorShapeElementCount = 64,
    kGetTensorTypeAndShape = 65,
    kCreateCpuMemoryInfo = 69,
    kAllocatorFree = 76,
    kGetAllocatorWithDefaultOptions = 78,
    kReleaseEnv = 92,
    kReleaseStatus = 93,
    kReleaseMemoryInfo = 94,
    kReleaseSession = 95,
    kReleaseValue = 96,
    kReleaseTensorTypeAndShapeInfo = 99,
    kReleaseSessionOptions = 100,
};

constexpr uint32_t kApiVersion = 23;
constexpr int kElementFloat = 1;
constexpr int kLogWarning = 2;
constexpr int kArenaAllocator = 1;
constexpr int kMemTypeDefault = 0;

struct ApiBase {
    const void* (*GetApi)(uint32_t version);
    const char* (*GetVersionString)();
};

std::mutex g_mu;
void* g_lib = nullptr;
const void* const* g_api = nullptr;
std::string g_version;
OrtEnv* g_env = nullptr;

// Reads a table entry and casts it to the signature F spelled out at the call site. No check ties
// F to the slot, so the two must be changed together. g_api must already be set.
template <class F>
F fn(Slot s) {
    return reinterpret_cast<F>(const_cast<void*>(g_api[s]));
}

// The status's message (and the status released); empty for success.
std::string take(OrtStatus* st) {
    if (!st) return {};
    const char* m = fn<const char* (*)(const OrtStatus*)>(kGetErrorMessage)(st);
    // The message belongs to the status, so it is copied before the release. The fallback text
    // keeps a failure without a message from looking like success, since callers test for an empty
    // string.
    std::string out = m && *m ? m : "未知错误";
    fn<void (*)(OrtStatus*)>(kReleaseStatus)(st);
    return out;
}

// Owns one runtime session and the names of its first input and first output, which run needs to
// address them.
class OrtSessionImpl final : public Session {
public:
    OrtSessionImpl(OrtSession* s, std::string in, std::string out) : s_(s), in_(std::move(in)), out_(std::move(out)) {}
    ~OrtSessionImpl() override { fn<void (*)(OrtSession*)>(kReleaseSession)(s_); }

    // Wraps the input, runs the model and copies the first output. Failures up to and including
    // the model run are errors; an output that cannot be read as floats is still a successful
    // Result, with is_float false and the reason in type_note.
    Result<TensorOut> run(std::vector<float>& data, const std::vector<int64_t>& shape) const override {
        OrtMemoryInfo* mem = nullptr;
        if (auto e = take(fn<OrtStatus* (*)(int, int, OrtMemoryInfo**)>(kCreateCpuMemoryInfo)(kArenaAllocator,
                                                                                            kMemTypeDefault, &mem));
            !e.empty())
            return err(std::string(kInputFailure) + e);
        OrtValue* input = nullptr;
        // The tensor points at the caller's buffer instead of copying it, so data must stay alive
        // and keep its size until the input value is released below. The length is given in bytes:
        // 640 floats are passed as 2560.
        std::string e = take(fn<OrtStatus* (*)(const OrtMemoryInfo*, void*, size_t, const int64_t*, size_t, int,
                                               OrtValue**)>(kCreateTensorWithDataAsOrtValue)(
            mem, data.data(), data.size() * sizeof(float), shape.data(), shape.size(), kElementFloat, &input));
        fn<void (*)(OrtMemoryInfo*)>(kReleaseMemoryInfo)(mem);
        if (!e.empty()) return err(std::string(kInputFailure) + e);
        const char* in_names[] = {in_.c_str()};
        const char* out_names[] = {out_.c_str()};
        // Starting from null asks the runtime to allocate the output, which release_out must then
        // free on every later return.
        OrtValue* output = nullptr;
        const OrtValue* inputs[] = {input};
        e = take(fn<OrtStatus* (*)(OrtSession*, const OrtRunOptions*, const char* const*, const OrtValue* const*,
                                   size_t, const char* const*, size_t, OrtValue**)>(kRun)(
            s_, nullptr, in_names, inputs, 1, out_names, 1, &output));
        // Released before the error check so that a failed run frees it too.
        fn<void (*)(OrtValue*)>(kReleaseValue)(input);
        if (!e.empty()) return err(e);
        TensorOut t;
        auto release_out = [&] { fn<void (*)(OrtValue*)>(kReleaseValue)(output); };
        int is_tensor = 0;
        if (auto e2 = take(fn<OrtStatus* (*)(const OrtValue*, int*)>(kIsTensor)(output, &is_tensor)); !e2.empty() ||
                                                                                               !is_tensor) {
            t.type_note = e2.empty() ? "输出不是张量" : e2;
            release_out();
            return t;
        }
        OrtTensorTypeAndShapeInfo* info = nullptr;
        if (auto e2 = take(fn<OrtStatus* (*)(const OrtValue*, OrtTensorTypeAndShapeInfo**)>(kGetTensorTypeAndShape)(
                output, &info));
            !e2.empty()) {
            t.type_note = e2;
            release_out();
            return t;
        }
        int type = 0;
        size_t dims = 0, count = 0;
        std::string e3 = take(fn<OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, int*)>(kGetTensorElementType)(info, &type));
        // Each query runs only while e3 is empty, so the first failure is the one kept, and info
        // is released in one place after the chain.
        if (e3.empty()) e3 = take(fn<OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, size_t*)>(kGetDimensionsCount)(info, &dims));
        if (e3.empty()) {
            // The rank has to be known first, because the runtime writes the dimensions into a
            // buffer of that size.
            t.shape.resize(dims);
            e3 = take(fn<OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, int64_t*, size_t)>(kGetDimensions)(
                info, t.shape.data(), dims));
        }
        if (e3.empty())
            e3 = take(fn<OrtStatus* (*)(const OrtTensorTypeAndShapeInfo*, size_t*)>(kGetTensorShapeElementCount)(info, &count));
        fn<void (*)(OrtTensorTypeAndShapeInfo*)>(kReleaseTensorTypeAndShapeInfo)(info);
        // The shape is already filled here, so a tensor of another element type still reports its
        // dimensions beside the note.
        if (!e3.empty() || type != kElementFloat) {
            t.type_note = e3.empty() ? "元素类型 " + std::to_string(type) + " 不是 float" : e3;
            release_out();
            return t;
        }
        void* p = nullptr;
        if (auto e4 = take(fn<OrtStatus* (*)(OrtValue*, void**)>(kGetTensorMutableData)(output, &p)); !e4.empty()) {
            t.type_note = e4;
            release_out();
            return t;
        }
        t.is_float = true;
        const float* f = static_cast<const float*>(p);
        // The values are copied because p points into the output, which is released next. A tensor
        // with zero elements leaves data empty while is_float stays true.
        if (count && f) t.data.assign(f, f + count);
        release_out();
        return t;
    }

private:
    OrtSession* s_;
    std::string in_, out_;
};

}  // namespace

// Reads up to three dot-separated numbers from the start of the text. "1.23.2" gives {1,23,2} and
// "1.23" gives {1,23,0}, but "1" gives {0,0,0}, and so does "1.23.x", because a dot must be
// followed by a digit. Text after the patch digits is ignored.
Version parse_version(std::string_view text) {
    Version v;
    int* parts[] = {&v.major, &v.minor, &v.patch};
    size_t i = 0;
    for (int* p : parts) {
        size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        if (j == i) return Version{};
        // A number too large for int leaves its field at 0.
        std::from_chars(text.data() + i, text.data() + j, *p);
        if (p == &v.patch) break;
        if (j >= text.size() || text[j] != '.') return p == &v.minor ? v : Version{};
        i = j + 1;
    }
    return v;
}

bool version_accepted(const Version& v) { return v.major > 1 || (v.major == 1 && v.minor >= 23); }

// The globals are written after the last check, so a failed attempt leaves nothing loaded and a
// later call can try again.
Status load_library(int fd) {
    std::lock_guard lk(g_mu);
    if (g_api) return {};
    // This path leads to the file already open as fd, even if its name on disk has since changed.
    // The descriptor has to stay open until dlopen returns.
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOW resolves undefined functions here, so a missing one shows up as a load error and
    // not in the middle of a later call.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = ::dlerror();
        return err(e ? e : "dlopen 失败");
    }
    auto get_base = reinterpret_cast<const ApiBase* (*)()>(::dlsym(h, "OrtGetApiBase"));
    if (!get_base) {
        ::dlclose(h);
        return err("库中没有 OrtGetApiBase");
    }
    const ApiBase* base = get_base();
    // A null base or version function leaves the text empty, which parses as {0,0,0} and is
    // rejected below. That is why base needs no further null check at the GetApi call.
    const char* ver = base && base->GetVersionString ? base->GetVersionString() : nullptr;
    std::string vt = ver ? ver : "";
    if (!version_accepted(parse_version(vt))) {
        ::dlclose(h);
        return err("ONNX Runtime 版本 " + (vt.empty() ? std::string("未知") : vt) + " 过旧（需要 1.23 或更高）");
    }
    const void* api = base->GetApi ? base->GetApi(kApiVersion) : nullptr;
    if (!api) {
        ::dlclose(h);
        return err("ONNX Runtime " + vt + " 不提供第 23 版接口");
    }
    g_lib = h;
    g_api = static_cast<const void* const*>(api);
    g_version = vt;
    return {};
}

bool library_loaded() {
    std::lock_guard lk(g_mu);
    return g_api != nullptr;
}

std::string version_text() {
    std::lock_guard lk(g_mu);
    return g_version;
}

// log_name matters on the call that creates the environment and is ignored once one exists. A
// failed creation leaves g_env null, so the next call tries again.
Status ensure_env(const char* log_name) {
    std::lock_guard lk(g_mu);
    if (!g_api) return err("ONNX Runtime 未加载");
    if (g_env) return {};
    OrtEnv* env = nullptr;
    if (auto e = take(fn<OrtStatus* (*)(int, const char*, OrtEnv**)>(kCreateEnv)(kLogWarning, log_name, &env)); !e.empty())
        return err(e);
    g_env = env;
    return {};
}

// Holds g_mu through the whole model load, so even library_loaded and version_text wait for it. On
// success the returned object owns the runtime session.
Result<std::unique_ptr<Session>> make_session(const std::string& model_bytes, int threads) {
    std::lock_guard lk(g_mu);
    if (!g_api || !g_env) return err("ONNX Runtime 未初始化");
    OrtSessionOptions* opts = nullptr;
    if (auto e = take(fn<OrtStatus* (*)(OrtSessionOptions**)>(kCreateSessionOptions)(&opts)); !e.empty()) return err(e);
    auto release_opts = [&] { fn<void (*)(OrtSessionOptions*)>(kReleaseSessionOptions)(opts); };
    if (auto e = take(fn<OrtStatus* (*)(OrtSessionOptions*, int)>(kSetIntraOpNumThreads)(opts, threads)); !e.empty()) {
        release_opts();
        return err(e);
    }
    OrtSession* s = nullptr;
    std::string e = take(fn<OrtStatus* (*)(const OrtEnv*, const void*, size_t, const OrtSessionOptions*, OrtSession**)>(
        kCreateSessionFromArray)(g_env, model_bytes.data(), model_bytes.size(), opts, &s));
    // The options have served their purpose once creation returns, so they are released before the
    // result is checked.
    release_opts();
    if (!e.empty()) return err(e);
    OrtAllocator* alloc = nullptr;
    e = take(fn<OrtStatus* (*)(OrtAllocator**)>(kGetAllocatorWithDefaultOptions)(&alloc));
    char* in = nullptr;
    char* out = nullptr;
    // Index 0 is the first input. An earlier failure skips both name queries and leaves the
    // pointers null.
    if (e.empty()) e = take(fn<OrtStatus* (*)(const OrtSession*, size_t, OrtAllocator*, char**)>(kSessionGetInputName)(s, 0, alloc, &in));
    if (e.empty()) e = take(fn<OrtStatus* (*)(const OrtSession*, size_t, OrtAllocator*, char**)>(kSessionGetOutputName)(s, 0, alloc, &out));
    std::string in_name = in ? in : "", out_name = out ? out : "";
    // The names came from this allocator and must go back to it, after the copies above. An error
    // while freeing is dropped, but take still releases its status.
    if (in) (void)take(fn<OrtStatus* (*)(OrtAllocator*, void*)>(kAllocatorFree)(alloc, in));
    if (out) (void)take(fn<OrtStatus* (*)(OrtAllocator*, void*)>(kAllocatorFree)(alloc, out));
    if (!e.empty()) {
        fn<void (*)(OrtSession*)>(kReleaseSession)(s);
        return err(e);
    }
    return std::unique_ptr<Session>(new OrtSessionImpl(s, std::move(in_name), std::move(out_name)));
}

}  // namespace telka_desktop_lib::store::localocr::ort
