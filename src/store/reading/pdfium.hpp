// PDFium, loaded at run time: our own declarations of the entry points we use,
// one binding per process, the one lock every PDFium call runs under, and the
// reading engine over it (the only place that calls PDFium).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/reading/engine.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pdfium {

namespace fs = std::filesystem;

// Opaque PDFium handles.
using FPDF_DOCUMENT = void*;
using FPDF_PAGE = void*;
using FPDF_TEXTPAGE = void*;
using FPDF_BITMAP = void*;
using FPDF_PAGEOBJECT = void*;
using FPDF_BOOL = int;
using FPDF_CLIPPATH = void*;
using FPDF_PATHSEGMENT = void*;
using FPDF_LINK = void*;
using FPDF_ACTION = void*;
using FPDF_DEST = void*;
using FPDF_BOOKMARK = void*;

struct FS_MATRIX {
    float a, b, c, d, e, f;
};

struct FS_QUADPOINTSF {
    float x1, y1, x2, y2, x3, y3, x4, y4;
};

struct FPDF_IMAGEOBJ_METADATA {
    unsigned int width;
    unsigned int height;
    float horizontal_dpi;
    float vertical_dpi;
    unsigned int bits_per_pixel;
    int colorspace;
    int marked_content_id;
};

struct FS_RECTF {
    float left;
    float top;
    float right;
    float bottom;
};

struct FPDF_FILEACCESS {
    unsigned long m_FileLen;
    int (*m_GetBlock)(void* param, unsigned long position, unsigned char* buf, unsigned long size);
    void* m_Param;
};

inline constexpr int kBitmapBGRA = 4;          // FPDFBitmap_BGRA
inline constexpr int kRenderAnnot = 0x01;      // FPDF_ANNOT
inline constexpr int kRenderReverseBytes = 0x10;  // FPDF_REVERSE_BYTE_ORDER: pixels come out RGBA
inline constexpr int kPageObjPath = 2;         // FPDF_PAGEOBJ_PATH

