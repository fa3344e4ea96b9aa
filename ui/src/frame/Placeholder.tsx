import { Card, Empty, Typography } from "antd";

export function Placeholder({ title, hint = "此模块开发中（占位页）" }: { title: string; hint?: string }) {
  return (
    <div style={{ padding: 24 }}>
      <Typography.Title level={4}>{title}</Typography.Title>
      <Card>
        <Empty description={<Typography.Text type="secondary">{hint}</Typography.Text>} />
      </Card>
    </div>
  );
}

export function NotFound() {
  return <Placeholder title="页面不存在" hint="该路径无对应页面" />;
}
