// Fill-in without the dialog: every placeholder that has a suggested answer takes it, in one editor
// step, and the body is saved. The one-shot run uses it; the questions go back for the leftovers.
import type { Editor } from "@tiptap/core";
import { bidApi } from "../../api";
import { applyAnswers, collectOccurrences, type FillQuestion } from "./fillin";

export interface AutoFillHooks {
  /** Whether the page still shows the body the run started from. */
  stillSame: () => boolean;
  isDirty: () => boolean;
  /** Saves the body; false when the save was refused. */
  save: () => Promise<boolean>;
  note: (text: string) => void;
  /** Refreshes the page's derived records (placeholder count and the like). */
  onApplied: () => void;
  changed: string;
}

/** The suggested answers, trimmed, in question order ("" where there is none). */
export function suggestedAnswers(questions: FillQuestion[]): string[] {
  return questions.map((q) => (q.suggestion ?? "").trim());
}

export async function autoFill(editor: Editor | null, projectId: number | null, h: AutoFillHooks): Promise<FillQuestion[]> {
  if (!editor || editor.isDestroyed || projectId === null || !h.stillSame()) throw new Error(h.changed);
  const saveOrFail = async () => {
    if (h.isDirty() && !(await h.save())) throw new Error("正文没能保存");
  };
  const occ = collectOccurrences(editor.state.doc);
  if (occ.length === 0) {
    await saveOrFail();
    return [];
  }
  h.note(`AI 正在整理 ${occ.length} 处待补要填什么…`);
  const raw = await bidApi.fillQuestions(projectId, occ.map(({ from: _f, to: _t, ...item }) => item));
  const questions = (Array.isArray(raw) ? raw : []) as FillQuestion[];
  // The answer may take a while: a body changed meanwhile is not written over.
  if (!h.stillSame() || editor.isDestroyed) throw new Error(h.changed);
  const { tr, count } = applyAnswers(editor.state, occ, questions, suggestedAnswers(questions));
  if (count > 0) editor.view.dispatch(tr);
  h.onApplied();
  h.note("保存…");
  await saveOrFail();
  return questions;
}
