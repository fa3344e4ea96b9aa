/*
 * Streams a ZIP archive into an atomic file: begin_entry writes a local header with zeroed CRC and
 * sizes, add_chunk compresses data as it arrives, end_entry goes back to patch that header, and
 * finish appends the central directory and commits. Impl holds what these calls share: the file,
 * the records of closed entries, the one open entry and its zlib stream. Calls out of order return
 * an error. ZIP64 structures are added only when an offset or the entry count outgrows the classic
 * fields.
 */
#include "store/pkg/zip_writer.hpp"

#include <zlib.h>

#include <optional>

namespace telka_desktop_lib::store::pkg {

namespace {

constexpr uint16_t kDosTime = 0x0000;
constexpr uint16_t kDosDate = 0x0021;  // 1980-01-01
// ZIP keeps Unix permissions in the upper 16 bits of the external attributes; 0100000 marks a
// regular file.
constexpr uint32_t kUnixMode = 0100644u << 16;

// ZIP fields are little-endian: 0x0800 is appended as 00 08 whatever the host's byte order.
void put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, uint32_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
}
void put64(std::string& s, uint64_t v) {
    for (int k = 0; k < 8; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
}

bool is_ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

struct EntryRec {
    std::string name;
    uint32_t crc = 0;
    uint64_t csize = 0, usize = 0, offset = 0;
};

}  // namespace

// Stays at one heap address while the ZipWriter moves, which matters because zlib's internal state
// points back at zs.
struct ZipWriter::Impl {
    util::AtomicFile file;
    std::vector<EntryRec> entries;
    std::optional<EntryRec> cur;
    z_stream zs{};
    bool zs_live = false;
    std::string out;  // compressed bytes waiting to be written
    uint64_t final_size = 0;

    explicit Impl(util::AtomicFile f) : file(std::move(f)) {}
    ~Impl() {
        if (zs_live) deflateEnd(&zs);
    }

    // Runs deflate until this call has no more output, writing each piece to the file and counting
    // it in csize. Without Z_FINISH, an output buffer left partly empty means the input is used
    // up; with Z_FINISH only Z_STREAM_END ends the loop. cur must be set.
    Status pump(int flush, const uint8_t* in, std::size_t n) {
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = static_cast<uInt>(n);
        uint8_t buf[65536];
        do {
            zs.next_out = buf;
            zs.avail_out = sizeof buf;
            int rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR) return err("deflate failed");
            std::size_t have = sizeof buf - zs.avail_out;
            if (have) {
                VORLA_CHECK(file.write(std::string_view(reinterpret_cast<char*>(buf), have)));
                cur->csize += have;
            }
            if (flush == Z_FINISH && rc == Z_STREAM_END) break;
        } while (zs.avail_out == 0 || (flush == Z_FINISH));
        return {};
    }
};

ZipWriter::ZipWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

Result<ZipWriter> ZipWriter::create(const std::filesystem::path& target) {
    // A package carries the company's and the project's records: the owner's alone, as backups are.
    VORLA_TRY(auto f, util::AtomicFile::create(target, 0600));
    return ZipWriter(std::make_unique<Impl>(std::move(f)));
}

uint64_t ZipWriter::size() const { return impl_->final_size; }

