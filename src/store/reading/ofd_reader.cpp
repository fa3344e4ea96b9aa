#include "store/reading/ofd_reader.hpp"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>

#include "store/reading/ofd_render.hpp"
#include "store/reading/ofd_render_font.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd {

namespace fs = std::filesystem;

namespace {

char32_t first_char(const std::string& s) {
    size_t i = 0;
    return s.empty() ? 0 : util::utf8_next(s, i);
}

// What a page needs to draw itself: the document it came from (which outlives
// its pages), its position, the document's fonts and the watch on the work.
struct RenderSource {
    doc::OfdDoc* doc = nullptr;
    uint32_t index = 0;
    render::FontBook* fonts = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

// A page draws for at most this long unless the document is watched with a deadline.
constexpr auto kRenderSeconds = std::chrono::seconds(30);

class OfdPageImpl final : public reading::Page {
public:
    explicit OfdPageImpl(page::PageContent c, RenderSource src = {}) : c_(std::move(c)), src_(src) {}
    reading::PageSize size() const override {
        return {static_cast<float>(c_.width * kPointsPerMm), static_cast<float>(c_.height * kPointsPerMm), 0};
    }
    std::string text() override { return content_text(c_); }
    unsigned char_parts() const override { return reading::kCharBox; }
    void each_char(unsigned parts, const std::function<bool(const reading::PageChar&)>& visit) override {
        const double k = kPointsPerMm, H = c_.height;
        for (const auto& t : c_.texts) {
            std::vector<char32_t> cps;
            for (size_t i = 0; i < t.text.size();) cps.push_back(util::utf8_next(t.text, i));
            double n = static_cast<double>(cps.size());
            for (size_t j = 0; j < cps.size(); ++j) {
                reading::PageChar pc;
                pc.cp = cps[j];
                if (parts & reading::kCharBox) {
                    double w = t.advance / n;
                    pc.box.left = static_cast<float>((t.x + static_cast<double>(j) * w) * k);
                    pc.box.right = static_cast<float>((t.x + static_cast<double>(j) * w + w) * k);
                    pc.box.bottom = static_cast<float>((H - t.y - 0.1406 * t.size) * k);
                    pc.box.top = static_cast<float>((H - t.y + 0.8594 * t.size) * k);
                    if (pc.box.left > pc.box.right) std::swap(pc.box.left, pc.box.right);
                    if (pc.box.bottom > pc.box.top) std::swap(pc.box.bottom, pc.box.top);
                    pc.has_box = true;
                }
                if (!visit(pc)) return;
            }
        }
    }
    void each_path(const std::function<bool(const reading::PathBox&)>& visit) override {
        const double k = kPointsPerMm, H = c_.height;
        for (const auto& p : c_.paths) {
            reading::PathBox b;
            b.box = {static_cast<float>(p.min_x * k), static_cast<float>(p.max_x * k),
                     static_cast<float>((H - p.max_y) * k), static_cast<float>((H - p.min_y) * k)};
            b.segments = static_cast<int>(std::min<uint32_t>(p.segments, INT32_MAX));
            if (!visit(b)) return;
        }
    }
    Result<reading::Image> render(double scale, uint64_t max_pixels) override {
        if (!src_.doc) return err("OFD 页面没有所属文档，无法绘制");
        render::RenderLimits lim;
        lim.max_pixels = max_pixels;
        lim.cancel = src_.cancel;
        lim.deadline = src_.deadline.value_or(std::chrono::steady_clock::now() + kRenderSeconds);
        return render::render_page(*src_.doc, src_.doc->pages[src_.index], src_.index + 1, scale, lim, nullptr,
                                   src_.fonts);
    }
    const page::PageContent& content() const { return c_; }

private:
    page::PageContent c_;
    RenderSource src_;
};

class OfdDocumentImpl final : public reading::Document {
public:
    explicit OfdDocumentImpl(doc::OfdDoc d) : d_(std::move(d)) {}
    uint32_t page_count() const override { return static_cast<uint32_t>(d_.pages.size()); }
    Result<std::unique_ptr<reading::Page>> page(uint32_t index) override {
        if (index >= d_.pages.size()) return err(reading::missing_page(index + 1));
        auto c = page::load_page(d_, d_.pages[index]);
        if (!c.ok()) return err("取第 " + std::to_string(index + 1) + " 页失败: " + c.error());
        if (!fonts_) fonts_ = std::make_unique<render::FontBook>();
        RenderSource src{&d_, index, fonts_.get(), cancel_, deadline_};
        return std::unique_ptr<reading::Page>(std::make_unique<OfdPageImpl>(std::move(*c), src));
    }
    void watch(const std::atomic<bool>* cancel, std::chrono::steady_clock::time_point deadline) override {
        cancel_ = cancel;
        deadline_ = deadline;
    }

private:
    doc::OfdDoc d_;
    std::unique_ptr<render::FontBook> fonts_;  // faces opened for drawing, kept across pages
    const std::atomic<bool>* cancel_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

class OfdEngine final : public reading::Engine {
public:
    const char* name() const override { return "ofd"; }
    bool can_render() const override { return true; }
    Result<std::unique_ptr<reading::Document>> open(const fs::path& path) const override {
        VORLA_TRY(auto d, doc::load_document(path, doc::kMaxTenderPages));
        return std::unique_ptr<reading::Document>(std::make_unique<OfdDocumentImpl>(std::move(d)));
    }
    Result<std::unique_ptr<reading::Document>> open_bytes(std::string bytes, const std::string& name) const override {
        // The package reads from a file: write the bytes to a private temporary
        // one, open it and unlink it at once (the open archive keeps it readable).
        std::random_device rd;
        fs::path tmp = fs::temp_directory_path() /
                       ("vorla-ofd-" + std::to_string(::getpid()) + "-" + std::to_string(rd()) + ".ofd");
        {
            std::ofstream out(tmp, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::error_code ec;
                fs::remove(tmp, ec);
                return err("写入临时 OFD 失败: " + name);
            }
        }
        auto r = open(tmp);
        std::error_code ec;
        fs::remove(tmp, ec);
        return r;
    }
};

}  // namespace

std::unique_ptr<reading::Page> page_from_content(page::PageContent c) {
    return std::make_unique<OfdPageImpl>(std::move(c));
}

const reading::Engine& engine() {
    static const OfdEngine e;
    return e;
}

std::string content_text(const page::PageContent& c) {
    std::vector<const page::TextRun*> items;
    items.reserve(c.texts.size());
    for (const auto& t : c.texts) items.push_back(&t);
    std::stable_sort(items.begin(), items.end(), [](const page::TextRun* a, const page::TextRun* b) {
        if (a->y != b->y) return a->y < b->y;
        return a->x < b->x;
    });
    std::vector<std::vector<const page::TextRun*>> lines;
    double y0 = 0, s0 = 0;
    for (const auto* t : items) {
        if (lines.empty() || std::fabs(t->y - y0) > 0.4 * std::max(t->size, s0)) {
            lines.emplace_back();
            y0 = t->y;
            s0 = t->size;
        }
        lines.back().push_back(t);
    }
    std::string out;
    for (auto& line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const page::TextRun* a, const page::TextRun* b) { return a->x < b->x; });
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0) {
                const auto* a = line[i - 1];
                double w = first_char(a->text) >= 0x2E80 ? a->size : 0.5 * a->size;
                if (line[i]->x - a->x > 0.3 * a->size + w && out.back() != ' ') out.push_back(' ');
            }
            if (line[i]->text == " " && !out.empty() && out.back() == ' ') continue;  // one blank per break
            out += line[i]->text;
        }
        out.push_back('\n');
    }
    return out;
}

}  // namespace telka_desktop_lib::store::ofd

