// The "编辑 / 预览" switch of the editor's paper view: the preview saves a dirty
// body first, then shows the pages the Word export would produce.
import { App, Segmented, Spin } from "antd";
import { lazy, Suspense, useState, type ReactNode } from "react";
import { isDesktop } from "../api";
import { STALE_PREVIEW_NOTE } from "./previewText";

const DocxPreview = lazy(() => import("./DocxPreview"));

interface Props {
  projectId: number | null;
  docType: string;
  // Saves unsaved changes; resolves false when the save was refused.
  save: () => Promise<boolean>;
  /** The bars over the paper (selection bar, toolbar): they edit, so they stand in edit mode only. */
  bars?: ReactNode;
  children: ReactNode;
}

export function PaperPreview({ projectId, docType, save, bars, children }: Props) {
  const { message } = App.useApp();
  const [mode, setMode] = useState<"edit" | "preview">("edit");
  const [refreshKey, setRefreshKey] = useState(0);
  const [stale, setStale] = useState<string | null>(null);

  const choose = async (v: "edit" | "preview") => {
    if (v === "edit") return setMode("edit");
    if (!isDesktop()) {
      message.info("请在桌面端预览（浏览器环境无本机字体与文档引擎）");
      return;
    }
    let ok = false;
    try {
      ok = await save();
    } catch {
      ok = false;
    }
    setStale(ok ? null : STALE_PREVIEW_NOTE);
    setRefreshKey((k) => k + 1);
    setMode("preview");
  };

  return (
    <>
      {bars && (
        <div data-testid="edit-bars" style={{ display: mode === "edit" ? undefined : "none" }}>
          {bars}
        </div>
      )}
      <Segmented
        size="small"
        value={mode}
        onChange={(v) => void choose(v as "edit" | "preview")}
        options={[
          { value: "edit", label: "编辑" },
          { value: "preview", label: "预览" },
        ]}
        data-testid="paper-view-switch"
        style={{ margin: "4px 0 8px" }}
      />
      {/* Both views take the height the editor's card leaves them. */}
      <div className="paper-view-fill" style={{ display: mode === "edit" ? undefined : "none" }}>{children}</div>
      {mode === "preview" && projectId !== null && (
        <Suspense fallback={<Spin tip="正在载入排版引擎…" />}>
          <DocxPreview projectId={projectId} docType={docType} refreshKey={refreshKey} staleNote={stale} />
        </Suspense>
      )}
    </>
  );
}
