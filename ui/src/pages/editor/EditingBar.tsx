// The editing bar over the paper: insert menus, marks and headings, alignment, lists, tables,
// pictures, page break, find, undo and zoom. Drawn again only when its own inputs or the marks and
// blocks at the caret change, not with every render of the page (a long body's load renders the
// page three or four times, and this bar was a large share of each).
import {
  AlignCenterOutlined, AlignLeftOutlined, AlignRightOutlined, BoldOutlined, FileAddOutlined, ItalicOutlined, MenuOutlined,
  OrderedListOutlined, PictureOutlined, RedoOutlined, SearchOutlined, TableOutlined, UnderlineOutlined, UndoOutlined,
  UnorderedListOutlined, ZoomInOutlined, ZoomOutOutlined,
} from "@ant-design/icons";
import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import { App, Button, Dropdown, Tooltip, Typography, type MenuProps } from "antd";
import { memo, type ReactNode } from "react";
import type { CompanyData } from "./companyData";
import { InsertMenus } from "./InsertMenus";
import { stepZoom } from "./paper";

export type EditingTool = "fill" | "figure" | "proof";

/** What the bar shows as on at the caret. */
export interface ActiveMarks {
  bold: boolean;
  italic: boolean;
  underline: boolean;
  heading: readonly [boolean, boolean, boolean];
  table: boolean;
}

const NONE: ActiveMarks = { bold: false, italic: false, underline: false, heading: [false, false, false], table: false };

export function activeMarks(editor: Editor | null): ActiveMarks {
  if (!editor) return NONE;
  return {
    bold: editor.isActive("bold"),
    italic: editor.isActive("italic"),
    underline: editor.isActive("underline"),
    heading: [1, 2, 3].map((level) => editor.isActive("heading", { level })) as unknown as ActiveMarks["heading"],
    table: editor.isActive("table"),
  };
}

export function sameMarks(a: ActiveMarks, b: ActiveMarks): boolean {
  return a.bold === b.bold && a.italic === b.italic && a.underline === b.underline && a.table === b.table
    && a.heading.every((v, i) => v === b.heading[i]);
}

const TABLE_ITEMS = [
  { key: "ins", label: "插入表格（3 列 × 3 行，含表头）" },
  { key: "rowB", label: "在上方插入一行" },
  { key: "rowA", label: "在下方插入一行" },
  { key: "delRow", label: "删除本行", danger: true },
  { key: "colB", label: "在左侧插入一列" },
  { key: "colA", label: "在右侧插入一列" },
  { key: "delCol", label: "删除本列", danger: true },
  { key: "merge", label: "合并选中单元格" },
  { key: "split", label: "拆分单元格" },
  { key: "hdr", label: "切换表头行" },
  { key: "vTop", label: "单元格：顶端对齐" },
  { key: "vMid", label: "单元格：垂直居中" },
  { key: "vBot", label: "单元格：底端对齐" },
  { key: "delTbl", label: "删除整张表", danger: true },
];

const PICTURE_ITEMS = [
  { key: "img", label: "插入图片（随正文排版）" },
  { key: "seal", label: "插入盖章页（整页，前后自动分页）" },
];

export interface EditingBarProps {
  editor: Editor | null;
  projectId: number | null;
  company: CompanyData;
  /** A body is loaded. */
  loaded: boolean;
  genRunning: boolean;
  longRunning: boolean;
  zoom: number;
  onZoom: (z: "fit" | number) => void;
  onFind: () => void;
  onTool: (t: EditingTool) => void;
  /** Inserts a picture chosen from disk (a seal page when `seal`). Kept the same across renders. */
  onPicture: (seal: boolean) => void;
}

// The buttons' tips are their titles, which the frame's tooltip layer draws as the kit's own
// tooltips: a tooltip component round each of the bar's twenty-odd buttons cost ~10 ms of the
// editor page's first drawing.
const tb = (title: string, icon: ReactNode, onClick: () => void, active = false) => (
  <Button size="small" type={active ? "primary" : "text"} icon={icon} onClick={onClick} title={title} aria-label={title} />
);

// The bar's three groups are drawn apart: a body arriving changes only what may be inserted, a new
// zoom only the zoom's own buttons, and a caret move only the marks shown as on.
const InsertGroup = memo(function InsertGroup(p: Pick<EditingBarProps, "editor" | "projectId" | "company" | "loaded" | "onTool"> & { busy: boolean }) {
  return (
    <>
      <InsertMenus editor={p.editor} projectId={p.projectId} company={p.company} disabled={p.busy || !p.loaded} />
      <Button size="small" type="text" data-doc="insert-proof" disabled={!p.loaded || p.busy} onClick={() => p.onTool("proof")}>插入证明材料</Button>
      <Tooltip title="施工进度横道图、项目组织机构图，按工程概况与人员库生成，可改">
        <Button size="small" type="text" disabled={!p.loaded || p.projectId === null || p.busy} onClick={() => p.onTool("figure")}>插入附图</Button>
      </Tooltip>
    </>
  );
});

