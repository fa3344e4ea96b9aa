#include "ipc/command_table.hpp"

#include <array>

namespace telka_desktop_lib::ipc {

namespace {

constexpr std::array<CommandSpec, kCommandCount> kTable{{
    {"byok_verify", 1, Exec::Async, true, State::None, "provider baseUrl apiKey? model", Payload::None, ResultKind::Record},
    {"dashboard_stats", 1, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"onboarding_progress", 1, Exec::Async, true, State::None, "projectId?", Payload::None, ResultKind::Record},
    {"op_log_list", 1, Exec::Sync, true, State::None, "projectId? limit?", Payload::None, ResultKind::Record},
    {"setting_get", 1, Exec::Sync, true, State::None, "key", Payload::None, ResultKind::TextOrNull},
    {"setting_set", 1, Exec::Sync, true, State::None, "key value", Payload::None, ResultKind::Null},
    {"diagnostics_info", 2, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"open_log_dir", 2, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Text},
    {"stats_export_csv", 2, Exec::Sync, true, State::None, "granularity savePath", Payload::None, ResultKind::Text},
    {"stats_query", 2, Exec::Sync, true, State::None, "granularity", Payload::None, ResultKind::Record},
    {"store_fatal", 2, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"store_health", 2, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"tender_list_projects", 2, Exec::Sync, true, State::None, "filter?", Payload::None, ResultKind::Record},
    {"ui_error_report", 2, Exec::Sync, false, State::None, "message stack componentStack route", Payload::None, ResultKind::Null},
    {"byok_diagnose", 3, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"byok_export_ai_profile", 3, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Text},
    {"byok_get_config", 3, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"byok_parse_ai_profile", 3, Exec::Sync, false, State::None, "text", Payload::None, ResultKind::Record},
    {"byok_set_config", 3, Exec::Sync, true, State::None, "input", Payload::None, ResultKind::Null},
    {"byok_test_connection", 3, Exec::Async, true, State::None, "", Payload::None, ResultKind::Text},
    {"byok_test_embedding", 3, Exec::Async, true, State::None, "", Payload::None, ResultKind::Text},
    {"list_llm_providers", 3, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"llm_chat", 3, Exec::Async, true, State::None, "task text", Payload::None, ResultKind::Text},
    {"llm_embed", 3, Exec::Async, true, State::None, "texts", Payload::None, ResultKind::Record},
    {"llm_log_clear", 3, Exec::Sync, true, State::None, "", Payload::None, ResultKind::I64},
    {"llm_log_list", 3, Exec::Sync, true, State::None, "limit?", Payload::None, ResultKind::Record},
    {"llm_log_prune", 3, Exec::Sync, true, State::None, "days? maxRows?", Payload::None, ResultKind::I64},
    {"llm_usage_summary", 3, Exec::Sync, true, State::None, "days?", Payload::None, ResultKind::Record},
    {"tender_create_project", 4, Exec::Sync, true, State::None, "input companyId?", Payload::None, ResultKind::I64},
    {"tender_delete_file", 4, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"tender_delete_project", 4, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"tender_folder_import", 4, Exec::Async, true, State::None, "projectId dir rels", Payload::None, ResultKind::Record},
    {"tender_folder_scan", 4, Exec::Sync, false, State::None, "dir", Payload::None, ResultKind::Record},
    {"tender_list_files", 4, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"tender_open_source", 4, Exec::Sync, true, State::None, "fileId", Payload::None, ResultKind::Null},
    {"tender_save_file", 4, Exec::Async, true, State::None, "projectId fileKind srcPath", Payload::None, ResultKind::Record},
    {"tender_set_company", 4, Exec::Sync, true, State::None, "id companyId?", Payload::None, ResultKind::Null},
    {"tender_set_file_role", 4, Exec::Sync, true, State::None, "id role", Payload::None, ResultKind::Null},
    {"tender_update_confirm", 4, Exec::Sync, true, State::None, "id status", Payload::None, ResultKind::Null},
    {"tender_update_project", 4, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"tender_zip_import", 4, Exec::Async, true, State::None, "projectId srcPath indices", Payload::None, ResultKind::Record},
    {"tender_zip_list", 4, Exec::Async, false, State::None, "srcPath", Payload::None, ResultKind::Record},
    {"cert_create", 5, Exec::Sync, true, State::None, "companyId input", Payload::None, ResultKind::I64},
    {"cert_delete", 5, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"cert_expiring", 5, Exec::Sync, true, State::None, "withinDays", Payload::None, ResultKind::Record},
    {"cert_list", 5, Exec::Sync, true, State::None, "companyId", Payload::None, ResultKind::Record},
    {"cert_update", 5, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"company_create", 5, Exec::Sync, true, State::None, "input", Payload::None, ResultKind::I64},
    {"company_delete", 5, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"company_folder_import", 5, Exec::Async, true, State::None, "companyId dir picks", Payload::None, ResultKind::Record},
    {"company_folder_scan", 5, Exec::Sync, false, State::None, "dir", Payload::None, ResultKind::Record},
    {"company_for_project", 5, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"company_get_default", 5, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"company_list", 5, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"company_save_profile", 5, Exec::Sync, true, State::None, "id? input", Payload::None, ResultKind::I64},
    {"company_set_default", 5, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"dict_create", 5, Exec::Sync, true, State::None, "input", Payload::None, ResultKind::I64},
    {"dict_delete", 5, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"dict_list", 5, Exec::Sync, true, State::None, "dictType?", Payload::None, ResultKind::Record},
    {"dict_update", 5, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"finance_create", 5, Exec::Sync, true, State::None, "companyId input", Payload::None, ResultKind::I64},
    {"finance_delete", 5, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"finance_list", 5, Exec::Sync, true, State::None, "companyId", Payload::None, ResultKind::Record},
    {"finance_update", 5, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"material_create", 5, Exec::Sync, true, State::None, "input companyId?", Payload::None, ResultKind::I64},
    {"material_delete", 5, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"material_list", 5, Exec::Sync, true, State::None, "category?", Payload::None, ResultKind::Record},
    {"material_save_file", 5, Exec::Sync, false, State::None, "srcPath", Payload::None, ResultKind::Text},
    {"material_set_company", 5, Exec::Sync, true, State::None, "id companyId?", Payload::None, ResultKind::Null},
    {"material_update", 5, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"perf_create", 5, Exec::Sync, true, State::None, "companyId input", Payload::None, ResultKind::I64},
    {"perf_delete", 5, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"perf_list", 5, Exec::Sync, true, State::None, "companyId", Payload::None, ResultKind::Record},
    {"perf_update", 5, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"practice_candidates", 5, Exec::Sync, true, State::None, "projectId category", Payload::None, ResultKind::Record},
    {"practice_categories", 5, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"practice_chapter_samples", 5, Exec::Sync, true, State::None, "projectId chapters", Payload::None, ResultKind::Record},
    {"practice_choose", 5, Exec::Sync, true, State::None, "projectId category choice?", Payload::None, ResultKind::Null},
    {"practice_delete", 5, Exec::Sync, true, State::None, "docId", Payload::None, ResultKind::Null},
    {"practice_import", 5, Exec::Async, true, State::None, "filePath companyId?", Payload::None, ResultKind::Record},
    {"practice_kinds", 5, Exec::Sync, false, State::None, "", Payload::None, ResultKind::TextList},
    {"practice_list", 5, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"practice_section_text", 5, Exec::Sync, true, State::None, "sectionId", Payload::None, ResultKind::Text},
    {"practice_sections", 5, Exec::Sync, true, State::None, "docId", Payload::None, ResultKind::Record},
    {"practice_set_category", 5, Exec::Sync, true, State::None, "sectionId category", Payload::None, ResultKind::Null},
    {"practice_update", 5, Exec::Sync, true, State::None, "doc", Payload::None, ResultKind::Record},
    {"staff_attachment_delete", 5, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"staff_attachment_list", 5, Exec::Sync, true, State::None, "staffId", Payload::None, ResultKind::Record},
    {"staff_create", 5, Exec::Sync, true, State::None, "companyId input", Payload::None, ResultKind::I64},
    {"staff_delete", 5, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"staff_list", 5, Exec::Sync, true, State::None, "companyId", Payload::None, ResultKind::Record},
    {"staff_update", 5, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"company_pdf_page_image", 6, Exec::Async, false, State::None, "path page width", Payload::None, ResultKind::Record},
    {"company_pdf_pages", 6, Exec::Async, false, State::None, "path", Payload::None, ResultKind::Record},
    {"tender_drawing_text_read", 6, Exec::Async, true, State::None, "projectId dir rels", Payload::None, ResultKind::Record},
    {"tender_extract_text", 6, Exec::Async, true, State::None, "fileId", Payload::None, ResultKind::Record},
    {"tender_pdf_outline", 6, Exec::Async, true, State::None, "fileId", Payload::None, ResultKind::Record},
    {"tender_pdf_page_boxes", 6, Exec::Async, true, State::None, "fileId page", Payload::None, ResultKind::Record},
    {"tender_pdf_page_image", 6, Exec::Async, true, State::None, "fileId page width", Payload::None, ResultKind::Record},
    {"tender_source_docx", 6, Exec::Async, true, State::None, "fileId", Payload::None, ResultKind::Record},
    {"bid_facts_extract", 7, Exec::Async, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_facts_get", 7, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_facts_save", 7, Exec::Sync, true, State::None, "projectId facts", Payload::None, ResultKind::Record},
    {"bid_tech_req", 7, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"tender_apply_facts", 7, Exec::Sync, true, State::None, "fileId fields", Payload::None, ResultKind::Record},
    {"tender_delete_parse_item", 7, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"tender_export_report", 7, Exec::Sync, true, State::None, "projectId format savePath", Payload::None, ResultKind::Text},
    {"tender_fact_apply_plan", 7, Exec::Sync, true, State::None, "fileId", Payload::None, ResultKind::Record},
    {"tender_list_parse_results", 7, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"tender_parse_cancel", 7, Exec::Sync, false, State::ParseJobs, "fileId", Payload::None, ResultKind::Bool},
    {"tender_parse_file", 7, Exec::Async, true, State::ParseJobs, "fileId confirmScanned? confirmCost? onProgress", Payload::Step, ResultKind::Record},
    {"tender_upsert_parse_item", 7, Exec::Sync, true, State::None, "input", Payload::None, ResultKind::Record},
    {"kb_add_document", 8, Exec::Async, true, State::None, "filePath companyId?", Payload::None, ResultKind::Record},
    {"kb_cite_chunks", 8, Exec::Sync, true, State::None, "ids", Payload::None, ResultKind::Record},
    {"kb_delete_doc", 8, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"kb_fts_health", 8, Exec::Async, true, State::None, "", Payload::None, ResultKind::Record},
    {"kb_fts_rebuild", 8, Exec::Async, true, State::None, "", Payload::None, ResultKind::I64},
    {"kb_index_status", 8, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"kb_list_docs", 8, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"kb_revectorize", 8, Exec::Async, true, State::KbJobs, "docId? onProgress", Payload::KbDoc, ResultKind::Record},
    {"kb_revectorize_cancel", 8, Exec::Sync, false, State::KbJobs, "docId?", Payload::None, ResultKind::Bool},
    {"kb_search", 8, Exec::Async, true, State::None, "query topK?", Payload::None, ResultKind::Record},
    {"kb_set_doc_company", 8, Exec::Sync, true, State::None, "id companyId?", Payload::None, ResultKind::Null},
    {"bid_asset_compact", 9, Exec::Sync, true, State::None, "", Payload::None, ResultKind::I64},
    {"bid_asset_data_uri", 9, Exec::Sync, true, State::None, "hash", Payload::None, ResultKind::TextOrNull},
    {"bid_asset_stats", 9, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"bid_asset_sweep", 9, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"bid_brief_get", 9, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Text},
    {"bid_brief_save", 9, Exec::Sync, true, State::None, "projectId text", Payload::None, ResultKind::Null},
    {"bid_get", 9, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Record},
    {"bid_get_or_create", 9, Exec::Sync, true, State::None, "projectId docType", Payload::None, ResultKind::Record},
    {"bid_list", 9, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_outline_append", 9, Exec::Sync, true, State::None, "projectId docType scoringIds", Payload::None, ResultKind::TextList},
    {"bid_outline_suggest", 9, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_pick_image", 9, Exec::Sync, true, State::None, "path", Payload::None, ResultKind::Record},
    {"bid_put_pasted_image", 9, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"bid_remove_orphan_chapters", 9, Exec::Sync, true, State::None, "projectId docType", Payload::None, ResultKind::TextList},
    {"bid_reorder_chapters", 9, Exec::Sync, true, State::None, "projectId docType", Payload::None, ResultKind::TextList},
    {"bid_save_content", 9, Exec::Sync, true, State::None, "id content expectedVersion? reason?", Payload::None, ResultKind::I64},
    {"bid_save_outline", 9, Exec::Sync, true, State::None, "id outlineJson", Payload::None, ResultKind::Null},
    {"bid_snapshot_chapters", 9, Exec::Sync, true, State::None, "documentId snapshotId", Payload::None, ResultKind::Record},
    {"bid_snapshot_content", 9, Exec::Sync, true, State::None, "snapshotId", Payload::None, ResultKind::Text},
    {"bid_snapshot_list", 9, Exec::Sync, true, State::None, "documentId", Payload::None, ResultKind::Record},
    {"bid_snapshot_pin", 9, Exec::Sync, true, State::None, "documentId label", Payload::None, ResultKind::Record},
    {"bid_snapshot_restore", 9, Exec::Sync, true, State::None, "id snapshotId", Payload::None, ResultKind::I64},
    {"bid_snapshot_restore_chapter", 9, Exec::Sync, true, State::None, "documentId snapshotId title expectedVersion", Payload::None, ResultKind::I64},
    {"bid_snapshot_unpin", 9, Exec::Sync, true, State::None, "snapshotId", Payload::None, ResultKind::Null},
    {"bid_team_get", 9, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_team_save", 9, Exec::Sync, true, State::None, "projectId slots", Payload::None, ResultKind::Null},
    {"bid_ai_instruct", 10, Exec::Async, true, State::None, "text instruction projectId? chapter?", Payload::None, ResultKind::Text},
    {"bid_ask", 10, Exec::Async, true, State::None, "projectId question history", Payload::None, ResultKind::Record},
    {"bid_commit_get", 10, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_commit_save", 10, Exec::Sync, true, State::None, "projectId commitments", Payload::None, ResultKind::Record},
    {"bid_expand", 10, Exec::Async, true, State::None, "text projectId?", Payload::None, ResultKind::Text},
    {"bid_fill_questions", 10, Exec::Async, true, State::None, "projectId items", Payload::None, ResultKind::Record},
    {"bid_gen_cancel", 10, Exec::Sync, true, State::GenJobs, "projectId docType", Payload::None, ResultKind::Bool},
    {"bid_gen_param_table", 10, Exec::Async, true, State::None, "projectId", Payload::None, ResultKind::Text},
    {"bid_gen_plan", 10, Exec::Async, true, State::None, "projectId docType", Payload::None, ResultKind::Record},
    {"bid_gen_section", 10, Exec::Async, true, State::GenJobs, "projectId docType sectionIndex targetChars? onProgress", Payload::Gen, ResultKind::Record},
    {"bid_revise_plan", 10, Exec::Async, true, State::None, "projectId message history sections", Payload::None, ResultKind::Record},
    {"bid_skill_get", 10, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_skill_save", 10, Exec::Sync, true, State::None, "projectId value", Payload::None, ResultKind::Null},
    {"bid_long_assemble", 11, Exec::Sync, true, State::GenJobs, "projectId docType includePartial", Payload::None, ResultKind::U64},
    {"bid_long_cancel", 11, Exec::Sync, true, State::GenJobs, "projectId docType", Payload::None, ResultKind::Bool},
    {"bid_long_draft", 11, Exec::Async, true, State::GenJobs, "projectId docType totalPages charsPerPage? keepChapters chapterOnly? ignorePageLimit? onProgress", Payload::Gen, ResultKind::Record},
    {"bid_long_get", 11, Exec::Sync, true, State::GenJobs, "projectId docType", Payload::None, ResultKind::Record},
    {"bid_long_reset_chapter", 11, Exec::Sync, true, State::GenJobs, "projectId docType chapterIdx", Payload::None, ResultKind::U64},
    {"bid_long_retry_failed", 11, Exec::Sync, true, State::None, "projectId docType", Payload::None, ResultKind::U64},
    {"bid_long_save", 11, Exec::Sync, true, State::GenJobs, "projectId docType totalPages charsPerPage chapters ignorePageLimit?", Payload::None, ResultKind::Record},
    {"bid_long_start", 11, Exec::Sync, true, State::GenJobs, "projectId docType concurrency?", Payload::None, ResultKind::Record},
    {"bid_export_dir", 12, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Text},
    {"bid_export_word", 12, Exec::Async, true, State::None, "projectId docType savePath draft?", Payload::None, ResultKind::Record},
    {"bid_preview_docx", 12, Exec::Async, true, State::None, "projectId docType", Payload::None, ResultKind::Record},
    {"doc_layout_get", 12, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"doc_layout_options", 12, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"doc_layout_set", 12, Exec::Sync, true, State::None, "layout", Payload::None, ResultKind::Null},
    {"open_export_path", 12, Exec::Sync, false, State::None, "path reveal", Payload::None, ResultKind::Null},
    {"bid_compliance", 13, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_compliance_ack", 13, Exec::Sync, true, State::None, "projectId key checked", Payload::None, ResultKind::Null},
    {"bid_coverage", 13, Exec::Async, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_coverage_mark", 13, Exec::Sync, true, State::None, "projectId scoringId mark", Payload::None, ResultKind::Null},
    {"bid_proof_auto", 13, Exec::Async, true, State::None, "projectId docType onProgress", Payload::Step, ResultKind::Record},
    {"bid_proof_build", 13, Exec::Async, true, State::None, "projectId keys", Payload::None, ResultKind::Record},
    {"bid_proof_candidates", 13, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_qual_ack", 13, Exec::Sync, true, State::None, "projectId key checked", Payload::None, ResultKind::Null},
    {"bid_qual_report", 13, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"deviation_batch_set", 13, Exec::Sync, true, State::None, "ids result", Payload::None, ResultKind::U64},
    {"deviation_create", 13, Exec::Sync, true, State::None, "projectId input", Payload::None, ResultKind::I64},
    {"deviation_delete", 13, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"deviation_import_from_parse", 13, Exec::Sync, true, State::None, "projectId dtype", Payload::None, ResultKind::Record},
    {"deviation_list", 13, Exec::Sync, true, State::None, "projectId dtype?", Payload::None, ResultKind::Record},
    {"deviation_rebuild", 13, Exec::Sync, true, State::None, "projectId dtype", Payload::None, ResultKind::Record},
    {"deviation_update", 13, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"bid_dedup", 14, Exec::Async, true, State::None, "projectId threshold?", Payload::None, ResultKind::Record},
    {"bid_export_precheck", 14, Exec::Sync, true, State::None, "projectId docType", Payload::None, ResultKind::Record},
    {"bid_factcheck", 14, Exec::Async, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_precheck", 14, Exec::Async, true, State::None, "projectId docType", Payload::None, ResultKind::Record},
    {"bid_precheck_score", 14, Exec::Sync, true, State::None, "projectId scoringId score", Payload::None, ResultKind::Null},
    {"bid_recheck_word", 14, Exec::Async, true, State::None, "projectId path", Payload::None, ResultKind::Record},
    {"cert_import_pdf_pages", 15, Exec::Async, true, State::None, "companyId path items", Payload::None, ResultKind::Record},
    {"cert_ocr_cancel", 15, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Null},
    {"cert_ocr_pdf", 15, Exec::Async, false, State::None, "path pages onProgress", Payload::Page, ResultKind::Record},
    {"company_ocr_fill", 15, Exec::Async, true, State::None, "companyId onProgress", Payload::Step, ResultKind::Record},
    {"company_ocr_license", 15, Exec::Async, true, State::None, "imagePath page? useVision?", Payload::None, ResultKind::Record},
    {"ocr_engine_install", 15, Exec::Async, false, State::None, "onProgress", Payload::EngineDownload, ResultKind::Record},
    {"ocr_engine_status", 15, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"tender_ocr_estimate", 15, Exec::Async, true, State::None, "fileId pages? engine?", Payload::None, ResultKind::Record},
    {"tender_ocr_run", 15, Exec::Async, true, State::ParseJobs, "fileId pages? engine? onProgress", Payload::Step, ResultKind::Record},
    {"tender_ofd_attachments", 16, Exec::Async, true, State::None, "id", Payload::None, ResultKind::Record},
    {"tender_ofd_save_attachment", 16, Exec::Async, true, State::None, "id index savePath", Payload::None, ResultKind::Record},
    {"tender_ofd_signatures", 16, Exec::Async, true, State::None, "id", Payload::None, ResultKind::Record},
    {"bid_export_ofd", 17, Exec::Async, true, State::None, "projectId docType savePath", Payload::None, ResultKind::Record},
    {"tender_ofd_to_pdf", 17, Exec::Async, true, State::None, "id savePath", Payload::None, ResultKind::Record},
    {"bid_export_pdf", 18, Exec::Async, true, State::None, "projectId docType savePath showcase? draft?", Payload::None, ResultKind::Record},
    {"list_system_fonts", 18, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"pdf_converter_probe", 18, Exec::Async, false, State::None, "refresh?", Payload::None, ResultKind::Record},
    {"read_font_bytes", 18, Exec::Sync, false, State::None, "path", Payload::None, ResultKind::Record},
    {"backup_export", 19, Exec::Sync, true, State::None, "savePath passphrase", Payload::None, ResultKind::Text},
    {"backup_has_pending", 19, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Bool},
    {"backup_is_sealed", 19, Exec::Sync, false, State::None, "srcPath", Payload::None, ResultKind::Bool},
    {"backup_restore", 19, Exec::Sync, true, State::None, "srcPath passphrase", Payload::None, ResultKind::Text},
    {"crypto_master_present", 19, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Bool},
    {"crypto_recovery_code", 19, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Text},
    {"crypto_restore_recovery_code", 19, Exec::Sync, false, State::None, "code", Payload::None, ResultKind::Null},
    {"pkg_export_assets", 19, Exec::Sync, true, State::None, "savePath passphrase", Payload::None, ResultKind::Record},
    {"pkg_export_project", 19, Exec::Sync, true, State::None, "projectId savePath passphrase", Payload::None, ResultKind::Record},
    {"pkg_import_assets", 19, Exec::Sync, true, State::None, "pkgPath passphrase", Payload::None, ResultKind::Record},
    {"pkg_import_project", 19, Exec::Sync, true, State::None, "pkgPath strategy passphrase", Payload::None, ResultKind::Record},
    {"pkg_inspect", 19, Exec::Sync, true, State::None, "pkgPath passphrase", Payload::None, ResultKind::Record},
    {"check_app_update", 20, Exec::Async, false, State::UpdateState, "", Payload::None, ResultKind::Record},
    {"download_app_update", 20, Exec::Async, false, State::UpdateState, "onProgress", Payload::UpdateDownload, ResultKind::Record},
    {"install_app_update", 20, Exec::Async, false, State::UpdateState, "", Payload::None, ResultKind::Record},
}};

// Lengths run from 7 to 28 characters; comparing the length first keeps a
// lookup to a handful of whole-name comparisons, with nothing built at run time.
static_assert([] {
    for (const auto& c : kTable)
        if (c.name.size() < 7 || c.name.size() > 28) return false;
    return true;
}());

}  // namespace

std::span<const CommandSpec> command_table() { return kTable; }

const CommandSpec* find_command(std::string_view name) {
    const size_t n = name.size();
    if (n < 7 || n > 28) return nullptr;
    for (const auto& c : kTable)
        if (c.name.size() == n && c.name == name) return &c;
    return nullptr;
}

std::vector<ArgKey> arg_keys(const CommandSpec& c) {
    std::vector<ArgKey> out;
    std::string_view s = c.keys;
    while (!s.empty()) {
        size_t sp = s.find(' ');
        std::string_view k = s.substr(0, sp);
        bool opt = !k.empty() && k.back() == '?';
        if (opt) k.remove_suffix(1);
        if (!k.empty()) out.push_back({k, opt});
        if (sp == std::string_view::npos) break;
        s.remove_prefix(sp + 1);
    }
    return out;
}

bool has_key(const CommandSpec& c, std::string_view key) {
    for (const auto& k : arg_keys(c))
        if (k.key == key) return true;
    return false;
}

const char* to_string(Exec e) { return e == Exec::Sync ? "sync" : "async"; }

const char* to_string(State s) {
    switch (s) {
        case State::None: return "none";
        case State::ParseJobs: return "ParseJobs";
        case State::GenJobs: return "GenJobs";
        case State::KbJobs: return "KbJobs";
        case State::UpdateState: return "UpdateState";
    }
    return "";
}

const char* to_string(Payload p) {
    switch (p) {
        case Payload::None: return "none";
        case Payload::Gen: return "GenProgress";
        case Payload::Step: return "StepProgress";
        case Payload::KbDoc: return "KbDocProgress";
        case Payload::Page: return "PageProgress";
        case Payload::UpdateDownload: return "UpdateDownloadProgress";
        case Payload::EngineDownload: return "EngineDownloadProgress";
    }
    return "";
}

const char* to_string(ResultKind r) {
    switch (r) {
        case ResultKind::Null: return "null";
        case ResultKind::I64: return "i64";
        case ResultKind::U64: return "u64";
        case ResultKind::Bool: return "bool";
        case ResultKind::Text: return "text";
        case ResultKind::TextOrNull: return "text-or-null";
        case ResultKind::TextList: return "text-list";
        case ResultKind::Record: return "record";
    }
    return "";
}

}  // namespace telka_desktop_lib::ipc
