// Writing the OFD package of a finished writer: the XML parts, images and
// subset fonts, through a temporary sibling that replaces the target only
// when complete.
#include <cctype>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "store/ofd/write.hpp"
#include "store/ofd/zip_writer.hpp"
#include "util/markup.hpp"
#include "util/parallel.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::ofd::write {

namespace {

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr const char* kNs = " xmlns:ofd=\"http://www.ofdspec.org/2016\"";
// Levels 0 to 31 of the outline are written and anything nested deeper is left out, which also
// bounds the recursion in `outline_xml`.
constexpr uint32_t kOutlineDepth = 32;
// Counts the entries of the whole tree together, not of one level: after the 10000th no further
// entry is written.
constexpr uint32_t kOutlineBudget = 10000;
constexpr unsigned kPackThreads = 8;

// Font resources that resolved to the same face, with the union of the characters they use. One
// subset is cut per group, so a family listed under several ids is embedded once. `label` is the
// family of the first resource found and names the group in the report.
struct FaceGroup {
    fontembed::FontFace face;
    std::vector<uint32_t> ids;
    std::string label;
    std::set<char32_t> chars;
};

// What embedding hands to the package: several ids in `file_of` may name the same file, while
// `files` holds each file once. An id absent from `file_of` has no embedded font, and `public_res`
// then writes it by name only.
struct Embedded {
    std::map<uint32_t, std::string> file_of;            // resource id -> file name
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<FontOutcome> report;
};

// Font files run to tens of megabytes: sized once and read in one go.
Result<std::string> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return err(std::strerror(errno));
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    if (ec) return err(ec.message());
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken would leave zero bytes at the end of the string,
    // so a short read is an error too.
    if (in.bad() || static_cast<uint64_t>(in.gcount()) != size) return err("读取中断");
    return bytes;
}

// Works in two passes: the first groups the font resources by face, the second cuts one subset for
// each group. A font that cannot be embedded gets a line in the report and the loop goes on, so a
// font problem here does not stop the document from being written.
Embedded embed_fonts(const OfdWriter& w) {
    Embedded out;
    std::vector<FontOutcome> refused;
    std::vector<FaceGroup> groups;
    for (const auto& f : w.fonts) {
        auto lk = w.font_lookups.find(f.id);
        if (lk == w.font_lookups.end()) continue;
        // The lookup holds either a face or the text of why there is none; that text goes into the
        // report as it stands.
        if (auto* reason = std::get_if<std::string>(&lk->second)) {
            refused.push_back({f.family, *reason, false});
            continue;
        }
        const auto& face = std::get<fontembed::FontFace>(lk->second);
        auto used = w.used_chars.find(f.id);
        auto g = std::find_if(groups.begin(), groups.end(), [&](const FaceGroup& x) { return x.face == face; });
        if (g == groups.end()) {
            groups.push_back({face, {}, f.family, {}});
            g = groups.end() - 1;
        }
        g->ids.push_back(f.id);
        if (used != w.used_chars.end()) g->chars.insert(used->second.begin(), used->second.end());
    }
    std::map<fs::path, Result<std::string>> cache;
    uint64_t total = 0;
    for (const auto& g : groups) {
        // No recorded characters means nothing to embed, and the group gets no line in the report
        // either.
        if (g.chars.empty()) continue;
        std::string_view bytes;
        // Bytes the caller holds come first; a null pointer in the map counts as not held and
        // falls through to the disk.
        if (auto held = w.font_files.find(g.face.font_path.string()); held != w.font_files.end() && held->second) {
            bytes = *held->second;
        } else {
            auto it = cache.find(g.face.font_path);
            // Keyed by path alone, so two faces of one collection file share a single read. A
            // failed read is kept as well and not tried again for the next face. `bytes` points
            // into this map, whose elements stay where they are when others are added.
            if (it == cache.end()) it = cache.emplace(g.face.font_path, read_file(g.face.font_path)).first;
            if (!it->second.ok()) {
                out.report.push_back({g.label, "读取字体文件失败：" + it->second.error(), false});
                continue;
            }
            bytes = *it->second;
        }
        auto sub = fontembed::subset_truetype(bytes, g.face.face_index, g.chars);
        if (!sub.ok()) {
            out.report.push_back({g.label, sub.error(), false});
            continue;
        }
        // Only subsets that were accepted count towards the total. One that would go over is
        // skipped rather than ending the loop, so a smaller font later in the list can still fit.
        if (total + sub->bytes.size() > fontembed::FONT_EMBED_BUDGET) {
            out.report.push_back({g.label, "嵌入字体总量超过上限", false});
            continue;
        }
        total += sub->bytes.size();
        // An id belongs to one group only, so its first id makes a unique name: a group with ids 3
        // and 7 is stored as font_3.ttf, and both ids point to it.
        std::string name = "font_" + std::to_string(g.ids.front()) + ".ttf";
        for (uint32_t id : g.ids) out.file_of[id] = name;
        // The division drops the remainder: a subset of 2047 bytes is reported as 1 KB.
        std::string detail = std::to_string(sub->glyph_count) + " 个字形，" + std::to_string(sub->bytes.size() / 1024) + " KB";
        if (!sub->missing_chars.empty())
            detail += "；" + std::to_string(sub->missing_chars.size()) + " 个字这款字体里没有";
        std::string stand_in;
        // One marked id is enough, since all ids of the group share this face and its outlines.
        if (std::any_of(g.ids.begin(), g.ids.end(), [&](uint32_t id) { return w.stand_ins.count(id) > 0; })) {
            stand_in = g.face.font_path.filename().string();
            detail += "；本机这款字体是 CFF 轮廓，以 " + stand_in + " 的字形嵌入";
        }
        out.report.push_back({g.label, detail, true, stand_in});
        out.files.emplace_back(name, std::move(sub->bytes));
    }
    // The report lists the fonts with no usable face first, then the outcome of each group in the
    // order the groups were formed.
    refused.insert(refused.end(), std::make_move_iterator(out.report.begin()), std::make_move_iterator(out.report.end()));
    out.report = std::move(refused);
    return out;
}

