import { Button, Card, Empty } from "antd";
import { useNavigate } from "react-router-dom";

export function NoProjectHint({ hint = "还没有招标项目，请先在「招标项目」新建一个项目" }: { hint?: string }) {
  const navigate = useNavigate();
  return (
    <div style={{ padding: 24 }}>
      <Card>
        <Empty description={hint}>
          <Button type="primary" onClick={() => navigate("/tender/projects")}>
            去新建项目
          </Button>
        </Empty>
      </Card>
    </div>
  );
}
export default NoProjectHint;
