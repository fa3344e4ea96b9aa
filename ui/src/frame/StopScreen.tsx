import { CopyOutlined, DatabaseOutlined } from "@ant-design/icons";
import { Alert, App, Button, Typography } from "antd";
import { type StoreFatal } from "../api";
import { COLORS } from "../theme";

export type { StoreFatal };

/** A shield with an exclamation mark: the icon set has no such glyph, so it is drawn here. */
function ShieldAlertIcon({ size }: { size: number }) {
  return (
    <svg
      data-testid="shield-alert"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      style={{ verticalAlign: "-0.2em", marginRight: 8 }}
    >
      <path d="M20 13c0 5-3.5 7.5-7.66 8.95a1 1 0 0 1-.67-.01C7.5 20.5 4 18 4 13V6a1 1 0 0 1 1-1c2 0 4.5-1.2 6.24-2.72a1.17 1.17 0 0 1 1.52 0C14.51 3.81 17 5 19 5a1 1 0 0 1 1 1z" />
      <path d="M12 8v4" />
      <path d="M12 16h.01" />
    </svg>
  );
}

export function StopScreen({ fatal }: { fatal: StoreFatal }) {
  const { message } = App.useApp();
  const copyTarget = fatal.dataDir || fatal.dbPath;
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(copyTarget);
      message.success("已复制");
    } catch {
      message.error("复制失败，请手动选中文字复制");
    }
  };
  return (
    <div style={{ minHeight: "100vh", background: COLORS.bg, display: "flex", alignItems: "center", justifyContent: "center", overflow: "auto" }}>
      <div
        data-testid="stop-screen"
        style={{ maxWidth: 720, width: "100%", background: COLORS.panel, border: `1px solid ${COLORS.line}`, borderRadius: 12, padding: 32, margin: 24 }}
      >
        <Typography.Title level={3} style={{ color: COLORS.danger, marginTop: 0 }}>
          <ShieldAlertIcon size={26} />
          本地数据库无法打开，已停止运行
        </Typography.Title>
        <p>
          为避免你的标书数据丢失，应用已<b>主动停下</b>，不会在这种状态下继续写入 —— 否则你今天写的内容看起来保存成功，实际一个字都没落到磁盘上。
        </p>
        <Alert
          type="error"
          message="失败原因"
          description={<div data-selectable="true" style={{ wordBreak: "break-all", fontSize: 13 }}>{fatal.message}</div>}
          style={{ marginBottom: 16 }}
        />
        {fatal.backups.length > 0 ? (
          <Alert
            type="success"
            icon={<DatabaseOutlined />}
            showIcon
            message="你的数据还在"
            description={
              <div data-selectable="true">
                <div>升级前已自动备份，以下文件就在数据目录里（新→旧）：</div>
                <ul data-testid="backup-list" style={{ margin: "4px 0 0", paddingLeft: 20 }}>
                  {fatal.backups.map((b) => (
                    <li key={b} style={{ wordBreak: "break-all" }}>{b}</li>
                  ))}
                </ul>
              </div>
            }
            style={{ marginBottom: 16 }}
          />
        ) : (
          <Alert
            type="warning"
            showIcon
            message="本次没有自动备份"
            description="本次启动未进入结构升级阶段（或数据库文件本身尚未建立），因此没有生成升级前副本。数据库文件若存在，内容未被本次启动改动过。"
            style={{ marginBottom: 16 }}
          />
        )}
        <div style={{ fontWeight: 600 }}>接下来可以做的：</div>
        <ol style={{ paddingLeft: 20 }}>
          <li>先把下面这个目录整个复制一份到别处（这一步最重要，别跳过）。</li>
          <li>确认该磁盘还有剩余空间，然后重新打开应用再试一次。</li>
          {/* A copy put in place while the old -wal/-shm files remain would be mixed with their pages. */}
          <li>仍然失败的话，先完全退出应用，删除（或移走）数据目录里与数据库同名、以 -wal 和 -shm 结尾的两个文件，再把备份文件改名成数据库文件名，即可回到升级前的状态。</li>
        </ol>
        <div data-selectable="true" style={{ fontSize: 13 }}>
          <div>
            数据目录：<code>{fatal.dataDir || "（未知）"}</code>{" "}
            <Button size="small" icon={<CopyOutlined />} onClick={copy} disabled={!copyTarget}>
              复制
            </Button>
          </div>
          <div style={{ marginTop: 4 }}>
            数据库文件：<code>{fatal.dbPath || "（未知）"}</code>
          </div>
        </div>
      </div>
    </div>
  );
}
