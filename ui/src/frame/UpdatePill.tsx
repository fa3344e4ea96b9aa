// The version button at the right end of the top bar: the whole update user
// interface (automatic and manual checks, background download, restart).
import {
  ArrowRightOutlined,
  CheckCircleOutlined,
  DownloadOutlined,
  ExclamationCircleOutlined,
  ReloadOutlined,
  SyncOutlined,
} from "@ant-design/icons";
import { App, Button, Popover, Progress, Tooltip } from "antd";
import { useEffect, useRef, useState, useSyncExternalStore, type CSSProperties, type ReactNode } from "react";
import { bidApi, isDesktop, systemApi } from "../api";
import { COLORS } from "../theme";
import { takeRescueSnapshot } from "./rescue";
import {
  percentOf,
  READY_NOTICE_KEY,
  RUNNING_VERSION,
  sizeText,
  startUpdateTimers,
  UpdateFlow,
  type UpdateInfo,
  type UpdateProgress,
} from "./updateFlow";

const PILL: CSSProperties = {
  height: 28,
  borderRadius: 14,
  borderWidth: 1,
  borderStyle: "solid",
  padding: "0 10px",
  display: "inline-flex",
  alignItems: "center",
  gap: 6,
  fontSize: 12,
  transition: "color .2s, background-color .2s, border-color .2s",
  boxShadow: "none",
};

function Arrow({ color }: { color?: string }) {
  return <ArrowRightOutlined style={{ fontSize: 11, color, opacity: color ? 1 : 0.8 }} />;
}

/** Pure drawing of the pill for one state (also rendered by the unit tests). */
export function UpdatePillView(props: {
  status: UpdateFlow["status"];
  update: UpdateInfo | null;
  progress: UpdateProgress | null;
  error: string | null;
  desktop: boolean;
  onCheck?: () => void;
  onRestart?: () => void;
  onRetry?: () => void;
  onCancel?: () => void;
}): ReactNode {
  const { status, update, progress, error, desktop } = props;
  if (update && (status === "ready" || status === "installing")) {
    const installing = status === "installing";
    const btn = (
      <Button
        data-testid="update-pill"
        data-state={status}
        disabled={installing}
        onClick={props.onRestart}
        style={{ ...PILL, background: COLORS.primary, borderColor: COLORS.primary, color: "#fff", fontWeight: 500 }}
      >
        <span style={{ opacity: 0.8 }}>v{RUNNING_VERSION}</span>
        <Arrow />
        {installing ? <SyncOutlined spin style={{ fontSize: 12 }} /> : <CheckCircleOutlined style={{ fontSize: 12 }} />}
        <span>{installing ? "正在重启…" : `v${update.version} · 重启更新`}</span>
      </Button>
    );
    return installing ? btn : <Tooltip title={`新版本 v${update.version} 已下载好，点击重启更新`}>{btn}</Tooltip>;
  }
  if (update && status === "downloading") {
    const pct = percentOf(progress);
    const got = progress && progress.phase === "downloading" ? progress.downloaded : 0;
    const total = progress && progress.phase === "downloading" ? progress.total : null;
    const content = (
      <div style={{ width: 256 }} data-testid="update-popover">
        <div style={{ fontSize: 13, fontWeight: 500 }}>正在后台下载 v{update.version}</div>
        <Progress size="small" status="active" percent={pct ?? 0} showInfo={pct !== null} />
        <div style={{ fontSize: 12, color: COLORS.mute }}>
          {sizeText(got)}
          {total !== null && total !== undefined ? ` / ${sizeText(total)}` : ""}
          {" · 不影响继续使用，下完会提示重启"}
        </div>
        <div style={{ textAlign: "right", marginTop: 6 }}>
          <Button size="small" data-testid="update-cancel" onClick={props.onCancel}>
            取消下载
          </Button>
        </div>
      </div>
    );
    return (
      <Popover content={content} placement="bottomRight" trigger="click">
        <Button
          data-testid="update-pill"
          data-state={status}
          style={{ ...PILL, background: COLORS.primaryFaint, borderColor: COLORS.primaryBorder, color: COLORS.primary }}
        >
          <span style={{ color: COLORS.mute }}>v{RUNNING_VERSION}</span>
          <Arrow color={COLORS.muteLight} />
          <DownloadOutlined className="update-bounce" style={{ fontSize: 12 }} />
          <span>v{update.version}</span>
          <span data-testid="update-percent" style={{ fontVariantNumeric: "tabular-nums" }}>
            {pct === null ? "…" : `${pct}%`}
          </span>
        </Button>
      </Popover>
    );
  }
  if (update && status === "cancelled") {
    return (
      <Tooltip title="下载已取消，点击重新下载">
        <Button
          data-testid="update-pill"
          data-state={status}
          onClick={props.onRetry}
          style={{ ...PILL, background: COLORS.primaryFaint, borderColor: COLORS.primaryBorder, color: COLORS.primary }}
        >
          <span style={{ color: COLORS.mute }}>v{RUNNING_VERSION}</span>
          <Arrow color={COLORS.muteLight} />
          <DownloadOutlined style={{ fontSize: 12 }} />
          <span>v{update.version} · 已取消，点击下载</span>
        </Button>
      </Tooltip>
    );
  }
  if (update && status === "failed") {
    return (
      <Tooltip title={`${error ?? "下载失败"}（点击重试）`}>
        <Button
          data-testid="update-pill"
          data-state={status}
          onClick={props.onRetry}
          style={{ ...PILL, background: COLORS.warningSoft, borderColor: COLORS.warningBorder, color: COLORS.warningInk }}
        >
          <span style={{ color: COLORS.mute }}>v{RUNNING_VERSION}</span>
          <Arrow color={COLORS.muteLight} />
          <ExclamationCircleOutlined style={{ fontSize: 12 }} />
          <span>v{update.version} · 下载失败，重试</span>
        </Button>
      </Tooltip>
    );
  }
  const checking = status === "checking";
  return (
    <Tooltip title={checking ? "正在检查更新…" : "检查更新"}>
      <Button
        data-doc="app-version"
        data-testid="update-pill"
        data-state={status}
        className="update-pill-idle"
        disabled={checking || !desktop}
        onClick={props.onCheck}
        style={{ ...PILL, borderColor: COLORS.line, color: COLORS.mute }}
      >
        <span>v{RUNNING_VERSION}</span>
        <ReloadOutlined spin={checking} style={{ fontSize: 12 }} />
      </Button>
    </Tooltip>
  );
}

