// The typesetter's .docx reader: the package held in memory, its parts read
// on demand under size caps, and the body, headers and footers turned into
// the plain document records of model.hpp. Unsupported content becomes
// counted notes; only three conditions end a read with a message.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/reading/ofd_package.hpp"
#include "store/typeset/model.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::typeset::docx_in {

using XmlElement = ofd::pkg::XmlElement;
using XmlPtr = ofd::pkg::XmlPtr;

inline constexpr uint64_t kMaxPartBytes = 67108864;           // one part
inline constexpr uint64_t kMaxUnpackedPerRead = 1073741824;   // all parts of one read
inline constexpr int kMaxBlockDepth = 24;
inline constexpr int kMaxInlineDepth = 24;
inline constexpr int kMaxStyleChain = 17;
inline constexpr int kMaxSearchDepth = 33;

// A .docx opened from memory. Parts are unpacked when asked for; pictures are
// kept once per part so a picture used many times costs its bytes once.
class DocxArchive {
public:
    static std::optional<DocxArchive> open(std::string bytes);
    DocxArchive(DocxArchive&&) noexcept;
    DocxArchive& operator=(DocxArchive&&) noexcept;
    ~DocxArchive();

    std::optional<std::string> read(std::string_view name);
    std::shared_ptr<const std::string> read_shared(const std::string& name);
    uint64_t unpacked() const { return unpacked_; }

private:
    DocxArchive() = default;
    std::unique_ptr<std::string> bytes_;
    void* zip_ = nullptr;
    uint64_t unpacked_ = 0;
    std::map<std::string, std::shared_ptr<const std::string>> shared_;
};

using RelMap = std::map<std::string, std::string>;

struct StyleDef {
    std::optional<std::string> based_on;
    XmlPtr ppr, rpr;
};

struct NumLevel {
    std::string num_fmt = "decimal";
    std::string lvl_text;
    std::optional<std::string> p_style;
    int64_t start = 1;
    XmlPtr ppr, rpr;
    NumSuffix suffix = NumSuffix::Tab;
};

struct DocNumbering {
    std::map<std::string, std::array<NumLevel, 9>> abstract_nums;
    std::map<std::string, std::string> nums;
};

enum class FieldKind { None, Page, PageCount, Toc, Other };

struct FieldFrame {
    std::string instr;
    bool separated = false;
    FieldKind kind = FieldKind::None;
};

// Counters of one list; nullopt means not started.
using ListCounters = std::array<std::optional<int64_t>, 9>;

struct DocxReadContext {
    std::vector<FieldFrame> field_stack;
    std::optional<std::string> default_pstyle;
    std::map<std::string, StyleDef> styles;
    XmlPtr doc_ppr, doc_rpr;
    DocNumbering numbering;
    std::map<std::string, ListCounters> list_counters;
    RelMap rels;
    std::map<std::string, uint64_t> notes;
    std::optional<std::pair<uint8_t, uint8_t>> toc_request;
    // A section ended with a break to a new page: what follows starts a page.
    bool section_page_break = false;
    DocxArchive* archive = nullptr;
};

// --- package -----------------------------------------------------------------
std::optional<std::string> read_part_bytes(DocxArchive& a, std::string_view name);
XmlPtr read_xml_part(DocxArchive& a, std::string_view name);
RelMap read_rels(DocxArchive& a, std::string_view part);
const XmlElement* find_descendant(const XmlElement& e, std::string_view name);
const XmlElement* first_child(const XmlElement& e, std::string_view name);
XmlPtr first_child_ptr(const XmlElement& e, std::string_view name);
std::optional<std::string> attr_of(const XmlElement& e, std::string_view name);

// --- values ------------------------------------------------------------------
// A finite decimal number from trimmed text (optional "+"); nothing otherwise.
std::optional<double> parse_num(std::string_view s);
std::optional<uint64_t> parse_uint(std::string_view s, uint64_t max);
bool on_off(const XmlElement& e);
std::optional<Rgb> parse_color(const std::optional<std::string>& v);

// --- styles, numbering, properties --------------------------------------------
void read_styles(DocxArchive& a, DocxReadContext& ctx);
void read_numbering(DocxArchive& a, DocxReadContext& ctx);
void apply_ppr(ParaProps& p, const XmlElement& ppr);
void apply_rpr(RunProps& r, const XmlElement& rpr);
std::vector<const StyleDef*> style_chain(const std::map<std::string, StyleDef>& styles,
                                         const std::optional<std::string>& id);
struct BaseProps {
    ParaProps para;
    RunProps run;
    std::optional<std::string> style_id;
};
BaseProps base_props(const DocxReadContext& ctx, const XmlElement* ppr);

// --- lists -------------------------------------------------------------------
struct NumRef {
    std::string num_id;
    uint64_t level = 0;
};
std::optional<NumRef> read_num_pr(const XmlElement& ppr);
std::string to_roman(int64_t n);
std::string to_letters(int64_t n);
std::string format_number(std::string_view fmt, int64_t n);
std::optional<ListLabel> resolve_list(DocxReadContext& ctx, const XmlElement* ppr,
                                      const std::optional<std::string>& style_id, ParaProps& para,
                                      const RunProps& base_run);

// --- fields ------------------------------------------------------------------
FieldKind field_kind(std::string_view instr);
std::pair<uint8_t, uint8_t> toc_levels(std::string_view instr);
bool inside_live_result(const DocxReadContext& ctx);
bool inside_instruction(const DocxReadContext& ctx);

// --- body --------------------------------------------------------------------
void note(DocxReadContext& ctx, const std::string& text);
void read_paragraph(DocxReadContext& ctx, const XmlElement& p, std::vector<DocBlock>& out);
void walk_blocks(DocxReadContext& ctx, const XmlElement& container, std::vector<DocBlock>& out, int depth);
BorderSet read_borders(const XmlElement* e);

// --- section -----------------------------------------------------------------
std::optional<std::string> style_prop(std::string_view style, std::string_view name);
std::optional<double> parse_pt(std::string_view v);
const XmlElement* find_watermark_shape(const XmlElement& e);
std::optional<DocWatermark> read_watermark(const XmlElement& root);
void read_section(DocxArchive& a, DocxReadContext& ctx, const XmlElement& body, DocModel& m);

// The whole read. Errors: not a ZIP package, no readable word/document.xml,
// no body.
Result<DocModel> read_docx(std::string bytes);

}  // namespace telka_desktop_lib::store::typeset::docx_in
