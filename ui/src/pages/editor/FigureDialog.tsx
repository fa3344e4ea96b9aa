// "插入附图": the schedule and the organisation chart, editable, drawn live and inserted as PNG
// assets at twice the drawing's size.
import type { Editor } from "@tiptap/core";
import { DeleteOutlined } from "@ant-design/icons";
import { Alert, App, Button, Input, InputNumber, Modal, Select, Space, Tabs, Typography } from "antd";
import { useEffect, useMemo, useState } from "react";
import { bidApi, companyApi, refusalText } from "../../api";
import { CHART_NAMES, chartSlots, defaultOrg, defaultSchedule, orgSvg, peopleOf, scheduleSvg, svgToPngBase64, type ChartKind, type OrgBox, type Person, type Task } from "./charts";
import { totalDays } from "./figures";

export interface FigureData {
  total: number;
  kind: string;
  people: Person[];
}

/** Facts, team and staff for the charts; anything unreadable falls back to 180 days, no kind, no names. */
export async function loadFigureData(projectId: number): Promise<FigureData> {
  let total = 180;
  let kind = "";
  try {
    const f = (await bidApi.factsGet(projectId)) as { items: Array<{ key: string; value: string }> };
    const item = (k: string) => f.items.find((i) => i.key === k)?.value ?? "";
    total = totalDays(item("duration"));
    kind = item("kind");
  } catch {
    /* defaults */
  }
  let people: Person[] = [];
  try {
    const team = (await bidApi.teamGet(projectId)) as Parameters<typeof peopleOf>[0];
    let staff: Person[] = [];
    if (!team?.saved) {
      const c = (await companyApi.forProject(projectId)) as { id: number } | null;
      if (c) staff = ((await companyApi.staffList(c.id)) as Array<{ name: string; title: string }>).map((s) => ({ name: s.name, title: s.title }));
    }
    people = peopleOf(team, staff);
  } catch {
    people = [];
  }
  return { total, kind, people };
}

/** Stores a chart as a PNG asset and answers the image node and its caption. */
export async function chartNodes(kind: ChartKind, svg: { svg: string; width: number; height: number }) {
  const b64 = await svgToPngBase64(svg.svg, svg.width, svg.height);
  const picked = (await bidApi.putPastedImage(b64)) as { assetRef: string };
  const name = CHART_NAMES[kind];
  return [
    { type: "image", attrs: { src: picked.assetRef, alt: name, width: Math.min(600, svg.width) } },
    { type: "paragraph", attrs: { textAlign: "center" }, content: [{ type: "text", text: `图  ${name}` }] },
  ];
}

