// The progress of a chapter-by-chapter generation, in the editor and in the wizard: shown while the job
// runs and gone with it; what the model is writing shows as words, never as its markup.
import { Button, Card, Progress, Space } from "antd";
import { streamText } from "../../shared/streamText";
import type { GenJob } from "../../stores/genJobStore";

// The newest words stay in view: the box scrolls from its end.
const LIVE: React.CSSProperties = {
  maxHeight: 120,
  overflow: "auto",
  display: "flex",
  flexDirection: "column-reverse",
  fontSize: 12,
  background: "#fafafa",
  margin: "4px 0 0",
  padding: "4px 8px",
  whiteSpace: "pre-wrap",
  overflowWrap: "anywhere",
};

export function GenProgressCard({ job, onStop, testId }: { job: GenJob; onStop: () => void; testId: string }) {
  if (!job.running || job.total <= 0) return null;
  const words = streamText(job.live, 800);
  return (
    <Card size="small" style={{ marginBottom: 12 }} data-testid={testId}>
      <Space>
        <span>{`第 ${job.index}/${job.total} 章 · ${job.title}`}</span>
        <Button size="small" danger onClick={onStop}>
          停止生成
        </Button>
      </Space>
      <Progress percent={Math.round(job.percent)} size="small" />
      <div style={{ fontSize: 12 }}>
        {job.message}
        {job.doneCount > 0 ? ` · 已写入 ${job.doneCount} 章` : ""}
      </div>
      {words && (
        <div className="gen-live" data-testid="gen-live" style={LIVE}>
          <div>{words}</div>
        </div>
      )}
    </Card>
  );
}
