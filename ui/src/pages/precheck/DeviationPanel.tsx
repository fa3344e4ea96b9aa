import { StarFilled, TableOutlined } from "@ant-design/icons";
import { Alert, App, Button, Card, Col, Empty, Form, Input, InputNumber, Row, Segmented, Select, Space, Statistic, Switch, Table, Tag } from "antd";
import { useCallback, useEffect, useMemo, useState } from "react";
import { bidApi, tenderApi } from "../../api";
import { NoProjectHint } from "../../NoProjectHint";
import { RecordFormDialog, useRecordDialog } from "../../shared/RecordDialog";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { useProject } from "../../stores/ProjectProvider";
import { COLORS } from "../../theme";
import { deviationCounts, deviationFormValues, deviationInput, DEV_LISTS, importToast, isPending, matchesVerdict, starBatchQuestion, verdictOf, VERDICTS, type DeviationForm, type DeviationRow } from "./logic";
import { PanelHeader, type PanelProps } from "./panel";

// Rows of the deviation table drawn at once.
const DEVIATION_PAGE = 50;

interface ImportResult {
  inserted?: number;
  removed?: number;
  uncovered?: string[];
  unusableLayer?: boolean;
  notes?: string[];
}

export function DeviationPanel({ embedded, onChanged }: PanelProps) {
  const { modal, message } = App.useApp();
  const { projects, projectId, ready } = useProject();
  const [dtype, setDtype] = useState<string>("technical");
  const [rows, setRows] = useState<DeviationRow[]>([]);
  const [parseCount, setParseCount] = useState(0);
  const [uncovered, setUncovered] = useState<string[]>([]);
  const [unusableLayer, setUnusableLayer] = useState(false);
  const [notes, setNotes] = useState<string[]>([]);
  const [selected, setSelected] = useState<number[]>([]);
  const editing = useRecordDialog<DeviationRow>();
  const [hideOtherPending, setHideOtherPending] = useState(false);
  const load = useGuardedCall();
  const act = useGuardedCall();
  const list = DEV_LISTS.find((l) => l.value === dtype) ?? DEV_LISTS[0];

  const reload = useCallback(async () => {
    if (projectId == null) {
      setRows([]);
      return;
    }
    const r = await load.run(() => bidApi.deviationList(projectId, dtype) as Promise<DeviationRow[]>, { errorPrefix: "加载偏离表失败" });
    if (r) setRows(r);
    return r;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId, dtype]);

  useEffect(() => {
    setSelected([]);
    setNotes([]);
    setRows([]);
    void reload();
  }, [reload]);

  useEffect(() => {
    setParseCount(0);
    if (projectId == null) return;
    void act.run(() => tenderApi.listParseResults(projectId) as Promise<unknown[]>).then((r) => setParseCount(Array.isArray(r) ? r.length : 0));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId]);

  const c = useMemo(() => deviationCounts(rows), [rows]);
  const importFirst = rows.length === 0 && parseCount > 0;
  const changed = () => {
    void reload();
    onChanged?.();
  };

  const applyImport = (r: ImportResult) => {
    setUncovered(r.uncovered ?? []);
    setUnusableLayer(!!r.unusableLayer);
    setNotes(r.notes ?? []);
  };

  const doImport = async () => {
    if (projectId == null) return;
    const r = await act.run(() => bidApi.deviationImport(projectId, dtype) as Promise<ImportResult>, { errorPrefix: "导入失败" });
    if (!r) return;
    const before = rows.length;
    applyImport(r);
    const after = await reload();
    onChanged?.();
    const n = r.inserted ?? 0;
    message.success(importToast(n, after ? after.length - before : n));
  };

  const doRebuild = () =>
    modal.confirm({
      title: "按新口径重建本页？",
      content: "会删除本页所有「待应答、投标响应为空、没填材料页」的行（包括手工新增但还没填应答的行），再从招标文件重新导入。填过应答、判过定或填过材料页的行全部保留。",
      okText: "重建",
      cancelText: "取消",
      onOk: async () => {
        if (projectId == null) return;
        const r = await act.run(() => bidApi.deviationRebuild(projectId, dtype) as Promise<ImportResult>, { errorPrefix: "重建失败" });
        if (!r) return;
        message.success(`已删除 ${r.removed ?? 0} 条空行，新导入 ${r.inserted ?? 0} 条`);
        applyImport(r);
        setSelected([]);
        changed();
      },
    });

  const batch = async (result: "none" | "pending") => {
    const ids = [...selected];
    const send = async () => {
      const r = await act.run(() => bidApi.deviationBatchSet(ids, result) as Promise<unknown>, { errorPrefix: "批量操作失败" });
      if (r === undefined) return;
      const count = typeof r === "number" ? r : ((r as { count?: number; updated?: number })?.count ?? (r as { updated?: number })?.updated ?? ids.length);
      message.success(result === "none" ? `已将 ${count} 条判为无偏离` : `已将 ${count} 条撤回为待应答`);
      setSelected([]);
      changed();
    };
    const q = result === "none" ? starBatchQuestion(rows, ids) : null;
    if (q) modal.confirm({ title: "确认批量判定", content: q, okText: "确认", cancelText: "取消", onOk: send });
    else await send();
  };

  // Writes only the row this opening of the dialog was for.
  const save = async (v: DeviationForm, row: DeviationRow | null) => {
    if (projectId == null) return false;
    const input = deviationInput(dtype, v);
    const ok = await act.run(async () => {
      if (row) await bidApi.deviationUpdate(row.id, input);
      else await bidApi.deviationCreate(projectId, input);
      return true;
    }, { errorPrefix: "保存失败" });
    if (!ok) return false;
    message.success(row ? "已更新" : "已新建");
    changed();
    return true;
  };

  const remove = (row: DeviationRow) =>
    modal.confirm({
      title: "删除该偏离条目？",
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: async () => {
        const ok = await act.run(async () => {
          await bidApi.deviationDelete(row.id);
          return true;
        }, { errorPrefix: "删除失败" });
        if (!ok) return;
        message.success("已删除");
        changed();
      },
    });

  if (!embedded && ready && projects.length === 0)
    return <NoProjectHint hint="还没有招标项目。偏离表按项目归档，请先在「招标项目」新建项目" />;

  const stat = (title: string, value: number, color: string, hint: string) => (
    <Col span={6}>
      <Card size="small">
        <Statistic title={title} value={value} valueStyle={{ fontSize: 22, color: value > 0 ? color : undefined }} />
        <div style={{ fontSize: 12, color: COLORS.mute }}>{hint}</div>
      </Card>
    </Col>
  );
  const otherPending = c.pending - c.starPending;
  const noProject = projectId == null;

  return (
    <div style={{ padding: embedded ? 0 : 16 }} data-testid="deviation-panel">
      <PanelHeader
        embedded={embedded}
        title="偏离表"
        icon={<TableOutlined />}
        description={list.desc}
        selectWidth={200}
        placeholder="项目"
        right={
          <Segmented
            data-doc="dev-tabs"
            value={dtype}
            onChange={(v) => setDtype(String(v))}
            options={DEV_LISTS.map((l) => ({ value: l.value, label: l.label }))}
          />
        }
      />
      {rows.length > 0 && (
        <Row gutter={12} style={{ marginBottom: 12 }} data-doc="dev-stats">
          {stat("正偏离", c.positive, COLORS.success, "优于招标要求")}
          {stat("无偏离", c.none, COLORS.mute, "完全响应")}
          {stat("负偏离", c.negative, COLORS.danger, "低于招标要求，需说明理由")}
          {stat("★ 条款", c.star, COLORS.warning, `其中负偏离 ${c.starNegative} 条（废标级）`)}
        </Row>
      )}
      <Space direction="vertical" style={{ width: "100%", marginBottom: 12 }}>
        {uncovered.length > 0 && (
          <Alert
            type="warning"
            showIcon
            closable
            onClose={() => setUncovered([])}
            message="本表的来源解析未覆盖全部原文页"
            description={
              <div>
                {unusableLayer ? "下列页面没有文字层或文字层无法使用，" : "下列页面没有文字层（疑似扫描件），"}其中的招标要求<b>不在</b>本表中。可到「解析结果」页用 AI 识别这些页后重新解析，或人工核对原文补齐：
                <ul style={{ margin: 0 }}>
                  {uncovered.map((p, i) => (
                    <li key={i}>{p}</li>
                  ))}
                </ul>
              </div>
            }
          />
        )}
        {notes.length > 0 && (
          <Alert type="warning" showIcon closable onClose={() => setNotes([])} message={<span style={{ whiteSpace: "pre-wrap" }}>{notes.join("\n")}</span>} />
        )}
        {c.starPending > 0 && (
          <Alert
            type="error"
            showIcon
            data-testid="star-pending-alert"
            message={`${c.starPending} 项 ★条款尚未应答，导出将被阻断`}
            description="★ 条款是招标文件的实质性要求，未做偏离判定不得导出成稿——导出的偏离说明表会如实标注「待应答」，不会替你声明「无偏离」。请逐条填写投标响应并选定判定。"
          />
        )}
        {otherPending > 0 && !hideOtherPending && (
          <Alert
            type="warning"
            showIcon
            closable
            onClose={() => setHideOtherPending(true)}
            message={`还有 ${otherPending} 项条款待应答`}
            description="待应答条目会以「待应答」进入导出的偏离说明表，并计入导出降级清单。"
          />
        )}
        {c.starNegative > 0 && (
          <Alert
            type="error"
            showIcon
            message={`致命告警：存在 ${c.starNegative} 项 ★条款负偏离（废标级）`}
            description="★ 条款为招标文件实质性要求，出现负偏离将被作废标处理，请立即调整应答或材料。"
          />
        )}
      </Space>
      <Card size="small">
        <Space wrap style={{ marginBottom: 12 }}>
          <Button type={importFirst ? "default" : "primary"} disabled={noProject} onClick={editing.openNew}>
            新增偏离条目
          </Button>
          <Button data-doc="dev-import" type={importFirst ? "primary" : "default"} disabled={noProject || parseCount === 0} loading={act.loading} onClick={doImport}>
            从招标文件导入条款
          </Button>
          {rows.length > 0 && (
            <Button disabled={noProject || parseCount === 0} onClick={doRebuild}>
              按新口径重建
            </Button>
          )}
          {selected.length > 0 && (
            <>
              <Button data-doc="dev-batch-none" onClick={() => void batch("none")}>{`选中 ${selected.length} 条判为无偏离`}</Button>
              <Button onClick={() => void batch("pending")}>撤回为待应答</Button>
            </>
          )}
        </Space>
        <Table<DeviationRow>
          rowKey="id"
          size="small"
          // A tender's parameter list can run to hundreds of clauses: drawn a page at a time.
          pagination={{ pageSize: DEVIATION_PAGE, hideOnSinglePage: true, showSizeChanger: false, size: "small", showTotal: (t) => `共 ${t} 条` }}
          scroll={{ x: 760 }}
          loading={load.loading}
          dataSource={rows}
          rowSelection={{ selectedRowKeys: selected, onChange: (keys) => setSelected(keys.map(Number)) }}
          locale={{
            emptyText: importFirst ? (
              <Empty description="招标文件已解析，可以一键把本页条款导进来逐条应答，不必手工敲">
                <Button type="primary" loading={act.loading} onClick={doImport}>
                  一键导入招标条款
                </Button>
              </Empty>
            ) : (
              <Empty description={parseCount === 0 ? "暂无偏离条目。先到「解析结果」解析招标文件，就能一键导入条款" : "暂无偏离条目"} />
            ),
          }}
          columns={[
            {
              title: "招标要求",
              dataIndex: "tenderClause",
              render: (t: string, r) =>
                r.isStar === 1 ? (
                  <span style={{ fontWeight: 600, color: "#a8071a" }}>
                    <StarFilled style={{ color: COLORS.danger, fontSize: 11, marginRight: 4 }} />
                    {t || "—"}
                  </span>
                ) : (
                  t || "—"
                ),
            },
            {
              title: "投标响应",
              dataIndex: "bidResponse",
              render: (t: string) => (t ? t : <span style={{ color: COLORS.muteLight }}>待填</span>),
            },
            {
              title: "偏离判定",
              dataIndex: "result",
              width: 100,
              filters: VERDICTS.map((v) => ({ text: v.label, value: v.value })),
              onFilter: (value, r) => matchesVerdict(String(value), r.result),
              render: (v: string) => {
                const d = isPending(v) ? VERDICTS[0] : verdictOf(v);
                return <Tag color={d.color}>{d.label}</Tag>;
              },
            },
            {
              title: "材料页",
              dataIndex: "materialPage",
              width: 80,
              align: "center",
              render: (p: number | null) => (p ? `P.${p}` : "—"),
            },
            {
              title: "操作",
              width: 148,
              render: (_, r) => (
                <Space>
                  <a onClick={() => editing.openEdit(r)}>编辑</a>
                  <a style={{ color: COLORS.danger }} onClick={() => remove(r)}>
                    删除
                  </a>
                </Space>
              ),
            },
          ]}
        />
      </Card>
      <RecordFormDialog<DeviationRow, DeviationForm>
        key={editing.seq}
        dialog={editing}
        title={(row) => (row ? "编辑偏离条目" : "新增偏离条目")}
        width={600}
        values={deviationFormValues}
        onSave={save}
        formProps={{ requiredMark: "optional" }}
      >
        <Form.Item name="tenderClause" label="招标要求 / 条款" rules={[{ required: true, message: "请输入招标条款" }]}>
          <Input.TextArea rows={2} />
        </Form.Item>
        <Form.Item name="bidResponse" label="投标响应">
          <Input.TextArea rows={2} placeholder="对该条款的应答情况" />
        </Form.Item>
        <Row gutter={12}>
          <Col span={8}>
            <Form.Item name="result" label="偏离判定" rules={[{ required: true }]}>
              <Select options={VERDICTS.map((v) => ({ value: v.value, label: v.label }))} />
            </Form.Item>
          </Col>
          <Col span={8}>
            <Form.Item name="materialPage" label="证明材料页码">
              <InputNumber min={1} placeholder="如 12" style={{ width: "100%" }} />
            </Form.Item>
          </Col>
          <Col span={8}>
            <Form.Item name="isStar" label="★ 实质性条款" valuePropName="checked">
              <Switch checkedChildren="★" unCheckedChildren="否" />
            </Form.Item>
          </Col>
        </Row>
      </RecordFormDialog>
    </div>
  );
}
export default DeviationPanel;
