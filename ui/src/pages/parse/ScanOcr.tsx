// Notices about pages without a text layer, and the dialog that recognises them
// (local component or vision model) so their text joins the extraction.
import { ScanOutlined } from "@ant-design/icons";
import { Alert, Button, Checkbox, Modal, Progress, Radio, Space, Tag, Typography } from "antd";
import { useEffect, useRef, useState } from "react";
import { refusalText, tenderApi } from "../../api";
import { candidatesText, scanInfo, scanNotice } from "../../shared/ocrText";
import { useOcrEngine } from "../../shared/useOcrEngine";
import type { Extraction } from "./SourceViewer";

interface Estimate {
  pages: number[];
  maxPages: number;
  estSecsMin: number;
  estSecsMax: number;
  visionReady: boolean;
  note: string;
}
interface RunResult {
  cancelled: boolean;
  outcome: { results: Array<{ page: number; error: string }>; succeeded: number; failed: number; note: string };
}

export function ScanPagesNotice(props: { fileId: number | null; extraction: Extraction | null; onRecognised: () => void }) {
  const { fileId, extraction, onRecognised } = props;
  const [open, setOpen] = useState(false);
  const info = scanInfo(extraction);
  const notice = scanNotice(info);
  if (fileId === null || !extraction || !notice) return null;
  if (notice.kind === "candidates")
    return (
      <>
        <Alert
          data-doc="scan-pages-notice"
          style={{ marginBottom: 8 }}
          type={notice.type}
          showIcon
          message={notice.title}
          description={
            <div>
              <div>{notice.body}</div>
              {notice.recovered && <div data-doc="scan-recovered-line">{notice.recovered}</div>}
              <Button size="small" type="primary" icon={<ScanOutlined />} style={{ marginTop: 6 }} onClick={() => setOpen(true)} data-doc="scan-ocr-open">
                识别这些页
              </Button>
            </div>
          }
        />
        {open && (
          <ScanOcrDialog
            fileId={fileId}
            candidates={info.ocrPages}
            garbled={info.garbled}
            onClose={(succeeded) => {
              setOpen(false);
              if (succeeded > 0) onRecognised();
            }}
          />
        )}
      </>
    );
  return (
    <Alert
      data-doc="scan-recovered-notice"
      style={{ marginBottom: 8 }}
      type="info"
      showIcon
      closable
      message={notice.title}
      description="这些页原本没有文字层。识别结果可能有错字，由它们抽出的条目会标为「存疑」，请对照原文图片核对分值、时间与「不得 / 应当」这类关键词。"
    />
  );
}

