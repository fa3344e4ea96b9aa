// The staff certificates as editable boxes, written back as one text on every edit.
import { DeleteOutlined, PlusOutlined } from "@ant-design/icons";
import { AutoComplete, Button, Input, Space, Tag } from "antd";
import { useRef, useState } from "react";
import { COLORS } from "../../theme";
import { CERT_KINDS, certMissing, readCertInfo, writeCertInfo, type StaffCert } from "./logic";

const blank = (): StaffCert => ({ kind: "", grade: "", major: "", number: "", expiry: "" });

export function StaffCertEditor(props: { value?: string; onChange?: (v: string) => void }) {
  const { value, onChange } = props;
  const [list, setList] = useState<StaffCert[]>(() => readCertInfo(value));
  // A new text from the form is read again only when it differs from what the list
  // writes, so half-typed certificates (blank kind) survive their own echo.
  const lastSeen = useRef(value ?? "");
  if ((value ?? "") !== lastSeen.current) {
    lastSeen.current = value ?? "";
    if ((value ?? "") !== writeCertInfo(list)) setList(readCertInfo(value));
  }

  const update = (next: StaffCert[]) => {
    setList(next);
    const text = writeCertInfo(next);
    lastSeen.current = text;
    onChange?.(text);
  };
  const edit = (i: number, patch: Partial<StaffCert>) => update(list.map((c, j) => (j === i ? { ...c, ...patch } : c)));

  return (
    <div data-doc="staff-cert-editor">
      {list.map((c, i) => {
        const miss = certMissing(c);
        return (
          <div key={i} style={{ border: `1px solid ${COLORS.line}`, borderRadius: 6, padding: 8, marginBottom: 8 }} data-doc="staff-cert">
            <Space style={{ marginBottom: 6 }} wrap>
              <AutoComplete
                style={{ width: 220 }}
                value={c.kind}
                options={CERT_KINDS.map((k) => ({ value: k }))}
                placeholder="证书类别"
                onChange={(v: string) => edit(i, { kind: v })}
              />
              {miss.length > 0 && <Tag color="orange">缺{miss.join("、")}</Tag>}
              <Button size="small" type="text" danger aria-label="删除这张证书" icon={<DeleteOutlined />} onClick={() => update(list.filter((_, j) => j !== i))} />
            </Space>
            <Space.Compact style={{ width: "100%" }}>
              <Input size="small" placeholder="等级 / 职称，如 一级、中级" value={c.grade} onChange={(e) => edit(i, { grade: e.target.value })} />
              <Input size="small" placeholder="专业，如 建筑工程" value={c.major} onChange={(e) => edit(i, { major: e.target.value })} />
              <Input size="small" placeholder="证书编号" value={c.number} onChange={(e) => edit(i, { number: e.target.value })} />
              <Input size="small" placeholder="有效期至，如 2027-01-31" value={c.expiry} onChange={(e) => edit(i, { expiry: e.target.value })} />
            </Space.Compact>
          </div>
        );
      })}
      <Button size="small" icon={<PlusOutlined />} onClick={() => update([...list, blank()])}>
        加一张证书
      </Button>
    </div>
  );
}