// The date is taken in the machine's local time zone. Ten characters and the terminator fit the
// buffer.
std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// A fresh id on each call, written without its hyphens (36 characters become 32), so writing the
// same pages twice gives two different documents.
std::string doc_id() {
    std::string u = util::uuid_v7();
    u.erase(std::remove(u.begin(), u.end(), '-'), u.end());
    return u;
}

std::string ofd_xml(const OfdWriter& w) {
    return std::string(kDecl) + "<ofd:OFD" + kNs +
           " DocType=\"OFD\" Version=\"1.0\"><ofd:DocBody><ofd:DocInfo><ofd:DocID>" + doc_id() +
           "</ofd:DocID><ofd:CreationDate>" + today() + "</ofd:CreationDate><ofd:Creator>" + util::escape_xml_attr(w.creator) +
           "</ofd:Creator></ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>";
}

// Needs at least one page, which `finish` checks beforehand. The first page's size stands as the
// document's page area; `page_xml` still writes each page's own size. `next_id` is the next unused
// number, so the highest id is one less: with `next_id` at 7, MaxUnitID is 6.
std::string document_xml(const OfdWriter& w) {
    const auto& first = w.pages.front();
    std::string o = std::string(kDecl) + "<ofd:Document" + kNs + "><ofd:CommonData><ofd:MaxUnitID>" +
                    std::to_string(w.next_id - 1) + "</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>0 0 " +
                    fmt_mm(first.width) + " " + fmt_mm(first.height) +
                    "</ofd:PhysicalBox></ofd:PageArea><ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
                    "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes></ofd:CommonData><ofd:Pages>";
    for (size_t i = 0; i < w.pages.size(); ++i) {
        // The location is built from the page's index, not its id, and must match the entry name
        // `finish` gives the same page.
        o += "<ofd:Page ID=\"" + std::to_string(w.pages[i].page_id) + "\" BaseLoc=\"Pages/Page_" + std::to_string(i) +
             "/Content.xml\"/>";
    }
    o += "</ofd:Pages>";
    std::string outline;
    uint32_t budget = kOutlineBudget;
    outline_xml(w.outline, w.pages, 0, budget, outline);
    // With no entries the Outlines element is left out altogether.
    if (!outline.empty()) o += "<ofd:Outlines>" + outline + "</ofd:Outlines>";
    o += "</ofd:Document>";
    return o;
}

