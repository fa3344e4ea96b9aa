// The API families: each command named once, with its argument keys in order.
import { family, orNull, send as call, withProgress } from "./define";
import type { ProgressFn } from "./client";
import type { CommandName } from "./answers";

export type { CommandAnswers, CommandName } from "./answers";
export type * from "./records";
export { callCommand, isDesktop, refusalText, openDialog, saveDialog, windowActions } from "./client";

export const tenderApi = {
  ...family({
    folderScan: "tender_folder_scan dir",
    folderImport: "tender_folder_import projectId dir rels",
    drawingTextRead: "tender_drawing_text_read projectId dir rels",
    listProjects: "tender_list_projects filter?",
    createProject: "tender_create_project input companyId?",
    setCompany: "tender_set_company id companyId",
    updateProject: "tender_update_project id input",
    deleteProject: "tender_delete_project id",
    listFiles: "tender_list_files projectId",
    saveFile: "tender_save_file projectId fileKind srcPath",
    zipList: "tender_zip_list srcPath",
    zipImport: "tender_zip_import projectId srcPath indices",
    setFileRole: "tender_set_file_role id role",
    deleteFile: "tender_delete_file id",
    ofdSignatures: "tender_ofd_signatures id",
    ofdToPdf: "tender_ofd_to_pdf id savePath",
    ofdAttachments: "tender_ofd_attachments id",
    ofdSaveAttachment: "tender_ofd_save_attachment id index savePath",
    extractText: "tender_extract_text fileId",
    sourceDocx: "tender_source_docx fileId",
    pdfOutline: "tender_pdf_outline fileId",
    pdfPageBoxes: "tender_pdf_page_boxes fileId page",
    pdfPageImage: "tender_pdf_page_image fileId page width",
    openSource: "tender_open_source fileId",
    ocrEstimate: 'tender_ocr_estimate fileId pages? engine="local"',
    cancelParse: "tender_parse_cancel fileId",
    listParseResults: "tender_list_parse_results projectId",
    updateConfirm: "tender_update_confirm id status",
    upsertParseItem: "tender_upsert_parse_item input",
    deleteParseItem: "tender_delete_parse_item id",
    factApplyPlan: "tender_fact_apply_plan fileId",
    applyFacts: "tender_apply_facts fileId fields",
    exportReport: "tender_export_report projectId format savePath",
  }),
  parseFile: (
    fileId: number,
    opts: { confirmScanned?: boolean; confirmCost?: boolean; onProgress?: ProgressFn } = {},
  ) =>
    withProgress(
      "tender_parse_file",
      { fileId, confirmScanned: opts.confirmScanned ?? false, confirmCost: opts.confirmCost ?? false },
      opts.onProgress,
    ),
  ocrRun: (fileId: number, pages?: number[] | null, onProgress?: ProgressFn, engine = "local") =>
    withProgress("tender_ocr_run", { fileId, pages: orNull(pages), engine }, onProgress),
};

