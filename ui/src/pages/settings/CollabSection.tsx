// The "资产协同" section: company-asset packages exported for colleagues and
// imported from them (append by uuid, never overwriting what is here).
import { Alert, App, Button, Card, Input, Modal, Space, Typography } from "antd";
import { useState } from "react";
import { isDesktop, openDialog, pkgApi, saveDialog } from "../../api";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { assetPackageName, packagePassphraseProblem } from "./backupLogic";

const ASSET_FILTER = [{ name: "墨衡资产包", extensions: ["vorlaasset"] }];

type Mode = { kind: "export" | "import"; path: string };

export function CollabSection() {
  const { message } = App.useApp();
  const guard = useGuardedCall();
  const [mode, setMode] = useState<Mode | null>(null);
  const [pass, setPass] = useState("");
  const [busy, setBusy] = useState(false);

  const startExport = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端导出");
      return;
    }
    const path = await saveDialog({ defaultPath: assetPackageName(new Date()), filters: ASSET_FILTER });
    if (!path) return;
    setPass("");
    setMode({ kind: "export", path });
  };

  const startImport = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端导入");
      return;
    }
    const path = await openDialog({ filters: ASSET_FILTER });
    if (!path || Array.isArray(path)) return;
    setPass("");
    setMode({ kind: "import", path });
  };

  const submit = async () => {
    if (!mode || busy) return;
    if (mode.kind === "export") {
      const problem = packagePassphraseProblem(pass);
      if (problem) {
        message.error(problem);
        return;
      }
      setBusy(true);
      const r = (await guard.run(() => pkgApi.exportAssets(mode.path, pass), { errorPrefix: "导出失败" })) as
        | { entityTotal?: number; assetCount?: number }
        | undefined;
      setBusy(false);
      setMode(null);
      if (r) message.success(`资产包已导出（${r.entityTotal ?? 0} 条、${r.assetCount ?? 0} 个附件）`);
    } else {
      setBusy(true);
      const r = (await guard.run(() => pkgApi.importAssets(mode.path, pass), { errorPrefix: "导入失败" })) as
        | { insertedEntities?: number; skippedEntities?: number }
        | undefined;
      setBusy(false);
      setMode(null);
      if (r) message.success(`已导入 ${r.insertedEntities ?? 0} 条，跳过 ${r.skippedEntities ?? 0} 条（已存在）`);
    }
  };

  const exporting = mode?.kind === "export";
  return (
    <Card size="small" title="资产协同（导出 / 导入）" data-doc="collab-card">
      <Space direction="vertical" style={{ width: "100%" }} size={12}>
        <Alert
          type="info"
          showIcon
          message="企业库 / 知识库 / 素材库跨机共享"
          description={
            <>
              把企业资质、证书、业绩、素材、知识库打成资产包发给同事，对方导入即可复用；按 uuid 追加去重，不覆盖对方已有数据。设置协作口令后
              <Typography.Text strong>整个包</Typography.Text>都会被加密（含附件），导入方需同一口令。
            </>
          }
        />
        <Space>
          <Button type="primary" data-doc="collab-export" onClick={startExport}>
            导出资产包
          </Button>
          <Button data-doc="collab-import" onClick={startImport}>
            导入资产包
          </Button>
        </Space>
        <Typography.Paragraph type="secondary" style={{ fontSize: 12, marginBottom: 0 }}>
          资产包仅含企业资产 / 知识库 / 素材（不含招标项目——项目用「招标项目」页的导出/导入）；设了口令则整包加密（含附件字节）跨机流转，口令请线下告知对方，忘了就打不开这个包了。
        </Typography.Paragraph>
      </Space>
      <Modal
        open={!!mode}
        width={460}
        title={exporting ? "设置协作口令" : "输入协作口令"}
        okText={exporting ? "导出" : "导入"}
        cancelText="取消"
        confirmLoading={busy}
        destroyOnClose
        onOk={submit}
        onCancel={() => setMode(null)}
      >
        <Typography.Paragraph>
          {exporting ? (
            <>
              强烈建议设置协作口令：设了就<Typography.Text strong>整个包</Typography.Text>
              （含企业资料、附件扫描件）都会被加密，只有同口令的人打得开。留空则包内是明文，任何拿到文件的人都能直接看。设置了就至少 8
              位，口令请线下告知导入方，忘了这个包就打不开了。
            </>
          ) : (
            "若该资产包已加密，请输入导出方提供的协作口令；未加密可留空。"
          )}
        </Typography.Paragraph>
        <Input.Password
          autoComplete="new-password"
          placeholder={exporting ? "协作口令（留空 = 整包明文；设置则至少 8 位）" : "协作口令（未加密的包可留空）"}
          value={pass}
          onChange={(e) => setPass(e.target.value)}
          onPressEnter={submit}
        />
      </Modal>
    </Card>
  );
}
