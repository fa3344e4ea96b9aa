import { DeleteOutlined, EditOutlined, PaperClipOutlined, PictureOutlined, PlusOutlined } from "@ant-design/icons";
import { App, Button, Card, Col, Empty, Form, Input, Row, Select, Space, Tag, Tooltip, Typography, type FormInstance } from "antd";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { isDesktop, openDialog } from "../api";
import { materialApi } from "../material";
import { CompanyOwnerSelect, ownerLabel, useCompanies } from "../shared/CompanyOwnerSelect";
import { RecordFormDialog, useRecordDialog } from "../shared/RecordDialog";
import { useFileDrop } from "../shared/useFileDrop";
import { useGuardedCall } from "../shared/useGuardedCall";
import { COLORS } from "../theme";
import { useMounted } from "../useMounted";
import {
  ATTACHMENT_TYPES,
  baseName,
  categoryCounts,
  categoryTag,
  MATERIAL_CATEGORIES,
  materialInput,
  materialSavePlan,
  pickAttachment,
  splitTags,
  visibleItems,
  type MaterialForm,
} from "./libs/libLogic";

interface Material {
  id: number;
  category: string;
  title: string;
  content: string;
  filePath: string;
  tags: string;
  companyId: number | null;
  createdAt: string;
  updatedAt: string;
}

const DROP_ZONE = "material-file";