export const bidApi = {
  ...family({
    getOrCreate: "bid_get_or_create projectId docType",
    pickImage: "bid_pick_image path",
    putPastedImage: "bid_put_pasted_image base64",
    rescueSave: "bid_rescue_save docId html",
    assetDataUri: "bid_asset_data_uri hash",
    list: "bid_list projectId",
    get: "bid_get id",
    saveOutline: "bid_save_outline id outlineJson",
    skillGet: "bid_skill_get projectId",
    skillSave: "bid_skill_save projectId value",
    teamGet: "bid_team_get projectId",
    teamSave: "bid_team_save projectId slots",
    briefGet: "bid_brief_get projectId",
    briefSave: "bid_brief_save projectId text",
    saveContent: 'bid_save_content id content expectedVersion? reason="manual"',
    snapshotList: "bid_snapshot_list documentId",
    snapshotContent: "bid_snapshot_content snapshotId",
    snapshotRestore: "bid_snapshot_restore id snapshotId",
    ask: "bid_ask projectId question history=[]",
    snapshotPin: "bid_snapshot_pin documentId label",
    snapshotUnpin: "bid_snapshot_unpin snapshotId",
    snapshotChapters: "bid_snapshot_chapters documentId snapshotId",
    snapshotRestoreChapter: "bid_snapshot_restore_chapter documentId snapshotId title expectedVersion",
    exportDir: "bid_export_dir projectId",
    exportWord: "bid_export_word projectId docType savePath draft=false",
    commitGet: "bid_commit_get projectId",
    commitSave: "bid_commit_save projectId commitments",
    factsGet: "bid_facts_get projectId",
    factsSave: "bid_facts_save projectId facts",
    factsExtract: "bid_facts_extract projectId",
    fillQuestions: "bid_fill_questions projectId items",
    exportPdf: "bid_export_pdf projectId docType savePath showcase? draft=false",
    exportOfd: "bid_export_ofd projectId docType savePath",
    exportPrecheck: "bid_export_precheck projectId docType",
    genPlan: "bid_gen_plan projectId docType",
    outlineSuggest: "bid_outline_suggest projectId",
    outlineAppend: "bid_outline_append projectId docType scoringIds",
    genCancel: "bid_gen_cancel projectId docType",
    longGet: "bid_long_get projectId docType",
    longSave: "bid_long_save projectId docType totalPages charsPerPage chapters ignorePageLimit=false",
    techReq: "bid_tech_req projectId",
    longStart: "bid_long_start projectId docType concurrency? replaceExisting?",
    longCancel: "bid_long_cancel projectId docType",
    longRetryFailed: "bid_long_retry_failed projectId docType",
    longResetChapter: "bid_long_reset_chapter projectId docType chapterIdx",
    longAssemble: "bid_long_assemble projectId docType includePartial replaceExisting?",
    expand: "bid_expand text projectId?",
    revisePlan: "bid_revise_plan projectId message history sections",
    genParamTable: "bid_gen_param_table projectId",
    coverage: "bid_coverage projectId",
    coverageMark: "bid_coverage_mark projectId scoringId mark",
    factcheck: "bid_factcheck projectId",
    dedup: "bid_dedup projectId threshold? pairsOffset? pairsLimit? externalOffset? externalLimit?",
    precheck: "bid_precheck projectId docType",
    precheckScore: "bid_precheck_score projectId scoringId score",
    removeOrphanChapters: "bid_remove_orphan_chapters projectId docType",
    reorderChapters: "bid_reorder_chapters projectId docType",
    compliance: "bid_compliance projectId",
    recheckWord: "bid_recheck_word projectId path",
    proofCandidates: "bid_proof_candidates projectId",
    proofBuild: "bid_proof_build projectId keys",
    qualReport: "bid_qual_report projectId",
    qualAck: "bid_qual_ack projectId key checked",
    complianceAck: "bid_compliance_ack projectId key checked",
    deviationList: "deviation_list projectId dtype?",
    deviationCreate: "deviation_create projectId input",
    deviationUpdate: "deviation_update id input",
    deviationDelete: "deviation_delete id",
    deviationImport: "deviation_import_from_parse projectId dtype",
    deviationRebuild: "deviation_rebuild projectId dtype",
    deviationBatchSet: "deviation_batch_set ids result",
  }),
  aiInstruct: (text: string, instruction: string, projectId?: number | null, chapter?: string | null) =>
    withProgressless("bid_ai_instruct", {
      text,
      instruction,
      projectId: orNull(projectId),
      chapter: chapter ? chapter : null,
    }),
  genSection: (
    projectId: number,
    docType: string,
    sectionIndex: number,
    opts: { targetChars?: number | null; onProgress?: ProgressFn } = {},
  ) =>
    withProgress(
      "bid_gen_section",
      { projectId, docType, sectionIndex, targetChars: orNull(opts.targetChars) },
      opts.onProgress,
    ),
  longDraft: (
    projectId: number,
    docType: string,
    opts: {
      totalPages: number;
      charsPerPage?: number | null;
      keepChapters: boolean;
      chapterOnly?: number | null;
      ignorePageLimit?: boolean | null;
      onProgress?: ProgressFn;
    },
  ) =>
    withProgress(
      "bid_long_draft",
      {
        projectId,
        docType,
        totalPages: opts.totalPages,
        charsPerPage: orNull(opts.charsPerPage),
        keepChapters: opts.keepChapters,
        chapterOnly: orNull(opts.chapterOnly),
        ignorePageLimit: orNull(opts.ignorePageLimit),
      },
      opts.onProgress,
    ),
  proofAuto: (projectId: number, docType: string, onProgress?: ProgressFn) =>
    withProgress("bid_proof_auto", { projectId, docType }, onProgress),
};

function withProgressless<C extends CommandName>(command: C, args: Record<string, unknown>) {
  return call(command, args);
}

export const pkgApi = family({
  exportProject: "pkg_export_project projectId savePath passphrase",
  inspect: "pkg_inspect pkgPath passphrase",
  importProject: "pkg_import_project pkgPath strategy passphrase",
  exportAssets: "pkg_export_assets savePath passphrase",
  importAssets: "pkg_import_assets pkgPath passphrase",
});

