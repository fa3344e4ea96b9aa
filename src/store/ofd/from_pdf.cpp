// PDF to OFD: the document and page loops, the walk over the page objects with
// the drawing state they inherit, paths, clips, links, bookmarks and notes.
#include "store/ofd/from_pdf.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "store/ofd/draw_record.hpp"
#include "store/ofd/from_pdf_engine.hpp"
#include "util/byte_record.hpp"
#include "util/parallel.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::from_pdf {

namespace {

using pdfium::api;
using Matrix = std::array<double, 6>;

constexpr int kMaxFormDepth = 16;
constexpr int kMaxClipPaths = 64;
constexpr int kMaxClipSegments = 64;
constexpr size_t kMaxPathElements = 200000;
constexpr uint32_t kBookmarkBudget = 10000;
constexpr uint32_t kMaxBookmarkDepth = 32;
// Side-by-side conversion: pages per copy at the least, the bytes a copy
// gathers before it sends them, the parent's read size, what the parent holds
// of a copy's records before the copy before it is played, and how long a copy
// may send nothing before the file is converted on one thread instead (a copy
// forked while another thread of the program held a lock it then needs would
// wait for ever).
constexpr int kPagesPerCopy = 24;
constexpr size_t kCopyFlushBytes = size_t{1} << 20;
constexpr size_t kCopyReadBytes = size_t{256} << 10;
constexpr size_t kCopyAheadBytes = size_t{64} << 20;
constexpr auto kCopyStall = std::chrono::seconds(20);

// Page object kinds.
constexpr int kObjText = 1, kObjPath = 2, kObjImage = 3, kObjShading = 4, kObjForm = 5;
// Path segment kinds.
constexpr int kSegLine = 0, kSegBezier = 1, kSegMove = 2;
// Action kinds.
constexpr unsigned long kActionGoto = 1, kActionUri = 3;
// Destination views.
constexpr unsigned long kViewXyz = 1, kViewFitH = 3, kViewFitV = 4, kViewFitR = 5, kViewFitBH = 7,
                        kViewFitBV = 8;

struct DrawContext {
    Matrix m{1, 0, 0, 1, 0, 0};
    Clip clip;
    double fill = 1, stroke = 1;
};

struct PageCounters {
    std::vector<std::string> notes;
    uint64_t shadings = 0, unknown = 0, unclipped = 0;
};

// The object's matrix followed by the context's.
Matrix combine(const Matrix& o, const Matrix& c) {
    auto [a, b, cc, d, e, f] = o;
    auto [A, B, C, D, E, F] = c;
    return {a * A + b * C, a * B + b * D, cc * A + d * C, cc * B + d * D, e * A + f * C + E, e * B + f * D + F};
}

std::pair<double, double> apply(const Matrix& m, double x, double y) {
    return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

Clip intersect(const Clip& a, const Clip& b) {
    if (!a) return b;
    if (!b) return a;
    return ClipRect{std::max((*a)[0], (*b)[0]), std::max((*a)[1], (*b)[1]), std::min((*a)[2], (*b)[2]),
                    std::min((*a)[3], (*b)[3])};
}

// PDFium's UTF-16LE text without its NULs, trimmed.
std::string utf16le_text(const std::string& bytes) {
    std::string out;
    size_t n = bytes.size() / 2;
    auto unit = [&](size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    };
    while (n > 0 && unit(n - 1) == 0) --n;
    for (size_t i = 0; i < n; ++i) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        util::utf8_append(out, c);
    }
    return util::trim_ws_copy(out);
}

class Conversion {
public:
    Conversion(pdfium::FPDF_DOCUMENT doc, const fontembed::SystemFontIndex* fonts, JpegMasks masks)
        : doc_(doc), w_(fresh_writer(fonts)), masks_(std::move(masks)) {}

    static write::OfdWriter fresh_writer(const fontembed::SystemFontIndex* fonts) {
        write::OfdWriter w = write::new_writer("墨衡文枢");
        w.embed_fonts_enabled = true;
        w.font_index = fonts;
        return w;
    }

