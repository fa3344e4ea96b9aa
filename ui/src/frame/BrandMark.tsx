import { useId } from "react";
import { COLORS } from "../theme";

export function BrandMark({ size = 36 }: { size?: number }) {
  const id = `brand-${useId().replace(/:/g, "")}`;
  return (
    <svg width={size} height={size} viewBox="8 8 104 104" role="img" aria-label="墨衡文枢">
      <defs>
        <linearGradient id={id} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor={COLORS.brandGlow} />
          <stop offset="1" stopColor={COLORS.primary} />
        </linearGradient>
      </defs>
      <rect x="8" y="8" width="104" height="104" rx="24" fill={`url(#${id})`} />
      <rect x="30" y="22" width="56" height="76" rx="7" fill="#fff" />
      <path d="M66 22H78V56L72 50L66 56Z" fill={COLORS.accent} />
      <rect x="40" y="40" width="18" height="5" rx="2.5" fill={COLORS.primary} opacity="0.7" />
      <rect x="40" y="64" width="36" height="5" rx="2.5" fill={COLORS.primary} opacity="0.45" />
      <rect x="40" y="76" width="26" height="5" rx="2.5" fill={COLORS.primary} opacity="0.45" />
    </svg>
  );
}
