import { useCallback, useEffect, useRef, useState } from "react";
import { bidApi, refusalText, type LongGenStatus } from "../../../api";
import { POLL_MS } from "./model";

export interface LongFollower {
  status: LongGenStatus | null;
  error: string | null;
  refresh: () => Promise<LongGenStatus | null>;
  take: (s: LongGenStatus) => void;
}

/**
 * Follows a document's long generation while the page is open: read once per project and type,
 * then every 2.5 s while the job runs. A failed read keeps the last status and the message.
 */
export function useLongStatus(projectId: number | null, docType: string): LongFollower {
  const [status, setStatus] = useState<LongGenStatus | null>(null);
  const [error, setError] = useState<string | null>(null);
  const key = `${projectId ?? ""}:${docType}`;
  const keyRef = useRef(key);
  keyRef.current = key;

  const refresh = useCallback(async () => {
    if (projectId === null) return null;
    const asked = key;
    try {
      const s = (await bidApi.longGet(projectId, docType)) as LongGenStatus;
      if (keyRef.current !== asked) return null;
      setStatus(s);
      setError(null);
      return s;
    } catch (e) {
      if (keyRef.current === asked) setError(refusalText(e));
      return null;
    }
  }, [projectId, docType, key]);

  useEffect(() => {
    setStatus(null);
    setError(null);
    refresh();
  }, [refresh]);

  const running = status?.running === true;
  useEffect(() => {
    if (!running) return;
    const t = window.setInterval(() => void refresh(), POLL_MS);
    return () => window.clearInterval(t);
  }, [running, refresh]);

  const take = useCallback((s: LongGenStatus) => {
    setStatus(s);
    setError(null);
  }, []);

  return { status, error, refresh, take };
}
