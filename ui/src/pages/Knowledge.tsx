import { DatabaseOutlined, FileTextOutlined, ReloadOutlined, UploadOutlined } from "@ant-design/icons";
import { Alert, App, Button, Card, Col, Input, Progress, Row, Space, Statistic, Table, Tag, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useState } from "react";
import { Link } from "react-router-dom";
import { byokApi } from "../byok";
import { isDesktop, kbApi, openDialog } from "../api";
import { CompanyOwnerSelect, useCompanies } from "../shared/CompanyOwnerSelect";
import { ErrorAlert } from "../shared/ErrorAlert";
import { filterByExt } from "../shared/types";
import { useFileDrop } from "../shared/useFileDrop";
import { useGuardedCall } from "../shared/useGuardedCall";
import { kbJobStore, useKbJobs } from "../stores/kbJobStore";
import { COLORS } from "../theme";
import { useMounted } from "../useMounted";
import { docName, docState, hitSource, KB_EXTS, scoreTag, toRebuild } from "./knowledge/logic";

interface KbDoc {
  id: number;
  name: string;
  filePath: string;
  status: string;
  chunkCount: number;
  companyId: number | null;
}
interface IndexStatus {
  embedReady: boolean;
  embedBlocker: string;
  embedModel: string;
  index: { current: number; chunks: number; stale: number; missing: number; models: string[] };
}
interface Hit {
  chunkId: number;
  docName: string;
  seq: number;
  content: string;
  score: number;
  sectionPath: string;
  source: string;
}
interface SearchResult {
  hits: Hit[];
  keywordHits: number;
  skippedModel: number;
  skippedDim: number;
}