const FormatGroup = memo(function FormatGroup(p: Pick<EditingBarProps, "editor" | "onFind" | "onPicture">) {
  const { message } = App.useApp();
  const ed = p.editor;
  const on = useEditorState<ActiveMarks>({
    editor: ed,
    selector: ({ editor }) => activeMarks(editor),
    equalityFn: (a, b) => !!b && sameMarks(a, b),
  }) ?? NONE;
  const onTable: MenuProps["onClick"] = ({ key: k }) => {
    if (!ed) return;
    const c = ed.chain().focus();
    const acts: Record<string, () => boolean> = {
      ins: () => c.insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run(),
      rowB: () => c.addRowBefore().run(),
      rowA: () => c.addRowAfter().run(),
      delRow: () => c.deleteRow().run(),
      colB: () => c.addColumnBefore().run(),
      colA: () => c.addColumnAfter().run(),
      delCol: () => c.deleteColumn().run(),
      merge: () => (c.mergeCells().run() ? true : (message.info("请先拖选两个及以上单元格再合并"), false)),
      split: () => (c.splitCell().run() ? true : (message.info("当前单元格不是合并格，无需拆分"), false)),
      hdr: () => c.toggleHeaderRow().run(),
      vTop: () => c.setCellAttribute("valign", "top").run(),
      vMid: () => c.setCellAttribute("valign", "middle").run(),
      vBot: () => c.setCellAttribute("valign", "bottom").run(),
      delTbl: () => c.deleteTable().run(),
    };
    acts[k]?.();
  };
  return (
    <>
      {tb("加粗 Ctrl+B", <BoldOutlined />, () => ed?.chain().focus().toggleBold().run(), on.bold)}
      {tb("斜体 Ctrl+I", <ItalicOutlined />, () => ed?.chain().focus().toggleItalic().run(), on.italic)}
      {tb("下划线 Ctrl+U", <UnderlineOutlined />, () => ed?.chain().focus().toggleUnderline().run(), on.underline)}
      <span className="tb-sep">|</span>
      {([1, 2, 3] as const).map((l) => (
        <Button key={l} size="small" type={on.heading[l - 1] ? "primary" : "text"} title={`${l} 级标题`} onClick={() => ed?.chain().focus().toggleHeading({ level: l }).run()}>{`H${l}`}</Button>
      ))}
      <span className="tb-sep">|</span>
      {tb("左对齐", <AlignLeftOutlined />, () => ed?.chain().focus().setTextAlign("left").run())}
      {tb("居中（投标函 / 封面标题）", <AlignCenterOutlined />, () => ed?.chain().focus().setTextAlign("center").run())}
      {tb("右对齐（落款 / 盖章行）", <AlignRightOutlined />, () => ed?.chain().focus().setTextAlign("right").run())}
      {tb("两端对齐", <MenuOutlined />, () => ed?.chain().focus().setTextAlign("justify").run())}
      <span className="tb-sep">|</span>
      {tb("无序列表", <UnorderedListOutlined />, () => ed?.chain().focus().toggleBulletList().run())}
      {tb("有序列表", <OrderedListOutlined />, () => ed?.chain().focus().toggleOrderedList().run())}
      <Dropdown menu={{ items: TABLE_ITEMS.map((it) => ({ ...it, disabled: it.key !== "ins" && !on.table })), onClick: onTable }}>
        <Button size="small" type={on.table ? "primary" : "text"} icon={<TableOutlined />} title="表格" aria-label="表格" />
      </Dropdown>
      <Dropdown menu={{ items: PICTURE_ITEMS, onClick: ({ key: k }) => p.onPicture(k === "seal") }}>
        <Button size="small" type="text" icon={<PictureOutlined />} title="插入图片 / 盖章页" aria-label="插入图片 / 盖章页" />
      </Dropdown>
      {tb("在光标处插入分页符（导出后在 Word 里另起一页）", <FileAddOutlined />, () => ed?.chain().focus().setPageBreak().run())}
      {tb("查找 / 替换 Ctrl+F", <SearchOutlined />, p.onFind)}
      <span className="tb-sep">|</span>
      {tb("撤销 Ctrl+Z", <UndoOutlined />, () => ed?.chain().focus().undo().run())}
      {tb("重做 Ctrl+Y", <RedoOutlined />, () => ed?.chain().focus().redo().run())}
    </>
  );
});

const ZoomGroup = memo(function ZoomGroup(p: Pick<EditingBarProps, "zoom" | "onZoom">) {
  return (
    <>
      {tb("缩小", <ZoomOutOutlined />, () => p.onZoom(stepZoom(p.zoom, -1)))}
      <Button size="small" type="text" title="点击恢复「适应宽度」" onClick={() => p.onZoom("fit")}>{`${Math.round(p.zoom * 100)}%`}</Button>
      {tb("放大", <ZoomInOutlined />, () => p.onZoom(stepZoom(p.zoom, 1)))}
    </>
  );
});

export const EditingBar = memo(function EditingBar(p: EditingBarProps) {
  return (
    <div className="bid-toolbar">
      <InsertGroup editor={p.editor} projectId={p.projectId} company={p.company} loaded={p.loaded} busy={p.genRunning || p.longRunning} onTool={p.onTool} />
      <span className="tb-sep">|</span>
      <FormatGroup editor={p.editor} onFind={p.onFind} onPicture={p.onPicture} />
      <span className="tb-sep">|</span>
      <ZoomGroup zoom={p.zoom} onZoom={p.onZoom} />
      <Typography.Text type="secondary" style={{ fontSize: 12, marginLeft: "auto" }}>虚线是估算的分页，准确分页以导出的 Word 为准</Typography.Text>
    </div>
  );
});
