#include "store/reading/ofd_pdf_join.hpp"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace telka_desktop_lib::store::ofd::render {

namespace {

// Form and pattern resources nest; deeper than this is not what a painter wrote.
constexpr int kMaxResourceDepth = 16;

using FontMap = std::map<std::string, QPDFObjectHandle>;

FontMap page_fonts(QPDFObjectHandle page) {
    FontMap out;
    QPDFObjectHandle res = page.getKey("/Resources");
    if (!res.isDictionary()) return out;
    QPDFObjectHandle fonts = res.getKey("/Font");
    if (!fonts.isDictionary()) return out;
    for (const auto& k : fonts.getKeys()) out.emplace(k, fonts.getKey(k));
    return out;
}

std::string stream_bytes(QPDFObjectHandle s) {
    if (!s.isStream()) return {};
    auto buf = s.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
}

// What makes two font objects the same subset: the subset-tagged names (the tag
// is a digest of the glyph list), the widths and the text mapping.
std::string font_identity(QPDFObjectHandle f) {
    if (!f.isDictionary()) return {};
    std::string id = f.getKey("/BaseFont").unparse();
    id += '\n' + f.getKey("/Widths").unparseResolved();
    id += '\n' + f.getKey("/FirstChar").unparse();
    id += '\n' + stream_bytes(f.getKey("/ToUnicode"));
    QPDFObjectHandle desc = f.getKey("/DescendantFonts");
    if (desc.isArray()) {
        for (int i = 0; i < desc.getArrayNItems(); ++i) {
            QPDFObjectHandle d = desc.getArrayItem(i);
            if (!d.isDictionary()) continue;
            id += '\n' + d.getKey("/BaseFont").unparse();
            id += '\n' + d.getKey("/W").unparseResolved();
        }
    }
    return id;
}

// Points the font entries of `res` (and of the forms and patterns it holds)
// at the shared fonts; false when one names a font they lack.
bool share_fonts(QPDFObjectHandle res, const FontMap& shared, int depth, std::set<QPDFObjGen>& seen) {
    if (!res.isDictionary()) return true;
    if (depth > kMaxResourceDepth) return false;
    if (res.isIndirect() && !seen.insert(res.getObjGen()).second) return true;
    QPDFObjectHandle fonts = res.getKey("/Font");
    if (fonts.isDictionary()) {
        for (const auto& k : fonts.getKeys()) {
            auto it = shared.find(k);
            if (it == shared.end()) return false;
            fonts.replaceKey(k, it->second);
        }
    }
    for (const char* kind : {"/XObject", "/Pattern"}) {
        QPDFObjectHandle group = res.getKey(kind);
        if (!group.isDictionary()) continue;
        for (const auto& k : group.getKeys()) {
            QPDFObjectHandle x = group.getKey(k);
            QPDFObjectHandle dict = x.isStream() ? x.getDict() : x;
            if (!dict.isDictionary()) continue;
            if (!share_fonts(dict.getKey("/Resources"), shared, depth + 1, seen)) return false;
        }
    }
    return true;
}

// What makes two image streams one picture: their dictionaries (a soft mask
// by its own identity, the length left out) and their raw bytes.
std::string image_identity(QPDFObjectHandle img, int depth) {
    if (!img.isStream() || depth > 2) return {};
    QPDFObjectHandle dict = img.getDict();
    std::string id;
    for (const auto& k : dict.getKeys()) {
        if (k == "/Length") continue;
        QPDFObjectHandle v = dict.getKey(k);
        id += k;
        id += ' ';
        if (v.isStream()) {
            std::string inner = image_identity(v, depth + 1);
            if (inner.empty()) return {};
            id += std::to_string(inner.size()) + ':' + inner;
        } else {
            id += v.unparseResolved();
        }
        id += '\n';
    }
    id += stream_bytes(img);
    return id;
}

// Points the image entries of `res` (and of the forms and patterns it holds)
// at the first image of the same identity: a picture drawn by several painters
// is written once. `known` keeps, per identity, the image kept.
struct ImageBook {
    std::map<std::string, QPDFObjectHandle> by_identity;
    std::map<QPDFObjGen, QPDFObjectHandle> resolved;  // an image met before: where it points now
};

void share_images(QPDFObjectHandle res, ImageBook& book, int depth, std::set<QPDFObjGen>& seen) {
    if (!res.isDictionary() || depth > kMaxResourceDepth) return;
    if (res.isIndirect() && !seen.insert(res.getObjGen()).second) return;
    QPDFObjectHandle xobjects = res.getKey("/XObject");
    if (xobjects.isDictionary()) {
        for (const auto& k : xobjects.getKeys()) {
            QPDFObjectHandle x = xobjects.getKey(k);
            if (!x.isStream()) continue;
            QPDFObjectHandle dict = x.getDict();
            if (dict.getKey("/Subtype").isNameAndEquals("/Image")) {
                if (!x.isIndirect()) continue;
                auto at = book.resolved.find(x.getObjGen());
                if (at == book.resolved.end()) {
                    std::string id = image_identity(x, 0);
                    QPDFObjectHandle kept = x;
                    if (!id.empty()) kept = book.by_identity.emplace(std::move(id), x).first->second;
                    at = book.resolved.emplace(x.getObjGen(), kept).first;
                }
                if (at->second.getObjGen() != x.getObjGen()) xobjects.replaceKey(k, at->second);
            } else {
                share_images(dict.getKey("/Resources"), book, depth + 1, seen);
            }
        }
    }
    QPDFObjectHandle patterns = res.getKey("/Pattern");
    if (patterns.isDictionary()) {
        for (const auto& k : patterns.getKeys()) {
            QPDFObjectHandle pt = patterns.getKey(k);
            QPDFObjectHandle dict = pt.isStream() ? pt.getDict() : pt;
            if (dict.isDictionary()) share_images(dict.getKey("/Resources"), book, depth + 1, seen);
        }
    }
}

class SinkPipeline : public Pipeline {
public:
    SinkPipeline(JoinSink sink, void* closure) : Pipeline("join", nullptr), sink_(sink), closure_(closure) {}
    void write(unsigned char const* data, size_t len) override {
        if (len > 0 && !sink_(closure_, data, len)) throw std::runtime_error("写入中断");
    }
    void finish() override {}

private:
    JoinSink sink_;
    void* closure_;
};

}  // namespace

