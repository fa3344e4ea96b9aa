// The eight first steps: titles, targets and the one line each step shows.
export interface OnboardingProgress {
  projectId: number | null;
  stepModel: boolean;
  stepCompany: boolean;
  companyExists: boolean;
  certCount: number;
  stepProject: boolean;
  projectCount: number;
  stepFile: boolean;
  tenderFileCount: number;
  stepParse: boolean;
  scoringTotal: number;
  scoringConfirmed: number;
  stepDraft: boolean;
  draftChars: number;
  stepHealth: boolean;
  healthEvaluated: boolean;
  starNegatives: number;
  uncovered: number;
  suspect: number;
  dupPairs: number;
  stepExport: boolean;
  everExported: boolean;
}

export type StepKey = "model" | "company" | "project" | "file" | "parse" | "draft" | "health" | "export";

export interface StepDef {
  key: StepKey;
  no: number;
  title: string;
  target: string;
  openCreate?: boolean;
  needsProject: boolean;
}

export const STEPS: StepDef[] = [
  { key: "model", no: 1, title: "配置 AI 模型", target: "/settings?tab=model", needsProject: false },
  { key: "company", no: 2, title: "录入企业资料", target: "/company/profile", needsProject: false },
  { key: "project", no: 3, title: "新建招标项目", target: "/tender/projects", openCreate: true, needsProject: false },
  { key: "file", no: 4, title: "上传招标文件", target: "/tender/upload", needsProject: true },
  { key: "parse", no: 5, title: "解析并确认评分点", target: "/tender/parse", needsProject: true },
  { key: "draft", no: 6, title: "生成初稿并改稿", target: "/bid/generate", needsProject: true },
  { key: "health", no: 7, title: "交标前体检", target: "/bid/precheck", needsProject: true },
  { key: "export", no: 8, title: "导出 Word", target: "/bid/editor", needsProject: true },
];

export const BLOCKED_TEXT = "先完成第 3 步：新建一个招标项目";

const FLAG: Record<StepKey, keyof OnboardingProgress> = {
  model: "stepModel",
  company: "stepCompany",
  project: "stepProject",
  file: "stepFile",
  parse: "stepParse",
  draft: "stepDraft",
  health: "stepHealth",
  export: "stepExport",
};

export const isDone = (p: OnboardingProgress, key: StepKey) => p[FLAG[key]] === true;
export const isBlocked = (p: OnboardingProgress, step: StepDef) => step.needsProject && p.projectId === null;

function doneText(p: OnboardingProgress, key: StepKey): string {
  switch (key) {
    case "model":
      return "已填写模型密钥，AI 功能可用";
    case "company":
      return `已录入企业主体 + ${p.certCount} 张资质证书`;
    case "project":
      return `共 ${p.projectCount} 个招标项目`;
    case "file":
      return `当前项目已有 ${p.tenderFileCount} 份招标文件`;
    case "parse":
      return `${p.scoringTotal} 条评分点已确认 ${p.scoringConfirmed} 条`;
    case "draft":
      return `已有标书正文约 ${p.draftChars} 字`;
    case "health":
      return "★负偏离、漏答评分点、疑似编造、雷同段落均为 0";
    case "export":
      return "当前项目已导出过成稿（Word 或 PDF）";
  }
}

function openText(p: OnboardingProgress, key: StepKey): string {
  switch (key) {
    case "model":
      return "解析招标文件、生成标书、防幻觉核查都要用您自己的模型密钥，先填一次";
    case "company":
      return p.companyExists
        ? "已有企业主体，还缺资质证书 —— 合规自检的营业执照/资质项、防幻觉核查都靠它出结论"
        : "标书里的企业名称、法人、业绩、资质都从这里取；不录的话防幻觉核查会把每条声明都判成无依据";
    case "project":
      return "招标文件、解析结果、标书正文都挂在项目下，先建一个";
    case "file":
      return "上传 PDF / OFD / Word 招标文件，才能抽取评分点与废标项（扫描件可在解析页逐页识别，默认本机识别、免费）";
    case "parse":
      return p.scoringTotal === 0
        ? "还没有评分点：到「解析结果」页选中招标文件点「解析」"
        : `${p.scoringTotal} 条评分点只确认了 ${p.scoringConfirmed} 条，逐条核对原文出处后确认到八成算完成`;
    case "draft":
      return p.draftChars === 0
        ? "用「标书生成向导」搭大纲，再到「标书编辑器」生成正文"
        : `标书正文才 ${p.draftChars} 字，继续补充到能交的篇幅`;
    case "health":
      return p.healthEvaluated
        ? `★负偏离 ${p.starNegatives} · 未覆盖评分点 ${p.uncovered} · 疑似编造 ${p.suspect} · 雷同段 ${p.dupPairs}，逐项处理完这步才算过`
        : "等有了标书正文再体检（现在还没有可检的内容）";
    case "export":
      return "在「标书编辑器」导出 .docx；导出前会自动拦截 ★条款待应答 / ★负偏离等废标级问题";
  }
}

export function stepDetail(p: OnboardingProgress, step: StepDef): string {
  if (isDone(p, step.key)) return doneText(p, step.key);
  if (isBlocked(p, step)) return BLOCKED_TEXT;
  return openText(p, step.key);
}

/** The first step that is neither done nor blocked. */
export function nextStep(p: OnboardingProgress): StepDef | null {
  return STEPS.find((s) => !isDone(p, s.key) && !isBlocked(p, s)) ?? null;
}

export const doneCount = (p: OnboardingProgress) => STEPS.filter((s) => isDone(p, s.key)).length;

export interface GuideFlags {
  dismissed: boolean | null;
  graduated: boolean | null;
  peek: boolean;
}

/** Null while the two flags are unknown; else whether the guide card is open. */
export function guideExpanded(f: GuideFlags, p: OnboardingProgress | null): boolean | null {
  if (f.dismissed === null || f.graduated === null) return null;
  if (f.peek) return true;
  if (!p) return false;
  return !f.dismissed && !f.graduated && !p.everExported && doneCount(p) < STEPS.length;
}

export const flagSet = (v: unknown) => v === "1";
