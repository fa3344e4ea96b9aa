#include "commands/company_ocr_fill.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>

#include "ipc/dispatch.hpp"
#include "ipc/progress.hpp"
#include "jobs/pools.hpp"
#include "misc/pathguard.hpp"
#include "store/localocr/engine.hpp"
#include "store/localocr/fields.hpp"
#include "store/localocr/install.hpp"
#include "store/ocr/ocr.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/writing/ocrfill_plan.hpp"
#include "store/writing/ocrfill_staff.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::folder_cmd {

namespace {

namespace localocr = store::localocr;
namespace ocrfill = store::ocrfill;
using store::job::StepProgress;

const misc::pathguard::Extensions kScanTypes = {"jpg", "jpeg", "png", "bmp", "webp", "pdf"};
constexpr const char* kLabel = "证书识别";

Result<std::vector<localocr::OcrItem>> recognize_bytes(std::string_view bytes) { return localocr::recognize_image(bytes); }

Result<std::vector<localocr::OcrItem>> recognize_pdf_page(const std::string& pdf, std::uint32_t page) {
    VORLA_TRY(auto img, store::ocr::page_image(pdf, page));
    return recognize_bytes(std::string_view(reinterpret_cast<const char*>(img.jpeg.data()), img.jpeg.size()));
}

bool ends_failure_of_component(const std::string& e) {
    return e.find("组件") != std::string::npos || e.find("不支持") != std::string::npos;
}

}  // namespace

Result<ScanReading> recognize_scan(const std::string& path, std::uint32_t page_limit) {
    return recognize_scan_with(path, page_limit, recognize_pdf_page);
}

Result<ScanReading> recognize_scan_with(const std::string& path, std::uint32_t page_limit,
                                        const PdfPageReader& read_page) {
    VORLA_TRY(auto checked, misc::pathguard::guard_read_file(path, kScanTypes, kLabel));
    ScanReading out;
    std::string name = util::lower_ascii(checked.string());
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) {
        std::uint32_t n = 1;
        if (page_limit > 1) {
            auto pages = store::pdf_view::pdf_pages(checked);
            std::uint64_t count = pages.ok() ? pages->size() : 1;
            n = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(count, 1, page_limit));
        }
        for (std::uint32_t p = 1; p <= n; ++p) {
            VORLA_TRY(auto items, read_page(checked.string(), p));
            auto fields = ocrfill::contract_fields(localocr::post::assemble_lines(items));
            if (p == 1) {
                out.items = std::move(items);
                out.contract = fields;
            } else {
                ocrfill::merge_contract_fields(out.contract, fields);
            }
            if (ocrfill::contract_complete(out.contract)) break;
        }
        return out;
    }
    auto file = misc::pathguard::read_guarded(checked, kScanTypes, kLabel, "扫描件");
    if (!file.ok()) return err("读取扫描件失败: " + file.error());
    VORLA_TRY(out.items, recognize_bytes(std::string_view(reinterpret_cast<const char*>(file->bytes.data()),
                                                          file->bytes.size())));
    out.contract = ocrfill::contract_fields(localocr::post::assemble_lines(out.items));
    return out;
}

Result<OcrFillReport> fill_company(const store::AppDb& db, std::int64_t company_id, const StepSink& progress,
                                   const ScanReader& read) {
    std::vector<ocrfill::OcrFillItem> items;
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(items, ocrfill::plan_items(g.get(), company_id));
    }
    auto send = [&](StepProgress p) {
        if (progress) progress(std::move(p));
    };
    OcrFillReport r;
    const auto total = static_cast<std::uint32_t>(items.size());
    for (std::uint32_t i = 0; i < total; ++i) {
        const auto& item = items[i];
        std::string label = item.label();
        std::uint32_t percent = std::min<std::uint32_t>(
            99, static_cast<std::uint32_t>(100ull * i / std::max<std::uint32_t>(total, 1)));
        send(StepProgress::make("ocr", i + 1, total,
                                "正在本机识别第 " + std::to_string(i + 1) + "/" + std::to_string(total) + " 份（" +
                                    label + "）…",
                                percent));
        Result<ScanReading> reading = err("");
        try {
            reading = read(item.path(), item.page_limit());
        } catch (const std::exception& e) {
            return err(std::string("识别中断: ") + e.what());
        } catch (...) {
            return err("识别中断: 未知异常");
        }
        ++r.scanned;
        if (!reading.ok()) {
            if (ends_failure_of_component(reading.error())) return err(reading.error());
            r.failed.push_back(label + "：" + reading.error());
            continue;
        }
        auto cert = localocr::fields::cert_fields(reading->items);
        VORLA_TRY(auto g, db.conn());
        auto& c = g.get();
        if (auto st = ocrfill::remember_scanned(c, item.path()); !st.ok())
            spdlog::warn("[telka_desktop_lib::folder_cmd] 记录已识别的扫描件失败：{}", st.error());
        Result<bool> wrote = false;
        std::uint64_t* count = nullptr;
        if (auto* x = std::get_if<ocrfill::OcrFillItem::Cert>(&item.v)) {
            wrote = ocrfill::fill_cert(c, company_id, x->id, cert);
            count = &r.certsFilled;
        } else if (auto* s = std::get_if<ocrfill::OcrFillItem::Staff>(&item.v)) {
            wrote = ocrfill::fill_staff_cert(c, company_id, s->id, s->kind, cert);
            count = &r.staffFilled;
        } else if (auto* p = std::get_if<ocrfill::OcrFillItem::Performance>(&item.v)) {
            wrote = ocrfill::fill_performance(c, company_id, p->id, reading->contract);
            count = &r.perfFilled;
        } else {
            wrote = ocrfill::fill_license(c, company_id, localocr::fields::license_fields(reading->items));
            count = &r.licenseFilled;
        }
        if (!wrote.ok()) return err(wrote.error());
        ++(*wrote ? *count : r.empty);
    }
    send(StepProgress::make("done", total, total, "识别完成", 100));
    return r;
}

Result<OcrFillReport> company_ocr_fill(const store::AppDb& db, std::int64_t company_id, const StepSink& progress) {
    VORLA_TRY(auto status, localocr::install::engine_status());
    if (!status.supported) return err("本机识别在这个系统上不可用");
    if (!status.installed) return err("本机识别组件还没下载，请在弹出的窗口里下载后再试");
    return fill_company(db, company_id, progress, recognize_scan);
}

}  // namespace telka_desktop_lib::folder_cmd

namespace telka_desktop_lib::ipc {

void register_company_ocr_fill_handlers(Registry& reg) {
    reg.add("company_ocr_fill", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t company_id, c.arg<std::int64_t>("companyId"));
        VORLA_TRY(Channel ch, c.channel());
        return run_blocking([db, company_id, ch]() -> Reply {
            auto sink = progress_sink<store::job::StepProgress>(ch);
            auto report = folder_cmd::company_ocr_fill(*db, company_id, [sink](store::job::StepProgress p) {
                (*sink)(std::move(p));
            });
            if (!report.ok()) return err(report.error());
            return json::to_text(*report);
        });
    });
}

}  // namespace telka_desktop_lib::ipc
