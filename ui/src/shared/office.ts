// The office program that converts bids on this computer, as the page names it: Word and WPS on
// Windows, LibreOffice elsewhere (the back end looks for the same ones). The export fills the
// contents and draws the PDF through it, so the texts name what really serves here.

export interface OfficeNames {
  /** "LibreOffice" / "Word / WPS". */
  programs: string;
  /** "LibreOffice" / "Word 或 WPS". */
  either: string;
  /** The one the OFD goes through: "LibreOffice" / "WPS（或 Word）". */
  ofd: string;
}

export function officeNames(userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent): OfficeNames {
  if (/Windows/i.test(userAgent)) return { programs: "Word / WPS", either: "Word 或 WPS", ofd: "WPS（或 Word）" };
  return { programs: "LibreOffice", either: "LibreOffice", ofd: "LibreOffice" };
}
