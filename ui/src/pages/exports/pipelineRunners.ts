// The editor page's part of the one-shot run: figures and fill-in act on the body the page shows,
// and only while it is still the body the run started from.
import type { Editor } from "@tiptap/core";
import { autoFill } from "../editor/autoFill";
import { autoInsertFigures } from "../editor/FigureDialog";
import type { FillQuestion } from "./oneShot";
import { CHANGED_DURING_RUN } from "./pipelineLock";

export interface PipelineRunners {
  /** Inserts the missing charts; answers how many. */
  figures: () => Promise<number>;
  /** Fills every placeholder that has a suggestion and saves; answers every question with its occurrence count. */
  fill: (note: (t: string) => void) => Promise<FillQuestion[]>;
  /** Saves the page when it has unsaved changes; false when that save was refused. */
  saveIfDirty: () => Promise<boolean>;
}

export interface PageHandles {
  editor: () => Editor | null;
  projectId: () => number | null;
  /** Project and type the page shows, and the stored document loaded for them. */
  pageKey: () => string;
  docId: () => number | null;
  isDirty: () => boolean;
  save: () => Promise<boolean>;
  refresh: () => void;
}

export function pipelineRunners(h: PageHandles): PipelineRunners {
  const snapshot = () => ({ key: h.pageKey(), doc: h.docId() });
  const sameAs = (s: { key: string; doc: number | null }) => () => s.doc !== null && h.pageKey() === s.key && h.docId() === s.doc;
  const saveIfDirty = async () => !h.isDirty() || (await h.save());
  return {
    saveIfDirty,
    figures: async () => {
      const still = sameAs(snapshot());
      if (!still()) throw new Error(CHANGED_DURING_RUN);
      const failure = { text: "" };
      const quiet = { info: () => undefined, success: () => undefined, error: (m: string) => void (failure.text = m) };
      const n = await autoInsertFigures(h.editor(), h.projectId(), still, quiet, true);
      if (failure.text) throw new Error(failure.text);
      // Saved at once, so the stored version the next step checks is the run's own.
      if (n > 0 && still() && !(await saveIfDirty())) throw new Error("正文没能保存");
      return n;
    },
    fill: async (note) => {
      const questions = await autoFill(h.editor(), h.projectId(), {
        stillSame: sameAs(snapshot()),
        isDirty: h.isDirty,
        save: h.save,
        note,
        onApplied: h.refresh,
        changed: CHANGED_DURING_RUN,
      });
      return questions.map((q) => ({ ...q, count: Array.isArray(q.ids) ? q.ids.length : 1 }));
    },
  };
}
