import type { ThemeConfig } from "antd";

export const COLORS = {
  primary: "#1657E0",
  primaryDark: "#0F3FB0",
  brandGlow: "#4F8CFF",
  primarySoft: "#E8EFFD",
  primaryTint: "#EEF3FF",
  primaryFaint: "#EFF6FF",
  primaryWash: "#F8FAFF",
  primaryBorder: "#C7D2FE",
  accent: "#F59E0B",
  accentLight: "#FCD34D",
  accentSoft: "#FFF7E6",
  accentBorder: "#FFE7BA",
  accentInk: "#8C5A00",
  success: "#16A34A",
  danger: "#DC2626",
  warning: "#D97706",
  warningLight: "#EAB308",
  warningSoft: "#FFFBEB",
  warningBorder: "#FDE68A",
  warningInk: "#B45309",
  bg: "#F5F7FA",
  bgSoft: "#FAFAFA",
  bgHover: "#F3F4F6",
  panel: "#FFFFFF",
  line: "#E5E7EB",
  lineSoft: "#F0F0F0",
  lineFaint: "#F1F1F1",
  ink: "#1F2937",
  inkSoft: "#374151",
  mute: "#6B7280",
  muteLight: "#9CA3AF",
  chartViolet: "#9333EA",
  chartCyan: "#0891B2",
} as const;

/** The one font stack; the stylesheet defines --font-app with the same list. */
export const FONT = "var(--font-app)";

export function buildTheme(): ThemeConfig {
  return {
    token: {
      colorPrimary: COLORS.primary,
      colorSuccess: COLORS.success,
      colorError: COLORS.danger,
      colorWarning: COLORS.warning,
      colorInfo: COLORS.primary,
      colorTextBase: COLORS.ink,
      colorBgLayout: COLORS.bg,
      borderRadius: 8,
      fontFamily: FONT,
      fontSize: 14,
    },
    components: {
      Layout: { siderBg: COLORS.panel, headerBg: COLORS.panel, bodyBg: COLORS.bg },
      Menu: { itemSelectedBg: COLORS.primarySoft, itemSelectedColor: COLORS.primary, itemHeight: 36, itemMarginBlock: 2 },
    },
  };
}
