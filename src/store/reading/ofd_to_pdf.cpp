/*
 * Converts an OFD file to a PDF, writing to a part file that is renamed onto the target once it is
 * complete. The drawing code feeds bytes to drawing_write, which collects them in PdfOut; pass_on
 * renames the fonts in that buffer and out_write puts it on disk while tracking the offset and the
 * last bytes. append_producer reads the trailer from those last bytes, so it must run after the
 * final pass_on. Flush, sync and close follow before the rename.
 */
#include "store/reading/ofd_to_pdf.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "store/reading/part_file.hpp"
#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_render.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::to_pdf {

namespace {

constexpr std::string_view kProducer = "墨衡文枢 OFD 转 PDF";
constexpr size_t kTailKeep = 4096;

// The output file with the offset written so far and the last bytes, from
// which the closing trailer is read.
struct PdfOut {
    std::FILE* f = nullptr;
    uint64_t offset = 0;
    std::string tail;
    std::string error;
    // Bytes from the drawing not yet written: held back so that a font name
    // cut by a write boundary is renamed whole.
    std::string pending;
    std::map<std::string, size_t, std::less<>> font_names;
};

bool out_write(void* c, const unsigned char* data, size_t size) {
    auto* o = static_cast<PdfOut*>(c);
    // A short write leaves its cause in error, which ofd_to_pdf reports in preference to the error
    // of the drawing code.
    if (std::fwrite(data, 1, size, o->f) != size) {
        o->error = std::strerror(errno);
        return false;
    }
    o->offset += size;
    o->tail.append(reinterpret_cast<const char*>(data), size);
    // Trimming waits until the tail exceeds 8192 bytes and then cuts it to 4096, which avoids
    // moving the string on every write. Once that much has been written, at least the last 4096
    // bytes are at hand.
    if (o->tail.size() > 2 * kTailKeep) o->tail.erase(0, o->tail.size() - kTailKeep);
    return true;
}

bool name_delimiter(char ch) {
    return ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t' || ch == '\f' || ch == '\0' ||
           std::string_view("()<>[]{}/%").find(ch) != std::string_view::npos;
}

// The drawing library tags each embedded font with its own subset name; the
// files we write name them by their place in the document instead ("VORLA" +
// letter + "+F" + position), padded with blanks to the old length so that no
// byte offset moves. A name too short for its new one stays as it was.
constexpr size_t kNameHold = 512;

// Handles keys that start before limit, though their names may run on into the held-back bytes and
// are changed there in place. A key at or after limit waits for the next round, so no key is
// handled twice.
void rename_fonts(PdfOut& o, size_t limit) {
    static constexpr std::string_view kKeys[] = {"/BaseFont", "/FontName"};
    std::string& buf = o.pending;
    size_t pos = 0;
    while (true) {
        size_t at = std::string::npos;
        std::string_view key;
        for (auto k : kKeys) {
            size_t f = buf.find(k, pos);
            // npos is the largest size_t, so a key that is not found loses the comparison and the
            // nearer of the two wins.
            if (f < at) at = f, key = k;
        }
        if (at == std::string::npos || at >= limit) return;
        size_t i = at + key.size();
        while (i < buf.size() && (buf[i] == ' ' || buf[i] == '\r' || buf[i] == '\n' || buf[i] == '\t')) ++i;
        // The key may be followed by something other than a name, such as an object reference; the
        // search then moves on without touching it.
        if (i >= buf.size() || buf[i] != '/') {
            pos = at + 1;
            continue;
        }
        size_t j = i + 1;
        while (j < buf.size() && !name_delimiter(buf[j])) ++j;
        std::string old = buf.substr(i + 1, j - i - 1);
        // A name seen before keeps its number, so /BaseFont and /FontName of one font stay equal.
        // The first name gets 0, and a name too short to be replaced still uses up a number.
        auto [it, fresh] = o.font_names.try_emplace(old, o.font_names.size());
        std::string name = "VORLA";
        // The letter completes the six-letter tag that PDF expects before the plus sign. Number 0
        // gives VORLAA+F0, nine characters, so a 13-character name is padded with four blanks;
        // number 27 gives VORLAB+F27.
        name += static_cast<char>('A' + it->second % 26);
        name += "+F" + std::to_string(it->second);
        if (!old.empty() && name.size() <= old.size()) {
            name.append(old.size() - name.size(), ' ');
            buf.replace(i + 1, old.size(), name);
        }
        pos = j;
    }
}

// Writes what the drawing gave, all but the last few hundred bytes unless
// `final`, with the font names renamed.
bool pass_on(PdfOut& o, bool final) {
    // With 65536 bytes pending and final unset, 65024 are written and 512 stay behind.
    size_t limit = final ? o.pending.size() : (o.pending.size() > kNameHold ? o.pending.size() - kNameHold : 0);
    if (limit == 0) return true;
    rename_fonts(o, limit);
    bool ok = out_write(&o, reinterpret_cast<const unsigned char*>(o.pending.data()), limit);
    o.pending.erase(0, limit);
    return ok;
}

bool drawing_write(void* c, const unsigned char* data, size_t size) {
    auto* o = static_cast<PdfOut*>(c);
    o->pending.append(reinterpret_cast<const char*>(data), size);
    // Below 64 KiB the bytes are merely buffered, so true does not mean they are on disk; a write
    // error shows up at a later call or in the final pass_on.
    return o->pending.size() < 64 * 1024 || pass_on(*o, false);
}

// The unsigned number after the last `key` in `text`.
std::optional<uint64_t> number_after(std::string_view text, std::string_view key) {
    // The last occurrence counts, since the closing trailer stands at the end. "/Root 12 0 R"
    // gives 12. Stopping at 18 digits keeps the value within 64 bits.
    size_t at = text.rfind(key);
    if (at == std::string_view::npos) return std::nullopt;
    at += key.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
    uint64_t v = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 18) {
        v = v * 10 + static_cast<uint64_t>(text[at++] - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return v;
}

// A text as a PDF string in UTF-16BE with its byte order mark.
std::string utf16_hex(std::string_view text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out = "<FEFF";
    auto unit = [&](uint32_t u) {
        for (int s = 12; s >= 0; s -= 4) out += kHex[(u >> s) & 15];
    };
    for (size_t i = 0; i < text.size();) {
        char32_t c = util::utf8_next(text, i);
        // Code points above FFFF need a surrogate pair: U+1F600 less 0x10000 is F600, which gives
        // D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (static_cast<uint32_t>(c) >> 10));
            unit(0xDC00 + (static_cast<uint32_t>(c) & 0x3FF));
        } else {
            unit(static_cast<uint32_t>(c));
        }
    }
    return out + ">";
}

// The document information, naming only this producer, added as an update of
// the file: a new information object, its cross-reference and a trailer.
bool append_producer(PdfOut& o) {
    auto size = number_after(o.tail, "/Size");
    auto root = number_after(o.tail, "/Root");
    auto prev = number_after(o.tail, "startxref");
    // Without all three numbers nothing is written, and the caller goes on with the PDF as it was
    // drawn.
    if (!size || !root || !prev || *size == 0) return false;
    // /Size is one more than the highest object number, so it is the next free one: with /Size 40
    // the new object is 40 and the new /Size 41.
    uint64_t obj = *size;
    uint64_t obj_at = o.offset;
    std::string body = std::to_string(obj) + " 0 obj\n<< /Producer " + utf16_hex(kProducer) + " >>\nendobj\n";
    // Taken while body holds just the object, so it is the position at which the word xref will
    // start.
    uint64_t xref_at = obj_at + body.size();
    char entry[32];
    // A cross-reference entry must be exactly 20 bytes, which is why a blank precedes the line
    // feed.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(obj_at));
    body += "xref\n" + std::to_string(obj) + " 1\n" + entry;
    // /Prev leads to the earlier cross-reference, through which all old objects are still found.
    // /Root is repeated because readers start from this last trailer.
    body += "trailer\n<< /Size " + std::to_string(obj + 1) + " /Root " + std::to_string(*root) + " 0 R /Info " +
            std::to_string(obj) + " 0 R /Prev " + std::to_string(*prev) + " >>\nstartxref\n" +
            std::to_string(xref_at) + "\n%%EOF\n";
    return out_write(&o, reinterpret_cast<const unsigned char*>(body.data()), body.size());
}

}  // namespace

