import { BookOutlined, UploadOutlined } from "@ant-design/icons";
import { Alert, App, Button, Drawer, Empty, Select, Space, Switch, Table, Tag, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useRef, useState } from "react";
import { isDesktop, openDialog } from "../api";
import { practiceApi } from "../practice";
import { useCompanies } from "../shared/CompanyOwnerSelect";
import { COLORS } from "../theme";
import { useMounted } from "../useMounted";
import { importSummary, needsExpand, practiceOwnerOptions, PRACTICE_TYPES } from "./libs/libLogic";

interface PracticeDoc {
  id: number;
  name: string;
  companyId?: number | null;
  projectKind: string;
  won: boolean;
  sensitive: string[];
  createdAt: string;
  sectionCount: number;
  usefulCount: number;
}

interface Section {
  id: number;
  ord: number;
  title: string;
  category: string;
  chars: number;
  text: string;
}

const errText = (e: unknown) => (e instanceof Error ? e.message : String(e));

export default function PracticeLib() {
  const { message, modal } = App.useApp();
  const mounted = useMounted();
  const { companies } = useCompanies();
  const [docs, setDocs] = useState<PracticeDoc[]>([]);
  const [categories, setCategories] = useState<[string, string][]>([]);
  const [kinds, setKinds] = useState<string[]>([]);
  const [target, setTarget] = useState(0);
  const [importing, setImporting] = useState(false);
  const [importError, setImportError] = useState<string[]>([]);
  const [open, setOpen] = useState<PracticeDoc | null>(null);
  const [sections, setSections] = useState<Section[]>([]);
  const [full, setFull] = useState<Record<number, string>>({});
  const opening = useRef(0);

  const reload = useCallback(async () => {
    try {
      const l = (await practiceApi.list()) as PracticeDoc[];
      if (mounted.current) setDocs(l ?? []);
    } catch (e) {
      if (mounted.current) setImportError([errText(e)]);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (!isDesktop()) return;
    reload();
    (practiceApi.categories() as Promise<[string, string][]>).then((c) => mounted.current && setCategories(c ?? []), () => undefined);
    (practiceApi.kinds() as Promise<string[]>).then((k) => mounted.current && setKinds(k ?? []), () => undefined);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (companies.length > 0 && target === 0) setTarget(companies[0].id);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [companies]);

  const ownerOptions = practiceOwnerOptions(companies);

  const doImport = async () => {
    const picked = await openDialog({ multiple: true, filters: [{ name: "技术标", extensions: PRACTICE_TYPES }] });
    const paths = picked ? (Array.isArray(picked) ? picked : [picked]) : [];
    if (paths.length === 0) return;
    setImporting(true);
    setImportError([]);
    const results: { path: string; error?: string }[] = [];
    for (const p of paths) {
      try {
        await practiceApi.import(p, target === 0 ? null : target);
        results.push({ path: p });
      } catch (e) {
        results.push({ path: p, error: errText(e) });
      }
    }
    await reload();
    if (!mounted.current) return;
    setImporting(false);
    const s = importSummary(results);
    if (s.toast) message.success(s.toast);
    setImportError(s.failures);
  };

  const save = async (doc: PracticeDoc, change: Partial<PracticeDoc>) => {
    const next: PracticeDoc = { ...doc, ...change };
    if (!next.companyId) delete next.companyId;
    try {
      const stored = (await practiceApi.update(next)) as PracticeDoc;
      if (!mounted.current) return;
      setDocs((l) => l.map((d) => (d.id === stored.id ? stored : d)));
      setOpen((o) => (o && o.id === stored.id ? stored : o));
    } catch (e) {
      message.error(`保存失败：${errText(e)}`);
    }
  };

  const openDrawer = async (doc: PracticeDoc) => {
    const mine = ++opening.current;
    setOpen(doc);
    setSections([]);
    setFull({});
    try {
      const s = (await practiceApi.sections(doc.id)) as Section[];
      // The sections of a document opened before this one are not shown under it.
      if (mounted.current && mine === opening.current) setSections(s ?? []);
    } catch (e) {
      message.error(`读取章节失败：${errText(e)}`);
    }
  };

  const expand = async (s: Section) => {
    try {
      const t = (await practiceApi.sectionText(s.id)) as string;
      if (mounted.current) setFull((f) => ({ ...f, [s.id]: t }));
    } catch (e) {
      message.error(`读取失败：${errText(e)}`);
    }
  };

  const setCategory = async (s: Section, category: string) => {
    try {
      await practiceApi.setCategory(s.id, category);
      if (!mounted.current) return;
      setSections((l) => l.map((x) => (x.id === s.id ? { ...x, category } : x)));
      reload();
    } catch (e) {
      message.error(`保存失败：${errText(e)}`);
    }
  };

  const remove = (doc: PracticeDoc) =>
    modal.confirm({
      title: "删除这份标书？",
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: async () => {
        try {
          await practiceApi.remove(doc.id);
          reload();
        } catch (e) {
          message.error(`删除失败：${errText(e)}`);
        }
      },
    });

  return (
    <div data-doc="practice-page" style={{ padding: 24 }}>
      <div style={{ display: "flex", alignItems: "flex-start", justifyContent: "space-between", gap: 16, marginBottom: 12 }}>
        <div>
          <Typography.Title level={3} style={{ margin: 0 }}>
            <BookOutlined style={{ marginRight: 8, color: COLORS.primary }} />
            施工做法库
          </Typography.Title>
          <Typography.Text type="secondary">
            导入以前写过的技术标，软件按章切开、归类。写新标书时，每一章自动取同类工程的同一章当写法样板，照着本单位的做法写。
          </Typography.Text>
        </div>
        <Space style={{ flexShrink: 0, whiteSpace: "nowrap" }}>
          导入到
          <Select style={{ minWidth: "14rem" }} value={target} options={ownerOptions} onChange={setTarget} data-doc="practice-target" />
          <Button type="primary" icon={<UploadOutlined />} loading={importing} onClick={doImport} data-doc="practice-import">
            导入技术标
          </Button>
        </Space>
      </div>
      <Alert
        type="info"
        showIcon
        style={{ marginBottom: 12 }}
        message="本单位的标书照着写，别家的只学结构"
        description="归属某家企业的标书，只在这家企业投标时用，施工工艺、组织方式、措施照着沿用；「通用参考」（别家标书、网上的公开样本）任何企业都能参考，但只学章节结构和要点、必须重新写，因为评标查重发现雷同会按串标处理。最有用的是中过标、按自己做法写的那几份。"
      />
      {importError.length > 0 && (
        <Alert
          type="error"
          showIcon
          closable
          onClose={() => setImportError([])}
          style={{ marginBottom: 12 }}
          message="有文件没导入成功"
          data-doc="practice-errors"
          description={importError.map((l, i) => (
            <div key={i}>{l}</div>
          ))}
        />
      )}
      <Table<PracticeDoc>
        data-doc="practice-table"
        rowKey="id"
        size="middle"
        pagination={false}
        dataSource={docs}
        locale={{ emptyText: <Empty description="还没有导入技术标。导入几份以前中过标的，写出来的方案才像本单位的。" /> }}
        columns={[
          { title: "标书", dataIndex: "name", render: (n: string, d) => <a onClick={() => openDrawer(d)}>{n}</a> },
          {
            title: "归属",
            width: 240,
            render: (_: unknown, d) => (
              <Select
                size="small"
                style={{ width: "100%" }}
                value={d.companyId ?? 0}
                options={ownerOptions}
                onChange={(v: number) => save(d, { companyId: v === 0 ? null : v })}
              />
            ),
          },
          {
            title: "工程类型",
            width: 140,
            render: (_: unknown, d) => (
              <Select
                size="small"
                style={{ width: "100%" }}
                value={d.projectKind || undefined}
                options={kinds.map((k) => ({ value: k, label: k }))}
                onChange={(v: string) => save(d, { projectKind: v })}
              />
            ),
          },
          {
            title: (
              <Tooltip title="中过标的优先当样板">
                <span>中过标</span>
              </Tooltip>
            ),
            width: 80,
            render: (_: unknown, d) => <Switch size="small" checked={d.won} onChange={(v) => save(d, { won: v })} />,
          },
          {
            title: "可用章节",
            width: 110,
            render: (_: unknown, d) => (
              <Tooltip title="归进技术类章节的 / 全部章节（商务、资格、报价类不参考）">
                <span data-doc="practice-useful">
                  {d.usefulCount} / {d.sectionCount}
                </span>
              </Tooltip>
            ),
          },
          {
            title: "",
            width: 120,
            render: (_: unknown, d) => (
              <Space>
                <a onClick={() => openDrawer(d)}>章节</a>
                <a style={{ color: COLORS.danger }} onClick={() => remove(d)}>
                  删除
                </a>
              </Space>
            ),
          },
        ]}
      />
      <Drawer open={open !== null} width={820} title={open?.name} destroyOnHidden onClose={() => setOpen(null)}>
        {open && (
          <div data-doc="practice-drawer">
            <Typography.Text strong>旧项目信息（写新标书时必须替换掉，生成后会检查有没有残留）</Typography.Text>
            <div>
              <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                自动识别的项目名称、地址、人名、公司名，可能有漏有错：漏了的输入后回车补上，不是的点 × 去掉。
              </Typography.Text>
            </div>
            <Select
              data-doc="practice-sensitive"
              mode="tags"
              style={{ width: "100%", margin: "8px 0 16px" }}
              tokenSeparators={["，", ","]}
              placeholder="如 滨江花园三期，张建国"
              value={open.sensitive}
              open={false}
              onChange={(v: string[]) => save(open, { sensitive: v })}
            />
            <Typography.Text strong>章节归类（{sections.length} 章）</Typography.Text>{" "}
            <Typography.Text type="secondary" style={{ fontSize: 12 }}>
              归错了直接改；商务、资格类改成「其他」就不会被参考
            </Typography.Text>
            {sections.map((s) => {
              const loaded = full[s.id] !== undefined;
              return (
                <div key={s.id} data-section={s.id} style={{ border: `1px solid ${COLORS.line}`, borderRadius: 8, padding: 10, marginTop: 8 }}>
                  <div style={{ display: "flex", alignItems: "center", gap: 8 }}>
                    <b style={{ flex: 1, minWidth: 0 }}>{s.title}</b>
                    <Tag>{s.chars} 字</Tag>
                    <Select
                      size="small"
                      style={{ width: "12rem" }}
                      virtual={false}
                      value={s.category}
                      options={categories.map(([code, label]) => ({ value: code, label }))}
                      onChange={(v: string) => setCategory(s, v)}
                    />
                  </div>
                  <div style={{ whiteSpace: "pre-wrap", fontSize: 12, color: COLORS.mute, marginTop: 6 }}>
                    {loaded ? full[s.id] : s.text}
                  </div>
                  {needsExpand(s.chars, s.text, loaded) && (
                    <a onClick={() => expand(s)} data-doc="practice-expand">
                      展开全文
                    </a>
                  )}
                </div>
              );
            })}
          </div>
        )}
      </Drawer>
    </div>
  );
}
