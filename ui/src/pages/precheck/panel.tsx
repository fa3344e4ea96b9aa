// What every working tab of the check page shares: its props, its header and the no-body notice.
import { ArrowRightOutlined, ReloadOutlined } from "@ant-design/icons";
import { Alert, Button, Select, Space, Tooltip, Typography } from "antd";
import type { ReactNode } from "react";
import { useNavigate } from "react-router-dom";
import { useProject } from "../../stores/ProjectProvider";
import type { Report } from "./logic";

export interface PanelProps {
  embedded?: boolean;
  report?: Report | null;
  onChanged?: () => void;
  onLocate?: (text: string) => void;
}

export function PanelHeader(props: {
  embedded?: boolean;
  title: string;
  icon: ReactNode;
  description: ReactNode;
  alone?: ReactNode;
  selectWidth: number;
  placeholder: string;
  right?: ReactNode;
}) {
  const { projects, projectId, selectProject } = useProject();
  if (props.embedded)
    return (
      <div style={{ display: "flex", alignItems: "center", gap: 12, marginBottom: 12 }}>
        <Typography.Text type="secondary" style={{ flex: 1 }}>
          {props.description}
        </Typography.Text>
        {props.right}
      </div>
    );
  return (
    <div style={{ display: "flex", alignItems: "flex-start", gap: 12, marginBottom: 12 }}>
      <div style={{ flex: 1 }}>
        <Typography.Title level={4} style={{ margin: 0 }}>
          {props.icon} {props.title}
        </Typography.Title>
        <Typography.Text type="secondary">{props.alone ?? props.description}</Typography.Text>
      </div>
      <Space>
        <Select
          style={{ width: props.selectWidth }}
          placeholder={props.placeholder}
          value={projectId ?? undefined}
          onChange={(v) => selectProject(v)}
          options={projects.map((p) => ({ value: p.id, label: p.name }))}
        />
        {props.right}
      </Space>
    </div>
  );
}

export function RefreshButton({ tip, busy, onClick }: { tip: string; busy: boolean; onClick: () => void }) {
  return (
    <Tooltip title={tip}>
      <Button icon={<ReloadOutlined />} loading={busy} onClick={onClick} aria-label={tip} />
    </Tooltip>
  );
}

export function NoBidBodyNotice({ purpose }: { purpose: string }) {
  const navigate = useNavigate();
  return (
    <Alert
      type="warning"
      showIcon
      data-doc="no-bid-body"
      message={`还没有投标正文，无法${purpose}`}
      description={
        <div>
          <div>先用「标书生成向导」搭大纲并生成技术方案，或在「标书编辑器」里手工编制内容，再回来体检。</div>
          <Button size="small" type="primary" style={{ marginTop: 8 }} onClick={() => navigate("/bid/generate")}>
            去生成标书 <ArrowRightOutlined />
          </Button>
        </div>
      }
    />
  );
}