export const companyApi = {
  ...family({
    folderScan: "company_folder_scan dir",
    folderImport: "company_folder_import companyId dir picks",
    staffAttachments: "staff_attachment_list staffId",
    staffAttachmentDelete: "staff_attachment_delete id",
    getDefault: "company_get_default",
    list: "company_list",
    create: "company_create input",
    setDefault: "company_set_default id",
    remove: "company_delete id",
    forProject: "company_for_project projectId",
    saveProfile: "company_save_profile id input",
    ocrEngineStatus: "ocr_engine_status",
    pdfPages: "company_pdf_pages path",
    pdfPageImage: "company_pdf_page_image path page width",
    certOcrCancel: "cert_ocr_cancel",
    certImportPdfPages: "cert_import_pdf_pages companyId path items",
    certList: "cert_list companyId",
    certCreate: "cert_create companyId input",
    certUpdate: "cert_update id input",
    certDelete: "cert_delete id",
    certExpiring: "cert_expiring withinDays",
    perfList: "perf_list companyId",
    perfCreate: "perf_create companyId input",
    perfUpdate: "perf_update id input",
    perfDelete: "perf_delete id",
    staffList: "staff_list companyId",
    staffCreate: "staff_create companyId input",
    staffUpdate: "staff_update id input",
    staffDelete: "staff_delete id",
    financeList: "finance_list companyId",
    financeCreate: "finance_create companyId input",
    financeUpdate: "finance_update id input",
    financeDelete: "finance_delete id",
  }),
  ocrFill: (companyId: number, onProgress?: ProgressFn) => withProgress("company_ocr_fill", { companyId }, onProgress),
  ocrLicense: (imagePath: string, opts: { page?: number | null; useVision?: boolean | null } = {}) =>
    call("company_ocr_license", { imagePath, page: orNull(opts.page), useVision: orNull(opts.useVision) }),
  ocrEngineInstall: (onProgress?: ProgressFn) => withProgress("ocr_engine_install", {}, onProgress),
  certOcrPdf: (path: string, pages: number[], onProgress?: ProgressFn) =>
    withProgress("cert_ocr_pdf", { path, pages }, onProgress),
};

export const kbApi = {
  ...family({
    listDocs: "kb_list_docs",
    addDocument: "kb_add_document filePath companyId? confirmCost?",
    setDocCompany: "kb_set_doc_company id companyId",
    deleteDoc: "kb_delete_doc id",
    search: "kb_search query topK?",
    indexStatus: "kb_index_status",
    citeChunks: "kb_cite_chunks ids",
    revectorizeCancel: "kb_revectorize_cancel docId?",
  }),
  revectorize: (opts: { docId?: number | null; onProgress?: ProgressFn } = {}) =>
    withProgress("kb_revectorize", { docId: orNull(opts.docId) }, opts.onProgress),
};

export const systemApi = {
  ...family({
    health: "store_health",
    llmChat: "llm_chat task text",
    fatal: "store_fatal",
    diagnosticsInfo: "diagnostics_info",
    openLogDir: "open_log_dir",
    uiErrorReport: "ui_error_report message stack componentStack route",
    checkAppUpdate: "check_app_update",
    installAppUpdate: "install_app_update",
    cancelAppUpdateDownload: "cancel_app_update_download",
    cryptoMasterPresent: "crypto_master_present",
    cryptoRecoveryCode: "crypto_recovery_code",
    cryptoRestoreRecoveryCode: "crypto_restore_recovery_code code",
    assetStats: "bid_asset_stats",
    assetCompact: "bid_asset_compact",
    assetSweep: "bid_asset_sweep",
    ftsHealth: "kb_fts_health",
    ftsRebuild: "kb_fts_rebuild",
    dashboardStats: "dashboard_stats",
    onboardingProgress: "onboarding_progress projectId?",
    statsQuery: "stats_query granularity",
    statsExportCsv: "stats_export_csv granularity savePath",
    opLogList: "op_log_list projectId? limit?",
    settingGet: "setting_get key",
    settingSet: "setting_set key value",
    docLayoutGet: "doc_layout_get",
    docLayoutSet: "doc_layout_set layout",
    docLayoutOptions: "doc_layout_options",
    openExportPath: "open_export_path path reveal",
    pdfConverterProbe: "pdf_converter_probe refresh=false",
    dictList: "dict_list dictType?",
    dictCreate: "dict_create input",
    dictUpdate: "dict_update id input",
    dictDelete: "dict_delete id",
    backupExport: "backup_export savePath passphrase",
    backupRestore: "backup_restore srcPath passphrase",
    backupIsSealed: "backup_is_sealed srcPath",
    backupHasPending: "backup_has_pending",
  }),
  downloadAppUpdate: (onProgress?: ProgressFn) => withProgress("download_app_update", {}, onProgress),
};
