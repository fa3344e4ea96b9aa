#include "store/reading/pdfium_glyphs.hpp"

#include <dlfcn.h>
#include <link.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <memory>
#include <vector>

namespace telka_desktop_lib::store::pdfium::glyphs {

namespace {

using LoadFn = FT_Error (*)(FT_Face, FT_UInt, FT_Int32);
using DoneFaceFn = FT_Error (*)(FT_Face);
using DoneLibFn = FT_Error (*)(FT_Library);

// What PDFium's unscaled-load callers read from the glyph slot.
struct Kept {
    FT_Glyph_Metrics metrics;
    FT_Fixed linear_hori;
    FT_Fixed linear_vert;
    FT_Vector advance;
};

// A CJK document uses a few thousand glyphs per font; past this many the
// further loads simply go to FreeType (about 6 MiB at most).
constexpr size_t kMaxEntries = 65536;

// One face's kept glyphs.
class FaceTable {
public:
    explicit FaceTable(FT_Face face) : face_(face) {}
    FT_Face face() const { return face_; }
    GlyphTable<Kept> glyphs;

private:
    FT_Face face_;
};

// The two unscaled load flags PDFium uses, as one bit of the key.
constexpr FT_Int32 kPlainNoScale = FT_LOAD_NO_SCALE;
constexpr FT_Int32 kNoScaleNoGlobalAdvance = FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;

std::mutex g_mu;

std::vector<std::unique_ptr<FaceTable>> g_faces;  // under g_mu; a document has a few faces
FaceTable* g_last = nullptr;                      // under g_mu: the face asked for last
size_t g_entries = 0;                             // under g_mu

FaceTable* table_of(FT_Face face, bool create) {
    if (g_last && g_last->face() == face) return g_last;
    for (auto& t : g_faces) {
        if (t->face() == face) return g_last = t.get();
    }
    if (!create) return nullptr;
    g_faces.push_back(std::make_unique<FaceTable>(face));
    return g_last = g_faces.back().get();
}
// Under g_mu, which every load that counts holds already (an atomic add was a
// further locked instruction on each of the ~65,000 loads of a 60-page tender).
uint64_t g_hits = 0, g_misses = 0;

// The executable code of the watched library: only its calls are answered here.
std::atomic<uintptr_t> g_code_lo{0}, g_code_hi{0};
std::atomic<void*> g_lib{nullptr};

std::atomic<int> g_switch{-1};  // -1: not decided yet, else 0/1

bool env_on() {
    const char* v = std::getenv("VORLA_PDF_GLYPH_CACHE");
    if (!v) return true;
    return !(std::strcmp(v, "off") == 0 || std::strcmp(v, "0") == 0 || std::strcmp(v, "no") == 0 ||
             std::strcmp(v, "false") == 0);
}

bool is_on() {
    int s = g_switch.load(std::memory_order_relaxed);
    if (s < 0) {
        int want = env_on() ? 1 : 0;
        int expected = -1;
        g_switch.compare_exchange_strong(expected, want);
        s = g_switch.load(std::memory_order_relaxed);
    }
    return s == 1;
}

// The next definition after this program's: the FreeType the process linked,
// else the watched library's own copy.
template <class Fn>
Fn next_symbol(const char* name) {
    if (void* p = ::dlsym(RTLD_NEXT, name)) return reinterpret_cast<Fn>(p);
    if (void* lib = g_lib.load()) {
        if (void* p = ::dlsym(lib, name)) return reinterpret_cast<Fn>(p);
    }
    return nullptr;
}

LoadFn real_load() {
    static std::atomic<LoadFn> fn{nullptr};
    LoadFn f = fn.load(std::memory_order_acquire);
    if (!f) {
        f = next_symbol<LoadFn>("FT_Load_Glyph");
        fn.store(f, std::memory_order_release);
    }
    return f;
}

bool from_watched_code(const void* return_address) {
    auto a = reinterpret_cast<uintptr_t>(return_address);
    return a >= g_code_lo.load(std::memory_order_relaxed) && a < g_code_hi.load(std::memory_order_relaxed);
}

void forget_face(FT_Face face) {
    std::lock_guard lk(g_mu);
    auto it = std::find_if(g_faces.begin(), g_faces.end(), [&](const auto& t) { return t->face() == face; });
    if (it == g_faces.end()) return;
    g_entries -= (*it)->glyphs.size();
    if (g_last == it->get()) g_last = nullptr;
    g_faces.erase(it);
}

void forget_all() {
    std::lock_guard lk(g_mu);
    g_faces.clear();
    g_last = nullptr;
    g_entries = 0;
}

struct Range {
    uintptr_t target = 0, lo = 0, hi = 0;
};

// The executable segments of the object that holds `target`.
int find_segments(dl_phdr_info* info, size_t, void* data) {
    auto* r = static_cast<Range*>(data);
    uintptr_t lo = UINTPTR_MAX, hi = 0;
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        uintptr_t s = info->dlpi_addr + ph.p_vaddr, e = s + ph.p_memsz;
        lo = std::min(lo, s);
        hi = std::max(hi, e);
        if (r->target >= s && r->target < e) holds = true;
    }
    if (!holds) return 0;
    r->lo = lo;
    r->hi = hi;
    return 1;
}

}  // namespace

