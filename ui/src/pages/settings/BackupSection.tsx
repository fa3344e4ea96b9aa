// The "数据与备份" section: whole-database backup with staged restore, the
// encryption recovery code, and diagnostics with the manual update check.
import { CopyOutlined, KeyOutlined } from "@ant-design/icons";
import { Alert, App, Button, Card, Input, Space, Switch, Tag, Typography } from "antd";
import { useEffect, useState } from "react";
import { isDesktop, openDialog, saveDialog, systemApi } from "../../api";
import { ExportedAlert, type ExportedInfo } from "../../ExportedAlert";
import { RUNNING_VERSION, requestUpdateCheck } from "../../frame/updateFlow";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useMounted } from "../../useMounted";
import { backupPassphraseProblem, defaultBackupName } from "./backupLogic";

const DB_FILTER = [{ name: "数据库备份", extensions: ["db"] }];

type ConfirmOpts = Parameters<ReturnType<typeof App.useApp>["modal"]["confirm"]>[0];

function useConfirm() {
  const { modal } = App.useApp();
  return (opts: ConfirmOpts) =>
    new Promise<boolean>((resolve) => modal.confirm({ ...opts, onOk: () => resolve(true), onCancel: () => resolve(false) }));
}

function BackupCard() {
  const { message, modal } = App.useApp();
  const confirm = useConfirm();
  const guard = useGuardedCall();
  const mounted = useMounted();
  const [dbPath, setDbPath] = useState<string | null>(null);
  const [pending, setPending] = useState(false);
  const [encrypt, setEncrypt] = useState(true);
  const [pass, setPass] = useState("");
  const [busy, setBusy] = useState(false);
  const [exported, setExported] = useState<ExportedInfo | null>(null);

  useEffect(() => {
    void (async () => {
      const h = (await guard.run(() => systemApi.health())) as { dbPath?: string } | undefined;
      if (h && mounted.current) setDbPath(h.dbPath ?? "");
      const p = await guard.run(() => systemApi.backupHasPending());
      if (p !== undefined && mounted.current) setPending(p === true);
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const doExport = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端备份");
      return;
    }
    const problem = backupPassphraseProblem(encrypt, pass);
    if (problem) {
      message.warning(problem);
      return;
    }
    const sealed = encrypt;
    const go = sealed
      ? await confirm({
          title: "记牢这个口令",
          content: "口令不会存在本机任何地方，我们也无法帮你找回。忘了它，这一份备份就永久打不开了（当前正在用的数据不受影响）。建议存进密码管理器。",
          okText: "我记牢了，继续导出",
          cancelText: "返回修改",
        })
      : await confirm({
          title: "确认导出不加密的备份？",
          content:
            "不加密的备份是一份完整可直接打开的数据库：企业资料、招标文件、标书正文、知识库全在里面。任何拿到这个文件的人（拷走 U 盘、转发到群里、上传网盘）都能直接看。除非你确定它只会待在加密盘里，否则建议加密。",
          okText: "我知道风险，仍要导出",
          okButtonProps: { danger: true },
          cancelText: "返回加密",
        });
    if (!go) return;
    const savePath = await saveDialog({ defaultPath: defaultBackupName(new Date()), filters: DB_FILTER });
    if (!savePath) return;
    setBusy(true);
    const r = await guard.run(() => systemApi.backupExport(savePath, sealed ? pass.trim() : ""), { errorPrefix: "备份失败" });
    setBusy(false);
    if (r === undefined || !mounted.current) return;
    const path = typeof r === "string" ? r : savePath;
    message.success(`备份已导出：${path}`);
    setPass("");
    setExported({
      path,
      title: "备份已导出",
      note: sealed
        ? "含全部本地业务数据，已用你设置的口令加密；口令丢失将无法恢复这份备份。"
        : (
            <>
              含全部本地业务数据，<Typography.Text strong>未加密</Typography.Text> —— 任何拿到该文件的人都能直接打开，请存放在你信得过的位置。
            </>
          ),
    });
  };

  const doRestore = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端恢复");
      return;
    }
    const chosen = await openDialog({ filters: DB_FILTER });
    if (!chosen || Array.isArray(chosen)) return;
    const sealed = await guard.run(() => systemApi.backupIsSealed(chosen), { errorPrefix: "读取备份失败" });
    if (sealed === undefined) return;
    let passphrase = "";
    if (sealed === true) {
      let typed = "";
      const go = await confirm({
        title: "这是一份加密备份",
        content: (
          <div>
            <p>请填写导出时设置的口令。口令错误不会动到当前数据。</p>
            <Input.Password autoFocus placeholder="备份口令" data-doc="backup-restore-pass" onChange={(e) => (typed = e.target.value)} />
          </div>
        ),
        okText: "继续",
        cancelText: "取消",
      });
      passphrase = typed.trim();
      if (!go || !passphrase) return;
    }
    const ok = await confirm({
      title: "从备份恢复数据？",
      content: "恢复不会立即覆盖当前数据：校验通过后暂存备份，下次启动应用时生效，原数据自动归档为 .bak 文件。请确认该备份来源可信。",
      okText: "确认恢复",
      okButtonProps: { danger: true },
      cancelText: "取消",
    });
    if (!ok) return;
    setBusy(true);
    const r = await guard.run(() => systemApi.backupRestore(chosen, passphrase), { errorPrefix: "恢复失败" });
    setBusy(false);
    if (r === undefined) return;
    if (mounted.current) setPending(true);
    modal.success({ title: "已暂存恢复", content: "备份校验通过并已暂存。请重启应用以完成恢复，原数据将归档为 .bak-时间戳 文件。" });
  };

  return (
    <Card size="small" title="数据与备份" data-doc="backup-card" style={{ marginBottom: 16 }}>
      <Space direction="vertical" style={{ width: "100%" }} size={12}>
        <Alert type="info" showIcon message="全部业务数据存于本机 SQLite 数据库" description={`数据库位置：${dbPath ?? "加载中…"}`} />
        {pending && (
          <Alert
            type="warning"
            showIcon
            data-doc="backup-pending"
            message="已暂存待恢复备份"
            description="下次启动应用时将自动以该备份恢复数据，原库归档为 .bak 文件。"
          />
        )}
        <Space>
          <Switch checked={encrypt} onChange={setEncrypt} data-doc="backup-encrypt" />
          加密备份（推荐）
        </Space>
        <Input.Password
          prefix={<KeyOutlined />}
          placeholder="备份口令，至少 8 位"
          autoComplete="new-password"
          disabled={!encrypt}
          value={pass}
          onChange={(e) => setPass(e.target.value)}
          style={{ maxWidth: 280 }}
        />
        {!encrypt && (
          <Alert
            type="warning"
            showIcon
            message="即将导出的备份不加密"
            description="它是一份可以直接打开的完整数据库 —— 企业资料、招标文件、标书正文、知识库都在里面。拷到 U 盘、发进群、传上网盘之后，拿到文件的人就能直接看。"
          />
        )}
        <Space>
          <Button type="primary" data-doc="backup-export" loading={busy} onClick={doExport}>
            导出整库备份
          </Button>
          <Button data-doc="backup-restore" loading={busy} onClick={doRestore}>
            从备份恢复
          </Button>
        </Space>
        <ExportedAlert info={exported} onClose={() => setExported(null)} />
        <Typography.Paragraph type="secondary" style={{ fontSize: 12, marginBottom: 0 }}>
          备份为整库快照：项目、解析结果、标书正文（含正文图片）、企业资料、知识库切片与设置都在里面；
          <Typography.Text strong>上传的招标文件原件、知识库原始文件、素材附件不在备份里</Typography.Text>
          ，请另行留存。恢复采用「暂存 + 重启生效」策略，运行时绝不覆盖活动库，原库自动归档可回退。 加密备份用你设置的口令封装（argon2id +
          AES-256-GCM），口令不存在本机、我们也无法找回； 改造前导出的明文备份仍可直接恢复，无需口令。
        </Typography.Paragraph>
      </Space>
    </Card>
  );
}

