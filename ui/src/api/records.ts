// The records the back end answers, as the front end reads them. Keys are in
// the order the back end writes them.

/** A record not described here yet: read it field by field with care. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type ApiRecord = any;

export interface StoreHealth {
  /** The highest migration version recorded, 0 when none. */
  schemaVersion: number;
  /** The database's own tables, ascending. */
  tables: string[];
  /** The database file's path; empty when it cannot be determined. */
  dbPath: string;
}

/** The blocked-database record; `store_fatal` answers null when the store opened normally. */
export interface StoreFatal {
  message: string;
  dbPath: string;
  dataDir: string;
  /** File names (not paths) of the pre-migration copies, newest first. */
  backups: string[];
}

export interface DiagnosticsInfo {
  /** The log folder's path, or the message why it cannot be made. */
  logDir: string;
  version: string;
  updaterBuiltIn: boolean;
}

/** Optional members of the `filter` argument of `tender_list_projects`. */
export interface ProjectFilter {
  keyword?: string | null;
  owner?: string | null;
  category?: string | null;
}

export interface TenderProject {
  id: number;
  code: string;
  name: string;
  category: string;
  deadline: string | null;
  owner: string;
  stage: string;
  /** The stage shown, derived from the project's file, parse and document counts. */
  derivedStage: string;
  status: string;
  /** In 10,000 yuan. */
  budget: number | null;
  remark: string;
  companyId: number | null;
  createdAt: string;
  updatedAt: string;
}

export type TenderFileStatus = "uploaded" | "parsing" | "parsed" | "failed";
export type TenderFileRole = "main" | "addendum" | "qa";

export interface TenderFile {
  id: number;
  projectId: number;
  fileName: string;
  filePath: string;
  fileSize: number;
  fileKind: string;
  status: TenderFileStatus;
  parseProgress: number;
  createdAt: string;
  sha256: string;
  fileRole: TenderFileRole;
  parseError: string;
  textSha256: string;
  textPageCount: number;
  textOcrPages: string;
  parseCoverageJson: string;
  sectionJson: string;
  factsJson: string;
}

/** One certificate of a company. */
export interface Cert {
  id: number;
  companyId: number;
  name: string;
  certNo: string;
  issuer: string;
  /** "%Y-%m-%d" as stored. */
  issueDate: string | null;
  expireDate: string | null;
  /** The stored scan; empty when none. */
  imagePath: string;
  createdAt: string;
}

/** An image just stored as a bid asset. */
export interface PickedImage {
  /** "asset:" + hash, as the document HTML refers to it. */
  assetRef: string;
  hash: string;
  mime: string;
  width: number;
  height: number;
  bytes: number;
}

export type LongUnitStatus = "pending" | "running" | "done" | "failed";

/** One leaf of the detailed outline of a long generation. */
export interface LongGenUnit {
  chapterIdx: number;
  unitIdx: number;
  label: string;
  targetChars: number;
  status: LongUnitStatus;
  chars: number;
  attempts: number;
  /** The unit's last failure; empty when none. */
  error: string;
}

export interface LongGenChapter {
  chapterIdx: number;
  title: string;
  /** Pages planned; null when not a finite number. */
  pages: number | null;
  total: number;
  done: number;
  failed: number;
  chars: number;
}

/** The state of a document's long generation. */
export interface LongGenStatus {
  /** The saved plan (docId, totalPages, charsPerPage, chapters, updatedAt); null without one. */
  plan: ApiRecord | null;
  units: LongGenUnit[];
  chapters: LongGenChapter[];
  running: boolean;
  total: number;
  done: number;
  failed: number;
  chars: number;
  targetChars: number;
  /** Characters written over characters per page, one decimal. */
  pagesDone: number;
  /** The job's last failure; empty when none. */
  lastError: string;
  /** Written past the target pages or the tender's page cap: the sentence that says so; empty otherwise. */
  pageBudgetNote: string;
}

/** What bid_long_assemble did, and the whole text's length against its budget. */
export interface LongAssembleAnswer {
  chapters: number;
  chars: number;
  pages: number;
  targetPages: number;
  pageCap: number | null;
  pageBudgetNote: string;
}

/** Deviation rows built from the parse results. */
export interface DeviationImportResult {
  inserted: number;
  /** Untouched rows deleted before a rebuild; 0 for a plain import. */
  removed: number;
  /** Notes on tender files read by OCR. */
  uncovered: string[];
  /** Some of those pages have a text layer that cannot be used. */
  unusableLayer: boolean;
  notes: string[];
}

/** A package just written. */
export interface PkgExportResult {
  path: string;
  pkgType: "project" | "asset";
  entityTotal: number;
  assetCount: number;
  bytes: number;
}

/** A practice-library section offered or chosen as a chapter's writing sample. */
export interface PracticeSampleRef {
  /** Chapter title; empty in `practice_candidates`. */
  chapter: string;
  category: string;
  categoryLabel: string;
  mode: "auto" | "off" | "manual";
  sectionId: number | null;
  tier: "own" | "reference" | null;
  docName: string;
  sectionTitle: string;
  sameKind: boolean;
}
