// The desktop's credential store (Secret Service through libsecret) as the
// crypto module uses it. Lookups tell "no such entry" apart from "the store is
// unavailable or locked", so a passing failure never looks like a missing key.
#pragma once

#include <memory>
#include <string>

#include "util/result.hpp"

namespace telka_desktop_lib::store::credstore {

struct Lookup {
    enum class State { Found, Missing, Unavailable };
    State state = State::Unavailable;
    std::string secret;  // Found: the stored text
    std::string error;   // Unavailable: why
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual Lookup lookup(const std::string& service, const std::string& user) = 0;
    // Stores the secret, replacing an earlier one of the same entry.
    virtual Status store(const std::string& service, const std::string& user, const std::string& secret) = 0;
};

// The process's backend: libsecret, or one that is always unavailable when the
// environment variable VORLA_CREDENTIAL_STORE is "none" (tests use it so they
// never touch the developer's own keyring).
std::shared_ptr<Backend> backend();
// Replaces the backend (tests); nullptr goes back to the default.
void set_backend(std::shared_ptr<Backend> b);

}  // namespace telka_desktop_lib::store::credstore
