// The Word layout: the editor's paper view and the exported document share it.
import { Alert, Button, Card, Input, InputNumber, Radio, Select, Space, Switch, Tooltip, Typography, App } from "antd";
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { systemApi } from "../../api";
import { officeNames } from "../../shared/office";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useMounted } from "../../useMounted";
import { clipFooter, FOOTER_MAX, keepNumber, type DocLayout } from "./localLogic";

interface Preset {
  key: string;
  label: string;
  desc: string;
  layout: DocLayout;
}

interface Options {
  presets: Preset[];
  fontsCn: string[];
  fontsEn: string[];
}

const { Text } = Typography;

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div style={{ marginBottom: 12 }}>
      <div style={{ marginBottom: 4 }}>{label}</div>
      {children}
    </div>
  );
}

function fontOptions(list: string[] | undefined, current: string) {
  const names = list && list.length ? list : [current];
  return (names.includes(current) ? names : [current, ...names]).map((f) => ({ value: f, label: f }));
}

export function LayoutSection() {
  const office = officeNames();
  const { message } = App.useApp();
  const mounted = useMounted();
  const load = useGuardedCall();
  const save = useGuardedCall();
  const [layout, setLayout] = useState<DocLayout | null>(null);
  const [options, setOptions] = useState<Options | null>(null);

  const reload = useCallback(async () => {
    const r = await load.run(() => Promise.all([systemApi.docLayoutGet(), systemApi.docLayoutOptions()]) as Promise<unknown[]>);
    if (!r || !mounted.current) return;
    setLayout(r[0] as DocLayout);
    setOptions(r[1] as Options);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    reload();
  }, [reload]);

  if (!layout)
    return (
      <Card size="small" title="排版设置" data-doc="layout-card" style={{ maxWidth: "42rem" }}>
        <Text type="secondary">加载中…</Text>
      </Card>
    );

  const set = <K extends keyof DocLayout>(k: K, v: DocLayout[K]) => setLayout((l) => (l ? { ...l, [k]: v } : l));
  const num = (k: keyof DocLayout, min: number, max: number, step: number) => (
    <InputNumber
      data-layout={k}
      min={min}
      max={max}
      step={step}
      value={layout[k] as number}
      onChange={(v) => set(k, keepNumber(v as number | null, layout[k] as number) as never)}
    />
  );

  const doSave = async () => {
    const ok = await save.run(() => systemApi.docLayoutSet(layout).then(() => true), { errorPrefix: "保存失败" });
    if (!ok) return;
    await reload();
    message.success("排版设置已保存，编辑器纸张视图与 Word 导出同时生效");
  };

  return (
    <Card size="small" title="排版设置" data-doc="layout-card" style={{ maxWidth: "42rem" }}>
      {options && options.presets.length > 0 && (
        <Field label="快速套用">
          <Space wrap data-doc="layout-presets">
            {options.presets.map((p) => (
              <Tooltip key={p.key} title={p.desc}>
                <Button size="small" onClick={() => setLayout({ ...p.layout })} data-preset={p.key}>
                  {p.label}
                </Button>
              </Tooltip>
            ))}
          </Space>
        </Field>
      )}
      <Space wrap size={16}>
        <Field label="正文中文字体">
          <Select style={{ width: 160 }} value={layout.bodyFontCn} options={fontOptions(options?.fontsCn, layout.bodyFontCn)} onChange={(v) => set("bodyFontCn", v)} />
        </Field>
        <Field label="标题中文字体">
          <Select style={{ width: 160 }} value={layout.headingFontCn} options={fontOptions(options?.fontsCn, layout.headingFontCn)} onChange={(v) => set("headingFontCn", v)} />
        </Field>
        <Field label="西文字体">
          <Select style={{ width: 180 }} value={layout.fontEn} options={fontOptions(options?.fontsEn, layout.fontEn)} onChange={(v) => set("fontEn", v)} />
        </Field>
      </Space>
      <Space wrap size={16}>
        <Field label="正文字号（pt）">
          {num("bodyFontPt", 6, 36, 0.5)}
          <div>
            <Text type="secondary" style={{ fontSize: 12 }}>
              五号 10.5｜小四 12｜四号 14｜三号 16
            </Text>
          </div>
        </Field>
        <Field label="行距（倍）">{num("lineSpacing", 1, 3, 0.25)}</Field>
        <Field label="首行缩进（字符）">{num("firstLineIndentChars", 0, 4, 0.5)}</Field>
      </Space>
      <Field label="页边距（mm）">
        <Space wrap>
          上{num("marginTopMm", 5, 60, 1)}下{num("marginBottomMm", 5, 60, 1)}左{num("marginLeftMm", 5, 60, 1)}右
          {num("marginRightMm", 5, 60, 1)}
        </Space>
      </Field>
      <div style={{ display: "grid", gap: 8, marginBottom: 12 }}>
        <Space>
          <Switch size="small" checked={layout.toc} onChange={(v) => set("toc", v)} />
          封面后插入自动目录
        </Space>
        {layout.toc && (
          <Space style={{ paddingLeft: 32 }}>
            目录收录到
            <Radio.Group
              size="small"
              value={layout.tocLevels}
              onChange={(e) => set("tocLevels", e.target.value)}
              options={[
                { value: 2, label: "章（推荐）" },
                { value: 3, label: "节" },
                { value: 4, label: "小节" },
              ]}
            />
          </Space>
        )}
        <Space>
          <Switch size="small" checked={layout.chapterNewPage} onChange={(v) => set("chapterNewPage", v)} />
          每章另起一页
        </Space>
        <Space>
          <Switch size="small" checked={layout.headingNumbering} onChange={(v) => set("headingNumbering", v)} />
          标题自动多级编号（1 / 1.1 / 1.1.1）
        </Space>
        {layout.headingNumbering && (
          <Space style={{ paddingLeft: 32 }}>
            <Switch size="small" checked={layout.stripChapterPrefix} onChange={(v) => set("stripChapterPrefix", v)} />
            导出时自动去掉标题里手写的「第 N 章」
          </Space>
        )}
        <Space>
          <Switch size="small" checked={layout.factSourceAppendix} onChange={(v) => set("factSourceAppendix", v)} />
          把「事实来源对照表」印进标书（关闭时另存为自查附表，不随标书递交）
        </Space>
      </div>
      <Field label="页脚">
        <Input
          data-doc="layout-footer"
          value={layout.footerText}
          placeholder="留空 = 不要页脚"
          onChange={(e) => set("footerText", clipFooter(e.target.value))}
          count={{ max: FOOTER_MAX, strategy: (s) => Array.from(s).length, exceedFormatter: (s) => clipFooter(s) }}
        />
        <Text type="secondary" style={{ fontSize: 12 }}>
          <Text code>{"{page}"}</Text> = 当前页码、<Text code>{"{total}"}</Text>{" "}
          = 总页数，两者都是 Word 的真域（在 Word 里增删内容后会自动重算）。其余字符原样输出。<Text strong>留空则整个页脚不渲染</Text>{" "}
          —— 有的招标文件明令不得有页眉页脚。
        </Text>
      </Field>
      {layout.toc && (
        <Alert
          type="info"
          showIcon
          style={{ marginBottom: 12 }}
          data-doc="toc-note"
          message={`导出时由本机 ${office.programs} 自动生成目录页码`}
          description={`导出的是 Word 自动目录域，导出 Word / PDF 时会借本机 ${office.either} 填好条目与页码（多花几秒）。本机没装 ${office.programs} 时目录是空的，打开后按 Ctrl+A 再按 F9 即可生成；之后在 Word 里改了正文也用同样方式刷新。`}
        />
      )}
      {layout.headingNumbering && (
        <Alert
          type="warning"
          showIcon
          style={{ marginBottom: 12 }}
          message="自带编号的标题保留原编号，不再叠加自动编号"
          description={
            layout.stripChapterPrefix
              ? "已开启「导出时自动去掉手写章号」：写进 docx 时去掉章号、改用自动编号；库里的标题一个字不动，随时可关。"
              : "本产品的章节标题通常由招标文件大纲带来，本身就含「第一章 / 一、」：这样的标题导出时保留原编号、不加自动编号，只有没写编号的标题才自动编号。要全部统一成自动编号，请打开上面的「导出时自动去掉标题里手写的第 N 章」。"
          }
        />
      )}
      <Button type="primary" loading={save.loading} onClick={doSave} data-doc="layout-save">
        保存
      </Button>
      <div style={{ marginTop: 8 }}>
        <Text type="secondary" style={{ fontSize: 12 }}>
          这一份设置同时决定「标书编辑器」的纸张视图与「导出 Word」的排版 —— 编辑区所见即导出所得。
          标题字号在正文字号上按层级递增（h1 +8pt 至 h5 +1pt）。
        </Text>
      </div>
    </Card>
  );
}
