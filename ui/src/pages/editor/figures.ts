// Figures and fill-in context: schedule scale, total days, placeholder context.

export interface ScheduleScale {
  step: number;
  labels: string[];
}

/** Columns of the schedule chart: 5-day columns up to 60 days, months up to 400, quarters beyond. */
export function scheduleScale(total: number): ScheduleScale {
  const t = Math.max(1, Math.floor(total));
  const step = t <= 60 ? 5 : t <= 400 ? 30 : 90;
  const n = Math.ceil(t / step);
  const labels: string[] = [];
  for (let k = 0; k < n; k++) {
    if (step === 5) labels.push(`${5 * k + 1}-${Math.min(5 * k + 5, t)}天`);
    else if (step === 30) labels.push(`第${k + 1}月`);
    else labels.push(`第${k + 1}季`);
  }
  return { step, labels };
}

/** Total days from the project's stated duration; 180 when it says neither days nor months. */
export function totalDays(duration: string | null | undefined): number {
  const s = duration ?? "";
  const d = /(\d{1,4})\s*(?:个)?\s*(日历天|天|日)/.exec(s);
  if (d) return Number(d[1]);
  const m = /(\d{1,2})\s*个?\s*月/.exec(s);
  if (m) return Number(m[1]) * 30;
  return 180;
}

/**
 * Text before a placeholder inside a table row: the row's cells up to it, with the
 * header row in front when that is another row; the last 80 characters.
 */
export function rowContext(header: string[] | null, cellsBefore: string[], cellPrefix: string): string {
  const row = `本行：${[...cellsBefore, cellPrefix].join(" | ")}`;
  const text = header ? `表头：${header.join(" | ")}；${row}` : row;
  return [...text].slice(-80).join("");
}

/** The context line of a placeholder: "…{before}【　】{after}…". */
export function contextLine(before: string, after: string): string {
  return `…${[...before].slice(-30).join("")}【　】${[...after].slice(0, 12).join("")}…`;
}
