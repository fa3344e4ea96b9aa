// The outline pane: the body's headings as a live table of contents, and the generation outline
// that chapter-by-chapter generation follows.
import { PlusOutlined, ReloadOutlined } from "@ant-design/icons";
import type { Editor } from "@tiptap/core";
import { App, Button, Card, Input, Segmented, Tooltip, Typography } from "antd";
import { memo, useDeferredValue, useState } from "react";
import type { HeadingEntry } from "./docOps";

export interface OutlineEntry {
  id: string;
  title: string;
}

let outlineSeq = 0;
export const entry = (title: string): OutlineEntry => ({ id: `s${++outlineSeq}`, title });

export function parseOutline(json: string): OutlineEntry[] {
  try {
    const v = JSON.parse(json || "[]") as unknown;
    if (!Array.isArray(v)) return [];
    return v
      .filter((n) => n && typeof n === "object" && typeof (n as { title?: unknown }).title === "string")
      .map((n) => entry((n as { title: string }).title));
  } catch {
    return [];
  }
}

interface Props {
  editor: Editor | null;
  outline: OutlineEntry[];
  headings: HeadingEntry[];
  matches: Array<number | null>;
  genRunning: boolean;
  saveOutline: (list: OutlineEntry[]) => Promise<void>;
  refresh: () => void;
  onRegenerate: (index: number) => void;
}

// Drawn again only when its own inputs change: a save or a flag of the page leaves its rows alone.
export const OutlinePane = memo(function OutlinePane({ editor: ed, outline, headings: current, matches, genRunning, saveOutline, refresh, onRegenerate }: Props) {
  // The list of headings follows a moment later, in a render of its own: on a long body just set,
  // its rows (150 on the bench body) would otherwise be drawn before the body's first paint.
  const headings = useDeferredValue(current);
  const { message, modal } = App.useApp();
  const [outlineTab, setOutlineTab] = useState<"headings" | "outline">("headings");
  const [newTitle, setNewTitle] = useState("");
  return (
    <Card size="small" title="大纲" className="bid-fill bid-outline" data-doc="editor-outline">
      <Segmented
        size="small"
        value={outlineTab}
        onChange={(v) => setOutlineTab(v as "headings" | "outline")}
        options={[
          { value: "headings", label: `正文标题 ${headings.length}` },
          { value: "outline", label: `生成大纲 ${outline.length}` },
        ]}
      />
      {outlineTab === "headings" ? (
        <div className="bid-heading-list" data-testid="heading-list">
          {headings.length === 0 ? (
            <Typography.Text type="secondary">正文里还没有标题，用工具条的 H1/H2/H3 建立章节</Typography.Text>
          ) : (
            headings.map((h, i) => (
              <Tooltip key={i} title={`点击定位到正文：${h.text}`} placement="right">
                <div
                  role="button"
                  tabIndex={0}
                  className="outline-row"
                  style={{ paddingLeft: 6 + (h.level - 1) * 14, fontWeight: h.level === 1 ? 600 : 400 }}
                  onClick={() => ed?.chain().focus().setTextSelection(h.pos + 1).scrollIntoView().run()}
                  onKeyDown={(e) => e.key === "Enter" && ed?.chain().focus().setTextSelection(h.pos + 1).scrollIntoView().run()}
                >
                  {h.level > 1 ? "› " : ""}
                  {h.text}
                  {h.section ? <span style={{ color: "#bbb", marginLeft: 4 }}>AI</span> : null}
                </div>
              </Tooltip>
            ))
          )}
          <Typography.Text type="secondary" style={{ fontSize: 12 }}>实时取自正文的 1–3 级标题，点一下跳到正文对应位置。</Typography.Text>
        </div>
      ) : (
        <div style={{ marginTop: 8 }} data-testid="outline-list">
          {outline.length === 0 && <Typography.Text type="secondary">暂无大纲，可在下方添加，或在「生成向导」生成。</Typography.Text>}
          {outline.map((o, i) => {
            const hit = matches[i];
            return (
              <div
                key={o.id}
                className="outline-row"
                draggable
                onDragStart={(e) => e.dataTransfer.setData("text/outline", o.id)}
                onDragOver={(e) => e.preventDefault()}
                onDrop={(e) => {
                  const from = e.dataTransfer.getData("text/outline");
                  const rect = (e.currentTarget as HTMLElement).getBoundingClientRect();
                  const before = e.clientY < rect.top + rect.height / 2;
                  const moved = outline.find((x) => x.id === from);
                  if (!moved || moved.id === o.id) return;
                  const rest = outline.filter((x) => x.id !== from);
                  const at = rest.findIndex((x) => x.id === o.id) + (before ? 0 : 1);
                  saveOutline([...rest.slice(0, at), moved, ...rest.slice(at)]);
                }}
              >
                <Tooltip title="只重新生成这一章（替换正文里的对应章节）">
                  <Button
                    size="small"
                    type="text"
                    icon={<ReloadOutlined />}
                    aria-label="只重新生成这一章"
                    disabled={genRunning}
                    onClick={() => onRegenerate(i)}
                  />
                </Tooltip>
                {hit !== null ? (
                  <Tooltip title={`${o.title}（点击定位到正文）`}>
                    <a onClick={() => ed?.chain().focus().setTextSelection(current[hit].pos + 1).scrollIntoView().run()}>{o.title}</a>
                  </Tooltip>
                ) : (
                  <Tooltip title={`${o.title}（正文里还没有这一章）`}>
                    <span style={{ color: "#aaa" }}>{o.title}</span>
                    <Tooltip title="正文里还没有这一章，点这里插入标题">
                      <Button
                        size="small"
                        type="text"
                        icon={<PlusOutlined />}
                        onClick={() => {
                          const t = o.title.trim();
                          if (!t || !ed) return;
                          ed.chain().focus().insertContent([{ type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: t }] }, { type: "paragraph" }]).run();
                          refresh();
                        }}
                      />
                    </Tooltip>
                  </Tooltip>
                )}
              </div>
            );
          })}
          <Input
            size="small"
            placeholder="新增章节标题"
            value={newTitle}
            onChange={(e) => setNewTitle(e.target.value)}
            onPressEnter={() => {
              if (!newTitle.trim()) return;
              saveOutline([...outline, entry(newTitle.trim())]);
              setNewTitle("");
            }}
            style={{ marginTop: 8 }}
          />
          <Button
            size="small"
            style={{ marginTop: 6 }}
            disabled={current.length === 0}
            onClick={() => {
              const hs = current.filter((h) => h.level <= 2);
              if (hs.length === 0) {
                message.info("正文里还没有 1/2 级标题可用");
                return;
              }
              modal.confirm({
                title: "用正文标题覆盖大纲？",
                content: `将把大纲替换为正文里的 ${hs.length} 个 1/2 级标题。大纲是「AI 逐章生成」的依据，覆盖后重新生成会按新的章节走。`,
                okText: "覆盖",
                cancelText: "取消",
                onOk: async () => {
                  await saveOutline(hs.map((h) => entry(h.text)));
                  message.success(`大纲已按正文的 ${hs.length} 个标题更新`);
                },
              });
            }}
          >
            用正文标题覆盖大纲
          </Button>
          <Typography.Paragraph type="secondary" style={{ fontSize: 12, marginTop: 6 }}>
            灰色 = 正文里还没写这一章（点 + 插入标题）。这份大纲是「AI 逐章生成」的依据。
          </Typography.Paragraph>
        </div>
      )}
    </Card>
  );
});