    Result<PdfToOfdReport> run(const fs::path& target) {
        const auto& a = api();
        int count = std::max(a.FPDF_GetPageCount(doc_), 0);
        // Links and bookmarks point at any page: every page's height first, from
        // the page tree alone where the binding has the call (loading a page
        // parses its whole content, and did so twice for each page of the file).
        for (int i = 0; i < count; ++i) {
            std::optional<double> height;
            if (a.FPDF_GetPageSizeByIndexF) {
                pdfium::FS_RECTF size{};  // the engine answers width and height in the first two members
                if (a.FPDF_GetPageSizeByIndexF(doc_, i, &size)) height = size.top;
            } else if (pdfium::FPDF_PAGE p = a.FPDF_LoadPage(doc_, i)) {
                height = a.FPDF_GetPageHeightF(p);
                a.FPDF_ClosePage(p);
            }
            if (!height) break;
            heights_.push_back(*height);
        }
        const unsigned copies = copies_for(count);
        const bool in_copies = copies >= 2 && convert_in_copies(count, copies);
        for (int i = 0; i < count && !in_copies; ++i) {
            pdfium::FPDF_PAGE p = a.FPDF_LoadPage(doc_, i);
            if (!p) {
                // The OFD ends here; the report says so rather than handing back a
                // silently shorter document.
                if (report_.page_count > 0) {
                    report_.notes.push_back("第 " + std::to_string(i + 1) + " 页无法读取，OFD 只含前 " +
                                            std::to_string(report_.page_count) + " 页（原 PDF 共 " +
                                            std::to_string(count) + " 页）");
                }
                break;
            }
            convert_page(p, static_cast<uint64_t>(i) + 1);
            a.FPDF_ClosePage(p);
        }
        if (report_.page_count == 0) return err("PDF 没有任何页面");
        uint32_t budget = kBookmarkBudget;
        w_.outline = convert_bookmarks(a.FPDFBookmark_GetFirstChild(doc_, nullptr), 0, budget);
        report_.bookmark_count = kBookmarkBudget - budget;
        VORLA_TRY(auto written, write::finish(std::move(w_), target));
        report_.font_outcomes = std::move(written.fonts);
        for (auto& n : fontembed::unembedded_notes(report_.font_outcomes)) report_.notes.push_back(std::move(n));
        for (auto& n : fontembed::substitution_notes(report_.font_outcomes)) report_.notes.push_back(std::move(n));
        return std::move(report_);
    }

private:
    // Copies that convert page ranges side by side: none for a short file (a
    // copy costs a fork and the replay of its records), at most as many as
    // there are processors, and never so many that the parent's replay,
    // which stays on one thread, is the only work left.
    static unsigned copies_for(int pages) {
        if (const char* v = std::getenv("VORLA_OFD_COPIES"); v && *v) return static_cast<unsigned>(std::clamp(std::atoi(v), 0, 8));
        return std::min({4u, util::usable_processors(), static_cast<unsigned>(std::max(pages, 0) / kPagesPerCopy)});
    }

