import { ExportOutlined, ImportOutlined } from "@ant-design/icons";
import { Alert, App, Button, Input, Modal, Radio, Space, Tooltip, Typography } from "antd";
import { useEffect, useRef, useState } from "react";
import { byokApi } from "../../byok";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { COLORS } from "../../theme";
import {
  presetValues,
  profileErrorText,
  profileImportNotes,
  profileItemLine,
  type ModelForm,
  type ProfileItem,
  type ProfileParse,
  type ProviderEntry,
} from "./modelLogic";

const PLACEHOLDER =
  '{"kind":"ai.profile","version":1,"data":{"provider":"deepseek","baseURL":"https://api.deepseek.com/v1","apiKey":"sk-…","model":"deepseek-flash"}}';

/** "粘贴导入": a pasted ai.profile fills the form; nothing is saved here. */
export function ProfileImport({ catalogue, onFill }: {
  catalogue: ProviderEntry[];
  onFill: (patch: Partial<ModelForm>, preset: ProviderEntry | undefined, notes: string[]) => void;
}) {
  const { message } = App.useApp();
  const { run } = useGuardedCall();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const [parsed, setParsed] = useState<ProfileParse | null>(null);
  const [choice, setChoice] = useState(0);
  const seq = useRef(0);

  const close = () => {
    // The pasted text may hold a key: drop it with the dialog.
    setOpen(false);
    setText("");
    setParsed(null);
    setChoice(0);
  };

  const onText = async (t: string) => {
    setText(t);
    setChoice(0);
    const mine = ++seq.current;
    if (!t) {
      setParsed(null);
      return;
    }
    const r = (await run(() => byokApi.parseAiProfile(t), { errorPrefix: "识别失败" })) as ProfileParse | undefined;
    if (mine === seq.current && r) setParsed(r);
  };

  const items: ProfileItem[] = parsed?.ok ? parsed.items ?? [] : [];

  const fill = () => {
    const it = items[choice];
    if (!it) return;
    const entry = catalogue.find((e) => e.key === it.provider);
    const patch: Partial<ModelForm> = {
      ...(entry ? presetValues(entry) : {}),
      provider: it.provider,
      baseUrl: it.baseUrl ?? "",
      model: it.model ?? "",
      apiKey: it.apiKey ?? "",
    };
    onFill(patch, entry, profileImportNotes(it, !!entry));
    close();
    message.success("已填入表单，确认无误后点「保存设置」");
  };

  return (
    <>
      <Tooltip title="把别的应用分享出来的 ai.profile 粘进来，自动填好下面的表单">
        <Button icon={<ImportOutlined />} onClick={() => setOpen(true)}>
          粘贴导入
        </Button>
      </Tooltip>
      <Modal
        open={open}
        title="粘贴导入 ai.profile"
        onCancel={close}
        destroyOnClose
        footer={[
          <Button key="c" onClick={close}>
            取消
          </Button>,
          <Button key="f" type="primary" disabled={items.length === 0} onClick={fill}>
            填入表单
          </Button>,
        ]}
      >
        <Typography.Paragraph type="secondary">
          把别的应用「分享 / 导出」出来的整段内容粘到下面（支持一次分享多条的打包）。 填入后请核对，再点「保存设置」。粘贴的内容里可能带着密钥，关掉窗口即清除。
        </Typography.Paragraph>
        <Input.TextArea rows={6} value={text} placeholder={PLACEHOLDER} onChange={(e) => void onText(e.target.value)} />
        {parsed && !parsed.ok && <Alert style={{ marginTop: 12 }} type="error" showIcon message={profileErrorText(parsed)} />}
        {parsed?.ok && (
          <div style={{ marginTop: 12 }}>
            {(parsed.skipped ?? 0) > 0 && (
              <Alert
                style={{ marginBottom: 8 }}
                type="warning"
                showIcon
                message={`跳过了 ${parsed.skipped} 条设备绑定的登录态配置（OAuth），换一台机器用不了`}
              />
            )}
            <Radio.Group value={choice} onChange={(e) => setChoice(e.target.value as number)}>
              <Space direction="vertical">
                {items.map((it, i) => (
                  <Radio key={i} value={i}>
                    <div>{profileItemLine(it, catalogue)}</div>
                    <div style={{ fontSize: 12, color: COLORS.mute }}>
                      {it.baseUrl} · {it.apiKey ? "含密钥" : "不含密钥"}
                    </div>
                  </Radio>
                ))}
              </Space>
            </Radio.Group>
          </div>
        )}
      </Modal>
    </>
  );
}

/** "分享配置（不含密钥）": the saved configuration as ai.profile on the clipboard. */
export function ProfileExport() {
  const { message, modal } = App.useApp();
  const { run, loading } = useGuardedCall();
  // The kit's dialogs outlive the page that opened them: this one goes with the page.
  const shown = useRef<{ destroy: () => void } | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      shown.current?.destroy();
      shown.current = null;
    };
  }, []);
  const onExport = async () => {
    const text = (await run(() => byokApi.exportAiProfile(), { errorPrefix: "分享失败" })) as string | undefined;
    if (text === undefined) return;
    try {
      await navigator.clipboard.writeText(text);
      message.success("已复制 ai.profile 到剪贴板（不含 API Key，对方粘贴后需自行填写密钥）");
    } catch {
      if (!mounted.current) return;
      shown.current = modal.info({
        title: "请手动复制下面这段 ai.profile（不含 API Key）",
        width: 560,
        content: (
          <pre data-selectable="true" style={{ maxHeight: "16rem", overflow: "auto", whiteSpace: "pre-wrap", wordBreak: "break-all", userSelect: "text" }}>
            {text}
          </pre>
        ),
      });
    }
  };
  return (
    <Tooltip title="把已保存的配置复制成 ai.profile，给别的应用粘贴导入。不含 API Key，对方需自行填写">
      <Button icon={<ExportOutlined />} loading={loading} onClick={onExport}>
        分享配置（不含密钥）
      </Button>
    </Tooltip>
  );
}
