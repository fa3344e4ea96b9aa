#include "store/reading/page_spill.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "json/json_write.hpp"
#include "store/reading/page_workers.hpp"

namespace telka_desktop_lib::store::extract {

namespace {

constexpr uint64_t kInMemory = UINT64_MAX;
constexpr uint64_t kMissing = UINT64_MAX - 1;

}  // namespace

PageSpill::PageSpill(uint32_t pages)
    : file_(std::tmpfile()), metas_(pages), offset_(pages, kMissing), length_(pages, 0), memory_(pages) {}

PageSpill::~PageSpill() {
    if (file_) std::fclose(file_);
}

bool PageSpill::put(PageOutcome&& po, const layout::LayoutOptions& sw) {
    uint32_t page = po.raw.page;
    if (page == 0 || page > metas_.size() || offset_[page - 1] != kMissing) return false;
    size_t i = page - 1;
    metas_[i] = page_meta(po.raw, po.layout ? &*po.layout : nullptr, sw);
    po.warnings.clear();  // logged when the page was read
    buf_.clear();
    encode_page(po, buf_);
    if (file_ && ::fseeko(file_, static_cast<off_t>(end_), SEEK_SET) == 0 &&
        std::fwrite(buf_.data(), 1, buf_.size(), file_) == buf_.size()) {
        offset_[i] = end_;
        length_[i] = static_cast<uint32_t>(buf_.size());
        end_ += buf_.size();
    } else {
        // No room on the temporary disk: this page stays in memory.
        offset_[i] = kInMemory;
        memory_[i] = buf_;
    }
    if (buf_.capacity() > (1u << 20)) std::string().swap(buf_);
    return true;
}

bool PageSpill::has(uint32_t page) const { return page >= 1 && page <= metas_.size() && offset_[page - 1] != kMissing; }

bool PageSpill::get(size_t i, PageOutcome& out) {
    if (i >= metas_.size() || offset_[i] == kMissing) return false;
    if (offset_[i] == kInMemory) {
        bool ok = decode_page(memory_[i], out);
        std::string().swap(memory_[i]);
        return ok;
    }
    buf_.resize(length_[i]);
    if (::fseeko(file_, static_cast<off_t>(offset_[i]), SEEK_SET) != 0) return false;
    if (std::fread(buf_.data(), 1, buf_.size(), file_) != buf_.size()) return false;
    bool ok = decode_page(buf_, out);
    if (buf_.capacity() > (1u << 20)) std::string().swap(buf_);
    return ok;
}

AssembledPages::AssembledPages(size_t in_memory_bytes) : in_memory_bytes_(in_memory_bytes) {}

AssembledPages::~AssembledPages() {
    if (file_) std::fclose(file_);
}

namespace {

template <class T>
void put_num(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Writes at the end offset and flushes at once, so that what went in is in the
// file whatever happens to the next write.
bool write_at(std::FILE* f, uint64_t at, std::string_view data) {
    return ::fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0 &&
           std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0;
}

}  // namespace

bool AssembledPages::to_file() {
    file_ = std::tmpfile();
    if (file_ && write_at(file_, 0, memory_)) {
        std::string().swap(memory_);
        return true;
    }
    if (file_) std::fclose(file_);
    file_ = nullptr;
    no_file_ = true;
    return false;
}

bool AssembledPages::to_memory() {
    // Read past the stream, whose buffer may still hold bytes it could not write.
    memory_.resize(end_);
    bool back = true;
    for (uint64_t got = 0; back && got < end_;) {
        ssize_t n = ::pread(::fileno(file_), memory_.data() + got, end_ - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        back = n > 0;
        if (back) got += static_cast<uint64_t>(n);
    }
    std::fclose(file_);
    file_ = nullptr;
    no_file_ = true;
    return back;
}

// A record: page, character count, text length and text, then the JSON form (the rest).
Status AssembledPages::put(const ExtractedPage& page) {
    buf_.clear();
    put_num<uint32_t>(buf_, page.page);
    put_num<uint64_t>(buf_, page.char_count);
    put_num<uint64_t>(buf_, page.text.size());
    buf_ += page.text;
    put_num<uint64_t>(buf_, page.wraps.size());
    buf_ += page.wraps;
    const size_t json_at = buf_.size();
    ipc::json::Writer w;
    ipc::json::write_value(w, page);
    buf_ += w.text();
    const uint64_t json_len = buf_.size() - json_at;
    if (file_ && !write_at(file_, end_, buf_)) {
        // No room on the temporary disk: the records kept so far and the rest go to memory.
        if (!to_memory()) return err("暂存第 " + std::to_string(page.page) + " 页的抽取结果失败");
    }
    if (!file_) {
        memory_ += buf_;
        if (!no_file_ && memory_.size() > in_memory_bytes_) (void)to_file();
    }
    offset_.push_back(end_);
    end_ += buf_.size();
    length_.push_back(buf_.size());
    json_bytes_ += json_len;
    if (buf_.capacity() > (1u << 20)) std::string().swap(buf_);
    return {};
}

void AssembledPages::clear() {
    offset_.clear();
    length_.clear();
    std::string().swap(memory_);
    end_ = 0;
    json_bytes_ = 0;
}

bool AssembledPages::get(size_t i, ExtractedPage& page, std::string& json) {
    if (i >= offset_.size()) return false;
    std::string_view rec;
    if (file_) {
        buf_.resize(length_[i]);
        if (::fseeko(file_, static_cast<off_t>(offset_[i]), SEEK_SET) != 0) return false;
        if (std::fread(buf_.data(), 1, buf_.size(), file_) != buf_.size()) return false;
        rec = buf_;
    } else {
        if (offset_[i] + length_[i] > memory_.size()) return false;
        rec = std::string_view(memory_).substr(offset_[i], length_[i]);
    }
    constexpr size_t head = sizeof(uint32_t) + 2 * sizeof(uint64_t);
    if (rec.size() < head) return false;
    uint64_t text_len = 0;
    std::memcpy(&page.page, rec.data(), sizeof(uint32_t));
    std::memcpy(&page.char_count, rec.data() + sizeof(uint32_t), sizeof(uint64_t));
    std::memcpy(&text_len, rec.data() + sizeof(uint32_t) + sizeof(uint64_t), sizeof(uint64_t));
    if (text_len > rec.size() - head) return false;
    page.text.assign(rec.substr(head, text_len));
    size_t at = head + text_len;
    uint64_t wraps_len = 0;
    if (rec.size() - at < sizeof(uint64_t)) return false;
    std::memcpy(&wraps_len, rec.data() + at, sizeof(uint64_t));
    at += sizeof(uint64_t);
    if (wraps_len > rec.size() - at) return false;
    page.wraps.assign(rec.substr(at, wraps_len));
    json.assign(rec.substr(at + wraps_len));
    if (buf_.capacity() > (1u << 20)) std::string().swap(buf_);
    return true;
}

Result<ExtractedDoc> assemble_spilled(const std::string& kind, uint32_t page_count, PageSpill& spill,
                                      const layout::LayoutOptions& sw, const PageSink* sink) {
    PageOutcome cur;
    return assemble_pages_from(kind, page_count, spill.metas(), sw,
                               [&](size_t i, std::string& text, const layout::PageLayout*& L) {
                                   if (!spill.get(i, cur)) return false;
                                   L = cur.layout ? &*cur.layout : nullptr;
                                   if (!L) text = std::move(cur.raw.text);
                                   return true;
                               },
                               sink);
}

}  // namespace telka_desktop_lib::store::extract
