#include "store/reading/page_spill.hpp"

#include <sys/types.h>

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

Result<ExtractedDoc> assemble_spilled(const std::string& kind, uint32_t page_count, PageSpill& spill,
                                      const layout::LayoutOptions& sw) {
    PageOutcome cur;
    return assemble_pages_from(kind, page_count, spill.metas(), sw,
                               [&](size_t i, std::string& text, const layout::PageLayout*& L) {
                                   if (!spill.get(i, cur)) return false;
                                   L = cur.layout ? &*cur.layout : nullptr;
                                   if (!L) text = std::move(cur.raw.text);
                                   return true;
                               });
}

}  // namespace telka_desktop_lib::store::extract
