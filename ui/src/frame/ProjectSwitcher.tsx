import { FolderOutlined, PlusOutlined } from "@ant-design/icons";
import { Button, Select } from "antd";
import { useNavigate } from "react-router-dom";
import { useProject } from "../stores/ProjectProvider";
import { COLORS } from "../theme";

export function ProjectSwitcher() {
  const { projects, projectId, ready, loading, selectProject } = useProject();
  const navigate = useNavigate();
  const tip = "当前招标项目：上传、解析、标书、偏离表、合规自检等页面都跟随这里的选择，切页不会变";
  if (ready && projects.length === 0)
    return (
      <span className="titlebar-no-drag" title={tip} style={{ marginLeft: 16 }}>
        <Button size="small" type="dashed" icon={<PlusOutlined />} onClick={() => navigate("/tender/projects", { state: { openCreate: true } })}>
          新建招标项目
        </Button>
      </span>
    );
  return (
    <span className="titlebar-no-drag" title={tip} style={{ marginLeft: 16, display: "inline-flex", alignItems: "center", gap: 6 }}>
      <FolderOutlined style={{ fontSize: 14, color: COLORS.mute }} />
      <Select
        data-testid="project-switcher"
        aria-label="当前招标项目"
        size="small"
        showSearch
        style={{ width: 190 }}
        placeholder={ready ? "选择项目" : "载入中…"}
        loading={loading}
        value={projectId ?? undefined}
        optionFilterProp="label"
        options={projects.map((p) => ({ value: p.id, label: p.name }))}
        onChange={(v: number) => selectProject(v)}
      />
    </span>
  );
}
