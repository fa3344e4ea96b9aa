import { Button, Collapse, Result, Space } from "antd";
import { Component, useEffect, type ErrorInfo, type ReactNode } from "react";
import { useRouteError } from "react-router-dom";
import { bidApi, systemApi } from "../api";
import { takeRescueSnapshot } from "./rescue";

type RescueState = { kind: "none" } | { kind: "saving" } | { kind: "saved"; version: number } | { kind: "failed" };

export function rescueLine(r: RescueState): string {
  switch (r.kind) {
    case "none":
      return "已保存过的内容都在，重新打开本页即可继续。";
    case "saving":
      return "正在保存刚才没来得及保存的内容…";
    case "saved":
      return `刚才没来得及保存的内容已自动保存（第 ${r.version} 版），重新打开本页即可继续。`;
    case "failed":
      return "刚才没保存的内容没能自动保存（可能已在别处改过），请在「版本历史」里找最近一版。";
  }
}

const LOG_HINT = "错误信息已记入日志。如果反复出现，请点下面的「打开日志目录」（或「系统设置 · 诊断与更新」），把日志文件发给我们。";

function errText(e: unknown): { message: string; stack: string } {
  if (e instanceof Error) return { message: e.message, stack: e.stack ?? "" };
  return { message: String(e), stack: "" };
}

function report(e: unknown, componentStack: string) {
  const { message, stack } = errText(e);
  systemApi.uiErrorReport(message, stack, componentStack, window.location.hash).catch(() => undefined);
}

interface BoundaryState {
  error: unknown;
  rescue: RescueState;
}

export class PageErrorBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  state: BoundaryState = { error: null, rescue: { kind: "none" } };
  private snapshot: ReturnType<typeof takeRescueSnapshot> = null;

  static getDerivedStateFromError(error: unknown): Partial<BoundaryState> {
    return { error };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    // The snapshot is taken before anything else; the page is being torn down.
    const snap = this.snapshot ?? takeRescueSnapshot();
    this.snapshot = null;
    report(error, info.componentStack ?? "");
    if (snap && snap.dirty && snap.html) {
      this.setState({ rescue: { kind: "saving" } });
      bidApi
        .saveContent(snap.docId, snap.html, snap.version, "auto")
        // The answer is the document's new version.
        .then((version) => this.setState({ rescue: { kind: "saved", version } }))
        .catch(() => this.setState({ rescue: { kind: "failed" } }));
    }
  }

  render() {
    if (this.state.error === null) return this.props.children;
    const { error, rescue } = this.state;
    const saving = rescue.kind === "saving";
    const reset = () => this.setState({ error: null, rescue: { kind: "none" } });
    const { message, stack } = errText(error);
    return (
      <Result
        status="warning"
        title="这个页面出了点问题"
        subTitle={
          <div>
            <div>{rescueLine(rescue)}</div>
            <div>{LOG_HINT}</div>
          </div>
        }
        extra={
          <Space direction="vertical" style={{ width: "100%" }}>
            <Space>
              <Button type="primary" disabled={saving} onClick={reset}>
                重新打开本页
              </Button>
              <Button
                disabled={saving}
                onClick={() => {
                  reset();
                  window.location.hash = "#/dashboard";
                }}
              >
                回到工作台
              </Button>
              <Button onClick={() => systemApi.openLogDir().catch(() => undefined)}>打开日志目录</Button>
            </Space>
            <Collapse
              items={[{ key: "d", label: "技术详情", children: <pre data-selectable="true" style={{ whiteSpace: "pre-wrap", textAlign: "left" }}>{stack || message}</pre> }]}
            />
          </Space>
        }
      />
    );
  }
}

export function RootErrorPage() {
  const error = useRouteError();
  useEffect(() => {
    report(error, "（根路由，无组件栈）");
  }, [error]);
  return (
    <Result
      status="warning"
      title="软件界面出了点问题"
      subTitle="已保存过的内容都在。错误信息已记入日志，如果反复出现，请打开日志目录把日志文件发给我们。"
      extra={
        <Space>
          <Button type="primary" onClick={() => window.location.reload()}>
            重新加载
          </Button>
          <Button onClick={() => systemApi.openLogDir().catch(() => undefined)}>打开日志目录</Button>
        </Space>
      }
    />
  );
}