export default function MaterialLib() {
  const { message, modal } = App.useApp();
  const mounted = useMounted();
  const list = useGuardedCall();
  const saving = useGuardedCall();
  const copying = useGuardedCall();
  const { companies, multi } = useCompanies();
  const [items, setItems] = useState<Material[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [category, setCategory] = useState("");
  const editing = useRecordDialog<Material>();
  // The form of the dialog open now; a file copied for an opening that has ended goes nowhere.
  const formRef = useRef<FormInstance<MaterialForm> | null>(null);

  const reload = useCallback(async () => {
    const r = await list.run(() => materialApi.list(null) as Promise<unknown>, { errorPrefix: "加载素材失败" });
    if (!mounted.current) return;
    if (r) setItems(r as Material[]);
    setLoaded(true);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    reload();
  }, [reload]);

  const counts = useMemo(() => categoryCounts(items), [items]);
  const shown = useMemo(() => visibleItems(items, category), [items, category]);

  const attach = async (path: string) => {
    const form = formRef.current;
    if (!form) return;
    const stored = await copying.run(() => materialApi.saveFile(path) as Promise<unknown>, { errorPrefix: "导入文件失败" });
    if (typeof stored !== "string" || !mounted.current || formRef.current !== form) return;
    form.setFieldValue("filePath", stored);
    message.success("已导入素材文件");
  };

  const choose = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端选择文件");
      return;
    }
    const p = await openDialog({ filters: [{ name: "素材", extensions: ATTACHMENT_TYPES }] });
    const path = Array.isArray(p) ? p[0] : p;
    if (path) attach(path);
  };

  const hovered = useFileDrop((zone, paths) => {
    if (zone !== DROP_ZONE || !formRef.current) return;
    const pick = pickAttachment(paths);
    if (pick.warning) message.warning(pick.warning);
    if (pick.info) message.info(pick.info);
    if (pick.path) attach(pick.path);
  });

  const valuesOf = (m: Material | null): MaterialForm =>
    m
      ? { category: m.category, title: m.title, content: m.content, filePath: m.filePath, tags: m.tags, companyId: m.companyId ?? null }
      : { category: "case", title: "", content: "", filePath: "", tags: "", companyId: null };

  const submit = async (values: MaterialForm, target: Material | null) => {
    const input = materialInput(values);
    const owner = multi ? (values.companyId ?? null) : (target?.companyId ?? null);
    const plan = materialSavePlan(target, owner);
    const ok = await saving.run(
      async () => {
        if (plan.kind === "create") await materialApi.create(input, plan.companyId);
        else if (target) {
          await materialApi.update(target.id, input);
          if (plan.setCompany) await materialApi.setCompany(target.id, owner);
        }
        return true;
      },
      { errorPrefix: "保存失败" },
    );
    if (!ok) return false;
    message.success(target ? "已更新" : "已新建");
    reload();
    return true;
  };

  const remove = (m: Material) =>
    modal.confirm({
      title: `删除素材「${m.title}」？`,
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: async () => {
        const ok = await list.run(() => materialApi.delete(m.id).then(() => true), { errorPrefix: "删除失败" });
        if (!ok) return;
        message.success("已删除");
        reload();
      },
    });

  return (
    <div data-doc="material-page" style={{ padding: 24 }}>
      <div style={{ display: "flex", alignItems: "flex-start", justifyContent: "space-between", marginBottom: 16 }}>
        <div>
          <Typography.Title level={3} style={{ margin: 0 }}>
            <PictureOutlined style={{ marginRight: 8, color: COLORS.primary }} />
            素材库
          </Typography.Title>
          <Typography.Text type="secondary">项目案例 / 产品文档 / 技术参数 / 图片；在标书编辑器里可以直接插入到正文。</Typography.Text>
        </div>
        <Button type="primary" icon={<PlusOutlined />} onClick={editing.openNew} data-doc="material-new">
          新增素材
        </Button>
      </div>
      <Row gutter={16}>
        <Col xs={24} lg={5}>
          <Card size="small" data-doc="material-categories" style={{ marginBottom: 16 }}>
            {MATERIAL_CATEGORIES.map((c) => {
              const on = c.value === category;
              return (
                <div
                  key={c.value || "all"}
                  data-category={c.value || "all"}
                  onClick={() => setCategory(c.value)}
                  style={{
                    display: "flex",
                    justifyContent: "space-between",
                    padding: "6px 10px",
                    borderRadius: 6,
                    cursor: "pointer",
                    background: on ? COLORS.primarySoft : undefined,
                    color: on ? COLORS.primary : COLORS.inkSoft,
                  }}
                >
                  <span>{c.label}</span>
                  <span style={{ color: COLORS.muteLight }}>{counts[c.value] ?? 0}</span>
                </div>
              );
            })}
          </Card>
        </Col>
        <Col xs={24} lg={19}>
          {shown.length === 0 ? (
            <Card>
              <Empty description={!loaded || list.loading ? "加载中…" : "该分类暂无素材"} />
            </Card>
          ) : (
            <Row gutter={[12, 12]} data-doc="material-grid">
              {shown.map((m) => {
                const cat = categoryTag(m.category);
                return (
                  <Col key={m.id} xs={24} md={12} xl={8}>
                    <Card
                      size="small"
                      data-material={m.id}
                      title={m.title}
                      extra={
                        <Space size={4}>
                          {multi && m.companyId !== null && m.companyId !== undefined && (
                            <Tag data-doc="material-owner">{ownerLabel(companies, m.companyId)}</Tag>
                          )}
                          <Tag color={cat.color}>{cat.label}</Tag>
                        </Space>
                      }
                      actions={[
                        <EditOutlined key="edit" aria-label="编辑" onClick={() => editing.openEdit(m)} />,
                        <DeleteOutlined key="del" aria-label="删除" onClick={() => remove(m)} />,
                      ]}
                    >
                      <Typography.Paragraph ellipsis={{ rows: 3 }} style={{ marginBottom: 6 }}>
                        {m.content}
                      </Typography.Paragraph>
                      {m.filePath && (
                        <Tooltip title={m.filePath}>
                          <div data-doc="material-file-name" style={{ color: COLORS.primary, overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" }}>
                            <PaperClipOutlined style={{ marginRight: 4 }} />
                            {baseName(m.filePath)}
                          </div>
                        </Tooltip>
                      )}
                      <div data-doc="material-tags">
                        {splitTags(m.tags).map((t) => (
                          <Tag key={t} bordered={false} style={{ fontSize: 11, marginTop: 4 }}>
                            {t}
                          </Tag>
                        ))}
                      </div>
                    </Card>
                  </Col>
                );
              })}
            </Row>
          )}
        </Col>
      </Row>
      <RecordFormDialog<Material, MaterialForm>
        key={editing.seq}
        dialog={editing}
        title={(m) => (m ? "编辑素材" : "新增素材")}
        width={560}
        values={valuesOf}
        onSave={submit}
        formRef={formRef}
        formProps={{ requiredMark: "optional" }}
        dataDoc="material-form"
      >
        <Form.Item name="category" label="分类" rules={[{ required: true }]}>
          <Select options={MATERIAL_CATEGORIES.filter((c) => c.value).map((c) => ({ value: c.value, label: c.label }))} />
        </Form.Item>
        <Form.Item name="title" label="标题" rules={[{ required: true, message: "请输入标题" }]}>
          <Input data-doc="material-title" />
        </Form.Item>
        <Form.Item name="content" label="内容（可插入编辑器）">
          <Input.TextArea rows={4} placeholder="文本素材内容" />
        </Form.Item>
        <Form.Item label="附件文件">
          <div
            data-drop-zone={DROP_ZONE}
            style={
              hovered === DROP_ZONE
                ? { outline: `2px dashed ${COLORS.primary}`, outlineOffset: 2, background: COLORS.primaryWash }
                : undefined
            }
          >
            <Space.Compact style={{ width: "100%" }}>
              <Form.Item name="filePath" noStyle>
                <Input readOnly placeholder="可选，点击右侧选择文件，或把文件拖到这一格" data-doc="material-file" />
              </Form.Item>
              <Button type="link" loading={copying.loading} onClick={choose}>
                选择
              </Button>
            </Space.Compact>
          </div>
        </Form.Item>
        <Form.Item name="tags" label="标签（逗号分隔）">
          <Input placeholder="如：园区,弱电,案例" data-doc="material-tags-input" />
        </Form.Item>
        {multi && (
          <Form.Item
            name="companyId"
            label="归属"
            help="通用素材写任何企业的标书都能插入；归某家企业的只在它投标的项目里列出"
          >
            <CompanyOwnerSelect companies={companies} />
          </Form.Item>
        )}
      </RecordFormDialog>
    </div>
  );
}
