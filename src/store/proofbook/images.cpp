// Scans turned into normalised images (PDF pages rendered one by one) and the
// proof-book chapter that shows them.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "misc/pathguard.hpp"
#include "store/bid/asset.hpp"
#include "store/proofbook/proofbook.hpp"
#include "store/reading/pdf_view.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::proofbook {

namespace {

std::mutex& normalizer_mutex() {
    static std::mutex mu;
    return mu;
}
ImageNormalizer& normalizer() {
    static ImageNormalizer fn;
    return fn;
}

std::uint32_t be32(std::string_view b, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// Without the export's normaliser installed: JPEG and PNG pass unchanged with
// the size from their headers; everything else is refused.
Result<ProofImage> pass_through(std::string_view b) {
    ProofImage img;
    img.bytes = std::string(b);
    if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
        img.mime = "image/png";
        img.width = be32(b, 16);
        img.height = be32(b, 20);
        return img;
    }
    if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8) {
        img.mime = "image/jpeg";
        std::size_t i = 2;
        while (i + 9 < b.size()) {
            if (static_cast<unsigned char>(b[i]) != 0xFF) return err("读取图片尺寸失败: 损坏的 JPEG");
            unsigned char marker = static_cast<unsigned char>(b[i + 1]);
            std::size_t len = (static_cast<unsigned char>(b[i + 2]) << 8) | static_cast<unsigned char>(b[i + 3]);
            bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (sof) {
                img.height = (static_cast<unsigned char>(b[i + 5]) << 8) | static_cast<unsigned char>(b[i + 6]);
                img.width = (static_cast<unsigned char>(b[i + 7]) << 8) | static_cast<unsigned char>(b[i + 8]);
                return img;
            }
            i += 2 + len;
        }
        return err("读取图片尺寸失败: 损坏的 JPEG");
    }
    return err("无法识别图片格式: 只接受 JPEG 或 PNG");
}

bool ends_with_pdf(std::string_view path) {
    return path.size() >= 4 && util::lower_ascii(path.substr(path.size() - 4)) == ".pdf";
}

Result<std::string> read_whole(const std::filesystem::path& p) {
    constexpr std::uintmax_t kMax = 16ull << 20;
    std::error_code ec;
    auto size = std::filesystem::file_size(p, ec);
    if (ec) return err("读取图片失败: " + ec.message());
    if (size > kMax) return err("图片超过 16 MB，请先压缩后再插入");
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return err("读取图片失败: 无法打开文件");
    std::string data(static_cast<std::size_t>(size), '\0');
    std::size_t got = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    if (got != data.size()) return err("读取图片失败: 读取不完整");
    return data;
}

}  // namespace

void set_image_normalizer(ImageNormalizer fn) {
    std::lock_guard<std::mutex> lock(normalizer_mutex());
    normalizer() = std::move(fn);
}

Result<ProofImage> normalize(std::string_view bytes) {
    ImageNormalizer fn;
    {
        std::lock_guard<std::mutex> lock(normalizer_mutex());
        fn = normalizer();
    }
    if (fn) return fn(bytes);
    return pass_through(bytes);
}

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += ch;
        }
    }
    return out;
}

std::uint32_t page_render_width(double w, double h) {
    if (!(w > 0) || !(h > 0)) return 1600;
    double v = std::floor(w * 1754.0 / std::max(w, h));
    return static_cast<std::uint32_t>(std::clamp(v, 200.0, 1600.0));
}

Result<std::vector<PickedMaterial>> resolve_picked_materials(Conn& c, std::int64_t project_id,
                                                             const std::vector<std::string>& keys) {
    if (keys.empty()) return std::vector<PickedMaterial>{};
    VORLA_TRY(auto list, proof_candidates(c, project_id));
    std::vector<PickedMaterial> out;
    for (const auto& key : keys) {
        auto it = std::find_if(list.begin(), list.end(), [&](const ProofCandidate& x) { return x.key == key; });
        if (it == list.end()) return err("所选材料不属于这个项目的投标人，请重新打开列表");
        PickedMaterial m;
        m.title = it->title;
        m.path = it->path;
        m.max_pages = it->kind == "perf" || it->kind == "finance" ? 60 : 20;
        out.push_back(std::move(m));
    }
    return out;
}

Result<ProofFileImages> proof_file_images(std::string_view path, std::uint8_t max_pages) {
    VORLA_TRY(auto canonical,
              misc::pathguard::guard_read_file(std::filesystem::path(std::string(path)),
                                               {"png", "jpg", "jpeg", "webp", "bmp", "pdf"}, "证明材料"));
    ProofFileImages out;
    if (!ends_with_pdf(path)) {
        VORLA_TRY(auto bytes, read_whole(canonical));
        VORLA_TRY(auto img, normalize(bytes));
        out.images.push_back(std::move(img));
        return out;
    }
    VORLA_TRY(auto pages, pdf_view::pdf_pages(canonical));
    std::size_t n = std::min<std::size_t>(pages.size(), max_pages);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t width = page_render_width(pages[i].widthPt, pages[i].heightPt);
        VORLA_TRY(auto jpeg, pdf_view::render_page_jpeg(canonical, static_cast<std::uint32_t>(i + 1), width));
        VORLA_TRY(auto img, normalize(std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())));
        out.images.push_back(std::move(img));
    }
    if (pages.size() > max_pages)
        out.warning = "共 " + std::to_string(pages.size()) + " 页，只排了前 " + std::to_string(max_pages) + " 页";
    return out;
}

RenderedProofs render_picked_materials(const std::vector<PickedMaterial>& picked) {
    RenderedProofs out;
    for (const auto& m : picked) {
        auto files = proof_file_images(m.path, m.max_pages);
        if (!files.ok()) {
            out.warnings.push_back(m.title + "：" + files.error());
            continue;
        }
        if (files->warning) out.warnings.push_back(m.title + "：" + *files->warning);
        out.items.emplace_back(m.title, std::move(files->images));
    }
    return out;
}

Result<ProofChapter> build_proof_html(Conn& c, const RenderedProofs& rendered) {
    ProofChapter ch;
    ch.warnings = rendered.warnings;
    std::string html = "<h1>证明材料汇编</h1>";
    for (const auto& [title, images] : rendered.items) {
        std::string t = escape_html(title);
        html += "<h2>" + t + "</h2>";
        for (const auto& img : images) {
            VORLA_TRY(auto hash, asset::put(c, img.bytes, img.mime));
            html += "<img src=\"asset:" + hash + "\" alt=\"" + t + "\" data-seal=\"proof\">";
            ++ch.images;
        }
    }
    if (ch.images > 0) ch.html = std::move(html);
    return ch;
}

}  // namespace telka_desktop_lib::store::proofbook
