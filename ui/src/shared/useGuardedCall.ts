import { App } from "antd";
import { useCallback, useState } from "react";

export interface GuardOptions {
  errorPrefix?: string;
  onError?: (e: Error) => void;
}

/** Runs an action with one loading flag; a failure becomes the toast "{prefix}：{message}". */
export function useGuardedCall() {
  const { message } = App.useApp();
  const [loading, setLoading] = useState(false);
  const run = useCallback(
    async <T,>(action: () => Promise<T>, opts: GuardOptions = {}): Promise<T | undefined> => {
      setLoading(true);
      try {
        return await action();
      } catch (e) {
        const err = e instanceof Error ? e : new Error(String(e));
        message.error(`${opts.errorPrefix ?? "操作失败"}：${err.message}`);
        opts.onError?.(err);
        return undefined;
      } finally {
        setLoading(false);
      }
    },
    [message],
  );
  return { loading, run };
}