    // A copy's whole life: its pages [first, last) written down and sent on `fd`.
    [[noreturn]] void copy_main(int first, int last, int fd, pid_t parent) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) _exit(2);  // the parent ended before the signal was set
        int code = 0;
        try {
            draw_record::Recorder rec;
            rec_ = &rec;
            const auto& a = api();
            for (int i = first; i < last && code == 0; ++i) {
                pdfium::FPDF_PAGE p = a.FPDF_LoadPage(doc_, i);
                // The parent converts the file on its own then, with the note it gives.
                if (!p) {
                    code = 3;
                    break;
                }
                convert_page(p, static_cast<uint64_t>(i) + 1);
                a.FPDF_ClosePage(p);
                if (rec.bytes.size() >= kCopyFlushBytes) {
                    if (!util::write_all(fd, rec.bytes)) code = 2;
                    rec.bytes.clear();
                }
            }
            if (code == 0) {
                rec.end();
                if (!util::write_all(fd, rec.bytes)) code = 2;
            }
        } catch (...) {
            code = 1;
        }
        ::close(fd);
        _exit(code);
    }

    // Pages converted in forked copies (they inherit the open document), each
    // copy's records played into the writer in page order as they arrive: the
    // same writer calls, in the same order, as the loop on one thread makes.
    // False, with the writer and the report as they were, when a copy could not
    // be started, failed, sent what cannot be read or stopped sending for
    // kCopyStall: the caller converts the file on its own then.
    bool convert_in_copies(int count, unsigned copies) {
        struct Copy {
            pid_t pid = -1;
            int fd = -1;
            std::string buf;
            size_t at = 0;
            bool eof = false;
        };
        std::vector<Copy> cs(copies);
        auto end_all = [&](bool kill_them) {
            for (auto& c : cs) {
                if (c.fd >= 0) ::close(c.fd), c.fd = -1;
                if (c.pid > 0 && kill_them) ::kill(c.pid, SIGKILL);
            }
            bool ok = true;
            for (auto& c : cs) {
                if (c.pid <= 0) continue;
                int st = 0;
                while (::waitpid(c.pid, &st, 0) < 0 && errno == EINTR) {
                }
                ok = ok && WIFEXITED(st) && WEXITSTATUS(st) == 0;
                c.pid = -1;
            }
            return ok;
        };
        auto fail = [&] {
            end_all(true);
            w_ = fresh_writer(w_.font_index);
            report_ = {};
            return false;
        };
        const pid_t self = ::getpid();
        for (unsigned k = 0; k < copies; ++k) {
            int p[2];
            if (::pipe2(p, O_CLOEXEC) != 0) return fail();
            const int first = static_cast<int>(static_cast<int64_t>(count) * k / copies);
            const int last = static_cast<int>(static_cast<int64_t>(count) * (k + 1) / copies);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(p[0]);
                for (unsigned j = 0; j < k; ++j) ::close(cs[j].fd);
                copy_main(first, last, p[1], self);
            }
            ::close(p[1]);
            if (pid < 0) {
                ::close(p[0]);
                return fail();
            }
            cs[k].pid = pid;
            cs[k].fd = p[0];
        }
        draw_record::Played played;
        std::vector<char> tmp(kCopyReadBytes);
        std::vector<pollfd> pfds;
        unsigned cur = 0;  // the copy whose records are played now
        auto last_bytes = std::chrono::steady_clock::now();
        while (cur < copies) {
            // A copy ahead of the one played waits (its pipe fills) once the
            // parent holds kCopyAheadBytes of its records.
            pfds.clear();
            for (unsigned k = 0; k < copies; ++k)
                if (cs[k].fd >= 0 && (k == cur || cs[k].buf.size() - cs[k].at < kCopyAheadBytes))
                    pfds.push_back({cs[k].fd, POLLIN, 0});
            if (!pfds.empty()) {
                const int r = ::poll(pfds.data(), pfds.size(), 1000);
                if (r < 0 && errno != EINTR) return fail();
                if (r == 0 && std::chrono::steady_clock::now() - last_bytes > kCopyStall) return fail();
                for (const auto& pf : pfds) {
                    if (!(pf.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    auto& c = *std::find_if(cs.begin(), cs.end(), [&](const Copy& x) { return x.fd == pf.fd; });
                    const ssize_t got = ::read(c.fd, tmp.data(), tmp.size());
                    if (got < 0 && errno == EINTR) continue;
                    if (got <= 0) {
                        ::close(c.fd);
                        c.fd = -1;
                        c.eof = true;
                        continue;
                    }
                    last_bytes = std::chrono::steady_clock::now();
                    c.buf.append(tmp.data(), static_cast<size_t>(got));
                }
            }
            // The current copy's complete records go into the writer; a copy
            // that has ended whole hands over to the next.
            while (cur < copies) {
                auto& c = cs[cur];
                if (!draw_record::play(c.buf, c.at, w_, played)) return fail();
                if (c.at >= kCopyReadBytes) {
                    c.buf.erase(0, c.at);
                    c.at = 0;
                }
                if (!c.eof) break;
                if (!played.ended || c.at != c.buf.size()) return fail();
                int st = 0;
                while (::waitpid(c.pid, &st, 0) < 0 && errno == EINTR) {
                }
                c.pid = -1;
                if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return fail();
                c.buf = std::string();
                played.ended = false;
                ++cur;
            }
        }
        if (!end_all(false) || played.pages != static_cast<uint64_t>(count)) return fail();
        report_.page_count = played.pages;
        report_.text_run_count = played.runs;
        report_.text_char_count = played.chars;
        report_.path_count = played.paths;
        report_.image_count = played.images;
        report_.link_count = played.links;
        report_.notes = std::move(played.notes);
        report_.copies = copies;
        return true;
    }

    void convert_page(pdfium::FPDF_PAGE page, uint64_t n) {
        const auto& a = api();
        page_ = page;
        H_ = a.FPDF_GetPageHeightF(page);
        if (rec_) rec_->begin_page(a.FPDF_GetPageWidthF(page) * MM_PER_PT, H_ * MM_PER_PT);
        else write::begin_page(w_, a.FPDF_GetPageWidthF(page) * MM_PER_PT, H_ * MM_PER_PT);
        counters_ = {};
        groups_ = read_text_layer(page, H_);
        pending_.clear();
        DrawContext top;
        for (int i = 0;; ++i) {
            pdfium::FPDF_PAGEOBJECT obj = a.FPDFPage_GetObject(page, i);
            if (!obj) break;
            convert_object(obj, top, 0);
        }
        for (auto& g : groups_.groups) {
            if (!g.empty()) emit_group(g, std::nullopt, 1, 1, pending_);
        }
        emit_group(groups_.unkeyed, std::nullopt, 1, 1, pending_);
        flush();
        convert_links(page);
        std::string no = std::to_string(n);
        if (counters_.shadings > 0) {
            note("第 " + no + " 页：" + std::to_string(counters_.shadings) + " 个渐变 / 底纹对象未转换");
        }
        if (counters_.unknown > 0) {
            note("第 " + no + " 页：" + std::to_string(counters_.unknown) + " 个无法识别的对象未转换");
        }
        if (counters_.unclipped > 0) {
            note("第 " + no + " 页：" + std::to_string(counters_.unclipped) + " 个对象的非矩形裁剪未处理（按完整内容显示）");
        }
        for (const auto& n : counters_.notes) note("第 " + no + " 页：" + n);
        ++report_.page_count;
    }

    void flush() {
        if (!rec_) return flush_text(pending_, w_, report_.text_run_count, report_.text_char_count);
        if (pending_.empty()) return;
        for (const auto& run : text_runs(pending_)) rec_->text(run);
        pending_.clear();
    }

    void note(std::string text) {
        if (rec_) rec_->note(text);
        else report_.notes.push_back(std::move(text));
    }

    std::pair<double, double> to_mm(double x, double y) const { return {x * MM_PER_PT, (H_ - y) * MM_PER_PT}; }

    // The object's clip as a rectangle in page mm; a clip that is not a
    // rectangle is counted and treated as none.
    Clip object_clip(pdfium::FPDF_PAGEOBJECT obj, const Matrix& ctx) {
        const auto& a = api();
        pdfium::FPDF_CLIPPATH cp = a.FPDFPageObj_GetClipPath(obj);
        if (!cp) return std::nullopt;
        int paths = std::min(a.FPDFClipPath_CountPaths(cp), kMaxClipPaths);
        Clip rect;
        bool any = false;
        bool is_rect = true;
        for (int p = 0; p < paths && is_rect; ++p) {
            std::vector<std::pair<double, double>> pts;
            for (int s = 0; s < kMaxClipSegments; ++s) {
                pdfium::FPDF_PATHSEGMENT seg = a.FPDFClipPath_GetPathSegment(cp, p, s);
                if (!seg) break;
                if (a.FPDFPathSegment_GetType(seg) == kSegBezier) {
                    is_rect = false;
                    break;
                }
                float x = 0, y = 0;
                if (!a.FPDFPathSegment_GetPoint(seg, &x, &y)) x = y = 0;
                auto [px, py] = apply(ctx, x, y);
                pts.push_back(to_mm(px, py));
            }
            if (!is_rect || pts.empty()) continue;
            std::vector<double> xs, ys;
            auto add_distinct = [](std::vector<double>& v, double x) {
                for (double o : v) {
                    if (std::fabs(o - x) < 0.01) return;
                }
                v.push_back(x);
            };
            for (auto [x, y] : pts) {
                add_distinct(xs, x);
                add_distinct(ys, y);
            }
            if (xs.size() > 2 || ys.size() > 2 || pts.size() > 5) {
                is_rect = false;
                break;
            }
            for (size_t k = 1; k < pts.size(); ++k) {
                if (std::fabs(pts[k].first - pts[k - 1].first) >= 0.01 &&
                    std::fabs(pts[k].second - pts[k - 1].second) >= 0.01) {
                    is_rect = false;
                    break;
                }
            }
            if (!is_rect) break;
            auto [xmin, xmax] = std::minmax_element(xs.begin(), xs.end());
            auto [ymin, ymax] = std::minmax_element(ys.begin(), ys.end());
            rect = intersect(rect, ClipRect{*xmin, *ymin, *xmax, *ymax});
            any = true;
        }
        if (!is_rect) {
            ++counters_.unclipped;
            return std::nullopt;
        }
        if (!any) return std::nullopt;
        return rect;
    }

    void convert_object(pdfium::FPDF_PAGEOBJECT obj, const DrawContext& ctx, int depth) {
        if (depth > kMaxFormDepth) return;
        const auto& a = api();
        int kind = a.FPDFPageObj_GetType(obj);
        switch (kind) {
            case kObjPath: return convert_path(obj, ctx);
            case kObjImage: return convert_image_object(obj, ctx);
            case kObjText: return convert_text(obj, ctx);
            case kObjShading:
                if (!(ctx.clip && clip_empty(*ctx.clip)) && (ctx.fill > 0 || ctx.stroke > 0)) ++counters_.shadings;
                return;
            case kObjForm: return convert_form(obj, ctx, depth);
            default: ++counters_.unknown; return;
        }
    }

    void convert_text(pdfium::FPDF_PAGEOBJECT obj, const DrawContext& ctx) {
        auto key = object_text_key(obj, false);
        if (!key) return;
        auto it = groups_.index.find(*key);
        if (it == groups_.index.end()) return;
        Clip clip = intersect(object_clip(obj, ctx.m), ctx.clip);
        emit_group(groups_.groups[it->second], clip, ctx.fill, ctx.stroke, pending_);
    }

    void convert_form(pdfium::FPDF_PAGEOBJECT obj, const DrawContext& ctx, int depth) {
        const auto& a = api();
        DrawContext child;
        child.m = combine(object_matrix(obj), ctx.m);
        child.clip = intersect(object_clip(obj, ctx.m), ctx.clip);
        unsigned int r = 0, g = 0, b = 0, al = 255;
        double ff = a.FPDFPageObj_GetFillColor(obj, &r, &g, &b, &al) ? al / 255.0 : 1.0;
        al = 255;
        double sf = a.FPDFPageObj_GetStrokeColor(obj, &r, &g, &b, &al) ? al / 255.0 : 1.0;
        child.fill = ctx.fill * ff;
        child.stroke = ctx.stroke * sf;
        for (unsigned long i = 0;; ++i) {
            pdfium::FPDF_PAGEOBJECT c = a.FPDFFormObj_GetObject(obj, i);
            if (!c) break;
            convert_object(c, child, depth + 1);
        }
    }

    void convert_path(pdfium::FPDF_PAGEOBJECT obj, const DrawContext& ctx) {
        const auto& a = api();
        Matrix m = combine(object_matrix(obj), ctx.m);
        Clip clip = intersect(object_clip(obj, ctx.m), ctx.clip);
        if ((clip && clip_empty(*clip)) || (ctx.fill <= 0 && ctx.stroke <= 0)) return;
        int fill_mode = 0;
        pdfium::FPDF_BOOL stroke = 0;
        if (!a.FPDFPath_GetDrawMode(obj, &fill_mode, &stroke)) return;
        if (fill_mode != 1 && fill_mode != 2) fill_mode = 0;
        if (fill_mode == 0 && !stroke) return;
        write::PathDraw pd;
        std::vector<std::pair<double, double>> bez;
        for (int i = 0;; ++i) {
            pdfium::FPDF_PATHSEGMENT seg = a.FPDFPath_GetPathSegment(obj, i);
            if (!seg) break;
            float x = 0, y = 0;
            if (!a.FPDFPathSegment_GetPoint(seg, &x, &y)) x = y = 0;
            auto [px, py] = apply(m, x, y);
            auto [mx, my] = to_mm(px, py);
            int type = a.FPDFPathSegment_GetType(seg);
            if (type == kSegLine) {
                bez.clear();
                pd.elements.push_back(write::LineTo{mx, my});
            } else if (type == kSegMove) {
                bez.clear();
                pd.elements.push_back(write::MoveTo{mx, my});
            } else if (type == kSegBezier) {
                bez.emplace_back(mx, my);
                if (bez.size() == 3) {
                    pd.elements.push_back(write::CubicTo{bez[0].first, bez[0].second, bez[1].first, bez[1].second,
                                                         bez[2].first, bez[2].second});
                    bez.clear();
                }
            }
            if (a.FPDFPathSegment_GetClose(seg)) pd.elements.push_back(write::Close{});
            if (pd.elements.size() > kMaxPathElements) break;
        }
        if (pd.elements.empty()) return;
        unsigned int fr = 0, fg = 0, fb = 0, fa = 255, sr = 0, sg = 0, sb = 0, sa = 255;
        if (!a.FPDFPageObj_GetFillColor(obj, &fr, &fg, &fb, &fa)) fr = fg = fb = 0, fa = 255;
        if (!a.FPDFPageObj_GetStrokeColor(obj, &sr, &sg, &sb, &sa)) sr = sg = sb = 0, sa = 255;
        auto rgb = [](unsigned r, unsigned g, unsigned b) {
            return write::Rgb{static_cast<uint8_t>(std::min(r, 255u)), static_cast<uint8_t>(std::min(g, 255u)),
                              static_cast<uint8_t>(std::min(b, 255u))};
        };
        double s = std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2])) * MM_PER_PT;
        float width = 1;
        if (!a.FPDFPageObj_GetStrokeWidth(obj, &width)) width = 1;
        double line = std::max(static_cast<double>(width) * s, 0.01);
        int dashes = a.FPDFPageObj_GetDashCount(obj);
        if (dashes > 0 && dashes <= 1024) {
            std::vector<float> arr(static_cast<size_t>(dashes));
            if (a.FPDFPageObj_GetDashArray(obj, arr.data(), arr.size())) {
                for (float d : arr) pd.dash.push_back(static_cast<double>(d) * s);
            }
        }
        int cap = a.FPDFPageObj_GetLineCap(obj), join = a.FPDFPageObj_GetLineJoin(obj);
        pd.cap = static_cast<uint8_t>(cap >= 0 && cap <= 2 ? cap : 0);
        pd.join = static_cast<uint8_t>(join >= 0 && join <= 2 ? join : 0);
        if (stroke) pd.stroke = std::make_pair(rgb(sr, sg, sb), line);
        pd.clip = clip;
        pd.fill = fill_mode != 0;
        pd.fill_color = rgb(fr, fg, fb);
        pd.even_odd = fill_mode == 1;
        double f = pd.fill ? ctx.fill : ctx.stroke;
        double al = std::min(pd.fill ? fa : sa, 255u);
        pd.alpha = clamp_alpha(std::clamp(f, 0.0, 1.0) * al);
        if (pd.alpha == 0) return;
        flush();
        if (rec_) rec_->path(pd);
        else write::add_path(w_, pd);
        ++report_.path_count;
    }

    void convert_image_object(pdfium::FPDF_PAGEOBJECT obj, const DrawContext& ctx) {
        Matrix m = combine(object_matrix(obj), ctx.m);
        Clip clip = intersect(object_clip(obj, ctx.m), ctx.clip);
        if ((clip && clip_empty(*clip)) || (ctx.fill <= 0 && ctx.stroke <= 0)) return;
        ImageOutcome out = convert_image(doc_, page_, obj, m, H_, &masks_);
        if (auto* note = std::get_if<std::string>(&out)) {
            counters_.notes.push_back(std::move(*note));
            return;
        }
        if (clip && std::holds_alternative<write::ImageDraw>(out)) {
            out = crop_image(std::get<write::ImageDraw>(out), *clip, counters_.unclipped);
            if (auto* note = std::get_if<std::string>(&out)) {
                counters_.notes.push_back(std::move(*note));
                return;
            }
        }
        auto* draw = std::get_if<write::ImageDraw>(&out);
        if (!draw) return;
        draw->alpha = clamp_alpha(std::clamp(ctx.fill, 0.0, 1.0) * draw->alpha);
        if (draw->alpha == 0) return;
        flush();
        if (rec_) rec_->image(*draw);
        else write::add_image(w_, *draw);
        ++report_.image_count;
    }

    std::optional<write::LinkTarget> resolve_target(pdfium::FPDF_ACTION action, pdfium::FPDF_DEST dest) {
        const auto& a = api();
        unsigned long type = action ? a.FPDFAction_GetType(action) : 0;
        if (action && type == kActionUri) {
            unsigned long need = a.FPDFAction_GetURIPath(doc_, action, nullptr, 0);
            if (need == 0 || need > (1u << 20)) return std::nullopt;
            std::string buf(need, '\0');
            unsigned long got = a.FPDFAction_GetURIPath(doc_, action, buf.data(), need);
            buf.resize(std::min<unsigned long>(got, need));
            while (!buf.empty() && buf.back() == '\0') buf.pop_back();
            std::string uri = util::trim_ws_copy(util::utf8_lossy(buf));
            if (uri.empty()) return std::nullopt;
            return write::UriTarget{uri};
        }
        if (!dest) {
            if (action && type == kActionGoto) dest = a.FPDFAction_GetDest(doc_, action);
            if (!dest) return std::nullopt;
        }
        int index = a.FPDFDest_GetDestPageIndex(doc_, dest);
        if (index < 0 || static_cast<size_t>(index) >= heights_.size()) return std::nullopt;
        std::optional<double> left, top;
        unsigned long nparams = 0;
        float params[4] = {0, 0, 0, 0};
        unsigned long view = a.FPDFDest_GetView(dest, &nparams, params);
        if (view == kViewXyz) {
            pdfium::FPDF_BOOL hx = 0, hy = 0, hz = 0;
            float x = 0, y = 0, z = 0;
            if (a.FPDFDest_GetLocationInPage(dest, &hx, &hy, &hz, &x, &y, &z)) {
                if (hx) left = x;
                if (hy) top = y;
            }
        } else if (view == kViewFitH || view == kViewFitBH) {
            if (nparams >= 1) top = params[0];
        } else if (view == kViewFitV || view == kViewFitBV) {
            if (nparams >= 1) left = params[0];
        } else if (view == kViewFitR) {
            left = params[0];
            top = params[3];
        }
        double hp = heights_[static_cast<size_t>(index)];
        write::PageTarget t;
        t.page_index = static_cast<size_t>(index);
        t.left = left ? *left * MM_PER_PT : 0;
        t.top = top ? (hp - *top) * MM_PER_PT : 0;
        return t;
    }

    void convert_links(pdfium::FPDF_PAGE page) {
        const auto& a = api();
        int pos = 0;
        pdfium::FPDF_LINK link = nullptr;
        while (a.FPDFLink_Enumerate(page, &pos, &link)) {
            pdfium::FS_RECTF r{};
            if (!link || !a.FPDFLink_GetAnnotRect(link, &r)) continue;
            auto target = resolve_target(a.FPDFLink_GetAction(link), a.FPDFLink_GetDest(doc_, link));
            if (!target) continue;
            ++report_.link_count;
            double xa = r.left * MM_PER_PT, xb = r.right * MM_PER_PT;
            double ya = (H_ - r.top) * MM_PER_PT, yb = (H_ - r.bottom) * MM_PER_PT;
            write::LinkRegion reg;
            reg.x0 = std::min(xa, xb);
            reg.x1 = std::max(xa, xb);
            reg.y0 = std::min(ya, yb);
            reg.y1 = std::max(ya, yb);
            if (!std::isfinite(reg.x0) || !std::isfinite(reg.x1) || !std::isfinite(reg.y0) ||
                !std::isfinite(reg.y1) || reg.x1 - reg.x0 < 0.01 || reg.y1 - reg.y0 < 0.01) {
                continue;
            }
            reg.target = std::move(*target);
            if (rec_) rec_->link(reg);
            else if (w_.current) w_.current->links.push_back(std::move(reg));
        }
    }

    std::vector<write::OutlineEntry> convert_bookmarks(pdfium::FPDF_BOOKMARK first, uint32_t depth,
                                                       uint32_t& budget) {
        std::vector<write::OutlineEntry> out;
        if (depth >= kMaxBookmarkDepth) return out;
        const auto& a = api();
        for (pdfium::FPDF_BOOKMARK bm = first; bm && budget > 0; bm = a.FPDFBookmark_GetNextSibling(doc_, bm)) {
            --budget;
            write::OutlineEntry e;
            unsigned long need = a.FPDFBookmark_GetTitle(bm, nullptr, 0);
            if (need > 0 && need <= (1u << 16)) {
                std::string buf(need, '\0');
                unsigned long got = a.FPDFBookmark_GetTitle(bm, buf.data(), need);
                buf.resize(std::min<unsigned long>(got, need));
                e.title = utf16le_text(buf);
            }
            e.target = resolve_target(a.FPDFBookmark_GetAction(bm), a.FPDFBookmark_GetDest(doc_, bm));
            e.children = convert_bookmarks(a.FPDFBookmark_GetFirstChild(doc_, bm), depth + 1, budget);
            if (!e.title.empty() || !e.children.empty()) out.push_back(std::move(e));
        }
        return out;
    }

    pdfium::FPDF_DOCUMENT doc_;
    write::OfdWriter w_;
    // Set in a copy that converts a range of pages: what the page would hand the
    // writer is written down here instead.
    draw_record::Recorder* rec_ = nullptr;
    JpegMasks masks_;
    PdfToOfdReport report_;
    std::vector<double> heights_;
    pdfium::FPDF_PAGE page_ = nullptr;
    double H_ = 0;
    PageCounters counters_;
    TextGroups groups_;
    std::vector<PageChar> pending_;
};

