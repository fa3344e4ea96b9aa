#include "store/reading/pdf_font_plan.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

#include "store/reading/mapped_file.hpp"

namespace telka_desktop_lib::store::pdf_font_plan {

namespace {

// Below this a group's fonts cost a reader too little to plan for.
constexpr uint64_t kWorthBytes = 8ULL << 20;
// Font descriptors with a program of their own the bytes must name: a Word or
// LibreOffice export names a handful, shared by all its pages.
constexpr int kPlanFromPrograms = 16;
// Smaller files hold too few pages for a plan to matter.
constexpr uint64_t kPlanFromFileBytes = 256 * 1024;
// A program's length is read from the file: no estimate counts more than this.
constexpr uint64_t kMaxProgram = 1ULL << 30;

uint64_t object_key(const QPDFObjectHandle& h) {
    const auto og = h.getObjGen();
    return (static_cast<uint64_t>(static_cast<uint32_t>(og.getObj())) << 16) ^ static_cast<uint64_t>(og.getGen());
}

int64_t int_key(QPDFObjectHandle dict, const char* key) {
    auto v = dict.getKey(key);
    return v.isInteger() ? v.getIntValue() : -1;
}

// What PDFium holds of a font program once decoded: its declared decoded length
// where the dictionary gives one (/Length1 of TrueType and Type 1 programs),
// else about twice its compressed length.
uint64_t program_bytes(QPDFObjectHandle program) {
    auto dict = program.getDict();
    const int64_t stored = int_key(dict, "/Length");
    const int64_t decoded = int_key(dict, "/Length1");
    uint64_t n = 0;
    if (decoded > 0) n = static_cast<uint64_t>(decoded);
    else if (stored > 0) n = static_cast<uint64_t>(stored) * (dict.getKey("/Filter").isNull() ? 1 : 2);
    return std::min(n, kMaxProgram);
}

// The embedded program a font dictionary draws with (a Type0 font's through its
// descendant), or a null handle.
QPDFObjectHandle font_program(QPDFObjectHandle font) {
    if (!font.isDictionary()) return QPDFObjectHandle::newNull();
    auto desc = font.getKey("/FontDescriptor");
    if (font.getKey("/Subtype").isNameAndEquals("/Type0")) {
        auto kids = font.getKey("/DescendantFonts");
        if (kids.isArray() && kids.getArrayNItems() > 0) {
            auto kid = kids.getArrayItem(0);
            if (kid.isDictionary()) desc = kid.getKey("/FontDescriptor");
        }
    }
    if (!desc.isDictionary()) return QPDFObjectHandle::newNull();
    for (const char* k : {"/FontFile2", "/FontFile3", "/FontFile"}) {
        auto s = desc.getKey(k);
        if (s.isStream()) return s;
    }
    return QPDFObjectHandle::newNull();
}

struct PageFonts {
    std::vector<std::pair<uint64_t, uint64_t>> fonts;  // (font dictionary, program)
};

size_t root_of(std::vector<size_t>& up, size_t i) {
    while (up[i] != i) i = up[i] = up[up[i]];
    return i;
}

}  // namespace

bool worth_planning(std::string_view bytes) {
    static constexpr char kKey[] = "/FontFile";
    int seen = 0;
    for (const char *at = bytes.data(), *end = bytes.data() + bytes.size();;) {
        const void* hit = ::memmem(at, static_cast<size_t>(end - at), kKey, sizeof kKey - 1);
        if (!hit) return false;
        if (++seen >= kPlanFromPrograms) return true;
        at = static_cast<const char*>(hit) + sizeof kKey - 1;
    }
}

bool worth_planning_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) < kPlanFromFileBytes || ec) return false;
    reading::MappedFile file(path);
    return file.ok() && worth_planning(file.bytes());
}

