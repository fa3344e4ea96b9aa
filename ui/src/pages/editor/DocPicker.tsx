// The project and document type pickers at the head of the editor page, drawn again only when the
// projects, the current project or the type change (each antd select is several ms to draw again).
import { Select, Tooltip } from "antd";
import { memo } from "react";
import { DOC_TYPES } from "../../shared/precheck";

const TYPE_OPTIONS = DOC_TYPES.map((d) => ({ value: d.value, label: <Tooltip title={d.hint}>{d.label}</Tooltip> }));

export interface DocPickerProps {
  projectId: number | null;
  projects: ReadonlyArray<{ id: number; name: string }>;
  docType: string;
  onProject: (id: number) => void;
  onDocType: (value: string) => void;
}

export const DocPicker = memo(function DocPicker(p: DocPickerProps) {
  return (
    <>
      <Select style={{ width: 200 }} placeholder="项目" value={p.projectId ?? undefined} onChange={p.onProject} options={p.projects.map((x) => ({ value: x.id, label: x.name }))} />
      <Select style={{ width: 150 }} value={p.docType} data-testid="doc-type" onChange={p.onDocType} options={TYPE_OPTIONS} />
    </>
  );
});
