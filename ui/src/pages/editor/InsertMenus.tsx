// "插入企业库" and "插入素材": company data under the traceable mark, materials as plain paragraphs.
import type { Editor } from "@tiptap/core";
import { App, Button, Dropdown, type MenuProps } from "antd";
import { useEffect, useState } from "react";
import { useNavigate } from "react-router-dom";
import { materialApi } from "../../material";
import { insertCert, insertPerf, insertProfileField, type CompanyData } from "./companyData";
import { PROFILE_FIELDS } from "./side";

interface Material {
  id: number;
  title: string;
  content: string;
}

export function InsertMenus({ editor, projectId, company, disabled }: { editor: Editor | null; projectId: number | null; company: CompanyData; disabled: boolean }) {
  const { message } = App.useApp();
  const navigate = useNavigate();
  const [materials, setMaterials] = useState<Material[]>([]);
  useEffect(() => {
    let live = true;
    materialApi
      .list(null)
      .then((m) => live && setMaterials(((m as Material[]) ?? []).slice(0, 20)))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [projectId]);

  const c = company.company;
  const groups: NonNullable<MenuProps["items"]> = [];
  if (c) groups.push({ type: "group", key: "g-basic", label: "基本信息", children: PROFILE_FIELDS.map(([k, label]) => ({ key: `p:${k}`, label })) });
  if (company.perfs.length) groups.push({ type: "group", key: "g-perf", label: "业绩", children: company.perfs.slice(0, 12).map((p) => ({ key: `perf:${p.id}`, label: p.name })) });
  if (company.certs.length) groups.push({ type: "group", key: "g-cert", label: "证书", children: company.certs.slice(0, 12).map((x) => ({ key: `cert:${x.id}`, label: x.name })) });
  const companyItems: MenuProps["items"] = groups.length ? groups : [{ key: "go", label: "企业库暂无数据，去「企业信息库」录入 →" }];

  const onCompany: MenuProps["onClick"] = ({ key }) => {
    if (key === "go") return navigate("/company/profile", { state: { projectId } });
    if (!editor) return;
    const [kind, id] = key.split(":");
    let ok = false;
    if (kind === "p" && c) {
      const f = PROFILE_FIELDS.find(([k]) => k === id);
      if (f) ok = insertProfileField(editor, c, f[0], f[1]);
    } else if (kind === "perf") {
      const p = company.perfs.find((x) => String(x.id) === id);
      if (p) ok = insertPerf(editor, p);
    } else if (kind === "cert") {
      const x = company.certs.find((y) => String(y.id) === id);
      if (x) ok = insertCert(editor, x);
    }
    if (!ok) message.info("该字段为空");
  };

  const materialItems: MenuProps["items"] = materials.length
    ? materials.map((m) => ({ key: String(m.id), label: m.title }))
    : [{ key: "none", label: "素材库暂无（去素材库添加）", disabled: true }];
  const onMaterial: MenuProps["onClick"] = ({ key }) => {
    const m = materials.find((x) => String(x.id) === key);
    if (!m || !editor) return;
    const text = (m.content || m.title).trim();
    if (!text) return;
    editor.chain().focus().insertContent({ type: "paragraph", content: [{ type: "text", text }] }).run();
  };

  return (
    <>
      <Dropdown disabled={disabled} menu={{ items: companyItems, onClick: onCompany }}>
        <Button size="small" type="text">插入企业库</Button>
      </Dropdown>
      <Dropdown disabled={disabled} menu={{ items: materialItems, onClick: onMaterial }}>
        <Button size="small" type="text" data-doc="insert-material">插入素材</Button>
      </Dropdown>
    </>
  );
}
