import { Component, lazy, Suspense, type ErrorInfo, type ReactNode } from "react";
import { bidApi, systemApi } from "../api";
import { scrubIdNumbers } from "../shared/identity";
import { takeRescueSnapshot } from "./rescue";

// What a crashed page shows is drawn by a chunk of its own, fetched when needed, so
// that the boundary around every page costs the first paint nothing.
const PageErrorView = lazy(() => import("./ErrorScreens").then((m) => ({ default: m.PageErrorView })));

export type RescueState = { kind: "none" } | { kind: "saving" } | { kind: "saved"; version: number } | { kind: "failed"; file?: string };

export function rescueLine(r: RescueState): string {
  switch (r.kind) {
    case "none":
      return "已保存过的内容都在，重新打开本页即可继续。";
    case "saving":
      return "正在保存刚才没来得及保存的内容…";
    case "saved":
      return `刚才没来得及保存的内容已自动保存（第 ${r.version} 版），重新打开本页即可继续。`;
    case "failed":
      return `刚才没保存的内容没能自动保存（可能已在别处改过），请在「版本历史」里找最近一版。${r.file ? `没保存的正文已另存到：${r.file}` : ""}`;
  }
}

export const LOG_HINT = "错误信息已记入日志。如果反复出现，请点下面的「打开日志目录」（或「系统设置 · 诊断与更新」），把日志文件发给我们。";

export function errText(e: unknown): { message: string; stack: string } {
  if (e instanceof Error) return { message: e.message, stack: e.stack ?? "" };
  return { message: String(e), stack: "" };
}

export function report(e: unknown, componentStack: string) {
  const { message, stack } = errText(e);
  // What was typed (a staff member's identity number) may be quoted in an error.
  const clean = scrubIdNumbers;
  systemApi.uiErrorReport(clean(message), clean(stack), clean(componentStack), clean(window.location.hash)).catch(() => undefined);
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
        // The document refused the body: keep it in a private file so nothing typed is lost.
        .catch(() =>
          bidApi
            .rescueSave(snap.docId, snap.html)
            .then((file) => this.setState({ rescue: { kind: "failed", file } }))
            .catch(() => this.setState({ rescue: { kind: "failed" } })),
        );
    }
  }

  render() {
    if (this.state.error === null) return this.props.children;
    const { error, rescue } = this.state;
    const saving = rescue.kind === "saving";
    const reset = () => this.setState({ error: null, rescue: { kind: "none" } });
    return (
      <Suspense fallback={<div style={{ padding: 24 }}>这个页面出了点问题</div>}>
        <PageErrorView error={error} rescue={rescue} saving={saving} onReset={reset} />
      </Suspense>
    );
  }
}