// File names here are relative to the Res folder given as BaseLoc, so font_3.ttf is the package
// entry Doc_0/Res/font_3.ttf that `finish` adds.
std::string public_res(const OfdWriter& w, const Embedded& emb) {
    std::string o = std::string(kDecl) + "<ofd:Res" + kNs + " BaseLoc=\"Res\"";
    if (w.fonts.empty()) return o + "/>";
    o += "><ofd:Fonts>";
    for (const auto& f : w.fonts) {
        std::string fam = util::escape_xml_attr(f.family);
        o += "<ofd:Font ID=\"" + std::to_string(f.id) + "\" FontName=\"" + fam + "\" FamilyName=\"" + fam + "\"";
        if (f.bold) o += " Bold=\"true\"";
        if (f.italic) o += " Italic=\"true\"";
        if (auto it = emb.file_of.find(f.id); it != emb.file_of.end()) {
            o += "><ofd:FontFile>" + it->second + "</ofd:FontFile></ofd:Font>";
        } else {
            o += "/>";
        }
    }
    return o + "</ofd:Fonts></ofd:Res>";
}

// The media file name is put together from id and extension just as in `finish`; change both or
// neither, or the resource points to an entry that does not exist. Any extension other than "jpg"
// is declared as PNG.
std::string document_res(const OfdWriter& w) {
    std::string o = std::string(kDecl) + "<ofd:Res" + kNs + " BaseLoc=\"Res\"";
    if (w.images.empty()) return o + "/>";
    o += "><ofd:MultiMedias>";
    for (const auto& im : w.images) {
        o += "<ofd:MultiMedia ID=\"" + std::to_string(im.id) + "\" Type=\"Image\" Format=\"" +
             (im.ext == "jpg" ? "JPEG" : "PNG") + "\"><ofd:MediaFile>image_" + std::to_string(im.id) + "." +
             util::escape_xml_attr(im.ext) + "</ofd:MediaFile></ofd:MultiMedia>";
    }
    return o + "</ofd:MultiMedias></ofd:Res>";
}

std::string page_xml(const PageRecord& p, const std::vector<PageRecord>& pages) {
    std::string o = std::string(kDecl) + "<ofd:Page" + kNs + "><ofd:Area><ofd:PhysicalBox>0 0 " + fmt_mm(p.width) +
                    " " + fmt_mm(p.height) + "</ofd:PhysicalBox></ofd:Area><ofd:Content><ofd:Layer ID=\"" +
                    std::to_string(p.layer_id) + "\">";
    // The content is inserted unescaped, since it is already markup; text within it has to be
    // escaped by whoever builds it.
    o += p.content;
    o += "</ofd:Layer></ofd:Content>";
    std::string actions;
    for (const auto& l : p.links) {
        // A link whose target gives no action is dropped with its region, so no dead area is left
        // on the page.
        auto a = action_xml(l.target, pages);
        if (!a) continue;
        auto pt = [](double x, double y) { return fmt_mm(x) + " " + fmt_mm(y); };
        // The region is the link's rectangle drawn corner by corner: from (x0, y0) to (x1, y0),
        // (x1, y1), (x0, y1) and back to the start.
        actions += "<ofd:Action Event=\"CLICK\"><ofd:Region><ofd:Area Start=\"" + pt(l.x0, l.y0) +
                   "\"><ofd:Line Point1=\"" + pt(l.x1, l.y0) + "\"/><ofd:Line Point1=\"" + pt(l.x1, l.y1) +
                   "\"/><ofd:Line Point1=\"" + pt(l.x0, l.y1) + "\"/><ofd:Line Point1=\"" + pt(l.x0, l.y0) +
                   "\"/></ofd:Area></ofd:Region>" + *a + "</ofd:Action>";
    }
    if (!actions.empty()) o += "<ofd:Actions>" + actions + "</ofd:Actions>";
    return o + "</ofd:Page>";
}

}  // namespace