// The entry points. The first block is required: a library lacking one of them
// is not bound. The optional ones may be null.
struct Api {
    void (*FPDF_InitLibrary)();
    FPDF_DOCUMENT (*FPDF_LoadCustomDocument)(FPDF_FILEACCESS*, const char*);
    unsigned long (*FPDF_GetLastError)();
    void (*FPDF_CloseDocument)(FPDF_DOCUMENT);
    int (*FPDF_GetPageCount)(FPDF_DOCUMENT);
    FPDF_PAGE (*FPDF_LoadPage)(FPDF_DOCUMENT, int);
    void (*FPDF_ClosePage)(FPDF_PAGE);
    float (*FPDF_GetPageWidthF)(FPDF_PAGE);
    float (*FPDF_GetPageHeightF)(FPDF_PAGE);
    int (*FPDFPage_GetRotation)(FPDF_PAGE);
    FPDF_TEXTPAGE (*FPDFText_LoadPage)(FPDF_PAGE);
    void (*FPDFText_ClosePage)(FPDF_TEXTPAGE);
    int (*FPDFText_CountChars)(FPDF_TEXTPAGE);
    unsigned int (*FPDFText_GetUnicode)(FPDF_TEXTPAGE, int);
    FPDF_BOOL (*FPDFText_GetLooseCharBox)(FPDF_TEXTPAGE, int, FS_RECTF*);
    FPDF_BOOL (*FPDFText_GetCharBox)(FPDF_TEXTPAGE, int, double*, double*, double*, double*);
    int (*FPDFText_GetBoundedText)(FPDF_TEXTPAGE, double, double, double, double, unsigned short*, int);
    FPDF_BITMAP (*FPDFBitmap_CreateEx)(int, int, int, void*, int);
    FPDF_BOOL (*FPDFBitmap_FillRect)(FPDF_BITMAP, int, int, int, int, unsigned long);
    void (*FPDF_RenderPageBitmap)(FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int);
    int (*FPDFBitmap_GetWidth)(FPDF_BITMAP);
    int (*FPDFBitmap_GetHeight)(FPDF_BITMAP);
    int (*FPDFBitmap_GetStride)(FPDF_BITMAP);
    int (*FPDFBitmap_GetFormat)(FPDF_BITMAP);
    void* (*FPDFBitmap_GetBuffer)(FPDF_BITMAP);
    void (*FPDFBitmap_Destroy)(FPDF_BITMAP);
    int (*FPDFPage_CountObjects)(FPDF_PAGE);
    FPDF_PAGEOBJECT (*FPDFPage_GetObject)(FPDF_PAGE, int);
    int (*FPDFPageObj_GetType)(FPDF_PAGEOBJECT);
    FPDF_BOOL (*FPDFPageObj_GetBounds)(FPDF_PAGEOBJECT, float*, float*, float*, float*);
    int (*FPDFPath_CountSegments)(FPDF_PAGEOBJECT);
    // Optional.
    int (*FPDF_GetPageSizeByIndexF)(FPDF_DOCUMENT, int, FS_RECTF*);
    float (*FPDFText_GetFontSize_)(FPDF_TEXTPAGE, int);
    int (*FPDFText_HasUnicodeMapError)(FPDF_TEXTPAGE, int);
    void (*FPDFPage_SetRotation)(FPDF_PAGE, int);
    // Optional: the object walk of the PDF to OFD conversion (all present in the
    // pinned library; `has_object_walk` says whether every one was found).
    FPDF_BOOL (*FPDFPageObj_GetMatrix)(FPDF_PAGEOBJECT, FS_MATRIX*);
    FPDF_BOOL (*FPDFPageObj_GetRotatedBounds)(FPDF_PAGEOBJECT, FS_QUADPOINTSF*);
    FPDF_CLIPPATH (*FPDFPageObj_GetClipPath)(FPDF_PAGEOBJECT);
    int (*FPDFClipPath_CountPaths)(FPDF_CLIPPATH);
    FPDF_PATHSEGMENT (*FPDFClipPath_GetPathSegment)(FPDF_CLIPPATH, int, int);
    int (*FPDFFormObj_CountObjects)(FPDF_PAGEOBJECT);
    FPDF_PAGEOBJECT (*FPDFFormObj_GetObject)(FPDF_PAGEOBJECT, unsigned long);
    FPDF_BOOL (*FPDFPath_GetDrawMode)(FPDF_PAGEOBJECT, int*, FPDF_BOOL*);
    FPDF_PATHSEGMENT (*FPDFPath_GetPathSegment)(FPDF_PAGEOBJECT, int);
    FPDF_BOOL (*FPDFPathSegment_GetPoint)(FPDF_PATHSEGMENT, float*, float*);
    int (*FPDFPathSegment_GetType)(FPDF_PATHSEGMENT);
    FPDF_BOOL (*FPDFPathSegment_GetClose)(FPDF_PATHSEGMENT);
    FPDF_BOOL (*FPDFPageObj_GetFillColor)(FPDF_PAGEOBJECT, unsigned int*, unsigned int*, unsigned int*, unsigned int*);
    FPDF_BOOL (*FPDFPageObj_GetStrokeColor)(FPDF_PAGEOBJECT, unsigned int*, unsigned int*, unsigned int*,
                                            unsigned int*);
    FPDF_BOOL (*FPDFPageObj_GetStrokeWidth)(FPDF_PAGEOBJECT, float*);
    int (*FPDFPageObj_GetLineCap)(FPDF_PAGEOBJECT);
    int (*FPDFPageObj_GetLineJoin)(FPDF_PAGEOBJECT);
    int (*FPDFPageObj_GetDashCount)(FPDF_PAGEOBJECT);
    FPDF_BOOL (*FPDFPageObj_GetDashArray)(FPDF_PAGEOBJECT, float*, size_t);
    FPDF_BOOL (*FPDFLink_Enumerate)(FPDF_PAGE, int*, FPDF_LINK*);
    FPDF_BOOL (*FPDFLink_GetAnnotRect)(FPDF_LINK, FS_RECTF*);
    FPDF_ACTION (*FPDFLink_GetAction)(FPDF_LINK);
    FPDF_DEST (*FPDFLink_GetDest)(FPDF_DOCUMENT, FPDF_LINK);
    unsigned long (*FPDFAction_GetType)(FPDF_ACTION);
    FPDF_DEST (*FPDFAction_GetDest)(FPDF_DOCUMENT, FPDF_ACTION);
    unsigned long (*FPDFAction_GetURIPath)(FPDF_DOCUMENT, FPDF_ACTION, void*, unsigned long);
    int (*FPDFDest_GetDestPageIndex)(FPDF_DOCUMENT, FPDF_DEST);
    unsigned long (*FPDFDest_GetView)(FPDF_DEST, unsigned long*, float*);
    FPDF_BOOL (*FPDFDest_GetLocationInPage)(FPDF_DEST, FPDF_BOOL*, FPDF_BOOL*, FPDF_BOOL*, float*, float*, float*);
    FPDF_BOOKMARK (*FPDFBookmark_GetFirstChild)(FPDF_DOCUMENT, FPDF_BOOKMARK);
    FPDF_BOOKMARK (*FPDFBookmark_GetNextSibling)(FPDF_DOCUMENT, FPDF_BOOKMARK);
    unsigned long (*FPDFBookmark_GetTitle)(FPDF_BOOKMARK, void*, unsigned long);
    FPDF_ACTION (*FPDFBookmark_GetAction)(FPDF_BOOKMARK);
    FPDF_DEST (*FPDFBookmark_GetDest)(FPDF_DOCUMENT, FPDF_BOOKMARK);
    int (*FPDFText_IsGenerated)(FPDF_TEXTPAGE, int);
    int (*FPDFText_IsHyphen)(FPDF_TEXTPAGE, int);
    FPDF_BOOL (*FPDFText_GetCharOrigin)(FPDF_TEXTPAGE, int, double*, double*);
    FPDF_PAGEOBJECT (*FPDFText_GetTextObject)(FPDF_TEXTPAGE, int);
    int (*FPDFTextObj_GetTextRenderMode)(FPDF_PAGEOBJECT);
    FPDF_BOOL (*FPDFText_GetFillColor)(FPDF_TEXTPAGE, int, unsigned int*, unsigned int*, unsigned int*,
                                       unsigned int*);
    FPDF_BOOL (*FPDFText_GetMatrix)(FPDF_TEXTPAGE, int, FS_MATRIX*);
    double (*FPDFText_GetFontSizeD)(FPDF_TEXTPAGE, int);
    int (*FPDFText_GetFontWeight)(FPDF_TEXTPAGE, int);
    unsigned long (*FPDFText_GetFontInfo)(FPDF_TEXTPAGE, int, void*, unsigned long, int*);
    FPDF_BOOL (*FPDFImageObj_GetImageMetadata)(FPDF_PAGEOBJECT, FPDF_PAGE, FPDF_IMAGEOBJ_METADATA*);
    int (*FPDFImageObj_GetImageFilterCount)(FPDF_PAGEOBJECT);
    unsigned long (*FPDFImageObj_GetImageFilter)(FPDF_PAGEOBJECT, int, void*, unsigned long);
    FPDF_BITMAP (*FPDFImageObj_GetRenderedBitmap)(FPDF_DOCUMENT, FPDF_PAGE, FPDF_PAGEOBJECT);
    void (*FPDFPageObj_Transform)(FPDF_PAGEOBJECT, double, double, double, double, double, double);
    FPDF_BOOL (*FPDFPageObj_SetMatrix)(FPDF_PAGEOBJECT, const FS_MATRIX*);
    FPDF_BOOL (*FPDFPage_GenerateContent)(FPDF_PAGE);
    unsigned long (*FPDFImageObj_GetImageDataRaw)(FPDF_PAGEOBJECT, void*, unsigned long);
    bool has_object_walk = false;
};

