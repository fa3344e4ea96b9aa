/*
 * Checks SM2 signatures and supplies what that needs: a DER reader, the SM3 digest and curve
 * arithmetic on OpenSSL big numbers. The DER part turns bytes into a tree of nodes that the search
 * and text helpers walk. sm2_verify ties the parts together: it takes r and s raw or through
 * parse_der, hashes the signer data and the message with SM3, and compares the outcome of two
 * point multiplications with r. Malformed input gives nullopt or false.
 */
#include "store/reading/ofd_gm.hpp"

#include <openssl/bn.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::gm {

// ---- DER ----

std::optional<std::pair<DerNode, size_t>> parse_tlv(std::string_view b, int depth, uint32_t& budget) {
    // The budget is passed by reference through the whole recursion, so it limits the nodes of the
    // entire tree, while depth limits the nesting. Each call spends one unit, even if it then
    // fails.
    if (depth > kMaxDerDepth || budget == 0) return std::nullopt;
    --budget;
    if (b.empty()) return std::nullopt;
    uint8_t tag = static_cast<uint8_t>(b[0]);
    // Low five bits all set announce a tag number that goes on in further bytes, a form not
    // supported here.
    if ((tag & 0x1F) == 0x1F) return std::nullopt;
    if (b.size() < 2) return std::nullopt;
    uint8_t L = static_cast<uint8_t>(b[1]);
    uint64_t len = 0;
    size_t header = 2;
    if (L < 0x80) {
        len = L;
    } else {
        size_t k = L & 0x7F;
        // k = 0 would be the indefinite length, which DER does not allow, and more than four
        // length bytes are refused. Example: 82 01 00 after the tag gives k = 2, len = 256 and
        // header = 4.
        if (k < 1 || k > 4 || k > b.size() - 2) return std::nullopt;
        for (size_t i = 0; i < k; ++i) len = (len << 8) | static_cast<uint8_t>(b[2 + i]);
        header = 2 + k;
    }
    // header never exceeds b.size() here, so the subtraction cannot wrap around.
    if (len > b.size() - header) return std::nullopt;
    size_t total = header + static_cast<size_t>(len);
    DerNode n;
    n.tag = tag;
    n.raw = b.substr(0, total);
    n.content = b.substr(header, static_cast<size_t>(len));
    // Bit 0x20 marks a constructed value. Its children must fill the content exactly; one bad
    // child or a stray byte at the end fails the whole parse.
    if (tag & 0x20) {
        std::string_view rest = n.content;
        while (!rest.empty()) {
            auto c = parse_tlv(rest, depth + 1, budget);
            if (!c) return std::nullopt;
            rest.remove_prefix(c->second);
            n.children.push_back(std::move(c->first));
        }
    }
    return std::make_pair(std::move(n), total);
}

std::optional<DerNode> parse_der(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    uint32_t budget = kMaxDerNodes;
    auto r = parse_tlv(bytes, 0, budget);
    // The outer element must cover the input to its last byte; trailing data is refused.
    if (!r || r->second != bytes.size()) return std::nullopt;
    return std::move(r->first);
}

std::optional<std::string> oid_text(const DerNode& n) {
    if (n.tag != 0x06 || n.content.empty()) return std::nullopt;
    std::vector<uint64_t> subs;
    uint64_t v = 0;
    bool open = false;
    for (char ch : n.content) {
        uint8_t o = static_cast<uint8_t>(ch);
        // The shift by 7 would push bits out of 64 once v reaches 2^57, so it is tested first.
        if (v >= (uint64_t{1} << 57)) return std::nullopt;
        v = (v << 7) | (o & 0x7F);
        open = true;
        // A clear top bit ends a number: 81 1C gives 1 * 128 + 28 = 156.
        if (!(o & 0x80)) {
            subs.push_back(v);
            v = 0;
            open = false;
        }
    }
    (void)open;
    if (subs.empty()) return std::nullopt;
    // The first number packs two arcs as 40 * first + second, where only a first arc of 2 may have
    // a second above 39. Content 2A 81 1C gives 42 and 156, hence "1.2.156".
    uint64_t c = subs[0];
    std::string out;
    if (c > 79) out = "2." + std::to_string(c - 80);
    else if (c > 39) out = "1." + std::to_string(c - 40);
    else out = "0." + std::to_string(c);
    for (size_t i = 1; i < subs.size(); ++i) out += "." + std::to_string(subs[i]);
    return out;
}

