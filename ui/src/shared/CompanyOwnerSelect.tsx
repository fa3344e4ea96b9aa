// Who owns a library item: one company, or none (generic, usable for any bid).
import { Select } from "antd";
import { useEffect, useState } from "react";
import { companyApi, isDesktop } from "../api";

export interface CompanyRef {
  id: number;
  name: string;
}

/** The company list, loaded once inside the shell; `multi` when there is more than one. */
export function useCompanies() {
  const [companies, setCompanies] = useState<CompanyRef[]>([]);
  useEffect(() => {
    if (!isDesktop()) return;
    let gone = false;
    companyApi
      .list()
      .then((l) => !gone && setCompanies((l as CompanyRef[]) ?? []))
      .catch(() => undefined);
    return () => {
      gone = true;
    };
  }, []);
  return { companies, multi: companies.length > 1 };
}

export function ownerLabel(companies: CompanyRef[], owner: number | null | undefined): string {
  if (owner === null || owner === undefined) return "通用";
  return companies.find((c) => c.id === owner)?.name ?? "已删除的企业";
}

/** The select's options: generic (0) first, then the companies, the first marked as the default. */
export function ownerOptions(companies: CompanyRef[]): Array<{ value: number; label: string }> {
  return [{ value: 0, label: "通用" }, ...companies.map((c, i) => ({ value: c.id, label: i === 0 ? `${c.name}（本单位）` : c.name }))];
}

export function CompanyOwnerSelect(props: {
  companies: CompanyRef[];
  /** Given by the page, or by the form item it sits in. */
  value?: number | null;
  onChange?: (v: number | null) => void;
  size?: "small" | "middle" | "large";
  className?: string;
  style?: React.CSSProperties;
}) {
  const { companies, value, onChange, size, className, style } = props;
  return (
    <Select
      size={size}
      className={className}
      style={style}
      value={value ?? 0}
      onChange={(v: number) => onChange?.(v === 0 ? null : v)}
      options={ownerOptions(companies)}
    />
  );
}