// Shared by page links and outline entries. No value means that the target is not to be linked: a
// scheme outside the list or a page index past the end.
std::optional<std::string> action_xml(const LinkTarget& t, const std::vector<PageRecord>& pages) {
    if (auto* u = std::get_if<UriTarget>(&t)) {
        // Only web and mail links become live regions; any other scheme
        // (javascript:, file:, ...) could run or open something on a click.
        std::string low = u->uri.substr(0, 8);
        for (auto& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (low.rfind("http://", 0) != 0 && low.rfind("https://", 0) != 0 && low.rfind("mailto:", 0) != 0)
            return std::nullopt;
        return "<ofd:URI URI=\"" + util::escape_xml_attr(u->uri) + "\"/>";
    }
    const auto& d = std::get<PageTarget>(t);
    if (d.page_index >= pages.size()) return std::nullopt;
    const auto& p = pages[d.page_index];
    // Keeps the destination on the page: on a page 210 wide, a left of 250 becomes 210 and one of
    // -5 becomes 0. The inner `max` holds the upper bound at zero or more, because `clamp` is
    // undefined when its bounds are reversed.
    double left = std::clamp(d.left, 0.0, std::max(p.width, 0.0));
    double top = std::clamp(d.top, 0.0, std::max(p.height, 0.0));
    return "<ofd:Goto><ofd:Dest Type=\"XYZ\" PageID=\"" + std::to_string(p.page_id) + "\" Left=\"" + fmt_mm(left) +
           "\" Top=\"" + fmt_mm(top) + "\"/></ofd:Goto>";
}

// Writes the list depth first, appending to `out`. `budget` is passed by reference so that all
// levels draw on the same count; once it is used up, the elements already open are still closed on
// the way back.
void outline_xml(const std::vector<OutlineEntry>& list, const std::vector<PageRecord>& pages, uint32_t depth,
                 uint32_t& budget, std::string& out) {
    if (depth >= kOutlineDepth) return;
    for (const auto& e : list) {
        if (budget == 0) return;
        --budget;
        out += "<ofd:OutlineElem Title=\"" + util::escape_xml_attr(e.title) + "\">";
        // An entry whose target is refused keeps its title and children and only loses the click
        // action.
        if (e.target) {
            if (auto a = action_xml(*e.target, pages))
                out += "<ofd:Actions><ofd:Action Event=\"CLICK\">" + *a + "</ofd:Action></ofd:Actions>";
        }
        outline_xml(e.children, pages, depth + 1, budget, out);
        out += "</ofd:OutlineElem>";
    }
}

Result<OfdWriteReport> finish(OfdWriter w, const fs::path& target) {
    // The page still being drawn is not in `pages` yet; it has to be moved there before links are
    // resolved, or a link to it would be out of range.
    if (w.current) {
        w.pages.push_back(std::move(*w.current));
        w.current.reset();
    }
    if (w.pages.empty()) return err("OFD 至少需要一页");
    Embedded emb;
    // Done before the temporary file is opened and before `public_res`, which needs the names in
    // `file_of`.
    if (w.embed_fonts_enabled) emb = embed_fonts(w);

    auto part = open_part(target, "ofd.part");
    if (!part.ok()) return err("创建 OFD 文件失败：" + part.error());
    auto [part_path, fd] = *part;
    // Removes the temporary file and passes the message on; the target has not been touched at any
    // point where this is called. The path is captured as a copy of its own because a structured
    // binding cannot be captured by name before C++20.
    auto fail = [&, pp = part_path](std::string msg) -> Result<OfdWriteReport> {
        std::error_code ec;
        fs::remove(pp, ec);
        return err(std::move(msg));
    };
    ZipWriter zip(fd);
    auto entry = [&](const std::string& name, std::string_view bytes) -> Status {
        auto st = zip.add(name, bytes);
        if (!st.ok()) return err("写 OFD 条目 " + name + " 失败：" + st.error());
        return {};
    };
    // From here on `st` keeps the first failure: each later step runs only while it is ok.
    Status st = entry("OFD.xml", ofd_xml(w));
    if (st.ok()) st = entry("Doc_0/Document.xml", document_xml(w));
    if (st.ok()) st = entry("Doc_0/PublicRes.xml", public_res(w, emb));
    if (st.ok()) st = entry("Doc_0/DocumentRes.xml", document_res(w));
    // Entries are made and deflated a batch at a time on several threads, then
    // stored in order: the same bytes as one by one. `make(k)` gives entry k's
    // packed bytes, `name(k)` its name.
    constexpr size_t kBatch = 32;
    std::vector<Result<PackedEntry>> packed;
    auto add_in_batches = [&](size_t count, const auto& make, const auto& name) {
        for (size_t from = 0; st.ok() && from < count; from += kBatch) {
            size_t n = std::min(kBatch, count - from);
            // Replaces the previous batch, so at most 32 packed entries are held at once: 70 pages
            // go through as 32, 32 and 6. Each thread writes only its own slot, which needs no
            // lock.
            packed.assign(n, Result<PackedEntry>(err("")));
            util::parallel_for(n, kPackThreads, [&](size_t k) {
                try {
                    packed[k] = make(from + k);
                } catch (const std::exception& e) {
                    // An exception becomes the error of its entry, so it is reported under the
                    // entry's name like any other failure.
                    packed[k] = err(e.what());
                }
            });
            // Only this loop, on the calling thread, touches the ZIP writer, and it goes by index,
            // so the order does not depend on which thread was done first.
            for (size_t k = 0; st.ok() && k < n; ++k) {
                const std::string entry_name = name(from + k);
                st = packed[k].ok() ? zip.add_packed(entry_name, *packed[k]) : Status(err(packed[k].error()));
                if (!st.ok()) st = err("写 OFD 条目 " + entry_name + " 失败：" + st.error());
            }
        }
    };
    add_in_batches(
        w.pages.size(), [&](size_t i) { return pack_entry(page_xml(w.pages[i], w.pages)); },
        [](size_t i) { return "Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml"; });
    // Pictures, then font files. Pictures are compressed already: deflating a
    // bid's photos the default way took a third of a PDF's conversion to OFD.
    const size_t pictures = w.images.size();
    // One index runs over both lists: with 3 pictures, 0 to 2 are pictures and 3 is the first font
    // file.
    auto is_picture = [&](size_t i) { return i < pictures; };
    add_in_batches(
        pictures + emb.files.size(),
        [&](size_t i) {
            if (!is_picture(i)) return pack_entry(emb.files[i - pictures].second);
            const auto& im = w.images[i];
            return pack_entry(im.bytes, im.ext == "jpg" || im.ext == "png");
        },
        [&](size_t i) {
            if (!is_picture(i)) return "Doc_0/Res/" + emb.files[i - pictures].first;
            return "Doc_0/Res/image_" + std::to_string(w.images[i].id) + "." + w.images[i].ext;
        });
    if (!st.ok()) {
        ::close(fd);
        return fail(st.error());
    }
    auto done = zip.finish();
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (done.ok() && ::fsync(fd) != 0) done = err(std::strerror(errno));
    // The descriptor is closed whatever happened before, but an earlier error is kept as the one
    // to report.
    if (::close(fd) != 0 && done.ok()) done = err(std::strerror(errno));
    if (!done.ok()) return fail("写 OFD 失败：" + done.error());
    std::error_code ec;
    // The temporary file is a sibling of the target, so this stays on one file system and replaces
    // an existing target in one step.
    fs::rename(part_path, target, ec);
    if (ec) return fail("写入 OFD 失败（目标文件可能正被占用）：" + ec.message());
    // With embedding off, the list of fonts is empty.
    return OfdWriteReport{std::move(emb.report)};
}

}  // namespace telka_desktop_lib::store::ofd::write
