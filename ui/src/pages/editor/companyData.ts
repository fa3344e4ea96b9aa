import type { Editor } from "@tiptap/core";
import { useEffect, useState } from "react";
import { companyApi } from "../../api";
import { certText, perfText, PROFILE_FIELDS, type CertRecord, type PerfRecord } from "./side";

export interface CompanyProfile {
  id: number;
  name: string;
  legalPerson: string;
  regCapital: string;
  creditCode: string;
  [k: string]: unknown;
}
export interface CompanyData {
  company: CompanyProfile | null;
  perfs: PerfRecord[];
  certs: CertRecord[];
}

/** The project's company with its performance records and certificates; empty on any refusal. */
export function useCompanyData(projectId: number | null): CompanyData {
  const [data, setData] = useState<CompanyData>({ company: null, perfs: [], certs: [] });
  useEffect(() => {
    let live = true;
    setData({ company: null, perfs: [], certs: [] });
    if (projectId === null) return;
    (async () => {
      try {
        const company = (await companyApi.forProject(projectId)) as CompanyProfile | null;
        if (!company) return;
        const [perfs, certs] = await Promise.all([
          companyApi.perfList(company.id).catch(() => []) as Promise<PerfRecord[]>,
          companyApi.certList(company.id).catch(() => []) as Promise<CertRecord[]>,
        ]);
        if (live) setData({ company, perfs: perfs ?? [], certs: certs ?? [] });
      } catch {
        /* no company: the menus offer the way to enter one */
      }
    })();
    return () => {
      live = false;
    };
  }, [projectId]);
  return data;
}

const marked = (text: string, type: string, label: string) => ({
  type: "text",
  text,
  marks: [{ type: "companySource", attrs: { sourceType: type, sourceLabel: label } }],
});

/** Inserts a company value at the cursor under the traceable mark; false for an empty value. */
export function insertCompanyText(editor: Editor, text: string, type: string, label: string): boolean {
  if (!text.trim()) return false;
  editor.chain().focus().insertContent(marked(text, type, label)).run();
  return true;
}

export const insertProfileField = (editor: Editor, c: CompanyProfile, key: (typeof PROFILE_FIELDS)[number][0], label: string) =>
  insertCompanyText(editor, String(c[key] ?? ""), "profile", label);
export const insertPerf = (editor: Editor, p: PerfRecord) => insertCompanyText(editor, perfText(p), "performance", `业绩·${p.name}`);
export const insertCert = (editor: Editor, c: CertRecord) => insertCompanyText(editor, certText(c), "cert", `证书·${c.name}`);

/** "投标人基本情况": a level-3 heading and one marked line per non-empty field. */
export function fillBidderBasics(editor: Editor, c: CompanyProfile) {
  const lines = PROFILE_FIELDS.filter(([k]) => String(c[k] ?? "").trim() !== "").map(([k, label]) => ({
    type: "paragraph",
    content: [{ type: "text", text: `${label}：` }, marked(String(c[k]), "profile", label)],
  }));
  editor.chain().focus().insertContent([{ type: "heading", attrs: { level: 3 }, content: [{ type: "text", text: "投标人基本情况" }] }, ...lines]).run();
}