// Depth-first with the parent before its children, so the earliest match in byte order wins. The
// pointer refers into n's tree and is valid as long as that tree is.
const DerNode* find_node(const DerNode& n, const std::function<bool(const DerNode&)>& pred) {
    if (pred(n)) return &n;
    for (const auto& c : n.children) {
        if (const DerNode* f = find_node(c, pred)) return f;
    }
    return nullptr;
}

const DerNode* find_first_utf8(const DerNode& n) {
    return find_node(n, [](const DerNode& x) { return x.tag == 0x0C; });
}

std::string lossy_text(std::string_view bytes) {
    if (util::utf8_valid(bytes)) return std::string(bytes);
    std::string out;
    // utf8_next has to move i forward even on a bad byte, or this loop would not end.
    for (size_t i = 0; i < bytes.size();) util::utf8_append(out, util::utf8_next(bytes, i));
    return out;
}

// ---- SM3 ----

namespace {
// A shift by 32 is undefined for a 32-bit value, hence the case n == 0; the round loop does reach
// it, at j = 0 and j = 32.
inline uint32_t rotl(uint32_t x, int n) { n &= 31; return n == 0 ? x : (x << n) | (x >> (32 - n)); }
inline uint32_t p0(uint32_t x) { return x ^ rotl(x, 9) ^ rotl(x, 17); }
inline uint32_t p1(uint32_t x) { return x ^ rotl(x, 15) ^ rotl(x, 23); }
constexpr std::array<uint32_t, 8> kSm3Iv{0x7380166F, 0x4914B2B9, 0x172442D7, 0xDA8A0600,
                                         0xA96F30BC, 0x163138AA, 0xE38DEE4D, 0xB0FB0E4E};
}  // namespace

// Mixes one 64-byte block into v in place. The caller must supply a full block, as the length is
// not checked.
void sm3_compress(std::array<uint32_t, 8>& v, const uint8_t* block) {
    uint32_t w[68], w1[64];
    for (int j = 0; j < 16; ++j) {
        w[j] = (uint32_t(block[4 * j]) << 24) | (uint32_t(block[4 * j + 1]) << 16) | (uint32_t(block[4 * j + 2]) << 8) |
               uint32_t(block[4 * j + 3]);
    }
    // 68 words are needed for 64 rounds, since w1[j] looks four words ahead, up to w[67].
    for (int j = 16; j < 68; ++j) w[j] = p1(w[j - 16] ^ w[j - 9] ^ rotl(w[j - 3], 15)) ^ rotl(w[j - 13], 7) ^ w[j - 6];
    for (int j = 0; j < 64; ++j) w1[j] = w[j] ^ w[j + 4];
    uint32_t A = v[0], B = v[1], C = v[2], D = v[3], E = v[4], F = v[5], G = v[6], H = v[7];
    for (int j = 0; j < 64; ++j) {
        uint32_t T = j < 16 ? 0x79CC4519u : 0x7A879D8Au;
        uint32_t ss1 = rotl(rotl(A, 12) + E + rotl(T, j % 32), 7);
        uint32_t ss2 = ss1 ^ rotl(A, 12);
        uint32_t ff = j < 16 ? (A ^ B ^ C) : ((A & B) | (A & C) | (B & C));
        uint32_t gg = j < 16 ? (E ^ F ^ G) : ((E & F) | (~E & G));
        uint32_t tt1 = ff + D + ss2 + w1[j];
        uint32_t tt2 = gg + H + ss1 + w[j];
        // Each register takes its neighbour's old value, so the moves run from D back to A and
        // from H back to E; another order would overwrite a value still needed.
        D = C;
        C = rotl(B, 9);
        B = A;
        A = tt1;
        H = G;
        G = rotl(F, 19);
        F = E;
        E = p0(tt2);
    }
    // The old state is folded in with XOR, not with addition as in SHA-256.
    v[0] ^= A; v[1] ^= B; v[2] ^= C; v[3] ^= D; v[4] ^= E; v[5] ^= F; v[6] ^= G; v[7] ^= H;
}

