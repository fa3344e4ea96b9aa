import { App } from "antd";
import { useEffect } from "react";
import { useLocation } from "react-router-dom";
import { useRef } from "react";
import { genJobStore } from "./genJobStore";
import { kbJobStore, type KbEvent } from "./kbJobStore";
import { parseJobStore, type ParseSettled } from "./parseJobStore";

export type Toast = { level: "success" | "info" | "warning" | "error"; text: string } | null;

export function parseToast(s: ParseSettled, path: string): Toast {
  if (!s.ok) return path === "/tender/parse" ? null : { level: "error", text: "解析失败，请到「解析结果」页查看原因" };
  const o = s.outcome ?? {};
  if (o.cancelled) return { level: "info", text: "已取消解析，原有结果未改动" };
  if (o.needsScanConfirm || o.needsCostConfirm)
    return path === "/tender/parse" ? null : { level: "warning", text: "解析需要你确认后才会继续，请到「解析结果」页" };
  const items = Array.isArray(o.items) ? o.items.length : 0;
  return { level: "success", text: `解析完成，抽取 ${items} 条` };
}

export function genToast(job: { completed: boolean; partial: boolean; doneCount: number; error?: string; cancelled: boolean }, path: string): Toast {
  if (job.completed)
    return { level: "success", text: job.partial ? "本章已重新生成并替换" : `已按大纲逐章生成 ${job.doneCount} 章正文` };
  if (path === "/bid/editor" || path === "/bid/generate") return null;
  if (job.error) return { level: "error", text: "标书生成中断，请到「标书编辑器」查看原因，已写好的章节都还在" };
  if (job.cancelled) return { level: "info", text: "已停止生成，已写好的章节保持不变" };
  return null;
}

export function kbToast(e: KbEvent, path: string): Toast {
  switch (e.kind) {
    case "rebuilt": {
      const r = e.result ?? {};
      if (r.cancelled) return { level: "warning", text: "已停止重建（已完成的部分保留）" };
      if (Number(r.failed ?? 0) > 0) return { level: "warning", text: `重建完成 ${r.docs} 篇，${r.failed} 篇失败` };
      if (e.name !== undefined) return { level: "success", text: `已重建《${e.name}》的 ${r.chunks} 段索引` };
      return { level: "success", text: `已重建 ${r.docs} 篇文档、${r.chunks} 段索引（模型 ${r.model}）` };
    }
    case "rebuildFailed":
      return path === "/company/knowledge" ? null : { level: "error", text: "重建索引失败，请到「知识库」查看原因" };
    case "uploaded":
      return e.doc.status === "ready"
        ? { level: "success", text: `已入库并建好索引：${e.doc.name}（${e.doc.chunkCount} 段）` }
        : { level: "warning", text: `已入库：${e.doc.name}（${e.doc.chunkCount} 段）；尚未建索引，原因见知识库页面顶部提示` };
    case "uploadFailed":
      return { level: "error", text: `入库失败：${e.error}` };
    case "uploadDeclined":
      return { level: "info", text: `未入库：${e.name}（没有确认向量化开销）` };
  }
}

/** Turns the endings of long jobs into toasts; draws nothing. */
export function JobNotifier() {
  const { message } = App.useApp();
  const location = useLocation();
  const path = useRef(location.pathname);
  path.current = location.pathname;
  useEffect(() => {
    const show = (t: Toast) => {
      if (t) message[t.level](t.text);
    };
    const offs = [
      parseJobStore.onSettled((_id, s) => show(parseToast(s, path.current))),
      genJobStore.onSettled((_k, job) => show(genToast(job, path.current))),
      kbJobStore.onEvent((e) => show(kbToast(e, path.current))),
    ];
    return () => offs.forEach((off) => off());
  }, [message]);
  return null;
}