export default function Knowledge() {
  const { message, modal } = App.useApp();
  const mounted = useMounted();
  const guard = useGuardedCall();
  const kb = useKbJobs();
  const { companies, multi } = useCompanies();
  const [docs, setDocs] = useState<KbDoc[]>([]);
  const [status, setStatus] = useState<IndexStatus | null>(null);
  const [query, setQuery] = useState("");
  const [result, setResult] = useState<SearchResult | null>(null);
  const [searching, setSearching] = useState(false);
  const [searchErr, setSearchErr] = useState<string | null>(null);
  const [testing, setTesting] = useState(false);
  const [testOk, setTestOk] = useState<string | null>(null);
  const [testErr, setTestErr] = useState<string | null>(null);
  const [owner, setOwner] = useState<number | null>(null);

  const load = useCallback(async () => {
    if (!isDesktop()) return;
    const d = (await guard.run(() => kbApi.listDocs(), { errorPrefix: "加载知识库失败" })) as KbDoc[] | undefined;
    const s = (await guard.run(() => kbApi.indexStatus())) as IndexStatus | undefined;
    if (!mounted.current) return;
    if (d) setDocs(d);
    if (s) setStatus(s);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    load();
  }, [load, kb.settleSeq]);

  const embedReady = !!status?.embedReady;
  const rebuildN = toRebuild(status?.index, embedReady);
  const chunks = docs.reduce((n, d) => n + (d.chunkCount ?? 0), 0);

  // An import whose embedding takes many paid calls asks first (the back end says what it costs).
  const confirmCost = (question: string) =>
    new Promise<boolean>((resolve) =>
      modal.confirm({
        width: 520,
        title: "这份文档比较大，向量化要花一些额度",
        content: (
          <div data-doc="kb-cost-confirm">
            <p>{question}</p>
          </div>
        ),
        okText: "入库并向量化",
        cancelText: "先不入库",
        onOk: () => resolve(true),
        onCancel: () => resolve(false),
      }),
    );

  const upload = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端选择文件");
      return;
    }
    const p = await openDialog({ filters: [{ name: "知识文档", extensions: [...KB_EXTS] }] });
    if (!p) return;
    kbJobStore.upload(Array.isArray(p) ? p : [p], owner, confirmCost);
  };

  const hovered = useFileDrop((zone, paths) => {
    if (zone !== "kb-doc") return;
    const { ok, rejected } = filterByExt(paths, KB_EXTS);
    if (rejected > 0) message.warning(`${rejected} 个文件格式不支持，已忽略（知识库支持 .pdf / .ofd / .docx / .doc / .txt / .md）`);
    if (ok.length > 0) kbJobStore.upload(ok, owner, confirmCost);
  });

  const setDocOwner = async (d: KbDoc, companyId: number | null) => {
    const r = await guard.run(() => kbApi.setDocCompany(d.id, companyId), { errorPrefix: "修改归属失败" });
    if (r !== undefined) load();
  };

  const remove = (d: KbDoc) =>
    modal.confirm({
      title: "删除这份知识文档？",
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      content: (
        <div>
          <b>{docName(d)}</b>
          <div>
            将一并删除它的 {d.chunkCount} 个切片与已建的向量索引，<b>不可撤销</b>； 要恢复只能重新上传并重新切片、重新消耗一次嵌入额度。
          </div>
        </div>
      ),
      onOk: async () => {
        const r = await guard.run(() => kbApi.deleteDoc(d.id), { errorPrefix: "删除失败" });
        if (r === undefined) return;
        message.success("已删除");
        load();
      },
    });

  const search = async () => {
    const q = query.trim();
    if (!q) return;
    setSearching(true);
    try {
      const r = (await kbApi.search(q, 5)) as SearchResult;
      setResult(r);
      setSearchErr(null);
    } catch (e) {
      setResult(null);
      setSearchErr((e as Error).message);
    } finally {
      setSearching(false);
    }
  };

  const retest = async () => {
    setTesting(true);
    setTestOk(null);
    setTestErr(null);
    try {
      const t = await byokApi.testEmbedding();
      setTestOk(typeof t === "string" && t ? t : "嵌入服务连通");
      load();
    } catch (e) {
      setTestErr(`检测失败：${(e as Error).message}`);
    } finally {
      setTesting(false);
    }
  };

  const prog = kb.progress as Record<string, unknown> | undefined;
  const others = (status?.index.models ?? []).filter((m) => m && m !== status?.embedModel);

  const columns = [
    {
      title: "文档",
      key: "name",
      ellipsis: true,
      render: (_: unknown, d: KbDoc) => (
        <Tooltip title={d.filePath}>
          <span data-doc="kb-doc-name">
            <FileTextOutlined style={{ marginRight: 6, color: COLORS.mute }} />
            {docName(d)}
          </span>
        </Tooltip>
      ),
    },
    {
      title: "状态",
      dataIndex: "status",
      width: 110,
      render: (s: string) => <Tag color={docState(s).color}>{docState(s).label}</Tag>,
    },
    ...(multi
      ? [
          {
            title: "归属",
            key: "owner",
            width: 180,
            render: (_: unknown, d: KbDoc) => (
              <CompanyOwnerSelect size="small" style={{ width: 160 }} companies={companies} value={d.companyId} onChange={(v) => setDocOwner(d, v)} />
            ),
          },
        ]
      : []),
    { title: "段落数", dataIndex: "chunkCount", width: 90, align: "right" as const },
    {
      title: "操作",
      key: "ops",
      width: 120,
      align: "center" as const,
      render: (_: unknown, d: KbDoc) => (
        <Space>
          <Tooltip title={embedReady ? "用当前嵌入模型重建这篇的索引" : "需先配置可用的嵌入服务"}>
            <Button
              size="small"
              type="text"
              icon={<ReloadOutlined />}
              disabled={!embedReady || kb.rebuilding}
              onClick={() => kbJobStore.rebuild({ id: d.id, name: docName(d) })}
              aria-label="重建"
            />
          </Tooltip>
          <Tooltip title="删除这份文档及其全部切片">
            <Typography.Link type="danger" onClick={() => remove(d)}>
              删除
            </Typography.Link>
          </Tooltip>
        </Space>
      ),
    },
  ];

  const hits = result?.hits ?? [];
  const skipped = (result?.skippedModel ?? 0) + (result?.skippedDim ?? 0);

  return (
    <div style={{ padding: 24, display: "flex", flexDirection: "column", gap: 16 }}>
      <div style={{ display: "flex", justifyContent: "space-between", alignItems: "flex-start", gap: 16 }}>
        <div>
          <Typography.Title level={4} style={{ margin: 0 }}>
            <DatabaseOutlined /> 知识库
          </Typography.Title>
          <Typography.Text type="secondary">把公司的技术方案、产品资料存进来；写标书时 AI 会找出其中最相关的段落作为依据，少编造。</Typography.Text>
        </div>
        <Space wrap>
          {rebuildN > 0 && (
            <Tooltip title="换过嵌入模型后旧索引无法参与检索，需要重新建立">
              <Button loading={kb.rebuilding} disabled={!embedReady} onClick={() => kbJobStore.rebuild()} data-doc="kb-rebuild">
                重建索引（{rebuildN} 段）
              </Button>
            </Tooltip>
          )}
          {kb.rebuilding && (
            <Button danger onClick={() => kbJobStore.stopRebuild()} data-doc="kb-stop">
              停止
            </Button>
          )}
          {multi && (
            <Tooltip title="通用资料写任何企业的标书都会用到；归某家企业的只在那家投标时用">
              <Space size={4}>
                上传到
                <CompanyOwnerSelect style={{ width: 180 }} companies={companies} value={owner} onChange={setOwner} />
              </Space>
            </Tooltip>
          )}
          <Button type="primary" icon={<UploadOutlined />} loading={kb.uploading} onClick={upload} data-doc="kb-upload">
            上传文档
          </Button>
        </Space>
      </div>

      {status && !embedReady && (
        <Alert
          type="warning"
          showIcon
          data-doc="kb-embed-banner"
          message="当前模型服务不支持向量检索，知识库仅做关键词匹配"
          description={
            <div>
              {status.embedBlocker}
              <br />
              现在检索与写标书时只能按<b>字面</b>匹配段落（含查询词才能找到）， 找不到"意思相近但用词不同"的内容。配好嵌入服务后请点右上角<b>「重建索引」</b>。
              <Link to="/settings?tab=model">去「系统设置 · AI 模型 · 嵌入服务」配置 →</Link>
              <div style={{ marginTop: 8 }}>
                <Space>
                  <Button size="small" loading={testing} onClick={retest}>
                    重新检测嵌入服务
                  </Button>
                  {testErr && <span style={{ color: COLORS.danger }}>{testErr}</span>}
                  {testOk && <span style={{ color: COLORS.success }}>{testOk}</span>}
                </Space>
              </div>
            </div>
          }
        />
      )}
      {status && embedReady && status.index.stale > 0 && (
        <Alert
          type="warning"
          showIcon
          message={`有 ${status.index.stale} 段索引是用其它嵌入模型建的，暂时不参与检索`}
          description={
            <span>
              当前嵌入模型是 <code>{status.embedModel}</code>，而这些段落的索引来自{others.length > 0 ? others.map((m) => ` ${m}`).join("、") : "未知模型"}
              。不同模型的向量不可比较，直接混用会得到看似正常实则无意义的结果，因此已排除在检索之外。 点右上角<b>「重建索引」</b>用当前模型重新建立即可。
            </span>
          }
        />
      )}
      {kb.rebuilding && prog && (
        <Card size="small">
          <div style={{ display: "flex", justifyContent: "space-between" }}>
            <span>
              {String(prog.message || "正在重建索引…")}
              {Number(prog.docTotal) > 0 &&
                `（第 ${prog.docIndex}/${prog.docTotal} 篇${Number(prog.chunkTotal) > 0 ? ` · ${prog.chunkDone}/${prog.chunkTotal} 段` : ""}）`}
            </span>
            {prog.model ? <Typography.Text type="secondary">模型 {String(prog.model)}</Typography.Text> : null}
          </div>
          <Progress percent={Math.round(Number(prog.percent ?? 0))} status={prog.phase === "failed" ? "exception" : "active"} />
        </Card>
      )}
      <ErrorAlert title="重建索引失败" message={kb.rebuildErr} onClose={() => kbJobStore.clearRebuildErr()} />
      <Alert
        type="info"
        showIcon
        message="文档存在本机，但建立索引与检索会调用您配置的模型服务商"
        description={
          <span>
            文档内容与索引都保存在本机数据库，匹配计算也在本机完成。但把文档拆成段落后<b>建立索引</b>、 以及每次<b>按意思检索</b>，都需要调用您在「系统设置 · AI
            模型」配置的嵌入服务 —— 这一步会把 对应的文字片段发送给该服务商。未配置嵌入服务时，文档只入库不建索引，检索退化为本机关键词匹配，不会发出任何内容。{" "}
            <Tooltip title="实现细节：段落向量以 f32 数组存于本机 SQLite（记录模型名与维度）；关键词走 SQLite FTS5 trigram 索引；两路结果用 RRF 融合。检索计算全在本机。">
              <span style={{ borderBottom: "1px dotted", cursor: "help" }}>技术细节</span>
            </Tooltip>
          </span>
        }
      />
      <Row gutter={16} data-doc="kb-stats">
        <Col span={6}>
          <Card size="small">
            <Statistic title="文档总数" value={docs.length} suffix="篇" />
          </Card>
        </Col>
        <Col span={6}>
          <Card size="small">
            <Statistic title="段落总数" value={chunks} />
          </Card>
        </Col>
        <Col span={6}>
          <Card size="small">
            <Statistic
              title="可参与语义检索"
              value={status?.index.current ?? 0}
              suffix={`/ ${status?.index.chunks ?? 0} 段`}
              valueStyle={(status?.index.current ?? 0) > 0 ? { color: COLORS.success } : undefined}
            />
          </Card>
        </Col>
        <Col span={6}>
          <Card size="small">
            <Statistic title="待建 / 待重建" value={rebuildN} suffix="段" valueStyle={rebuildN > 0 ? { color: COLORS.warning } : undefined} />
          </Card>
        </Col>
      </Row>
      <Row gutter={16}>
        <Col span={9}>
          <Card
            data-doc="kb-search"
            title={
              <Space>
                检索测试
                {!embedReady && <Tag color="orange">仅关键词</Tag>}
              </Space>
            }
          >
            <Input.Search
              value={query}
              onChange={(e) => setQuery(e.target.value)}
              enterButton="检索"
              loading={searching}
              onSearch={search}
              placeholder={embedReady ? "输入一句话，按意思找出最相关的段落" : "输入关键词（当前只能按字面匹配）"}
            />
            <ErrorAlert type="warning" title="检索失败" message={searchErr} onClose={() => setSearchErr(null)} className="mt-2" />
            {result && (
              <div style={{ marginTop: 12 }} data-doc="kb-results">
                {hits.length > 0 ? (
                  <div style={{ marginBottom: 8 }}>
                    找到 {hits.length} 个相关段落（按相关度排序）
                    {result.keywordHits > 0 && `；关键词命中 ${result.keywordHits} 段`}
                    {skipped > 0 && <span style={{ color: COLORS.warningInk }}>；已跳过 {skipped} 段旧模型索引</span>}
                  </div>
                ) : (
                  <Typography.Text type="secondary">
                    {embedReady ? "没找到相关段落（知识库可能还没有建好索引的文档）" : "没找到含该关键词的段落（当前只能按字面匹配）"}
                  </Typography.Text>
                )}
                {hits.map((h) => {
                  const src = hitSource(h.source);
                  const sc = scoreTag(h.score);
                  return (
                    <div key={h.chunkId} style={{ borderTop: `1px solid ${COLORS.lineSoft}`, padding: "8px 0" }} data-doc="kb-hit">
                      <Space size={4} wrap>
                        <Tooltip title={`${h.docName}${h.sectionPath ? ` · ${h.sectionPath}` : ""}`}>
                          <b>
                            {h.docName}
                            {h.sectionPath ? ` · ${h.sectionPath}` : ""} · 第 {h.seq + 1} 段
                          </b>
                        </Tooltip>
                        <Tooltip title={src.tip}>
                          <Tag color={src.color}>{src.label}</Tag>
                        </Tooltip>
                        {sc && (
                          <Tag color={sc.color} data-doc="kb-score">
                            {sc.text}
                          </Tag>
                        )}
                      </Space>
                      <Typography.Paragraph ellipsis={{ rows: 3 }} style={{ marginBottom: 0 }}>
                        {h.content}
                      </Typography.Paragraph>
                    </div>
                  );
                })}
              </div>
            )}
          </Card>
        </Col>
        <Col span={15}>
          <Card
            data-doc="kb-docs"
            data-drop-zone="kb-doc"
            title="知识文档"
            extra={<Typography.Text type="secondary">可把文件拖到此处入库</Typography.Text>}
            style={hovered === "kb-doc" ? { outline: `2px dashed ${COLORS.primary}`, outlineOffset: 2, background: COLORS.primaryWash } : undefined}
          >
            <Table<KbDoc>
              rowKey="id"
              pagination={false}
              loading={guard.loading}
              dataSource={docs}
              columns={columns}
              locale={{ emptyText: "暂无文档，点击右上角「上传文档」，或把文件直接拖到这张卡片上" }}
            />
          </Card>
        </Col>
      </Row>
    </div>
  );
}
