#include "support/dwg_maker.hpp"

#include <iconv.h>

#include <cstring>
#include <stdexcept>

namespace vorla_test {

namespace {

void put32(DwgBytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void put64(DwgBytes& b, size_t at, uint64_t v) {
    if (b.size() < at + 8) b.resize(at + 8);
    for (int k = 0; k < 8; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void append32(DwgBytes& b, uint32_t v) { put32(b, b.size(), v); }
void append64(DwgBytes& b, uint64_t v) { put64(b, b.size(), v); }

DwgBytes convert(const std::string& utf8, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    std::string in = utf8;
    DwgBytes out(in.size() * 4 + 8);
    char* ip = in.data();
    size_t il = in.size();
    char* op = reinterpret_cast<char*>(out.data());
    size_t ol = out.size();
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
        iconv_close(cd);
        throw std::runtime_error("iconv");
    }
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

DwgBytes system_page(uint32_t type, const DwgBytes& data, bool compressed) {
    DwgBytes payload = compressed ? compress_literal(data) : data;
    DwgBytes p;
    append32(p, type);
    append32(p, static_cast<uint32_t>(data.size()));
    append32(p, static_cast<uint32_t>(payload.size()));
    append32(p, compressed ? 2 : 0);
    append32(p, 0);
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

}  // namespace

DwgBytes gbk_bytes(const std::string& utf8) { return convert(utf8, "GBK"); }
DwgBytes utf16le_bytes(const std::string& utf8) { return convert(utf8, "UTF-16LE"); }

DwgBytes compress_literal(const DwgBytes& data) {
    DwgBytes out;
    if (data.size() < 4) throw std::runtime_error("literal run needs 4 bytes or more");
    size_t l = data.size() - 3;
    if (l <= 15) {
        out.push_back(static_cast<uint8_t>(l));
    } else {
        out.push_back(0);
        l -= 15;
        while (l > 255) {
            out.push_back(0);
            l -= 255;
        }
        out.push_back(static_cast<uint8_t>(l));
    }
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0x11);
    return out;
}

DwgBytes make_dwg(const DwgSpec& spec) {
    DwgBytes file(0x100, 0);
    std::memcpy(file.data(), spec.version.data(), std::min<size_t>(6, spec.version.size()));

    // Pages from 0x100 in page-map order: data pages 1..n, then the section map.
    struct Entry { int32_t number; uint32_t size; };
    std::vector<Entry> entries;
    std::vector<std::pair<uint32_t, uint64_t>> object_pages;  // number, start offset
    uint32_t number = 1;
    for (size_t off = 0; off < spec.objects.size(); off += spec.page_size) {
        size_t len = std::min(spec.page_size, spec.objects.size() - off);
        DwgBytes raw(spec.objects.begin() + off, spec.objects.begin() + off + len);
        DwgBytes data = spec.compressed && raw.size() >= 4 ? compress_literal(raw) : raw;
        uint64_t addr = file.size();
        uint32_t mask = 0x4164536B ^ static_cast<uint32_t>(addr);
        uint32_t words[8] = {0x4163043B, 1, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(raw.size()),
                             static_cast<uint32_t>(off), 0, 0, 0};
        for (uint32_t w : words) append32(file, w ^ mask);
        file.insert(file.end(), data.begin(), data.end());
        uint32_t page_bytes = static_cast<uint32_t>(file.size() - addr);
        entries.push_back({static_cast<int32_t>(number), page_bytes});
        object_pages.emplace_back(number, off);
        ++number;
        if (spec.gap_entry && entries.size() == 1) {
            // A gap of 64 bytes: counted in the running address, no page number.
            file.resize(file.size() + 64, 0);
            entries.push_back({-1, 64});
        }
    }
    bool compress_pages = spec.compressed;
    // The section map.
    DwgBytes smap;
    uint32_t sections = spec.extra_section_first ? 2 : 1;
    append32(smap, sections);
    smap.resize(20, 0);
    auto add_desc = [&](const std::string& name, uint64_t size, const std::vector<std::pair<uint32_t, uint64_t>>& pages) {
        size_t at = smap.size();
        smap.resize(at + 96, 0);
        put64(smap, at, size);
        put32(smap, at + 8, static_cast<uint32_t>(pages.size()));
        put32(smap, at + 12, static_cast<uint32_t>(spec.page_size));
        put32(smap, at + 20, compress_pages ? 2 : 1);
        std::memcpy(smap.data() + at + 32, name.data(), std::min<size_t>(63, name.size()));
        for (const auto& [n, start] : pages) {
            size_t e = smap.size();
            smap.resize(e + 16, 0);
            put32(smap, e, n);
            put64(smap, e + 8, start);
        }
    };
    if (spec.extra_section_first) add_desc("AcDb:Header", 0, {{999, 0}});
    add_desc(spec.section_name, spec.objects.size(), object_pages);
    uint32_t smap_number = number++;
    uint64_t smap_addr = file.size();
    DwgBytes sp = system_page(0x4163003B, smap, compress_pages);
    file.insert(file.end(), sp.begin(), sp.end());
    entries.push_back({static_cast<int32_t>(smap_number), static_cast<uint32_t>(file.size() - smap_addr)});

    // The page map.
    DwgBytes pmap;
    for (const auto& e : entries) {
        append32(pmap, static_cast<uint32_t>(e.number));
        append32(pmap, e.size);
        if (e.number < 0) pmap.resize(pmap.size() + 16, 0);
    }
    uint64_t pmap_addr = file.size();
    DwgBytes pp = system_page(0x41630E3B, pmap, compress_pages);
    file.insert(file.end(), pp.begin(), pp.end());

    // The header, scrambled.
    uint8_t header[108] = {};
    std::memcpy(header, "AcFssFcAJMB", 11);
    DwgBytes h(header, header + 108);
    put64(h, 0x54, pmap_addr - 0x100);
    put32(h, 0x5C, smap_number);
    uint32_t seed = 1;
    for (size_t i = 0; i < 108; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        file[0x80 + i] = h[i] ^ static_cast<uint8_t>((seed >> 16) & 0xFF);
    }
    return file;
}

}  // namespace vorla_test
