// The libwebp entry points this program calls, opened on the first call:
// used only for WebP pictures, so a start no longer maps and binds it.
// Each name is a jump stub (base/lazy_stubs.hpp): libwebp's own results reach the
// callers unchanged. When libwebp.so.7 cannot be opened, the call throws
// std::runtime_error naming it.
//
// Calling another libwebp function means adding it here (the link fails with an
// undefined reference until then).
#include "base/lazy_stubs.hpp"

#define VORLA_WEBP_FUNCTIONS(X) \
    X(0, WebPDecodeRGB) \
    X(1, WebPDecodeRGBA) \
    X(2, WebPFree) \
    X(3, WebPGetFeaturesInternal) \
    X(4, WebPGetInfo) \
    /* end */

VORLA_LAZY_JUMP_STUBS("libwebp.so.7", VORLA_WEBP_FUNCTIONS);
