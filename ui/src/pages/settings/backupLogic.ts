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

/** "vorla-backup-YYYYMMDD.db" for the given local date. */
export function defaultBackupName(now: Date): string {
  const y = now.getFullYear();
  const m = String(now.getMonth() + 1).padStart(2, "0");
  const d = String(now.getDate()).padStart(2, "0");
  return `vorla-backup-${y}${m}${d}.db`;
}
