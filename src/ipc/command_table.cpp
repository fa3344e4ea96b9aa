/*
 * Holds the fixed catalogue of IPC commands and answers questions about it. A caller goes from a
 * command name to its row with find_command, then from the row to its argument names with arg_keys
 * or has_key, while command_table exposes the rows as a whole. The to_string and title overloads
 * turn the enum values in a row into text. The tables are constexpr and read-only, so calls share
 * no changing state and need no set-up or order. Checks made at compile time tie the two tables to
 * the numbering of Subsystem and to the name lengths that the lookup relies on.
 */
#include "ipc/command_table.hpp"

#include <array>

namespace telka_desktop_lib::ipc {

namespace {

// Each row gives name, subsystem, execution mode, a flag, the shared state involved, argument
// keys, progress payload and result kind. Keys are parted by one space, and a trailing '?' marks a
// key as optional. A row lists "onProgress" as its last key exactly when its payload is not None,
// and such rows are Async, as with cert_ocr_pdf and Payload::Page; keep these together when
// editing. Names must be unique, because the lookup stops at the first match. Put a new row inside
// its subsystem's block and raise kCommandCount with it.
constexpr std::array<CommandSpec, kCommandCount> kTable{{
    {"byok_verify", Subsystem::Core, Exec::Async, true, State::None, "provider baseUrl apiKey? model", Payload::None, ResultKind::Record},
    {"dashboard_stats", Subsystem::Core, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"onboarding_progress", Subsystem::Core, Exec::Async, true, State::None, "projectId?", Payload::None, ResultKind::Record},
    {"op_log_list", Subsystem::Core, Exec::Sync, true, State::None, "projectId? limit?", Payload::None, ResultKind::Record},
    {"setting_get", Subsystem::Core, Exec::Sync, true, State::None, "key", Payload::None, ResultKind::TextOrNull},
    {"setting_set", Subsystem::Core, Exec::Sync, true, State::None, "key value", Payload::None, ResultKind::Null},
    {"diagnostics_info", Subsystem::Ipc, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"open_log_dir", Subsystem::Ipc, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Text},
    {"stats_export_csv", Subsystem::Ipc, Exec::Sync, true, State::None, "granularity savePath", Payload::None, ResultKind::Text},
    {"stats_query", Subsystem::Ipc, Exec::Sync, true, State::None, "granularity", Payload::None, ResultKind::Record},
    {"store_fatal", Subsystem::Ipc, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"store_health", Subsystem::Ipc, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"tender_list_projects", Subsystem::Ipc, Exec::Sync, true, State::None, "filter?", Payload::None, ResultKind::Record},
    {"ui_error_report", Subsystem::Ipc, Exec::Sync, false, State::None, "message stack componentStack route", Payload::None, ResultKind::Null},
    {"byok_diagnose", Subsystem::Llm, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"byok_export_ai_profile", Subsystem::Llm, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Text},
    {"byok_get_config", Subsystem::Llm, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"byok_parse_ai_profile", Subsystem::Llm, Exec::Sync, false, State::None, "text", Payload::None, ResultKind::Record},
    {"byok_set_config", Subsystem::Llm, Exec::Sync, true, State::None, "input", Payload::None, ResultKind::Null},
    {"byok_test_connection", Subsystem::Llm, Exec::Async, true, State::None, "", Payload::None, ResultKind::Text},
    {"byok_test_embedding", Subsystem::Llm, Exec::Async, true, State::None, "", Payload::None, ResultKind::Text},
    {"list_llm_providers", Subsystem::Llm, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"llm_chat", Subsystem::Llm, Exec::Async, true, State::None, "task text", Payload::None, ResultKind::Text},
    {"llm_embed", Subsystem::Llm, Exec::Async, true, State::None, "texts", Payload::None, ResultKind::Record},
    {"llm_log_clear", Subsystem::Llm, Exec::Sync, true, State::None, "", Payload::None, ResultKind::I64},
    {"llm_log_list", Subsystem::Llm, Exec::Sync, true, State::None, "limit?", Payload::None, ResultKind::Record},
    {"llm_log_prune", Subsystem::Llm, Exec::Sync, true, State::None, "days? maxRows?", Payload::None, ResultKind::I64},
    {"llm_usage_summary", Subsystem::Llm, Exec::Sync, true, State::None, "days?", Payload::None, ResultKind::Record},
    {"tender_create_project", Subsystem::Tender, Exec::Sync, true, State::None, "input companyId?", Payload::None, ResultKind::I64},
    {"tender_delete_file", Subsystem::Tender, Exec::Sync, true, State::ParseJobs, "id", Payload::None, ResultKind::Null},
    {"tender_delete_project", Subsystem::Tender, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"tender_folder_import", Subsystem::Tender, Exec::Async, true, State::None, "projectId dir rels", Payload::None, ResultKind::Record},
    {"tender_folder_scan", Subsystem::Tender, Exec::Sync, false, State::None, "dir", Payload::None, ResultKind::Record},
    {"tender_list_files", Subsystem::Tender, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"tender_open_source", Subsystem::Tender, Exec::Sync, true, State::None, "fileId", Payload::None, ResultKind::Null},
    {"tender_save_file", Subsystem::Tender, Exec::Async, true, State::None, "projectId fileKind srcPath", Payload::None, ResultKind::Record},
    {"tender_set_company", Subsystem::Tender, Exec::Sync, true, State::None, "id companyId?", Payload::None, ResultKind::Null},
    {"tender_set_file_role", Subsystem::Tender, Exec::Sync, true, State::None, "id role", Payload::None, ResultKind::Null},
    {"tender_update_confirm", Subsystem::Tender, Exec::Sync, true, State::None, "id status", Payload::None, ResultKind::Null},
    {"tender_update_project", Subsystem::Tender, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"tender_zip_import", Subsystem::Tender, Exec::Async, true, State::None, "projectId srcPath indices", Payload::None, ResultKind::Record},
    {"tender_zip_list", Subsystem::Tender, Exec::Async, false, State::None, "srcPath", Payload::None, ResultKind::Record},
    {"cert_create", Subsystem::Company, Exec::Sync, true, State::None, "companyId input", Payload::None, ResultKind::I64},
    {"cert_delete", Subsystem::Company, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"cert_expiring", Subsystem::Company, Exec::Sync, true, State::None, "withinDays", Payload::None, ResultKind::Record},
    {"cert_list", Subsystem::Company, Exec::Sync, true, State::None, "companyId", Payload::None, ResultKind::Record},
    {"cert_update", Subsystem::Company, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"company_create", Subsystem::Company, Exec::Sync, true, State::None, "input", Payload::None, ResultKind::I64},
    {"company_delete", Subsystem::Company, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"company_folder_import", Subsystem::Company, Exec::Async, true, State::None, "companyId dir picks", Payload::None, ResultKind::Record},
    {"company_folder_scan", Subsystem::Company, Exec::Sync, false, State::None, "dir", Payload::None, ResultKind::Record},
    {"company_for_project", Subsystem::Company, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"company_get_default", Subsystem::Company, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"company_list", Subsystem::Company, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"company_save_profile", Subsystem::Company, Exec::Sync, true, State::None, "id? input", Payload::None, ResultKind::I64},
    {"company_set_default", Subsystem::Company, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"dict_create", Subsystem::Company, Exec::Sync, true, State::None, "input", Payload::None, ResultKind::I64},
    {"dict_delete", Subsystem::Company, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"dict_list", Subsystem::Company, Exec::Sync, true, State::None, "dictType?", Payload::None, ResultKind::Record},
    {"dict_update", Subsystem::Company, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"finance_create", Subsystem::Company, Exec::Sync, true, State::None, "companyId input", Payload::None, ResultKind::I64},
    {"finance_delete", Subsystem::Company, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"finance_list", Subsystem::Company, Exec::Sync, true, State::None, "companyId", Payload::None, ResultKind::Record},
    {"finance_update", Subsystem::Company, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"material_create", Subsystem::Company, Exec::Sync, true, State::None, "input companyId?", Payload::None, ResultKind::I64},
    {"material_delete", Subsystem::Company, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"material_list", Subsystem::Company, Exec::Sync, true, State::None, "category?", Payload::None, ResultKind::Record},
    {"material_save_file", Subsystem::Company, Exec::Sync, false, State::None, "srcPath", Payload::None, ResultKind::Text},
    {"material_set_company", Subsystem::Company, Exec::Sync, true, State::None, "id companyId?", Payload::None, ResultKind::Null},
    {"material_update", Subsystem::Company, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"perf_create", Subsystem::Company, Exec::Sync, true, State::None, "companyId input", Payload::None, ResultKind::I64},
    {"perf_delete", Subsystem::Company, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"perf_list", Subsystem::Company, Exec::Sync, true, State::None, "companyId", Payload::None, ResultKind::Record},
    {"perf_update", Subsystem::Company, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"practice_candidates", Subsystem::Company, Exec::Sync, true, State::None, "projectId category", Payload::None, ResultKind::Record},
    {"practice_categories", Subsystem::Company, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"practice_chapter_samples", Subsystem::Company, Exec::Sync, true, State::None, "projectId chapters", Payload::None, ResultKind::Record},
    {"practice_choose", Subsystem::Company, Exec::Sync, true, State::None, "projectId category choice?", Payload::None, ResultKind::Null},
    {"practice_delete", Subsystem::Company, Exec::Sync, true, State::None, "docId", Payload::None, ResultKind::Null},
    {"practice_import", Subsystem::Company, Exec::Async, true, State::None, "filePath companyId?", Payload::None, ResultKind::Record},
    {"practice_kinds", Subsystem::Company, Exec::Sync, false, State::None, "", Payload::None, ResultKind::TextList},
    {"practice_list", Subsystem::Company, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"practice_section_text", Subsystem::Company, Exec::Sync, true, State::None, "sectionId", Payload::None, ResultKind::Text},
    {"practice_sections", Subsystem::Company, Exec::Sync, true, State::None, "docId", Payload::None, ResultKind::Record},
    {"practice_set_category", Subsystem::Company, Exec::Sync, true, State::None, "sectionId category", Payload::None, ResultKind::Null},
    {"practice_update", Subsystem::Company, Exec::Sync, true, State::None, "doc", Payload::None, ResultKind::Record},
    {"staff_attachment_delete", Subsystem::Company, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"staff_attachment_list", Subsystem::Company, Exec::Sync, true, State::None, "staffId", Payload::None, ResultKind::Record},
    {"staff_create", Subsystem::Company, Exec::Sync, true, State::None, "companyId input", Payload::None, ResultKind::I64},
    {"staff_delete", Subsystem::Company, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"staff_list", Subsystem::Company, Exec::Sync, true, State::None, "companyId", Payload::None, ResultKind::Record},
    {"staff_update", Subsystem::Company, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"company_pdf_page_image", Subsystem::Reading, Exec::Async, false, State::None, "path page width", Payload::None, ResultKind::Record},
    {"company_pdf_pages", Subsystem::Reading, Exec::Async, false, State::None, "path", Payload::None, ResultKind::Record},
    {"tender_drawing_text_read", Subsystem::Reading, Exec::Async, true, State::None, "projectId dir rels", Payload::None, ResultKind::Record},
    {"tender_extract_text", Subsystem::Reading, Exec::Async, true, State::None, "fileId", Payload::None, ResultKind::Record},
    {"tender_pdf_outline", Subsystem::Reading, Exec::Async, true, State::None, "fileId", Payload::None, ResultKind::Record},
    {"tender_pdf_page_boxes", Subsystem::Reading, Exec::Async, true, State::None, "fileId page", Payload::None, ResultKind::Record},
    {"tender_pdf_page_image", Subsystem::Reading, Exec::Async, true, State::None, "fileId page width", Payload::None, ResultKind::Record},
    {"tender_source_docx", Subsystem::Reading, Exec::Async, true, State::None, "fileId", Payload::None, ResultKind::Record},
    {"bid_facts_extract", Subsystem::Parsing, Exec::Async, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_facts_get", Subsystem::Parsing, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_facts_save", Subsystem::Parsing, Exec::Sync, true, State::None, "projectId facts", Payload::None, ResultKind::Record},
    {"bid_tech_req", Subsystem::Parsing, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"tender_apply_facts", Subsystem::Parsing, Exec::Sync, true, State::None, "fileId fields", Payload::None, ResultKind::Record},
    {"tender_delete_parse_item", Subsystem::Parsing, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"tender_export_report", Subsystem::Parsing, Exec::Sync, true, State::None, "projectId format savePath", Payload::None, ResultKind::Text},
    {"tender_fact_apply_plan", Subsystem::Parsing, Exec::Sync, true, State::None, "fileId", Payload::None, ResultKind::Record},
    {"tender_list_parse_results", Subsystem::Parsing, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"tender_parse_cancel", Subsystem::Parsing, Exec::Sync, false, State::ParseJobs, "fileId", Payload::None, ResultKind::Bool},
    {"tender_parse_file", Subsystem::Parsing, Exec::Async, true, State::ParseJobs, "fileId confirmScanned? confirmCost? onProgress", Payload::Step, ResultKind::Record},
    {"tender_upsert_parse_item", Subsystem::Parsing, Exec::Sync, true, State::None, "input", Payload::None, ResultKind::Record},
    {"kb_add_document", Subsystem::Kb, Exec::Async, true, State::None, "filePath companyId? confirmCost?", Payload::None, ResultKind::Record},
    {"kb_cite_chunks", Subsystem::Kb, Exec::Sync, true, State::None, "ids", Payload::None, ResultKind::Record},
    {"kb_delete_doc", Subsystem::Kb, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"kb_fts_health", Subsystem::Kb, Exec::Async, true, State::None, "", Payload::None, ResultKind::Record},
    {"kb_fts_rebuild", Subsystem::Kb, Exec::Async, true, State::None, "", Payload::None, ResultKind::I64},
    {"kb_index_status", Subsystem::Kb, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"kb_list_docs", Subsystem::Kb, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"kb_revectorize", Subsystem::Kb, Exec::Async, true, State::KbJobs, "docId? onProgress", Payload::KbDoc, ResultKind::Record},
    {"kb_revectorize_cancel", Subsystem::Kb, Exec::Sync, false, State::KbJobs, "docId?", Payload::None, ResultKind::Bool},
    {"kb_search", Subsystem::Kb, Exec::Async, true, State::None, "query topK?", Payload::None, ResultKind::Record},
    {"kb_set_doc_company", Subsystem::Kb, Exec::Sync, true, State::None, "id companyId?", Payload::None, ResultKind::Null},
    {"bid_asset_compact", Subsystem::BidStore, Exec::Sync, true, State::None, "", Payload::None, ResultKind::I64},
    {"bid_asset_data_uri", Subsystem::BidStore, Exec::Sync, true, State::None, "hash", Payload::None, ResultKind::TextOrNull},
    {"bid_asset_stats", Subsystem::BidStore, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"bid_asset_sweep", Subsystem::BidStore, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"bid_brief_get", Subsystem::BidStore, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Text},
    {"bid_brief_save", Subsystem::BidStore, Exec::Sync, true, State::None, "projectId text", Payload::None, ResultKind::Null},
    {"bid_get", Subsystem::BidStore, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Record},
    {"bid_get_or_create", Subsystem::BidStore, Exec::Sync, true, State::None, "projectId docType", Payload::None, ResultKind::Record},
    {"bid_list", Subsystem::BidStore, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_outline_append", Subsystem::BidStore, Exec::Sync, true, State::None, "projectId docType scoringIds", Payload::None, ResultKind::TextList},
    {"bid_outline_suggest", Subsystem::BidStore, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_pick_image", Subsystem::BidStore, Exec::Sync, true, State::None, "path", Payload::None, ResultKind::Record},
    {"bid_put_pasted_image", Subsystem::BidStore, Exec::Sync, true, State::None, "base64", Payload::None, ResultKind::Record},
    {"bid_rescue_save", Subsystem::BidStore, Exec::Sync, false, State::None, "docId html", Payload::None, ResultKind::Text},
    {"bid_remove_orphan_chapters", Subsystem::BidStore, Exec::Sync, true, State::None, "projectId docType", Payload::None, ResultKind::TextList},
    {"bid_reorder_chapters", Subsystem::BidStore, Exec::Sync, true, State::None, "projectId docType", Payload::None, ResultKind::TextList},
    {"bid_save_content", Subsystem::BidStore, Exec::Sync, true, State::None, "id content expectedVersion? reason?", Payload::None, ResultKind::I64},
    {"bid_save_outline", Subsystem::BidStore, Exec::Sync, true, State::None, "id outlineJson", Payload::None, ResultKind::Null},
    {"bid_snapshot_chapters", Subsystem::BidStore, Exec::Sync, true, State::None, "documentId snapshotId", Payload::None, ResultKind::Record},
    {"bid_snapshot_content", Subsystem::BidStore, Exec::Sync, true, State::None, "snapshotId", Payload::None, ResultKind::Text},
    {"bid_snapshot_list", Subsystem::BidStore, Exec::Sync, true, State::None, "documentId", Payload::None, ResultKind::Record},
    {"bid_snapshot_pin", Subsystem::BidStore, Exec::Sync, true, State::None, "documentId label", Payload::None, ResultKind::Record},
    {"bid_snapshot_restore", Subsystem::BidStore, Exec::Sync, true, State::None, "id snapshotId", Payload::None, ResultKind::I64},
    {"bid_snapshot_restore_chapter", Subsystem::BidStore, Exec::Sync, true, State::None, "documentId snapshotId title expectedVersion", Payload::None, ResultKind::I64},
    {"bid_snapshot_unpin", Subsystem::BidStore, Exec::Sync, true, State::None, "snapshotId", Payload::None, ResultKind::Null},
    {"bid_team_get", Subsystem::BidStore, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_team_save", Subsystem::BidStore, Exec::Sync, true, State::None, "projectId slots", Payload::None, ResultKind::Null},
    {"bid_ai_instruct", Subsystem::Writing, Exec::Async, true, State::None, "text instruction projectId? chapter?", Payload::None, ResultKind::Text},
    {"bid_ask", Subsystem::Writing, Exec::Async, true, State::None, "projectId question history?", Payload::None, ResultKind::Record},
    {"bid_commit_get", Subsystem::Writing, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_commit_save", Subsystem::Writing, Exec::Sync, true, State::None, "projectId commitments", Payload::None, ResultKind::Record},
    {"bid_expand", Subsystem::Writing, Exec::Async, true, State::None, "text projectId?", Payload::None, ResultKind::Text},
    {"bid_fill_questions", Subsystem::Writing, Exec::Async, true, State::None, "projectId items", Payload::None, ResultKind::Record},
    {"bid_gen_cancel", Subsystem::Writing, Exec::Sync, true, State::GenJobs, "projectId docType", Payload::None, ResultKind::Bool},
    {"bid_gen_param_table", Subsystem::Writing, Exec::Async, true, State::None, "projectId", Payload::None, ResultKind::Text},
    {"bid_gen_plan", Subsystem::Writing, Exec::Async, true, State::None, "projectId docType", Payload::None, ResultKind::Record},
    {"bid_gen_section", Subsystem::Writing, Exec::Async, true, State::GenJobs, "projectId docType sectionIndex targetChars? onProgress", Payload::Gen, ResultKind::Record},
    {"bid_revise_plan", Subsystem::Writing, Exec::Async, true, State::None, "projectId message history sections", Payload::None, ResultKind::Record},
    {"bid_skill_get", Subsystem::Writing, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_skill_save", Subsystem::Writing, Exec::Sync, true, State::None, "projectId value", Payload::None, ResultKind::Null},
    {"bid_long_assemble", Subsystem::LongForm, Exec::Sync, true, State::GenJobs, "projectId docType includePartial replaceExisting?", Payload::None, ResultKind::Record},
    {"bid_long_cancel", Subsystem::LongForm, Exec::Sync, true, State::GenJobs, "projectId docType", Payload::None, ResultKind::Bool},
    {"bid_long_draft", Subsystem::LongForm, Exec::Async, true, State::GenJobs, "projectId docType totalPages charsPerPage? keepChapters chapterOnly? ignorePageLimit? onProgress", Payload::Gen, ResultKind::Record},
    {"bid_long_get", Subsystem::LongForm, Exec::Sync, true, State::GenJobs, "projectId docType", Payload::None, ResultKind::Record},
    {"bid_long_reset_chapter", Subsystem::LongForm, Exec::Sync, true, State::GenJobs, "projectId docType chapterIdx", Payload::None, ResultKind::U64},
    {"bid_long_retry_failed", Subsystem::LongForm, Exec::Sync, true, State::None, "projectId docType", Payload::None, ResultKind::U64},
    {"bid_long_save", Subsystem::LongForm, Exec::Sync, true, State::GenJobs, "projectId docType totalPages charsPerPage chapters ignorePageLimit?", Payload::None, ResultKind::Record},
    {"bid_long_start", Subsystem::LongForm, Exec::Sync, true, State::GenJobs, "projectId docType concurrency? replaceExisting?", Payload::None, ResultKind::Record},
    {"bid_export_dir", Subsystem::WordExport, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Text},
    {"bid_export_word", Subsystem::WordExport, Exec::Async, true, State::None, "projectId docType savePath draft?", Payload::None, ResultKind::Record},
    {"bid_preview_docx", Subsystem::WordExport, Exec::Async, true, State::None, "projectId docType", Payload::None, ResultKind::Record},
    {"doc_layout_get", Subsystem::WordExport, Exec::Sync, true, State::None, "", Payload::None, ResultKind::Record},
    {"doc_layout_options", Subsystem::WordExport, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"doc_layout_set", Subsystem::WordExport, Exec::Sync, true, State::None, "layout", Payload::None, ResultKind::Null},
    {"open_export_path", Subsystem::WordExport, Exec::Sync, false, State::None, "path reveal", Payload::None, ResultKind::Null},
    {"bid_compliance", Subsystem::Coverage, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_compliance_ack", Subsystem::Coverage, Exec::Sync, true, State::None, "projectId key checked", Payload::None, ResultKind::Null},
    {"bid_coverage", Subsystem::Coverage, Exec::Async, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_coverage_mark", Subsystem::Coverage, Exec::Sync, true, State::None, "projectId scoringId mark", Payload::None, ResultKind::Null},
    {"bid_proof_auto", Subsystem::Coverage, Exec::Async, true, State::None, "projectId docType onProgress", Payload::Step, ResultKind::Record},
    {"bid_proof_build", Subsystem::Coverage, Exec::Async, true, State::None, "projectId keys", Payload::None, ResultKind::Record},
    {"bid_proof_candidates", Subsystem::Coverage, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_qual_ack", Subsystem::Coverage, Exec::Sync, true, State::None, "projectId key checked", Payload::None, ResultKind::Null},
    {"bid_qual_report", Subsystem::Coverage, Exec::Sync, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"deviation_batch_set", Subsystem::Coverage, Exec::Sync, true, State::None, "ids result", Payload::None, ResultKind::U64},
    {"deviation_create", Subsystem::Coverage, Exec::Sync, true, State::None, "projectId input", Payload::None, ResultKind::I64},
    {"deviation_delete", Subsystem::Coverage, Exec::Sync, true, State::None, "id", Payload::None, ResultKind::Null},
    {"deviation_import_from_parse", Subsystem::Coverage, Exec::Sync, true, State::None, "projectId dtype", Payload::None, ResultKind::Record},
    {"deviation_list", Subsystem::Coverage, Exec::Sync, true, State::None, "projectId dtype?", Payload::None, ResultKind::Record},
    {"deviation_rebuild", Subsystem::Coverage, Exec::Sync, true, State::None, "projectId dtype", Payload::None, ResultKind::Record},
    {"deviation_update", Subsystem::Coverage, Exec::Sync, true, State::None, "id input", Payload::None, ResultKind::Null},
    {"bid_dedup", Subsystem::Precheck, Exec::Async, true, State::None, "projectId threshold? pairsOffset? pairsLimit? externalOffset? externalLimit?", Payload::None, ResultKind::Record},
    {"bid_export_precheck", Subsystem::Precheck, Exec::Sync, true, State::None, "projectId docType", Payload::None, ResultKind::Record},
    {"bid_factcheck", Subsystem::Precheck, Exec::Async, true, State::None, "projectId", Payload::None, ResultKind::Record},
    {"bid_precheck", Subsystem::Precheck, Exec::Async, true, State::None, "projectId docType", Payload::None, ResultKind::Record},
    {"bid_precheck_score", Subsystem::Precheck, Exec::Sync, true, State::None, "projectId scoringId score?", Payload::None, ResultKind::Null},
    {"bid_recheck_word", Subsystem::Precheck, Exec::Async, true, State::None, "projectId path", Payload::None, ResultKind::Record},
    {"cert_import_pdf_pages", Subsystem::Ocr, Exec::Async, true, State::None, "companyId path items", Payload::None, ResultKind::Record},
    {"cert_ocr_cancel", Subsystem::Ocr, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Null},
    {"cert_ocr_pdf", Subsystem::Ocr, Exec::Async, false, State::None, "path pages onProgress", Payload::Page, ResultKind::Record},
    {"company_ocr_fill", Subsystem::Ocr, Exec::Async, true, State::None, "companyId onProgress", Payload::Step, ResultKind::Record},
    {"company_ocr_license", Subsystem::Ocr, Exec::Async, true, State::None, "imagePath page? useVision?", Payload::None, ResultKind::Record},
    {"ocr_engine_install", Subsystem::Ocr, Exec::Async, false, State::None, "onProgress", Payload::EngineDownload, ResultKind::Record},
    {"ocr_engine_status", Subsystem::Ocr, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"tender_ocr_estimate", Subsystem::Ocr, Exec::Async, true, State::None, "fileId pages? engine?", Payload::None, ResultKind::Record},
    {"tender_ocr_run", Subsystem::Ocr, Exec::Async, true, State::ParseJobs, "fileId pages? engine? onProgress", Payload::Step, ResultKind::Record},
    {"tender_ofd_attachments", Subsystem::OfdRead, Exec::Async, true, State::None, "id", Payload::None, ResultKind::Record},
    {"tender_ofd_save_attachment", Subsystem::OfdRead, Exec::Async, true, State::None, "id index savePath", Payload::None, ResultKind::Record},
    {"tender_ofd_signatures", Subsystem::OfdRead, Exec::Async, true, State::None, "id", Payload::None, ResultKind::Record},
    {"bid_export_ofd", Subsystem::OfdWrite, Exec::Async, true, State::None, "projectId docType savePath", Payload::None, ResultKind::Record},
    {"tender_ofd_to_pdf", Subsystem::OfdWrite, Exec::Async, true, State::None, "id savePath", Payload::None, ResultKind::Record},
    {"bid_export_pdf", Subsystem::PdfExport, Exec::Async, true, State::None, "projectId docType savePath showcase? draft?", Payload::None, ResultKind::Record},
    {"list_system_fonts", Subsystem::PdfExport, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Record},
    {"pdf_converter_probe", Subsystem::PdfExport, Exec::Async, false, State::None, "refresh?", Payload::None, ResultKind::Record},
    {"read_font_bytes", Subsystem::PdfExport, Exec::Sync, false, State::None, "path", Payload::None, ResultKind::Record},
    {"backup_export", Subsystem::Packages, Exec::Sync, true, State::None, "savePath passphrase", Payload::None, ResultKind::Text},
    {"backup_has_pending", Subsystem::Packages, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Bool},
    {"backup_is_sealed", Subsystem::Packages, Exec::Sync, false, State::None, "srcPath", Payload::None, ResultKind::Bool},
    {"backup_restore", Subsystem::Packages, Exec::Sync, true, State::None, "srcPath passphrase", Payload::None, ResultKind::Text},
    {"crypto_master_present", Subsystem::Packages, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Bool},
    {"crypto_recovery_code", Subsystem::Packages, Exec::Sync, false, State::None, "", Payload::None, ResultKind::Text},
    {"crypto_restore_recovery_code", Subsystem::Packages, Exec::Sync, false, State::None, "code", Payload::None, ResultKind::Null},
    {"pkg_export_assets", Subsystem::Packages, Exec::Sync, true, State::None, "savePath passphrase", Payload::None, ResultKind::Record},
    {"pkg_export_project", Subsystem::Packages, Exec::Sync, true, State::None, "projectId savePath passphrase", Payload::None, ResultKind::Record},
    {"pkg_import_assets", Subsystem::Packages, Exec::Sync, true, State::None, "pkgPath passphrase", Payload::None, ResultKind::Record},
    {"pkg_import_project", Subsystem::Packages, Exec::Sync, true, State::None, "pkgPath strategy passphrase", Payload::None, ResultKind::Record},
    {"pkg_inspect", Subsystem::Packages, Exec::Sync, true, State::None, "pkgPath passphrase", Payload::None, ResultKind::Record},
    {"check_app_update", Subsystem::Shell, Exec::Async, false, State::UpdateState, "", Payload::None, ResultKind::Record},
    {"download_app_update", Subsystem::Shell, Exec::Async, false, State::UpdateState, "onProgress", Payload::UpdateDownload, ResultKind::Record},
    {"install_app_update", Subsystem::Shell, Exec::Async, false, State::UpdateState, "", Payload::None, ResultKind::Record},
    {"cancel_app_update_download", Subsystem::Shell, Exec::Sync, false, State::UpdateState, "", Payload::None, ResultKind::Bool},
}};

// Lengths run from 7 to 28 characters; comparing the length first keeps a
// lookup to a handful of whole-name comparisons, with nothing built at run time.
static_assert([] {
    // The loop runs in the compiler, so a name outside the bounds stops the build instead of
    // becoming a command that find_command can't find. It also notices too few rows for
    // kCommandCount: the array's leftover elements come from empty initialisers, and an empty name
    // has size 0, which is below 7. Too many rows are already a compile error, since the array has
    // a fixed size.
    for (const auto& c : kTable)
        if (c.name.size() < 7 || c.name.size() > 28) return false;
    // Reached once the whole table has passed. Both limits are in use: "bid_get" and "bid_ask"
    // have 7 characters, "bid_snapshot_restore_chapter" and "crypto_restore_recovery_code" have
    // 28, so neither bound can be tightened while these rows exist.
    return true;
}());

}  // namespace

// The span is a view straight onto kTable, with no copy made. The table has static storage, so the
// span and references taken from it stay valid for the whole run, and the const element type keeps
// callers from changing a row. Iteration follows table order, which means the commands come out
// grouped by subsystem.
std::span<const CommandSpec> command_table() { return kTable; }

// Finds a row by exact, case-sensitive name and returns a pointer into kTable, or null when no row
// matches. The caller must test for null before using the result and must not delete it; the
// pointer stays valid for the whole run. The search is a plain scan in table order because the
// rows are grouped by subsystem and not sorted by name, so a binary search would give wrong
// answers here.
const CommandSpec* find_command(std::string_view name) {
    // Taken once up front, since the same length serves both the range test and the filter inside
    // the loop.
    const size_t n = name.size();
    // Turns away names that can't be in the table before the scan starts, among them the empty
    // string. The two numbers must agree with those in the compile-time length check above: if
    // that check were widened to admit a name of 29 characters and this line were left alone, the
    // row would compile but the lookup would still answer null for it.
    if (n < 7 || n > 28) return nullptr;
    // Iterating by reference matters, because the address of c is what gets returned; with a copy,
    // the pointer would dangle as soon as the loop moved on. As an example, "bid_list" has 8
    // characters, so the scan compares its text with "llm_chat", the one earlier row of that
    // length, and then matches its own row. The other rows before it are passed over on length
    // alone.
    for (const auto& c : kTable)
        if (c.name.size() == n && c.name == name) return &c;
    // A name of plausible length that matches no row ends here, with the same null as a name of
    // impossible length, so callers have a single case to handle for an unknown command.
    return nullptr;
}

// Splits the keys text of a row into separate names, each with a flag saying whether it is
// optional, in the order they are written. For op_log_list the text "projectId? limit?" gives
// projectId and limit, both optional; for setting_set, "key value" gives two required keys. The
// vector is built afresh on each call, so code that needs the keys repeatedly should hold on to
// the result.
std::vector<ArgKey> arg_keys(const CommandSpec& c) {
    // Stays empty for a command without arguments, such as dashboard_stats, whose keys text is
    // empty: the loop below is then not entered at all.
    std::vector<ArgKey> out;
    // s is a view of what is still to be split. Moving its start forward leaves the text in the
    // row untouched, so the same row can be parsed again.
    std::string_view s = c.keys;
    // Each pass takes one word off the front. The test for emptiness also ends the loop after a
    // trailing space, where removing the word and the space leaves nothing behind.
    while (!s.empty()) {
        // For "projectId? limit?" the first space is at index 10, just after the ten characters of
        // "projectId?". On the second pass s is "limit?", no space is found and sp becomes npos.
        size_t sp = s.find(' ');
        // With sp equal to npos, substr takes everything up to the end, so the last word needs no
        // separate branch. k is a view into the row's text and makes no copy of the characters.
        std::string_view k = s.substr(0, sp);
        // The emptiness test has to come first, since calling back() on an empty view is
        // undefined. An empty word arises when the text starts with a space or has two spaces in a
        // row.
        bool opt = !k.empty() && k.back() == '?';
        // The marker is not part of the argument's name, so it is cut off before the key is
        // stored: "limit?" becomes "limit" with opt true. Without this, a comparison with the
        // plain name would fail for optional keys.
        if (opt) k.remove_suffix(1);
        // Tested again after the marker is gone, so a lone "?" is dropped as well as the empty
        // word between two spaces. As a result, the returned list holds no empty key.
        if (!k.empty()) out.push_back({k, opt});
        // This has to leave before the next line. npos is the largest size_t value, so sp + 1
        // would wrap round to 0, nothing would be removed from s, and the loop would add the last
        // key again and again without end.
        if (sp == std::string_view::npos) break;
        // Skips the word and the space after it. In the example above, 11 characters go and
        // "limit?" remains. The call is within bounds because sp is the index of a space inside s,
        // so sp + 1 is at most the length of s.
        s.remove_prefix(sp + 1);
    }
    // Repeated words would be kept as separate entries, since nothing here merges them; the order
    // matches the keys text from left to right.
    return out;
}

// Tells whether a command takes an argument of this name, whether required or optional. Pass the
// name without its marker: for op_log_list, "limit" gives true and "limit?" gives false. It relies
// on arg_keys for the splitting, so both follow the same rules, at the cost of building a small
// vector on each call.
bool has_key(const CommandSpec& c, std::string_view key) {
    // Whole keys are compared, not pieces of the text. A substring search would find "page" inside
    // "path pages onProgress" of cert_ocr_pdf, although that command has the key "pages" and no
    // "page". The temporary vector lives until the loop ends, so k refers to a live element
    // throughout.
    for (const auto& k : arg_keys(c))
        if (k.key == key) return true;
    // Also the answer for a command with no keys and for an empty key, because arg_keys leaves
    // empty words out.
    return false;
}

namespace {

// Ties a subsystem to its two texts: a short identifier and a readable title. The struct is local
// to this source file, so the texts are reached from outside through to_string and title.
struct SubsystemNames {
    // Read by the compile-time check below to prove that the row sits in the right place. The
    // lookups don't consult it; they go by position alone, which is why that check must stay.
    Subsystem value;
    // Spelled like the enumerator, for example "LongForm". Renaming an enumerator doesn't change
    // this string, so the two have to be edited together to stay alike.
    const char* name;
    // Wording meant for reading, such as "Long-form bid generation" for LongForm. Both pointers
    // refer to string literals, which last for the whole run, so callers may keep them but must
    // not free them.
    const char* title;
};

// Position carries meaning here, so rows can't be sorted or regrouped freely. Adding a subsystem
// takes a matching enumerator and number, a higher kSubsystemCount and a row at the right
// position; its commands in kTable must then form a block at the place its number calls for.
constexpr std::array<SubsystemNames, kSubsystemCount> kSubsystems{{
    {Subsystem::Core, "Core", "Application core and database"},
    {Subsystem::Ipc, "Ipc", "IPC command layer and data shapes"},
    {Subsystem::Llm, "Llm", "AI model access"},
    {Subsystem::Tender, "Tender", "Tender projects and file intake"},
    {Subsystem::Company, "Company", "Company profile and libraries"},
    {Subsystem::Reading, "Reading", "Document reading"},
    {Subsystem::Parsing, "Parsing", "Tender parsing and requirement analysis"},
    {Subsystem::Kb, "Kb", "Knowledge base"},
    {Subsystem::BidStore, "BidStore", "Bid document store and editing"},
    {Subsystem::Writing, "Writing", "AI writing assistance"},
    {Subsystem::LongForm, "LongForm", "Long-form bid generation"},
    {Subsystem::WordExport, "WordExport", "Word export"},
    {Subsystem::Coverage, "Coverage", "Requirement coverage and deviations"},
    {Subsystem::Precheck, "Precheck", "Pre-submission checks"},
    {Subsystem::Ocr, "Ocr", "OCR"},
    {Subsystem::OfdRead, "OfdRead", "OFD reading and signatures"},
    {Subsystem::OfdWrite, "OfdWrite", "OFD conversion and writing"},
    {Subsystem::PdfExport, "PdfExport", "Typesetting and PDF export"},
    {Subsystem::Packages, "Packages", "Project packages and backups"},
    {Subsystem::Shell, "Shell", "Desktop shell and updates"},
}};

// The names are indexed by number - 1.
static_assert([] {
    // Compares each row's own number with its index plus one: the eighth row has index 7, so its
    // value, Kb, must be number 8. Swapping two rows would compile without this check and make
    // to_string and title return the texts of the wrong subsystem.
    for (size_t i = 0; i < kSubsystems.size(); ++i)
        if (number(kSubsystems[i].value) != int(i) + 1) return false;
    // Passing means that subtracting 1 from a valid subsystem number gives the index of its row,
    // which is the rule that both lookups depend on.
    return true;
}());

// Rows run by subsystem, and every number names a known subsystem.
static_assert([] {
    // Starts at the lowest valid number, so the first comparison also rejects a number below 1. As
    // last doesn't go down afterwards, that lower bound holds for the later rows too, without a
    // separate test.
    int last = 1;
    for (const auto& c : kTable) {
        // The order compared is that of the subsystem numbers, not of the names. Within one block
        // the rows may stand in whatever order suits; the Shell block, for instance, ends with
        // cancel_app_update_download after install_app_update.
        int n = number(c.subsystem);
        // Equal numbers pass, since a subsystem has many rows. An Llm row (3) placed after the
        // first Tender row (4) would give 3 < 4 and stop the build. The second half keeps a number
        // from pointing past the end of kSubsystems.
        if (n < last || n > kSubsystemCount) return false;
        // Remembers the highest number so far. Gaps are allowed: a subsystem without commands
        // would make n jump by more than one, and the check would still pass.
        last = n;
    }
    // Code that walks command_table can therefore start a new group whenever the subsystem
    // changes, knowing that an earlier one won't come up again.
    return true;
}());

}  // namespace

// Gives the short identifier by direct index, with no search. Number 9, for instance, reads index
// 8 and returns "BidStore". The result is a string literal or an empty string, not null, so it can
// be printed or compared without a test.
const char* to_string(Subsystem s) {
    int n = number(s);
    // An enum variable can hold a number that has no enumerator, for example after a cast from an
    // integer. The range test runs before the index is used, so such a value gives an empty string
    // where a direct access would read outside the array.
    return n >= 1 && n <= kSubsystemCount ? kSubsystems[n - 1].name : "";
}

// Works like the Subsystem overload of to_string but returns the readable title: number 15 reads
// index 14 and gives "OCR". Use the other function where a stable identifier is wanted, since this
// text is wording.
const char* title(Subsystem s) {
    int n = number(s);
    // The bounds are the same as in to_string, so a subsystem number has either both texts or
    // neither.
    return n >= 1 && n <= kSubsystemCount ? kSubsystems[n - 1].title : "";
}

// There are just two outcomes: whatever is not Sync is reported as "async". Unlike the other
// overloads, this one has no empty result for an unknown value, so a further execution mode would
// need its own branch here.
const char* to_string(Exec e) { return e == Exec::Sync ? "sync" : "async"; }

// Names the shared job or update state that a row is marked with. The strings match the
// enumerators except for None, which becomes lower-case "none". That is a real answer meaning that
// the row names no such state, and it differs from the empty string, which stands for a value
// outside the enum.
const char* to_string(State s) {
    // The switch has no default, so a compiler with switch warnings turned on can point out an
    // enumerator that was added without a case here.
    switch (s) {
        case State::None: return "none";
        case State::ParseJobs: return "ParseJobs";
        case State::GenJobs: return "GenJobs";
        case State::KbJobs: return "KbJobs";
        // Used by the four Shell commands, which check for, download, install and cancel an app
        // update and so are all marked with the same state.
        case State::UpdateState: return "UpdateState";
    }
    // Reached when the value matches no enumerator. It is needed as well because running off the
    // end of a function that returns a value is undefined behaviour.
    return "";
}

// Names the kind of progress message a command sends. The strings are longer than the enumerators,
// for example "GenProgress" for Gen, so they can't be derived from the enumerator names and have
// to be kept by hand.
const char* to_string(Payload p) {
    switch (p) {
        // The value for commands without an "onProgress" key, which is the bulk of the table.
        case Payload::None: return "none";
        case Payload::Gen: return "GenProgress";
        // Shared by commands from several subsystems: tender_parse_file, bid_proof_auto,
        // company_ocr_fill and tender_ocr_run. A change to this name would touch all four of them.
        case Payload::Step: return "StepProgress";
        case Payload::KbDoc: return "KbDocProgress";
        case Payload::Page: return "PageProgress";
        // Kept apart from the engine download below: this one belongs to download_app_update, the
        // other to ocr_engine_install, so a reader of the name can tell which of the two downloads
        // is meant.
        case Payload::UpdateDownload: return "UpdateDownloadProgress";
        case Payload::EngineDownload: return "EngineDownloadProgress";
    }
    // An empty string here means a value outside the enum, while a command without progress gives
    // "none"; callers shouldn't treat the two as the same.
    return "";
}

// Names the shape of a command's result. These strings are lower-case and hyphenated, unlike the
// payload and state names, so a comparison with the enumerator's spelling, such as "TextOrNull",
// would fail.
const char* to_string(ResultKind r) {
    switch (r) {
        // Marks commands that return no value, such as setting_set. It is the text "null", not a
        // null pointer.
        case ResultKind::Null: return "null";
        case ResultKind::I64: return "i64";
        // Separate from i64 because the result is unsigned. The table uses it for
        // bid_long_reset_chapter, bid_long_retry_failed and deviation_batch_set; new ids and saved
        // versions are not among these rows.
        case ResultKind::U64: return "u64";
        case ResultKind::Bool: return "bool";
        case ResultKind::Text: return "text";
        // Marks commands whose text may be absent, namely setting_get and bid_asset_data_uri. A
        // caller has to allow for null there, which a plain "text" result doesn't announce.
        case ResultKind::TextOrNull: return "text-or-null";
        case ResultKind::TextList: return "text-list";
        case ResultKind::Record: return "record";
    }
    // As with the other enums, a value without a case yields an empty string, so the returned
    // pointer can be read in every case.
    return "";
}

}  // namespace telka_desktop_lib::ipc
