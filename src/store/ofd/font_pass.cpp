// The font pass over an OFD written by another program: the installed faces
// its text uses are subset, stored in the package and named by FontFile
// children added to the resource XML as text edits; every other byte of the
// package stays as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "store/ofd/fontembed.hpp"
#include "store/ofd/write.hpp"
#include "store/ofd/zip_writer.hpp"
#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_package.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::fontembed {

namespace {

// Returns the first attribute whose name matches exactly, as a copy. An absent attribute gives
// nullopt, so callers can tell it from one that is present but empty.
std::optional<std::string> attr_of(const pkg::XmlElement& e, std::string_view name) {
    for (const auto& [k, v] : e.attributes)
        if (k == name) return v;
    return std::nullopt;
}

// Keeps the trailing slash: "Doc_0/Res.xml" gives "Doc_0/". A path with no slash gives an empty
// string, which stands for the package root.
std::string dir_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads the whole file in binary. An empty file comes back as an empty string, not an error;
// subset_truetype then refuses it because it is shorter than 12 bytes.
Result<std::string> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return err(std::strerror(errno));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return err("读取中断");
    return ss.str();
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of the markup that starts at `lt` (one past its last character),
// honouring comments, CDATA, processing instructions and quoted values.
size_t markup_end(std::string_view x, size_t lt) {
    // Finds the closing mark after `lt` and returns the position just past it, or npos if the
    // construct is never closed.
    auto until = [&](std::string_view close) -> size_t {
        size_t at = x.find(close, lt + 1);
        return at == std::string_view::npos ? std::string_view::npos : at + close.size();
    };
    if (x.substr(lt, 4) == "<!--") return until("-->");
    if (x.substr(lt, 9) == "<![CDATA[") return until("]]>");
    if (x.substr(lt, 2) == "<?") return until("?>");
    // Holds the quote character while inside a value. In <Font FontName="a>b"/> the first '>' is
    // skipped because it is quoted, and only the last one ends the tag.
    char quote = 0;
    for (size_t i = lt + 1; i < x.size(); ++i) {
        char c = x[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    // Unterminated markup. insert_font_files turns this npos into an error instead of editing a
    // tag whose end is unknown.
    return std::string_view::npos;
}

}  // namespace

// Walks the page tree in document order and resolves each BaseLoc against `part`. Duplicates are
// kept here; embed_fonts_in_ofd drops them when it loads the pages.
void collect_page_paths(const pkg::XmlElement& e, const std::string& part, std::vector<std::string>& pages, int depth) {
    // Bounds the recursion so that a deeply nested tree cannot exhaust the stack; anything deeper
    // is ignored.
    if (depth > 32) return;
    for (const auto& c : e.children) {
        if (c->name == "Page") {
            if (auto b = attr_of(*c, "BaseLoc")) pages.push_back(pkg::resolve_ref(part, *b));
        }
        collect_page_paths(*c, part, pages, depth + 1);
    }
}

// Gathers, for each font ID, the set of characters drawn with it. The caller passes the same
// `usage` for every page, so the sets grow across the whole document.
void collect_font_usage(const pkg::XmlElement& e, FontUsage& usage, int depth) {
    if (depth > 64) return;
    if (e.name == "TextObject") {
        if (auto f = attr_of(e, "Font")) {
            // The trimmed ID is the key and must be trimmed the same way where resources are
            // matched later. operator[] creates the entry even when no TextCode follows, so an ID
            // can exist with an empty set.
            auto& set = usage[std::string(util::trim_ws(*f))];
            for (const auto& c : e.children) {
                if (c->name != "TextCode") continue;
                size_t i = 0;
                while (i < c->text.size()) {
                    char32_t ch = util::utf8_next(c->text, i);
                    // White space is not collected, so a font used only for blanks keeps an empty
                    // set and is never requested.
                    if (!util::is_white_space(ch)) set.insert(ch);
                }
            }
        }
    }
    for (const auto& c : e.children) collect_font_usage(*c, usage, depth + 1);
}

// Joins requests that resolved to the same face, so that one subset serves them all. If two Font
// elements find the same face with characters {A,B} and {B,C}, the result is one entry with two
// sites and {A,B,C}. The label comes from the first request, and entries keep the order in which
// faces first appear.
std::pair<std::vector<MergedFontRequest>, std::vector<FontOutcome>> merge_font_requests(
    const std::vector<FontRequest>& requests) {
    std::vector<MergedFontRequest> merged;
    std::vector<FontOutcome> failed;
    for (const auto& r : requests) {
        // The lookup holds either a face or the reason none was found. Reasons become failed
        // outcomes at once and are not merged, so two failing fonts give two outcomes.
        if (auto* why = std::get_if<std::string>(&r.lookup)) {
            failed.push_back({r.label, *why, false});
            continue;
        }
        const auto& face = std::get<FontFace>(r.lookup);
        auto it = std::find_if(merged.begin(), merged.end(), [&](const MergedFontRequest& m) { return m.face == face; });
        if (it == merged.end()) {
            merged.push_back({face, {}, r.label, {}});
            // push_back may move the vector's storage, so the iterator is taken again before it is
            // used.
            it = merged.end() - 1;
        }
        it->sites.push_back(r.site);
        it->chars.insert(r.chars.begin(), r.chars.end());
    }
    return {std::move(merged), std::move(failed)};
}

// Subsets each merged face and appends an outcome for each one that has characters. A failure
// affects only its own face; the loop goes on with the next, so the returned list can be shorter
// than `merged`.
std::vector<EmbeddedFontFile> embed_fonts(const std::vector<MergedFontRequest>& merged, std::vector<FontOutcome>& outcomes,
                                          uint64_t budget) {
    std::vector<EmbeddedFontFile> out;
    // Keyed by path because several faces can live in one collection file. A failed read is cached
    // too, so the file is not tried again and each face in it reports the same error.
    std::map<fs::path, Result<std::string>> cache;
    uint64_t total = 0;
    for (const auto& m : merged) {
        if (m.chars.empty()) continue;
        auto it = cache.find(m.face.font_path);
        if (it == cache.end()) it = cache.emplace(m.face.font_path, slurp(m.face.font_path)).first;
        if (!it->second.ok()) {
            outcomes.push_back({m.label, "读取字体文件失败：" + it->second.error(), false});
            continue;
        }
        auto sub = subset_truetype(*it->second, m.face.face_index, m.chars);
        if (!sub.ok()) {
            outcomes.push_back({m.label, sub.error(), false});
            continue;
        }
        // The budget counts subset bytes, not source file sizes, and a refused subset adds nothing
        // to the total. With a budget of 100 and 60 used, a subset of 50 is refused, while a later
        // one of 40 still fits exactly.
        if (total + sub->bytes.size() > budget) {
            outcomes.push_back({m.label, "嵌入字体总量超过上限", false});
            continue;
        }
        total += sub->bytes.size();
        // The size is a whole-number division, so a subset under 1024 bytes shows as 0 KB. The
        // text is built before the bytes are moved into `out`.
        std::string detail = std::to_string(sub->glyph_count) + " 个字形，" + std::to_string(sub->bytes.size() / 1024) + " KB";
        // Characters the face lacks are only noted in the detail; the outcome still counts as a
        // success.
        if (!sub->missing_chars.empty()) detail += "；" + std::to_string(sub->missing_chars.size()) + " 个字这款字体里没有";
        outcomes.push_back({m.label, detail, true});
        out.push_back({m.sites, std::move(sub->bytes)});
    }
    return out;
}

// Applies each (font ID, file name) edit to the text itself, so that everything outside the
// insertion keeps its exact bytes. Each edit scans from the start again because the previous one
// shifted all later positions. One ID that cannot be found fails the whole call, and no partly
// edited text is returned.
Result<std::string> insert_font_files(std::string_view xml, const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string text(xml);
    for (const auto& [id, file] : edits) {
        // The attribute is compared as literal text, in both quoting styles.
        std::string dq = "ID=\"" + id + "\"", sq = "ID='" + id + "'";
        size_t pos = 0;
        bool done = false;
        while (!done) {
            size_t lt = text.find('<', pos);
            size_t gt = lt == std::string::npos ? std::string::npos : markup_end(text, lt);
            if (lt == std::string::npos || gt == std::string::npos)
                return err("资源文件里找不到 ID=" + id + " 的 Font 元素");
            // Moves past this markup before any `continue`, so the scan always advances. A comment
            // or CDATA section is stepped over as a whole, and a Font written inside one is never
            // edited.
            pos = gt;
            std::string_view content(text.data() + lt + 1, gt - 1 - (lt + 1));
            if (content.empty() || content[0] == '/' || content[0] == '!' || content[0] == '?') continue;
            size_t name_end = 0;
            while (name_end < content.size() && !is_space(content[name_end]) && content[name_end] != '/') ++name_end;
            std::string_view name = content.substr(0, name_end);
            // Compares the local name only, so both Font and ofd:Font match, while Fonts and
            // FontFile do not.
            size_t colon = name.rfind(':');
            std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
            if (local != "Font") continue;
            bool found = false;
            size_t i = name_end;
            while (i < content.size() && !found) {
                while (i < content.size() && is_space(content[i])) ++i;
                size_t start = i;
                char quote = 0;
                // Spaces inside quotes do not split a token. In FontName='x ID="3"' the whole
                // attribute is one token, so the inner text is not taken for a real ID.
                while (i < content.size() && (quote || !is_space(content[i]))) {
                    if (quote) {
                        if (content[i] == quote) quote = 0;
                    } else if (content[i] == '"' || content[i] == '\'') {
                        quote = content[i];
                    }
                    ++i;
                }
                std::string_view tok = content.substr(start, i - start);
                while (!tok.empty() && tok.back() == '/') tok.remove_suffix(1);
                // The whole token has to match: ID="3" is found neither in ID="31" nor in
                // BaseID="3". Trailing slashes were removed above so that the last attribute of
                // <Font ID="3"/> still matches.
                found = tok == dq || tok == sq;
            }
            if (!found) continue;
            // Removing the four letters of "Font" leaves the prefix with its colon, "ofd:" or
            // nothing, so the new element uses the same namespace as its parent. It is copied now
            // because `name` and `content` are views into `text`, which the edit changes.
            std::string prefix(name.substr(0, name.size() - 4));
            std::string add = "<" + prefix + "FontFile>" + util::escape_xml_attr(file) + "</" + prefix + "FontFile>";
            std::string_view trimmed = content;
            while (!trimmed.empty() && is_space(trimmed.back())) trimmed.remove_suffix(1);
            if (!trimmed.empty() && trimmed.back() == '/') {
                // Turns a self-closing element into an open one. For <Font ID="3"/> at position 0
                // the content has 12 characters, so the slash is at 12 and `gt` is 14; the two
                // characters "/>" become ">", the FontFile element and "</Font>".
                size_t slash = lt + 1 + trimmed.size() - 1;
                text.replace(slash, gt - slash, ">" + add + "</" + std::string(name) + ">");
            } else {
                // The element already has a separate end tag, so FontFile goes in right after the
                // start tag, as its first child.
                text.insert(gt, add);
            }
            done = true;
        }
    }
    return text;
}

std::string not_utf8_note(const std::string& res_file) { return "资源文件 " + res_file + " 不是 UTF-8，未补嵌字体"; }

// Builds a complete new package beside the original and renames it into place at the end. Until
// that rename the original is only read, so a failure at any earlier step leaves it as it was.
Status rewrite_package(const fs::path& ofd, const std::map<std::string, std::string>& replacements,
                       const std::vector<std::pair<std::string, std::string>>& new_files) {
    int src = ::open(ofd.c_str(), O_RDONLY | O_CLOEXEC);
    if (src < 0) return err("打开 OFD 失败：" + std::string(std::strerror(errno)));
    // Closes the source on every return path. The descriptor must stay open through the copy loop,
    // which reads unchanged entries from it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } src_closer{src};
    struct stat st {};
    if (::fstat(src, &st) != 0) return err("读取 OFD 失败：" + std::string(std::strerror(errno)));
    auto entries = read_zip_directory(src, static_cast<uint64_t>(st.st_size), pkg::kMaxPackageEntries);
    if (!entries.ok()) return err("读取 OFD 失败：" + entries.error());

    // Which entry each replacement lands on: the exact normalised name, else
    // the same name without regard to case, as the package reader finds parts.
    std::map<std::string, size_t> exact, folded;
    // emplace keeps the first entry when two names are equal or differ only in case, so a
    // replacement lands on the earliest of them.
    for (size_t i = 0; i < entries->size(); ++i) {
        std::string n = pkg::normalize_path(pkg::decode_entry_name((*entries)[i].name));
        exact.emplace(n, i);
        folded.emplace(pkg::unicode_lower(n), i);
    }
    std::map<size_t, const std::string*> replace_at;
    for (const auto& [key, bytes] : replacements) {
        if (auto e = exact.find(key); e != exact.end()) replace_at[e->second] = &bytes;
        else if (auto f = folded.find(pkg::unicode_lower(key)); f != folded.end()) replace_at[f->second] = &bytes;
    }

    // A temporary sibling of our own: two passes over one file never share it.
    fs::path part;
    int fd = -1;
    // For a.ofd the names tried are a.ofd.embed.part, a.1.ofd.embed.part and so on. The file sits
    // in the same directory as the target, which keeps the final rename within one directory.
    for (int k = 0; k < 1000 && fd < 0; ++k) {
        part = ofd;
        std::string suffix = k == 0 ? "ofd.embed.part" : std::to_string(k) + ".ofd.embed.part";
        if (part.has_extension()) part.replace_extension(suffix);
        else part += "." + suffix;
        // O_EXCL makes creation fail if the name exists, so a file left by another pass is never
        // overwritten. EEXIST moves on to the next number; any other error ends the attempt.
        fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return err("创建临时文件失败：" + std::string(std::strerror(errno)));
    }
    if (fd < 0) return err("创建临时文件失败：" + std::string(std::strerror(EEXIST)));
    // Common exit for failures once the temporary file exists. It closes the descriptor if that is
    // still open and removes the file; an error from the removal is ignored so that the first
    // message is the one reported.
    auto fail = [&](std::string msg) -> Status {
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        fs::remove(part, ec);
        return err(std::move(msg));
    };
    ZipWriter zip(fd);
    size_t count = 0;
    for (size_t i = 0; i < entries->size(); ++i) {
        const auto& e = (*entries)[i];
        if (auto it = replace_at.find(i); it != replace_at.end()) {
            // Entries keep their order, and a replaced one keeps the name stored in the directory,
            // not the normalised key used to find it.
            auto s = zip.add(e.name, *it->second);
            if (!s.ok()) return fail("写 OFD 条目失败：" + s.error());
            ++count;
        } else {
            auto s = zip.add_copied(e, src);
            if (!s.ok()) return fail("拷贝 OFD 条目失败：" + s.error());
        }
    }
    // Counts the replacements really written. A key that matched no entry, or two keys that landed
    // on the same entry, leaves the count short, and the package is discarded.
    if (count != replacements.size()) return fail("要修改的资源文件在包里没找全");
    for (const auto& [path, bytes] : new_files) {
        auto s = zip.add(path, bytes);
        if (!s.ok()) return fail("写字体文件失败：" + s.error());
    }
    auto done = zip.finish();
    // Flushes the data to disk before the rename, so that a crash cannot leave the final name
    // pointing at contents that were never written.
    if (done.ok() && ::fsync(fd) != 0) done = err(std::strerror(errno));
    int rc = ::close(fd);
    // Marks the descriptor as closed, even when close reported an error, so that `fail` does not
    // close it a second time.
    fd = -1;
    if (rc != 0 && done.ok()) done = err(std::strerror(errno));
    if (!done.ok()) return fail("写 OFD 失败：" + done.error());
    // The new package must read back before it replaces the file.
    auto check = doc::load_document(part, doc::kMaxTenderPages);
    if (!check.ok()) return fail("写 OFD 失败：" + check.error());
    std::error_code ec;
    fs::rename(part, ofd, ec);
    if (ec) return fail("替换 OFD 失败（文件可能正被占用）：" + ec.message());
    return {};
}

// Collects the characters used per font, finds installed faces for fonts without a FontFile, and
// rewrites the package. An error means the file was not replaced; fonts that merely could not be
// embedded are reported in the outcomes instead.
Result<std::vector<FontOutcome>> embed_fonts_in_ofd(const fs::path& ofd, const SystemFontIndex* index) {
    VORLA_TRY(auto package, pkg::open_package(ofd));
    VORLA_TRY(auto root, pkg::load_xml(package, "OFD.xml"));
    if (!root) return err("OFD 缺少 OFD.xml");
    const pkg::XmlElement* body = pkg::child_element(*root, "DocBody");
    if (!body) return err("OFD.xml 缺少 DocBody");
    // A document that names a signature part is left untouched and gives an empty outcome list,
    // since changing signed content could invalidate the signature.
    if (auto sig = pkg::child_element(*body, "Signatures"); sig && !util::is_blank(sig->text))
        return std::vector<FontOutcome>{};
    const pkg::XmlElement* doc_root = pkg::child_element(*body, "DocRoot");
    if (!doc_root || util::is_blank(doc_root->text)) return err("OFD.xml 缺少 DocRoot");
    std::string doc_path = pkg::resolve_ref("OFD.xml", doc_root->text);
    VORLA_TRY(auto document, pkg::load_xml(package, doc_path));
    if (!document) return err("OFD 文档根文件不存在");

    // Pages: templates first, then the page tree.
    std::vector<std::string> pages;
    std::vector<std::string> resources;
    if (auto common = pkg::child_element(*document, "CommonData")) {
        for (const auto& c : common->children) {
            if (c->name == "TemplatePage") {
                if (auto b = attr_of(*c, "BaseLoc")) pages.push_back(pkg::resolve_ref(doc_path, *b));
            } else if (c->name == "PublicRes" || c->name == "DocumentRes") {
                std::string t(util::trim_ws(c->text));
                if (!t.empty()) resources.push_back(pkg::resolve_ref(doc_path, t));
            }
        }
    }
    if (auto p = pkg::child_element(*document, "Pages")) collect_page_paths(*p, doc_path, pages, 0);
    FontUsage usage;
    std::set<std::string> seen;
    for (const auto& page : pages) {
        // A template or page listed twice is loaded once.
        if (!seen.insert(page).second) continue;
        auto parsed = pkg::load_xml(package, page);
        // A page that cannot be loaded is skipped and does not stop the pass.
        if (!parsed.ok() || !*parsed) continue;
        for (const auto& c : (*parsed)->children) {
            // Page resources are resolved against the page's own path, unlike the document
            // resources above, which use the document root file.
            if (c->name == "PageRes") {
                std::string t(util::trim_ws(c->text));
                if (!t.empty()) resources.push_back(pkg::resolve_ref(page, t));
            }
        }
        collect_font_usage(**parsed, usage, 0);
    }
    // Sorting first lets `unique` remove every duplicate. A resource visited twice would request
    // its fonts twice and put two FontFile children into the same Font.
    std::sort(resources.begin(), resources.end());
    resources.erase(std::unique(resources.begin(), resources.end()), resources.end());

    const SystemFontIndex& idx = index ? *index : system_font_index();
    std::vector<FontRequest> requests;
    for (const auto& res : resources) {
        auto parsed = pkg::load_xml(package, res);
        if (!parsed.ok() || !*parsed) continue;
        const auto& r = **parsed;
        // The base directory is the resource file's own, unless the root element's BaseLoc names
        // another one relative to it.
        std::string base = dir_of(res);
        if (auto b = attr_of(r, "BaseLoc"); b && !util::is_blank(*b)) base = pkg::resolve_in_dir(base, *b);
        for (const auto& fonts : r.children) {
            if (fonts->name != "Fonts") continue;
            for (const auto& f : fonts->children) {
                if (f->name != "Font") continue;
                auto id = attr_of(*f, "ID");
                // A Font without an ID cannot be referred to by text, and one that already has a
                // FontFile keeps it.
                if (!id || pkg::child_element(*f, "FontFile")) continue;
                std::string key(util::trim_ws(*id));
                auto used = usage.find(key);
                if (used == usage.end() || used->second.empty()) continue;
                std::string family = attr_of(*f, "FamilyName").value_or("");
                if (util::is_blank(family)) family.clear();
                std::string font_name = attr_of(*f, "FontName").value_or("");
                std::string label = !family.empty() ? family : (!util::is_blank(font_name) ? font_name : "");
                // Bold and Italic count only when the attribute is exactly "true"; an absent
                // attribute compares unequal and means false.
                FontRequest req{{res, base, key}, label,
                                find_font_in(idx, {family, font_name}, attr_of(*f, "Bold") == std::optional<std::string>("true"),
                                             attr_of(*f, "Italic") == std::optional<std::string>("true")),
                                used->second};
                requests.push_back(std::move(req));
            }
        }
    }
    auto [merged, outcomes] = merge_font_requests(requests);
    auto files = embed_fonts(merged, outcomes);
    // With nothing to embed, the package is not rewritten, but the reasons collected so far are
    // still returned.
    if (files.empty()) return outcomes;

    // Names: vorla_font_<id>_<k>.ttf, k bumped past any name the package has.
    std::set<std::string> taken;
    for (const auto& [lower, name] : package.by_lower) taken.insert(lower);
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> edits;
    std::vector<std::pair<std::string, std::string>> new_files;
    size_t k = 0;
    for (auto& f : files) {
        const auto& first = f.sites.front();
        std::string name, path;
        // `k` carries on from one file to the next. Fonts with IDs 5 and 8 get vorla_font_5_0.ttf
        // and vorla_font_8_1.ttf if both names are free; a taken name, compared in lower case,
        // raises k until one is free.
        for (;; ++k) {
            name = "vorla_font_" + first.font_id + "_" + std::to_string(k) + ".ttf";
            path = pkg::resolve_in_dir(first.base_dir, name);
            if (!taken.count(pkg::unicode_lower(path))) break;
        }
        taken.insert(pkg::unicode_lower(path));
        ++k;
        for (const auto& s : f.sites) edits[s.res_file].emplace_back(s.font_id, name);
        new_files.emplace_back(path, std::move(f.bytes));
    }
    // All edits are made and checked in memory first, so a problem in one resource file ends the
    // pass before anything is written.
    std::map<std::string, std::string> replacements;
    for (const auto& [res, list] : edits) {
        auto bytes = pkg::read_part(package, res);
        if (!bytes.ok()) return bytes.take_err();
        if (!*bytes) return err("找不到资源文件 " + res);
        // The insertion works on raw bytes and adds UTF-8 text, so a resource in another encoding
        // is refused.
        if (!util::utf8_valid(**bytes)) return err(not_utf8_note(res));
        VORLA_TRY(std::string edited, insert_font_files(**bytes, list));
        // Parses the edited text again to confirm that the text edit left well-formed XML.
        auto check = pkg::parse_xml(edited);
        if (!check.ok()) return err(res + ": " + check.error());
        replacements.emplace(res, std::move(edited));
    }
    package = pkg::OfdPackage{};  // release the file before it is replaced
    VORLA_CHECK(rewrite_package(ofd, replacements, new_files));
    return outcomes;
}

}  // namespace telka_desktop_lib::store::ofd::fontembed
