// Makes sure the local recognition component is present before local OCR runs:
// answers "local" at once when installed, else asks the user to download it (or,
// where the caller allows, to use the vision model instead).
import { Alert, Button, Modal, Progress, Typography } from "antd";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { companyApi, refusalText } from "../api";
import { installPercent, NO_OCR_STATUS, ocrPromptLines, type OcrStatus } from "./ocrText";

export type OcrAnswer = "local" | "vision" | null;

function readStatus(v: unknown): OcrStatus {
  const r = (v ?? {}) as Partial<OcrStatus>;
  return {
    supported: !!r.supported,
    installed: !!r.installed,
    missingBytes: Number(r.missingBytes ?? 0),
    totalBytes: Number(r.totalBytes ?? 0),
    version: String(r.version ?? ""),
  };
}

/**
 * One pending answer at a time: a newer request answers the older caller none,
 * so no caller waits forever on a dialog it no longer owns.
 */
export class PendingAnswer {
  private resolve: ((a: OcrAnswer) => void) | null = null;
  take(): Promise<OcrAnswer> {
    this.settle(null);
    return new Promise((res) => {
      this.resolve = res;
    });
  }
  settle(a: OcrAnswer) {
    const r = this.resolve;
    this.resolve = null;
    r?.(a);
  }
  get pending() {
    return this.resolve !== null;
  }
}

export function useOcrEngine(): { ensure: (o: { allowVision: boolean }) => Promise<OcrAnswer>; node: ReactNode } {
  const [open, setOpen] = useState(false);
  const [status, setStatus] = useState<OcrStatus>(NO_OCR_STATUS);
  const [allowVision, setAllowVision] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const [percent, setPercent] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const pending = useRef(new PendingAnswer());
  useEffect(() => () => pending.current.settle(null), []);

  const answer = useCallback((a: OcrAnswer) => {
    setOpen(false);
    setDownloading(false);
    pending.current.settle(a);
  }, []);

  const ensure = useCallback(async ({ allowVision: vision }: { allowVision: boolean }): Promise<OcrAnswer> => {
    let st: OcrStatus;
    let err: string | null = null;
    try {
      st = readStatus(await companyApi.ocrEngineStatus());
    } catch (e) {
      st = NO_OCR_STATUS;
      err = refusalText(e);
    }
    if (st.installed) return "local";
    const p = pending.current.take();
    setStatus(st);
    setAllowVision(vision);
    setError(err);
    setPercent(0);
    setDownloading(false);
    setOpen(true);
    return p;
  }, []);

  const download = async () => {
    setError(null);
    setDownloading(true);
    try {
      const st = readStatus(await companyApi.ocrEngineInstall((m: unknown) => setPercent((p) => installPercent(m, p))));
      setStatus(st);
      if (st.installed) {
        answer("local");
        return;
      }
      setError("下载完成但组件仍不完整，请重试");
    } catch (e) {
      setError(refusalText(e));
    }
    setDownloading(false);
  };

  const node = (
    <Modal
      open={open}
      title="本地识别组件"
      maskClosable={false}
      closable={!downloading}
      onCancel={() => !downloading && answer(null)}
      destroyOnHidden
      footer={[
        <Button key="cancel" disabled={downloading} onClick={() => answer(null)}>
          取消
        </Button>,
        allowVision ? (
          <Button key="vision" disabled={downloading} onClick={() => answer("vision")}>
            改用视觉模型
          </Button>
        ) : null,
        status.supported ? (
          <Button key="dl" type="primary" loading={downloading} onClick={download} data-doc="ocr-download">
            下载并识别
          </Button>
        ) : null,
      ]}
    >
      <div data-doc="ocr-engine-prompt">
        {ocrPromptLines(status, allowVision).map((l) => (
          <Typography.Paragraph key={l}>{l}</Typography.Paragraph>
        ))}
        {downloading && <Progress percent={percent} />}
        {error && <Alert type="error" showIcon message={error} />}
      </div>
    </Modal>
  );
  return { ensure, node };
}
