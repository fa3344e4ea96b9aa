import { Alert, Button } from "antd";
import { useEffect, useRef, useState } from "react";
import type { LongGenStatus } from "../../../api";
import { finishedChapters } from "./model";
import { useLongStatus, type LongFollower } from "./useLongStatus";

export interface LongLock {
  follower: LongFollower;
  running: boolean;
  /** How many times the body was reloaded for the job; others can wait for it to move. */
  reloads: number;
  /** Runs `reload` whenever another chapter completes or a run ends; `finished` when a run just ended with every unit done. */
  useReload: (reload: (finished: boolean) => Promise<void>) => void;
}

/** The editor's view of the long-generation job: the follower, the lock and the body reloads. */
export function useLongLock(projectId: number | null, docType: string): LongLock {
  const follower = useLongStatus(projectId, docType);
  const running = follower.status?.running === true;
  const [reloads, setReloads] = useState(0);
  const status = follower.status;
  const useReload = (reload: (finished: boolean) => Promise<void>) => {
    const last = useRef<{ key: string; finished: number; running: boolean } | null>(null);
    const fn = useRef(reload);
    fn.current = reload;
    const key = `${projectId ?? ""}:${docType}`;
    useEffect(() => {
      if (!status) return;
      const now = { key, finished: finishedChapters(status.chapters), running: status.running };
      const before = last.current;
      last.current = now;
      // The first status of a document only sets the baseline; the body was just loaded.
      if (!before || before.key !== key) return;
      if (now.finished !== before.finished || (before.running && !now.running)) {
        const finished = before.running && !now.running && status.total > 0 && status.done === status.total;
        void fn.current(finished).then(() => setReloads((n) => n + 1));
      }
    }, [status, key]);
  };
  return { follower, running, reloads, useReload };
}

export function LongGenBanner({ status, onOpen }: { status: LongGenStatus | null; onOpen: () => void }) {
  if (!status?.running) return null;
  return (
    <Alert
      type="info"
      showIcon
      style={{ marginBottom: 12 }}
      data-testid="long-banner"
      message={`长篇生成进行中：已完成 ${status.done}/${status.total} 个小节，约 ${status.pagesDone} 页`}
      description="生成期间编辑区只读，写完的章会自动出现在正文里。"
      action={<Button size="small" onClick={onOpen}>查看进度</Button>}
    />
  );
}
