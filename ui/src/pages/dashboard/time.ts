// Deadlines and expiry dates as the user entered them: a bare "YYYY-MM-DD" is a
// local calendar day, never UTC midnight.
import dayjs from "dayjs";

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;
const DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2}))?$/;

/** Milliseconds of a stored date or date-time read in local time; null when it is no valid time. */
export function localTime(value: unknown): number | null {
  if (typeof value !== "string") return null;
  const s = value.trim();
  if (!s) return null;
  let m = DATE_ONLY.exec(s);
  if (m) return build(+m[1], +m[2], +m[3], 0, 0, 0);
  m = DATE_TIME.exec(s);
  if (m) return build(+m[1], +m[2], +m[3], +m[4], +m[5], m[6] ? +m[6] : 0);
  // Anything else with an explicit zone or in another shape: dayjs decides.
  const d = dayjs(s);
  return d.isValid() ? d.valueOf() : null;
}

function build(y: number, mo: number, d: number, h: number, mi: number, se: number): number | null {
  const dt = new Date(y, mo - 1, d, h, mi, se, 0);
  if (dt.getFullYear() !== y || dt.getMonth() !== mo - 1 || dt.getDate() !== d) return null;
  if (h > 23 || mi > 59 || se > 59) return null;
  return dt.getTime();
}

const HOUR = 3600_000;
const DAY = 24 * HOUR;

export interface Countdown {
  text: string;
  danger: boolean;
  days: number;
}

/** Time left to a deadline: "剩 {d}天{h}小时", "剩 {h}小时" or "已截止"; red within the warning days. */
export function countdown(deadline: unknown, now: number, warnDays: number): Countdown | null {
  const t = localTime(deadline);
  if (t === null) return null;
  const left = t - now;
  if (left <= 0) return { text: "已截止", danger: false, days: -1 };
  const days = Math.floor(left / DAY);
  const hours = Math.floor((left - days * DAY) / HOUR);
  const text = days > 0 ? `剩 ${days}天${hours}小时` : `剩 ${hours}小时`;
  return { text, danger: days <= warnDays, days };
}

export type UrgencyKind = "none" | "expired" | "soon" | "later";

export interface Urgency {
  kind: UrgencyKind;
  text: string;
  days: number | null;
}

/** Days to a certificate's expiry, rounded up: "已过期", "{n} 天" (≤30 red, later amber) or "—". */
export function certUrgency(expireDate: unknown, now: number): Urgency {
  const t = localTime(expireDate);
  if (t === null) return { kind: "none", text: "—", days: null };
  // No -0 for the day itself (the company page compares this figure).
  const days = Math.ceil((t - now) / DAY) || 0;
  if (days < 0) return { kind: "expired", text: "已过期", days };
  return { kind: days <= 30 ? "soon" : "later", text: `${days} 天`, days };
}

/** Tile colours of each urgency. */
export const URGENCY_STYLE: Record<UrgencyKind, { color: string; background: string }> = {
  none: { color: "#8c8c8c", background: "#f5f5f5" },
  expired: { color: "#a8071a", background: "#fff1f0" },
  soon: { color: "#cf1322", background: "#fff7f7" },
  later: { color: "#d48806", background: "#fffbe6" },
};
