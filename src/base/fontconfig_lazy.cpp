// The fontconfig entry points this program calls, opened on the first call:
// used only to find the faces OFD pages name, so a start no longer maps and binds it
// (nor expat, which it links).
// Each name is a jump stub (base/lazy_stubs.hpp): fontconfig's own results reach the
// callers unchanged. When libfontconfig.so.1 cannot be opened, the call throws
// std::runtime_error naming it.
//
// Calling another fontconfig function means adding it here (the link fails with an
// undefined reference until then).
#include "base/lazy_stubs.hpp"

#define VORLA_FONTCONFIG_FUNCTIONS(X) \
    X(0, FcConfigSubstitute) \
    X(1, FcDefaultSubstitute) \
    X(2, FcFontMatch) \
    X(3, FcNameParse) \
    X(4, FcPatternAddBool) \
    X(5, FcPatternAddInteger) \
    X(6, FcPatternAddString) \
    X(7, FcPatternCreate) \
    X(8, FcPatternDestroy) \
    X(9, FcPatternGetInteger) \
    X(10, FcPatternGetString) \
    X(11, FcFontList) \
    X(12, FcObjectSetCreate) \
    X(13, FcObjectSetAdd) \
    X(14, FcObjectSetDestroy) \
    X(15, FcFontSetDestroy) \
    /* end */

VORLA_LAZY_JUMP_STUBS("libfontconfig.so.1", VORLA_FONTCONFIG_FUNCTIONS);
