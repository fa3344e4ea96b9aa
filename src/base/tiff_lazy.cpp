// The libtiff entry points this program calls, opened on the first call: only
// TIFF pictures in Word and OFD files need it, and libtiff brings LERC, JBIG,
// libdeflate, zstd and xz into every start's symbol binding. Each function
// forwards to the library's own (the field getters through their va_list
// forms). When the library cannot be opened, the opens answer null, which the
// callers already report as an unreadable picture, and the rest do nothing.
#include <cstdarg>

#include "base/lazy_lib.hpp"

// Hidden: the desktop program's image loaders link libtiff themselves and must
// keep reaching the library, not these forwarders.
#pragma GCC visibility push(hidden)
#include <tiffio.h>

namespace {

telka_desktop_lib::lib::LazyLib& tiff_lib() {
    static telka_desktop_lib::lib::LazyLib lib("libtiff.so.6");
    return lib;
}

}  // namespace

#define VORLA_TIFF_REAL(fn) \
    static const auto real = telka_desktop_lib::lib::lazy_fn<decltype(&::fn)>(tiff_lib(), #fn)

extern "C" {

TIFF*(TIFFClientOpen)(const char* name, const char* mode, thandle_t h, TIFFReadWriteProc rd, TIFFReadWriteProc wr,
                      TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size, TIFFMapFileProc map,
                      TIFFUnmapFileProc unmap) {
    VORLA_TIFF_REAL(TIFFClientOpen);
    return real ? real(name, mode, h, rd, wr, seek, close, size, map, unmap) : nullptr;
}

TIFF*(TIFFClientOpenExt)(const char* name, const char* mode, thandle_t h, TIFFReadWriteProc rd, TIFFReadWriteProc wr,
                         TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size, TIFFMapFileProc map,
                         TIFFUnmapFileProc unmap, TIFFOpenOptions* opts) {
    VORLA_TIFF_REAL(TIFFClientOpenExt);
    return real ? real(name, mode, h, rd, wr, seek, close, size, map, unmap, opts) : nullptr;
}

void(TIFFClose)(TIFF* tif) {
    VORLA_TIFF_REAL(TIFFClose);
    if (real) real(tif);
}

// A field getter's pointers go on through its va_list form `vfn`.
#define VORLA_TIFF_FORWARD_FIELD(vfn) \
    VORLA_TIFF_REAL(vfn);             \
    if (!real) return 0;              \
    va_list ap;                       \
    va_start(ap, tag);                \
    int r = real(tif, tag, ap);       \
    va_end(ap);                       \
    return r

int(TIFFGetField)(TIFF* tif, uint32_t tag, ...) { VORLA_TIFF_FORWARD_FIELD(TIFFVGetField); }

int(TIFFGetFieldDefaulted)(TIFF* tif, uint32_t tag, ...) { VORLA_TIFF_FORWARD_FIELD(TIFFVGetFieldDefaulted); }

int(TIFFReadRGBAImageOriented)(TIFF* tif, uint32_t w, uint32_t h, uint32_t* raster, int orientation, int stop) {
    VORLA_TIFF_REAL(TIFFReadRGBAImageOriented);
    return real ? real(tif, w, h, raster, orientation, stop) : 0;
}

TIFFErrorHandler(TIFFSetErrorHandler)(TIFFErrorHandler handler) {
    VORLA_TIFF_REAL(TIFFSetErrorHandler);
    return real ? real(handler) : nullptr;
}

TIFFErrorHandler(TIFFSetWarningHandler)(TIFFErrorHandler handler) {
    VORLA_TIFF_REAL(TIFFSetWarningHandler);
    return real ? real(handler) : nullptr;
}

TIFFOpenOptions*(TIFFOpenOptionsAlloc)(void) {
    VORLA_TIFF_REAL(TIFFOpenOptionsAlloc);
    return real ? real() : nullptr;
}

void(TIFFOpenOptionsFree)(TIFFOpenOptions* opts) {
    VORLA_TIFF_REAL(TIFFOpenOptionsFree);
    if (real) real(opts);
}

void(TIFFOpenOptionsSetErrorHandlerExtR)(TIFFOpenOptions* opts, TIFFErrorHandlerExtR handler, void* data) {
    VORLA_TIFF_REAL(TIFFOpenOptionsSetErrorHandlerExtR);
    if (real) real(opts, handler, data);
}

void(TIFFOpenOptionsSetWarningHandlerExtR)(TIFFOpenOptions* opts, TIFFErrorHandlerExtR handler, void* data) {
    VORLA_TIFF_REAL(TIFFOpenOptionsSetWarningHandlerExtR);
    if (real) real(opts, handler, data);
}

void(TIFFOpenOptionsSetMaxSingleMemAlloc)(TIFFOpenOptions* opts, tmsize_t max) {
    VORLA_TIFF_REAL(TIFFOpenOptionsSetMaxSingleMemAlloc);
    if (real) real(opts, max);
}

}  // extern "C"

#pragma GCC visibility pop
