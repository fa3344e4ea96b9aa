/*
 * Writes ZIP archives to a descriptor and reads the directory of existing ones. Bytes are deflated
 * by `pack_entry`, which touches no writer state, then go through `local_header` and `put` into a
 * buffer that `flush` empties to the file. `written_` counts the bytes handed to `put` and
 * supplies the offsets in the directory, so the descriptor has to start at the beginning of an
 * empty file. `finish` must come last, as it writes the directory from the entries gathered so
 * far. `read_zip_directory` yields entries that `add_copied` can take over without inflating them.
 */
#include "store/ofd/zip_writer.hpp"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <algorithm>

namespace telka_desktop_lib::store::ofd {

namespace {

constexpr size_t kBuffer = 8192;
constexpr uint16_t kDosDate = 0x0021;  // 1980-01-01
constexpr uint16_t kDosTime = 0;

// Writes the low 16 bits and drops the rest, so callers check the range first. Low byte first:
// 0x04034b50 through `le32` gives the bytes 50 4B 03 04.
void le16(std::string& o, uint32_t v) {
    o.push_back(static_cast<char>(v & 0xFF));
    o.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void le32(std::string& o, uint32_t v) {
    le16(o, v & 0xFFFF);
    le16(o, v >> 16);
}

Result<std::string> deflate_raw(std::string_view in, int strategy) {
    z_stream z{};
    // Negative window bits ask for raw Deflate data without the zlib header and checksum, which is
    // the form ZIP stores.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        return err("压缩初始化失败");
    // `deflateBound` gives the largest size the result can have, so a single call with Z_FINISH
    // completes and no output loop is needed.
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    // zlib counts in 32 bits here; the size limit in `pack_entry` keeps this cast from cutting the
    // length.
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    size_t n = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return err("压缩失败");
    out.resize(n);
    return out;
}

}  // namespace

// `write` may take only part of the buffer, so the loop goes on from where it stopped. The buffer
// is cleared only once all of it is out.
Status ZipWriter::flush() {
    size_t done = 0;
    while (done < buf_.size()) {
        ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return err(std::strerror(errno));
        done += static_cast<size_t>(n);
    }
    buf_.clear();
    return {};
}

// The buffer never grows past 8192 bytes: 10000 bytes put into an empty one cause one flush, and
// 1808 stay behind for the next call or `finish`.
Status ZipWriter::put(std::string_view b) {
    while (!b.empty()) {
        size_t room = kBuffer - buf_.size();
        size_t take = std::min(room, b.size());
        buf_.append(b.substr(0, take));
        b.remove_prefix(take);
        if (buf_.size() >= kBuffer) VORLA_CHECK(flush());
    }
    return {};
}

Result<PackedEntry> pack_entry(std::string_view bytes, bool compressed_already) {
    // Stays just below the 32-bit maximum, because 0xFFFFFFFF in a size field marks a ZIP64 entry.
    if (bytes.size() > 0xFFFFFFF0u) return err("条目过大");
    PackedEntry p;
    VORLA_TRY(p.packed, deflate_raw(bytes, compressed_already ? Z_RLE : Z_DEFAULT_STRATEGY));
    p.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    p.usize = bytes.size();
    return p;
}

Status ZipWriter::add(std::string_view name, std::string_view bytes, bool compressed_already) {
    if (bytes.size() > 0xFFFFFFF0u || name.size() > 0xFFFF) return err("条目过大");
    VORLA_TRY(PackedEntry p, pack_entry(bytes, compressed_already));
    return add_packed(name, p);
}

Status ZipWriter::add_packed(std::string_view name, const PackedEntry& p) {
    if (p.usize > 0xFFFFFFF0u || name.size() > 0xFFFF) return err("条目过大");
    const std::string& packed = p.packed;
    StoredEntry e;
    e.name = std::string(name);
    e.made_by = 0x031E;  // Unix, 3.0
    e.flags = 0x0800;    // names are UTF-8
    // Deflate, always: `packed` has to come from `pack_entry`, even for pictures, which differ
    // only in the strategy used.
    e.method = 8;
    e.time = kDosTime;
    e.date = kDosDate;
    e.crc = p.crc;
    e.csize = packed.size();
    e.usize = p.usize;
    // The Unix mode sits in the upper 16 bits: a regular file, readable by all and writable by its
    // owner.
    e.external_attrs = 0100644u << 16;
    VORLA_CHECK(local_header(e));
    VORLA_CHECK(put(packed));
    written_ += packed.size();
    return {};
}

Status ZipWriter::local_header(const StoredEntry& e) {
    if (written_ > 0xFFFFFFF0u || e.csize > 0xFFFFFFF0u || e.usize > 0xFFFFFFF0u) return err("包过大");
    std::string h;
    le32(h, 0x04034b50);
    le16(h, e.needed);
    // An entry copied from another archive may have this bit set; its sizes and checksum are known
    // by now, so they go in the header and the bit must be cleared.
    le16(h, e.flags & ~0x0008u);  // sizes are in the header, no data descriptor
    le16(h, e.method);
    le16(h, e.time);
    le16(h, e.date);
    le32(h, e.crc);
    le32(h, static_cast<uint32_t>(e.csize));
    le32(h, static_cast<uint32_t>(e.usize));
    le16(h, static_cast<uint32_t>(e.name.size()));
    le16(h, static_cast<uint32_t>(e.local_extra.size()));
    h += e.name;
    h += e.local_extra;
    // The offset is taken before `written_` moves past the header, as the directory has to point
    // to the header's first byte.
    entries_.push_back({e, written_});
    VORLA_CHECK(put(h));
    written_ += h.size();
    return {};
}

Status ZipWriter::add_copied(const StoredEntry& e, int src_fd) {
    VORLA_CHECK(local_header(e));
    std::string chunk;
    uint64_t left = e.csize, at = e.data_offset;
    while (left > 0) {
        size_t take = static_cast<size_t>(std::min<uint64_t>(left, 65536));
        chunk.resize(take);
        ssize_t n = ::pread(src_fd, chunk.data(), take, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the source ended before `csize` bytes were read; without this check the loop
        // would never end.
        if (n <= 0) return err(n < 0 ? std::strerror(errno) : "条目数据不完整");
        VORLA_CHECK(put(std::string_view(chunk.data(), static_cast<size_t>(n))));
        left -= static_cast<uint64_t>(n);
        at += static_cast<uint64_t>(n);
    }
    written_ += e.csize;
    return {};
}

Status ZipWriter::finish() {
    uint64_t cd_start = written_;
    std::string cd;
    for (const auto& [e, offset] : entries_) {
        le32(cd, 0x02014b50);
        le16(cd, e.made_by);
        le16(cd, e.needed);
        // The same bit is cleared as in the local header, so that the two descriptions of an entry
        // agree.
        le16(cd, e.flags & ~0x0008u);
        le16(cd, e.method);
        le16(cd, e.time);
        le16(cd, e.date);
        le32(cd, e.crc);
        le32(cd, static_cast<uint32_t>(e.csize));
        le32(cd, static_cast<uint32_t>(e.usize));
        le16(cd, static_cast<uint32_t>(e.name.size()));
        le16(cd, static_cast<uint32_t>(e.central_extra.size()));
        le16(cd, static_cast<uint32_t>(e.comment.size()));
        le16(cd, 0);
        le16(cd, e.internal_attrs);
        le32(cd, e.external_attrs);
        le32(cd, static_cast<uint32_t>(offset));
        cd += e.name;
        cd += e.central_extra;
        cd += e.comment;
    }
    if (entries_.size() > 0xFFFF || cd_start + cd.size() > 0xFFFFFFF0u) return err("包过大");
    // Taken before the end record is appended to the same string, since the size must cover the
    // directory alone.
    uint32_t dir_size = static_cast<uint32_t>(cd.size());
    le32(cd, 0x06054b50);
    le16(cd, 0);
    le16(cd, 0);
    le16(cd, static_cast<uint32_t>(entries_.size()));
    le16(cd, static_cast<uint32_t>(entries_.size()));
    le32(cd, dir_size);
    le32(cd, static_cast<uint32_t>(cd_start));
    le16(cd, 0);
    VORLA_CHECK(put(cd));
    written_ += cd.size();
    // The tail of the archive may still be in the buffer; without this flush the file would lack
    // its end record.
    return flush();
}

namespace {

uint16_t rd16le(std::string_view s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
uint32_t rd32le(std::string_view s, size_t at) { return rd16le(s, at) | (uint32_t{rd16le(s, at + 2)} << 16); }

// Reads exactly `n` bytes or fails, the end of the file included. `pread` leaves the descriptor's
// own position unchanged.
bool pread_exact(int fd, uint64_t at, size_t n, std::string& out) {
    out.assign(n, '\0');
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

}  // namespace

Result<std::vector<StoredEntry>> read_zip_directory(int fd, uint64_t size, size_t max_entries) {
    if (size < 22) return err("不是 ZIP 文件");
    // The end record is 22 bytes plus a comment of at most 65535, so it must begin within this
    // stretch.
    uint64_t tail_len = std::min<uint64_t>(size, 22 + 65535);
    std::string tail;
    if (!pread_exact(fd, size - tail_len, static_cast<size_t>(tail_len), tail)) return err(std::strerror(errno));
    size_t eocd = std::string::npos;
    // Searches backwards from the last place where a whole record fits; in a tail of 100 bytes the
    // first position tried is 78.
    for (size_t i = tail.size() - 22 + 1; i-- > 0;) {
        if (rd32le(tail, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd == std::string::npos) return err("找不到 ZIP 目录");
    uint32_t count = rd16le(tail, eocd + 10), cd_size = rd32le(tail, eocd + 12), cd_off = rd32le(tail, eocd + 16);
    if (count == 0xFFFF || cd_off == 0xFFFFFFFFu) return err("不支持 ZIP64");
    if (count > max_entries) return err("条目过多");
    // Widened to 64 bits before adding, as two 32-bit values could wrap round and pass the test.
    if (uint64_t{cd_off} + cd_size > size) return err("ZIP 目录越界");
    std::string cd;
    if (!pread_exact(fd, cd_off, cd_size, cd)) return err(std::strerror(errno));
    std::vector<StoredEntry> out;
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // 46 bytes is the fixed part of a directory record; name, extra field and comment follow
        // it with the lengths read below.
        if (at + 46 > cd.size() || rd32le(cd, at) != 0x02014b50) return err("ZIP 目录损坏");
        StoredEntry e;
        e.made_by = rd16le(cd, at + 4);
        e.needed = rd16le(cd, at + 6);
        e.flags = rd16le(cd, at + 8);
        e.method = rd16le(cd, at + 10);
        e.time = rd16le(cd, at + 12);
        e.date = rd16le(cd, at + 14);
        e.crc = rd32le(cd, at + 16);
        e.csize = rd32le(cd, at + 20);
        e.usize = rd32le(cd, at + 24);
        size_t nlen = rd16le(cd, at + 28), xlen = rd16le(cd, at + 30), clen = rd16le(cd, at + 32);
        e.internal_attrs = rd16le(cd, at + 36);
        e.external_attrs = rd32le(cd, at + 38);
        uint64_t local = rd32le(cd, at + 42);
        if (at + 46 + nlen + xlen + clen > cd.size()) return err("ZIP 目录损坏");
        if (e.csize == 0xFFFFFFFFu || e.usize == 0xFFFFFFFFu || local == 0xFFFFFFFFu) return err("不支持 ZIP64");
        e.name = cd.substr(at + 46, nlen);
        e.central_extra = cd.substr(at + 46 + nlen, xlen);
        e.comment = cd.substr(at + 46 + nlen + xlen, clen);
        at += 46 + nlen + xlen + clen;
        std::string lh;
        if (local + 30 > size || !pread_exact(fd, local, 30, lh) || rd32le(lh, 0) != 0x04034b50)
            return err("ZIP 条目头损坏");
        // The local header has lengths of its own, and its extra field may differ from the
        // directory's, so the start of the data is worked out from these.
        size_t lnlen = rd16le(lh, 26), lxlen = rd16le(lh, 28);
        if (local + 30 + lnlen + lxlen > size || !pread_exact(fd, local + 30 + lnlen, lxlen, e.local_extra))
            return err("ZIP 条目头损坏");
        e.data_offset = local + 30 + lnlen + lxlen;
        if (e.data_offset + e.csize > size) return err("ZIP 条目越界");
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace telka_desktop_lib::store::ofd
