// A path input with a file button, a clear button and a drop zone.
import { CloseCircleOutlined, FolderOpenOutlined } from "@ant-design/icons";
import { App, Button, Input, Space, Tooltip } from "antd";
import { useId } from "react";
import { isDesktop, openDialog } from "../../api";
import { useFileDrop } from "../../shared/useFileDrop";
import { COLORS } from "../../theme";
import { pickDropped } from "./logic";

export function FilePathField(props: {
  value?: string;
  onChange?: (v: string) => void;
  accept?: readonly string[];
  itemName?: string;
  placeholder?: string;
}) {
  const { value, onChange, accept, placeholder } = props;
  const itemName = props.itemName ?? "文件";
  const { message } = App.useApp();
  const zone = `file-field-${useId()}`;
  const hovered = useFileDrop((z, paths) => {
    if (z !== zone) return;
    const r = pickDropped(paths, accept, itemName);
    if (r.warning) {
      message.warning(r.warning);
      return;
    }
    if (r.info) message.info(r.info);
    if (r.path) onChange?.(r.path);
  });

  const choose = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端选择文件（浏览器预览不支持原生文件对话框）");
      return;
    }
    const picked = await openDialog({
      multiple: false,
      filters: accept && accept.length > 0 ? [{ name: itemName, extensions: [...accept] }] : undefined,
    }).catch(() => null);
    const path = Array.isArray(picked) ? picked[0] : picked;
    if (path) onChange?.(path);
  };

  const over = hovered === zone;
  return (
    <div
      data-drop-zone={zone}
      data-doc="file-path-field"
      style={
        over
          ? { outline: `2px dashed ${COLORS.primary}`, outlineOffset: 2, background: COLORS.primaryWash, borderRadius: 6 }
          : undefined
      }
    >
      <Space.Compact style={{ width: "100%" }}>
        <Input
          value={value ?? ""}
          onChange={(e) => onChange?.(e.target.value)}
          placeholder={placeholder ?? "可点右侧按钮选择、直接粘贴路径，也可把文件拖进来"}
          suffix={
            value ? (
              <Tooltip title="清除">
                <CloseCircleOutlined aria-label="清除" style={{ color: COLORS.muteLight, cursor: "pointer" }} onClick={() => onChange?.("")} />
              </Tooltip>
            ) : (
              <span />
            )
          }
        />
        <Tooltip title={`选择${itemName}`}>
          <Button icon={<FolderOpenOutlined />} onClick={choose}>
            选择…
          </Button>
        </Tooltip>
      </Space.Compact>
    </div>
  );
}