void watch_library(void* handle, const void* function_in_library) {
    g_lib.store(handle);
    Range r;
    r.target = reinterpret_cast<uintptr_t>(function_in_library);
    if (::dl_iterate_phdr(find_segments, &r) == 0) return;
    g_code_lo.store(r.lo);
    g_code_hi.store(r.hi);
}

Stats stats() {
    Stats s;
    std::lock_guard lk(g_mu);
    s.hits = g_hits;
    s.misses = g_misses;
    s.entries = g_entries;
    return s;
}

void set_enabled(bool on) {
    g_switch.store(on ? 1 : 0);
    if (!on) forget_all();
}

bool enabled() { return is_on(); }

}  // namespace telka_desktop_lib::store::pdfium::glyphs

namespace g = telka_desktop_lib::store::pdfium::glyphs;

// These stand in front of FreeType's own (the executable exports them, see
// CMakeLists.txt). An unscaled load from PDFium of a face without variations is
// answered from the cache; everything else is FreeType's answer.
extern "C" __attribute__((visibility("default"))) FT_Error FT_Load_Glyph(FT_Face face, FT_UInt glyph_index,
                                                                          FT_Int32 load_flags) {
    g::LoadFn real = g::real_load();
    if (!real) return FT_Err_Invalid_Library_Handle;
    const bool cacheable = (load_flags == g::kPlainNoScale || load_flags == g::kNoScaleNoGlobalAdvance) && face &&
                           face->glyph && !(face->face_flags & FT_FACE_FLAG_MULTIPLE_MASTERS) &&
                           glyph_index < 0x7FFFFFFFu && g::from_watched_code(__builtin_return_address(0)) && g::is_on();
    if (!cacheable) return real(face, glyph_index, load_flags);
    const uint32_t key = (static_cast<uint32_t>(glyph_index) << 1) | (load_flags == g::kPlainNoScale ? 0u : 1u);
    {
        std::lock_guard lk(g::g_mu);
        if (auto* t = g::table_of(face, false)) {
            if (const g::Kept* k = t->glyphs.find(key)) {
                FT_GlyphSlot slot = face->glyph;
                slot->metrics = k->metrics;
                slot->linearHoriAdvance = k->linear_hori;
                slot->linearVertAdvance = k->linear_vert;
                slot->advance = k->advance;
#if FREETYPE_MAJOR > 2 || (FREETYPE_MAJOR == 2 && FREETYPE_MINOR >= 10)
                slot->glyph_index = glyph_index;
#endif
                ++g::g_hits;
                return FT_Err_Ok;
            }
        }
    }
    FT_Error e = real(face, glyph_index, load_flags);
    if (e != FT_Err_Ok) return e;
    std::lock_guard lk(g::g_mu);
    if (g::g_entries >= g::kMaxEntries) return e;
    const FT_GlyphSlot slot = face->glyph;
    if (g::table_of(face, true)->glyphs.insert(key, g::Kept{slot->metrics, slot->linearHoriAdvance, slot->linearVertAdvance, slot->advance})) {
        ++g::g_entries;
        ++g::g_misses;
    }
    return e;
}

// A face's address can be reused once it is gone: what was kept for it goes first.
extern "C" __attribute__((visibility("default"))) FT_Error FT_Done_Face(FT_Face face) {
    static const auto real = g::next_symbol<g::DoneFaceFn>("FT_Done_Face");
    if (face) g::forget_face(face);
    return real ? real(face) : FT_Err_Invalid_Library_Handle;
}

extern "C" __attribute__((visibility("default"))) FT_Error FT_Done_Library(FT_Library library) {
    static const auto real = g::next_symbol<g::DoneLibFn>("FT_Done_Library");
    g::forget_all();
    return real ? real(library) : FT_Err_Invalid_Library_Handle;
}

extern "C" __attribute__((visibility("default"))) FT_Error FT_Done_FreeType(FT_Library library) {
    static const auto real = g::next_symbol<g::DoneLibFn>("FT_Done_FreeType");
    g::forget_all();
    return real ? real(library) : FT_Err_Invalid_Library_Handle;
}
