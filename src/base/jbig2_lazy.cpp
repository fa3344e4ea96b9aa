// The jbig2dec entry points this program calls, opened on the first call:
// used only for the JBIG2 scans of OFD pages, so a start no longer maps and binds it.
// Each name is a jump stub (base/lazy_stubs.hpp): jbig2dec's own results reach the
// callers unchanged. When libjbig2dec.so.0 cannot be opened, the call throws
// std::runtime_error naming it.
//
// Calling another jbig2dec function means adding it here (the link fails with an
// undefined reference until then).
#include "base/lazy_stubs.hpp"

#define VORLA_JBIG2_FUNCTIONS(X) \
    X(0, jbig2_complete_page) \
    X(1, jbig2_ctx_free) \
    X(2, jbig2_ctx_new_imp) \
    X(3, jbig2_data_in) \
    X(4, jbig2_page_out) \
    X(5, jbig2_release_page) \
    /* end */

VORLA_LAZY_JUMP_STUBS("libjbig2dec.so.0", VORLA_JBIG2_FUNCTIONS);