export function ScanOcrDialog(props: { fileId: number; candidates: number[]; garbled?: number[]; onClose: (succeeded: number) => void }) {
  const { fileId, candidates, onClose } = props;
  const words = candidatesText(props.garbled ?? []);
  const ocr = useOcrEngine();
  const [selected, setSelected] = useState<number[]>(candidates);
  const [engine, setEngine] = useState<"local" | "vision">("local");
  const [estimate, setEstimate] = useState<Estimate | null>(null);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<{ percent: number; message: string } | null>(null);
  const [result, setResult] = useState<RunResult | null>(null);
  const [startError, setStartError] = useState<string | null>(null);
  const asked = useRef(0);

  useEffect(() => {
    const seq = ++asked.current;
    setEstimate(null);
    // An empty page list asks the back end for every candidate, so nothing selected asks nothing.
    if (selected.length === 0) return;
    tenderApi
      .ocrEstimate(fileId, selected, engine)
      .then((e) => {
        if (seq === asked.current) setEstimate(e as unknown as Estimate);
      })
      .catch(() => undefined);
  }, [fileId, selected, engine]);

  const start = async () => {
    if (engine === "local") {
      const answer = await ocr.ensure({ allowVision: false });
      if (answer !== "local") return;
    }
    setStartError(null);
    setRunning(true);
    try {
      const r = (await tenderApi.ocrRun(
        fileId,
        selected,
        (m: unknown) => {
          const p = (m ?? {}) as { percent?: number; message?: string };
          setProgress({ percent: Number(p.percent ?? 0), message: String(p.message ?? "") });
        },
        engine,
      )) as unknown as RunResult;
      setResult(r);
    } catch (e) {
      setStartError(refusalText(e));
    } finally {
      setRunning(false);
      setProgress(null);
    }
  };

  const succeeded = result?.outcome?.succeeded ?? 0;
  const estPages = estimate?.pages?.length ?? 0;
  const blocked = !estimate || estPages === 0 || (engine === "vision" && !estimate.visionReady);

  if (result) {
    const o = result.outcome ?? { results: [], succeeded: 0, failed: 0, note: "" };
    const failedPages = (o.results ?? []).filter((r) => r.error);
    const type = o.succeeded > 0 && o.failed === 0 ? "success" : o.succeeded > 0 ? "warning" : "error";
    return (
      <Modal open title="识别扫描页" width={620} onCancel={() => onClose(succeeded)} footer={<Button onClick={() => onClose(succeeded)}>知道了</Button>}>
        <div data-doc="scan-ocr-result">
          <Alert type={result.cancelled ? "warning" : type} showIcon message={result.cancelled ? "识别已取消" : "识别完成"} description={o.note} />
          {failedPages.length > 0 && (
            <div style={{ marginTop: 8 }}>
              <div>未能识别的页：</div>
              <div style={{ maxHeight: 200, overflowY: "auto" }}>
                {failedPages.map((f) => (
                  <div key={f.page}>
                    <Tag color="red">第 {f.page} 页</Tag>
                    {f.error}
                  </div>
                ))}
              </div>
            </div>
          )}
          {o.succeeded > 0 && (
            <Alert
              style={{ marginTop: 8 }}
              type="info"
              showIcon
              message="接下来：请点「重新解析」"
              description="识别出的文字已经并入原文（左栏可以直接看到），但评分点、废标项这些条目要重新解析一次才会更新。由这些页抽出的条目会自动标为「存疑」。"
            />
          )}
        </div>
      </Modal>
    );
  }

  return (
    <Modal
      open
      width={620}
      title={
        <Space>
          <ScanOutlined />
          识别扫描页
        </Space>
      }
      maskClosable={false}
      closable={!running}
      onCancel={() => !running && onClose(0)}
      footer={[
        <Button key="cancel" disabled={running} onClick={() => onClose(0)}>
          取消
        </Button>,
        <Button key="start" type="primary" loading={running} disabled={blocked} onClick={start} data-doc="scan-ocr-start">
          {running ? "正在识别…" : estPages > 0 ? `开始识别（${estPages} 页）` : "开始识别"}
        </Button>,
      ]}
    >
      <div data-doc="scan-ocr-dialog">
        {startError && <Alert type="error" showIcon closable message="识别没能开始" description={startError} onClose={() => setStartError(null)} style={{ marginBottom: 8 }} />}
        <Radio.Group value={engine} onChange={(e) => setEngine(e.target.value)} style={{ marginBottom: 8 }}>
          <Space direction="vertical">
            <Radio value="local">本机识别（免费、不联网，推荐）</Radio>
            <Radio value="vision">AI 视觉模型（手写、复杂表格更准，按页计费）</Radio>
          </Space>
        </Radio.Group>
        {engine === "vision" && estimate && !estimate.visionReady && (
          <Alert
            type="warning"
            showIcon
            style={{ marginBottom: 8 }}
            message="还没配置视觉模型"
            description="请到「系统设置 · AI 模型」填写 API Key，并在「视觉模型」里填一个支持看图的模型（如 qwen-vl-max / gpt-4o / glm-4.6v-flash）。多数纯对话模型（deepseek-chat 等）不支持看图。"
          />
        )}
        <Typography.Paragraph>
          {words.lead}选中要识别的页，会逐页把图片转写成文字。<b>评分表、资格审查表常常就是这类图片页</b>，值得识别；封面、公章页可以不选。
        </Typography.Paragraph>
        <Space style={{ marginBottom: 6 }}>
          <Button size="small" onClick={() => setSelected(candidates)}>
            全选
          </Button>
          <Button size="small" onClick={() => setSelected([])}>
            全不选
          </Button>
          <Typography.Text type="secondary">{words.count(candidates.length)}</Typography.Text>
        </Space>
        <div style={{ maxHeight: 160, overflowY: "auto", border: "1px solid #eee", padding: 6, marginBottom: 8 }}>
          <Checkbox.Group
            value={selected}
            onChange={(v) => setSelected((v as number[]).slice().sort((a, b) => a - b))}
            options={candidates.map((p) => ({ value: p, label: `第 ${p} 页` }))}
          />
        </div>
        {estimate && (
          <Alert
            data-doc="scan-ocr-estimate"
            type={estPages > 0 ? "info" : "warning"}
            showIcon
            message={engine === "local" ? "这次要多久" : "这次要花多少"}
            description={
              <div>
                <div>{estimate.note}</div>
                {estPages > 0 && (
                  <div>
                    {/* The time is in the note already: said once, in its units. */}
                    单次最多识别 {estimate.maxPages} 页，超出可分批再来一次。
                  </div>
                )}
              </div>
            }
          />
        )}
        {ocr.node}
        {running && progress && (
          <div style={{ marginTop: 8 }}>
            <Progress percent={progress.percent} />
            <Typography.Text type="secondary">{progress.message}</Typography.Text>
          </div>
        )}
      </div>
    </Modal>
  );
}
