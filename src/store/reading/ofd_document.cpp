/*
 * Builds the in-memory model of an OFD package, going from OFD.xml to the document root, then to
 * shared resources and templates, the pages and the annotations. References are resolved against
 * the part that holds them, so each step needs the path found by an earlier one. A missing OFD.xml
 * or document root ends the load with an error; a broken resource, page, template or annotation
 * part is skipped or stands as a blank page. The lookups read the finished model, while
 * attachments are listed on demand from the package.
 */
#include "store/reading/ofd_document.hpp"

#include <spdlog/spdlog.h>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::doc {

using pkg::XmlElement;
using pkg::XmlPtr;

namespace {


bool ieq_ascii(std::string_view a, std::string_view b) { return util::lower_ascii(a) == util::lower_ascii(b); }

bool name_end(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/'; }

// Where the start tag of the page's Content element begins (any prefix), or npos.
size_t content_tag(std::string_view x) {
    for (size_t at = x.find('<'); at != std::string_view::npos; at = x.find('<', at + 1)) {
        // In a tag named ofd:Content, n stops at the colon and the local name starts after it;
        // without a prefix it starts right after the bracket. An end tag stops at its slash and
        // does not match, and a longer name such as ContentX fails the name_end test.
        size_t n = at + 1;
        while (n < x.size() && !name_end(x[n]) && x[n] != ':') ++n;
        size_t local = n < x.size() && x[n] == ':' ? n + 1 : at + 1;
        if (x.compare(local, 7, "Content") == 0 && local + 7 < x.size() && name_end(x[local + 7])) return at;
    }
    return std::string_view::npos;
}

// The page description without its content: all the document model takes
// from a page (templates, resources, area) precedes the content, whose tree
// is built only when the page is drawn. The whole part is read when its
// shape is unusual (markup that could hide a tag, those elements after the
// content, no content at all).
Result<XmlPtr> parse_page_head(pkg::OfdPackage& package, const std::string& path) {
    VORLA_TRY(auto bytes, pkg::read_part(package, path));
    // A null XmlPtr in a good result means the part is missing; an error means it could not be
    // read or parsed.
    if (!bytes) return XmlPtr{};
    std::string_view x = *bytes;
    size_t content = content_tag(x);
    size_t root = x.find('<');
    // Steps over the XML declaration, comments and a DOCTYPE to reach the root element.
    while (root != std::string_view::npos && root + 1 < x.size() && (x[root + 1] == '?' || x[root + 1] == '!'))
        root = x.find('<', root + 1);
    auto after = x.substr(content == std::string_view::npos ? 0 : content);
    size_t content_end = after.rfind("Content>");
    std::string_view tail = content_end == std::string_view::npos ? std::string_view{} : after.substr(content_end);
    // The cut is allowed only if the root starts before the content, no comment, CDATA or DOCTYPE
    // stands in front of it (each could hold a false tag), and the text after the last Content end
    // names none of the three elements. A self-closing Content has no such end and is parsed
    // whole.
    bool plain = content != std::string_view::npos && root != std::string_view::npos && root < content &&
                 x.substr(0, content).find("<!") == std::string_view::npos && content_end != std::string_view::npos &&
                 tail.find("Area") == std::string_view::npos && tail.find("Template") == std::string_view::npos &&
                 tail.find("PageRes") == std::string_view::npos;
    if (plain) {
        size_t n = root + 1;
        while (n < x.size() && !name_end(x[n])) ++n;
        // The text up to Content is closed with the root's name, prefix included: a root called
        // ofd:Page gets an ofd:Page end tag, so the head parses as a document of its own.
        std::string head(x.substr(0, content));
        head += "</";
        head += x.substr(root + 1, n - root - 1);
        head += '>';
        size_t skipped = 0;
        auto parsed = pkg::parse_xml(head, &skipped);
        if (skipped > 0) spdlog::warn("OFD 部件 {} 中有 {} 个格式错误的属性，已跳过", path, skipped);
        // A head that fails to parse is no error yet; the whole part is tried next.
        if (parsed.ok() && *parsed) return parsed;
    }
    size_t skipped = 0;
    auto whole = pkg::parse_xml(x, &skipped);
    if (skipped > 0) spdlog::warn("OFD 部件 {} 中有 {} 个格式错误的属性，已跳过", path, skipped);
    if (!whole.ok()) return err(path + ": " + whole.error());
    return whole;
}

void load_resource_file(OfdDoc& d, const std::string& part) {
    auto root = pkg::load_xml(d.package, part);
    if (!root.ok() || !*root) {
        spdlog::warn("OFD 资源文件 {} 缺失或无法解析，跳过（受影响的图元按缺资源处理）", part);
        return;
    }
    // BaseLoc is relative to the resource part itself, not to the document root, and "." stands in
    // when it is absent.
    std::string base = pkg::resolve_ref(part, pkg::attr(**root, "BaseLoc").value_or("."));
    for (const auto& group : (*root)->children) {
        for (const auto& e : group->children) {
            // One table serves the whole document, and a later file replaces an entry with the
            // same ID, so the order of the calls matters. IDs are trimmed here just as
            // find_resource trims its argument.
            if (auto id = pkg::attr(*e, "ID")) d.resources[std::string(util::trim_ws(*id))] = OfdResource{base, e};
        }
    }
}

void collect_pages(const XmlElement& e, int depth, std::vector<const XmlElement*>& out) {
    // Deeper groups are dropped without an error, which bounds the recursion.
    if (depth > 32) return;
    for (const auto& c : e.children) {
        if (c->name != "Page") continue;
        // A Page that holds Pages is a group and is not counted; the leaves go to out in document
        // order. The pointers refer into the tree under document_root, which must outlive them.
        if (pkg::child_element(*c, "Page")) {
            collect_pages(*c, depth + 1, out);
        } else {
            out.push_back(c.get());
        }
    }
}

void load_annotations(OfdDoc& d) {
    auto idx_text = pkg::child_text(*d.document_root, "Annotations");
    if (!idx_text || idx_text->empty()) return;
    std::string index = pkg::resolve_ref(d.doc_root_path, *idx_text);
    auto root = pkg::load_xml(d.package, index);
    if (!root.ok() || !*root) return;
    for (const auto& p : (*root)->children) {
        if (p->name != "Page") continue;
        auto page_id = pkg::attr(*p, "PageID");
        auto loc = pkg::child_text(*p, "FileLoc");
        if (!page_id || !loc) continue;
        auto file = pkg::load_xml(d.package, pkg::resolve_ref(index, *loc));
        if (!file.ok() || !*file) continue;
        // A page listed twice in the index collects the annotations of both entries. The key is
        // PageID as written, and page_annotations looks it up by exact text.
        auto& list = d.annotations[*page_id];
        for (const auto& a : (*file)->children) if (a->name == "Annot") list.push_back(a);
    }
}

}  // namespace

std::optional<PageArea> read_physical_box(const XmlElement* area) {
    if (!area) return std::nullopt;
    auto box = pkg::child_text(*area, "PhysicalBox");
    if (!box) return std::nullopt;
    auto n = pkg::parse_numbers(*box);
    // Written as !(x > 0) so that NaN fails too. The numbers 0, 0, 210, 297 give an area 210 wide
    // and 297 high; three numbers give nothing, and those after the fourth are ignored.
    if (n.size() < 4 || !(n[2] > 0) || !(n[3] > 0)) return std::nullopt;
    return PageArea{n[0], n[1], n[2], n[3]};
}

Result<OfdDoc> load_document(const fs::path& path, uint32_t max_pages) {
    OfdDoc d;
    VORLA_TRY(d.package, pkg::open_package(path));
    VORLA_TRY(XmlPtr ofd, pkg::load_xml(d.package, "OFD.xml"));
    if (!ofd) return err("OFD 缺少 OFD.xml");
    const XmlElement* body = pkg::child_element(*ofd, "DocBody");
    if (!body) return err("OFD.xml 缺少 DocBody");
    auto root_text = pkg::child_text(*body, "DocRoot");
    if (!root_text || root_text->empty()) return err("OFD.xml 缺少 DocRoot");
    d.doc_root_path = pkg::resolve_ref("OFD.xml", *root_text);
    if (auto sig = pkg::child_text(*body, "Signatures"); sig && !sig->empty()) {
        d.signatures_path = pkg::resolve_ref("OFD.xml", *sig);
    }
    if (const XmlElement* info = pkg::child_element(*body, "DocInfo")) {
        if (auto c = pkg::child_text(*info, "Creator"); c && !c->empty()) d.creator = *c;
    }
    VORLA_TRY(d.document_root, pkg::load_xml(d.package, d.doc_root_path));
    if (!d.document_root) return err("OFD 文档根文件不存在：" + d.doc_root_path);
    const XmlElement* common = pkg::child_element(*d.document_root, "CommonData");
    PageArea default_area = kDefaultPageArea;
    struct Tpl {
        std::string path;
        std::string zorder;
    };
    std::map<std::string, Tpl> templates;
    if (common) {
        if (auto a = read_physical_box(pkg::child_element(*common, "PageArea"))) default_area = *a;
        // The outer loop runs over the kinds, so DocumentRes files load after PublicRes files
        // wherever they stand in CommonData, and win when both define an ID.
        for (const char* kind : {"PublicRes", "DocumentRes"}) {
            for (const auto& c : common->children) {
                if (c->name == kind) load_resource_file(d, pkg::resolve_ref(d.doc_root_path, util::trim_ws(c->text)));
            }
        }
        for (const auto& c : common->children) {
            if (c->name != "TemplatePage") continue;
            auto id = pkg::attr(*c, "ID");
            auto loc = pkg::attr(*c, "BaseLoc");
            if (!id || !loc) continue;
            templates[*id] = Tpl{pkg::resolve_ref(d.doc_root_path, *loc), pkg::attr(*c, "ZOrder").value_or("")};
        }
    }
    std::vector<const XmlElement*> page_elems;
    if (const XmlElement* pages = pkg::child_element(*d.document_root, "Pages")) collect_pages(*pages, 0, page_elems);
    // Counted before the first page part is opened, so an oversized document is turned away ahead
    // of the per-page work. Exactly max_pages still passes.
    if (page_elems.size() > max_pages) {
        return err("该 OFD 声明 " + std::to_string(page_elems.size()) + " 页，超过 " + std::to_string(max_pages) +
                   " 页上限，已拒绝解析（正常招标文件不会到这个量级）");
    }
    d.pages.reserve(page_elems.size());
    for (const XmlElement* pe : page_elems) {
        OfdPage page;
        page.id = pkg::attr(*pe, "ID").value_or("");
        if (auto loc = pkg::attr(*pe, "BaseLoc")) page.path = pkg::resolve_ref(d.doc_root_path, *loc);
        page.area = default_area;
        Result<XmlPtr> desc = page.path.empty() ? Result<XmlPtr>(XmlPtr{}) : parse_page_head(d.package, page.path);
        if (!desc.ok() || !*desc) {
            // The placeholder keeps its slot, so the positions of later pages do not shift. It has
            // the document's default area and no templates.
            spdlog::warn("OFD 页描述 {} 缺失或损坏，该页按空白页占位", page.path);
            page.area = default_area;
            d.pages.push_back(std::move(page));
            continue;
        }
        const XmlElement& proot = **desc;
        for (const auto& c : proot.children) {
            if (c->name == "PageRes") load_resource_file(d, pkg::resolve_ref(page.path, util::trim_ws(c->text)));
        }
        std::optional<PageArea> tpl_area;
        for (const auto& c : proot.children) {
            if (c->name != "Template") continue;
            auto tid = pkg::attr(*c, "TemplateID");
            if (!tid) continue;
            auto it = templates.find(*tid);
            if (it == templates.end()) continue;
            auto z = pkg::attr(*c, "ZOrder");
            // ZOrder on the page's reference wins over the one on the TemplatePage. A value other
            // than "Foreground" in some letter case, or none at all, leaves foreground false.
            bool fg = ieq_ascii(z ? *z : it->second.zorder, "Foreground");
            page.templates.push_back({it->second.path, fg});
            // Template parts are opened here only until one yields a usable box.
            if (!tpl_area) {
                auto troot = pkg::load_xml(d.package, it->second.path);
                if (troot.ok() && *troot) tpl_area = read_physical_box(pkg::child_element(**troot, "Area"));
            }
        }
        // The page's own Area comes first, then the template box, then the default already set.
        if (auto a = read_physical_box(pkg::child_element(proot, "Area"))) {
            page.area = *a;
        } else if (tpl_area) {
            page.area = *tpl_area;
        }
        d.pages.push_back(std::move(page));
    }
    load_annotations(d);
    return d;
}

Result<OfdDoc> reopen_document(const fs::path& path, const OfdDoc& d) {
    OfdDoc r;
    VORLA_TRY(r.package, pkg::open_package(path));
    // The pages, resources and annotations taken from d describe the package as it was when
    // loaded. If the tables differ, they may no longer fit the parts read through the new handle.
    if (r.package.by_name != d.package.by_name) return err("OFD 文件已变化");
    r.doc_root_path = d.doc_root_path;
    r.pages = d.pages;
    r.creator = d.creator;
    r.signatures_path = d.signatures_path;
    r.resources = d.resources;
    r.annotations = d.annotations;
    r.document_root = d.document_root;
    return r;
}

// Returns null for an unknown ID. The pointer refers into d.resources, so it must not be kept once
// the document is gone or the entry removed.
const OfdResource* find_resource(const OfdDoc& d, std::string_view id) {
    auto it = d.resources.find(std::string(util::trim_ws(id)));
    return it == d.resources.end() ? nullptr : &it->second;
}

const std::vector<XmlPtr>& page_annotations(const OfdDoc& d, const std::string& page_id) {
    // Static, so the returned reference stays valid for a page without annotations.
    static const std::vector<XmlPtr> kNone;
    auto it = d.annotations.find(page_id);
    return it == d.annotations.end() ? kNone : it->second;
}

OfdAttachment attachment_from_element(const XmlElement& e, const std::string& list_path) {
    std::string file = pkg::child_text(e, "FileLoc").value_or("");
    std::string name = pkg::attr(e, "Name").value_or(file);
    // Name "quote" with Format "pdf" becomes "quote.pdf"; a name that already has a dot leaves
    // Format unused. Without a Name, the FileLoc text stands in.
    if (name.find('.') == std::string::npos) {
        if (auto fmt = pkg::attr(e, "Format"); fmt && !fmt->empty()) name += "." + *fmt;
    }
    std::string seg = file;
    if (auto s = seg.find_last_of("/\\"); s != std::string::npos) seg = seg.substr(s + 1);
    auto dot = seg.rfind('.');
    // The stored file's extension has the last word: "quote.v2" stored as "Att/q.pdf" becomes
    // "quote.v2.pdf", while "quote.PDF" stays as it is because the comparison ignores case. This
    // matters because the save check takes the type from the end of the name.
    if (!seg.empty() && seg != ".." && dot != std::string::npos && dot != 0) {
        std::string ext = seg.substr(dot + 1);
        std::string suffix = "." + util::lower_ascii(ext);
        std::string lname = util::lower_ascii(name);
        if (lname.size() < suffix.size() || lname.compare(lname.size() - suffix.size(), suffix.size(), suffix) != 0) {
            name += "." + ext;
        }
    }
    return OfdAttachment{name, pkg::resolve_ref(list_path, file)};
}

std::vector<OfdAttachment> list_attachments(OfdDoc& d) {
    std::vector<OfdAttachment> out;
    auto t = pkg::child_text(*d.document_root, "Attachments");
    if (!t || t->empty()) return out;
    std::string list = pkg::resolve_ref(d.doc_root_path, *t);
    auto root = pkg::load_xml(d.package, list);
    if (!root.ok() || !*root) return out;
    for (const auto& a : (*root)->children) {
        // An entry dropped here takes no index, so positions count the kept ones.
        if (a->name != "Attachment" || !pkg::child_element(*a, "FileLoc")) continue;
        out.push_back(attachment_from_element(*a, list));
    }
    return out;
}

}  // namespace telka_desktop_lib::store::ofd::doc
