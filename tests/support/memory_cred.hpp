// An in-memory credential store with switchable failures, for the sealing and
// settings tests.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "store/security/credstore.hpp"

namespace vorla_test {

class MemoryCred : public telka_desktop_lib::store::credstore::Backend {
public:
    using Lookup = telka_desktop_lib::store::credstore::Lookup;

    bool unavailable = false;    // lookups and writes fail as "store unavailable"
    bool refuse_writes = false;  // lookups work, writes fail
    int lookups = 0;
    int stores = 0;
    std::map<std::string, std::string> entries;

    Lookup lookup(const std::string& service, const std::string& user) override {
        std::lock_guard lk(mu);
        ++lookups;
        Lookup out;
        if (unavailable) {
            out.error = "test store unavailable";
            return out;
        }
        auto it = entries.find(user + "." + service);
        if (it == entries.end()) {
            out.state = Lookup::State::Missing;
        } else {
            out.state = Lookup::State::Found;
            out.secret = it->second;
        }
        return out;
    }
    telka_desktop_lib::Status store(const std::string& service, const std::string& user,
                                    const std::string& secret) override {
        std::lock_guard lk(mu);
        ++stores;
        if (unavailable || refuse_writes) return telka_desktop_lib::err("test store refuses writes");
        entries[user + "." + service] = secret;
        return {};
    }
    std::optional<std::string> secret() {
        std::lock_guard lk(mu);
        auto it = entries.find("field-aead-v1.vorla-store-field-key");
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    std::mutex mu;
};

// Installs a MemoryCred for the scope of a test.
class CredScope {
public:
    CredScope() : cred(std::make_shared<MemoryCred>()) { telka_desktop_lib::store::credstore::set_backend(cred); }
    ~CredScope() { telka_desktop_lib::store::credstore::set_backend(nullptr); }
    std::shared_ptr<MemoryCred> cred;
};

}  // namespace vorla_test
