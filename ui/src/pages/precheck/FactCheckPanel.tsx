import { CheckOutlined, SafetyOutlined } from "@ant-design/icons";
import { Alert, Button, Card, Empty, Progress, Tag } from "antd";
import { useCallback, useEffect, useState } from "react";
import { useNavigate } from "react-router-dom";
import { bidApi } from "../../api";
import { NoProjectHint } from "../../NoProjectHint";
import { FitTable } from "../../shared/FitTable";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useProject } from "../../stores/ProjectProvider";
import { COLORS } from "../../theme";
import { claimKindLabel, rateColor, verifiableRate } from "./logic";
import { NoBidBodyNotice, PanelHeader, RefreshButton, type PanelProps } from "./panel";

interface Claim {
  kind: string;
  claim: string;
  value: string;
  verified: boolean;
  matched: string;
}
interface FactCheck {
  hasBid: boolean;
  total: number;
  verified: number;
  suspect: number;
  hasCompanyAssets: boolean;
  items: Claim[];
}

const DESC = "扫描投标正文里的金额、资质、人员、业绩声明，比对企业资产库 —— 揪出 AI 可能编造的内容，交标前避免造假废标。";

export function FactCheckPanel({ embedded }: PanelProps) {
  const navigate = useNavigate();
  const { projects, projectId, ready } = useProject();
  const [res, setRes] = useState<FactCheck | null>(null);
  const g = useGuardedCall();

  const run = useCallback(async () => {
    if (projectId == null) return;
    const r = await g.run(() => bidApi.factcheck(projectId) as Promise<FactCheck>, { errorPrefix: "核查失败" });
    if (r) setRes(r);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId]);

  useEffect(() => {
    setRes(null);
    void run();
  }, [run]);

  if (!embedded && ready && projects.length === 0)
    return <NoProjectHint hint="还没有招标项目。防幻觉核查扫的是项目下的标书正文，请先在「招标项目」新建项目" />;

  const body = () => {
    if (!res)
      return (
        <Card>
          <Empty description={projects.length === 0 ? "暂无招标项目" : "选择项目后开始核查"} />
        </Card>
      );
    if (!res.hasBid) return <NoBidBodyNotice purpose="核查事实声明" />;
    if (res.total === 0)
      return (
        <Alert
          type="info"
          showIcon
          message="正文未检出金额/资质声明"
          description="当前投标正文里没有可核查的金额或资质/证书声明。若正文确有相关内容，可能表述方式未被识别，仍建议人工复核。"
        />
      );
    const emptyLib = !res.hasCompanyAssets;
    const rate = verifiableRate(res);
    const color = rateColor(rate);
    return (
      <>
        <Card size="small" style={{ marginBottom: 12 }}>
          <div style={{ display: "flex", gap: 24, alignItems: "center" }}>
            {!emptyLib && (
              <>
                <Progress type="circle" size={90} percent={rate} strokeColor={color} format={() => <b style={{ color }}>{`${rate}%`}</b>} />
                <div>
                  <div>声明可核实率</div>
                  <div>
                    <b style={{ fontSize: 20 }}>{`${res.verified} / ${res.total}`}</b> <span style={{ fontSize: 12, color: COLORS.mute }}>条有据</span>
                  </div>
                </div>
              </>
            )}
            <div style={{ flex: 1 }}>
              {emptyLib ? (
                <Alert
                  type="warning"
                  showIcon
                  data-testid="factcheck-empty-library"
                  message={`尚未录入企业资料，${res.total} 条声明无从核对`}
                  description={
                    <div>
                      核查是拿正文里的金额/资质声明去比对「企业信息库」的业绩、注册资本与资质证书。资产库现在是空的，所以每条都比不上——这不代表内容有问题。先把企业资料录进去，再回来核查。
                      <div>
                        <Button size="small" type="primary" style={{ marginTop: 8 }} onClick={() => navigate("/company/profile", { state: { projectId } })}>
                          去录入企业资料
                        </Button>
                      </div>
                    </div>
                  }
                />
              ) : res.suspect > 0 ? (
                <Alert
                  type="error"
                  showIcon
                  message={`${res.suspect} 条声明在企业资产库中查无依据（疑似编造）`}
                  description="下表红色项为无据声明——若确有其事，请到企业资产库补录对应业绩/证书；若系 AI 编造，务必删改，造假一经核查即废标并损声誉。"
                />
              ) : (
                <Alert type="success" showIcon message="检出的声明均有资产库依据" description="正文中金额/资质声明都能在企业资产库找到对应记录。仍建议人工复核表述准确性。" />
              )}
            </div>
          </div>
        </Card>
        <Card size="small" title={`事实声明逐条核查${emptyLib ? "" : "（疑似编造置顶）"}`}>
          <Alert
            type="info"
            showIcon
            style={{ marginBottom: 8 }}
            message={
              emptyLib
                ? "下表是从正文里检出的声明清单。企业资产库为空，本轮没有做任何比对，状态一律是「待核对」。"
                : "核查为字面比对（金额是否匹配业绩、资质名是否在证书库），仅供查漏；最终真实性以企业实际资质业绩为准。"
            }
          />
          <FitTable<Claim>
            rowKey={(r) => `${r.kind}-${r.value}-${r.claim}`}
            size="small"
            rows={res.items}
            defaultPageSize={15}
            totalSuffix="条声明"
            scrollX={700}
            onRow={(r) => ({ style: !r.verified && !emptyLib ? { background: "#fff1f0" } : undefined })}
            columns={[
              {
                title: "核查",
                width: 110,
                render: (_, r) =>
                  r.verified ? (
                    <Tag color="success" icon={<CheckOutlined />}>
                      有据
                    </Tag>
                  ) : emptyLib ? (
                    <Tag color="warning">待核对</Tag>
                  ) : (
                    <Tag color="error">疑似编造</Tag>
                  ),
              },
              { title: "类型", width: 100, render: (_, r) => claimKindLabel(r.kind) },
              {
                title: "正文声明",
                render: (_, r) => <span style={!r.verified && !emptyLib ? { color: COLORS.danger, fontWeight: 600 } : undefined}>{r.claim}</span>,
              },
              {
                title: "核查依据",
                render: (_, r) =>
                  r.matched ? (
                    <Tag color="blue">{r.matched}</Tag>
                  ) : emptyLib ? (
                    <span style={{ color: COLORS.muteLight }}>企业资产库为空，无从比对</span>
                  ) : (
                    <span style={{ color: "#ff7875" }}>资产库无对应记录</span>
                  ),
              },
            ]}
          />
        </Card>
      </>
    );
  };

  return (
    <div style={{ padding: embedded ? 0 : 16 }} data-testid="factcheck-panel">
      <PanelHeader
        embedded={embedded}
        title="防幻觉核查"
        icon={<SafetyOutlined />}
        description={DESC}
        selectWidth={240}
        placeholder="选择招标项目"
        right={<RefreshButton tip="重新核查" busy={g.loading} onClick={() => void run()} />}
      />
      {body()}
    </div>
  );
}
export default FactCheckPanel;