function RecoveryCard() {
  const { message } = App.useApp();
  const confirm = useConfirm();
  const guard = useGuardedCall();
  const mounted = useMounted();
  const desktop = isDesktop();
  const [present, setPresent] = useState<boolean | null>(null);
  const [code, setCode] = useState<string | null>(null);
  const [pasted, setPasted] = useState("");
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!desktop) return;
    void (async () => {
      const p = await guard.run(() => systemApi.cryptoMasterPresent());
      if (p !== undefined && mounted.current) setPresent(p === true);
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const show = async () => {
    const go = await confirm({
      title: "显示加密恢复码？",
      content: "这串码等价于本机的加密主密钥。拿到它的人配合你的数据目录就能解开 API Key 与身份证号。请抄到密码管理器里，不要截图发群、不要贴进聊天工具。",
      okText: "我知道了，显示",
      cancelText: "取消",
    });
    if (!go) return;
    setBusy(true);
    const c = await guard.run(() => systemApi.cryptoRecoveryCode(), { errorPrefix: "取恢复码失败" });
    setBusy(false);
    if (typeof c !== "string" || !mounted.current) return;
    setCode(c);
    setPresent(true);
  };

  const restore = async () => {
    const t = pasted.trim();
    if (!t) {
      message.warning("请先粘贴旧机的恢复码");
      return;
    }
    setBusy(true);
    const r = await guard.run(() => systemApi.cryptoRestoreRecoveryCode(t), { errorPrefix: "恢复失败" });
    setBusy(false);
    if (r === undefined) return;
    setPasted("");
    setPresent(true);
    message.success("恢复码已写入本机凭据库；从旧机带过来的敏感字段现在应能解开了");
  };

  const tag =
    present === true ? <Tag color="green">已启用主密钥</Tag> : present === false ? <Tag color="orange">未启用（系统凭据库不可用）</Tag> : null;

  return (
    <Card
      size="small"
      data-doc="recovery-card"
      title={
        <Space>
          加密恢复码{tag}
        </Space>
      }
      style={{ marginBottom: 16 }}
    >
      <Space direction="vertical" style={{ width: "100%" }} size={12}>
        <Typography.Paragraph style={{ marginBottom: 0 }}>
          模型 API Key 与人员身份证号在本机是加密存的，密钥的一半放在系统凭据库里 —— 硬盘被拆下来离线读也解不开。代价是
          <Typography.Text strong>换电脑或重装系统后读不到它</Typography.Text>， 所以请把下面这串恢复码抄进密码管理器。
        </Typography.Paragraph>
        <Alert
          type="info"
          showIcon
          message="丢了也不影响你的标书"
          description="加密的只有上面那两类字段。标书正文、项目、知识库、素材都是明文存的，换机照常打开；恢复码丢了最多是把 API Key 和身份证号重新填一次。"
        />
        <div>
          <div style={{ marginBottom: 6 }}>① 在旧机上取出恢复码</div>
          <Space wrap>
            <Button disabled={!desktop} loading={busy && code === null} onClick={show}>
              显示恢复码
            </Button>
            {code && (
              <Typography.Text code copyable data-doc="recovery-code">
                {code}
              </Typography.Text>
            )}
          </Space>
        </div>
        <div>
          <div style={{ marginBottom: 6 }}>② 在新机上写回</div>
          <Space.Compact style={{ width: "100%", maxWidth: 560 }}>
            <Input placeholder="粘贴旧机的 64 位恢复码" disabled={!desktop} value={pasted} onChange={(e) => setPasted(e.target.value)} />
            <Button type="primary" disabled={!desktop} loading={busy} onClick={restore}>
              写入本机
            </Button>
          </Space.Compact>
          <Typography.Paragraph type="secondary" style={{ fontSize: 12, marginTop: 6, marginBottom: 0 }}>
            只在「从旧机迁移过来」时用。写入一串与本机不同的码，会让本机原有的加密字段解不开 （届时重新填写即可，其余数据不受影响）。
          </Typography.Paragraph>
        </div>
      </Space>
    </Card>
  );
}

interface Diagnostics {
  version: string;
  updaterBuiltIn: boolean;
  logDir: string;
}

function DiagnosticsCard() {
  const { message } = App.useApp();
  const guard = useGuardedCall();
  const mounted = useMounted();
  const [info, setInfo] = useState<Diagnostics | null>(null);
  const [opening, setOpening] = useState(false);

  useEffect(() => {
    if (!isDesktop()) return;
    void (async () => {
      const d = (await guard.run(() => systemApi.diagnosticsInfo())) as Diagnostics | undefined;
      if (d && mounted.current) setInfo(d);
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const openLogs = async () => {
    setOpening(true);
    const r = await guard.run(() => systemApi.openLogDir(), { errorPrefix: "打开日志目录失败" });
    setOpening(false);
    if (r !== undefined) message.success("已在文件管理器中打开日志目录");
  };

  return (
    <Card size="small" title="诊断与更新" data-doc="diagnostics-card">
      <Space direction="vertical" style={{ width: "100%" }} size={12}>
        <Space>
          当前版本
          <Tag>v{info?.version ?? RUNNING_VERSION}</Tag>
          {info && (info.updaterBuiltIn ? <Tag color="green">支持自动更新</Tag> : <Tag>未启用自动更新</Tag>)}
        </Space>
        <Alert
          type="info"
          showIcon
          message="遇到问题时，请把日志目录里的 boot.log 与 crash.log 一并发给我们"
          description={
            <div>
              <div>这两份文件记录的是启动过程与程序崩溃的技术信息，不含标书正文、也不含任何密钥。</div>
              {info?.logDir && (
                <Typography.Text code copyable={{ icon: <CopyOutlined /> }} style={{ fontFamily: "monospace" }}>
                  {info.logDir}
                </Typography.Text>
              )}
            </div>
          }
        />
        <Space>
          <Button disabled={!info} loading={opening} onClick={openLogs}>
            打开日志目录
          </Button>
          <Button data-doc="check-update" disabled={!info?.updaterBuiltIn} onClick={requestUpdateCheck}>
            检查更新
          </Button>
        </Space>
        {info && !info.updaterBuiltIn && (
          <Typography.Text type="secondary">这份构建未编译自动更新，请到官网获取新版本。</Typography.Text>
        )}
      </Space>
    </Card>
  );
}

export function BackupSection() {
  return (
    <>
      <BackupCard />
      <RecoveryCard />
      <DiagnosticsCard />
    </>
  );
}
