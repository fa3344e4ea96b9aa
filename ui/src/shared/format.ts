/** 1234567 → "1,234,567" (whole numbers, independent of the locale). */
export function groupedThousands(n: number): string {
  return String(Math.trunc(Number(n) || 0)).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}
