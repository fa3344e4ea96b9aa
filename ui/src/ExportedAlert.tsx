import { Alert, App, Button, Space } from "antd";
import { useState, type ReactNode } from "react";
import { isDesktop, refusalText, systemApi } from "./api";

export function fileNameOf(path: string): string {
  const i = Math.max(path.lastIndexOf("\\"), path.lastIndexOf("/"));
  return i >= 0 ? path.slice(i + 1) : path;
}

export interface ExportedInfo {
  path: string;
  title: string;
  note?: ReactNode;
}

export function ExportedAlert({ info, onClose, className }: { info?: ExportedInfo | null; onClose?: () => void; className?: string }) {
  const { message } = App.useApp();
  const [busy, setBusy] = useState<"file" | "dir" | null>(null);
  if (!info) return null;
  const open = async (reveal: boolean) => {
    setBusy(reveal ? "dir" : "file");
    try {
      await systemApi.openExportPath(info.path, reveal);
    } catch (e) {
      message.error(refusalText(e));
    } finally {
      setBusy(null);
    }
  };
  return (
    <Alert
      className={className}
      type="success"
      showIcon
      closable
      onClose={onClose}
      message={info.title}
      description={
        <div data-selectable="true">
          <div>{fileNameOf(info.path)}</div>
          <div style={{ color: "#9CA3AF", fontSize: 12, wordBreak: "break-all" }}>{info.path}</div>
          {info.note && <div style={{ marginTop: 4 }}>{info.note}</div>}
        </div>
      }
      action={
        isDesktop() ? (
          <Space direction="vertical" size={4}>
            <Button size="small" type="primary" ghost loading={busy === "file"} onClick={() => open(false)}>
              打开文件
            </Button>
            <Button size="small" loading={busy === "dir"} onClick={() => open(true)}>
              打开文件夹
            </Button>
          </Space>
        ) : undefined
      }
    />
  );
}
export default ExportedAlert;