Digest sm3(std::string_view data) {
    auto v = kSm3Iv;
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    size_t n = data.size(), full = n / 64 * 64;
    for (size_t i = 0; i < full; i += 64) sm3_compress(v, p + i);
    uint8_t tail[128] = {0};
    size_t rem = n - full;
    // Skipped when nothing remains, which also keeps a null data pointer of an empty view out of
    // memcpy.
    if (rem) std::memcpy(tail, p + full, rem);
    tail[rem] = 0x80;
    // The 0x80 byte and the 8-byte bit length must fit behind the remainder: up to 55 bytes fit in
    // one block, 56 to 63 need a second. For a 3-byte message tail[3] is 0x80 and tail[63] is 24.
    size_t tl = rem + 1 + 8 <= 64 ? 64 : 128;
    uint64_t bits = static_cast<uint64_t>(n) * 8;
    for (int i = 0; i < 8; ++i) tail[tl - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    for (size_t i = 0; i < tl; i += 64) sm3_compress(v, tail + i);
    Digest out;
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<uint8_t>(v[i] >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(v[i] >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(v[i] >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(v[i]);
    }
    return out;
}

// ---- SM2 ----

namespace {

struct BnFree { void operator()(BIGNUM* b) const { BN_free(b); } };
struct CtxFree { void operator()(BN_CTX* c) const { BN_CTX_free(c); } };
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

Bn bn() { return Bn(BN_new()); }
Bn bn_hex(const char* h) {
    // BN_hex2bn allocates the number itself only when the pointer starts out null.
    BIGNUM* b = nullptr;
    BN_hex2bn(&b, h);
    return Bn(b);
}
// Reads big-endian and unsigned, so the leading zero byte DER puts before a high bit does no harm.
// Empty input gives zero.
Bn bn_bytes(std::string_view s) {
    return Bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()), nullptr));
}
Bn dup(const BIGNUM* b) { return Bn(BN_dup(b)); }

struct Sm2Curve {
    Bn p, a, b, n, gx, gy;
};

const Sm2Curve& sm2_curve() {
    // Built once on first use and then shared. The values follow the member order p, a, b, n, gx,
    // gy, which the aggregate initialisation depends on.
    static const Sm2Curve c{
        bn_hex("FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFF"),
        bn_hex("FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFC"),
        bn_hex("28E9FA9E9D9F5E344D5A9E4BCF6509A7F39789F515AB8F92DDBCBD414D940E93"),
        bn_hex("FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123"),
        bn_hex("32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7"),
        bn_hex("BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0")};
    return c;
}

// Jacobian point (X, Y, Z); Z = 0 is the point at infinity.
struct Pt {
    Bn x, y, z;
};

Pt inf() {
    Pt r{bn(), bn(), bn()};
    BN_one(r.x.get());
    BN_one(r.y.get());
    BN_zero(r.z.get());
    return r;
}
bool is_inf(const Pt& p) { return BN_is_zero(p.z.get()); }
Pt copy(const Pt& p) { return Pt{dup(p.x.get()), dup(p.y.get()), dup(p.z.get())}; }

// Arithmetic modulo p. p and ctx are borrowed and must outlive the Field; results come back
// reduced, so point_add can compare them with BN_cmp.
struct Field {
    const BIGNUM* p;
    BN_CTX* ctx;
    Bn mul(const BIGNUM* a, const BIGNUM* b) const { Bn r = bn(); BN_mod_mul(r.get(), a, b, p, ctx); return r; }
    Bn sqr(const BIGNUM* a) const { Bn r = bn(); BN_mod_sqr(r.get(), a, p, ctx); return r; }
    Bn add(const BIGNUM* a, const BIGNUM* b) const { Bn r = bn(); BN_mod_add(r.get(), a, b, p, ctx); return r; }
    Bn sub(const BIGNUM* a, const BIGNUM* b) const { Bn r = bn(); BN_mod_sub(r.get(), a, b, p, ctx); return r; }
    Bn small(const BIGNUM* a, unsigned k) const {
        Bn w = bn();
        BN_set_word(w.get(), k);
        return mul(a, w.get());
    }
};

Pt point_double(const Field& f, const Pt& P) {
    // A point with y = 0 is its own negative, so doubling it gives infinity.
    if (is_inf(P) || BN_is_zero(P.y.get())) return inf();
    const auto& c = sm2_curve();
    Bn z2 = f.sqr(P.z.get());
    Bn z4 = f.sqr(z2.get());
    Bn x2 = f.sqr(P.x.get());
    Bn m = f.add(f.small(x2.get(), 3).get(), f.mul(c.a.get(), z4.get()).get());  // 3X² + a·Z⁴
    Bn y2 = f.sqr(P.y.get());
    Bn s = f.small(f.mul(P.x.get(), y2.get()).get(), 4);                         // 4XY²
    Bn x3 = f.sub(f.sqr(m.get()).get(), f.small(s.get(), 2).get());
    Bn y4_8 = f.small(f.sqr(y2.get()).get(), 8);
    Bn y3 = f.sub(f.mul(m.get(), f.sub(s.get(), x3.get()).get()).get(), y4_8.get());
    Bn z3 = f.small(f.mul(P.y.get(), P.z.get()).get(), 2);
    return Pt{std::move(x3), std::move(y3), std::move(z3)};
}

Pt point_add(const Field& f, const Pt& P, const Pt& Q) {
    if (is_inf(P)) return copy(Q);
    if (is_inf(Q)) return copy(P);
    Bn z1s = f.sqr(P.z.get()), z2s = f.sqr(Q.z.get());
    // Two points may have different Z, so x and y are compared as X1·Z2² with X2·Z1² and Y1·Z2³
    // with Y2·Z1³, which avoids a modular inverse.
    Bn u1 = f.mul(P.x.get(), z2s.get()), u2 = f.mul(Q.x.get(), z1s.get());
    Bn s1 = f.mul(P.y.get(), f.mul(z2s.get(), Q.z.get()).get());
    Bn s2 = f.mul(Q.y.get(), f.mul(z1s.get(), P.z.get()).get());
    // With equal x the general formula would give h = 0 and so Z = 0. Equal points must be doubled
    // instead; opposite ones really do sum to infinity.
    if (BN_cmp(u1.get(), u2.get()) == 0) {
        if (BN_cmp(s1.get(), s2.get()) == 0) return point_double(f, P);
        return inf();
    }
    Bn h = f.sub(u2.get(), u1.get());
    Bn r = f.sub(s2.get(), s1.get());
    Bn h2 = f.sqr(h.get());
    Bn h3 = f.mul(h2.get(), h.get());
    Bn u1h2 = f.mul(u1.get(), h2.get());
    Bn x3 = f.sub(f.sub(f.sqr(r.get()).get(), h3.get()).get(), f.small(u1h2.get(), 2).get());
    Bn y3 = f.sub(f.mul(r.get(), f.sub(u1h2.get(), x3.get()).get()).get(), f.mul(s1.get(), h3.get()).get());
    Bn z3 = f.mul(h.get(), f.mul(P.z.get(), Q.z.get()).get());
    return Pt{std::move(x3), std::move(y3), std::move(z3)};
}

// Double-and-add from the top bit down. For k = 5, binary 101, r runs through P, 2P, then 4P + P.
// k = 0 skips the loop and gives infinity.
Pt scalar_mul(const Field& f, const BIGNUM* k, const Pt& P) {
    Pt r = inf();
    for (int i = BN_num_bits(k) - 1; i >= 0; --i) {
        r = point_double(f, r);
        if (BN_is_bit_set(k, i)) r = point_add(f, r, P);
    }
    return r;
}

std::array<uint8_t, 32> be32(const BIGNUM* v) {
    std::array<uint8_t, 32> out{};
    int n = BN_num_bytes(v);
    std::vector<uint8_t> buf(static_cast<size_t>(n));
    BN_bn2bin(v, buf.data());
    // Right-aligned with leading zeros, as the hash in sm2_za needs fixed 32-byte fields; of a
    // longer number the low 32 bytes are kept.
    size_t take = std::min<size_t>(32, buf.size());
    std::memcpy(out.data() + 32 - take, buf.data() + buf.size() - take, take);
    return out;
}

}  // namespace

