// The performance, staff and finance tabs: columns and form fields of each.
import { Typography } from "antd";
import { companyApi } from "../../api";
import { amountText, FINANCE_TYPES, financeLabel, maskIdCard } from "./logic";
import { dash, RecordListTab, type FieldSpec, type Rec, type RecordCommands } from "./RecordListTab";
import { StaffCertEditor } from "./StaffCertEditor";

const PROOF_PLACEHOLDER = "点右侧「选择…」挑文件，也可粘贴路径";

const perfCommands: RecordCommands = {
  list: (c) => companyApi.perfList(c),
  create: (c, i) => companyApi.perfCreate(c, i),
  update: (id, i) => companyApi.perfUpdate(id, i),
  remove: (id) => companyApi.perfDelete(id),
};
const staffCommands: RecordCommands = {
  list: (c) => companyApi.staffList(c),
  create: (c, i) => companyApi.staffCreate(c, i),
  update: (id, i) => companyApi.staffUpdate(id, i),
  remove: (id) => companyApi.staffDelete(id),
};
const financeCommands: RecordCommands = {
  list: (c) => companyApi.financeList(c),
  create: (c, i) => companyApi.financeCreate(c, i),
  update: (id, i) => companyApi.financeUpdate(id, i),
  remove: (id) => companyApi.financeDelete(id),
};

const PERF_FIELDS: FieldSpec[] = [
  { name: "name", label: "项目名称", required: true, span: 24 },
  { name: "amount", label: "金额", kind: "number", placeholder: "只填数字，单位在右边选" },
  { name: "amountUnit", label: "金额单位", kind: "select", options: [{ value: "wan", label: "万元" }, { value: "yuan", label: "元" }], initial: "wan" },
  { name: "perfDate", label: "时间", kind: "date" },
  { name: "category", label: "类型", placeholder: "货物/工程/服务" },
  {
    name: "proofPath",
    label: "证明件（中标通知书 / 合同 / 验收报告）",
    kind: "file",
    accept: ["pdf", "docx", "doc", "jpg", "jpeg", "png"],
    span: 24,
    placeholder: PROOF_PLACEHOLDER,
  },
  { name: "remark", label: "备注", kind: "textarea", span: 24 },
];

const STAFF_FIELDS: FieldSpec[] = [
  { name: "name", label: "姓名", required: true },
  { name: "title", label: "职称 / 岗位" },
  { name: "idCard", label: "身份证号（加密存）", span: 24 },
  { name: "socialSecurity", label: "社保" },
  { name: "certInfo", label: "证书", kind: "custom", span: 24, render: () => <StaffCertEditor /> },
  { name: "contractInfo", label: "合同", span: 24 },
];

const FINANCE_FIELDS: FieldSpec[] = [
  { name: "year", label: "年度", required: true, placeholder: "如 2024" },
  { name: "reportType", label: "报表类型", kind: "select", options: FINANCE_TYPES },
  { name: "filePath", label: "报表文件", kind: "file", accept: ["pdf", "xlsx", "xls", "docx", "jpg", "jpeg", "png"], span: 24, placeholder: PROOF_PLACEHOLDER },
  { name: "summaryJson", label: "关键指标 / 备注", kind: "textarea", span: 24 },
];

const bold = (v: unknown) => <span style={{ fontWeight: 500 }}>{String(v ?? "")}</span>;

export function PerfTab({ companyId }: { companyId: number }) {
  return (
    <RecordListTab
      dataDoc="perf-tab"
      itemName="业绩"
      companyId={companyId}
      commands={perfCommands}
      fields={PERF_FIELDS}
      columns={[
        { title: "项目名称", dataIndex: "name", render: bold },
        { title: "金额", key: "amount", width: 130, align: "right", render: (_: unknown, r: Rec) => amountText(r.amount as number | null, r.amountUnit as string) },
        { title: "类型", dataIndex: "category", width: 100, render: dash },
        { title: "时间", dataIndex: "perfDate", width: 120, render: dash },
      ]}
    />
  );
}

export function StaffTab({ companyId }: { companyId: number }) {
  return (
    <RecordListTab
      dataDoc="staff-tab"
      itemName="人员"
      companyId={companyId}
      commands={staffCommands}
      fields={STAFF_FIELDS}
      columns={[
        { title: "姓名", dataIndex: "name", render: bold },
        { title: "职称/岗位", dataIndex: "title", render: dash },
        {
          title: "身份证",
          dataIndex: "idCard",
          render: (v: string) => (
            <Typography.Text code style={{ fontSize: 12 }}>
              {maskIdCard(v)}
            </Typography.Text>
          ),
        },
        { title: "证书", dataIndex: "certInfo", render: dash },
      ]}
    />
  );
}

export function FinanceTab({ companyId }: { companyId: number }) {
  return (
    <RecordListTab
      dataDoc="finance-tab"
      itemName="财务记录"
      companyId={companyId}
      commands={financeCommands}
      fields={FINANCE_FIELDS}
      columns={[
        { title: "年度", dataIndex: "year", width: 100 },
        { title: "类型", dataIndex: "reportType", render: (v: string) => financeLabel(v) },
        { title: "文件", dataIndex: "filePath", render: dash },
      ]}
    />
  );
}
