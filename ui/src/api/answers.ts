// What each command answers, by command name. Scalar answers follow the
// command table's result kinds exactly; records are described in ./records as
// they are taken into use, the others stay `ApiRecord` until then.
import type {
  ApiRecord,
  Cert,
  DeviationImportResult,
  DiagnosticsInfo,
  LongAssembleAnswer,
  LongGenStatus,
  PickedImage,
  PkgExportResult,
  PracticeSampleRef,
  StoreFatal,
  StoreHealth,
  TenderFile,
  TenderProject,
} from "./records";

export interface CommandAnswers {
  // 1. Application core and database
  byok_verify: ApiRecord;
  dashboard_stats: ApiRecord;
  onboarding_progress: ApiRecord;
  op_log_list: ApiRecord;
  setting_get: string | null;
  setting_set: null;
  // 2. IPC command layer and data shapes
  diagnostics_info: DiagnosticsInfo;
  open_log_dir: string;
  stats_export_csv: string;
  stats_query: ApiRecord;
  store_fatal: StoreFatal | null;
  store_health: StoreHealth;
  tender_list_projects: TenderProject[];
  ui_error_report: null;
  // 3. AI model access
  byok_diagnose: ApiRecord;
  byok_export_ai_profile: string;
  byok_get_config: ApiRecord;
  byok_parse_ai_profile: ApiRecord;
  byok_set_config: null;
  byok_test_connection: string;
  byok_test_embedding: string;
  list_llm_providers: ApiRecord;
  llm_chat: string;
  llm_embed: ApiRecord;
  llm_log_clear: number;
  llm_log_list: ApiRecord;
  llm_log_prune: number;
  llm_usage_summary: ApiRecord;
  // 4. Tender projects and file intake
  tender_create_project: number;
  tender_delete_file: null;
  tender_delete_project: null;
  tender_folder_import: ApiRecord;
  tender_folder_scan: ApiRecord;
  tender_list_files: TenderFile[];
  tender_open_source: null;
  tender_save_file: ApiRecord;
  tender_set_company: null;
  tender_set_file_role: null;
  tender_update_confirm: null;
  tender_update_project: null;
  tender_zip_import: ApiRecord;
  tender_zip_list: ApiRecord;
  // 5. Company profile and libraries
  cert_create: number;
  cert_delete: null;
  cert_expiring: Cert[];
  cert_list: Cert[];
  cert_update: null;
  company_create: number;
  company_delete: null;
  company_folder_import: ApiRecord;
  company_folder_scan: ApiRecord;
  company_for_project: ApiRecord;
  company_get_default: ApiRecord;
  company_list: ApiRecord;
  company_save_profile: number;
  company_set_default: null;
  dict_create: number;
  dict_delete: null;
  dict_list: ApiRecord;
  dict_update: null;
  finance_create: number;
  finance_delete: null;
  finance_list: ApiRecord;
  finance_update: null;
  material_create: number;
  material_delete: null;
  material_list: ApiRecord;
  material_save_file: string;
  material_set_company: null;
  material_update: null;
  perf_create: number;
  perf_delete: null;
  perf_list: ApiRecord;
  perf_update: null;
  practice_candidates: PracticeSampleRef[];
  practice_categories: ApiRecord;
  practice_chapter_samples: PracticeSampleRef[];
  practice_choose: null;
  practice_delete: null;
  practice_import: ApiRecord;
  practice_kinds: string[];
  practice_list: ApiRecord;
  practice_section_text: string;
  practice_sections: ApiRecord;
  practice_set_category: null;
  practice_update: ApiRecord;
  staff_attachment_delete: null;
  staff_attachment_list: ApiRecord;
  staff_create: number;
  staff_delete: null;
  staff_list: ApiRecord;
  staff_update: null;
  // 6. Document reading
  company_pdf_page_image: ApiRecord;
  company_pdf_pages: ApiRecord;
  tender_drawing_text_read: ApiRecord;
  tender_extract_text: ApiRecord;
  tender_pdf_outline: ApiRecord;
  tender_pdf_page_boxes: ApiRecord;
  tender_pdf_page_image: ApiRecord;
  tender_source_docx: ApiRecord;
  // 7. Tender parsing and requirement analysis
  bid_facts_extract: ApiRecord;
  bid_facts_get: ApiRecord;
  bid_facts_save: ApiRecord;
  bid_tech_req: ApiRecord;
  tender_apply_facts: ApiRecord;
  tender_delete_parse_item: null;
  tender_export_report: string;
  tender_fact_apply_plan: ApiRecord;
  tender_list_parse_results: ApiRecord;
  tender_parse_cancel: boolean;
  tender_parse_file: ApiRecord;
  tender_upsert_parse_item: ApiRecord;
  // 8. Knowledge base
  kb_add_document: ApiRecord;
  kb_cite_chunks: ApiRecord;
  kb_delete_doc: null;
  kb_fts_health: ApiRecord;
  kb_fts_rebuild: number;
  kb_index_status: ApiRecord;
  kb_list_docs: ApiRecord;
  kb_revectorize: ApiRecord;
  kb_revectorize_cancel: boolean;
  kb_search: ApiRecord;
  kb_set_doc_company: null;
  // 9. Bid document store and editing
  bid_asset_compact: number;
  bid_asset_data_uri: string | null;
  bid_asset_stats: ApiRecord;
  bid_asset_sweep: ApiRecord;
  bid_brief_get: string;
  bid_brief_save: null;
  bid_get: ApiRecord;
  bid_get_or_create: ApiRecord;
  bid_list: ApiRecord;
  bid_outline_append: string[];
  bid_outline_suggest: ApiRecord;
  bid_pick_image: PickedImage;
  bid_put_pasted_image: PickedImage;
  bid_rescue_save: string;
  bid_remove_orphan_chapters: string[];
  bid_reorder_chapters: string[];
  bid_save_content: number;
  bid_save_outline: null;
  bid_snapshot_chapters: ApiRecord;
  bid_snapshot_content: string;
  bid_snapshot_list: ApiRecord;
  bid_snapshot_pin: ApiRecord;
  bid_snapshot_restore: number;
  bid_snapshot_restore_chapter: number;
  bid_snapshot_unpin: null;
  bid_team_get: ApiRecord;
  bid_team_save: null;
  // 10. AI writing assistance
  bid_ai_instruct: string;
  bid_ask: ApiRecord;
  bid_commit_get: ApiRecord;
  bid_commit_save: ApiRecord;
  bid_expand: string;
  bid_fill_questions: ApiRecord;
  bid_gen_cancel: boolean;
  bid_gen_param_table: string;
  bid_gen_plan: ApiRecord;
  bid_gen_section: ApiRecord;
  bid_revise_plan: ApiRecord;
  bid_skill_get: ApiRecord;
  bid_skill_save: null;
  // 11. Long-form bid generation
  bid_long_assemble: LongAssembleAnswer;
  bid_long_cancel: boolean;
  bid_long_draft: ApiRecord;
  bid_long_get: LongGenStatus;
  bid_long_reset_chapter: number;
  bid_long_retry_failed: number;
  bid_long_save: LongGenStatus;
  bid_long_start: LongGenStatus;
  // 12. Word export
  bid_export_dir: string;
  bid_export_word: ApiRecord;
  bid_preview_docx: ApiRecord;
  doc_layout_get: ApiRecord;
  doc_layout_options: ApiRecord;
  doc_layout_set: null;
  open_export_path: null;
  // 13. Requirement coverage and deviations
  bid_compliance: ApiRecord;
  bid_compliance_ack: null;
  bid_coverage: ApiRecord;
  bid_coverage_mark: null;
  bid_proof_auto: ApiRecord;
  bid_proof_build: ApiRecord;
  bid_proof_candidates: ApiRecord;
  bid_qual_ack: null;
  bid_qual_report: ApiRecord;
  deviation_batch_set: number;
  deviation_create: number;
  deviation_delete: null;
  deviation_import_from_parse: DeviationImportResult;
  deviation_list: ApiRecord;
  deviation_rebuild: DeviationImportResult;
  deviation_update: null;
  // 14. Pre-submission checks
  bid_dedup: ApiRecord;
  bid_export_precheck: ApiRecord;
  bid_factcheck: ApiRecord;
  bid_precheck: ApiRecord;
  bid_precheck_score: null;
  bid_recheck_word: ApiRecord;
  // 15. OCR
  cert_import_pdf_pages: ApiRecord;
  cert_ocr_cancel: null;
  cert_ocr_pdf: ApiRecord;
  company_ocr_fill: ApiRecord;
  company_ocr_license: ApiRecord;
  ocr_engine_install: ApiRecord;
  ocr_engine_status: ApiRecord;
  tender_ocr_estimate: ApiRecord;
  tender_ocr_run: ApiRecord;
  // 16. OFD reading and signatures
  tender_ofd_attachments: ApiRecord;
  tender_ofd_save_attachment: ApiRecord;
  tender_ofd_signatures: ApiRecord;
  // 17. OFD conversion and writing
  bid_export_ofd: ApiRecord;
  tender_ofd_to_pdf: ApiRecord;
  // 18. Typesetting and PDF export
  bid_export_pdf: ApiRecord;
  list_system_fonts: ApiRecord;
  pdf_converter_probe: ApiRecord;
  read_font_bytes: ApiRecord;
  // 19. Project packages and backups
  backup_export: string;
  backup_has_pending: boolean;
  backup_is_sealed: boolean;
  backup_restore: string;
  crypto_master_present: boolean;
  crypto_recovery_code: string;
  crypto_restore_recovery_code: null;
  pkg_export_assets: PkgExportResult;
  pkg_export_project: PkgExportResult;
  pkg_import_assets: ApiRecord;
  pkg_import_project: ApiRecord;
  pkg_inspect: ApiRecord;
  // 20. Desktop shell and updates
  check_app_update: ApiRecord;
  download_app_update: ApiRecord;
  install_app_update: ApiRecord;
  cancel_app_update_download: boolean;
}

export type CommandName = keyof CommandAnswers;
