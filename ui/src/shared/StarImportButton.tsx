// The offer to bring the ★ / veto clauses that the parse found, and that never reached the deviation table, into
// its disqualification list, where each is answered before a formal export.
import { App, Button } from "antd";
import { bidApi } from "../api";
import { STAR_IMPORT_LIST, starImportedText } from "./precheck";
import { useGuardedCall } from "./useGuardedCall";

export function StarImportButton({ projectId, onDone }: { projectId: number; onDone: () => void }) {
  const { message } = App.useApp();
  const g = useGuardedCall();
  const run = async () => {
    const r = (await g.run(() => bidApi.deviationImport(projectId, STAR_IMPORT_LIST) as Promise<{ inserted?: number }>, {
      errorPrefix: "导入失败",
    })) as { inserted?: number } | undefined;
    if (!r) return;
    message.success(starImportedText(r.inserted ?? 0));
    onDone();
  };
  return (
    <Button type="link" data-doc="import-star" loading={g.loading} onClick={() => void run()}>
      导入偏离表
    </Button>
  );
}