// The JPEG masks of the file at `path`, read from its bytes mapped (unknown
// when it cannot be mapped: every JPEG is then rendered to learn it).
JpegMasks file_jpeg_masks(const fs::path& path) {
    JpegMasks unknown;
    unknown.unknown = true;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unknown;
    struct stat st {};
    void* p = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return unknown;
    JpegMasks out = jpeg_masks(std::string_view(static_cast<const char*>(p), static_cast<size_t>(st.st_size)));
    ::munmap(p, static_cast<size_t>(st.st_size));
    return out;
}

}  // namespace

Result<PdfToOfdReport> pdf_to_ofd(const fs::path& pdf, const fs::path& target,
                                  const fontembed::SystemFontIndex* fonts) {
    if (!util::utf8_valid(pdf.string())) return err("PDF 路径含无法处理的字符");
    if (pdfium::ensure_bound() != pdfium::PdfiumStatus::Bound || !api().has_object_walk) {
        return err("PDF 引擎（pdfium）未就绪，无法转换 OFD。请重新安装本软件");
    }
    std::lock_guard lock(pdfium::PDFIUM_LOCK);
    auto doc = pdfium::open_document_file(pdf);
    if (!doc.ok()) return err("打开 PDF 失败: " + doc.error());
    Conversion conv((*doc)->handle(), fonts, file_jpeg_masks(pdf));
    return conv.run(target);
}

}  // namespace telka_desktop_lib::store::ofd::from_pdf