export function UpdatePill() {
  const { message, notification, modal } = App.useApp();
  const desktop = isDesktop();
  // The notification is drawn here; the flow only says when.
  const announceRef = useRef<(u: UpdateInfo) => void>(() => undefined);
  const [flow] = useState(
    () =>
      new UpdateFlow({
        check: () => systemApi.checkAppUpdate() as Promise<UpdateInfo | null>,
        download: (onProgress) => systemApi.downloadAppUpdate((m) => onProgress(m as UpdateProgress)),
        cancel: () => systemApi.cancelAppUpdateDownload(),
        install: () => systemApi.installAppUpdate(),
        info: (t) => message.info(t),
        success: (t) => message.success(t),
        error: (t) => message.error(t),
        warn: (t, e) => console.warn(t, e),
        announce: (u) => announceRef.current(u),
        installFailed: (t) =>
          modal.error({
            title: "自动更新失败",
            content: <div style={{ whiteSpace: "pre-wrap" }}>{`${t}\n\n可稍后重试，或到官网下载安装包手动更新。`}</div>,
          }),
      }),
  );
  const snapshot = useSyncExternalStore(
    (fn) => flow.subscribe(fn),
    () => `${flow.status}|${flow.update?.version ?? ""}|${JSON.stringify(flow.progress)}|${flow.error ?? ""}`,
  );
  void snapshot;

  // Before the process ends: save a dirty chapter the way a crashed page is rescued.
  const installNow = async () => {
    const snap = takeRescueSnapshot();
    if (snap && snap.dirty && snap.html) {
      try {
        await bidApi.saveContent(snap.docId, snap.html, snap.version, "auto");
      } catch (e) {
        message.error(`正在编辑的标书没能自动保存（${e instanceof Error ? e.message : String(e)}），请先保存再重启更新`);
        return;
      }
    }
    await flow.install();
  };

  const openConfirm = () => {
    const u = flow.update;
    if (!u) return;
    notification.destroy(READY_NOTICE_KEY);
    const notes = (u.notes ?? "").trim();
    modal.confirm({
      width: 460,
      icon: <DownloadOutlined style={{ fontSize: 20, color: COLORS.primary }} />,
      title: `重启并更新到 v${u.version}`,
      okText: "立即重启",
      cancelText: "稍后",
      content: (
        <div style={{ fontSize: 13, lineHeight: 1.7 }} data-testid="update-confirm">
          <div style={{ color: COLORS.mute }}>
            当前 v{RUNNING_VERSION} → 新版本 v{u.version}
            {u.date ? `（发布于 ${u.date.slice(0, 10)}）` : ""}
          </div>
          <div style={{ fontWeight: 600, marginTop: 8 }}>更新内容</div>
          <div
            style={{
              maxHeight: 224,
              overflow: "auto",
              whiteSpace: "pre-wrap",
              fontSize: 12,
              color: COLORS.mute,
              background: COLORS.bgSoft,
              border: `1px solid ${COLORS.line}`,
              borderRadius: 6,
              padding: "8px 12px",
            }}
          >
            {notes || "本次更新包含问题修复与体验改进。"}
          </div>
          <div style={{ fontSize: 12, color: COLORS.warningInk, marginTop: 8 }}>
            应用会关闭并自动重新打开，请先确认正在编辑的标书已保存。
          </div>
        </div>
      ),
      onOk: () => {
        notification.destroy(READY_NOTICE_KEY);
        void installNow();
      },
    });
  };

  announceRef.current = (u: UpdateInfo) =>
    notification.success({
      key: READY_NOTICE_KEY,
      placement: "bottomRight",
      duration: 0,
      message: `新版本 v${u.version} 已下载好`,
      description: "重启应用即可完成更新；也可以稍后点顶栏的版本号再重启。",
      btn: (
        <Button type="primary" size="small" onClick={openConfirm}>
          重启更新
        </Button>
      ),
    });

  useEffect(() => startUpdateTimers(flow, desktop, window as unknown as Parameters<typeof startUpdateTimers>[2]), [flow, desktop]);

  return (
    <UpdatePillView
      status={flow.status}
      update={flow.update}
      progress={flow.progress}
      error={flow.error}
      desktop={desktop}
      onCheck={() => void flow.check(true)}
      onRestart={openConfirm}
      onRetry={() => void flow.download()}
      onCancel={() => void flow.cancel()}
    />
  );
}
