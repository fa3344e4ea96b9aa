/*
 * Turns the master key into a code that can be copied by hand and, on the receiving side, tests a
 * typed code against values already sealed there before it may replace the stored key.
 * stored_vsf2_samples gathers those values through collect, and restore tries them; the caller
 * carries them from one to the other. Nothing is kept between calls, and a binary key obtained
 * here is wiped with OPENSSL_cleanse before the function returns.
 */
#include "store/security/recovery_code.hpp"

#include <openssl/crypto.h>
#include <sqlite3.h>

#include "store/security/crypto.hpp"
#include "store/database/mod.hpp"
#include "util/base64.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::recovery_code {

namespace {
// base64 of "VSF2…" begins with these five characters (the sixth depends on the nonce).
constexpr const char* kVsf2Prefix = "VlNGM";

// The SQL prefix cannot tell the two formats apart: '1' is 0x31 and '2' is 0x32, which share their
// top six bits, so "VSF1" values begin with VlNGM too. Eight base64 characters decode to six
// bytes, enough to compare the whole magic.
bool is_vsf2(const std::string& v) {
    auto raw = util::base64_decode(v.substr(0, 8));
    return raw && raw->size() >= 4 && raw->compare(0, 4, "VSF2") == 0;
}

void collect(Conn& c, std::vector<std::string>& out, size_t max) {
    for (const char* sql : {"SELECT value FROM setting WHERE enc=1 AND substr(value,1,5)=? LIMIT ?",
                            "SELECT id_card_enc FROM staff WHERE substr(id_card_enc,1,5)=? LIMIT ?"}) {
        if (out.size() >= max) return;
        auto st = c.prepare(sql);
        if (!st) continue;  // a table that does not exist holds nothing to check
        st->bind_all(kVsf2Prefix, static_cast<int64_t>(max - out.size()));
        while (true) {
            auto row = st->step();
            if (!row || !*row) break;
            if (auto v = st->text_opt(0); v && is_vsf2(*v)) out.push_back(*v);
        }
    }
}
}  // namespace

bool master_present() {
    auto k = crypto::master_key_load();
    if (k) OPENSSL_cleanse(k->data(), k->size());
    return k.has_value();
}

Result<std::string> recovery_code() {
    auto k = crypto::master_key_get_or_create();
    if (!k) return err(kMsgNoStore);
    std::string hex = crypto::key_hex(*k);
    OPENSSL_cleanse(k->data(), k->size());
    return hex;
}

Status restore(std::string_view code, const std::vector<std::string>& sealed_samples) {
    std::string text(util::trim_ws(code));
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    auto key = crypto::parse_key_hex(text);
    // Wiped before the format check, so a rejected code leaves no copy in `text` either.
    OPENSSL_cleanse(text.data(), text.size());
    if (!key) return err(kMsgBadFormat);
    if (!sealed_samples.empty()) {
        bool opens = false;
        // One opening sample is enough, since live data and a staged backup may be sealed under
        // different keys. The samples must be "VSF2": open_field_with opens a "VSF1" value
        // whatever key it is given, which would let a wrong code through.
        for (const auto& s : sealed_samples) {
            auto r = crypto::open_field_with(s, *key);
            if (r) {
                OPENSSL_cleanse(r->data(), r->size());
                opens = true;
                break;
            }
        }
        if (!opens) {
            OPENSSL_cleanse(key->data(), key->size());
            return err(kMsgNoMatch);
        }
    }
    bool saved = crypto::master_key_replace(*key);
    OPENSSL_cleanse(key->data(), key->size());
    if (!saved) return err(kMsgSaveFailed);
    return {};
}

std::vector<std::string> stored_vsf2_samples(const AppDb* db, size_t max) {
    std::vector<std::string> out;
    if (!db) return out;
    if (auto g = db->conn()) collect(**g, out, max);
    if (db->path()) {
        // A backup staged for the next start is what the code is usually restored for.
        fs::path staged = *db->path();
        // operator+= extends the file name itself: data.db becomes data.db.restore.
        staged += ".restore";
        std::error_code ec;
        if (fs::is_regular_file(staged, ec)) {
            auto c = Conn::open(staged.string(), SQLITE_OPEN_READONLY);
            if (c) collect(*c, out, max);
        }
    }
    return out;
}

}  // namespace telka_desktop_lib::store::recovery_code