Status join_chunk_pdfs(const std::vector<std::string_view>& parts, JoinSink sink, void* closure) {
    if (parts.empty()) return err("没有可合并的分段");
    try {
        std::vector<std::unique_ptr<QPDF>> docs;
        for (size_t k = 0; k < parts.size(); ++k) {
            auto q = std::make_unique<QPDF>();
            q->setSuppressWarnings(true);
            std::string name = "part" + std::to_string(k);
            q->processMemoryFile(name.c_str(), parts[k].data(), parts[k].size());
            // A page keeps what it inherited from its page tree when it moves.
            q->pushInheritedAttributesToPage();
            docs.push_back(std::move(q));
        }
        QPDF& out = *docs[0];
        QPDFPageDocumentHelper out_pages(out);
        auto first = out_pages.getAllPages();
        if (first.empty()) return err("分段 1 没有页面");
        FontMap shared = page_fonts(first[0].getObjectHandle());
        std::map<std::string, std::string> identity;
        for (const auto& [name, f] : shared) identity.emplace(name, font_identity(f));
        out_pages.removePage(first[0]);
        ImageBook images;
        {
            std::set<QPDFObjGen> seen;
            for (auto& pg : out_pages.getAllPages()) share_images(pg.getObjectHandle().getKey("/Resources"), images, 0, seen);
        }
        for (size_t k = 1; k < docs.size(); ++k) {
            auto pages = QPDFPageDocumentHelper(*docs[k]).getAllPages();
            if (pages.empty()) return err("分段 " + std::to_string(k + 1) + " 没有页面");
            FontMap own = page_fonts(pages[0].getObjectHandle());
            if (own.size() != shared.size()) return err("分段 " + std::to_string(k + 1) + " 的字体与第一段不同");
            for (const auto& [name, f] : own) {
                auto it = identity.find(name);
                if (it == identity.end() || it->second != font_identity(f))
                    return err("分段 " + std::to_string(k + 1) + " 的字体 " + name + " 与第一段不同");
            }
            for (size_t i = 1; i < pages.size(); ++i) {
                out_pages.addPage(pages[i], false);
                QPDFObjectHandle added = out.getAllPages().back();
                std::set<QPDFObjGen> seen;
                if (!share_fonts(added.getKey("/Resources"), shared, 0, seen))
                    return err("分段 " + std::to_string(k + 1) + " 的页面用了第一段没有的字体");
                std::set<QPDFObjGen> seen_images;
                share_images(added.getKey("/Resources"), images, 0, seen_images);
            }
        }
        // The caller names the producer itself.
        out.getTrailer().removeKey("/Info");
        SinkPipeline pipe(sink, closure);
        QPDFWriter w(out);
        w.setOutputPipeline(&pipe);
        // The painters' streams are kept as they are: no decoding, no recompression.
        w.setDecodeLevel(qpdf_dl_none);
        w.setCompressStreams(false);
        w.setObjectStreamMode(qpdf_o_disable);
        w.write();
    } catch (const std::exception& e) {
        return err(std::string("合并分段失败：") + e.what());
    }
    return {};
}

}  // namespace telka_desktop_lib::store::ofd::render
