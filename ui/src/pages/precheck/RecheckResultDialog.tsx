import { Alert, List, Modal, Typography } from "antd";
import { recheckSummary, RECHECK_SUSPECTS_SHOWN, type RecheckResult } from "./logic";

export function RecheckResultDialog({ fileName, result, onClose }: { fileName: string; result: RecheckResult | null; onClose: () => void }) {
  if (!result) return null;
  const sum = recheckSummary(result);
  const rivals = result.rivals ?? [];
  const suspects = result.suspects ?? [];
  return (
    <Modal open title={`检查结果：${fileName}`} width={680} footer={null} onCancel={onClose}>
      <div data-doc="word-recheck-result">
        <Alert
          type={sum.type}
          showIcon
          message={sum.text}
          description={`读到 ${result.paragraphs} 段正文。只检查占位符、同场雷同和事实依据；偏离表、评分点在 Word 里改了软件看不到，请自行核对。`}
          style={{ marginBottom: 12 }}
        />
        {result.placeholderCount > 0 && (
          <>
            <Typography.Title level={5}>{`残留占位符（${result.placeholderCount} 处）`}</Typography.Title>
            <List
              size="small"
              data-testid="recheck-placeholders"
              dataSource={result.placeholders ?? []}
              renderItem={(p) => <List.Item>{`「${p.token}」×${p.count}：…${p.snippet}…`}</List.Item>}
            />
          </>
        )}
        {rivals.length > 0 && (
          <>
            <Alert
              type="error"
              showIcon
              style={{ margin: "12px 0" }}
              message="不同投标人的投标文件异常一致，依《招标投标法实施条例》第四十条视为串通投标。"
            />
            <List
              size="small"
              data-testid="recheck-rivals"
              dataSource={rivals}
              pagination={rivals.length > RECHECK_SUSPECTS_SHOWN ? { pageSize: RECHECK_SUSPECTS_SHOWN, size: "small", showSizeChanger: false } : false}
              renderItem={(r) => <List.Item>{`${r.text}（${r.similarity}%，${r.sourceLabel}）`}</List.Item>}
            />
          </>
        )}
        {suspects.length > 0 && (
          <>
            <Typography.Title level={5}>{`查无依据的事实声明（共 ${result.factTotal} 条声明）`}</Typography.Title>
            {!result.hasCompanyAssets && (
              <Typography.Paragraph type="secondary">企业库还没有可比对的资料，这里只说明无从核对，不代表写错了。</Typography.Paragraph>
            )}
            <List
              size="small"
              data-testid="recheck-suspects"
              dataSource={suspects.slice(0, RECHECK_SUSPECTS_SHOWN)}
              renderItem={(s) => <List.Item>{s.claim}</List.Item>}
            />
          </>
        )}
      </div>
    </Modal>
  );
}
export default RecheckResultDialog;
