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