Status ZipWriter::begin_entry(std::string_view name) {
    auto& m = *impl_;
    if (m.cur) return err("entry still open");
    EntryRec e;
    e.name = std::string(name);
    // Taken before the header is written, so it is the header's own position, which end_entry and
    // the central directory both need.
    e.offset = m.file.written();
    e.crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    std::string h;
    put32(h, 0x04034b50);
    put16(h, 20);
    put16(h, is_ascii(name) ? 0 : 0x0800);
    put16(h, 8);
    put16(h, kDosTime);
    put16(h, kDosDate);
    put32(h, 0);  // crc, sizes: filled in by end_entry
    put32(h, 0);
    put32(h, 0);
    put16(h, static_cast<uint16_t>(name.size()));
    put16(h, 0);
    h.append(name);
    VORLA_CHECK(m.file.write(h));
    m.zs = z_stream{};
    // Negative window bits give raw Deflate without the zlib wrapper, as ZIP requires.
    if (deflateInit2(&m.zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return err("deflate init failed");
    m.zs_live = true;
    m.cur = std::move(e);
    return {};
}

Status ZipWriter::add_chunk(std::string_view bytes) {
    auto& m = *impl_;
    if (!m.cur) return err("no entry open");
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        // zlib counts in uInt, so a chunk of 2.5 GiB goes through as 1, 1 and 0.5 GiB.
        std::size_t step = std::min<std::size_t>(left, 1u << 30);
        m.cur->crc = static_cast<uint32_t>(crc32(m.cur->crc, p, static_cast<uInt>(step)));
        m.cur->usize += step;
        VORLA_CHECK(m.pump(Z_NO_FLUSH, p, step));
        p += step;
        left -= step;
    }
    return {};
}

Status ZipWriter::end_entry() {
    auto& m = *impl_;
    if (!m.cur) return err("no entry open");
    VORLA_CHECK(m.pump(Z_FINISH, nullptr, 0));
    deflateEnd(&m.zs);
    m.zs_live = false;
    // Only offsets get ZIP64 fields, so sizes must fit 32 bits. On this error cur stays set, and
    // finish then refuses to commit.
    if (m.cur->usize > 0xFFFFFFFFull || m.cur->csize > 0xFFFFFFFFull)
        return err("条目 " + m.cur->name + " 超过 4 GB，无法写入");
    std::string patch;
    put32(patch, m.cur->crc);
    put32(patch, static_cast<uint32_t>(m.cur->csize));
    put32(patch, static_cast<uint32_t>(m.cur->usize));
    // The CRC sits 14 bytes into a local header (4 + 5 × 2), followed by the two sizes.
    VORLA_CHECK(m.file.pwrite(patch, m.cur->offset + 14));
    m.entries.push_back(std::move(*m.cur));
    m.cur.reset();
    return {};
}

Status ZipWriter::finish() {
    auto& m = *impl_;
    if (m.cur) return err("entry still open");
    const uint64_t cd_start = m.file.written();
    std::string cd;
    // 0xFFFF is itself the marker for "see the ZIP64 record", so 65,535 entries already need one.
    bool need64 = m.entries.size() >= 0xFFFF;
    for (const auto& e : m.entries) {
        bool off64 = e.offset >= 0xFFFFFFFFull;
        need64 = need64 || off64;
        put32(cd, 0x02014b50);
        put16(cd, (3 << 8) | (off64 ? 45 : 20));
        put16(cd, off64 ? 45 : 20);
        put16(cd, is_ascii(e.name) ? 0 : 0x0800);
        put16(cd, 8);
        put16(cd, kDosTime);
        put16(cd, kDosDate);
        put32(cd, e.crc);
        put32(cd, static_cast<uint32_t>(e.csize));
        put32(cd, static_cast<uint32_t>(e.usize));
        put16(cd, static_cast<uint16_t>(e.name.size()));
        // Extra field: 2 bytes of tag, 2 of length and the 8-byte offset make 12.
        put16(cd, off64 ? 12 : 0);
        put16(cd, 0);
        put16(cd, 0);
        put16(cd, 0);
        put32(cd, kUnixMode);
        put32(cd, off64 ? 0xFFFFFFFFu : static_cast<uint32_t>(e.offset));
        cd.append(e.name);
        if (off64) {
            put16(cd, 0x0001);
            put16(cd, 8);
            put64(cd, e.offset);
        }
    }
    VORLA_CHECK(m.file.write(cd));
    const uint64_t cd_size = cd.size();
    need64 = need64 || cd_start >= 0xFFFFFFFFull;
    std::string tail;
    if (need64) {
        const uint64_t z64_at = m.file.written();
        put32(tail, 0x06064b50);
        // Record length without its first 12 bytes: 2 + 2 + 4 + 4 + 4 × 8 = 44.
        put64(tail, 44);
        put16(tail, (3 << 8) | 45);
        put16(tail, 45);
        put32(tail, 0);
        put32(tail, 0);
        put64(tail, m.entries.size());
        put64(tail, m.entries.size());
        put64(tail, cd_size);
        put64(tail, cd_start);
        put32(tail, 0x07064b50);
        put32(tail, 0);
        put64(tail, z64_at);
        put32(tail, 1);
    }
    const auto n16 = static_cast<uint16_t>(std::min<std::size_t>(m.entries.size(), 0xFFFF));
    put32(tail, 0x06054b50);
    put16(tail, 0);
    put16(tail, 0);
    put16(tail, n16);
    put16(tail, n16);
    put32(tail, static_cast<uint32_t>(std::min<uint64_t>(cd_size, 0xFFFFFFFFull)));
    put32(tail, static_cast<uint32_t>(std::min<uint64_t>(cd_start, 0xFFFFFFFFull)));
    put16(tail, 0);
    VORLA_CHECK(m.file.write(tail));
    // size() reports 0 until this point.
    m.final_size = m.file.written();
    return m.file.commit();
}

}  // namespace telka_desktop_lib::store::pkg