inline constexpr int kRequiredEntryPoints = 31;

enum class PdfiumStatus { Bound, Unavailable };

// "libpdfium.so" on this platform.
std::string library_file_name();

// Records the application's resource folder; only the first call counts, and only
// before the first PDF operation does it take part in the search.
void set_resource_dir(const fs::path& dir);
std::optional<fs::path> resource_dir();
// The resource folder of a program run from its build or install folder: the
// executable's folder joined with "resources" (where scripts/fetch-pdfium.sh puts
// libpdfium.so). Start-up records it with set_resource_dir.
std::optional<fs::path> bundled_resource_dir();

// The folders searched, in order (not checked for existence, duplicates kept).
std::vector<fs::path> candidate_dirs();

// Loads one library file and resolves the entry points; the library is released
// again when one required entry point is missing. Does not initialise PDFium.
Result<Api> bind_library(const std::string& path_or_name);

// Binds once per process (later calls answer the remembered outcome at once).
PdfiumStatus ensure_bound();

// The bound entry points; only valid after ensure_bound() answered Bound.
const Api& api();

// The one lock of every PDFium call, held from opening a document to closing it.
extern std::mutex PDFIUM_LOCK;

// Text of an FPDF_GetLastError class.
std::string last_error_text(unsigned long code);

// A document opened for callers that walk PDFium's objects themselves (the PDF
// to OFD conversion); they hold PDFIUM_LOCK for its whole life. Closed on destruction.
class RawDocumentHandle {
public:
    virtual ~RawDocumentHandle() = default;
    virtual FPDF_DOCUMENT handle() const = 0;
};
// Needs a bound library; the error is the file system's or PDFium's cause.
Result<std::unique_ptr<RawDocumentHandle>> open_document_file(const fs::path& path);

// The page count of a PDF file (0 for a file without pages), under PDFIUM_LOCK;
// the errors of open_document_file.
Result<uint32_t> file_page_count(const fs::path& path);

// The PDFium reading engine. Opening binds the library first (an unbound
// library answers every open with "PDF 渲染引擎（pdfium）未就绪"); an open
// document holds PDFIUM_LOCK until it is closed.
const reading::Engine& engine();

}  // namespace telka_desktop_lib::store::pdfium
