// The dialog that adds or edits one parse item; each opening shows the item it was opened for.
import { Form, Input, InputNumber, Select, Typography } from "antd";
import { RecordFormDialog, type RecordDialogState } from "../../shared/RecordDialog";
import { CATEGORIES, itemFormValues, type Item, type ItemForm } from "./logic";

export function ItemDialog(p: {
  dialog: RecordDialogState<Item> & { close: () => void };
  /** The tab a new item starts in. */
  tab: string;
  /** Where the item's place counts from: paragraphs of a Word document, else pages. */
  docx: boolean;
  onSave: (values: ItemForm, item: Item | null) => Promise<boolean>;
}) {
  return (
    <RecordFormDialog<Item, ItemForm>
      dialog={p.dialog}
      title={(it) => (it ? "编辑解析条目" : "新增解析条目")}
      width={640}
      values={(it) => itemFormValues(it, p.tab)}
      onSave={p.onSave}
      modalProps={{ maskClosable: true }}
    >
      {(_form, editing) => (
        <>
          <Form.Item name="category" label="类别" rules={[{ required: true, message: "请选择类别" }]}>
            <Select options={CATEGORIES.map((c) => ({ value: c.key, label: c.label }))} />
          </Form.Item>
          <Form.Item
            name="title"
            label="标题"
            rules={[{ required: true, message: "请填写标题" }]}
            help="例如「投标截止时间」「近三年同类业绩」「未按格式密封（废标）」"
          >
            <Input placeholder="条目名称" />
          </Form.Item>
          <Form.Item name="content" label="内容 / 说明">
            <Input.TextArea rows={4} placeholder="条款原文要点、评分方式、判定标准…" />
          </Form.Item>
          <Form.Item noStyle dependencies={["category"]}>
            {({ getFieldValue }) =>
              getFieldValue("category") === "scoring" && (
                <>
                  <Form.Item
                    name="score"
                    label="分值"
                    help="原样填招标文件写的：10 / 10-20分 / 权重30% 都行；算不出数字的会标为「待人工核」，不会被当成 0 分参与估分"
                  >
                    <Input placeholder="如 10、8-12分、权重30%" />
                  </Form.Item>
                  <Form.Item name="weight" label="权重（可选）">
                    <Input placeholder="如 30%" />
                  </Form.Item>
                </>
              )
            }
          </Form.Item>
          <Form.Item
            name="sourcePage"
            label={`原文位置（第 N ${p.docx ? "段" : "页"}）`}
            help={
              p.docx
                ? "Word 文档没有稳定的页码，这里填的是段落序号；配合下面的原文引句可以 Ctrl+F 回到原文"
                : "填 PDF 的真实页码，点条目上的链接会跳到左栏对应页"
            }
          >
            <InputNumber min={1} precision={0} style={{ width: 160 }} placeholder="留空表示未知" />
          </Form.Item>
          <Form.Item name="sourceQuote" label="原文引句（可选）">
            <Input.TextArea rows={2} placeholder="从左栏原文里选中一段再点「加入」会自动带上" />
          </Form.Item>
          {editing && editing.source !== "ai" && (
            <Typography.Text type="secondary">
              这条已带人工痕迹（{editing.source === "manual" ? "人工新增" : "人工修改"}），重新解析时会被保留。
            </Typography.Text>
          )}
        </>
      )}
    </RecordFormDialog>
  );
}