std::optional<Plan> plan_bytes(std::string_view bytes, uint32_t pages) {
    if (pages == 0 || !worth_planning(bytes)) return std::nullopt;
    std::vector<PageFonts> per_page(pages);
    std::unordered_map<uint64_t, uint64_t> program_size;  // program → bytes
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.setAttemptRecovery(false);  // a damaged file is read in document order
        q.processMemoryFile("plan.pdf", bytes.data(), bytes.size());
        auto all = QPDFPageDocumentHelper(q).getAllPages();
        if (all.size() != pages) return std::nullopt;
        uint64_t direct = 1ULL << 63;  // keys for fonts written inside a page's resources
        for (uint32_t i = 0; i < pages; ++i) {
            auto res = all[i].getAttribute("/Resources", false);
            if (!res.isDictionary()) continue;
            auto fonts = res.getKey("/Font");
            if (!fonts.isDictionary()) continue;
            for (const auto& name : fonts.getKeys()) {
                auto f = fonts.getKey(name);
                auto prog = font_program(f);
                if (!prog.isStream()) continue;
                const uint64_t pk = object_key(prog);
                if (!program_size.count(pk)) program_size[pk] = program_bytes(prog);
                per_page[i].fonts.emplace_back(f.isIndirect() ? object_key(f) : direct++, pk);
            }
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Pages that share a program are one group.
    std::vector<size_t> up(pages);
    std::iota(up.begin(), up.end(), 0);
    std::unordered_map<uint64_t, size_t> first_user;
    for (uint32_t i = 0; i < pages; ++i) {
        for (const auto& [font, prog] : per_page[i].fonts) {
            auto [it, fresh] = first_user.emplace(prog, i);
            if (!fresh) up[root_of(up, i)] = root_of(up, it->second);
        }
    }
    Plan plan;
    std::vector<uint32_t> group_of_root(pages, UINT32_MAX), group_of(pages);
    for (uint32_t i = 0; i < pages; ++i) {
        auto& g = group_of_root[root_of(up, i)];
        if (g == UINT32_MAX) g = static_cast<uint32_t>(plan.group_cost.size()), plan.group_cost.push_back(0);
        group_of[i] = g;
    }
    // What each group's fonts cost: a copy of its program per font dictionary,
    // and the decoded program itself once.
    std::vector<std::set<uint64_t>> dicts(plan.group_cost.size()), progs(plan.group_cost.size());
    for (uint32_t i = 0; i < pages; ++i) {
        const uint32_t g = group_of[i];
        std::set<uint64_t> own_dicts, own_progs;
        uint64_t page_cost = 0;
        for (const auto& [font, prog] : per_page[i].fonts) {
            const uint64_t size = program_size[prog];
            if (own_dicts.insert(font).second) page_cost += size;
            if (own_progs.insert(prog).second) page_cost += size;
            if (dicts[g].insert(font).second) plan.group_cost[g] += size;
            if (progs[g].insert(prog).second) plan.group_cost[g] += size;
        }
        plan.largest_page = std::max(plan.largest_page, page_cost);
    }
    for (uint64_t c : plan.group_cost) plan.largest_group = std::max(plan.largest_group, c);
    if (plan.group_cost.size() < 2 && plan.largest_group < kWorthBytes) return std::nullopt;
    // Groups by their first page, each group's pages in document order.
    plan.order.resize(pages);
    std::iota(plan.order.begin(), plan.order.end(), 0u);
    std::stable_sort(plan.order.begin(), plan.order.end(),
                     [&](uint32_t a, uint32_t b) { return group_of[a] < group_of[b]; });
    plan.group_at.resize(pages);
    for (uint32_t k = 0; k < pages; ++k) plan.group_at[k] = group_of[plan.order[k]];
    return plan;
}

std::optional<Plan> plan_file(const std::filesystem::path& path, uint32_t pages) {
    reading::MappedFile file(path);
    if (!file.ok()) return std::nullopt;
    return plan_bytes(file.bytes(), pages);
}

}  // namespace telka_desktop_lib::store::pdf_font_plan
