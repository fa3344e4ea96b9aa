// The libargon2 entry points this program calls, opened on the first call:
// used only for deriving a key from a passphrase, so a start no longer maps and binds it.
// Each name is a jump stub (base/lazy_stubs.hpp): libargon2's own results reach the
// callers unchanged. When libargon2.so.1 cannot be opened, the call throws
// std::runtime_error naming it.
//
// Calling another libargon2 function means adding it here (the link fails with an
// undefined reference until then).
#include "base/lazy_stubs.hpp"

#define VORLA_ARGON2_FUNCTIONS(X) \
    X(0, argon2_error_message) \
    X(1, argon2id_hash_raw) \
    /* end */

VORLA_LAZY_JUMP_STUBS("libargon2.so.1", VORLA_ARGON2_FUNCTIONS);