std::string missing_chars_note(uint64_t count, const std::vector<char32_t>& chars) {
    std::string sample;
    size_t n = 0;
    for (char32_t c : chars) {
        if (n == 12) break;
        if (n++) sample += ' ';
        // Private-use characters have no agreed shape, so they are shown by number, such as
        // U+E001. The sample stops at 12 characters, while count is given in full.
        if (c >= 0xE000 && c <= 0xF8FF) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
            sample += buf;
        } else {
            util::utf8_append(sample, c);
        }
    }
    return std::to_string(count) + " 个字找不到可用字体，未绘制（如：" + sample + "）";
}

Result<OfdToPdfReport> ofd_to_pdf(const fs::path& ofd, const fs::path& target) {
    VORLA_TRY(auto d, doc::load_document(ofd, doc::kMaxTenderPages));
    // Tested before the part file is created, so there is nothing to remove on this path.
    if (d.pages.empty()) return err("该 OFD 没有任何页面");

    auto part = part_file::open_part(target, "pdf.part");
    if (!part.ok()) return err("写 PDF 失败：" + part.error());
    auto [part_path, fd] = *part;
    // Every failure after this point goes through here, so no part file is left behind and an
    // existing target keeps its content.
    auto fail = [pp = part_path](std::string msg) -> Result<OfdToPdfReport> {
        std::error_code ec;
        fs::remove(pp, ec);
        return err(std::move(msg));
    };
    PdfOut out;
    out.f = ::fdopen(fd, "wb");
    if (!out.f) {
        // errno is saved before close can change it. The descriptor belongs to the stream only if
        // fdopen succeeds, so it is closed by hand here.
        std::string e = std::strerror(errno);
        ::close(fd);
        return fail("写 PDF 失败：" + e);
    }
    std::setvbuf(out.f, nullptr, _IOFBF, 8192);
    render::RenderLimits limits;
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto pages = render::write_pdf_pages_parallel(ofd, d, drawing_write, &out, limits,
                                                  render::pdf_painters_for(d.pages.size()));
    // The result of append_producer is ignored on purpose of the flow below: a trailer it could
    // not read is no failure, and a failed write has already set out.error.
    if (pages.ok() && pass_on(out, true)) append_producer(out);
    std::string werr = !pages.ok() ? (out.error.empty() ? pages.error() : out.error) : out.error;
    if (werr.empty() && std::fflush(out.f) != 0) werr = std::strerror(errno);
    if (werr.empty() && ::fsync(::fileno(out.f)) != 0) werr = std::strerror(errno);
    // The stream is closed even after an earlier error, but the first error is the one kept.
    // Syncing and closing before the rename means the target name is not given to data that failed
    // to reach the disk.
    if (std::fclose(out.f) != 0 && werr.empty()) werr = std::strerror(errno);
    if (!werr.empty()) return fail("写 PDF 失败：" + werr);
    std::error_code ec;
    fs::rename(part_path, target, ec);
    if (ec) return fail("写入 PDF 失败（目标文件可能正被占用）：" + ec.message());

    OfdToPdfReport rep;
    rep.fonts = std::move(pages->fonts);
    rep.skipped = std::move(pages->notes);
    rep.pages = pages->pages;
    rep.glyphs = pages->stats.glyphs;
    rep.paths = pages->stats.paths;
    rep.images = pages->stats.images;
    rep.seals = pages->seals;
    if (pages->stats.missing_chars > 0) {
        std::vector<char32_t> chars(pages->stats.missing_set.begin(), pages->stats.missing_set.end());
        rep.skipped.push_back(missing_chars_note(pages->stats.missing_chars, chars));
    }
    // Splits the failed images into those refused by the read limit and those that could not be
    // decoded: 5 failed with 3 over the limit gives notes for 3 and 2. The min keeps the
    // subtraction below from wrapping.
    const size_t unread = std::min(pages->stats.budget_images, pages->stats.failed_images);
    if (unread > 0) {
        rep.skipped.push_back(std::to_string(unread) + " 张图片超出 OFD 包的读取上限，未读出（" +
                              pages->stats.budget_error + "），未绘制");
    }
    if (pages->stats.failed_images > unread) {
        rep.skipped.push_back(std::to_string(pages->stats.failed_images - unread) +
                              " 张图片格式无法解码（或超过像素上限），未绘制");
    }
    return rep;
}

}  // namespace telka_desktop_lib::store::ofd::to_pdf