namespace telka_desktop_lib::store::extract {

namespace {

void ofd_progress(const Job& job, uint32_t i, uint32_t n) {
    uint32_t pct = n == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(std::min(i, n)) * 35 / n);
    job::emit_progress(job, job::StepProgress::make("extract", i, n,
                                                    "正在抽取原文：第 " + std::to_string(i) + "/" + std::to_string(n) + " 页",
                                                    pct));
}

std::optional<layout::PageChars> ofd_layout_input(reading::Page& pg, uint32_t i, const layout::LayoutOptions& sw) {
    layout::PageChars pc;
    pc.page_height = pg.size().height;
    pc.page_width = pg.size().width;
    bool over = false;
    pg.each_char(reading::kCharBox, [&](const reading::PageChar& c) {
        if (pc.chars.size() >= kMaxLayoutChars) {
            over = true;
            return false;
        }
        if (!reading::is_scalar_value(c.cp)) return true;
        pc.chars.push_back({c.cp, c.box.left, c.box.right, c.box.bottom, c.box.top});
        return true;
    });
    if (over) {
        spdlog::warn("OFD 第 {} 页字符数超过版面重建上限，本页退回纯文本", i);
        return std::nullopt;
    }
    RulingLines rl;
    pg.each_path([&](const reading::PathBox& p) {
        rl.add_box(p.box.left, p.box.right, p.box.bottom, p.box.top, p.segments);
        if (rl.segments.size() > kMaxRulingSegments) {
            spdlog::warn("OFD 第 {} 页线段过多，按线切表跳过本页", i);
            rl.segments.clear();
            return false;
        }
        return true;
    });
    if (sw.tables) pc.rules = std::move(rl.segments);
    return pc;
}

}  // namespace

