// Scans turned into normalised images (PDF pages rendered one by one) and the
// proof-book chapter that shows them.
#include <algorithm>
#include <cmath>

#include "misc/pathguard.hpp"
#include "store/bid/asset.hpp"
#include "store/proofbook/proofbook.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/word/image.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::proofbook {

namespace {

bool ends_with_pdf(std::string_view path) {
    return path.size() >= 4 && util::lower_ascii(path.substr(path.size() - 4)) == ".pdf";
}

}  // namespace

Result<ProofImage> normalize(std::string_view bytes) {
    VORLA_TRY(auto img, word::normalize_image(bytes));
    return ProofImage{std::move(img.bytes), std::move(img.mime), img.width, img.height};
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
        VORLA_TRY(auto img, word::load_image_file(canonical));
        out.images.push_back(ProofImage{std::move(img.bytes), std::move(img.mime), img.width, img.height});
        return out;
    }
    // One open document for all pages, each rendered straight into the
    // normalised form (no JPEG made only to be decoded again).
    VORLA_TRY(auto count,
              pdf_view::render_pages(
                  canonical, max_pages, [](double w, double h) { return page_render_width(w, h); },
                  [&](reading::Image&& page) -> Status {
                      if (page.pixels.size() < static_cast<std::size_t>(page.width) * page.height * 4)
                          return err("渲染缓冲区长度异常");
                      VORLA_TRY(auto img, word::normalize_opaque_pixels(page.pixels.data(), page.width, page.height));
                      out.images.push_back(
                          ProofImage{std::move(img.bytes), std::move(img.mime), img.width, img.height});
                      return {};
                  }));
    if (count > max_pages)
        out.warning = "共 " + std::to_string(count) + " 页，只排了前 " + std::to_string(max_pages) + " 页";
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
        std::string t = util::escape_attr(title);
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
