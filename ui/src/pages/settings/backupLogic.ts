// Pure rules of the data and backup section: passphrase length and the
// default backup file name.

export const MIN_BACKUP_PASSPHRASE = 8;

/** Characters of a passphrase after trimming, counted as code points (one Chinese character is one). */
export function passphraseLength(p: string): number {
  return Array.from(p.trim()).length;
}

/** The reason an export with encryption on cannot go ahead, or null. */
export function backupPassphraseProblem(encrypt: boolean, passphrase: string): string | null {
  if (!encrypt) return null;
  if (passphraseLength(passphrase) < MIN_BACKUP_PASSPHRASE) return "备份口令至少 8 位；或关闭「加密备份」后再导出";
  return null;
}

/** The local date as YYYYMMDD. */
function localDay(now: Date): string {
  const m = String(now.getMonth() + 1).padStart(2, "0");
  const d = String(now.getDate()).padStart(2, "0");
  return `${now.getFullYear()}${m}${d}`;
}

/** "vorla-backup-YYYYMMDD.db" for the given local date. */
export function defaultBackupName(now: Date): string {
  return `vorla-backup-${localDay(now)}.db`;
}

/**
 * An asset-package passphrase is sent exactly as typed: empty means no
 * encryption, else it needs at least 8 characters (not bytes).
 */
export function packagePassphraseProblem(passphrase: string): string | null {
  const n = Array.from(passphrase).length;
  if (n > 0 && n < MIN_BACKUP_PASSPHRASE) return "协作口令至少 8 位，建议用一句好记的短语";
  return null;
}

/** "企业资产-YYYYMMDD.vorlaasset" for the given local date. */
export function assetPackageName(now: Date): string {
  return `企业资产-${localDay(now)}.vorlaasset`;
}