Result<ExtractedDoc> read_ofd(const fs::path& path, const Job& job, const layout::LayoutOptions& sw) {
    job::emit_progress(job, job::StepProgress::make("extract", 0, 0, "正在读取 OFD 文档…", 1));
    VORLA_TRY(auto d, ofd::doc::load_document(path, ofd::doc::kMaxTenderPages));
    uint32_t n = static_cast<uint32_t>(d.pages.size());
    if (n == 0) return err("该 OFD 没有任何页面（文件可能不完整）");
    auto attachments = ofd::doc::list_attachments(d);
    if (spdlog::should_log(spdlog::level::info)) {
        size_t sigs = 0;
        if (d.signatures_path) {
            auto root = ofd::pkg::load_xml(d.package, *d.signatures_path);
            if (root.ok() && *root) {
                for (const auto& c : (*root)->children) if (c->name == "Signature") ++sigs;
            }
        }
        spdlog::info("OFD 抽取：{} 页，生成方「{}」，签章 {} 个，附件 {}", n, d.creator, sigs, attachments.size());
    }
    auto started = std::chrono::steady_clock::now();
    std::vector<RawPage> raw;
    std::vector<std::optional<layout::PageLayout>> layouts;
    raw.reserve(n);
    layouts.reserve(n);
    for (uint32_t i = 1; i <= n; ++i) {
        if (job.cancelled()) return err(job::kCancelledMarker);
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(kReadSeconds)) {
            return err("OFD 抽取耗时超过 " + std::to_string(kReadSeconds) + " 秒上限，已中止（文件可能已损坏或被刻意构造）");
        }
        RawPage rp;
        rp.page = i;
        std::optional<layout::PageLayout> lay;
        auto content = ofd::page::load_page(d, d.pages[i - 1]);
        if (!content.ok()) {
            spdlog::warn("OFD 第 {} 页解析失败（{}），按无文字层处理", i, content.error());
        } else {
            bool has_items = !content->texts.empty();
            auto pg = ofd::page_from_content(std::move(*content));
            rp.text = pg->text();
            if (looks_garbled(rp.text)) {
                spdlog::warn("OFD 第 {} 页文本疑似乱码（多半是 TextCode 存的是私有区码位），按无文字层处理", i);
                rp.text.clear();
                rp.garbled = true;
            } else if (sw.enabled && has_items) {
                if (auto pc = ofd_layout_input(*pg, i, sw)) {
                    auto pl = layout::rebuild_page(*pc, sw);
                    if (pl.has_lines()) lay = std::move(pl);
                }
            }
        }
        raw.push_back(std::move(rp));
        layouts.push_back(std::move(lay));
        ofd_progress(job, i, n);
    }
    return assemble_pages("ofd", n, raw, layouts, sw);
}

}  // namespace telka_desktop_lib::store::extract
