// The document model read from a .docx. Lengths keep the unit of the format,
// named in the key's ending (Twip, HalfPt, EighthPt, Emu, Pct).

export interface Border {
  style: string;
  sizeEighthPt?: number;
  spacePt?: number;
  color?: string;
  themeColor?: string;
}

export interface Shading {
  val: string;
  fill?: string;
  color?: string;
}

export interface Spacing {
  beforeTwip?: number;
  afterTwip?: number;
  beforeAutospacing?: boolean;
  afterAutospacing?: boolean;
  line?: number;
  lineRule?: string;
}

export interface Indent {
  leftTwip?: number;
  rightTwip?: number;
  firstLineTwip?: number;
  hangingTwip?: number;
  leftChars?: number;
  rightChars?: number;
  firstLineChars?: number;
  hangingChars?: number;
}

export interface TabStop {
  posTwip: number;
  type: string;
  leader?: string;
}

export interface RunProps {
  rStyle?: string;
  fonts?: { ascii?: string; hAnsi?: string; eastAsia?: string };
  bold?: boolean;
  italic?: boolean;
  caps?: boolean;
  smallCaps?: boolean;
  strike?: boolean;
  doubleStrike?: boolean;
  color?: { val?: string; themeColor?: string; themeTint?: string; themeShade?: string };
  spacingTwip?: number;
  scalePct?: number;
  kernHalfPt?: number;
  positionHalfPt?: number;
  sizeHalfPt?: number;
  highlight?: string;
  underline?: { style: string; color?: string; themeColor?: string };
  border?: Border;
  shading?: Shading;
  vertAlign?: string;
  em?: string;
  lang?: { val?: string; eastAsia?: string; bidi?: string };
  // Word-art only: a hard shadow behind the letters.
  shadow?: { color: string; dxPt: number; dyPt: number };
}

export interface ParaProps {
  pStyle?: string;
  keepNext?: boolean;
  keepLines?: boolean;
  pageBreakBefore?: boolean;
  widowControl?: boolean;
  kinsoku?: boolean;
  autoSpaceDE?: boolean;
  autoSpaceDN?: boolean;
  snapToGrid?: boolean;
  numbering?: { numId?: number; ilvl?: number };
  borders?: { top?: Border; bottom?: Border; left?: Border; right?: Border; between?: Border };
  shading?: Shading;
  tabs?: TabStop[];
  spacing?: Spacing;
  indent?: Indent;
  jc?: string;
  markRunProperties?: RunProps;
}

export interface Transform {
  off?: { xEmu: number; yEmu: number };
  ext?: { cxEmu: number; cyEmu: number };
  rot?: number;
  flipH?: boolean;
  flipV?: boolean;
}

export interface Placement {
  mode: "inline" | "anchor";
  extent: { cxEmu: number; cyEmu: number };
  positionH?: { relativeFrom: string; align?: string; posOffsetEmu?: number };
  positionV?: { relativeFrom: string; align?: string; posOffsetEmu?: number };
  wrap?: { type: string; side?: string };
  behindDoc?: boolean;
  zIndex?: number;
  dist?: { tEmu?: number; bEmu?: number; lEmu?: number; rEmu?: number };
  // VML: the position from the element's style (points).
  vmlPos?: { xPt: number; yPt: number; relH?: "page" | "margin"; relV?: "page" | "margin"; absolute?: boolean };
  // VML: a text box that sits in the text line (not absolutely positioned).
  vmlInline?: boolean;
}

export interface Fill {
  type: string;
  color?: { srgb?: string; themeColor?: string; alpha?: number };
}

export interface DrawingContent {
  type: "picture" | "shape" | "group" | "chart" | "diagram";
  picture?: { embed: string; crop?: { topPct?: number; bottomPct?: number; leftPct?: number; rightPct?: number }; transform?: Transform };
  shape?: {
    transform?: Transform;
    geometryPreset?: string;
    fill?: Fill;
    line?: { widthEmu?: number; fill?: Fill; dash?: string };
    textBox?: { content: Block[]; insetLEmu: number; insetTEmu: number; insetREmu: number; insetBEmu: number; autofit: string; fitToShape?: boolean };
  };
  embed?: string;
  // A group (VML): its members, read recursively.
  children?: Drawing[];
  childrenNormalized?: boolean;
  posV?: string;
  transform?: Transform;
}

export interface Drawing {
  placement: Placement;
  content: DrawingContent;
}

export type RunContent =
  | { kind: "text"; text: string; preserveSpace: boolean }
  | { kind: "tab" }
  | { kind: "break"; type?: string }
  | { kind: "cr" }
  | { kind: "noBreakHyphen" }
  | { kind: "softHyphen" }
  | { kind: "drawing"; drawing: Drawing }
  | { kind: "instrText"; text: string }
  | { kind: "fldChar"; fldCharType: "begin" | "separate" | "end" }
  | { kind: "sym"; char: string; font?: string }
  | { kind: "footnoteReference" | "endnoteReference"; id: number; customMark?: boolean }
  | { kind: "commentReference"; id?: string }
  | { kind: "footnoteRef" }
  | { kind: "endnoteRef" }
  | { kind: "ptab"; alignment: string; relativeTo: string; leader?: string };

export interface Run {
  rPr: RunProps;
  content: RunContent[];
  numLabel?: boolean;
}

export type ParaChild =
  | { kind: "run"; run: Run }
  | { kind: "hyperlink"; hyperlink: { children: Run[]; rId?: string; anchor?: string; tooltip?: string } }
  | { kind: "simpleField"; simpleField: { instruction: string; result: Run[] } }
  | { kind: "field"; field: { instruction: string; result: ParaChild[] } }
  | { kind: "ins" | "del" | "moveFrom" | "moveTo"; revision: { id?: string; author?: string; date?: string }; children: ParaChild[] }
  | { kind: "bookmarkStart"; id: number; name: string }
  | { kind: "bookmarkEnd"; id: number }
  | { kind: "commentRangeStart" | "commentRangeEnd"; id: number };

