import {
  AppstoreOutlined,
  BankOutlined,
  BarChartOutlined,
  BookOutlined,
  DatabaseOutlined,
  EditOutlined,
  FileSearchOutlined,
  FileTextOutlined,
  FolderOutlined,
  PictureOutlined,
  SafetyCertificateOutlined,
  SettingOutlined,
  StarOutlined,
} from "@ant-design/icons";
import type { ReactNode } from "react";

export interface NavItem {
  group: string;
  key: string;
  path: string;
  label: string;
  icon: ReactNode;
}

const s = { fontSize: 16 };

export const NAV_ITEMS: NavItem[] = [
  { group: "概览", key: "dashboard", path: "/dashboard", label: "工作台", icon: <AppstoreOutlined style={s} /> },
  { group: "招标管理", key: "tender-projects", path: "/tender/projects", label: "招标项目", icon: <FolderOutlined style={s} /> },
  { group: "招标管理", key: "tender-upload", path: "/tender/upload", label: "招标文件上传", icon: <FileSearchOutlined style={s} /> },
  { group: "招标管理", key: "tender-parse", path: "/tender/parse", label: "解析结果", icon: <FileTextOutlined style={s} /> },
  { group: "投标编制", key: "bid-generate", path: "/bid/generate", label: "标书生成向导", icon: <StarOutlined style={s} /> },
  { group: "投标编制", key: "bid-editor", path: "/bid/editor", label: "标书编辑器", icon: <EditOutlined style={s} /> },
  { group: "投标编制", key: "bid-precheck", path: "/bid/precheck", label: "交标前体检", icon: <SafetyCertificateOutlined style={s} /> },
  { group: "企业资产", key: "company-profile", path: "/company/profile", label: "企业信息库", icon: <BankOutlined style={s} /> },
  { group: "企业资产", key: "company-knowledge", path: "/company/knowledge", label: "知识库", icon: <DatabaseOutlined style={s} /> },
  { group: "企业资产", key: "company-practice", path: "/company/practice", label: "施工做法库", icon: <BookOutlined style={s} /> },
  { group: "企业资产", key: "company-material", path: "/company/material", label: "素材库", icon: <PictureOutlined style={s} /> },
  { group: "数据与系统", key: "stats", path: "/stats", label: "查询统计", icon: <BarChartOutlined style={s} /> },
  { group: "数据与系统", key: "settings", path: "/settings", label: "系统设置", icon: <SettingOutlined style={s} /> },
];

/** The entry whose path is a prefix of `pathname` (the longest wins); the query takes no part. */
export function currentEntry(pathname: string): NavItem | undefined {
  let best: NavItem | undefined;
  for (const item of NAV_ITEMS) {
    if (pathname === item.path || pathname.startsWith(item.path)) {
      if (!best || item.path.length > best.path.length) best = item;
    }
  }
  return best;
}

/** Old check paths and the tab of the pre-submission check page they now open. */
export const OLD_CHECK_REDIRECTS: Record<string, string> = {
  "bid/deviation": "deviation",
  "bid/coverage": "coverage",
  "bid/factcheck": "factcheck",
  "bid/dedup": "dedup",
  "bid/compliance": "compliance",
};
