import { Button, Collapse, Result, Space } from "antd";
import { useEffect } from "react";
import { useRouteError } from "react-router-dom";
import { systemApi } from "../api";
import { errText, LOG_HINT, report, rescueLine, type RescueState } from "./errors";

/** What a page shows in place of itself after it crashed. */
export function PageErrorView({ error, rescue, saving, onReset }: { error: unknown; rescue: RescueState; saving: boolean; onReset: () => void }) {
  const { message, stack } = errText(error);
  return (
    <Result
      status="warning"
      title="这个页面出了点问题"
      subTitle={
        <div>
          <div>{rescueLine(rescue)}</div>
          <div>{LOG_HINT}</div>
        </div>
      }
      extra={
        <Space direction="vertical" style={{ width: "100%" }}>
          <Space>
            <Button type="primary" disabled={saving} onClick={onReset}>
              重新打开本页
            </Button>
            <Button
              disabled={saving}
              onClick={() => {
                onReset();
                window.location.hash = "#/dashboard";
              }}
            >
              回到工作台
            </Button>
            <Button onClick={() => systemApi.openLogDir().catch(() => undefined)}>打开日志目录</Button>
          </Space>
          <Collapse
            items={[{ key: "d", label: "技术详情", children: <pre data-selectable="true" style={{ whiteSpace: "pre-wrap", textAlign: "left" }}>{stack || message}</pre> }]}
          />
        </Space>
      }
    />
  );
}

export function RootErrorPage() {
  const error = useRouteError();
  useEffect(() => {
    report(error, "（根路由，无组件栈）");
  }, [error]);
  return (
    <Result
      status="warning"
      title="软件界面出了点问题"
      subTitle="已保存过的内容都在。错误信息已记入日志，如果反复出现，请打开日志目录把日志文件发给我们。"
      extra={
        <Space>
          <Button type="primary" onClick={() => window.location.reload()}>
            重新加载
          </Button>
          <Button onClick={() => systemApi.openLogDir().catch(() => undefined)}>打开日志目录</Button>
        </Space>
      }
    />
  );
}
