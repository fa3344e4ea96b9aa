// Number formats of list labels, page numbers and note marks.

const CN_DIGITS = "零一二三四五六七八九";
const CN_LEGAL = "零壹贰叁肆伍陆柒捌玖";

export function chineseNumber(n: number): string {
  if (!Number.isInteger(n) || n < 0 || n > 9999) return String(n);
  if (n === 0) return "零";
  const units = ["", "十", "百", "千"];
  const digits = String(n).split("").reverse().map(Number);
  let out = "";
  let zeroPending = false;
  let seenNonZero = false;
  for (let i = 0; i < digits.length; i++) {
    const d = digits[i];
    if (d === 0) {
      if (seenNonZero) zeroPending = true;
      continue;
    }
    out = CN_DIGITS[d] + units[i] + (zeroPending ? "零" : "") + out;
    zeroPending = false;
    seenNonZero = true;
  }
  if (out.startsWith("一十")) out = out.slice(1);
  return out;
}

function roman(n: number): string {
  const table: [number, string][] = [
    [1000, "M"], [900, "CM"], [500, "D"], [400, "CD"], [100, "C"], [90, "XC"],
    [50, "L"], [40, "XL"], [10, "X"], [9, "IX"], [5, "V"], [4, "IV"], [1, "I"],
  ];
  let out = "";
  for (const [v, s] of table) while (n >= v) {
    out += s;
    n -= v;
  }
  return out;
}

function letters(n: number): string {
  const ch = String.fromCharCode(65 + ((n - 1) % 26));
  return ch.repeat(Math.floor((n - 1) / 26) + 1);
}

export function formatNumber(n: number, fmt: string | undefined): string {
  switch (fmt) {
    case "decimalZero":
      return n >= 0 && n < 10 ? "0" + n : String(n);
    case "numberInDash":
      return `- ${n} -`;
    case "decimalFullWidth":
    case "decimalFullWidth2":
      return String(n).replace(/[0-9]/g, (d) => String.fromCharCode(0xff10 + Number(d)));
    case "upperRoman":
      return n >= 1 && n <= 3999 ? roman(n) : String(n);
    case "lowerRoman":
      return n >= 1 && n <= 3999 ? roman(n).toLowerCase() : String(n);
    case "upperLetter":
      return n <= 0 ? String(n) : letters(n);
    case "lowerLetter":
      return n <= 0 ? String(n) : letters(n).toLowerCase();
    case "chineseCounting":
    case "chineseCountingThousand":
    case "ideographDigital":
    case "ideographTraditional":
    case "japaneseCounting":
      return chineseNumber(n);
    case "chineseLegalSimplified":
      return chineseNumber(n).replace(/[零一二三四五六七八九]/g, (d) => CN_LEGAL[CN_DIGITS.indexOf(d)]);
    case "decimalEnclosedCircle":
    case "decimalEnclosedCircleChinese":
      return n >= 1 && n <= 20 ? String.fromCodePoint(0x2460 + n - 1) : String(n);
    case "none":
      return "";
    default:
      return String(n);
  }
}