Digest sm2_za(const std::array<uint8_t, 32>& xa, const std::array<uint8_t, 32>& ya) {
    const auto& c = sm2_curve();
    std::string buf;
    buf.reserve(210);
    // 00 80 is the length of the signer ID in bits: 16 characters * 8 = 128. The whole buffer has
    // 2 + 16 + 6 * 32 = 210 bytes. The ID is fixed, so a signature made under another ID does not
    // verify.
    buf.push_back('\x00');
    buf.push_back('\x80');
    buf += "1234567812345678";
    for (const BIGNUM* v : {c.a.get(), c.b.get(), c.gx.get(), c.gy.get()}) {
        auto b = be32(v);
        buf.append(reinterpret_cast<const char*>(b.data()), 32);
    }
    buf.append(reinterpret_cast<const char*>(xa.data()), 32);
    buf.append(reinterpret_cast<const char*>(ya.data()), 32);
    return sm3(buf);
}

bool sm2_verify(std::string_view key, std::string_view message, std::string_view sig) {
    const auto& c = sm2_curve();
    // Accepts an uncompressed point with its 04 prefix or the bare 64 bytes of x and y; compressed
    // keys are refused.
    if (key.size() == 65) {
        if (static_cast<uint8_t>(key[0]) != 0x04) return false;
        key.remove_prefix(1);
    } else if (key.size() != 64) {
        return false;
    }
    Ctx ctx(BN_CTX_new());
    if (!ctx) return false;
    Field f{c.p.get(), ctx.get()};
    Bn x = bn_bytes(key.substr(0, 32)), y = bn_bytes(key.substr(32, 32));
    {
        // The key must satisfy y² = x³ + ax + b modulo p, because the point formulas hold only for
        // points on the curve.
        Bn lhs = bn(), rhs = bn();
        BN_mod_sqr(lhs.get(), y.get(), c.p.get(), ctx.get());
        Bn x3 = f.mul(f.sqr(x.get()).get(), x.get());
        rhs = f.add(f.add(x3.get(), f.mul(c.a.get(), x.get()).get()).get(), c.b.get());
        Bn xr = bn();
        BN_nnmod(xr.get(), rhs.get(), c.p.get(), ctx.get());
        if (BN_cmp(lhs.get(), xr.get()) != 0) return false;
    }
    Bn r, s;
    // Length decides the form: 64 bytes are r and s side by side, and other lengths must be a DER
    // SEQUENCE of exactly two INTEGERs.
    if (sig.size() == 64) {
        r = bn_bytes(sig.substr(0, 32));
        s = bn_bytes(sig.substr(32, 32));
    } else {
        auto d = parse_der(sig);
        if (!d || d->tag != 0x30 || d->children.size() != 2 || d->children[0].tag != 0x02 || d->children[1].tag != 0x02) {
            return false;
        }
        r = bn_bytes(d->children[0].content);
        s = bn_bytes(d->children[1].content);
    }
    if (!r || !s) return false;
    // r and s must both lie in 1 to n - 1.
    if (BN_is_zero(r.get()) || BN_cmp(r.get(), c.n.get()) >= 0) return false;
    if (BN_is_zero(s.get()) || BN_cmp(s.get(), c.n.get()) >= 0) return false;
    Bn t = bn();
    BN_mod_add(t.get(), r.get(), s.get(), c.n.get(), ctx.get());
    if (BN_is_zero(t.get())) return false;
    std::array<uint8_t, 32> xa{}, ya{};
    std::memcpy(xa.data(), key.data(), 32);
    std::memcpy(ya.data(), key.data() + 32, 32);
    // The digest covers ZA followed by the message, so it binds the curve, the signer ID and the
    // public key as well as the text.
    Digest za = sm2_za(xa, ya);
    std::string m(reinterpret_cast<const char*>(za.data()), 32);
    m.append(message);
    Digest e_d = sm3(m);
    Bn e = bn_bytes(std::string_view(reinterpret_cast<const char*>(e_d.data()), 32));
    Pt G{dup(c.gx.get()), dup(c.gy.get()), bn()};
    BN_one(G.z.get());
    // x and y are moved away here, so the curve check has to come before this. Z = 1 turns plain
    // coordinates into Jacobian ones.
    Pt PA{std::move(x), std::move(y), bn()};
    BN_one(PA.z.get());
    Pt sum = point_add(f, scalar_mul(f, s.get(), G), scalar_mul(f, t.get(), PA));
    // Infinity has Z = 0, which has no inverse, so it is refused before the division.
    if (is_inf(sum)) return false;
    // x1 = X / Z²
    Bn zinv = bn();
    if (!BN_mod_inverse(zinv.get(), sum.z.get(), c.p.get(), ctx.get())) return false;
    Bn x1 = f.mul(sum.x.get(), f.sqr(zinv.get()).get());
    Bn R = bn();
    // The signature holds when (e + x1) mod n equals r, where x1 is the plain x coordinate of s·G
    // + t·PA.
    BN_mod_add(R.get(), e.get(), x1.get(), c.n.get(), ctx.get());
    return BN_cmp(R.get(), r.get()) == 0;
}

}  // namespace telka_desktop_lib::store::ofd::gm