export interface Paragraph {
  kind: "paragraph";
  pPr: ParaProps;
  children: ParaChild[];
  decorations: Drawing[];
}

export interface WidthRec {
  type: string;
  value?: number;
}

export interface TableProps {
  width?: WidthRec;
  indent?: WidthRec;
  cellMargins?: { top?: WidthRec; bottom?: WidthRec; left?: WidthRec; right?: WidthRec };
  jc?: string;
  borders?: { top?: Border; bottom?: Border; left?: Border; right?: Border; insideH?: Border; insideV?: Border };
  position?: { horzAnchor?: string; vertAnchor?: string; tblpXTwip?: number; tblpYTwip?: number; tblpXSpec?: string; tblpYSpec?: string };
  tblStyle?: string;
}

export interface Cell {
  tcPr: {
    gridSpan?: number;
    vMerge?: "restart" | "continue";
    borders?: { top?: Border; bottom?: Border; left?: Border; right?: Border; insideH?: Border; insideV?: Border };
    shading?: Shading;
    margins?: { top?: WidthRec; bottom?: WidthRec; left?: WidthRec; right?: WidthRec };
    vAlign?: string;
  };
  content: Block[];
}

export interface Row {
  trPr: { height?: { valTwip?: number; rule?: string }; cantSplit?: boolean; header?: boolean };
  cells: Cell[];
}

export interface Table {
  kind: "table";
  tblPr: TableProps;
  grid: number[];
  rows: Row[];
}

export type Block = Paragraph | Table;

export interface HeaderRefs {
  default?: string;
  even?: string;
  first?: string;
}

export interface SectProps {
  type?: string;
  pageSize?: { widthTwip: number; heightTwip: number; orient?: string };
  pageMargins?: { topTwip: number; rightTwip: number; bottomTwip: number; leftTwip: number; headerTwip?: number; footerTwip?: number; gutterTwip?: number };
  pageBorders?: { edges: { top?: Border; bottom?: Border; left?: Border; right?: Border }; display?: string };
  pageNumbering?: { fmt?: string; start?: number };
  columns?: { num?: number; spaceTwip?: number; equalWidth?: boolean; cols: { widthTwip?: number; spaceTwip?: number }[] };
  docGrid?: { type?: string; linePitch?: number; charSpace?: number };
  titlePage?: boolean;
  footnotePr?: NoteProps;
  endnotePr?: NoteProps;
  headerRefs?: HeaderRefs;
  footerRefs?: HeaderRefs;
}

export interface NoteProps {
  pos?: string;
  numFmt?: string;
  numStart?: number;
  numRestart?: string;
}

export interface Section {
  sectPr: SectProps;
  blocks: Block[];
  sectPrOnParagraph: boolean;
}

export interface Style {
  type: string;
  styleId: string;
  default?: boolean;
  basedOn?: string;
  pPr?: ParaProps;
  rPr?: RunProps;
}

export interface Styles {
  docDefaults: { rPrDefault?: RunProps; pPrDefault?: ParaProps };
  styles: Style[];
}

export interface Level {
  ilvl: number;
  start?: number;
  numFmt?: string;
  suff?: string;
  lvlText?: string;
  pPr?: ParaProps;
  rPr?: RunProps;
}

export interface Numbering {
  abstractNums: { abstractNumId: number; levels: Level[] }[];
  nums: { numId: number; abstractNumId: number; lvlOverrides: { ilvl: number; startOverride?: number; lvl?: Level }[] }[];
}

export interface Note {
  id: number;
  type?: "separator" | "continuationSeparator" | "continuationNotice";
  content: Block[];
}

export interface DocSettings {
  defaultTabStopTwip?: number;
  evenAndOddHeaders?: boolean;
  footnotePr?: NoteProps;
  endnotePr?: NoteProps;
}

export interface Doc {
  body: Section[];
  styles?: Styles;
  numbering?: Numbering;
  theme?: { colors: Record<string, string> };
  settings?: DocSettings;
  footnotes?: { notes: Note[] };
  endnotes?: { notes: Note[] };
  media?: Record<string, { contentType: string; base64: string }>;
  headers?: Record<string, { content: Block[] }>;
  footers?: Record<string, { content: Block[] }>;
  relationships?: Record<string, { target: string; type: string; external: boolean }>;
}

export const SECTION_DEFAULT: SectProps = {
  pageSize: { widthTwip: 11906, heightTwip: 16838 },
  pageMargins: { topTwip: 1440, rightTwip: 1440, bottomTwip: 1440, leftTwip: 1440, headerTwip: 851, footerTwip: 992, gutterTwip: 0 },
  columns: { num: 1, spaceTwip: 425, cols: [] },
};

export const BUILTIN_THEME: Record<string, string> = {
  dk1: "000000",
  lt1: "FFFFFF",
  dk2: "44546A",
  lt2: "E7E6E6",
  accent1: "4472C4",
  accent2: "ED7D31",
  accent3: "A5A5A5",
  accent4: "FFC000",
  accent5: "5B9BD5",
  accent6: "70AD47",
  hlink: "0563C1",
  folHlink: "954F72",
};

export function emptyParagraph(): Paragraph {
  return { kind: "paragraph", pPr: {}, children: [], decorations: [] };
}

export function emptyDocument(): Doc {
  return {
    body: [
      {
        sectPr: { ...SECTION_DEFAULT, docGrid: { type: "lines", linePitch: 312 } },
        blocks: [emptyParagraph()],
        sectPrOnParagraph: false,
      },
    ],
  };
}