export function FigureDialog({ open, onClose, editor, projectId }: { open: boolean; onClose: () => void; editor: Editor | null; projectId: number | null }) {
  const { message } = App.useApp();
  const [tab, setTab] = useState<ChartKind>("gantt");
  const [data, setData] = useState<FigureData | null>(null);
  const [total, setTotal] = useState(180);
  const [tasks, setTasks] = useState<Task[]>([]);
  const [boxes, setBoxes] = useState<OrgBox[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!open || projectId === null) return;
    let live = true;
    setError(null);
    loadFigureData(projectId).then((d) => {
      if (!live) return;
      setData(d);
      setTotal(d.total);
      setTasks(defaultSchedule(d.total, d.kind));
      setBoxes(defaultOrg(d.people));
    });
    return () => {
      live = false;
    };
  }, [open, projectId]);

  const gantt = useMemo(() => scheduleSvg(tasks, total), [tasks, total]);
  const org = useMemo(() => orgSvg(boxes), [boxes]);
  const over = tasks.filter((t) => t.start + t.days > total).map((t) => t.name);
  const setTask = (i: number, p: Partial<Task>) => setTasks(tasks.map((t, k) => (k === i ? { ...t, ...p } : t)));
  const setBox = (i: number, p: Partial<OrgBox>) => setBoxes(boxes.map((b, k) => (k === i ? { ...b, ...p } : b)));

  const insert = async () => {
    if (!editor) return;
    setBusy(true);
    setError(null);
    try {
      const nodes = await chartNodes(tab, tab === "gantt" ? gantt : org);
      editor.chain().focus().insertContent(nodes).run();
      onClose();
      message.success(`已插入${CHART_NAMES[tab]}，可以选中图片调整大小`);
    } catch (e) {
      setError(refusalText(e));
    } finally {
      setBusy(false);
    }
  };

  const preview = (svg: string) => (
    <div style={{ overflow: "auto", maxHeight: 320, border: "1px solid #f0f0f0" }}>
      <img alt="预览" src={`data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`} />
    </div>
  );
  return (
    <Modal
      title="插入附图"
      open={open}
      width={1000}
      maskClosable={!busy}
      onCancel={onClose}
      footer={[
        <Button key="c" onClick={onClose}>取消</Button>,
        <Button key="i" type="primary" loading={busy} onClick={insert}>插入到光标处</Button>,
      ]}
    >
      {error && <Alert type="error" message="没能插入附图" description={error} style={{ marginBottom: 8 }} />}
      <Tabs
        activeKey={tab}
        onChange={(k) => setTab(k as ChartKind)}
        items={[
          {
            key: "gantt",
            label: CHART_NAMES.gantt,
            children: (
              <div>
                <Space wrap>
                  总工期
                  <InputNumber min={1} max={3000} value={total} onChange={(v) => v !== null && setTotal(v)} />
                  日历天
                  <Button size="small" onClick={() => setTasks(defaultSchedule(total, data?.kind ?? ""))}>{`按${data?.kind || "新建房建"}重排默认分解`}</Button>
                </Space>
                <Typography.Paragraph type="secondary" style={{ margin: "6px 0" }}>默认值来自工程概况；每行的开始天、持续天数都能改。</Typography.Paragraph>
                {over.length > 0 && <Alert type="warning" message={`这些工作超出了总工期：${over.join("、")}`} style={{ marginBottom: 6 }} />}
                {tasks.map((t, i) => (
                  <Space key={i} style={{ display: "flex", marginBottom: 4 }}>
                    <Input size="small" value={t.name} onChange={(e) => setTask(i, { name: e.target.value })} style={{ width: 180 }} />
                    第
                    <InputNumber size="small" min={1} value={t.start + 1} onChange={(v) => v !== null && setTask(i, { start: Math.max(0, v - 1) })} />
                    天开始，持续
                    <InputNumber size="small" min={1} value={t.days} onChange={(v) => v !== null && setTask(i, { days: Math.max(1, v) })} />
                    天
                    <Button size="small" type="text" icon={<DeleteOutlined />} aria-label="删除这一行" onClick={() => setTasks(tasks.filter((_, k) => k !== i))} />
                  </Space>
                ))}
                <Button size="small" onClick={() => setTasks([...tasks, { name: "新工作", start: 0, days: Math.max(1, Math.round(total / 10)) }])}>加一行</Button>
                {preview(gantt.svg)}
              </div>
            ),
          },
          {
            key: "org",
            label: CHART_NAMES.org,
            children: (
              <div>
                <Typography.Paragraph type="secondary">姓名按投标人人员库里的职务带出来，没对上的留空（图上只写职务）；职务、姓名、上级都能改。</Typography.Paragraph>
                {boxes.map((b, i) => (
                  <Space key={i} style={{ display: "flex", marginBottom: 4 }}>
                    <Input size="small" placeholder="职务 / 部门" value={b.role} onChange={(e) => setBox(i, { role: e.target.value })} />
                    <Input size="small" placeholder="姓名（可空）" value={b.name} onChange={(e) => setBox(i, { name: e.target.value })} />
                    上级
                    <Select
                      size="small"
                      style={{ width: 140 }}
                      allowClear
                      placeholder="（最顶层）"
                      value={b.parent || undefined}
                      onChange={(v) => setBox(i, { parent: v ?? "" })}
                      options={boxes.filter((x, k) => k !== i && x.role.trim()).map((x) => ({ value: x.role, label: x.role }))}
                    />
                    <Button size="small" type="text" icon={<DeleteOutlined />} aria-label="删除这个框" onClick={() => setBoxes(boxes.filter((_, k) => k !== i))} />
                  </Space>
                ))}
                <Button size="small" onClick={() => setBoxes([...boxes, { role: "", name: "", parent: boxes[0]?.role ?? "" }])}>加一个框</Button>
                {preview(org.svg)}
              </div>
            ),
          },
        ]}
      />
    </Modal>
  );
}

function headingsOf(editor: Editor): { texts: string[]; ends: number[]; alts: string[] } {
  const texts: string[] = [];
  const ends: number[] = [];
  const alts: string[] = [];
  editor.state.doc.descendants((n, pos) => {
    if (n.type.name === "heading") {
      texts.push(n.textContent.trim());
      ends.push(pos + n.nodeSize);
      return false;
    }
    if (n.type.name === "image" && typeof n.attrs.alt === "string") alts.push(n.attrs.alt);
    return true;
  });
  return { texts, ends, alts };
}

/**
 * Draws the missing charts from the default data and puts each under its heading, in one step
 * that leaves the selection alone; answers how many were inserted.
 */
export async function autoInsertFigures(
  editor: Editor | null,
  projectId: number | null,
  stillSame: () => boolean,
  notify: { info: (m: string) => void; success: (m: string) => void; error: (m: string) => void } | null,
  // The one-shot run writes while it holds the body read-only for everyone else.
  whileLocked = false,
): Promise<number> {
  const writable = (ed: Editor) => whileLocked || ed.isEditable;
  if (!editor || !writable(editor) || projectId === null) return 0;
  const first = headingsOf(editor);
  if (chartSlots(first.texts, first.alts).length === 0) {
    notify?.info("正文里没找到「进度计划」「组织机构」这类章节，或这两张图已经有了");
    return 0;
  }
  try {
    const data = await loadFigureData(projectId);
    const drawn = {
      gantt: await chartNodes("gantt", scheduleSvg(defaultSchedule(data.total, data.kind), data.total)),
      org: await chartNodes("org", orgSvg(defaultOrg(data.people))),
    };
    if (!stillSame() || editor.isDestroyed || !writable(editor)) return 0;
    const now = headingsOf(editor);
    const slots = chartSlots(now.texts, now.alts).map((s) => ({ ...s, at: now.ends[s.heading] })).sort((a, b) => b.at - a.at);
    if (slots.length === 0) return 0;
    const { state } = editor;
    const tr = state.tr;
    for (const s of slots) tr.insert(s.at, drawn[s.kind].map((n) => state.schema.nodeFromJSON(n)));
    editor.view.dispatch(tr);
    const names = [...slots].reverse().map((s) => CHART_NAMES[s.kind]);
    notify?.success(`已自动插入${names.join("、")}，数据可在「插入附图」里改后重新插入`);
    return slots.length;
  } catch (e) {
    notify?.error(`自动插入附图失败：${refusalText(e)}`);
    return 0;
  }
}
